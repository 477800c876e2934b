// The game's options screen on the headless context (llvmpipe): 5 slider rows and 17 text and
// toggle rows in the scrolling panel, opened, dragged, flung, and one slider dragged; one
// UiManagerBase::Update and one RenderActiveForms per frame. Besides the time it counts the draw
// calls, the quads per batch and the heap allocations of each kind of frame; the targets are no
// allocation in idle and slider-drag frames, and the text field's overlay in at most 2 draw calls.
// The game's main menu and its trick book (388 labels) are run the same way, opened, idle and
// flung: the trick book's quads per frame must stay bounded by the rows its panel shows, and an
// open, idle screen allocates nothing.
#include "bench/support/BenchTarget.h"
#include "bench/BenchSupport.h"
#include "bench/support/CountingAllocator.h"
#include "bench/support/UiScene.h"
#include "game/frame/Game.h"
#include "game/progress/Stats.h"
#include "media/LocalisationManager.h"
#include "screens/ScreenFactories.h"
#include "screens/UiFormZembra.h"
#include "screens/UiManager.h"
#include "ui/Keyboard.h"
#include "ui/TextField.h"
#include "ui/UiControlPanel.h"
#include "ui/UiRenderer.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{

// The options screen unless another is named.
struct OptionsScene : BenchUiScene<UiManager>
{
	void Open(UiFormFactory* pFactory = &FormFactory_Options)
	{
		BenchUiScene<UiManager>::Open(pFactory);
	}
};

// Frames of one pass: opening, idle, a drag of the rows with a fling, idle, and a slider drag.
enum Phase
{
	ePhase_Open,
	ePhase_Idle,
	ePhase_Scroll,
	ePhase_Slider,
	ePhase_Count,
};

Phase PhaseOf(int nFrame)
{
	if (nFrame < 20)
		return ePhase_Open;
	if (nFrame < 40)
		return ePhase_Idle;
	if (nFrame < 120)
		return ePhase_Scroll;
	if (nFrame < 140)
		return ePhase_Idle;
	return ePhase_Slider;
}

constexpr int k_nFramesPerPass = 180;

void Touch(UiManager& manager, int nFrame)
{
	// The first slider row's thumb (the swipe power at 1.5, halfway): panel top 155 + row 15 + 36 +
	// 47 + 8, at x 30 + 22 + 225 + 16. Its drag changes a value and swaps no text.
	if (nFrame == 40)
		manager.OnMousePressed(600, 700);
	else if (nFrame > 40 && nFrame < 70)
		manager.OnMouseMoved(600, 700 - (nFrame - 40) * 12);
	else if (nFrame == 70)
		manager.OnMouseReleased(600, 700 - 30 * 12);
	else if (nFrame == 140)
	{
		manager.pFlickTarget = nullptr;
		static_cast<UiFormZembra*>(manager.GetTopForm())->pPanel->fScrollY = 0.0f;
		manager.OnMousePressed(293, 261);
	}
	else if (nFrame > 140 && nFrame < 179)
		manager.OnMouseMoved(293 + (nFrame - 140) * 4, 261);
	else if (nFrame == 179)
		manager.OnMouseReleased(293, 261);
}

}

static void BM_OptionsScreen(benchmark::State& state)
{
	// The screen writes the options file as it goes: into a folder of the benchmark's own.
	BenchFolders folders;
	if (!folders.Initialise(state))
		return;
	OptionsScene scene;
	if (!scene.Initialise(state))
		return;
	g_localisationManager.SetFileName(LocalisationManager::eLanguageEnglish, "text/english.bin");
	g_localisationManager.SetLanguage(LocalisationManager::eLanguageEnglish);
	g_game.fSwipePower = 1.5f;
	g_game.fHudTransparency = 1.0f;
	g_stats.nStarCredits = 250;
	scene.Open();
	for (int n = 0; n < 20; ++n)
		scene.Frame();

	UiRenderer& renderer = UiRenderer::GetInstance();
	uint64_t nFrames = 0, nDrawCalls = 0, nQuads = 0;
	uint64_t anAllocations[ePhase_Count] = {}, anPhaseFrames[ePhase_Count] = {};
	for (auto _ : state)
	{
		state.PauseTiming();
		scene.Open();
		glFinish();
		const uint32_t nCallsBefore = renderer.nDrawCalls, nQuadsBefore = renderer.nQuadsDrawn;
		state.ResumeTiming();

		for (int nFrame = 0; nFrame < k_nFramesPerPass; ++nFrame)
		{
			const uint64_t nBefore = CountingAllocator_Count();
			Touch(*scene.pManager, nFrame);
			scene.Frame();
			const Phase ePhase = PhaseOf(nFrame);
			anAllocations[ePhase] += CountingAllocator_Count() - nBefore;
			++anPhaseFrames[ePhase];
		}

		state.PauseTiming();
		glFinish();
		nDrawCalls += renderer.nDrawCalls - nCallsBefore;
		nQuads += renderer.nQuadsDrawn - nQuadsBefore;
		nFrames += k_nFramesPerPass;
		state.ResumeTiming();
	}
	state.SetItemsProcessed(int64_t(nFrames));
	state.counters["draw_calls_per_frame"] = nFrames ? double(nDrawCalls) / double(nFrames) : 0.0;
	state.counters["quads_per_batch"] = nDrawCalls ? double(nQuads) / double(nDrawCalls) : 0.0;
	state.counters["frame_time"] = benchmark::Counter(double(nFrames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
	const char* const k_aszNames[ePhase_Count] = {"allocs_open", "allocs_idle", "allocs_scroll", "allocs_slider_drag"};
	for (int n = 0; n < ePhase_Count; ++n)
		state.counters[k_aszNames[n]] = anPhaseFrames[n] ? double(anAllocations[n]) / double(anPhaseFrames[n]) : 0.0;
}
BENCHMARK(BM_OptionsScreen)->Unit(benchmark::kMillisecond);

// The text field drawn over the finished picture, with text, while editing.
static void BM_TextFieldOverlay(benchmark::State& state)
{
	OptionsScene scene;
	if (!scene.Initialise(state))
		return;
	Keyboard_SetViewSize(320.0f, 480.0f);
	Keyboard_Start();
	g_textBox.text = U"skater_42";
	g_textBox.bEditing = true;
	Keyboard_DrawTextbox();
	scene.pFont->UpdateCache();
	const uint32_t nBefore = g_textBox.nDrawCalls;
	uint64_t nDraws = 0;
	for (auto _ : state)
	{
		Keyboard_DrawTextbox();
		++nDraws;
	}
	glFinish();
	state.counters["draw_calls_per_overlay"] = nDraws ? double(g_textBox.nDrawCalls - nBefore) / double(nDraws) : 0.0;
	g_textBox.bEditing = false;
	Keyboard_RemoveTextbox();
}
BENCHMARK(BM_TextFieldOverlay);

namespace
{

// Frames of one pass over a game screen: opening, idle, a drag up with a fling, and idle again.
enum MenuPhase
{
	eMenuPhase_Open,
	eMenuPhase_Idle,
	eMenuPhase_Fling,
	eMenuPhase_Count,
};

constexpr int k_nMenuFramesPerPass = 120;

MenuPhase MenuPhaseOf(int nFrame)
{
	if (nFrame < 20)
		return eMenuPhase_Open;
	if (nFrame < 40 || nFrame >= 100)
		return eMenuPhase_Idle;
	return eMenuPhase_Fling;
}

// A finger on the rows drags them up for 10 frames and lets go.
void MenuTouch(UiManager& manager, int nFrame)
{
	if (nFrame == 40)
		manager.OnMousePressed(320, 800);
	else if (nFrame > 40 && nFrame < 50)
		manager.OnMouseMoved(320, 800 - (nFrame - 40) * 40);
	else if (nFrame == 50)
		manager.OnMouseReleased(320, 400);
}

void RunGameScreen(benchmark::State& state, UiFormFactory* pFactory)
{
	OptionsScene scene;
	if (!scene.Initialise(state))
		return;
	g_localisationManager.SetFileName(LocalisationManager::eLanguageEnglish, "text/english.bin");
	g_localisationManager.SetLanguage(LocalisationManager::eLanguageEnglish);
	g_stats.nStarCredits = 250;
	scene.Open(pFactory);
	for (int n = 0; n < 20; ++n)
		scene.Frame();

	UiRenderer& renderer = UiRenderer::GetInstance();
	uint64_t anFrames[eMenuPhase_Count] = {}, anDrawCalls[eMenuPhase_Count] = {}, anQuads[eMenuPhase_Count] = {};
	uint64_t anAllocations[eMenuPhase_Count] = {};
	for (auto _ : state)
	{
		state.PauseTiming();
		scene.Open(pFactory);
		glFinish();
		state.ResumeTiming();

		for (int nFrame = 0; nFrame < k_nMenuFramesPerPass; ++nFrame)
		{
			const MenuPhase ePhase = MenuPhaseOf(nFrame);
			const uint64_t nBefore = CountingAllocator_Count();
			const uint32_t nCallsBefore = renderer.nDrawCalls, nQuadsBefore = renderer.nQuadsDrawn;
			MenuTouch(*scene.pManager, nFrame);
			scene.Frame();
			anAllocations[ePhase] += CountingAllocator_Count() - nBefore;
			anDrawCalls[ePhase] += renderer.nDrawCalls - nCallsBefore;
			anQuads[ePhase] += renderer.nQuadsDrawn - nQuadsBefore;
			++anFrames[ePhase];
		}

		state.PauseTiming();
		glFinish();
		state.ResumeTiming();
	}
	uint64_t nFrames = 0;
	for (uint64_t n : anFrames)
		nFrames += n;
	state.SetItemsProcessed(int64_t(nFrames));
	state.counters["frame_time"] = benchmark::Counter(double(nFrames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
	const char* const k_aszPhases[eMenuPhase_Count] = {"open", "idle", "fling"};
	for (int n = 0; n < eMenuPhase_Count; ++n)
	{
		const double fFrames = anFrames[n] ? double(anFrames[n]) : 1.0;
		const std::string sPhase = k_aszPhases[n];
		state.counters["draw_calls_" + sPhase] = double(anDrawCalls[n]) / fFrames;
		state.counters["quads_" + sPhase] = double(anQuads[n]) / fFrames;
		state.counters["allocs_" + sPhase] = double(anAllocations[n]) / fFrames;
	}
}

}

static void BM_MainMenu(benchmark::State& state)
{
	RunGameScreen(state, &FormFactory_Main);
}
BENCHMARK(BM_MainMenu)->Unit(benchmark::kMillisecond);

static void BM_TrickBook(benchmark::State& state)
{
	RunGameScreen(state, &FormFactory_TrickBook);
}
BENCHMARK(BM_TrickBook)->Unit(benchmark::kMillisecond);

// Each row with a stated target says whether it met it.
int main(int argc, char** argv)
{
	return BenchTargets_Main(argc, argv,
		{},
		{{"BM_OptionsScreen", "allocs_idle", BenchRelation::Exactly, 0.0},
		{"BM_OptionsScreen", "allocs_slider_drag", BenchRelation::Exactly, 0.0},
		{"BM_TextFieldOverlay", "draw_calls_per_overlay", BenchRelation::AtMost, 2.0},
		{"BM_MainMenu", "allocs_idle", BenchRelation::Exactly, 0.0},
		{"BM_TrickBook", "allocs_idle", BenchRelation::Exactly, 0.0}});
}
