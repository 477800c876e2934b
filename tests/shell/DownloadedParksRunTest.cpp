// The downloadable parks from outside, one case per park scene of content/parks (a new scene is a
// new case): the park's pack is downloaded from the embedded storage and installed by the game's
// own content-pack code into the documents folder the program will use, then the zembra program
// starts in that park (--park), headless, and a finger pushes the board off the park's first start.
// One short run per park: the start-up, the park's load and a second of riding. A park whose row
// has a camera path opens with its intro flight, which the run skips with the HUD's Skip button as
// a player does before pushing off. A few parks are also started at a start other than the first
// (--start), where the board must then stand.
//
// The optimised tree runs every park; a sanitized tree, where a run costs several times more, runs
// one park in four (parks 1, 5, 9, ..., with and without an intro).
#include "shell/ZembraRun.h"
#include "support/Sanitized.h"
#include "support/ScenesOfParks.h"
#include "support/TempFolders.h"
#include "support/TestBuild.h"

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

// A sanitized tree runs the parks whose index leaves 1 divided by this.
constexpr int k_nSanitizedSample = 4;

struct DownloadedParkCase
{
	std::string sScene;     // the scene's file name
	int nPark = -1;
};

// Every scene of a downloadable park, in park order.
std::vector<DownloadedParkCase> DownloadedParkScenes()
{
	std::vector<DownloadedParkCase> cases;
	for (const SceneOfPark& scene : ScenesOfParks())
		if (scene.nPark != 0 && (!k_bSanitized || scene.nPark % k_nSanitizedSample == 1))
			cases.push_back(DownloadedParkCase{scene.sScene, scene.nPark});
	std::sort(cases.begin(), cases.end(), [](const DownloadedParkCase& a, const DownloadedParkCase& b) {
		return a.nPark != b.nPark ? a.nPark < b.nPark : a.sScene < b.sScene;
	});
	return cases;
}

std::string CaseName(const ::testing::TestParamInfo<DownloadedParkCase>& info)
{
	return "Park" + std::to_string(info.param.nPark);
}

// Frames of the run: start-up and the park's load end by about frame 80 to 100 (the run counts
// frames, not time; a park load spreads its heavy steps over frames: Quillan's ends at 96), and the
// board put down then drops onto the deck for a few frames, where a press is not a push yet; the
// pushes start at frame 132 and the board rolls on to the end. With an intro, Skip is held from
// frame 66, the flight ends within a second and the pushes start at frame 174.
constexpr int k_nRunFrames = 204;
constexpr int k_nRunFramesWithIntro = 246;
constexpr int k_nRunTimeoutSeconds = 900;

// Downloads and installs the pack through the embedded server, whose storage serves the build's
// archive, into the documents folder the program will use in temp; the pack's end status.
int32_t InstallFromTheEmbeddedStorage(const TempFolders& temp, const char* szPack)
{
	const std::string sDocuments = temp.sRoot + "/data/zembra";
	std::filesystem::create_directories(sDocuments);
	Folders_Set(sDocuments.c_str(), temp.sCaches.c_str(), temp.sBundle.c_str());
	const std::string sStorage = temp.sRoot + "/data/zembra-server/storage/zembra-dlc";
	std::filesystem::create_directories(sStorage);
	const std::string sArchive = std::string(TestBuild_BinaryDir()) + "/res/storage/zembra-dlc/" + szPack + ".zip";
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

class DownloadedParkRun : public ::testing::TestWithParam<DownloadedParkCase>
{
protected:
	std::string Path(const char* szName) const { return temp.sRoot + "/" + szName; }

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
	ASSERT_GT(c.nPark, 0) << c.sScene << " names no park";
	ASSERT_LT(c.nPark, k_nNumWorlds) << c.sScene;
	const StoreItemInfo* pPack = StoreItems_FindPackById(g_pWorldInfo[c.nPark].nContentPackId);
	ASSERT_NE(pPack, nullptr) << "park " << c.nPark << " has no pack";
	SavePassedLessons(temp);
	ASSERT_TRUE(SaveOnlineConfig(temp));
	ASSERT_EQ(InstallFromTheEmbeddedStorage(temp, pPack->szPackName), eStoreDownload_Installed);

	const bool bIntro = g_pWorldInfo[c.nPark].nNumCamPathNodes > 0;
	const std::string sScript = std::string(ZEMBRA_SOURCE_DIR "/tests/shell/touches/") +
		(bIntro ? "skip-the-intro-and-push-off.touch" : "push-off-the-start.touch");
	const RunResult result = RunZembra({"--headless", "--size", "320x480", "--frames",
										   std::to_string(bIntro ? k_nRunFramesWithIntro : k_nRunFrames), "--park",
										   std::to_string(c.nPark), "--touch-script", sScript, "--screenshot",
										   Path("park.png"), "--report", Path("park.json")},
		ZembraRunEnvironment(temp), Path("errors.txt"), k_nRunTimeoutSeconds);
	ASSERT_FALSE(result.bTimedOut) << result.sErrors;
	ASSERT_EQ(result.nExitCode, 0) << result.sErrors;
	const std::string sReport = TempFolders::ReadFile(Path("park.json"));
	EXPECT_NE(sReport.find("\"startupFinished\": true,"), std::string::npos) << sReport;
	EXPECT_NE(sReport.find("\"park\": " + std::to_string(c.nPark) + ","), std::string::npos) << sReport << result.sErrors;
	EXPECT_EQ(sReport.find("WorldLoadFail"), std::string::npos) << sReport;
	// Everything the park opens came in its pack, its load screen too, and nothing found there is
	// reported missing from the bundle; the missions' demonstrations come with the game, and the
	// demonstration check answers for them.
	const WorldInfo& park = g_pWorldInfo[c.nPark];
	std::set<std::string> notFromThePack;
	for (int m = 0; m < park.nNumMissions; ++m)
		if (park.pMissionList[m].szDemoFile)
			notFromThePack.insert(park.pMissionList[m].szDemoFile);
	const std::regex missing("missing resource ([^\\n]*)");
	for (std::sregex_iterator it(result.sErrors.begin(), result.sErrors.end(), missing), end; it != end; ++it)
		EXPECT_EQ(notFromThePack.count((*it)[1].str()), 1u) << result.sErrors;
	// In play (mode 3): the intro, where a park has one, is over.
	EXPECT_NE(sReport.find("\"gameMode\": 3,"), std::string::npos) << sReport;

	// The push has taken the board off the park's first start, along the ground: no higher than it
	// started (nothing pops it), and where a start stands on a deck the board may roll down its
	// bank, but not fall on through the park's floor.
	const StartPosition& start = g_pWorldInfo[c.nPark].pStartPositions[0];
	float pfBoard[3] = {};
	ASSERT_TRUE(ReadBoard(sReport, pfBoard)) << sReport;
	const float fDx = pfBoard[0] - start.v3Position.x, fDz = pfBoard[2] - start.v3Position.z;
	const float fMoved = std::sqrt(fDx * fDx + fDz * fDz);
	EXPECT_GT(fMoved, 2.0f) << sReport;
	EXPECT_LT(fMoved, 100.0f) << sReport;
	EXPECT_LT(pfBoard[1], start.v3Position.y + 2.0f) << sReport;
	EXPECT_GT(pfBoard[1], start.v3Position.y - 30.0f) << sReport;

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

namespace
{

// A park looked at from one of its starts (--start), with --park or, at -1, without it (the park
// played last, the first park in a fresh data folder).
struct ParkStartCase
{
	const char* szName;
	int nPark;
	int nStart;
};

std::string ParkStartCaseName(const ::testing::TestParamInfo<ParkStartCase>& info)
{
	return info.param.szName;
}

// Start-up and the park's load are over by about frame 100, and the board put down has dropped
// onto the deck and stands there.
constexpr int k_nStartRunFrames = 150;

class ParkStartRun : public ::testing::TestWithParam<ParkStartCase>
{
protected:
	TempFolders temp;
};

}

// Nothing touches the board: at the end it stands where start S puts it, not at the first start.
TEST_P(ParkStartRun, TheBoardStandsAtTheStartAsked)
{
	const ParkStartCase& c = GetParam();
	const int nPark = c.nPark < 0 ? 0 : c.nPark;
	ASSERT_LT(c.nStart, g_pWorldInfo[nPark].nNumStartPositions);
	SavePassedLessons(temp);
	ASSERT_TRUE(SaveOnlineConfig(temp));
	if (nPark != 0)
	{
		const StoreItemInfo* pPack = StoreItems_FindPackById(g_pWorldInfo[nPark].nContentPackId);
		ASSERT_NE(pPack, nullptr) << "park " << nPark << " has no pack";
		ASSERT_EQ(InstallFromTheEmbeddedStorage(temp, pPack->szPackName), eStoreDownload_Installed);
	}
	std::vector<std::string> args{"--headless", "--size", "160x240", "--frames", std::to_string(k_nStartRunFrames),
		"--start", std::to_string(c.nStart), "--report", temp.sRoot + "/start.json"};
	if (c.nPark >= 0)
		args.insert(args.end(), {"--park", std::to_string(c.nPark)});
	const RunResult result =
		RunZembra(args, ZembraRunEnvironment(temp), temp.sRoot + "/errors.txt", k_nRunTimeoutSeconds);
	ASSERT_FALSE(result.bTimedOut) << result.sErrors;
	ASSERT_EQ(result.nExitCode, 0) << result.sErrors;
	const std::string sReport = TempFolders::ReadFile(temp.sRoot + "/start.json");
	EXPECT_NE(sReport.find("\"startupFinished\": true,"), std::string::npos) << sReport;
	EXPECT_NE(sReport.find("\"park\": " + std::to_string(nPark) + ","), std::string::npos) << sReport;

	const StartPosition& start = g_pWorldInfo[nPark].pStartPositions[c.nStart];
	float pfBoard[3] = {};
	ASSERT_TRUE(ReadBoard(sReport, pfBoard)) << sReport;
	const float fDx = pfBoard[0] - start.v3Position.x, fDz = pfBoard[2] - start.v3Position.z;
	EXPECT_LT(std::sqrt(fDx * fDx + fDz * fDz), 1.0f) << sReport;
	EXPECT_NEAR(pfBoard[1], start.v3Position.y, 1.5f) << sReport;
}

INSTANTIATE_TEST_SUITE_P(Starts, ParkStartRun,
	::testing::Values(ParkStartCase{"FirstParkRaisedStart", 0, 9}, ParkStartCase{"FirstParkLastStart", 0, 17},
		ParkStartCase{"ParkPlayedLastInTheDip", -1, 12}, ParkStartCase{"WarehouseStart5", 3, 5},
		ParkStartCase{"HavasuStart11", 22, 11}),
	ParkStartCaseName);

namespace
{

// The park list's rows on a 320 x 480 view, the newest park at the top: row i's caption is drawn in
// the band from y = 90 + 60 i to 116 + 60 i, its description under it down to 150 + 60 i.
constexpr unsigned k_nListRowPitch = 60;
constexpr unsigned k_nCaptionTop = 90, k_nCaptionBottom = 116, k_nDescriptionBottom = 150;

// The pixels of a band of rows [y0, y1) drawn in the list's full-alpha white: a caption shown at
// alpha 1 has many, a dimmed one (alpha 0.5 over the park behind) none.
long WhitePixels(const std::vector<unsigned char>& pixels, unsigned nWidth, unsigned y0, unsigned y1)
{
	long nWhite = 0;
	for (unsigned y = y0; y < y1; ++y)
		for (unsigned x = 0; x < nWidth; ++x)
		{
			const unsigned char* p = &pixels[(y * nWidth + x) * 4];
			nWhite += std::min({p[0], p[1], p[2]}) >= 235 ? 1 : 0;
		}
	return nWhite;
}

bool PackInstalledIn(const std::string& sDocuments, const TempFolders& temp, int nPark)
{
	const StoreItemInfo* pPack = StoreItems_FindPackById(g_pWorldInfo[nPark].nContentPackId);
	if (pPack == nullptr)
		return false;
	Folders_Set(sDocuments.c_str(), temp.sCaches.c_str(), temp.sBundle.c_str());
	const bool bInstalled = Store_IsItemDLCInstalled(pPack->szPackName);
	Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), temp.sBundle.c_str());
	return bInstalled;
}

}

// The park list's own way to a park that is not installed, played from outside: from play, the
// list, the newest park: its load fails, the first park comes back and the failure screen's
// Download Again fetches the pack from the embedded server's storage and returns to the list; the
// same for the next park. At the end the list shows both rows as installed parks, at full alpha
// with their descriptions and no download line under them (a row still downloading is dimmed
// with its progress under it, a failed one says so there), like the row of a park the run never
// touched, and the packs' files are in the documents folder. Two parks keep the run short: each
// costs a failed load and the first park's load again.
TEST(DownloadedParkList, ParksFetchedFromTheFailureScreenShowInstalledInTheList)
{
	TempFolders temp;
	SavePassedLessons(temp);
	SaveServerLoginSkipped(temp);
	const std::string sDocuments = temp.sRoot + "/data/zembra";
	constexpr int k_anFetched[] = {24, 23};
	constexpr int k_nUntouched = 22;
	for (int nPark : k_anFetched)
		ASSERT_FALSE(PackInstalledIn(sDocuments, temp, nPark)) << nPark;

	const std::string sShot = temp.sRoot + "/list.png", sReportPath = temp.sRoot + "/list.json";
	const RunResult result = RunZembra({"--headless", "--size", "320x480", "--frames", "1150", "--touch-script",
										   ZEMBRA_SOURCE_DIR "/tests/shell/touches/park-list-downloads.touch",
										   "--screenshot", sShot, "--report", sReportPath},
		ZembraRunEnvironment(temp), temp.sRoot + "/errors.txt", k_nRunTimeoutSeconds);
	ASSERT_FALSE(result.bTimedOut) << result.sErrors;
	ASSERT_EQ(result.nExitCode, 0) << result.sErrors;
	const std::string sReport = TempFolders::ReadFile(sReportPath);
	EXPECT_NE(sReport.find("\"park\": 0,"), std::string::npos) << sReport;
	EXPECT_NE(sReport.find("\"screens\": [\"Main\", \"Skateparks\", \"WorldLoadFail\", \"Skateparks\", "
						   "\"WorldLoadFail\", \"Skateparks\"],"),
		std::string::npos)
		<< sReport;
	EXPECT_NE(sReport.find("\"topScreen\": \"Skateparks\"}"), std::string::npos) << sReport;
	for (int nPark : k_anFetched)
		EXPECT_TRUE(PackInstalledIn(sDocuments, temp, nPark)) << nPark;
	EXPECT_FALSE(PackInstalledIn(sDocuments, temp, k_nUntouched));

	std::vector<unsigned char> pixels;
	unsigned nWidth = 0, nHeight = 0;
	ASSERT_EQ(lodepng::decode(pixels, nWidth, nHeight, sShot), 0u);
	ASSERT_EQ(nWidth, 320u);
	ASSERT_EQ(nHeight, 480u);
	const auto caption = [&](int nPark) {
		const unsigned nTop = (24 - nPark) * k_nListRowPitch;
		return WhitePixels(pixels, nWidth, nTop + k_nCaptionTop, nTop + k_nCaptionBottom);
	};
	const auto description = [&](int nPark) {
		const unsigned nTop = (24 - nPark) * k_nListRowPitch;
		return WhitePixels(pixels, nWidth, nTop + k_nCaptionBottom, nTop + k_nDescriptionBottom);
	};
	// These three parks' descriptions are their names again, drawn smaller under the caption: each
	// row's description band holds about the share of its caption's white that the untouched row's
	// does. A status line (the failed download's sentence) under a name holds several times more.
	ASSERT_GT(caption(k_nUntouched), 100) << "the list is not drawn where its rows should be";
	ASSERT_GT(description(k_nUntouched), 20) << "the untouched row shows no description";
	const double fShare = double(description(k_nUntouched)) / double(caption(k_nUntouched));
	for (int nPark : k_anFetched)
	{
		EXPECT_GT(caption(nPark), 100) << "park " << nPark << "'s row is dimmed";
		EXPECT_GT(description(nPark), 20) << "park " << nPark << "'s row shows no description";
		EXPECT_LT(double(description(nPark)), 2.0 * fShare * double(caption(nPark)))
			<< "park " << nPark << "'s row shows a status";
	}
}

namespace
{

// The other pack of the table that lists every file of this one: a course bundle of its member.
const StoreItemInfo* BundleHolding(const StoreItemInfo& pack)
{
	for (const StoreItemInfo& other : g_storeItems)
	{
		bool bHolds = &other != &pack && other.ppszFiles != nullptr && pack.ppszFiles != nullptr;
		for (const char* const* p = pack.ppszFiles; bHolds && *p != nullptr; ++p)
		{
			bool bListed = false;
			for (const char* const* q = other.ppszFiles; !bListed && *q != nullptr; ++q)
				bListed = std::string(*p) == *q;
			bHolds = bListed;
		}
		if (bHolds)
			return &other;
	}
	return nullptr;
}

}

// A park of an installed course bundle, its files damaged, played from outside: its load fails
// and the failure screen's Download Again must still fetch its pack, although the removal keeps
// every file the bundle lists and the pack thus still counts as installed; the download replaces
// the damaged files with the pack's own.
TEST(DownloadedParkList, ADamagedParkOfAnInstalledBundleIsRepairedFromTheFailureScreen)
{
	TempFolders temp;
	SavePassedLessons(temp);
	SaveServerLoginSkipped(temp);
	const std::string sDocuments = temp.sRoot + "/data/zembra";
	constexpr int k_nPark = 17;
	const StoreItemInfo* pPack = StoreItems_FindPackById(g_pWorldInfo[k_nPark].nContentPackId);
	ASSERT_NE(pPack, nullptr);
	const StoreItemInfo* pBundle = BundleHolding(*pPack);
	ASSERT_NE(pBundle, nullptr) << pPack->szPackName;
	const std::string sDamaged = "damaged";
	for (const char* const* p = pBundle->ppszFiles; *p != nullptr; ++p)
		ASSERT_TRUE(TempFolders::WriteFile(sDocuments + "/" + *p, sDamaged)) << *p;
	ASSERT_TRUE(PackInstalledIn(sDocuments, temp, k_nPark));

	const std::string sReportPath = temp.sRoot + "/repair.json";
	const RunResult result = RunZembra({"--headless", "--size", "320x480", "--frames", "1100", "--touch-script",
										   ZEMBRA_SOURCE_DIR "/tests/game/touches/online-repair-a-bundled-park.txt",
										   "--report", sReportPath},
		ZembraRunEnvironment(temp), temp.sRoot + "/errors.txt", k_nRunTimeoutSeconds);
	ASSERT_FALSE(result.bTimedOut) << result.sErrors;
	ASSERT_EQ(result.nExitCode, 0) << result.sErrors;
	const std::string sReport = TempFolders::ReadFile(sReportPath);
	EXPECT_NE(sReport.find("\"screens\": [\"Main\", \"Skateparks\", \"WorldLoadFail\", \"Skateparks\"],"),
		std::string::npos)
		<< sReport;
	EXPECT_TRUE(PackInstalledIn(sDocuments, temp, k_nPark));
	for (const char* const* p = pPack->ppszFiles; *p != nullptr; ++p)
		EXPECT_NE(TempFolders::ReadFile(sDocuments + "/" + *p), sDamaged) << *p << " was not fetched again";
}
