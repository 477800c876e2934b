/*
 * Drives the per-step rules of a running mission and checks the state, medals, credits, saves and
 * screens that come out. A test calls Enter to select a mission, writes its inputs straight into
 * the shared game globals, calls Step, then reads the same globals back. Enter has to come first,
 * because Running and Record look up the mission and its record through the globals it sets. The
 * parameterised cases cover the measuring of each type, pay, tutorials and the street-league flag.
 * The follow-the-leader tests build on the same fixture and add a leader, two gates and the
 * board's last movement. A step advances the mission clock by 0.016 s, and many of the chosen
 * times depend on that.
 */
#include "game/missions/GameMissionProgress.h"

#include "game/PlayWithScreens.h"
#include "game/hud/LoadScreen.h"
#include "game/tricks/Achievements.h"
#include "screens/ScreenFactories.h"
#include "support/GhostRecording.h"
#include "support/HeapCounter.h"
#include "support/ParkMissions.h"

#include <cmath>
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
	// Stays void because ASSERT_TRUE returns from the enclosing function. That return leaves only
	// this helper, not the test that called it. The run is put in state 2, running, without going
	// through the demonstration or the countdown.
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

	// Dereferences the lookup without a check, so it is for use after Enter has selected a
	// mission.
	static const MissionInfo& Running() { return *MissionState_RunningMission(); }
	// Returns a reference into g_stats, so a test can set the earlier rank through it before Step
	// and read the new one afterwards.
	static Stats::MissionRecord& Record() { return g_stats.aWorld[g_eCurrentWorld].pMissions[g_missionState.nMission]; }
	static void Step() { GameMissionProgress_Step(g_game); }
	bool RevisionFileExists(int nRevision) const
	{
		// Saves alternate between two files by the lowest bit of the revision: revision 7 is
		// looked for in _rev1 and revision 8 in _rev0.
		const char* szSuffix = (nRevision & 1) ? "_rev1" : "_rev0";
		return std::filesystem::exists(temp.sDocuments + "/stats.bin" + szSuffix);
	}
};

// How one step of a running mission of each type measures it, and the medal it ends with.
struct TypeStepCase
{
	const char* szName;
	MissionType eType;
	std::function<void(MissionState&, VL::DynamicObjectSkateboard&, const MissionInfo&)> setUp;
	int32_t nStatusAfter;   // 2 still running
	float fProgressAfter;   // -1: not looked at
	bool bFinishedScreen;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// the case type. Failures then show the case's name instead of its raw bytes.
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
	// Runs after Enter because the set-ups take their counts and times from the running mission's
	// own table entry, not from fixed numbers.
	c.setUp(g_missionState, *pBody, Running());
	Step();
	EXPECT_EQ(g_missionState.nState, c.nStatusAfter);
	if (c.fProgressAfter >= 0.0f)
	{
		EXPECT_NEAR(g_missionState.fFollowError, c.fProgressAfter, 1e-6f);
	}
	EXPECT_EQ(OpenedScreen(), c.bFinishedScreen ? &FormFactory_MissionFinished : nullptr);
	EXPECT_EQ(g_eGameMode, c.bFinishedScreen ? eGameModeMenus : eGameModePlay);
	// Indexed by the state after the step: 3, 4 and 5 (gold, silver, bronze) store ranks 6, 5 and
	// 4, so the two scales run in opposite directions. A run still going (2) or ended without a
	// medal (6) leaves the rank at 0.
	const int32_t anRank[] = {0, 0, 0, 6, 5, 4, 0};
	EXPECT_EQ(Record().nRank, anRank[c.nStatusAfter]);
}

void Rolling(VL::DynamicObjectSkateboard& body, float fSpeed)
{
	// The direction (0.6, 0, 0.8) has length 1, so the velocity's length is exactly fSpeed while
	// two axes take part. A measure that read one axis alone would miss the expected gain.
	body.v3Velocity = VL::Vec3(0.6f * fSpeed, 0.0f, 0.8f * fSpeed);
}

void Turning(VL::DynamicObjectSkateboard& body, float fSteer, int nWheels, float fSpin)
{
	// Steering counts only together with the wheels and the spin, so all three are set here. The
	// cases steer both ways, -0.5 and 0.5, and both gain progress from a positive spin.
	body.fSteerInput = fSteer;
	g_nNumWheelsOnGround = nWheels;
	body.v3AngularVelocity = VL::Vec3(0.0f, fSpin, 0.0f);
}

// The gains are for one step. Speed 6 adds 6 / 6000 = 0.001, so 0.5 becomes 0.501; speed 60 adds
// 0.01, so 0.995 becomes 1.005 and passes. Spin 2.4 adds 2.4 / 240 = 0.01. The step's own 0.016 s
// matters near the 60 s limit: a start at 59.9 s reaches 59.916 s and is still a bronze, while
// 59.99 s reaches 60.006 s and ends without a medal.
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
	// The medal times are pinned because the 30 s below has to lie between gold at 20 s and silver
	// at 40 s. A change to the mission table then fails here and not in the medal check.
	ASSERT_EQ(Running().nBronze, 60);
	ASSERT_EQ(Running().nSilver, 40);
	ASSERT_EQ(Running().nGold, 20);
	// One short of the goal, so nothing but the last trick can end the run before the 60 s limit.
	g_missionState.nObjectiveCount = Running().nRequiredCount - 1;
	int nSteps = 0;
	// The cap keeps a mission that never ends from hanging the test. 5000 steps are 80 s, well
	// past the 60 s limit.
	while (g_missionState.nState == 2 && nSteps < 5000)
	{
		++nSteps;
		// 1875 steps of 0.016 s make 30 s. The count is completed before Step, so this same step
		// has to end the run and nSteps stops at 1875.
		if (nSteps == 1875)   // 30 s
			g_missionState.nObjectiveCount = Running().nRequiredCount;
		Step();
	}
	EXPECT_EQ(nSteps, 1875);
	EXPECT_EQ(g_missionState.nState, 4);
	// The clock is a sum of 1875 float additions, so it is compared with a tolerance and not
	// exactly.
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
	// Placed so that the limit falls between two steps: the first brings the clock to 0.004 s
	// before the limit and the run goes on, the second would take it 0.012 s past. The exact
	// comparison below then shows that the clock is held at the limit.
	g_missionState.fMissionTime = fLimit - 0.02f;
	// For these types nGold is a score, where the counting missions use it as a time in seconds.
	// The gold score is there from the start, yet the first step must not end the run: only the
	// time limit does.
	g_nScore = Running().nGold;
	Step();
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
	int32_t nRankBefore;
	int32_t nStatus;          // reached: 3 gold, 4 silver, 5 bronze
	int32_t nRankAfter;
	// The credits paid, from the mission's gold reward.
	int (*pfnPaid)(int nReward);
	int nSaves;               // revision files written
	int32_t nBalance = 1000;  // StarCredits before the pass
};

void PrintTo(const PayCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

// The achievement hook is a plain function pointer and can carry no state, so the recorder writes
// to this shared list. SetUp empties it to keep one test's entries out of the next.
std::vector<std::pair<AchievementType, float>> s_achieved;

void RecordAchievement(AchievementType eType, float fProgress)
{
	s_achieved.emplace_back(eType, fProgress);
}

// Missions whose achievements are recorded rather than raised: an achievement pays and saves apart
// from the mission.
class MissionRecordingAchievements : public MissionProgress
{
protected:
	void SetUp() override
	{
		// The base set-up runs first and the hook is replaced after it. TearDown undoes this in
		// reverse order, putting the earlier hook back before the base is torn down, so the
		// recorder does not stay installed for other tests.
		MissionProgress::SetUp();
		pfnAchievedBefore = g_pfnAchievementAchieved;
		g_pfnAchievementAchieved = RecordAchievement;
		s_achieved.clear();
	}
	void TearDown() override
	{
		g_pfnAchievementAchieved = pfnAchievedBefore;
		MissionProgress::TearDown();
	}
	AchievementAchievedFunction pfnAchievedBefore = nullptr;
};

class MissionPay : public MissionRecordingAchievements, public ::testing::WithParamInterface<PayCase>
{
};

TEST_P(MissionPay, PaysWhatTheBetterMedalAddsAndSavesOnlyABetterRecord)
{
	const PayCase& c = GetParam();
	Enter(c.eType);
	const MissionInfo& m = Running();
	// The earlier rank decides both the pay and whether a save is due, so it is written before the
	// step. Ranks 4, 5 and 6 are bronze, silver and gold; the cases use 1 and 3 for a mission with
	// no medal yet.
	Record().nRank = c.nRankBefore;
	g_stats.nStarCredits = c.nBalance;
	// Taken just before the step, so the difference afterwards counts the saves of this pass
	// alone.
	const int32_t nRevisionBefore = g_stats.nRevision;
	// Each type reaches the wanted medal in one step.
	if (c.eType == eMissionPush)
	{
		g_missionState.fFollowError = 1.5f;
	}
	else
	{
		g_missionState.nObjectiveCount = m.nRequiredCount;
		// Indexed by the wanted state, so the first three entries are fillers. Each time is one
		// second inside its limit: with 20, 40 and 60 s these are 19, 39 and 59 s, and the 0.016 s
		// of the step does not carry them into the next medal.
		const float afTime[] = {0.0f, 0.0f, 0.0f, float(m.nGold) - 1.0f, float(m.nSilver) - 1.0f, float(m.nBronze) - 1.0f};
		if (c.eType == eMissionTrickCount)
			g_missionState.fMissionTime = afTime[c.nStatus];
	}
	Step();
	ASSERT_EQ(g_missionState.nState, c.nStatus);
	EXPECT_EQ(Record().nRank, c.nRankAfter);
	// The expected pay is worked out from the mission's own reward, so the cases hold for whatever
	// reward the table gives.
	EXPECT_EQ(g_stats.nStarCredits, c.nBalance + c.pfnPaid(m.nReward));
	EXPECT_EQ(g_stats.nRevision, nRevisionBefore + c.nSaves);
	if (c.nSaves > 0)
	{
		EXPECT_TRUE(RevisionFileExists(g_stats.nRevision));
		// The revision is read after the step, so its lowest bit names the file written last, also
		// when one pass saved twice.
		const std::string sNewest = std::string("stats.bin") + ((g_stats.nRevision & 1) ? "_rev1" : "_rev0");
		EXPECT_TRUE(g_stats.Load(sNewest.c_str(), true, true, false, nullptr)) << "the newest file holds the medal";
	}
	EXPECT_EQ(OpenedScreen(), &FormFactory_MissionFinished) << "the result shows, paid or not";
}

// Each medal is worth a third of the reward in whole credits, and gold makes up the remainder. For
// a reward of 50 a third is 16: from nothing to silver pays 32, and from bronze to gold pays 50 -
// 16 = 34. An equal or lower medal pays nothing, writes no file and leaves the better rank. The
// kickflip tutorial pays its full reward on the first pass and counts two saves; the push tutorial
// pays nothing and counts one.
INSTANTIATE_TEST_SUITE_P(Medals, MissionPay, ::testing::Values(
	PayCase{"trick count from bronze to gold", eMissionTrickCount, 4, 3, 6, [](int r) { return r - r / 3; }, 1},
	PayCase{"trick count from nothing to silver", eMissionTrickCount, 3, 4, 5, [](int r) { return 2 * (r / 3); }, 1},
	PayCase{"trick count silver again", eMissionTrickCount, 5, 4, 5, [](int) { return 0; }, 0},
	PayCase{"trick count bronze after gold", eMissionTrickCount, 6, 5, 6, [](int) { return 0; }, 0},
	// Earning stops at the cap, so the credits' own save does not happen: the medal needs its own.
	PayCase{"trick count gold at the earning cap", eMissionTrickCount, 3, 3, 6, [](int) { return 0; }, 1,
		Stats::k_nEarnedStarCreditsCap},
	PayCase{"kickflip tutorial first time", eMissionKickflip, 1, 3, 6, [](int r) { return r; }, 2},
	PayCase{"kickflip tutorial again", eMissionKickflip, 6, 3, 6, [](int) { return 0; }, 0},
	PayCase{"push tutorial pays nothing but is saved", eMissionPush, 1, 3, 6, [](int) { return 0; }, 1},
	PayCase{"push tutorial again", eMissionPush, 6, 3, 6, [](int) { return 0; }, 0}));

struct TutorialCase
{
	MissionType eType;
	int32_t nNextBefore;
	int32_t nNextAfter;
	bool bLicence;
};

class TutorialPass : public MissionRecordingAchievements, public ::testing::WithParamInterface<TutorialCase>
{
};

TEST_P(TutorialPass, OpensTheNextTutorialAndTheKickflipGivesTheLicence)
{
	const TutorialCase& c = GetParam();
	Enter(c.eType);
	g_nNextTutorial = c.nNextBefore;
	// Both measures are filled so that one body serves the push tutorial, which passes on
	// progress, and the others, which pass on their count.
	g_missionState.fFollowError = 1.5f;
	g_missionState.nObjectiveCount = Running().nRequiredCount;
	Step();
	ASSERT_EQ(g_missionState.nState, 3);
	EXPECT_EQ(g_nNextTutorial, c.nNextAfter);
	if (c.bLicence)
	{
		// The size is asserted first because the lines after it index the list; exactly one entry
		// also shows that the licence is reported once.
		ASSERT_EQ(s_achieved.size(), 1u);
		EXPECT_EQ(s_achieved[0].first, eAchievementSkateboardLicense);
		EXPECT_EQ(s_achieved[0].second, 1.0f);
	}
	else
	{
		EXPECT_TRUE(s_achieved.empty());
	}
}

// A pass can move the next tutorial forward but not back: the shove-it takes 1 to 4 and leaves 4
// as it is, and an ollie passed again leaves 5 at 5. Only the kickflip reports the licence.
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

TEST_P(MissionNotRunning, MeasuresNothing)
{
	Enter(eMissionTrickCount);
	g_missionState.nState = GetParam().nStatus;
	g_fReadySetGoTime = GetParam().fCountdown;
	// The clock and the completed count are both set so that a step that measured anything would
	// show: the time would leave 5.0 or the mission would pass. In the countdown case the state is
	// already 2, so only the time left before the start holds the step back.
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
	g_eGameType = c.eType;
	g_eGameMode = c.eMode;
	// State 1 keeps the mission from being measured, so the flag has to be set apart from the
	// running of the mission.
	g_missionState.nState = 1;
	g_slsScoring.bEnabled = c.bBefore;
	Step();
	EXPECT_EQ(g_slsScoring.bEnabled, c.bAfter);
}

// The flag follows the mission in play and in the menus alike, but outside missions it is cleared
// in play only. Free skate in the menus therefore keeps the 1 it had.
INSTANTIATE_TEST_SUITE_P(Cases, StreetLeagueFlag, ::testing::Values(
	StreetLeagueCase{"street-league mission", eGameTypeMission, eMissionStreetLeague, eGameModePlay, 0, 1},
	StreetLeagueCase{"street-league mission behind its intro", eGameTypeMission, eMissionStreetLeague, eGameModeMenus, 0, 1},
	StreetLeagueCase{"score mission", eGameTypeMission, eMissionScore, eGameModePlay, 1, 0},
	StreetLeagueCase{"free skate", eGameTypeFreeSkate, eMissionStreetLeague, eGameModePlay, 1, 0},
	StreetLeagueCase{"challenge", eGameTypeChallenge, eMissionStreetLeague, eGameModePlay, 1, 0},
	StreetLeagueCase{"free skate in the menus", eGameTypeFreeSkate, eMissionStreetLeague, eGameModeMenus, 1, 1}));

void ExpectNear(const VL::Vec3& a, const VL::Vec3& b, const char* szWhat)
{
	EXPECT_NEAR(a.x, b.x, 1e-5f) << szWhat;
	EXPECT_NEAR(a.y, b.y, 1e-5f) << szWhat;
	EXPECT_NEAR(a.z, b.z, 1e-5f) << szWhat;
}

// Follow the leader: the first follow mission of the park table (distance parameter 0), the leader
// standing still unless a test moves it.
class FollowTheLeader : public MissionProgress
{
protected:
	// The mission is entered here, so the follow tests begin with a running one. The play tick is
	// given a known value because the gates store it when they change, and the tests compare with
	// 500.
	void SetUp() override
	{
		MissionProgress::SetUp();
		Enter(eMissionFollowLeader);
		ASSERT_EQ(Running().fGhostDistanceOffset, 0.0f);
		g_game.nPlayTick = 500;
	}

	static void Leader(const VL::Vec3& v3Position)
	{
		// Writes the interpolated ghost transform directly, so no recording has to be played. The
		// identity rotation makes the leader face +z.
		g_ghostTransformInterpolated = VL::k_mFrameIdentity;
		g_ghostTransformInterpolated.v3Translation = v3Position;
	}

	// The gates set up (as the first step leaves them) with gate A at a place facing +z.
	void Started(const VL::Vec3& v3GateA)
	{
		// Marks the set-up as done. Otherwise the first step would put both gates on the leader
		// and overwrite the frames placed here.
		g_missionState.bFollowStarted = 1;
		g_missionState.gateA = VL::k_mFrameIdentity;
		g_missionState.gateA.v3Translation = v3GateA;
		g_missionState.nGateAColour = 0xffffff;
		g_missionState.gateB = VL::k_mFrameIdentity;
		// A colour no case expects, so a pass that fails to hand gate A's colour to gate B shows
		// up.
		g_missionState.nGateBColour = 0x123456;
	}

	// The board's step of this step: from S (kept from the last step) to B.
	void BoardStep(const VL::Vec3& S, const VL::Vec3& B)
	{
		// A crossing is judged on the segment between the kept position and the board's present
		// one, so a test has to set both ends. The step then stores the present position as the
		// start of the next segment.
		g_missionState.v3PreviousBoardPosition = S;
		BoardOnGround_Place(*pBody, B);
	}
};

TEST_F(FollowTheLeader, TheFirstStepSetsBothGatesOnTheLeader)
{
	Leader(VL::Vec3(5.0f, 1.0f, 7.0f));
	BoardOnGround_Place(*pBody, VL::Vec3(0.0f, 0.6f, 0.0f));
	// The colour and warning level start out wrong on purpose, so that the checks prove the first
	// step resets them.
	g_missionState.nGateAColour = 0x0000ff;
	g_missionState.fWarningLevel = 0.7f;
	Step();
	const MissionState& s = g_missionState;
	EXPECT_EQ(s.bFollowStarted, 1);
	EXPECT_EQ(s.gateA, g_ghostTransformInterpolated);
	EXPECT_EQ(s.gateB, g_ghostTransformInterpolated);
	EXPECT_EQ(s.nGateChangeTick, 500);
	EXPECT_EQ(s.nGateAColour, 0xffffffu);
	EXPECT_EQ(s.nGateBColour, 0xffffffu);
	EXPECT_EQ(s.fWarningLevel, 0.0f);
	EXPECT_EQ(s.v3PreviousBoardPosition, pBody->frame.v3Translation);
	EXPECT_EQ(s.fFollowError, 0.0f);
	EXPECT_FLOAT_EQ(s.fMissionTime, 0.016f);
}

TEST_F(FollowTheLeader, FarBehindFillsTheMeterWithTheSquareOfTheExcess)
{
	// The leader 20 units ahead across a gate plane the board does not cross.
	Started(VL::Vec3(0.0f, 0.6f, 0.0f));
	Leader(VL::Vec3(20.0f, 0.6f, 0.0f));
	BoardStep(VL::Vec3(0.0f, 0.6f, 0.0f), VL::Vec3(0.0f, 0.6f, 0.0f));
	Step();
	EXPECT_NEAR(g_missionState.fFollowError, 0.00002f, 1e-9f);
	// The warning level rises ten times as fast as the meter: 0.0002 against 0.00002. The gate's
	// colour below is taken from the level after this rise.
	EXPECT_NEAR(g_missionState.fWarningLevel, 0.0002f, 1e-9f);
	EXPECT_EQ(g_missionState.fFollowRadius, 3.5f) << "the near distance shows as the gates' half width";
	EXPECT_EQ(g_missionState.nGateAColour, GameMissionProgress_GateColour(g_missionState.fWarningLevel));
	EXPECT_EQ(g_missionState.nState, 2);
}

TEST_F(FollowTheLeader, AFullMeterEndsTheRun)
{
	Started(VL::Vec3(0.0f, 0.6f, 0.0f));
	Leader(VL::Vec3(100.0f, 0.6f, 0.0f));
	BoardStep(VL::Vec3(0.0f, 0.6f, 0.0f), VL::Vec3(0.0f, 0.6f, 0.0f));
	// Close enough to full that this one step overshoots, and the meter has to stop at exactly
	// 1.0.
	g_missionState.fFollowError = 0.99f;
	g_missionState.fWarningLevel = 0.3f;
	Step();
	EXPECT_EQ(g_missionState.fFollowError, 1.0f);
	EXPECT_EQ(g_missionState.bFinished, 1);
	EXPECT_EQ(g_missionState.fWarningLevel, 0.3f) << "the step ends at the full meter";
}

TEST_F(FollowTheLeader, KeepingUpMovesTheGateWithTheLeader)
{
	// Gate A's plane lies at z = -10, far behind the board's segment from -0.5 to 0.5, so no gate
	// is passed. The leader is about 2.06 units from the board, within the 3.5 near distance, and
	// that alone moves the gate.
	Started(VL::Vec3(0.0f, 0.6f, -10.0f));
	Leader(VL::Vec3(2.0f, 0.6f, 1.0f));
	BoardStep(VL::Vec3(0.0f, 0.6f, -0.5f), VL::Vec3(0.0f, 0.6f, 0.5f));
	Step();
	EXPECT_EQ(g_missionState.gateA, g_ghostTransformInterpolated);
	EXPECT_EQ(g_missionState.bGhostFinished, 0);
	EXPECT_EQ(g_missionState.v3PreviousBoardPosition, pBody->frame.v3Translation);

	// Near a leader at its end: marked, and ended at the next near step.
	g_bGhostAtEnd = true;
	Step();
	EXPECT_EQ(g_missionState.bGhostFinished, 1);
	EXPECT_EQ(g_missionState.bFinished, 0);
	Step();
	EXPECT_EQ(g_missionState.bFinished, 1);
	EXPECT_EQ(OpenedScreen(), &FormFactory_MissionFinished);
}

TEST_F(FollowTheLeader, AFinishedRunOnlyWaitsForItsScore)
{
	// With the run finished, neither the clock nor the meter may move, although a leader 100 units
	// off would fill the meter in a run still going.
	g_missionState.bFinished = 1;
	g_missionState.fMissionTime = 12.0f;
	Started(VL::Vec3(0.0f, 0.6f, 0.0f));
	Leader(VL::Vec3(100.0f, 0.6f, 0.0f));
	// A combo still running holds the result back.
	g_nTrickBufferSize = 1;
	Step();
	EXPECT_EQ(g_missionState.fMissionTime, 12.0f);
	EXPECT_EQ(g_missionState.fFollowError, 0.0f);
	EXPECT_EQ(OpenedScreen(), nullptr);
	g_nTrickBufferSize = 0;
	Step();
	EXPECT_EQ(OpenedScreen(), &FormFactory_MissionFinished);
}

struct GateCase
{
	const char* szName;
	float x;              // where the board crosses gate A's plane, from its position
	float fGateHeight;    // gate A above the board
	int nWheels;
	float fMeter;         // added to the failure meter
	uint32_t nGateBColour;
};

void PrintTo(const GateCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class FollowGate : public FollowTheLeader, public ::testing::WithParamInterface<GateCase>
{
};

// The board crosses gate A's plane (facing +z) with the leader 8 or so units on: the gate is passed
// and replaced by one at the leader, facing the way the leader went.
TEST_P(FollowGate, APassFillsTheMeterWhenWideOrUnderAndMovesTheGates)
{
	const GateCase& c = GetParam();
	Started(VL::Vec3(0.0f, 0.6f + c.fGateHeight, 0.0f));
	// Copied by value because the step replaces gate A, and the old frame is needed for gate B and
	// for the leader's travel.
	const VL::MFrame oldGateA = g_missionState.gateA;
	// A level above zero shows that the pass adds to it before gate B's colour is taken. At 2
	// beyond the near distance the meter gains 0.04 and the level ten times that: 0.05 + 0.4 =
	// 0.45, the level in that case's expected colour.
	g_missionState.fWarningLevel = 0.05f;
	g_nNumWheelsOnGround = c.nWheels;
	Leader(VL::Vec3(6.0f, 0.6f, 8.0f));
	// Crosses the plane z = 0 with x unchanged, so the crossing point is c.x to the side of the
	// gate. The leader stays more than 7 units away, so the gate does not simply ride along with
	// it.
	BoardStep(VL::Vec3(c.x, 0.6f, -0.5f), VL::Vec3(c.x, 0.6f, 0.5f));
	Step();
	const MissionState& s = g_missionState;
	EXPECT_NEAR(s.fFollowError, c.fMeter, 1e-6f);
	EXPECT_EQ(s.gateB, oldGateA) << "gate B takes gate A's frame";
	EXPECT_EQ(s.nGateBColour, c.nGateBColour) << "and its colour";
	EXPECT_EQ(s.nGateAColour, 0xffffffu);
	EXPECT_EQ(s.fWarningLevel, 0.0f);
	EXPECT_EQ(s.nGateChangeTick, 500);
	EXPECT_EQ(s.gateA.v3Translation, g_ghostTransformInterpolated.v3Translation);
	// The leader's travel from the old gate, in three dimensions, and level across it.
	const VL::Vec3 travel = g_ghostTransformInterpolated.v3Translation - oldGateA.v3Translation;
	const VL::Vec3 row2 = travel / travel.Length();
	// The cross product with the up axis has no height, which keeps the gate level from side to
	// side even when the travel slopes. For level travel (0.6, 0, 0.8) it gives (-0.8, 0, 0.6),
	// and the third row comes out as (0, 1, 0).
	VL::Vec3 row0 = row2.Cross(VL::Vec3(0.0f, 1.0f, 0.0f));
	row0 = row0 / row0.Length();
	ExpectNear(s.gateA.m33Rotation.row[2], row2, "faces the leader's way");
	ExpectNear(s.gateA.m33Rotation.row[0], row0, "level across");
	ExpectNear(s.gateA.m33Rotation.row[1], row0.Cross(row2), "upright");
	if (c.fGateHeight == 0.0f)
		ExpectNear(s.gateA.m33Rotation.row[2], VL::Vec3(0.6f, 0.0f, 0.8f), "on level ground");
	EXPECT_EQ(s.v3PreviousBoardPosition, pBody->frame.v3Translation);
}

// Width costs 0.02 for each unit beyond 3.5: crossing at 5.5 adds 0.04 and at 8.5 adds 0.1. Height
// starts to cost somewhere above 3 units: 4.5 adds 0.05 and 6 adds 0.1, but with no wheel on the
// ground passing under costs nothing. The 0.1 cases bring the level to 1.05, which shows as plain
// red.
INSTANTIATE_TEST_SUITE_P(Passes, FollowGate, ::testing::Values(
	GateCase{"within the near distance", 2.0f, 0.0f, 4, 0.0f, 0xffffffu},
	GateCase{"5 beyond the near distance", 8.5f, 0.0f, 4, 0.1f, 0x0000ffu},
	GateCase{"2 beyond the near distance", 5.5f, 0.0f, 4, 0.04f, GameMissionProgress_GateColour(0.45f)},
	GateCase{"under a gate 6 above", 1.0f, 6.0f, 4, 0.1f, 0x0000ffu},
	GateCase{"under a gate 4.5 above", 1.0f, 4.5f, 2, 0.05f, GameMissionProgress_GateColour(0.55f)},
	GateCase{"under a gate 3 above", 1.0f, 3.0f, 4, 0.0f, 0xffffffu},
	GateCase{"flying under a gate 6 above", 1.0f, 6.0f, 0, 0.0f, 0xffffffu}));

TEST_F(FollowTheLeader, NoCrossingNoPass)
{
	Started(VL::Vec3(0.0f, 0.6f, 0.0f));
	const MissionState before = g_missionState;
	Leader(VL::Vec3(6.0f, 0.6f, 8.0f));
	// Both ends of the segment lie beyond the plane z = 0, so there is no crossing, though x = 9
	// would have been a wide pass. The leader is about 7.2 units away, too far for the gate to
	// ride with it and too near for the meter to rise.
	BoardStep(VL::Vec3(9.0f, 0.6f, 0.5f), VL::Vec3(9.0f, 0.6f, 1.5f));
	Step();
	EXPECT_EQ(g_missionState.gateA, before.gateA);
	EXPECT_EQ(g_missionState.gateB, before.gateB);
	EXPECT_EQ(g_missionState.fFollowError, 0.0f);
	EXPECT_EQ(g_missionState.v3PreviousBoardPosition, pBody->frame.v3Translation);
}

struct ColourCase
{
	float w;
	uint32_t nColour;
};

class FollowGateColour : public ::testing::TestWithParam<ColourCase>
{
};

TEST_P(FollowGateColour, GoesFromWhiteThroughOrangeToRed)
{
	EXPECT_EQ(GameMissionProgress_GateColour(GetParam().w), GetParam().nColour);
}

// Red is the lowest byte, so 0x0000ff is red and 0x00c0ff orange. White fades to orange by level
// 0.25, and 0.1 is 0.4 of the way: blue 255 * 0.6 = 153 (0x99), green 255 - 0.4 * 63 = 229.8,
// rounded to 230 (0xe6). Levels above 1 stay red.
INSTANTIATE_TEST_SUITE_P(Levels, FollowGateColour, ::testing::Values(
	ColourCase{0.0f, 0xffffffu}, ColourCase{0.1f, 0x99e6ffu}, ColourCase{0.25f, 0x00c0ffu}, ColourCase{1.0f, 0x0000ffu},
	ColourCase{2.0f, 0x0000ffu}));

// The leader rides a bend at 10 units a second and the board follows it a unit behind: the
// meter never moves.
TEST_F(FollowTheLeader, ABoardThatStaysNearNeverFillsTheMeter)
{
	VL::Vec3 v3Leader(0.0f, 0.6f, 0.0f);
	Leader(v3Leader);
	BoardOnGround_Place(*pBody, v3Leader);
	for (int n = 0; n < 600; ++n)
	{
		// The heading turns by 0.004 a step, about 2.4 radians over the run, and 0.16 units a step
		// of 0.016 s is the 10 units a second. The first pass through the loop also sets up the
		// gates.
		const float a = float(n) * 0.004f;
		const VL::Vec3 v3Heading(std::sin(a), 0.0f, std::cos(a));
		v3Leader = v3Leader + v3Heading * 0.16f;
		Leader(v3Leader);
		BoardOnGround_Place(*pBody, v3Leader - v3Heading);
		Step();
	}
	EXPECT_EQ(g_missionState.fFollowError, 0.0f);
	EXPECT_EQ(g_missionState.nState, 2);
}

// The mission played frame by frame through the game's own frame, its ghost riding a straight
// line ahead. In each cycle of 100 frames the board keeps 2 units behind (the gate rides on the
// leader), then 5 behind and 4 aside (the gate stands and is passed wide), then 20 behind (far).
// No step allocates (no score is due meanwhile).
TEST_F(FollowTheLeader, ItsFramesWithTheGhostAllocateNothingOfTheirOwn)
{
	if (!HeapCounter_OwnAvailable())
		GTEST_SKIP() << "needs an AddressSanitizer build to tell the program's allocations apart";
	GhostRecording_Record(7200, VL::Vec3(0.0f, 0.6f, 0.0f), VL::Vec3(0.0f, 0.0f, 0.16f));
	g_game.pReplay = &g_buffer;
	g_nFirstUpdate = 0;
	g_gameFrameTimes = GameFrameTimes();
	g_loadScreen.fAlpha = 0.0f;
	const auto frame = [this](int n) {
		const int nPhase = n % 100;
		const VL::Vec3 v3Behind = nPhase < 40 ? VL::Vec3(0.3f, 0.0f, -2.0f)
			: (nPhase < 90 ? VL::Vec3(4.0f, 0.0f, -5.0f) : VL::Vec3(0.0f, 0.0f, -20.0f));
		// Placed from the ghost's position before this frame's update moves it on, so the real
		// distance in the step can be slightly larger than the offset. Being 4 aside is half a
		// unit over the 3.5 near distance, so a wide pass costs only about 0.01 and the run can
		// last all 700 frames.
		BoardOnGround_Place(*pBody, g_ghostTransformInterpolated.v3Translation + v3Behind, VL::Vec3(0.0f, 0.0f, 10.0f));
		g_game.Update(16);
	};
	// One whole cycle goes by uncounted, so that each of the three phases has run once before
	// allocations are counted. The 600 counted frames are six more cycles.
	for (int n = 0; n < 100; ++n)
		frame(n);
	const int32_t nGateChangesBefore = g_missionState.nGateChangeTick;
	HeapCounter_StartOwn();
	for (int n = 100; n < 700; ++n)
		frame(n);
	// Counting stops before the checks, because the test macros and their messages may allocate
	// themselves.
	const int nOwn = HeapCounter_StopOwn();
	EXPECT_EQ(nOwn, 0) << HeapCounter_DescribeOwn(0);
	EXPECT_EQ(g_missionState.nState, 2) << "the run went on throughout";
	EXPECT_EQ(g_eGameMode, eGameModePlay);
	// These last checks guard against an empty success: a ghost that stood still or gates never
	// passed would also allocate nothing.
	EXPECT_GT(g_ghost.nPlayIndex, 300) << "the ghost rode";
	EXPECT_GT(g_missionState.nGateChangeTick, nGateChangesBefore) << "gates were passed";
	EXPECT_GT(g_missionState.fFollowError, 0.0f) << "wide of them";
}

}   // namespace
