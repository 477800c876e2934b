#pragma once

#include "screens/UiFormZembra.h"

// Explains a new ten-second challenge; Start returns to play in challenge mode, where the HUD's
// Record button begins the run.
class UiFormChallengeIntro : public UiFormZembra
{
public:
	UiFormChallengeIntro();

	static void OnStartChallenge(UiControlButton* pButton);

	UiControlLabel* pLabel = nullptr;
};

// The explanation label of the challenge intro and accept screens, owned by the screen.
UiControlLabel* ChallengeScreens_AddLabel(UiFormZembra& screen, const WString& text);
