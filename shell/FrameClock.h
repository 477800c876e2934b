#pragma once

// Turns the time between two display refreshes into the whole milliseconds handed to the game's
// update, so that the game's fixed 16 ms steps take the real time that passed at any refresh rate.
//
// A 60 Hz display refreshes every 16.67 ms, and its ticks come a millisecond or so early or late:
// every such frame counts exactly one step of 16 ms (the game then runs at 0.96 of real time, one
// step a refresh, as it always has, so that what was recorded at 60 Hz replays step for step).
// Any other frame hands over the real time, whole milliseconds now and the fraction with the next
// frame: at 120 Hz the game runs a step every second frame, at 30 Hz two steps a frame.
class FrameClock
{
public:
	// Frames of these whole milliseconds are a 60 Hz refresh and count k_nRefreshMs.
	static constexpr int k_nRefreshLowestMs = 15;
	static constexpr int k_nRefreshHighestMs = 18;
	static constexpr int k_nRefreshMs = 16;

	// Forgets the fraction carried (the clock starts measuring afresh).
	void Restart() { fCarryMs = 0.0; }

	// The milliseconds for a frame that followed fElapsedMs of the clock. A clock that stood still
	// or went back hands over nothing.
	int FrameMs(double fElapsedMs);

	// The real time measured but not handed over yet, under a millisecond.
	double GetCarryMs() const { return fCarryMs; }

private:
	double fCarryMs = 0.0;
};
