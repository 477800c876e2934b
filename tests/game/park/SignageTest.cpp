/*
 * Checks how signage meshes and pictures are found, downloaded, versioned and swapped into a
 * loaded park. A version reply from the server decides whether a refresh starts, the refresh asks
 * for pictures one at a time, and an arriving picture is noted as pending on the park record until
 * World::Update swaps it in. These steps share process-wide state: the stored and server versions,
 * the refresh count, the retry mark, the download queue and g_pWorld. The fixture therefore sets
 * that state before a case and restores it afterwards, and the cases read the queue and the record
 * instead of using a network.
 */
#include "game/park/Signage.h"

#include <filesystem>
#include <string>
#include <vector>

#include "SignageWriter.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "media/FilePaths.h"
#include "media/Texture.h"
#include "online/StorageDownloads.h"
#include "online/VlServer.h"
#include "online/VlServerRequests.h"
#include "platform/Folders.h"
#include "support/FakeTransport.h"
#include "support/GLTest.h"
#include "support/TempFolders.h"
#include "support/TestBuild.h"
#include "world/World.h"
#include "world/WorldInfo.h"

#include <gtest/gtest.h>

namespace
{

// Rows of the park table the cases use.
constexpr int k_nParkPlain = 1;         // no signage flags, pack 3
constexpr int k_nParkChicago = 9;       // its own picture
constexpr int k_nParkLeague = 14;       // street league without its own picture, pack 21
constexpr int k_nParkBrand = 24;        // brand signage, pack 35

// The last path component. Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole
// string comes back.
std::string FileOf(const char* szRemotePath)
{
	const std::string s = szRemotePath;
	return s.substr(s.rfind('/') + 1);
}

// The signage's state and the server client as a fresh game has them, private folders with an
// empty bundle, the download slot busy so that every download waits in the queue where a case can
// read it, and everything put back afterwards.
class Signage : public GLTest
{
protected:
	void SetUp() override
	{
		GLTest::SetUp();
		// The folders have to exist on disk before the cases write files into them, and
		// Folders_Set then points the game's lookups at them.
		std::filesystem::create_directories(temp.sDocuments);
		std::filesystem::create_directories(temp.sBundle + "/res");
		Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), temp.sBundle.c_str());
		VlServer_ResetState();
		ClearDownloads();
		VlServer_SetStorage(StorageCredentials());
		g_postStateDataArray[eVlServerPost_RawFile].eState = eVlServerPostState_InProgress;
		// Fills the hooks through which the server client and World report to the signage code.
		// TearDown sets both back to null.
		Signage_RegisterCallbacks();
		// Both values live in process globals, so they are saved before this fixture or a case
		// overwrites them.
		nSavedVersion = g_game.nSignageVersion;
		nSavedFirstUpdate = g_nFirstUpdate;
		g_game.nSignageVersion = 0;
		s_nSignageAssetUpdateCount = k_nSignageNoRefresh;
		s_nSignageServerVersion = 0;
		s_bRetrySignageAssetInfo = false;
		PathOverRideWithLocation = 0;
	}

	void TearDown() override
	{
		delete g_pWorld;
		g_pWorld = nullptr;
		g_eCurrentWorld = -1;
		g_eGameMode = eGameModeStartUp;
		// A case's FakeTransport is a local of the test body and is already destroyed here, so the
		// client must not keep pointing at it.
		VlServer_SetTransport(nullptr);
		ClearDownloads();
		VlServer_ResetState();
		g_pfnVlServerAssetInfoCallback = nullptr;
		World::s_pfnSignageTextureFailed = nullptr;
		g_game.nSignageVersion = nSavedVersion;
		g_nFirstUpdate = nSavedFirstUpdate;
		s_nSignageAssetUpdateCount = k_nSignageNoRefresh;
		s_nSignageServerVersion = 0;
		s_bRetrySignageAssetInfo = false;
		PathOverRideWithLocation = 0;
		Folders_Reset();
		GLTest::TearDown();
	}

	// Empties the queue's lists and its running request. The slot's own state in
	// g_postStateDataArray is left alone, so a case that wants downloads to start has to set it to
	// idle as well.
	static void ClearDownloads()
	{
		RawFileDownloadQueue& queue = g_vlServerRawFileDownloadQueue;
		queue.bRunning = false;
		queue.running = RawFileDownloadRequest();
		while (!queue.waiting.IsEmpty())
			queue.waiting.RemoveLast();
		while (!queue.attached.IsEmpty())
			queue.attached.RemoveLast();
		while (!queue.refused.IsEmpty())
			queue.refused.RemoveLast();
	}

	// The file names of the waiting downloads, oldest first; each must report to pfnCallback.
	static std::vector<std::string> Waiting(RawFileCallback pfnCallback)
	{
		std::vector<std::string> names;
		const RawFileDownloadQueue& queue = g_vlServerRawFileDownloadQueue;
		for (int i = 0; i < queue.waiting.GetCount(); ++i)
		{
			const RawFileDownloadRequest& request = queue.waiting[i];
			// Searching backwards from position 0 can match at index 0 alone, so this is a "starts
			// with" test.
			EXPECT_EQ(std::string(request.szRemotePath).rfind(k_szSignageStorageFolder, 0), 0u) << request.szRemotePath;
			// Pictures report to a callback while mesh files are queued with none, so passing
			// nullptr also proves that no picture is among the waiting downloads.
			EXPECT_EQ(request.pfnCallback, pfnCallback) << request.szRemotePath;
			names.push_back(FileOf(request.szRemotePath));
		}
		return names;
	}

	// Reads from the build's own res folder, not from the fixture's private bundle, which starts
	// empty. Cases copy over just the files they want found.
	static std::string Resource(const char* szName)
	{
		return TempFolders::ReadFile(std::string(TestBuild_BinaryDir()) + "/res/" + szName);
	}

	bool WriteBundle(const std::string& sName, const std::string& sBytes) const
	{
		return temp.WriteBundle("res/" + sName, sBytes);
	}

	// The bytes of a mesh file with nSigns signs, each 20 wide and 10 high and set 30 apart, so
	// sign 0 covers x 0 to 20 and sign 1 covers 30 to 50. Cases tell the files apart by index
	// count: one sign loads as 4 indices, two as 10.
	static std::string SignageFile(int nSigns, bool bDamaged = false)
	{
		std::vector<SceneSign> signs(static_cast<size_t>(nSigns));
		for (int i = 0; i < nSigns; ++i)
		{
			SceneSign& sign = signs[size_t(i)];
			const float x = float(i) * 30.0f;
			sign.pv3Corners[0] = VL::Vec3(x, 0.0f, 0.0f);
			sign.pv3Corners[1] = VL::Vec3(x + 20.0f, 0.0f, 0.0f);
			sign.pv3Corners[2] = VL::Vec3(x + 20.0f, 10.0f, 0.0f);
			sign.pv3Corners[3] = VL::Vec3(x, 10.0f, 0.0f);
			sign.v3Facing = VL::Vec3(0.0f, 0.0f, 1.0f);
		}
		// Damage means a wrong first letter in the tag, with the rest of the file left complete.
		SignageMeshFileData data = SignageWriter_FromSigns(signs);
		if (bDamaged)
			data.szTag[0] = 'X';
		const std::vector<uint8_t> bytes = SignageWriter_Write(data);
		return std::string(bytes.begin(), bytes.end());
	}

	bool InDocuments(const char* szName) const
	{
		return std::filesystem::exists(temp.sDocuments + "/" + szName);
	}

	// Park 0's signage step on a fresh record.
	World& LoadParkZeroSignage()
	{
		// The previous record is deleted here, so a reference returned by an earlier call must not
		// be used after the next one.
		delete g_pWorld;
		g_pWorld = new World(0);
		g_eCurrentWorld = 0;
		g_game.LoadWorldSignage(*g_pWorld, 0);
		return *g_pWorld;
	}

	TempFolders temp;
	int32_t nSavedVersion = 0;
	int32_t nSavedFirstUpdate = 0;
};

// A version reply as the server client hands it on.
struct VersionCase
{
	const char* szName;
	// The version in g_game before the reply. The reply itself must leave it unchanged.
	int32_t nStored;
	int32_t nCountBefore;
	const char* szAsset;
	int nVersion;
	bool bOk;
	int32_t nCountAfter;
	int32_t nServerAfter;
	// Compared only for replies about signage_texture, so its value in the other asset's row has
	// no effect.
	bool bRetryAfter;
};

class SignageVersion : public Signage, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(SignageVersion, DecidesWhetherARefreshStarts)
{
	const VersionCase& c = GetParam();
	g_game.nSignageVersion = c.nStored;
	s_nSignageAssetUpdateCount = c.nCountBefore;
	// The mark starts as the opposite of what a signage reply should leave: set before a success,
	// which must clear it, and clear before a failure, which must set it. A callback that did
	// nothing would fail either way.
	s_bRetrySignageAssetInfo = !c.bOk ? false : true;
	SignageAssetInfoCallback(3, c.szAsset, c.nVersion, "signage_universal.jpg", c.bOk, nullptr);
	EXPECT_EQ(s_nSignageAssetUpdateCount, c.nCountAfter);
	EXPECT_EQ(s_nSignageServerVersion, c.nServerAfter);
	if (std::string(c.szAsset) == "signage_texture")
	{
		EXPECT_EQ(s_bRetrySignageAssetInfo, c.bRetryAfter);
	}
	EXPECT_EQ(g_game.nSignageVersion, c.nStored) << "only the universal picture's arrival moves the stored version";
}

// Stored 5 against a reply of 5 starts nothing, while 4 against 5 puts the count at 0, the first
// picture. A count already at 8 goes back to 0 when a newer version turns up. A stored -1 differs
// even from version 0, so a forgotten version leads to a refresh. The failed reply's -1 is not
// taken as the server's version, which stays at 0.
INSTANTIATE_TEST_SUITE_P(Replies, SignageVersion, ::testing::Values(
	VersionCase{"SameVersion", 5, k_nSignageNoRefresh, "signage_texture", 5, true, k_nSignageNoRefresh, 5, false},
	VersionCase{"NewerVersion", 4, k_nSignageNoRefresh, "signage_texture", 5, true, 0, 5, false},
	VersionCase{"NewerReplyAfterEntry7", 4, 8, "signage_texture", 6, true, 0, 6, false},
	VersionCase{"ForgottenVersion", -1, k_nSignageNoRefresh, "signage_texture", 0, true, 0, 0, false},
	VersionCase{"OtherAsset", 4, k_nSignageNoRefresh, "deck_catalogue", 9, true, k_nSignageNoRefresh, 0, false},
	VersionCase{"Failed", 4, k_nSignageNoRefresh, "signage_texture", -1, false, k_nSignageNoRefresh, 0, true}),
	[](const ::testing::TestParamInfo<VersionCase>& info) { return std::string(info.param.szName); });

TEST_F(Signage, TheUniversalPictureRecordsANewerVersionOnlyAndSavesTheOptions)
{
	// Equal versions come first because nothing removes options.bin during the case: its absence
	// can be checked only before the one call that saves it.
	g_game.nSignageVersion = 5;
	s_nSignageServerVersion = 5;
	UpdateSignageAssetCallback("signage_universal.jpg", true, nullptr);
	EXPECT_EQ(g_game.nSignageVersion, 5);
	EXPECT_FALSE(InDocuments("options.bin")) << "nothing saved";

	s_nSignageServerVersion = 6;
	UpdateSignageAssetCallback("signage_universal.jpg", false, nullptr);
	UpdateSignageAssetCallback("quillan_signage.jpg", true, nullptr);
	EXPECT_EQ(g_game.nSignageVersion, 5) << "a failed download or another picture records nothing";
	EXPECT_FALSE(InDocuments("options.bin"));

	UpdateSignageAssetCallback("signage_universal.jpg", true, nullptr);
	EXPECT_EQ(g_game.nSignageVersion, 6);
	EXPECT_TRUE(InDocuments("options.bin")) << "the options are saved";
}

TEST_F(Signage, AFailedRequestIsAskedAgainOnWakingWhenItCanBeSent)
{
	// At 0 start-up has finished and waking may ask the server. The next case uses 3, where waking
	// leaves the request alone.
	g_nFirstUpdate = 0;
	// No server: the request fails at once, and the failure marks the retry.
	g_game.OnWakeUp();
	EXPECT_TRUE(s_bRetrySignageAssetInfo);
	EXPECT_EQ(s_nSignageAssetUpdateCount, k_nSignageNoRefresh);

	FakeTransport transport;
	VlServer_SetTransport(&transport);
	// A refresh part of the way through, so that the reset made by asking again can be seen.
	s_nSignageAssetUpdateCount = 4;
	g_game.OnWakeUp();
	EXPECT_FALSE(s_bRetrySignageAssetInfo) << "sent: the mark clears";
	EXPECT_EQ(s_nSignageAssetUpdateCount, k_nSignageNoRefresh) << "no refresh until the answer";
	ASSERT_NE(transport.Last(), nullptr);
	EXPECT_NE(transport.Last()->request.sUrl.find("/getAssetInfo.php"), std::string::npos);

	// A request still under way keeps the mark as it was.
	s_bRetrySignageAssetInfo = true;
	EXPECT_FALSE(Signage_AskServerVersion());
	EXPECT_TRUE(s_bRetrySignageAssetInfo);
}

TEST_F(Signage, ThePicturesStartingUpAsksForAreNotAskedBeforeStartUpHasFinished)
{
	g_nFirstUpdate = 3;
	// Asking would reset this count to k_nSignageNoRefresh, as the case above shows, so a count
	// still at 4 means that nothing was asked.
	s_nSignageAssetUpdateCount = 4;
	g_game.OnWakeUp();
	EXPECT_FALSE(s_bRetrySignageAssetInfo);
	EXPECT_EQ(s_nSignageAssetUpdateCount, 4);
}

// A downloaded picture arriving while a park is loaded.
struct ApplyCase
{
	const char* szName;
	int nPark;
	const char* szPicture;
	const char* szColour;   // the pending files afterwards, "" for none
	const char* szAlpha;
};

class SignageApply : public Signage, public ::testing::WithParamInterface<ApplyCase> {};

TEST_P(SignageApply, SetsThePendingPictureOfTheParkOnly)
{
	const ApplyCase& c = GetParam();
	// Newer than the stored 0 from SetUp, so when a picture is turned down the park is the reason
	// and not the version.
	s_nSignageServerVersion = 1;
	g_pWorld = new World(c.nPark);
	g_eCurrentWorld = c.nPark;
	ApplySignageAsset(c.szPicture);
	EXPECT_STREQ(g_pWorld->szPendingSignageColourFile, c.szColour);
	EXPECT_STREQ(g_pWorld->szPendingSignageAlphaFile, c.szAlpha);
}

// A park with its own picture accepts that name and no shared one, and brand and league parks
// refuse the universal picture. An accepted .jpg brings its _alpha file along as the second
// pending name, while a .pvr leaves the alpha name empty. An alpha file's arrival sets nothing by
// itself, and a null name is ignored.
INSTANTIATE_TEST_SUITE_P(Parks, SignageApply, ::testing::Values(
	ApplyCase{"KansasCity", 6, "KansasCityCourse_signage.pvr", "KansasCityCourse_signage.pvr", ""},
	ApplyCase{"Portland", 7, "2013Portland_Signage.pvr", "2013Portland_Signage.pvr", ""},
	ApplyCase{"Newark2013", 8, "2013newark_signage.pvr", "2013newark_signage.pvr", ""},
	ApplyCase{"Chicago", 9, "2014chicago_signage.pvr", "2014chicago_signage.pvr", ""},
	ApplyCase{"LosAngeles", 10, "2014losangeles_signage.pvr", "2014losangeles_signage.pvr", ""},
	ApplyCase{"Newark2014", 13, "2014newark_signage.pvr", "2014newark_signage.pvr", ""},
	ApplyCase{"OwnParkTakesNoSharedPicture", 6, "sls_signage_universal.pvr", "", ""},
	ApplyCase{"BrandPair", k_nParkBrand, "quillan_signage.jpg", "quillan_signage.jpg", "quillan_signage_alpha.jpg"},
	ApplyCase{"BrandAlphaAloneIsNoPicture", k_nParkBrand, "quillan_signage_alpha.jpg", "", ""},
	ApplyCase{"BrandTakesNoUniversal", k_nParkBrand, "signage_universal.jpg", "", ""},
	ApplyCase{"LeaguePair", k_nParkLeague, "sls_signage_universal_tech2.jpg", "sls_signage_universal_tech2.jpg",
		"sls_signage_universal_tech2_alpha.jpg"},
	ApplyCase{"LeaguePvr", k_nParkLeague, "sls_signage_universal.pvr", "sls_signage_universal.pvr", ""},
	ApplyCase{"LeagueTakesNoUniversal", k_nParkLeague, "signage_universal.jpg", "", ""},
	ApplyCase{"OthersUniversalPair", k_nParkPlain, "signage_universal.jpg", "signage_universal.jpg", "signage_universal_alpha.jpg"},
	ApplyCase{"OthersTakeNoBrand", k_nParkPlain, "quillan_signage.jpg", "", ""},
	ApplyCase{"AnotherParksPicture", 3, "2014chicago_signage.pvr", "", ""},
	ApplyCase{"NoName", k_nParkPlain, nullptr, "", ""}),
	[](const ::testing::TestParamInfo<ApplyCase>& info) { return std::string(info.param.szName); });

TEST_F(Signage, APictureAlreadyOfTheStoredVersionIsNotAppliedAgain)
{
	g_pWorld = new World(k_nParkChicago);
	g_eCurrentWorld = k_nParkChicago;
	// One byte will do, since the case looks only at which name is noted as pending and no picture
	// is decoded.
	ASSERT_TRUE(temp.WriteDocument("2014chicago_signage.pvr", "x"));
	g_game.nSignageVersion = 3;
	s_nSignageServerVersion = 3;
	ApplySignageAsset("2014chicago_signage.pvr");
	EXPECT_STREQ(g_pWorld->szPendingSignageColourFile, "");
	// Same park, same file: raising the server's version from 3 to 4 is the only change, so it
	// alone lets the picture through.
	s_nSignageServerVersion = 4;
	ApplySignageAsset("2014chicago_signage.pvr");
	EXPECT_STREQ(g_pWorld->szPendingSignageColourFile, "2014chicago_signage.pvr");
}

TEST_F(Signage, WithoutAParkRecordNothingIsApplied)
{
	s_nSignageServerVersion = 1;
	// The park number is valid and the server's version is newer, so the null g_pWorld is what has
	// to stop both calls.
	g_eCurrentWorld = k_nParkPlain;
	ApplySignageAsset("signage_universal.jpg");
	DownloadSignageAssetCallback("signage_universal.jpg", true, nullptr);
	EXPECT_EQ(g_pWorld, nullptr);
}

// The pictures a content pack's park asks for.
struct PackCase
{
	const char* szName;
	int nPack;
	// In the order they are queued, because the comparison with the waiting names is sensitive to
	// order.
	std::vector<std::string> pictures;
};

class SignagePack : public Signage, public ::testing::WithParamInterface<PackCase> {};

TEST_P(SignagePack, FetchesThePicturesOfItsPark)
{
	g_game.DownloadSignageAsset(GetParam().nPack);
	EXPECT_EQ(Waiting(DownloadSignageAssetCallback), GetParam().pictures);
}

// The number is a pack id, not a row of the park table: pack 9 asks for the Kansas City picture,
// which belongs to row 6. One pack can cover several parks, as pack 20 does with six pictures. An
// unknown id and -1 queue nothing.
INSTANTIATE_TEST_SUITE_P(Packs, SignagePack, ::testing::Values(
	PackCase{"ParkWithItsOwnPicture", 9, {"KansasCityCourse_signage.pvr"}},
	PackCase{"BrandPark", 35, {"quillan_signage.jpg", "quillan_signage_alpha.jpg"}},
	PackCase{"LeaguePark", 21, {"sls_signage_universal.pvr", "sls_signage_universal_tech2_alpha.jpg",
		"sls_signage_universal_tech2.jpg"}},
	PackCase{"PlainPark", 3, {"signage_universal_alpha.jpg", "signage_universal.jpg"}},
	PackCase{"PackOfPacks", 20, {"KansasCityCourse_signage.pvr", "2013Portland_Signage.pvr", "2013newark_signage.pvr",
		"2014chicago_signage.pvr", "2014losangeles_signage.pvr", "2014newark_signage.pvr"}},
	PackCase{"PackOfTheFirstParksFlags", 19, {"signage_universal_alpha.jpg", "signage_universal.jpg"}},
	PackCase{"NoSuchPack", 99, {}},
	PackCase{"TheBuiltInParksId", -1, {}}),
	[](const ::testing::TestParamInfo<PackCase>& info) { return std::string(info.param.szName); });

TEST_F(Signage, EveryMissingMeshFileIsFetchedOnce)
{
	// A mesh in either folder counts as present: 01 lies in the bundle and 03 in the documents
	// folder, which leaves seven of the nine files to fetch.
	ASSERT_TRUE(WriteBundle("skatepark01_signage.bin", SignageFile(1)));
	ASSERT_TRUE(temp.WriteDocument("skatepark03_signage.bin", SignageFile(1)));
	g_game.InitialiseSignageMeshes();
	// The second call finds the same files still missing but already waiting, and must not queue
	// them twice.
	g_game.InitialiseSignageMeshes();
	// In the park table's order (its rows 11, 15 and 18 name the files 07, 09 and 08).
	EXPECT_EQ(Waiting(nullptr), (std::vector<std::string>{"skatepark02_signage.bin", "skatepark04_signage.bin",
		"skatepark05_signage.bin", "skatepark06_signage.bin", "skatepark07_signage.bin", "skatepark09_signage.bin",
		"skatepark08_signage.bin"}));
}

TEST_F(Signage, TheFirstParkTakesItsMeshAndThePackedPictureElseThePlainOnes)
{
	ASSERT_TRUE(WriteBundle("skatepark01_signage.bin", SignageFile(1)));
	ASSERT_TRUE(WriteBundle("signage_universal.jpg", Resource("signage_universal.jpg")));
	ASSERT_TRUE(WriteBundle("signage_universal_alpha.jpg", Resource("signage_universal_alpha.jpg")));
	// The packed pair in the documents folder: a picture of another size, to tell them apart.
	const std::string sOther = Resource("loadscreen.jpg");
	// Stops the case if the resource came back empty, since the width check below relies on this
	// picture being a real one.
	ASSERT_FALSE(sOther.empty());
	ASSERT_TRUE(temp.WriteDocument("signage_universal.jpg", temp.PackedFile("signage_universal.jpg", sOther)));
	ASSERT_TRUE(temp.WriteDocument("signage_universal_alpha.jpg", temp.PackedFile("signage_universal_alpha.jpg", sOther)));
	const int nTextures = Texture::s_nTextureCount;

	World& packed = LoadParkZeroSignage();
	ASSERT_EQ(packed.nSignageMeshCount, 1);
	EXPECT_EQ(packed.pSignageMeshes[0].nIndexCount, 4);
	ASSERT_NE(packed.pSignageTexture, nullptr);
	EXPECT_EQ(packed.pSignageTexture->nWidth, 1024) << "the packed file first (640 wide, padded)";
	// The colour and alpha files together make one texture, so the count rises by one and not by
	// two.
	EXPECT_EQ(Texture::s_nTextureCount, nTextures + 1);

	// Only the packed colour file goes. Its alpha partner stays in the documents folder, yet the
	// load turns to the bundle's picture, which is 512 wide.
	std::filesystem::remove(temp.sDocuments + "/signage_universal.jpg");
	World& plain = LoadParkZeroSignage();
	ASSERT_NE(plain.pSignageTexture, nullptr);
	EXPECT_EQ(plain.pSignageTexture->nWidth, 512) << "then the plain files";
	// Falling back to the plain files is no failure: the stored version is kept and no refresh
	// starts.
	EXPECT_EQ(g_game.nSignageVersion, 0);
	EXPECT_EQ(s_nSignageAssetUpdateCount, k_nSignageNoRefresh);
	// A load that finds its own mesh and picture does not fetch the other parks' meshes, although
	// they are missing here too.
	EXPECT_TRUE(Waiting(nullptr).empty());
}

TEST_F(Signage, WithoutEitherPictureTheSignageIsFetchedAfresh)
{
	// With a transport in place the version request can really be sent, so its address can be read
	// back below.
	FakeTransport transport;
	VlServer_SetTransport(&transport);
	ASSERT_TRUE(WriteBundle("skatepark01_signage.bin", SignageFile(1)));
	const int nTextures = Texture::s_nTextureCount;
	World& world = LoadParkZeroSignage();
	EXPECT_EQ(world.nSignageMeshCount, 1) << "the mesh is kept";
	EXPECT_EQ(world.pSignageTexture, nullptr);
	EXPECT_EQ(Texture::s_nTextureCount, nTextures);
	ASSERT_NE(transport.Last(), nullptr);
	EXPECT_NE(transport.Last()->request.sUrl.find("/getAssetInfo.php"), std::string::npos);
	// Forgetting the version makes whatever the server reports count as different, even version 0.
	EXPECT_EQ(g_game.nSignageVersion, -1);
	// The refresh starts from the first picture at once, without waiting for the server's answer.
	EXPECT_EQ(s_nSignageAssetUpdateCount, 0);
	EXPECT_EQ(Waiting(nullptr).size(), 8u) << "the other parks' missing meshes";

	// The refresh then asks for one picture a frame while the download slot is free, in play and
	// in the menus only.
	ClearDownloads();
	// From here one condition is varied at a time: first a free slot in a mode that does not allow
	// the refresh, then an allowed mode with a busy slot. The count must stay at 0 in both.
	g_postStateDataArray[eVlServerPost_RawFile].eState = eVlServerPostState_Idle;
	g_eGameMode = eGameModeIntro;
	g_game.UpdateAfterFrame();
	EXPECT_EQ(s_nSignageAssetUpdateCount, 0);
	g_eGameMode = eGameModeMenus;
	g_postStateDataArray[eVlServerPost_RawFile].eState = eVlServerPostState_InProgress;
	g_game.UpdateAfterFrame();
	EXPECT_EQ(s_nSignageAssetUpdateCount, 0) << "the slot is busy";
	for (int i = 0; i < k_nSignageAssets; ++i)
	{
		// The slot is freed before each frame, as though the previous download had ended. With it
		// free the request starts at once, so it is found in the queue's running entry and not
		// among the waiting ones.
		g_postStateDataArray[eVlServerPost_RawFile].eState = eVlServerPostState_Idle;
		g_game.UpdateAfterFrame();
		EXPECT_EQ(s_nSignageAssetUpdateCount, i + 1);
		EXPECT_EQ(FileOf(g_vlServerRawFileDownloadQueue.running.szRemotePath), FileOf(pAssets[i].szRemotePath));
	}
}

TEST_F(Signage, AParkTextureThatCannotLoadStartsARefresh)
{
	g_game.nSignageVersion = 7;
	// World reports a texture it could not load through this hook, which Signage_RegisterCallbacks
	// filled in SetUp.
	ASSERT_NE(World::s_pfnSignageTextureFailed, nullptr);
	World::s_pfnSignageTextureFailed();
	EXPECT_EQ(g_game.nSignageVersion, -1);
	EXPECT_EQ(s_nSignageAssetUpdateCount, 0);
}

TEST_F(Signage, TheDownloadedMeshComesFirstAndOnlyTheCopyReadIsDeletedWhenDamaged)
{
	ASSERT_TRUE(WriteBundle("signage_universal.jpg", Resource("signage_universal.jpg")));
	ASSERT_TRUE(WriteBundle("signage_universal_alpha.jpg", Resource("signage_universal_alpha.jpg")));
	ASSERT_TRUE(WriteBundle("skatepark01_signage.bin", SignageFile(1)));
	ASSERT_TRUE(temp.WriteDocument("skatepark01_signage.bin", SignageFile(2)));
	EXPECT_EQ(LoadParkZeroSignage().pSignageMeshes[0].nIndexCount, 10) << "the downloaded copy, two signs";

	// A damaged download: deleted, this load goes without, and the next one has the bundle's.
	ASSERT_TRUE(temp.WriteDocument("skatepark01_signage.bin", SignageFile(2, true)));
	World& damaged = LoadParkZeroSignage();
	EXPECT_EQ(damaged.nSignageMeshCount, 0);
	// Without a mesh no picture is loaded either, although both picture files are in the bundle.
	EXPECT_EQ(damaged.pSignageTexture, nullptr);
	EXPECT_FALSE(InDocuments("skatepark01_signage.bin"));
	// Eight and not nine: the damaged copy of 01 is gone from the documents folder, but the bundle
	// still holds one, so it does not count as missing.
	EXPECT_EQ(Waiting(nullptr).size(), 8u) << "the missing meshes are fetched";
	EXPECT_EQ(LoadParkZeroSignage().pSignageMeshes[0].nIndexCount, 4);
	EXPECT_EQ(g_game.nSignageVersion, 0) << "the pictures are fine";
}

TEST_F(Signage, ADamagedShippedMeshLeavesTheFilesAlone)
{
	ASSERT_TRUE(WriteBundle("skatepark01_signage.bin", SignageFile(1, true)));
	ASSERT_TRUE(temp.WriteDocument("skatepark03_signage.bin", SignageFile(1)));
	World& world = LoadParkZeroSignage();
	EXPECT_EQ(world.nSignageMeshCount, 0);
	EXPECT_TRUE(std::filesystem::exists(temp.sBundle + "/res/skatepark01_signage.bin"));
	EXPECT_TRUE(InDocuments("skatepark03_signage.bin")) << "another park's download stays";
}

TEST_F(Signage, AMissingMeshIsFetchedAndTheParkGoesWithoutSignage)
{
	// Both pictures are present, so the missing mesh alone is the reason the park has no signage.
	ASSERT_TRUE(WriteBundle("signage_universal.jpg", Resource("signage_universal.jpg")));
	ASSERT_TRUE(WriteBundle("signage_universal_alpha.jpg", Resource("signage_universal_alpha.jpg")));
	World& world = LoadParkZeroSignage();
	EXPECT_EQ(world.nSignageMeshCount, 0);
	EXPECT_EQ(world.pSignageTexture, nullptr);
	const std::vector<std::string> waiting = Waiting(nullptr);
	// With no mesh in either folder all nine files are queued, and the first park's leads because
	// it comes first in the park table.
	ASSERT_EQ(waiting.size(), 9u);
	EXPECT_EQ(waiting.front(), "skatepark01_signage.bin");
}

TEST_F(Signage, ADownloadedUniversalPictureIsSwappedInAtTheSeventySixthUpdate)
{
	ASSERT_TRUE(WriteBundle("skatepark01_signage.bin", SignageFile(1)));
	ASSERT_TRUE(WriteBundle("signage_universal.jpg", Resource("signage_universal.jpg")));
	ASSERT_TRUE(WriteBundle("signage_universal_alpha.jpg", Resource("signage_universal_alpha.jpg")));
	World& world = LoadParkZeroSignage();
	ASSERT_NE(world.pSignageTexture, nullptr);
	// Only the signage step has run on this record, so the loaded state and a nearly full signage
	// level are set by hand.
	world.nLoadState = World::k_nLoadStateLoaded;
	world.fSignageLevel = 0.95f;
	const std::vector<Rgba> before = GLTest_ReadTexture(world.pSignageTexture->nId, 512, 256);

	// The refresh brings another picture (the tech-2 set's colours) under the universal name.
	ASSERT_TRUE(temp.WriteDocument("signage_universal.jpg", Resource("storage/zembra-raw-files/signage/sls_signage_universal_tech2.jpg")));
	// The universal picture is a pair, so the alpha file has to be beside the new colour file
	// although its content is unchanged.
	ASSERT_TRUE(temp.WriteDocument("signage_universal_alpha.jpg", Resource("signage_universal_alpha.jpg")));
	// Newer than the stored 0, so the arriving picture is accepted. The callback then notes it on
	// the record and leaves the texture as it is.
	s_nSignageServerVersion = 2;
	UpdateSignageAssetCallback("signage_universal.jpg", true, nullptr);
	EXPECT_STREQ(world.szPendingSignageColourFile, "signage_universal.jpg");
	const uint32_t nOldId = world.pSignageTexture->nId;
	// 75 steps of 0.016 make 1.2 seconds, in which the level falls from 0.95 to 0. The old texture
	// must stay throughout, so that the change is made only while the signage is invisible.
	for (int i = 1; i <= 75; ++i)
		world.Update(0.016f);
	EXPECT_EQ(world.fSignageLevel, 0.0f) << "faded out";
	EXPECT_STREQ(world.szPendingSignageColourFile, "signage_universal.jpg") << "not yet swapped";
	EXPECT_EQ(world.pSignageTexture->nId, nOldId);
	world.Update(0.016f);
	// An empty pending name shows that the swap has been made, and also keeps the next update from
	// making it again.
	EXPECT_STREQ(world.szPendingSignageColourFile, "");
	const std::vector<Rgba> after = GLTest_ReadTexture(world.pSignageTexture->nId, 512, 256);
	ASSERT_EQ(after.size(), before.size());
	// The middle band's colour changed from the universal set's to the other set's.
	const size_t nMiddle = size_t(128 * 512 + 40);
	// The colours must differ by more than a tolerance of 30, so a small difference in decoding
	// cannot pass for a new picture.
	EXPECT_FALSE(PixelNear(after[nMiddle], before[nMiddle], 30)) << before[nMiddle] << " stayed";
	world.Update(0.016f);
	EXPECT_GT(world.fSignageLevel, 0.0f) << "and fades in again";
}

}
