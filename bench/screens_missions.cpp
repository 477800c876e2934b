// The missions list of the first park (78 rows) on the headless context (llvmpipe), through a tab
// change from All to New and back: 16 frames each, one UiManagerBase::Update and one
// RenderActiveForms per frame. Besides the time per frame it counts the draw calls and the heap
// allocations of the transition frames; the target is none at all: rows are moved in and out of the
// panel, never rebuilt.
#include "game/Game.h"
#include "game/Stats.h"
#include "media/FrameBufferObject.h"
#include "media/LocalisationManager.h"
#include "media/Texture.h"
#include "platform/HeadlessGLContext.h"
#include "screens/ScreenFactories.h"
#include "screens/UiFormMissions.h"
#include "screens/UiManager.h"
#include "ui/UiFont.h"
#include "ui/UiRenderer.h"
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

constexpr int k_nTransitionFrames = 16;

bool MakeContext()
{
	static HeadlessGLContext s_context;
	static const bool s_bContext = s_context.Initialise() && Font::InitialiseFreeType();
	return s_bContext;
}

struct MissionsScene
{
	bool Initialise()
	{
		if (!MakeContext() || !target.Initialise(640, 960, false, false, false, false, false, 2, false))
			return false;
		pFont = std::make_unique<UiFont>("LiberationSansRegular.ttf", 50, "font_00.png", Font::eFontTexture_LuminanceAlpha, "");
		if (!pFont->IsLoaded())
			return false;
		pFont->SetAtlasMargins(0, 0, 0, 71);
		pManager = std::make_unique<UiManager>(640, 960, pFont.get());
		Texture::Properties properties;
		atlas.Load("hud.png", properties);
		return atlas.nWidth == 256;
	}

	void Frame()
	{
		UiRenderer::GetInstance().pCurrentTexture = &atlas;
		pManager->Update(0.016f);
		pManager->RenderActiveForms();
		pManager->FlushFonts();
		pFont->UpdateCache();
	}

	FrameBufferObject target;
	std::unique_ptr<UiFont> pFont;
	std::unique_ptr<UiManager> pManager;
	Texture atlas;
};

}   // namespace

static void BM_MissionsTabChange(benchmark::State& state)
{
	MissionsScene scene;
	if (!scene.Initialise())
	{
		state.SkipWithError("no headless GL context or missing resources (run from the build folder)");
		return;
	}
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

		const uint64_t nBefore = s_nAllocations.load(std::memory_order_relaxed);
		if (bToNew)
			UiFormMissions::OnSetStateNew(&pList->newButton);
		else
			UiFormMissions::OnSetStateAll(&pList->allButton);
		bToNew = !bToNew;
		for (int n = 0; n < k_nTransitionFrames; ++n)
			scene.Frame();
		nAllocations += s_nAllocations.load(std::memory_order_relaxed) - nBefore;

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

BENCHMARK_MAIN();
