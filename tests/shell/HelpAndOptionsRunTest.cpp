// The real game driven through the help-and-options screens by a touch script, as a player would:
// its own process with private folders, a progress file with the first park's tutorials passed
// (so play starts in free skate), and the files and report it leaves behind.
#include "game/Game.h"
#include "game/OptionsFile.h"
#include "game/Stats.h"
#include "media/File.h"
#include "platform/Folders.h"
#include "support/TempFolders.h"
#include "world/WorldInfo.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

namespace
{

// The first park's tutorials passed, saved as the game saves its progress.
bool WriteProgressWithTutorialsPassed(const std::string& sDocuments)
{
	Folders_Set(sDocuments.c_str(), nullptr, nullptr);
	g_stats.Initialise();
	g_stats.SetToDefaults();
	const WorldInfo& park = g_pWorldInfo[0];
	Stats::MissionRecord* pMissions = g_stats.aWorld[0].pMissions;
	if (pMissions == nullptr)
		return false;
	for (int i = 0; i < park.nNumTutorialMissions && i < park.nNumMissions; ++i)
		pMissions[i].nRank = 6;
	const bool bSaved = g_stats.SaveToNextRevision();
	g_stats.SetToDefaults();
	return bSaved;
}

int RunZembra(const std::vector<std::string>& args, const std::string& sRoot, std::string& sErrors)
{
	const std::string sProgram = std::string(ZEMBRA_BINARY_DIR) + "/zembra";
	std::vector<char*> argv{const_cast<char*>(sProgram.c_str())};
	for (const std::string& sArg : args)
		argv.push_back(const_cast<char*>(sArg.c_str()));
	argv.push_back(nullptr);
	std::vector<std::string> environment{"HOME=" + sRoot, "XDG_DATA_HOME=" + sRoot + "/data",
		"XDG_CACHE_HOME=" + sRoot + "/cache", "LANG=C", "MESA_SHADER_CACHE_DISABLE=true",
		"ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0:verify_asan_link_order=0",
		"UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1",
		std::string("LSAN_OPTIONS=suppressions=") + ZEMBRA_LEAK_SUPPRESSIONS};
	if (std::string(ZEMBRA_MESA_SOFTWARE_DRIVER) != "")
		environment.push_back(std::string("LD_PRELOAD=") + ZEMBRA_MESA_SOFTWARE_DRIVER);
	std::vector<char*> envp;
	for (const std::string& sVariable : environment)
		envp.push_back(const_cast<char*>(sVariable.c_str()));
	envp.push_back(nullptr);

	const std::string sErrorsPath = sRoot + "/errors.txt";
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 2, sErrorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
	int nExitCode = -1;
	pid_t nPid = 0;
	if (posix_spawn(&nPid, sProgram.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0)
	{
		int nStatus = 0;
		if (waitpid(nPid, &nStatus, 0) == nPid && WIFEXITED(nStatus))
			nExitCode = WEXITSTATUS(nStatus);
	}
	posix_spawn_file_actions_destroy(&actions);
	sErrors = TempFolders::ReadFile(sErrorsPath);
	return nExitCode;
}

}

TEST(HelpAndOptionsRun, ThePlayerSetsTheHudOpacityAndVisitsTheAchievements)
{
	TempFolders temp;
	const std::string sDocuments = temp.sRoot + "/data/zembra";
	ASSERT_TRUE(WriteProgressWithTutorialsPassed(sDocuments));
	std::string sErrors;
	const int nExitCode = RunZembra({"--headless", "--size", "640x960", "--frames", "700", "--touch-script",
		ZEMBRA_SOURCE_DIR "/tests/shell/touches/help-and-options.txt", "--report", temp.sRoot + "/r.json"},
		temp.sRoot, sErrors);
	ASSERT_EQ(nExitCode, 0) << sErrors;
	const std::string sReport = TempFolders::ReadFile(temp.sRoot + "/r.json");
	EXPECT_NE(sReport.find("\"screens\": [\"Main\", \"HelpAndOptions\", \"Options\", \"HelpAndOptions\", \"Main\", "
						   "\"Achievements\", \"Main\"]"),
		std::string::npos)
		<< sReport;

	// The HUD opacity of the options file (at byte 29 of version 22), read without touching the
	// settings of this process.
	Folders_Set(sDocuments.c_str(), temp.sCaches.c_str(), temp.sBundle.c_str());
	File file;
	ASSERT_TRUE(file.Load(k_szOptionsFileName, File::eModeRead, File::eLocationDocuments));
	file.bScramble = true;
	file.ReadU32();
	ASSERT_EQ(file.ReadU32(), k_nOptionsFileVersion);
	for (int n = 0; n < 4; ++n)
		file.ReadU32();
	for (int n = 0; n < 5; ++n)
		file.ReadU8();
	EXPECT_FLOAT_EQ(file.ReadFloat(), 0.2f);
	EXPECT_FALSE(file.HasFailed());
}
