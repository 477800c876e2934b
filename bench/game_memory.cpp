// The game's resident memory over a long headless run and over park changes, as the headless
// program runs it: the shell's view, frame driver and off-screen window in this process, frames of
// 60 Hz, private folders, no server (the first-run login would take the screen), the first park's
// lessons passed so that play starts at once.
//
// BM_HeadlessFrames: start-up to play in the first park (the first load), then play to the 3,600th
// frame (a minute), a push every two seconds. BM_ParkChanges: start-up, then 20 park changes round
// the first park and four downloadable ones (their packs installed beforehand from the build's
// storage archives by the game's own installer), two seconds of play on each; its first load is
// the round's first pass, every park loaded once and the first park again.
//
// Each row reports the peak resident memory of its first load (first_load_mb) and of the whole row
// (peak_mb), read from the system's high-water mark (set back at the row's start where the system
// allows), and the growth between them. Target: less than 10 % growth, the row says whether the
// run met it: nothing a frame or a park change allocates may outlive what it belongs to.
//
// Runs from the build folder, whose res/ is the bundle and res/storage/ the packs' archives.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/support/BenchTarget.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/progress/Stats.h"
#include "online/OnlineConfig.h"
#include "online/StoreItems.h"
#include "online/ZipInstall.h"
#include "platform/Folders.h"
#include "platform/Headless.h"
#include "shell/Shell.h"
#include "world/World.h"
#include "world/WorldInfo.h"

#include <benchmark/benchmark.h>

namespace
{

constexpr int k_nFramesPerSecond = 60;
constexpr int k_nRunFrames = 3600;
constexpr int k_nParkChanges = 20;
constexpr int k_pnParks[] = {0, 1, 2, 3, 4};
constexpr int k_nRoundParks = int(sizeof(k_pnParks) / sizeof(k_pnParks[0]));
constexpr int k_nPlayFramesPerPark = 2 * k_nFramesPerSecond;
// Enough for any start-up or park load at a step a frame; one that takes more has stopped.
constexpr int k_nMostLoadFrames = 5000;
constexpr double k_fGrowthTargetPercent = 10.0;

// A field of /proc/self/status in kB; 0 where the system has none.
long StatusKb(const char* szField)
{
	std::ifstream status("/proc/self/status");
	std::string sLine;
	const size_t nLength = strlen(szField);
	while (std::getline(status, sLine))
		if (sLine.compare(0, nLength, szField) == 0 && sLine.size() > nLength && sLine[nLength] == ':')
			return std::atol(sLine.c_str() + nLength + 1);
	return 0;
}

double PeakMb()
{
	return double(StatusKb("VmHWM")) / 1024.0;
}

// Starts the high-water mark again from the present resident size (Linux 4.0 and later).
void ResetPeak()
{
	std::ofstream clearRefs("/proc/self/clear_refs");
	clearRefs << "5";
}

// The private folders, made once for the process before anything reads them.
std::string& Root()
{
	static std::string s_sRoot;
	return s_sRoot;
}

bool MakeFolders()
{
	std::string sTemplate = (std::filesystem::temp_directory_path() / "zembra-bench-XXXXXX").string();
	if (!mkdtemp(sTemplate.data()))
		return false;
	Root() = sTemplate;
	setenv("HOME", sTemplate.c_str(), 1);
	setenv("XDG_DATA_HOME", (sTemplate + "/data").c_str(), 1);
	setenv("XDG_CONFIG_HOME", (sTemplate + "/config").c_str(), 1);
	setenv("XDG_CACHE_HOME", (sTemplate + "/cache").c_str(), 1);
	std::filesystem::create_directories(sTemplate + "/data/zembra");
	Folders_InitialiseFromEnvironment();
	return true;
}

// The first park's lessons passed, so that start-up ends in free skating.
bool SavePassedLessons()
{
	Stats stats;
	stats.Initialise();
	for (int n = 0; n < g_pWorldInfo[0].nNumTutorialMissions; ++n)
		stats.aWorld[0].pMissions[n].nRank = 6;
	return stats.SaveToNextRevision();
}

// The park's pack from the build's storage into the documents folder, as a download leaves it.
bool InstallPark(int nPark)
{
	const StoreItemInfo* pPack = StoreItems_FindPackById(g_pWorldInfo[nPark].nContentPackId);
	if (pPack == nullptr)
		return nPark == 0;
	ZipInstallJob job;
	job.sArchivePath = std::string("res/storage/zembra-dlc/") + pPack->szPackName + ".zip";
	job.sFolder = Folders_GetDocuments();
	for (const char* const* ppszFile = pPack->ppszFiles; *ppszFile; ++ppszFile)
		job.files.push_back(*ppszFile);
	return ZipInstall_Run(job);
}

// The shell of the headless program, driven a frame at a time at a steady 60 Hz from this thread.
class HeadlessGame
{
public:
	bool Initialise(benchmark::State& state)
	{
		OnlineConfig config;
		config.eServer = OnlineServerMode::Off;
		OnlineConfig_Install(config);
		if (!shell.Initialise(&g_game, GLView::Options()))
		{
			OnlineConfig_Uninstall();
			state.SkipWithError("no headless view");
			return false;
		}
		bStarted = true;
		shell.view.SetVSync(false);
		return true;
	}

	~HeadlessGame()
	{
		if (!bStarted)
			return;
		shell.Finalise();
		OnlineConfig_Uninstall();
		// The next row's game starts up afresh, as a new process's would.
		g_startUpStates = StartUpStates();
		g_nFirstUpdate = 3;
		g_eGameMode = eGameModeStartUp;
		g_eCurrentWorld = -1;
	}

	void Frame()
	{
		++nFrame;
		const double fSeconds = double(nFrame) / k_nFramesPerSecond;
		// A push beside the board every two seconds of play, as the headless runs' scripts push.
		const int nInPush = nFrame % (2 * k_nFramesPerSecond);
		if (g_eGameMode == eGameModePlay && nInPush < 4)
		{
			TouchScriptEvent touch;
			touch.eKind = nInPush == 0 ? TouchScriptEvent::eDown
				: nInPush == 3		   ? TouchScriptEvent::eUp
									   : TouchScriptEvent::eMove;
			touch.nId = 1;
			touch.fX = 422.0f;
			touch.fY = 304.0f + 135.0f * float(nInPush < 2 ? nInPush : 2);
			shell.HandleScriptEvent(touch, fSeconds * 1000.0);
		}
		if (shell.view.DrawFrame(fSeconds, fSeconds * 1000.0))
			shell.view.Present();
	}

	// Frames until the start-up or a park's load has ended; false when it does not.
	bool FramesUntilLoaded()
	{
		for (int n = 0; n < k_nMostLoadFrames; ++n)
		{
			const bool bLoading = g_nFirstUpdate != 0 || g_eGameMode == eGameModeParkLoading ||
				g_eGameMode == eGameModeParkLoaded;
			if (!bLoading)
				return g_pWorld && g_pWorld->nLoadState == World::k_nLoadStateLoaded;
			Frame();
		}
		return false;
	}

	Shell shell;
	int nFrame = 0;

private:
	bool bStarted = false;
};

void Report(benchmark::State& state, double fFirstLoadMb, double fPeakMb)
{
	const double fGrowth = fFirstLoadMb > 0.0 ? (fPeakMb / fFirstLoadMb - 1.0) * 100.0 : 0.0;
	state.counters["first_load_mb"] = fFirstLoadMb;
	state.counters["peak_mb"] = fPeakMb;
	state.counters["growth_pct"] = fGrowth;
	BenchTarget target;
	target.AtMost("growth %", fGrowth, k_fGrowthTargetPercent);
	target.Report(state);
}

void BM_HeadlessFrames(benchmark::State& state)
{
	double fFirstLoadMb = 0.0;
	double fPeakMb = 0.0;
	for (auto _ : state)
	{
		ResetPeak();
		HeadlessGame game;
		if (!game.Initialise(state))
			return;
		if (!game.FramesUntilLoaded())
		{
			state.SkipWithError("the start-up did not end in play");
			return;
		}
		fFirstLoadMb = PeakMb();
		while (game.nFrame < k_nRunFrames)
			game.Frame();
		fPeakMb = PeakMb();
	}
	Report(state, fFirstLoadMb, fPeakMb);
}
BENCHMARK(BM_HeadlessFrames)->Unit(benchmark::kSecond)->Iterations(1);

void BM_ParkChanges(benchmark::State& state)
{
	for (int nPark : k_pnParks)
		if (!InstallPark(nPark))
		{
			state.SkipWithError("run from the build folder: a park's pack is not in res/storage/");
			return;
		}
	double fFirstLoadMb = 0.0;
	double fPeakMb = 0.0;
	for (auto _ : state)
	{
		ResetPeak();
		HeadlessGame game;
		if (!game.Initialise(state) || !game.FramesUntilLoaded())
		{
			state.SkipWithError("the start-up did not end in play");
			return;
		}
		for (int nChange = 1; nChange <= k_nParkChanges; ++nChange)
		{
			const int nPark = k_pnParks[nChange % k_nRoundParks];
			g_game.ChangeWorld(nPark);
			if (!game.FramesUntilLoaded() || g_eCurrentWorld != nPark)
			{
				state.SkipWithError("a park change did not end in the park");
				return;
			}
			for (int n = 0; n < k_nPlayFramesPerPark; ++n)
				game.Frame();
			if (nChange == k_nRoundParks)
				fFirstLoadMb = PeakMb();
		}
		fPeakMb = PeakMb();
	}
	Report(state, fFirstLoadMb, fPeakMb);
}
BENCHMARK(BM_ParkChanges)->Unit(benchmark::kSecond)->Iterations(1);

}

int main(int argc, char** argv)
{
	// Before anything reads them: the headless program's drivers, and private folders.
	Headless_UseHeadlessDrivers();
	if (!MakeFolders() || !SavePassedLessons())
	{
		fprintf(stderr, "game_memory: no private folders\n");
		return 1;
	}
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
		return 1;
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	std::error_code error;
	std::filesystem::remove_all(Root(), error);
	return 0;
}
