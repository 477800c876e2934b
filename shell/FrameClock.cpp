#include "shell/FrameClock.h"

#include <algorithm>

namespace
{

// Beyond this the conversion is no longer defined; the game caps its own steps long before.
constexpr double k_fLongestMs = 2000000000.0;
// Times are differences of seconds in double precision: three frames of 8.33 ms owe 8.99999999 ms,
// which is the 9 ms they took.
constexpr double k_fClockNoiseMs = 1e-6;

int WholeMs(double fMs)
{
	return fMs < k_fLongestMs ? static_cast<int>(fMs) : static_cast<int>(k_fLongestMs);
}

}

int FrameClock::FrameMs(double fElapsedMs)
{
	if (!(fElapsedMs > 0.0))
		return 0;
	const int nMeasured = WholeMs(fElapsedMs);
	if (nMeasured >= k_nRefreshLowestMs && nMeasured <= k_nRefreshHighestMs)
	{
		// What a refresh takes beyond its step is the display's slack, not game time.
		fCarryMs = 0.0;
		return k_nRefreshMs;
	}
	const double fOwedMs = fElapsedMs + fCarryMs;
	const int nMs = WholeMs(fOwedMs + k_fClockNoiseMs);
	fCarryMs = nMs < k_fLongestMs ? std::max(0.0, fOwedMs - double(nMs)) : 0.0;
	return nMs;
}
