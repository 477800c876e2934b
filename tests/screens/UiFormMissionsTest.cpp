/*
 * Drives the missions list screen through a form manager and checks which rows and tab buttons it
 * shows, how a tab change moves them, what scroll offset survives, and what a tap on a row does.
 * The form takes its ranks, balance, saved tab, saved offset and single mission from globals and
 * statics, so a test sets these first and opens the list afterwards. From then on it taps buttons,
 * steps Update by hand or calls the form's static callbacks, and reads the form's own fields. A
 * test that opens the list several times goes to a plain screen in between. Expected row positions
 * come from a second, simple layout written here.
 */
#include "PopupSupport.h"

#include "game/hud/MedalColours.h"
#include "game/missions/MissionState.h"
#include "game/sound/GameSounds.h"
#include "media/InAudioMixer.h"
#include "media/MixerState.h"
#include "media/SoundMgr.h"
#include "screens/ScreenFactories.h"
#include "screens/UiFormMissions.h"
#include "screens/UiFormPopupYesOrNo.h"
#include "support/WavBytes.h"
#include "ui/UiAnimator.h"
#include "ui/UiControlPanel.h"
#include "ui/UiControlScrollBar.h"
#include "world/WorldInfo.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

// Expected texts are looked up by the same ids in the localisation table, so comparisons hold
// whatever wording the table has loaded.
std::wstring T(int nTextId)
{
	return ScreenFixture::Text(g_localisationManager.GetText(nTextId));
}

// Builds the five-character prefix of a coloured text: a 1, then the four values in the order a,
// b, g, r. None of them may be 0, because the screen's text is read back as a null-terminated
// string and an expected string with a zero inside could never equal it.
std::wstring Code(int a, int b, int g, int r)
{
	return std::wstring{wchar_t(1), wchar_t(a), wchar_t(b), wchar_t(g), wchar_t(r)};
}

// One character of value 2, which closes the run that Code opens.
const std::wstring k_sEnd(1, wchar_t(2));

// The missions list over park 0 (78 missions), the ranks and balance set by each test, and the
// screen's three statics, the running mission and the park put back afterwards.
class UiFormMissionsTest : public ScreenFixture
{
protected:
	void SetUp() override
	{
		ScreenFixture::SetUp();
		g_eCurrentWorld = 0;
		g_missionState = MissionState();
		UiFormMissions::s_nSingleMissionIdAtLaunch = -1;
		UiFormMissions::s_eSavedTab = UiFormMissions::eTabNew;
		UiFormMissions::s_fSavedScrollPosition = 0.0f;
		// Rank 6 belongs to the All tab alone. A test that sets no ranks therefore opens on All,
		// although the saved tab is New.
		SetAllRanks(6);
	}

	void TearDown() override
	{
		// The forms go first, while park 0 is still current; whatever their destruction writes to
		// the statics is then overwritten by the resets below.
		pManager.reset();
		g_eCurrentWorld = nWorldBefore;
		g_missionState = MissionState();
		UiFormMissions::s_nSingleMissionIdAtLaunch = -1;
		UiFormMissions::s_eSavedTab = UiFormMissions::eTabNew;
		UiFormMissions::s_fSavedScrollPosition = 0.0f;
		ScreenFixture::TearDown();
	}

	// Counts park 0 whatever g_eCurrentWorld says, so the helpers keep working in the test that
	// sets the current park to -1.
	static int Count() { return g_pWorldInfo[0].nNumMissions; }
	// A reference into the live statistics: assigning to Rank(i) changes what the next opened form
	// reads.
	static int32_t& Rank(int i) { return g_stats.aWorld[0].pMissions[i].nRank; }
	static const MissionInfo& Mission(int i) { return g_pWorldInfo[0].pMissionList[i]; }

	static void SetAllRanks(int32_t nRank)
	{
		for (int i = 0; i < Count(); ++i)
			Rank(i) = nRank;
	}

	// The downcast holds because this factory's form is the one asked for. A null from Open stays
	// null, so callers assert on the result before using it.
	UiFormMissions* OpenList() { return static_cast<UiFormMissions*>(Open(&FormFactory_Missions)); }

	// The list opened on its third tab with every third mission won, scrolled to fScroll, just
	// after a tap on the New tab; null when it does not open.
	UiFormMissions* ChangeTabScrolledTo(float fScroll)
	{
		// Missions 0, 3, 6 and so on get rank 6 and show under All only; the others get rank 2 and
		// show under New as well. Going from All to New thus removes one row in three, spread over
		// the whole list, and the rows that stay have to move up.
		for (int i = 0; i < Count(); ++i)
			Rank(i) = i % 3 == 0 ? 6 : 2;
		UiFormMissions::s_eSavedTab = 2;
		UiFormMissions* pList = OpenList();
		if (pList == nullptr)
			return nullptr;
		// Lets the opening slides finish, so that the scroll and the tap meet rows at rest.
		Steps(20);
		pList->pPanel->Scroll(0.0f, fScroll, nullptr, nullptr);
		// The tap starts the change and fixes nAnchorRow and fAnchorOffset, which callers read
		// before their first Update.
		Tap(pList->newButton);
		return pList;
	}

	// Compares addresses and looks at direct children only; a control nested deeper does not
	// count.
	static bool IsChildOf(const UiControl& child, const UiControl& parent)
	{
		for (const UiControl* p : parent.children)
			if (p == &child)
				return true;
		return false;
	}

	// The rows laid out as a fresh screen lays them out for a tab, from the cursor y (15 when
	// built, 0 after a transition).
	static std::vector<int> Layout(int nTab, int nTop)
	{
		std::vector<int> ys;
		int y = nTop;
		for (int i = 0; i < Count(); ++i)
		{
			// Every mission gets an entry, so the result can be indexed by mission. One outside
			// the tab takes no height and shares its y with the next row: ranks 6, 2, 6 from 15
			// give 15, 185, 395 under All, but 15, 15, 225 under New.
			ys.push_back(y);
			if (UiFormMissions::BelongsToTab(Rank(i), nTab))
				y += Rank(i) == 6 ? 170 : 210;
		}
		return ys;
	}

	// The first mission of park 0 with a price, for the unlocking tests.
	static int PricedMission()
	{
		// Gives -1 when no mission has a price; callers must check for that before using it as an
		// index.
		for (int i = 0; i < Count(); ++i)
			if (Mission(i).nUnlockPrice > 0)
				return i;
		return -1;
	}

	// Initialised when the fixture object is constructed, which is before SetUp changes the park.
	const int32_t nWorldBefore = g_eCurrentWorld;
};

// One opening of the list: the saved tab and the ranks going in, and the tab it must settle on.
struct SettleCase
{
	// Becomes part of the test's name, so it must be unique and free of spaces and punctuation.
	const char* szName;
	int32_t nSavedTab;
	std::vector<int32_t> ranks;   // the first ranks; the rest keep nFill
	int32_t nFill;
	int32_t nExpected;
};

// Adds the parameter to the ordinary fixture, so the cases share its SetUp, TearDown and helpers.
class UiFormMissionsSettle : public UiFormMissionsTest, public ::testing::WithParamInterface<SettleCase>
{
};

}   // namespace

TEST_P(UiFormMissionsSettle, OpensOnATabWithRows)
{
	const SettleCase& c = GetParam();
	SetAllRanks(c.nFill);
	for (size_t i = 0; i < c.ranks.size(); ++i)
		Rank(int(i)) = c.ranks[i];
	UiFormMissions::s_eSavedTab = c.nSavedTab;
	UiFormMissions* pList = OpenList();
	ASSERT_NE(pList, nullptr);
	EXPECT_EQ(pList->eTab, c.nExpected);
	// Equal current and previous tabs mean that no tab change is under way on opening. The static
	// must follow too, so that the tab fallen back to is the one remembered.
	EXPECT_EQ(pList->ePreviousTab, c.nExpected);
	EXPECT_EQ(UiFormMissions::s_eSavedTab, c.nExpected);
}

// An empty tab gives way to the next one that has rows. Ranks 4 and 5 are not in New but are in
// Open, so New falls to 1; with rank 6 throughout, New and Open are both empty and the result is
// 2. A saved tab of 7 also gives 2, although New and Open have rows in that case.
INSTANTIATE_TEST_SUITE_P(Cases, UiFormMissionsSettle, ::testing::Values(
	SettleCase{"NewWithOneSeenMission", 0, {2}, 6, 0},
	SettleCase{"NewWithMedalsOnly", 0, {4, 5}, 6, 1},
	SettleCase{"NewAllGold", 0, {}, 6, 2},
	SettleCase{"OpenAllGold", 1, {}, 6, 2},
	SettleCase{"UnknownTab", 7, {1, 2}, 3, 2}),
	[](const ::testing::TestParamInfo<SettleCase>& info) { return std::string(info.param.szName); });

// The tab buttons stand left to right from the saved cursor, only for tabs that have rows; a
// locked mission counts as new.
TEST_F(UiFormMissionsTest, TabButtonsShowOnlyForTabsWithRows)
{
	struct Case
	{
		int32_t nFill;
		bool bOpen, bNew;
	};
	for (const Case& c : {Case{1, true, true}, Case{0, false, true}, Case{5, true, false}, Case{6, false, false}})
	{
		SetAllRanks(c.nFill);
		UiFormMissions* pList = OpenList();
		ASSERT_NE(pList, nullptr);
		int x = pList->savedCursor.x;
		// The order of this list is the order on screen, and x advances only past a button that is
		// shown. With rank 5 the New button is absent and All stands 200 from the cursor; with
		// rank 6 All stands at the cursor itself.
		for (auto [pButton, bShown] : {std::pair<UiControlButton*, bool>{&pList->openButton, c.bOpen},
				 {&pList->newButton, c.bNew}, {&pList->allButton, true}})
		{
			SCOPED_TRACE(testing::Message() << "rank " << c.nFill << " button " << (pButton - &pList->openButton));
			ASSERT_EQ(IsChildOf(*pButton, *pList), bShown);
			if (!bShown)
				continue;
			EXPECT_EQ(pButton->nX, x);
			EXPECT_EQ(pButton->nY, pList->savedCursor.y);
			EXPECT_EQ(pButton->nWidth, 200);
			EXPECT_EQ(pButton->nHeight, 92);
			EXPECT_FLOAT_EQ(pButton->pCaption->fScaleX, 0.65f);
			x += 200;
		}
		// Leaves the list and waits until the plain screen is open, so the next pass gets a form
		// built from its own ranks.
		pManager->TransitionToForm(&PlainScreen::s_factory, nullptr, false);
		ASSERT_NE(UpdateUntilOpen(&PlainScreen::s_factory), nullptr);
	}
}

TEST_F(UiFormMissionsTest, AParkWithoutMissionsShowsNoTabButtonAndAnEmptyList)
{
	// No park is current, so the form's own nMissionCount is checked here, not Count().
	g_eCurrentWorld = -1;
	UiFormMissions* pList = OpenList();
	ASSERT_NE(pList, nullptr);
	EXPECT_EQ(pList->nMissionCount, 0);
	for (UiControlButton* pButton : {&pList->openButton, &pList->newButton, &pList->allButton})
		EXPECT_EQ(pButton->pParent, nullptr);
	EXPECT_EQ(pList->pPanel->children.GetCount(), 0);
	EXPECT_EQ(pList->pPanel->scrollMinimum.y, 0);
	// For an empty list the largest offset lies below the smallest: with a panel 610 high it is
	// 100 - 610 = -510 against a minimum of 0. Code that limits the scroll must therefore take the
	// larger of the two as the end, as the scroll tests below do.
	EXPECT_EQ(pList->pPanel->scrollMaximumOffset.y, 100 - pList->pPanel->nHeight);
}

// Rows of the tab only, each 170 (gold) or 210 below the one before, the three controls at their
// offsets, in a panel below the tab buttons.
TEST_F(UiFormMissionsTest, RowsOfTheTabAreLaidOutInThePanel)
{
	// Holds each rank from 0 to 6 and two outside that range, 9 and -2, which are laid out like a
	// locked mission: in all three tabs and 210 high.
	const std::vector<int32_t> ranks = {0, 1, 2, 3, 4, 5, 6, 6, 3, 9, -2};
	for (int i = 0; i < Count(); ++i)
		Rank(i) = ranks[size_t(i) % ranks.size()];
	for (int nTab : {0, 1, 2})
	{
		UiFormMissions::s_eSavedTab = nTab;
		UiFormMissions* pList = OpenList();
		ASSERT_NE(pList, nullptr);
		ASSERT_EQ(pList->eTab, nTab);
		EXPECT_EQ(pList->pPanel->nX, 0);
		EXPECT_EQ(pList->pPanel->nY, 205);
		EXPECT_EQ(pList->pPanel->nWidth, 640);
		EXPECT_EQ(pList->pPanel->nHeight, 960 - 350);
		// A freshly built list starts at 15; the 0 that a tab change leaves is checked in the
		// transition test.
		const std::vector<int> ys = Layout(nTab, 15);
		for (int i = 0; i < Count(); ++i)
		{
			SCOPED_TRACE(testing::Message() << "tab " << nTab << " row " << i << " rank " << Rank(i));
			const UiFormMissions::MissionRow& row = pList->pRows[i];
			const bool bIn = UiFormMissions::BelongsToTab(Rank(i), nTab);
			EXPECT_EQ(row.bInPanel, bIn);
			EXPECT_EQ(IsChildOf(row.nameButton, *pList->pPanel), bIn);
			EXPECT_EQ(IsChildOf(row.stateLabel, *pList->pPanel), bIn);
			// Nothing is promised about the position of a row outside the tab, only that it is not
			// in the panel.
			if (!bIn)
				continue;
			EXPECT_EQ(row.nameButton.nX, 30);
			EXPECT_EQ(row.nameButton.nY, ys[size_t(i)]);
			EXPECT_EQ(row.nameButton.nWidth, 590);
			EXPECT_EQ(row.nameButton.nHeight, 92);
			EXPECT_EQ(row.stateLabel.nY, ys[size_t(i)] + 50);
			EXPECT_EQ(row.descriptionLabel.nY, ys[size_t(i)] + 90);
			EXPECT_EQ(row.y, ys[size_t(i)]);
		}
		pManager->TransitionToForm(&PlainScreen::s_factory, nullptr, false);
		ASSERT_NE(UpdateUntilOpen(&PlainScreen::s_factory), nullptr);
	}
}

// New leaves out ranks 4, 5 and 6, Open leaves out 6 only, and All takes everything. Ranks outside
// 0 to 6 pass all three tests just as rank 0 does, so a mission with an odd rank never vanishes
// from the list.
TEST_F(UiFormMissionsTest, MembershipByRank)
{
	struct Case
	{
		int32_t nRank;
		bool bNew, bOpen;
	};
	for (const Case& c : {Case{0, true, true}, Case{1, true, true}, Case{3, true, true}, Case{4, false, true},
			 Case{5, false, true}, Case{6, false, false}, Case{7, true, true}, Case{-1, true, true}})
	{
		EXPECT_EQ(UiFormMissions::BelongsToTab(c.nRank, 0), c.bNew) << c.nRank;
		EXPECT_EQ(UiFormMissions::BelongsToTab(c.nRank, 1), c.bOpen) << c.nRank;
		EXPECT_TRUE(UiFormMissions::BelongsToTab(c.nRank, 2)) << c.nRank;
	}
}

// A rank read from a damaged file shows as locked and is never an index into the colour table.
TEST_F(UiFormMissionsTest, StateTextsByRank)
{
	const std::wstring sState = T(1284) + L": ";
	// The spaces around the coloured word lie inside the run, the last one just before the closing
	// character.
	auto coloured = [&](const std::wstring& sCode, int nText) { return sState + sCode + L" " + T(nText) + L" " + k_sEnd; };
	const std::wstring sLocked = coloured(Code(247, 68, 68, 68), 1285);
	struct Case
	{
		int32_t nRank;
		std::wstring sText;
	};
	// Ranks 2 and 3 share one text without a colour code. Values beyond both ends of the range
	// must give exactly the text of rank 0.
	for (const Case& c : {Case{1, coloured(Code(247, 1, 255, 1), 1303)}, Case{2, sState + T(1286)},
			 Case{3, sState + T(1286)}, Case{4, coloured(k_szBronzeColour, 525)},
			 Case{5, coloured(k_szSilverColour, 524)}, Case{6, coloured(k_szGoldColour, 523)}, Case{0, sLocked},
			 Case{7, sLocked}, Case{-3, sLocked}, Case{1000000, sLocked}})
	{
		wchar_t szText[UiFormMissions::k_nTextCapacity];
		UiFormMissions::FormatStateText(c.nRank, szText);
		EXPECT_EQ(std::wstring(szText), c.sText) << c.nRank;
	}
}

TEST_F(UiFormMissionsTest, DescriptionsNameTheTaskAndTheStarCredits)
{
	int nWorld = 0, nMission = 0;
	bool bFound = false;
	// Searches all parks, as park 0 need not have a trick-count mission with a reward. Both loops
	// test bFound, so the first match ends the search.
	for (int w = 0; w < k_nNumWorlds && !bFound; ++w)
		for (int i = 0; i < g_pWorldInfo[w].nNumMissions && !bFound; ++i)
			if (g_pWorldInfo[w].pMissionList[i].eType == eMissionTrickCount && g_pWorldInfo[w].pMissionList[i].nReward > 0)
			{
				nWorld = w;
				nMission = i;
				bFound = true;
			}
	ASSERT_TRUE(bFound);
	// Works on a copy, so the count, price and types set below do not reach the park tables the
	// other tests read.
	MissionInfo mission = g_pWorldInfo[nWorld].pMissionList[nMission];
	mission.nRequiredCount = 3;
	mission.nUnlockPrice = 500;
	const int nReward = mission.nReward;
	const std::wstring sLine = T(1292) + L" 3 " + T(1294) + L".";
	struct Case
	{
		MissionType eType;
		int32_t nRank;
		std::wstring sText;
	};
	// The second line shows what can still be earned, or the unlock price at rank 0, and is
	// missing at rank 6. The third is rounded down before it is doubled: a reward of 50 shows 50
	// at rank 1, 50 - 16 = 34 at rank 4 and 50 - 32 = 18 at rank 5. A type with no text of its own
	// gives an empty string.
	const std::vector<Case> cases = {
		{eMissionTrickCount, 4, sLine + L"\n" + T(1298) + L": " + std::to_wstring(nReward - nReward / 3) + L"  SC"},
		{eMissionTrickCount, 1, sLine + L"\n" + T(1298) + L": " + std::to_wstring(nReward) + L"  SC"},
		{eMissionTrickCount, 5, sLine + L"\n" + T(1298) + L": " + std::to_wstring(nReward - 2 * (nReward / 3)) + L"  SC"},
		{eMissionTrickCount, 0, sLine + L"\n" + T(1299) + L": 500  SC"},
		{eMissionTrickCount, 6, sLine},
		{eMissionGrindCount, 6, T(1293) + L" 3 " + T(1294) + L"."},
		{eMissionStreetLeague, 6, T(18)},
		{eMissionOllie, 6, T(1289)},
		{eMissionRepeatGhost, 6, T(1297)},
		{MissionType(11), 6, L""},
	};
	for (const Case& c : cases)
	{
		mission.eType = c.eType;
		wchar_t szText[UiFormMissions::k_nTextCapacity];
		UiFormMissions::FormatDescription(mission, nMission, c.nRank, nWorld, szText);
		EXPECT_EQ(std::wstring(szText), c.sText) << "type " << int(c.eType) << " rank " << c.nRank;
	}
}

// A locked row is dimmed while its price is above the balance; at the price it is not.
TEST_F(UiFormMissionsTest, LockedRowsAreDimmedWhenTooExpensive)
{
	const int i = PricedMission();
	ASSERT_GE(i, 0);
	Rank(i) = 0;
	const int nPrice = Mission(i).nUnlockPrice;
	for (int nBalance : {nPrice - 1, nPrice})
	{
		// The balance is the sum of two fields, and it is split so that neither is enough alone.
		// At exactly the price, nStarCredits holds one less, so a check that forgot the other
		// devices' credits would still dim the row.
		g_stats.nStarCredits = nBalance - 1;
		g_stats.nStarCreditsOtherDevices = 1;
		UiFormMissions* pList = OpenList();
		ASSERT_NE(pList, nullptr);
		const UiFormMissions::MissionRow& row = pList->pRows[i];
		const float fExpected = nBalance < nPrice ? 0.5f : 1.0f;
		EXPECT_FLOAT_EQ(row.nameButton.GetAlpha(), fExpected) << nBalance;
		EXPECT_FLOAT_EQ(row.stateLabel.fAlpha, fExpected) << nBalance;
		EXPECT_FLOAT_EQ(row.descriptionLabel.fAlpha, fExpected) << nBalance;
		EXPECT_FLOAT_EQ(pList->pRows[i + 1].nameButton.GetAlpha(), 1.0f);
		pManager->TransitionToForm(&PlainScreen::s_factory, nullptr, false);
		ASSERT_NE(UpdateUntilOpen(&PlainScreen::s_factory), nullptr);
	}
}

// All to New and back: rows leaving fade out and leave the panel at the 8th update, rows
// entering join it then, each row slides by the visibility's curve, and at the 16th update every
// row sits where a fresh layout of the new tab puts it.
TEST_F(UiFormMissionsTest, TabTransitionSlidesRowsOutAndIn)
{
	// Of every eight rows, the ranks 2, 1 and 0 stay under New and the other five leave, so rows
	// of both kinds lie next to each other.
	const std::vector<int32_t> ranks = {6, 2, 6, 4, 1, 6, 0, 5};
	for (int i = 0; i < Count(); ++i)
		Rank(i) = ranks[size_t(i) % ranks.size()];
	UiFormMissions::s_eSavedTab = 2;
	UiFormMissions* pList = OpenList();
	ASSERT_NE(pList, nullptr);
	Steps(20);   // the opening slides end
	// The second pass starts from the state the first one left, and so tests rows entering after
	// they have really left.
	for (int nTab : {0, 2})
	{
		SCOPED_TRACE(testing::Message() << "to tab " << nTab);
		// Must be read before the tap, which changes eTab.
		const int nFrom = pList->eTab;
		Tap(nTab == 0 ? pList->newButton : pList->allButton);
		ASSERT_EQ(pList->eTab, nTab);
		EXPECT_EQ(UiFormMissions::s_eSavedTab, nTab);
		// Progress grows by 0.064 an update, four times the time step. It passes one half at the
		// 8th update (0.512, after 0.448) and reaches the end at the 16th (1.024, after 0.96).
		for (int k = 1; k <= 16; ++k)
		{
			std::vector<float> visibilityBefore;
			for (int i = 0; i < Count(); ++i)
				visibilityBefore.push_back(pList->pRows[i].fVisibility);
			pList->Update(0.016f);
			// The last update ends the change and puts fProgress back to 0, so 1 stands in for it
			// here.
			const float t = k < 16 ? pList->fProgress : 1.0f;
			if (k < 16)
			{
				EXPECT_NEAR(t, 0.064f * float(k), 1e-5f) << k;
			}
			for (int i = 0; i < Count(); ++i)
			{
				const UiFormMissions::MissionRow& row = pList->pRows[i];
				const bool bNew = UiFormMissions::BelongsToTab(Rank(i), nTab);
				const bool bOld = UiFormMissions::BelongsToTab(Rank(i), nFrom);
				if (bNew && bOld)
				{
					EXPECT_EQ(row.nameButton.nX, 30) << "a row of both tabs stays put, row " << i;
					EXPECT_TRUE(row.bInPanel);
					continue;
				}
				if (!bNew)
				{
					EXPECT_EQ(row.bInPanel, k < 8) << "row " << i << " update " << k;
					if (k < 8)
					{
						// At 0.16 an update a row fades from 1 to 0 in seven updates, so it is
						// already invisible when the 8th takes it out of the panel.
						EXPECT_NEAR(row.fVisibility, std::fmax(visibilityBefore[size_t(i)] - 0.16f, 0.0f), 1e-5f);
					}
				}
				else
				{
					EXPECT_EQ(row.bInPanel, k >= 8) << "row " << i << " update " << k;
					// The 8th update only brings the row in; its visibility is compared from the
					// 9th on. Eight updates of 0.16 then suffice to reach 1 before the change
					// ends.
					if (k > 8)
					{
						EXPECT_NEAR(row.fVisibility, std::fmin(visibilityBefore[size_t(i)] + 0.16f, 1.0f), 1e-5f);
					}
				}
				const int nOffset = int(std::sin(row.fVisibility * -1.57079632679f) * -600.0f - 600.0f);
				EXPECT_EQ(row.nameButton.nX, 30 + nOffset) << "row " << i;
				EXPECT_EQ(row.stateLabel.nX, 30 + nOffset) << "row " << i;
			}
		}
		// The previous tab catching up and the progress back at 0 are the state of rest, from
		// which the next tap can start a new change.
		EXPECT_EQ(pList->ePreviousTab, nTab);
		EXPECT_EQ(pList->fProgress, 0.0f);
		const std::vector<int> ys = Layout(nTab, 0);
		for (int i = 0; i < Count(); ++i)
		{
			if (!UiFormMissions::BelongsToTab(Rank(i), nTab))
				continue;
			EXPECT_EQ(pList->pRows[i].y, ys[size_t(i)]) << "row " << i;
			EXPECT_EQ(pList->pRows[i].nameButton.nY, ys[size_t(i)]) << "row " << i;
		}
	}
}

// Checks the expected formula by itself, with no form open. At 0.5 the sine gives 424.26 - 600 =
// -175.74, and the cast cuts towards zero to -175, not -176.
TEST_F(UiFormMissionsTest, SlideOffsetFollowsTheVisibilityCurve)
{
	for (auto [fVisibility, nOffset] : {std::pair{1.0f, 0}, {0.0f, -600}, {0.5f, -175}})
		EXPECT_EQ(int(std::sin(fVisibility * -1.57079632679f) * -600.0f - 600.0f), nOffset);
}

// The first row at or below the scroll offset keeps its place on screen through a tab change,
// within the ease the change allows, and the panel never scrolls past its extents.
TEST_F(UiFormMissionsTest, TabChangeKeepsTheRowInViewInPlace)
{
	// By Layout's spacing three rows take 170 + 210 + 210 = 590, so row 9 starts at 15 + 3 * 590 =
	// 1785 and row 10 at 1955. Row 10 is the first at or below 1900, 55 under the panel's top
	// edge. It has rank 2 and so stays in the New tab, where only six rows remain above it.
	UiFormMissions* pList = ChangeTabScrolledTo(1900.0f);
	ASSERT_NE(pList, nullptr);
	const int nAnchor = pList->nAnchorRow;
	const float fAnchorOffset = pList->fAnchorOffset;
	ASSERT_GT(nAnchor, 0);
	EXPECT_GE(float(pList->pRows[nAnchor].y), pList->pPanel->fScrollY);
	for (int k = 1; k <= 16; ++k)
	{
		const float t = 0.064f * float(k);
		pList->Update(0.016f);
		const UiControlPanel& panel = *pList->pPanel;
		const float fOnScreen = float(pList->pRows[nAnchor].y) - panel.fScrollY;
		// The permitted drift grows with the progress, from 13.2 at the first update to 60 at the
		// last.
		EXPECT_LE(std::fabs(fOnScreen - fAnchorOffset), 50.0f * std::fmin(t, 1.0f) + 10.0f) << k;
		EXPECT_GE(panel.fScrollY, float(panel.scrollMinimum.y)) << k;
		EXPECT_LE(panel.fScrollY, float(std::max(panel.scrollMaximumOffset.y, panel.scrollMinimum.y))) << k;
	}
}

// When the change is over the row in view is back where it was on screen, or, at the top of the
// list, the first row lies wholly inside the panel and not under the tab buttons above it.
TEST_F(UiFormMissionsTest, ATabChangeEndsWithTheRowInViewWhereItWas)
{
	for (const float fScroll : {0.0f, 1900.0f})
	{
		SCOPED_TRACE(testing::Message() << "scrolled to " << fScroll);
		UiFormMissions* pList = ChangeTabScrolledTo(fScroll);
		ASSERT_NE(pList, nullptr);
		const int nAnchor = pList->nAnchorRow;
		const float fAnchorOffset = pList->fAnchorOffset;
		for (int k = 1; k <= 16; ++k)
			pList->Update(0.016f);
		// Shows that the change is really over; before that the position is still being eased and
		// an exact comparison would be wrong.
		ASSERT_EQ(pList->ePreviousTab, UiFormMissions::eTabNew);
		const UiControlPanel& panel = *pList->pPanel;
		const float fOnScreen = float(pList->pRows[nAnchor].y) - panel.fScrollY;
		if (fScroll > 0.0f)
		{
			EXPECT_EQ(fOnScreen, fAnchorOffset);
		}
		else
		{
			// Row 0 starts at 15 when built but at 0 after the change. Holding it 15 below the
			// edge would need an offset of -15, which the minimum of 0 forbids, so the row ends at
			// the edge and its old place cannot be demanded here.
			EXPECT_EQ(nAnchor, 0);
			EXPECT_EQ(panel.fScrollY, 0.0f);
			EXPECT_GE(fOnScreen, 0.0f) << "the first row starts above the panel";
		}
		pManager->TransitionToForm(&PlainScreen::s_factory, nullptr, false);
		ASSERT_NE(UpdateUntilOpen(&PlainScreen::s_factory), nullptr);
		// Closing the list stores its offset in this static; without the reset the next pass would
		// open where this one ended.
		UiFormMissions::s_fSavedScrollPosition = 0.0f;
	}
}

TEST_F(UiFormMissionsTest, ScrollOffsetIsKeptForTheNextOpeningOfTheWholeList)
{
	// Rank 2 puts every mission in the New tab at 210 each, long enough for an offset of 300 to
	// lie within the extents.
	SetAllRanks(2);
	UiFormMissions* pList = OpenList();
	ASSERT_NE(pList, nullptr);
	const int nThumbAtTop = pList->pScrollBar->thumb.nY;
	pList->pPanel->Scroll(0.0f, 300.0f, nullptr, nullptr);
	pManager->TransitionToForm(&PlainScreen::s_factory, nullptr, false);
	ASSERT_NE(UpdateUntilOpen(&PlainScreen::s_factory), nullptr);
	EXPECT_EQ(UiFormMissions::s_fSavedScrollPosition, 300.0f);

	pList = OpenList();
	ASSERT_NE(pList, nullptr);
	EXPECT_EQ(pList->pPanel->fScrollY, 300.0f);
	EXPECT_GT(pList->pScrollBar->thumb.nY, nThumbAtTop) << "the scroll bar heard of the offset";

	// One mission alone leaves the list's offset alone.
	UiFormMissions::s_nSingleMissionIdAtLaunch = 3;
	// This goes from the open list straight to a new one, so the whole list closes once more and
	// stores its 300 again. The single-mission form then scrolls by 10, and a 300 at the end
	// proves that its closing did not write.
	pManager->TransitionToForm(&FormFactory_Missions, nullptr, false);
	pList = static_cast<UiFormMissions*>(UpdateUntilOpen(&FormFactory_Missions));
	ASSERT_NE(pList, nullptr);
	ASSERT_EQ(pList->nSingleMission, 3);
	pList->pPanel->Scroll(0.0f, 10.0f, nullptr, nullptr);
	pManager->TransitionToForm(&PlainScreen::s_factory, nullptr, false);
	ASSERT_NE(UpdateUntilOpen(&PlainScreen::s_factory), nullptr);
	EXPECT_EQ(UiFormMissions::s_fSavedScrollPosition, 300.0f);
}

// An offset saved for a longer list (the All tab, another park, the list before missions were
// won) must not open this one past its end, on rows that are not there.
TEST_F(UiFormMissionsTest, ASavedOffsetBeyondTheListsEndOpensAtItsEnd)
{
	struct Case
	{
		const char* szName;
		int32_t nRank;        // every mission's
		int32_t nSavedTab;
	};
	for (const Case& c : {Case{"the whole list", 2, UiFormMissions::eTabAll}, Case{"a short tab", 6, UiFormMissions::eTabAll},
			 Case{"locked rows only", 0, UiFormMissions::eTabNew}})
	{
		SCOPED_TRACE(c.szName);
		SetAllRanks(c.nRank);
		// The rank test in the loop condition makes this run for the second case only: the first
		// three missions go back to rank 2 and the rest stay at 6.
		for (int i = 0; c.nRank == 6 && i < Count(); ++i)
			Rank(i) = i < 3 ? 2 : 6;
		UiFormMissions::s_eSavedTab = c.nSavedTab;
		// Far beyond any list of this park: 78 rows of 210 come to 16380.
		UiFormMissions::s_fSavedScrollPosition = 1.0e6f;
		UiFormMissions* pList = OpenList();
		ASSERT_NE(pList, nullptr);
		const UiControlPanel& panel = *pList->pPanel;
		const float fEnd = float(std::max(panel.scrollMaximumOffset.y, panel.scrollMinimum.y));
		EXPECT_EQ(panel.fScrollY, fEnd);
		// The last row of the tab is in view.
		int nLast = -1;
		for (int i = 0; i < Count(); ++i)
			if (pList->pRows[i].bInPanel)
				nLast = i;
		ASSERT_GE(nLast, 0);
		// The last row's top edge lies above the panel's bottom edge, so opening at the end does
		// not show empty space only.
		EXPECT_LT(float(pList->pRows[nLast].y) - panel.fScrollY, float(panel.nHeight));
		pManager->TransitionToForm(&PlainScreen::s_factory, nullptr, false);
		ASSERT_NE(UpdateUntilOpen(&PlainScreen::s_factory), nullptr);
	}
}

TEST_F(UiFormMissionsTest, UnlockingSpendsThePriceAndOpensTheIntro)
{
	const int i = PricedMission();
	ASSERT_GE(i, 0);
	const int nPrice = Mission(i).nUnlockPrice;
	Rank(i) = 0;
	// Exactly the price, the smallest balance that may unlock, so the balance afterwards must be
	// 0.
	g_stats.nStarCredits = nPrice;
	// Both flags are set beforehand so that the checks at the end can tell clearing from never
	// having been set.
	g_missionState.bFromTutorial = 1;
	g_missionState.bFromPlay = 1;
	UiFormMissions* pList = OpenList();
	ASSERT_NE(pList, nullptr);
	Tap(pList->pRows[i].nameButton);
	ASSERT_NE(pManager->GetTopForm(), nullptr);
	ASSERT_EQ(pManager->GetTopForm()->pIdentity, &FormFactory_YesOrNo);
	EXPECT_EQ(Text(UiFormPopupYesOrNo::s_strQuestion),
		T(1282) + L" '" + T(Mission(i).nId) + L"' " + T(1283) + L" " + std::to_wstring(nPrice) + L" SC?");
	// Answers through the callback instead of pressing Yes. The row's button is the only hint the
	// callback gets about which mission was meant.
	UiFormMissions::OnUnlockResponse(true, &pList->pRows[i].nameButton);
	EXPECT_EQ(UiFormZembra::GetStarCreditBalance(), 0);
	EXPECT_EQ(Rank(i), 1);
	// The spending saves once, and the unlocked rank once more, into the next revision file.
	EXPECT_EQ(g_stats.nRevision, 2);
	EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(temp.sDocuments) / "stats.bin_rev0"));
	EXPECT_EQ(pManager->pPendingFactory, &FormFactory_MissionIntro);
	EXPECT_EQ(pManager->pfnTransition, &Game_StartMissionIntro);
	EXPECT_NE(pManager->pFader->nState, uint32_t(UiFaderLinear::eState_Forward)) << "no fade";
	EXPECT_EQ(g_missionState.nMission, i);
	EXPECT_EQ(g_missionState.bFromTutorial, 0);
	EXPECT_EQ(g_missionState.bFromPlay, 0);
}

// The balance is checked twice because it can change while the question is open. One credit short
// at the tap brings no question; one credit short at the answer must leave balance, rank and
// revision alone and open no intro.
TEST_F(UiFormMissionsTest, UnlockingNeedsTheBalanceAtTheClickAndAtTheAnswer)
{
	const int i = PricedMission();
	ASSERT_GE(i, 0);
	const int nPrice = Mission(i).nUnlockPrice;
	Rank(i) = 0;
	g_stats.nStarCredits = nPrice - 1;
	UiFormMissions* pList = OpenList();
	ASSERT_NE(pList, nullptr);
	Tap(pList->pRows[i].nameButton);
	EXPECT_EQ(pManager->GetTopForm(), pList) << "too few StarCredits: no question";

	g_stats.nStarCredits = nPrice;
	Tap(pList->pRows[i].nameButton);
	ASSERT_EQ(pManager->GetTopForm()->pIdentity, &FormFactory_YesOrNo);
	g_stats.nStarCredits = nPrice - 1;
	UiFormMissions::OnUnlockResponse(true, &pList->pRows[i].nameButton);
	EXPECT_EQ(g_stats.nStarCredits, nPrice - 1);
	EXPECT_EQ(Rank(i), 0);
	EXPECT_EQ(g_stats.nRevision, 0);
	EXPECT_NE(pManager->pPendingFactory, &FormFactory_MissionIntro);

	// With enough credits again, a No and a Yes without a button must each change nothing;
	// otherwise the mission would be unlocked here.
	g_stats.nStarCredits = nPrice;
	UiFormMissions::OnUnlockResponse(false, &pList->pRows[i].nameButton);
	UiFormMissions::OnUnlockResponse(true, nullptr);
	EXPECT_EQ(Rank(i), 0);
	EXPECT_EQ(g_stats.nStarCredits, nPrice);
}

TEST_F(UiFormMissionsTest, AnUnlockedRowOpensItsIntro)
{
	// With the others at rank 6 this is the only row in New, so the saved tab stands and the row
	// is there to be tapped.
	Rank(5) = 3;
	g_missionState.bFromPlay = 1;
	UiFormMissions* pList = OpenList();
	ASSERT_NE(pList, nullptr);
	Tap(pList->pRows[5].nameButton);
	EXPECT_EQ(pManager->pPendingFactory, &FormFactory_MissionIntro);
	EXPECT_EQ(g_missionState.nMission, 5);
	EXPECT_EQ(g_missionState.bFromPlay, 0);
	EXPECT_EQ(g_stats.nRevision, 0) << "nothing to save";
}

// Opened from a marker in the park: one row and the show-more pair, back buttons to play; show
// more brings every row in under All and keeps the way back to play.
TEST_F(UiFormMissionsTest, OneMissionAloneThenShowMore)
{
	SetAllRanks(2);
	UiFormMissions::s_eSavedTab = 0;
	UiFormMissions::s_nSingleMissionIdAtLaunch = 3;
	UiFormMissions* pList = OpenList();
	ASSERT_NE(pList, nullptr);
	// Opening uses the request up, so the next opening shows the whole list unless a mission is
	// set again.
	EXPECT_EQ(UiFormMissions::s_nSingleMissionIdAtLaunch, -1);
	for (int i = 0; i < Count(); ++i)
		EXPECT_EQ(pList->pRows[i].bInPanel, i == 3) << i;
	// The row's name button, state label and description, and the button and description of the
	// show-more pair.
	EXPECT_EQ(pList->pPanel->children.GetCount(), 3 + 2);
	EXPECT_TRUE(IsChildOf(pList->showMore.button, *pList->pPanel));
	EXPECT_EQ(pList->allButton.pParent, nullptr);
	EXPECT_EQ(pList->backButton.pfnClicked, &UiFormMissions::OnPlayResumeClicked);
	ASSERT_NE(pList->pBottomLeftButton, nullptr);
	EXPECT_EQ(pList->pBottomLeftButton->pfnClicked, &UiFormMissions::OnPlayResumeClicked);
	EXPECT_TRUE(ShowsText(*pList->pBottomLeftButton->pCaption, 301));

	Steps(20);
	Tap(pList->showMore.button);
	EXPECT_FALSE(IsChildOf(pList->showMore.button, *pList->pPanel));
	EXPECT_FALSE(IsChildOf(pList->showMore.description, *pList->pPanel));
	EXPECT_EQ(pList->allButton.pParent, pList);
	EXPECT_EQ(pList->newButton.pParent, pList);
	EXPECT_EQ(pList->eTab, 2);
	for (int k = 0; k < 16; ++k)
		pList->Update(0.016f);
	for (int i = 0; i < Count(); ++i)
		EXPECT_TRUE(pList->pRows[i].bInPanel) << i;
	EXPECT_EQ(pList->ePreviousTab, 2);

	Tap(pList->backButton);
	// Going back to play opens no form: the invalid factory is pending and Game_Resume does the
	// work. Show more must not have turned this into the way to the main menu.
	EXPECT_EQ(pManager->pPendingFactory, &FormFactory_Invalid);
	EXPECT_EQ(pManager->pfnTransition, &Game_Resume);
}

// Show more while All was the saved tab: the relayout still runs to its end and brings every row in.
TEST_F(UiFormMissionsTest, ShowMoreOnTheAllTabBringsEveryRowIn)
{
	// With every mission at rank 6, New and Open are empty and All is the only tab possible before
	// and after. The relayout therefore cannot depend on the tab having changed.
	SetAllRanks(6);
	UiFormMissions::s_eSavedTab = 2;
	UiFormMissions::s_nSingleMissionIdAtLaunch = 0;
	UiFormMissions* pList = OpenList();
	ASSERT_NE(pList, nullptr);
	UiFormMissions::OnShowMoreMissions(&pList->showMore.button);
	for (int k = 0; k < 16; ++k)
		pList->Update(0.016f);
	for (int i = 0; i < Count(); ++i)
		EXPECT_TRUE(pList->pRows[i].bInPanel) << i;
	EXPECT_FALSE(pList->bRelayout);
	EXPECT_EQ(pList->fProgress, 0.0f);
}

TEST_F(UiFormMissionsTest, BackButtonsOfTheWholeListGoToTheMainMenu)
{
	UiFormMissions* pList = OpenList();
	ASSERT_NE(pList, nullptr);
	EXPECT_EQ(pList->backButton.pUser, &FormFactory_Main);
	ASSERT_NE(pList->pBottomLeftButton, nullptr);
	// Text 1 here, where the single-mission form shows 301 on the same button.
	EXPECT_TRUE(ShowsText(*pList->pBottomLeftButton->pCaption, 1));
	EXPECT_EQ(Text(pList->title.text), L"MISSIONS");
}

// Closing slides names to the left and texts to the right, and plays the close sound once.
TEST_F(UiFormMissionsTest, ClosingSlidesRowsApartAndPlaysTheBackSoundOnce)
{
	InAudioMixer mixer;
	ASSERT_TRUE(mixer.Initialise());
	SoundMgr soundMgr;
	WavTempFolder folder;
	const int nSlot = mixer.LoadSample(
		folder.Write("back.wav", WavBytes_MakeMono16(std::vector<int16_t>(2000, 1000))).c_str(), 128, 16);
	ASSERT_GE(nSlot, 0);
	Sound* const pBackBefore = g_pSoundBack;
	g_pSoundBack = Sound_FromSlot(nSlot);
	g_pSoundMgr = &soundMgr;
	g_game.fSoundFxVolume = 1.0f;
	UiFormMissions* pList = OpenList();
	ASSERT_NE(pList, nullptr);
	Steps(20);
	// Silences whatever opening the list started, so that the count below holds only voices
	// started by the close.
	for (MixerVoice& voice : mix.voices)
		mix.StopVoice(int(&voice - mix.voices));
	// Puts the form into its closing state by hand and calls OnClose directly, so the manager does
	// not remove it while the test still steps it and reads its rows.
	pList->nState = UiForm::eState_Closing;
	pList->OnClose();
	int nPlaying = 0;
	for (MixerVoice& voice : mix.voices)
		nPlaying += voice.pSample.load() ? 1 : 0;
	EXPECT_EQ(nPlaying, 1);
	// Thirty updates of 0.016 are 0.48 seconds, by which time the closing slides must have reached
	// their ends.
	for (int k = 0; k < 30; ++k)
		pList->Update(0.016f);
	const UiFormMissions::MissionRow& row = pList->pRows[0];
	EXPECT_EQ(row.nameButton.nX, -1024);
	EXPECT_EQ(row.stateLabel.nX, 1024);
	EXPECT_EQ(row.descriptionLabel.nX, 1024);
	// The sound manager and the mixer are locals, while the form lives until TearDown. The globals
	// must stop pointing at them before this function returns.
	g_pSoundMgr = nullptr;
	g_pSoundBack = pBackBefore;
	mixer.Finalise();
}
