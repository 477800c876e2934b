/*
 * Lets the player try wheel colours on the board and store one in the current board slot. The
 * constructor lays out one row per colour; a click records the row's index in nSelectedColour and
 * shows the colour without touching the slot. Accept writes the index to the slot and saves, while
 * cancel shows the slot's colour again, and both then leave for the customise menu.
 */
#include "screens/UiFormWheelColour.h"

#include "board/Skateboard.h"
#include "game/frame/GameFrame.h"
#include "game/sound/GameSounds.h"
#include "game/progress/Stats.h"
#include "game/board/WheelColours.h"
#include "media/LocalisationManager.h"
#include "screens/ScreenFactories.h"
#include "screens/ScreenText.h"
#include "screens/UiManager.h"
#include "ui/PackedImageCoords.inc"
#include "ui/UiControlPanel.h"

namespace
{
enum WheelColourText : int
{
	eTextBack = 1,
	eTextColour = 372,
	eTextAccept = 1539,
	eTextNothingChosen = 1581,
	eTextTitle = 1583,
	eTextColourSuffix = 1584,
};

constexpr int k_nBottomButtonWidth = 295;
constexpr int k_nRowWidth = 590;
constexpr int k_nRowHeight = 92;
constexpr int k_nRowStep = 100;
constexpr float k_fCaptionAlpha = 0.5f;

void LeaveForCustomise()
{
	if (g_pUiManager)
		g_pUiManager->TransitionToForm(&FormFactory_Customise, nullptr, false);
}
}

UiFormFactory FormFactory_WheelColour = {[]() -> UiForm* { return new UiFormWheelColour; }};

UiFormWheelColour::WheelColourButton::~WheelColourButton() = default;

UiFormWheelColour::UiFormWheelColour() : UiFormZembra(&FormFactory_WheelColour, false)
{
	pOpenSound = g_pSoundForwardPage;
	pCloseSound = g_pSoundBack;
	AddBackButton(OnCancelClicked);
	AddBottomRightButton(Text(eTextAccept), OnAcceptClicked, k_nBottomButtonWidth);
	AddBottomLeftButton(Text(eTextBack), OnCancelClicked, k_nBottomButtonWidth);
	AddStarCreditButton();
	SetTitle(Text(eTextTitle));
	AddPanel();

	// One caption serves all rows; the swatch is what tells them apart.
	WString caption = Text(eTextColour);
	caption += L" ";
	caption += Text(eTextColourSuffix);
	for (int i = 0; i < k_nWheelColourCount; ++i)
	{
		WheelColourButton* pRow = new WheelColourButton;
		pRow->SetPosition(cursor.x, cursor.y);
		pRow->SetSize(k_nRowWidth, k_nRowHeight);
		UiControlLabel::ConstructionProperties settings = DefaultLabelStyle(caption);
		settings.nPaddingX = 20;
		settings.nPaddingY = 68;
		settings.fScaleX = settings.fScaleY = 0.5f;
		pRow->SetLabel(settings);
		SetControlAlpha(*pRow->pCaption, k_fCaptionAlpha);
		// OnColourClicked reads the colour from here, so the index must match the g_pWheelColours
		// entry the swatch is tinted with.
		pRow->nColourIndex = i;
		pRow->pfnClicked = OnColourClicked;

		pRow->swatch.SetTexture(g_packedImageCoords_colourBox);
		pRow->swatch.SetPosition(0, 0);
		pRow->swatch.SetSizeFromTexture();
		const VL::Vec3& v3Colour = g_pWheelColours[i];
		pRow->swatch.colour = UiColour{v3Colour.x, v3Colour.y, v3Colour.z, 1.0f};
		// The swatch is a member of the row, so it is added without handing over ownership; the
		// row itself was made with new and goes to the panel as a managed control.
		pRow->AddControl(pRow->swatch);

		pContainer->AddManagedControl(*pRow);
		pRow->CreateElasticMoverToCurrentX(k_nSlideFromRight, k_fSlideSeconds);
		cursor.y += k_nRowStep;
	}
	// The cursor starts at 15 in the panel and 14 rows of 100 bring it to 1415, so the extent
	// becomes 1615.
	if (pPanel)
		pPanel->SetScrollExtents(0, 0, 0, cursor.y + 200);
	pContainer = this;

	nSelectedColour = -1;
	// The underside faces the viewer whatever the menu before showed: the wheels are the point.
	g_bSkateboardRenderHack = true;
	g_fSkateboardRenderHackTargetAngle = 1.0f;
}

// Climbs from the row to the panel and from there to the screen. Each step accepts null, and a
// button of another kind or an index outside the table ends the call with nothing changed.
void OnColourClicked(UiControlButton* pButton)
{
	auto* pRow = dynamic_cast<UiFormWheelColour::WheelColourButton*>(pButton);
	UiControl* pPanel = pButton ? pButton->pParent : nullptr;
	auto* pScreen = dynamic_cast<UiFormWheelColour*>(pPanel ? pPanel->pParent : nullptr);
	if (pRow == nullptr || pScreen == nullptr || pRow->nColourIndex < 0 || pRow->nColourIndex >= k_nWheelColourCount)
		return;
	pScreen->nSelectedColour = pRow->nColourIndex;
	WheelColours_ShowStoredColour(uint32_t(pRow->nColourIndex));
}

void UiFormWheelColour::OnAcceptClicked(UiControlButton* pButton)
{
	// The accept button was added before AddPanel made the panel the container, so its parent is
	// the screen itself, one step nearer than for a colour row.
	auto* pScreen = dynamic_cast<UiFormWheelColour*>(pButton ? pButton->pParent : nullptr);
	if (pScreen == nullptr)
		return;
	if (pScreen->nSelectedColour == -1)
	{
		// With nothing chosen the screen stays open behind the message and the slot is not
		// written.
		if (g_pUiManager)
			g_pUiManager->DoPopupMessage(Text(eTextNothingChosen), nullptr, nullptr);
		return;
	}
	ApplyWheelColour(true, pScreen);
}

void UiFormWheelColour::ApplyWheelColour(bool bYes, void* pScreen)
{
	// The pointer comes back from void*, so callers must pass exactly a UiFormWheelColour pointer;
	// the cast cannot check it.
	const UiFormWheelColour* pForm = static_cast<const UiFormWheelColour*>(pScreen);
	if (!bYes || pForm == nullptr || pForm->nSelectedColour < 0 || pForm->nSelectedColour >= k_nWheelColourCount)
		return;
	Stats::BoardSlot& slot = g_stats.GetCurrentBoardSlot();
	// The slot is a reference into g_stats, so the save that follows already carries the new
	// colour.
	slot.nWheelColour = uint32_t(pForm->nSelectedColour);
	g_stats.SaveToNextRevision();
	WheelColours_ShowStoredColour(slot.nWheelColour);
	LeaveForCustomise();
}

void UiFormWheelColour::OnCancelClicked(UiControlButton*)
{
	// Undoes the preview: the slot still holds the old index because a click never writes to it.
	WheelColours_ShowStoredColour(g_stats.GetCurrentBoardSlot().nWheelColour);
	LeaveForCustomise();
}
