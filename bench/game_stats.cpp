// The player's progress files on the machine's disk: a verified stats save (write, sync, read-back
// compare) and a stats load of a full record (every park's missions and gaps), the device-wide
// stats save, and what the sync alone costs for a file of the stats file's size. The save runs on
// the main thread at every change of progress: its CPU time should stay under 1 ms.
// Also the cloud synchronisation of the full record on a store of 100 keys with two other
// devices' parts (under 5 ms of CPU, the store's own write to its file counted apart), and the
// whole of going to sleep.
#include "bench/support/BenchTarget.h"
#include "bench/support/FullProgress.h"
#include "game/frame/Game.h"
#include "game/progress/GameCenterStats.h"
#include "game/progress/GlobalStats.h"
#include "game/progress/Stats.h"
#include "game/progress/StatsCloudSeal.h"
#include "media/Keychain.h"
#include "online/ICloudManager.h"
#include "online/VlCloud.h"
#include "online/VlServer.h"
#include "platform/Folders.h"
#include "platform/MainQueue.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// A private documents folder for the whole run.
const std::string& Documents()
{
	static const std::string s_sRoot = [] {
		std::string sTemplate = (std::filesystem::temp_directory_path() / "zembra-bench-XXXXXX").string();
		if (mkdtemp(sTemplate.data()) == nullptr)
			std::abort();
		const std::string sDocuments = sTemplate + "/documents";
		const std::string sCaches = sTemplate + "/caches";
		std::filesystem::create_directories(sDocuments);
		Folders_Set(sDocuments.c_str(), sCaches.c_str(), sTemplate.c_str());
		std::atexit([] { std::filesystem::remove_all(std::filesystem::path(Documents()).parent_path()); });
		return sDocuments;
	}();
	return s_sRoot;
}

long FileSize(const char* szName)
{
	std::error_code error;
	const auto nSize = std::filesystem::file_size(Documents() + "/" + szName, error);
	return error ? -1 : static_cast<long>(nSize);
}

// Every value set (and, here, every achievement done).
void FillFullRecord()
{
	Documents();
	g_stats.Initialise();
	g_gameCenterStats.Initialise();
	BenchSupport_FillEveryProgressValue(123456);
	for (float& fProgress : g_stats.afAchievementProgress)
		fProgress = 1.0f;
	g_stats.nStarCredits = 54321;
	g_stats.nBoardSlotCount = 10;
	for (Stats::BoardSlot& slot : g_stats.aBoardSlot)
		std::snprintf(slot.szBrandedDeck, sizeof(slot.szBrandedDeck), "%s", "a.branded.deck.identifier");
}

void StatsSave(benchmark::State& state)
{
	FillFullRecord();
	bool bSaved = true;
	for (auto _ : state)
		bSaved = g_stats.Save("stats.bin_rev1") && bSaved;
	if (!bSaved)
		state.SkipWithError("a save failed");
	state.counters["file_bytes"] = static_cast<double>(FileSize("stats.bin_rev1"));
}
BENCHMARK(StatsSave)->Unit(benchmark::kMicrosecond);

void StatsLoad(benchmark::State& state)
{
	FillFullRecord();
	g_stats.nRevision = 1;
	g_stats.Save("stats.bin_rev1");
	g_stats.nRevision = 2;
	g_stats.Save("stats.bin_rev0");
	bool bLoaded = true;
	for (auto _ : state)
		bLoaded = g_stats.Load() && bLoaded;
	if (!bLoaded)
		state.SkipWithError("a load failed");
	state.counters["file_bytes"] = static_cast<double>(FileSize("stats.bin_rev0") + FileSize("stats.bin_rev1"));
}
BENCHMARK(StatsLoad)->Unit(benchmark::kMicrosecond);

// The part of a save that waits for the disk: a file of the stats file's size written and
// synced, against the same write left in the page cache.
void SyncOfAStatsSizedFile(benchmark::State& state)
{
	FillFullRecord();
	g_stats.Save("stats.bin_rev1");
	const std::vector<char> bytes(static_cast<size_t>(FileSize("stats.bin_rev1")), 'z');
	const std::string sPath = Documents() + "/sync.bin";
	const bool bSync = state.range(0) != 0;
	for (auto _ : state)
	{
		FILE* pFile = std::fopen(sPath.c_str(), "wb");
		std::fwrite(bytes.data(), 1, bytes.size(), pFile);
		std::fflush(pFile);
		if (bSync)
			fsync(fileno(pFile));
		std::fclose(pFile);
	}
	state.SetLabel(bSync ? "with fsync" : "without fsync");
}
BENCHMARK(SyncOfAStatsSizedFile)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void GlobalStatsSave(benchmark::State& state)
{
	Documents();
	GlobalStats stats;
	stats.nLastNewsId = 42;
	for (auto _ : state)
		stats.Save();
	state.counters["file_bytes"] = static_cast<double>(FileSize("globalStats.bin"));
}
BENCHMARK(GlobalStatsSave)->Unit(benchmark::kMicrosecond);

// A signed-in store of 100 keys: this record's file, two other devices' parts and their checks,
// and plain keys of other records, synchronised once so that only changes are pushed.
void MakeCloud()
{
	FillFullRecord();
	std::snprintf(g_szAppUuid, sizeof(g_szAppUuid), "%s", "bench-device");
	VlServer_nUserId = -1;
	ICloudManager_Create((Documents() + "/../cloud.db").c_str(), "bench");
	g_pCloudManager->EnableICloud(true);
	for (const char* szDevice : {"SC_D_other1", "SC_D_other2", "SM_D_other1", "SM_D_other2"})
	{
		VlCloud_UpdateDictionaryKey(szDevice, "-1", StatsCloud_Scramble(500), 0);
		VlCloud_UpdateDictionaryKey((std::string("#") + szDevice).c_str(), "-1", StatsCloud_Check(500), 0);
	}
	for (int i = 0; g_pCloudManager->GetLocalRepresentation()->size() < 96; ++i)
		VlCloud_UpdateKey(("other_key_" + std::to_string(i)).c_str(), i + 1, 0);
	g_stats.bLoaded = 1;
	g_stats.SyncronizeWithCloud(3);
	MainQueue_RunTick();
}

void ReleaseCloud()
{
	ICloudManager_Release();
	MainQueue_RunTick();
}

// Arg 0: nothing changed since the last synchronisation; 1: a mission rank changed, so the file
// is uploaded again.
void StatsSyncronizeWithCloud(benchmark::State& state)
{
	MakeCloud();
	const bool bChange = state.range(0) != 0;
	int nRound = 0;
	for (auto _ : state)
	{
		if (bChange)
			g_stats.aWorld[1].pMissions[0].nScore = ++nRound;
		g_stats.SyncronizeWithCloud(3);
	}
	state.counters["store_keys"] = static_cast<double>(g_pCloudManager->GetLocalRepresentation()->size());
	state.SetLabel(bChange ? "record changed" : "record unchanged");
	ReleaseCloud();
}
BENCHMARK(StatsSyncronizeWithCloud)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The store's own write of what one synchronisation changes: the file under its key, pushed.
void StoreWriteOfOneUpload(benchmark::State& state)
{
	MakeCloud();
	std::vector<uint8_t> bytes(static_cast<size_t>(FileSize("stats.bin_rev1") > 0 ? FileSize("stats.bin_rev1") : 4000), 1);
	for (auto _ : state)
	{
		++bytes[0];
		g_pCloudManager->SetKeyValue("stats.bin", bytes);
		g_pCloudManager->SyncronizeCloud();
	}
	ReleaseCloud();
}
BENCHMARK(StoreWriteOfOneUpload)->Unit(benchmark::kMicrosecond);

// Going to the background with an account: the synchronisation, no board, and the session added
// to its file.
void OnPutToSleep(benchmark::State& state)
{
	MakeCloud();
	VlServer_nUserId = 1234;
	int nRound = 0;
	for (auto _ : state)
	{
		g_stats.aWorld[1].pMissions[0].nScore = ++nRound;
		g_game.OnPutToSleep();
		state.PauseTiming();
		std::remove((Documents() + "/st.bin").c_str());
		state.ResumeTiming();
	}
	VlServer_nUserId = -1;
	ReleaseCloud();
}
BENCHMARK(OnPutToSleep)->Unit(benchmark::kMicrosecond);

}   // namespace

// Each row with a stated target says whether it met it.
int main(int argc, char** argv)
{
	return BenchTargets_Main(argc, argv,
		{{"StatsSave", 1000.0},
		{"StatsSyncronizeWithCloud", 5000.0}},
		{});
}
