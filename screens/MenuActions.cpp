/*
 * Changes mission progress, game mode and the respawn marker on behalf of menu screens, working
 * directly on the game's globals. The two tutorial actions share FirstParkTutorials, which hands
 * them the record array and a bound for their loops. The marker actions work as a pair: one copies
 * the board's frame, the other compares the board's position with that copy.
 */
#include "screens/MenuActions.h"

#include "board/DynamicObjectSkateboard.h"
#include "game/camera/Camera.h"
#include "game/frame/Game.h"
#include "game/frame/GameStep.h"
#include "game/missions/SessionMarker.h"
#include "game/progress/Stats.h"
#include "game/replay/GameRewind.h"
#include "ui/UiManagerBase.h"
#include "world/WorldInfo.h"

namespace
{

// The tutorial records of the first park: its missions' records and how many of them are
// tutorials, bounded by the records the progress holds.
int32_t FirstParkTutorials(Stats::MissionRecord*& pMissions)
{
	pMissions = g_stats.aWorld[0].pMissions;
	// Returning 0 keeps the callers' loops from touching the null array.
	if (pMissions == nullptr)
		return 0;
	const WorldInfo& park = g_pWorldInfo[0];
	return park.nNumTutorialMissions < park.nNumMissions ? park.nNumTutorialMissions : park.nNumMissions;
}

}

void MenuActions_LeaveMission()
{
	g_eGameType = eGameTypeFreeSkate;
	GameRewind_ResetTrickState();
	g_game.SetButtonVisibility();
	// The game type and trick state are already reset by now, even when there is no UI manager to
	// close the screens.
	if (g_pUiManagerBase)
		g_pUiManagerBase->TransitionToForm(&FormFactory_Invalid, Game_Resume, false);
}

void MenuActions_SkipTutorials()
{
	Stats::MissionRecord* pMissions = nullptr;
	const int32_t nTutorials = FirstParkTutorials(pMissions);
	for (int32_t i = 0; i < nTutorials; ++i)
	{
		// Ranks of 4 and 5 are passes already and stay as earned, not raised to 6.
		if (pMissions[i].nRank < k_nTutorialPassedRank)
			pMissions[i].nRank = k_nTutorialSettledRank;
	}
	g_stats.SaveToNextRevision();
}

int32_t MenuActions_WalkTutorials()
{
	if (g_eCurrentWorld != 0)
		return k_nNoTutorialLock;
	Stats::MissionRecord* pMissions = nullptr;
	const int32_t nTutorials = FirstParkTutorials(pMissions);
	for (int32_t i = 0; i < nTutorials; ++i)
	{
		int32_t& nRank = pMissions[i].nRank;
		if (nRank >= k_nTutorialPassedRank)
			continue;
		// With g_nNextTutorial at 2 and ranks 0, 6, 0, index 0 is raised to 6, index 1 is skipped
		// as passed and 2 is returned.
		if (i >= g_nNextTutorial)
			return i;
		nRank = k_nTutorialSettledRank;
	}
	return k_nNoTutorialLock;
}

void MenuActions_SetSessionMarker()
{
	const VL::DynamicObjectSkateboard* pBoard = g_pDynamicObjectSkateboard;
	if (pBoard == nullptr)
		return;
	g_bCustomSessionMarker = true;
	g_sessionMarker.boardFrame = pBoard->frame;
	// Only the rotation's row 1 changes; the translation must stay as copied for the on-marker
	// test to match.
	g_sessionMarker.boardFrame.m33Rotation[1] = VL::Vec3(0.0f, 1.0f, 0.0f);
	if (g_pCamera)
		g_sessionMarker.v3CameraPosition = g_pCamera->transform.v3Translation;
}

bool MenuActions_IsBoardOnSessionMarker()
{
	const VL::DynamicObjectSkateboard* pBoard = g_pDynamicObjectSkateboard;
	if (!g_bCustomSessionMarker || pBoard == nullptr)
		return false;
	const VL::Vec3& v3Board = pBoard->frame.v3Translation;
	const VL::Vec3& v3Marker = g_sessionMarker.boardFrame.v3Translation;
	// Exact float comparison works because the marker's translation is an unaltered copy of the
	// board's.
	return v3Board.x == v3Marker.x && v3Board.y == v3Marker.y && v3Board.z == v3Marker.z;
}
