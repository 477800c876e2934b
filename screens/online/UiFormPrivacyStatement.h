#pragma once

#include "screens/UiFormZembra.h"

// What the game's server keeps about the player and how to remove it: fifteen paragraphs in a
// scrolling panel. Its one button goes back to the first login screen, which keeps the user it
// made meanwhile.
class UiFormPrivacyStatement : public UiFormZembra
{
public:
	static constexpr int k_nFirstParagraph = 1669;
	static constexpr int k_nParagraphs = 15;

	UiFormPrivacyStatement();

	static void OnBack(UiControlButton* pButton);

	// The paragraph labels, owned by the panel, in reading order.
	UiControlLabel* apParagraphs[k_nParagraphs] = {};
};
