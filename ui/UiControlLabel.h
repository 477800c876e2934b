#pragma once

#include "ui/UiColour.h"
#include "ui/UiControl.h"
#include "media/WString.h"

#include <cstdint>

class UiFont;

// One text drawn with a UI font at the label's top-left corner plus its padding, left, centred or
// right-aligned, optionally word-wrapped at the label's width. A text that does not fit is shrunk:
// narrower when single-line, narrower and lower together when wrapped. The shrunk scale stays in
// the label, so the search runs once; a screen that wants the text large again sets the scale back.
class UiControlLabel : public UiControl
{
public:
	// The settings a button's caption is built from.
	struct ConstructionProperties
	{
		int32_t nPaddingX = 20;
		int32_t nPaddingY = 38;
		WString text;
		float fScaleX = 1.0f;
		float fScaleY = 1.0f;
		UiFont* pFont = nullptr;   // null: the UI manager's default font at each use
		UiColour colour = UiColour::WHITE;
		uint8_t nFontMode = 1;
		uint8_t bCentred = 0;
		uint8_t bWrapped = 0;
	};

	// Takes the UI manager's default font as it is now.
	UiControlLabel();
	explicit UiControlLabel(const ConstructionProperties& settings);

	// Children first, then the text over them.
	void Render() override;

	// Height := the text's height wrapped at width - padding x, + padding y + 10.
	void ResizeHeightForText();

	// The label's font, else the UI manager's default font; null when there is neither.
	UiFont* GetFont() const;

	WString text;
	bool bPressedMark = false;
	UiColour rememberedColour = UiColour::WHITE;
	UiColour colour = UiColour::WHITE;   // alpha unused: the control's alpha decides
	float fScaleX = 1.0f;
	float fScaleY = 1.0f;
	UiFont* pFont = nullptr;
	uint8_t nFontMode = 1;   // the font's letter spacing while this label measures and draws
	int32_t nPaddingX = 0;
	int32_t nPaddingY = 0;
	uint8_t bCentred = 0;
	uint8_t bWrapped = 0;
	uint8_t bRightAligned = 0;   // wins over centred
};
