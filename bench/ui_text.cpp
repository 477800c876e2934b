// UI text on the headless context (llvmpipe): a frame of 200 strings drawn from a warm glyph cache,
// 500 new CJK glyphs rasterised by one cache update, and one update that finds the atlas full and
// starts it over. Baselines for the software renderer, not targets.
#include "bench/support/UiScene.h"
#include "media/FrameBufferObject.h"
#include "media/MatrixStack.h"
#include "ui/UiFont.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{

std::unique_ptr<UiFont> MakeCjkFont()
{
	auto pFont = std::make_unique<UiFont>("LiberationSansRegular.ttf", 50, "font_01.png", Font::eFontTexture_LuminanceAlpha, "");
	pFont->pFallback = new UiFont("DroidSansFallback.ttf", 50, "font_01.png", Font::eFontTexture_LuminanceAlpha, "");
	pFont->SetAtlasMargins(0, 0, 0, 142);
	pFont->bLineBreak = 1;
	return pFont;
}

// count ideographs from the start of the CJK block onwards.
std::wstring Ideographs(unsigned int nFirst, int nCount)
{
	std::wstring sText;
	for (int n = 0; n < nCount; ++n)
		sText += wchar_t(nFirst + unsigned(n));
	return sText;
}

}

static void BM_TwoHundredStringsWarm(benchmark::State& state)
{
	FrameBufferObject target;
	if (!BenchSupport_FontContext(state))
		return;
	if (!target.Initialise(640, 960, false, false, false, false, false, 2, false))
	{
		state.SkipWithError("no render target");
		return;
	}
	UiFont font("LiberationSansRegular.ttf", 50, "font_00.png", Font::eFontTexture_LuminanceAlpha, "");
	if (!font.IsLoaded())
	{
		state.SkipWithError("LiberationSansRegular.ttf not found among the resources");
		return;
	}
	font.SetAtlasMargins(0, 0, 0, 71);
	font.nOptions |= Font::k_nOptionBackground;
	font.fScaleX = font.fScaleY = 0.5f;
	MatrixStack_Reset();
	MatrixStack_MatrixMode(k_nMatrixModeProjection);
	MatrixStack_Orthof(0.0f, 640.0f, 960.0f, 0.0f, -1.0f, 1.0f);
	MatrixStack_MatrixMode(k_nMatrixModeModelView);

	std::vector<std::wstring> texts;
	for (int n = 0; n < 200; ++n)
		texts.push_back(L"Kickflip to manual " + std::to_wstring(n * 137) + L" points");
	for (const std::wstring& sText : texts)
		font.DrawString(UiPoint(0, 0), sText.c_str(), 0xFFFFFFFFu, nullptr, -1, 0);
	font.UpdateCache();
	font.End();

	for (auto _ : state)
	{
		for (int n = 0; n < 200; ++n)
			font.DrawString(UiPoint(10 + (n % 2) * 320, 12 + (n / 2) * 9), texts[size_t(n)].c_str(), 0xFFFFFFFFu, nullptr, 300, 0);
		font.End();
		font.UpdateCache();
		glFinish();
	}
	state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_TwoHundredStringsWarm)->Unit(benchmark::kMillisecond);

static void BM_FiveHundredNewCjkGlyphs(benchmark::State& state)
{
	if (!BenchSupport_FontContext(state))
		return;
	const std::wstring sText = Ideographs(0x4E00, 500);
	for (auto _ : state)
	{
		state.PauseTiming();
		auto pFont = MakeCjkFont();
		if (!pFont->pFallback || !pFont->pFallback->IsLoaded())
		{
			state.SkipWithError("DroidSansFallback.ttf not found among the resources");
			return;
		}
		state.ResumeTiming();
		pFont->DrawString(UiPoint(0, 0), sText.c_str(), 0xFFFFFFFFu, nullptr, -1, 0);
		pFont->UpdateCache();
		glFinish();
		state.PauseTiming();
		pFont.reset();
		state.ResumeTiming();
	}
	state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_FiveHundredNewCjkGlyphs)->Unit(benchmark::kMillisecond);

// Draws generation after generation of 100 new ideographs into the CJK face, stopping after
// nGenerations or at the first update that forgot glyphs (a refill); returns the generations drawn.
static int FillAtlas(UiFont& cjk, int nGenerations, unsigned int* pnNext)
{
	for (int n = 0; n < nGenerations; ++n)
	{
		const std::wstring sText = Ideographs(*pnNext, 100);
		*pnNext += 100;
		cjk.DrawString(UiPoint(0, 0), sText.c_str(), 0xFFFFFFFFu, nullptr, -1, 0);
		cjk.nBatchVertices = 0;
		const int nBefore = cjk.CountGlyphs();
		cjk.UpdateCache();
		if (cjk.CountGlyphs() < nBefore)
			return n + 1;
	}
	return nGenerations;
}

static void BM_FullAtlasRefill(benchmark::State& state)
{
	if (!BenchSupport_FontContext(state))
		return;
	// How many generations fit before the atlas is full: the next one refills it.
	static const int s_nFitting = [] {
		auto pFont = MakeCjkFont();
		unsigned int nNext = 0x4E00;
		return pFont->pFallback && pFont->pFallback->IsLoaded() ? FillAtlas(*pFont->pFallback, 50, &nNext) - 1 : -1;
	}();
	if (s_nFitting < 1)
	{
		state.SkipWithError("DroidSansFallback.ttf not found among the resources, or the atlas never fills");
		return;
	}
	for (auto _ : state)
	{
		state.PauseTiming();
		auto pFont = MakeCjkFont();
		unsigned int nNext = 0x4E00;
		FillAtlas(*pFont->pFallback, s_nFitting, &nNext);
		const std::wstring sMore = Ideographs(nNext, 100);
		pFont->pFallback->DrawString(UiPoint(0, 0), sMore.c_str(), 0xFFFFFFFFu, nullptr, -1, 0);
		state.ResumeTiming();
		pFont->pFallback->UpdateCache();
		glFinish();
		state.PauseTiming();
		pFont.reset();
		state.ResumeTiming();
	}
	state.counters["generations_before_refill"] = double(s_nFitting);
}
BENCHMARK(BM_FullAtlasRefill)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
