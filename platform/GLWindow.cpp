#include "platform/GLWindow.h"

#include "platform/GLCapabilities.h"

#include <GLES2/gl2.h>
#include <SDL.h>

#include <cstdio>
#include <cstring>

static GLCapabilities_Proc LoadSDLProc(const char* szName)
{
	return reinterpret_cast<GLCapabilities_Proc>(SDL_GL_GetProcAddress(szName));
}

GLWindow::GLWindow() = default;

GLWindow::~GLWindow()
{
	Finalise();
}

bool GLWindow::Initialise(const char* szTitle, int nWidth, int nHeight, bool bHighDensity)
{
	Finalise();

	if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
	{
		fprintf(stderr, "GLWindow: no video: %s\n", SDL_GetError());
		return false;
	}
	bVideoStarted = true;

	SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
	SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
	SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
	SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
	SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
	SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
	SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
	// Multisampling is done in framebuffer objects the game owns: a multisampled window
	// framebuffer would only add a second resolve.
	SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
	SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);

	Uint32 nFlags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
	if (bHighDensity)
		nFlags |= SDL_WINDOW_ALLOW_HIGHDPI;
	pWindow = SDL_CreateWindow(szTitle ? szTitle : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, nWidth,
		nHeight, nFlags);
	if (!pWindow)
	{
		fprintf(stderr, "GLWindow: cannot create the window: %s\n", SDL_GetError());
		Finalise();
		return false;
	}
	nViewWidth = nWidth;
	nViewHeight = nHeight;
	const char* szDriver = SDL_GetCurrentVideoDriver();
	bOffScreen = szDriver != nullptr && strcmp(szDriver, "offscreen") == 0;
	// Window managers that honour it keep the player from resizing at all.
	SDL_SetWindowMinimumSize(pWindow, nWidth, nHeight);
	SDL_SetWindowMaximumSize(pWindow, nWidth, nHeight);
	// Desktops start with text input on; here it is on only while the player edits the text field.
	SDL_StopTextInput();

	pContext = SDL_GL_CreateContext(pWindow);
	if (!pContext || !MakeCurrent())
	{
		fprintf(stderr, "GLWindow: cannot create a GL ES 2.0 context: %s\n", SDL_GetError());
		Finalise();
		return false;
	}
	return true;
}

bool GLWindow::MakeCurrent()
{
	if (!pWindow || !pContext)
		return false;
	if (SDL_GL_MakeCurrent(pWindow, static_cast<SDL_GLContext>(pContext)) != 0)
		return false;
	GLCapabilities_SetProcLoader(LoadSDLProc);
	return true;
}

void GLWindow::Present()
{
	if (!pWindow)
		return;
	// The off-screen driver's window is a pixel buffer, whose swap does nothing, and nothing else
	// hands the frame to the GL driver: it would keep every frame's queued work, and the memory it
	// holds, as long as the window lives. Finished here, each frame is done with as a display's
	// swap would have it.
	if (bOffScreen)
		glFinish();
	SDL_GL_SwapWindow(pWindow);
}

void GLWindow::SetVSync(bool bVSync)
{
	if (pContext)
		SDL_GL_SetSwapInterval(bVSync ? 1 : 0);
}

void GLWindow::GetDrawableSize(int* pnWidth, int* pnHeight) const
{
	int nWidth = 0;
	int nHeight = 0;
	if (pWindow)
		SDL_GL_GetDrawableSize(pWindow, &nWidth, &nHeight);
	if (pnWidth)
		*pnWidth = nWidth;
	if (pnHeight)
		*pnHeight = nHeight;
}

bool GLWindow::KeepViewSize() const
{
	if (!pWindow || nViewWidth <= 0 || nViewHeight <= 0)
		return false;
	int nWidth = 0;
	int nHeight = 0;
	SDL_GetWindowSize(pWindow, &nWidth, &nHeight);
	if (nWidth == nViewWidth && nHeight == nViewHeight)
		return false;
	SDL_SetWindowSize(pWindow, nViewWidth, nViewHeight);
	return true;
}

void GLWindow::Finalise()
{
	if (pContext)
	{
		if (SDL_GL_GetCurrentContext() == static_cast<SDL_GLContext>(pContext))
		{
			SDL_GL_MakeCurrent(pWindow, nullptr);
			GLCapabilities_SetProcLoader(nullptr);
		}
		SDL_GL_DeleteContext(static_cast<SDL_GLContext>(pContext));
		pContext = nullptr;
	}
	if (pWindow)
	{
		SDL_DestroyWindow(pWindow);
		pWindow = nullptr;
	}
	bOffScreen = false;
	if (bVideoStarted)
	{
		SDL_QuitSubSystem(SDL_INIT_VIDEO);
		bVideoStarted = false;
	}
}
