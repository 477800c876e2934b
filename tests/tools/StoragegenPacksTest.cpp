// storagegen --packs runs on every build of the content: an archive newer than each of its files
// and than the program itself is left as it is (writing every archive again was most of an
// up-to-date build's time), and an older one is written again, byte for byte what it was.
#include "support/TempFolders.h"
#include "support/TestBuild.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

namespace
{

struct PacksRun
{
	int nExitCode = -1;
	std::string sOutput;
};

// storagegen --packs sRes <the tree's pack_files>, its standard output.
PacksRun RunPacks(const std::string& sRes)
{
	PacksRun run;
	const std::string sCommand = std::string("'") + TestBuild_Storagegen() + "' --packs '" + sRes + "' '" +
		TestBuild_BinaryDir() + "/pack_files'";
	FILE* pPipe = popen(sCommand.c_str(), "r");
	if (!pPipe)
		return run;
	char buffer[4096];
	for (size_t nRead; (nRead = fread(buffer, 1, sizeof(buffer), pPipe)) > 0;)
		run.sOutput.append(buffer, nRead);
	const int nStatus = pclose(pPipe);
	run.nExitCode = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
	return run;
}

using ArchiveTimes = std::map<std::string, std::filesystem::file_time_type>;

ArchiveTimes TimesOf(const std::string& sFolder)
{
	ArchiveTimes times;
	std::error_code error;
	for (const auto& entry : std::filesystem::directory_iterator(sFolder, error))
		times[entry.path().filename().string()] = entry.last_write_time();
	return times;
}

}

TEST(StoragegenPacks, LeavesACurrentArchiveAloneAndWritesAnOlderOneAgain)
{
	if (TestBuild_Storagegen()[0] == '\0')
		GTEST_SKIP() << "a tree without storagegen";
	namespace fs = std::filesystem;
	// A bundle folder of its own whose files are the tree's (links), with an empty storage, so that
	// the tree's own archives are never written while other tests read them.
	TempFolders temp;
	const std::string sRes = temp.sRoot + "/res";
	const std::string sPacks = sRes + "/storage/zembra-dlc";
	fs::create_directories(sPacks);
	std::error_code error;
	for (const auto& entry : fs::directory_iterator(std::string(TestBuild_BinaryDir()) + "/res", error))
		if (entry.path().filename() != "storage")
			fs::create_symlink(entry.path(), sRes + "/" + entry.path().filename().string());
	ASSERT_FALSE(error) << error.message();

	const PacksRun first = RunPacks(sRes);
	ASSERT_EQ(first.nExitCode, 0) << first.sOutput;
	const ArchiveTimes written = TimesOf(sPacks);
	ASSERT_FALSE(written.empty()) << first.sOutput;
	for (const auto& [sName, time] : written)
		EXPECT_NE(first.sOutput.find(sName), std::string::npos) << sName << " in " << first.sOutput;

	const PacksRun second = RunPacks(sRes);
	ASSERT_EQ(second.nExitCode, 0) << second.sOutput;
	EXPECT_EQ(second.sOutput, "") << "current archives written again";
	EXPECT_EQ(TimesOf(sPacks), written);

	// One archive made older than its files: only it is written again, and as it was.
	const std::string sOlder = written.begin()->first;
	const std::string sBytes = TempFolders::ReadFile(sPacks + "/" + sOlder);
	fs::last_write_time(sPacks + "/" + sOlder, written.begin()->second - std::chrono::hours(24 * 365 * 20), error);
	ASSERT_FALSE(error) << error.message();
	const PacksRun third = RunPacks(sRes);
	ASSERT_EQ(third.nExitCode, 0) << third.sOutput;
	EXPECT_EQ(third.sOutput, "storagegen: " + sPacks + "/" + sOlder + "\n");
	EXPECT_EQ(TempFolders::ReadFile(sPacks + "/" + sOlder), sBytes);
}
