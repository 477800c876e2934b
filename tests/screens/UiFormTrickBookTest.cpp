/*
 * Checks the list that the trick book screen builds from the landed flags in g_stats. A test sets
 * the flags or the stance first, then opens the screen and compares its lines with names rebuilt
 * from the text table. The expected order is the landed heading, a message when nothing counts as
 * landed, the landed rows, the second heading, then the remaining rows at half opacity. Flags and
 * stance are globals, so they must be set before the screen is opened.
 */
#include "BookSupport.h"

#include "board/TrickTables.h"
#include "game/frame/OptionsFile.h"
#include "screens/ScreenFactories.h"
#include "screens/UiFormTrickBook.h"

#include <cstring>

namespace
{

constexpr int k_nLanded = 1575;
constexpr int k_nNotLanded = 1576;
constexpr int k_nNothingLanded = 1577;
constexpr int k_nAllRows = Stats::k_nNumTricks + Stats::k_nNumGrinds - 1;   // grind kind 0 is never listed

class UiFormTrickBookTest : public ScreenFixture
{
protected:
	// The stance is a global that outlives the test, so it goes back to regular here; otherwise a
	// later test would be shown the goofy names.
	void TearDown() override
	{
		g_bIsGoofy = false;
		ScreenFixture::TearDown();
	}

	UiFormTrickBook* OpenBook() { return static_cast<UiFormTrickBook*>(Open(&FormFactory_TrickBook)); }
};

// The names every trick and grind kind 1-26 shows, in the book's order.
std::vector<std::wstring> AllRowNames(bool bGoofy)
{
	// Trick names have one text id per stance: trick 5 is text 541 for a regular rider and 901 for
	// a goofy one. Grind names take no stance, so only the first loop looks at bGoofy.
	std::vector<std::wstring> names;
	for (int nTrick = 0; nTrick < Stats::k_nNumTricks; ++nTrick)
		names.push_back(TextOf(bGoofy ? 896 + nTrick : 536 + nTrick));
	for (int nKind = 1; nKind < Stats::k_nNumGrinds; ++nKind)
		names.push_back(TextOf(Grind_GetNameId(nKind)));
	return names;
}

}

TEST_F(UiFormTrickBookTest, AFreshPlayerSeesTheMessageThenEverythingDimmed)
{
	UiFormTrickBook* pBook = OpenBook();
	ASSERT_NE(pBook, nullptr);
	const std::vector<BookLine> lines = BookLines(*pBook);
	ASSERT_EQ(lines.size(), size_t(3 + k_nAllRows));
	EXPECT_EQ(lines[0].text, TextOf(k_nLanded));
	EXPECT_EQ(lines[1].text, TextOf(k_nNothingLanded));
	EXPECT_EQ(lines[2].text, TextOf(k_nNotLanded));
	const std::vector<std::wstring> names = AllRowNames(false);
	for (int n = 0; n < k_nAllRows; ++n)
	{
		EXPECT_EQ(lines[size_t(3 + n)].text, names[size_t(n)]) << "row " << n;
		EXPECT_EQ(lines[size_t(3 + n)].fAlpha, 0.5f) << "row " << n;
	}
	EXPECT_EQ(lines[0].fAlpha, 1.0f);
	EXPECT_EQ(lines[2].fAlpha, 1.0f);
	// The extent counts steps of 40, and here it is 391 of them. With everything landed the
	// message is gone and the count drops to 390.
	EXPECT_EQ(BookExtent(*pBook), 15 + 40 * 391 + 200);
}

TEST_F(UiFormTrickBookTest, EverythingLandedLeavesTheSecondHeadingAlone)
{
	std::memset(g_stats.abTrickLanded, 1, sizeof(g_stats.abTrickLanded));
	std::memset(g_stats.abGrindLanded, 1, sizeof(g_stats.abGrindLanded));
	UiFormTrickBook* pBook = OpenBook();
	ASSERT_NE(pBook, nullptr);
	const std::vector<BookLine> lines = BookLines(*pBook);
	ASSERT_EQ(lines.size(), size_t(2 + k_nAllRows));
	EXPECT_EQ(lines[0].text, TextOf(k_nLanded));
	const std::vector<std::wstring> names = AllRowNames(false);
	for (int n = 0; n < k_nAllRows; ++n)
	{
		EXPECT_EQ(lines[size_t(1 + n)].text, names[size_t(n)]) << "row " << n;
		EXPECT_EQ(lines[size_t(1 + n)].fAlpha, 1.0f) << "row " << n;
	}
	EXPECT_EQ(lines.back().text, TextOf(k_nNotLanded));
	EXPECT_EQ(BookExtent(*pBook), 15 + 40 * 390 + 200);
}

// Kind 0 counts as landed, so the message goes, yet it has no row of its own.
TEST_F(UiFormTrickBookTest, OnlyGrindKindZeroHidesTheMessageAndListsNothingLanded)
{
	g_stats.abGrindLanded[0] = 1;
	EXPECT_EQ(Stats::CountTricksAndGrinds(), 1);
	UiFormTrickBook* pBook = OpenBook();
	ASSERT_NE(pBook, nullptr);
	const std::vector<BookLine> lines = BookLines(*pBook);
	ASSERT_EQ(lines.size(), size_t(2 + k_nAllRows));
	EXPECT_EQ(lines[0].text, TextOf(k_nLanded));
	EXPECT_EQ(lines[1].text, TextOf(k_nNotLanded));
	EXPECT_EQ(FindLabel(k_nNothingLanded), nullptr);
}

TEST_F(UiFormTrickBookTest, GoofyRidersSeeTheGoofyNamesInTheSameOrder)
{
	g_bIsGoofy = true;
	UiFormTrickBook* pBook = OpenBook();
	ASSERT_NE(pBook, nullptr);
	const std::vector<BookLine> lines = BookLines(*pBook);
	ASSERT_EQ(lines.size(), size_t(3 + k_nAllRows));
	const std::vector<std::wstring> names = AllRowNames(true);
	for (int n = 0; n < k_nAllRows; ++n)
		EXPECT_EQ(lines[size_t(3 + n)].text, names[size_t(n)]) << "row " << n;
}

TEST_F(UiFormTrickBookTest, LinesAreLabelsFortyApartSlidingInFromTheRight)
{
	// One landed trick gives heading, trick 7, second heading, then the rest. The second heading
	// is label 2, at 15 + 80 + 40 = 135, and label 3 follows at 175.
	g_stats.abTrickLanded[7] = 1;
	UiFormTrickBook* pBook = static_cast<UiFormTrickBook*>(FormFactory_TrickBook.pfnCreate());
	Push(pBook);
	ASSERT_NE(pBook->pPanel, nullptr);
	std::vector<const UiControlLabel*> labels;
	for (const UiControl* pControl : pBook->pPanel->ownedChildren)
		if (const auto* pLabel = dynamic_cast<const UiControlLabel*>(pControl))
			labels.push_back(pLabel);
	// Four labels are the fewest that cover both headings and a row of each section.
	ASSERT_GE(labels.size(), size_t(4));
	for (size_t n = 0; n < labels.size(); ++n)
	{
		const UiControlLabel& label = *labels[n];
		// One landed row, then the landed section's closing gap before the second heading.
		const bool bHeading = n == 0 || n == 2;
		EXPECT_EQ(label.nX, bHeading ? 15 : 30) << n;
		EXPECT_EQ(label.nY, 15 + 40 * int(n) + (n >= 2 ? 40 : 0)) << n;
		EXPECT_EQ(label.nWidth, 590);
		EXPECT_EQ(label.nHeight, 92);
		EXPECT_EQ(label.fScaleX, 0.5f);
		EXPECT_EQ(label.fScaleY, 0.5f);
		EXPECT_EQ(label.nPaddingX, 20);
		EXPECT_EQ(label.nPaddingY, 38);
		EXPECT_EQ(label.colour, UiColour::WHITE);
		ASSERT_NE(label.pPositionAnimator, nullptr);
		EXPECT_EQ(label.pPositionAnimator->from.x, 1024);
	}
	EXPECT_EQ(Text(labels[1]->text), TextOf(Trick_GetNameId(7, false)));
	EXPECT_EQ(pBook->backButton.pUser, &FormFactory_Main);
	ASSERT_NE(pBook->pBottomLeftButton, nullptr);
	EXPECT_EQ(pBook->pBottomLeftButton->pUser, &FormFactory_Main);
	EXPECT_EQ(pBook->pBottomLeftButton->nWidth, 295);
}

TEST_F(UiFormTrickBookTest, BackLeadsToTheMainMenu)
{
	ASSERT_NE(OpenBook(), nullptr);
	UiControlButton* pBack = FindButton(1);
	ASSERT_NE(pBack, nullptr);
	Tap(*pBack);
	EXPECT_NE(UpdateUntilOpen(&FormFactory_Main), nullptr);
}
