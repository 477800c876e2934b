#include "platform/Clock.h"

#include <chrono>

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
