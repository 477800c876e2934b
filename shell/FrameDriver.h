#pragma once

#include "shell/FrameClock.h"

class GameBase;
class TouchInput;

// The clock of the program: one tick per display refresh while the game has focus. A tick
// delivers the due touch releases, measures the frame time (FrameClock) and runs one update and
// one render of the game, unless one of the pauses holds. The times are passed in, so
// the same ticks run from the display, from a run of fixed steps or from a test's fake clock.
class FrameDriver
{
public:
	// The frame time of the very first update, made by the GL view's first layout.
	static constexpr int k_nFirstFrameMs = 33;

	FrameDriver();

	// pTouchInput may be null (no touches to deliver).
	void Initialise(GameBase* pGame, TouchInput* pTouchInput);

	// Focus given: with bAudio the audio output starts too; the next tick counts
	// FrameClock::k_nRefreshMs and starts measuring again.
	void SetFocus(bool bAudio);
	// Focus taken: with bAudio the audio output stops; ticks do nothing until focus returns.
	void KillFocus(bool bAudio);
	bool HasFocus() const { return bHasFocus; }

	// One display refresh at fMediaTime (seconds, monotonic) and fWallMs (the touch clock).
	// False, having done nothing at all, without focus; true when the caller must present (also
	// under a pause, which shows the previous image again).
	bool Tick(double fMediaTime, double fWallMs);

	// The frame time handed to the last update, in milliseconds.
	int GetFrameTime() const { return nDt; }

private:
	GameBase* pGame = nullptr;
	TouchInput* pTouchInput = nullptr;
	bool bHasFocus = false;
	FrameClock clock;
	bool bRestartTime = false;   // a previous tick's time is known
	int nDt = 0;
	double fLastTime = 0.0;      // media time of the previous tick, seconds
};
