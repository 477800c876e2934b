#pragma once

// A GL ES 2.0 context on Mesa's surfaceless EGL platform: no display, no window, no GPU (llvmpipe
// renders). It has no default framebuffer, so whoever draws with it binds a framebuffer object of
// its own. Tests, benchmarks and content tools use it where the application uses GLWindow.
class HeadlessGLContext
{
public:
	HeadlessGLContext();
	~HeadlessGLContext();

	// Opens the display, creates the context and makes it current on the calling thread.
	// False (with one diagnostic line) when EGL, the surfaceless platform or ES 2.0 is missing.
	bool Initialise();
	void Finalise();

	bool MakeCurrent();

private:
	void* pDisplay = nullptr;   // EGLDisplay
	void* pContext = nullptr;   // EGLContext
};
