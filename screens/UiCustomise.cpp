/*
 * Builds the customisation menu and carries out the repair of the board's wear. Four rows open
 * other forms through their factories; the repair row calls a static handler that either shows a
 * message or asks a question, and the answer's callback clears the wear, saves it and takes the
 * price. IsPlainBoard decides whether the repair costs, and the row's text, its dimming, the
 * question and the charge all go by it. The preview is a global flag, raised by the constructor
 * and dropped by the destructor.
 */
#include "screens/UiCustomise.h"

#include "board/Skateboard.h"
#include "game/frame/GameFrame.h"
#include "game/progress/Stats.h"
#include "game/sound/GameSounds.h"
#include "media/LocalisationManager.h"
#include "online/VlServer.h"
#include "screens/ScreenFactories.h"
#include "screens/ScreenText.h"
#include "screens/UiFormPopupYesOrNo.h"
#include "screens/UiManager.h"

namespace
{
enum CustomiseText : int
{
	eTextBack = 1,
	eTextTitle = 344,
	eTextNothingToRepair = 349,
	eTextRepairTooDear = 350,
	eTextRepairFreeQuestion = 351,
	eTextRepairQuestion = 352,
	eTextPurchaseDeck = 353,
	eTextPurchaseDeckInfo = 354,
	eTextWheelColour = 355,
	eTextWheelColourInfo = 356,
	eTextBoardCustomisation = 357,
	eTextBoardCustomisationInfo = 358,
	eTextSkateboardSelect = 359,
	eTextSkateboardSelectInfo = 360,
	eTextRepair = 361,
	eTextRepairFreeInfo = 362,
	eTextRepairInfo = 363,
};

constexpr int k_nBottomButtonWidth = 295;
constexpr float k_fDimmed = 0.5f;

// A stored slot outside 0 to k_nNumBoardSlots - 1 counts as slot 0, so a value of -1 saves the
// wear under slot 0.
int CurrentSlot()
{
	const int32_t nSlot = g_stats.nCurrentBoardSlot;
	return nSlot < 0 || nSlot >= Stats::k_nNumBoardSlots ? 0 : nSlot;
}

// Wear on one side is enough. Without a board there is no wear, so the repair row then ends in the
// "nothing to repair" message.
bool BoardIsWorn()
{
	return g_pSkateboard != nullptr && (g_pSkateboard->bBottomWear || g_pSkateboard->bTopWear);
}

void SetRowAlpha(UiFormZembra::ButtonWidthDescription& row, float fAlpha)
{
	row.button.SetAlpha(fAlpha);
	UiFormZembra::SetControlAlpha(row.description, fAlpha);
}
}

UiFormFactory FormFactory_Customise = {[]() -> UiForm* { return new UiCustomise; }};

UiCustomise::UiCustomise() : UiFormZembra(&FormFactory_Customise, false)
{
	SetTitle(Text(eTextTitle));
	AddBackButton(&FormFactory_Main);
	AddBottomLeftButton(Text(eTextBack), &FormFactory_Main, k_nBottomButtonWidth);
	AddStarCreditButton();
	pOpenSound = g_pSoundForwardPage;
	pCloseSound = g_pSoundBack;

	AddTextButtonWithDefaultStyle(purchaseDeck, Text(eTextPurchaseDeck), &FormFactory_PurchaseDeck, Text(eTextPurchaseDeckInfo));
	AddTextButtonWithDefaultStyle(wheelColour, Text(eTextWheelColour), &FormFactory_WheelColour, Text(eTextWheelColourInfo));
	AddTextButtonWithDefaultStyle(boardCustomisation, Text(eTextBoardCustomisation), &FormFactory_BoardCustomisation,
		Text(eTextBoardCustomisationInfo));
	AddTextButtonWithDefaultStyle(skateboardSelect, Text(eTextSkateboardSelect), &FormFactory_SkateboardSelect,
		Text(eTextSkateboardSelectInfo));
	WString repairInfo = Text(eTextRepairFreeInfo);
	if (IsPlainBoard())
	{
		// The text ends in its last word ("... for"): the price follows after a space.
		repairInfo = Text(eTextRepairInfo);
		repairInfo += L" ";
		repairInfo = repairInfo + k_nRepairPrice;
		repairInfo += L" SC.";
	}
	AddTextButtonWithDefaultStyle(repair, Text(eTextRepair), OnRepairSkateboard, repairInfo);
	// The handler is static, so the button carries the screen; it travels on as the popup's user
	// value to OnRepairResponse.
	repair.button.pUser = this;

	UpdateButtonAlpha();

	// Coming back from the slots screen the preview is still on: the board keeps its side.
	if (!g_bSkateboardRenderHack)
	{
		g_bSkateboardRenderHack = true;
		g_fSkateboardRenderHackTargetAngle = 0.0f;
		g_fSkateboardRenderHackAngle = 0.0f;
	}
}

UiCustomise::~UiCustomise()
{
	g_bSkateboardRenderHack = false;
}

bool UiCustomise::IsPlainBoard()
{
	// One picture of the player's own, on either side, makes the repair free. A missing board is
	// not plain either.
	return g_pSkateboard != nullptr && g_pSkateboard->eDeckImage != 2 && g_pSkateboard->bDefaultGrip;
}

void UiCustomise::UpdateButtonAlpha()
{
	// The balance can only dim the row further: a worn plain board gets 0.5 at 999 StarCredits and
	// 1.0 at 1000, while a worn board with a custom picture stays at 1.0 even at 0.
	float fAlpha = BoardIsWorn() ? 1.0f : k_fDimmed;
	if (IsPlainBoard() && GetStarCreditBalance() < k_nRepairPrice)
		fAlpha = k_fDimmed;
	SetRowAlpha(repair, fAlpha);
	UpdateStarCreditButton();
}

void UiCustomise::OnRepairSkateboard(UiControlButton* pButton)
{
	if (g_pUiManager == nullptr)
		return;
	if (!BoardIsWorn())
	{
		g_pUiManager->DoPopupMessage(Text(eTextNothingToRepair), nullptr, nullptr);
		return;
	}
	void* pScreen = pButton ? pButton->pUser : nullptr;
	// The free repair branches off before the balance is looked at, so an empty balance does not
	// block it.
	if (!IsPlainBoard())
	{
		UiFormPopupYesOrNo_AreYouSure(Text(eTextRepairFreeQuestion), OnRepairResponse, pScreen, false);
		return;
	}
	if (GetStarCreditBalance() < k_nRepairPrice)
	{
		g_pUiManager->DoPopupMessage(Text(eTextRepairTooDear), nullptr, nullptr);
		return;
	}
	WString question = Text(eTextRepairQuestion) + k_nRepairPrice;
	question += L" SC?";
	UiFormPopupYesOrNo_AreYouSure(question, OnRepairResponse, pScreen, false);
}

void UiCustomise::OnRepairResponse(bool bYes, void* pScreen)
{
	if (!bYes || g_pSkateboard == nullptr)
		return;
	// Asked before the wear goes: a board that shows no picture pays.
	const bool bPays = IsPlainBoard();
	// Both sides are cleared before the save, so that the slot's stored wear is that of the
	// repaired board. True is the deck side, false the grip side.
	g_pSkateboard->ResetWear(true);
	g_pSkateboard->ResetWear(false);
	g_pSkateboard->SaveWear(int(uint32_t(VlServer_nUserId)), CurrentSlot());
	if (bPays)
		g_stats.AddStarCredits(-k_nRepairPrice, false);
	// Dims the repair row now that the wear is gone and brings the StarCredits label to the new
	// balance.
	if (pScreen)
		static_cast<UiCustomise*>(pScreen)->UpdateButtonAlpha();
}
