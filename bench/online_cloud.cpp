// The cloud store on its SQLite file: one dictionary-entry merge (a copy of the dictionary, and a
// write when the entry changes), and a synchronisation that pushes 100 changed keys. Reported only:
// the game calls them at menu changes and at wake, never per frame.
#include "online/ICloudManager.h"
#include "online/VlCloud.h"
#include "platform/MainQueue.h"

#include "BenchSupport.h"

#include <string>

namespace
{

bool MakeCloud(benchmark::State& state, BenchFolders& folders)
{
	if (!folders.Initialise(state))
		return false;
	ICloudManager_Create((folders.sRoot + "/cloud/keyvalue.db").c_str(), "bench");
	g_pCloudManager->EnableICloud(true);
	// A dictionary of 40 entries, like the accounts' dictionaries at their fullest.
	for (int i = 0; i < 40; ++i)
		VlCloud_UpdateDictionaryKey("VLSA", std::to_string(i).c_str(), i, 0);
	g_pCloudManager->SyncronizeCloud();
	MainQueue_RunTick();
	return true;
}

}

static void BM_SyncronizeDictionaryKey(benchmark::State& state)
{
	BenchFolders folders;
	if (!MakeCloud(state, folders))
		return;
	int nValue = 0;
	int nWritten = 0;
	for (auto _ : state)
	{
		// A merge that reads the stored entry, and an update that writes the dictionary back.
		nValue = 7;
		VlCloud_SyncronizeDictionaryKey("VLSA", "12", &nValue, 0, 0);
		VlCloud_UpdateDictionaryKey("VLSA", "new", ++nWritten, 0);
		benchmark::DoNotOptimize(nValue);
	}
	ICloudManager_Release();
	MainQueue_RunTick();
}
BENCHMARK(BM_SyncronizeDictionaryKey)->Unit(benchmark::kMicrosecond);

static void BM_SynchroniseHundredChangedKeys(benchmark::State& state)
{
	BenchFolders folders;
	if (!MakeCloud(state, folders))
		return;
	int nRound = 0;
	for (auto _ : state)
	{
		state.PauseTiming();
		++nRound;
		for (int i = 0; i < 100; ++i)
			VlCloud_UpdateKey(("key" + std::to_string(i)).c_str(), nRound * 1000 + i, 0);
		state.ResumeTiming();
		g_pCloudManager->SyncronizeCloud();
	}
	ICloudManager_Release();
	MainQueue_RunTick();
}
BENCHMARK(BM_SynchroniseHundredChangedKeys)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
