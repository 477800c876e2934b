// The picture cache's frame step on the headless context (llvmpipe): a step that decodes a
// 512 x 162 JPEG thumbnail with its JPEG mask and uploads it into its cell (the most a step ever
// does), and a step over twenty shown pictures that uploads nothing (what every other frame of a
// scrolling list costs).
#include "BenchSupport.h"
#include "bench/support/JpegFile.h"

#include "media/TextureCache.h"
#include "media/Texture.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{

bool WriteJpeg(const std::string& sPath, int w, int h, bool bMask)
{
	std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
	for (int y = 0; y < h; ++y)
		for (int x = 0; x < w; ++x)
		{
			unsigned char* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
			p[0] = bMask ? static_cast<unsigned char>(x < 16 || x > w - 16 ? 0 : 255) : static_cast<unsigned char>(x ^ y);
			p[1] = bMask ? p[0] : static_cast<unsigned char>(x * 3);
			p[2] = bMask ? p[0] : static_cast<unsigned char>(y * 5);
		}
	return BenchSupport_WriteJpeg(sPath, rgb, w, h);
}

struct CacheScene
{
	bool Initialise(benchmark::State& state)
	{
		if (!BenchSupport_GLContext(state) || !folders.Initialise(state))
			return false;
		const std::string sDocuments = folders.sRoot + "/documents/";
		if (!WriteJpeg(sDocuments + "thumb.jpg", 512, 162, false) || !WriteJpeg(sDocuments + "thumb_mask.jpg", 512, 162, true))
		{
			state.SkipWithError("cannot write the pictures");
			return false;
		}
		if (!cache.Initialise(512, 1024))
		{
			state.SkipWithError("no cache texture");
			return false;
		}
		cache.ResizeEntries(512, 162);
		return true;
	}

	BenchFolders folders;
	TextureCache cache;
};

}

static void BM_FrameStepDecodingAMaskedThumbnail(benchmark::State& state)
{
	CacheScene scene;
	if (!scene.Initialise(state))
		return;
	TextureCache::TextureCacheEntry& entry = scene.cache.entries[0];
	entry.nStamp = scene.cache.NextStamp();
	entry.name = "thumb.jpg";
	entry.maskName = "thumb_mask.jpg";
	entry.nFlags = TextureCache::k_nFlagMask;
	entry.bPicturePresent = true;
	entry.bMaskPresent = true;
	for (auto _ : state)
	{
		entry.bReady = false;
		scene.cache.FrameStep();
		glFinish();
		if (!entry.bReady)
		{
			state.SkipWithError("the picture did not go in");
			break;
		}
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameStepDecodingAMaskedThumbnail)->Unit(benchmark::kMillisecond);

static void BM_FrameStepUploadingNothing(benchmark::State& state)
{
	CacheScene scene;
	if (!scene.Initialise(state))
		return;
	// Every laid-out cell shows a picture that went in earlier.
	for (int k = 0; k < scene.cache.nEntryCount; ++k)
	{
		TextureCache::TextureCacheEntry& entry = scene.cache.entries[k];
		entry.nStamp = scene.cache.NextStamp();
		entry.bReady = true;
		entry.bPicturePresent = true;
		entry.pTexture = scene.cache.pTexture;
	}
	for (auto _ : state)
	{
		for (int k = 0; k < scene.cache.nEntryCount; ++k)
			scene.cache.entries[k].nAge = 0;
		scene.cache.FrameStep();
		benchmark::DoNotOptimize(scene.cache.entries[0].fFade);
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameStepUploadingNothing);

BENCHMARK_MAIN();
