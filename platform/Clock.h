#pragma once

// The two clocks of the shell: media time (monotonic, for frame times) and the wall clock (for
// touch times, which are compared only with each other).

// Seconds on a monotonic clock with an arbitrary origin.
double Clock_GetMediaTime();

// Milliseconds since 1970 on the wall clock, with a fractional part.
double Clock_GetWallTimeMs();

// Gives the processor away for about nMilliseconds (nothing for 0 or less).
void Clock_SleepMs(int nMilliseconds);
