#pragma once

#include "platform/GLWindow.h"
#include "shell/DeviceSettings.h"
#include "shell/FrameDriver.h"
#include "shell/TouchInput.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <vector>

class GameBase;

// The full-screen GL view in which the whole game is drawn: the window and its context, the
// device settings, the framebuffers, the frame ticks and the touches. Its first layout
// initialises the game and shows the first image; after that every display refresh runs one tick.
class GLView
{
public:
	struct Options
	{
		const char* szTitle = "Zembra";
		int nWidth = 540;          // view points
		int nHeight = 960;
		bool bHighDensity = false; // framebuffer in device pixels where the display has more
	};

	GLView();
	~GLView();
	GLView(const GLView&) = delete;
	GLView& operator=(const GLView&) = delete;

	// Creation: the window and its GL ES 2.0 context, the device settings (written into the
	// settings globals and the game's device fields), the emulated matrix stacks reset and the
	// compressed texture formats recorded. False, with nothing left open, when the context
	// cannot be made.
	bool Initialise(GameBase* pGame, const Options& options);
	// Deletes the framebuffers, stops the motion sensors and closes the window.
	void Finalise();

	// The first call makes the framebuffers, initialises the game, draws and presents the first
	// frame (33 ms), then starts the display refresh and the motion sensors. Later calls do nothing.
	void LayoutSubviews();

	// One display refresh: does nothing without focus; else runs the frame tick and presents.
	void PresentBB(double fMediaTime, double fWallMs);
	// The two halves of PresentBB, for a caller that reads the finished image before it is
	// shown: DrawFrame answers whether there is an image to present.
	bool DrawFrame(double fMediaTime, double fWallMs);
	void Present();

	// The finished image of the last frame, read back as 8-bit RGBA rows from the top (call
	// between DrawFrame and Present). Empty when there is no framebuffer.
	std::vector<uint8_t> ReadImage() const;

	// Paces the display refresh: with bVSync one tick per refresh of the display.
	void SetVSync(bool bVSync) { window.SetVSync(bVSync); }

	// Creates the framebuffers the game draws into; false when one is incomplete (everything made
	// is deleted again).
	bool CreateFramebuffer();
	void DestroyFramebuffer();

	// Size in pixels of the window's framebuffer.
	int framebufferWidth = 0;
	int framebufferHeight = 0;

	const DeviceSettings& GetDeviceSettings() const { return settings; }
	bool IsMultisampled() const { return bMultisampled; }
	const GLWindow& GetWindow() const { return window; }

	FrameDriver frameDriver;
	TouchInput touchInput;

private:
	void Discard(GLenum nTarget, GLsizei nCount, const GLenum* pnAttachments) const;
	// With multisampling: resolve into the window's framebuffer, then drop what nobody reads.
	void ResolveMultisample(bool bDiscardDepthFirst);

	GLWindow window;
	GameBase* pGame = nullptr;
	DeviceSettings settings;
	bool bStartup = false;       // the first layout has run
	bool bMultisampled = false;
	GLuint msaaFramebuffer = 0;
	GLuint msaaColorbuffer = 0;
	GLuint depthbuffer = 0;
	// How contents are dropped: 0 not at all, 1 ES 3 invalidate, 2 EXT_discard_framebuffer.
	int nDiscardMethod = 0;
	void (*pfnDiscardFramebufferEXT)(GLenum, GLsizei, const GLenum*) = nullptr;
};
