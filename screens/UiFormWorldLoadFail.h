#pragma once

#include "screens/UiFormZembra.h"
#include "ui/UiFormFactory.h"

#include <cstdint>

// The screen that tells the player a park could not be loaded. A downloaded park's files may be
// missing or damaged: its row deletes them and asks for the pack again, then opens the park list.
// Otherwise the player goes back to play in the park the game fell back to.
class UiFormWorldLoadFail : public UiFormZembra
{
public:
	// The park table index of the park that failed, set before the screen is made.
	static int32_t s_nParkId;

	UiFormWorldLoadFail();

	void Update(float fDt) override;
	void Render() override;

	// The row's button carries the park's pack (null for a park built into the game).
	static void OnDeleteDLC(UiControlButton* pButton);
	static void OnPlayResumeClicked(UiControlButton* pButton);

	// "'<park>' " and the message: the park's 8-bit name widened byte by byte, 0x80 being the euro
	// sign.
	static WString MessageFor(const char* szParkName);

	ButtonWidthDescription deleteRow;
	UiControlLabel* pMessage = nullptr;   // owned by the panel
};
