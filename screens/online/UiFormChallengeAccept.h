#pragma once

#include "screens/UiFormZembra.h"

// Shows a fetched challenge (the score to beat and the time) while the challenger's run plays
// behind it; Accept starts the run against the ghost, Back returns to the challenges screen.
// The board's loops stay silent while it is up.
class UiFormChallengeAccept : public UiFormZembra
{
public:
	UiFormChallengeAccept();
	~UiFormChallengeAccept() override;

	static void OnAcceptChallenge(UiControlButton* pButton);
	static void OnBackToChallenges(UiControlButton* pButton);

	static constexpr int k_nLabelCapacity = 256;

	UiControlLabel* pLabel = nullptr;
};
