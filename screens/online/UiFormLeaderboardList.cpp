/*
 * Builds the list of leaderboards for the current park and hands the tapped one to the leaderboard
 * screen through that screen's statics. The constructor fills one entry per board, adds a row just
 * for those on offer and points the row's button at its entry, which the open callback reads back.
 * Leaving restores the saved game type first, resumes a challenge or mission if that was the type,
 * and then goes to the main menu.
 */
#include "screens/online/UiFormLeaderboardList.h"

#include "game/frame/Game.h"
#include "game/frame/GameStep.h"
#include "game/frame/Realism.h"
#include "game/missions/MissionState.h"
#include "game/sound/GameSounds.h"
#include "media/LocalisationManager.h"
#include "online/VlServerReplies.h"
#include "screens/ScreenFactories.h"
#include "screens/ScreenText.h"
#include "screens/online/UiFormLeaderboard.h"
#include "ui/UiControlPanel.h"
#include "ui/UiManagerBase.h"
#include "world/WorldInfo.h"

#include <cstdio>

namespace
{

enum LeaderboardListText : int
{
	eTextBack = 1,
	eTextTitle = 508,
};

constexpr int k_nBottomButtonWidth = 295;
// A challenge run is put back at its start only when the last respawn is this far behind.
constexpr float k_fRespawnGapSeconds = 2.0f;
constexpr int k_nFirstTimedRow = 2;
constexpr int k_nStreetLeagueRow = 5;

struct Board
{
	int32_t nBoardIndex;
	int nNameText;
	int nDescriptionText;
	int32_t nScoreType;
};

// The order here is the list order, and k_nFirstTimedRow and k_nStreetLeagueRow are positions in
// it, so moving a line means changing those too.
constexpr Board k_aBoards[UiFormLeaderboardList::k_nBoards] = {
	{eLeaderboardBestFlow, 509, 510, 0},
	{eLeaderboardBestTrick, 511, 512, 0},
	{eLeaderboardBestScoreIn15Seconds, 513, 514, 0},
	{eLeaderboardBestScoreIn30Seconds, 515, 516, 0},
	{eLeaderboardBestScoreIn60Seconds, 517, 518, 0},
	{eLeaderboardBestStreetLeague, 519, 520, 1},
};

// A park without a mission list counts as having no street league.
bool HasStreetLeagueMission(const WorldInfo& park)
{
	if (!park.pMissionList)
		return false;
	for (int i = 0; i < park.nNumMissions; ++i)
		if (park.pMissionList[i].eType == eMissionStreetLeague)
			return true;
	return false;
}

void OnLeaderboardOpen(UiControlButton* pButton)
{
	const auto* pEntry = pButton ? static_cast<const UiFormLeaderboardList::Entry*>(pButton->pUser) : nullptr;
	if (!pEntry)
		return;
	// Cached tables carry no table name: those of an older version must not pass for the current one.
	if (UiFormLeaderboard::s_nLeaderboardVersion != UiFormLeaderboard::k_nCurrentVersion)
		for (LeaderboardCacheSlot& slot : g_leaderboardCache.slots)
			slot.nTime = 0;
	// The id handed over is the table name of the current version, not the entry's own id from the
	// park.
	std::snprintf(UiFormLeaderboard::s_szLeaderboardId, sizeof(UiFormLeaderboard::s_szLeaderboardId), "%s",
		UiFormLeaderboard::GetVersionName(UiFormLeaderboard::k_nCurrentVersion));
	UiFormLeaderboard::s_strLeaderboardName = pEntry->name;
	UiFormLeaderboard::s_nLevelId = pEntry->nLevelId;
	UiFormLeaderboard::s_nLeaderboardVersion = UiFormLeaderboard::k_nCurrentVersion;
	UiFormLeaderboard::s_eScoreType = pEntry->nScoreType;
	UiFormLeaderboard::s_bResetVersionPosition = false;
	if (g_pUiManagerBase)
		g_pUiManagerBase->TransitionToForm(&FormFactory_Leaderboard, nullptr, false);
}

}   // namespace

UiFormFactory FormFactory_LeaderboardList = {[]() -> UiForm* { return new UiFormLeaderboardList; }};

int32_t UiFormLeaderboardList::s_nPreviousGameType = -1;

void UiFormLeaderboardList::FillEntries(const WorldInfo& park, int nWorld, bool bRealistic,
	Entry (&aEntries)[k_nBoards], bool (&abOffered)[k_nBoards])
{
	const bool bStreetLeague = HasStreetLeagueMission(park);
	for (int n = 0; n < k_nBoards; ++n)
	{
		const Board& board = k_aBoards[n];
		Entry& entry = aEntries[n];
		const char* szId = park.pszLeaderboardIds[board.nBoardIndex];
		// A null id in the park's table becomes an empty string, which keeps the board off the
		// list below.
		std::snprintf(entry.szLeaderboardId, sizeof(entry.szLeaderboardId), "%s", szId ? szId : "");
		entry.name = Text(board.nNameText);
		entry.description = Text(board.nDescriptionText);
		// Board index 2 in park 3 gives 2 | 3072 = 3074. The index has to stay below 1024 or it
		// would run into the park's bits.
		entry.nLevelId = board.nBoardIndex | (nWorld << 10);
		entry.nScoreType = board.nScoreType;
		// Realistic mode leaves at most rows 0 and 1: the street league row lies past the first
		// timed one, so the same test drops it.
		abOffered[n] = entry.szLeaderboardId[0] != '\0' && !(bRealistic && n >= k_nFirstTimedRow) &&
			!(n == k_nStreetLeagueRow && !bStreetLeague);
	}
}

UiFormLeaderboardList::UiFormLeaderboardList() : UiFormZembra(&FormFactory_LeaderboardList, true)
{
	SetTitle(Text(eTextTitle));
	AddBackButton(OnBack);
	AddBottomLeftButton(Text(eTextBack), OnBack, k_nBottomButtonWidth);
	AddPanel();

	const int nWorld = g_eCurrentWorld;
	// With no valid park the list stays empty but can still be left.
	if (nWorld >= 0 && nWorld < k_nNumWorlds)
	{
		bool abOffered[k_nBoards] = {};
		FillEntries(g_pWorldInfo[nWorld], nWorld, g_realism.bRealistic == 1, entries, abOffered);
		for (int n = 0; n < k_nBoards; ++n)
		{
			if (!abOffered[n])
				continue;
			AddTextButtonWithDefaultStyle(rows[n], entries[n].name, OnLeaderboardOpen, entries[n].description);
			// The entries are members, so this pointer holds for as long as the row does.
			rows[n].button.pUser = &entries[n];
		}
	}
	pPanel->SetScrollExtents(0, 0, 0, cursor.y + 200);
	pContainer = this;
	pOpenSound = g_pSoundForwardPage;
	pCloseSound = g_pSoundBack;
}

UiFormLeaderboardList::~UiFormLeaderboardList() = default;

void UiFormLeaderboardList::Update(float fDt)
{
	UiFormZembra::Update(fDt);
}

void UiFormLeaderboardList::OnBack(UiControlButton*)
{
	if (s_nPreviousGameType != -1)
	{
		g_eGameType = GameType(s_nPreviousGameType);
		// Cleared once used, so that a second call does not resume the game again.
		s_nPreviousGameType = -1;
		if (g_eGameType == eGameTypeChallenge)
		{
			--g_nNumRespawns;
			// With the level time at 12.0 and the last respawn at 9.5 the gap is 2.5 and the run
			// restarts; at 11.0 it is 1.5 and the run is left as it stands.
			if (g_fLevelTime - g_fLastRespawnTime >= k_fRespawnGapSeconds)
				g_game.ReSpawn();
		}
		else if (g_eGameType == eGameTypeMission)
		{
			g_missionState.bFromPlay = 1;
			g_game.StartMissionIntro();
			g_game.StartMission(false);
			// Set after both mission calls, so that menus is the mode in force when the transition
			// starts.
			g_eGameMode = eGameModeMenus;
		}
	}
	if (g_pUiManagerBase)
		g_pUiManagerBase->TransitionToForm(&FormFactory_Main, nullptr, false);
}
