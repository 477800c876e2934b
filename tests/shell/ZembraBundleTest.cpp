// The game as a player gets it: a bundle of the executable and the files the `content` target makes,
// nothing else, and the game's own way of leaving when the system asks it to.
#include "shell/ZembraRun.h"
#include "support/TempFolders.h"
#include "support/TestBuild.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

// True once the process nPid handles nSignal itself (rather than dying of it, as every process does
// until it has set its handler).
bool CatchesSignal(pid_t nPid, int nSignal)
{
	std::ifstream status("/proc/" + std::to_string(nPid) + "/status");
	for (std::string sLine; std::getline(status, sLine);)
	{
		if (sLine.rfind("SigCgt:", 0) == 0)
			return (std::stoull(sLine.substr(7), nullptr, 16) >> (nSignal - 1) & 1) != 0;
	}
	return false;
}

// Runs sProgram with the environment given; once fSignalAfterSeconds have passed and the program
// has set its handler for it, it is sent SIGTERM (a busy machine can take longer than any fixed
// time to reach the handler, and the signal would end the program then, as it would any other).
// A run still going nTimeoutSeconds after the start is killed.
RunResult RunAndTerminate(const std::string& sProgram, const std::vector<std::string>& args,
	const std::vector<std::string>& environment, const std::string& sErrorsPath, double fSignalAfterSeconds,
	int nTimeoutSeconds)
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
	RunResult result;
	pid_t nPid = 0;
	if (posix_spawn(&nPid, sProgram.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0)
	{
		const auto start = std::chrono::steady_clock::now();
		const auto signalAt = start + std::chrono::milliseconds(int(fSignalAfterSeconds * 1000.0));
		const auto end = start + std::chrono::seconds(nTimeoutSeconds);
		bool bSignalled = fSignalAfterSeconds < 0.0;
		int nStatus = 0;
		pid_t nDone = 0;
		while ((nDone = waitpid(nPid, &nStatus, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
		{
			if (!bSignalled && std::chrono::steady_clock::now() >= signalAt && CatchesSignal(nPid, SIGTERM))
			{
				kill(nPid, SIGTERM);
				bSignalled = true;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
		}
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
	return result;
}

std::vector<std::string> ManifestLines()
{
	std::vector<std::string> lines;
	std::istringstream text(TempFolders::ReadFile(std::string(TestBuild_BinaryDir()) + "/content_manifest.txt"));
	for (std::string sLine; std::getline(text, sLine);)
		if (!sLine.empty())
			lines.push_back(sLine);
	return lines;
}

class ZembraBundle : public ::testing::Test
{
protected:
	std::string Path(const char* szName) const { return temp.sRoot + "/" + szName; }

	// A bundle folder holding a copy of the program and, under res/, links to exactly the files of
	// the content target's table of contents; the path of its program.
	std::string MakeBundle(const std::vector<std::string>& resources)
	{
		namespace fs = std::filesystem;
		const fs::path bundle = Path("bundle");
		std::error_code error;
		fs::create_directories(bundle / "res", error);
		fs::copy_file(std::string(TestBuild_BinaryDir()) + "/zembra", bundle / "zembra", error);
		EXPECT_FALSE(error) << error.message();
		for (const std::string& sName : resources)
		{
			const fs::path target = fs::path(TestBuild_BinaryDir()) / "res" / sName;
			const fs::path link = bundle / "res" / sName;
			fs::create_directories(link.parent_path(), error);
			fs::create_symlink(target, link, error);
			EXPECT_FALSE(error) << sName << ": " << error.message();
		}
		return (bundle / "zembra").string();
	}

	TempFolders temp;
};

}

// Start-up, the first park and a run with a kickflip, from a bundle of the content target's files
// alone: the game opens nothing the target does not make (it would name it on standard error),
// and its sounds are among them.
TEST_F(ZembraBundle, TheContentTargetHoldsEveryFileAStartAParkAndATrickOpen)
{
	const std::vector<std::string> resources = ManifestLines();
	ASSERT_FALSE(resources.empty()) << "no content_manifest.txt in " << TestBuild_BinaryDir();
	size_t nSounds = 0;
	for (const std::string& sName : resources)
		nSounds += sName.rfind("sound/", 0) == 0 ? 1 : 0;
	EXPECT_GT(nSounds, 0u) << "the sounds are not made by the content target";

	const std::string sProgram = MakeBundle(resources);
	ASSERT_TRUE(SaveOnlineConfig(temp));
	const RunResult result = RunAndTerminate(sProgram,
		{"--headless", "--size", "640x960", "--frames", "330", "--touch-script",
			ZEMBRA_SOURCE_DIR "/tests/game/touches/kickflip-at-first-start.txt", "--report", Path("bundle.json")},
		ZembraRunEnvironment(temp), Path("errors.txt"), -1.0, k_nZembraRunTimeoutSeconds);
	ASSERT_EQ(result.nExitCode, 0) << result.sErrors;
	EXPECT_EQ(result.sErrors.find("missing resource"), std::string::npos) << result.sErrors;
	const std::string sReport = TempFolders::ReadFile(Path("bundle.json"));
	EXPECT_NE(sReport.find("\"tricks\": [{\"name\": \"Kickflip\""), std::string::npos) << sReport;
}

// A bundle without one of its files runs on and names the file once.
TEST_F(ZembraBundle, AMissingResourceIsNamedOnceOnStandardError)
{
	std::vector<std::string> resources = ManifestLines();
	ASSERT_FALSE(resources.empty());
	const std::string sDropped = "hud.png";
	std::erase(resources, sDropped);
	const std::string sProgram = MakeBundle(resources);
	ASSERT_TRUE(SaveOnlineConfig(temp));
	const RunResult result = RunAndTerminate(sProgram, {"--headless", "--size", "64x96", "--frames", "120"},
		ZembraRunEnvironment(temp), Path("errors.txt"), -1.0, k_nZembraRunTimeoutSeconds);
	ASSERT_EQ(result.nExitCode, 0) << result.sErrors;
	const std::string sLine = "zembra: missing resource " + sDropped + "\n";
	const size_t nAt = result.sErrors.find(sLine);
	ASSERT_NE(nAt, std::string::npos) << result.sErrors;
	EXPECT_EQ(result.sErrors.find(sLine, nAt + 1), std::string::npos) << "named more than once: " << result.sErrors;
}

// A bundle without its content (an empty res/): the game names each resource it looks for and
// lacks, says its start-up stopped, and exits with 1 at once rather than running on without a
// park, or with 0 at the end of its frames.
TEST_F(ZembraBundle, ABundleWithoutItsContentNamesWhatIsMissingAndExitsWithOne)
{
	const std::string sProgram = MakeBundle({});
	ASSERT_TRUE(SaveOnlineConfig(temp));
	const RunResult result = RunProgram(sProgram, {"--headless", "--size", "64x96", "--frames", "100000"},
		ZembraRunEnvironment(temp), Path("errors.txt"), Path("output.txt"));
	EXPECT_FALSE(result.bTimedOut) << result.sErrors;
	EXPECT_EQ(result.nExitCode, 1) << result.sErrors;
	size_t nNamed = 0;
	for (size_t nAt = result.sErrors.find("zembra: missing resource "); nAt != std::string::npos;
		 nAt = result.sErrors.find("zembra: missing resource ", nAt + 1))
		++nNamed;
	EXPECT_GE(nNamed, 2u) << result.sErrors;
	EXPECT_NE(result.sOutput.find("Start-up stopped"), std::string::npos) << result.sOutput;
}

// SIGTERM in the middle of a long run ends it the ordinary way: the run-end report is written and
// the program exits by itself.
TEST_F(ZembraBundle, SigtermEndsARunTheOrdinaryWay)
{
	ASSERT_TRUE(SaveOnlineConfig(temp));
	const RunResult result = RunAndTerminate(std::string(TestBuild_BinaryDir()) + "/zembra",
		{"--headless", "--size", "64x96", "--frames", "1000000", "--report", Path("term.json")},
		ZembraRunEnvironment(temp), Path("errors.txt"), 10.0, k_nZembraRunTimeoutSeconds);
	EXPECT_FALSE(result.bTimedOut) << result.sErrors;
	EXPECT_EQ(result.nExitCode, 0) << "ended by signal " << result.nSignal << "\n" << result.sErrors;
	EXPECT_NE(TempFolders::ReadFile(Path("term.json")).find("\"frames\": "), std::string::npos);
}
