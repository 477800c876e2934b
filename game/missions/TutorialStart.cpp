#include "game/missions/TutorialStart.h"

#include "game/frame/Game.h"
#include "game/frame/GameStep.h"
#include "game/missions/MissionState.h"
#include "game/progress/Stats.h"
#include "screens/ScreenFactories.h"
#include "ui/UiAnimator.h"
#include "ui/UiManagerBase.h"
#include "world/WorldInfo.h"

namespace
{
// The park whose first missions are the tutorial.
constexpr int32_t k_nTutorialPark = 0;
// The play tick from which the camera has settled behind the board.
constexpr int32_t k_nSettledTick = 121;

// The tutorial missions with their records; 0 when the statistics hold none for the park.
int32_t TutorialCount(const Stats::WorldRecord& record)
{
	const WorldInfo& info = g_pWorldInfo[k_nTutorialPark];
	if (record.pMissions == nullptr || info.nNumTutorialMissions < 0)
		return 0;
	return info.nNumTutorialMissions < info.nNumMissions ? info.nNumTutorialMissions : info.nNumMissions;
}

// The first unpassed tutorial at or after g_nNextTutorial, or -1; unpassed ones before it are
// marked skipped on the way.
int32_t NextUnpassedTutorial()
{
	Stats::WorldRecord& record = g_stats.aWorld[k_nTutorialPark];
	const int32_t nTutorials = TutorialCount(record);
	for (int32_t i = 0; i < nTutorials; ++i)
	{
		int32_t& nRank = record.pMissions[i].nRank;
		if (nRank > k_nMedalPlayed)
			continue;
		if (i >= g_nNextTutorial)
			return i;
		nRank = k_nMedalGold;
	}
	return -1;
}

// Moves g_nNextTutorial past the last tutorial passed at or after it.
void SkipPassedTutorials()
{
	Stats::WorldRecord& record = g_stats.aWorld[k_nTutorialPark];
	const int32_t nTutorials = TutorialCount(record);
	for (int32_t i = g_nNextTutorial < 0 ? 0 : g_nNextTutorial; i < nTutorials; ++i)
		if (record.pMissions[i].nRank > k_nMedalPlayed)
			g_nNextTutorial = i + 1;
}

bool ParkHasMissions()
{
	return g_eCurrentWorld >= 0 && g_eCurrentWorld < k_nNumWorlds && g_pWorldInfo[g_eCurrentWorld].nNumMissions > 0;
}

void GoIntoTutorial(Game& game)
{
	g_bGoIntoTutorialWhenCameraSettles = false;
	if (!ParkHasMissions() || g_bTutorialCompleteThisRun)
		return;
	if (g_eCurrentWorld != k_nTutorialPark)
	{
		g_bTutorialCompleteThisRun = true;
		return;
	}
	const int32_t nMission = NextUnpassedTutorial();
	if (nMission < 0)
	{
		g_bTutorialCompleteThisRun = true;
		return;
	}
	g_missionState.nMission = nMission;
	g_missionState.bFromTutorial = 1;
	g_missionState.bFromPlay = 0;
	game.GoToMenuFromGame(&FormFactory_MissionIntro);
	game.StartMissionIntro();
}

void ResumeTutorial()
{
	g_bResumeTutorial = false;
	if (g_eCurrentWorld != k_nTutorialPark || g_bTutorialCompleteThisRun)
		return;
	SkipPassedTutorials();
	const int32_t nMission = NextUnpassedTutorial();
	if (nMission < 0)
	{
		g_bTutorialCompleteThisRun = true;
		return;
	}
	if (g_eGameType == eGameTypeMission && g_missionState.nMission == nMission)
		return;
	g_missionState.nMission = nMission;
	UiManagerBase* pManager = g_pUiManagerBase;
	if (pManager == nullptr || pManager->pFader == nullptr)
		return;
	// The intro opens once the picture is black.
	pManager->pfnFadeOut = Game_OnFadeOutToTutorial;
	pManager->pFader->nState = UiFaderLinear::eState_Forward;
}
}   // namespace

void TutorialStart_Step(Game& game)
{
	if (game.nPlayTick < k_nSettledTick)
		return;
	if (g_bGoIntoTutorialWhenCameraSettles)
		GoIntoTutorial(game);
	else if (g_bResumeTutorial)
		ResumeTutorial();
}
