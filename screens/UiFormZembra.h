#pragma once

#include "media/Sound.h"
#include "media/WString.h"
#include "ui/UiControlButton.h"
#include "ui/UiControlLabel.h"
#include "ui/UiControlSlider.h"
#include "ui/UiForm.h"
#include "ui/UiPoint.h"
#include "ui/UiRectangle.h"

class UiControlPanel;
class UiControlScrollBar;

// The base of every screen of the game: a fixed frame (title, back button, StarCredits counter,
// an optional scrolling panel with its bar, a button at each end of the bottom bar) and row
// builders that lay the usual content out under a layout cursor. Every control a builder adds
// slides in over 0.25 s when the screen opens and out when it closes; these numbers are the look
// of all menus.
//
// The title, the bottom buttons and the counter go into the current container, so a screen adds
// them before AddPanel; the back button always goes to the screen itself.
class UiFormZembra : public UiForm
{
public:
	using ClickCallback = UiControlButton::ClickCallback;

	// A text button with a smaller description line under its caption.
	struct ButtonWidthDescription
	{
		UiControlButton button;
		UiControlLabel description;
	};

	// A row that flips a bool, with a caption and a description for each state.
	struct ButtonWidthDescriptionToggle : public ButtonWidthDescription
	{
		WString captionOn;
		WString captionOff;
		WString descriptionOn;
		WString descriptionOff;
		bool* pbValue = nullptr;
	};

	// A stepped slider row; both controls belong to the container.
	struct SliderDiscreteDescription
	{
		UiControlLabel* pCaption = nullptr;
		UiControlSliderDiscrete* pSlider = nullptr;
	};

	static constexpr float k_fSlideSeconds = 0.25f;
	static constexpr int k_nSlideFromRight = 1024;
	static constexpr int k_nSlideFromLeft = -1024;

	// The flag is not used by the base.
	UiFormZembra(UiFormFactory* pFactory, bool bFlag);

	// A changed StarCredits balance reaches the counter's text first.
	void Update(float fDt) override;
	// The controls slide in (out), then the open (close) sound plays.
	void OnOpen() override;
	void OnClose() override;
	// The backdrop, when the screen has one, then the controls.
	void Render() override;
	// The backdrop alone, for screens that draw their controls their own way.
	void RenderBackdrop();

	void SetTitle(const WString& text);
	void AddBackButton(ClickCallback pfnOnClick);
	void AddBackButton(UiFormFactory* pTarget);
	// A button's click that opens the screen of its user pointer, without fading.
	static void GoToMenu(UiControlButton* pButton);
	void AddStarCreditButton();
	void UpdateStarCreditButton();
	void AddPanel();
	void AddPanel(const UiRectangle& rect);
	void AddBottomLeftButton(const WString& caption, ClickCallback pfnOnClick, int nWidth);
	void AddBottomRightButton(const WString& caption, ClickCallback pfnOnClick, int nWidth);
	// Reuses an existing bottom-left button (a new caption only changes its text).
	void AddBottomLeftButton(const WString& caption, UiFormFactory* pTarget, int nWidth);

	void AddTextButtonWithDefaultStyle(UiControlButton& button, const WString& caption, ClickCallback pfnOnClick);
	void AddTextButtonWithDefaultStyle(ButtonWidthDescription& row, const WString& caption, ClickCallback pfnOnClick,
		const WString& description);
	void AddTextButtonWithDefaultStyle(ButtonWidthDescription& row, const WString& caption, UiFormFactory* pTarget,
		const WString& description);
	void AddToggleButton(ButtonWidthDescriptionToggle& row, const WString& captionOn, const WString& descriptionOn,
		const WString& captionOff, const WString& descriptionOff, bool* pbValue);
	static void OnToggle(UiControlButton* pButton);
	// Returns the caption label.
	UiControlLabel* AddSliderWithDefaultStyle(const WString& caption, UiControlSlider::ChangeCallback pfnOnChange,
		float fValue);
	void AddDiscreteSliderWithDefaultStyle(SliderDiscreteDescription& row, const WString& caption,
		UiControlSliderDiscrete::StopCallback pfnOnChange, int nWidth, int nStopCount, int nInitialStop);

	// The frame of a list screen: title, StarCredits counter, back button and bottom-left button
	// (width 295) both to pBack, the page sounds, and the panel as the container with the cursor
	// at (30, 15).
	void AddListFrame(const WString& title, const WString& backCaption, UiFormFactory* pBack);
	// A line of a list screen: a label of 590 x 92 at (x, cursor y) in the container, which owns
	// it; default font, white, scale 0.5, padding (20, 38), sliding in from the right. The cursor
	// moves down 40 only, so the lines' rectangles overlap.
	UiControlLabel* AddListLine(const WString& text, int x, bool bWrapped);
	// A label (or any control that is no button) at this alpha, pushed to its children.
	static void SetControlAlpha(UiControl& control, float fAlpha);
	// The slider's two end caps, each set 5 units in from its end of the track.
	static void AddSliderCaps(UiControlSlider& slider);

	// The StarCredits balance of the progress record.
	static int GetStarCreditBalance();
	// A caption in the default label style: padding (20, 38), scale 1, the default font, white.
	static UiControlLabel::ConstructionProperties DefaultLabelStyle(const WString& text);

	UiPoint cursor = UiPoint(30, 150);
	UiControlLabel title;
	UiControlButton backButton;
	UiControlLabel currencyLabel;
	UiControlScrollBar* pScrollBar = nullptr;
	UiControlPanel* pPanel = nullptr;
	UiControlButton* pBottomRightButton = nullptr;
	UiControlButton* pBottomLeftButton = nullptr;
	UiControl* pContainer = nullptr;
	int32_t nBottomInset = 110;
	bool bCurrencyShown = false;
	int32_t nShownBalance = 0;
	Sound* pOpenSound = Sound_FromSlot(-1);
	Sound* pCloseSound = Sound_FromSlot(-1);
	float fScrollBarAlpha = 0.5f;
	// Opacity of the black backdrop drawn over everything behind the screen, so that a screen
	// opened straight over play is read against a quiet picture instead of the live park; 0 (the
	// menus' own way) draws none.
	float fBackdropOpacity = 0.0f;
	// The opacity the screens drawn over play take, and the generic popups: the park shows
	// through at a quarter, as a screen under a popup does. A popup dims only the screen it opens
	// over, and that screen may stand straight over play, where the live park behind would show
	// through the popup's text at full strength.
	static constexpr float k_fOverPlayBackdropOpacity = 0.75f;

private:
	void PlaySound(Sound* pSound) const;
	// A new caption button of the bottom bar, owned by the container.
	UiControlButton* NewBottomButton(const WString& caption, int x, int nWidth, int nSlideFrom);
	void AddDescription(UiControlLabel& label, const WString& text, int x, int y);
	// A slider row's caption at (x, y), sliding in from the right, owned by the container.
	UiControlLabel* AddRowCaption(const WString& caption, int x, int y);
};
