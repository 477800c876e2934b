// Content storage and packs.
// - The unzip of a 20 MB pack (half stored, half deflated) as the worker runs it: output bytes per
//   second. Target: 100 MB/s or more on one core.
// - The main thread's part of a frame while a pack downloads from the embedded storage, the bytes
//   arriving as a network would bring them at 16 MB/s (a frame's 267 KB each). Target: under 1 ms.
// - A deck look-up on a 50-entry catalogue, which reads and walks the file every time. Target:
//   under 1 ms.
// - A storage download asked for while 100 wait (each new path is compared with every waiting one).
#include "bench/support/BenchTarget.h"
#include "media/File.h"
#include "online/ContentPacks.h"
#include "online/DeckCatalogue.h"
#include "online/StorageDownloads.h"
#include "online/VlServer.h"
#include "online/ZipInstall.h"
#include "platform/Folders.h"
#include "platform/MainQueue.h"
#include "tools/storagegen/ZipWriter.h"
#include "world/ParkFileLists.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{

std::string TempFolder()
{
	char szTemplate[] = "/tmp/zembra-storage-bench-XXXXXX";
	return mkdtemp(szTemplate);
}

// Noise that deflate can barely shrink, so the deflated half costs what real pictures cost.
std::string Noise(size_t nBytes, uint32_t nSeed)
{
	std::string s(nBytes, '\0');
	uint32_t n = nSeed | 1;
	for (char& c : s)
	{
		n ^= n << 13;
		n ^= n >> 17;
		n ^= n << 5;
		c = static_cast<char>(n & 0x3F);
	}
	return s;
}

void BM_UnzipTwentyMegabytePack(benchmark::State& state)
{
	const std::string sFolder = TempFolder();
	ZipInstallJob job;
	std::vector<ZipEntry> entries;
	size_t nOutput = 0;
	for (int n = 0; n < 20; ++n)
	{
		const std::string sName = "surface_" + std::to_string(n) + ".pvr";
		entries.push_back(ZipEntry{"pack/" + sName, Noise(1024 * 1024, uint32_t(n + 1)), uint16_t(n % 2 ? 8 : 0)});
		job.files.push_back(sName);
		nOutput += 1024 * 1024;
	}
	job.sArchivePath = sFolder + "/pack.zip";
	job.sFolder = sFolder;
	const std::string sArchive = Zip_Build(entries);
	std::ofstream(job.sArchivePath, std::ios::binary).write(sArchive.data(), std::streamsize(sArchive.size()));
	for (auto _ : state)
	{
		if (!ZipInstall_Run(job))
		{
			state.SkipWithError("the pack did not install");
			break;
		}
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(nOutput));
	std::filesystem::remove_all(sFolder);
}
BENCHMARK(BM_UnzipTwentyMegabytePack)->Unit(benchmark::kMillisecond);

// A transport that delivers a pack archive a frame's worth at a time, as a 16 MB/s line would.
class PacedTransport : public HttpTransport
{
public:
	std::string sArchive;
	HttpRequestId nId = 0;
	size_t nSent = 0;
	bool bResponded = false;

	HttpRequestId Start(HttpRequest) override
	{
		nSent = 0;
		bResponded = false;
		return nId = nId + 1;
	}
	void Cancel(HttpRequestId) override {}
	void Poll(HttpEventSink& sink) override
	{
		if (!bResponded)
		{
			bResponded = true;
			sink.OnResponse(nId, HttpResponse{200, "application/zip", int64_t(sArchive.size())});
			return;
		}
		if (nSent >= sArchive.size())
			return;
		const size_t nChunk = std::min<size_t>(16 * 1024 * 1024 / 60, sArchive.size() - nSent);
		sink.OnData(nId, reinterpret_cast<const uint8_t*>(sArchive.data() + nSent), nChunk);
		nSent += nChunk;
		if (nSent == sArchive.size())
			sink.OnFinished(nId);
	}
};

void BM_FrameDuringAPackDownload(benchmark::State& state)
{
	const std::string sRoot = TempFolder();
	std::filesystem::create_directories(sRoot + "/documents");
	Folders_Set((sRoot + "/documents").c_str(), (sRoot + "/caches").c_str(), "");
	PacedTransport transport;
	std::vector<ZipEntry> entries;
	for (const char* const* p = g_pszFiles_skatepark02; *p != nullptr; ++p)
		entries.push_back(ZipEntry{*p, Noise(400 * 1024, 7), 8});
	transport.sArchive = Zip_Build(entries);
	VlServer_ResetState();
	VlServer_SetTransport(&transport);
	VlServer_SetStorage({"https://storage.invalid", "AKIAIOSFODNN7EXAMPLE", "TESTSECRETTESTSECRETTESTSECRETTESTSECRET"});
	for (auto _ : state)
	{
		state.PauseTiming();
		if (Store_GetDownloadStatus("skatepark02_p2").nStatus != eStoreDownload_Downloading)
		{
			Store_RemoveDLC("skatepark02_p2");
			Store_DownloadPack("skatepark02_p2");
		}
		state.ResumeTiming();
		MainQueue_RunTick();
	}
	Store_Finalise();
	VlServer_SetTransport(nullptr);
	VlServer_SetStorage(StorageCredentials());
	std::filesystem::remove_all(sRoot);
}
BENCHMARK(BM_FrameDuringAPackDownload)->Unit(benchmark::kMicrosecond);

void BM_DeckLookUpInFiftyEntries(benchmark::State& state)
{
	const std::string sRoot = TempFolder();
	std::filesystem::create_directories(sRoot + "/documents");
	Folders_Set((sRoot + "/documents").c_str(), (sRoot + "/caches").c_str(), "");
	std::string sText = "{\"decks\":[";
	for (int n = 0; n < 50; ++n)
	{
		const std::string sId = "deck." + std::to_string(n);
		sText += std::string(n ? "," : "") + "{\"itemName\":\"Deck " + std::to_string(n) +
			"\",\"itemDescription\":\"A deck of ours\",\"itemBrand\":\"Ours\",\"itemFile\":\"deck" + std::to_string(n) +
			"\",\"itemIdentifier\":\"" + sId + "\",\"itemDownload\":\"zembra-brand-decks/deck" + std::to_string(n) +
			"\",\"itemThumbnailDownload\":\"zembra-brand-decks/thumbs\",\"itemThumbnail\":\"thumbs\",\"itemCost\":150,"
			"\"itemThumbnailNumber\":" + std::to_string(n) + ",\"packIdentifier\":\"pack.all\"}";
	}
	sText += "]}";
	File file;
	file.Load(k_szDeckCatalogueLocal, File::eModeWrite, File::eLocationDocuments);
	file.bScramble = true;
	file.bCheckSum = true;
	file.Write(sText.data(), int(sText.size()));
	file.WriteCheckSum();
	file.Close();
	DeckCatalogueItem item;
	for (auto _ : state)
		benchmark::DoNotOptimize(DeckCatalogue_GetItemForIdentifier("deck.49", item));
	std::filesystem::remove_all(sRoot);
}
BENCHMARK(BM_DeckLookUpInFiftyEntries)->Unit(benchmark::kMicrosecond);

void BM_RawFileAskedWhileAHundredWait(benchmark::State& state)
{
	// No transport: the first download fails at once, so one is kept "running" by hand.
	VlServer_ResetState();
	RawFileDownloadQueue& queue = g_vlServerRawFileDownloadQueue;
	g_postStateDataArray[eVlServerPost_RawFile].eState = eVlServerPostState_InProgress;
	queue.waiting.Clear();
	for (int n = 0; n < 100; ++n)
		VlServer_GetRawFile(("zembra-raw-files/signage/sign_" + std::to_string(n) + ".jpg").c_str(), nullptr, nullptr, nullptr);
	for (auto _ : state)
	{
		VlServer_GetRawFile("zembra-raw-files/signage/new.jpg", nullptr, nullptr, nullptr);
		queue.waiting.RemoveLast();
	}
	queue.waiting.Clear();
	g_postStateDataArray[eVlServerPost_RawFile].eState = eVlServerPostState_Idle;
}
BENCHMARK(BM_RawFileAskedWhileAHundredWait);

}

// Each row with a stated target says whether it met it.
int main(int argc, char** argv)
{
	return BenchTargets_Main(argc, argv,
		{{"BM_FrameDuringAPackDownload", 1000.0},
		{"BM_DeckLookUpInFiftyEntries", 1000.0}},
		{{"BM_UnzipTwentyMegabytePack", "bytes_per_second", BenchRelation::AtLeast, 100e6}});
}
