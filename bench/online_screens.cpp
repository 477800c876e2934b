// The login screens on the headless context, CPU side: building each screen from its factory, and
// one frame of its update while it only waits (the first login on its new-user request, the
// privacy statement open and idle). Targets: a build under 2 ms and a waiting frame under 0.1 ms,
// so that opening a login screen never drops a frame; a waiting frame allocates nothing.
#include "bench/support/CountingAllocator.h"
#include "bench/support/UiScene.h"
#include "game/Game.h"
#include "media/LocalisationManager.h"
#include "online/GameCenterManager.h"
#include "online/UiFormPrivacyStatement.h"
#include "online/UiFormServerFirstLogin.h"
#include "online/VlServer.h"
#include "screens/ScreenFactories.h"
#include "screens/UiManager.h"
#include "ui/Keyboard.h"
#include "ui/TextField.h"

#include <benchmark/benchmark.h>

namespace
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

}   // namespace

BENCHMARK_MAIN();
