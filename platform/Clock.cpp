/*
 * Reads the steady clock in seconds and the system clock in milliseconds; setting the machine's
 * time can make the second jump, but not the first.
 */
#include "platform/Clock.h"

#include <chrono>
#include <thread>

double Clock_GetMediaTime()
{
	const auto now = std::chrono::steady_clock::now().time_since_epoch();
	return std::chrono::duration<double>(now).count();
}

double Clock_GetWallTimeMs()
{
	const auto now = std::chrono::system_clock::now().time_since_epoch();
	return std::chrono::duration<double, std::milli>(now).count();
}

void Clock_SleepMs(int nMilliseconds)
{
	if (nMilliseconds > 0)
		std::this_thread::sleep_for(std::chrono::milliseconds(nMilliseconds));
}
