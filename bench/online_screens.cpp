// The login and account screens on the headless context, CPU side: building each screen from its
// factory, and one frame in which it only waits for the server (the first login on its new-user
// request, the privacy statement open and idle, the server login page and the accounts list with
// their slots in progress). Opening a login screen must never drop a frame: the targets are a
// build under 2 ms and a waiting frame under 0.1 ms, and a waiting frame allocates nothing.
//
// The server login screen is built for a logged-in own account with stored accounts; the accounts
// screen lists ten stored accounts. No transport is set, so the requests the builds start fail at
// once; the waiting frames put their slots back in progress first.
#include "bench/support/BenchTarget.h"
#include "bench/BenchSupport.h"
#include "bench/support/CountingAllocator.h"
#include "bench/support/UiScene.h"
#include "game/frame/Game.h"
#include "game/progress/Stats.h"
#include "media/LocalisationManager.h"
#include "online/GameCenterManager.h"
#include "online/UserAccounts.h"
#include "online/VlServer.h"
#include "screens/ScreenFactories.h"
#include "screens/UiManager.h"
#include "screens/online/UiFormPrivacyStatement.h"
#include "screens/online/UiFormServerAccounts.h"
#include "screens/online/UiFormServerFirstLogin.h"
#include "screens/online/UiFormServerLogin.h"
#include "ui/Keyboard.h"
#include "ui/TextField.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace first_login
{

// The UI and the English texts; the server client without a transport, so a request ends at once.
struct LoginScene
{
	bool Initialise(benchmark::State& state)
	{
		if (!folders.Initialise(state) || !scene.Initialise(state))
			return false;
		g_localisationManager.SetFileName(LocalisationManager::eLanguageEnglish, "text/english.bin");
		g_localisationManager.SetLanguage(LocalisationManager::eLanguageEnglish);
		VlServer_ResetState();
		VlServer_SetTransport(nullptr);
		UiFormServerFirstLogin::m_pBackForm = nullptr;
		return true;
	}

	~LoginScene()
	{
		Keyboard_RemoveTextbox();
		g_textBox = TextField();
	}

	BenchFolders folders;
	BenchUiScene<UiManager> scene;
};

void BM_FirstLoginBuild(benchmark::State& state)
{
	LoginScene login;
	if (!login.Initialise(state))
		return;
	for (auto _ : state)
	{
		UiForm* pScreen = FormFactory_ServerFirstLogin.pfnCreate();
		benchmark::DoNotOptimize(pScreen);
		delete pScreen;
	}
	state.counters["build_time"] = benchmark::Counter(double(state.iterations()),
		benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FirstLoginBuild)->Unit(benchmark::kMicrosecond);

void BM_FirstLoginWaitingFrame(benchmark::State& state)
{
	LoginScene login;
	if (!login.Initialise(state))
		return;
	login.scene.Open(&FormFactory_ServerFirstLogin);
	auto* pScreen = static_cast<UiFormServerFirstLogin*>(login.scene.pManager->GetTopForm());
	if (!pScreen || pScreen->pIdentity != &FormFactory_ServerFirstLogin)
	{
		state.SkipWithError("the first login did not open");
		return;
	}
	// Waiting on its own new-user request, which never ends here.
	UiFormServerFirstLogin::s_bInitUsername = true;
	UiFormServerFirstLogin::s_bNewUserPosted = true;
	g_postStateDataArray[eVlServerPost_AddUser].eState = eVlServerPostState_InProgress;
	// The first waiting frame writes the status text once.
	pScreen->fDotTimer = 0.5f;
	pScreen->Update(0.016f);
	uint64_t nFrames = 0, nAllocations = 0;
	for (auto _ : state)
	{
		pScreen->fStartTimer = 0.0f;
		pScreen->fDotTimer = 0.5f;
		const uint64_t nBefore = CountingAllocator_Count();
		pScreen->Update(0.016f);
		nAllocations += CountingAllocator_Count() - nBefore;
		++nFrames;
	}
	g_postStateDataArray[eVlServerPost_AddUser].eState = eVlServerPostState_Idle;
	UiFormServerFirstLogin::s_bInitUsername = false;
	state.counters["allocs_per_frame"] = nFrames ? double(nAllocations) / double(nFrames) : 0.0;
}
BENCHMARK(BM_FirstLoginWaitingFrame)->Unit(benchmark::kMicrosecond);

void BM_PrivacyStatementBuild(benchmark::State& state)
{
	LoginScene login;
	if (!login.Initialise(state))
		return;
	for (auto _ : state)
	{
		UiForm* pScreen = FormFactory_PrivacyStatement.pfnCreate();
		benchmark::DoNotOptimize(pScreen);
		delete pScreen;
	}
}
BENCHMARK(BM_PrivacyStatementBuild)->Unit(benchmark::kMicrosecond);

void BM_PrivacyStatementWaitingFrame(benchmark::State& state)
{
	LoginScene login;
	if (!login.Initialise(state))
		return;
	login.scene.Open(&FormFactory_PrivacyStatement);
	UiForm* pScreen = login.scene.pManager->GetTopForm();
	if (!pScreen || pScreen->pIdentity != &FormFactory_PrivacyStatement)
	{
		state.SkipWithError("the privacy statement did not open");
		return;
	}
	uint64_t nFrames = 0, nAllocations = 0;
	for (auto _ : state)
	{
		const uint64_t nBefore = CountingAllocator_Count();
		pScreen->Update(0.016f);
		nAllocations += CountingAllocator_Count() - nBefore;
		++nFrames;
	}
	state.counters["allocs_per_frame"] = nFrames ? double(nAllocations) / double(nFrames) : 0.0;
}
BENCHMARK(BM_PrivacyStatementWaitingFrame)->Unit(benchmark::kMicrosecond);

}   // namespace first_login

namespace server_login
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


void BM_BuildServerLoginScreen(benchmark::State& state)
{
	BuildScreen(state, &FormFactory_ServerLogin);
}
BENCHMARK(BM_BuildServerLoginScreen)->Unit(benchmark::kMillisecond);

void BM_BuildServerAccountsScreen(benchmark::State& state)
{
	BuildScreen(state, &FormFactory_ServerAccounts);
}
BENCHMARK(BM_BuildServerAccountsScreen)->Unit(benchmark::kMillisecond);

void BM_ServerLoginWaitingFrame(benchmark::State& state)
{
	WaitingFrame(state, &FormFactory_ServerLogin);
}
BENCHMARK(BM_ServerLoginWaitingFrame)->Unit(benchmark::kMicrosecond);

void BM_ServerAccountsWaitingFrame(benchmark::State& state)
{
	WaitingFrame(state, &FormFactory_ServerAccounts);
}
BENCHMARK(BM_ServerAccountsWaitingFrame)->Unit(benchmark::kMicrosecond);

}   // namespace server_login

// Each row with a stated target says whether it met it.
int main(int argc, char** argv)
{
	return BenchTargets_Main(argc, argv,
		{{"BM_FirstLoginBuild", 2000.0},
		{"BM_PrivacyStatementBuild", 2000.0},
		{"BM_BuildServerLoginScreen", 2000.0},
		{"BM_BuildServerAccountsScreen", 2000.0},
		{"BM_FirstLoginWaitingFrame", 100.0},
		{"BM_PrivacyStatementWaitingFrame", 100.0},
		{"BM_ServerLoginWaitingFrame", 100.0},
		{"BM_ServerAccountsWaitingFrame", 100.0}},
		{{"BM_FirstLoginWaitingFrame", "allocs_per_frame", BenchRelation::Exactly, 0.0},
		{"BM_PrivacyStatementWaitingFrame", "allocs_per_frame", BenchRelation::Exactly, 0.0},
		{"BM_ServerLoginWaitingFrame", "allocations_per_frame", BenchRelation::Exactly, 0.0},
		{"BM_ServerAccountsWaitingFrame", "allocations_per_frame", BenchRelation::Exactly, 0.0}});
}
