/*
 * Puts the Stats progress record through its whole life: defaults, the pair of revision files, the
 * loads that check, compare, merge or replace, and the star credit balance. A typical test writes
 * files built from StatsFileFields into a documents folder, calls Load or a save on g_stats, then
 * rereads the result through a second Stats that stands for the next start of the game. Notices
 * and cloud updates leave Stats through static function pointers, which the fixture swaps for
 * counters and puts back afterwards. Since g_stats, these pointers and the error message state
 * belong to the process, a test that changes them must restore them or the tests after it see the
 * change.
 */
#include "game/progress/Stats.h"

#include "game/StatsFileFields.h"
#include "game/frame/ErrorMessage.h"
#include "game/frame/Game.h"
#include "game/progress/GameCenterStats.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

TEST(StatsRecord, InitialiseSizesEveryParkFromTheParkTableAndNamesTheFile)
{
	Stats stats;
	EXPECT_STREQ(stats.szFileName, "");
	EXPECT_EQ(stats.aWorld[0].pMissions, nullptr) << "construction allocates nothing";
	// Both start non-zero, so the zeros expected below can only come from Initialise.
	stats.nBusy = 2;
	stats.bFetchCloudStarCredits = 1;
	stats.Initialise();
	EXPECT_STREQ(stats.szFileName, "stats.bin");
	EXPECT_EQ(stats.nBusy, 0);
	EXPECT_EQ(stats.bFetchCloudStarCredits, 0);
	for (int w = 0; w < k_nNumWorlds; ++w)
	{
		const WorldInfo& info = g_pWorldInfo[w];
		// The gap count follows the park's gap list; a park without a list gets no landed array at
		// all, which the next check pins down.
		EXPECT_EQ(stats.aWorld[w].nGapCount, WorldInfo_CountGaps(info.pGapList)) << "park " << w;
		EXPECT_EQ(stats.aWorld[w].pnGapLanded != nullptr, info.pGapList != nullptr) << "park " << w;
		EXPECT_EQ(stats.aWorld[w].pMissions != nullptr, true);
		for (int m = 0; m < info.nNumMissions; ++m)
			EXPECT_EQ(stats.aWorld[w].pMissions[m].nRank, 0);
	}
}

// SetToDefaults splits the record in two: progress, including the revision and the board slots,
// goes back to its defaults, while the file name, the busy and loaded flags and the cloud fetch
// flag stay as they were.
TEST(StatsRecord, SetToDefaultsClearsProgressAndKeepsTheFileState)
{
	Stats stats;
	stats.Initialise();
	std::strcpy(stats.szFileName, "stats_7.bin");
	stats.nBusy = 1;
	stats.bLoaded = 1;
	stats.bFetchCloudSlowMotionTime = 1;
	stats.nRevision = 12;
	// The three values are rank, score and today's score, in that order.
	stats.aWorld[0].pMissions[0] = Stats::MissionRecord{6, 900, 800};
	stats.aWorld[3].aLeaderboard[1] = Stats::LeaderboardRecord{{5, 6}, {7, 8}};
	// Ten slots and slot 7 differ from the defaults of nine slots and slot 0, so a reset that
	// skipped them would show.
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
	// The default wheel colour is 13 and not 0, so clearing the slots to zero bytes would not be
	// enough.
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

// CountTricksAndGrinds is static and reads g_stats, so the test works on the global record and not
// on one of its own.
TEST(StatsRecord, CountTricksAndGrindsCountsEveryLandedEntry)
{
	g_stats.SetToDefaults();
	EXPECT_EQ(Stats::CountTricksAndGrinds(), 0);
	g_stats.abTrickLanded[0] = 1;
	// An entry counts as one whatever its value: the 7 here adds one, which gives 3 together with
	// trick 0 and grind 13.
	g_stats.abTrickLanded[359] = 7;
	g_stats.abGrindLanded[13] = 1;
	EXPECT_EQ(Stats::CountTricksAndGrinds(), 3);
	std::memset(g_stats.abTrickLanded, 1, sizeof(g_stats.abTrickLanded));
	std::memset(g_stats.abGrindLanded, 1, sizeof(g_stats.abGrindLanded));
	// With every entry set, the 360 tricks and 27 grinds add up to 387.
	EXPECT_EQ(Stats::CountTricksAndGrinds(), 387);
}

namespace
{

// The shared fixture with the notice and cloud hooks counted.
class StatsTest : public StatsFixture
{
protected:
	// The base fixture sets up first. The counters then replace the hooks, after the old pointers
	// have been kept for TearDown.
	void SetUp() override
	{
		StatsFixture::SetUp();
		s_pLog = &log;
		pfnSavedNotice = Stats::s_pfnStarCreditsNotice;
		pfnSavedCloudUpdate = Stats::s_pfnUpdateCloudStarCredits;
		pfnSavedDamageNotice = Stats::s_pfnDamagedProgressNotice;
		pfnSavedNewerNotice = Stats::s_pfnNewerProgressNotice;
		// A lambda converts to a plain function pointer only when it captures nothing, so the
		// counters reach the running test through s_pLog.
		Stats::s_pfnNewerProgressNotice = [] { ++s_pLog->nNewerNotices; };
		Stats::s_pfnStarCreditsNotice = [](int nAmount) { s_pLog->notices.push_back(nAmount); };
		Stats::s_pfnUpdateCloudStarCredits = [](Stats&) { ++s_pLog->nCloudUpdates; };
		Stats::s_pfnDamagedProgressNotice = [] { ++s_pLog->nDamageNotices; };
	}

	void TearDown() override
	{
		// The game's own hooks go back: later tests of the process show credits through them, and
		// no message of a damaged file is left waiting for them.
		Stats::s_pfnStarCreditsNotice = pfnSavedNotice;
		Stats::s_pfnUpdateCloudStarCredits = pfnSavedCloudUpdate;
		Stats::s_pfnDamagedProgressNotice = pfnSavedDamageNotice;
		Stats::s_pfnNewerProgressNotice = pfnSavedNewerNotice;
		// g_stats outlives the test, so this flag would otherwise carry over into the tests after
		// it.
		g_stats.bNewerFileKept = 0;
		// The log is a member of the fixture and goes away with it, so the static pointer must not
		// keep its address.
		s_pLog = nullptr;
	}

	// Besides serving TearDown, these let a test put one of the game's own notices back while the
	// rest stay counted.
	void (*pfnSavedNotice)(int nAmount) = nullptr;
	void (*pfnSavedCloudUpdate)(Stats& stats) = nullptr;
	void (*pfnSavedDamageNotice)() = nullptr;
	void (*pfnSavedNewerNotice)() = nullptr;

	// A whole file of a later version, with a field this game does not know after ours.
	std::string NewerFileOf(int nSeed, int nRevision)
	{
		// A local record is filled here, so building a file leaves g_stats alone.
		Stats stats;
		stats.Initialise();
		StatsFileFields_FillRecord(stats, nSeed);
		stats.nRevision = nRevision;
		StatsFileFields fields = StatsFileFields::FromRecord(stats);
		// One above the version this game writes is already enough to count as newer.
		fields.nVersion = Stats::k_nFileVersion + 1;
		return fields.Fields().U32(0xC0FFEE).U8(7).Scrambled(true);
	}

	// A version-23 file of the record filled with nSeed, at a revision.
	std::string FileOf(int nSeed, int nRevision)
	{
		// The seed marks the file: star credits come out as -250 minus the seed, so seed 1 reads
		// back as -251 and seed 8 as -258. The tests use this to tell which file was loaded.
		Stats stats;
		stats.Initialise();
		StatsFileFields_FillRecord(stats, nSeed);
		stats.nRevision = nRevision;
		return StatsFileFields::FromRecord(stats).Stored();
	}

	// What the hooks did during one test. gtest builds a new fixture object for each test, so the
	// counts start at zero.
	struct HookLog
	{
		std::vector<int> notices;
		int nCloudUpdates = 0;
		int nDamageNotices = 0;
		int nNewerNotices = 0;
	};
	static inline HookLog* s_pLog = nullptr;

	HookLog log;
};

// Load compares the two revisions and takes the higher, 8 over 7. The save then writes revision 9
// over the older file, so the file that was just loaded survives whatever happens to the write.
TEST_F(StatsTest, TheHigherRevisionLoadsAndTheNextSaveGoesToTheOtherFile)
{
	ASSERT_TRUE(folders.WriteDocument("stats.bin_rev0", FileOf(8, 8)));
	ASSERT_TRUE(folders.WriteDocument("stats.bin_rev1", FileOf(7, 7)));
	EXPECT_TRUE(g_stats.Load());
	EXPECT_EQ(g_stats.nRevision, 8);
	EXPECT_EQ(g_stats.nStarCredits, -258) << "the data of _rev0";

	const std::string sRevision0 = Read("stats.bin_rev0");
	ASSERT_TRUE(g_stats.SaveToNextRevision());
	EXPECT_EQ(g_stats.nRevision, 9);
	EXPECT_EQ(Read("stats.bin_rev0"), sRevision0);
	Stats reread;
	reread.Initialise();
	// With all three flags false, the load replaces the record. The first flag only checks the
	// file, the second compares it with the record and the third merges it; the last argument,
	// when not null, gives a replace the lowest revision it accepts.
	ASSERT_TRUE(reread.Load("stats.bin_rev1", false, false, false, nullptr));
	EXPECT_EQ(reread.nRevision, 9);
	EXPECT_EQ(reread.nStarCredits, -258);
}

// The revision cannot grow past 0x7FFFFFFF, and adding one would overflow a signed 32-bit value.
// The number therefore stays, and the save has to land where the next Load will still choose it:
// on equal revisions _rev1 wins, so a save put in _rev0 beside an old _rev1 would be lost.
TEST_F(StatsTest, AtTheTopRevisionEverySaveStillComesBackOnTheNextStart)
{
	ASSERT_TRUE(folders.WriteDocument("stats.bin_rev0", FileOf(1, 0x7FFFFFFE)));
	ASSERT_TRUE(folders.WriteDocument("stats.bin_rev1", FileOf(2, 0x7FFFFFFF)));
	ASSERT_TRUE(g_stats.Load());
	ASSERT_EQ(g_stats.nRevision, 0x7FFFFFFF);
	// The second save starts from files that the first one left at the top revision, a state that
	// a single save would not cover.
	for (int nSave = 1; nSave <= 2; ++nSave)
	{
		// A different score for each save, 1000 and then 2000, shows at once if an older file was
		// loaded.
		g_stats.aWorld[0].pMissions[0].nScore = 1000 * nSave;
		ASSERT_TRUE(g_stats.SaveToNextRevision());
		EXPECT_EQ(g_stats.nRevision, 0x7FFFFFFF) << "never wrapped";
		Stats next;
		next.Initialise();
		ASSERT_TRUE(next.Load());
		EXPECT_EQ(next.aWorld[0].pMissions[0].nScore, 1000 * nSave) << "the progress of save " << nSave;
		EXPECT_EQ(next.nRevision, 0x7FFFFFFF);
	}
}

// Both files carry revision 4, and -252 is the mark of seed 2, which was written to _rev1.
TEST_F(StatsTest, OnEqualRevisionsTheSecondFileWins)
{
	ASSERT_TRUE(folders.WriteDocument("stats.bin_rev0", FileOf(1, 4)));
	ASSERT_TRUE(folders.WriteDocument("stats.bin_rev1", FileOf(2, 4)));
	EXPECT_TRUE(g_stats.Load());
	EXPECT_EQ(g_stats.nStarCredits, -252);
}

TEST_F(StatsTest, ADamagedSecondFileLeavesTheFirstLoaded)
{
	ASSERT_TRUE(folders.WriteDocument("stats.bin_rev0", FileOf(1, 4)));
	// Revision 5 would beat the 4 in the first file, so a load that trusted the number before the
	// checksum would pick the wrong one.
	std::string sBad = FileOf(2, 5);
	// One flipped bit in the last byte is enough to make the checksum fail.
	sBad[sBad.size() - 1] = static_cast<char>(sBad.back() ^ 0x10);
	ASSERT_TRUE(folders.WriteDocument("stats.bin_rev1", sBad));
	EXPECT_TRUE(g_stats.Load());
	EXPECT_EQ(g_stats.nRevision, 4);
	EXPECT_EQ(g_stats.nStarCredits, -251);
}

// The files without a revision suffix are the older way of saving. Load reads one, writes it as a
// revision file and only then deletes the pair.
TEST_F(StatsTest, ALegacyPairMovesToARevisionFileAndIsThenDeleted)
{
	StatsFileFields fields;
	fields.nVersion = 12;
	fields.missions[0][0] = Stats::MissionRecord{3, 400, 0};
	fields.nStarCredits = 55;
	ASSERT_TRUE(folders.WriteDocument("stats.bin", fields.Stored()));
	// 55 against 66 tells afterwards which of the two files was moved.
	fields.nStarCredits = 66;
	ASSERT_TRUE(folders.WriteDocument("stats.bin_bck", fields.Stored()));

	// Load reports false although the progress was found: the move only prepares the file that the
	// next start loads.
	EXPECT_FALSE(g_stats.Load());
	EXPECT_FALSE(Exists("stats.bin"));
	EXPECT_FALSE(Exists("stats.bin_bck"));
	EXPECT_FALSE(Exists("stats.bin_rev0"));
	ASSERT_TRUE(Exists("stats.bin_rev1"));
	Stats reread;
	reread.Initialise();
	ASSERT_TRUE(reread.Load());
	// The legacy progress counts as revision 0, so moving it is the save that makes revision 1.
	EXPECT_EQ(reread.nRevision, 1);
	EXPECT_EQ(reread.nStarCredits, 55) << "the plain file before its backup";
	EXPECT_EQ(reread.aWorld[0].pMissions[0].nRank, 3);
	// Of the mission only the rank comes through from version 12: rank 3 returns, while the score
	// 400 reads as 0.
	EXPECT_EQ(reread.aWorld[0].pMissions[0].nScore, 0);
}

// A revision below 0 is written by no save: such a file, legacy or current, is taken as revision 0
// and its progress carries on, rather than being refused at the next start and saved over.
struct NegativeRevisionCase
{
	// Becomes the end of the test's name, where gtest accepts only letters, digits and
	// underscores.
	const char* szName;
	const char* szFile;   // the one file holding the progress
	bool bLoadsAtOnce;    // a legacy file moves first and loads on the start after
};

class StatsNegativeRevisions : public StatsTest, public ::testing::WithParamInterface<NegativeRevisionCase>
{
};

// Seed 3 marks the progress with -253 star credits, which must come back on each of three starts,
// with two saves after each load.
TEST_P(StatsNegativeRevisions, KeepTheirProgressThroughSavesAndStarts)
{
	const NegativeRevisionCase& c = GetParam();
	ASSERT_TRUE(folders.WriteDocument(c.szFile, FileOf(3, -7)));
	// The legacy case returns false here because this first load only moves the file; the loop
	// below then finds it as a revision file.
	EXPECT_EQ(g_stats.Load(), c.bLoadsAtOnce);
	for (int nStart = 0; nStart < 3; ++nStart)
	{
		Stats next;
		next.Initialise();
		ASSERT_TRUE(next.Load()) << "start " << nStart;
		EXPECT_EQ(next.nStarCredits, -253) << "start " << nStart;
		// If -7 were kept, the saves would go on counting from below 0.
		EXPECT_GE(next.nRevision, 0);
		// Two saves write both revision files.
		ASSERT_TRUE(next.SaveToNextRevision());
		ASSERT_TRUE(next.SaveToNextRevision());
	}
	EXPECT_FALSE(Exists("stats.bin"));
}

INSTANTIATE_TEST_SUITE_P(Files, StatsNegativeRevisions,
	::testing::Values(NegativeRevisionCase{"Legacy", "stats.bin", false},
		NegativeRevisionCase{"FirstRevisionFile", "stats.bin_rev0", true},
		NegativeRevisionCase{"SecondRevisionFile", "stats.bin_rev1", true}),
	[](const ::testing::TestParamInfo<NegativeRevisionCase>& info) { return std::string(info.param.szName); });

// Revision files that are there but are no stats files: each goes aside under a name of its own
// rather than under the next saves, and a player left with nothing is told once.
struct DamagedRevisionCase
{
	const char* szName;
	const char* szRevision0;   // "valid<n>" a file of revision n; "bad" a wrong checksum; "text"
	const char* szRevision1;   // not a stats file; "empty" no byte; null: no file
	// Whether Load finds a valid file to play from. In the cases below bTold is its opposite,
	// since damage beside a good file costs the player nothing worth a message.
	bool bLoads;
	bool bTold;
};

class StatsDamagedRevisions : public StatsTest, public ::testing::WithParamInterface<DamagedRevisionCase>
{
protected:
	// Turns a kind from the table into the bytes of a file. "empty", like any word not listed
	// here, gives no bytes.
	std::string Content(const char* szKind)
	{
		const std::string sKind = szKind;
		// rfind limited to position 0 is a test for the start of the string. What follows the five
		// letters is the revision, so "valid8" gives 8.
		if (sKind.rfind("valid", 0) == 0)
			return FileOf(5, std::stoi(sKind.substr(5)));
		if (sKind == "newerbad")
		{
			std::string sBad = NewerFileOf(4, 9);
			// The version still says newer, but the broken content has to decide: such a file is
			// treated as damaged.
			sBad[sBad.size() / 2] = static_cast<char>(sBad[sBad.size() / 2] ^ 0x10);
			return sBad;
		}
		if (sKind == "bad")
		{
			std::string sBad = FileOf(4, 9);
			sBad.back() = static_cast<char>(sBad.back() ^ 0x10);
			return sBad;
		}
		return sKind == "text" ? std::string("these are not the stats you are looking for") : std::string();
	}
};

TEST_P(StatsDamagedRevisions, GoAsideAndTheSavesLeaveThemAlone)
{
	const DamagedRevisionCase& c = GetParam();
	// The exact bytes are kept, because going aside must preserve the damaged content and not just
	// the name.
	std::vector<std::pair<std::string, std::string>> damaged;
	std::vector<std::string> sound;
	for (const auto& [szFile, szKind] : {std::pair{"stats.bin_rev0", c.szRevision0}, std::pair{"stats.bin_rev1", c.szRevision1}})
	{
		if (szKind == nullptr)
			continue;
		const std::string sBytes = Content(szKind);
		ASSERT_TRUE(folders.WriteDocument(szFile, sBytes));
		if (std::string(szKind).rfind("valid", 0) == 0)
			sound.push_back(szFile);
		else
			damaged.emplace_back(szFile, sBytes);
	}
	EXPECT_EQ(g_stats.Load(), c.bLoads);
	EXPECT_EQ(log.nDamageNotices, c.bTold ? 1 : 0);
	// A sound file stays under its own name even when it loses, like revision 7 beside revision 8.
	for (const std::string& sFile : sound)
		EXPECT_FALSE(Exists(sFile + "_damaged1")) << sFile;
	// Saves alternate between the two names, so three of them write each name at least once and
	// would destroy a damaged file still lying there.
	for (int nSave = 0; nSave < 3; ++nSave)
		ASSERT_TRUE(g_stats.SaveToNextRevision());
	for (const auto& [sFile, sBytes] : damaged)
	{
		ASSERT_TRUE(Exists(sFile + "_damaged1")) << sFile;
		EXPECT_EQ(Read(sFile + "_damaged1"), sBytes) << sFile;
	}
	// The next start finds the saves, and nothing more to tell.
	Stats next;
	next.Initialise();
	EXPECT_TRUE(next.Load());
	// The count is the same as after the first load, so the start that follows adds no second
	// message.
	EXPECT_EQ(log.nDamageNotices, c.bTold ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Files, StatsDamagedRevisions,
	::testing::Values(DamagedRevisionCase{"BothDamaged", "bad", "text", false, true},
		DamagedRevisionCase{"OneDamagedNoOther", nullptr, "bad", false, true},
		DamagedRevisionCase{"OneEmptyNoOther", "empty", nullptr, false, true},
		DamagedRevisionCase{"NewerButDamaged", nullptr, "newerbad", false, true},
		DamagedRevisionCase{"DamagedBesideAGoodOne", "valid4", "bad", true, false},
		DamagedRevisionCase{"OlderIsNoDamage", "valid8", "valid7", true, false}),
	[](const ::testing::TestParamInfo<DamagedRevisionCase>& info) { return std::string(info.param.szName); });

// A revision file that a newer game wrote is no damage: it stays under its own name, byte for
// byte, however often this game saves, so the newer game finds it again; the player is told at
// each start, and a sound file of this game beside it is played.
struct NewerRevisionCase
{
	const char* szName;
	bool bOlderBeside;   // a file of this game in "_rev0", the newer one in "_rev1"
	// Set above and below the 4 of the older file, since which revision is higher must not decide
	// whether the newer game's file is kept.
	int nNewerRevision;
};

class StatsNewerRevision : public StatsTest, public ::testing::WithParamInterface<NewerRevisionCase>
{
};

// While a newer game's file is present, Load tells the player and every save is refused. Play can
// go on from the older file beside it, but nothing is written to either name.
TEST_P(StatsNewerRevision, StaysWhereItIsAndNoSaveTakesItsPlace)
{
	const NewerRevisionCase& c = GetParam();
	const std::string sNewer = NewerFileOf(6, c.nNewerRevision);
	ASSERT_TRUE(folders.WriteDocument("stats.bin_rev1", sNewer));
	if (c.bOlderBeside)
	{
		ASSERT_TRUE(folders.WriteDocument("stats.bin_rev0", FileOf(5, 4)));
	}

	EXPECT_EQ(g_stats.Load(), c.bOlderBeside);
	EXPECT_EQ(log.nNewerNotices, 1);
	EXPECT_EQ(log.nDamageNotices, 0);
	// Three attempts would give each file name its turn, so the refusal is seen to cover the free
	// name as well as the taken one.
	for (int nSave = 0; nSave < 3; ++nSave)
		EXPECT_FALSE(g_stats.SaveToNextRevision()) << "save " << nSave;
	EXPECT_FALSE(Exists("stats.bin_rev1_damaged1"));
	EXPECT_EQ(Read("stats.bin_rev1"), sNewer);
	// When the newer file is alone, the refused saves must not have created a _rev0 either.
	EXPECT_EQ(Exists("stats.bin_rev0"), c.bOlderBeside);

	Stats next;
	next.Initialise();
	EXPECT_EQ(next.Load(), c.bOlderBeside);
	EXPECT_EQ(log.nNewerNotices, 2) << "told again at the next start";
	EXPECT_EQ(Read("stats.bin_rev1"), sNewer);
}

INSTANTIATE_TEST_SUITE_P(Files, StatsNewerRevision,
	::testing::Values(NewerRevisionCase{"Alone", false, 60}, NewerRevisionCase{"BesideAnOlderOne", true, 60},
		NewerRevisionCase{"OfALowerRevisionThanTheOlderOne", true, 1}),
	[](const ::testing::TestParamInfo<NewerRevisionCase>& info) { return std::string(info.param.szName); });

// The number after _damaged goes up to the next free one: the first start makes _damaged1 and the
// second _damaged2, so no earlier copy is replaced.
TEST_F(StatsTest, DamageFoundAgainKeepsEveryCopy)
{
	for (int nStart = 1; nStart <= 2; ++nStart)
	{
		const std::string sBytes = "damaged on start " + std::to_string(nStart);
		ASSERT_TRUE(folders.WriteDocument("stats.bin_rev1", sBytes));
		Stats stats;
		stats.Initialise();
		EXPECT_FALSE(stats.Load());
		EXPECT_EQ(Read("stats.bin_rev1_damaged" + std::to_string(nStart)), sBytes);
		// The log spans both starts, so one notice for each start makes the count equal to nStart.
		EXPECT_EQ(log.nDamageNotices, nStart);
	}
	EXPECT_EQ(Read("stats.bin_rev1_damaged1"), "damaged on start 1");
}

TEST_F(StatsTest, APlayerLeftWithNothingIsToldByTheGamesMessage)
{
	// These two globals belong to the game and are used beyond this test, so their values are put
	// back at the end.
	const GameMode eModeBefore = g_eGameMode;
	const int nWaitingBefore = g_nErrorTextToShow;
	g_eGameMode = eGameModeStartUp;
	g_nErrorTextToShow = 0;
	// The fixture's counter is taken out and the game's own notice put back, because its effect on
	// the message state is what is checked here.
	Stats::s_pfnDamagedProgressNotice = pfnSavedDamageNotice;
	ASSERT_TRUE(folders.WriteDocument("stats.bin_rev0", "not a stats file"));
	EXPECT_FALSE(g_stats.Load());
	EXPECT_EQ(g_nErrorTextToShow, 1744) << "shown once the menus or play can show it";
	g_nErrorTextToShow = nWaitingBefore;
	g_eGameMode = eModeBefore;
}

TEST_F(StatsTest, ALegacyFileStaysWhenItsRevisionCannotBeWritten)
{
	StatsFileFields fields;
	fields.nVersion = 12;
	ASSERT_TRUE(folders.WriteDocument("stats.bin", fields.Stored()));
	// A directory under the temporary name prevents a file from being opened there, so the write
	// of the new revision fails.
	std::filesystem::create_directories(folders.sDocuments + "/stats.bin_rev1.tmp");
	EXPECT_FALSE(g_stats.Load());
	// Deleting before the new file is complete would lose the only copy of the progress.
	EXPECT_TRUE(Exists("stats.bin"));
}

TEST_F(StatsTest, NoFileAtAllLoadsNothing)
{
	// The record is filled first, so that a Load which reset or partly changed it would show in
	// the snapshot.
	StatsFileFields_FillRecord(g_stats, 2);
	const std::string sBefore = Snapshot(g_stats);
	EXPECT_FALSE(g_stats.Load());
	EXPECT_EQ(Snapshot(g_stats), sBefore);
	EXPECT_EQ(g_stats.bLoaded, 0);
}

// nBusy guards the record while a load or save is running: both calls refuse at once, before even
// a temporary file is made.
TEST_F(StatsTest, ASaveDuringALoadWritesNothing)
{
	g_stats.nBusy = 1;
	EXPECT_FALSE(g_stats.Save("stats.bin_rev1"));
	EXPECT_FALSE(Exists("stats.bin_rev1"));
	EXPECT_FALSE(Exists("stats.bin_rev1.tmp"));
	// The refused call leaves the flag as it found it, since the operation that set it is still
	// running.
	EXPECT_EQ(g_stats.nBusy, 1);
	EXPECT_FALSE(g_stats.Load("stats.bin_rev1", false, false, false, nullptr));
}

// Revision 2 in _rev0 is loaded, so the save aims at _rev1, and the directory under its temporary
// name makes every attempt fail.
TEST_F(StatsTest, AnUnwritableTargetGetsFiveAttemptsAndTouchesNeitherFile)
{
	ASSERT_TRUE(folders.WriteDocument("stats.bin_rev0", FileOf(1, 2)));
	ASSERT_TRUE(folders.WriteDocument("stats.bin_rev1", FileOf(2, 1)));
	const std::string sRevision0 = Read("stats.bin_rev0");
	const std::string sRevision1 = Read("stats.bin_rev1");
	std::filesystem::create_directories(folders.sDocuments + "/stats.bin_rev1.tmp");
	ASSERT_TRUE(g_stats.Load());
	EXPECT_FALSE(g_stats.SaveToNextRevision());
	EXPECT_EQ(Stats::s_nLastSaveAttempts, 5);
	// The flag is released on failure too; left set, it would make every later load and save
	// refuse.
	EXPECT_EQ(g_stats.nBusy, 0);
	EXPECT_EQ(Read("stats.bin_rev0"), sRevision0);
	EXPECT_EQ(Read("stats.bin_rev1"), sRevision1);
}

// Data is first written under a .tmp name, so a leftover one may be half a file: Load ignores it
// and the next save writes over it.
TEST_F(StatsTest, ALeftoverTemporaryFileIsNeverReadAndIsReplaced)
{
	ASSERT_TRUE(folders.WriteDocument("stats.bin_rev1.tmp", "garbage that is not a stats file"));
	EXPECT_FALSE(g_stats.Load());
	g_stats.nStarCredits = 12;
	ASSERT_TRUE(g_stats.SaveToNextRevision());
	// The leftover does not cost an extra attempt.
	EXPECT_EQ(Stats::s_nLastSaveAttempts, 1);
	EXPECT_FALSE(Exists("stats.bin_rev1.tmp"));
	Stats reread;
	reread.Initialise();
	ASSERT_TRUE(reread.Load());
	EXPECT_EQ(reread.nStarCredits, 12);
}

TEST_F(StatsTest, CheckAndCompareNeverChangeTheRecord)
{
	ASSERT_TRUE(folders.WriteDocument("other", FileOf(5, 30)));
	StatsFileFields_FillRecord(g_stats, 1);
	const std::string sBefore = Snapshot(g_stats);
	int nRevision = 2;
	EXPECT_TRUE(g_stats.Load("other", true, false, false, &nRevision));
	// The record holds seed 1 and the file seed 5, so the compare answers false without copying
	// anything.
	EXPECT_FALSE(g_stats.Load("other", false, true, false, &nRevision));
	// Checking wins over merging when both flags are set: the file is verified and the record
	// stays as it is.
	EXPECT_TRUE(g_stats.Load("other", true, false, true, nullptr));
	EXPECT_EQ(Snapshot(g_stats), sBefore);
	// The caller's number is not updated either, although the file is at revision 30.
	EXPECT_EQ(nRevision, 2);
	EXPECT_EQ(g_stats.bLoaded, 0);
}

// Compare mode: a record that differs from the file in one value only.
struct DifferenceCase
{
	const char* szName;
	uint32_t nVersion;
	// Changes one value of the record after it was found equal to the file.
	void (*pfnChange)(Stats& stats);
};

// gtest finds this overload by the type of its argument and prints the case's name rather than its
// raw bytes.
void PrintTo(const DifferenceCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class StatsCompare : public StatsTest, public ::testing::WithParamInterface<DifferenceCase>
{
};

TEST_P(StatsCompare, FindsTheOneDifference)
{
	const DifferenceCase& c = GetParam();
	StatsFileFields_FillRecord(g_stats, 4);
	g_stats.nRevision = 0;
	StatsFileFields fields = StatsFileFields::FromRecord(g_stats);
	fields.nVersion = c.nVersion;
	// The lone wheel colour is a field of its own beside the slots. It is matched to slot 0, the
	// colour that the version 17 case changes.
	fields.nLoneWheelColour = g_stats.aBoardSlot[0].nWheelColour;
	ASSERT_TRUE(folders.WriteDocument("copy", fields.Stored()));
	// The record as the file gives it (older versions lack fields), then equal to it.
	ASSERT_TRUE(g_stats.Load("copy", false, false, false, nullptr));
	// Without this check, a difference that was there before would make the last expectation pass
	// for the wrong reason.
	ASSERT_TRUE(g_stats.Load("copy", false, true, false, nullptr)) << "equal before the change";
	c.pfnChange(g_stats);
	EXPECT_FALSE(g_stats.Load("copy", false, true, false, nullptr));
}

// Each change is sure to differ from the loaded value, and several sit far along their array, such
// as trick 359 and grind 26, so a compare that stops early is caught.
INSTANTIATE_TEST_SUITE_P(Fields, StatsCompare, ::testing::Values(
	DifferenceCase{"revision", 23, [](Stats& s) { ++s.nRevision; }},
	DifferenceCase{"mission_score", 23, [](Stats& s) { ++s.aWorld[24].pMissions[10].nScore; }},
	DifferenceCase{"gap", 23, [](Stats& s) { s.aWorld[7].pnGapLanded[32] ^= 1; }},
	DifferenceCase{"best_score_mode_1", 23, [](Stats& s) { ++s.aWorld[9].aLeaderboard[1].anBest[1]; }},
	DifferenceCase{"reserved_park_value", 23, [](Stats& s) { ++s.anReservedParkValue[12]; }},
	DifferenceCase{"achievement", 23, [](Stats& s) { s.afAchievementProgress[7] += 0.5f; }},
	DifferenceCase{"trick", 23, [](Stats& s) { s.abTrickLanded[359] ^= 1; }},
	DifferenceCase{"grind", 23, [](Stats& s) { s.abGrindLanded[26] ^= 1; }},
	DifferenceCase{"grind_distance", 23, [](Stats& s) { s.fGrindDistance += 1.0f; }},
	DifferenceCase{"other_devices", 23, [](Stats& s) { ++s.nSlowMotionTimeOtherDevices; }},
	DifferenceCase{"legacy_word", 23, [](Stats& s) { ++s.nLegacyMask; }},
	DifferenceCase{"grip_image", 23, [](Stats& s) { s.szGripImage[0] = 'G'; }},
	DifferenceCase{"v17_wheel_colour", 17, [](Stats& s) { s.aBoardSlot[0].nWheelColour ^= 1; }},
	DifferenceCase{"v18_current_slot", 18, [](Stats& s) { s.nCurrentBoardSlot = 3; }},
	DifferenceCase{"v18_slot_grip", 18, [](Stats& s) { s.aBoardSlot[6].nCustomGrip ^= 1; }},
	DifferenceCase{"branded_deck", 23, [](Stats& s) { s.aBoardSlot[9].szBrandedDeck[62] = 'c'; }},
	DifferenceCase{"reserved_value", 23, [](Stats& s) { ++s.nReservedValue; }},
	DifferenceCase{"game_service_flags", 23, [](Stats& s) { s.nGameCenterFlags = 0; }}),
	[](const ::testing::TestParamInfo<DifferenceCase>& info) { return std::string(info.param.szName); });

TEST_F(StatsTest, ReplaceTakesTheFilesRevisionAndAnOlderFileIsRefused)
{
	ASSERT_TRUE(folders.WriteDocument("copy", FileOf(1, 6)));
	// The file is at revision 6: a caller asking for at least 7 is refused and the record keeps
	// its revision 0, while 6 against 6 is accepted.
	int nRevision = 7;
	EXPECT_FALSE(g_stats.Load("copy", false, false, false, &nRevision));
	EXPECT_EQ(g_stats.nRevision, 0);
	nRevision = 6;
	EXPECT_TRUE(g_stats.Load("copy", false, false, false, &nRevision));
	EXPECT_EQ(g_stats.nRevision, 6);
	EXPECT_EQ(nRevision, 6);
	EXPECT_EQ(g_stats.bLoaded, 1);
}

// Rank, score, gaps, best scores and park values are each decided on their own, so one mission can
// end up with the rank of one side and the score of the other. Balances and board choices stay
// with this device.
TEST_F(StatsTest, MergeKeepsTheLargerOfEachValue)
{
	g_stats.nRevision = 3;
	g_stats.aWorld[0].pMissions[0] = Stats::MissionRecord{5, 100, 0};
	g_stats.aWorld[0].pMissions[1] = Stats::MissionRecord{1, 900, 0};
	g_stats.aWorld[1].pnGapLanded[0] = 1;
	g_stats.aWorld[1].pnGapLanded[1] = 5;
	g_stats.aWorld[2].aLeaderboard[1].anBest[0] = 800;
	g_stats.anReservedParkValue[4] = 2;
	g_stats.nStarCredits = 10;
	g_stats.nStarCreditsOtherDevices = 3;
	g_stats.nSlowMotionTime = 40;
	g_stats.nCurrentBoardSlot = 4;
	g_stats.aBoardSlot[0].nWheelColour = 2;
	std::strcpy(g_stats.szDeckImage, "mine");
	g_stats.nGameCenterFlags = 0;
	g_stats.abTrickLanded[5] = 1;

	StatsFileFields fields;
	fields.nRevision = 50;
	fields.missions[0][0] = Stats::MissionRecord{3, 300, 0};
	fields.missions[0][1] = Stats::MissionRecord{4, 200, 0};
	// The file pairs each gap's id with its value, so the ids are taken from the park's gap list.
	fields.gaps[1] = {{static_cast<uint32_t>(g_pWorldInfo[1].pGapList[0].nId), 0xFFFFFFFFu},
		{static_cast<uint32_t>(g_pWorldInfo[1].pGapList[1].nId), 2}};
	fields.anBest[2][1][0] = 700;
	fields.anReservedParkValue[4] = 9;
	fields.nStarCredits = 4;
	fields.nStarCreditsOtherDevices = 99;
	fields.nSlowMotionTime = 60;
	fields.nCurrentSlot = 1;
	fields.slots[0].nWheelColour = 7;
	fields.sDeckImage = "theirs";
	fields.nGameCenterFlags = 1;
	ASSERT_TRUE(folders.WriteDocument("cloud", fields.Stored()));
	int nRevision = 1;
	ASSERT_TRUE(g_stats.Load("cloud", false, false, true, &nRevision));

	// A merge takes over neither the file's revision 50 nor touches the caller's 1: the record is
	// still this device's own, at revision 3.
	EXPECT_EQ(g_stats.nRevision, 3);
	EXPECT_EQ(nRevision, 1);
	EXPECT_EQ(g_stats.aWorld[0].pMissions[0].nRank, 5) << "a lower rank is ignored";
	// Mission 0 takes rank 5 from the record and score 300 from the file; mission 1 goes the other
	// way, with rank 4 from the file and score 900 from the record.
	EXPECT_EQ(g_stats.aWorld[0].pMissions[0].nScore, 300);
	EXPECT_EQ(g_stats.aWorld[0].pMissions[1].nRank, 4);
	EXPECT_EQ(g_stats.aWorld[0].pMissions[1].nScore, 900);
	// Read as signed, 0xFFFFFFFF would be -1 and lose against the 1 already there.
	EXPECT_EQ(g_stats.aWorld[1].pnGapLanded[0], 0xFFFFFFFFu) << "gap values compare unsigned";
	EXPECT_EQ(g_stats.aWorld[1].pnGapLanded[1], 5u);
	EXPECT_EQ(g_stats.aWorld[2].aLeaderboard[1].anBest[0], 800);
	EXPECT_EQ(g_stats.anReservedParkValue[4], 9);
	EXPECT_EQ(g_stats.nStarCredits, 10);
	EXPECT_EQ(g_stats.nStarCreditsOtherDevices, 3) << "only replace takes the other devices' parts";
	EXPECT_EQ(g_stats.nSlowMotionTime, 40) << "the copy's parts are another device's, never this one's";
	EXPECT_EQ(g_stats.nCurrentBoardSlot, 4);
	EXPECT_EQ(g_stats.aBoardSlot[0].nWheelColour, 2u);
	EXPECT_STREQ(g_stats.szDeckImage, "mine");
	EXPECT_EQ(g_stats.nGameCenterFlags, 0);
	EXPECT_EQ(g_stats.abTrickLanded[5], 1);
	EXPECT_EQ(g_stats.bLoaded, 1);
}

// The rank 6 of a version 10 copy is merged, yet no credits are paid, no notice is shown and
// nothing is saved.
TEST_F(StatsTest, AMergedOldCopyPaysNoMedalsAgain)
{
	StatsFileFields fields;
	fields.nVersion = 10;
	fields.missions[0][0].nRank = 6;
	ASSERT_TRUE(folders.WriteDocument("cloud", fields.Stored()));
	ASSERT_TRUE(g_stats.Load("cloud", false, false, true, nullptr));
	EXPECT_EQ(g_stats.aWorld[0].pMissions[0].nRank, 6);
	EXPECT_EQ(g_stats.nStarCredits, 0);
	EXPECT_EQ(g_stats.nRevision, 0);
	EXPECT_TRUE(log.notices.empty());
}

// The usable time is the sum of this device's part and the other devices' part. When it is
// negative, this device's part is raised: -50 and 20 make -30, so the -50 becomes -20 and the sum
// 0.
TEST_F(StatsTest, ANegativeSlowMotionSumIsRaisedToZero)
{
	StatsFileFields fields;
	fields.nSlowMotionTime = -50;
	fields.nSlowMotionTimeOtherDevices = 20;
	ASSERT_TRUE(folders.WriteDocument("copy", fields.Stored()));
	ASSERT_TRUE(g_stats.Load("copy", false, false, false, nullptr));
	EXPECT_EQ(g_stats.nSlowMotionTime, -20);
	EXPECT_EQ(g_stats.nSlowMotionTimeOtherDevices, 20);

	// The lowest 32-bit value would need 2147483648 on the other side, one more than fits, so the
	// part stops at 2147483647.
	fields.nSlowMotionTimeOtherDevices = -2147483647 - 1;
	ASSERT_TRUE(folders.WriteDocument("copy", fields.Stored()));
	ASSERT_TRUE(g_stats.Load("copy", false, false, false, nullptr));
	EXPECT_EQ(g_stats.nSlowMotionTime, 2147483647) << "as far as 32 bits go";
}

// The balance rules: total before, the call, total after, and what else happens.
struct CurrencyCase
{
	int32_t nTotal;
	bool bGift;
	int32_t nAmount;
	// Held in 64 bits because it is compared with a sum of two 32-bit parts.
	int64_t nExpectedTotal;
	// The amount really credited after the cap, which can be less than nAmount.
	int nExpectedNotice;   // 0 = none
	bool bSaved;
	// Among these cases the cloud hook runs where an add lowers the total; gifts do not reach it.
	bool bCloud;
};

void PrintTo(const CurrencyCase& c, std::ostream* pStream)
{
	*pStream << c.nTotal << (c.bGift ? " gift " : " add ") << c.nAmount;
}

class StatsCurrency : public StatsTest, public ::testing::WithParamInterface<CurrencyCase>
{
};

TEST_P(StatsCurrency, FollowsTheCaps)
{
	const CurrencyCase& c = GetParam();
	// The balance in two parts, so that both are seen to count.
	g_stats.nStarCreditsOtherDevices = 1000;
	// A total of 95000 becomes 94000 here plus 1000 elsewhere. A total of 0 makes this part -1000,
	// so a single part may well be negative.
	g_stats.nStarCredits = c.nTotal - 1000;
	if (c.bGift)
		Stats::GiftStarCredits(c.nAmount, false);
	else
		g_stats.AddStarCredits(c.nAmount, true);
	EXPECT_EQ(static_cast<int64_t>(g_stats.nStarCredits) + g_stats.nStarCreditsOtherDevices, c.nExpectedTotal);
	// Whatever the change, it is booked on this device's part alone.
	EXPECT_EQ(g_stats.nStarCreditsOtherDevices, 1000);
	if (c.nExpectedNotice)
		EXPECT_EQ(log.notices, std::vector<int>{c.nExpectedNotice});
	else
		EXPECT_TRUE(log.notices.empty());
	// One save takes the record from revision 0 to 1 and lands in _rev1; a call that changes
	// nothing writes no file.
	EXPECT_EQ(g_stats.nRevision, c.bSaved ? 1 : 0);
	EXPECT_EQ(Exists("stats.bin_rev1"), c.bSaved);
	EXPECT_EQ(log.nCloudUpdates, c.bCloud ? 1 : 0);
}

// Earning stops at 100000: 95000 plus 10000 shows a notice of 5000. A total already above that,
// like 120000, is kept but does not grow. Gifts reach 130000, which is also the limit for any
// total: 140000 plus 10 falls to 130000. Below, the total stops at 0, and the extreme amounts must
// not overflow on the way.
INSTANTIATE_TEST_SUITE_P(Balances, StatsCurrency, ::testing::Values(
	CurrencyCase{95000, false, 10000, 100000, 5000, true, false},
	CurrencyCase{120000, false, 500, 120000, 0, false, false},
	CurrencyCase{120000, false, -500, 119500, 0, true, true},
	CurrencyCase{1000, false, -1500, 0, 0, true, true},
	CurrencyCase{140000, false, 10, 130000, 0, true, true},
	CurrencyCase{120000, true, 20000, 130000, 10000, true, false},
	CurrencyCase{0, true, 2147483647, 130000, 130000, true, false},
	CurrencyCase{1000, false, 2147483647, 100000, 99000, true, false},
	CurrencyCase{100000, true, -2147483647 - 1, 0, 0, true, false}));

// The second argument only silences the notice; the credits are still booked and saved.
TEST_F(StatsTest, EarningWithoutNoticeShowsNothing)
{
	g_stats.AddStarCredits(300, false);
	EXPECT_EQ(g_stats.nStarCredits, 300);
	EXPECT_TRUE(log.notices.empty());
	EXPECT_EQ(g_stats.nRevision, 1);
}

// The hooks are optional. Earning 300 would call the notice and spending 100 the cloud update, so
// the two calls together cover both null pointers.
TEST_F(StatsTest, WithoutHooksChangesAreStillSaved)
{
	Stats::s_pfnStarCreditsNotice = nullptr;
	Stats::s_pfnUpdateCloudStarCredits = nullptr;
	g_stats.AddStarCredits(300, true);
	g_stats.AddStarCredits(-100, true);
	EXPECT_EQ(g_stats.nStarCredits, 200);
	EXPECT_EQ(g_stats.nRevision, 2);
}

TEST_F(StatsTest, AnyOfTheFourFilesShowsThatSavedStatsExist)
{
	char szName[] = "stats_12.bin";
	EXPECT_FALSE(Stats::SaveFileExistsCheckAllRevisionsAndBackups(szName));
	for (const char* szFile : {"stats_12.bin_rev0", "stats_12.bin_rev1", "stats_12.bin", "stats_12.bin_bck"})
	{
		ASSERT_TRUE(folders.WriteDocument(szFile, "x"));
		EXPECT_TRUE(Stats::SaveFileExistsCheckAllRevisionsAndBackups(szName)) << szFile;
		// Each file is removed before the next is written, so each of the four is shown to be
		// enough on its own.
		std::filesystem::remove(folders.sDocuments + "/" + szFile);
	}
	// A temporary file alone does not count, in line with Load, which does not read it either.
	ASSERT_TRUE(folders.WriteDocument("stats_12.bin_rev1.tmp", "x"));
	EXPECT_FALSE(Stats::SaveFileExistsCheckAllRevisionsAndBackups(szName));
}

// g_gameCenterStats mirrors the best scores. SetToDefaults clears it only while bClearOnSync is
// set, so the 50 survives the first call and is gone after the second.
TEST_F(StatsTest, SetToDefaultsClearsTheMirrorOnlyWhileAsked)
{
	g_gameCenterStats.Initialise();
	g_gameCenterStats.aWorld[3].aLeaderboard[0].anBest[0] = 50;
	g_stats.afAchievementProgress[2] = 0.5f;
	g_gameCenterStats.bClearOnSync = 0;
	g_stats.SetToDefaults();
	EXPECT_EQ(g_gameCenterStats.aWorld[3].aLeaderboard[0].anBest[0], 50);
	g_gameCenterStats.bClearOnSync = 1;
	g_stats.SetToDefaults();
	EXPECT_EQ(g_gameCenterStats.aWorld[3].aLeaderboard[0].anBest[0], 0);
	EXPECT_EQ(g_stats.afAchievementProgress[2], 0.0f);
}

}   // namespace

TEST_F(StatsTest, ANewerGamesFileIsToldByTheGamesMessage)
{
	const GameMode eModeBefore = g_eGameMode;
	const int nWaitingBefore = g_nErrorTextToShow;
	g_eGameMode = eGameModeStartUp;
	g_nErrorTextToShow = 0;
	// As with the damaged notice, the game's own function is put back so that the message it
	// queues can be checked.
	Stats::s_pfnNewerProgressNotice = pfnSavedNewerNotice;
	ASSERT_TRUE(folders.WriteDocument("stats.bin_rev0", NewerFileOf(3, 7)));
	EXPECT_FALSE(g_stats.Load());
	EXPECT_EQ(g_nErrorTextToShow, 1745) << "a newer version's progress, not a damaged file";
	g_nErrorTextToShow = nWaitingBefore;
	g_eGameMode = eModeBefore;
}
