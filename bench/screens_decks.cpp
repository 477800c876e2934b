// The branded-deck picker with 40 rows on the headless context (llvmpipe), flung from top to bottom
// and back: one UiManagerBase::Update, one picture-cache frame step and one RenderActiveForms per
// frame. A fling moves more than 40 units a frame, so those frames ask for no picture; at rest the
// rows in view ask, and the cache decodes one a frame. Reported: the flung frames' time and heap
// allocations (the target is none), and how many settling frames decoded a picture and their time.
#include "bench/support/BenchTarget.h"
#include "BenchSupport.h"
#include "bench/support/CountingAllocator.h"
#include "bench/support/JpegFile.h"

#include "game/frame/Game.h"
#include "game/progress/Stats.h"
#include "media/File.h"
#include "media/FrameBufferObject.h"
#include "media/LocalisationManager.h"
#include "media/Texture.h"
#include "media/TextureCache.h"
#include "online/DeckCatalogue.h"
#include "online/StoreItems.h"
#include "screens/ScreenFactories.h"
#include "screens/UiFormPurchaseDecks.h"
#include "screens/UiManager.h"
#include "ui/UiControlPanel.h"
#include "ui/UiFont.h"
#include "ui/UiRenderer.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr int k_nRows = 40;
constexpr int k_nSheets = 8;
constexpr float k_fFlingPerFrame = 90.0f;

bool WriteSheet(const std::string& sPath, int nBands)
{
	const int w = 512, h = 162 * nBands;
	std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
	for (size_t n = 0; n < rgb.size(); ++n)
		rgb[n] = static_cast<unsigned char>(n * 7 / 3);
	return BenchSupport_WriteJpeg(sPath, rgb, w, h);
}

bool WriteCatalogue()
{
	std::string sText = "{\"catalogue\":\"Bench\",\"decks\":[";
	for (int n = 0; n < k_nRows; ++n)
	{
		const std::string sId = std::to_string(10000 + n);
		const std::string sSheet = "sheet" + std::to_string(n % k_nSheets);
		sText += (n ? "," : "") + std::string("{\"itemName\":\"Deck ") + sId + "\",\"itemDescription\":\"D\",\"itemBrand\":\"Brand"
			+ std::to_string(n % 5) + "\",\"itemFile\":\"deck" + sId + "\",\"itemIdentifier\":\"zembra_brand_deck_" + sId
			+ "\",\"itemDownload\":\"zembra-brand-decks/decks/deck" + sId + "\",\"itemThumbnailDownload\":\"zembra-brand-decks/thumbs/"
			+ sSheet + "\",\"itemThumbnail\":\"" + sSheet + "\",\"itemCost\":100,\"itemThumbnailNumber\":"
			+ std::to_string(n / k_nSheets) + ",\"packIdentifier\":\"none\"}";
	}
	sText += "]}";
	File file;
	if (!file.Load(k_szDeckCatalogueLocal, File::eModeWrite, File::eLocationDocuments))
		return false;
	file.bScramble = true;
	file.bCheckSum = true;
	file.Write(sText.data(), static_cast<int>(sText.size()));
	file.WriteCheckSum();
	return file.Close();
}

struct DecksScene
{
	bool Initialise(benchmark::State& state)
	{
		if (!BenchSupport_GLContext(state) || !folders.Initialise(state) || !Font::InitialiseFreeType())
			return false;
		if (!target.Initialise(640, 960, false, false, false, false, false, 2, false))
			return false;
		pFont = std::make_unique<UiFont>("LiberationSansRegular.ttf", 50, "font_00.png", Font::eFontTexture_LuminanceAlpha, "");
		if (!pFont->IsLoaded())
			return false;
		pFont->SetAtlasMargins(0, 0, 0, 71);
		pManager = std::make_unique<UiManager>(640, 960, pFont.get());
		Texture::Properties properties;
		atlas.Load("hud.png", properties);
		g_localisationManager.SetFileName(LocalisationManager::eLanguageEnglish, "text/english.bin");
		g_localisationManager.SetLanguage(LocalisationManager::eLanguageEnglish);
		g_stats.Initialise();

		const std::string sDocuments = folders.sRoot + "/documents/";
		for (int n = 0; n < k_nSheets; ++n)
			if (!WriteSheet(sDocuments + "sheet" + std::to_string(n) + ".jpg", k_nRows / k_nSheets))
				return false;
		if (!WriteCatalogue())
			return false;
		g_nStoreItemCount = 0;
		OnCatalogDownloaded(k_szDeckCatalogueLocal, false, nullptr);
		if (g_nStoreItemCount != k_nRows || !cache.Initialise(512, 1024))
			return false;
		g_game.pTextureCache = &cache;

		pManager->TransitionToForm(&FormFactory_PurchaseDeck, nullptr, false);
		for (int n = 0; n < 40; ++n)
			Frame();
		pPicker = dynamic_cast<UiFormPurchaseDecks*>(pManager->GetTopForm());
		return pPicker != nullptr && static_cast<int>(pPicker->rows.size()) == k_nRows;
	}

	~DecksScene()
	{
		pManager.reset();
		g_game.pTextureCache = nullptr;
		g_nStoreItemCount = 0;
	}

	void Frame()
	{
		UiRenderer::GetInstance().pCurrentTexture = &atlas;
		pManager->Update(0.016f);
		cache.FrameStep();
		pManager->RenderActiveForms();
		pManager->FlushFonts();
		pFont->UpdateCache();
	}

	// How many cache entries have gone in so far: each one is one decoded picture.
	int Uploads() const
	{
		int n = 0;
		for (int k = 0; k < cache.nEntryCount; ++k)
			n += cache.entries[k].bReady ? 1 : 0;
		return n;
	}

	BenchFolders folders;
	FrameBufferObject target;
	std::unique_ptr<UiFont> pFont;
	std::unique_ptr<UiManager> pManager;
	Texture atlas;
	TextureCache cache;
	UiFormPurchaseDecks* pPicker = nullptr;
};

}

static void BM_DeckPickerFlung(benchmark::State& state)
{
	DecksScene scene;
	if (!scene.Initialise(state))
	{
		state.SkipWithError("the picker did not open (run from the build folder)");
		return;
	}
	UiControlPanel& panel = *scene.pPicker->pPanel;
	const float fBottom = static_cast<float>(panel.scrollMaximumOffset.y);
	float fDirection = 1.0f;
	uint64_t nFrames = 0, nAllocations = 0;
	for (auto _ : state)
	{
		state.PauseTiming();
		if ((fDirection > 0.0f && panel.fScrollY >= fBottom) || (fDirection < 0.0f && panel.fScrollY <= 0.0f))
			fDirection = -fDirection;
		glFinish();
		state.ResumeTiming();

		const uint64_t nBefore = CountingAllocator_Count();
		panel.Scroll(0.0f, fDirection * k_fFlingPerFrame, nullptr, nullptr);
		scene.Frame();
		nAllocations += CountingAllocator_Count() - nBefore;
		++nFrames;

		state.PauseTiming();
		glFinish();
		state.ResumeTiming();
	}
	state.SetItemsProcessed(static_cast<int64_t>(nFrames));
	state.counters["allocs_per_flung_frame"] = nFrames ? double(nAllocations) / double(nFrames) : 0.0;
}
BENCHMARK(BM_DeckPickerFlung)->Unit(benchmark::kMillisecond);

// After each fling the list comes to rest at the next screenful: its pictures are asked for and go
// in one a frame. The time per frame of the frames that decoded, and of those that did not.
static void BM_DeckPickerSettling(benchmark::State& state)
{
	DecksScene scene;
	if (!scene.Initialise(state))
	{
		state.SkipWithError("the picker did not open (run from the build folder)");
		return;
	}
	UiControlPanel& panel = *scene.pPicker->pPanel;
	const float fBottom = static_cast<float>(panel.scrollMaximumOffset.y);
	float fOffset = 0.0f;
	uint64_t nDecodeFrames = 0, nOtherFrames = 0;
	double fDecodeSeconds = 0.0, fOtherSeconds = 0.0;
	for (auto _ : state)
	{
		state.PauseTiming();
		fOffset = fOffset + 500.0f > fBottom ? 0.0f : fOffset + 500.0f;
		panel.Scroll(0.0f, fOffset - panel.fScrollY, nullptr, nullptr);
		scene.Frame();   // the fling's last frame
		state.ResumeTiming();
		for (int n = 0; n < 12; ++n)
		{
			const int nBefore = scene.Uploads();
			const auto start = std::chrono::steady_clock::now();
			scene.Frame();
			glFinish();
			const double fSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
			if (scene.Uploads() != nBefore || scene.cache.nUploadBudget == 1)
			{
				++nDecodeFrames;
				fDecodeSeconds += fSeconds;
			}
			else
			{
				++nOtherFrames;
				fOtherSeconds += fSeconds;
			}
		}
	}
	state.counters["decode_frames"] = double(nDecodeFrames);
	state.counters["decode_frame_ms"] = nDecodeFrames ? 1000.0 * fDecodeSeconds / double(nDecodeFrames) : 0.0;
	state.counters["other_frame_ms"] = nOtherFrames ? 1000.0 * fOtherSeconds / double(nOtherFrames) : 0.0;
}
BENCHMARK(BM_DeckPickerSettling)->Unit(benchmark::kMillisecond);

// Each row with a stated target says whether it met it.
int main(int argc, char** argv)
{
	return BenchTargets_Main(argc, argv,
		{},
		{{"BM_DeckPickerFlung", "allocs_per_flung_frame", BenchRelation::Exactly, 0.0}});
}
