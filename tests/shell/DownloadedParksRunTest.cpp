// The downloadable parks from outside, one case per park scene of content/parks (a new scene is a
// new case): the park's pack is downloaded from the embedded storage and installed by the game's
// own content-pack code into the documents folder the program will use, then the zembra program
// starts in that park (--park), headless, and a finger pushes the board off the park's first start.
// One short run per park: the start-up, the park's load and a second of riding.
//
// Not run by default. A downloaded park draws no slower than park 0 (the software GL's shader
// variants, compiled at the first draws, are most of a sanitized run's first seconds), but the
// checks do not fit every park yet: a park whose row has a camera path is still flying it at the
// last frame, so the push never reaches the board. Run it with
// --gtest_also_run_disabled_tests --gtest_filter='Scenes/DownloadedParkRun.*'.
#include "shell/ZembraRun.h"
#include "support/TempFolders.h"

#include "online/ContentPacks.h"
#include "online/EmbeddedServer.h"
#include "online/OnlineConfig.h"
#include "online/StoreItems.h"
#include "online/VlServer.h"
#include "platform/MainQueue.h"

#include <gtest/gtest.h>
#include <lodepng.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{

struct DownloadedParkCase
{
	std::string sScene;     // the scene's file name
	int nPark = -1;
};

// Every scene of a downloadable park, in park order.
std::vector<DownloadedParkCase> DownloadedParkScenes()
{
	std::vector<DownloadedParkCase> cases;
	const std::regex parkIndex("\"parkIndex\"\\s*:\\s*([0-9]+)");
	for (const auto& entry : std::filesystem::directory_iterator(ZEMBRA_SOURCE_DIR "/content/parks"))
	{
		if (entry.path().extension() != ".json")
			continue;
		const std::string sText = TempFolders::ReadFile(entry.path().string());
		std::smatch match;
		DownloadedParkCase c;
		c.sScene = entry.path().filename().string();
		if (std::regex_search(sText, match, parkIndex))
			c.nPark = std::stoi(match[1].str());
		if (c.nPark != 0)
			cases.push_back(c);
	}
	std::sort(cases.begin(), cases.end(), [](const DownloadedParkCase& a, const DownloadedParkCase& b) {
		return a.nPark != b.nPark ? a.nPark < b.nPark : a.sScene < b.sScene;
	});
	return cases;
}

std::string CaseName(const ::testing::TestParamInfo<DownloadedParkCase>& info)
{
	return "Park" + std::to_string(info.param.nPark);
}

// Frames of the run: start-up and the park's load end before frame 60 (the run counts frames, not
// time); the pushes start at frame 78 and the board rolls on to the end.
constexpr int k_nRunFrames = 150;
constexpr int k_nRunTimeoutSeconds = 900;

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

	TempFolders temp;
};

bool ReadBoard(const std::string& sReport, float (&pfPosition)[3])
{
	const size_t nAt = sReport.find("\"board\": [");
	return nAt != std::string::npos &&
		std::sscanf(sReport.c_str() + nAt, "\"board\": [%f, %f, %f]", &pfPosition[0], &pfPosition[1], &pfPosition[2]) == 3;
}

}

TEST_P(DownloadedParkRun, DISABLED_InstallsFromTheEmbeddedStorageLoadsAndRolls)
{
	const DownloadedParkCase& c = GetParam();
	ASSERT_GT(c.nPark, 0) << c.sScene << " names no park";
	ASSERT_LT(c.nPark, k_nNumWorlds) << c.sScene;
	const StoreItemInfo* pPack = StoreItems_FindPackById(g_pWorldInfo[c.nPark].nContentPackId);
	ASSERT_NE(pPack, nullptr) << "park " << c.nPark << " has no pack";
	SavePassedLessons(temp);
	ASSERT_TRUE(SaveOnlineConfig(temp));
	ASSERT_EQ(InstallFromTheEmbeddedStorage(pPack->szPackName), eStoreDownload_Installed);

	const RunResult result = RunZembra({"--headless", "--size", "320x480", "--frames", std::to_string(k_nRunFrames),
										   "--park", std::to_string(c.nPark), "--touch-script",
										   ZEMBRA_SOURCE_DIR "/tests/shell/touches/push-off-the-start.touch", "--screenshot",
										   Path("park.png"), "--report", Path("park.json")},
		ZembraRunEnvironment(temp), Path("errors.txt"), k_nRunTimeoutSeconds);
	ASSERT_FALSE(result.bTimedOut) << result.sErrors;
	ASSERT_EQ(result.nExitCode, 0) << result.sErrors;
	const std::string sReport = TempFolders::ReadFile(Path("park.json"));
	EXPECT_NE(sReport.find("\"startupFinished\": true,"), std::string::npos) << sReport;
	EXPECT_NE(sReport.find("\"park\": " + std::to_string(c.nPark) + ","), std::string::npos) << sReport;
	EXPECT_EQ(sReport.find("WorldLoadFail"), std::string::npos) << sReport;

	// The push has taken the board off the park's first start, along the ground.
	const StartPosition& start = g_pWorldInfo[c.nPark].pStartPositions[0];
	float pfBoard[3] = {};
	ASSERT_TRUE(ReadBoard(sReport, pfBoard)) << sReport;
	const float fDx = pfBoard[0] - start.v3Position.x, fDz = pfBoard[2] - start.v3Position.z;
	const float fMoved = std::sqrt(fDx * fDx + fDz * fDz);
	EXPECT_GT(fMoved, 2.0f) << sReport;
	EXPECT_LT(fMoved, 100.0f) << sReport;
	EXPECT_LT(std::fabs(pfBoard[1] - start.v3Position.y), 10.0f) << sReport;

	// The picture is the park drawn, not a blank or one flat colour: the lower half, where the
	// ground and the board are, holds many shades, and no one colour covers most of the picture.
	std::vector<unsigned char> pixels;
	unsigned nWidth = 0, nHeight = 0;
	ASSERT_EQ(lodepng::decode(pixels, nWidth, nHeight, Path("park.png")), 0u);
	ASSERT_EQ(nWidth, 320u);
	std::map<unsigned, long> counts;
	std::set<unsigned> lowerShades;
	for (unsigned y = 0; y < nHeight; ++y)
		for (unsigned x = 0; x < nWidth; ++x)
		{
			const unsigned char* p = &pixels[(y * nWidth + x) * 4];
			const unsigned nColour = (unsigned(p[0]) << 16) | (unsigned(p[1]) << 8) | p[2];
			++counts[nColour];
			if (y >= nHeight / 2)
				lowerShades.insert(nColour);
		}
	long nMost = 0;
	for (const auto& entry : counts)
		nMost = std::max(nMost, entry.second);
	EXPECT_GT(lowerShades.size(), 200u);
	EXPECT_LT(nMost, long(nWidth) * long(nHeight) / 2);
}

INSTANTIATE_TEST_SUITE_P(Scenes, DownloadedParkRun, ::testing::ValuesIn(DownloadedParkScenes()), CaseName);
