/*
 * Steps the mission progress code once or many times and checks how each mission type is measured,
 * which medal ends it, and what that pays, saves and unlocks. A test first calls Enter, which puts
 * a real park mission into the game's globals, then moves g_missionState close to the wanted
 * result, calls Step and reads the outcome from those same globals, the player's record and the
 * opened screen. State 1 is the demonstration, 2 running, 3 to 5 gold, silver and bronze, and 6 an
 * end without a medal.
 */
#include "game/GameMissionProgress.h"

#include "PlayWithScreens.h"
#include "game/Achievements.h"
#include "screens/ScreenFactories.h"
#include "support/ParkMissions.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{

// The running mission of a type, in the first park that has one, at the start of its run.
class MissionProgress : public PlayWithScreens
{
protected:
	// Call this before Record, which indexes the stats by the world and mission set here. A test
	// that wants another game type, mode or state overwrites it afterwards.
	void Enter(MissionType eType)
	{
		int nWorld = 0;
		int nMission = 0;
		ASSERT_TRUE(ParkMissions_Find(eType, nWorld, nMission)) << "no park has a mission of type " << eType;
		g_eGameType = eGameTypeMission;
		g_eCurrentWorld = nWorld;
		g_missionState.nMission = nMission;
		g_missionState.nState = 2;
	}

	static const MissionInfo& Running() { return *MissionState_RunningMission(); }
	// Returns a reference into g_stats, so a test can plant an earlier medal through it as well as
	// read the new one.
	static Stats::MissionRecord& Record() { return g_stats.aWorld[g_eCurrentWorld].pMissions[g_missionState.nMission]; }
	static void Step() { GameMissionProgress_Step(g_game); }
	// The lowest bit of the revision picks one of two file names: revision 7 is looked for in
	// stats.bin_rev1, revision 8 in stats.bin_rev0.
	bool RevisionFileExists(int nRevision) const
	{
		const char* szSuffix = (nRevision & 1) ? "_rev1" : "_rev0";
		return std::filesystem::exists(temp.sDocuments + "/stats.bin" + szSuffix);
	}
};

// How one step of a running mission of each type measures it, and the medal it ends with.
struct TypeStepCase
{
	const char* szName;
	MissionType eType;
	// Runs after Enter and is handed the running mission, so counts and times can be set relative
	// to what that mission requires.
	std::function<void(MissionState&, VL::DynamicObjectSkateboard&, const MissionInfo&)> setUp;
	int32_t nStatusAfter;   // 2 still running
	float fProgressAfter;   // -1: not looked at
	bool bFinishedScreen;
};

void PrintTo(const TypeStepCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class MissionTypeStep : public MissionProgress, public ::testing::WithParamInterface<TypeStepCase>
{
};

TEST_P(MissionTypeStep, MeasuresAndPassesByType)
{
	const TypeStepCase& c = GetParam();
	Enter(c.eType);
	c.setUp(g_missionState, *pBody, Running());
	Step();
	EXPECT_EQ(g_missionState.nState, c.nStatusAfter);
	if (c.fProgressAfter >= 0.0f)
		EXPECT_NEAR(g_missionState.fFollowError, c.fProgressAfter, 1e-6f);
	// One flag settles both checks: the result screen opens together with the change to the menus,
	// and a mission still running has neither.
	EXPECT_EQ(OpenedScreen(), c.bFinishedScreen ? &FormFactory_MissionFinished : nullptr);
	EXPECT_EQ(g_eGameMode, c.bFinishedScreen ? eGameModeMenus : eGameModePlay);
	// Indexed by the state after the step. States 3, 4 and 5 give ranks 6, 5 and 4, so a better
	// medal has the higher rank; running (2) and failed (6) leave the rank at 0.
	const int32_t anRank[] = {0, 0, 0, 6, 5, 4, 0};
	EXPECT_EQ(Record().nRank, anRank[c.nStatusAfter]);
}

// The velocity is split 0.6 and 0.8 over x and z, and 0.36 + 0.64 = 1, so its length is fSpeed
// although neither axis alone shows it. At speed 6 a push gains 6 / 6000 = 0.001.
void Rolling(VL::DynamicObjectSkateboard& body, float fSpeed)
{
	body.v3Velocity = VL::Vec3(0.6f * fSpeed, 0.0f, 0.8f * fSpeed);
}

// Turning counts with the steer beyond 0.1 to either side and at least three wheels down. A spin
// of 2.4 then gains 2.4 / 240 = 0.01, as the cases with -0.5 on three wheels and 0.5 on four
// expect.
void Turning(VL::DynamicObjectSkateboard& body, float fSteer, int nWheels, float fSpin)
{
	body.fSteerInput = fSteer;
	g_nNumWheelsOnGround = nWheels;
	body.v3AngularVelocity = VL::Vec3(0.0f, fSpin, 0.0f);
}

// A step adds 0.016 s to the mission time, which decides the cases close to the 60 s limit: from
// 59.9 s the clock reaches 59.916 and the mission runs on, from 59.99 s it reaches 60.006 and ends
// in state 6. Halfway between gold and silver is (20 + 40) / 2 = 30 s, a silver.
INSTANTIATE_TEST_SUITE_P(Types, MissionTypeStep, ::testing::Values(
	TypeStepCase{"push gains a six-thousandth of the speed", eMissionPush,
		[](MissionState& s, VL::DynamicObjectSkateboard& b, const MissionInfo&) { s.fFollowError = 0.5f; Rolling(b, 6.0f); },
		2, 0.501f, false},
	TypeStepCase{"push passes above one", eMissionPush,
		[](MissionState& s, VL::DynamicObjectSkateboard& b, const MissionInfo&) { s.fFollowError = 0.995f; Rolling(b, 60.0f); },
		3, 1.005f, true},
	TypeStepCase{"steer gains a 240th of the spin", eMissionSteer,
		[](MissionState& s, VL::DynamicObjectSkateboard& b, const MissionInfo&) { s.fFollowError = 0.5f; Turning(b, -0.5f, 3, 2.4f); },
		2, 0.51f, false},
	TypeStepCase{"steer passes above one", eMissionSteer,
		[](MissionState& s, VL::DynamicObjectSkateboard& b, const MissionInfo&) { s.fFollowError = 0.995f; Turning(b, 0.5f, 4, 2.4f); },
		3, 1.005f, true},
	TypeStepCase{"steer of 0.1 is not turning", eMissionSteer,
		[](MissionState& s, VL::DynamicObjectSkateboard& b, const MissionInfo&) { s.fFollowError = 0.5f; Turning(b, 0.1f, 4, 2.4f); },
		2, 0.5f, false},
	TypeStepCase{"steer on two wheels is not turning", eMissionSteer,
		[](MissionState& s, VL::DynamicObjectSkateboard& b, const MissionInfo&) { s.fFollowError = 0.5f; Turning(b, 0.5f, 2, 2.4f); },
		2, 0.5f, false},
	TypeStepCase{"ollies one short", eMissionOllie,
		[](MissionState& s, VL::DynamicObjectSkateboard&, const MissionInfo& m) { s.nObjectiveCount = m.nRequiredCount - 1; },
		2, -1.0f, false},
	TypeStepCase{"ollies counted", eMissionOllie,
		[](MissionState& s, VL::DynamicObjectSkateboard&, const MissionInfo& m) { s.nObjectiveCount = m.nRequiredCount; },
		3, -1.0f, true},
	TypeStepCase{"shove-its counted", eMissionShoveIt,
		[](MissionState& s, VL::DynamicObjectSkateboard&, const MissionInfo& m) { s.nObjectiveCount = m.nRequiredCount; },
		3, -1.0f, true},
	TypeStepCase{"kickflips counted", eMissionKickflip,
		[](MissionState& s, VL::DynamicObjectSkateboard&, const MissionInfo& m) { s.nObjectiveCount = m.nRequiredCount; },
		3, -1.0f, true},
	// The trick-count missions' medal times are 60, 40 and 20 s.
	TypeStepCase{"tricks counted inside the best time", eMissionTrickCount,
		[](MissionState& s, VL::DynamicObjectSkateboard&, const MissionInfo& m) { s.nObjectiveCount = m.nRequiredCount; s.fMissionTime = float(m.nGold) - 10.0f; },
		3, -1.0f, true},
	TypeStepCase{"tricks counted halfway between the best and the middle time", eMissionTrickCount,
		[](MissionState& s, VL::DynamicObjectSkateboard&, const MissionInfo& m) { s.nObjectiveCount = m.nRequiredCount; s.fMissionTime = 0.5f * float(m.nGold + m.nSilver); },
		4, -1.0f, true},
	TypeStepCase{"tricks counted just inside the lowest time", eMissionTrickCount,
		[](MissionState& s, VL::DynamicObjectSkateboard&, const MissionInfo& m) { s.nObjectiveCount = m.nRequiredCount; s.fMissionTime = float(m.nBronze) - 0.1f; },
		5, -1.0f, true},
	TypeStepCase{"tricks one short in time", eMissionTrickCount,
		[](MissionState& s, VL::DynamicObjectSkateboard&, const MissionInfo& m) { s.nObjectiveCount = m.nRequiredCount - 1; s.fMissionTime = float(m.nBronze) - 0.1f; },
		2, -1.0f, false},
	TypeStepCase{"the lowest time passes first", eMissionTrickCount,
		[](MissionState& s, VL::DynamicObjectSkateboard&, const MissionInfo& m) { s.nObjectiveCount = m.nRequiredCount - 1; s.fMissionTime = float(m.nBronze) - 0.01f; },
		6, -1.0f, true},
	TypeStepCase{"grinds counted halfway between the best and the middle time", eMissionGrindCount,
		[](MissionState& s, VL::DynamicObjectSkateboard&, const MissionInfo& m) { s.nObjectiveCount = m.nRequiredCount; s.fMissionTime = 0.5f * float(m.nGold + m.nSilver); },
		4, -1.0f, true}));

// A trick-count mission with medal times 60, 40 and 20 s reached at 30 s is a silver, whatever
// the tricks counted before: the time decides the medal.
TEST_F(MissionProgress, TheTimeTheCountIsReachedInDecidesTheMedal)
{
	Enter(eMissionTrickCount);
	// The medal times are pinned because the 30 s below is a silver only while it lies between the
	// gold and silver times.
	ASSERT_EQ(Running().nBronze, 60);
	ASSERT_EQ(Running().nSilver, 40);
	ASSERT_EQ(Running().nGold, 20);
	g_missionState.nObjectiveCount = Running().nRequiredCount - 1;
	int nSteps = 0;
	// The bound of 5000 steps is 80 s, past the 60 s at which the mission fails by itself, so it
	// only stops a run that would never end.
	while (g_missionState.nState == 2 && nSteps < 5000)
	{
		++nSteps;
		// The count is filled before Step, so this same step must end the mission: 1875 * 0.016 s
		// = 30 s, and the loop leaves with nSteps still at 1875.
		if (nSteps == 1875)   // 30 s
			g_missionState.nObjectiveCount = Running().nRequiredCount;
		Step();
	}
	EXPECT_EQ(nSteps, 1875);
	EXPECT_EQ(g_missionState.nState, 4);
	EXPECT_NEAR(g_missionState.fMissionTime, 30.0f, 0.01f);
}

class ScoreAgainstTime : public MissionProgress, public ::testing::WithParamInterface<MissionType>
{
};

TEST_P(ScoreAgainstTime, EndsPastTheLimitWithTheRunsScoreRated)
{
	Enter(GetParam());
	const float fLimit = Running().fTimeLimit;
	ASSERT_GT(fLimit, 0.0f);
	// Two steps are needed to cross the limit: the first leaves 0.004 s, the second would
	// overshoot by 0.012 s. The exact comparison below holds only because the time is cut back to
	// the limit.
	g_missionState.fMissionTime = fLimit - 0.02f;
	g_nScore = Running().nGold;
	Step();
	// The score is already enough for gold, yet the mission keeps running: these types end by the
	// clock and not by the score.
	EXPECT_EQ(g_missionState.nState, 2);
	EXPECT_EQ(OpenedScreen(), nullptr);
	Step();
	EXPECT_EQ(g_missionState.fMissionTime, fLimit) << "the clock stops at the limit";
	EXPECT_EQ(g_missionState.nState, 3) << "rated as the score missions rate";
	EXPECT_EQ(Record().nRank, 6);
	EXPECT_EQ(OpenedScreen(), &FormFactory_MissionFinished);
}

INSTANTIATE_TEST_SUITE_P(Types, ScoreAgainstTime, ::testing::Values(eMissionScore, eMissionStreetLeague));

struct PayCase
{
	const char* szName;
	MissionType eType;
	// Ranks 4, 5 and 6 are bronze, silver and gold; the cases use 1 and 3 for a mission played
	// without a medal so far.
	int32_t nRankBefore;
	int32_t nStatus;          // reached: 3 gold, 4 silver, 5 bronze
	int32_t nRankAfter;
	// The credits paid, from the mission's gold reward.
	int (*pfnPaid)(int nReward);
	// Also the expected rise of g_stats.nRevision. A first kickflip pass raises it by two, a
	// repeated medal or a worse one by nothing.
	int nSaves;               // revision files written
};

void PrintTo(const PayCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class MissionPay : public MissionProgress, public ::testing::WithParamInterface<PayCase>
{
};

TEST_P(MissionPay, PaysWhatTheBetterMedalAddsAndSavesOnlyABetterRecord)
{
	const PayCase& c = GetParam();
	Enter(c.eType);
	const MissionInfo& m = Running();
	Record().nRank = c.nRankBefore;
	g_stats.nStarCredits = 1000;
	const int32_t nRevisionBefore = g_stats.nRevision;
	// Each type reaches the wanted medal in one step.
	if (c.eType == eMissionPush)
	{
		// Push has no count to reach: its fraction passes above 1, so 1.5 gives state 3 in a
		// single step.
		g_missionState.fFollowError = 1.5f;
	}
	else
	{
		g_missionState.nObjectiveCount = m.nRequiredCount;
		// Indexed by the wanted state, so the first three entries are only fillers. With medal
		// times of 20, 40 and 60 s the entries are 19, 39 and 59 s, each inside its own limit even
		// after the step and past the next better one.
		const float afTime[] = {0.0f, 0.0f, 0.0f, float(m.nGold) - 1.0f, float(m.nSilver) - 1.0f, float(m.nBronze) - 1.0f};
		if (c.eType == eMissionTrickCount)
			g_missionState.fMissionTime = afTime[c.nStatus];
	}
	Step();
	// Stops here on a wrong medal, since the payment and save checks below would then compare
	// against the wrong case.
	ASSERT_EQ(g_missionState.nState, c.nStatus);
	EXPECT_EQ(Record().nRank, c.nRankAfter);
	EXPECT_EQ(g_stats.nStarCredits, 1000 + c.pfnPaid(m.nReward));
	EXPECT_EQ(g_stats.nRevision, nRevisionBefore + c.nSaves);
	if (c.nSaves > 0)
		EXPECT_TRUE(RevisionFileExists(g_stats.nRevision));
	EXPECT_EQ(OpenedScreen(), &FormFactory_MissionFinished) << "the result shows, paid or not";
}

// Bronze is worth a third of the reward, silver two of those thirds and gold all of it, and a
// better medal pays only the difference. The third is rounded down first: a reward of 200 gives
// 66, 132 and 200, so going from bronze to gold pays 134.
INSTANTIATE_TEST_SUITE_P(Medals, MissionPay, ::testing::Values(
	PayCase{"trick count from bronze to gold", eMissionTrickCount, 4, 3, 6, [](int r) { return r - r / 3; }, 1},
	PayCase{"trick count from nothing to silver", eMissionTrickCount, 3, 4, 5, [](int r) { return 2 * (r / 3); }, 1},
	PayCase{"trick count silver again", eMissionTrickCount, 5, 4, 5, [](int) { return 0; }, 0},
	PayCase{"trick count bronze after gold", eMissionTrickCount, 6, 5, 6, [](int) { return 0; }, 0},
	PayCase{"kickflip tutorial first time", eMissionKickflip, 1, 3, 6, [](int r) { return r; }, 2},
	PayCase{"kickflip tutorial again", eMissionKickflip, 6, 3, 6, [](int) { return 0; }, 0},
	PayCase{"push tutorial pays nothing but is saved", eMissionPush, 1, 3, 6, [](int) { return 0; }, 1},
	PayCase{"push tutorial again", eMissionPush, 6, 3, 6, [](int) { return 0; }, 0}));

// Kept outside the fixture because the achievement hook is a plain function pointer and cannot
// carry a test object. SetUp empties it so that nothing from an earlier case is counted.
std::vector<std::pair<AchievementType, float>> s_achieved;

void RecordAchievement(AchievementType eType, float fProgress)
{
	s_achieved.emplace_back(eType, fProgress);
}

struct TutorialCase
{
	MissionType eType;
	int32_t nNextBefore;
	int32_t nNextAfter;
	bool bLicence;
};

class TutorialPass : public MissionProgress, public ::testing::WithParamInterface<TutorialCase>
{
protected:
	void SetUp() override
	{
		MissionProgress::SetUp();
		pfnAchievedBefore = g_pfnAchievementAchieved;
		g_pfnAchievementAchieved = RecordAchievement;
		s_achieved.clear();
	}
	void TearDown() override
	{
		// The hook is a global of the process, so it must go back before the next test or that
		// test's achievements would land in s_achieved.
		g_pfnAchievementAchieved = pfnAchievedBefore;
		MissionProgress::TearDown();
	}
	AchievementAchievedFunction pfnAchievedBefore = nullptr;
};

TEST_P(TutorialPass, OpensTheNextTutorialAndTheKickflipGivesTheLicence)
{
	const TutorialCase& c = GetParam();
	Enter(c.eType);
	g_nNextTutorial = c.nNextBefore;
	// Both measures are filled so that one body serves every tutorial: push reads the fraction,
	// the others read the count.
	g_missionState.fFollowError = 1.5f;
	g_missionState.nObjectiveCount = Running().nRequiredCount;
	Step();
	ASSERT_EQ(g_missionState.nState, 3);
	EXPECT_EQ(g_nNextTutorial, c.nNextAfter);
	if (c.bLicence)
	{
		ASSERT_EQ(s_achieved.size(), 1u);
		EXPECT_EQ(s_achieved[0].first, eAchievementSkateboardLicense);
		EXPECT_EQ(s_achieved[0].second, 1.0f);
	}
	else
	{
		EXPECT_TRUE(s_achieved.empty());
	}
}

// The next tutorial moves forward and not back: a shove-it pass lifts 1 to 4 but leaves 4 alone,
// and an ollie pass leaves 5 alone. Only the kickflip pass reports the licence.
INSTANTIATE_TEST_SUITE_P(Tutorials, TutorialPass, ::testing::Values(
	TutorialCase{eMissionPush, 0, 1, false},
	TutorialCase{eMissionShoveIt, 1, 4, false},
	TutorialCase{eMissionShoveIt, 4, 4, false},
	TutorialCase{eMissionOllie, 5, 5, false},
	TutorialCase{eMissionKickflip, 4, 5, true}));

TEST_F(MissionProgress, ACountingMissionLeavesTheNextTutorialAlone)
{
	Enter(eMissionTrickCount);
	g_nNextTutorial = 2;
	g_missionState.nObjectiveCount = Running().nRequiredCount;
	Step();
	ASSERT_EQ(g_missionState.nState, 3);
	EXPECT_EQ(g_nNextTutorial, 2);
}

struct NotRunningCase
{
	const char* szName;
	int32_t nStatus;
	float fCountdown;
};

class MissionNotRunning : public MissionProgress, public ::testing::WithParamInterface<NotRunningCase>
{
};

// The count is already complete and 5 s is inside the gold time, so a step that measured anything
// would pass the mission and open the result screen. The unchanged 5 s shows that the clock stands
// still too, even in state 2 while the countdown runs.
TEST_P(MissionNotRunning, MeasuresNothing)
{
	Enter(eMissionTrickCount);
	g_missionState.nState = GetParam().nStatus;
	g_fReadySetGoTime = GetParam().fCountdown;
	g_missionState.fMissionTime = 5.0f;
	g_missionState.nObjectiveCount = Running().nRequiredCount;
	Step();
	EXPECT_EQ(g_missionState.nState, GetParam().nStatus);
	EXPECT_EQ(g_missionState.fMissionTime, 5.0f);
	EXPECT_EQ(OpenedScreen(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, MissionNotRunning, ::testing::Values(
	NotRunningCase{"countdown", 2, 0.3f},
	NotRunningCase{"demonstration", 1, 0.0f},
	NotRunningCase{"already passed", 3, 0.0f},
	NotRunningCase{"ended without a medal", 6, 0.0f}));

struct StreetLeagueCase
{
	const char* szName;
	GameType eType;
	MissionType eMission;
	GameMode eMode;
	uint8_t bBefore;
	uint8_t bAfter;
};

void PrintTo(const StreetLeagueCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class StreetLeagueFlag : public MissionProgress, public ::testing::WithParamInterface<StreetLeagueCase>
{
};

TEST_P(StreetLeagueFlag, IsOnOnlyInAStreetLeagueMission)
{
	const StreetLeagueCase& c = GetParam();
	Enter(c.eMission);
	// Replaces the type Enter set but keeps the mission, so the free skate and challenge cases
	// still have a street-league mission selected and only the game type can turn the flag off.
	g_eGameType = c.eType;
	g_eGameMode = c.eMode;
	// In the demonstration state nothing is measured, so the step cannot end the mission and the
	// flag is the only result.
	g_missionState.nState = 1;
	g_slsScoring.bEnabled = c.bBefore;
	Step();
	EXPECT_EQ(g_slsScoring.bEnabled, c.bAfter);
}

// The menus matter only outside a mission: a street-league mission behind its intro still turns
// the flag on, while free skate in the menus leaves the old value of 1 as it was.
INSTANTIATE_TEST_SUITE_P(Cases, StreetLeagueFlag, ::testing::Values(
	StreetLeagueCase{"street-league mission", eGameTypeMission, eMissionStreetLeague, eGameModePlay, 0, 1},
	StreetLeagueCase{"street-league mission behind its intro", eGameTypeMission, eMissionStreetLeague, eGameModeMenus, 0, 1},
	StreetLeagueCase{"score mission", eGameTypeMission, eMissionScore, eGameModePlay, 1, 0},
	StreetLeagueCase{"free skate", eGameTypeFreeSkate, eMissionStreetLeague, eGameModePlay, 1, 0},
	StreetLeagueCase{"challenge", eGameTypeChallenge, eMissionStreetLeague, eGameModePlay, 1, 0},
	StreetLeagueCase{"free skate in the menus", eGameTypeFreeSkate, eMissionStreetLeague, eGameModeMenus, 1, 1}));

}   // namespace
