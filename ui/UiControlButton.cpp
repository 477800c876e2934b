/*
 * Turns mouse events into the button's pressed look and its click callback, and makes the two
 * child controls on demand. A press recolours the caption if there is one, else swaps the
 * background picture, and the release undoes the same change. Call SetBackgroundImage before
 * SetLabel: the background sets the button's size, and the caption copies that size once, when it
 * is made.
 */
#include "ui/UiControlButton.h"

#include "ui/UiControlImage.h"

const UiColour UiControlButton::k_pressedColour = {0.95f, 0.95f, 0.0f, 1.0f};
const UiColour UiControlButton::k_pressedAltColour = {1.0f, 1.0f, 1.0f, 1.0f};

UiControlButton::~UiControlButton()
{
	// SetLabel and SetBackgroundImage make these with new, so a control assigned to either pointer
	// from elsewhere must come from new as well.
	delete pCaption;
	delete pBackground;
	pCaption = nullptr;
	pBackground = nullptr;
}

bool UiControlButton::OnMouseClicked(const UiPoint& point)
{
	if (pfnClicked)
	{
		pfnClicked(this);
		return true;
	}
	return UiControl::OnMouseClicked(point);
}

bool UiControlButton::OnMouseDown(const UiPoint&)
{
	bPressed = 1;
	if (!pCaption)
	{
		if (pressedBackground.nKind != UiTexture::k_nKindNone)
			ShowBackground(pressedBackground);
	}
	else if (!pCaption->bPressedMark)
	{
		// The mark protects the remembered colour: a second press without a release would
		// otherwise store the pressed colour as the original. A white caption turns yellow, while
		// one already in the pressed colour turns white, so that the press still shows.
		pCaption->rememberedColour = pCaption->colour;
		pCaption->colour = pCaption->rememberedColour == k_pressedColour ? k_pressedAltColour : k_pressedColour;
		pCaption->bPressedMark = true;
	}
	if (pBackground)
		pBackground->bPressed = true;
	return true;
}

bool UiControlButton::OnMouseUp(const UiPoint&)
{
	bPressed = 0;
	if (pCaption)
	{
		// Only a caption that got the pressed look has a colour to give back.
		if (pCaption->bPressedMark)
			pCaption->colour = pCaption->rememberedColour;
		pCaption->bPressedMark = false;
	}
	else if (defaultBackground.nKind != UiTexture::k_nKindNone)
	{
		ShowBackground(defaultBackground);
	}
	if (pBackground)
		pBackground->bPressed = false;
	return true;
}

void UiControlButton::ShowBackground(const UiTexture& picture)
{
	if (pBackground)
		pBackground->SetTexture(picture);
}

void UiControlButton::SetAlpha(float a)
{
	UiControl* const pParts[2] = {pCaption, pBackground};
	for (UiControl* pPart : pParts)
	{
		if (!pPart)
			continue;
		for (UiControl* pChild : pPart->ownedChildren)
			pChild->SetAlphaParent(pPart->fAlphaInherited * a);
		for (UiControl* pChild : pPart->children)
			pChild->SetAlphaParent(pPart->fAlphaInherited * a);
		pPart->fAlpha = a;
	}
	for (UiControl* pChild : ownedChildren)
		pChild->SetAlphaParent(fAlphaInherited * a);
	for (UiControl* pChild : children)
		pChild->SetAlphaParent(fAlphaInherited * a);
	fAlpha = a;
}

float UiControlButton::GetAlpha() const
{
	return pCaption ? pCaption->fAlpha : fAlpha;
}

void UiControlButton::SetBackgroundImage(const PackedImageCoords& image)
{
	const UiTexture picture = UiTexture::FromAtlas(image);
	SetBackgroundImageWithoutChangingDefaultTexture(picture);
	defaultBackground = picture;
}

void UiControlButton::SetBackgroundImageWithoutChangingDefaultTexture(const UiTexture& picture)
{
	if (!pBackground)
	{
		pBackground = new UiControlImage(UiPoint(0, 0), picture);
		AddControl(*pBackground);
	}
	else
	{
		// SetTexture leaves the image control's size alone, so a later picture of another size
		// does not resize the button below.
		pBackground->SetTexture(picture);
	}
	nWidth = pBackground->nWidth;
	nHeight = pBackground->nHeight;
}

void UiControlButton::SetLabel(const UiControlLabel::ConstructionProperties& settings)
{
	if (pCaption)
		return;
	pCaption = new UiControlLabel(settings);
	pCaption->nX = 0;
	pCaption->nY = 0;
	pCaption->nWidth = nWidth;
	pCaption->nHeight = nHeight;
	AddControl(*pCaption);
}
