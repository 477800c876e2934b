/*
 * Mirrors the scores known to the platform game service and keeps both sides level. Two callbacks
 * are hooked up during static initialisation: sign-in picks the player and file name and may clear
 * the mirror, while a score reload runs the reconciliation over achievements, park bests and
 * mission scores. Initialise sizes the per-park arrays and arms the clearing, so it has to come
 * before the first sign-in. Save writes the mirror to the file that belongs to the current player
 * id.
 */
#include "game/progress/GameCenterStats.h"

#include "media/File.h"
#include "online/GameCenterManager.h"
#include "platform/GameService.h"
#include "screens/online/UiFormServerLogin.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>

GameCenterStats g_gameCenterStats;

const char* const GameCenterStats::k_apszAchievementIds[Stats::k_nNumAchievements] = {
	"SKATEBOARD_LICENSE", "KICKFLIP", "SHOVE_IT", "GRINDER", "LONG_JUMP", "BIG_SCORE", "TRICK_MASTER", "INVISIBLE_WALL",
};

namespace
{

// The bool exists so that its initialiser runs during static initialisation and sets both
// callbacks.
const bool s_bCallbacksRegistered = [] {
	g_pfnGameCenterLoginCallback = &GameCenterStats::OnGameCenterLogin;
	g_pfnGameCenterLeaderboardReloadCallback = &GameCenterStats::OnLeaderboardReload;
	return true;
}();

constexpr char k_szMagic[4] = {'Z', 'B', 'G', 'C'};

// Mission ids whose scores have a leaderboard of their own, and their leaderboard slots.
struct MissionLeaderboard
{
	int nMissionId;
	LeaderboardId eLeaderboard;
};

constexpr MissionLeaderboard k_aMissionLeaderboards[] = {
	{21, eLeaderboardBestScoreIn15Seconds},
	{22, eLeaderboardBestScoreIn30Seconds},
	{23, eLeaderboardBestScoreIn60Seconds},
};

// The service's value of a category: the local player's cached score, 0 when there is none.
int64_t ServiceValue(GameCenterManager* pManager, const char* szCategory)
{
	int64_t nScore = 0;
	if (pManager && szCategory && pManager->getLocalHighScore(szCategory, &nScore))
		return nScore;
	return 0;
}

// A higher service value is taken; a lower one is reported back to the service.
void Reconcile(GameCenterManager* pManager, const char* szCategory, int32_t& nLocal)
{
	// With 500 here and 800 at the service the local value becomes 800; with 300 at the service,
	// 500 is reported. Equal values do nothing. Without a manager or category the service counts
	// as 0 and nothing is reported, so a positive local score stays as it is.
	const int64_t nService = ServiceValue(pManager, szCategory);
	// The service counts in 64 bits and the mirror in 32, so a larger value is clamped before the
	// cast instead of wrapping.
	if (nService > nLocal)
		nLocal = static_cast<int32_t>(std::min<int64_t>(nService, INT32_MAX));
	else if (nService < nLocal && pManager && szCategory)
		pManager->reportScoreQuietly(nLocal, szCategory);
}

}   // namespace

GameCenterStats::GameCenterStats() = default;

GameCenterStats::~GameCenterStats()
{
	for (Stats::WorldRecord& world : aWorld)
		world.Release();
}

void GameCenterStats::Initialise()
{
	for (int w = 0; w < k_nNumWorlds; ++w)
		aWorld[w].Allocate(g_pWorldInfo[w]);
	bClearOnSync = 1;
}

void GameCenterStats::ClearMirroredValues()
{
	std::fill(std::begin(g_stats.afAchievementProgress), std::end(g_stats.afAchievementProgress), 0.0f);
	for (int w = 0; w < k_nNumWorlds; ++w)
	{
		Stats::WorldRecord& world = aWorld[w];
		if (world.pMissions)
		{
			for (int m = 0; m < g_pWorldInfo[w].nNumMissions; ++m)
			{
				world.pMissions[m].nRank = 0;
				world.pMissions[m].nScore = 0;
			}
		}
		for (Stats::LeaderboardRecord& leaderboard : world.aLeaderboard)
			std::fill(std::begin(leaderboard.anBest), std::end(leaderboard.anBest), 0);
		if (world.pnGapLanded)
			std::fill_n(world.pnGapLanded, world.nGapCount, 0u);
	}
}

void GameCenterStats::OnGameCenterLogin()
{
	GameCenterStats& mirror = g_gameCenterStats;
	GameCenterManager* pManager = GameCenterManager_GetManager();
	char szPlayerId[k_nPlayerIdSize] = {};
	if (pManager && pManager->isUserEnabled())
		std::snprintf(szPlayerId, sizeof(szPlayerId), "%s", GameService_GetLocalPlayerId());

	// The same player signing in again skips this block, so the mirrored values survive. A missing
	// manager or a disabled user leaves the id empty, which counts as a change if a player was set
	// before.
	if (std::strcmp(szPlayerId, mirror.szPlayerId) != 0)
	{
		std::memcpy(mirror.szPlayerId, szPlayerId, sizeof(szPlayerId));
		std::snprintf(mirror.szFileName, sizeof(mirror.szFileName), "gc_%s.bin", szPlayerId);
		// Ids may hold any character: only letters and digits reach the file name.
		const int nStem = static_cast<int>(std::strlen(mirror.szFileName)) - 4;
		// The stem excludes the four characters of ".bin", so the dot survives: the id "G:12"
		// gives "gc_G:12.bin", and the first seven characters become "gc_G_12".
		for (int i = 0; i < nStem; ++i)
			if (!std::isalnum(static_cast<unsigned char>(mirror.szFileName[i])))
				mirror.szFileName[i] = '_';
		if (mirror.bClearOnSync)
			mirror.ClearMirroredValues();
	}

	// Bit 0 holds the player's choice. Without a manager a login is started only if the service is
	// wanted; an existing manager is switched on or off to match.
	const bool bUseService = (g_stats.nGameCenterFlags & 1) != 0;
	if (!pManager && bUseService)
		GameCenterManager_Login();
	else if (pManager)
		pManager->setIsUserEnabled(bUseService);

	UiFormServerLogin::s_bUpdateItemText = true;
}

void GameCenterStats::OnLeaderboardReload()
{
	// A reload keeps the mirror: only the larger of both sides survives the reconciliation, so no
	// progress the service has not received yet is dropped.
	g_gameCenterStats.SyncronizeWithServer();
}

void GameCenterStats::SyncronizeWithServer()
{
	for (int i = 0; i < Stats::k_nNumAchievements; ++i)
		VlServer_SyncronizeAchievement(k_apszAchievementIds[i], &g_stats.afAchievementProgress[i]);

	GameCenterManager* pManager = GameCenterManager_GetManager();
	for (int w = 0; w < k_nNumWorlds; ++w)
	{
		const WorldInfo& park = g_pWorldInfo[w];
		Stats::WorldRecord& world = aWorld[w];
		// Slot 0 of the record pairs with the best trick and slot 1 with the best flow. Only the
		// first entry of anBest is reconciled, though Save writes both.
		Reconcile(pManager, park.pszLeaderboardIds[eLeaderboardBestTrick], world.aLeaderboard[0].anBest[0]);
		Reconcile(pManager, park.pszLeaderboardIds[eLeaderboardBestFlow], world.aLeaderboard[1].anBest[0]);
		if (!world.pMissions)
			continue;
		// The index m runs through the park's mission list and the mission records alike, so the
		// two must stay in the same order. A mission with id 22, for example, is compared with the
		// 30-second leaderboard; ids outside the table are passed over.
		for (int m = 0; m < park.nNumMissions; ++m)
			for (const MissionLeaderboard& entry : k_aMissionLeaderboards)
				if (park.pMissionList[m].nId == entry.nMissionId)
					Reconcile(pManager, park.pszLeaderboardIds[entry.eLeaderboard], world.pMissions[m].nScore);
	}
}

void GameCenterStats::Save()
{
	// The name stays empty until a sign-in brings a non-empty player id.
	if (szFileName[0] == 0)
		return;
	File file;
	if (!file.Load(szFileName, File::eModeWrite, File::eLocationDocuments))
		return;
	// Set before the first write so that it applies from the magic onwards.
	file.bScramble = true;
	file.Write(k_szMagic, 4);
	file.WriteU32(k_nFileVersion);
	file.WriteU32(k_nNumWorlds);
	file.WriteU32(2);
	for (int w = 0; w < k_nNumWorlds; ++w)
	{
		const Stats::WorldRecord& world = aWorld[w];
		file.WriteS32(world.aLeaderboard[0].anBest[0]);
		file.WriteS32(world.aLeaderboard[1].anBest[0]);
		file.WriteS32(world.aLeaderboard[0].anBest[1]);
		file.WriteS32(world.aLeaderboard[1].anBest[1]);
		// The count goes ahead of the scores and is 0 for a park without mission records, so the
		// length of each park's block can be told from the data itself.
		const int nMissions = world.pMissions ? g_pWorldInfo[w].nNumMissions : 0;
		file.WriteS32(nMissions);
		for (int m = 0; m < nMissions; ++m)
			file.WriteS32(world.pMissions[m].nScore);
	}
	file.Close();
}

bool GameCenterStats_PlayerSignedIn()
{
	// The manager is fetched only where the service is available. An enabled user is not enough:
	// the id is filled by the sign-in callback, so the answer stays false until that has run.
	GameCenterManager* pManager = GameCenterManager::isGameCenterAvailable() ? GameCenterManager_GetManager() : nullptr;
	return pManager != nullptr && pManager->isUserEnabled() && g_gameCenterStats.szPlayerId[0] != '\0';
}
