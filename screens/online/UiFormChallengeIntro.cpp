/*
 * Builds the screen that explains a challenge before it is played, and supplies the label helper
 * that the accept screen uses too. Start selects challenge mode and leaves the screens with
 * Game_Resume as the callback; both ways back lead to FormFactory_Challenges.
 */
#include "screens/online/UiFormChallengeIntro.h"

#include "game/frame/Game.h"
#include "media/LocalisationManager.h"
#include "screens/ScreenFactories.h"
#include "ui/UiManagerBase.h"

namespace
{

enum IntroText : int
{
	eTextBack = 1,
	eTextStart = 3,
	eTextTitle = 245,
	eTextExplanation = 394,
};

constexpr int k_nBottomButtonWidth = 295;

}   // namespace

UiFormFactory FormFactory_ChallengeIntro = {[]() -> UiForm* { return new UiFormChallengeIntro; }};

// Places the label 50 below the cursor without moving it: from the default cursor (30, 150) it
// lands at (30, 200). Text, padding, scale and wrapping are set before ResizeHeightForText, which
// needs them to find the height, and the position before the mover, which slides to the current x.
UiControlLabel* ChallengeScreens_AddLabel(UiFormZembra& screen, const WString& text)
{
	UiControlLabel* pLabel = new UiControlLabel;
	pLabel->SetPosition(screen.cursor.x, screen.cursor.y + 50);
	pLabel->SetSize(590, 92);
	pLabel->text = text;
	pLabel->nPaddingX = 20;
	pLabel->nPaddingY = 38;
	pLabel->fScaleX = pLabel->fScaleY = 0.5f;
	pLabel->bWrapped = 1;
	pLabel->ResizeHeightForText();
	pLabel->CreateElasticMoverToCurrentX(UiFormZembra::k_nSlideFromLeft, UiFormZembra::k_fSlideSeconds);
	screen.AddManagedControl(*pLabel);
	return pLabel;
}

UiFormChallengeIntro::UiFormChallengeIntro() : UiFormZembra(&FormFactory_ChallengeIntro, true)
{
	const LocalisationManager& texts = g_localisationManager;
	AddBackButton(&FormFactory_Challenges);
	AddBottomLeftButton(texts.GetText(eTextBack), &FormFactory_Challenges, k_nBottomButtonWidth);
	AddBottomRightButton(texts.GetText(eTextStart), OnStartChallenge, k_nBottomButtonWidth);
	SetTitle(texts.GetText(eTextTitle));
	pLabel = ChallengeScreens_AddLabel(*this, texts.GetText(eTextExplanation));
}

void UiFormChallengeIntro::OnStartChallenge(UiControlButton*)
{
	// Set before the transition, so play resumes already in challenge mode.
	g_eGameType = eGameTypeChallenge;
	if (g_pUiManagerBase)
		g_pUiManagerBase->TransitionToForm(&FormFactory_Invalid, Game_Resume, false);
}
