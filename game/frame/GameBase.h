#pragma once

#include <cstdint>

// The operations the platform shell calls on the one game object, and the fields it writes into
// it. Everything here is called on the main thread only. The game core's `Game` derives from it;
// the shell only ever sees a GameBase.
class GameBase
{
public:
	GameBase();

	// The first of the operations; the shell never calls it, as the game's configuration is only
	// filled in the staged start-up, where the services it depends on exist.
	virtual void InitialiseConfig() = 0;
	// Called once by the GL view's first layout, with the context current and the framebuffers made.
	virtual void Initialise() = 0;
	// Called at termination, after OnTermination.
	virtual void Finalise() = 0;
	// Called at termination before Finalise; the base does nothing.
	virtual void OnTermination();
	// One frame; nMilliseconds is the frame time in whole milliseconds.
	virtual void Update(int nMilliseconds) = 0;
	// Draws one frame into the bound framebuffer.
	virtual void Render() = 0;

	// Touches: x and y in framebuffer pixels from the top-left corner, nTouch the slot 0 to 4,
	// fForce -1 without force sensing, else 0 to 1.
	virtual void OnScreenPressed(int x, int y, int nTouch, float fForce) = 0;
	virtual void OnScreenMoved(int x, int y, int nTouch, float fForce) = 0;
	virtual void OnScreenReleased(int x, int y, int nTouch, float fForce) = 0;
	// Every touch was cancelled.
	virtual void ClearScreenPresses() = 0;

	// The application went to the background (on devices with multitasking).
	virtual void OnPutToSleep() = 0;
	// The application became active (every activation, the first included).
	virtual void OnWakeUp() = 0;
	// The cloud store synchronised; called by the cloud layer, never by the shell.
	virtual void OnCloudSync() = 0;
	// Asked by a platform that can show the picture either way up; the game's is always flipped.
	virtual bool GetScreenFlipped();
	// A game controller's pause button. No controller is read here, so the base ignores it.
	virtual void OnControllerPause();

	// Written by the GL view when it makes its framebuffers.
	int32_t nFramebufferWidth = 0;
	int32_t nFramebufferHeight = 0;
	// Scale of the off-screen scene target against the framebuffer; below 1 the scene is drawn
	// smaller and stretched, which slow devices trade for fill rate.
	float fRenderScale = 1.0f;
	// Written by the GL view from the device settings.
	int32_t nDeviceKind = 0;          // 2 on tablets
	int32_t nPerformanceClass = 4;    // 1 (slowest) to 4
	uint8_t bHighEnd = 0;            // also asks for multisampled screen and scene targets

protected:
	// The one game is a static that ends with the process, never deleted through this base: the
	// destructor is not virtual, and hidden from callers that hold only a base.
	~GameBase();
};

// The device kind of tablets.
constexpr int32_t k_nDeviceKindTablet = 2;

// Set (bit 0) while a web page covers the game: presses are not delivered, moves and releases are.
// The in-game video overlay raises it; the shell's touch input reads it.
extern uint8_t g_bPreventGameTouches;

// The game-service login pause. While it is set the frame tick runs neither the update nor the
// render, shows the last image again and counts the tick in g_nNumTicksPaused. Set while the
// game-service login view is shown; cleared when the login ends, when the application enters the
// background, and by a touch press once enough ticks have been paused since launch (a login view
// that never finishes must not lock the player out).
extern uint8_t g_bPauseForGameCenterAuthentication;
