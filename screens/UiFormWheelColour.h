#pragma once

#include "screens/UiFormZembra.h"
#include "ui/UiControlImage.h"

// The wheel colour of the current board slot, one of 14. A touched colour shows on the wheels at
// once; accept stores it, back puts the stored one on the wheels again. The rows have no
// selected look: the wheels show the choice.
class UiFormWheelColour : public UiFormZembra
{
public:
	// A colour row: the caption and a swatch of the colour in the row's corner.
	class WheelColourButton : public UiControlButton
	{
	public:
		~WheelColourButton() override;

		UiControlImage swatch;
		int32_t nColourIndex = 0;
	};

	UiFormWheelColour();

	static void OnAcceptClicked(UiControlButton* pButton);
	static void OnCancelClicked(UiControlButton* pButton);
	// Stores the selection in the current slot; shaped as a question's answer, and called with yes
	// by the accept button.
	static void ApplyWheelColour(bool bYes, void* pScreen);

	int32_t nSelectedColour = -1;   // -1 until a colour is touched
};

// A colour row's click: the screen is its panel's parent.
void OnColourClicked(UiControlButton* pButton);
