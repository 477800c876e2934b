/*
 * Shows how a mission ended, with its name, a result text, a sound and up to two buttons that lead
 * to a retry, the next tutorial or out of the mission. The constructor takes the outcome from
 * g_missionState and g_nScore, copies it to g_lastMissionResult and formats it for the mission's
 * type. The grade is read from nState and not worked out here. The button handlers read
 * g_missionState again at the click, so the mission index must still be the finished one by then.
 */
#include "screens/UiFormMissionFinished.h"

#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/hud/MedalColours.h"
#include "game/missions/MissionState.h"
#include "game/sound/GameSounds.h"
#include "media/LocalisationManager.h"
#include "media/SoundMgr.h"
#include "screens/MenuActions.h"
#include "screens/ScreenFactories.h"
#include "screens/UiFormMissionIntro.h"
#include "screens/UiFormMissions.h"
#include "ui/UiManagerBase.h"
#include "world/WorldInfo.h"

namespace
{

enum ResultText : int
{
	eTextScore = 252,
	eTextTime = 255,
	eTextGoldThreshold = 256,
	eTextSilverThreshold = 257,
	eTextBronzeThreshold = 258,
	eTextFollowing = 259,
	eTextContinue = 412,
	eTextRetry = 417,
	eTextTitleFailed = 521,
	eTextTitle = 522,
	eTextGold = 523,
	eTextSilver = 524,
	eTextBronze = 525,
	eTextPushDone = 526,
	eTextSteerDone = 527,
	eTextPassed = 528,
	eTextKickflipDone = 529,
	eTextFailed = 530,
	eTextFollowValue = 531,
	eTextFollowTricks = 532,
	eTextTargets = 533,
	eTextCombined = 534,
	eTextRepeatTricks = 535,
};

// Values of MissionState::nState. Only the failed value counts as a failure; the other three also
// choose the medal.
constexpr int32_t k_nStateGold = 3;
constexpr int32_t k_nStateSilver = 4;
constexpr int32_t k_nStateBronze = 5;
constexpr int32_t k_nStateFailed = 6;
// A rank and not a state: 4 means passed on this scale, while state 4 above is silver.
constexpr int32_t k_nRankPassed = 4;
constexpr int k_nMedalTextCapacity = 32;
constexpr int k_nBottomButtonWidth = 295;
constexpr int k_nResultLabelOffset = 100;
constexpr float k_fResultScale = 0.5f;
// Factors applied to the effects volume: at 0.5 the failed sound plays at 32768 and the passed
// sound at 8192.
constexpr float k_fFailedVolume = 65536.0f;
constexpr float k_fPassedVolume = 16384.0f;

const wchar_t* Chars(int nTextId)
{
	// A null text becomes an empty string, so that no %ls argument built from a text id is null.
	const wchar_t* sz = g_localisationManager.GetText(nTextId).GetChars();
	return sz ? sz : L"";
}

// A whole-thousands score as the street league shows it: whole points and the first decimal.
// Computed in double, so that 6500 reads 6.5 and not 6.4.
struct Tenths
{
	int nWhole;
	int nTenth;
};

Tenths ToTenths(int32_t nValue)
{
	// The tenth is cut off and not rounded: 6590 becomes 6.59, then 6 and 5, and reads 6.5.
	const double v = nValue * 0.001;
	return {int(v), int((v - int(v)) * 10.0)};
}


// The buffer must hold k_nMedalTextCapacity characters. A state without a medal leaves it empty,
// and the result line then simply shows no medal.
void FormatMedal(int32_t nState, wchar_t* szMedal)
{
	szMedal[0] = 0;
	if (nState == k_nStateGold)
		kwprintf(szMedal, k_nMedalTextCapacity, L"%ls%ls%ls", k_szGoldColour, Chars(eTextGold), k_szColourEnd);
	else if (nState == k_nStateSilver)
		kwprintf(szMedal, k_nMedalTextCapacity, L"%ls%ls%ls", k_szSilverColour, Chars(eTextSilver), k_szColourEnd);
	else if (nState == k_nStateBronze)
		kwprintf(szMedal, k_nMedalTextCapacity, L"%ls%ls%ls", k_szBronzeColour, Chars(eTextBronze), k_szColourEnd);
}

// The accuracy result of the follow and repeat missions: the following share a, the matched
// tricks b and the combined c, computed as the grade computed them.
void FormatAccuracy(const MissionInfo& mission, const MissionState& state, const wchar_t* szMedal, bool bPassed,
	wchar_t* szText)
{
	constexpr int n = UiFormMissionFinished::k_nTextCapacity;
	// The error is a fraction and is cut to whole percent before the subtraction, so an error of
	// 0.257 gives 25 and a share of 75.
	const int a = 100 - int(100.0f * state.fFollowError);
	const int nB = mission.nBronze, nS = mission.nSilver, nG = mission.nGold;
	const wchar_t *szB = Chars(eTextBronzeThreshold), *szS = Chars(eTextSilverThreshold), *szG = Chars(eTextGoldThreshold);
	// With no compared trick the grade is the following alone, and so is the result.
	if (state.nGhostTricks <= 0)
	{
		if (bPassed)
			kwprintf(szText, n,
				L"%ls\n%ls: %d%%  %ls\n\n%ls -  %ls%ls: %d%%\x02  %ls%ls %d%%\x02  %ls%ls: %d%%\x02",
				Chars(eTextPassed), Chars(eTextFollowing), a, szMedal, Chars(eTextTargets),
				k_szBronzeColour, szB, nB, k_szSilverColour, szS, nS, k_szGoldColour, szG, nG);
		else
			kwprintf(szText, n,
				L"%ls\n%ls: %8d%%\n\n%ls -  %ls%ls: %d%%\x02  %ls%ls %d%%\x02  %ls%ls: %d%%\x02",
				Chars(eTextFailed), L"Accuracy", a, Chars(eTextTargets),
				k_szBronzeColour, szB, nB, k_szSilverColour, szS, nS, k_szGoldColour, szG, nG);
		return;
	}
	// The early return above keeps the divisor from being zero. With 3 of 4 tricks matched this
	// gives 75.
	const int b = int(100.0f * state.fMatchedTricks / float(state.nGhostTricks));
	wchar_t szBreakdown[n];
	// Repeating weighs the tricks three times as much as the following. With a at 80 and b at 60
	// it gives (80 + 180) / 4 = 65, while the follow mission gives (80 + 60) / 2 = 70. Both are
	// integer divisions that drop the remainder.
	if (mission.eType == eMissionRepeatGhost)
		kwprintf(szBreakdown, n, L"%ls: %d%%\n%ls: %d%%\n%ls: (%d + %d \u00d7 3) \u00f7 4 = %d%%\n\n",
			Chars(eTextFollowValue), a, Chars(eTextRepeatTricks), b, Chars(eTextCombined), a, b, (a + 3 * b) / 4);
	else
		kwprintf(szBreakdown, n, L"%ls: %d%%\n%ls: %d%%\n%ls: (%d + %d) \u00f7 2 = %d%%\n\n",
			Chars(eTextFollowValue), a, Chars(eTextFollowTricks), b, Chars(eTextCombined), a, b, (a + b) / 2);
	if (bPassed)
		kwprintf(szText, n, L"%ls%ls  %ls\n\n%ls -  %ls%ls: %d%%\x02  %ls%ls %d%%\x02  %ls%ls: %d%%\x02",
			szBreakdown, Chars(eTextPassed), szMedal, Chars(eTextTargets),
			k_szBronzeColour, szB, nB, k_szSilverColour, szS, nS, k_szGoldColour, szG, nG);
	else
		kwprintf(szText, n, L"%ls%ls\n\n%ls -  %ls%ls: %d%%\x02  %ls%ls %d%%\x02  %ls%ls: %d%%\x02",
			szBreakdown, Chars(eTextFailed), Chars(eTextTargets),
			k_szBronzeColour, szB, nB, k_szSilverColour, szS, nS, k_szGoldColour, szG, nG);
}

void TransitionTo(UiFormFactory* pFactory, void (*pfnOnDone)(), bool bFade)
{
	if (g_pUiManagerBase)
		g_pUiManagerBase->TransitionToForm(pFactory, pfnOnDone, bFade);
}

}   // namespace

MissionResultRecord g_lastMissionResult;

UiFormFactory FormFactory_MissionFinished = {[]() -> UiForm* { return new UiFormMissionFinished; }};

// Fills szText, which must have room for k_nTextCapacity characters. A mission type that the
// switch does not know leaves it empty.
void UiFormMissionFinished::FormatResult(const MissionInfo& mission, const MissionState& state, int32_t nScore,
	wchar_t* szText)
{
	constexpr int n = k_nTextCapacity;
	szText[0] = 0;
	// A state that is neither failed nor a medal counts as passed, with an empty medal text.
	const bool bPassed = state.nState != k_nStateFailed;
	wchar_t szMedal[k_nMedalTextCapacity];
	FormatMedal(state.nState, szMedal);
	const int nB = mission.nBronze, nS = mission.nSilver, nG = mission.nGold;
	const wchar_t *szB = Chars(eTextBronzeThreshold), *szS = Chars(eTextSilverThreshold), *szG = Chars(eTextGoldThreshold);
	switch (mission.eType)
	{
	// The kinds from here to the kickflip get one fixed sentence, without a score, a time or
	// targets.
	case eMissionPush:
		kwprintf(szText, n, L"%ls", Chars(eTextPushDone));
		break;
	case eMissionSteer:
		kwprintf(szText, n, L"%ls", Chars(eTextSteerDone));
		break;
	case eMissionOllie:
	case eMissionShoveIt:
		kwprintf(szText, n, L"%ls", Chars(eTextPassed));
		break;
	case eMissionKickflip:
		kwprintf(szText, n, L"%ls", Chars(eTextKickflipDone));
		break;
	case eMissionTrickCount:
	case eMissionGrindCount:
	{
		const float t = state.fMissionTime;
		// Cut to hundredths: 83.456 seconds becomes 1, 23 and 45 and reads 01:23:45. The targets
		// are whole seconds, so 90 reads 01:30.
		const int nMinutes = int(t) / 60, nSeconds = int(t) % 60, nHundredths = int(t * 100.0f) % 100;
		if (bPassed)
			kwprintf(szText, n,
				L"%ls\n%ls: %02d:%02d:%02d  %ls\n\n%ls -  %ls%ls: %02d:%02d\x02  %ls%ls: %02d:%02d\x02  %ls%ls: %02d:%02d\x02",
				Chars(eTextPassed), Chars(eTextTime), nMinutes, nSeconds, nHundredths, szMedal, Chars(eTextTargets),
				k_szBronzeColour, szB, nB / 60, nB % 60, k_szSilverColour, szS, nS / 60, nS % 60,
				k_szGoldColour, szG, nG / 60, nG % 60);
		else
			kwprintf(szText, n,
				L"%ls\n%ls: %02d:%02d:%02d\n\n%ls -  %ls%ls: %02d:%02d\x02  %ls%ls: %02d:%02d\x02  %ls%ls: %02d:%02d\x02",
				Chars(eTextFailed), Chars(eTextTime), nMinutes, nSeconds, nHundredths, Chars(eTextTargets),
				k_szBronzeColour, szB, nB / 60, nB % 60, k_szSilverColour, szS, nS / 60, nS % 60,
				k_szGoldColour, szG, nG / 60, nG % 60);
		break;
	}
	case eMissionScore:
		if (bPassed)
			kwprintf(szText, n, L"%ls\n%ls: %d  %ls\n\n%ls -   %ls%ls: %d\x02   %ls%ls: %d\x02   %ls%ls: %d\x02",
				Chars(eTextPassed), Chars(eTextScore), nScore, szMedal, Chars(eTextTargets),
				k_szBronzeColour, szB, nB, k_szSilverColour, szS, nS, k_szGoldColour, szG, nG);
		else
			kwprintf(szText, n, L"%ls\n\n%ls: %8d\n\n%ls -   %ls%ls: %d\x02   %ls%ls: %d\x02   %ls%ls: %d\x02",
				Chars(eTextFailed), Chars(eTextScore), nScore, Chars(eTextTargets),
				k_szBronzeColour, szB, nB, k_szSilverColour, szS, nS, k_szGoldColour, szG, nG);
		break;
	case eMissionFollowLeader:
	case eMissionRepeatGhost:
		FormatAccuracy(mission, state, szMedal, bPassed, szText);
		break;
	case eMissionStreetLeague:
	{
		// The score and the three targets go through the same conversion, so they can be compared
		// as shown.
		const Tenths v = ToTenths(nScore), b = ToTenths(nB), s = ToTenths(nS), g = ToTenths(nG);
		if (bPassed)
			kwprintf(szText, n,
				L"%ls\n%ls: %d.%d  %ls\n\n%ls -   %ls%ls: %d.%d\x02   %ls%ls: %d.%d\x02   %ls%ls: %d.%d\x02",
				Chars(eTextPassed), Chars(eTextScore), v.nWhole, v.nTenth, szMedal, Chars(eTextTargets),
				k_szBronzeColour, szB, b.nWhole, b.nTenth, k_szSilverColour, szS, s.nWhole, s.nTenth,
				k_szGoldColour, szG, g.nWhole, g.nTenth);
		else
			kwprintf(szText, n,
				L"%ls\n\n%ls: %d.%d\n\n%ls -   %ls%ls: %d.%d\x02   %ls%ls: %d.%d\x02   %ls%ls: %d.%d\x02",
				Chars(eTextFailed), Chars(eTextScore), v.nWhole, v.nTenth, Chars(eTextTargets),
				k_szBronzeColour, szB, b.nWhole, b.nTenth, k_szSilverColour, szS, s.nWhole, s.nTenth,
				k_szGoldColour, szG, g.nWhole, g.nTenth);
		break;
	}
	default:
		break;
	}
}

UiFormMissionFinished::UiFormMissionFinished() : UiFormZembra(&FormFactory_MissionFinished, true)
{
	const MissionState& state = g_missionState;
	const bool bFailed = state.nState == k_nStateFailed;
	SetTitle(g_localisationManager.GetText(bFailed ? eTextTitleFailed : eTextTitle));
	// Copied now, because OnContinue may move nMission on to the next mission.
	g_lastMissionResult = MissionResultRecord{g_eCurrentWorld, state.nMission, state.nState, g_nScore};

	// The lookup can give null. The name and the result then stay empty, but the buttons are still
	// added.
	const MissionInfo* pMission = UiFormMissions::GetMission(state.nMission);
	const int x = cursor.x, y = cursor.y;
	pNameLabel = MissionScreens_NewLabel(pMission ? Chars(pMission->nId) : L"", x, y, 1.0f, false);
	AddManagedControl(*pNameLabel);
	wchar_t szResult[k_nTextCapacity];
	szResult[0] = 0;
	if (pMission)
		FormatResult(*pMission, state, g_nScore, szResult);
	pResultLabel = MissionScreens_NewLabel(szResult, x, y + k_nResultLabelOffset, k_fResultScale, true);
	AddManagedControl(*pResultLabel);

	Sound* pSound = bFailed ? g_pSoundFailed : g_pSoundFinsihed;
	if (Sound_IsLoaded(pSound) && g_pSoundMgr)
		g_pSoundMgr->PlaySound(pSound, int(g_game.fSoundFxVolume * (bFailed ? k_fFailedVolume : k_fPassedVolume)), 0);

	const WString& continueText = g_localisationManager.GetText(eTextContinue);
	const WString& retryText = g_localisationManager.GetText(eTextRetry);
	// The sides depend on the outcome: after a failure retry is on the right, after a pass
	// continue takes that place.
	if (bFailed)
	{
		AddBottomLeftButton(continueText, OnContinue, k_nBottomButtonWidth);
		AddBottomRightButton(retryText, OnRetry, k_nBottomButtonWidth);
		return;
	}
	// A world index out of range counts as having no tutorials, so the retry button below is
	// offered.
	const int nTutorials = g_eCurrentWorld >= 0 && g_eCurrentWorld < k_nNumWorlds
		? g_pWorldInfo[g_eCurrentWorld].nNumTutorialMissions : 0;
	// A passed tutorial offers only continue: with 5 tutorials, missions 0 to 4 get no retry
	// button and mission 5 does.
	if (state.nMission >= nTutorials)
		AddBottomLeftButton(retryText, OnRetry, k_nBottomButtonWidth);
	AddBottomRightButton(continueText, OnContinue, k_nBottomButtonWidth);
}

void UiFormMissionFinished::OnRetry(UiControlButton*)
{
	// nMission is not changed, so the intro opens for the mission just played.
	g_missionState.bFromTutorial = 0;
	g_missionState.bFromPlay = 1;
	TransitionTo(&FormFactory_MissionIntro, Game_StartMissionIntro, true);
}

// The test below relies on the order of the mission type enum, since it takes the kinds that come
// before eMissionKickflip. From mission 1 of such a kind, a shown rank of 3 for mission 2 starts
// its intro, and a rank of 4 leaves the mission instead.
void UiFormMissionFinished::OnContinue(UiControlButton*)
{
	const int32_t nMission = g_missionState.nMission;
	const MissionInfo* pMission = UiFormMissions::GetMission(nMission);
	const int32_t* pnNextRank = UiFormMissions::GetRank(nMission + 1);
	// The first tutorial kinds lead on to the next one until it is passed; a next index the park
	// does not list leaves the mission.
	if (pMission && pMission->eType < eMissionKickflip && pnNextRank &&
		UiFormMissions::ShownRank(*pnNextRank) < k_nRankPassed)
	{
		// The transition carries no mission of its own, so the index has to be moved on before it
		// starts.
		g_missionState.nMission = nMission + 1;
		TransitionTo(&FormFactory_MissionIntro, Game_StartMissionIntro, true);
		return;
	}
	MenuActions_LeaveMission();
}
