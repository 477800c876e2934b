/*
 * Reports one past day of play to the server: the sessions that start on the same local day as the
 * oldest stored one go up as a count, an average length in seconds and a date.
 */
#include "game/frame/Game.h"

#include "game/progress/SavedScoreFile.h"
#include "game/progress/SessionFile.h"
#include "online/VlServer.h"
#include "online/VlServerRequests.h"

#include <cstdio>
#include <ctime>

void Game::SendSessionTimes()
{
	if (VlServer_nUserId == -1)
		return;
	g_bFinishedSendingSessionData = false;
	uint32_t* pValues = nullptr;
	int nBytes = 0;
	const int64_t nFirst = GetExistingSessionData(&pValues, &nBytes);
	if (pValues == nullptr)
		return;
	// Today's sessions wait until the day is over, so that each day goes up whole.
	const time_t nFirstStart = time_t(nFirst);
	if (SessionFile_SameLocalDay(nFirstStart, time_t(uint32_t(SavedScoreFile_Now()))))
	{
		delete[] pValues;
		return;
	}
	const int nValues = nBytes / 4;
	int nCount = 0;
	int64_t nTotal = 0;
	// Values are ascending start and end pairs, so the loop stops at the first other day. Pairs
	// 100, 160 and 200, 300 total 160 seconds, posted as an average of 80.
	for (int i = 0; i + 1 < nValues && SessionFile_SameLocalDay(nFirstStart, time_t(pValues[i])); i += 2)
	{
		nTotal += int64_t(pValues[i + 1]) - pValues[i];
		++nCount;
	}
	delete[] pValues;

	tm day = {};
	char szDate[40] = "";
	if (localtime_r(&nFirstStart, &day) != nullptr)
		std::snprintf(szDate, sizeof(szDate), "%04d%02d%02d", day.tm_year + 1900, day.tm_mon + 1, day.tm_mday);
	VlServer_PostSessionTimes(nCount, int(nTotal / nCount), szDate);
	g_bFinishedSendingSessionData = true;
}
