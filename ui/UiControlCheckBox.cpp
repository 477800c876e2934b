/*
 * Adds a two-state box to the button, with the state kept in bChecked. A click arrives through the
 * button's callback slot, flips the state and lays the control out again; Update does the same
 * layout when the caption's text differs from the copy taken at the last sizing. Only the box of
 * the current state is placed and drawn.
 */
#include "ui/UiControlCheckBox.h"

#include "ui/UiFont.h"

#include <algorithm>
#include <cwchar>

namespace
{

bool SameText(const WString& a, const WString& b)
{
	// The lengths are compared first so that wmemcmp stays within both strings.
	return a.GetLength() == b.GetLength() && wmemcmp(a.GetChars(), b.GetChars(), a.GetLength()) == 0;
}

void SetImageAlpha(UiControlImage& image, float a)
{
	for (UiControl* pChild : image.ownedChildren)
		pChild->SetAlphaParent(image.fAlphaInherited * a);
	for (UiControl* pChild : image.children)
		pChild->SetAlphaParent(image.fAlphaInherited * a);
	image.fAlpha = a;
}

}

UiControlCheckBox::UiControlCheckBox(const UiTexture& on, const UiTexture& off)
	: onImage(UiPoint(0, 0), on), offImage(UiPoint(0, 0), off)
{
	// The toggle occupies the callback slot, so another pfnClicked replaces the flipping too.
	pfnClicked = UiControlCheckBox_OnClick;
	AddControl(onImage);
	AddControl(offImage);
	AdjustSize();
}

void UiControlCheckBox::Update(float fDt)
{
	UiControl::Update(fDt);
	if (pCaption && !SameText(pCaption->text, sizedCaption))
	{
		sizedCaption = pCaption->text;
		AdjustSize();
	}
}

void UiControlCheckBox::Render()
{
	if (pCaption)
		pCaption->Render();
	(bChecked ? onImage : offImage).Render();
}

void UiControlCheckBox::SetAlpha(float a)
{
	UiControlButton::SetAlpha(a);
	SetImageAlpha(offImage, a);
	SetImageAlpha(onImage, a);
}

void UiControlCheckBox::AdjustSize()
{
	int nTextWidth = 0, nCaptionWidth = 0, nCaptionHeight = 0;
	if (pCaption)
	{
		nCaptionWidth = pCaption->nWidth;
		nCaptionHeight = pCaption->nHeight;
		if (UiFont* pFont = pCaption->GetFont())
		{
			// The font may serve other labels, so its scale and spacing are borrowed for the
			// measurement and put back.
			const float fSavedX = pFont->fScaleX, fSavedY = pFont->fScaleY;
			const uint8_t nSavedSpacing = pFont->nLetterSpacing;
			pFont->fScaleX = pCaption->fScaleX;
			pFont->fScaleY = pCaption->fScaleY;
			pFont->nLetterSpacing = pCaption->nFontMode;
			nTextWidth = pFont->GetTextWidth(pCaption->text.GetChars());
			pFont->fScaleX = fSavedX;
			pFont->fScaleY = fSavedY;
			pFont->nLetterSpacing = nSavedSpacing;
		}
	}
	UiControlImage& shown = bChecked ? onImage : offImage;
	// With a text 80 wide, a box 30 wide and a caption 100 wide, the box starts at 80 plus the
	// offset and the width becomes max(110, 100) = 110.
	shown.nX = nTextWidth + boxOffset.x;
	shown.nY = boxOffset.y;
	nWidth = std::max(shown.nWidth + nTextWidth, nCaptionWidth);
	nHeight = std::max(shown.nHeight, nCaptionHeight);
}

void UiControlCheckBox_OnClick(UiControlButton* pButton)
{
	UiControlCheckBox* pBox = static_cast<UiControlCheckBox*>(pButton);
	if (!pBox->bToggles)
		return;
	pBox->bChecked = !pBox->bChecked;
	// The box now shown may never have been placed, since AdjustSize moves only the current one.
	pBox->AdjustSize();
}
