/*
 * Lets the player pick one of the stored board slots and shows the chosen board beside the list. A
 * pick takes effect at once in g_stats and on the board's deck, wheels, grip and wear, and
 * SetButtonText then marks the new row. The stats are saved on leaving, in OnCancelClicked, which
 * serves both ways back.
 */
#include "screens/UiFormSkateboardSelect.h"

#include "board/Skateboard.h"
#include "game/board/WheelColours.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/sound/GameSounds.h"
#include "media/LocalisationManager.h"
#include "online/VlServer.h"
#include "screens/ScreenFactories.h"
#include "screens/ScreenText.h"
#include "ui/UiControlPanel.h"
#include "ui/UiManagerBase.h"

#include <cstdio>

namespace
{
enum SlotsText : int
{
	eTextBack = 1,
	eTextFlip = 1515,
	eTextTitle = 1516,
	eTextSlot = 1517,
	eTextSlotInfo = 1518,
	eTextSlotInUse = 1519,
};

constexpr int k_nBottomButtonWidth = 295;
constexpr int k_nFormatSize = 128;
constexpr float k_fDimmed = 0.5f;

WString SlotText(int nTextId, const wchar_t* szFormat, int nSlot)
{
	wchar_t szText[k_nFormatSize];
	// Slots count from 0 in the code and from 1 on the screen, so slot 0 reads as 1.
	kwprintf(szText, k_nFormatSize, szFormat, Text(nTextId).GetChars(), nSlot + 1);
	WString text;
	text = szText;
	return text;
}

// A stored slot outside the table is slot 0.
int CurrentSlot()
{
	const int32_t nSlot = g_stats.nCurrentBoardSlot;
	return nSlot < 0 || nSlot >= Stats::k_nNumBoardSlots ? 0 : nSlot;
}

WString SlotInfo(int nSlot)
{
	return SlotText(eTextSlotInfo, L"%ls %d.", nSlot);
}
}

UiFormFactory FormFactory_SkateboardSelect = {[]() -> UiForm* { return new UiFormSkateboardSelect; }};

UiFormSkateboardSelect::UiFormSkateboardSelect() : UiFormZembra(&FormFactory_SkateboardSelect, false)
{
	pOpenSound = g_pSoundForwardPage;
	pCloseSound = g_pSoundBack;
	AddBackButton(OnCancelClicked);
	AddBottomRightButton(Text(eTextFlip), OnFlipDeck, k_nBottomButtonWidth);
	AddBottomLeftButton(Text(eTextBack), OnCancelClicked, k_nBottomButtonWidth);
	AddStarCreditButton();
	SetTitle(Text(eTextTitle));
	AddPanel();

	nShownSlots = ShownSlotCount();
	for (int i = 0; i < nShownSlots; ++i)
	{
		AddTextButtonWithDefaultStyle(slots[i], SlotText(eTextSlot, L"%ls %d", i), OnSelectBoard, SlotInfo(i));
		// The row's index travels in the pointer value itself, and OnSelectBoard casts it back. It
		// is a number, not an address to follow.
		slots[i].button.pUser = reinterpret_cast<void*>(intptr_t(i));
	}
	SetButtonText();
	if (pPanel)
		pPanel->SetScrollExtents(0, 0, 0, cursor.y + 200);
	pContainer = this;

	// The angle is left alone, so the board turns over to its underside.
	g_bSkateboardRenderHack = true;
	g_fSkateboardRenderHackTargetAngle = 1.0f;
}

int UiFormSkateboardSelect::ShownSlotCount()
{
	const int32_t nCount = g_stats.nBoardSlotCount;
	// At least one row is shown even if the stored count is 0 or negative, and the upper limit
	// bounds the loops over the slots array.
	return nCount < 1 ? 1 : (nCount > k_nMostSlots ? k_nMostSlots : nCount);
}

void UiFormSkateboardSelect::SetButtonText()
{
	for (int i = 0; i < nShownSlots; ++i)
	{
		ButtonWidthDescription& row = slots[i];
		// The row in use is dimmed and its description replaced by the in-use text. The other rows
		// get theirs back, which is why all shown rows are rewritten after a pick.
		const bool bCurrent = i == CurrentSlot();
		const float fAlpha = bCurrent ? k_fDimmed : 1.0f;
		row.button.SetAlpha(fAlpha);
		SetControlAlpha(row.description, fAlpha);
		row.description.text = bCurrent ? Text(eTextSlotInUse) : SlotInfo(i);
	}
}

void UiFormSkateboardSelect::OnSelectBoard(UiControlButton* pButton)
{
	if (pButton == nullptr)
		return;
	const int i = int(reinterpret_cast<intptr_t>(pButton->pUser));
	// A press on the slot already in use ends here, so its images and wear are not loaded again.
	if (i < 0 || i >= Stats::k_nNumBoardSlots || i == CurrentSlot())
		return;
	// Set before the calls below, so that whatever they read from g_stats is already the new slot.
	g_stats.nCurrentBoardSlot = i;
	const Stats::BoardSlot& slot = g_stats.aBoardSlot[i];
	WheelColours_ShowStoredColour(slot.nWheelColour);
	g_game.ApplyDeckImageFromStats();
	if (g_pSkateboard)
	{
		if (slot.nCustomGrip != 0)
		{
			snprintf(g_stats.szGripImage, sizeof g_stats.szGripImage, "%d", i);
			g_game.LoadGripImage();
		}
		else
		{
			g_stats.szGripImage[0] = '\0';
			g_pSkateboard->SetDefaultGrip();
		}
		g_pSkateboard->LoadWear(int(uint32_t(VlServer_nUserId)), i);
	}
	// The rows lie on the scroll panel, so the screen is two parents up. If the climb ends
	// elsewhere, the pick still holds and just the row texts stay as they were.
	UiControl* pPanel = pButton->pParent;
	if (auto* pScreen = dynamic_cast<UiFormSkateboardSelect*>(pPanel ? pPanel->pParent : nullptr))
		pScreen->SetButtonText();
}

void UiFormSkateboardSelect::OnFlipDeck(UiControlButton*)
{
	// Turns the target to the other side: 1 becomes 0 and 0 becomes 1.
	g_fSkateboardRenderHackTargetAngle = g_fSkateboardRenderHackTargetAngle > 0.5f ? 0.0f : 1.0f;
}

void UiFormSkateboardSelect::OnCancelClicked(UiControlButton*)
{
	// Saves before the transition is asked for, so the pick is kept even when there is no UI
	// manager to change screens.
	g_stats.SaveToNextRevision();
	if (g_pUiManagerBase)
		g_pUiManagerBase->TransitionToForm(&FormFactory_Customise, nullptr, false);
}
