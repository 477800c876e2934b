// The park's marker overlay with its 20 markers in view: one fixed step (Update), the ground squares
// (one draw) and the floating labels (one label draw per marker), each timed alone on the CPU with
// its draw count, and the three together as a frame runs them. Target: all three together well
// under 1 ms a frame; none allocates.
#include "bench/BenchSupport.h"
#include "bench/support/BenchTarget.h"
#include "bench/support/CountingAllocator.h"

#include "game/camera/Camera.h"
#include "game/park/WorldOverlay.h"
#include "media/Font.h"
#include "media/MatrixStack.h"
#include "ui/PackedImageCoords.h"
#include "ui/PackedImageCoords.inc"
#include "ui/UiFont.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <memory>

namespace
{

// The overlay filled with 20 markers ahead of a camera, and the UI font for their labels.
struct OverlayScene
{
	bool Initialise(benchmark::State& state)
	{
		if (!BenchSupport_GLContext(state) || !folders.Initialise(state))
			return false;
		Font::InitialiseFreeType();
		pFont = std::make_unique<UiFont>("LiberationSansRegular.ttf", 50, "font_00.png", Font::eFontTexture_LuminanceAlpha, "");
		pFont->SetAtlasMargins(0, 0, 0, 71);
		g_pUiFont = pFont.get();
		pOverlay = std::make_unique<WorldOverlay>();
		if (pOverlay->iconTexture.nId == Texture::k_nNoTexture)
		{
			state.SkipWithError("run from the build folder: res/hud.png is missing");
			return false;
		}
		camera.transform.m33Rotation = VL::Mat33(VL::Vec3(0.0f, 0.0f, 1.0f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(-1.0f, 0.0f, 0.0f));
		camera.transform.v3Translation = VL::Vec3(0.0f, 2.0f, 0.0f);
		g_pCamera = &camera;
		for (int i = 0; i < WorldOverlay::k_nMaxMarkers; ++i)
		{
			WString text;
			text = L"Mission:Kick Flip";
			pOverlay->AddElement(VL::Vec3(6.0f + float(i), 0.0f, float(i % 5) - 2.0f), 0.3f * float(i), text,
				WorldOverlay::eElementMission, nullptr, g_packedImageCoords_tag);
		}
		pOverlay->bShown = 1;
		pOverlay->fFade = 1.0f;
		// A first frame puts the labels' glyphs into the atlas.
		pOverlay->RenderFloatingTextOverlay();
		pFont->UpdateCache();
		return true;
	}

	~OverlayScene()
	{
		g_pCamera = nullptr;
		pOverlay.reset();
		g_pUiFont = nullptr;
		pFont.reset();
	}

	BenchFolders folders;
	std::unique_ptr<UiFont> pFont;
	std::unique_ptr<WorldOverlay> pOverlay;
	Camera camera;
};

void ReportDraws(benchmark::State& state)
{
	state.counters["draws"] = benchmark::Counter(double(WorldOverlay::s_nDrawCalls) / double(state.iterations()));
	WorldOverlay::s_nDrawCalls = 0;
}

void ReportAllocations(benchmark::State& state, uint64_t nBefore)
{
	state.counters["allocs_per_call"] =
		state.iterations() ? double(CountingAllocator_Count() - nBefore) / double(state.iterations()) : 0.0;
}

} // namespace

static void BM_OverlayUpdate(benchmark::State& state)
{
	OverlayScene scene;
	if (!scene.Initialise(state))
		return;
	scene.pOverlay->pLitMarker = scene.pOverlay->pUsedList;
	const uint64_t nBefore = CountingAllocator_Count();
	for (auto _ : state)
	{
		scene.pOverlay->Update(0.016f);
		benchmark::DoNotOptimize(scene.pOverlay->fBrightestLevel);
	}
	ReportAllocations(state, nBefore);
}
BENCHMARK(BM_OverlayUpdate);

static void BM_OverlayGround(benchmark::State& state)
{
	OverlayScene scene;
	if (!scene.Initialise(state))
		return;
	WorldOverlay::s_nDrawCalls = 0;
	const uint64_t nBefore = CountingAllocator_Count();
	for (auto _ : state)
		scene.pOverlay->RenderGroundOverlay();
	glFinish();
	ReportAllocations(state, nBefore);
	ReportDraws(state);
}
BENCHMARK(BM_OverlayGround);

static void BM_OverlayLabels(benchmark::State& state)
{
	OverlayScene scene;
	if (!scene.Initialise(state))
		return;
	WorldOverlay::s_nDrawCalls = 0;
	const uint64_t nBefore = CountingAllocator_Count();
	for (auto _ : state)
		scene.pOverlay->RenderFloatingTextOverlay();
	glFinish();
	ReportAllocations(state, nBefore);
	ReportDraws(state);
}
BENCHMARK(BM_OverlayLabels);

// The step and both draws, as one frame of play runs them.
static void BM_OverlayFrame(benchmark::State& state)
{
	OverlayScene scene;
	if (!scene.Initialise(state))
		return;
	scene.pOverlay->pLitMarker = scene.pOverlay->pUsedList;
	WorldOverlay::s_nDrawCalls = 0;
	const uint64_t nBefore = CountingAllocator_Count();
	for (auto _ : state)
	{
		scene.pOverlay->Update(0.016f);
		scene.pOverlay->RenderGroundOverlay();
		scene.pOverlay->RenderFloatingTextOverlay();
	}
	glFinish();
	ReportAllocations(state, nBefore);
	ReportDraws(state);
}
BENCHMARK(BM_OverlayFrame);

// Each row with a stated target says whether it met it.
int main(int argc, char** argv)
{
	return BenchTargets_Main(argc, argv, {{"BM_OverlayFrame", 1000.0}},
		{{"BM_OverlayUpdate", "allocs_per_call", BenchRelation::Exactly, 0.0},
		{"BM_OverlayGround", "allocs_per_call", BenchRelation::Exactly, 0.0},
		{"BM_OverlayGround", "draws", BenchRelation::Exactly, 1.0},
		{"BM_OverlayLabels", "allocs_per_call", BenchRelation::Exactly, 0.0},
		{"BM_OverlayLabels", "draws", BenchRelation::Exactly, double(WorldOverlay::k_nMaxMarkers)},
		{"BM_OverlayFrame", "allocs_per_call", BenchRelation::Exactly, 0.0}});
}
