#pragma once

#include "game/progress/Stats.h"
#include "screens/UiFormZembra.h"

// The board slots: up to nine boards, each with its own deck, grip, wheel colour and wear. Picking
// a slot puts its board together at once; the choice reaches the statistics file when the screen
// is left. The preview shows the board's underside and can be flipped.
class UiFormSkateboardSelect : public UiFormZembra
{
public:
	static constexpr int k_nMostSlots = Stats::k_nDefaultBoardSlotCount;

	UiFormSkateboardSelect();

	static void OnSelectBoard(UiControlButton* pButton);
	static void OnFlipDeck(UiControlButton* pButton);
	// Back and bottom-left: the statistics to their next revision file, then the customise menu.
	static void OnCancelClicked(UiControlButton* pButton);

	// The current slot's row dimmed with its "in use" line; every other row lit with its number.
	void SetButtonText();

	// The rows the slot count asks for: 1 to 9.
	static int ShownSlotCount();

	ButtonWidthDescription slots[k_nMostSlots];
	int nShownSlots = 0;
};
