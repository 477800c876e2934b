// The missions list of the first park (78 rows) on the headless context (llvmpipe), through a tab
// change from All to New and back: 16 frames each, one UiManagerBase::Update and one
// RenderActiveForms per frame. Besides the time per frame it counts the draw calls and the heap
// allocations of the transition frames; the target is none at all: rows are moved in and out of the
// panel, never rebuilt.
#include "bench/support/BenchTarget.h"
#include "bench/support/CountingAllocator.h"
#include "bench/support/UiScene.h"
#include "game/frame/Game.h"
#include "game/progress/Stats.h"
#include "media/LocalisationManager.h"
#include "screens/ScreenFactories.h"
#include "screens/UiFormMissions.h"
#include "screens/UiManager.h"
#include "ui/UiRenderer.h"
#include "world/WorldInfo.h"

#include <benchmark/benchmark.h>

namespace
{

constexpr int k_nTransitionFrames = 16;

}

static void BM_MissionsTabChange(benchmark::State& state)
{
	BenchUiScene<UiManager> scene;
	if (!scene.Initialise(state))
		return;
	g_localisationManager.SetFileName(LocalisationManager::eLanguageEnglish, "text/english.bin");
	g_localisationManager.SetLanguage(LocalisationManager::eLanguageEnglish);
	g_stats.Initialise();
	g_eCurrentWorld = 0;
	// A park in progress: every third mission gold, the others seen, a few locked.
	for (int i = 0; i < g_pWorldInfo[0].nNumMissions; ++i)
		g_stats.aWorld[0].pMissions[i].nRank = i % 3 == 0 ? 6 : (i % 7 == 0 ? 0 : 2);
	UiFormMissions::s_eSavedTab = UiFormMissions::eTabAll;
	scene.pManager->TransitionToForm(&FormFactory_Missions, nullptr, false);
	for (int n = 0; n < 30; ++n)
		scene.Frame();
	auto* pList = static_cast<UiFormMissions*>(scene.pManager->GetTopForm());
	if (pList == nullptr || pList->nMissionCount != g_pWorldInfo[0].nNumMissions)
	{
		state.SkipWithError("the missions list did not open");
		return;
	}

	UiRenderer& renderer = UiRenderer::GetInstance();
	uint64_t nFrames = 0, nDrawCalls = 0, nAllocations = 0;
	bool bToNew = true;
	for (auto _ : state)
	{
		state.PauseTiming();
		glFinish();
		const uint32_t nCallsBefore = renderer.nDrawCalls;
		state.ResumeTiming();

		const uint64_t nBefore = CountingAllocator_Count();
		if (bToNew)
			UiFormMissions::OnSetStateNew(&pList->newButton);
		else
			UiFormMissions::OnSetStateAll(&pList->allButton);
		bToNew = !bToNew;
		for (int n = 0; n < k_nTransitionFrames; ++n)
			scene.Frame();
		nAllocations += CountingAllocator_Count() - nBefore;

		state.PauseTiming();
		glFinish();
		nDrawCalls += renderer.nDrawCalls - nCallsBefore;
		nFrames += k_nTransitionFrames;
		state.ResumeTiming();
	}
	state.SetItemsProcessed(int64_t(nFrames));
	state.counters["frame_time"] = benchmark::Counter(double(nFrames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
	state.counters["draw_calls_per_frame"] = nFrames ? double(nDrawCalls) / double(nFrames) : 0.0;
	state.counters["allocs_per_transition_frame"] = nFrames ? double(nAllocations) / double(nFrames) : 0.0;
}
BENCHMARK(BM_MissionsTabChange)->Unit(benchmark::kMillisecond);

// Each row with a stated target says whether it met it.
int main(int argc, char** argv)
{
	return BenchTargets_Main(argc, argv,
		{},
		{{"BM_MissionsTabChange", "allocs_per_transition_frame", BenchRelation::Exactly, 0.0}});
}
