#pragma once

#include "ui/UiControlButton.h"
#include "ui/UiControlImage.h"

// A button that shows an on or an off box after its caption and flips between them on a click.
// It sizes itself around the caption and the box, again whenever the caption's text changes.
class UiControlCheckBox : public UiControlButton
{
public:
	UiControlCheckBox(const UiTexture& on, const UiTexture& off);

	// Animators and children; then a caption whose text changed since the last sizing re-sizes.
	void Update(float fDt) override;
	// The caption, then the box of the current state; nothing else.
	void Render() override;
	// As a button's, and both boxes take the alpha too.
	void SetAlpha(float a) override;

	// The shown box after the caption (plus the box offset); the size around both.
	void AdjustSize();

	bool bChecked = true;
	bool bToggles = true;
	UiPoint boxOffset;
	UiControlImage onImage;
	UiControlImage offImage;
	WString sizedCaption;
};

void UiControlCheckBox_OnClick(UiControlButton* pBox);
