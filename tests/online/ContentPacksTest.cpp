#include "VlServerFixture.h"

#include "online/ContentPacks.h"
#include "online/EmbeddedServer.h"
#include "online/OnlineConfig.h"
#include "online/StoreItems.h"
#include "support/TempFolders.h"
#include "support/TestBuild.h"
#include "tools/storagegen/ZipWriter.h"
#include "world/ParkFileLists.h"
#include "world/WorldInfo.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{

std::vector<std::string> FilesOf(const StoreItemInfo& info)
{
	std::vector<std::string> files;
	for (const char* const* p = info.ppszFiles; p != nullptr && *p != nullptr; ++p)
		files.push_back(*p);
	return files;
}

const StoreItemInfo& Pack(const char* szPack)
{
	const StoreItemInfo* pInfo = StoreItems_FindPack(szPack);
	EXPECT_NE(pInfo, nullptr) << szPack;
	return pInfo != nullptr ? *pInfo : g_storeItems[0];
}

struct PackRowCase
{
	int32_t nId;
	const char* szPack;
	int nFiles;
	const char* szFirstFile;
	uint32_t nSize;
	uint32_t nKind;
};

class ContentPackTable : public ::testing::TestWithParam<PackRowCase>
{
};

TEST_P(ContentPackTable, RowHoldsItsPack)
{
	const PackRowCase& c = GetParam();
	const StoreItemInfo* pInfo = StoreItems_FindPackById(c.nId);
	ASSERT_NE(pInfo, nullptr);
	EXPECT_STREQ(pInfo->szPackName, c.szPack);
	const std::vector<std::string> files = FilesOf(*pInfo);
	ASSERT_EQ(static_cast<int>(files.size()), c.nFiles);
	EXPECT_EQ(files[0], c.szFirstFile);
	EXPECT_EQ(pInfo->nDownloadSize, c.nSize);
	EXPECT_EQ(pInfo->nKind, c.nKind);
	for (const std::string& sFile : files)
		EXPECT_EQ(sFile.find_first_of("/\\"), std::string::npos) << sFile;
}

INSTANTIATE_TEST_SUITE_P(Rows, ContentPackTable,
	::testing::Values(PackRowCase{35, "berrics", 61, "berrics_parts_3_alpha.png", 1, 8},
		PackRowCase{34, "sls2016newark", 28, "sls2016newark_alpha.png", 22769394, 1},
		PackRowCase{38, "havasu", 38, "havasu_alpha.png", 28116611, 8},
		PackRowCase{33, "sls2016munich", 44, "munich_marienplatz_alpha.png", 32410350, 1},
		PackRowCase{28, "skatepark10", 44, "lovepark_alpha.png", 30443001, 8},
		PackRowCase{27, "sls2012mega", 29, "sls2012mega_alpha.png", 21773350, 1},
		PackRowCase{26, "sls2015pack_p2", 99, "loadscreensls2015chicago.jpg", 34017724, 17},
		PackRowCase{25, "skatepark08_p2", 49, "loadscreen08.jpg", 19221560, 2},
		PackRowCase{24, "sls2015chicago_p2", 33, "loadscreensls2015chicago.jpg", 10262881, 1},
		PackRowCase{23, "sls2015newark_p2", 33, "loadscreensls2015newark.jpg", 11482739, 1},
		PackRowCase{22, "skatepark09_p2", 42, "loadscreen09.jpg", 20109959, 2},
		PackRowCase{21, "sls2015losangeles_p2", 33, "loadscreensls2015losangeles.jpg", 11943800, 1},
		PackRowCase{20, "slscourse6pack_p2", 204, "loadscreensls2013kc.jpg", 80374761, 17},
		PackRowCase{19, "skatepark6pack_p2", 368, "skatepark02.bin", 91695995, 18},
		PackRowCase{18, "sls2014newark_p2", 34, "loadscreensls2014newark.jpg", 14034453, 1},
		PackRowCase{17, "skateparktampa_p2", 31, "loadscreenskateparktampa.jpg", 12243334, 8},
		PackRowCase{16, "skatepark07_p2", 74, "loadscreen07.jpg", 21900029, 2},
		PackRowCase{14, "sls2014losangeles_p2", 34, "loadscreensls2014losangeles.jpg", 14235793, 1},
		PackRowCase{7, "skatepark05_p2", 72, "loadscreen05.jpg", 15752160, 2},
		PackRowCase{13, "sls2014chicago_p2", 34, "loadscreensls2014chicago.jpg", 13758063, 1},
		PackRowCase{8, "skatepark06_p2", 65, "loadscreen06.jpg", 13527819, 2},
		PackRowCase{12, "sls2013newark_p2", 34, "loadscreensls2013newark.jpg", 13758063, 1},
		PackRowCase{6, "skatepark04_p2", 63, "loadscreen04.jpg", 13311514, 2},
		PackRowCase{11, "sls2013portland_p2", 34, "loadscreensls2013Portland.jpg", 13578463, 1},
		PackRowCase{5, "skatepark03_p2", 70, "loadscreen03.jpg", 17086262, 2},
		PackRowCase{9, "sls2013kanascity_p2", 34, "loadscreensls2013kc.jpg", 12460071, 1},
		PackRowCase{3, "skatepark02_p2", 24, "skatepark02.bin", 10500119, 2}));

TEST(ContentPackTableOrder, TwentySevenRowsInTableOrderWithTheirBundles)
{
	const int32_t aIds[k_nStoreItemInfoCount] = {35, 34, 38, 33, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 14,
		7, 13, 8, 12, 6, 11, 5, 9, 3};
	for (int n = 0; n < k_nStoreItemInfoCount; ++n)
		EXPECT_EQ(g_storeItems[n].nId, aIds[n]) << n;
	EXPECT_STREQ(StoreItems_FindPackById(28)->szTitle, "Love Park");

	struct Bundle
	{
		const char* szBundle;
		std::vector<const char*> members;
	};
	for (const Bundle& bundle : {Bundle{"skatepark6pack_p2", {"skatepark07_p2", "skatepark05_p2", "skatepark06_p2",
									 "skatepark04_p2", "skatepark03_p2", "skatepark02_p2"}},
			 Bundle{"slscourse6pack_p2", {"sls2014newark_p2", "sls2014losangeles_p2", "sls2014chicago_p2",
											 "sls2013newark_p2", "sls2013portland_p2", "sls2013kanascity_p2"}},
			 Bundle{"sls2015pack_p2", {"sls2015chicago_p2", "sls2015newark_p2", "sls2015losangeles_p2"}}})
	{
		const std::vector<std::string> files = FilesOf(Pack(bundle.szBundle));
		const std::set<std::string> all(files.begin(), files.end());
		for (const char* szMember : bundle.members)
		{
			for (const std::string& sFile : FilesOf(Pack(szMember)))
				EXPECT_EQ(all.count(sFile), 1u) << bundle.szBundle << " lacks " << sFile;
		}
	}

	std::vector<std::string> park;
	for (const char* const* p = g_pszFiles_skatepark02; *p != nullptr; ++p)
		park.push_back(*p);
	EXPECT_EQ(FilesOf(Pack("skatepark02_p2")), park);
	EXPECT_EQ(StoreItems_FindPackById(-1), nullptr);
	EXPECT_EQ(StoreItems_FindPack("options"), nullptr);
}

// A downloadable park's pack installs the files its row of the park table opens, also where the
// row names them otherwise than after the pack.
class ParkPackFiles : public ::testing::TestWithParam<int>
{
protected:
	void SetUp() override
	{
		pPack = StoreItems_FindPackById(row.nContentPackId);
		ASSERT_NE(pPack, nullptr);
		const std::vector<std::string> files = FilesOf(*pPack);
		all.insert(files.begin(), files.end());
	}

	const WorldInfo& row = g_pWorldInfo[GetParam()];
	const StoreItemInfo* pPack = nullptr;
	std::set<std::string> all;   // the pack's files
};

TEST_P(ParkPackFiles, PackHoldsTheParkOctreeLoadScreenAndSkyItsRowOpens)
{
	EXPECT_EQ(all.count(row.szParkFile), 1u) << row.szParkFile;
	EXPECT_EQ(all.count(row.szOctreeFile), 1u) << row.szOctreeFile;
	EXPECT_EQ(all.count(row.szLoadScreen), 1u) << row.szLoadScreen;
	// A missing sky face stops the park's load; park 0's own faces ship with the game.
	for (const char* szSky : row.pszSkyImages)
	{
		if (szSky != nullptr && std::strncmp(szSky, "skatepark01sky", 14) != 0)
		{
			EXPECT_EQ(all.count(szSky), 1u) << szSky;
		}
	}
}

// A cube map with a face that does not open is no cube map: the park draws its shiny surfaces
// without reflections. Every face of both maps the row names travels in the park's pack.
TEST_P(ParkPackFiles, PackHoldsTheReflectionCubeMapFacesItsRowNames)
{
	ASSERT_NE(row.pszCubeMap[0], nullptr);
	for (const char* const* ppszMap : {row.pszCubeMap, row.pszCubeMap2})
	{
		for (int nFace = 0; nFace < 6 && ppszMap[0] != nullptr; ++nFace)
			EXPECT_EQ(all.count(ppszMap[nFace]), 1u) << ppszMap[nFace] << " is not in " << pPack->szPackName;
	}
}

// Every downloadable park but the first, whose pack installs the game's own fixed list and whose
// load screen ships with the game: the contest courses name their park files after the event
// ("sls2013KansasCity.bin") and their pictures after the pack, and several rows name their own
// load screen and sky faces.
INSTANTIATE_TEST_SUITE_P(Parks, ParkPackFiles, ::testing::Range(2, k_nNumWorlds));

// Packs in a support folder of their own, downloaded through the scripted transport.
class ContentPacks : public VlServerFixture
{
protected:
	void SetUp() override
	{
		VlServerFixture::SetUp();
		std::filesystem::create_directories(temp.sDocuments);
		VlServer_SetStorage({"https://storage.invalid", "AKIAIOSFODNN7EXAMPLE", "TESTSECRETTESTSECRETTESTSECRETTESTSECRET"});
	}
	void TearDown() override
	{
		Store_Finalise();
		VlServer_SetStorage(StorageCredentials());
		VlServerFixture::TearDown();
	}

	bool Install(const char* szPack) const
	{
		for (const std::string& sFile : FilesOf(Pack(szPack)))
		{
			if (!temp.WriteDocument(sFile, sFile))
				return false;
		}
		return true;
	}
	bool Exists(const std::string& sName) const { return std::filesystem::exists(temp.sDocuments + "/" + sName); }

	// The pack's archive as the storage would serve it.
	static std::string Archive(const char* szPack)
	{
		std::vector<ZipEntry> entries;
		for (const std::string& sFile : FilesOf(Pack(szPack)))
			entries.push_back(ZipEntry{"parks/" + sFile, "bytes of " + sFile, 8});
		return Zip_Build(entries);
	}

	// Frames until the pack's status leaves 2 (the unzip runs on its worker).
	int32_t AwaitEnd(const char* szPack)
	{
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
		const auto Unzipping = [szPack] {
			const auto it = g_dlcConnectionDictionary.find(szPack);
			return it != g_dlcConnectionDictionary.end() && it->second->bUnzipping;
		};
		while ((Store_GetDownloadStatus(szPack).nStatus == eStoreDownload_Downloading || Unzipping()) &&
			std::chrono::steady_clock::now() < deadline)
		{
			Frame();
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		return Store_GetDownloadStatus(szPack).nStatus;
	}

	std::string LastPath() const
	{
		const std::string sUrl = transport.Last() ? transport.Last()->request.sUrl : "";
		return sUrl.substr(0, sUrl.find('?'));
	}

	TempFolders temp;
};

TEST_F(ContentPacks, InstalledMeansEveryListedFileOpens)
{
	EXPECT_FALSE(Store_IsItemDLCInstalled("no_such_pack"));
	EXPECT_FALSE(Store_IsItemDLCInstalledQuickTest("no_such_pack"));
	EXPECT_FALSE(Store_IsItemDLCInstalled(nullptr));
	EXPECT_FALSE(Store_IsItemDLCInstalled("skatepark02_p2"));
	ASSERT_TRUE(temp.WriteDocument("skatepark02.bin", "x"));
	EXPECT_TRUE(Store_IsItemDLCInstalledQuickTest("skatepark02_p2"));
	EXPECT_FALSE(Store_IsItemDLCInstalled("skatepark02_p2"));
	ASSERT_TRUE(Install("skatepark02_p2"));
	EXPECT_TRUE(Store_IsItemDLCInstalled("skatepark02_p2"));
}

// A pack none of whose files is on the device was never fetched; one file of it, whichever,
// means a download happened and something of it is missing or damaged.
TEST_F(ContentPacks, AnyListedFileMeansThePackWasFetched)
{
	EXPECT_FALSE(Store_HasAnyItemDLCFile("no_such_pack"));
	EXPECT_FALSE(Store_HasAnyItemDLCFile(nullptr));
	EXPECT_FALSE(Store_HasAnyItemDLCFile("skatepark02_p2"));
	// The archive alone is no file of the pack's list.
	ASSERT_TRUE(temp.WriteDocument("skatepark02_p2.zip", "PK"));
	EXPECT_FALSE(Store_HasAnyItemDLCFile("skatepark02_p2"));
	ASSERT_TRUE(temp.WriteDocument("skatepark02sky_06.jpg", "x"));
	EXPECT_TRUE(Store_HasAnyItemDLCFile("skatepark02_p2"));
	EXPECT_FALSE(Store_IsItemDLCInstalledQuickTest("skatepark02_p2"));
	EXPECT_FALSE(Store_HasAnyItemDLCFile("skatepark03_p2"));
}

TEST_F(ContentPacks, RemovingAPackKeepsWhatAnotherInstalledPackLists)
{
	ASSERT_TRUE(Install("skatepark6pack_p2"));
	Store_RemoveDLC("skatepark02_p2");
	EXPECT_TRUE(Store_IsItemDLCInstalled("skatepark02_p2")) << "the bundle still needs them";

	// Partly missing: the rest goes, silently.
	std::filesystem::remove(temp.sDocuments + "/loadscreen07.jpg");
	Store_RemoveDLC("skatepark07_p2");
	for (const std::string& sFile : FilesOf(Pack("skatepark07_p2")))
		EXPECT_FALSE(Exists(sFile)) << sFile;
	EXPECT_TRUE(Exists("skatepark02.bin"));

	Store_RemoveDLC("no_such_pack");
	Store_RemoveDLC(nullptr);
}

TEST_F(ContentPacks, StatusCountsTheArrivingBytes)
{
	EXPECT_EQ(Store_GetDownloadStatus("skatepark02_p2").nStatus, 0);
	EXPECT_EQ(Store_GetDownloadStatus("skatepark02_p2").nExpectedBytes, 0);
	ASSERT_TRUE(Store_DownloadPack("skatepark02_p2"));
	ASSERT_EQ(transport.started.size(), 1u);
	EXPECT_EQ(LastPath(), "https://storage.invalid/zembra-dlc/skatepark02_p2.zip");
	EXPECT_EQ(transport.Last()->request.eKind, HttpKind::Pack);
	EXPECT_EQ(Store_GetDownloadStatus("skatepark02_p2").nStatus, eStoreDownload_Downloading);

	transport.Respond(LastId(), 200, "application/zip");
	transport.Data(LastId(), std::string(1000, 'x'));
	Frame();
	StoreDownloadInformation information = Store_GetDownloadStatus("skatepark02_p2");
	EXPECT_EQ(information.nExpectedBytes, -1);
	EXPECT_EQ(information.nReceivedBytes, 1000);
	transport.Fail(LastId(), HttpFailure::Transfer);
	Frame();
	EXPECT_EQ(Store_GetDownloadStatus("skatepark02_p2").nStatus, eStoreDownload_Failed);
	// The partial archive stays until the next download of the pack writes over it.
	EXPECT_EQ(std::filesystem::file_size(temp.sDocuments + "/skatepark02_p2.zip"), 1000u);

	ASSERT_TRUE(Store_DownloadPack("skatepark02_p2"));
	transport.Respond(LastId(), 200, "application/zip", 20000000);
	transport.Data(LastId(), std::string(1234567, 'y'));
	Frame();
	information = Store_GetDownloadStatus("skatepark02_p2");
	EXPECT_EQ(information.nExpectedBytes, 20000000);
	EXPECT_EQ(information.nReceivedBytes, 1234567);
	EXPECT_EQ(information.fTimeRemaining, 0.0f);
	transport.Fail(LastId(), HttpFailure::Transfer);
	Frame();
	EXPECT_EQ(std::filesystem::file_size(temp.sDocuments + "/skatepark02_p2.zip"), 1234567u);
}

TEST_F(ContentPacks, APackDownloadsUnzipsAndIsInstalled)
{
	ASSERT_TRUE(Store_DownloadPack("skatepark02_p2"));
	transport.Reply(LastId(), 200, "application/zip", Archive("skatepark02_p2"));
	Frame();
	EXPECT_EQ(AwaitEnd("skatepark02_p2"), eStoreDownload_Installed);
	EXPECT_TRUE(Store_IsItemDLCInstalled("skatepark02_p2"));
	EXPECT_EQ(TempFolders::ReadFile(temp.sDocuments + "/skatepark02_octree.bin"), "bytes of skatepark02_octree.bin");
	EXPECT_FALSE(Exists("skatepark02_p2.zip"));
	EXPECT_FALSE(Store_DownloadPack("skatepark02_p2")) << "installed already";
}

// A member of an installed bundle keeps every file when removed, damaged ones too: it still counts
// as installed, and only a download asked for again replaces them.
TEST_F(ContentPacks, ARepairFetchesAPackThatStillCountsAsInstalled)
{
	ASSERT_TRUE(Install("skatepark6pack_p2"));
	ASSERT_TRUE(temp.WriteDocument("skatepark02.bin", "damaged"));
	Store_RemoveDLC("skatepark02_p2");
	EXPECT_FALSE(Store_DownloadPack("skatepark02_p2")) << "installed, as far as its files tell";
	EXPECT_FALSE(Store_DownloadPackAgain("no_such_pack"));
	EXPECT_FALSE(Store_DownloadPackAgain(nullptr));
	ASSERT_TRUE(Store_DownloadPackAgain("skatepark02_p2"));
	EXPECT_FALSE(Store_DownloadPackAgain("skatepark02_p2")) << "downloading already";
	transport.Reply(LastId(), 200, "application/zip", Archive("skatepark02_p2"));
	Frame();
	EXPECT_EQ(AwaitEnd("skatepark02_p2"), eStoreDownload_Installed);
	EXPECT_EQ(TempFolders::ReadFile(temp.sDocuments + "/skatepark02.bin"), "bytes of skatepark02.bin");
	EXPECT_TRUE(Store_IsItemDLCInstalled("skatepark6pack_p2"));
}

TEST_F(ContentPacks, ABrokenArchiveFailsAndIsDeleted)
{
	ASSERT_TRUE(Store_DownloadPack("skatepark02_p2"));
	transport.Reply(LastId(), 200, "application/zip", std::string("<html>not here</html>"));
	Frame();
	EXPECT_EQ(AwaitEnd("skatepark02_p2"), eStoreDownload_Failed);
	EXPECT_FALSE(Exists("skatepark02_p2.zip"));
	EXPECT_FALSE(Exists("skatepark02.bin"));
}

// An earlier run that ended while a pack downloaded or unzipped left the pack's archive behind:
// the next start unzips an archive that is whole and removes one cut short, with what its unzip
// left, and the pack shows what it is: installed, or never downloaded rather than failed.
struct LeftArchiveCase
{
	const char* szName;
	bool bWhole;
	int32_t nStatus;
};

class ContentPacksLeftArchives : public ContentPacks, public ::testing::WithParamInterface<LeftArchiveCase>
{
};

TEST_P(ContentPacksLeftArchives, AreFinishedOrRemovedAtStart)
{
	const LeftArchiveCase& c = GetParam();
	const std::string sArchive = Archive("skatepark02_p2");
	ASSERT_TRUE(temp.WriteDocument("skatepark02_p2.zip", c.bWhole ? sArchive : sArchive.substr(0, sArchive.size() / 2)));
	// An unzip cut short left its first file under its temporary name.
	ASSERT_TRUE(temp.WriteDocument("skatepark02.bin.tmp", "half"));

	Store_FinishInterruptedInstalls();
	EXPECT_TRUE(transport.started.empty()) << "nothing is downloaded again";
	EXPECT_EQ(Store_GetDownloadStatus("skatepark02_p2").nStatus, eStoreDownload_Downloading);
	EXPECT_FALSE(Store_DownloadPack("skatepark02_p2")) << "the pack is busy";
	EXPECT_EQ(AwaitEnd("skatepark02_p2"), c.nStatus);
	EXPECT_FALSE(Exists("skatepark02_p2.zip"));
	EXPECT_EQ(Store_IsItemDLCInstalled("skatepark02_p2"), c.bWhole);
	for (const std::string& sFile : FilesOf(Pack("skatepark02_p2")))
	{
		EXPECT_FALSE(Exists(sFile + ".tmp")) << sFile;
		EXPECT_EQ(Exists(sFile), c.bWhole) << sFile;
	}
	// Another start has nothing left to finish.
	Store_FinishInterruptedInstalls();
	EXPECT_EQ(Store_GetDownloadStatus("skatepark02_p2").nStatus, c.nStatus);
}

INSTANTIATE_TEST_SUITE_P(Cases, ContentPacksLeftArchives,
	::testing::Values(LeftArchiveCase{"Whole", true, eStoreDownload_Installed},
		LeftArchiveCase{"CutShort", false, eStoreDownload_None}),
	[](const ::testing::TestParamInfo<LeftArchiveCase>& info) { return std::string(info.param.szName); });

TEST_F(ContentPacks, ALeftArchiveWaitsForADownloadAskedForBeforeIt)
{
	ASSERT_TRUE(Store_DownloadPack("skatepark03_p2"));
	ASSERT_TRUE(temp.WriteDocument("skatepark02_p2.zip", Archive("skatepark02_p2")));
	Store_FinishInterruptedInstalls();
	EXPECT_EQ(Store_GetDownloadStatus("skatepark02_p2").nStatus, eStoreDownload_Downloading);
	ASSERT_EQ(g_dlcConnectionDictionary.count("skatepark02_p2"), 1u);
	EXPECT_FALSE(g_dlcConnectionDictionary["skatepark02_p2"]->bUnzipping) << "one pack at a time";
	transport.Reply(LastId(), 200, "application/zip", Archive("skatepark03_p2"));
	Frame();
	EXPECT_EQ(AwaitEnd("skatepark03_p2"), eStoreDownload_Installed);
	EXPECT_EQ(AwaitEnd("skatepark02_p2"), eStoreDownload_Installed);
	for (const auto& started : transport.started)
		EXPECT_EQ(started.request.sUrl.find("skatepark02_p2.zip"), std::string::npos) << "nothing is downloaded again";
}

TEST_F(ContentPacks, PacksDownloadOneAfterTheOther)
{
	ASSERT_TRUE(Store_DownloadPack("skatepark02_p2"));
	ASSERT_TRUE(Store_DownloadPack("skatepark03_p2"));
	EXPECT_FALSE(Store_DownloadPack("skatepark02_p2")) << "downloading";
	EXPECT_FALSE(Store_DownloadPack("no_such_pack"));
	ASSERT_EQ(transport.started.size(), 1u);
	EXPECT_EQ(Store_GetDownloadStatus("skatepark03_p2").nStatus, eStoreDownload_Downloading);

	// A zero-byte download fails, lets its connection go and starts the next pack.
	transport.Reply(LastId(), 200, "application/zip", std::string());
	Frame();
	EXPECT_EQ(Store_GetDownloadStatus("skatepark02_p2").nStatus, eStoreDownload_Failed);
	EXPECT_EQ(g_dlcConnectionDictionary["skatepark02_p2"]->nConnection, 0u);
	ASSERT_EQ(transport.started.size(), 2u);
	EXPECT_EQ(LastPath(), "https://storage.invalid/zembra-dlc/skatepark03_p2.zip");

	// A refused reply takes the failed path too.
	transport.Reply(LastId(), 404, "application/xml", std::string("<Error/>"));
	Frame();
	EXPECT_EQ(Store_GetDownloadStatus("skatepark03_p2").nStatus, eStoreDownload_Failed);
	EXPECT_FALSE(Exists("skatepark03_p2.zip"));

	// A failed pack may be asked for again.
	EXPECT_TRUE(Store_DownloadPack("skatepark02_p2"));
	EXPECT_EQ(transport.started.size(), 3u);
}

TEST_F(ContentPacks, WithoutAStorageAPackFailsAtOnce)
{
	VlServer_SetStorage(StorageCredentials());
	EXPECT_TRUE(Store_DownloadPack("skatepark02_p2"));
	EXPECT_TRUE(transport.started.empty());
	EXPECT_EQ(Store_GetDownloadStatus("skatepark02_p2").nStatus, eStoreDownload_Failed);
}


// The whole way from the embedded storage, once the build makes park 1's files and so its pack.
TEST(ContentPacksEndToEnd, ParkOnesPackInstallsFromTheEmbeddedStorage)
{
	const std::string sArchive = std::string(TestBuild_BinaryDir()) + "/res/storage/zembra-dlc/skatepark02_p2.zip";
	if (!std::filesystem::exists(sArchive))
		GTEST_SKIP() << "park 1's files are not made by this build, so its pack is not served";
	TempFolders folders;
	std::filesystem::create_directories(folders.sDocuments);
	const std::string sStorage = folders.sRoot + "/zembra-server/storage/zembra-dlc";
	std::filesystem::create_directories(sStorage);
	std::filesystem::copy_file(sArchive, sStorage + "/skatepark02_p2.zip");
	VlServer_ResetState();
	OnlineConfig config;
	config.eServer = OnlineServerMode::Embedded;
	OnlineConfig_Install(config);
	ASSERT_TRUE(EmbeddedServer_IsInstalled());
	ASSERT_TRUE(Store_DownloadPack("skatepark02_p2"));
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	while ((Store_GetDownloadStatus("skatepark02_p2").nStatus == eStoreDownload_Downloading ||
			   g_dlcConnectionDictionary["skatepark02_p2"]->bUnzipping) &&
		std::chrono::steady_clock::now() < deadline)
	{
		MainQueue_RunTick();
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	const int32_t nStatus = Store_GetDownloadStatus("skatepark02_p2").nStatus;
	Store_Finalise();
	OnlineConfig_Uninstall();
	// The install asks for the park's signage; the answers the stopped server posted still run.
	MainQueue_RunTick();
	VlServer_ResetState();
	EXPECT_EQ(nStatus, eStoreDownload_Installed);
	EXPECT_TRUE(Store_IsItemDLCInstalled("skatepark02_p2"));
}

}
