#include "shell/FrameClock.h"

#include <algorithm>
#include <cmath>

namespace
{

// Beyond this the conversion is no longer defined; the game caps its own steps long before.
constexpr double k_fLongestMs = 2000000000.0;
// Times are differences of seconds in double precision: three frames of 8.33 ms owe 8.99999999 ms,
// which is the 9 ms they took.
constexpr double k_fClockNoiseMs = 1e-6;
constexpr double k_fRefreshPeriodMs = 1000.0 / 60.0;
// A stall (a park loading, the window dragged) tells nothing of the display's period: in the mean
// it counts as two refreshes at most.
constexpr double k_fLongestRateFrameMs = 2.0 * k_fRefreshPeriodMs;

int WholeMs(double fMs)
{
	return fMs < k_fLongestMs ? static_cast<int>(fMs) : static_cast<int>(k_fLongestMs);
}

bool RefreshPeriod(double fPeriodMs)
{
	return fPeriodMs >= double(FrameClock::k_nRefreshLowestMs) && fPeriodMs < double(FrameClock::k_nRefreshHighestMs + 1);
}

}

bool FrameClock::SixtyHertz(double fElapsedMs) const
{
	if (nRecent < k_nRateFrames)
		return RefreshPeriod(double(WholeMs(fElapsedMs)));
	double fSum = 0.0;
	for (double fMs : afRecentMs)
		fSum += fMs;
	return RefreshPeriod(fSum / double(k_nRateFrames));
}

int FrameClock::FrameMs(double fElapsedMs)
{
	if (!(fElapsedMs > 0.0))
		return 0;
	afRecentMs[nNextRecent] = std::min(fElapsedMs, k_fLongestRateFrameMs);
	nNextRecent = (nNextRecent + 1) % k_nRateFrames;
	nRecent = std::min(nRecent + 1, k_nRateFrames);

	if (SixtyHertz(fElapsedMs))
	{
		// One step a refresh, and one more for each refresh the display missed; what a refresh
		// takes beyond its step is the display's slack, not game time.
		const int nRefreshes = std::max(1, int(std::lround(std::min(fElapsedMs, k_fLongestMs) / k_fRefreshPeriodMs)));
		const int nMs = nRefreshes * k_nRefreshMs;
		if (nRecent < k_nRateFrames)
		{
			++nGuessedFrames;
			fGuessedRealMs += fElapsedMs;
			nGuessedHandedMs += nMs;
		}
		else
		{
			nGuessedFrames = 0;
			fGuessedRealMs = 0.0;
			nGuessedHandedMs = 0;
			fCarryMs = 0.0;
		}
		return nMs;
	}

	// Frames taken for 60 Hz refreshes while the display was not yet known owe the real time they
	// were not handed, or are owed what they were handed beyond it.
	if (nGuessedFrames > 0)
	{
		fCarryMs += fGuessedRealMs - double(nGuessedHandedMs);
		nGuessedFrames = 0;
		fGuessedRealMs = 0.0;
		nGuessedHandedMs = 0;
	}
	const double fOwedMs = fElapsedMs + fCarryMs;
	if (!(fOwedMs + k_fClockNoiseMs >= 1.0))
	{
		fCarryMs = fOwedMs;
		return 0;
	}
	const int nMs = WholeMs(fOwedMs + k_fClockNoiseMs);
	fCarryMs = nMs < k_fLongestMs ? fOwedMs - double(nMs) : 0.0;
	return nMs;
}
