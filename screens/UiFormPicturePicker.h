#pragma once

#include "screens/UiFormZembra.h"

#include <cstdint>
#include <string>
#include <vector>

// The picture chooser: a popup over the top screen listing the pictures of the player's pictures
// folder by their paths in it. A tapped picture is decoded and delivered to the picker state, then
// the chooser closes; Cancel closes it with nothing. However it ends (a pick, Cancel, a picture
// that does not decode, or the chooser deleted with the screen below it), the pick is over.
class UiFormPicturePicker : public UiFormZembra
{
public:
	UiFormPicturePicker();
	// Ends this chooser's pick when nothing else did.
	~UiFormPicturePicker() override;

	void OnOpen() override;
	void OnClose() override;

	static void OnPictureClicked(UiControlButton* pButton);
	static void OnCancelClicked(UiControlButton* pButton);

	// The picker's presenter: the chooser over the open top screen; false when there is none.
	static bool Present();

	std::vector<std::string> paths;   // relative to the pictures folder, in the rows' order
	std::vector<UiControlButton*> rows;
	uint32_t nPickNumber = 0;

private:
	void Close();
};

// A path's bytes as UTF-8 text; a byte that cannot start or continue a character shows as U+FFFD.
WString UiFormPicturePicker_Utf8ToWide(const std::string& sText);
