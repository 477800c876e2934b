/*
 * Drives TutorialStart_Step through its two request flags, g_bGoIntoTutorialWhenCameraSettles and
 * g_bResumeTutorial, and checks which tutorial of park 0 comes up. The first flag opens a mission
 * intro within the step; the second starts a fade, and the intro opens when the fade's callback
 * runs at black. Both work from the ranks in g_stats and from g_nNextTutorial, and both do nothing
 * once g_bTutorialCompleteThisRun is set. These are globals that outlive a test, so the fixture
 * resets the flags and the next tutorial before and after it. The last test goes through
 * Game::StepAfterBoardControl to check the order against the server prompt.
 */
#include "game/missions/TutorialStart.h"

#include "game/MissionStartFixture.h"
#include "game/frame/Game.h"
#include "online/VlServer.h"
#include "online/VlServerReplies.h"
#include "screens/ScreenFactories.h"
#include "ui/UiAnimator.h"

#include <gtest/gtest.h>

#include <array>

namespace
{

using Ranks = std::array<int32_t, 5>;

// Park 0 and its five tutorials, the camera settled, no tutorial settled for this run.
class TutorialStart : public MissionStart
{
protected:
	void SetUp() override
	{
		MissionStart::SetUp();
		// The rank arrays cover missions 0 to 4, so a shorter table would send SetRanks past the
		// tutorials.
		ASSERT_GE(g_pWorldInfo[0].nNumTutorialMissions, 5);
		g_eCurrentWorld = 0;
		g_eGameMode = eGameModePlay;
		// One past 120, the tick at which WaitsForTheCameraToSettle still sees the step hold back,
		// so here a request is served at once.
		g_game.nPlayTick = 121;
		g_bGoIntoTutorialWhenCameraSettles = false;
		g_bResumeTutorial = false;
		g_bTutorialCompleteThisRun = false;
		g_nNextTutorial = 0;
	}

	void TearDown() override
	{
		g_bGoIntoTutorialWhenCameraSettles = false;
		g_bResumeTutorial = false;
		g_bTutorialCompleteThisRun = false;
		g_nNextTutorial = 0;
		MissionStart::TearDown();
	}

	static void SetRanks(const Ranks& ranks)
	{
		for (size_t i = 0; i < ranks.size(); ++i)
			g_stats.aWorld[0].pMissions[i].nRank = ranks[i];
	}

	static Ranks GetRanks()
	{
		Ranks ranks{};
		for (size_t i = 0; i < ranks.size(); ++i)
			ranks[i] = g_stats.aWorld[0].pMissions[i].nRank;
		return ranks;
	}

	// Both halves are needed: a fade begun for something else has another callback, and a callback
	// alone doesn't show that the fader is running.
	bool FadeStarted() const
	{
		return pManager->pfnFadeOut == &Game_OnFadeOutToTutorial && pManager->pFader->nState == UiFaderLinear::eState_Forward;
	}
};

// The ranks and nNext go in; the rest is what one step must leave. In these cases a rank of 4 or
// more counts as passed, and 6 is what the step gives an unpassed tutorial that lies before nNext.
struct GoIntoCase
{
	const char* szName;
	Ranks ranks;
	int32_t nNext;
	Ranks ranksAfter;
	int32_t nOpened;       // the tutorial whose intro opens; -1 none
	bool bComplete;
};

// gtest finds this overload by argument-dependent lookup and names the case in its output instead
// of dumping its bytes.
void PrintTo(const GoIntoCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class TutorialGoInto : public TutorialStart, public ::testing::WithParamInterface<GoIntoCase>
{
};

TEST_P(TutorialGoInto, OpensTheNextUnpassedTutorialsIntro)
{
	const GoIntoCase& c = GetParam();
	SetRanks(c.ranks);
	g_nNextTutorial = c.nNext;
	g_bGoIntoTutorialWhenCameraSettles = true;

	TutorialStart_Step(g_game);

	// The request is used up whether or not a tutorial was left to open.
	EXPECT_FALSE(g_bGoIntoTutorialWhenCameraSettles);
	EXPECT_EQ(GetRanks(), c.ranksAfter);
	EXPECT_EQ(g_bTutorialCompleteThisRun, c.bComplete);
	if (c.nOpened >= 0)
	{
		EXPECT_EQ(g_missionState.nMission, c.nOpened);
		EXPECT_EQ(g_missionState.bFromTutorial, 1);
		EXPECT_EQ(g_missionState.bFromPlay, 0);
		EXPECT_EQ(g_eGameMode, eGameModeMenus);
		EXPECT_EQ(pManager->pPendingFactory, &FormFactory_MissionIntro);
		EXPECT_EQ(g_eGameType, eGameTypeMission) << "the intro is prepared";
	}
	else
	{
		EXPECT_EQ(g_eGameMode, eGameModePlay);
		EXPECT_EQ(g_eGameType, eGameTypeFreeSkate);
	}
}

// With next at 2 and ranks 4, 3, 5, 0, 0, tutorial 1 lies behind and its 3 becomes 6, tutorial 2
// is passed with 5, and so 3 opens. With next at 5 all five lie behind, all get 6, and the
// tutorial is complete.
INSTANTIATE_TEST_SUITE_P(Ranks, TutorialGoInto, ::testing::Values(
	GoIntoCase{"a new player", {0, 0, 0, 0, 0}, 0, {0, 0, 0, 0, 0}, 0, false},
	GoIntoCase{"next is the third", {0, 0, 0, 0, 0}, 2, {6, 6, 0, 0, 0}, 2, false},
	GoIntoCase{"passed ones stay passed", {4, 3, 5, 0, 0}, 2, {4, 6, 5, 0, 0}, 3, false},
	GoIntoCase{"every one passed", {4, 5, 6, 4, 4}, 0, {4, 5, 6, 4, 4}, -1, true},
	GoIntoCase{"every one behind", {0, 0, 0, 0, 0}, 5, {6, 6, 6, 6, 6}, -1, true}));

TEST_F(TutorialStart, WaitsForTheCameraToSettle)
{
	// The last tick that still waits. Both requests have to survive the step, or the tutorial
	// would not open once the camera has settled.
	g_game.nPlayTick = 120;
	g_bGoIntoTutorialWhenCameraSettles = true;
	g_bResumeTutorial = true;
	TutorialStart_Step(g_game);
	EXPECT_TRUE(g_bGoIntoTutorialWhenCameraSettles);
	EXPECT_TRUE(g_bResumeTutorial);
	EXPECT_EQ(g_eGameMode, eGameModePlay);
	EXPECT_EQ(pManager->pfnFadeOut, nullptr);
}

TEST_F(TutorialStart, AnotherParkOnlySettlesTheTutorial)
{
	int nWorld = 1;
	// Looks for the first other park that has missions; running off the table is caught by the
	// assertion below.
	for (; nWorld < k_nNumWorlds && g_pWorldInfo[nWorld].nNumMissions == 0; ++nWorld)
	{
	}
	ASSERT_LT(nWorld, k_nNumWorlds);
	g_eCurrentWorld = nWorld;
	g_bGoIntoTutorialWhenCameraSettles = true;
	TutorialStart_Step(g_game);
	EXPECT_TRUE(g_bTutorialCompleteThisRun);
	EXPECT_EQ(g_eGameMode, eGameModePlay);

	// Lowered again because the first half raised it: the resume request has to leave it down by
	// itself.
	g_bTutorialCompleteThisRun = false;
	g_bResumeTutorial = true;
	TutorialStart_Step(g_game);
	EXPECT_FALSE(g_bResumeTutorial);
	EXPECT_FALSE(g_bTutorialCompleteThisRun) << "resuming is the first park's only";
}

TEST_F(TutorialStart, ASettledTutorialIsNotOpenedAgain)
{
	g_bTutorialCompleteThisRun = true;
	g_bGoIntoTutorialWhenCameraSettles = true;
	TutorialStart_Step(g_game);
	EXPECT_FALSE(g_bGoIntoTutorialWhenCameraSettles);
	EXPECT_EQ(GetRanks(), (Ranks{0, 0, 0, 0, 0}));
	EXPECT_EQ(g_eGameMode, eGameModePlay);

	g_bResumeTutorial = true;
	TutorialStart_Step(g_game);
	EXPECT_FALSE(g_bResumeTutorial);
	EXPECT_FALSE(FadeStarted());
}

// Unlike the go-into request, resuming also moves g_nNextTutorial. An nNextAfter of 5 is one past
// the last tutorial: nothing is left.
struct ResumeCase
{
	const char* szName;
	Ranks ranks;
	int32_t nNext;
	bool bRunning;          // the tutorial found already runs as the mission
	int32_t nNextAfter;
	Ranks ranksAfter;
	bool bFade;
	bool bComplete;
};

void PrintTo(const ResumeCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class TutorialResume : public TutorialStart, public ::testing::WithParamInterface<ResumeCase>
{
};

TEST_P(TutorialResume, MovesPastPassedTutorialsAndFadesIntoTheNext)
{
	const ResumeCase& c = GetParam();
	SetRanks(c.ranks);
	g_nNextTutorial = c.nNext;
	if (c.bRunning)
	{
		// Sets up the very mission that resuming would arrive at, so the step has nothing to fade
		// into.
		g_eGameType = eGameTypeMission;
		g_missionState.nMission = c.nNextAfter;
	}
	g_bResumeTutorial = true;

	TutorialStart_Step(g_game);

	EXPECT_FALSE(g_bResumeTutorial);
	EXPECT_EQ(g_nNextTutorial, c.nNextAfter);
	EXPECT_EQ(GetRanks(), c.ranksAfter);
	EXPECT_EQ(FadeStarted(), c.bFade);
	EXPECT_EQ(g_bTutorialCompleteThisRun, c.bComplete);
	if (c.bFade)
	{
		// The mission is chosen as the fade starts, before the intro opens. It is checked only
		// here because the already running case sets it by hand.
		EXPECT_EQ(g_missionState.nMission, c.nNextAfter);
	}
	EXPECT_EQ(g_eGameMode, eGameModePlay) << "the intro waits for the fade";
}

// In "one left behind" tutorial 2 is passed although 1 is not: the next one becomes 3, after the
// last one passed, and tutorial 1 is given a 6 on the way.
INSTANTIATE_TEST_SUITE_P(Ranks, TutorialResume, ::testing::Values(
	ResumeCase{"two passed", {4, 4, 0, 0, 0}, 0, false, 2, {4, 4, 0, 0, 0}, true, false},
	ResumeCase{"one left behind", {4, 0, 5, 0, 0}, 0, false, 3, {4, 6, 5, 0, 0}, true, false},
	ResumeCase{"already running it", {4, 4, 0, 0, 0}, 0, true, 2, {4, 4, 0, 0, 0}, false, false},
	ResumeCase{"every one passed", {4, 4, 4, 4, 6}, 1, false, 5, {4, 4, 4, 4, 6}, false, true}));

TEST_F(TutorialStart, TheFadeOpensTheTutorialsIntroAtBlack)
{
	SetRanks({4, 0, 0, 0, 0});
	// Set so that the check for 0 below proves that opening the intro clears it.
	g_missionState.bFromPlay = 1;
	g_bResumeTutorial = true;
	TutorialStart_Step(g_game);
	ASSERT_TRUE(FadeStarted());

	// Bounded, so that a fade that never ends fails the expectation below instead of hanging the
	// run.
	for (int n = 0; n < 60 && pManager->pfnFadeOut != nullptr; ++n)
		Steps(1);

	EXPECT_EQ(pManager->pfnFadeOut, nullptr) << "the fade reached black";
	EXPECT_EQ(g_missionState.nMission, 1);
	EXPECT_EQ(g_missionState.bFromTutorial, 1);
	EXPECT_EQ(g_missionState.bFromPlay, 0);
	EXPECT_EQ(g_eGameMode, eGameModeMenus);
	EXPECT_EQ(g_eGameType, eGameTypeMission) << "the intro is prepared";
}

TEST_F(TutorialStart, ThePlayStepSkipsItWhileThePromptIsInQuestion)
{
	// The prompt counts as not yet looked at only with fresh frame times. They are reset at the
	// end too, so that the next test doesn't inherit the mark.
	g_vlServerStatus = VlServerStatus();
	g_gameFrameTimes = GameFrameTimes();
	g_game.nServerLoginState = 0;
	g_bGoIntoTutorialWhenCameraSettles = true;

	ASSERT_TRUE(g_game.StepAfterBoardControl(0.0f));
	EXPECT_TRUE(g_gameFrameTimes.bVlServerPromptFirstRun) << "the prompt was looked at";
	EXPECT_TRUE(g_bGoIntoTutorialWhenCameraSettles) << "not in the same step";

	g_game.StepAfterBoardControl(0.0f);
	EXPECT_FALSE(g_bGoIntoTutorialWhenCameraSettles);
	EXPECT_EQ(g_eGameMode, eGameModeMenus);
	g_gameFrameTimes = GameFrameTimes();
}

}   // namespace
