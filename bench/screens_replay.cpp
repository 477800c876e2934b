// The replay editor over a ring of 600 frames that the game's own step recorded from a board
// rolling on the scenario harness's park, with the game's UI manager and font on the headless
// context: one editor frame at speed 4 (the editor's move, the game's step and the camera put where
// the frame was filmed) and one move of the position slider (its nested Game::Update(16)). Both
// report CPU time and the heap allocations per frame through a counting allocator; the target is
// none, since the editor runs the game's step inside the UI. The park list refreshes its 25 rows
// every frame: with no download running, a frame of it allocates nothing either.
#include "game/Game.h"
#include "game/GameFrame.h"
#include "game/Replay.h"
#include "game/Stats.h"
#include "media/Font.h"
#include "media/LocalisationManager.h"
#include "platform/HeadlessGLContext.h"
#include "screens/ScreenFactories.h"
#include "screens/UiFormReplayEdit.h"
#include "screens/UiFormSkateparks.h"
#include "screens/UiManager.h"
#include "support/scenario/Scenario.h"
#include "ui/UiFont.h"
#include "world/WorldInfo.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

namespace
{

std::atomic<uint64_t> s_nAllocations{0};

}

void* operator new(size_t nBytes)
{
	s_nAllocations.fetch_add(1, std::memory_order_relaxed);
	if (void* p = std::malloc(nBytes ? nBytes : 1))
		return p;
	throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
	std::free(p);
}

void operator delete(void* p, size_t) noexcept
{
	std::free(p);
}

namespace
{

constexpr int32_t k_nRingFrames = 600;

bool MakeContext()
{
	static HeadlessGLContext s_context;
	static const bool s_bContext = s_context.Initialise() && Font::InitialiseFreeType();
	return s_bContext;
}

uint64_t Allocations()
{
	return s_nAllocations.load(std::memory_order_relaxed);
}

// The harness's game with a recorded ring and the game's UI manager.
struct ReplayScene
{
	bool Initialise()
	{
		if (!MakeContext() || !scenario.Start() || !Replay_InitialiseBuffers())
			return false;
		g_game.pReplay = &g_buffer;
		scenario.PlaceBoard(Scenario::Standing(), Scenario::Rolling(8.0f));
		Replay::Reset();
		for (int n = 0; n < 2000 && g_buffer.nFrames < k_nRingFrames; ++n)
			scenario.Frame({});
		if (g_buffer.nFrames != k_nRingFrames)
			return false;
		pFont = std::make_unique<UiFont>("LiberationSansRegular.ttf", 50, "font_00.png", Font::eFontTexture_LuminanceAlpha, "");
		if (!pFont->IsLoaded())
			return false;
		pFont->SetAtlasMargins(0, 0, 0, 71);
		g_localisationManager.SetFileName(LocalisationManager::eLanguageEnglish, "text/english.bin");
		g_localisationManager.SetLanguage(LocalisationManager::eLanguageEnglish);
		pManager = std::make_unique<UiManager>(640, 960, pFont.get());
		return true;
	}

	UiFormReplayEdit* OpenEditor()
	{
		g_eGameMode = eGameModeMenus;
		pManager->TransitionToForm(&FormFactory_ReplayEdit, nullptr, false);
		for (int n = 0; n < 20; ++n)
			scenario.Frame({});
		return g_ClassUiFormReplayEdit;
	}

	~ReplayScene()
	{
		pManager.reset();
		pFont.reset();
		scenario.Stop();
		g_game.pReplay = nullptr;
		Replay_FinaliseBuffers();
	}

	Scenario scenario;
	std::unique_ptr<UiFont> pFont;
	std::unique_ptr<UiManager> pManager;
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
	if (!scene.Initialise())
	{
		state.SkipWithError("no headless GL context, harness or resources (run from the build folder)");
		return;
	}
	UiFormReplayEdit* pEditor = scene.OpenEditor();
	if (!pEditor)
	{
		state.SkipWithError("the editor did not open");
		return;
	}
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
		const uint64_t nBefore = Allocations();
		g_game.Update(16);
		nAllocations += Allocations() - nBefore;
		++nFrames;
	}
	ReportAllocations(state, nAllocations, nFrames);
}
BENCHMARK(BM_ReplayEditorFrameAtSpeed4)->Unit(benchmark::kMicrosecond);

static void BM_ReplayEditorSliderMove(benchmark::State& state)
{
	ReplayScene scene;
	if (!scene.Initialise())
	{
		state.SkipWithError("no headless GL context, harness or resources (run from the build folder)");
		return;
	}
	UiFormReplayEdit* pEditor = scene.OpenEditor();
	if (!pEditor)
	{
		state.SkipWithError("the editor did not open");
		return;
	}
	uint64_t nAllocations = 0, nFrames = 0;
	float fValue = 0.1f;
	for (auto _ : state)
	{
		const uint64_t nBefore = Allocations();
		UiFormReplayEdit::OnMovePositionSlider(pEditor, fValue);
		nAllocations += Allocations() - nBefore;
		++nFrames;
		fValue = fValue > 0.9f ? 0.1f : fValue + 0.07f;
	}
	ReportAllocations(state, nAllocations, nFrames);
}
BENCHMARK(BM_ReplayEditorSliderMove)->Unit(benchmark::kMicrosecond);

static void BM_ParkListFrame(benchmark::State& state)
{
	if (!MakeContext())
	{
		state.SkipWithError("no headless GL context");
		return;
	}
	ReplayScene scene;
	if (!scene.Initialise())
	{
		state.SkipWithError("no harness or resources (run from the build folder)");
		return;
	}
	g_eCurrentWorld = 0;
	scene.pManager->TransitionToForm(&FormFactory_Skateparks, nullptr, false);
	for (int n = 0; n < 30; ++n)
		scene.pManager->Update(0.016f);
	uint64_t nAllocations = 0, nFrames = 0;
	for (auto _ : state)
	{
		const uint64_t nBefore = Allocations();
		scene.pManager->Update(0.016f);
		nAllocations += Allocations() - nBefore;
		++nFrames;
	}
	ReportAllocations(state, nAllocations, nFrames);
}
BENCHMARK(BM_ParkListFrame)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
