/*
 * Tests the achievement code at two levels. One fixture calls Achievement_Achieved with the real
 * raise installed and reads the outcome from g_stats: progress, star credits, the revision and the
 * save files. The other puts recorders behind the same two function pointers and feeds
 * AchievementState_Step with chosen ticks, positions and contacts, so what is measured is the
 * decision to raise. Hooks and statistics are globals, so both fixtures save what they replace in
 * SetUp and put it back in TearDown.
 */
#include "game/tricks/Achievements.h"

#include "game/StatsFileFields.h"
#include "game/progress/Stats.h"
#include "game/tricks/AchievementState.h"
#include "media/LocalisationManager.h"
#include "support/EnglishTexts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace
{

struct Raised
{
	AchievementType eType;
	float fProgress;
};

// The real raise on the statistics, in a private documents folder, with the reward notices
// counted; each test starts with no progress and revision 0.
class Achievements : public StatsFixture
{
protected:
	void SetUp() override
	{
		// This override hides the base version, so the base fixture has to be started by hand.
		StatsFixture::SetUp();
		// The hooks must be read before the assignments below. Besides being restored in TearDown,
		// they are what the first test compares with the defaults.
		pfnSavedAchieved = g_pfnAchievementAchieved;
		pfnSavedProgress = g_pfnAchievementProgress;
		g_pfnAchievementAchieved = Achievement_Raise;
		g_pfnAchievementProgress = Achievement_ProgressFromStats;
		s_pNotices = &notices;
		pfnSavedNotice = Stats::s_pfnStarCreditsNotice;
		// A lambda that captures cannot become a plain function pointer, so this one reaches the
		// test's vector through the static s_pNotices, which therefore has to be set first.
		Stats::s_pfnStarCreditsNotice = [](int nAmount) { s_pNotices->push_back(nAmount); };
	}
	void TearDown() override
	{
		// The notice hook goes back before s_pNotices is nulled, so the lambda can never run with
		// a null pointer.
		Stats::s_pfnStarCreditsNotice = pfnSavedNotice;
		s_pNotices = nullptr;
		g_pfnAchievementAchieved = pfnSavedAchieved;
		g_pfnAchievementProgress = pfnSavedProgress;
		// Progress, credits and the revision live in a global, so they are wiped here for whatever
		// test runs next.
		g_stats.Initialise();
	}

	static inline std::vector<int>* s_pNotices = nullptr;
	std::vector<int> notices;
	void (*pfnSavedNotice)(int nAmount) = nullptr;
	AchievementAchievedFunction pfnSavedAchieved = nullptr;
	AchievementProgressFunction pfnSavedProgress = nullptr;
};

TEST_F(Achievements, TheDefaultHooksAreTheRealRaiseAndTheStatistics)
{
	// These pointers were captured before SetUp installed anything, so the check also fails when
	// an earlier test did not put its hooks back.
	EXPECT_EQ(pfnSavedAchieved, Achievement_Raise) << "unless a test left its recorder behind";
	EXPECT_EQ(pfnSavedProgress, Achievement_ProgressFromStats);
}

TEST_F(Achievements, ARaiseStoresAndSavesToTheNextRevisionAlternately)
{
	// The file suffix follows the revision's lowest bit: revision 1 goes to stats.bin_rev1 and
	// revision 2 to stats.bin_rev0, so the two names take turns.
	Achievement_Achieved(eAchievementGrinder, 0.2f);
	EXPECT_FLOAT_EQ(g_stats.afAchievementProgress[eAchievementGrinder], 0.2f);
	EXPECT_EQ(g_stats.nRevision, 1);
	EXPECT_TRUE(Exists("stats.bin_rev1"));
	EXPECT_FALSE(Exists("stats.bin_rev0"));

	Achievement_Achieved(eAchievementGrinder, 0.4f);
	EXPECT_EQ(g_stats.nRevision, 2);
	EXPECT_TRUE(Exists("stats.bin_rev0"));

	// Loading into a separate object proves that the 0.4 comes from the file and not from g_stats
	// in memory.
	Stats reread;
	reread.Initialise();
	ASSERT_TRUE(reread.Load("stats.bin_rev0", false, false, false, nullptr));
	EXPECT_FLOAT_EQ(reread.afAchievementProgress[eAchievementGrinder], 0.4f);
	EXPECT_TRUE(notices.empty()) << "no reward below completion";
	EXPECT_EQ(g_stats.nStarCredits, 0);
}

TEST_F(Achievements, ALowerOrEqualProgressChangesAndSavesNothing)
{
	Achievement_Achieved(eAchievementShoveIt, 0.6f);
	ASSERT_EQ(g_stats.nRevision, 1);
	// Equal, lower, zero and negative values are tried against the stored 0.6. A revision that
	// stays at 1 stands for no further save.
	for (float fProgress : {0.6f, 0.4f, 0.0f, -1.0f})
	{
		Achievement_Achieved(eAchievementShoveIt, fProgress);
		EXPECT_FLOAT_EQ(g_stats.afAchievementProgress[eAchievementShoveIt], 0.6f) << fProgress;
		EXPECT_EQ(g_stats.nRevision, 1) << fProgress;
	}
}

TEST_F(Achievements, TheFirstCompletionPaysTheRowsRewardOnce)
{
	// Going from 0 to 1.0 reaches completion, which pays 50 credits. The revision goes to 1 with
	// the reward's save and to 2 with the raise's.
	Achievement_Achieved(eAchievementLongJump, 1.0f);
	EXPECT_EQ(g_stats.nStarCredits, 50);
	EXPECT_EQ(notices, std::vector<int>{50});
	EXPECT_EQ(g_stats.nRevision, 2) << "the reward's own save, then the raise's";

	// 1.5 is higher than the stored 1.0, so it is stored and saved as usual. The payment belongs
	// to reaching 1.0 for the first time, which has already happened.
	Achievement_Achieved(eAchievementLongJump, 1.5f);
	EXPECT_FLOAT_EQ(g_stats.afAchievementProgress[eAchievementLongJump], 1.5f);
	EXPECT_EQ(g_stats.nStarCredits, 50) << "above 1.0 it is raised but not paid again";
	EXPECT_EQ(g_stats.nRevision, 3);
}

TEST_F(Achievements, EveryRowPaysItsOwnReward)
{
	// Rewards by type number, written out here rather than read from the table, so a changed row
	// shows up. The running total goes 10, 30, 70, 110, 160, 180, 230, 270.
	const int anReward[k_nAchievementCount] = {10, 20, 40, 40, 50, 20, 50, 40};
	int nTotal = 0;
	for (int t = 0; t < k_nAchievementCount; ++t)
	{
		Achievement_Achieved(AchievementType(t), 1.0f);
		nTotal += anReward[t];
		EXPECT_EQ(g_stats.nStarCredits, nTotal) << "type " << t;
	}
}

TEST_F(Achievements, AStoredNaNIsRaised)
{
	// Comparisons such as greater-than are false against NaN, so a plain "is the new value higher"
	// test would refuse each later raise. The expected 0.2 shows that a stored NaN gives way.
	g_stats.afAchievementProgress[eAchievementKickflip] = std::nanf("");
	Achievement_Achieved(eAchievementKickflip, 0.2f);
	EXPECT_FLOAT_EQ(g_stats.afAchievementProgress[eAchievementKickflip], 0.2f);
}

TEST_F(Achievements, ATypeOutsideTheTableIsIgnored)
{
	// 8 is the first number past the table and -1 the last before it. Either one used as an index
	// would reach outside the progress array.
	Achievement_Achieved(AchievementType(8), 1.0f);
	Achievement_Achieved(AchievementType(-1), 1.0f);
	EXPECT_EQ(g_stats.nRevision, 0);
	EXPECT_EQ(g_stats.nStarCredits, 0);
}

TEST(AchievementTable, EveryRowHasItsOwnNamesAndEnglishTexts)
{
	TempFolders temp;
	EnglishTexts_Load(temp);
	std::set<std::string> ids;
	for (int t = 0; t < k_nAchievementCount; ++t)
	{
		const AchievementRow& row = g_pAchievmentList[t];
		// Text ids come in pairs, the title on the even number and the description right after it:
		// type 3 has 1596 and 1597.
		EXPECT_EQ(row.nTitleTextId, 1590 + 2 * t);
		EXPECT_EQ(row.nDescriptionTextId, 1591 + 2 * t);
		EXPECT_GT(g_localisationManager.GetText(row.nTitleTextId).GetLength(), 0u) << "type " << t;
		EXPECT_GT(g_localisationManager.GetText(row.nDescriptionTextId).GetLength(), 0u) << "type " << t;
		ids.insert(row.szPlatformId);
	}
	// A set drops duplicates, so a size equal to the number of rows means that no two rows share a
	// platform id.
	EXPECT_EQ(ids.size(), size_t(k_nAchievementCount));
	EXPECT_STREQ(g_pAchievmentList[eAchievementLongJump].szPlatformId, "LONG_JUMP");
	EXPECT_STREQ(g_pAchievmentList[eAchievementInvisibleWall].szPlatformId, "INVISIBLE_WALL");
	// The checks above are EXPECTs, which carry on after a failure, so the folders are put back
	// even when a row is wrong.
	Folders_Reset();
}

// The step's own checks, with a recorder in place of the raise.
class AchievementChecks : public ::testing::Test
{
protected:
	void SetUp() override
	{
		pfnSavedAchieved = g_pfnAchievementAchieved;
		pfnSavedProgress = g_pfnAchievementProgress;
		// The recordings are static because the hooks are plain functions, so they outlive a test
		// and have to be emptied before the next one.
		s_raised.clear();
		std::fill(std::begin(s_afProgress), std::end(s_afProgress), 0.0f);
		// The value is stored as well as recorded, so the progress hook below returns what was
		// raised, as the statistics would.
		g_pfnAchievementAchieved = [](AchievementType eType, float fProgress) {
			s_raised.push_back({eType, fProgress});
			s_afProgress[eType] = fProgress;
		};
		g_pfnAchievementProgress = [](AchievementType eType) { return s_afProgress[eType]; };
		g_achievementState = AchievementState();
		fSavedGrindDistance = g_stats.fGrindDistance;
		// AchievementState_Step checks the grind distance too. A distance left over from elsewhere
		// would add grinder raises to the recording.
		g_stats.fGrindDistance = 0.0f;
	}
	void TearDown() override
	{
		g_pfnAchievementAchieved = pfnSavedAchieved;
		g_pfnAchievementProgress = pfnSavedProgress;
		g_achievementState = AchievementState();
		g_stats.fGrindDistance = fSavedGrindDistance;
	}

	// Filters by type, so a raise of another achievement in the same step does not disturb the
	// count of jumps.
	std::vector<Raised> LongJumpsRaised() const
	{
		std::vector<Raised> jumps;
		for (const Raised& r : s_raised)
			if (r.eType == eAchievementLongJump)
				jumps.push_back(r);
		return jumps;
	}

	static inline std::vector<Raised> s_raised;
	static inline float s_afProgress[k_nAchievementCount] = {};
	AchievementAchievedFunction pfnSavedAchieved = nullptr;
	AchievementProgressFunction pfnSavedProgress = nullptr;
	float fSavedGrindDistance = 0.0f;
};

struct JumpCase
{
	const char* szName;
	int32_t nAirSteps;        // steps between the last ground step and the landing
	VL::Vec3 v3Landing;       // the take-off is at (10, 0, 10)
	bool bLandOnWheels;       // else the landing is a contact with an impulse only
	bool bAchieved;
};

class LongJump : public AchievementChecks, public ::testing::WithParamInterface<JumpCase> {};

TEST_P(LongJump, CountsFromTheLastStepOnTheGround)
{
	const JumpCase& c = GetParam();
	const VL::Vec3 v3TakeOff(10.0f, 0.0f, 10.0f);
	// The arguments are the tick, the position, wheels on the ground, and contact with an impulse.
	// A first ground step has no earlier take-off to measure from, so it just records tick 100.
	AchievementState_Step(100, v3TakeOff, true, false);
	ASSERT_TRUE(LongJumpsRaised().empty());
	EXPECT_EQ(g_achievementState.nTakeOffTick, 100);

	// Steps in the air move nothing.
	AchievementState_Step(100 + c.nAirSteps / 2, c.v3Landing, false, false);
	EXPECT_EQ(g_achievementState.nTakeOffTick, 100);

	// One of the two contact flags is set, never both. Either kind of contact becomes the new
	// take-off, but a landing off the wheels raises nothing.
	AchievementState_Step(100 + c.nAirSteps, c.v3Landing, c.bLandOnWheels, !c.bLandOnWheels);
	EXPECT_EQ(LongJumpsRaised().size(), c.bAchieved ? 1u : 0u);
	if (c.bAchieved)
	{
		EXPECT_EQ(LongJumpsRaised()[0].fProgress, 1.0f);
	}
	EXPECT_EQ(g_achievementState.nTakeOffTick, 100 + c.nAirSteps) << "the landing is the next take-off";
}

// The rows bracket both limits. In time, 17 steps count and 16 do not. Across the ground, the
// squared distance has to be above 4000: 4100 passes and exactly 4000 fails. The first two rows
// cover 70 units, 4900 squared, so the step count alone separates them.
INSTANTIATE_TEST_SUITE_P(Jumps, LongJump, ::testing::Values(
	JumpCase{"FarAndLong", 17, VL::Vec3(80.0f, 0.0f, 10.0f), true, true},
	JumpCase{"FarButOneStepShort", 16, VL::Vec3(80.0f, 0.0f, 10.0f), true, false},
	// 40^2 + 50^2 = 4100 across the ground; the height does not count.
	JumpCase{"DiagonallyJustFarEnough", 30, VL::Vec3(50.0f, 500.0f, 60.0f), true, true},
	// 20^2 + 60^2 = 4000 exactly.
	JumpCase{"ExactlyTheDistance", 30, VL::Vec3(30.0f, 0.0f, 70.0f), true, false},
	JumpCase{"BackOnTheTakeOffSpotAfterALongFlight", 300, VL::Vec3(10.0f, 0.0f, 10.0f), true, false},
	JumpCase{"StraightUpAndDown", 60, VL::Vec3(10.0f, 900.0f, 10.0f), true, false},
	JumpCase{"FarButLandingOffTheWheels", 40, VL::Vec3(90.0f, 0.0f, 10.0f), false, false}),
	[](const ::testing::TestParamInfo<JumpCase>& info) { return std::string(info.param.szName); });

TEST_F(AchievementChecks, NoJumpIsMeasuredBeforeTheFirstContact)
{
	// Tick 500 and 900 units would pass both limits if an unset take-off were read as tick 0 at
	// the origin.
	AchievementState_Step(500, VL::Vec3(900.0f, 0.0f, 0.0f), true, false);
	EXPECT_TRUE(LongJumpsRaised().empty());
}

TEST_F(AchievementChecks, AContactWithAnImpulseMovesTheTakeOff)
{
	AchievementState_Step(10, VL::Vec3(), true, false);
	// A scrape of the deck against a wall, far away, half way through the flight.
	AchievementState_Step(20, VL::Vec3(70.0f, 0.0f, 0.0f), false, true);
	// Measured from the start, 75 units in 30 steps would be a long jump, 5625 squared. The scrape
	// moved the take-off to x = 70 at tick 20, so what is left is 5 units.
	AchievementState_Step(40, VL::Vec3(75.0f, 0.0f, 0.0f), true, false);
	EXPECT_TRUE(LongJumpsRaised().empty());
}

TEST_F(AchievementChecks, AFinishedLongJumpStopsBeingMeasured)
{
	s_afProgress[eAchievementLongJump] = 1.5f;
	// A ground step normally stores its tick as the take-off. With progress past 1.0 the 10 is not
	// stored and the tick stays at -1.
	AchievementState_Step(10, VL::Vec3(1.0f, 2.0f, 3.0f), true, false);
	EXPECT_EQ(g_achievementState.nTakeOffTick, -1);
}

struct GrinderCase
{
	float fStoredProgress;
	float fDistance;
	float fRaisedTo;   // negative: nothing raised
};

class Grinder : public AchievementChecks, public ::testing::WithParamInterface<GrinderCase> {};

TEST_P(Grinder, ReportsInFifthsOfTheDistance)
{
	const GrinderCase& c = GetParam();
	s_afProgress[eAchievementGrinder] = c.fStoredProgress;
	g_stats.fGrindDistance = c.fDistance;
	// No wheels and no impulse, so the jump check has no contact to work with and what is recorded
	// comes from the grind distance.
	AchievementState_Step(1, VL::Vec3(), false, false);
	if (c.fRaisedTo < 0.0f)
	{
		EXPECT_TRUE(s_raised.empty());
		return;
	}
	ASSERT_EQ(s_raised.size(), 1u);
	EXPECT_EQ(s_raised[0].eType, eAchievementGrinder);
	EXPECT_NEAR(s_raised[0].fProgress, c.fRaisedTo, 1e-6f);
}

// The pairs close in on the fifths: 286.86 raises nothing and 286.88 raises 0.4, so one fifth lies
// between 143.43 and 143.44 and the whole is near 717.2. A distance of 600 is about 0.84 of that
// and is cut down to 0.8. A stored 1.0 is raised to 1.0 again, while a stored 1.5 ends the
// reports.
INSTANTIATE_TEST_SUITE_P(Distances, Grinder, ::testing::Values(
	GrinderCase{0.0f, 143.0f, -1.0f},
	GrinderCase{0.0f, 143.44f, 0.2f},
	GrinderCase{0.2f, 286.86f, -1.0f},
	GrinderCase{0.2f, 286.88f, 0.4f},
	// At 0.4 the next report waits until v passes 0.6.
	GrinderCase{0.4f, 430.0f, -1.0f},
	GrinderCase{0.4f, 430.4f, 0.6f},
	// Far past several fifths at once: the whole fifths reached.
	GrinderCase{0.0f, 600.0f, 0.8f},
	GrinderCase{0.8f, 717.0f, -1.0f},
	GrinderCase{0.8f, 717.3f, 1.0f},
	GrinderCase{1.0f, 2000.0f, 1.0f},
	GrinderCase{1.5f, 2000.0f, -1.0f}));

}
