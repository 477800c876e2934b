/*
 * Builds the pause menu from the current state of the game and handles the clicks on its rows. The
 * constructor adds the rows for the running game type first, then the common ones, and lastly lets
 * the tutorial lock override the leaderboards and challenges rows. Dimming is only a look: the
 * click handlers test the conditions themselves and then open a screen, show a message or ask a
 * question. The scroll offset is static, so it survives from one opening of the menu to the next.
 */
#include "screens/UiFormMain.h"

#include "game/frame/Game.h"
#include "game/frame/GameStep.h"
#include "game/frame/OptionsFile.h"
#include "game/frame/Realism.h"
#include "game/hud/Tips.h"
#include "game/missions/GameChallenge.h"
#include "game/missions/MissionState.h"
#include "game/progress/Stats.h"
#include "game/replay/Replay.h"
#include "game/sound/GameSounds.h"
#include "game/tricks/TrickFlow.h"
#include "media/LocalisationManager.h"
#include "online/ChallengeInfo.h"
#include "online/UserAccounts.h"
#include "online/VlServer.h"
#include "online/VlServerRequests.h"
#include "screens/MenuActions.h"
#include "screens/ScreenFactories.h"
#include "screens/ScreenText.h"
#include "screens/UiFormPopupMessage.h"
#include "screens/UiFormPopupYesOrNo.h"
#include "screens/UiManager.h"
#include "screens/online/UiFormLeaderboardList.h"
#include "screens/online/UiFormServerFirstLogin.h"
#include "ui/UiControlPanel.h"
#include "world/WorldInfo.h"

namespace
{
// Text ids of this menu. The restart caption 302 is shared by two game types with different
// descriptions: 303 for a challenge and 306 for a mission.
enum MainMenuText : int
{
	eTextSkipTutorialsQuestion = 290,
	eTextChallengesRefused = 291,
	eTextChallengesNeedLogin = 292,
	eTextMissionsRefused = 293,
	eTextReplayInMission = 294,
	eTextNoReplay = 295,
	eTextLeaderboardsQuestion = 298,
	eTextTitle = 300,
	eTextResume = 301,
	eTextRestart = 302,
	eTextRestartChallengeInfo = 303,
	eTextRestartMissionInfo = 306,
	eTextCancelChallenge = 304,
	eTextCancelChallengeInfo = 305,
	eTextCancelMission = 307,
	eTextCancelMissionInfo = 308,
	eTextSkipTutorials = 309,
	eTextSkipTutorialsInfo = 310,
	eTextMissions = 311,
	eTextMissionsInfo = 312,
	eTextChallenges = 313,
	eTextChallengesInfo = 314,
	eTextSkateparks = 315,
	eTextSkateparksInfo = 316,
	eTextLockedByTutorials = 317,
	eTextCustomise = 318,
	eTextCustomiseInfo = 319,
	eTextAchievements = 322,
	eTextAchievementsInfo = 323,
	eTextNews = 324,
	eTextNewsInfo = 325,
	eTextHelpAndOptions = 326,
	eTextHelpAndOptionsInfo = 327,
	eTextTrickBook = 328,
	eTextTrickBookInfo = 329,
	eTextGapBook = 330,
	eTextGapBookInfo = 331,
	eTextAccount = 332,
	eTextAccountInfo = 333,
	eTextLeaderboards = 334,
	eTextLeaderboardsInfo = 335,
	eTextReplay = 336,
	eTextReplayInfo = 337,
	eTextWatchVideos = 338,
	eTextWatchVideosInfo = 339,
};

// This menu's messages are a little larger than the toolkit's own (0.65).
constexpr float k_fMessageScale = 0.7f;
constexpr float k_fDimmed = 0.5f;
constexpr int k_nBottomButtonWidth = 295;

// The message popup on top of the menu at once, with this menu's text scale.
void ShowMessage(int nTextId, void (*pfnOnDone)(void*))
{
	// When no popup can open, the popup's static fields are left untouched and pfnOnDone is
	// dropped.
	if (g_pUiManager == nullptr || !g_pUiManager->CanOpenPopup())
		return;
	// The factory takes no arguments, so the message, callback and scale travel in these static
	// fields and have to be set before OpenPopup.
	UiFormPopupMessage::s_strMessage = Text(nTextId);
	UiFormPopupMessage::s_pfnOnComplete = pfnOnDone;
	UiFormPopupMessage::s_pUserData = nullptr;
	UiFormPopupMessage::s_fFontScale = k_fMessageScale;
	g_pUiManager->OpenPopup(&FormFactory_PopupMessage);
}

void TransitionTo(UiFormFactory* pFactory, void (*pfnOnDone)(), bool bFade)
{
	// Without a manager the request is dropped along with its callback, so pfnOnDone does not run.
	if (g_pUiManagerBase)
		g_pUiManagerBase->TransitionToForm(pFactory, pfnOnDone, bFade);
}

// Glitches and crash off keep scores away from the leaderboards; realistic mode does not.
bool AreLeaderboardsRefused()
{
	// bCrashCam holds the crash option: zero means that crash is off.
	return g_bCheatGlitches || !g_game.bCrashCam;
}

void Dim(UiFormZembra::ButtonWidthDescription& row)
{
	row.button.SetAlpha(k_fDimmed);
	UiFormZembra::SetControlAlpha(row.description, k_fDimmed);
}

// A tutorial of the current park runs while one of them is still to pass.
bool IsTutorialRunning()
{
	// The world index is used on two arrays below, so a value outside the known worlds is turned
	// away first.
	if (g_eCurrentWorld < 0 || g_eCurrentWorld >= k_nNumWorlds)
		return false;
	const WorldInfo& park = g_pWorldInfo[g_eCurrentWorld];
	const Stats::MissionRecord* pMissions = g_stats.aWorld[g_eCurrentWorld].pMissions;
	// The smaller count is used, so the loop stays within the missions the park lists: 6 tutorials
	// in a park of 4 missions count as 4.
	const int nTutorials = park.nNumTutorialMissions < park.nNumMissions ? park.nNumTutorialMissions : park.nNumMissions;
	if (nTutorials <= 0 || pMissions == nullptr || g_missionState.nMission >= nTutorials)
		return false;
	// All the tutorials are checked and not just the running one: replaying mission 0 after
	// passing it still counts as a running tutorial while mission 2 is not passed.
	for (int i = 0; i < nTutorials; ++i)
	{
		if (pMissions[i].nRank < k_nTutorialPassedRank)
			return true;
	}
	return false;
}

bool HasReplayToEdit()
{
	return g_game.pReplay != nullptr && g_buffer.nFrames >= 1 && g_eGameType != eGameTypeMission;
}

int CountAccountsInUse()
{
	// A user id of -1 marks a slot without an account.
	int nInUse = 0;
	for (const UserAccountDetails& account : g_pAccountDetails)
		nInUse += account.nUserId != -1 ? 1 : 0;
	return nInUse;
}

void OpenLeaderboardList()
{
	// Game types 0 to 3 are kept as they are and higher ones become -1, so type 2 stays 2 and type
	// 5 gives -1.
	UiFormLeaderboardList::s_nPreviousGameType = g_eGameType >= 4 ? -1 : int32_t(g_eGameType);
	TransitionTo(&FormFactory_LeaderboardList, nullptr, false);
}
}

float UiFormMain::s_fMenuScrollPosition = 0.0f;
bool UiFormMain::s_bRefreshSC = false;

UiFormFactory FormFactory_Main = {[]() -> UiForm* { return new UiFormMain; }};

UiFormMain::UiFormMain() : UiFormZembra(&FormFactory_Main, false)
{
	SetTitle(Text(eTextTitle));
	AddBackButton(OnPlayResumeClicked);
	AddBottomLeftButton(Text(eTextResume), OnPlayResumeClicked, k_nBottomButtonWidth);
	AddStarCreditButton();
	pOpenSound = g_pSoundForwardPage;
	pCloseSound = g_pSoundBack;
	AddPanel();

	AddRowsOfTheRunningGame();
	// In a challenge this row is not added. The later calls that dim it still act on the member,
	// which is then simply not on the panel.
	if (g_eGameType != eGameTypeChallenge)
	{
		AddTextButtonWithDefaultStyle(challenges, Text(eTextChallenges), OnChallengesClicked, Text(eTextChallengesInfo));
		if (AreMissionsRefused())
			Dim(challenges);
	}
	AddTextButtonWithDefaultStyle(skateparks, Text(eTextSkateparks), &FormFactory_Skateparks, Text(eTextSkateparksInfo));
	AddTextButtonWithDefaultStyle(customise, Text(eTextCustomise), &FormFactory_Customise, Text(eTextCustomiseInfo));
	AddTextButtonWithDefaultStyle(
		achievements, Text(eTextAchievements), &FormFactory_Achievements, Text(eTextAchievementsInfo));
	AddTextButtonWithDefaultStyle(news, Text(eTextNews), &FormFactory_News, Text(eTextNewsInfo));
	AddTextButtonWithDefaultStyle(
		helpAndOptions, Text(eTextHelpAndOptions), &FormFactory_HelpAndOptions, Text(eTextHelpAndOptionsInfo));
	AddTextButtonWithDefaultStyle(trickBook, Text(eTextTrickBook), &FormFactory_TrickBook, Text(eTextTrickBookInfo));
	AddTextButtonWithDefaultStyle(gapBook, Text(eTextGapBook), &FormFactory_GapBook, Text(eTextGapBookInfo));

	// With no account in use the row leads to the first-login form, whose back target is set here
	// to return to this menu. The choice is made when the menu is built and not at the click.
	UiFormFactory* pAccountScreen = &FormFactory_ServerLogin;
	if (CountAccountsInUse() == 0)
	{
		UiFormServerFirstLogin::m_pBackForm = &FormFactory_Main;
		pAccountScreen = &FormFactory_ServerFirstLogin;
	}
	AddTextButtonWithDefaultStyle(account, Text(eTextAccount), pAccountScreen, Text(eTextAccountInfo));

	AddTextButtonWithDefaultStyle(leaderboards, Text(eTextLeaderboards), OnLeaderboard, Text(eTextLeaderboardsInfo));
	if (AreLeaderboardsRefused())
		Dim(leaderboards);
	AddTextButtonWithDefaultStyle(replay, Text(eTextReplay), OnReplayClicked, Text(eTextReplayInfo));
	if (!HasReplayToEdit())
		Dim(replay);
	AddTextButtonWithDefaultStyle(watchVideos, Text(eTextWatchVideos), OnWatchVideosClicked, Text(eTextWatchVideosInfo));

	pPanel->SetScrollExtents(0, 0, 0, cursor.y + 200);
	pContainer = this;

	// Has to follow the rows, because it replaces click handlers and descriptions that adding them
	// has set.
	const bool bLocked = ApplyTutorialLock();
	// Here the challenges row is only dimmed. Its handler stays, so a click can still tell the
	// player that a login is needed.
	if (!bLocked && g_eVlServerLoginType != eVlServerLoginType_Social)
		Dim(challenges);
	VlServer_PostGetServerStatus();
	// Comes after SetScrollExtents, since the restored offset is clamped to those extents.
	RestoreScrollPosition();
}

void UiFormMain::AddRowsOfTheRunningGame()
{
	if (g_eGameType == eGameTypeMission)
	{
		AddTextButtonWithDefaultStyle(restart, Text(eTextRestart), OnRestartMisison, Text(eTextRestartMissionInfo));
		// Skipping takes the place of cancelling while a tutorial is still to pass, so a mission
		// shows one of these two rows and not both.
		if (IsTutorialRunning())
			AddTextButtonWithDefaultStyle(
				skipTutorials, Text(eTextSkipTutorials), OnSkipTutorials, Text(eTextSkipTutorialsInfo));
		else
			AddTextButtonWithDefaultStyle(
				cancelMission, Text(eTextCancelMission), OnCancelMission, Text(eTextCancelMissionInfo));
		return;
	}
	if (g_eGameType == eGameTypeChallenge)
	{
		// Only the player's own recording can start again from here.
		if (g_challenge.eState == eChallengeRecording)
			AddTextButtonWithDefaultStyle(
				restart, Text(eTextRestart), OnRestartChallengeRecord, Text(eTextRestartChallengeInfo));
		AddTextButtonWithDefaultStyle(
			cancelChallenge, Text(eTextCancelChallenge), OnCancelChallenge, Text(eTextCancelChallengeInfo));
		return;
	}
	// Reached for game types other than mission and challenge; in those two the missions row is
	// left out.
	AddTextButtonWithDefaultStyle(missions, Text(eTextMissions), OnMissionClicked, Text(eTextMissionsInfo));
	if (AreMissionsRefused())
		Dim(missions);
}

bool UiFormMain::ApplyTutorialLock()
{
	// Once the tutorials are found complete the flag stays set, and later openings of the menu
	// skip the walk below.
	if (g_bTutorialCompleteThisRun)
		return false;
	if (MenuActions_WalkTutorials() == k_nNoTutorialLock)
	{
		g_bTutorialCompleteThisRun = true;
		return false;
	}
	Dim(leaderboards);
	// Dimming does not block clicks, so the handler is replaced too; otherwise OnLeaderboard would
	// still open the list.
	leaderboards.button.pfnClicked = OnLeaderboardsLocked;
	leaderboards.description.text = Text(eTextLockedByTutorials);
	Dim(challenges);
	challenges.button.pfnClicked = OnChallengesLocked;
	challenges.description.text = Text(eTextLockedByTutorials);
	return true;
}

void UiFormMain::RestoreScrollPosition()
{
	if (pPanel == nullptr)
		return;
	// The offsets are written directly into the panel, so its listener has to be told by hand.
	pPanel->fScrollX = 0.0f;
	pPanel->fScrollY = s_fMenuScrollPosition;
	if (pPanel->pfnScrollListener)
		pPanel->pfnScrollListener(pPanel->pScrollListener, pPanel, UiPoint(0, int(s_fMenuScrollPosition)));
	// The list may be shorter than when it closed: scrolling by nothing clamps it to its extents.
	pPanel->Scroll(0.0f, 0.0f, nullptr, nullptr);
}

void UiFormMain::Update(float fDt)
{
	UiFormZembra::Update(fDt);
	// The counter waits while another form, such as a popup, is on top. The flag is not cleared
	// here, so once it is set the button is updated on every frame the menu is on top.
	if (s_bRefreshSC && g_pUiManagerBase && g_pUiManagerBase->GetTopForm() == this)
		UpdateStarCreditButton();
}

void UiFormMain::OnClose()
{
	UiFormZembra::OnClose();
	if (pPanel)
		s_fMenuScrollPosition = pPanel->fScrollY;
}

bool UiFormMain::AreMissionsRefused()
{
	return !g_game.bCrashCam || g_bCheatGlitches || g_realism.bRealistic;
}

void UiFormMain::OnPlayResumeClicked(UiControlButton*)
{
	// A tip that is already active is kept; a random one starts only when there is none.
	if (g_tips.nTip == Tips::k_nNoTip)
		g_tips.StartRandomTip();
	TransitionTo(&FormFactory_Invalid, Game_Resume, false);
}

void UiFormMain::OnRestartChallengeRecord(UiControlButton*)
{
	// The game type goes back to free skate before the transition, and the retry is started by the
	// transition's callback.
	g_eGameType = eGameTypeFreeSkate;
	TransitionTo(&FormFactory_Invalid, Game_ChallengeSendRetry, false);
}

void UiFormMain::OnCancelChallenge(UiControlButton*)
{
	g_eGameType = eGameTypeFreeSkate;
	TransitionTo(&FormFactory_Invalid, Game_Resume, false);
}

void UiFormMain::OnRestartMisison(UiControlButton*)
{
	// The mission index is left alone, so the intro starts again for the same mission.
	g_missionState.bFromPlay = 1;
	TransitionTo(&FormFactory_MissionIntro, Game_StartMissionIntro, true);
}

void UiFormMain::OnCancelMission(UiControlButton*)
{
	MenuActions_LeaveMission();
}

void UiFormMain::OnSkipTutorials(UiControlButton*)
{
	// Nothing is skipped at the click itself: DoSkipTutorials runs when the popup calls it back.
	ShowMessage(eTextSkipTutorialsQuestion, DoSkipTutorials);
}

void UiFormMain::DoSkipTutorials(void*)
{
	MenuActions_SkipTutorials();
	MenuActions_LeaveMission();
}

void UiFormMain::OnMissionClicked(UiControlButton*)
{
	if (AreMissionsRefused())
		ShowMessage(eTextMissionsRefused, nullptr);
	else
		TransitionTo(&FormFactory_Missions, nullptr, false);
}

void UiFormMain::OnChallengesClicked(UiControlButton*)
{
	// The refusal is tested before the login, so a player with crash off and no login sees the
	// message about the refusal first.
	if (AreMissionsRefused())
		ShowMessage(eTextChallengesRefused, nullptr);
	else if (g_eVlServerLoginType == eVlServerLoginType_Social)
		TransitionTo(&FormFactory_Challenges, nullptr, false);
	else
		ShowMessage(eTextChallengesNeedLogin, nullptr);
}

void UiFormMain::OnLeaderboard(UiControlButton*)
{
	if (!AreLeaderboardsRefused())
	{
		OpenLeaderboardList();
		return;
	}
	// Unlike the missions row, a refusal here offers a way on: a yes changes the options and opens
	// the list.
	UiFormPopupYesOrNo_AreYouSure(Text(eTextLeaderboardsQuestion), OnLeaderboardDisabledMessage, nullptr, false);
}

void UiFormMain::OnLeaderboardDisabledMessage(bool bYes, void*)
{
	if (!bYes)
		return;
	// Both causes of the refusal are removed below, crash on and glitches off, so
	// AreLeaderboardsRefused is false from then on. The new options are saved before the list
	// opens, and the realistic option is left as it was.
	TrickFlow_Finish(false);
	g_game.bCrashCam = 1;
	g_bCheatGlitches = false;
	g_game.SaveOptions();
	OpenLeaderboardList();
}

void UiFormMain::OnReplayClicked(UiControlButton*)
{
	// HasReplayToEdit is false in a mission as well, so without this earlier test the player would
	// be told that there is no replay.
	if (g_eGameType == eGameTypeMission)
		ShowMessage(eTextReplayInMission, nullptr);
	else if (HasReplayToEdit())
		TransitionTo(&FormFactory_ReplayEdit, nullptr, false);
	else
		ShowMessage(eTextNoReplay, nullptr);
}

// The community view belongs to the video library, which this platform does not have: the click
// does nothing, as it does wherever the library is missing.
void UiFormMain::OnWatchVideosClicked(UiControlButton*)
{
}

// ApplyTutorialLock puts this in place of OnLeaderboard; the row's description carries the
// explanation.
void UiFormMain::OnLeaderboardsLocked(UiControlButton*)
{
}

void UiFormMain::OnChallengesLocked(UiControlButton*)
{
}
