#pragma once

#include "screens/UiFormZembra.h"

#include <cstdint>

// The player's challenge mail, one row per item of the last mail reply, sent and received alike.
// A received challenge still open can be touched: it is fetched behind the downloading popup,
// which goes on to the accept screen once the challenge is in.
class UiFormChallengesView : public UiFormZembra
{
public:
	static constexpr int k_nMaxRows = 30;
	static constexpr int k_nLinesPerRow = 5;

	UiFormChallengesView();

	// Builds the rows once the mail is in, and tells of a challenge this game is too old to play
	// once the downloading popup has gone.
	void Update(float fDt) override;

	static void OnDoChallenge(UiControlButton* pButton);

	// The text of a mail item's byte text, byte by byte, with 0x80 as the euro sign and control
	// bytes as spaces; a text of more characters ends with "..." after that many.
	static WString WidenMailText(const char* szText, int nMostCharacters);

	struct Row
	{
		UiControlButton button;
		UiControlLabel lines[k_nLinesPerRow];   // from, date, status, number, message
		int64_t nChallengeId = 0;
		int32_t nPark = 0;
	};

	Row rows[k_nMaxRows];
	int32_t nRowCount = 0;
	bool bWaiting = true;

	// From touching a row until this screen is on top again after the downloading popup.
	static bool s_bWaitingForReplayData;

private:
	void BuildRows();
};
