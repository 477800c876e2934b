/*
 * Tests the list of leaderboards a park offers, the board a tapped row opens and the way back to
 * the menu. The fixture supplies the manager, the scripted transport and the saved globals; each
 * test sets the current world and then opens the list, which builds its rows from that world. A
 * tap writes its results into the statics of UiFormLeaderboard or into the game's own state, and
 * leaves a pending factory that later frames act on. That is why the checks directly after a tap
 * look at pPendingFactory and not at the open screen.
 */
#include "screens/online/UiFormLeaderboardList.h"

#include "LeaderboardFixture.h"
#include "game/frame/GameStep.h"
#include "game/missions/MissionState.h"
#include "support/ParkMissions.h"
#include "world/WorldInfo.h"

namespace
{

bool HasStreetLeague(const WorldInfo& park)
{
	// A park with a null mission list counts as having no street league, whatever its mission
	// count says.
	for (int i = 0; i < park.nNumMissions; ++i)
		if (park.pMissionList && park.pMissionList[i].eType == eMissionStreetLeague)
			return true;
	return false;
}

// The first park of the table with (or without) a street-league mission; -1 when there is none.
int FindPark(bool bStreetLeague)
{
	for (int w = 0; w < k_nNumWorlds; ++w)
		if (HasStreetLeague(g_pWorldInfo[w]) == bStreetLeague)
			return w;
	return -1;
}

class LeaderboardListTest : public LeaderboardScreens
{
protected:
	UiFormLeaderboardList* OpenList() { return static_cast<UiFormLeaderboardList*>(Open(&FormFactory_LeaderboardList)); }

	// The captions of the list's rows that are on it, in order.
	static std::vector<std::wstring> Rows(const UiFormLeaderboardList& list)
	{
		std::vector<std::wstring> captions;
		// Walks the panel's children, not the rows array, so the result has the order on screen
		// and leaves out rows that were never added. Rows are matched by the address of their
		// button.
		for (UiControl* pChild : list.pPanel->children)
			for (const UiFormZembra::ButtonWidthDescription& row : list.rows)
				if (pChild == &row.button)
					captions.push_back(Text(row.button.pCaption->text));
		return captions;
	}
};

// ---- The boards a park offers

struct OfferCase
{
	const char* szName;
	bool bStreetLeaguePark;
	bool bRealistic;
	bool bIdsEmpty;
	// Text ids of the names of the boards offered, in list order.
	std::vector<int> nameTexts;
};

void PrintTo(const OfferCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class LeaderboardListOffers : public LeaderboardListTest, public ::testing::WithParamInterface<OfferCase>
{
};

TEST_P(LeaderboardListOffers, FollowTheParkAndTheMode)
{
	const OfferCase& c = GetParam();
	const int nWorld = FindPark(c.bStreetLeaguePark);
	ASSERT_GE(nWorld, 0);
	// A copy, so that blanking the ids below leaves the global table as it was for other tests.
	WorldInfo park = g_pWorldInfo[nWorld];
	if (c.bIdsEmpty)
		for (const char*& szId : park.pszLeaderboardIds)
			szId = "";
	UiFormLeaderboardList::Entry entries[UiFormLeaderboardList::k_nBoards];
	bool abOffered[UiFormLeaderboardList::k_nBoards] = {};
	UiFormLeaderboardList::FillEntries(park, nWorld, c.bRealistic, entries, abOffered);
	std::vector<int> offered;
	// Names and descriptions alternate in the text table from 509 on: board 4 has its name at 517
	// and its description at 518.
	for (int n = 0; n < UiFormLeaderboardList::k_nBoards; ++n)
		if (abOffered[n])
			offered.push_back(509 + 2 * n);
	EXPECT_EQ(offered, c.nameTexts);

	// The first two rows are swapped against the index kept in the low bits of the level id. In
	// world 3, row 0 gives (3 << 10) | 1 = 3073 and row 1 gives 3072, while row 5 gives 3077.
	static constexpr int k_anBoardIndex[6] = {1, 0, 2, 3, 4, 5};
	for (int n = 0; n < UiFormLeaderboardList::k_nBoards; ++n)
	{
		EXPECT_EQ(entries[n].nLevelId, (nWorld << 10) | k_anBoardIndex[n]) << n;
		EXPECT_EQ(entries[n].nScoreType, n == 5 ? 1 : 0) << n;
		EXPECT_EQ(Text(entries[n].name), T(509 + 2 * n)) << n;
		EXPECT_EQ(Text(entries[n].description), T(510 + 2 * n)) << n;
	}

	// The screen on the table's own park shows the same rows.
	if (c.bIdsEmpty)
		return;
	// The screen looks its park up by this number, so only cases that use the table's entry
	// unchanged get this far.
	g_eCurrentWorld = nWorld;
	g_realism.bRealistic = c.bRealistic ? 1 : 0;
	UiFormLeaderboardList* pList = OpenList();
	ASSERT_NE(pList, nullptr);
	std::vector<std::wstring> expected;
	for (int nText : c.nameTexts)
		expected.push_back(T(nText));
	EXPECT_EQ(Rows(*pList), expected);
	EXPECT_EQ(Text(pList->title.text), T(508));
}

// The last board, 519, needs a street-league park, realistic mode cuts the list to the first two,
// and a board with an empty id is not offered.
INSTANTIATE_TEST_SUITE_P(Parks, LeaderboardListOffers, ::testing::Values(
	OfferCase{"StreetLeaguePark", true, false, false, {509, 511, 513, 515, 517, 519}},
	OfferCase{"OtherPark", false, false, false, {509, 511, 513, 515, 517}},
	OfferCase{"RealisticFlowAndTrickOnly", true, true, false, {509, 511}},
	OfferCase{"NoIdsNoRows", true, false, true, {}}));

TEST_F(LeaderboardListTest, AParkOutsideTheTableGivesNoRows)
{
	g_eCurrentWorld = -1;
	UiFormLeaderboardList* pList = OpenList();
	ASSERT_NE(pList, nullptr);
	EXPECT_TRUE(Rows(*pList).empty());
	ASSERT_NE(pList->pBottomLeftButton, nullptr);
}

// ---- Opening a board

TEST_F(LeaderboardListTest, ABoardOpensOnTheCurrentVersionAndKeepsItsCache)
{
	const int nWorld = FindPark(true);
	ASSERT_GE(nWorld, 0);
	g_eCurrentWorld = nWorld;
	// Version 5 is the current one, so its cache times stay at 1000; opening from version 2 must
	// set them to 0.
	for (int nVersion : {5, 2})
	{
		// Starts from a wrong level, name and score type, so the tap has to overwrite each of
		// them.
		ChooseBoard(-1, 0, L"Old");
		UiFormLeaderboard::s_nLeaderboardVersion = nVersion;
		UiFormLeaderboard::s_bResetVersionPosition = true;
		for (LeaderboardCacheSlot& slot : g_leaderboardCache.slots)
			slot.nTime = 1000;
		UiFormLeaderboardList* pList = OpenList();
		ASSERT_NE(pList, nullptr);
		// Row 5 is the street-league board, which is why the park was searched for with that
		// mission.
		Tap(pList->rows[5].button);
		EXPECT_EQ(pManager->pPendingFactory, &FormFactory_Leaderboard);
		EXPECT_STREQ(UiFormLeaderboard::s_szLeaderboardId, "LEADERBOARD_5");
		EXPECT_EQ(Text(UiFormLeaderboard::s_strLeaderboardName), T(519));
		EXPECT_EQ(UiFormLeaderboard::s_nLevelId, (nWorld << 10) | 5);
		EXPECT_EQ(UiFormLeaderboard::s_nLeaderboardVersion, 5);
		EXPECT_EQ(UiFormLeaderboard::s_eScoreType, 1);
		EXPECT_FALSE(UiFormLeaderboard::s_bResetVersionPosition);
		for (const LeaderboardCacheSlot& slot : g_leaderboardCache.slots)
			EXPECT_EQ(slot.nTime, nVersion == 5 ? 1000 : 0) << "version " << nVersion;
		// Lets the transition finish, so the next round opens the list from a settled stack.
		ASSERT_NE(UpdateUntilOpen(&FormFactory_Leaderboard), nullptr);
	}
}

// ---- Leaving the list

TEST_F(LeaderboardListTest, FreeSkateOnlyReturnsToTheMenuAndTheTypeIsUsedOnce)
{
	g_eCurrentWorld = 3;
	UiFormLeaderboardList::s_nPreviousGameType = eGameTypeFreeSkate;
	g_eGameType = eGameTypeReplay;
	UiFormLeaderboardList* pList = OpenList();
	ASSERT_NE(pList, nullptr);
	Tap(pList->backButton);
	EXPECT_EQ(g_eGameType, eGameTypeFreeSkate);
	EXPECT_EQ(UiFormLeaderboardList::s_nPreviousGameType, -1);
	EXPECT_EQ(pManager->pPendingFactory, &FormFactory_Main);

	// Set away from free skate again, since the first tap restored that type and a second restore
	// would otherwise go unseen.
	g_eGameType = eGameTypeReplay;
	pList = OpenList();
	ASSERT_NE(pList, nullptr);
	Tap(*pList->pBottomLeftButton);
	EXPECT_EQ(g_eGameType, eGameTypeReplay) << "nothing recorded any more";
	EXPECT_EQ(pManager->pPendingFactory, &FormFactory_Main);
}

struct ChallengeBackCase
{
	const char* szName;
	float fLevelTime;
	float fLastRespawn;
	bool bRespawns;
};

void PrintTo(const ChallengeBackCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class LeaderboardListChallengeBack : public LeaderboardListTest, public ::testing::WithParamInterface<ChallengeBackCase>
{
};

// A respawn puts the counter back up, so only the respawn that was not made leaves it one lower.
TEST_P(LeaderboardListChallengeBack, RespawnsUnlessJustRespawned)
{
	const ChallengeBackCase& c = GetParam();
	g_eCurrentWorld = 3;
	UiFormLeaderboardList* pList = OpenList();
	ASSERT_NE(pList, nullptr);
	// Set once the list is open, so the frames that open it cannot change the values the tap works
	// from.
	UiFormLeaderboardList::s_nPreviousGameType = eGameTypeChallenge;
	g_eGameType = eGameTypeFreeSkate;
	g_challenge.eState = eChallengeNew;
	g_challenge.fClock = 4.0f;
	g_nNumRespawns = 3;
	g_fLevelTime = c.fLevelTime;
	g_fLastRespawnTime = c.fLastRespawn;
	Tap(pList->backButton);
	EXPECT_EQ(g_eGameType, eGameTypeChallenge);
	// The tap takes one off the counter, 3 to 2, and a respawn adds it back to 3. The clock
	// agrees: a respawn sets it to 0, otherwise it stays at 4.
	EXPECT_EQ(g_nNumRespawns, c.bRespawns ? 3 : 2);
	EXPECT_EQ(g_challenge.fClock, c.bRespawns ? 0.0f : 4.0f);
	EXPECT_EQ(pManager->pPendingFactory, &FormFactory_Main);
}

// The gap is level time minus last respawn time: 20 and exactly 2 seconds respawn, 1.5 does not.
INSTANTIATE_TEST_SUITE_P(Gaps, LeaderboardListChallengeBack, ::testing::Values(
	ChallengeBackCase{"LongAgo", 30.0f, 10.0f, true},
	ChallengeBackCase{"ExactlyTwoSeconds", 12.0f, 10.0f, true},
	ChallengeBackCase{"JustNow", 11.5f, 10.0f, false}));

TEST_F(LeaderboardListTest, AMissionStartsAgainFromItsIntro)
{
	int nWorld = -1, nMission = -1;
	// Takes a mission with no demo file that is not street league, and fills in both its world and
	// its index.
	ASSERT_TRUE(ParkMissions_FindIf(
		[](const MissionInfo& mission) { return mission.szDemoFile == nullptr && mission.eType != eMissionStreetLeague; },
		nWorld, nMission));
	g_eCurrentWorld = nWorld;
	UiFormLeaderboardList* pList = OpenList();
	ASSERT_NE(pList, nullptr);
	UiFormLeaderboardList::s_nPreviousGameType = eGameTypeMission;
	g_eGameType = eGameTypeFreeSkate;
	g_eGameMode = eGameModePlay;
	g_missionState = MissionState();
	g_missionState.nMission = nMission;
	// State 4 and 20 seconds stand for a mission under way; a fresh start must replace them with
	// state 2 and a time of 0, while the mission index stays.
	g_missionState.nState = 4;
	g_missionState.fMissionTime = 20.0f;
	Tap(pList->backButton);
	EXPECT_EQ(g_eGameType, eGameTypeMission);
	EXPECT_EQ(g_missionState.bFromPlay, 1);
	EXPECT_EQ(g_missionState.nMission, nMission);
	EXPECT_EQ(g_missionState.nState, 2) << "started";
	EXPECT_EQ(g_missionState.fMissionTime, 0.0f);
	EXPECT_EQ(g_eGameMode, eGameModeMenus);
	EXPECT_EQ(pManager->pPendingFactory, &FormFactory_Main);
}

}   // namespace
