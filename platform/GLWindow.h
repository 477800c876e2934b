#pragma once

struct SDL_Window;

// The application's window and its GL ES 2.0 context, made through SDL. The window's own
// framebuffer (name 0) is what Present shows; everything else about drawing (multisampled
// framebuffers, render targets) is left to the code above, exactly as on a headless context.
class GLWindow
{
public:
	GLWindow();
	~GLWindow();

	// Creates a window of nWidth x nHeight view points (bHighDensity: ask for a drawable in device
	// pixels where the video driver has them) with a current GL ES 2.0 context, 8-bit RGBA colour
	// and a 16-bit depth buffer. False, with one diagnostic line, when SDL cannot make either.
	bool Initialise(const char* szTitle, int nWidth, int nHeight, bool bHighDensity);
	void Finalise();

	bool MakeCurrent();

	// Shows the finished image of the window's framebuffer; in a window no display shows, finishes
	// the frame's drawing.
	void Present();
	// With bVSync, Present waits for the display refresh where the driver can.
	void SetVSync(bool bVSync);

	// Size in pixels of the window's framebuffer.
	void GetDrawableSize(int* pnWidth, int* pnHeight) const;

	// The view is laid out once, at the size it was made with: its framebuffers, the game's points
	// and the touches' coordinates never follow a later size. A window made some other size (a
	// window manager that ignores the fixed size, a tool) is put back, so that the whole picture
	// shows and a touch lands where its picture is. True when the size had to be put back.
	bool KeepViewSize() const;

	// For the rest of platform/ (event routing); code above the platform never needs it.
	SDL_Window* GetSDLWindow() const { return pWindow; }

private:
	SDL_Window* pWindow = nullptr;
	void* pContext = nullptr;   // SDL_GLContext
	bool bVideoStarted = false;
	bool bOffScreen = false;   // SDL's off-screen driver: no display shows the window
	int nViewWidth = 0;    // view points the window was made with
	int nViewHeight = 0;
};
