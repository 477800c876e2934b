/*
 * Builds the screen shown before a mission and answers its buttons. The constructor takes the
 * mission index and the way-in flags from g_missionState, looks the mission up in the current park
 * through UiFormMissions, and fills a name label and a text label. FormatText writes an opening
 * chosen by mission kind into a fixed buffer, and the Append helpers add targets, rewards and a
 * closing part to its end. Play and the way back to the list leave through a transition whose
 * callback changes the game's state; Game_MissionIntroBack is such a callback and restores board
 * and camera from g_playerPosBackUp.
 */
#include "screens/UiFormMissionIntro.h"

#include "board/DynamicObjectSkateboard.h"
#include "board/TrickTables.h"
#include "game/camera/Camera.h"
#include "game/frame/Game.h"
#include "game/frame/GameStep.h"
#include "game/frame/OptionsFile.h"
#include "game/hud/Hud.h"
#include "game/hud/MedalColours.h"
#include "game/missions/MissionState.h"
#include "game/missions/PlayerPositionBackup.h"
#include "game/progress/Stats.h"
#include "game/replay/GameRewind.h"
#include "media/LocalisationManager.h"
#include "screens/MenuActions.h"
#include "screens/ScreenFactories.h"
#include "screens/ScreenText.h"
#include "screens/UiFormMissions.h"
#include "screens/UiManager.h"
#include "ui/UiManagerBase.h"
#include "world/WorldInfo.h"

#include <cstdarg>
#include <cwchar>

namespace
{

enum IntroText : int
{
	eTextBack = 1,
	eTextPlay = 2,
	eTextSkip = 4,
	eTextTitle = 5,
	eTextTutorialFirst = 6,   // the whole text of each tutorial kind, 6 to 10
	eTextTutorialsSkipped = 11,
	eTextTricksOpening = 12,
	eTextTricksInTime = 13,
	eTextScoreOpening = 14,
	eTextFollowOpening = 15,
	eTextRepeatOpening = 16,
	eTextRepeatClosing = 17,
	eTextStreetLeague = 18,
	eTextStreetLeagueTime = 19,
	eTextRewards = 20,
	eTextGold = 256,
	eTextSilver = 257,
	eTextBronze = 258,
	eTextSeconds = 390,
	eTextTargets = 533,
};

// How AppendTargets prints a medal threshold: 95 reads 01:35 as a time, 95% as a percentage and 95
// as points, while 12500 reads 12.5 in thousands.
enum TargetForm
{
	eTargetTime,
	eTargetPercentage,
	eTargetPoints,
	eTargetThousands,
};

constexpr int k_nBottomButtonWidth = 295;
constexpr int k_nTextLabelOffset = 200;
constexpr float k_fTextScale = 0.5f;
constexpr float k_fBackViewBlendSeconds = 0.5f;
constexpr float k_fBackCameraStep = 1.0f / 60.0f;
constexpr int32_t k_nRankNew = 1;
constexpr int32_t k_nRankSeen = 2;

// A null text becomes an empty string, so the result can always go to a %ls or into a label.
const wchar_t* Chars(int nTextId)
{
	const wchar_t* sz = Text(nTextId).GetChars();
	return sz ? sz : L"";
}

// Formats onto the end of what the buffer already holds.
void Append(wchar_t* szText, const wchar_t* szFormat, ...)
{
	// The room left is counted from k_nTextCapacity, so a buffer passed here must have that size
	// and already be terminated. With 511 of the 512 characters used only the terminator's place
	// is left, and the call adds nothing.
	const size_t nUsed = std::wcslen(szText);
	if (nUsed + 1 >= size_t(UiFormMissionIntro::k_nTextCapacity))
		return;
	va_list arguments;
	va_start(arguments, szFormat);
	vkwprintf(szText + nUsed, UiFormMissionIntro::k_nTextCapacity - nUsed, szFormat, arguments);
	va_end(arguments);
}

// A new part of the text, after a blank line when something stands before it.
void AppendPart(wchar_t* szText, const wchar_t* szPart)
{
	// The part goes in as an argument, not as the format, so a percent sign in a localised text is
	// printed as it stands.
	Append(szText, szText[0] != 0 ? L"\n\n%ls" : L"%ls", szPart);
}

// The tables hold text ids, one table for each stance, so the name follows g_bIsGoofy at the
// moment the text is built. An index outside the table gives an empty name.
const wchar_t* TrickName(int32_t nTrick)
{
	if (nTrick < 0 || nTrick >= k_nNumTricks)
		return L"";
	return Chars(g_bIsGoofy ? g_pszTrickNamesGoofyId[nTrick] : g_pszTrickNamesId[nTrick]);
}

// The name table has one entry per grind kind; any other kind has no name.
const wchar_t* GrindName(int32_t nKind)
{
	if (nKind < 0 || nKind >= k_nNumGrinds)
		return L"";
	return Chars(Grind_GetNameId(nKind));
}

// Colours, names and thresholds stand in three arrays in the same order, bronze to gold, so one
// index picks a matching set. Each entry closes its own colour before the next one starts.
void AppendTargets(wchar_t* szText, const MissionInfo& mission, TargetForm eForm)
{
	const wchar_t* const aszColours[3] = {k_szBronzeColour, k_szSilverColour, k_szGoldColour};
	const int anNames[3] = {eTextBronze, eTextSilver, eTextGold};
	const int anTargets[3] = {mission.nBronze, mission.nSilver, mission.nGold};
	Append(szText, L"\n\n%ls -", Chars(eTextTargets));
	for (int n = 0; n < 3; ++n)
	{
		const int nTarget = anTargets[n];
		switch (eForm)
		{
		case eTargetTime:
			Append(szText, L"  %ls%ls: %02d:%02d%ls", aszColours[n], Chars(anNames[n]), nTarget / 60, nTarget % 60,
				k_szColourEnd);
			break;
		case eTargetPercentage:
			Append(szText, L"  %ls%ls: %d%%%ls", aszColours[n], Chars(anNames[n]), nTarget, k_szColourEnd);
			break;
		case eTargetPoints:
			Append(szText, L"   %ls%ls: %d%ls", aszColours[n], Chars(anNames[n]), nTarget, k_szColourEnd);
			break;
		case eTargetThousands:
		{
			// In double: a target of 900 must read 0.9, which a float's 0.8999 would not.
			const double f = nTarget * 0.001;
			// Whole part and first decimal are printed as two integers. Further digits are cut,
			// not rounded: 12590 gives 12.59 and reads 12.5.
			Append(szText, L"   %ls%ls: %d.%d%ls", aszColours[n], Chars(anNames[n]), int(f), int((f - int(f)) * 10.0),
				k_szColourEnd);
			break;
		}
		}
	}
}

// Bronze is a third of the mission's reward in whole numbers and silver twice that, so a reward of
// 100 shows 33 and 66. Gold is asked of the game instead of being worked out here. A mission
// outside the current park's list shows 0 for bronze and silver.
void AppendRewards(wchar_t* szText, const MissionInfo& mission, int32_t nMission)
{
	const bool bInList = UiFormMissions::GetMission(nMission) != nullptr;
	const int nBronze = bInList ? mission.nReward / 3 : 0;
	const int anRewards[3] = {nBronze, 2 * nBronze, g_game.GetMissionRewardValue(nMission, k_nMedalGold, -1)};
	const wchar_t* const aszColours[3] = {k_szBronzeColour, k_szSilverColour, k_szGoldColour};
	const int anNames[3] = {eTextBronze, eTextSilver, eTextGold};
	Append(szText, L"\n\n%ls -", Chars(eTextRewards));
	for (int n = 0; n < 3; ++n)
		Append(szText, L"   %ls%ls: %d%ls", aszColours[n], Chars(anNames[n]), anRewards[n], k_szColourEnd);
}


// Without a UI manager nothing happens at all: the callback is not run either, so the game's state
// stays as it was.
void TransitionTo(UiFormFactory* pFactory, void (*pfnOnDone)(), bool bFade)
{
	if (g_pUiManagerBase)
		g_pUiManagerBase->TransitionToForm(pFactory, pfnOnDone, bFade);
}

// The view the player chose, eased into over half a second, as after any menu.
void RestoreCameraOption()
{
	if (Camera* pCamera = g_pCamera)
	{
		pCamera->nViewPending = g_game.nCameraMode;
		pCamera->fViewBlendTime = k_fBackViewBlendSeconds;
	}
}

}   // namespace

// Position comes before the mover, which slides to the X the label has at that moment. Text,
// padding, scale and wrapping come before ResizeHeightForText, which replaces the height of 92
// with one that fits them. The label is allocated here and the caller has to hand it on, as the
// constructor below does with AddManagedControl.
UiControlLabel* MissionScreens_NewLabel(const wchar_t* szText, int x, int y, float fScale, bool bWrapped)
{
	UiControlLabel* pLabel = new UiControlLabel;
	pLabel->SetPosition(x, y);
	pLabel->SetSize(590, 92);
	pLabel->text = szText;
	pLabel->nPaddingX = 20;
	pLabel->nPaddingY = 38;
	pLabel->fScaleX = pLabel->fScaleY = fScale;
	pLabel->bWrapped = bWrapped ? 1 : 0;
	pLabel->ResizeHeightForText();
	pLabel->CreateElasticMoverToCurrentX(UiFormZembra::k_nSlideFromLeft, UiFormZembra::k_fSlideSeconds);
	return pLabel;
}

UiFormFactory FormFactory_MissionIntro = {[]() -> UiForm* { return new UiFormMissionIntro; }};

// The order of the parts is opening, targets, rewards, closing. Tutorials return with their one
// text and no medals, and an unknown kind returns with the empty string set on the first line.
void UiFormMissionIntro::FormatText(const MissionInfo& mission, int32_t nMission, wchar_t* szText)
{
	szText[0] = 0;
	const WString& extra = Text(mission.nExtraTextId);
	// Null when the mission names no extra text or the text is empty, so the tests below leave out
	// the part together with its blank line.
	const wchar_t* szExtra = mission.nExtraTextId != 0 && extra.GetLength() > 0 ? extra.GetChars() : nullptr;
	wchar_t szPart[k_nTextCapacity];
	TargetForm eForm = eTargetTime;
	const wchar_t* szClosing = nullptr;
	switch (mission.eType)
	{
	case eMissionPush:
	case eMissionSteer:
	case eMissionOllie:
	case eMissionShoveIt:
	case eMissionKickflip:
		kwprintf(szText, k_nTextCapacity, L"%ls", Chars(eTextTutorialFirst + int(mission.eType)));
		return;
	case eMissionTrickCount:
	case eMissionGrindCount:
	{
		const wchar_t* szName =
			mission.eType == eMissionTrickCount ? TrickName(mission.nTrickA) : GrindName(mission.nTrickA);
		// The extra text of a count or score mission closes the whole text, after the rewards; the
		// follow and repeat kinds place it before the targets instead.
		kwprintf(szText, k_nTextCapacity, L"%ls %ls, %d %ls", Chars(eTextTricksOpening), szName,
			mission.nRequiredCount, Chars(eTextTricksInTime));
		szClosing = szExtra;
		break;
	}
	case eMissionScore:
		kwprintf(szText, k_nTextCapacity, L"%ls %d %ls", Chars(eTextScoreOpening), int(mission.fTimeLimit),
			Chars(eTextSeconds));
		eForm = eTargetPoints;
		szClosing = szExtra;
		break;
	case eMissionFollowLeader:
	case eMissionRepeatGhost:
		kwprintf(szText, k_nTextCapacity, L"%ls",
			Chars(mission.eType == eMissionFollowLeader ? eTextFollowOpening : eTextRepeatOpening));
		if (szExtra)
			AppendPart(szText, szExtra);
		eForm = eTargetPercentage;
		if (mission.eType == eMissionRepeatGhost)
			szClosing = Chars(eTextRepeatClosing);
		break;
	case eMissionStreetLeague:
		kwprintf(szText, k_nTextCapacity, L"%ls", Chars(eTextStreetLeague));
		// The time limit is cut to whole seconds, so 90.5 reads 90. The line is built in a second
		// buffer because AppendPart takes finished text.
		kwprintf(szPart, k_nTextCapacity, L"%ls %d %ls", Chars(eTextStreetLeagueTime), int(mission.fTimeLimit),
			Chars(eTextSeconds));
		AppendPart(szText, szPart);
		eForm = eTargetThousands;
		break;
	default:
		return;
	}
	AppendTargets(szText, mission, eForm);
	AppendRewards(szText, mission, nMission);
	if (szClosing)
		AppendPart(szText, szClosing);
}

UiFormMissionIntro::UiFormMissionIntro() : UiFormZembra(&FormFactory_MissionIntro, true)
{
	SetTitle(Text(eTextTitle));
	// A tutorial intro gets Skip in place of both back controls, so OnBackPressed cannot be
	// reached from it by a button.
	if (g_missionState.bFromTutorial)
	{
		AddBottomLeftButton(Text(eTextSkip), OnSkipPressed, k_nBottomButtonWidth);
	}
	else
	{
		AddBackButton(OnBackPressed);
		AddBottomLeftButton(Text(eTextBack), OnBackPressed, k_nBottomButtonWidth);
	}

	// A mission the park does not list has nothing to show or start: the way back stays.
	const int32_t nMission = g_missionState.nMission;
	const MissionInfo* pMission = UiFormMissions::GetMission(nMission);
	if (pMission == nullptr)
		return;

	const int x = cursor.x, y = cursor.y;
	// Opening the intro is what ends a mission's new state: rank 1 becomes 2 and is saved at once.
	// Other ranks are left alone, so a medal already won is not lowered.
	if (int32_t* pnRank = UiFormMissions::GetRank(nMission); pnRank && *pnRank == k_nRankNew)
	{
		*pnRank = k_nRankSeen;
		g_stats.SaveToNextRevision();
	}

	pNameLabel = MissionScreens_NewLabel(Chars(pMission->nId), x, y, 1.0f, false);
	AddManagedControl(*pNameLabel);
	wchar_t szText[k_nTextCapacity];
	FormatText(*pMission, nMission, szText);
	pTextLabel = MissionScreens_NewLabel(szText, x, y + k_nTextLabelOffset, k_fTextScale, true);
	AddManagedControl(*pTextLabel);

	// Added last, past the early return, so Play exists only when there is a mission to start.
	AddBottomRightButton(Text(eTextPlay), OnPlayMission, k_nBottomButtonWidth);
}

void UiFormMissionIntro::OnPlayMission(UiControlButton*)
{
	const MissionInfo* pMission = UiFormMissions::GetMission(g_missionState.nMission);
	if (pMission == nullptr)
		return;
	// The fade is asked for only when the mission has a demonstration file and is not the push
	// tutorial.
	const bool bFade = pMission->eType != eMissionPush && pMission->szDemoFile != nullptr;
	TransitionTo(&FormFactory_Invalid, Game_StartMission, bFade);
}

// Leaves by the way the player came in: bFromPlay ends the mission through the menu action,
// otherwise the list opens and Game_MissionIntroBack restores the park.
void UiFormMissionIntro::OnBackPressed(UiControlButton*)
{
	g_fReadySetGoTime = 0.0f;
	if (g_missionState.bFromPlay)
		MenuActions_LeaveMission();
	else
		TransitionTo(&FormFactory_Missions, Game_MissionIntroBack, false);
}

// The tutorials are settled and free skating is set before the message appears. The message's
// callback, OnSkipTutorials, then only closes the screen and resumes the game.
void UiFormMissionIntro::OnSkipPressed(UiControlButton*)
{
	g_fReadySetGoTime = 0.0f;
	g_eGameType = eGameTypeFreeSkate;
	GameRewind_ResetTrickState();
	g_game.SetButtonVisibility();
	MenuActions_SkipTutorials();
	RestoreCameraOption();
	if (g_pUiManager)
		g_pUiManager->DoPopupMessage(Text(eTextTutorialsSkipped), OnSkipTutorials, nullptr);
}

void UiFormMissionIntro::OnSkipTutorials(void*)
{
	TransitionTo(&FormFactory_Invalid, Game_Resume, false);
}

// The board is restored before the camera, because the camera's update at the end follows the
// board and would otherwise start from where the demonstration left it.
void Game_MissionIntroBack()
{
	GameRewind_ResetTrickState();
	g_hud.NewMessageGroup();
	g_hud.bMessagesEnabled = 1;
	g_eGameType = eGameTypeFreeSkate;
	const PlayerPositionBackup& backup = g_playerPosBackUp;
	VL::DynamicObjectSkateboard* pBody = g_pDynamicObjectSkateboard;
	if (pBody)
	{
		pBody->SetFrame(backup.boardFrame);
		pBody->v3Velocity = backup.v3BoardVelocity;
		pBody->v3AngularVelocity = backup.v3BoardAngularVelocity;
	}
	RestoreCameraOption();
	if (Camera* pCamera = g_pCamera)
	{
		for (int a = 0; a < 3; ++a)
			pCamera->transform.m33Rotation[a] = backup.av3CameraAxes[a];
		// Position and anchor both take the saved point, so the single step of a sixtieth of a
		// second below starts from the old view and not from an anchor left by the demonstration.
		pCamera->transform.v3Translation = backup.v3CameraPosition;
		pCamera->v3Anchor = backup.v3CameraPosition;
		// The camera's follow step reads the ground under the board, not the board's position.
		if (pBody)
			pCamera->Update(k_fBackCameraStep, pBody, pBody->v3GroundNormal, pBody->v3GroundNormal, false);
	}
	g_game.ClearVariablesOnStartOrRestartOrRespawn();
}
