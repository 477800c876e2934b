/*
 * Checks the stats save file from both ends. Some tests fill the shared g_stats record, save it
 * and compare the bytes or load them back; others build a file from a StatsFileFields list, load
 * it and look at what the record then holds. Three parameterised suites carry most cases: files of
 * earlier versions, files that must be refused, and the choice of board slot. GateFields supplies
 * the reference values for the first two, so the numbers expected by the version checks come from
 * there.
 */
#include "game/progress/StatsFile.h"

#include "game/StatsFileFields.h"
#include "game/progress/GameCenterStats.h"
#include "game/progress/Stats.h"
#include "media/File.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace
{

constexpr const char* k_szFile = "stats.bin_rev1";

using StatsFileTest = StatsFixture;

TEST_F(StatsFileTest, Version23IsWrittenFieldByFieldAsTheTableLaysItOut)
{
	StatsFileFields_FillRecord(g_stats, 0);
	// Filling the whole array leaves no room for an ending zero, which makes this the identifier
	// that does not fit.
	std::memset(g_stats.aBoardSlot[3].szBrandedDeck, 'x', sizeof(g_stats.aBoardSlot[3].szBrandedDeck));
	ASSERT_TRUE(g_stats.Save(k_szFile));

	// Built after Save, so anything Save itself changes in the record is also part of the expected
	// bytes.
	StatsFileFields expected = StatsFileFields::FromRecord(g_stats);
	EXPECT_EQ(expected.slots[3].sBrandedDeck, "") << "an identifier that does not fit is written empty";
	// 63 and 127 characters are one short of the 64 and 128 that the reject cases use, so this
	// record carries the longest names that still load.
	EXPECT_EQ(expected.slots[9].sBrandedDeck.size(), 63u);
	EXPECT_EQ(expected.sDeckImage.size(), 127u);
	EXPECT_EQ(Read(k_szFile), expected.Stored());
	EXPECT_TRUE(g_stats.Load(k_szFile, true, true, false, nullptr));
}

TEST_F(StatsFileTest, AFullRecordComesBackFromItsFile)
{
	StatsFileFields_FillRecord(g_stats, 3);
	ASSERT_TRUE(g_stats.Save(k_szFile));
	const std::string sSaved = Snapshot(g_stats);
	// Wiping the record first means a matching snapshot can only come from the file. The -1 below
	// does the same for the revision: it has to be overwritten.
	g_stats.SetToDefaults();
	int nRevision = -1;
	ASSERT_TRUE(g_stats.Load(k_szFile, false, false, false, &nRevision));
	EXPECT_EQ(Snapshot(g_stats), sSaved);
	EXPECT_EQ(nRevision, 43);
	EXPECT_EQ(g_stats.bLoaded, 1);
}

TEST_F(StatsFileTest, AGapIdTheParkDoesNotHaveIsSkipped)
{
	StatsFileFields fields;
	const uint32_t nFirst = static_cast<uint32_t>(g_pWorldInfo[2].pGapList[0].nId);
	const uint32_t nSecond = static_cast<uint32_t>(g_pWorldInfo[2].pGapList[1].nId);
	// The unknown id comes first and the two real ones are in reverse order. Reading must
	// therefore go on past the unknown entry, and counts must be matched by id and not by
	// position: 4 lands in gap 1, 1 in gap 0, and the 9 nowhere.
	fields.gaps[2] = {{0x7FFFF000u, 9}, {nSecond, 4}, {nFirst, 1}};
	ASSERT_TRUE(Write(k_szFile, fields));
	ASSERT_TRUE(g_stats.Load(k_szFile, false, false, false, nullptr));
	EXPECT_EQ(g_stats.aWorld[2].pnGapLanded[0], 1u);
	EXPECT_EQ(g_stats.aWorld[2].pnGapLanded[1], 4u);
	for (int g = 2; g < g_stats.aWorld[2].nGapCount; ++g)
		EXPECT_EQ(g_stats.aWorld[2].pnGapLanded[g], 0u);
}

// Reader gates: one file per version, with a value in every field that version has; what the
// record holds afterwards.
struct GateCase
{
	// Becomes the end of the test's name, so it must be unique within the suite and hold only
	// letters, digits and underscores.
	const char* szName;
	uint32_t nVersion;
	// May be null, in which case the file is GateFields as it stands.
	void (*pfnTweak)(StatsFileFields& fields);
	void (*pfnCheck)(const Stats& stats);
};

// GoogleTest finds this by argument type; without it a failing case would be printed as the raw
// bytes of the struct.
void PrintTo(const GateCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

// The first two missions of park 0 that pay a reward.
const int* PaidMissions()
{
	// Static so that the returned pointer stays valid after the call. Callers index the mission
	// list with both entries, so park 0 has to offer two paid missions.
	static int s_anMissions[2] = {-1, -1};
	int nFound = 0;
	for (int m = 0; m < g_pWorldInfo[0].nNumMissions && nFound < 2; ++m)
		if (WorldInfo_GetMedalReward(g_pWorldInfo[0].pMissionList[m].nReward, 4) > 0)
			s_anMissions[nFound++] = m;
	return s_anMissions;
}

// Sets the same values whatever the version, including fields that version does not have. A check
// can then tell a field that was read from one that took its absent value. Changing a number here
// means changing the checks that name it.
StatsFileFields GateFields(uint32_t nVersion)
{
	StatsFileFields fields;
	fields.nVersion = nVersion;
	fields.nRevision = 5;
	for (int w = 0; w < k_nNumWorlds; ++w)
	{
		for (size_t m = 0; m < fields.missions[w].size(); ++m)
			fields.missions[w][m] = Stats::MissionRecord{m % 2 ? 3 : 2, 100 + static_cast<int>(m), 0};
		fields.anBest[w][0][0] = 11;
		fields.anBest[w][1][1] = 12;
		fields.anReservedParkValue[w] = 3;
		// A park may have no gap list, so it is tested before its first id is read.
		if (g_pWorldInfo[w].pGapList)
			fields.gaps[w].push_back({static_cast<uint32_t>(g_pWorldInfo[w].pGapList[0].nId), 1});
	}
	fields.achievements = {0.5f, 0.25f};
	fields.tricks[7] = 1;
	fields.grinds[3] = 1;
	fields.fGrindDistance = 9.5f;
	fields.nStarCredits = 100;
	fields.nLegacyMask = 6;
	fields.nSlowMotionTime = 7;
	fields.nStarCreditsOtherDevices = 9;
	fields.nSlowMotionTimeOtherDevices = 10;
	fields.nCloudFlags = 1;
	fields.sDeckImage = "deck14";
	fields.sGripImage = "grip14";
	fields.nLoneWheelColour = 4;
	// Slots count from 0, so current slot 2 is the last of the three, the one named "three".
	fields.nSlotCount = 3;
	fields.nCurrentSlot = 2;
	fields.slots = {{1, 1, 0, "one"}, {2, 0, 1, "two"}, {3, 1, 1, "three"}};
	fields.nReservedValue = 20;
	fields.nGameCenterFlags = 1;
	return fields;
}

class StatsFileGates : public StatsFileTest, public ::testing::WithParamInterface<GateCase>
{
};

TEST_P(StatsFileGates, AbsentFieldsTakeTheirAbsentValues)
{
	const GateCase& c = GetParam();
	StatsFileFields fields = GateFields(c.nVersion);
	if (c.pfnTweak)
		c.pfnTweak(fields);
	// The version 10 check opens this file again by name, so both places must use the same one.
	ASSERT_TRUE(Write("stats.bin", fields));
	ASSERT_TRUE(g_stats.Load("stats.bin", false, false, false, nullptr));
	c.pfnCheck(g_stats);
}

INSTANTIATE_TEST_SUITE_P(Versions, StatsFileGates, ::testing::Values(
	GateCase{"v1_park0_only_ranks_kept_scores_zero", 1, nullptr, [](const Stats& s) {
		EXPECT_EQ(s.nRevision, 1) << "files before the medal rewards are saved again at once";
		EXPECT_EQ(s.aWorld[0].pMissions[1].nRank, 3);
		EXPECT_EQ(s.aWorld[0].pMissions[1].nScore, 0);
		EXPECT_EQ(s.aWorld[1].pMissions[1].nRank, 0) << "one park";
		EXPECT_EQ(s.afAchievementProgress[1], 0.25f);
		EXPECT_EQ(s.abTrickLanded[7], 0) << "no tricks before version 2";
		EXPECT_EQ(s.aWorld[0].pnGapLanded[0], 0u);
		EXPECT_EQ(s.fGrindDistance, 0.0f);
		EXPECT_EQ(s.aWorld[0].aLeaderboard[0].anBest[0], 0);
		EXPECT_EQ(s.nStarCredits, 0);
		EXPECT_EQ(s.nBoardSlotCount, 9);
	}},
	GateCase{"v10_one_park_currency_slow_motion_no_gaps", 10, [](StatsFileFields& f) {
		const int* pnPaid = PaidMissions();
		f.missions[0][pnPaid[0]].nRank = 4;
		f.missions[0][pnPaid[1]].nRank = 6;
		// With both credit fields at 0, the total after loading is the medal reward alone.
		f.nStarCredits = 0;
		f.nStarCreditsOtherDevices = 0;
	}, [](const Stats& s) {
		EXPECT_EQ(s.aWorld[1].pMissions[1].nRank, 0) << "one park";
		EXPECT_EQ(s.abTrickLanded[7], 1);
		EXPECT_EQ(s.aWorld[0].pnGapLanded[0], 0u) << "no gaps before version 11";
		EXPECT_EQ(s.fGrindDistance, 9.5f);
		EXPECT_EQ(s.aWorld[0].aLeaderboard[0].anBest[0], 0) << "old score format";
		EXPECT_EQ(s.nLegacyMask, 6u);
		EXPECT_EQ(s.nSlowMotionTime, 7);
		EXPECT_EQ(s.nSlowMotionTimeOtherDevices, 10);
		EXPECT_EQ(s.nCloudFlags, 0);
		// The medals of park 0 are paid once, then the record goes to the next revision.
		const int* pnPaid = PaidMissions();
		const int nPaid = WorldInfo_GetMedalReward(g_pWorldInfo[0].pMissionList[pnPaid[0]].nReward, 4)
			+ WorldInfo_GetMedalReward(g_pWorldInfo[0].pMissionList[pnPaid[1]].nReward, 6);
		// Without this, a reward table that paid nothing would let the comparison below pass as 0
		// against 0.
		ASSERT_GT(nPaid, 0);
		EXPECT_EQ(s.nStarCredits, nPaid);
		EXPECT_GE(s.nRevision, 1);
		Stats reread;
		reread.Initialise();
		// Load without arguments is handed no name, so the record must hold it beforehand. This
		// second record must reach the same total, which shows that the reward is not added twice.
		std::strcpy(reread.szFileName, "stats.bin");
		EXPECT_TRUE(reread.Load());
		EXPECT_EQ(reread.nStarCredits, nPaid);
		EXPECT_EQ(reread.nRevision, s.nRevision);
	}},
	GateCase{"v12_scores_zeroed_ranks_kept", 12, nullptr, [](const Stats& s) {
		EXPECT_EQ(s.aWorld[0].pMissions[1].nRank, 3);
		EXPECT_EQ(s.aWorld[0].pMissions[1].nScore, 0);
		EXPECT_EQ(s.aWorld[0].aLeaderboard[1].anBest[0], 0);
		EXPECT_EQ(s.aWorld[0].pnGapLanded[0], 1u);
		EXPECT_EQ(s.nCloudFlags, 1);
		EXPECT_STREQ(s.szDeckImage, "");
	}},
	GateCase{"v17_lone_wheel_colour_to_slot_0", 17, nullptr, [](const Stats& s) {
		// GateFields gives the lone colour 4 but slot 0 the colour 1, so a 4 here can only have
		// come from the lone field.
		EXPECT_EQ(s.aBoardSlot[0].nWheelColour, 4u);
		EXPECT_EQ(s.nBoardSlotCount, 9);
		EXPECT_EQ(s.nCurrentBoardSlot, 0);
		EXPECT_STREQ(s.szDeckImage, "deck14");
		EXPECT_EQ(s.aWorld[24].pnGapLanded[0], 1u) << "gaps of every park from version 15";
		EXPECT_EQ(s.aWorld[24].aLeaderboard[1].anBest[1], 0) << "the old score format zeroes it";
	}},
	GateCase{"v18_twelve_slots_read_as_ten", 18, [](StatsFileFields& f) {
		// The count claims 12 while ten slots are supplied. Loading brings the count down to 10
		// and the current slot from 10 to 9, the last one. Slot 9 alone has colour 8, the others
		// 5, which proves that the tenth entry was read.
		f.nSlotCount = 12;
		f.nCurrentSlot = 10;
		f.slots.assign(10, StatsFileFields::Slot{5, 1, 0, ""});
		f.slots[9].nWheelColour = 8;
	}, [](const Stats& s) {
		EXPECT_EQ(s.nBoardSlotCount, 10);
		EXPECT_EQ(s.nCurrentBoardSlot, 9);
		EXPECT_EQ(s.aBoardSlot[9].nWheelColour, 8u);
		EXPECT_EQ(s.aBoardSlot[0].nCustomDeck, 1u);
	}},
	GateCase{"v21_branded_ids", 21, nullptr, [](const Stats& s) {
		EXPECT_STREQ(s.aBoardSlot[2].szBrandedDeck, "three");
		EXPECT_EQ(s.nCurrentBoardSlot, 2);
		EXPECT_EQ(s.aWorld[0].pMissions[1].nScore, 101) << "score format 5 keeps scores";
		EXPECT_EQ(s.aWorld[3].aLeaderboard[1].anBest[1], 12);
		EXPECT_EQ(s.anReservedParkValue[24], 3);
		EXPECT_EQ(s.nReservedValue, 20);
		// The fields were set to 1 and 5, yet both read as 0: the flags first count in version 22
		// and the revision in version 23.
		EXPECT_EQ(s.nGameCenterFlags, 0);
		EXPECT_EQ(s.nRevision, 0);
	}},
	GateCase{"v22_game_service_flags", 22, nullptr, [](const Stats& s) {
		EXPECT_STREQ(s.aBoardSlot[1].szBrandedDeck, "two");
		EXPECT_EQ(s.nGameCenterFlags, 1);
		EXPECT_EQ(s.nRevision, 0);
	}},
	GateCase{"v23_revision", 23, nullptr, [](const Stats& s) {
		EXPECT_EQ(s.nRevision, 5);
		EXPECT_EQ(s.nGameCenterFlags, 1);
	}},
	GateCase{"a_current_slot_below_0_reads_as_0", 23, [](StatsFileFields& f) { f.nCurrentSlot = -4; },
		[](const Stats& s) { EXPECT_EQ(s.nCurrentBoardSlot, 0); }},
	GateCase{"a_wheel_colour_beyond_the_table_reads_as_the_default", 23,
		[](StatsFileFields& f) { f.slots[1].nWheelColour = 200; },
		[](const Stats& s) { EXPECT_EQ(s.aBoardSlot[1].nWheelColour, 13u); }}),
	[](const ::testing::TestParamInfo<GateCase>& info) { return std::string(info.param.szName); });

// Damaged or foreign files: rejected, every saved value of the record as it was.
struct RejectCase
{
	const char* szName;
	// Returns finished file bytes and not a field list, so a case can also damage them after the
	// trailer has been made.
	std::string (*pfnMake)();
};

void PrintTo(const RejectCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

// Starts from the version 23 fields that the v23_revision case loads successfully, so the one
// change made by the tweak is what causes the refusal. Stored runs after the tweak, which keeps
// the trailer in step with the changed fields.
std::string Tweaked(const std::function<void(StatsFileFields&)>& tweak)
{
	StatsFileFields fields = GateFields(23);
	tweak(fields);
	return fields.Stored();
}

class StatsFileRejects : public StatsFileTest, public ::testing::WithParamInterface<RejectCase>
{
};

TEST_P(StatsFileRejects, LeaveTheRecordAsItWas)
{
	StatsFileFields_FillRecord(g_stats, 1);
	// Cleared before the snapshot so that the last check shows a refused load does not mark the
	// record as loaded.
	g_stats.bLoaded = 0;
	const std::string sBefore = Snapshot(g_stats);
	ASSERT_TRUE(folders.WriteDocument(k_szFile, GetParam().pfnMake()));
	for (const bool bMerge : {false, true})
		EXPECT_FALSE(g_stats.Load(k_szFile, false, false, bMerge, nullptr));
	EXPECT_FALSE(g_stats.Load(k_szFile, true, false, false, nullptr));
	EXPECT_EQ(Snapshot(g_stats), sBefore);
	// A load that fails must still give back the busy count, on each of the three attempts above.
	EXPECT_EQ(g_stats.nBusy, 0);
	EXPECT_EQ(g_stats.bLoaded, 0);
}

INSTANTIATE_TEST_SUITE_P(Files, StatsFileRejects, ::testing::Values(
	RejectCase{"magic_ZBSX", [] { return Tweaked([](StatsFileFields& f) { f.sMagic = "ZBSX"; }); }},
	RejectCase{"version_0", [] { return Tweaked([](StatsFileFields& f) { f.nVersion = 0; }); }},
	RejectCase{"version_24", [] { return Tweaked([](StatsFileFields& f) { f.nVersion = 24; }); }},
	RejectCase{"park_count_26", [] { return Tweaked([](StatsFileFields& f) { f.nParkCount = 26; }); }},
	RejectCase{"best_score_count_3", [] { return Tweaked([](StatsFileFields& f) { f.nBestScoreCount = 3; }); }},
	RejectCase{"score_format_6", [] { return Tweaked([](StatsFileFields& f) { f.nScoreFormat = 6; }); }},
	RejectCase{"park_0_one_mission_too_many", [] { return Tweaked([](StatsFileFields& f) { f.missions[0].emplace_back(); }); }},
	RejectCase{"achievements_9", [] { return Tweaked([](StatsFileFields& f) { f.achievements.resize(9); }); }},
	RejectCase{"tricks_361", [] { return Tweaked([](StatsFileFields& f) { f.tricks.resize(361); }); }},
	RejectCase{"grinds_28", [] { return Tweaked([](StatsFileFields& f) { f.grinds.resize(28); }); }},
	RejectCase{"gap_count_1001", [] { return Tweaked([](StatsFileFields& f) { f.gapCountOverride[4] = 1001; }); }},
	RejectCase{"gap_count_minus_1", [] { return Tweaked([](StatsFileFields& f) { f.gapCountOverride[4] = -1; }); }},
	RejectCase{"slot_count_0", [] { return Tweaked([](StatsFileFields& f) { f.nSlotCount = 0; f.slots.clear(); }); }},
	RejectCase{"deck_image_128_characters", [] { return Tweaked([](StatsFileFields& f) { f.sDeckImage.assign(128, 'i'); }); }},
	RejectCase{"branded_id_64_characters", [] { return Tweaked([](StatsFileFields& f) { f.slots[1].sBrandedDeck.assign(64, 'b'); }); }},
	RejectCase{"bad_trailer", [] {
		std::string s = GateFields(23).Stored();
		// Flips one bit of the last byte after the trailer was made, leaving the fields intact.
		s.back() = static_cast<char>(s.back() ^ 1);
		return s;
	}},
	RejectCase{"cut_before_its_trailer", [] {
		std::string s = GateFields(23).Stored();
		s.resize(s.size() - 2);
		return s;
	}},
	RejectCase{"a_string_unended_at_the_end", [] {
		// The file ends inside the grip image's name; a trailer made over what is there.
		StatsFileFields fields = GateFields(14);
		std::string sPlain = fields.Fields().Plain();
		// "grip14" has six characters, so the cut falls right after the 4 and takes the ending
		// zero with it. Since the new trailer matches the shortened bytes, the refusal has to come
		// from reading the string.
		sPlain.resize(sPlain.find("grip14") + 6);
		SaveFileBytes cut;
		cut.Bytes(sPlain);
		return cut.Scrambled(true);
	}},
	RejectCase{"empty", [] { return std::string(); }}),
	[](const ::testing::TestParamInfo<RejectCase>& info) { return std::string(info.param.szName); });

// Every slot the game can put in use saves (the read-back compare passes on the first attempt)
// and comes back as the slot in use, with its board, whatever slot count the record holds.
struct SlotCase
{
	const char* szName;
	int32_t nCount;
	int32_t nCurrent;
	// An index outside the table goes to slot 0 when it comes from the record, so 12 becomes 0.
	// This differs from an index read from a file, where the version 18 case turns 10 into 9.
	int32_t nExpectedCurrent;
};

class StatsFileSlots : public StatsFixture, public ::testing::WithParamInterface<SlotCase>
{
};

TEST_P(StatsFileSlots, TheSlotInUseSavesAndComesBack)
{
	const SlotCase& c = GetParam();
	// Each slot's colour is its own index, so the colour tells which slot came back.
	for (int s = 0; s < Stats::k_nNumBoardSlots; ++s)
		g_stats.aBoardSlot[s].nWheelColour = uint32_t(s);
	g_stats.nBoardSlotCount = c.nCount;
	g_stats.nCurrentBoardSlot = c.nCurrent;
	ASSERT_TRUE(g_stats.Save(k_szFile));
	EXPECT_EQ(Stats::s_nLastSaveAttempts, 1);

	Stats reloaded;
	reloaded.Initialise();
	ASSERT_TRUE(reloaded.Load(k_szFile, false, false, false, nullptr));
	EXPECT_EQ(reloaded.nCurrentBoardSlot, c.nExpectedCurrent);
	// Both sides go through GetCurrentBoardSlot, so with a current slot of 12 the saving record
	// must resolve to slot 0 as well.
	EXPECT_EQ(reloaded.GetCurrentBoardSlot().nWheelColour, g_stats.GetCurrentBoardSlot().nWheelColour);
	EXPECT_TRUE(reloaded.Save(k_szFile)) << "and the reloaded record saves again";
}

// The slot count does not limit the slot in use: slot 5 survives a count of 1, and slot 9 a count
// of 9. Only the size of the table does.
INSTANTIATE_TEST_SUITE_P(Slots, StatsFileSlots,
	::testing::Values(SlotCase{"first_of_nine", 9, 0, 0}, SlotCase{"last_of_nine", 9, 8, 8},
		SlotCase{"tenth_with_nine_offered", 9, 9, 9}, SlotCase{"tenth_of_ten", 10, 9, 9},
		SlotCase{"beyond_a_single_slot", 1, 5, 5}, SlotCase{"count_above_the_table", 12, 9, 9},
		SlotCase{"count_below_one", 0, 0, 0}, SlotCase{"above_the_table_is_slot_0", 9, 12, 0},
		SlotCase{"below_0_is_slot_0", 9, -3, 0}),
	[](const ::testing::TestParamInfo<SlotCase>& info) { return std::string(info.param.szName); });

}
