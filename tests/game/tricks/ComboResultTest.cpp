/*
 * Follows a combo through Game::UpdateTrickResult at the end of a detector step. While the combo
 * runs, the call refreshes its HUD message; once it has ended, the call scores it or drops it,
 * updates the flow line, may queue a high score, and clears the trick buffer. Most tests build a
 * combo with Combo, pass a result of 1 for landed, 0 for going on or -1 for lost, and read the
 * globals afterwards. Listeners installed by Reset record messages, combo-end events, raises and
 * judged scores. Reset also sets the ticks and the board state from which the expected values are
 * worked out.
 */
#include "board/ComboState.h"
#include "board/HeldTricks.h"
#include "board/RecentTricks.h"
#include "board/TrickPath.h"
#include "board/TrickState.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameStep.h"
#include "game/frame/OptionsFile.h"
#include "game/hud/Hud.h"
#include "game/hud/Notifications.h"
#include "game/progress/Stats.h"
#include "game/replay/Replay.h"
#include "game/tricks/AchievementState.h"
#include "game/tricks/Achievements.h"
#include "game/tricks/TrickFlow.h"
#include "media/LocalisationManager.h"
#include "platform/Folders.h"
#include "support/TempFolders.h"
#include "support/TestBuild.h"
#include "world/WorldInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
std::vector<std::wstring> s_messages;
std::vector<uint8_t> s_comboEnds;
std::vector<AchievementType> s_achievedTypes;
std::vector<float> s_achievedProgress;
float s_fTrickMasterProgress = 0.0f;
int s_nJudged = 0;

void RecordMessage(const wchar_t* szText, int, void*)
{
	s_messages.emplace_back(szText);
}

void RecordEvent(uint64_t nEvent, void*)
{
	const uint8_t nCode = ReplayEvent_Code(nEvent);
	// Other replay events are dropped, so tests can compare the whole list with a single landed or
	// lost code.
	if (nCode == k_nReplayComboLanded || nCode == k_nReplayComboLost)
		s_comboEnds.push_back(nCode);
}

void RecordAchieved(AchievementType eType, float fProgress)
{
	s_achievedTypes.push_back(eType);
	s_achievedProgress.push_back(fProgress);
	if (eType == eAchievementTrickMaster)
		s_fTrickMasterProgress = fProgress;
}

float ReadProgress(AchievementType eType)
{
	// The trick master rises step by step and needs its last value back; the other types read as
	// 0, as if never raised.
	return eType == eAchievementTrickMaster ? s_fTrickMasterProgress : 0.0f;
}

void Judge(Game::QueuedHighScoreAndReplay&)
{
	// Counts the entry and does nothing else with it, so a test can tell how many queued scores
	// were handed over.
	++s_nJudged;
}

std::wstring WideText(int32_t nId)
{
	return g_localisationManager.GetText(nId).GetChars();
}

// The end of a detector step in free-skate play with the board safely on four wheels, the
// English texts loaded, and the HUD, the replay events and the achievements recorded.
class ComboResult : public ::testing::Test
{
protected:
	void SetUp() override
	{
		Folders_Set(folders.sDocuments.c_str(), folders.sCaches.c_str(), TestBuild_BinaryDir());
		g_localisationManager.SetFileName(LocalisationManager::eLanguageEnglish, "text/english.bin");
		g_localisationManager.SetLanguage(LocalisationManager::eLanguageEnglish);
		// Done here and not in Reset, so statistics carry over from one row of a table to the next
		// within a test.
		g_stats.Initialise();
		Reset();
	}

	void Reset()
	{
		TrickState_Reset();
		TrickFlow_Reset();
		g_slsScoring = StreetLeagueScoring();
		g_comboStatics = ComboStatics();
		g_achievementState = AchievementState();
		g_notificationFlow = FlowNotification();
		g_bNotificationsEnabled = false;
		g_eTrickStart = 0;
		g_bLandingPending = false;
		g_bTrickWasSlowMo = false;
		g_nScore = 0;
		g_fReadySetGoTime = 0.0f;
		g_eGameMode = eGameModePlay;
		g_eGameType = eGameTypeFreeSkate;
		// Park 0 ties a landed combo to its tutorials, so the tests stay away from it unless they
		// are about those.
		g_eCurrentWorld = 3;
		g_bTutorialCompleteThisRun = false;
		g_nNextTutorial = 0;
		g_bCheatGlitches = false;
		// Four wheels, all four bits of the mask, no collision and no crash together make the
		// board count as safely down. Tests take away one of these to get the other case.
		g_nNumWheelsOnGround = 4;
		g_nWhichWheelsOnGround = 0xf;
		g_bCollisionOccured = false;
		g_game.bCrashed = 0;
		// With this option off no score is queued, so it has to be on for the queue tests.
		g_game.bCrashCam = 1;
		// Floor 500, run start 1000 and now 2000 lie far apart, so an expected tick shows which of
		// them it was worked out from.
		g_game.nPlayTick = 2000;
		g_game.nRunStartTick = 1000;
		g_game.nReplayFloorTick = 500;
		g_game.nQueuedHighScores = 0;
		g_game.nQueuedHighScoreFirst = 0;
		g_game.nQueuedHighScoreCapacity = Game::k_nQueuedHighScoreCapacity;
		g_hud = Hud();
		s_messages.clear();
		s_comboEnds.clear();
		s_achievedTypes.clear();
		s_achievedProgress.clear();
		s_fTrickMasterProgress = 0.0f;
		s_nJudged = 0;
		Hud_SetMessageListener(RecordMessage, nullptr);
		Replay_SetEventListener(RecordEvent, nullptr);
		g_pfnAchievementAchieved = RecordAchieved;
		g_pfnAchievementProgress = ReadProgress;
		Game::s_pfnProcessQueuedHighScore = Judge;
	}

	void TearDown() override
	{
		Hud_SetMessageListener(nullptr, nullptr);
		Replay_SetEventListener(nullptr, nullptr);
		g_pfnAchievementAchieved = Achievement_Raise;
		g_pfnAchievementProgress = Achievement_ProgressFromStats;
		Game::s_pfnProcessQueuedHighScore = nullptr;
		// Entries left here could otherwise be judged during a later test.
		g_game.nQueuedHighScores = 0;
		g_eGameMode = eGameModeStartUp;
		TrickState_Reset();
		// A landed combo leaves the flow line running; a later respawn would queue its score.
		TrickFlow_Reset();
		// Street League scoring left on would change how a later test's grinds score.
		g_slsScoring = StreetLeagueScoring();
	}

	// A combo of one trick worth nScore, with enough trick time to end.
	static void Combo(int32_t nScore, int32_t nTrick = 20)
	{
		g_nCurrentTrickScore = nScore;
		// Adds to the buffer as it stands. Tests that call this repeatedly rely on the finished
		// combo having emptied it.
		Combo_AppendTrick(nTrick, VL::Vec3());
		s_nTrickTime = 30;
		g_eTrickStart = 1;
	}

	TempFolders folders;
};
}   // namespace

TEST_F(ComboResult, RunningMessage)
{
	// The expected texts below spell out "Score", so this stops the test early if text 252 says
	// something else.
	ASSERT_EQ(WideText(252), L"Score");
	struct Case { const char* szName; int32_t nResult; bool bStreetLeague; int32_t nScore; std::wstring sText; };
	// The landed text is split before 150 because a hex escape takes in the hex digits that follow
	// it, so joined up the digits would become part of the escape. In street league, 100 points
	// show as 2.3.
	const Case cases[] = {
		{"goes on", 0, false, 150, L"Score: 150"},
		{"goes on in street league", 0, true, 100, L"Score: 2.3"},
		{"landed", 1, false, 150, std::wstring(L"Score: ") + L"\x01\xFF\x80\xFF\x80" + L"150\x02"},
		{"lost", -1, false, 150, std::wstring(L"\x01\xFF\x80\x80\xFF") + WideText(265) + L"\x02"},
	};
	for (const Case& c : cases)
	{
		Reset();
		g_slsScoring.bEnabled = c.bStreetLeague;
		Combo(c.nScore);
		g_game.bCrashed = c.nResult < 0;
		g_game.UpdateTrickResult(c.nResult, 0);
		ASSERT_EQ(s_messages.size(), 1u) << c.szName;
		EXPECT_EQ(s_messages[0], c.sText) << c.szName;
	}
}

TEST_F(ComboResult, LaterChangesReplaceTheNewestMessageOfTheCombo)
{
	// The combo remembers its message by group number. Both are 4 here, so the message at the end
	// of the list belongs to this combo.
	g_comboStatics.nMessageRef = 4;
	g_hud.nMessageCount = 1;
	g_hud.messages[0].nGroup = 4;
	Combo(150);
	g_eTrickStart = 1;
	g_game.UpdateTrickResult(0, 100);
	// The text is rewritten in place, so the listener hears of no new message.
	EXPECT_TRUE(s_messages.empty());
	EXPECT_EQ(std::wstring(g_hud.messages[0].szText), L"Score: 150");
	// Not the combo's message: left alone.
	g_hud.messages[0].nGroup = 5;
	// Had the message still been the combo's, it would now read 200. The old 150 shows that the
	// group number was checked.
	g_nCurrentTrickScore = 200;
	g_game.UpdateTrickResult(0, 150);
	EXPECT_EQ(std::wstring(g_hud.messages[0].szText), L"Score: 150");
}

TEST_F(ComboResult, FailedComboWithoutScoreShowsNothing)
{
	// Trick time is set by hand instead of through Combo, so the combo fails with no score and no
	// tricks. Nothing is shown and no loss is recorded, yet the replay floor still moves up to the
	// current tick and the rewind guard is set.
	s_nTrickTime = 30;
	g_eTrickStart = 1;
	g_game.bCrashed = 1;
	g_nNumWheelsOnGround = 0;   // the bail left it in the air: not yet safely down
	g_game.UpdateTrickResult(0, 0);
	EXPECT_TRUE(s_messages.empty());
	EXPECT_TRUE(s_comboEnds.empty());
	EXPECT_TRUE(g_bRewindIsExitingCancelTricksUntilWeAreSafelyOnGround);
	EXPECT_EQ(g_game.nReplayFloorTick, 2000);
	EXPECT_EQ(s_nTrickTime, 0);
}

TEST_F(ComboResult, LandedComboScoresQueuesAndEndsOnce)
{
	struct Case { int32_t nFloor; int32_t nStart; };
	// A replay starts 120 ticks before the run, 1000 - 120 = 880, but not before the tick after
	// the floor: with the floor at 950 it starts at 951.
	for (const Case& c : {Case{500, 880}, Case{950, 951}})
	{
		Reset();
		g_game.nReplayFloorTick = c.nFloor;
		Combo(150);
		g_game.UpdateTrickResult(1, 150);
		EXPECT_EQ(g_nScore, 150);
		EXPECT_EQ(s_comboEnds, std::vector<uint8_t>{k_nReplayComboLanded});
		ASSERT_EQ(g_game.nQueuedHighScores, 1);
		const Game::QueuedHighScoreAndReplay& entry = g_game.pQueuedHighScores[0];
		EXPECT_EQ(entry.nScore, 150);
		// A queued score falls due 60 ticks after the landing at 2000.
		EXPECT_EQ(entry.nDueTick, 2060);
		EXPECT_EQ(entry.eLeaderboard, 0);
		EXPECT_EQ(entry.nMultiplier, 1);
		EXPECT_EQ(entry.nStartTick, c.nStart) << c.nFloor;
		EXPECT_EQ(g_nCurrentTrickScore, 0);
		EXPECT_EQ(g_nTrickBufferSize, 0);
		EXPECT_EQ(g_eTrickStart, 0);
		EXPECT_EQ(g_game.nRunStartTick, 2000);
		EXPECT_EQ(g_game.nReplayFloorTick, 2000);
		EXPECT_EQ(s_nJudged, 0) << "safe on the ground: left to its due tick";
		// The flow run began with this line.
		EXPECT_EQ(g_trickFlow.bActive, 1);
		EXPECT_EQ(g_trickFlow.nFlowScore, 150);
		EXPECT_EQ(g_trickFlow.nComboCount, 1);
	}
}

TEST_F(ComboResult, NothingIsQueuedWhenScoresAreNotKept)
{
	struct Case { const char* szName; uint8_t bCrashCam; bool bGlitches; int32_t nQueued; int32_t nScore; };
	// One reason per row. The full ring stays at its capacity, so a new score does not push out an
	// older one. The score itself is still added in the first three rows.
	for (const Case& c : {Case{"crash option off", 0, false, 0, 150}, Case{"glitches", 1, true, 0, 150},
			 Case{"ring full", 1, false, Game::k_nQueuedHighScoreCapacity, 150}, Case{"no score", 1, false, 0, 0}})
	{
		Reset();
		g_game.bCrashCam = c.bCrashCam;
		g_bCheatGlitches = c.bGlitches;
		g_game.nQueuedHighScores = c.nQueued;
		// Starting at 5 tells a streak that was raised to 6 from one that was reset or left alone.
		g_achievementState.nKickflipStreak = 5;
		Combo(c.nScore, 0);
		g_game.UpdateTrickResult(1, c.nScore);
		EXPECT_EQ(g_game.nQueuedHighScores, c.nQueued) << c.szName;
		// The success effects ran all the same: a lone kickflip adds to the streak.
		EXPECT_EQ(g_achievementState.nKickflipStreak, 6) << c.szName;
		// TearDown does not touch this flag, and left on it would keep later landings from being
		// queued.
		g_bCheatGlitches = false;
	}
}

TEST_F(ComboResult, QueuedScoresAreJudgedAtOnceWhenTheBoardIsNotSafelyDown)
{
	struct Case { const char* szName; int32_t nResult; int32_t eTrickStart; int nWheels; int32_t nGrind; int nJudged; };
	// Three entries wait in the queue. A trick under way, no wheels down or a grind is each enough
	// to have all three judged in one call.
	const Case cases[] = {
		{"a trick under way", 0, 1, 4, 0, 3},
		{"in the air", 0, 0, 0, 0, 3},
		{"grinding", 0, 0, 4, 5, 3},
		{"safe on the ground", 0, 0, 4, 0, 0},
	};
	for (const Case& c : cases)
	{
		Reset();
		for (int i = 0; i < 3; ++i)
			g_game.QueueHighScore(Game::QueuedHighScoreAndReplay());
		g_eTrickStart = c.eTrickStart;
		g_nNumWheelsOnGround = c.nWheels;
		g_grindState.eGrind = c.nGrind;
		g_game.nRunStartTick = 10;
		g_game.UpdateTrickResult(c.nResult, 0);
		EXPECT_EQ(s_nJudged, c.nJudged) << c.szName;
		EXPECT_EQ(g_game.nQueuedHighScores, 3 - c.nJudged) << c.szName;
		// Only the safe row moves the run start to the current tick; while the board is busy the
		// run goes on from 10.
		EXPECT_EQ(g_game.nRunStartTick, c.nJudged ? 10 : 2000) << c.szName;
		// Put back by hand, so the grind of one row does not reach the next row or a later test.
		g_grindState = GrindState();
	}
}

TEST_F(ComboResult, NewTricksAreMarkedAndTheTrickMasterRisesInFifths)
{
	struct Step { int nDistinct; float fProgress; };
	// A negative value means that nothing is raised. A fifth is 6 of 30 tricks, but the third step
	// comes at 19 and not at 18, so the rows for 18 and 19 fix the exact point where it happens.
	const Step expected[] = {{5, -1.0f}, {6, 0.2f}, {12, 0.4f}, {18, -1.0f}, {19, 0.6f}, {24, 0.8f}, {30, 1.0f}};
	int nLanded = 0;
	for (const Step& step : expected)
	{
		while (nLanded < step.nDistinct)
		{
			// Cleared before each landing, so the checks after the loop see the raises of the last
			// trick alone. The sixth distinct trick, for example, is number 105.
			s_achievedTypes.clear();
			s_achievedProgress.clear();
			Combo(10, 100 + nLanded);
			g_game.UpdateTrickResult(1, 10);
			++nLanded;
		}
		EXPECT_EQ(g_stats.abTrickLanded[100 + nLanded - 1], 1);
		const int32_t nAchieved = int32_t(std::count(s_achievedTypes.begin(), s_achievedTypes.end(), eAchievementTrickMaster));
		if (step.fProgress < 0.0f)
			EXPECT_EQ(nAchieved, 0) << step.nDistinct;
		else
		{
			ASSERT_EQ(nAchieved, 1) << step.nDistinct;
			EXPECT_FLOAT_EQ(s_fTrickMasterProgress, step.fProgress) << step.nDistinct;
		}
	}
	// Every new trick saved once, with the revision counting up; a known one saves nothing.
	const int32_t nRevision = g_stats.nRevision;
	EXPECT_EQ(nRevision, 30);
	// Trick 100 was the first one landed above, so it is already marked and causes no save.
	Combo(10, 100);
	g_game.UpdateTrickResult(1, 10);
	EXPECT_EQ(g_stats.nRevision, nRevision);
}

TEST_F(ComboResult, FlowLineStateFromTheCombo)
{
	// Grind, trick, grind 30 away: one transfer from line state 0.
	g_nCurrentTrickScore = 100;
	// The entries are written straight into the buffer because Combo adds one trick at the origin,
	// and this needs grinds and a distance. Odd codes are grinds: 3 is kind 1 and 5 is kind 2,
	// with trick 0 between them.
	TrickBufferElement entries[3];
	entries[0].nCode = 3;
	entries[1].nCode = 0;
	entries[2].nCode = 5;
	entries[2].v3Position = VL::Vec3(30.0f, 0.0f, 0.0f);
	for (const TrickBufferElement& e : entries)
		g_pCurrentTrickBuffer[g_nTrickBufferSize++] = e;
	s_nTrickTime = 30;
	g_game.UpdateTrickResult(1, 100);
	EXPECT_FLOAT_EQ(g_trickFlow.fMultiplier, 2.0f);
	EXPECT_EQ(g_trickFlow.nLineState, 2);
}

TEST_F(ComboResult, StreetLeagueKeepsTheBestFourLines)
{
	g_slsScoring.bEnabled = 1;
	// The 50 comes last and is below the four lines already kept, so it changes neither the count
	// nor the total. The 14906 is on the street league scale; the plain sum of the best four would
	// be 1000.
	for (int32_t nLine : {100, 400, 300, 200, 50})
	{
		Combo(nLine);
		g_game.UpdateTrickResult(1, nLine);
	}
	EXPECT_EQ(g_nScore, 14906);
	EXPECT_EQ(g_slsScoring.nLines, 4);
}

TEST_F(ComboResult, RewindGuard)
{
	g_bRewindIsExitingCancelTricksUntilWeAreSafelyOnGround = true;
	// The landing is worth 150 but counts nothing while the guard is set. With the board on four
	// wheels, the same call then clears the guard.
	Combo(150);
	g_game.UpdateTrickResult(1, 150);
	EXPECT_EQ(g_nScore, 0);
	EXPECT_EQ(g_trickFlow.bActive, 0);
	EXPECT_EQ(g_trickFlow.nFlowScore, 0);
	EXPECT_FALSE(g_bRewindIsExitingCancelTricksUntilWeAreSafelyOnGround);

	// A failed combo with trick time sets it, and the next safe step on the ground clears it.
	Combo(150);
	// The wheels have to be off the ground here, because a call with the board safely down ends
	// with the guard cleared, as above.
	g_nNumWheelsOnGround = 0;
	g_game.bCrashed = 1;
	g_game.UpdateTrickResult(0, 150);
	EXPECT_TRUE(g_bRewindIsExitingCancelTricksUntilWeAreSafelyOnGround);
	g_game.bCrashed = 0;
	g_nNumWheelsOnGround = 4;
	g_game.UpdateTrickResult(0, 0);
	EXPECT_FALSE(g_bRewindIsExitingCancelTricksUntilWeAreSafelyOnGround);
}

TEST_F(ComboResult, FailedComboDropsEverything)
{
	TrickFlow_Reset();
	// Each piece of state gets a value other than its cleared one, so the checks below can tell
	// that it was dropped.
	g_trickFlow.bActive = 1;
	g_trickFlow.nFlowScore = 500;
	g_trickPath.nState = 1;
	g_trickPath.nCount = 4;
	g_manualState.nManualSteps = 3;
	g_nInAirStuntCounter = 7;
	g_bLandingPending = true;
	g_hud.nMessageGroup = 3;
	Combo(150);
	g_game.bCrashed = 1;
	// The payout is measured as a difference, so credits held before do not matter. A flow run of
	// 500 pays 4.
	const int32_t nCredits = g_stats.nStarCredits;
	// The result passed is 0. The crash flag alone turns this into a lost combo.
	g_game.UpdateTrickResult(0, 150);
	EXPECT_EQ(g_nInAirStuntCounter, 0);
	EXPECT_EQ(g_manualState.nManualSteps, 0);
	// A cleared manual has its threshold at the constant for none, not at zero.
	EXPECT_EQ(g_manualState.nThreshold, k_nManualThresholdNone);
	EXPECT_EQ(g_trickFlow.bActive, 0);
	EXPECT_EQ(g_stats.nStarCredits - nCredits, 4) << "the flow run paid once";
	EXPECT_EQ(g_trickPath.nState, 0);
	EXPECT_EQ(g_trickPath.nCount, 0);
	EXPECT_EQ(g_nCurrentTrickScore, 0);
	EXPECT_EQ(g_nTrickBufferSize, 0);
	EXPECT_EQ(s_comboEnds, std::vector<uint8_t>{k_nReplayComboLost});
	// The group number moves on from 3, so later messages no longer belong to the lost combo.
	EXPECT_EQ(g_hud.nMessageGroup, 4);
	EXPECT_EQ(g_game.nReplayFloorTick, 2000);
	EXPECT_FALSE(g_bLandingPending);
	EXPECT_EQ(g_nScore, 0);
}

TEST_F(ComboResult, TutorialsOfTheFirstPark)
{
	struct Case { const char* szName; int32_t nNext; bool bAllPassed; int32_t anRanks[5]; bool bComplete; int32_t nQueued; };
	// The first two rows start from ranks 6, 3, 0, 0, 0. With the third tutorial next, landing
	// lifts the second one from 3 to 6; with the second next, nothing changes. Neither row queues
	// a score. Once all five hold 4 or more, as in the last row, the ranks stay as they are, the
	// tutorial counts as complete and the score is queued.
	const Case cases[] = {
		{"next is the second", 1, false, {6, 3, 0, 0, 0}, false, 0},
		{"next is the third", 2, false, {6, 6, 0, 0, 0}, false, 0},
		{"all passed", 0, true, {4, 5, 6, 4, 4}, true, 1},
	};
	// The rank arrays and loops below are written for five missions, so another number has to stop
	// the test here.
	ASSERT_EQ(g_pWorldInfo[0].nNumTutorialMissions, 5);
	for (const Case& c : cases)
	{
		Reset();
		g_eCurrentWorld = 0;
		g_nNextTutorial = c.nNext;
		// Ranks are written again for each row because Reset leaves the statistics alone.
		const int32_t anStart[5] = {6, 3, 0, 0, 0};
		for (int i = 0; i < 5; ++i)
			g_stats.aWorld[0].pMissions[i].nRank = c.bAllPassed ? c.anRanks[i] : anStart[i];
		Combo(150);
		g_game.UpdateTrickResult(1, 150);
		for (int i = 0; i < 5; ++i)
			EXPECT_EQ(g_stats.aWorld[0].pMissions[i].nRank, c.anRanks[i]) << c.szName << " " << i;
		EXPECT_EQ(g_bTutorialCompleteThisRun, c.bComplete) << c.szName;
		EXPECT_EQ(g_game.nQueuedHighScores, c.nQueued) << c.szName;
	}
}
