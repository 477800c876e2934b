#pragma once

#include "screens/UiFormZembra.h"
#include "ui/UiFormFactory.h"

#include <cstdint>

// The screen that tells the player a park could not be loaded. A downloaded park's files may be
// missing or damaged: its row deletes them and asks for the pack again, then opens the park list.
// A park whose pack has none of its files on the device was never fetched: the screen says so and
// its row asks for the first download. Otherwise the player goes back to play in the park the game
// fell back to.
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

	// "'<park>' " and the message (the one for a park never fetched, or for damaged files): the
	// park's 8-bit name widened byte by byte, 0x80 being the euro sign.
	static WString MessageFor(const char* szParkName, bool bNotDownloaded = false);
	// The park comes in a pack none of whose files is on the device.
	static bool IsNotDownloaded(int32_t nParkId);

	ButtonWidthDescription deleteRow;
	UiControlLabel* pMessage = nullptr;   // owned by the panel
	bool bNotDownloaded = false;
};
