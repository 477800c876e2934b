/*
 * Measures a text with its font, shrinks the label's scale if the text is too large, and draws it
 * aligned inside the label's rectangle. Fonts are shared objects: each use first loads the label's
 * scale into the font, and Render also lends it the label's letter spacing. The search for a
 * smaller scale writes its result back into the label, so later frames start from a text that
 * already fits.
 */
#include "ui/UiControlLabel.h"

#include "ui/UiFont.h"
#include "ui/UiManagerBase.h"

namespace
{

UiFont* DefaultFont()
{
	return g_pUiManagerBase ? g_pUiManagerBase->GetDefaultFont() : nullptr;
}

uint32_t ColourByte(float f)
{
	const float fValue = f * 255.0f;
	// Written as a negated test so that NaN also ends as 0. In between, the fraction is cut: 0.5
	// gives 127.5 and so 127.
	if (!(fValue > 0.0f))
		return 0;
	if (fValue >= 255.0f)
		return 255;
	return uint32_t(fValue);
}

// Bisects the scale between the largest that fitted and the smallest that did not, down to steps
// of 0.1, and keeps the largest that fitted (the smallest tried when none did).
struct Bisection
{
	float fLoX, fLoY, fHiX, fHiY;
	bool bAnyFitted = false;
	float fFitX = 0.0f, fFitY = 0.0f;
};

}

UiControlLabel::UiControlLabel()
{
	pFont = DefaultFont();
}

UiControlLabel::UiControlLabel(const ConstructionProperties& settings)
{
	nPaddingX = settings.nPaddingX;
	nPaddingY = settings.nPaddingY;
	text = settings.text;
	fScaleX = settings.fScaleX;
	fScaleY = settings.fScaleY;
	// A null font stays null here, so GetFont looks up the default at each use and follows a
	// change of it.
	pFont = settings.pFont;
	colour = settings.colour;
	rememberedColour = settings.colour;
	nFontMode = settings.nFontMode;
	bCentred = settings.bCentred;
	bWrapped = settings.bWrapped;
}

UiFont* UiControlLabel::GetFont() const
{
	return pFont ? pFont : DefaultFont();
}

namespace
{

// Lowers the label's scale (x alone, or both when wrapped) until the text fits; rect ends as the
// measurement at the scale kept.
void ShrinkToFit(UiControlLabel& label, UiFont& font, int nAvailableWidth, int nWrapWidth, Font::Rect& rect)
{
	float& fScaleX = label.fScaleX;
	float& fScaleY = label.fScaleY;
	const WString& text = label.text;
	const bool bBothAxes = nWrapWidth > 0;
	const int nAvailableHeight = label.nHeight - label.nPaddingY;
	// The current scale is known not to fit, so it is the upper bound, and 0 is the lower. For a
	// width proportional to the scale, 200 at 1.0 with 120 available tries 0.5 (100, fits), 0.75
	// (150), 0.625 (125) and 0.5625 (112, fits); the bounds are then 0.0625 apart and 0.5625
	// stays.
	Bisection search = {0.0f, 0.0f, fScaleX, fScaleY};
	for (;;)
	{
		const float fMidX = (search.fLoX + search.fHiX) * 0.5f;
		// A single line keeps its height; only x is searched.
		const float fMidY = bBothAxes ? (search.fLoY + search.fHiY) * 0.5f : fScaleY;
		fScaleX = font.fScaleX = fMidX;
		fScaleY = font.fScaleY = fMidY;
		rect = font.GetTextRectangle(text.GetChars(), nWrapWidth);
		const Font::Rect& r = rect;
		const bool bFits = bBothAxes ? !(r.width > nAvailableWidth || r.y + r.height > nAvailableHeight)
									 : r.width < nAvailableWidth;
		if (bFits)
		{
			search.fLoX = fMidX;
			search.fLoY = fMidY;
			search.bAnyFitted = true;
			search.fFitX = fMidX;
			search.fFitY = fMidY;
		}
		else
		{
			search.fHiX = fMidX;
			search.fHiY = fMidY;
		}
		const bool bDone = search.fHiX - search.fLoX < 0.1f && (!bBothAxes || search.fHiY - search.fLoY < 0.1f);
		if (bDone)
			break;
	}
	// The last measurement may be of a scale that did not fit: the label keeps the last that did.
	if (search.bAnyFitted && (fScaleX != search.fFitX || fScaleY != search.fFitY))
	{
		fScaleX = font.fScaleX = search.fFitX;
		fScaleY = font.fScaleY = search.fFitY;
		rect = font.GetTextRectangle(text.GetChars(), nWrapWidth);
	}
}

}

void UiControlLabel::Render()
{
	UiControl::Render();

	UiFont* pDrawFont = GetFont();
	if (!pDrawFont)
		return;
	UiFont& font = *pDrawFont;
	font.fScaleX = fScaleX;
	font.fScaleY = fScaleY;

	const UiRectangle rect = GetAbsoluteRectangle();
	const uint8_t nSavedSpacing = font.nLetterSpacing;
	font.nLetterSpacing = nFontMode;

	// One padding is taken off the width, on the left for left-aligned text and on the right for
	// right-aligned text. With width 200, padding 20 and a text 100 wide, 80 is left over: x is 20
	// when left-aligned, 40 when centred and 80 when right-aligned.
	const int nAvailableWidth = nWidth - nPaddingX;
	const int nWrapWidth = bWrapped ? nAvailableWidth : -1;
	Font::Rect measured = font.GetTextRectangle(text.GetChars(), nWrapWidth);
	const Font::Rect r = measured;
	if (!bWrapped)
	{
		// Without any room no scale could fit, so the text is then drawn at its present scale.
		if (nAvailableWidth >= 1 && r.width > nAvailableWidth)
			ShrinkToFit(*this, font, nAvailableWidth, nWrapWidth, measured);
	}
	else
	{
		const int nAvailableHeight = nHeight - nPaddingY;
		if (nAvailableWidth >= 1 && nAvailableHeight >= 1 && (r.width > nAvailableWidth || r.height > nAvailableHeight))
			ShrinkToFit(*this, font, nAvailableWidth, nWrapWidth, measured);
	}

	const int nLeftover = nAvailableWidth - measured.width;
	int x = rect.x + nPaddingX;
	if (bRightAligned)
		x = rect.x + nLeftover;
	else if (bCentred)
		x = rect.x + int(float(nLeftover) * 0.5f);
	const int y = rect.y + nPaddingY;

	// Red sits in the lowest byte and alpha in the highest: white at alpha 0.5 is 0x7FFFFFFF.
	const uint32_t nColour = ColourByte(colour.r) | ColourByte(colour.g) << 8 | ColourByte(colour.b) << 16 |
		ColourByte(fAlpha * fAlphaInherited) << 24;
	font.DrawString(UiPoint(x, y), text.GetChars(), nColour, nullptr, nWrapWidth, 0);
	font.nLetterSpacing = nSavedSpacing;
}

void UiControlLabel::ResizeHeightForText()
{
	UiFont* pDrawFont = GetFont();
	int nTextHeight = 0;
	if (pDrawFont)
	{
		const float fSavedX = pDrawFont->fScaleX, fSavedY = pDrawFont->fScaleY;
		pDrawFont->fScaleX = fScaleX;
		pDrawFont->fScaleY = fScaleY;
		Font::Rect measured;
		// The height is read from the rectangle that DrawString fills in. A text 40 high with
		// padding 38 gives 40 + 38 + 10 = 88; without a font the text counts as 0.
		pDrawFont->DrawString(UiPoint(0, 0), text.GetChars(), 0, &measured, nWidth - nPaddingX, 0);
		pDrawFont->fScaleX = fSavedX;
		pDrawFont->fScaleY = fSavedY;
		nTextHeight = measured.height;
	}
	nHeight = nTextHeight + nPaddingY + 10;
}
