/*
 * Builds the screen that presents the challenge held in g_challenge. The constructor chooses title
 * and label text by the challenge's kind and adds the label through the helper shared with the
 * intro screen. Accept switches the game type and leaves the screens with Game_StartChallengePlay
 * as the transition's callback, while both ways back lead to FormFactory_Challenges. The
 * constructor turns the sound loops off, and the destructor stops those still running.
 */
#include "screens/online/UiFormChallengeAccept.h"

#include "game/frame/Game.h"
#include "game/frame/GameStep.h"
#include "game/missions/GameChallenge.h"
#include "media/LocalisationManager.h"
#include "online/ChallengeInfo.h"
#include "screens/ScreenFactories.h"
#include "screens/online/UiFormChallengeIntro.h"
#include "ui/UiManagerBase.h"

namespace
{

enum AcceptText : int
{
	eTextBack = 1,
	eTextAccept = 2,
	eTextTenSecondTitle = 245,
	eTextScoreToBeat = 254,
	eTextTimeBefore = 389,
	eTextTimeAfter = 390,
	eTextKind1Title = 391,
	eTextKind2Title = 392,
	eTextOtherKinds = 393,
};

constexpr int k_nBottomButtonWidth = 295;

// A null character pointer becomes an empty string, because the result is passed to a %ls of
// kwprintf.
const wchar_t* Chars(int nTextId)
{
	const wchar_t* sz = g_localisationManager.GetText(nTextId).GetChars();
	return sz ? sz : L"";
}

}   // namespace

UiFormFactory FormFactory_ChallengeAccept = {[]() -> UiForm* { return new UiFormChallengeAccept; }};

UiFormChallengeAccept::UiFormChallengeAccept() : UiFormZembra(&FormFactory_ChallengeAccept, true)
{
	const LocalisationManager& texts = g_localisationManager;
	AddBackButton(&FormFactory_Challenges);
	AddBottomRightButton(texts.GetText(eTextAccept), OnAcceptChallenge, k_nBottomButtonWidth);
	AddBottomLeftButton(texts.GetText(eTextBack), OnBackToChallenges, k_nBottomButtonWidth);

	const ChallengeInfo& challenge = g_challenge;
	WString label;
	switch (challenge.eKind)
	{
	case 0:
	{
		// The run's own duration decides; the words always speak of ten seconds.
		wchar_t szLabel[k_nLabelCapacity];
		kwprintf(szLabel, k_nLabelCapacity, L"%ls:  %d \n\n%ls: 10 %ls", Chars(eTextScoreToBeat),
			challenge.nScoreToBeat, Chars(eTextTimeBefore), Chars(eTextTimeAfter));
		SetTitle(texts.GetText(eTextTenSecondTitle));
		label = szLabel;
		break;
	}
	case 1:
		SetTitle(texts.GetText(eTextKind1Title));
		label = texts.GetText(eTextOtherKinds);
		break;
	case 2:
		SetTitle(texts.GetText(eTextKind2Title));
		label = texts.GetText(eTextOtherKinds);
		break;
	// Another kind leaves the title unset and the label empty, but the label is still created, so
	// pLabel is set in every case.
	default:
		break;
	}
	pLabel = ChallengeScreens_AddLabel(*this, label);
	g_bSoundLoopsOff = true;
}

UiFormChallengeAccept::~UiFormChallengeAccept()
{
	g_game.StopSoundLoops();
}

void UiFormChallengeAccept::OnAcceptChallenge(UiControlButton*)
{
	// Set before the transition starts, so the mode is already in place when
	// Game_StartChallengePlay runs.
	g_eGameType = eGameTypeChallenge;
	if (g_pUiManagerBase)
		g_pUiManagerBase->TransitionToForm(&FormFactory_Invalid, Game_StartChallengePlay, false);
}

void UiFormChallengeAccept::OnBackToChallenges(UiControlButton*)
{
	if (g_pUiManagerBase)
		g_pUiManagerBase->TransitionToForm(&FormFactory_Challenges, nullptr, false);
}
