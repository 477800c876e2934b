#include "ScreenFixture.h"

#include "board/ComboState.h"
#include "board/TrickPath.h"
#include "board/TrickState.h"
#include "game/frame/GameStep.h"
#include "screens/MenuActions.h"
#include "world/WorldInfo.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{

UiFormFactory s_menuFactory = {nullptr};

class MenuActionsTest : public ScreenFixture
{
protected:
	void SetUp() override
	{
		ScreenFixture::SetUp();
		g_eCurrentWorld = 0;
	}

	void TearDown() override
	{
		g_eCurrentWorld = nWorldBefore;
		g_nNextTutorial = 0;
		ScreenFixture::TearDown();
	}

	static void SetRanks(const std::vector<int32_t>& ranks)
	{
		for (size_t i = 0; i < ranks.size(); ++i)
			g_stats.aWorld[0].pMissions[i].nRank = ranks[i];
	}

	static std::vector<int32_t> Ranks(int nCount)
	{
		std::vector<int32_t> ranks;
		for (int i = 0; i < nCount; ++i)
			ranks.push_back(g_stats.aWorld[0].pMissions[i].nRank);
		return ranks;
	}

	const int32_t nWorldBefore = g_eCurrentWorld;
};

// One field of the trick detector's current combo: how to disturb it and whether it is at rest.
struct ComboField
{
	const char* szName;
	std::function<void()> disturb;
	std::function<bool()> atRest;
};

class MenuActionsLeaveMission : public MenuActionsTest, public ::testing::WithParamInterface<ComboField>
{
};

}

TEST_P(MenuActionsLeaveMission, PutsTheCurrentComboToRest)
{
	const ComboField& field = GetParam();
	g_eGameType = eGameTypeMission;
	field.disturb();
	ASSERT_FALSE(field.atRest()) << field.szName;
	MenuActions_LeaveMission();
	EXPECT_TRUE(field.atRest()) << field.szName;
	EXPECT_EQ(g_eGameType, eGameTypeFreeSkate);
}

INSTANTIATE_TEST_SUITE_P(Fields, MenuActionsLeaveMission, ::testing::Values(
	ComboField{"score", [] { g_nCurrentTrickScore = 500; }, [] { return g_nCurrentTrickScore == 0; }},
	ComboField{"grind", [] { g_grindState.eGrind = 7; }, [] { return g_grindState.eGrind == 0; }},
	ComboField{"buffer", [] { g_nTrickBufferSize = 3; }, [] { return g_nTrickBufferSize == 0; }},
	ComboField{"path", [] { g_trickPath.nCount = 4; g_trickPath.nKeyCount = 2; g_trickPath.nState = 1; },
		[] { return g_trickPath.nCount == 0 && g_trickPath.nKeyCount == 0 && g_trickPath.nState == 0; }},
	ComboField{"stunts", [] { g_nInAirStuntCounter = 2; }, [] { return g_nInAirStuntCounter == 0; }},
	ComboField{"flip", [] { g_flipTrickTracker.fFlipAngle = 3.0f; g_flipTrickTracker.m33TakeOff[0].y = 0.5f; },
		[] { return g_flipTrickTracker.fFlipAngle == 0.0f && g_flipTrickTracker.m33TakeOff[0].y == 0.0f; }},
	ComboField{"gap", [] { g_bLookingForGap = true; }, [] { return !g_bLookingForGap; }},
	ComboField{"startHeight", [] { g_fCurrentTrickStartHeight = 2.0f; }, [] { return g_fCurrentTrickStartHeight == 0.0f; }},
	ComboField{"maxHeight", [] { g_fCurrentTrickMaxHeight = 2.0f; }, [] { return g_fCurrentTrickMaxHeight == 0.0f; }},
	ComboField{"lastDiff", [] { g_fLastTrickHeightDiff = 2.0f; }, [] { return g_fLastTrickHeightDiff == 0.0f; }},
	ComboField{"lastMax", [] { g_fLastTrickMaxHeight = 2.0f; }, [] { return g_fLastTrickMaxHeight == 0.0f; }},
	ComboField{"start", [] { g_eTrickStart = 2; }, [] { return g_eTrickStart == 0; }}),
	[](const ::testing::TestParamInfo<ComboField>& info) { return std::string(info.param.szName); });

TEST_F(MenuActionsTest, LeavingAMissionResumesPlayWithTheFreeSkateButtons)
{
	g_eGameType = eGameTypeMission;
	g_eGameMode = eGameModeMenus;
	Push(new UiFormZembra(&s_menuFactory, false));
	MenuActions_LeaveMission();
	EXPECT_EQ(pManager->pPendingFactory, &FormFactory_Invalid);
	Steps(60);
	EXPECT_EQ(pManager->GetTopForm(), nullptr);
	EXPECT_EQ(g_eGameMode, eGameModePlay);
}

TEST_F(MenuActionsTest, SkippingSettlesTheUnpassedTutorialsAndSavesTheNextRevision)
{
	ASSERT_EQ(g_pWorldInfo[0].nNumTutorialMissions, 5);
	SetRanks({0, 5, 2, 6, 3});
	const int nAfterTutorials = g_pWorldInfo[0].nNumTutorialMissions;
	g_stats.aWorld[0].pMissions[nAfterTutorials].nRank = 1;
	g_stats.nRevision = 7;
	g_stats.nStarCredits = 25;
	MenuActions_SkipTutorials();
	EXPECT_EQ(Ranks(5), (std::vector<int32_t>{6, 5, 6, 6, 6}));
	EXPECT_EQ(g_stats.aWorld[0].pMissions[nAfterTutorials].nRank, 1);
	EXPECT_EQ(g_stats.nRevision, 8);
	EXPECT_EQ(g_stats.nStarCredits, 25);
	const std::filesystem::path documents(temp.sDocuments);
	EXPECT_TRUE(std::filesystem::exists(documents / "stats.bin_rev0"));
	EXPECT_FALSE(std::filesystem::exists(documents / "stats.bin_rev1"));
}

namespace
{

struct WalkCase
{
	const char* szName;
	int32_t nWorld;
	std::vector<int32_t> ranks;
	int32_t nNextTutorial;
	int32_t nStopped;
	std::vector<int32_t> ranksAfter;
};

class MenuActionsWalk : public MenuActionsTest, public ::testing::WithParamInterface<WalkCase>
{
};

}

TEST_P(MenuActionsWalk, SettlesTheTutorialsBeforeTheNextOne)
{
	const WalkCase& c = GetParam();
	g_eCurrentWorld = c.nWorld;
	g_nNextTutorial = c.nNextTutorial;
	SetRanks(c.ranks);
	const bool bFlagBefore = g_bTutorialCompleteThisRun;
	EXPECT_EQ(MenuActions_WalkTutorials(), c.nStopped);
	EXPECT_EQ(Ranks(5), c.ranksAfter);
	EXPECT_EQ(g_bTutorialCompleteThisRun, bFlagBefore);
}

INSTANTIATE_TEST_SUITE_P(Cases, MenuActionsWalk, ::testing::Values(
	WalkCase{"FirstToCome", 0, {0, 0, 0, 0, 0}, 0, 0, {0, 0, 0, 0, 0}},
	WalkCase{"TwoSettled", 0, {0, 0, 0, 0, 0}, 2, 2, {6, 6, 0, 0, 0}},
	WalkCase{"PassedOnesSkipped", 0, {4, 0, 5, 3, 0}, 3, 3, {4, 6, 5, 3, 0}},
	WalkCase{"AllPassed", 0, {4, 5, 6, 4, 4}, 0, k_nNoTutorialLock, {4, 5, 6, 4, 4}},
	WalkCase{"AllBeforeTheNext", 0, {0, 1, 2, 3, 0}, 5, k_nNoTutorialLock, {6, 6, 6, 6, 6}},
	WalkCase{"AnotherPark", 3, {0, 0, 0, 0, 0}, 2, k_nNoTutorialLock, {0, 0, 0, 0, 0}}),
	[](const ::testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.szName); });
