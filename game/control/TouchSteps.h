#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

// Touches reach the game between frames, but one frame may run several fixed steps (at 12 frames a
// second about five) or none (at 120 frames a second every other frame). Were a frame's whole
// finger motion written into the touch table at once, the first step would see all of it and the
// others none, and a flick would turn the board five times as fast; and a step run by a short
// frame would see what happened after its own time. So the touch table's and the board's part of a
// touch operation waits here with its time on the touch clock and is handed to the step its time
// falls in: each step ends as long before the frame's time as the game time it leaves for the steps
// after it (the step loop tells it, step by step), so the last one ends at the frame's time less
// the game time the frame leaves for the next. What comes after the last step's end is let through
// after the steps, so the next frame's first step sees it. A frame
// whose times are not known takes everything at its start. The UI's part of a touch is never held.
struct TimedTouch
{
	enum Kind : uint8_t
	{
		ePress,
		eMove,
		eRelease,
	};

	Kind eKind = ePress;
	int32_t x = 0;        // framebuffer pixels
	int32_t y = 0;
	int32_t nTouch = 0;   // slot 0..4
	float fForce = -1.0f;
	double fTimeMs = 0.0; // touch clock
};

class TouchSteps
{
public:
	// The time of an operation that has none: it acts at once.
	static constexpr double k_fNow = -1.0;
	// A second of game time on the touch clock at full speed.
	static constexpr double k_fMsPerGameSecond = 1000.0;
	// Held operations beyond this many (a flood of moves) are let through at once, oldest first.
	static constexpr size_t k_nMostHeld = 4096;

	using Apply = void (*)(const TimedTouch& touch);

	// The touch-clock time of the touch operations that follow; k_fNow when they carry none.
	void SetEventTime(double fMs) { fEventTimeMs = fMs; }
	double GetEventTime() const { return fEventTimeMs; }
	bool HasEventTime() const { return fEventTimeMs >= 0.0; }

	// The frame driver, before an update: the touch-clock time the frame is drawn at (its end).
	void SetFrameTime(double fMs) { fNextFrameEndMs = fMs; }
	double GetFrameTime() const { return fNextFrameEndMs; }

	// The outermost Game::Update begins: its frame ends at the time the frame driver gave (none
	// when it gave none). The time given is used once.
	void BeginFrame();
	// A second of the frame's game time stands for this many milliseconds of the touch clock (more
	// in slow motion).
	void SetTouchMsPerGameSecond(double fMs) { fTouchMsPerGameSecond = fMs; }
	// A step has run since the last release: a touch pressed before it may now be let go.
	void StepRan() { nPressedSinceStep = 0; }

	// Hands pfnApply what the step a loop is about to run takes, told by the loop the game time
	// that step leaves (fLeftSeconds, below 0 when the frame's time pays for no step). A release of
	// a touch pressed since the last step waits, with everything after it, for the next step: every
	// press is seen by one step at least.
	void ReleaseForStep(double fLeftSeconds, Apply pfnApply);
	// Everything held, with the same wait for the release of a touch no step has seen pressed.
	void ReleaseAll(Apply pfnApply);
	// Everything held, at once (a cancelled gesture, or an operation without a time behind them).
	void Flush(Apply pfnApply);

	// Holds the operation (after flushing when full). False when it carries no time: the caller
	// acts at once, after a flush of what is held, so that the order stays the player's.
	bool Hold(const TimedTouch& touch, Apply pfnApply);

	// The touch-clock time up to which a step that leaves fLeftSeconds of game time takes
	// operations: as long before the frame's time as that game time stands for. Infinity for a step
	// the frame's time does not pay for and for a frame without times.
	double StepEndMs(double fLeftSeconds) const;

	size_t HeldCount() const { return held.size(); }
	// Drops everything held and the frame's times (a fresh start of play).
	void Reset();

private:
	void ReleaseUpTo(double fUpToMs, Apply pfnApply);

	std::deque<TimedTouch> held;
	double fEventTimeMs = k_fNow;
	double fNextFrameEndMs = k_fNow;
	bool bFrameTimed = false;
	double fFrameEndMs = 0.0;
	double fTouchMsPerGameSecond = k_fMsPerGameSecond;
	uint32_t nPressedSinceStep = 0;   // bit per slot
};

extern TouchSteps g_touchSteps;

// The touch operations made while it lives carry fMs on the touch clock.
class TouchEventTime
{
public:
	explicit TouchEventTime(double fMs) : fPrevious(g_touchSteps.GetEventTime()) { g_touchSteps.SetEventTime(fMs); }
	~TouchEventTime() { g_touchSteps.SetEventTime(fPrevious); }
	TouchEventTime(const TouchEventTime&) = delete;
	TouchEventTime& operator=(const TouchEventTime&) = delete;

private:
	double fPrevious;
};

// The touch table's and the board's part of a touch operation (GameTouches.cpp).
void GameTouches_Apply(const TimedTouch& touch);
