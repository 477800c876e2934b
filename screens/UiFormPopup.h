#pragma once

#include "media/WString.h"

class UiControl;
class UiControlButton;
class UiForm;
class UiFormZembra;

// What the generic popups share: the screen below is dimmed to a quarter while a popup is open,
// the text is laid out as a block a little above the middle, and some popups draw upright
// whatever the UI's rotation.

// The parent's children and owned children take its inherited alpha x 0.25, and its own alpha
// becomes 0.25. A null parent (a screen already deleted) is skipped.
void UiFormPopup_DimParent(UiControl* pParent);
// Back to full alpha. A null parent is skipped.
void UiFormPopup_RestoreParent(UiControl* pParent);
// The same dimming to any level (1: full alpha again).
void UiFormPopup_DimParentTo(UiControl* pParent, float fLevel);

// The dots of a popup that waits grow quickly at first and ever more slowly, towards this many,
// never reaching it: the count after fElapsed seconds (19 after 10 s, 53 after 60 s).
constexpr int k_nPopupMostDots = 59;
int UiFormPopup_DotCount(float fElapsed);
// The text followed by nDots dots.
WString UiFormPopup_WithDots(const WString& text, int nDots);

// The popup's title becomes the text, wrapped at 590 units at the scale, centred a little above
// the middle of the UI; returns the y 60 units below the measured text, where the buttons go.
int UiFormPopup_PlaceText(UiFormZembra& popup, const WString& text, float fScale);

// A 295 x 92 caption button of the popup at (x, y), sliding in from the right; right-aligned when
// asked. The button belongs to the popup.
void UiFormPopup_PlaceButton(UiFormZembra& popup, UiControlButton& button, int x, int y, int nTextId,
	bool bRightAligned, void (*pfnOnClick)(UiControlButton*));

// Draws the popup's backdrop, then the popup with the UI's rotation undone.
void UiFormPopup_RenderUpright(UiFormZembra& popup);
