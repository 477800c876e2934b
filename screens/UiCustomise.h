#pragma once

#include "screens/UiFormZembra.h"

// The board customisation menu: the doors to the branded decks, the wheel colour, the deck and
// grip pictures and the board slots, and the repair of the board's wear (1000 StarCredits on a
// plain board, free on one that carries the player's own picture). The board turns behind it as
// a preview, which this screen alone switches off again.
class UiCustomise : public UiFormZembra
{
public:
	static constexpr int k_nRepairPrice = 1000;

	UiCustomise();
	~UiCustomise() override;

	// The repair row at 0.5 while a plain board cannot be paid for, else lit only while the board
	// shows wear (dimmed, it still takes clicks); then the StarCredits label.
	void UpdateButtonAlpha();

	// The repair row: a message when there is nothing to repair or not enough StarCredits, else
	// the question. The answer's user value is the screen, which may be null.
	static void OnRepairSkateboard(UiControlButton* pButton);
	static void OnRepairResponse(bool bYes, void* pScreen);

	// Neither a custom deck picture nor a custom grip: the repair costs.
	static bool IsPlainBoard();

	ButtonWidthDescription purchaseDeck;
	ButtonWidthDescription wheelColour;
	ButtonWidthDescription boardCustomisation;
	ButtonWidthDescription skateboardSelect;
	ButtonWidthDescription repair;
};
