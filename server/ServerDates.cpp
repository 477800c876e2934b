/*
 * Turns a Unix time into text in the process's time zone, through the reentrant localtime_r so
 * that threads formatting at once share no static buffer.
 */
#include "server/ServerDates.h"

#include <cstdio>
#include <ctime>

std::string ServerDates_Format(int64_t nTime, bool bSeconds)
{
	const std::time_t t = static_cast<std::time_t>(nTime);
	std::tm tm{};
	localtime_r(&t, &tm);
	char sz[64];
	if (bSeconds)
		std::snprintf(sz, sizeof sz, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
			tm.tm_hour, tm.tm_min, tm.tm_sec);
	else
		std::snprintf(sz, sizeof sz, "%04d-%02d-%02d %02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
			tm.tm_hour, tm.tm_min);
	return sz;
}
