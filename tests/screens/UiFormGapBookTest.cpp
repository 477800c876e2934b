/*
 * Checks which gaps the gap book lists as found and as not found, in what order and how bright.
 * UsePark swaps in a gap list and landed flags for one park through the global state, OpenAndRead
 * then opens the book and returns its lines, and the tests compare their texts and alpha. UsePark
 * has to run before the book is opened. The fixture saves the globals it changes and puts them
 * back, since they outlive a single test.
 */
#include "BookSupport.h"

#include "screens/ScreenFactories.h"
#include "screens/UiFormGapBook.h"
#include "world/WorldInfo.h"

#include <vector>

namespace
{

// Text ids, looked up through TextOf, so the expected lines follow the loaded language.
constexpr int k_nFound = 450;
constexpr int k_nNotFound = 451;
constexpr int k_nNothingFound = 452;
constexpr int k_nPark = 3;

// Five gaps of our own, the second with the euro byte and a Latin-1 letter, the fourth unnamed.
const GapInfo k_aGaps[] = {
	{1, "a", "b", "Bench Hop", 1.0f},
	{2, "c", "d", "\x80" "5 Caf\xE9 Gap", 1.0f},
	{3, "e", "f", "Stair Set", 1.0f},
	{4, "g", "h", nullptr, 1.0f},
	{5, "i", "j", "Long Rail", 1.0f},
	{-1, nullptr, nullptr, nullptr, 0.0f},
};

// The current park's gap list and its flags as the test sets them, put back afterwards.
class UiFormGapBookTest : public ScreenFixture
{
protected:
	void SetUp() override
	{
		ScreenFixture::SetUp();
		Stats::WorldRecord& record = g_stats.aWorld[k_nPark];
		pSavedFlags = record.pnGapLanded;
		nSavedCount = record.nGapCount;
		pOtherFlags = g_stats.aWorld[k_nPark + 1].pnGapLanded;
		nOtherCount = g_stats.aWorld[k_nPark + 1].nGapCount;
	}

	// The records must let go of the test's flag arrays here, because those vectors die with the
	// fixture. The base class is torn down last, mirroring SetUp.
	void TearDown() override
	{
		g_stats.aWorld[k_nPark].pnGapLanded = pSavedFlags;
		g_stats.aWorld[k_nPark].nGapCount = nSavedCount;
		g_stats.aWorld[k_nPark + 1].pnGapLanded = pOtherFlags;
		g_stats.aWorld[k_nPark + 1].nGapCount = nOtherCount;
		g_eCurrentWorld = nWorldBefore;
		g_pGapList = pListBefore;
		g_nNumGaps = nGapsBefore;
		ScreenFixture::TearDown();
	}

	// The park with a gap list of nGaps (from k_aGaps) and a stored flag array of its own.
	void UsePark(int nGaps, std::vector<uint32_t> flagsIn)
	{
		// The flags move into the fixture before their address is taken, so the pointer in the
		// record stays valid after this call returns.
		flags = std::move(flagsIn);
		g_eCurrentWorld = k_nPark;
		g_pGapList = nGaps > 0 ? k_aGaps : nullptr;
		g_nNumGaps = nGaps;
		g_stats.aWorld[k_nPark].pnGapLanded = flags.empty() ? nullptr : flags.data();
		// The stored count comes from the flags, not from nGaps, so a test can store fewer flags
		// than the park has gaps.
		g_stats.aWorld[k_nPark].nGapCount = int32_t(flags.size());
	}

	std::vector<BookLine> OpenAndRead()
	{
		auto* pBook = static_cast<UiFormGapBook*>(Open(&FormFactory_GapBook));
		// A book that fails to open gives no lines, so the comparison fails instead of reading
		// through null.
		return pBook ? BookLines(*pBook) : std::vector<BookLine>();
	}

	static std::vector<std::wstring> Texts(const std::vector<BookLine>& lines)
	{
		std::vector<std::wstring> texts;
		for (const BookLine& line : lines)
			texts.push_back(line.text);
		return texts;
	}

	std::vector<uint32_t> flags;
	std::vector<uint32_t> otherFlags;
	uint32_t* pSavedFlags = nullptr;
	int32_t nSavedCount = 0;
	uint32_t* pOtherFlags = nullptr;
	int32_t nOtherCount = 0;
	// These initialisers run when the fixture is constructed, before SetUp, so they hold the
	// values from before the base class prepares anything.
	const int32_t nWorldBefore = g_eCurrentWorld;
	const GapInfo* const pListBefore = g_pGapList;
	const int nGapsBefore = g_nNumGaps;
};

const std::wstring k_sBench = L"Bench Hop";
// The bytes 0x80 and 0xE9 in the gap's name must come out as U+20AC and U+00E9. The literal is
// split after the euro because a hex escape would otherwise take the following 5 as another digit.
const std::wstring k_sEuro = L"\x20AC" L"5 Caf\x00E9 Gap";
const std::wstring k_sStairs = L"Stair Set";
const std::wstring k_sRail = L"Long Rail";

}

TEST_F(UiFormGapBookTest, AParkWithoutGapsShowsBothHeadingsAndTheMessage)
{
	UsePark(0, {});
	EXPECT_EQ(Texts(OpenAndRead()), (std::vector<std::wstring>{TextOf(k_nFound), TextOf(k_nNothingFound),
		TextOf(k_nNotFound)}));
}

TEST_F(UiFormGapBookTest, NoParkLoadedShowsBothHeadingsAndTheMessage)
{
	UsePark(0, {});
	// Must follow UsePark, which sets the current world itself.
	g_eCurrentWorld = -1;
	EXPECT_EQ(Texts(OpenAndRead()), (std::vector<std::wstring>{TextOf(k_nFound), TextOf(k_nNothingFound),
		TextOf(k_nNotFound)}));
}

TEST_F(UiFormGapBookTest, NothingFoundListsEveryGapDimmedInListOrder)
{
	UsePark(5, {0, 0, 0, 0, 0});
	const std::vector<BookLine> lines = OpenAndRead();
	// The unnamed fourth gap still takes a line, with empty text.
	EXPECT_EQ(Texts(lines), (std::vector<std::wstring>{TextOf(k_nFound), TextOf(k_nNothingFound),
		TextOf(k_nNotFound), k_sBench, k_sEuro, k_sStairs, L"", k_sRail}));
	for (size_t n = 3; n < lines.size(); ++n)
		EXPECT_EQ(lines[n].fAlpha, 0.5f) << n;
}

TEST_F(UiFormGapBookTest, EverythingFoundLeavesTheSecondHeadingAlone)
{
	UsePark(5, {1, 1, 1, 1, 1});
	const std::vector<BookLine> lines = OpenAndRead();
	EXPECT_EQ(Texts(lines), (std::vector<std::wstring>{TextOf(k_nFound), k_sBench, k_sEuro, k_sStairs, L"",
		k_sRail, TextOf(k_nNotFound)}));
	for (const BookLine& line : lines)
		EXPECT_EQ(line.fAlpha, 1.0f) << std::string(line.text.begin(), line.text.end());
}

// A record from an older park list holds fewer flags than the list has gaps: the flags past its
// count are not read, and those gaps count as not found.
TEST_F(UiFormGapBookTest, FlagsPastTheStoredCountCountAsNotFound)
{
	// Flags 1, 0, 1 put gaps 1 and 3 under the first heading and gap 2 under the second. Gaps 4
	// and 5 have no stored flag and follow gap 2 in list order.
	UsePark(5, {1, 0, 1});
	EXPECT_EQ(Texts(OpenAndRead()), (std::vector<std::wstring>{TextOf(k_nFound), k_sBench, k_sStairs,
		TextOf(k_nNotFound), k_sEuro, L"", k_sRail}));
}

TEST_F(UiFormGapBookTest, FlagsOfOtherParksNeverShow)
{
	UsePark(5, {0, 0, 0, 0, 0});
	// The neighbouring park has every flag set, so reading the wrong record would replace the
	// message on the second line with a gap.
	otherFlags.assign(5, 1);
	g_stats.aWorld[k_nPark + 1].pnGapLanded = otherFlags.data();
	g_stats.aWorld[k_nPark + 1].nGapCount = 5;
	const std::vector<BookLine> lines = OpenAndRead();
	ASSERT_GE(lines.size(), size_t(2));
	EXPECT_EQ(lines[1].text, TextOf(k_nNothingFound));
}
