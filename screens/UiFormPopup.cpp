/*
 * Provides the dimming, text layout, button placement and upright drawing that the popup screens
 * call. A popup dims its parent when it opens and restores it when it closes or is deleted. Its
 * constructor places the text first, because the buttons go at the y which that call returns.
 */
#include "screens/UiFormPopup.h"

#include "media/LocalisationManager.h"
#include "media/MatrixStack.h"
#include "screens/UiFormZembra.h"
#include "ui/UiFont.h"
#include "ui/UiManagerBase.h"
#include "ui/UiRenderer.h"

#include <cmath>
#include <vector>

namespace
{

constexpr float k_fDimmed = 0.25f;
constexpr int k_nTextWidth = 590;

void SetChildrenInherited(UiControl& parent, float fInherited)
{
	for (UiControl* pChild : parent.children)
		pChild->SetAlphaParent(fInherited);
	for (UiControl* pChild : parent.ownedChildren)
		pChild->SetAlphaParent(fInherited);
}

}

void UiFormPopup_DimParentTo(UiControl* pParent, float fLevel)
{
	if (!pParent)
		return;
	// The parent's own inherited alpha is read but not changed, so repeated dimming does not add
	// up and level 1 gives the children exactly that value back.
	SetChildrenInherited(*pParent, pParent->fAlphaInherited * fLevel);
	pParent->fAlpha = fLevel;
}

void UiFormPopup_DimParent(UiControl* pParent)
{
	UiFormPopup_DimParentTo(pParent, k_fDimmed);
}

void UiFormPopup_RestoreParent(UiControl* pParent)
{
	UiFormPopup_DimParentTo(pParent, 1.0f);
}

int UiFormPopup_DotCount(float fElapsed)
{
	// At 25 s the exponent is -1, so 59 - 59 * 0.368 = 37.3 gives 37 dots.
	const int n = int(float(k_nPopupMostDots) - float(k_nPopupMostDots) * expf(-0.04f * fElapsed));
	// The curve only approaches the limit, but a float reaches it after some ten minutes.
	return n < k_nPopupMostDots ? n : k_nPopupMostDots - 1;
}

WString UiFormPopup_WithDots(const WString& text, int nDots)
{
	WString withDots = text;
	if (nDots > 0)
	{
		std::vector<wchar_t> dots(size_t(nDots) + 1, L'.');
		dots[size_t(nDots)] = 0;
		withDots += dots.data();
	}
	return withDots;
}

int UiFormPopup_PlaceText(UiFormZembra& popup, const WString& text, float fScale)
{
	int nTextHeight = 0;
	if (UiFont* pFont = g_pUiManagerBase ? g_pUiManagerBase->GetDefaultFont() : nullptr)
	{
		pFont->fScaleX = pFont->fScaleY = fScale;
		// The default font is shared, so its letter spacing is put back after measuring.
		const uint8_t nSavedSpacing = pFont->nLetterSpacing;
		pFont->nLetterSpacing = 1;
		nTextHeight = pFont->GetTextRectangle(text.GetChars(), k_nTextWidth).height;
		pFont->nLetterSpacing = nSavedSpacing;
	}
	const int nUiHeight = UiRenderer::GetInstance().nUiHeight;
	// With a UI height of 960 and text 160 high, y is 800 / 2 - 100 = 300 and the buttons go at
	// 300 + 160 + 60 = 520.
	const int y = int(float(nUiHeight - nTextHeight) * 0.5f - 100.0f);

	UiControlLabel& label = popup.title;
	label.fScaleX = label.fScaleY = fScale;
	label.bWrapped = 1;
	label.SetPosition(30, y);
	label.SetSize(k_nTextWidth, 0);
	label.text = text;
	label.nPaddingX = 20;
	label.nPaddingY = 38;
	label.ResizeHeightForText();
	label.CreateElasticMoverToCurrentX(UiFormZembra::k_nSlideFromRight, UiFormZembra::k_fSlideSeconds);
	popup.AddControl(label);
	return y + nTextHeight + 60;
}

void UiFormPopup_PlaceButton(UiFormZembra& popup, UiControlButton& button, int x, int y, int nTextId,
	bool bRightAligned, void (*pfnOnClick)(UiControlButton*))
{
	button.SetPosition(x, y);
	button.SetSize(295, 92);
	button.SetLabel(UiFormZembra::DefaultLabelStyle(g_localisationManager.GetText(nTextId)));
	button.pCaption->bRightAligned = bRightAligned ? 1 : 0;
	button.pfnClicked = pfnOnClick;
	button.pUser = &popup;
	button.CreateElasticMoverToCurrentX(UiFormZembra::k_nSlideFromRight, UiFormZembra::k_fSlideSeconds);
	popup.AddControl(button);
}

void UiFormPopup_RenderUpright(UiFormZembra& popup)
{
	popup.RenderBackdrop();
	popup.BeginUndoRotation();
	// The qualified call bypasses the popup's own Render, which may be the caller and would
	// recurse. The flush comes before the pop so that batched drawing still uses the unrotated
	// matrix.
	popup.UiForm::Render();
	UiRenderer::GetInstance().Flush(true);
	MatrixStack_MatrixMode(k_nMatrixModeModelView);
	MatrixStack_PopMatrix();
}
