#include "board/ComboRules.h"
#include "board/ComboState.h"
#include "board/DynamicObjectSkateboard.h"
#include "board/HeldTricks.h"
#include "board/RecentTricks.h"
#include "board/TrickPath.h"
#include "board/TrickState.h"
#include "board/TrickTables.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameStep.h"
#include "game/frame/OptionsFile.h"
#include "game/frame/Realism.h"
#include "game/hud/Hud.h"
#include "game/hud/Notifications.h"
#include "game/progress/Stats.h"
#include "game/replay/Replay.h"
#include "game/tricks/Achievements.h"
#include "game/tricks/TrickDetector.h"
#include "game/tricks/TrickFlow.h"
#include "media/LocalisationManager.h"
#include "media/WString.h"
#include "screens/MenuActions.h"
#include "world/WorldInfo.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

namespace
{
constexpr int32_t k_nTextScore = 252;
constexpr int32_t k_nTextLineLost = 265;
constexpr int32_t k_nMessageFlags = 5;
// A landed line is judged a second later; its replay starts two seconds before the line began.
constexpr int32_t k_nDueSteps = 60;
constexpr int32_t k_nReplayLeadSteps = 120;
constexpr float k_fFlowSeconds = 30.0f;
constexpr int32_t k_nTricksForTrickMaster = 30;
constexpr int32_t k_nMessageChars = 256;

bool FreeSkating()
{
	return g_eGameMode == eGameModePlay && g_eGameType == eGameTypeFreeSkate;
}

VL::Vec3 BoardPosition()
{
	return g_pDynamicObjectSkateboard ? g_pDynamicObjectSkateboard->frame.v3Translation : VL::Vec3();
}

// Appends the escape that colours the text after it: code 1, then alpha, blue, green and red.
int32_t AppendColour(wchar_t* szText, int32_t nAt, wchar_t a, wchar_t b, wchar_t c, wchar_t d)
{
	const wchar_t anCodes[5] = {1, a, b, c, d};
	for (wchar_t nCode : anCodes)
		szText[nAt++] = nCode;
	return nAt;
}

// The running combo's message: its score, in green once landed, or the lost line in red.
void FormatComboMessage(wchar_t (&szText)[k_nMessageChars], int32_t nResult, int32_t nScore)
{
	const bool bStreetLeague = g_slsScoring.bEnabled != 0;
	const wchar_t* szScore = g_localisationManager.GetText(k_nTextScore).GetChars();
	wchar_t szNumber[32];
	if (bStreetLeague)
		kwprintf(szNumber, 32, L"%.1f", StreetLeague_LineRating(nScore));
	else
		kwprintf(szNumber, 32, L"%d", nScore);

	int32_t n = 0;
	if (nResult < 0)
	{
		n = AppendColour(szText, 0, 255, 128, 128, 255);
		kwprintf(szText + n, static_cast<unsigned long>(k_nMessageChars - n - 1), L"%ls", g_localisationManager.GetText(k_nTextLineLost).GetChars());
	}
	else if (nResult == 0)
	{
		kwprintf(szText, k_nMessageChars - 1, L"%ls: %ls", szScore, szNumber);
	}
	else
	{
		// Room is kept for the colour escape, a number and the closing code after a long label.
		kwprintf(szText, k_nMessageChars - 16, L"%ls: ", szScore);
		n = AppendColour(szText, int32_t(wcslen(szText)), 255, 128, 255, 128);
		kwprintf(szText + n, static_cast<unsigned long>(k_nMessageChars - n - 1), L"%ls", szNumber);
	}
	if (nResult != 0)
	{
		n = int32_t(std::min<size_t>(wcslen(szText), k_nMessageChars - 2));
		szText[n++] = 2;
		szText[n] = 0;
	}
}

void ShowComboMessage(int32_t nResult, int32_t nScoreBefore, int32_t nScore)
{
	if (!(nScore > nScoreBefore || (nResult != 0 && s_nTrickTime > 16)))
		return;
	wchar_t szText[k_nMessageChars];
	FormatComboMessage(szText, nResult, nScore);
	if (nScoreBefore == 0)
	{
		if (nScore != 0)
			g_comboStatics.nMessageRef = g_hud.AddMessage(szText, k_nMessageFlags, nullptr, 0.0f);
		return;
	}
	g_hud.ReplaceNewestMessageText(g_comboStatics.nMessageRef, szText);
}

// The first park's tutorials: a landed line completes every tutorial before the next one; one
// not yet reached keeps the line from counting at all. True when the line may be queued.
bool TutorialAllowsTheLine()
{
	if (g_bTutorialCompleteThisRun)
		return true;
	if (MenuActions_WalkTutorials() != k_nNoTutorialLock)
		return false;
	g_bTutorialCompleteThisRun = true;
	return true;
}

void QueueLineScore(Game& game, int32_t nScore)
{
	if (!game.bCrashCam || g_bCheatGlitches)
		return;
	Game::QueuedHighScoreAndReplay entry;
	entry.nScore = nScore;
	entry.nStartTick = std::max(game.nRunStartTick - k_nReplayLeadSteps, game.nReplayFloorTick + 1);
	entry.nDueTick = game.nPlayTick + k_nDueSteps;
	entry.eLeaderboard = eLeaderboardBestTrick;
	entry.eMode = g_realism.bRealistic;
	entry.nMultiplier = 1;
	game.QueueHighScore(entry);
}

// A new line may start while the flow notice shows nothing, or at any time while it is hidden.
bool FlowNoticeAllowsALine()
{
	return g_bNotificationsEnabled || g_notificationFlow.nState == 0;
}

// Starts a flow run with the line just landed: its path's key points stay.
bool StartFlowRun(int32_t nPathState)
{
	if (g_trickFlow.bActive || !FreeSkating() || !FlowNoticeAllowsALine())
		return false;
	const int32_t nKeys = std::clamp(g_trickPath.nKeyCount, 0, TrickPath::k_nKeyPoints);
	TrickPath::Point keyPoints[TrickPath::k_nKeyPoints];
	for (int32_t i = 0; i < nKeys; ++i)
		keyPoints[i] = g_trickPath.keyPoints[i];
	TrickFlow_Reset();
	if ((nPathState == 1 || nPathState == 2) && nKeys > 0)
	{
		for (int32_t i = 0; i < nKeys; ++i)
			Tricks_AddPathPoint(keyPoints[i].v3Position, keyPoints[i].eType);
		if (nPathState == 1)
			Tricks_AddPathPoint(BoardPosition(), TrickPath::eNodeTrickClose);
	}
	g_trickFlow.bActive = 1;
	return true;
}

// Marks the combo's tricks and grinds the player had never landed; true when there was one.
bool MarkNewTricks(bool bRemember)
{
	bool bNew = false;
	for (int32_t i = 0; i < g_nTrickBufferSize && i < k_nCurrentTrickBufferSize; ++i)
	{
		const TrickBufferElement& entry = g_pCurrentTrickBuffer[i];
		if (bRemember)
			Tricks_AddTrickToRecentBuffer(entry);
		const uint32_t nId = entry.nCode >> 1;
		uint8_t* pbLanded = nullptr;
		if ((entry.nCode & 1) == 0 && nId < uint32_t(Stats::k_nNumTricks))
			pbLanded = &g_stats.abTrickLanded[nId];
		else if ((entry.nCode & 1) != 0 && nId >= 1 && nId < uint32_t(Stats::k_nNumGrinds))
			pbLanded = &g_stats.abGrindLanded[nId];
		if (pbLanded && *pbLanded == 0)
		{
			*pbLanded = 1;
			bNew = true;
		}
	}
	return bNew;
}

void RaiseTrickMaster()
{
	const int32_t nLanded = Stats::CountTricksAndGrinds();
	if (nLanded >= k_nTricksForTrickMaster)
		Achievement_Achieved(eAchievementTrickMaster, 1.0f);
	else if (float(nLanded) * 0.033333335f > Achievement_GetProgress(eAchievementTrickMaster) + 0.2f)
		Achievement_Achieved(eAchievementTrickMaster, std::floor(float(nLanded) * 0.16666667f) * 0.2f);
	g_stats.SaveToNextRevision();
}

void CreditLine(int32_t nScore, int32_t nPathState)
{
	const bool bFlowStarted = StartFlowRun(nPathState);
	if (MarkNewTricks(bFlowStarted))
		RaiseTrickMaster();
	TrickFlow_ApplyLine(g_trickFlow, Combo_Walk(g_pCurrentTrickBuffer, std::min(g_nTrickBufferSize, k_nCurrentTrickBufferSize)));

	if (g_slsScoring.bEnabled)
	{
		g_nScore = StreetLeague_AddLine(g_slsScoring, nScore);
		return;
	}
	if (nScore > 0 && FreeSkating())
	{
		bool bFlow = g_trickFlow.bActive != 0;
		if (!bFlow && FlowNoticeAllowsALine())
		{
			TrickFlow_Reset();
			g_trickFlow.bActive = 1;
			bFlow = true;
		}
		if (bFlow)
		{
			++g_trickFlow.nComboCount;
			g_trickFlow.nFlowScore += nScore;
			g_trickFlow.fStallTime = 0.0f;
		}
	}
	g_nScore += nScore;
}
}   // namespace

void Game::UpdateTrickResult(int nResult, int nScoreBefore)
{
	const bool bBoardDown = g_nNumWheelsOnGround > 0 || g_bCollisionOccured;
	const bool bGrinding = g_grindState.eGrind != 0;
	int32_t nCorrected = Manual_CorrectResult(nResult, bBoardDown, bGrinding);
	if (bCrashed)
		nCorrected = -1;

	ShowComboMessage(nCorrected, nScoreBefore, g_nCurrentTrickScore);

	if (nCorrected == -1)
	{
		g_nInAirStuntCounter = 0;
		Manual_Clear(false);
		TrickFlow_Finish(false);
		if (FreeSkating())
		{
			g_trickPath.nLast = 0;
			g_trickPath.nCount = 0;
			g_trickPath.nKeyCount = 0;
			g_trickPath.nState = 0;
		}
		if (g_nCurrentTrickScore != 0)
		{
			if (g_trickFlow.fFlowTime >= k_fFlowSeconds)
				TrickFlow_Finish(false);
			g_nCurrentTrickScore = 0;
			g_nTrickBufferSize = 0;
			g_bRewindIsExitingCancelTricksUntilWeAreSafelyOnGround = false;
			Replay::AddComboEnd(k_nReplayComboLost);
		}
		g_hud.NewMessageGroup();
		if (s_nTrickTime > 0)
			g_bRewindIsExitingCancelTricksUntilWeAreSafelyOnGround = true;
		LandedTrickLog_Drop();
	}
	else if (nCorrected == 1)
	{
		const int32_t nScore = g_nCurrentTrickScore;
		if (nScore > 0 && TutorialAllowsTheLine())
			QueueLineScore(*this, nScore);
		OnTrickSucceeded();
		Manual_Clear(false);
		g_nInAirStuntCounter = 0;
		Tricks_AddPathPoint(BoardPosition(), TrickPath::eNodeTrickClose);
		const int32_t nPathState = g_trickPath.nState;
		if (!g_bRewindIsExitingCancelTricksUntilWeAreSafelyOnGround)
			CreditLine(nScore, nPathState);

		g_bRewindIsExitingCancelTricksUntilWeAreSafelyOnGround = false;
		g_trickFlow.nComboScore = 0;
		g_nTrickBufferSize = 0;
		g_nCurrentTrickScore = 0;
		if (g_trickFlow.fFlowTime >= k_fFlowSeconds)
			TrickFlow_Finish(false);
		Replay::AddComboEnd(k_nReplayComboLanded);
		g_hud.NewMessageGroup();
		LandedTrickLog_Land();
	}
	if (nCorrected != 0)
	{
		s_nTrickTime = 0;
		g_eTrickStart = 0;
		g_bTrickWasSlowMo = false;
		nReplayFloorTick = nPlayTick;
		g_bLandingPending = false;
		nRunStartTick = nPlayTick;
	}

	// A new trick, a flight or a grind judges every queued score at once; safely down, the next
	// line's replay starts here.
	const bool bFlying = g_nNumWheelsOnGround == 0 && !g_bCollisionOccured;
	if ((nCorrected == 0 && g_eTrickStart != 0) || bFlying || bGrinding)
		FlushQueuedHighScores();
	else
	{
		g_bRewindIsExitingCancelTricksUntilWeAreSafelyOnGround = false;
		nRunStartTick = nPlayTick;
	}
}
