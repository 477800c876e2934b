/*
 * Lets the player put pictures on the deck and the grip, take them off again and turn the preview.
 * A row's handler starts the chooser and sets the shared static state; Update polls the picker,
 * tries the result on the board and asks whether to keep it. ApplyImageResponse then either stores
 * the picture in the current slot or brings the previous one back, which may start another load
 * that Update finishes. The picked image stays in g_imagePicker through all of this and has to be
 * freed on every way out.
 */
#include "screens/UiFormBoardCustomisation.h"

#include "board/Skateboard.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/progress/Stats.h"
#include "game/sound/GameSounds.h"
#include "media/Image.h"
#include "media/ImagePicker.h"
#include "media/LocalisationManager.h"
#include "screens/ScreenFactories.h"
#include "screens/ScreenText.h"
#include "screens/UiFormPopupYesOrNo.h"
#include "screens/UiManager.h"
#include "screens/UiMessage.h"
#include "ui/UiControlPanel.h"

#include <cstdio>
#include <cstring>

int32_t UiFormBoardCustomisation::s_eImageLoadType = UiFormBoardCustomisation::eLoadNothing;
bool UiFormBoardCustomisation::s_bWaitingForFileLoad = false;
bool UiFormBoardCustomisation::bBusy = false;
bool g_bErrorSavingImage = false;

namespace
{
enum BoardCustomisationText : int
{
	eTextBack = 1,
	eTextTitle = 365,
	eTextNoCustomDeck = 368,
	eTextResetDeckQuestion = 369,
	eTextDefaultGrip = 370,
	eTextResetGripQuestion = 371,
	eTextDeckImage = 373,
	eTextDeckImageInfo = 374,
	eTextGripImage = 375,
	eTextGripImageInfo = 376,
	eTextResetDeck = 377,
	eTextResetDeckInfo = 378,
	eTextResetGrip = 379,
	eTextResetGripInfo = 380,
	eTextFlip = 381,
	eTextFlipInfo = 382,
	eTextWriteFailed = 383,
	eTextKeepDeckQuestion = 387,
	eTextKeepGripQuestion = 388,
};

using Form = UiFormBoardCustomisation;

constexpr int k_nBottomButtonWidth = 295;
constexpr float k_fDimmed = 0.5f;
// The eDeckImage value of a board that shows the player's own picture.
constexpr int32_t k_nCustomDeck = 2;

void SetRowAlpha(UiFormZembra::ButtonWidthDescription& row, float fAlpha)
{
	row.button.SetAlpha(fAlpha);
	UiFormZembra::SetControlAlpha(row.description, fAlpha);
}

// The pointer is cleared along with the image, because Update takes a null picture as a cancelled
// pick and would otherwise use a freed one.
void FreePickedImage()
{
	Image_Free(g_imagePicker.pPickedImage);
	g_imagePicker.pPickedImage = nullptr;
}

// Without a board this is false and ShowsDefaultGrip is true, so both reset rows are dimmed and
// answer with a message.
bool ShowsCustomDeck()
{
	return g_pSkateboard != nullptr && g_pSkateboard->eDeckImage == k_nCustomDeck;
}

bool ShowsDefaultGrip()
{
	return g_pSkateboard == nullptr || g_pSkateboard->bDefaultGrip;
}

// Starts the chooser for one side and turns the preview to it.
void StartPick(int32_t eType, float fTargetAngle)
{
	Form::bBusy = true;
	Form::s_bWaitingForFileLoad = Image_StartLoadFromFilePicker() != 0;
	Form::s_eImageLoadType = eType;
	g_fSkateboardRenderHackTargetAngle = fTargetAngle;
	// No chooser opened, so no result will come: back to idle, or the busy flag would go on
	// blocking the back button and the resets. The preview still turns to the chosen side.
	if (!Form::s_bWaitingForFileLoad)
	{
		Form::s_eImageLoadType = Form::eLoadNothing;
		Form::bBusy = false;
	}
}

void EndPick()
{
	Form::s_eImageLoadType = Form::eLoadNothing;
	Form::bBusy = false;
	Form::s_bWaitingForFileLoad = false;
}

// A refused grip picture: the slot's saved one back, else the one its address names, else the
// default grip.
void RestoreGrip()
{
	if (g_game.LoadGripImage())
		return;
	Form::s_bWaitingForFileLoad = Image_LoadFromAssetPath(g_stats.szGripImage) != 0;
	Stats::BoardSlot& slot = g_stats.GetCurrentBoardSlot();
	// The picture arrives later: Update puts it on the board when the picker is done, going by the
	// type set here.
	if (Form::s_bWaitingForFileLoad)
	{
		Form::s_eImageLoadType = Form::eReloadGrip;
		slot.nCustomGrip = 1;
		return;
	}
	if (g_pSkateboard)
		g_pSkateboard->SetDefaultGrip();
	slot.nCustomGrip = 0;
}

// A refused deck picture: the slot's saved picture (or its branded deck) back, else the picture
// its address names; a one-character address is the slot marker, no address at all.
void RestoreDeck()
{
	if (g_game.LoadDeckImage())
		return;
	// An address of length 0 or 1 fails the first test, so no load is started and the stats decide
	// what the deck shows.
	if (strlen(g_stats.szDeckImage) > 1 && Image_LoadFromAssetPath(g_stats.szDeckImage) != 0)
	{
		Form::s_bWaitingForFileLoad = true;
		Form::s_eImageLoadType = Form::eReloadDeck;
		g_stats.GetCurrentBoardSlot().nCustomDeck = 1;
		return;
	}
	Form::s_bWaitingForFileLoad = false;
	g_game.ApplyDeckImageFromStats();
}

// A kept picture: that side's wear cleared, the picture written, and (whether or not the write
// worked, so that start-up can fetch it again) the slot's flag and the address stored and saved.
void KeepPicture(UiFormBoardCustomisation* pScreen)
{
	Image* pPicture = g_imagePicker.pPickedImage;
	// The side is read once here, as the type is reset further down.
	const bool bDeck = Form::s_eImageLoadType == Form::eLoadDeck;
	const bool bGrip = Form::s_eImageLoadType == Form::eLoadGrip;
	bool bWritten = false;
	if (bDeck || bGrip)
	{
		// True clears the deck side and false the grip side, so the wear of the side that was not
		// changed stays.
		if (g_pSkateboard)
			g_pSkateboard->ResetWear(bDeck);
		if (pPicture)
			bWritten = bDeck ? g_game.SaveDeckImage(pPicture) : g_game.SaveGripImage(pPicture);
	}
	// Also reached when there was no picture to write. Update shows the message later, when the
	// screen is on top.
	if (!bWritten)
		g_bErrorSavingImage = true;

	Stats::BoardSlot& slot = g_stats.GetCurrentBoardSlot();
	if (bGrip)
	{
		slot.nCustomGrip = 1;
		// An address longer than the field is cut to fit and still ends in a zero.
		snprintf(g_stats.szGripImage, sizeof g_stats.szGripImage, "%s", g_imagePicker.szAssetAddress);
	}
	else if (bDeck)
	{
		slot.nCustomDeck = 1;
		snprintf(g_stats.szDeckImage, sizeof g_stats.szDeckImage, "%s", g_imagePicker.szAssetAddress);
	}
	g_stats.SaveToNextRevision();

	if (pScreen)
	{
		pScreen->UpdateStarCreditButton();
		pScreen->UpdateItemState();
	}
	Form::s_eImageLoadType = Form::eLoadNothing;
	// Freed last: pPicture is this same image, and the write above needs it.
	FreePickedImage();
}
}

UiFormFactory FormFactory_BoardCustomisation = {[]() -> UiForm* { return new UiFormBoardCustomisation; }};

UiFormBoardCustomisation::UiFormBoardCustomisation() : UiFormZembra(&FormFactory_BoardCustomisation, false)
{
	s_bWaitingForFileLoad = false;
	s_eImageLoadType = eLoadNothing;
	SetTitle(Text(eTextTitle));
	// Both exits go through a handler instead of naming the form directly, so that they can be
	// refused while a pick or a question is open.
	AddBackButton(RedirectBackButton);
	AddBottomLeftButton(Text(eTextBack), RedirectBackButton, k_nBottomButtonWidth);
	AddStarCreditButton();
	AddPanel();

	AddTextButtonWithDefaultStyle(deckImage, Text(eTextDeckImage), OnDeckImage, Text(eTextDeckImageInfo));
	AddTextButtonWithDefaultStyle(gripImage, Text(eTextGripImage), OnGripImage, Text(eTextGripImageInfo));
	AddTextButtonWithDefaultStyle(resetDeck, Text(eTextResetDeck), OnResetDeck, Text(eTextResetDeckInfo));
	AddTextButtonWithDefaultStyle(resetGrip, Text(eTextResetGrip), OnResetGrip, Text(eTextResetGripInfo));
	AddTextButtonWithDefaultStyle(flipDeck, Text(eTextFlip), OnFlipDeck, Text(eTextFlipInfo));

	if (pPanel)
		pPanel->SetScrollExtents(0, 0, 0, cursor.y + 200);
	pContainer = this;
	UpdateItemState();
	pOpenSound = g_pSoundForwardPage;
	pCloseSound = g_pSoundBack;

	// A preview that is already on keeps the side it shows.
	if (!g_bSkateboardRenderHack)
	{
		g_bSkateboardRenderHack = true;
		g_fSkateboardRenderHackTargetAngle = 0.0f;
	}
	bBusy = false;
}

UiFormBoardCustomisation::~UiFormBoardCustomisation() = default;

void UiFormBoardCustomisation::UpdateItemState()
{
	SetRowAlpha(resetDeck, ShowsCustomDeck() ? 1.0f : k_fDimmed);
	SetRowAlpha(resetGrip, ShowsDefaultGrip() ? k_fDimmed : 1.0f);
}

void UiFormBoardCustomisation::Update(float fDt)
{
	UiFormZembra::Update(fDt);
	UpdateItemState();

	// While a popup covers the screen the flag stays set and the message waits. It is cleared
	// before the message is shown, so one failure gives one message.
	if (g_bErrorSavingImage && g_pUiManager && g_pUiManager->GetTopForm() == this)
	{
		g_bErrorSavingImage = false;
		UiMessage_Show(eTextWriteFailed);
	}

	if (!s_bWaitingForFileLoad || g_imagePicker.bBusy)
		return;

	Image* pPicture = g_imagePicker.pPickedImage;
	if (pPicture == nullptr)
	{
		// Cancelled, or a reload that found nothing: a refused picture's side falls back.
		if (g_pSkateboard && s_eImageLoadType == eReloadGrip)
			g_pSkateboard->SetDefaultGrip();
		else if (g_pSkateboard && s_eImageLoadType == eReloadDeck)
			g_pSkateboard->SetDefaultDeck();
		// Comes after the fallback above, which still needs the type. A cancelled first pick
		// changes nothing on the board.
		EndPick();
		return;
	}

	switch (s_eImageLoadType)
	{
	case eLoadDeck:
	case eLoadGrip:
	{
		const bool bDeck = s_eImageLoadType == eLoadDeck;
		bool bShown = false;
		if (g_pSkateboard)
			bShown = bDeck ? g_pSkateboard->ReplaceDeckImage(pPicture) : g_pSkateboard->ReplaceGripImage(pPicture);
		// No board, or a picture the board did not take: there is nothing to ask about, so the
		// pick ends here and the buttons work again.
		if (!bShown)
		{
			// The board has fallen back to its own deck or grip by itself.
			FreePickedImage();
			EndPick();
			return;
		}
		// The picture stays in the picker state until the answer.
		s_bWaitingForFileLoad = false;
		// Waiting is off by now, or the next update would find the same picture and ask again. The
		// busy flag stays on until ApplyImageResponse, which holds the player on this screen while
		// the popup keeps a pointer to it.
		UiFormPopupYesOrNo_AreYouSure(
			Text(bDeck ? eTextKeepDeckQuestion : eTextKeepGripQuestion), ApplyImageResponse, this, false);
		return;
	}
	// A picture coming back goes onto the board without a question, and nothing is saved.
	case eReloadDeck:
	case eReloadGrip:
		if (g_pSkateboard)
		{
			if (s_eImageLoadType == eReloadDeck)
				g_pSkateboard->ReplaceDeckImage(pPicture);
			else
				g_pSkateboard->ReplaceGripImage(pPicture);
		}
		s_eImageLoadType = eLoadNothing;
		FreePickedImage();
		s_bWaitingForFileLoad = false;
		return;
	// A result that belongs to no known pick is dropped, and the polling stops.
	default:
		FreePickedImage();
		s_bWaitingForFileLoad = false;
		return;
	}
}

void UiFormBoardCustomisation::ApplyImageResponse(bool bYes, void* pScreen)
{
	bBusy = false;
	if (bYes)
	{
		KeepPicture(static_cast<UiFormBoardCustomisation*>(pScreen));
		return;
	}
	// Freed before the restore, because a reload delivers its picture through the same picker
	// field.
	FreePickedImage();
	// The type still names the side that was asked about; Update left it in place for this.
	if (s_eImageLoadType == eLoadGrip)
		RestoreGrip();
	else if (s_eImageLoadType == eLoadDeck)
		RestoreDeck();
}

void UiFormBoardCustomisation::OnDeckImage(UiControlButton*)
{
	// Angle 1 turns the deck side into view, angle 0 the grip side.
	StartPick(eLoadDeck, 1.0f);
}

void UiFormBoardCustomisation::OnGripImage(UiControlButton*)
{
	StartPick(eLoadGrip, 0.0f);
}

void UiFormBoardCustomisation::OnResetDeck(UiControlButton*)
{
	if (bBusy)
		return;
	if (!ShowsCustomDeck())
	{
		UiMessage_Show(eTextNoCustomDeck);
		return;
	}
	// Holds back the exits and the other reset until the answer arrives, whichever it is.
	bBusy = true;
	UiFormPopupYesOrNo_AreYouSure(Text(eTextResetDeckQuestion), OnResetDeckResponse, nullptr, false);
}

void UiFormBoardCustomisation::OnResetDeckResponse(bool bYes, void*)
{
	bBusy = false;
	if (!bYes)
		return;
	if (g_pSkateboard)
		g_pSkateboard->SetDefaultDeck();
	// The address and the branded deck's name both go, since RestoreDeck could otherwise bring the
	// old deck back after a later refused pick.
	g_stats.szDeckImage[0] = '\0';
	Stats::BoardSlot& slot = g_stats.GetCurrentBoardSlot();
	slot.nCustomDeck = 0;
	memset(slot.szBrandedDeck, 0, sizeof slot.szBrandedDeck);
	// One save, after the address and the slot agree with each other.
	g_stats.SaveToNextRevision();
	g_fSkateboardRenderHackTargetAngle = 1.0f;
	if (g_pSkateboard)
		g_pSkateboard->ResetWear(true);
}

void UiFormBoardCustomisation::OnResetGrip(UiControlButton*)
{
	if (bBusy)
		return;
	if (ShowsDefaultGrip())
	{
		UiMessage_Show(eTextDefaultGrip);
		return;
	}
	bBusy = true;
	UiFormPopupYesOrNo_AreYouSure(Text(eTextResetGripQuestion), OnResetGripResponse, nullptr, false);
}

void UiFormBoardCustomisation::OnResetGripResponse(bool bYes, void*)
{
	bBusy = false;
	if (!bYes)
		return;
	if (g_pSkateboard)
		g_pSkateboard->SetDefaultGrip();
	// As for the deck, the address goes with the flag, so that RestoreGrip has no old picture to
	// name. A grip has no branded name to clear.
	g_stats.szGripImage[0] = '\0';
	g_stats.GetCurrentBoardSlot().nCustomGrip = 0;
	g_stats.SaveToNextRevision();
	g_fSkateboardRenderHackTargetAngle = 0.0f;
	if (g_pSkateboard)
		g_pSkateboard->ResetWear(false);
}

void UiFormBoardCustomisation::OnFlipDeck(UiControlButton*)
{
	// Goes by the target and not by the angle reached so far, so a second press in mid-turn sends
	// the board back: 1 becomes 0, and 0 becomes 1.
	g_fSkateboardRenderHackTargetAngle = g_fSkateboardRenderHackTargetAngle > 0.5f ? 0.0f : 1.0f;
}

void UiFormBoardCustomisation::RedirectBackButton(UiControlButton*)
{
	if (bBusy)
		return;
	if (g_pUiManager)
		g_pUiManager->TransitionToForm(&FormFactory_Customise, nullptr, false);
}
