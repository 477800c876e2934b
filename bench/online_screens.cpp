// The online account screens on the headless context (llvmpipe): building each screen and one
// frame in which it only waits for the server. Opening a login screen must never drop a frame:
// the targets are a build under 2 ms and a waiting frame under 0.1 ms, and a waiting frame
// allocates nothing.
//
// The server login screen is built for a logged-in own account with two stored accounts; the
// accounts screen lists ten stored accounts. No transport is set, so the requests the builds start
// fail at once; the waiting frames put their slots back in progress first.
#include "bench/BenchSupport.h"
#include "bench/support/CountingAllocator.h"
#include "bench/support/UiScene.h"
#include "game/Game.h"
#include "game/Stats.h"
#include "media/LocalisationManager.h"
#include "online/UiFormServerAccounts.h"
#include "online/UiFormServerLogin.h"
#include "online/UserAccounts.h"
#include "online/VlServer.h"
#include "screens/ScreenFactories.h"
#include "screens/UiManager.h"
#include "ui/Keyboard.h"
#include "ui/TextField.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace
{

class LoginScene : public BenchUiScene<UiManager>
{
public:
	bool Initialise(benchmark::State& state)
	{
		if (!folders.Initialise(state) || !BenchUiScene<UiManager>::Initialise(state))
			return false;
		g_localisationManager.SetFileName(LocalisationManager::eLanguageEnglish, "text/english.bin");
		g_localisationManager.SetLanguage(LocalisationManager::eLanguageEnglish);
		if (g_stats.aWorld[0].pMissions == nullptr)
			g_stats.Initialise();
		VlServer_ResetState();
		for (int i = 0; i < k_nMaxAccounts; ++i)
		{
			UserAccountDetails& account = g_pAccountDetails[i];
			account.nUserId = 1000 + i;
			std::snprintf(account.szUserShu, sizeof(account.szUserShu), "0123456789abcdef0123456789abcdef");
			std::snprintf(account.szDisplayName, sizeof(account.szDisplayName), "A rider with a name %d", i);
			account.eLoginType = eVlServerLoginType_ServerAccount;
		}
		g_nAccountCount = k_nMaxAccounts;
		g_eVlServerLoginStatus = eVlServerLogin_LoggedIn;
		g_eVlServerLoginType = eVlServerLoginType_ServerAccount;
		VlServer_nUserId = 1005;
		std::snprintf(VlServer_szUserShu, sizeof(VlServer_szUserShu), "0123456789abcdef0123456789abcdef");
		std::snprintf(VlServer_szDisplayName, sizeof(VlServer_szDisplayName), "A rider with a name 5");
		g_vlServerStatus.bAvailable = 1;
		return true;
	}

	~LoginScene()
	{
		pManager.reset();
		Keyboard_RemoveTextbox();
		g_textBox = TextField();
		VlServer_ResetState();
		VlServer_nUserId = -1;
		for (UserAccountDetails& account : g_pAccountDetails)
			account = UserAccountDetails();
		g_nAccountCount = 0;
	}

	BenchFolders folders;
};

// The requests the screens wait on, as in progress.
void PutSlotsInProgress()
{
	for (VlServerPostType eType : {eVlServerPost_Login, eVlServerPost_GetServerStatus, eVlServerPost_GetUserInfo})
		g_postStateDataArray[eType].eState = eVlServerPostState_InProgress;
	g_vlServerStatus.bPending = 1;
}

void BuildScreen(benchmark::State& state, UiFormFactory* pFactory)
{
	LoginScene scene;
	if (!scene.Initialise(state))
		return;
	for (auto _ : state)
	{
		UiForm* pForm = pFactory->pfnCreate();
		benchmark::DoNotOptimize(pForm);
		state.PauseTiming();
		delete pForm;
		state.ResumeTiming();
	}
}

void WaitingFrame(benchmark::State& state, UiFormFactory* pFactory)
{
	LoginScene scene;
	if (!scene.Initialise(state))
		return;
	scene.Open(pFactory);
	for (int n = 0; n < 40; ++n)
		scene.Frame();
	UiForm* pForm = scene.pManager->GetTopForm();
	if (pForm == nullptr || pForm->pIdentity != pFactory)
	{
		state.SkipWithError("the screen did not open");
		return;
	}
	PutSlotsInProgress();
	UiFormServerLogin::s_bWaitingForLogin = true;
	g_eVlServerLoginStatus = eVlServerLogin_LoggingIn;
	pForm->Update(0.016f);
	uint64_t nAllocations = 0;
	uint64_t nFrames = 0;
	for (auto _ : state)
	{
		const uint64_t nBefore = CountingAllocator_Count();
		pForm->Update(0.016f);
		nAllocations += CountingAllocator_Count() - nBefore;
		++nFrames;
	}
	state.counters["allocations_per_frame"] = nFrames ? double(nAllocations) / double(nFrames) : 0.0;
	UiFormServerLogin::s_bWaitingForLogin = false;
	for (VlServerPost& slot : g_postStateDataArray)
		slot.eState = eVlServerPostState_Idle;
}

}   // namespace

static void BM_BuildServerLoginScreen(benchmark::State& state)
{
	BuildScreen(state, &FormFactory_ServerLogin);
}
BENCHMARK(BM_BuildServerLoginScreen)->Unit(benchmark::kMillisecond);

static void BM_BuildServerAccountsScreen(benchmark::State& state)
{
	BuildScreen(state, &FormFactory_ServerAccounts);
}
BENCHMARK(BM_BuildServerAccountsScreen)->Unit(benchmark::kMillisecond);

static void BM_ServerLoginWaitingFrame(benchmark::State& state)
{
	WaitingFrame(state, &FormFactory_ServerLogin);
}
BENCHMARK(BM_ServerLoginWaitingFrame)->Unit(benchmark::kMicrosecond);

static void BM_ServerAccountsWaitingFrame(benchmark::State& state)
{
	WaitingFrame(state, &FormFactory_ServerAccounts);
}
BENCHMARK(BM_ServerAccountsWaitingFrame)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
