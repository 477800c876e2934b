// The picture chooser's costs: a camera-sized JPEG (4000 x 3000) through the scaled decode and the
// pick's resample, a 2048 x 2048 RGBA PNG through the PNG decoder and the resample, and the scan
// of a pictures folder of 1000 files. The pick stalls one menu frame, so the JPEG's target is
// below 50 ms on one core; the PNG is reported. Then the wheel colour screen's idle frames
// (update and draw), whose target is no heap allocation at all.
#include "bench/support/BenchTarget.h"
#include "bench/BenchSupport.h"
#include "bench/support/CountingAllocator.h"
#include "bench/support/UiScene.h"

#include "game/progress/Stats.h"
#include "media/Image.h"
#include "media/ImagePicker.h"
#include "media/LocalisationManager.h"
#include "platform/PictureFolder.h"
#include "screens/ScreenFactories.h"
#include "screens/UiManager.h"
#include "ui/UiForm.h"

#include <lodepng.h>
#include <turbojpeg.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{

// A picture with some detail, so that the codecs do real work: smooth gradients and a grid.
std::vector<unsigned char> MakePixels(int nWidth, int nHeight, int nChannels)
{
	std::vector<unsigned char> pixels(size_t(nWidth) * size_t(nHeight) * size_t(nChannels));
	for (int y = 0; y < nHeight; ++y)
	{
		for (int x = 0; x < nWidth; ++x)
		{
			unsigned char* p = pixels.data() + (size_t(y) * size_t(nWidth) + size_t(x)) * size_t(nChannels);
			p[0] = static_cast<unsigned char>(x * 255 / nWidth);
			p[1] = static_cast<unsigned char>(y * 255 / nHeight);
			p[2] = static_cast<unsigned char>(((x / 64) + (y / 64)) % 2 ? 220 : 40);
			if (nChannels == 4)
				p[3] = static_cast<unsigned char>(128 + (x + y) % 128);
		}
	}
	return pixels;
}

bool WriteFile(const std::string& sPath, const unsigned char* pData, size_t nSize)
{
	std::ofstream stream(sPath, std::ios::binary | std::ios::trunc);
	stream.write(reinterpret_cast<const char*>(pData), std::streamsize(nSize));
	return bool(stream);
}

bool WriteJpeg(const std::string& sPath, int nWidth, int nHeight)
{
	const std::vector<unsigned char> rgb = MakePixels(nWidth, nHeight, 3);
	tjhandle handle = tjInitCompress();
	unsigned char* pJpeg = nullptr;
	unsigned long nSize = 0;
	const bool bEncoded = tjCompress2(handle, rgb.data(), nWidth, 0, nHeight, TJPF_RGB, &pJpeg, &nSize, TJSAMP_420, 90, 0) == 0;
	const bool bWritten = bEncoded && WriteFile(sPath, pJpeg, nSize);
	tjFree(pJpeg);
	tjDestroy(handle);
	return bWritten;
}

bool WritePng(const std::string& sPath, int nWidth, int nHeight)
{
	std::vector<unsigned char> png;
	return lodepng::encode(png, MakePixels(nWidth, nHeight, 4), unsigned(nWidth), unsigned(nHeight), LCT_RGBA, 8) == 0
		&& WriteFile(sPath, png.data(), png.size());
}

// Decodes the file and makes its picked picture, as a tap on the chooser's row does.
void Pick(benchmark::State& state, const std::string& sPath)
{
	for (auto _ : state)
	{
		Image* pDecoded = ImagePicker_DecodeFile(sPath.c_str());
		if (pDecoded == nullptr)
		{
			state.SkipWithError("the picture did not decode");
			return;
		}
		CopyImageToImagePicker(pDecoded);
		Image_Free(pDecoded);
		benchmark::DoNotOptimize(g_imagePicker.pPickedImage);
	}
	Image_Free(g_imagePicker.pPickedImage);
	g_imagePicker.pPickedImage = nullptr;
}

}

static void BM_PickJpeg4000x3000(benchmark::State& state)
{
	BenchFolders folders;
	if (!folders.Initialise(state))
		return;
	const std::string sPath = folders.sRoot + "/photo.jpg";
	if (!WriteJpeg(sPath, 4000, 3000))
	{
		state.SkipWithError("could not write the photo");
		return;
	}
	Pick(state, sPath);
}
BENCHMARK(BM_PickJpeg4000x3000)->Unit(benchmark::kMillisecond);

static void BM_PickPngRgba2048(benchmark::State& state)
{
	BenchFolders folders;
	if (!folders.Initialise(state))
		return;
	const std::string sPath = folders.sRoot + "/drawing.png";
	if (!WritePng(sPath, 2048, 2048))
	{
		state.SkipWithError("could not write the picture");
		return;
	}
	Pick(state, sPath);
}
BENCHMARK(BM_PickPngRgba2048)->Unit(benchmark::kMillisecond);

static void BM_ScanPicturesFolder1000(benchmark::State& state)
{
	BenchFolders folders;
	if (!folders.Initialise(state))
		return;
	const std::string sPictures = folders.sRoot + "/Pictures";
	std::filesystem::create_directories(sPictures + "/holiday");
	const unsigned char nByte = 0;
	for (int n = 0; n < 1000; ++n)
	{
		char szName[64];
		std::snprintf(szName, sizeof szName, n % 4 ? "/IMG_%04d.JPG" : "/holiday/beach %d.png", n);
		if (!WriteFile(sPictures + szName, &nByte, 1))
		{
			state.SkipWithError("could not write the folder");
			return;
		}
	}
	std::vector<std::string> paths;
	for (auto _ : state)
		benchmark::DoNotOptimize(PictureFolder_Scan(sPictures.c_str(), paths));
	state.counters["pictures"] = double(paths.size());
}
BENCHMARK(BM_ScanPicturesFolder1000)->Unit(benchmark::kMillisecond);

// The open wheel colour screen, one UI step and one draw a frame; allocations per frame counted.
static void BM_WheelColourIdleFrame(benchmark::State& state)
{
	BenchFolders folders;
	BenchUiScene<UiManager> scene;
	if (!folders.Initialise(state) || !scene.Initialise(state))
		return;
	g_localisationManager.SetFileName(LocalisationManager::eLanguageEnglish, "text/english.bin");
	g_localisationManager.SetLanguage(LocalisationManager::eLanguageEnglish);
	if (g_stats.aWorld[0].pMissions == nullptr)
		g_stats.Initialise();
	scene.pManager->TransitionToForm(&FormFactory_WheelColour, nullptr, false);
	for (int n = 0; n < 60; ++n)
		scene.Frame();
	const UiForm* pScreen = scene.pManager->GetTopForm();
	if (pScreen == nullptr || pScreen->pIdentity != &FormFactory_WheelColour)
	{
		state.SkipWithError("the wheel colour screen did not open");
		return;
	}

	uint64_t nFrames = 0;
	const uint64_t nBefore = CountingAllocator_Count();
	for (auto _ : state)
	{
		scene.Frame();
		++nFrames;
	}
	state.counters["allocs_idle"] = nFrames ? double(CountingAllocator_Count() - nBefore) / double(nFrames) : 0.0;
}
BENCHMARK(BM_WheelColourIdleFrame)->Unit(benchmark::kMillisecond);

// Each row with a stated target says whether it met it.
int main(int argc, char** argv)
{
	return BenchTargets_Main(argc, argv,
		{{"BM_PickJpeg4000x3000", 50000.0}},
		{{"BM_WheelColourIdleFrame", "allocs_idle", BenchRelation::Exactly, 0.0}});
}
