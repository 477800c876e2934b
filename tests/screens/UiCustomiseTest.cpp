/*
 * Tests the board menu: what its repair row shows, costs and changes, when the board preview turns
 * on and off, and which screen a row leads to. The menu depends on global state, the board in
 * g_pSkateboard and the balance in g_stats, so the repair tests set both with DressBoard before
 * they open it. A repair then goes through a tap, a popup and an answer, and the outcome is read
 * from the same globals, the wear file and the menu's own controls.
 */
#include "BoardScreenFixture.h"

#include "screens/ScreenFactories.h"
#include "screens/UiCustomise.h"

#include <string>

namespace
{

// Text ids: the first four are popup messages and questions, the last two the repair row's
// description.
constexpr int k_nNothingToRepair = 349;
constexpr int k_nRepairTooDear = 350;
constexpr int k_nRepairFreeQuestion = 351;
constexpr int k_nRepairQuestion = 352;
constexpr int k_nRepairFreeInfo = 362;
constexpr int k_nRepairInfo = 363;

class UiCustomiseTest : public BoardScreenFixture
{
protected:
	// The cast relies on Open returning a form whose identity is this factory; a null result
	// passes through, so callers assert it.
	UiCustomise* OpenMenu() { return static_cast<UiCustomise*>(Open(&FormFactory_Customise)); }

	// Top wear is cleared each time, so bWorn alone decides whether there is anything to repair.
	void DressBoard(int32_t eDeckImage, bool bDefaultGrip, bool bWorn, int32_t nBalance)
	{
		g_pSkateboard->eDeckImage = eDeckImage;
		g_pSkateboard->bDefaultGrip = bDefaultGrip;
		g_pSkateboard->bBottomWear = bWorn;
		g_pSkateboard->bTopWear = false;
		g_stats.nStarCredits = nBalance;
	}

	// The price follows the localised question, so with " SC?" as szEnd the text ends in "1000
	// SC?".
	std::wstring PlainRepairText(const wchar_t* szEnd) const { return TextOf(k_nRepairQuestion) + L"1000" + szEnd; }
};

struct RepairCase
{
	const char* szName;
	int32_t eDeckImage;
	bool bDefaultGrip;
	bool bWorn;
	int32_t nBalance;
	int nText;          // the message or question shown
	bool bQuestion;
	// Read only for cases with bQuestion; a message case must leave nBalance as it is.
	int32_t nBalanceAfterYes;
};

class RepairClick : public UiCustomiseTest, public ::testing::WithParamInterface<RepairCase>
{
};

TEST_P(RepairClick, ShowsItsMessageOrAsksAndRepairsOnYes)
{
	const RepairCase& c = GetParam();
	DressBoard(c.eDeckImage, c.bDefaultGrip, c.bWorn, c.nBalance);
	// Slot 4 must reappear in the name of the wear file checked below.
	g_stats.nCurrentBoardSlot = 4;
	UiCustomise* pMenu = OpenMenu();
	ASSERT_NE(pMenu, nullptr);
	Tap(pMenu->repair.button);

	const std::wstring expected = c.nText == k_nRepairQuestion ? PlainRepairText(L" SC?") : TextOf(c.nText);
	EXPECT_EQ(PopupText(), expected);
	if (!c.bQuestion)
	{
		EXPECT_NE(dynamic_cast<UiFormPopupMessage*>(pManager->GetTopForm()), nullptr);
		EXPECT_EQ(g_pSkateboard->bBottomWear, c.bWorn);
		EXPECT_EQ(g_stats.nStarCredits, c.nBalance);
		return;
	}
	const int32_t nRevisionBefore = g_stats.nRevision;
	char szWearFile[Skateboard::k_nFileNameSize];
	Skateboard::WearFileName(int(uint32_t(VlServer_nUserId)), 4, szWearFile);
	// The file must be missing beforehand, or its presence after the answer would prove nothing.
	ASSERT_FALSE(DocumentExists(szWearFile));
	AnswerTopQuestion(true);

	EXPECT_FALSE(g_pSkateboard->bBottomWear);
	EXPECT_FALSE(g_pSkateboard->bTopWear);
	EXPECT_TRUE(DocumentExists(szWearFile));
	EXPECT_EQ(g_stats.nStarCredits, c.nBalanceAfterYes);
	// Spending saves the statistics; a free repair writes only the wear.
	EXPECT_EQ(g_stats.nRevision, c.nBalanceAfterYes != c.nBalance ? nRevisionBefore + 1 : nRevisionBefore);
	// With the wear gone there is nothing left to repair, so the menu dims the row.
	EXPECT_EQ(Alpha(pMenu->repair.button), 0.5f);
	EXPECT_EQ(Text(pMenu->currencyLabel.text), L"StarCredits: " + std::to_wstring(c.nBalanceAfterYes));
}

// The price limit is tried on both sides: 999 gets the refusal, 1000 gets the question and ends at
// 0. An own picture on deck or grip makes the repair free, so a balance of 0 is enough there.
INSTANTIATE_TEST_SUITE_P(Cases, RepairClick,
	::testing::Values(RepairCase{"Clean", 0, true, false, 5000, k_nNothingToRepair, false, 5000},
		RepairCase{"PlainTooDear", 0, true, true, 999, k_nRepairTooDear, false, 999},
		RepairCase{"PlainExactlyEnough", 0, true, true, 1000, k_nRepairQuestion, true, 0},
		// A branded deck with the default grip carries no picture of the player's own.
		RepairCase{"BrandedIsPlain", 1, true, true, 500, k_nRepairTooDear, false, 500},
		RepairCase{"CustomDeckIsFree", 2, true, true, 0, k_nRepairFreeQuestion, true, 0},
		RepairCase{"CustomGripIsFree", 0, false, true, 0, k_nRepairFreeQuestion, true, 0}),
	[](const ::testing::TestParamInfo<RepairCase>& info) { return std::string(info.param.szName); });

TEST_F(UiCustomiseTest, NoToTheRepairChangesNothing)
{
	DressBoard(0, true, true, 3000);
	UiCustomise* pMenu = OpenMenu();
	ASSERT_NE(pMenu, nullptr);
	Tap(pMenu->repair.button);
	AnswerTopQuestion(false);
	EXPECT_TRUE(g_pSkateboard->bBottomWear);
	EXPECT_EQ(g_stats.nStarCredits, 3000);
	// The answer may also come without the screen.
	UiCustomise::OnRepairResponse(true, nullptr);
	// The direct call does the paid repair with a null user pointer: 3000 - 1000 = 2000.
	EXPECT_FALSE(g_pSkateboard->bBottomWear);
	EXPECT_EQ(g_stats.nStarCredits, 2000);
}

TEST_F(UiCustomiseTest, TheRepairRowsDescriptionTellsThePrice)
{
	DressBoard(0, true, true, 0);
	UiCustomise* pMenu = OpenMenu();
	ASSERT_NE(pMenu, nullptr);
	EXPECT_EQ(Text(pMenu->repair.description.text), TextOf(k_nRepairInfo) + L" 1000 SC.");
	// Dropping the manager takes the first menu with it, so the next one is built for the new
	// board.
	pManager.reset();
	pManager = std::make_unique<UiManager>(640, 960, pFont.get());
	DressBoard(2, true, true, 0);
	pMenu = OpenMenu();
	ASSERT_NE(pMenu, nullptr);
	EXPECT_EQ(Text(pMenu->repair.description.text), TextOf(k_nRepairFreeInfo));
}

struct AlphaCase
{
	int32_t eDeckImage;
	bool bDefaultGrip;
	bool bWorn;
	int32_t nBalance;
	float fAlpha;
};

class RepairRowAlpha : public UiCustomiseTest, public ::testing::WithParamInterface<AlphaCase>
{
};

TEST_P(RepairRowAlpha, DimmedWhenItCannotBePaidOrThereIsNoWear)
{
	const AlphaCase& c = GetParam();
	DressBoard(c.eDeckImage, c.bDefaultGrip, c.bWorn, c.nBalance);
	UiCustomise* pMenu = OpenMenu();
	ASSERT_NE(pMenu, nullptr);
	EXPECT_EQ(Alpha(pMenu->repair.button), c.fAlpha);
	EXPECT_EQ(pMenu->repair.description.fAlpha, c.fAlpha);
	// The dimming belongs to the repair row; another row keeps full alpha.
	EXPECT_EQ(Alpha(pMenu->wheelColour.button), 1.0f);
}

// Wear and price both count: 5000 credits without wear still dims the row, while an own deck with
// wear stays bright at a balance of 0.
INSTANTIATE_TEST_SUITE_P(Cases, RepairRowAlpha,
	::testing::Values(AlphaCase{0, true, true, 999, 0.5f}, AlphaCase{0, true, true, 1000, 1.0f},
		AlphaCase{0, true, false, 5000, 0.5f}, AlphaCase{2, true, true, 0, 1.0f}, AlphaCase{0, false, false, 0, 0.5f}));

TEST_F(UiCustomiseTest, ThePreviewTurnsOnFacingTheGripUnlessAlreadyOnAndOffWithTheMenu)
{
	// Both angles start away from 0, so the zeros below show that opening the menu reset them.
	g_fSkateboardRenderHackTargetAngle = 1.0f;
	g_fSkateboardRenderHackAngle = 0.6f;
	ASSERT_NE(OpenMenu(), nullptr);
	EXPECT_TRUE(g_bSkateboardRenderHack);
	EXPECT_EQ(g_fSkateboardRenderHackTargetAngle, 0.0f);
	EXPECT_EQ(g_fSkateboardRenderHackAngle, 0.0f);

	// Coming back with the preview on (from the slots screen), the board keeps its side.
	delete FormFactory_Customise.pfnCreate();
	// Deleting a menu clears the flag even though the one opened above has not been closed.
	EXPECT_FALSE(g_bSkateboardRenderHack);
	g_bSkateboardRenderHack = true;
	g_fSkateboardRenderHackTargetAngle = 1.0f;
	g_fSkateboardRenderHackAngle = 0.6f;
	// Constructed directly, without an update, so the angles are seen just as the construction
	// left them.
	UiForm* pMenu = FormFactory_Customise.pfnCreate();
	EXPECT_EQ(g_fSkateboardRenderHackTargetAngle, 1.0f);
	EXPECT_EQ(g_fSkateboardRenderHackAngle, 0.6f);
	delete pMenu;
	EXPECT_FALSE(g_bSkateboardRenderHack);
}

TEST_F(UiCustomiseTest, RowsLeadToTheirScreensAndBackLeadsToTheMainMenu)
{
	// Pointers to members, because the rows belong to a menu that is opened anew for each case.
	const struct
	{
		UiFormZembra::ButtonWidthDescription UiCustomise::*pRow;
		UiFormFactory* pScreen;
	} cases[] = {{&UiCustomise::wheelColour, &FormFactory_WheelColour},
		{&UiCustomise::boardCustomisation, &FormFactory_BoardCustomisation},
		{&UiCustomise::skateboardSelect, &FormFactory_SkateboardSelect}};
	for (const auto& c : cases)
	{
		// The previous case's tap left another screen on top, so the menu has to be opened again.
		UiCustomise* pMenu = OpenMenu();
		ASSERT_NE(pMenu, nullptr);
		Tap((pMenu->*c.pRow).button);
		EXPECT_TRUE(TopIs(c.pScreen)) << ScreenFactories_GetName(c.pScreen);
	}
	UiCustomise* pMenu = OpenMenu();
	ASSERT_NE(pMenu, nullptr);
	// The branded decks' screen goes straight back to play until it exists.
	EXPECT_EQ(pMenu->purchaseDeck.button.pUser, &FormFactory_PurchaseDeck);
	Tap(*pMenu->pBottomLeftButton);
	EXPECT_TRUE(TopIs(&FormFactory_Main));
}

}
