#pragma once

#include "shell/AppDelegate.h"
#include "shell/GLView.h"
#include "shell/TouchScript.h"

#include <string>
#include <vector>

struct AppEvent;
class GameBase;

// The application around the game: the GL view and the delegate, fed from the platform's events.
// Created, it has launched, laid the view out (the game is initialised and has drawn its first
// frame) and become active for the first time.
class Shell
{
public:
	Shell();
	~Shell();

	// False, with nothing left open, when the view cannot be created.
	bool Initialise(GameBase* pGame, const GLView::Options& options);
	// Terminates the game (when it was started) and closes the view.
	void Finalise();

	// One platform event at fWallMs on the touch clock. Focus and the background are told to the
	// delegate once each however often the platform repeats them; losing focus cancels every touch.
	void HandleEvent(const AppEvent& event, double fWallMs);
	// One event of a touch script, as if the platform had reported it.
	void HandleScriptEvent(const TouchScriptEvent& event, double fWallMs);

	GLView view;
	AppDelegate delegate;
	bool bActive = false;
	bool bInBackground = false;
	bool bQuit = false;

private:
	void ResignActive();
	bool bStarted = false;
	// The touch that pressed the text field: its moves and release are not the game's.
	bool bFieldTouch = false;
	uint64_t nFieldTouchId = 0;
	// The touch that pressed the video overlay.
	bool bOverlayTouch = false;
	uint64_t nOverlayTouchId = 0;
};

struct ShellRunOptions
{
	GLView::Options view;
	// 0: frames follow the display until the window closes. Otherwise exactly that many frames
	// after the first one, at a steady nFramesPerSecond of simulated time (for tests and
	// recordings), after which the application terminates.
	int nFrames = 0;
	int nFramesPerSecond = 60;
	// With nFrames: where the last frame is saved as a PNG (none when empty).
	std::string sSavePng;
	// Touches replayed at their times from the start of the run.
	std::vector<TouchScriptEvent> touchScript;
	// Called once when the run ends, after its last frame and before the game is terminated, with
	// the number of frames run after the first one: the moment to look at the game's state.
	void (*pfnOnRunEnd)(int nFramesRun, void* pUser) = nullptr;
	void* pRunEndUser = nullptr;
	// Asked after every frame: true once the game cannot go on (its start-up stopped for want of
	// its content), which ends the run with 1 rather than leaving an empty window up.
	bool (*pfnHasStopped)() = nullptr;
};

// The event's own arrival on the touch clock: the frame's wall time less how long before the
// frame read nFrameTicks the event arrived. The frame's time when the event carries none. A tap
// stamped with the time of the frame that hears of it would be held back a frame too long.
double Shell_EventTimeMs(const AppEvent& event, double fFrameWallMs, uint32_t nFrameTicks);

// Runs the application around the game until it terminates. 0 on success; 1 when the view cannot
// be created, the last frame cannot be saved or the game stopped (pfnHasStopped).
int Shell_Run(GameBase* pGame, const ShellRunOptions& options);

// Writes 8-bit RGBA rows from the top as a PNG file; false, with one diagnostic line, on failure.
bool Shell_SavePng(const char* szPath, const std::vector<uint8_t>& pixels, int nWidth, int nHeight);
