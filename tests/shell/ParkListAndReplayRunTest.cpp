// The park list and the replay editor on the whole game, run from outside as a player would: the
// zembra program in its own process with a touch script, read back through its report.
#include "game/Stats.h"
#include "platform/Folders.h"
#include "support/TempFolders.h"
#include "world/WorldInfo.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

// A run of the program with its report; the exit code and what it said on standard error.
class ParkListAndReplayRun : public ::testing::Test
{
protected:
	// The first park's lessons passed with gold, saved by the game's own progress writer into the
	// documents folder the program will use, so that the game stays in free skating.
	void SavePassedLessons()
	{
		const std::string sDocuments = temp.sRoot + "/data/zembra";
		std::filesystem::create_directories(sDocuments);
		Folders_Set(sDocuments.c_str(), temp.sCaches.c_str(), temp.sBundle.c_str());
		const int nLastAttempts = Stats::s_nLastSaveAttempts;
		Stats stats;
		stats.Initialise();
		for (int n = 0; n < g_pWorldInfo[0].nNumTutorialMissions; ++n)
			stats.aWorld[0].pMissions[n].nRank = 6;
		EXPECT_TRUE(stats.SaveToNextRevision());
		Stats::s_nLastSaveAttempts = nLastAttempts;
		Folders_Reset();
	}

	// Runs the program headless on a 640 x 960 view with a script of tests/shell/touches; the report.
	std::string Run(const char* szScript, int nFrames)
	{
		const std::string sProgram = std::string(ZEMBRA_BINARY_DIR) + "/zembra";
		const std::string sReport = temp.sRoot + "/report.json";
		const std::string sErrors = temp.sRoot + "/errors.txt";
		const std::vector<std::string> args = {sProgram, "--headless", "--size", "640x960", "--frames",
			std::to_string(nFrames), "--touch-script", std::string(ZEMBRA_SOURCE_DIR "/tests/shell/touches/") + szScript,
			"--report", sReport};
		std::vector<std::string> environment{"HOME=" + temp.sRoot, "XDG_DATA_HOME=" + temp.sRoot + "/data",
			"XDG_CACHE_HOME=" + temp.sRoot + "/cache", "LANG=C", "MESA_SHADER_CACHE_DISABLE=true",
			"ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0:verify_asan_link_order=0",
			"UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1",
			std::string("LSAN_OPTIONS=suppressions=") + ZEMBRA_LEAK_SUPPRESSIONS};
		if (std::string(ZEMBRA_MESA_SOFTWARE_DRIVER) != "")
			environment.push_back(std::string("LD_PRELOAD=") + ZEMBRA_MESA_SOFTWARE_DRIVER);

		std::vector<char*> argv;
		for (const std::string& sArg : args)
			argv.push_back(const_cast<char*>(sArg.c_str()));
		argv.push_back(nullptr);
		std::vector<char*> envp;
		for (const std::string& sVariable : environment)
			envp.push_back(const_cast<char*>(sVariable.c_str()));
		envp.push_back(nullptr);
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		posix_spawn_file_actions_addopen(&actions, 2, sErrors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
		pid_t nPid = 0;
		nExitCode = -1;
		if (posix_spawn(&nPid, sProgram.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0)
		{
			int nStatus = 0;
			if (waitpid(nPid, &nStatus, 0) == nPid && WIFEXITED(nStatus))
				nExitCode = WEXITSTATUS(nStatus);
		}
		posix_spawn_file_actions_destroy(&actions);
		sErrorText = TempFolders::ReadFile(sErrors);
		return TempFolders::ReadFile(sReport);
	}

	static bool Has(const std::string& sReport, const std::string& sField)
	{
		return sReport.find(sField) != std::string::npos;
	}

	TempFolders temp;
	int nExitCode = -1;
	std::string sErrorText;
};

}

// Pause, Skateparks, the newest park: it has no files here, so after the fade its load fails, the
// first park loads again and the failure screen tells the player.
TEST_F(ParkListAndReplayRun, AParkWithoutItsFilesFallsBackToTheFirstParkAndSaysSo)
{
	SavePassedLessons();
	const std::string sReport = Run("park-list.touch", 700);
	ASSERT_EQ(nExitCode, 0) << sErrorText;
	EXPECT_TRUE(Has(sReport, "\"park\": 0,")) << sReport;
	// The first-login screen the game opens once per run may come first.
	EXPECT_TRUE(Has(sReport, "\"Main\", \"Skateparks\", \"WorldLoadFail\"],")) << sReport;
	EXPECT_TRUE(Has(sReport, "\"topScreen\": \"WorldLoadFail\"}")) << sReport;
}

// A ride, the instant-replay button, the replay played to its end, Exit: back in play.
TEST_F(ParkListAndReplayRun, TheInstantReplayPlaysAndReturnsToPlay)
{
	SavePassedLessons();
	const std::string sReport = Run("instant-replay.touch", 930);
	ASSERT_EQ(nExitCode, 0) << sErrorText;
	EXPECT_TRUE(Has(sReport, "\"ReplayEdit\"],")) << sReport;
	EXPECT_TRUE(Has(sReport, "\"gameMode\": 3,")) << sReport;
	EXPECT_TRUE(Has(sReport, "\"gameType\": 0,")) << sReport;
	EXPECT_TRUE(Has(sReport, "\"topScreen\": null}")) << sReport;
}

// A ride, Pause, the main menu's replay row, Exit: back in the main menu.
TEST_F(ParkListAndReplayRun, TheReplayRowOpensTheEditorAndExitReturnsToTheMenu)
{
	SavePassedLessons();
	const std::string sReport = Run("replay-row.touch", 760);
	ASSERT_EQ(nExitCode, 0) << sErrorText;
	EXPECT_TRUE(Has(sReport, "\"Main\", \"ReplayEdit\", \"Main\"],")) << sReport;
	EXPECT_TRUE(Has(sReport, "\"topScreen\": \"Main\"}")) << sReport;
	EXPECT_TRUE(Has(sReport, "\"gameType\": 0,")) << sReport;
}
