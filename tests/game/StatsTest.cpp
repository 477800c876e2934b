/*
 * Checks how a stats record is set up, reset and counted. Initialising gives each park its arrays
 * in the sizes of the park table; going back to defaults clears the progress but not the state of
 * the file. The first two tests work on records of their own, while the count is static and reads
 * the global record, which its test resets first.
 */
#include "game/Stats.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(StatsRecord, InitialiseSizesEveryParkFromTheParkTableAndNamesTheFile)
{
	Stats stats;
	EXPECT_STREQ(stats.szFileName, "");
	EXPECT_EQ(stats.aWorld[0].pMissions, nullptr) << "construction allocates nothing";
	stats.nBusy = 2;
	stats.bFetchCloudStarCredits = 1;
	stats.Initialise();
	EXPECT_STREQ(stats.szFileName, "stats.bin");
	EXPECT_EQ(stats.nBusy, 0);
	EXPECT_EQ(stats.bFetchCloudStarCredits, 0);
	for (int w = 0; w < k_nNumWorlds; ++w)
	{
		const WorldInfo& info = g_pWorldInfo[w];
		EXPECT_EQ(stats.aWorld[w].nGapCount, WorldInfo_CountGaps(info.pGapList)) << "park " << w;
		// A park without a gap list gets no gap array, so code that walks the gaps must go by
		// nGapCount and not expect a pointer.
		EXPECT_EQ(stats.aWorld[w].pnGapLanded != nullptr, info.pGapList != nullptr) << "park " << w;
		EXPECT_EQ(stats.aWorld[w].pMissions != nullptr, true);
		for (int m = 0; m < info.nNumMissions; ++m)
			EXPECT_EQ(stats.aWorld[w].pMissions[m].nRank, 0);
	}
}

TEST(StatsRecord, SetToDefaultsClearsProgressAndKeepsTheFileState)
{
	Stats stats;
	stats.Initialise();
	// The file name, the busy and loaded marks and the cloud request differ from their start
	// values here, so that a reset touching them would show below.
	std::strcpy(stats.szFileName, "stats_7.bin");
	stats.nBusy = 1;
	stats.bLoaded = 1;
	stats.bFetchCloudSlowMotionTime = 1;
	stats.nRevision = 12;
	stats.aWorld[0].pMissions[0] = Stats::MissionRecord{6, 900, 800};
	stats.aWorld[3].aLeaderboard[1] = Stats::LeaderboardRecord{{5, 6}, {7, 8}};
	stats.nBoardSlotCount = 10;
	stats.nCurrentBoardSlot = 7;
	stats.aBoardSlot[4].nWheelColour = 2;
	std::strcpy(stats.aBoardSlot[4].szBrandedDeck, "deck");
	stats.nStarCredits = -5;
	stats.abGrindLanded[26] = 1;
	std::strcpy(stats.szDeckImage, "3");

	stats.SetToDefaults();
	EXPECT_EQ(stats.nRevision, 0);
	EXPECT_EQ(stats.aWorld[0].pMissions[0].nRank, 0);
	EXPECT_EQ(stats.aWorld[0].pMissions[0].nTodayScore, 0);
	EXPECT_EQ(stats.aWorld[3].aLeaderboard[1].anBest[1], 0);
	EXPECT_EQ(stats.aWorld[3].aLeaderboard[1].anToday[0], 0);
	EXPECT_EQ(stats.nBoardSlotCount, 9);
	EXPECT_EQ(stats.nCurrentBoardSlot, 0);
	// The default wheel colour is 13, not 0, so clearing a slot to zero bytes would not restore
	// it.
	EXPECT_EQ(stats.aBoardSlot[4].nWheelColour, 13u);
	EXPECT_STREQ(stats.aBoardSlot[4].szBrandedDeck, "");
	EXPECT_EQ(stats.nStarCredits, 0);
	EXPECT_EQ(stats.abGrindLanded[26], 0);
	EXPECT_STREQ(stats.szDeckImage, "");
	EXPECT_STREQ(stats.szFileName, "stats_7.bin");
	EXPECT_EQ(stats.nBusy, 1);
	EXPECT_EQ(stats.bLoaded, 1);
	EXPECT_EQ(stats.bFetchCloudSlowMotionTime, 1);
}

TEST(StatsRecord, CountTricksAndGrindsCountsEveryLandedEntry)
{
	g_stats.SetToDefaults();
	EXPECT_EQ(Stats::CountTricksAndGrinds(), 0);
	g_stats.abTrickLanded[0] = 1;
	// Index 359 is the last trick. Its value 7 still counts as one, since landed entries are
	// counted and not summed: two tricks and one grind make 3.
	g_stats.abTrickLanded[359] = 7;
	g_stats.abGrindLanded[13] = 1;
	EXPECT_EQ(Stats::CountTricksAndGrinds(), 3);
	std::memset(g_stats.abTrickLanded, 1, sizeof(g_stats.abTrickLanded));
	std::memset(g_stats.abGrindLanded, 1, sizeof(g_stats.abGrindLanded));
	// 360 tricks and 27 grinds make 387.
	EXPECT_EQ(Stats::CountTricksAndGrinds(), 387);
}
