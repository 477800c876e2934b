// The stored accounts and the account change on the machine's disk. Start-up reads ten stored
// accounts (40 keychain items) and writes them back; the target is under 5 ms. The account
// change runs inside the frame that reads a login reply: with a full progress file of every park
// (loaded, options saved, no move of progress) it should stay under 20 ms. The options file's
// own write, which waits for the disk, is measured on its own as well.
#include "bench/support/BenchTarget.h"
#include "bench/support/FullProgress.h"
#include "game/frame/Game.h"
#include "game/progress/GameCenterStats.h"
#include "game/progress/Stats.h"
#include "media/Keychain.h"
#include "online/UserAccounts.h"
#include "online/VlServer.h"
#include "platform/Folders.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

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
		std::filesystem::create_directories(sDocuments);
		Folders_Set(sDocuments.c_str(), (sTemplate + "/caches").c_str(), sTemplate.c_str());
		std::atexit([] { std::filesystem::remove_all(std::filesystem::path(Documents()).parent_path()); });
		return sDocuments;
	}();
	return s_sRoot;
}

void StoreTenAccounts()
{
	Documents();
	for (int i = 0; i < k_nMaxAccounts; ++i)
	{
		char szAccount[16];
		std::snprintf(szAccount, sizeof(szAccount), "VLS_%d", i);
		Keychain_SetKey(szAccount, "VLSU", std::to_string(1000 + i).c_str());
		Keychain_SetKey(szAccount, "VLST", i % 2 ? "1" : "4");
		Keychain_SetKey(szAccount, "VLSS", "0123456789abcdef0123456789abcdef");
		Keychain_SetKey(szAccount, "VLSD", "A rider with a name of ordinary length");
	}
}

void BM_StartUpLoadOfTenAccounts(benchmark::State& state)
{
	StoreTenAccounts();
	for (auto _ : state)
	{
		UserAccount_LoadAll();
		benchmark::DoNotOptimize(g_nAccountCount);
	}
	if (g_nAccountCount != k_nMaxAccounts)
		state.SkipWithError("the ten accounts did not load");
}
BENCHMARK(BM_StartUpLoadOfTenAccounts)->Unit(benchmark::kMillisecond);

// Every value set, saved under the name.
void SaveFullProgress(const char* szName)
{
	Documents();
	if (g_stats.aWorld[0].pMissions == nullptr)
		g_stats.Initialise();
	g_gameCenterStats.Initialise();
	BenchSupport_FillEveryProgressValue(50000);
	std::snprintf(g_stats.szFileName, sizeof(g_stats.szFileName), "%s", szName);
	g_stats.SaveToNextRevision();
}

void BM_AccountChangeWithFullProgress(benchmark::State& state)
{
	SaveFullProgress("stats_4242.bin");
	g_eVlServerLoginStatus = eVlServerLogin_LoggedIn;
	g_eVlServerLoginType = eVlServerLoginType_ServerAccount;
	VlServer_nUserId = 4242;
	std::snprintf(VlServer_szUserShu, sizeof(VlServer_szUserShu), "%s", "0123456789abcdef0123456789abcdef");
	for (auto _ : state)
	{
		Game::OnServerAccountChange();
		benchmark::DoNotOptimize(g_stats.aWorld[0].pMissions[0].nRank);
	}
	if (g_stats.aWorld[0].pMissions[0].nRank != 6)
		state.SkipWithError("the progress did not load");
	g_eVlServerLoginStatus = eVlServerLogin_LoggedOut;
}
BENCHMARK(BM_AccountChangeWithFullProgress)->Unit(benchmark::kMillisecond);

// The options save inside the change, whose write waits for the disk to take it.
void BM_OptionsFileSync(benchmark::State& state)
{
	Documents();
	for (auto _ : state)
		g_game.SaveOptions();
}
BENCHMARK(BM_OptionsFileSync)->Unit(benchmark::kMillisecond);

}

// Each row with a stated target says whether it met it.
int main(int argc, char** argv)
{
	return BenchTargets_Main(argc, argv,
		{{"BM_StartUpLoadOfTenAccounts", 5000.0},
		{"BM_AccountChangeWithFullProgress", 20000.0}},
		{});
}
