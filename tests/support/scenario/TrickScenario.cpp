#include "support/scenario/TrickScenario.h"

#include "board/RecentTricks.h"
#include "board/TrickPath.h"
#include "board/TrickState.h"
#include "game/frame/GameFrame.h"
#include "game/tricks/TrickDetector.h"
#include "game/tricks/TrickFlow.h"
#include "media/LocalisationManager.h"

bool TrickScenario::Start(std::string* pError)
{
	if (!scenario.Start())
	{
		*pError = "the harness did not start";
		return false;
	}
	// The names as the game shows them (the harness has made the build tree the bundle).
	g_localisationManager.SetFileName(LocalisationManager::eLanguageEnglish, "text/english.bin");
	g_localisationManager.SetLanguage(LocalisationManager::eLanguageEnglish);
	// What earlier runs in the process left would lower a trick's points: repeats in the recent
	// buffer, a path the board has been near, a slow-motion mark.
	TrickState_Reset();
	TrickFlow_Reset();
	Tricks_ClearRecentBuffer();
	Tricks_ClearPath();
	g_bTrickWasSlowMo = false;
	LandedTrickLog_Clear();
	g_nScore = 0;
	log.Clear();
	log.Install();
	evaluated.clear();
	return true;
}

bool TrickScenario::Play(const char* szScript, int nFrames, std::string* pError)
{
	std::vector<ScenarioTouch> touches;
	if (!Scenario_ReadTouchScript(std::string(ZEMBRA_SOURCE_DIR "/tests/game/touches/") + szScript, &touches, pError) ||
		!Start(pError))
		return false;
	scenario.PlaceBoard(Scenario::Standing(), Scenario::Rolling(20.0f));
	Run(touches, nFrames);
	return true;
}

void TrickScenario::Run(const std::vector<ScenarioTouch>& touches, int nFrames)
{
	size_t nTricks = log.TrickIds().size();
	ScenarioStep before = scenario.Now();
	for (int i = 0; i < nFrames; ++i)
	{
		scenario.Frame(touches);
		const size_t nNow = log.TrickIds().size();
		for (; nTricks < nNow; ++nTricks)
			evaluated.push_back(before);
		before = scenario.Steps().back();
	}
}
