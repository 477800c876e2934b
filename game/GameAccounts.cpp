#include "game/Game.h"

#include "game/SavedScoreFile.h"
#include "online/VlServer.h"
#include "online/VlServerRequests.h"

#include <ctime>

void Game::UpdateDauData()
{
	// The last ping of the run; day 0 never matches a real day, so the first one always goes.
	static int nLastDay = 0;
	static int nLastMonth = 0;
	static uint32_t nUserId = 0;

	if (g_eVlServerLoginStatus != eVlServerLogin_LoggedIn)
		return;
	const time_t nNow = time_t(SavedScoreFile_Now());
	tm local = {};
	if (localtime_r(&nNow, &local) == nullptr)
		return;
	const uint32_t nUser = uint32_t(uint64_t(VlServer_nUserId));
	if (local.tm_mday == nLastDay && local.tm_mon == nLastMonth && nUser == nUserId)
		return;
	nLastDay = local.tm_mday;
	nLastMonth = local.tm_mon;
	nUserId = nUser;
	// The game's clock decides when a day has passed; the client's own once-a-day gate follows
	// the system clock, so it is opened for this ping.
	VlServer_ResetDailyPing();
	VlServer_PostDau();
}
