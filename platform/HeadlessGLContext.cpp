/*
 * Opens Mesa's surfaceless EGL display, creates a GL ES 2.0 context on it and makes that current
 * with no surface attached. Initialise stores the display and the context as soon as it has them,
 * so a later step that fails can call Finalise to undo what was stored. MakeCurrent also points
 * GLCapabilities at EGL for its function addresses, and Finalise takes that loader away again when
 * this context is the current one.
 */
#include "platform/HeadlessGLContext.h"

#include "platform/GLCapabilities.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>

static GLCapabilities_Proc LoadEGLProc(const char* szName)
{
	return reinterpret_cast<GLCapabilities_Proc>(eglGetProcAddress(szName));
}

HeadlessGLContext::HeadlessGLContext() = default;

HeadlessGLContext::~HeadlessGLContext()
{
	Finalise();
}

bool HeadlessGLContext::Initialise()
{
	// A second call starts from nothing, so an earlier context is destroyed rather than leaked.
	Finalise();

	const char* szClientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
	if (!GLCapabilities_ListHasToken(szClientExtensions, "EGL_MESA_platform_surfaceless") ||
		!GLCapabilities_ListHasToken(szClientExtensions, "EGL_EXT_platform_base"))
	{
		fprintf(stderr, "HeadlessGLContext: EGL has no surfaceless platform\n");
		return false;
	}
	// An extension function: its address is asked for at run time.
	auto pfnGetPlatformDisplay =
		reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
	if (!pfnGetPlatformDisplay)
		return false;

	EGLDisplay display = pfnGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
	EGLint nMajor = 0;
	EGLint nMinor = 0;
	if (display == EGL_NO_DISPLAY || !eglInitialize(display, &nMajor, &nMinor))
	{
		fprintf(stderr, "HeadlessGLContext: cannot open the surfaceless display\n");
		return false;
	}
	pDisplay = display;

	const EGLint pnConfigAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
		EGL_NONE};
	EGLConfig config = nullptr;
	EGLint nConfigs = 0;
	// eglCreateContext makes a context for the API bound at that moment, so ES is bound first.
	if (!eglBindAPI(EGL_OPENGL_ES_API) ||
		!eglChooseConfig(display, pnConfigAttributes, &config, 1, &nConfigs) || nConfigs < 1)
	{
		fprintf(stderr, "HeadlessGLContext: no GL ES 2.0 configuration\n");
		Finalise();
		return false;
	}

	const EGLint pnContextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
	EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, pnContextAttributes);
	if (context == EGL_NO_CONTEXT)
	{
		fprintf(stderr, "HeadlessGLContext: cannot create a GL ES 2.0 context\n");
		Finalise();
		return false;
	}
	pContext = context;

	if (!MakeCurrent())
	{
		fprintf(stderr, "HeadlessGLContext: cannot make the context current\n");
		Finalise();
		return false;
	}
	return true;
}

bool HeadlessGLContext::MakeCurrent()
{
	if (!pDisplay || !pContext)
		return false;
	if (!eglMakeCurrent(static_cast<EGLDisplay>(pDisplay), EGL_NO_SURFACE, EGL_NO_SURFACE,
			static_cast<EGLContext>(pContext)))
		return false;
	GLCapabilities_SetProcLoader(LoadEGLProc);
	return true;
}

void HeadlessGLContext::Finalise()
{
	if (pDisplay)
	{
		EGLDisplay display = static_cast<EGLDisplay>(pDisplay);
		// Unbinds only this object's own context: if another one is current on the thread, it
		// keeps its binding and the loader stays. EGL puts off destroying a context that is still
		// current.
		if (pContext && eglGetCurrentContext() == static_cast<EGLContext>(pContext))
		{
			eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
			GLCapabilities_SetProcLoader(nullptr);
		}
		if (pContext)
			eglDestroyContext(display, static_cast<EGLContext>(pContext));
		// The display is shared by every context of the process (EGL hands out one per platform),
		// so it is left initialised: terminating it would pull the rug from under other contexts.
	}
	pContext = nullptr;
	pDisplay = nullptr;
}
