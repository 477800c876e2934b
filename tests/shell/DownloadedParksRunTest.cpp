// The downloadable parks from outside: each park's pack is downloaded from the embedded storage
// and installed by the game's own content-pack code into the documents folder the program will
// use, the park is saved as the one played last, and the zembra program then starts in it,
// headless, and rolls the board from the park's first start.
#include "shell/ZembraRun.h"
#include "support/TempFolders.h"

#include "platform/MainQueue.h"
#include "online/ContentPacks.h"
#include "online/EmbeddedServer.h"
#include "online/OnlineConfig.h"
#include "online/VlServer.h"

#include <gtest/gtest.h>
#include <lodepng.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{

struct DownloadedParkCase
{
	int nPark;
	const char* szPack;
};

std::string CaseName(const ::testing::TestParamInfo<DownloadedParkCase>& info)
{
	return "Park" + std::to_string(info.param.nPark);
}

class DownloadedParkRun : public ::testing::TestWithParam<DownloadedParkCase>
{
protected:
	std::string Path(const char* szName) const { return temp.sRoot + "/" + szName; }

	// Downloads and installs the pack through the embedded server, whose storage serves the
	// build's archive, into the documents folder the program will use; the pack's end status.
	int32_t InstallFromTheEmbeddedStorage(const char* szPack)
	{
		const std::string sDocuments = temp.sRoot + "/data/zembra";
		std::filesystem::create_directories(sDocuments);
		Folders_Set(sDocuments.c_str(), temp.sCaches.c_str(), temp.sBundle.c_str());
		const std::string sStorage = temp.sRoot + "/data/zembra-server/storage/zembra-dlc";
		std::filesystem::create_directories(sStorage);
		const std::string sArchive = std::string(ZEMBRA_BINARY_DIR) + "/res/storage/zembra-dlc/" + szPack + ".zip";
		std::error_code error;
		std::filesystem::copy_file(sArchive, sStorage + "/" + szPack + ".zip", error);
		EXPECT_FALSE(error) << sArchive << ": " << error.message();
		VlServer_ResetState();
		OnlineConfig config;
		config.eServer = OnlineServerMode::Embedded;
		OnlineConfig_Install(config);
		EXPECT_TRUE(EmbeddedServer_IsInstalled());
		EXPECT_TRUE(Store_DownloadPack(szPack));
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
		while ((Store_GetDownloadStatus(szPack).nStatus == eStoreDownload_Downloading ||
				   g_dlcConnectionDictionary[szPack]->bUnzipping) &&
			std::chrono::steady_clock::now() < deadline)
		{
			MainQueue_RunTick();
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		const int32_t nStatus = Store_GetDownloadStatus(szPack).nStatus;
		EXPECT_TRUE(Store_IsItemDLCInstalled(szPack));
		Store_Finalise();
		OnlineConfig_Uninstall();
		// The install asks for the park's signage; the answers the stopped server posted still run.
		MainQueue_RunTick();
		VlServer_ResetState();
		Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), temp.sBundle.c_str());
		return nStatus;
	}

	// The park saved as the one played last, by the game's own options writer.
	void SaveLastPark(int nPark)
	{
		const std::string sDocuments = temp.sRoot + "/data/zembra";
		Folders_Set(sDocuments.c_str(), temp.sCaches.c_str(), temp.sBundle.c_str());
		const int32_t nLastWorld = g_game.nLastWorld;
		g_game.nLastWorld = nPark;
		EXPECT_TRUE(OptionsFile_Write());
		g_game.nLastWorld = nLastWorld;
		Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), temp.sBundle.c_str());
	}

	TempFolders temp;
};

bool ReadBoard(const std::string& sReport, float (&pfPosition)[3])
{
	const size_t nAt = sReport.find("\"board\": [");
	return nAt != std::string::npos &&
		std::sscanf(sReport.c_str() + nAt, "\"board\": [%f, %f, %f]", &pfPosition[0], &pfPosition[1], &pfPosition[2]) == 3;
}

}

TEST_P(DownloadedParkRun, InstallsFromTheEmbeddedStorageLoadsAndRolls)
{
	const DownloadedParkCase& c = GetParam();
	SavePassedLessons(temp);
	ASSERT_TRUE(SaveOnlineConfig(temp));
	ASSERT_EQ(InstallFromTheEmbeddedStorage(c.szPack), eStoreDownload_Installed);
	SaveLastPark(c.nPark);

	const RunResult result = RunZembra({"--headless", "--size", "320x480", "--frames", "420", "--touch-script",
		ZEMBRA_SOURCE_DIR "/tests/game/touches/kickflip-at-first-start.txt", "--screenshot", Path("park.png"),
		"--report", Path("park.json")}, ZembraRunEnvironment(temp), Path("errors.txt"));
	ASSERT_EQ(result.nExitCode, 0) << result.sErrors;
	const std::string sReport = TempFolders::ReadFile(Path("park.json"));
	EXPECT_NE(sReport.find("\"startupFinished\": true,"), std::string::npos) << sReport;
	EXPECT_NE(sReport.find("\"park\": " + std::to_string(c.nPark) + ","), std::string::npos) << sReport;
	EXPECT_EQ(sReport.find("WorldLoadFail"), std::string::npos) << sReport;

	// The board has left the park's first start.
	const StartPosition& start = g_pWorldInfo[c.nPark].pStartPositions[0];
	float pfBoard[3] = {};
	ASSERT_TRUE(ReadBoard(sReport, pfBoard)) << sReport;
	const float fDx = pfBoard[0] - start.v3Position.x, fDz = pfBoard[2] - start.v3Position.z;
	EXPECT_GT(std::sqrt(fDx * fDx + fDz * fDz), 2.0f) << sReport;
	EXPECT_LT(std::sqrt(fDx * fDx + fDz * fDz), 200.0f) << sReport;

	// The picture is the park drawn: its sky above, blue over red, and a ground of many shades.
	std::vector<unsigned char> pixels;
	unsigned nWidth = 0, nHeight = 0;
	ASSERT_EQ(lodepng::decode(pixels, nWidth, nHeight, Path("park.png")), 0u);
	ASSERT_EQ(nWidth, 320u);
	long nSkyBlue = 0, nSkyRed = 0;
	for (unsigned y = 0; y < nHeight / 8; ++y)
		for (unsigned x = 0; x < nWidth; ++x)
		{
			nSkyRed += pixels[(y * nWidth + x) * 4 + 0];
			nSkyBlue += pixels[(y * nWidth + x) * 4 + 2];
		}
	EXPECT_GT(nSkyBlue, nSkyRed);
	std::set<unsigned> shades;
	for (unsigned y = nHeight / 2; y < nHeight; ++y)
		for (unsigned x = 0; x < nWidth; ++x)
		{
			const unsigned char* p = &pixels[(y * nWidth + x) * 4];
			shades.insert((unsigned(p[0]) << 16) | (unsigned(p[1]) << 8) | p[2]);
		}
	EXPECT_GT(shades.size(), 200u);
}

INSTANTIATE_TEST_SUITE_P(Parks, DownloadedParkRun, ::testing::Values(DownloadedParkCase{1, "skatepark02_p2"}, DownloadedParkCase{2, "skatepark03_p2"},
		DownloadedParkCase{3, "skatepark04_p2"}), CaseName);
