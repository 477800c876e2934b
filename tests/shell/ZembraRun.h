#pragma once

// The zembra program run from outside in its own process, as a player or a recording script
// would: private folders, the plain system language, the sanitizers' strict settings, and the
// player's progress written beforehand by the game's own writer.
#include "game/frame/Game.h"
#include "game/frame/OptionsFile.h"
#include "game/progress/Stats.h"
#include "platform/Folders.h"
#include "support/TempFolders.h"
#include "support/TestBuild.h"
#include "world/WorldInfo.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

struct RunResult
{
	int nExitCode = -1;
	int nSignal = 0;          // the signal that ended it, when one did
	bool bTimedOut = false;   // still running at the time limit, and killed
	std::string sErrors;
	std::string sOutput;      // standard output, when RunProgram was given a file for it
};

// Far more than any sanitized run of these tests takes, so that a run that freezes fails instead of
// holding up the whole test program.
constexpr int k_nZembraRunTimeoutSeconds = 600;

// Runs sProgram with exactly the environment given, its standard error kept (and its standard
// output, when sOutputPath names a file for it); a run still going after nTimeoutSeconds is killed.
inline RunResult RunProgram(const std::string& sProgram, const std::vector<std::string>& args,
	const std::vector<std::string>& environment, const std::string& sErrorsPath, const std::string& sOutputPath,
	int nTimeoutSeconds = k_nZembraRunTimeoutSeconds)
{
	std::vector<char*> argv{const_cast<char*>(sProgram.c_str())};
	for (const std::string& sArg : args)
		argv.push_back(const_cast<char*>(sArg.c_str()));
	argv.push_back(nullptr);
	std::vector<char*> envp;
	for (const std::string& sVariable : environment)
		envp.push_back(const_cast<char*>(sVariable.c_str()));
	envp.push_back(nullptr);

	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 2, sErrorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
	if (!sOutputPath.empty())
		posix_spawn_file_actions_addopen(&actions, 1, sOutputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
	RunResult result;
	pid_t nPid = 0;
	if (posix_spawn(&nPid, sProgram.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0)
	{
		const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(nTimeoutSeconds);
		int nStatus = 0;
		pid_t nDone = 0;
		while ((nDone = waitpid(nPid, &nStatus, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
		if (nDone == 0)
		{
			result.bTimedOut = true;
			kill(nPid, SIGKILL);
			nDone = waitpid(nPid, &nStatus, 0);
		}
		if (nDone == nPid && WIFEXITED(nStatus))
			result.nExitCode = WEXITSTATUS(nStatus);
		if (nDone == nPid && WIFSIGNALED(nStatus))
			result.nSignal = WTERMSIG(nStatus);
	}
	posix_spawn_file_actions_destroy(&actions);
	result.sErrors = TempFolders::ReadFile(sErrorsPath);
	if (!sOutputPath.empty())
		result.sOutput = TempFolders::ReadFile(sOutputPath);
	return result;
}

// The game program of the tree, run as RunProgram runs it.
inline RunResult RunZembra(const std::vector<std::string>& args, const std::vector<std::string>& environment,
	const std::string& sErrorsPath, int nTimeoutSeconds = k_nZembraRunTimeoutSeconds, const std::string& sOutputPath = "")
{
	return RunProgram(std::string(TestBuild_BinaryDir()) + "/zembra", args, environment, sErrorsPath, sOutputPath,
		nTimeoutSeconds);
}

// Private folders under temp's root, but the tree's shader folder that the test programs share (the
// driver's compiled shaders, which only save time); nothing that chooses SDL's or EGL's drivers,
// which --headless must do itself.
inline std::vector<std::string> ZembraRunEnvironment(const TempFolders& temp)
{
	std::vector<std::string> environment{"HOME=" + temp.sRoot, "XDG_DATA_HOME=" + temp.sRoot + "/data",
		"XDG_CACHE_HOME=" + temp.sRoot + "/cache", "LANG=C", TestBuild_ShaderCacheEnvironment(),
		"ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0:verify_asan_link_order=0",
		"UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1",
		std::string("LSAN_OPTIONS=suppressions=") + ZEMBRA_LEAK_SUPPRESSIONS};
	// The test run's choice of the software driver's render threads reaches the program too: a
	// headless run's pictures are small, and on a test run's few cores threads of its own to draw
	// them only queue behind the other test programs'.
	if (const char* szThreads = std::getenv("LP_NUM_THREADS"))
		environment.push_back(std::string("LP_NUM_THREADS=") + szThreads);
	// Kept loaded to the end, the software driver's own allocations stay known as its own.
	if (std::string(ZEMBRA_MESA_SOFTWARE_DRIVER) != "")
		environment.push_back(std::string("LD_PRELOAD=") + ZEMBRA_MESA_SOFTWARE_DRIVER);
	return environment;
}

// The program's online settings (the game refuses a file others may read); "server = off" keeps
// the first-run login prompt from opening whenever a server's answer would come.
inline bool SaveOnlineConfig(const TempFolders& temp, const std::string& sLines = "server = off\n")
{
	const std::string sOnlineConfig = temp.sRoot + "/.config/zembra/online.conf";
	if (!TempFolders::WriteFile(sOnlineConfig, sLines))
		return false;
	std::error_code error;
	std::filesystem::permissions(
		sOnlineConfig, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, error);
	return !error;
}

// The first-run server login already answered (skipped), saved by the game's own options writer
// into the documents folder the program will use: a run that needs the server but is not about
// logging in goes to play without the first-login screen. The process's own choice is left alone.
inline void SaveServerLoginSkipped(const TempFolders& temp)
{
	const std::string sDocuments = temp.sRoot + "/data/zembra";
	std::filesystem::create_directories(sDocuments);
	Folders_Set(sDocuments.c_str(), temp.sCaches.c_str(), temp.sBundle.c_str());
	const uint8_t nChoice = g_game.nServerLoginState;
	g_game.nServerLoginState = 3;
	EXPECT_TRUE(OptionsFile_Write());
	g_game.nServerLoginState = nChoice;
	Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), temp.sBundle.c_str());
}

// The first park's lessons passed with gold, saved by the game's own progress writer into the
// documents folder the program will use, so that the run starts in free skating; also changes
// what else a run needs before the save. The process's own progress is left alone and its folders
// point at temp's again afterwards.
inline void SavePassedLessons(const TempFolders& temp, const std::function<void(Stats& stats)>& also = nullptr)
{
	const std::string sDocuments = temp.sRoot + "/data/zembra";
	std::filesystem::create_directories(sDocuments);
	Folders_Set(sDocuments.c_str(), temp.sCaches.c_str(), temp.sBundle.c_str());
	const int nLastAttempts = Stats::s_nLastSaveAttempts;
	Stats stats;
	stats.Initialise();
	for (int n = 0; n < g_pWorldInfo[0].nNumTutorialMissions; ++n)
		stats.aWorld[0].pMissions[n].nRank = 6;
	if (also)
		also(stats);
	EXPECT_TRUE(stats.SaveToNextRevision());
	Stats::s_nLastSaveAttempts = nLastAttempts;
	Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), temp.sBundle.c_str());
}
