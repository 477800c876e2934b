#include "BoardScreenFixture.h"

#include "game/board/WheelColours.h"
#include "screens/ScreenFactories.h"
#include "screens/UiFormSkateboardSelect.h"

#include <string>

namespace
{

constexpr int k_nSlotInUse = 1519;

class UiFormSkateboardSelectTest : public BoardScreenFixture
{
protected:
	UiFormSkateboardSelect* OpenSlots()
	{
		return static_cast<UiFormSkateboardSelect*>(Open(&FormFactory_SkateboardSelect));
	}

	static int CountRows(const UiFormSkateboardSelect& screen)
	{
		int n = 0;
		for (const auto& row : screen.slots)
			n += row.button.pParent != nullptr ? 1 : 0;
		return n;
	}

	// The wear file of the slot, marked by its wheel wear.
	void SaveSlotWear(int nSlot, uint8_t nMark) const
	{
		const uint8_t nBefore = g_pSkateboard->nWheelWear;
		g_pSkateboard->nWheelWear = nMark;
		g_pSkateboard->SaveWear(int(uint32_t(VlServer_nUserId)), nSlot);
		g_pSkateboard->nWheelWear = nBefore;
	}
};

TEST_F(UiFormSkateboardSelectTest, OneRowPerSlotWithinOneToNine)
{
	const struct
	{
		int32_t nCount;
		int nRows;
	} cases[] = {{0, 1}, {-2, 1}, {3, 3}, {9, 9}, {12, 9}};
	for (const auto& c : cases)
	{
		g_stats.nBoardSlotCount = c.nCount;
		UiFormSkateboardSelect* pSlots = OpenSlots();
		ASSERT_NE(pSlots, nullptr);
		EXPECT_EQ(CountRows(*pSlots), c.nRows) << c.nCount;
		EXPECT_EQ(pSlots->nShownSlots, c.nRows);
		Tap(*pSlots->pBottomLeftButton);
		ASSERT_TRUE(TopIs(&FormFactory_Customise));
	}
}

TEST_F(UiFormSkateboardSelectTest, RowsAreNumberedAndTheCurrentSlotIsDimmedAndMarked)
{
	g_stats.nCurrentBoardSlot = 1;
	UiFormSkateboardSelect* pSlots = OpenSlots();
	ASSERT_NE(pSlots, nullptr);
	ASSERT_EQ(pSlots->nShownSlots, 9);
	for (int i = 0; i < 9; ++i)
	{
		const auto& row = pSlots->slots[i];
		EXPECT_EQ(Text(row.button.pCaption->text), TextOf(1517) + L" " + std::to_wstring(i + 1));
		const std::wstring description = i == 1 ? TextOf(k_nSlotInUse) : TextOf(1518) + L" " + std::to_wstring(i + 1) + L".";
		EXPECT_EQ(Text(row.description.text), description) << i;
		EXPECT_EQ(Alpha(row.button), i == 1 ? 0.5f : 1.0f) << i;
		EXPECT_EQ(row.description.fAlpha, i == 1 ? 0.5f : 1.0f) << i;
		EXPECT_EQ(row.button.pUser, reinterpret_cast<void*>(intptr_t(i)));
	}
}

TEST_F(UiFormSkateboardSelectTest, AStoredSlotOutsideTheTableIsSlotZeroAndOneBeyondTheRowsMarksNone)
{
	g_stats.nCurrentBoardSlot = 12;
	UiFormSkateboardSelect* pSlots = OpenSlots();
	ASSERT_NE(pSlots, nullptr);
	EXPECT_EQ(Alpha(pSlots->slots[0].button), 0.5f);
	pSlots->slots[0].description.text = L"untouched";
	// Slot 0 is the one in use: choosing it does nothing.
	Tap(pSlots->slots[0].button);
	EXPECT_EQ(g_stats.nCurrentBoardSlot, 12);

	g_stats.nCurrentBoardSlot = 5;
	g_stats.nBoardSlotCount = 3;
	pSlots->nShownSlots = 3;
	pSlots->SetButtonText();
	for (int i = 0; i < 3; ++i)
		EXPECT_EQ(Alpha(pSlots->slots[i].button), 1.0f) << i;
}

TEST_F(UiFormSkateboardSelectTest, ChoosingASlotPutsItsBoardTogether)
{
	Stats::BoardSlot& slot = g_stats.aBoardSlot[2];
	slot.nWheelColour = 4;
	slot.nCustomGrip = 1;
	slot.nCustomDeck = 1;
	ASSERT_TRUE(WritePictureFile(ePictureGrip, 2));
	ASSERT_TRUE(WritePictureFile(ePictureDeck, 2));
	SaveSlotWear(2, 7);
	UiFormSkateboardSelect* pSlots = OpenSlots();
	ASSERT_NE(pSlots, nullptr);

	Tap(pSlots->slots[2].button);
	EXPECT_EQ(g_stats.nCurrentBoardSlot, 2);
	EXPECT_FLOAT_EQ(g_pSkateboard->v3WheelColour.x, 0.5f);
	EXPECT_FLOAT_EQ(g_pSkateboard->v3WheelColour.y, 0.2f);
	EXPECT_FLOAT_EQ(g_pSkateboard->v3WheelColour.z, 0.7f);
	// The slot's deck came through the statistics: its picture, marked by the slot's number.
	EXPECT_STREQ(g_stats.szDeckImage, "2");
	EXPECT_EQ(g_pSkateboard->eDeckImage, 2);
	EXPECT_STREQ(g_stats.szGripImage, "2");
	EXPECT_FALSE(g_pSkateboard->bDefaultGrip);
	EXPECT_EQ(g_pSkateboard->nWheelWear, 7);
	EXPECT_EQ(Alpha(pSlots->slots[2].button), 0.5f);
	EXPECT_EQ(Text(pSlots->slots[2].description.text), TextOf(k_nSlotInUse));
	EXPECT_EQ(Alpha(pSlots->slots[0].button), 1.0f);

	// The same slot again does nothing at all, not even a refresh of the rows.
	pSlots->slots[2].description.text = L"untouched";
	g_pSkateboard->v3WheelColour = VL::Vec3(0.0f, 0.0f, 0.0f);
	Tap(pSlots->slots[2].button);
	EXPECT_EQ(Text(pSlots->slots[2].description.text), L"untouched");
	EXPECT_EQ(g_pSkateboard->v3WheelColour.x, 0.0f);
}

TEST_F(UiFormSkateboardSelectTest, ASlotWithoutItsOwnGripShowsTheDefaultGripAndABadColourWhite)
{
	g_pSkateboard->bDefaultGrip = false;
	std::snprintf(g_stats.szGripImage, sizeof g_stats.szGripImage, "%s", "pictures:old.png");
	g_stats.aBoardSlot[3].nWheelColour = 20;
	UiFormSkateboardSelect* pSlots = OpenSlots();
	ASSERT_NE(pSlots, nullptr);
	Tap(pSlots->slots[3].button);
	EXPECT_STREQ(g_stats.szGripImage, "");
	EXPECT_TRUE(g_pSkateboard->bDefaultGrip);
	EXPECT_EQ(g_pSkateboard->v3WheelColour.x, 1.0f);
	EXPECT_EQ(g_pSkateboard->v3WheelColour.y, 1.0f);
	EXPECT_EQ(g_pSkateboard->v3WheelColour.z, 1.0f);
}

TEST_F(UiFormSkateboardSelectTest, ThePreviewTurnsOverAndFlipsBackAndForth)
{
	g_fSkateboardRenderHackAngle = 0.3f;
	UiFormSkateboardSelect* pSlots = OpenSlots();
	ASSERT_NE(pSlots, nullptr);
	EXPECT_TRUE(g_bSkateboardRenderHack);
	EXPECT_EQ(g_fSkateboardRenderHackTargetAngle, 1.0f);
	EXPECT_EQ(g_fSkateboardRenderHackAngle, 0.3f);
	Tap(*pSlots->pBottomRightButton);
	EXPECT_EQ(g_fSkateboardRenderHackTargetAngle, 0.0f);
	Tap(*pSlots->pBottomRightButton);
	EXPECT_EQ(g_fSkateboardRenderHackTargetAngle, 1.0f);
}

TEST_F(UiFormSkateboardSelectTest, LeavingSavesTheNextRevisionAndKeepsThePreviewsSide)
{
	for (int nExit = 0; nExit < 2; ++nExit)
	{
		UiFormSkateboardSelect* pSlots = OpenSlots();
		ASSERT_NE(pSlots, nullptr);
		Tap(*pSlots->pBottomRightButton);
		const int32_t nRevision = g_stats.nRevision;
		const float fSide = g_fSkateboardRenderHackTargetAngle;
		Tap(nExit == 0 ? pSlots->backButton : *pSlots->pBottomLeftButton);
		EXPECT_EQ(g_stats.nRevision, nRevision + 1);
		const std::string sFile = std::string(g_stats.szFileName) + (g_stats.nRevision % 2 ? "_rev1" : "_rev0");
		EXPECT_TRUE(DocumentExists(sFile)) << sFile;
		EXPECT_EQ(pManager->bCreateAfterFade, 0) << "no fade";
		ASSERT_TRUE(TopIs(&FormFactory_Customise));
		EXPECT_TRUE(g_bSkateboardRenderHack);
		EXPECT_EQ(g_fSkateboardRenderHackTargetAngle, fSide);
	}
}

TEST_F(UiFormSkateboardSelectTest, TheTenthSlotChosenHereIsSavedAndComesBackOnTheNextStart)
{
	// The rows offer nine slots, but the choice takes any slot of the table, as a tenth slot
	// carried over from a file with ten would be.
	g_stats.aBoardSlot[9].nWheelColour = 6;
	UiFormSkateboardSelect* pSlots = OpenSlots();
	ASSERT_NE(pSlots, nullptr);
	UiControlButton tenth;
	tenth.pUser = reinterpret_cast<void*>(intptr_t(9));
	UiFormSkateboardSelect::OnSelectBoard(&tenth);
	ASSERT_EQ(g_stats.nCurrentBoardSlot, 9);
	Tap(*pSlots->pBottomLeftButton);
	EXPECT_EQ(Stats::s_nLastSaveAttempts, 1) << "the first copy written reads back equal";

	Stats next;
	next.Initialise();
	ASSERT_TRUE(next.Load());
	EXPECT_EQ(next.nCurrentBoardSlot, 9);
	EXPECT_EQ(next.GetCurrentBoardSlot().nWheelColour, 6u);
}

}
