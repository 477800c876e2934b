#pragma once

#include <cstdint>

// Turns the time between two display refreshes into the whole milliseconds handed to the game's
// update, so that the game's fixed 16 ms steps take the real time that passed at any refresh rate.
//
// A 60 Hz display refreshes every 16.67 ms: every such frame counts exactly one step of 16 ms (the
// game then runs at 0.96 of real time, one step a refresh, as it always has, so that what was
// recorded at 60 Hz replays step for step), and a refresh the display missed counts one more.
// Any other display hands over the real time, whole milliseconds now and the fraction with the
// next frame: at 120 Hz the game runs a step every second frame, at 30 Hz two steps a frame.
//
// A display's ticks come a millisecond or two early or late, so that one frame of a 60 Hz display
// may take 14 ms and one of a 75 Hz display 16: a single frame cannot tell the two apart. The
// display is told by its last k_nRateFrames frames together, whose mean is the period to within a
// fraction of a millisecond. Until that many frames are known a frame of 15 to 18 whole
// milliseconds is taken for a 60 Hz refresh; should the display turn out to be another, the time
// those frames were handed beyond or short of the real time is made good in the frames after.
class FrameClock
{
public:
	// Frames whose period lies in [k_nRefreshLowestMs, k_nRefreshHighestMs + 1) are a 60 Hz
	// refresh and count k_nRefreshMs.
	static constexpr int k_nRefreshLowestMs = 15;
	static constexpr int k_nRefreshHighestMs = 18;
	static constexpr int k_nRefreshMs = 16;
	// How many of the last frames tell the display's period.
	static constexpr int k_nRateFrames = 16;

	// Forgets the fraction carried and the frames measured (the clock starts measuring afresh).
	void Restart() { *this = FrameClock(); }

	// The milliseconds for a frame that followed fElapsedMs of the clock. A clock that stood still
	// or went back hands over nothing.
	int FrameMs(double fElapsedMs);

	// The real time measured but not handed over yet: under a millisecond once the display is
	// known, and while a display other than 60 Hz is being told, what the frames taken for 60 Hz
	// were handed beyond the real time (below 0) or short of it.
	double GetCarryMs() const { return fCarryMs; }

private:
	// Whether the display is 60 Hz, by the frames known so far and this one's fElapsedMs.
	bool SixtyHertz(double fElapsedMs) const;

	double fCarryMs = 0.0;
	double afRecentMs[k_nRateFrames] = {};
	int32_t nRecent = 0;          // frames measured, up to k_nRateFrames
	int32_t nNextRecent = 0;      // where the next frame's time goes
	// Frames taken for 60 Hz refreshes before the display was known, and their real time.
	int32_t nGuessedFrames = 0;
	double fGuessedRealMs = 0.0;
	int64_t nGuessedHandedMs = 0;
};
