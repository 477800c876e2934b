#pragma once

#include "screens/UiFormZembra.h"

// The hub of friend challenges: opening it ends a challenge still running and asks the server for
// the player's challenge mail; one row views the received challenges, with their counts once the
// mail is in, the other starts a new ten-second challenge (a social-network login needed).
class UiFormChallenges : public UiFormZembra
{
public:
	UiFormChallenges();

	// Until the mail request has ended: its result into the view row's description. The view row
	// stays dimmed while the mailbox is empty and no request runs.
	void Update(float fDt) override;

	static void OnViewChallengeClicked(UiControlButton* pButton);
	static void OnTenSecondChallenge(UiControlButton* pButton);

	ButtonWidthDescription viewRow;
	ButtonWidthDescription tenSecondRow;
	UiControlLabel label;
	bool bWaiting = true;
};
