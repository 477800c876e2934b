#pragma once

#include "media/WString.h"
#include "ui/UiControl.h"

class UiForm;

// A place on a screen where the player types: it keeps the application's one text field
// (TextField.h) over its rectangle, following the screen's slides and alpha, and keeps the text
// while the field is hidden. The keyboard callbacks found at construction are saved and cleared
// (the screen sets its own) and put back on destruction, so inputs nest and must be destroyed in
// reverse order of creation.
class UiControlTextInput : public UiControl
{
public:
	explicit UiControlTextInput(UiForm* pOwnerIn);
	~UiControlTextInput() override;

	// Follows the owner's alpha; while the control slides, the field follows it.
	void Update(float fDt) override;

	// Shows the field over the control with the kept text, or keeps the field's text and takes the
	// field out of the view.
	void Show(bool bShow);

	// The field's text in the game's byte form (0x80 the euro sign, every other character of code
	// 1 to 255 as that byte, anything else '?'): at most nSize - 1 bytes, then zeros to fill the
	// buffer. Nothing is written for a size of 0 or less.
	void GetText(char* pBuffer, int nSize) const;
	// The field's text from the game's byte form; the kept text is not changed. Null empties it.
	void SetText(const char* szText);

	bool bMoving = true;
	bool bShown = true;
	bool bOpaque = true;
	float fLastAlpha = 1.0f;
	UiForm* pOwner = nullptr;
	void (*pfnSavedStartEditing)(void*) = nullptr;
	void (*pfnSavedEndEditing)(void*) = nullptr;
	void (*pfnSavedChange)(void*) = nullptr;
	WString text;

private:
	// The field over a rectangle in UI units.
	void PlaceField(int x, int y, int nW, int nH) const;
};
