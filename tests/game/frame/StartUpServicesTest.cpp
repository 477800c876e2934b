/*
 * Calls the first start-up state directly and checks what it leaves in the globals: configuration,
 * physics world, replay storage, server requests, accounts, statistics and cloud. Many tests first
 * plant a value the state must replace, so that the expected one can only come from the call. A
 * transport, stored accounts or a cloud manager have to be in place before the call, because the
 * state acts on what it finds, and are taken away again afterwards. The last tests leave the state
 * aside and check the naming of statistics files and the move of old park files.
 */
#include "game/GameStartUpFixture.h"

#include "engine/Physics.h"
#include "game/control/BoardContactCallback.h"
#include "game/frame/GameConfig.h"
#include "game/frame/StartUp.h"
#include "game/park/OldParkFiles.h"
#include "game/progress/GlobalStats.h"
#include "game/progress/Stats.h"
#include "game/replay/Replay.h"
#include "game/replay/ReplayCompressed.h"
#include "media/FilePaths.h"
#include "media/Keychain.h"
#include "online/FacebookManager.h"
#include "online/ICloudManager.h"
#include "online/UserAccounts.h"
#include "online/VlServer.h"
#include "online/VlServerPostCompleteCallback.h"
#include "online/VlServerReplies.h"
#include "platform/MainQueue.h"
#include "platform/SecureStore.h"
#include "support/FakeTransport.h"
#include "support/TestBuild.h"
#include "world/ParkFileLists.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// The first start-up state on its own: the services and records that later states and play read.
namespace
{

class StartUpServices : public GameStartUp
{
protected:
	void SetUp() override
	{
		GameStartUp::SetUp();
		g_game.Initialise();
		// A version of -1 marks the record as not loaded; a test that finds k_nFileVersion later
		// knows the state filled it in.
		g_globalStats.nVersion = -1;
		g_globalStats.nLastNewsId = -1;
		// With the user id -1 the statistics file is plain stats.bin, which several tests below
		// count on.
		VlServer_nUserId = -1;
	}

	std::string GlobalStatsPath() const { return temp.sDocuments + "/globalStats.bin"; }
};

}

TEST_F(StartUpServices, FillsTheConfigurationAndBuildsTheGamesPhysicsWorld)
{
	// Planted so that the 105 below shows the field was written and not merely left alone.
	g_config.fFieldOfView = 60.0f;
	// The state makes a world only when there is none, so this has to hold for the creation
	// figures below to mean anything.
	ASSERT_EQ(VL::Physics::s_pPhysics, nullptr);
	EXPECT_TRUE(StartUp_ServicesAndRecords());

	EXPECT_EQ(g_config.fGravityScale, 1.0f);
	EXPECT_EQ(g_config.fPushSpeedScale, 1.0f);
	EXPECT_EQ(g_config.fCameraValue1, 5.0f);
	EXPECT_EQ(g_config.fCameraValue2, 1.25f);
	EXPECT_EQ(g_config.fCameraValue3, 6.0f);
	EXPECT_EQ(g_config.fFieldOfView, 105.0f);
	EXPECT_EQ(g_config.fBoardUpdateScale, 1.0f);

	VL::Physics* pWorld = VL::Physics::s_pPhysics;
	ASSERT_NE(pWorld, nullptr);
	const VL::PhysicsSettings& s = pWorld->settings;
	EXPECT_EQ(s.nMaxMovingObjects, 1024);
	EXPECT_EQ(s.nMaxCollisions, 4096);
	EXPECT_EQ(s.nMaxMatrixObjects, 129);
	EXPECT_EQ(s.nPropagationCapacity, 8192);
	EXPECT_EQ(s.nSpaceDivisionType, 0);
	EXPECT_EQ(s.fCellSize, 1.0f);
	EXPECT_EQ(s.nSpaceDivisionMemory, 262144);
	EXPECT_EQ(s.v3WorldHalfExtent.x, 1500.0f);
	EXPECT_EQ(s.v3WorldHalfExtent.z, 1500.0f);
	// Two values at one time: appliedSettings holds what the world was set up with, settings what
	// the next set-up will use. The state lowers the limit from 128 to 8 after the first set-up,
	// which leaves the settings-changed flag raised.
	EXPECT_EQ(pWorld->appliedSettings.nMaxMatrixCollisions, 128) << "made with 128";
	EXPECT_EQ(s.nMaxMatrixCollisions, 8) << "8 from the next set-up on";
	// The mask has four bits and all of them must be set; other flags may be set as well.
	EXPECT_EQ(pWorld->nFlags & 0x14C0000u, 0x14C0000u);
	EXPECT_NE(pWorld->nFlags & VL::Physics::k_nSettingsChanged, 0u);
	EXPECT_FLOAT_EQ(pWorld->v3Gravity.y, -70.35487f);
	// The figure is the gravity above divided by 100000: 70.35487 becomes 0.0007035487. The
	// tolerance is tight because the value itself is so small.
	EXPECT_NEAR(VL::g_fMinFrictionImpulseMult, 0.0007035487f, 1e-9f);
	EXPECT_EQ(pWorld->pfnPreCollisionCallBack, &Game_PreProcessCollisionCallBack);
	EXPECT_EQ(pWorld->defaultSurfaceAttribute.fRestitution, 0.5f);

	// The first step of play applies the solver limit.
	pWorld->SetupSimulation();
	EXPECT_EQ(pWorld->appliedSettings.nMaxMatrixCollisions, 8);
}

TEST_F(StartUpServices, KeepsAWorldThatExistsAndGivesItTheGamesLastSettings)
{
	// Nothing in the test assigns s_pPhysics, so the object has to register itself for the state
	// to find it.
	auto* pWorld = new VL::Physics();
	// The set-up clears the settings-changed flag, so the flag seen after the call was raised by
	// the state.
	pWorld->SetupSimulation();
	ASSERT_EQ(pWorld->nFlags & VL::Physics::k_nSettingsChanged, 0u);
	EXPECT_TRUE(StartUp_ServicesAndRecords());
	EXPECT_EQ(VL::Physics::s_pPhysics, pWorld);
	EXPECT_EQ(pWorld->settings.nMaxMatrixCollisions, 8);
	EXPECT_NE(pWorld->nFlags & VL::Physics::k_nSettingsChanged, 0u);
	EXPECT_EQ(pWorld->pfnPreCollisionCallBack, &Game_PreProcessCollisionCallBack);
	EXPECT_FLOAT_EQ(pWorld->v3Gravity.y, -9.81f) << "a world kept keeps its gravity";
}

TEST_F(StartUpServices, GivesBothReplayRingsAndTheCompressedBufferTheirStorage)
{
	EXPECT_TRUE(StartUp_ServicesAndRecords());
	for (const Replay* pRing : {&g_buffer, &g_ghost})
	{
		ASSERT_NE(pRing->pFrames, nullptr);
		EXPECT_EQ(pRing->nFrames, 0);
		// The last slot of the storage is left out of the check.
		for (int32_t i = 0; i < k_nReplayFrameStorage - 1; ++i)
		{
			const ReplayFrame frame = pRing->pFrames[i];
			// The cast compares the 16 bits alone: a signed -1 would otherwise be widened to an
			// int and differ from 0xFFFF.
			ASSERT_EQ(uint16_t(frame.nTrickOffset), 0xFFFFu) << "frame " << i;
		}
	}
	EXPECT_EQ(g_compressed.nCapacity, 191492u);
	EXPECT_NE(g_compressed.pBlock, nullptr);
	EXPECT_NE(g_compressed.pTouchKeys, nullptr);
	EXPECT_TRUE(g_bReplayJustRespawned);
	EXPECT_TRUE(g_bHasRotation);
}

// Without a server transport every request fails at once, as a failed connection.
TEST_F(StartUpServices, StartsTheServerClientLoggedOutWithItsFirstTwoRequests)
{
	// These four values are the opposite of what a start must leave: a game id of -1, a user
	// logged in, a finished login request and no news check. The finished login has to come back
	// as idle in the loop below.
	VlServer_nGameId = -1;
	g_eVlServerLoginStatus = eVlServerLogin_LoggedIn;
	g_postStateDataArray[eVlServerPost_Login].eState = eVlServerPostState_Done;
	g_bCheckNews = false;
	EXPECT_TRUE(StartUp_ServicesAndRecords());
	EXPECT_TRUE(g_bCheckNews) << "play looks at the news reply";
	EXPECT_EQ(g_vlServerStatus.bAvailable, 0);
	EXPECT_EQ(g_vlServerStatus.bPending, 0);
	EXPECT_EQ(g_eVlServerLoginStatus, eVlServerLogin_LoggedOut);
	EXPECT_EQ(g_eVlServerLoginType, eVlServerLoginType_None);
	EXPECT_EQ(VlServer_nUserId, -1);
	EXPECT_EQ(VlServer_nGameId, 0);
	for (int32_t n = 0; n < eVlServerPost_Count; ++n)
	{
		const bool bAsked = n == eVlServerPost_GetServerStatus || n == eVlServerPost_GetNews;
		// The array is indexed by request type, so entry n must carry type n.
		EXPECT_EQ(g_postStateDataArray[n].eType, n);
		EXPECT_EQ(g_postStateDataArray[n].eState, bAsked ? eVlServerPostState_Failed : eVlServerPostState_Idle)
			<< "slot " << n;
	}
}

// With a transport, the status and news requests are under way when the state ends; nothing else
// is asked for, a login least of all.
TEST_F(StartUpServices, LeavesTheStatusAndNewsRequestsUnderWayOnATransport)
{
	FakeTransport transport;
	// The client is given the address of a local that ends with the test, hence the null transport
	// set at the end.
	VlServer_SetTransport(&transport);
	EXPECT_TRUE(StartUp_ServicesAndRecords());
	EXPECT_EQ(g_vlServerStatus.bAvailable, 0);
	EXPECT_EQ(g_vlServerStatus.bPending, 1) << "the status request is waiting for its reply";
	EXPECT_EQ(g_postStateDataArray[eVlServerPost_GetServerStatus].eState, eVlServerPostState_InProgress);
	EXPECT_EQ(g_postStateDataArray[eVlServerPost_GetNews].eState, eVlServerPostState_InProgress);
	// Asserted, not just expected, since the next two lines index the list. They also fix the
	// order: status first, then news.
	ASSERT_EQ(transport.started.size(), 2u);
	EXPECT_NE(transport.started[0].request.sUrl.find("/getServerStatus.php"), std::string::npos);
	EXPECT_NE(transport.started[1].request.sUrl.find("/getNews.php"), std::string::npos);
	VlServer_SetTransport(nullptr);
}

// The stored accounts are read (a slot of a dropped account written empty), the login callbacks
// registered, and the remembered own account logs in by the options' choice.
TEST_F(StartUpServices, LoadsTheStoredAccountsAndLogsInAsRemembered)
{
	// Slot 0 is the account that must survive. Slot 1 is filled in the same way but has a VLSS of
	// a single character, and is the one expected to be dropped.
	Keychain_SetKey("VLS_0", "VLSU", "7");
	Keychain_SetKey("VLS_0", "VLST", "4");
	Keychain_SetKey("VLS_0", "VLSS", "credential");
	Keychain_SetKey("VLS_0", "VLSD", "Rider");
	Keychain_SetKey("VLS_1", "VLSU", "8");
	Keychain_SetKey("VLS_1", "VLST", "4");
	Keychain_SetKey("VLS_1", "VLSS", "x");
	Keychain_SetKey("VLS_1", "VLSD", "Short");
	// The remembered account repeats the id and the credential of slot 0, so the login is for user
	// 7.
	Keychain_SetKey("any", "VLSU", "7");
	Keychain_SetKey("any", "VLSS", "credential");
	g_game.nServerLoginState = 2;
	FakeTransport transport;
	VlServer_SetTransport(&transport);

	EXPECT_TRUE(StartUp_ServicesAndRecords());
	EXPECT_EQ(g_nAccountCount, 1);
	EXPECT_EQ(g_pAccountDetails[0].nUserId, 7);
	char szId[16] = {};
	// The result 1 shows that the entry still exists: the slot is overwritten, not removed.
	ASSERT_EQ(Keychain_GetKey("VLS_1", "VLSU", szId, sizeof(szId)), 1);
	EXPECT_STREQ(szId, "-1") << "the dropped account's slot is written empty";
	EXPECT_EQ(g_pfnServerLoginFailCallback, &Game::OnServerLoginFail);
	EXPECT_EQ(g_pfnServerAccountChangeCallback, &Game::OnServerAccountChange);
	EXPECT_EQ(g_vlServerPostCompleteCallback, &VlServerPostCompleteCallback);
	// The user id is set as soon as the login is sent, while the status is still logging in. The
	// statistics file already follows it, as stats_7.bin, without waiting for the reply.
	EXPECT_EQ(VlServer_nUserId, 7);
	EXPECT_EQ(g_eVlServerLoginStatus, eVlServerLogin_LoggingIn);
	ASSERT_EQ(transport.started.size(), 3u) << "status, news, then the login";
	EXPECT_NE(transport.started[2].request.sUrl.find("/login.php"), std::string::npos);
	EXPECT_STREQ(g_stats.szFileName, "stats_7.bin");
	VlServer_SetTransport(nullptr);
	// The login choice, the account table and the callbacks are globals; left as they are, a later
	// test would start with this one's account and try to log in.
	g_game.nServerLoginState = 0;
	for (UserAccountDetails& account : g_pAccountDetails)
		account = UserAccountDetails();
	g_nAccountCount = 0;
	g_pfnServerLoginFailCallback = nullptr;
	g_pfnServerAccountChangeCallback = nullptr;
}

TEST_F(StartUpServices, SetsTheSocialNetworkTextsAndForgetsItsUser)
{
	// Leftovers of an earlier user, which the state must replace or clear.
	g_szFacebookSchemeSuffix = "earlier";
	Facebook_bUserInformationAvailable = true;
	Facebook_userInfo.name = L"Rider";
	Facebook_userInfo.id = L"1234";
	EXPECT_TRUE(StartUp_ServicesAndRecords());
	ASSERT_NE(g_szFacebookAppId, nullptr);
	EXPECT_STREQ(g_szFacebookAppId, "") << "no application id is configured";
	ASSERT_NE(g_szFacebookSchemeSuffix, nullptr);
	EXPECT_STREQ(g_szFacebookSchemeSuffix, "zembra");
	EXPECT_FALSE(Facebook_bUserInformationAvailable);
	EXPECT_TRUE(Facebook_userInfo.name.IsEmpty());
	EXPECT_TRUE(Facebook_userInfo.id.IsEmpty());
	ASSERT_NE(facebookManager, nullptr) << "the glue on the stand-in network";
	EXPECT_FALSE(facebookManager->isSessionValid()) << "no token was cached";
	// Kept to compare after a second call: the state must reuse an existing manager, since a new
	// one would replace the object others may point to.
	FacebookManager* pMade = facebookManager;
	EXPECT_TRUE(StartUp_ServicesAndRecords());
	EXPECT_EQ(facebookManager, pMade) << "made once";
}

TEST_F(StartUpServices, WritesTheDeviceRecordWhenItIsMissingOrDamaged)
{
	// The order matters: the first pass runs with no file and writes one, and the second
	// overwrites it with 40 bytes that are no valid record.
	for (const char* szCase : {"missing", "damaged"})
	{
		if (std::string(szCase) == "damaged")
		{
			ASSERT_TRUE(TempFolders::WriteFile(GlobalStatsPath(), std::string(40, '\x5a')));
		}
		g_globalStats.nVersion = -1;
		EXPECT_TRUE(StartUp_ServicesAndRecords());
		EXPECT_EQ(g_globalStats.nVersion, GlobalStats::k_nFileVersion) << szCase;
		EXPECT_GT(TempFolders::ReadFile(GlobalStatsPath()).size(), 0u) << szCase;
		// Cleared once more, so that the version checked next has been read from the file and is
		// not the one still in memory.
		g_globalStats.nVersion = -1;
		EXPECT_TRUE(g_globalStats.Load()) << szCase;
		EXPECT_EQ(g_globalStats.nVersion, GlobalStats::k_nFileVersion) << szCase;
		g_game.Finalise();
	}
}

TEST_F(StartUpServices, LoadsTheStatisticsOfTheFileOfTheCurrentUser)
{
	// Rank 5 is saved and then zeroed in memory, so finding 5 after the call proves that the file
	// was read.
	g_stats.aWorld[0].pMissions[0].nRank = 5;
	ASSERT_TRUE(g_stats.SaveToNextRevision());
	g_stats.aWorld[0].pMissions[0].nRank = 0;
	EXPECT_TRUE(StartUp_ServicesAndRecords());
	EXPECT_STREQ(g_stats.szFileName, "stats.bin");
	EXPECT_EQ(g_stats.aWorld[0].pMissions[0].nRank, 5);
}

struct StatsNameCase
{
	// 64 bits wide, because one of the cases has an id that does not fit in 32.
	int64_t nUserId;
	const char* szName;
};

// One start with the cloud: who is signed in, the option as stored and whether the cloud must be
// in use afterwards. For a signed-in player, options 0 and 1 both join and 2 stays out.
struct CloudStartCase
{
	const char* szAccount;
	uint8_t nCloudOption;
	bool bEnabled;
};

class StartUpCloud : public StartUpServices, public ::testing::WithParamInterface<CloudStartCase> {};

// The cloud is joined without asking whenever an account is signed in, unless the player turned
// it off.
TEST_P(StartUpCloud, JoinsTheCloudOfASignedInAccountUnlessTurnedOff)
{
	// The manager has to exist before the call, as the state does not make one itself.
	ICloudManager_Create((temp.sRoot + "/cloud.db").c_str(), GetParam().szAccount);
	g_game.bCloudEnabled = GetParam().nCloudOption;
	g_pfnCloudLoginCallback = nullptr;
	EXPECT_TRUE(StartUp_ServicesAndRecords());
	EXPECT_EQ(g_pCloudManager->IsICloudEnabled(), GetParam().bEnabled);
	// The join's own synchronisation, then the progress's merges with the store's copy.
	if (GetParam().bEnabled)
	{
		EXPECT_GE(g_pCloudManager->nSyncCount, 2);
	}
	else
	{
		EXPECT_EQ(g_pCloudManager->nSyncCount, 0);
	}
	// Joining stores 1 whatever was there, so 0 becomes 1; without a join the option keeps its
	// value, so 2 stays 2.
	EXPECT_EQ(g_game.bCloudEnabled, GetParam().bEnabled ? 1 : GetParam().nCloudOption)
		<< "the answer is to use the cloud";
	EXPECT_EQ(g_pfnCloudLoginCallback, GetParam().bEnabled ? &CloudLoginCallback : nullptr);
	g_pfnCloudLoginCallback = nullptr;
	ICloudManager_Release();
	g_game.bCloudEnabled = 0;
	// Gives the main queue a turn here, so that calls still queued by this test do not wait for a
	// later one.
	MainQueue_RunTick();
}

INSTANTIATE_TEST_SUITE_P(Cases, StartUpCloud,
	::testing::Values(CloudStartCase{"player", 0, true}, CloudStartCase{"player", 1, true},
		CloudStartCase{"player", 2, false}, CloudStartCase{"", 0, false}));

namespace
{
// Stands for a registered answer: the test needs a callback that is not null and has no effect of
// its own.
void AnswerNothing(int)
{
}
}

// With the cloud-use answer registered, joining also turns the option on and merges; a first
// start (no progress file of the name yet) fetches this device's parts from the store first.
TEST_F(StartUpServices, AnsweredCloudUseTurnsTheOptionOnAndMerges)
{
	ICloudManager_Create((temp.sRoot + "/cloud.db").c_str(), "player");
	// Switched on before the call, so the store is usable when the state looks for this device's
	// parts.
	g_pCloudManager->EnableICloud(true);
	// Builds the store's copy of the progress: a Stats with rank 6 is saved to a scratch file, and
	// its bytes go into the store under stats.bin, the name of the local progress file. No local
	// file of that name is written here, so the 6 checked below has to come from the store.
	Stats copy;
	copy.Initialise();
	copy.aWorld[0].pMissions[2].nRank = 6;
	ASSERT_TRUE(copy.Save("copy.bin"));
	const std::string sCopy = TempFolders::ReadFile(temp.sDocuments + "/copy.bin");
	g_pCloudManager->SetKeyValue("stats.bin", std::vector<uint8_t>(sCopy.begin(), sCopy.end()));
	g_pfnCloudLoginCallback = AnswerNothing;
	g_game.bCloudEnabled = 0;

	EXPECT_TRUE(StartUp_ServicesAndRecords());
	EXPECT_EQ(g_game.bCloudEnabled, 1);
	EXPECT_TRUE(std::filesystem::exists(temp.sDocuments + "/options.bin")) << "the changed option is saved";
	EXPECT_EQ(g_stats.aWorld[0].pMissions[2].nRank, 6);
	EXPECT_EQ(g_stats.bFetchCloudStarCredits, 0) << "fetched from the usable store";

	// The option is already 1 for the second call. With the file removed, any needless save would
	// bring it back.
	std::filesystem::remove(temp.sDocuments + "/options.bin");
	EXPECT_TRUE(StartUp_ServicesAndRecords());
	EXPECT_FALSE(std::filesystem::exists(temp.sDocuments + "/options.bin")) << "an unchanged option is not saved";

	g_pfnCloudLoginCallback = nullptr;
	g_game.bCloudEnabled = 0;
	ICloudManager_Release();
	MainQueue_RunTick();
}

TEST_F(StartUpServices, WithoutACloudManagerTheCloudStepDoesNothing)
{
	ICloudManager_Release();
	EXPECT_TRUE(StartUp_ServicesAndRecords());
	EXPECT_EQ(g_pCloudManager, nullptr);
}

TEST(StartUpStatsFileName, NamesTheFileAfterTheUser)
{
	// Only -1 gives the name without a number; 0 is an id like others. The last id is 4294967296 +
	// 7, and cutting it to 32 bits would give stats_7.bin, the file of another user.
	const StatsNameCase cases[] = {{1234, "stats_1234.bin"}, {0, "stats_0.bin"}, {-1, "stats.bin"},
		{int64_t(1) << 32 | 7, "stats_4294967303.bin"}};
	for (const StatsNameCase& c : cases)
	{
		char szName[Stats::k_nFileNameSize] = {};
		StartUp_StatsFileName(c.nUserId, szName, sizeof(szName));
		EXPECT_STREQ(szName, c.szName) << c.nUserId;
	}
}

// Park files kept among the caches by older versions move to the support folder, once.
class OldParkFilesTest : public ::testing::Test
{
protected:
	void SetUp() override { Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), TestBuild_BinaryDir()); }
	// Runs before temp is destroyed, so the paths are given up while the folders still exist.
	void TearDown() override { Folders_Reset(); }

	static std::string OldPath(const char* szName) { return GetSupportPathForCopy(szName); }
	std::string NewPath(const char* szName) const { return temp.sDocuments + "/" + szName; }

	TempFolders temp;
};

TEST_F(OldParkFilesTest, MovesEachListedFileOnceAndLeavesOthers)
{
	ASSERT_TRUE(TempFolders::WriteFile(OldPath("skatepark02.bin"), "park bytes"));
	// 70000 bytes are more than 65536, so a copy through a buffer of up to that size needs more
	// than one round.
	ASSERT_TRUE(TempFolders::WriteFile(OldPath("skatepark02sky_06.jpg"), std::string(70000, 'j')));
	ASSERT_TRUE(TempFolders::WriteFile(OldPath("skatepark03.bin"), "another park"));
	// The result counts the files moved: two of the three written above are in the list.
	EXPECT_EQ(OldParkFiles_Move(g_pszFiles_skatepark02), 2);
	EXPECT_EQ(TempFolders::ReadFile(NewPath("skatepark02.bin")), "park bytes");
	EXPECT_EQ(TempFolders::ReadFile(NewPath("skatepark02sky_06.jpg")), std::string(70000, 'j'));
	EXPECT_FALSE(std::filesystem::exists(OldPath("skatepark02.bin")));
	EXPECT_TRUE(std::filesystem::exists(OldPath("skatepark03.bin"))) << "not in the list";
	// The copy is made under a .part name and takes the real name only when complete, so no .part
	// may be left over.
	EXPECT_FALSE(std::filesystem::exists(NewPath("skatepark02.bin.part")));
	EXPECT_EQ(OldParkFiles_Move(g_pszFiles_skatepark02), 0) << "a second start moves nothing";
}

TEST_F(OldParkFilesTest, AFailedCopyKeepsTheOldFile)
{
	ASSERT_TRUE(TempFolders::WriteFile(OldPath("skatepark02_alpha.png"), "alpha"));
	// A folder in the way of the new name: the finished copy cannot take its place.
	std::filesystem::create_directories(NewPath("skatepark02_alpha.png"));
	// A file cannot be renamed over a folder, so the last step of the move fails. The old file may
	// be deleted only after that step succeeds, and so it is still there with its contents; the
	// .part copy is cleared away and nothing counts as moved.
	EXPECT_EQ(OldParkFiles_Move(g_pszFiles_skatepark02), 0);
	EXPECT_EQ(TempFolders::ReadFile(OldPath("skatepark02_alpha.png")), "alpha");
	EXPECT_FALSE(std::filesystem::exists(NewPath("skatepark02_alpha.png.part")));
}
