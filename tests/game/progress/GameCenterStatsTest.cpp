/*
 * Checks the mirror of a player's bests that follows the platform's game service: its start state,
 * its per-player file and its reconciling with the service's values. A typical test signs a player
 * in, plants values on the local and the service side, triggers a reload or a sync, then reads the
 * values and the recorded reports. The globals g_stats and g_gameCenterStats are shared, so the
 * fixture rebuilds them before a test runs. The last test watches the disk instead, counting
 * renames to see how often a stats save writes the mirror.
 */
#include "game/progress/GameCenterStats.h"

#include "game/progress/Stats.h"
#include "online/GameCenterManager.h"
#include "platform/GameService.h"
#include "platform/MainQueue.h"
#include "screens/online/UiFormServerLogin.h"
#include "support/SaveFileBytes.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

// The sanitizer runtime tells the size of a heap block; weak, so that other builds still link.
extern "C" __attribute__((weak)) size_t __sanitizer_get_allocated_size(const volatile void* p);

namespace
{

// The service, the manager and both stats objects are process-wide, so SetUp rebuilds them and
// TearDown releases the manager again; otherwise a signed-in player would carry over into the next
// test.
class GameCenterStatsTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		GameService_Reset();
		GameCenterManager_Release();
		g_stats.Initialise();
		g_gameCenterStats.Initialise();
		// The id is emptied by hand because the sign-in callback compares players: an id left from
		// an earlier test could pass for the same player again, and then the mirror would not be
		// cleared.
		g_gameCenterStats.szPlayerId[0] = 0;
		g_gameCenterStats.szFileName[0] = 0;
		UiFormServerLogin::s_bUpdateItemText = false;
	}

	void TearDown() override
	{
		GameCenterManager_Release();
		GameService_Reset();
	}

	// The start-up's way in: the player uses the service, the manager signs in and its switch
	// follows the player's choice, then the sign-in callback takes the player.
	static GameCenterManager* SignIn(const char* szPlayerId)
	{
		// The id must be set before the callback runs, since the callback takes the service's
		// current local player into szPlayerId and builds the file name from it.
		GameService_SetLocalPlayerId(szPlayerId);
		g_stats.nGameCenterFlags = 1;
		GameCenterManager_Login();
		GameCenterManager* pManager = GameCenterManager_GetManager();
		// Without a manager the helper returns null and skips the callback; its callers stop there
		// with ASSERT_NE.
		if (pManager)
		{
			pManager->setIsUserEnabled(true);
			GameCenterStats::OnGameCenterLogin();
		}
		// Drops whatever the sign-in itself reported, so a test counts from an empty list.
		GameService_ClearReports();
		return pManager;
	}

	// Sets the service's best for a category without leaving a report behind.
	static void ServiceHolds(const char* szCategory, int64_t nScore)
	{
		// The clear empties the whole report list, so this has to come before the action whose
		// reports a test wants to see.
		GameService_ReportScore(szCategory, nScore);
		GameService_ClearReports();
	}

	// Returns copies in the order of sending; the achievement test relies on that order.
	static std::vector<GameServiceReport> Reports(GameServiceReportKind eKind)
	{
		std::vector<GameServiceReport> reports;
		for (const GameServiceReport& report : GameService_GetReports())
			if (report.eKind == eKind)
				reports.push_back(report);
		return reports;
	}

	std::vector<std::string> MirrorFiles() const
	{
		std::vector<std::string> names;
		// The iterator throws when the folder does not exist, so a caller creates it first. rfind
		// with position 0 can match at the start of the name alone, which makes it a prefix test.
		for (const auto& entry : std::filesystem::directory_iterator(folders.sDocuments))
			if (entry.path().filename().string().rfind("gc_", 0) == 0)
				names.push_back(entry.path().filename().string());
		return names;
	}

	// Built with the fixture object, before SetUp, and destroyed after TearDown, so the folders
	// outlast whatever those two do.
	TempFolders folders;
};

TEST_F(GameCenterStatsTest, StartsWithoutPlayerAndFileAndRegistersBothCallbacks)
{
	EXPECT_EQ(g_pfnGameCenterLoginCallback, &GameCenterStats::OnGameCenterLogin);
	EXPECT_EQ(g_pfnGameCenterLeaderboardReloadCallback, &GameCenterStats::OnLeaderboardReload);
	// Without a player there is no file name, and Save must then write nothing at all.
	g_gameCenterStats.Save();
	std::filesystem::create_directories(folders.sDocuments);
	EXPECT_TRUE(MirrorFiles().empty()) << "no player, no file";
}

TEST_F(GameCenterStatsTest, TheMirrorArraysAreSizedAsTheStatsArrays)
{
	for (int w = 0; w < k_nNumWorlds; ++w)
	{
		const Stats::WorldRecord& mirror = g_gameCenterStats.aWorld[w];
		const Stats::WorldRecord& stats = g_stats.aWorld[w];
		EXPECT_EQ(mirror.nGapCount, stats.nGapCount) << "park " << w;
		ASSERT_NE(mirror.pMissions, nullptr);
		ASSERT_NE(mirror.pnGapLandedLoaded, nullptr);
		// The weak symbol is null when no sanitizer runtime is linked; the size checks are then
		// skipped and the gap counts and null checks remain.
		if (__sanitizer_get_allocated_size)
		{
			// Equal block sizes mean that a mission or gap index valid for the stats arrays is
			// valid for the mirror's as well.
			EXPECT_EQ(__sanitizer_get_allocated_size(mirror.pMissions), __sanitizer_get_allocated_size(stats.pMissions));
			EXPECT_EQ(__sanitizer_get_allocated_size(mirror.pMissionsLoaded), __sanitizer_get_allocated_size(stats.pMissionsLoaded));
			EXPECT_EQ(__sanitizer_get_allocated_size(mirror.pnGapLanded), __sanitizer_get_allocated_size(stats.pnGapLanded));
			EXPECT_EQ(__sanitizer_get_allocated_size(mirror.pnGapLandedLoaded), __sanitizer_get_allocated_size(stats.pnGapLandedLoaded));
		}
	}
	// The flag starts at 1, so a change of player clears the mirror unless something has set it to
	// 0.
	EXPECT_EQ(g_gameCenterStats.bClearOnSync, 1);
}

TEST_F(GameCenterStatsTest, ThePlayersFileHoldsTheMirrorScrambledWithoutTrailer)
{
	ASSERT_NE(SignIn("G:12/34"), nullptr);
	EXPECT_STREQ(g_gameCenterStats.szPlayerId, "G:12/34");
	// Characters that do not suit a file name become underscores: both the colon and the slash of
	// "G:12/34" do.
	EXPECT_STREQ(g_gameCenterStats.szFileName, "gc_G_12_34.bin");
	for (int w = 0; w < k_nNumWorlds; ++w)
	{
		Stats::WorldRecord& world = g_gameCenterStats.aWorld[w];
		// Each number is different, so a swapped index shows up in the bytes. Park 3 gets 31 to
		// 34, and its mission 2 gets 3002.
		world.aLeaderboard[0].anBest[0] = 10 * w + 1;
		world.aLeaderboard[1].anBest[0] = 10 * w + 2;
		world.aLeaderboard[0].anBest[1] = 10 * w + 3;
		world.aLeaderboard[1].anBest[1] = 10 * w + 4;
		for (int m = 0; m < g_pWorldInfo[w].nNumMissions; ++m)
			world.pMissions[m] = Stats::MissionRecord{6, 1000 * w + m, 0};
	}
	g_gameCenterStats.Save();

	// The expected bytes are built by hand, not by the code under test. Per park come the two
	// leaderboards for mode 0, the same two for mode 1, the mission count and the mission scores.
	// The rank 6 set above does not appear, so ranks are not part of the file.
	SaveFileBytes expected;
	expected.Bytes("ZBGC").U32(2).U32(25).U32(2);
	for (int w = 0; w < k_nNumWorlds; ++w)
	{
		expected.S32(10 * w + 1).S32(10 * w + 2).S32(10 * w + 3).S32(10 * w + 4).S32(g_pWorldInfo[w].nNumMissions);
		for (int m = 0; m < g_pWorldInfo[w].nNumMissions; ++m)
			expected.S32(1000 * w + m);
	}
	EXPECT_EQ(TempFolders::ReadFile(folders.sDocuments + "/gc_G_12_34.bin"), expected.Scrambled(false));
}

TEST_F(GameCenterStatsTest, ASignOutLeavesTheEmptyPattern)
{
	ASSERT_NE(SignIn("G:1"), nullptr);
	GameService_SignOut();
	// With no local player the callback still rebuilds the name: the id is empty, but the file
	// name is "gc_.bin" and not an empty string.
	GameCenterStats::OnGameCenterLogin();
	EXPECT_STREQ(g_gameCenterStats.szPlayerId, "");
	EXPECT_STREQ(g_gameCenterStats.szFileName, "gc_.bin");
}

TEST_F(GameCenterStatsTest, ANewPlayerClearsTheMirrorWhileAsked)
{
	ASSERT_NE(SignIn("G:1"), nullptr);
	// One value is planted in each kind of storage a clear has to reach: missions, leaderboards,
	// gaps and the achievement progress.
	g_gameCenterStats.aWorld[2].pMissions[1] = Stats::MissionRecord{5, 300, 0};
	g_gameCenterStats.aWorld[2].aLeaderboard[1].anBest[1] = 9;
	g_gameCenterStats.aWorld[2].pnGapLanded[0] = 1;
	g_stats.afAchievementProgress[4] = 0.5f;

	// The clear flag is 1 here, yet the score survives, because the player has not changed.
	GameCenterStats::OnGameCenterLogin();   // the same player again
	EXPECT_EQ(g_gameCenterStats.aWorld[2].pMissions[1].nScore, 300);

	// With the flag at 0 a new player still gets a file name of their own, but the mirror's values
	// are carried over.
	g_gameCenterStats.bClearOnSync = 0;
	GameService_SetLocalPlayerId("G:2");
	GameCenterStats::OnGameCenterLogin();
	EXPECT_STREQ(g_gameCenterStats.szFileName, "gc_G_2.bin");
	EXPECT_EQ(g_gameCenterStats.aWorld[2].pMissions[1].nScore, 300);

	g_gameCenterStats.bClearOnSync = 1;
	GameService_SetLocalPlayerId("G:3");
	GameCenterStats::OnGameCenterLogin();
	EXPECT_STREQ(g_gameCenterStats.szFileName, "gc_G_3.bin");
	EXPECT_EQ(g_gameCenterStats.aWorld[2].pMissions[1].nRank, 0);
	EXPECT_EQ(g_gameCenterStats.aWorld[2].pMissions[1].nScore, 0);
	EXPECT_EQ(g_gameCenterStats.aWorld[2].aLeaderboard[1].anBest[1], 0);
	EXPECT_EQ(g_gameCenterStats.aWorld[2].pnGapLanded[0], 0u);
	// The progress lives in g_stats and not in the mirror, yet a change of player resets it too.
	EXPECT_EQ(g_stats.afAchievementProgress[4], 0.0f);
}

TEST_F(GameCenterStatsTest, TheLoginFollowsThePlayersChoice)
{
	// No manager and the service not chosen: nothing starts.
	GameCenterStats::OnGameCenterLogin();
	EXPECT_EQ(GameCenterManager_GetManager(), nullptr);
	// The form is told to refresh its text even when no sign-in was started.
	EXPECT_TRUE(UiFormServerLogin::s_bUpdateItemText);

	// Chosen: the sign-in starts; its end reaches the game from the main queue.
	UiFormServerLogin::s_bUpdateItemText = false;
	g_stats.nGameCenterFlags = 1;
	GameCenterStats::OnGameCenterLogin();
	// SignIn calls the callback by hand; here the main queue is run instead, so the sign-in ends
	// the way it does in the game.
	for (int i = 0; i < 3; ++i)
		MainQueue_RunTick();
	GameCenterManager* pManager = GameCenterManager_GetManager();
	ASSERT_NE(pManager, nullptr);
	EXPECT_TRUE(GameService_IsAuthenticated());
	EXPECT_TRUE(pManager->isUserEnabled());
	EXPECT_TRUE(UiFormServerLogin::s_bUpdateItemText);

	// With a manager the switch follows the choice.
	g_stats.nGameCenterFlags = 2;
	// The values 2 and 3 differ in bit 0 alone: 2 switches the manager off and 3 switches it on
	// again. The choice is that bit, not a non-zero value.
	GameCenterStats::OnGameCenterLogin();
	EXPECT_FALSE(pManager->isUserEnabled());
	g_stats.nGameCenterFlags = 3;
	GameCenterStats::OnGameCenterLogin();
	EXPECT_TRUE(pManager->isUserEnabled());
}

// Reconciling one category: which park, which category slot, and the local value it mirrors.
struct CategoryCase
{
	const char* szName;
	int nPark;
	LeaderboardId eCategory;
	// A function and not a pointer: the case table is built before SetUp has initialised the
	// mirror, so the address must be looked up while the test runs.
	int32_t& (*pfnLocal)();
};

// GoogleTest finds this overload by argument type and prints the name instead of the raw bytes of
// the struct.
void PrintTo(const CategoryCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

// Turns a mission id into an index into the park's mission arrays. It gives -1 for an id the park
// lacks, so a case must name an id its park has.
int MissionWithId(int nPark, int nId)
{
	for (int m = 0; m < g_pWorldInfo[nPark].nNumMissions; ++m)
		if (g_pWorldInfo[nPark].pMissionList[m].nId == nId)
			return m;
	return -1;
}

class GameCenterStatsCategories : public GameCenterStatsTest, public ::testing::WithParamInterface<CategoryCase>
{
};

TEST_P(GameCenterStatsCategories, TheLargerSideWins)
{
	const CategoryCase& c = GetParam();
	GameCenterManager* pManager = SignIn("G:1");
	ASSERT_NE(pManager, nullptr);
	// The service knows a category by this string; the reload has to find its way back from it to
	// the park and the slot.
	const char* szCategory = g_pWorldInfo[c.nPark].pszLeaderboardIds[c.eCategory];

	// A lower service value is answered by reporting the local one, quietly.
	ServiceHolds(szCategory, 5000);
	c.pfnLocal() = 7000;
	pManager->reloadHighScoresForCategory(szCategory);
	std::vector<GameServiceReport> scores = Reports(eGameServiceReportScore);
	ASSERT_EQ(scores.size(), 1u);
	EXPECT_EQ(scores[0].sIdentifier, szCategory);
	EXPECT_EQ(scores[0].fValue, 7000.0);
	EXPECT_EQ(c.pfnLocal(), 7000);

	// A higher one is taken.
	GameService_ClearReports();
	// The service has just been sent 7000, so the new value must lie above that to be its best.
	ServiceHolds(szCategory, 9000);
	pManager->reloadHighScoresForCategory(szCategory);
	// Taking the service's value must not send it straight back.
	EXPECT_TRUE(Reports(eGameServiceReportScore).empty());
	EXPECT_EQ(c.pfnLocal(), 9000);
}

// The generator at the end makes szName part of the test name, so names must be unique and hold
// letters, digits and underscores, without spaces.
INSTANTIATE_TEST_SUITE_P(Categories, GameCenterStatsCategories, ::testing::Values(
	CategoryCase{"park0_leaderboard0", 0, eLeaderboardBestTrick,
		[]() -> int32_t& { return g_gameCenterStats.aWorld[0].aLeaderboard[0].anBest[0]; }},
	CategoryCase{"park1_leaderboard1", 1, eLeaderboardBestFlow,
		[]() -> int32_t& { return g_gameCenterStats.aWorld[1].aLeaderboard[1].anBest[0]; }},
	CategoryCase{"park1_mission21", 1, eLeaderboardBestScoreIn15Seconds,
		[]() -> int32_t& { return g_gameCenterStats.aWorld[1].pMissions[MissionWithId(1, 21)].nScore; }},
	CategoryCase{"park1_mission22", 1, eLeaderboardBestScoreIn30Seconds,
		[]() -> int32_t& { return g_gameCenterStats.aWorld[1].pMissions[MissionWithId(1, 22)].nScore; }},
	CategoryCase{"park24_mission23", 24, eLeaderboardBestScoreIn60Seconds,
		[]() -> int32_t& { return g_gameCenterStats.aWorld[24].pMissions[MissionWithId(24, 23)].nScore; }}),
	[](const ::testing::TestParamInfo<CategoryCase>& info) { return std::string(info.param.szName); });

TEST_F(GameCenterStatsTest, RealisticModeIsNeverReconciled)
{
	GameCenterManager* pManager = SignIn("G:1");
	ASSERT_NE(pManager, nullptr);
	const char* szCategory = g_pWorldInfo[3].pszLeaderboardIds[eLeaderboardBestTrick];
	ServiceHolds(szCategory, 5000);
	// Mode 0 equals the service's 5000, so it gives no reason to report. Mode 1 holds 7000 and
	// would be reported if it were compared, which makes an empty list meaningful.
	g_gameCenterStats.aWorld[3].aLeaderboard[0].anBest[0] = 5000;
	g_gameCenterStats.aWorld[3].aLeaderboard[0].anBest[1] = 7000;
	pManager->reloadHighScoresForCategory(szCategory);
	EXPECT_TRUE(Reports(eGameServiceReportScore).empty());
	EXPECT_EQ(g_gameCenterStats.aWorld[3].aLeaderboard[0].anBest[1], 7000);
}

TEST_F(GameCenterStatsTest, AReloadKeepsWhatTheServiceHasNotReceived)
{
	GameCenterManager* pManager = SignIn("G:1");
	ASSERT_NE(pManager, nullptr);
	// The clear flag is on during the reload, and the local values must survive it all the same.
	ASSERT_EQ(g_gameCenterStats.bClearOnSync, 1);
	// The service counts achievements in percent, the stats in fractions: 40.0 here stands against
	// 0.6 below, which goes out as 60.
	GameService_ReportAchievement("KICKFLIP", 40.0);
	pManager->initAchievementCache();
	GameService_ClearReports();
	const char* szCategory = g_pWorldInfo[0].pszLeaderboardIds[eLeaderboardBestFlow];
	ServiceHolds(szCategory, 5000);
	g_gameCenterStats.aWorld[0].aLeaderboard[1].anBest[0] = 7000;
	g_stats.afAchievementProgress[1] = 0.6f;

	// Reloading one score category submits achievements as well.
	pManager->reloadHighScoresForCategory(szCategory);
	EXPECT_EQ(g_gameCenterStats.aWorld[0].aLeaderboard[1].anBest[0], 7000);
	EXPECT_EQ(g_stats.afAchievementProgress[1], 0.6f);
	std::vector<GameServiceReport> scores = Reports(eGameServiceReportScore);
	ASSERT_EQ(scores.size(), 1u);
	EXPECT_EQ(scores[0].fValue, 7000.0);
	bool bSubmitted = false;
	// Other achievements may be in the list too, so the loop looks for this one and does not check
	// the count.
	for (const GameServiceReport& report : Reports(eGameServiceReportAchievement))
		if (report.sIdentifier == "KICKFLIP")
		{
			bSubmitted = true;
			EXPECT_NEAR(report.fValue, 60.0, 1e-4);
		}
	EXPECT_TRUE(bSubmitted);
}

TEST_F(GameCenterStatsTest, AchievementsKeepTheLargerSide)
{
	GameCenterManager* pManager = SignIn("G:1");
	ASSERT_NE(pManager, nullptr);
	GameService_ReportAchievement("SKATEBOARD_LICENSE", 50.0);
	GameService_ReportAchievement("KICKFLIP", 50.0);
	GameService_ReportAchievement("SHOVE_IT", 80.0);
	pManager->initAchievementCache();
	GameService_ClearReports();
	g_stats.afAchievementProgress[0] = 0.5f;    // equal: the service's stands, nothing is sent
	g_stats.afAchievementProgress[1] = 0.75f;   // higher: sent
	g_stats.afAchievementProgress[2] = 0.25f;   // lower: the service's is taken
	g_stats.afAchievementProgress[3] = 0.5f;    // unknown to the service: submitted

	g_gameCenterStats.SyncronizeWithServer();
	EXPECT_EQ(g_stats.afAchievementProgress[0], 0.5f);
	EXPECT_EQ(g_stats.afAchievementProgress[1], 0.75f);
	// 0.8 has no exact binary form, unlike the quarters and halves around it, so this check allows
	// rounding.
	EXPECT_FLOAT_EQ(g_stats.afAchievementProgress[2], 0.8f);
	EXPECT_EQ(g_stats.afAchievementProgress[3], 0.5f);
	std::vector<std::string> sent;
	// Reports of 0 are left out, so untouched achievements do not disturb the comparison.
	for (const GameServiceReport& report : Reports(eGameServiceReportAchievement))
		if (report.fValue > 0.0)
			sent.push_back(report.sIdentifier + "=" + std::to_string(static_cast<int>(report.fValue)));
	EXPECT_EQ(sent, (std::vector<std::string>{"KICKFLIP=75", "GRINDER=50"}));
}

TEST_F(GameCenterStatsTest, WithoutManagerOrSwitchNothingIsReported)
{
	g_gameCenterStats.aWorld[0].aLeaderboard[0].anBest[0] = 7000;
	g_stats.afAchievementProgress[5] = 0.3f;
	g_gameCenterStats.SyncronizeWithServer();
	EXPECT_TRUE(GameService_GetReports().empty());

	GameCenterManager* pManager = SignIn("G:1");
	ASSERT_NE(pManager, nullptr);
	// Both directions are set up: 90 percent could be taken over the local 0.3, and 7000 could be
	// reported. With the switch off neither may happen.
	GameService_ReportAchievement("BIG_SCORE", 90.0);
	pManager->initAchievementCache();
	GameService_ClearReports();
	pManager->setIsUserEnabled(false);
	// Planted again because the sign-in brought a new player and so cleared the mirror.
	g_gameCenterStats.aWorld[0].aLeaderboard[0].anBest[0] = 7000;
	g_stats.afAchievementProgress[5] = 0.3f;
	g_gameCenterStats.SyncronizeWithServer();
	EXPECT_TRUE(GameService_GetReports().empty());
	EXPECT_EQ(g_stats.afAchievementProgress[5], 0.3f);
	EXPECT_EQ(g_gameCenterStats.aWorld[0].aLeaderboard[0].anBest[0], 7000);
}

// Counts the renames onto one name in a folder (a File save ends with one).
class RenameCounter
{
public:
	RenameCounter(const std::string& sFolder, const std::string& sNameIn) : sName(sNameIn)
	{
		// Non-blocking, so that read fails once the queue is empty and Count returns instead of
		// hanging.
		nFd = inotify_init1(IN_NONBLOCK);
		if (nFd >= 0)
			inotify_add_watch(nFd, sFolder.c_str(), IN_MOVED_TO);
	}
	~RenameCounter()
	{
		if (nFd >= 0)
			close(nFd);
	}
	// Reads the waiting events and returns the total since construction, not the number since the
	// last call.
	int Count()
	{
		// The kernel writes event structs into this buffer, so it needs their alignment.
		alignas(inotify_event) char aBuffer[4096];
		for (;;)
		{
			const ssize_t nRead = read(nFd, aBuffer, sizeof(aBuffer));
			if (nRead <= 0)
				return nCount;
			for (ssize_t i = 0; i < nRead; )
			{
				const inotify_event* pEvent = reinterpret_cast<const inotify_event*>(aBuffer + i);
				if (pEvent->len > 0 && sName == pEvent->name)
					++nCount;
				// Events vary in length: a 16-byte header with a len of 16 puts the next one 32
				// bytes on.
				i += static_cast<ssize_t>(sizeof(inotify_event) + pEvent->len);
			}
		}
	}
	bool IsWatching() const { return nFd >= 0; }

private:
	std::string sName;
	int nFd = -1;
	int nCount = 0;
};

TEST_F(GameCenterStatsTest, EachStatsSaveWritesTheMirrorOnce)
{
	ASSERT_NE(SignIn("G:7"), nullptr);
	// The folder must exist before the counter is built, as a watch cannot be set on a missing
	// path.
	std::filesystem::create_directories(folders.sDocuments);
	RenameCounter mirrorWrites(folders.sDocuments, "gc_G_7.bin");
	ASSERT_TRUE(mirrorWrites.IsWatching());

	ASSERT_TRUE(g_stats.Save("stats.bin_rev1"));
	EXPECT_EQ(mirrorWrites.Count(), 1);

	// A folder under the temporary file's name makes each attempt to write the stats fail.
	std::filesystem::create_directories(folders.sDocuments + "/stats.bin_rev0.tmp");
	EXPECT_FALSE(g_stats.Save("stats.bin_rev0"));
	EXPECT_EQ(Stats::s_nLastSaveAttempts, 5);
	EXPECT_EQ(mirrorWrites.Count(), 2) << "once per save, not per attempt";

	g_stats.nBusy = 1;
	// A busy Stats refuses the save before the mirror is written, so the count stays at 2.
	EXPECT_FALSE(g_stats.Save("stats.bin_rev1"));
	g_stats.nBusy = 0;
	EXPECT_EQ(mirrorWrites.Count(), 2);
}

}   // namespace
