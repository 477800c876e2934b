#pragma once

#include "ui/UiControl.h"
#include "ui/UiControlLabel.h"
#include "ui/UiTexture.h"

class UiControlImage;

// The clickable control: a background picture and a caption, both children that the button deletes
// itself. Pressing gives the caption its pressed colour (or the picture its pressed look);
// releasing restores it; a click calls the callback, whose button's user pointer leads back to the
// screen.
class UiControlButton : public UiControl
{
public:
	using ClickCallback = void (*)(UiControlButton* pButton);

	// Caption colours: the pressed look, and the one a caption already in that colour gets instead.
	static const UiColour k_pressedColour;
	static const UiColour k_pressedAltColour;

	UiControlButton() = default;
	~UiControlButton() override;

	bool OnMouseClicked(const UiPoint& point) override;
	bool OnMouseDown(const UiPoint& point) override;
	bool OnMouseUp(const UiPoint& point) override;
	bool HandlesClicks() const override { return true; }
	// The button's, its caption's and its picture's own alpha all become a.
	virtual void SetAlpha(float a);
	// The caption's own alpha; a button without caption answers its own.
	virtual float GetAlpha() const;

	// The picture shown when not pressed, which also sizes the button.
	void SetBackgroundImage(const PackedImageCoords& image);
	void SetBackgroundImageWithoutChangingDefaultTexture(const UiTexture& picture);
	// Makes the caption once, as large as the button; later calls change nothing.
	void SetLabel(const UiControlLabel::ConstructionProperties& settings);

	ClickCallback pfnClicked = nullptr;   // null: clicks go to the children
	UiControlLabel* pCaption = nullptr;
	UiControlImage* pBackground = nullptr;
	uint8_t bPressed = 0;
	UiTexture defaultBackground;
	UiTexture pressedBackground;          // shown while pressed by a button without caption
	void* pUser = nullptr;

private:
	void ShowBackground(const UiTexture& picture);
};
