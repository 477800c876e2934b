// The replay editor over a ring of 600 frames that the game's own step recorded from a board
// rolling on the scenario harness's park, with the game's UI manager and font on the headless
// context: one editor frame at speed 4 (the editor's move, the game's step and the camera put where
// the frame was filmed) and one move of the position slider (its nested Game::Update(16)). Both
// report CPU time and the heap allocations per frame through a counting allocator; the target is
// none, since the editor runs the game's step inside the UI. The park list refreshes its 25 rows
// every frame: with no download running, a frame of it allocates nothing either.
#include "bench/support/BenchTarget.h"
#include "bench/support/CountingAllocator.h"
#include "bench/support/UiScene.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/replay/Replay.h"
#include "media/LocalisationManager.h"
#include "screens/ScreenFactories.h"
#include "screens/UiFormReplayEdit.h"
#include "screens/UiFormSkateparks.h"
#include "screens/UiManager.h"
#include "support/scenario/Scenario.h"
#include "world/WorldInfo.h"

#include <benchmark/benchmark.h>

namespace
{

constexpr int32_t k_nRingFrames = 600;

// The harness's game with a recorded ring and the game's UI manager.
struct ReplayScene
{
	// False, with the benchmark skipped, without a context, the harness or the resources.
	bool Initialise(benchmark::State& state)
	{
		if (!ui.Initialise(state))
			return false;
		if (!scenario.Start() || !Replay_InitialiseBuffers())
		{
			state.SkipWithError("no scenario harness");
			return false;
		}
		g_game.pReplay = &g_buffer;
		scenario.PlaceBoard(Scenario::Standing(), Scenario::Rolling(8.0f));
		Replay::Reset();
		for (int n = 0; n < 2000 && g_buffer.nFrames < k_nRingFrames; ++n)
			scenario.Frame({});
		if (g_buffer.nFrames != k_nRingFrames)
		{
			state.SkipWithError("the ring was not recorded");
			return false;
		}
		g_localisationManager.SetFileName(LocalisationManager::eLanguageEnglish, "text/english.bin");
		g_localisationManager.SetLanguage(LocalisationManager::eLanguageEnglish);
		return true;
	}

	// The editor from the main menu's replay row, slid in; null, with the benchmark skipped, when
	// it did not open.
	UiFormReplayEdit* OpenEditor(benchmark::State& state)
	{
		g_eGameMode = eGameModeMenus;
		ui.pManager->TransitionToForm(&FormFactory_ReplayEdit, nullptr, false);
		for (int n = 0; n < 20; ++n)
			scenario.Frame({});
		if (!g_ClassUiFormReplayEdit)
			state.SkipWithError("the editor did not open");
		return g_ClassUiFormReplayEdit;
	}

	~ReplayScene()
	{
		ui.pManager.reset();
		scenario.Stop();
		g_game.pReplay = nullptr;
		Replay_FinaliseBuffers();
	}

	Scenario scenario;
	BenchUiScene<UiManager> ui;
};

void ReportAllocations(benchmark::State& state, uint64_t nAllocations, uint64_t nFrames)
{
	state.counters["allocs_per_frame"] = nFrames ? double(nAllocations) / double(nFrames) : 0.0;
	state.SetItemsProcessed(int64_t(nFrames));
}

}

static void BM_ReplayEditorFrameAtSpeed4(benchmark::State& state)
{
	ReplayScene scene;
	UiFormReplayEdit* pEditor = scene.Initialise(state) ? scene.OpenEditor(state) : nullptr;
	if (!pEditor)
		return;
	for (int n = 0; n < 4; ++n)
		UiFormReplayEdit::OnNextFrame(&pEditor->fasterButton);

	uint64_t nAllocations = 0, nFrames = 0;
	for (auto _ : state)
	{
		// At the end the playback pauses: it starts again from the first frame, untimed.
		if (g_bPauseReplay || pEditor->GetRelativeFrame() >= k_nRingFrames - 6)
		{
			state.PauseTiming();
			pEditor->SetRelativeFrame(0);
			g_bPauseReplay = 0;
			pEditor->nStepSpeed = UiFormReplayEdit::k_nFastestSpeed;
			UiFormReplayEdit::s_fLastControlTouch = 0.0f;
			state.ResumeTiming();
		}
		const uint64_t nBefore = CountingAllocator_Count();
		g_game.Update(16);
		nAllocations += CountingAllocator_Count() - nBefore;
		++nFrames;
	}
	ReportAllocations(state, nAllocations, nFrames);
}
BENCHMARK(BM_ReplayEditorFrameAtSpeed4)->Unit(benchmark::kMicrosecond);

static void BM_ReplayEditorSliderMove(benchmark::State& state)
{
	ReplayScene scene;
	UiFormReplayEdit* pEditor = scene.Initialise(state) ? scene.OpenEditor(state) : nullptr;
	if (!pEditor)
		return;
	uint64_t nAllocations = 0, nFrames = 0;
	float fValue = 0.1f;
	for (auto _ : state)
	{
		const uint64_t nBefore = CountingAllocator_Count();
		UiFormReplayEdit::OnMovePositionSlider(pEditor, fValue);
		nAllocations += CountingAllocator_Count() - nBefore;
		++nFrames;
		fValue = fValue > 0.9f ? 0.1f : fValue + 0.07f;
	}
	ReportAllocations(state, nAllocations, nFrames);
}
BENCHMARK(BM_ReplayEditorSliderMove)->Unit(benchmark::kMicrosecond);

static void BM_ParkListFrame(benchmark::State& state)
{
	ReplayScene scene;
	if (!scene.Initialise(state))
		return;
	g_eCurrentWorld = 0;
	scene.ui.pManager->TransitionToForm(&FormFactory_Skateparks, nullptr, false);
	for (int n = 0; n < 30; ++n)
		scene.ui.pManager->Update(0.016f);
	uint64_t nAllocations = 0, nFrames = 0;
	for (auto _ : state)
	{
		const uint64_t nBefore = CountingAllocator_Count();
		scene.ui.pManager->Update(0.016f);
		nAllocations += CountingAllocator_Count() - nBefore;
		++nFrames;
	}
	ReportAllocations(state, nAllocations, nFrames);
}
BENCHMARK(BM_ParkListFrame)->Unit(benchmark::kMicrosecond);

// Each row with a stated target says whether it met it.
int main(int argc, char** argv)
{
	return BenchTargets_Main(argc, argv,
		{},
		{{"BM_ReplayEditorFrameAtSpeed4", "allocs_per_frame", BenchRelation::Exactly, 0.0},
		{"BM_ReplayEditorSliderMove", "allocs_per_frame", BenchRelation::Exactly, 0.0},
		{"BM_ParkListFrame", "allocs_per_frame", BenchRelation::Exactly, 0.0}});
}
