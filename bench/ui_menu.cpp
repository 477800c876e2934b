// A menu screen on the headless context (llvmpipe): a screen of 40 rows in a flick panel with a
// scroll bar, opening, dragged by a finger and flung, one Update and one RenderActiveForms per
// frame; and hit tests among 1,000 buttons. Baselines for the software renderer, not targets.
#include "bench/support/UiScene.h"
#include "media/MatrixStack.h"
#include "ui/PackedImageCoords.inc"
#include "ui/UiControlButton.h"
#include "ui/UiControlImage.h"
#include "ui/UiControlLabel.h"
#include "ui/UiControlPanel.h"
#include "ui/UiControlScrollBar.h"
#include "ui/UiForm.h"
#include "ui/UiManagerBase.h"
#include "ui/UiRenderer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace
{

// The game's manager serves its font slots; one font is all a menu needs here.
class BenchManager : public UiManagerBase
{
public:
	BenchManager(int nUiWidth, int nUiHeight, UiFont* pFontIn) : pFont(pFontIn)
	{
		UiRenderer::GetInstance().nUiWidth = nUiWidth;
		UiRenderer::GetInstance().nUiHeight = nUiHeight;
		pFader->fRate = k_fGameFaderRate;
	}
	UiFont* GetDefaultFont() override { return pFont; }
	int GetNumFonts() override { return 1; }
	UiFont* GetFont(int) override { return pFont; }
	void FlushFonts() override
	{
		pFont->End();
		pFont->bInBatch = 1;
	}
	UiFont* pFont;
};

constexpr int k_nRows = 40;
constexpr int k_nRowHeight = 90;

// Title, a fading flick panel of 40 rows (picture, caption, and a check box each) and its bar.
class MenuForm : public UiForm
{
public:
	explicit MenuForm(UiFormFactory* pFactory)
		: UiForm(pFactory), panel(0, 120, 640, 760),
		  bar(UiPoint(620, 120), g_packedImageCoords_VerticalSliderTick, UiPoint(-3, 16), UiPoint(-3, 760))
	{
		title.SetPosition(0, 20);
		title.SetSize(640, 90);
		title.text = L"OPTIONS";
		title.bCentred = 1;
		AddControl(title);
		panel.bFlickScroll = true;
		panel.bVerticalFade = true;
		for (int n = 0; n < k_nRows; ++n)
		{
			UiControlButton& row = rows[n];
			row.SetPosition(40, 10 + n * k_nRowHeight);
			row.SetBackgroundImage(g_packedImageCoords_tag);
			row.nWidth = 520;
			UiControlLabel::ConstructionProperties settings;
			settings.text = WString(L"Setting number ") + n;
			settings.fScaleX = settings.fScaleY = 0.7f;
			row.SetLabel(settings);
			checks[n].SetTexture(n % 2 ? g_packedImageCoords_checkboxOn : g_packedImageCoords_checkboxOff);
			checks[n].SetSizeFromTexture();
			checks[n].SetPosition(450, 0);
			row.AddControl(checks[n]);
			panel.AddControl(row);
			row.CreateElasticMoverToCurrentX(n % 2 ? 1024 : -1024, 0.25f);
		}
		AddControl(panel);
		bar.topCapOffset = UiPoint(0, 4);
		bar.topCap.SetTexture(g_packedImageCoords_VerticalSliderTop);
		bar.topCap.SetSizeFromTexture();
		bar.AddControl(bar.topCap);
		bar.bottomCapOffset = UiPoint(0, -4);
		bar.bottomCap.SetTexture(g_packedImageCoords_VerticalSliderBottom);
		bar.bottomCap.SetSizeFromTexture();
		bar.AddControl(bar.bottomCap);
		bar.SetAlpha(0.5f);
		bar.thumb.bStretch = true;
		bar.CreateElasticMoverToCurrentX(1024, 0.25f);
		panel.pfnScrollExtentsListener = UiControlScrollBar::OnScrollExtentsSetStub;
		panel.pScrollExtentsListener = &bar;
		panel.pfnScrollListener = UiControlScrollBar::OnScrollOffsetChangedStub;
		panel.pScrollListener = &bar;
		AddControl(bar);
		panel.SetScrollExtents(0, 0, 0, 20 + k_nRows * k_nRowHeight);
	}

	UiControlLabel title;
	UiControlPanel panel;
	UiControlScrollBar bar;
	UiControlButton rows[k_nRows];
	UiControlImage checks[k_nRows];
};

UiFormFactory s_menuFactory = {[]() -> UiForm* { return new MenuForm(&s_menuFactory); }};

}

// 120 frames a pass: the screen opens (17 frames), a finger drags the rows up and down, lets go with
// speed, and the panel flings until it stops.
static void BM_MenuOpenScrollFling(benchmark::State& state)
{
	BenchUiScene<BenchManager> scene;
	if (!scene.Initialise(state))
		return;
	// The game's UI font: a soft strip behind coloured text.
	scene.pFont->nOptions |= Font::k_nOptionBackground;
	// Warm the glyph atlas so that texts draw from the first timed frame.
	scene.pManager->TransitionToForm(&s_menuFactory, nullptr, false);
	for (int n = 0; n < 3; ++n)
		scene.Frame();

	UiRenderer& renderer = UiRenderer::GetInstance();
	uint64_t nFrames = 0, nDrawCalls = 0, nQuads = 0;
	for (auto _ : state)
	{
		state.PauseTiming();
		scene.Open(&s_menuFactory);
		glFinish();
		const uint32_t nCallsBefore = renderer.nDrawCalls, nQuadsBefore = renderer.nQuadsDrawn;
		state.ResumeTiming();

		for (int nFrame = 0; nFrame < 120; ++nFrame)
		{
			if (nFrame == 20)
				scene.pManager->OnMousePressed(320, 700);
			else if (nFrame > 20 && nFrame < 60)
				scene.pManager->OnMouseMoved(320, 700 - (nFrame - 20) * 12);
			else if (nFrame == 60)
				scene.pManager->OnMouseReleased(320, 700 - 40 * 12);
			scene.Frame();
		}

		state.PauseTiming();
		glFinish();
		nDrawCalls += renderer.nDrawCalls - nCallsBefore;
		nQuads += renderer.nQuadsDrawn - nQuadsBefore;
		nFrames += 120;
		state.ResumeTiming();
	}
	state.SetItemsProcessed(int64_t(nFrames));
	state.counters["draw_calls_per_frame"] = nFrames ? double(nDrawCalls) / double(nFrames) : 0.0;
	state.counters["quads_per_batch"] = nDrawCalls ? double(nQuads) / double(nDrawCalls) : 0.0;
	// Seconds of Update + RenderActiveForms per frame.
	state.counters["frame_time"] = benchmark::Counter(double(nFrames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MenuOpenScrollFling)->Unit(benchmark::kMillisecond);

// A screen of 1,000 buttons in 40 rows of 25; one hit test per point of a sweep.
static void BM_HitTestThousandControls(benchmark::State& state)
{
	UiControl screen;
	screen.SetSize(640, 960);
	std::unique_ptr<UiControl[]> pRows(new UiControl[40]);
	std::unique_ptr<UiControlButton[]> pButtons(new UiControlButton[1000]);
	for (int nRow = 0; nRow < 40; ++nRow)
	{
		pRows[nRow].SetPosition(0, nRow * 24);
		pRows[nRow].SetSize(640, 24);
		screen.AddControl(pRows[nRow]);
		for (int nColumn = 0; nColumn < 25; ++nColumn)
		{
			UiControlButton& button = pButtons[nRow * 25 + nColumn];
			button.SetPosition(nColumn * 25 + 2, 2);
			button.SetSize(22, 20);
			pRows[nRow].AddControl(button);
		}
	}
	uint32_t nSeed = 12345;
	int64_t nHits = 0;
	for (auto _ : state)
	{
		nSeed = nSeed * 1664525u + 1013904223u;
		const UiPoint point(int(nSeed % 640), int((nSeed >> 10) % 960));
		UiControl::UiCollision record = {INT32_MIN, UiControl::k_nHitSlop, nullptr};
		screen.FindCollision(point, record);
		nHits += record.pControl != nullptr;
		benchmark::DoNotOptimize(record.pControl);
	}
	state.counters["hit_share"] = double(nHits) / double(state.iterations());
}
BENCHMARK(BM_HitTestThousandControls);

BENCHMARK_MAIN();
