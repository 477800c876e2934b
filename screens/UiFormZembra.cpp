/*
 * Supplies the shared look and behaviour of the menu screens: backdrop, title, back and bottom
 * buttons, credit display, scrolling panel, and rows of buttons, toggles, sliders and text lines.
 * The Add methods place controls at the cursor, put most of them into pContainer, and the row
 * builders then move the cursor down. The container is the form at first and becomes the panel
 * once AddPanel has run, so title and bottom buttons have to be added before it and scrolling rows
 * after it. Controls made with new are handed over as managed controls, while members are added
 * without ownership.
 */
#include "screens/UiFormZembra.h"

#include "game/frame/Game.h"
#include "game/sound/GameSounds.h"
#include "game/progress/Stats.h"
#include "media/SoundMgr.h"
#include "screens/ScreenFactories.h"
#include "ui/PackedImageCoords.inc"
#include "ui/UiControlPanel.h"
#include "ui/UiControlScrollBar.h"
#include "ui/UiFont.h"
#include "ui/UiManagerBase.h"
#include "ui/UiRenderer.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <vector>

namespace
{

// The slider track is a row of dashes at least this wide.
constexpr int k_nTrackWidth = 488;
constexpr int k_nTrackDashes = 43;

WString StarCreditText(int nBalance)
{
	return WString(L"StarCredits: ") + nBalance;
}

// " ", n dashes, "  ".
void SetTrackText(UiControlLabel& label, int nDashes, std::vector<wchar_t>& chars)
{
	// Two dashes need six places: a space, the dashes, two spaces and the terminator. The caller's
	// vector is reused between calls, so a search over many lengths need not allocate each time.
	chars.assign(size_t(nDashes) + 4, L'-');
	chars[0] = L' ';
	chars[size_t(nDashes) + 1] = L' ';
	chars[size_t(nDashes) + 2] = L' ';
	chars[size_t(nDashes) + 3] = 0;
	label.text = chars.data();
}

int MeasureLabel(const UiControlLabel& label)
{
	UiFont* pFont = label.GetFont();
	// Without a font the width is 0, which the dash search in AddSliderWithDefaultStyle relies on
	// to stop.
	if (!pFont)
		return 0;
	// The font measures with its own scale and spacing, so the label's are put in first. The
	// spacing is restored afterwards; the scale stays as the label's.
	pFont->fScaleX = label.fScaleX;
	pFont->fScaleY = label.fScaleY;
	const uint8_t nSavedSpacing = pFont->nLetterSpacing;
	pFont->nLetterSpacing = label.nFontMode;
	const int nWidth = pFont->GetTextWidth(label.text.GetChars());
	pFont->nLetterSpacing = nSavedSpacing;
	return nWidth;
}

void SetRect(UiControl& control, int x, int y, int w, int h)
{
	control.SetPosition(x, y);
	control.SetSize(w, h);
}

}

UiFormZembra::UiFormZembra(UiFormFactory* pFactory, bool)
	: UiForm(pFactory)
{
	// Until a panel is added, controls go straight onto the form.
	pContainer = this;
	ScreenFactories_NoteConstructed(pFactory);
}

int UiFormZembra::GetStarCreditBalance()
{
	// Both the shown text and the change test in Update use this sum, so they cannot disagree.
	return g_stats.nStarCredits + g_stats.nStarCreditsOtherDevices;
}

UiControlLabel::ConstructionProperties UiFormZembra::DefaultLabelStyle(const WString& text)
{
	UiControlLabel::ConstructionProperties settings;
	settings.text = text;
	return settings;
}

void UiFormZembra::Update(float fDt)
{
	const int nBalance = GetStarCreditBalance();
	// The text is rebuilt only when the balance differs from the one last shown.
	if (nBalance != nShownBalance)
		UpdateStarCreditButton();
	UiForm::Update(fDt);
}

void UiFormZembra::PlaySound(Sound* pSound) const
{
	if (!Sound_IsLoaded(pSound) || !g_pSoundMgr)
		return;
	// Volume is scaled so that 1.0 becomes 16384 and 0.5 becomes 8192.
	g_pSoundMgr->PlaySound(pSound, int(g_game.fSoundFxVolume * 16384.0f), 0);
}

void UiFormZembra::Render()
{
	// Drawn before the controls so that they appear on top of it.
	RenderBackdrop();
	UiForm::Render();
}

void UiFormZembra::RenderBackdrop()
{
	const UiManagerBase* pManager = g_pUiManagerBase;
	if (fBackdropOpacity > 0.0f && pManager && pManager->pFaderShader)
	{
		UiRenderer& renderer = UiRenderer::GetInstance();
		// Whatever screens below queued stays under the backdrop, their texts too: a popup's
		// parent's dimmed text drawn over the backdrop ran through the popup's own lines.
		renderer.Flush(true);
		// Twice the UI each way, so that a turned UI is covered too.
		const float w = float(renderer.nUiWidth), h = float(renderer.nUiHeight);
		// The corners are in triangle strip order: top left, top right, bottom left, bottom right.
		// A UI of 640 by 960 is covered from -640 to 1280 across and from -960 to 1920 down.
		const float pfCorners[8] = {-w, -h, 2.0f * w, -h, -w, 2.0f * h, 2.0f * w, 2.0f * h};
		// An opacity above 1 would overflow the byte below: 1.2 gives 306. With the rounding, 0.5
		// becomes 128.
		const float fOpacity = fBackdropOpacity > 1.0f ? 1.0f : fBackdropOpacity;
		const uint8_t nA = uint8_t(fOpacity * 255.0f + 0.5f);
		const uint8_t pnColours[16] = {0, 0, 0, nA, 0, 0, 0, nA, 0, 0, 0, nA, 0, 0, 0, nA};
		glEnable(GL_BLEND);
		glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
		UiRenderer::DrawColouredVertices(*pManager->pFaderShader, GL_TRIANGLE_STRIP, pfCorners, 0, pnColours, 0, 4);
	}
}

void UiFormZembra::OnOpen()
{
	ExecuteAnimators(false, false);
	PlaySound(pOpenSound);
}

void UiFormZembra::OnClose()
{
	ExecuteAnimators(true, false);
	PlaySound(pCloseSound);
}

void UiFormZembra::SetTitle(const WString& text)
{
	SetRect(title, 30, 70, 590, 92);
	title.text = text;
	title.nPaddingX = 20;
	title.nPaddingY = 38;
	title.fScaleX = title.fScaleY = 0.65f;
	title.CreateElasticMoverToCurrentX(k_nSlideFromLeft, k_fSlideSeconds);
	// Goes into the container, so a title set after AddPanel would scroll with the rows.
	pContainer->AddControl(title);
	cursor.y += 20;
}

void UiFormZembra::AddBackButton(ClickCallback pfnOnClick)
{
	backButton.SetPosition(10, 10);
	backButton.SetBackgroundImage(g_packedImageCoords_hudButtonBack);
	// Added to the form and not to the container, so the button stays put even when a panel
	// already exists.
	AddControl(backButton);
	backButton.CreateElasticMoverToCurrentX(k_nSlideFromRight, k_fSlideSeconds);
	// A null callback leaves the button's present one in place.
	if (pfnOnClick)
		backButton.pfnClicked = pfnOnClick;
}

void UiFormZembra::AddBackButton(UiFormFactory* pTarget)
{
	AddBackButton(GoToMenu);
	backButton.pUser = pTarget;
}

void UiFormZembra::GoToMenu(UiControlButton* pButton)
{
	// Reads the user pointer as a form factory, so a button that uses this callback must carry one
	// there.
	if (g_pUiManagerBase && pButton)
		g_pUiManagerBase->TransitionToForm(static_cast<UiFormFactory*>(pButton->pUser), nullptr, false);
}

void UiFormZembra::AddStarCreditButton()
{
	// With the cursor at x 30 the label spans 325 to 620, which lines its right edge up with the
	// rows of width 590.
	SetRect(currencyLabel, cursor.x + 295, 30, 295, 92);
	currencyLabel.fScaleX = currencyLabel.fScaleY = 0.65f;
	currencyLabel.CreateElasticMoverToCurrentX(k_nSlideFromRight, k_fSlideSeconds);
	pContainer->AddControl(currencyLabel);
	bCurrencyShown = true;
	UpdateStarCreditButton();
}

void UiFormZembra::UpdateStarCreditButton()
{
	// Remembered so that Update can tell when the text is out of date.
	nShownBalance = GetStarCreditBalance();
	currencyLabel.text = StarCreditText(nShownBalance);
}

void UiFormZembra::AddPanel()
{
	// A UI height of 960 gives a panel 660 high, from 155 to 815, with 145 left below for the
	// bottom buttons.
	AddPanel(UiRectangle{0, 155, 640, UiRenderer::GetInstance().nUiHeight - 300});
}

void UiFormZembra::AddPanel(const UiRectangle& rect)
{
	UiControlScrollBar* pBar = new UiControlScrollBar(UiPoint(rect.width - 20, rect.y),
		g_packedImageCoords_VerticalSliderTick, UiPoint(-3, 16), UiPoint(-3, rect.height));
	pBar->topCapOffset = UiPoint(0, 4);
	pBar->topCap.SetTexture(g_packedImageCoords_VerticalSliderTop);
	// The caps are placed by their height, so the size must be taken from the texture before the
	// position is set.
	pBar->topCap.SetSizeFromTexture();
	// The cap's lower edge reaches 4 below the track start. A cap 20 high on a track starting at
	// 16 sits at 0.
	pBar->topCap.SetPosition(pBar->trackStart.x, pBar->trackStart.y + 4 - pBar->topCap.nHeight);
	pBar->AddControl(pBar->topCap);
	pBar->bottomCapOffset = UiPoint(0, -4);
	pBar->bottomCap.SetTexture(g_packedImageCoords_VerticalSliderBottom);
	pBar->bottomCap.SetSizeFromTexture();
	// The track end marks the thumb's top edge, so the thumb's height is added to put the cap
	// below its lowest place, overlapping it by 4.
	pBar->bottomCap.SetPosition(pBar->trackEnd.x, pBar->trackEnd.y - 4 + pBar->thumb.nHeight);
	pBar->AddControl(pBar->bottomCap);
	pBar->SetAlpha(fScrollBarAlpha);
	pBar->thumb.bStretch = true;
	pBar->CreateElasticMoverToCurrentX(k_nSlideFromRight, k_fSlideSeconds);

	UiControlPanel* pNewPanel = new UiControlPanel(rect.x, rect.y, rect.width, rect.height);
	AddManagedControl(*pNewPanel);
	// The bar is a sibling of the panel and not its child; otherwise it would scroll away with the
	// content.
	AddManagedControl(*pBar);
	// From here on the cursor counts from the panel's top and not the screen's.
	cursor.y = 15;
	// The bar follows the panel through these two listeners. They are wired up before callers set
	// the scroll extents, so the bar hears of the first extents too.
	pNewPanel->pfnScrollExtentsListener = UiControlScrollBar::OnScrollExtentsSetStub;
	pNewPanel->pScrollExtentsListener = pBar;
	pNewPanel->pfnScrollListener = UiControlScrollBar::OnScrollOffsetChangedStub;
	pNewPanel->pScrollListener = pBar;
	pNewPanel->bFlickScroll = true;
	pNewPanel->bVerticalFade = true;
	pScrollBar = pBar;
	pPanel = pNewPanel;
	// Callers that add something outside the panel later must set the container back to the form.
	pContainer = pNewPanel;
}

UiControlButton* UiFormZembra::NewBottomButton(const WString& caption, int x, int nWidth, int nSlideFrom)
{
	UiControlButton* pButton = new UiControlButton;
	SetRect(*pButton, x, UiRenderer::GetInstance().nUiHeight - nBottomInset, nWidth, 92);
	pButton->SetLabel(DefaultLabelStyle(caption));
	// The container owns the button; the pointer returned is for further setup and must not be
	// deleted.
	pContainer->AddManagedControl(*pButton);
	pButton->CreateElasticMoverToCurrentX(nSlideFrom, k_fSlideSeconds);
	return pButton;
}

void UiFormZembra::AddBottomLeftButton(const WString& caption, ClickCallback pfnOnClick, int nWidth)
{
	pBottomLeftButton = NewBottomButton(caption, cursor.x - 10, nWidth, k_nSlideFromRight);
	pBottomLeftButton->pfnClicked = pfnOnClick;
}

void UiFormZembra::AddBottomRightButton(const WString& caption, ClickCallback pfnOnClick, int nWidth)
{
	// Right-aligned to the 590 wide column: with the cursor at x 30 and a width of 295 the button
	// starts at 325.
	pBottomRightButton = NewBottomButton(caption, cursor.x + 590 - nWidth, nWidth, k_nSlideFromRight);
	pBottomRightButton->pCaption->bRightAligned = 1;
	pBottomRightButton->pfnClicked = pfnOnClick;
}

void UiFormZembra::AddBottomLeftButton(const WString& caption, UiFormFactory* pTarget, int nWidth)
{
	// A second call reuses the button already there: it changes the caption and the target but
	// makes no second button. Position and size are set again only if the button had no caption
	// yet.
	if (pBottomLeftButton)
	{
		if (!pBottomLeftButton->pCaption)
		{
			SetRect(*pBottomLeftButton, cursor.x - 10, UiRenderer::GetInstance().nUiHeight - nBottomInset, nWidth, 92);
			pBottomLeftButton->SetLabel(DefaultLabelStyle(caption));
		}
		else
		{
			pBottomLeftButton->pCaption->text = caption;
		}
	}
	else
	{
		pBottomLeftButton = NewBottomButton(caption, cursor.x - 10, nWidth, k_nSlideFromLeft);
	}
	pBottomLeftButton->pfnClicked = GoToMenu;
	pBottomLeftButton->pUser = pTarget;
}

void UiFormZembra::AddTextButtonWithDefaultStyle(UiControlButton& button, const WString& caption,
	ClickCallback pfnOnClick)
{
	SetRect(button, cursor.x, cursor.y, 590, 92);
	// A button that is set up again keeps its label, which gets the default scale and the new
	// text.
	if (button.pCaption)
	{
		button.pCaption->fScaleX = button.pCaption->fScaleY = 1.0f;
		button.pCaption->text = caption;
	}
	else
	{
		button.SetLabel(DefaultLabelStyle(caption));
	}
	if (pfnOnClick)
		button.pfnClicked = pfnOnClick;
	pContainer->AddControl(button);
	button.CreateElasticMoverToCurrentX(k_nSlideFromRight, k_fSlideSeconds);
	// The button is 92 high, so the step of 120 leaves a gap of 28 before the next row.
	cursor.y += 120;
}

void UiFormZembra::AddDescription(UiControlLabel& label, const WString& text, int x, int y)
{
	// Sits 50 below the row's top and so overlaps the button's lower part. The cursor is not
	// moved, since the button already made room for both.
	SetRect(label, x, y + 50, 590, 92);
	label.text = text;
	label.nPaddingX = 20;
	label.nPaddingY = 38;
	label.fScaleX = label.fScaleY = 0.5f;
	label.CreateElasticMoverToCurrentX(k_nSlideFromLeft, k_fSlideSeconds);
	pContainer->AddControl(label);
}

void UiFormZembra::AddTextButtonWithDefaultStyle(ButtonWidthDescription& row, const WString& caption,
	ClickCallback pfnOnClick, const WString& description)
{
	// Copied because adding the button moves the cursor to the next row, while the description
	// belongs to this one.
	const UiPoint at = cursor;
	AddTextButtonWithDefaultStyle(row.button, caption, pfnOnClick);
	AddDescription(row.description, description, at.x, at.y);
}

void UiFormZembra::AddTextButtonWithDefaultStyle(ButtonWidthDescription& row, const WString& caption,
	UiFormFactory* pTarget, const WString& description)
{
	AddTextButtonWithDefaultStyle(row, caption, GoToMenu, description);
	// Set after the row is built; GoToMenu takes its target from here on a click.
	row.button.pUser = pTarget;
}

void UiFormZembra::AddToggleButton(ButtonWidthDescriptionToggle& row, const WString& captionOn,
	const WString& descriptionOn, const WString& captionOff, const WString& descriptionOff, bool* pbValue)
{
	const bool bOn = pbValue && *pbValue;
	AddTextButtonWithDefaultStyle(row, bOn ? captionOn : captionOff, OnToggle, bOn ? descriptionOn : descriptionOff);
	// The click finds its row through this address, so the row must stay in place for as long as
	// the button lives.
	row.button.pUser = &row;
	// The caller's bool is shared and not copied: a click writes straight into it. With a null
	// pointer the row shows its off texts and clicks do nothing.
	row.pbValue = pbValue;
	row.captionOn = captionOn;
	row.captionOff = captionOff;
	row.descriptionOn = descriptionOn;
	row.descriptionOff = descriptionOff;
}

void UiFormZembra::OnToggle(UiControlButton* pButton)
{
	ButtonWidthDescriptionToggle* pRow = static_cast<ButtonWidthDescriptionToggle*>(pButton->pUser);
	if (!pRow || !pRow->pbValue)
		return;
	const bool bOn = !*pRow->pbValue;
	*pRow->pbValue = bOn;
	// The texts follow the value just written. A change to the bool from elsewhere does not reach
	// them until the next click.
	if (pButton->pCaption)
		pButton->pCaption->text = bOn ? pRow->captionOn : pRow->captionOff;
	pRow->description.text = bOn ? pRow->descriptionOn : pRow->descriptionOff;
}

void UiFormZembra::AddSliderCaps(UiControlSlider& slider)
{
	slider.startCapOffset = UiPoint(5, 0);
	slider.startCap.SetTexture(g_packedImageCoords_HorizontalSliderLeft);
	slider.startCap.SetSizeFromTexture();
	// The cap's right edge lies 5 inside the track, hence the subtraction of its own width, which
	// has to be known by now.
	slider.startCap.SetPosition(slider.trackStart.x + 5 - slider.startCap.nWidth, slider.trackStart.y);
	slider.AddControl(slider.startCap);
	slider.endCapOffset = UiPoint(-5, 0);
	slider.endCap.SetTexture(g_packedImageCoords_HorizontalSliderRight);
	slider.endCap.SetSizeFromTexture();
	// The thumb's left edge stops at the track end, so its width is added. With the end at 451 and
	// a thumb 40 wide the cap starts at 486.
	slider.endCap.SetPosition(slider.trackEnd.x - 5 + slider.thumb.nWidth, slider.trackEnd.y);
	slider.AddControl(slider.endCap);
}

UiControlLabel* UiFormZembra::AddRowCaption(const WString& caption, int x, int y)
{
	UiControlLabel* pCaption = new UiControlLabel(DefaultLabelStyle(caption));
	SetRect(*pCaption, x, y, 590, 92);
	pCaption->CreateElasticMoverToCurrentX(k_nSlideFromRight, k_fSlideSeconds);
	pContainer->AddManagedControl(*pCaption);
	return pCaption;
}

void UiFormZembra::AddListFrame(const WString& titleText, const WString& backCaption, UiFormFactory* pBack)
{
	SetTitle(titleText);
	AddStarCreditButton();
	AddBackButton(pBack);
	AddBottomLeftButton(backCaption, pBack, 295);
	pOpenSound = g_pSoundForwardPage;
	pCloseSound = g_pSoundBack;
	// Comes after the title, credits and buttons, which would otherwise end up inside the panel.
	AddPanel();
	UpdateStarCreditButton();
	cursor = UiPoint(30, 15);
}

UiControlLabel* UiFormZembra::AddListLine(const WString& text, int x, bool bWrapped)
{
	UiControlLabel::ConstructionProperties settings = DefaultLabelStyle(text);
	settings.fScaleX = settings.fScaleY = 0.5f;
	settings.bWrapped = bWrapped ? 1 : 0;
	UiControlLabel* pLine = new UiControlLabel(settings);
	SetRect(*pLine, x, cursor.y, 590, 92);
	pLine->CreateElasticMoverToCurrentX(k_nSlideFromRight, k_fSlideSeconds);
	pContainer->AddManagedControl(*pLine);
	// Lines advance by 40 although their boxes are 92 high; the boxes overlap, but text at half
	// scale is meant to fit the step.
	cursor.y += 40;
	return pLine;
}

void UiFormZembra::SetControlAlpha(UiControl& control, float fAlpha)
{
	control.fAlpha = fAlpha;
	// Children are handed the product of inherited and own alpha: 0.5 inherited and 0.5 set here
	// give them 0.25.
	for (UiControl* pChild : control.children)
		pChild->SetAlphaParent(control.fAlphaInherited * fAlpha);
}

UiControlLabel* UiFormZembra::AddSliderWithDefaultStyle(const WString& caption,
	UiControlSlider::ChangeCallback pfnOnChange, float fValue)
{
	const int x = cursor.x, y = cursor.y;
	UiControlLabel* pCaption = AddRowCaption(caption, x, y);

	UiControlLabel* pTrack = new UiControlLabel(DefaultLabelStyle(WString()));
	SetRect(*pTrack, x, y + 50, 590, 92);
	pTrack->fScaleX = pTrack->fScaleY = 0.5f;
	SetControlAlpha(*pTrack, 0.5f);
	std::vector<wchar_t> chars;
	SetTrackText(*pTrack, k_nTrackDashes, chars);
	// The usual number of dashes is tried first, and the search from zero runs only if they are
	// too narrow.
	if (MeasureLabel(*pTrack) < k_nTrackWidth)
	{
		// Longer until wide enough; a dash that adds no width (no font) ends the search.
		int nPrevious = -1;
		for (int k = 0;; ++k)
		{
			SetTrackText(*pTrack, k, chars);
			const int nWidth = MeasureLabel(*pTrack);
			// Starting from -1 lets the empty track through even at width 0. Without a font the
			// next length is 0 again and ends the loop, which has no other bound.
			if (nWidth >= k_nTrackWidth || nWidth <= nPrevious)
				break;
			nPrevious = nWidth;
		}
	}
	pTrack->CreateElasticMoverToCurrentX(k_nSlideFromLeft, k_fSlideSeconds);
	pContainer->AddManagedControl(*pTrack);
	cursor.y += 120;

	UiControlSlider* pSlider = new UiControlSlider({x + 22, y + 36, 451, 82}, g_packedImageCoords_HorizontalSliderTick,
		UiPoint(0, 47), UiPoint(451, 47), fValue, pfnOnChange, this);
	pSlider->CreateElasticMoverToCurrentX(k_nSlideFromLeft, k_fSlideSeconds);
	AddSliderCaps(*pSlider);
	pContainer->AddManagedControl(*pSlider);
	// Together with the 120 above, a slider row takes 140.
	cursor.y += 20;
	return pCaption;
}

void UiFormZembra::AddDiscreteSliderWithDefaultStyle(SliderDiscreteDescription& row, const WString& caption,
	UiControlSliderDiscrete::StopCallback pfnOnChange, int nWidth, int nStopCount, int nInitialStop)
{
	row.pCaption = nullptr;
	row.pSlider = nullptr;
	const int x = cursor.x, y = cursor.y;
	row.pCaption = AddRowCaption(caption, x, y);
	cursor.y += 120;

	const UiPoint trackStart(0, 47), trackEnd(nWidth, 47);
	UiControlSliderDiscrete* pSlider = new UiControlSliderDiscrete({x + 22, y + 36, nWidth, 82},
		g_packedImageCoords_HorizontalSliderTick, trackStart, trackEnd, pfnOnChange, this, nInitialStop);
	UiControlImage& thumb = pSlider->thumb;
	// Noted while the thumb still has its texture size; the bar, the ticks and the stops are all
	// worked out from it.
	const int nThumbWidth = thumb.nWidth, nThumbHeight = thumb.nHeight;

	// The slider's own children go first, so the thumb is re-added after the bar and the ticks.
	pSlider->children.Clear();
	UiControlImage* pBar = new UiControlImage(UiPoint(trackStart.x - nThumbWidth, trackStart.y + 6),
		g_packedImageCoords_HorizontalSliderTick);
	// The bar sticks out one thumb width on either side of the thumb's travel. With a thumb of 40
	// and a track of 400 it runs from -40 to 480.
	pBar->SetSize(int(3.0f * float(nThumbWidth) + float(nWidth)), 3);
	pSlider->AddManagedControl(*pBar);

	// Fewer than two stops leave a single stop at the track start, with no division by zero.
	const float fStep = nStopCount > 1 ? float(nWidth) / float(nStopCount - 1) : 0.0f;
	// The x of the thumb's centre when it stands at the track start; ticks and stops are both laid
	// out from it.
	const float c = float(trackStart.x + nThumbWidth / 2);
	const int nStops = nStopCount > 1 ? nStopCount : 1;
	for (int i = 0; i < nStops; ++i)
	{
		// The middle tick is taller: with five stops it is index 2. An even count has no true
		// middle, and four stops also mark index 2.
		const bool bMiddle = i == nStopCount / 2;
		UiControlImage* pTick = new UiControlImage(
			UiPoint(int(c - 3.0f + float(i) * fStep), bMiddle ? trackStart.y - 12 : trackStart.y + 2),
			g_packedImageCoords_HorizontalSliderTick);
		pTick->SetSize(3, bMiddle ? 40 : 10);
		pSlider->AddManagedControl(*pTick);
		// A stop holds the thumb's top left corner, so half the thumb is taken off. With a track
		// of 400, five stops and a thumb of 40, the x values are -1, 99, 199, 299 and 399.
		pSlider->stops.Append(
			UiPoint(int(c - 1.0f + float(i) * fStep - float(nThumbWidth / 2)), trackStart.y - nThumbHeight / 2));
	}
	// The stops must be in the list before the thumb can be placed on one.
	pSlider->PlaceThumbOnStop(nInitialStop);
	// Doubled only now, since the stops above were centred using the original height.
	thumb.nHeight = nThumbHeight * 2;
	pSlider->AddControl(thumb);
	pSlider->CreateElasticMoverToCurrentX(k_nSlideFromLeft, k_fSlideSeconds);
	// Has to follow the clearing of the children above, which would have dropped the caps again.
	AddSliderCaps(*pSlider);
	pContainer->AddManagedControl(*pSlider);
	// Both pointers in the row are only references; the container owns the caption and the slider.
	row.pSlider = pSlider;
	cursor.y += 20;
}
