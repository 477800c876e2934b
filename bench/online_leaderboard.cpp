// The leaderboard screen with a full table (ten top entries, ten friends and the own row) on the
// headless context: SetButtonText relabelling the table in place, and a frame while the table is
// being fetched (the screen's update and its drawing). Target: under 0.5 ms per call in Release,
// and no heap allocation in either once the table has been shown once.
#include "bench/support/BenchTarget.h"
#include "bench/support/CountingAllocator.h"
#include "bench/support/UiScene.h"
#include "media/LocalisationManager.h"
#include "online/VlServer.h"
#include "online/VlServerReplies.h"
#include "screens/ScreenFactories.h"
#include "screens/UiManager.h"
#include "screens/online/UiFormLeaderboard.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

namespace
{

// Takes every request and never answers, so the table request stays in progress.
class SilentTransport : public HttpTransport
{
public:
	HttpRequestId Start(HttpRequest) override { return ++nLastId; }
	void Cancel(HttpRequestId) override {}
	void Poll(HttpEventSink&) override {}

	HttpRequestId nLastId = 0;
};

LeaderboardEntry Entry(int nRank, int nScore, int64_t nUserId, const char* szPrefix, int n)
{
	LeaderboardEntry entry;
	entry.nRank = nRank;
	entry.nScore = nScore;
	entry.nScoreId = 1000 + n;
	entry.nUserId = nUserId;
	std::snprintf(entry.szDisplayName, sizeof(entry.szDisplayName), "%s %d", szPrefix, n);
	return entry;
}

LeaderboardData FullTable()
{
	LeaderboardData table;
	table.nTotalEntries = 25000;
	table.nPlayerRank = 1500;
	table.nPlayerScore = 5000;
	table.nPlayerScoreId = 77;
	table.nTopCount = table.nFriendCount = 10;
	for (int i = 0; i < 10; ++i)
	{
		table.top[i] = Entry(i + 1, 90000 - 1000 * i, 100000 + i, "Rider", i);
		table.friends[i] = Entry(200 + 50 * i, 9000 - 700 * i, 200000 + i, "Friend", i);
	}
	return table;
}

// The screen open over the scene, logged in with a social login, its table request under way.
UiFormLeaderboard* OpenLeaderboard(BenchUiScene<UiManager>& scene, SilentTransport& transport)
{
	g_localisationManager.SetFileName(LocalisationManager::eLanguageEnglish, "text/english.bin");
	g_localisationManager.SetLanguage(LocalisationManager::eLanguageEnglish);
	VlServer_ResetState();
	VlServer_SetBaseAddress("https://game.invalid");
	VlServer_SetTransport(&transport);
	g_eVlServerLoginStatus = eVlServerLogin_LoggedIn;
	g_eVlServerLoginType = eVlServerLoginType_Social;
	VlServer_nUserId = 5;
	std::strcpy(VlServer_szUserShu, "0123456789abcdef0123456789abcdef");
	std::strcpy(VlServer_szDisplayName, "Me");
	std::strcpy(UiFormLeaderboard::s_szLeaderboardId, "LEADERBOARD_5");
	UiFormLeaderboard::s_nLevelId = (3 << 10) | 3;
	UiFormLeaderboard::s_strLeaderboardName = L"Thirty Second Run";
	scene.pManager->TransitionToForm(&FormFactory_Leaderboard, nullptr, false);
	for (int n = 0; n < 40; ++n)
		scene.Frame();
	return dynamic_cast<UiFormLeaderboard*>(scene.pManager->GetTopForm());
}

void Finish()
{
	VlServer_SetTransport(nullptr);
	VlServer_ResetState();
}

}

static void BM_LeaderboardRelabelFullTable(benchmark::State& state)
{
	BenchUiScene<UiManager> scene;
	if (!scene.Initialise(state))
		return;
	SilentTransport transport;
	UiFormLeaderboard* pScreen = OpenLeaderboard(scene, transport);
	if (!pScreen)
	{
		state.SkipWithError("the leaderboard did not open");
		Finish();
		return;
	}
	g_leaderboard = FullTable();
	pScreen->nRequestStatus = UiFormLeaderboard::eRequest_Shown;
	pScreen->SetButtonText();
	uint64_t nCalls = 0, nAllocations = 0;
	for (auto _ : state)
	{
		const uint64_t nBefore = CountingAllocator_Count();
		pScreen->SetButtonText();
		nAllocations += CountingAllocator_Count() - nBefore;
		++nCalls;
	}
	state.counters["allocs_per_call"] = nCalls ? double(nAllocations) / double(nCalls) : 0.0;
	state.counters["friend_rows"] = pScreen->nFriendRows;
	Finish();
}
BENCHMARK(BM_LeaderboardRelabelFullTable)->Unit(benchmark::kMicrosecond);

static void BM_LeaderboardWaitingFrame(benchmark::State& state)
{
	BenchUiScene<UiManager> scene;
	if (!scene.Initialise(state))
		return;
	SilentTransport transport;
	UiFormLeaderboard* pScreen = OpenLeaderboard(scene, transport);
	if (!pScreen || pScreen->nRequestStatus != UiFormLeaderboard::eRequest_Waiting)
	{
		state.SkipWithError("the leaderboard is not waiting for its table");
		Finish();
		return;
	}
	// Every dot count once, so that the loading texts are all made.
	for (int n = 0; n < 300; ++n)
		scene.Frame();
	uint64_t nFrames = 0, nAllocations = 0;
	for (auto _ : state)
	{
		const uint64_t nBefore = CountingAllocator_Count();
		scene.Frame();
		nAllocations += CountingAllocator_Count() - nBefore;
		++nFrames;
	}
	state.counters["allocs_per_frame"] = nFrames ? double(nAllocations) / double(nFrames) : 0.0;
	Finish();
}
BENCHMARK(BM_LeaderboardWaitingFrame)->Unit(benchmark::kMicrosecond);

// Each row with a stated target says whether it met it.
int main(int argc, char** argv)
{
	return BenchTargets_Main(argc, argv,
		{{"BM_LeaderboardRelabelFullTable", 500.0},
		{"BM_LeaderboardWaitingFrame", 500.0}},
		{{"BM_LeaderboardRelabelFullTable", "allocs_per_call", BenchRelation::Exactly, 0.0},
		{"BM_LeaderboardWaitingFrame", "allocs_per_frame", BenchRelation::Exactly, 0.0}});
}
