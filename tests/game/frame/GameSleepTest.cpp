/*
 * Checks what the game saves when it is put to sleep and what it refreshes when it wakes,
 * including the daily ping and the merge of a cloud copy of the progress. The fixture replaces the
 * outside world: requests go to a scripted transport that records them, the clock reads a
 * variable, files go to temporary folders, and a cloud store exists just where a test makes one. A
 * test plants globals or files, calls OnPutToSleep or OnWakeUp, then looks at the recorded
 * scripts, the files and the stats. The globals are saved in SetUp and put back in TearDown, where
 * the order matters because some of them point at members of the fixture.
 */
#include "game/frame/Game.h"

#include "board/Skateboard.h"
#include "game/LocalZone.h"
#include "game/SessionValues.h"
#include "game/StatsFileFields.h"
#include "game/frame/GameFrame.h"
#include "game/park/Signage.h"
#include "game/progress/SavedScoreFile.h"
#include "game/progress/SessionFile.h"
#include "game/progress/Stats.h"
#include "media/File.h"
#include "media/Keychain.h"
#include "online/ICloudManager.h"
#include "online/StorageDownloads.h"
#include "online/VlServer.h"
#include "online/VlServerReplies.h"
#include "online/VlServerRequests.h"
#include "platform/Folders.h"
#include "platform/MainQueue.h"
#include "support/FakeTransport.h"
#include "support/GLTest.h"
#include "support/TestBuild.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

// 23:59 on 10 March 2026 in the test's zone (nine hours east of UTC).
constexpr int32_t k_nJustBeforeMidnight = 1773154740;
constexpr const char* k_szCredential = "0123456789abcdef0123456789abcdef";

// The time that FakeNow reports. Tests move it by hand to give a session a length or to cross
// midnight, and SetUp sets it back.
int32_t s_nNow = k_nJustBeforeMidnight;

int32_t FakeNow()
{
	return s_nNow;
}

// A wake can leave a download marked as running, and the queue is global, so it is emptied both
// before and after each test.
void ClearDownloadQueue()
{
	RawFileDownloadQueue& queue = g_vlServerRawFileDownloadQueue;
	queue.running = RawFileDownloadRequest();
	queue.bRunning = false;
	queue.waiting.Clear();
	queue.attached.Clear();
	queue.refused.Clear();
}

// The game after its start-up, on the server client's scripted transport, with its clock and zone
// injected and no cloud manager unless a test makes one.
class SleepAndWake : public StatsFixture
{
protected:
	void SetUp() override
	{
		StatsFixture::SetUp();
		// The boards made here keep their wear maps in framebuffers and compile the built shaders,
		// both under a current context: the shader cache keeps a program that failed for the rest
		// of the process, and every later test would draw with it.
		ASSERT_TRUE(GLTest_MakeContextCurrent());
		Folders_Set(folders.sDocuments.c_str(), folders.sCaches.c_str(), TestBuild_BinaryDir());
		VlServer_ResetState();
		VlServer_ResetDailyPing();
		// The invalid top-level domain is reserved and never resolves, so a request that got past
		// the scripted transport would reach no server.
		VlServer_SetBaseAddress("https://game.invalid");
		VlServer_SetTransport(&transport);
		VlServer_nUserId = -1;
		VlServer_szUserShu[0] = 0;
		s_nNow = k_nJustBeforeMidnight;
		SavedScoreFile_SetClock(FakeNow);
		// From here on the globals that a sleep or wake changes are copied into members, so that
		// TearDown can give them back as they were.
		nSavedFirstUpdate = g_nFirstUpdate;
		nSavedSessionStart = g_nSessionStartTime;
		bSavedCheckNews = g_bCheckNews;
		bSavedCheckingForGifts = s_bCheckingForGifts;
		nSavedSignageCount = s_nSignageAssetUpdateCount;
		bSavedSignageRetry = s_bRetrySignageAssetInfo;
		bSavedOldKeysRemoved = s_bOldCloudKeysRemoved;
		pSavedManager = g_pCloudManager;
		pfnSavedCloudSync = g_pfnCloudSync;
		g_pfnCloudSync = nullptr;
		std::memcpy(szSavedUuid, g_szAppUuid, sizeof(szSavedUuid));
		// A fixed device id makes the name of this device's cloud key predictable: the first test
		// looks for SC_D_dev1.
		std::snprintf(g_szAppUuid, sizeof(g_szAppUuid), "%s", "dev1");
		g_pCloudManager = nullptr;
		// Start-up counts as finished; with any other value here the wake tests would meet the
		// early return that BeforeStartUpEndsAWakeDoesNothing checks.
		g_nFirstUpdate = 0;
		pSavedBoard = g_pSkateboard;
		// The previous board is set aside, so the delete in TearDown can reach just a board that
		// the test itself made.
		g_pSkateboard = nullptr;
		ClearDownloadQueue();
		for (Game::SavedScoreAndReplay& slot : g_game.aSavedScores)
			slot = Game::SavedScoreAndReplay();
		// Comes last because it sends a ping and then clears the record, for which the scripted
		// transport and the clock must be in place.
		ForgetLastPing();
	}

	void TearDown() override
	{
		// Work still waiting in the main queue runs now, while the transport and the cloud manager
		// it may use are alive.
		MainQueue_RunTick();
		ForgetLastPing();
		delete g_pSkateboard;
		g_pSkateboard = pSavedBoard;
		// The global goes back before the manager is destroyed, so it never points at a dead
		// object.
		g_pCloudManager = pSavedManager;
		g_pfnCloudSync = pfnSavedCloudSync;
		pManager.reset();
		std::memcpy(g_szAppUuid, szSavedUuid, sizeof(szSavedUuid));
		for (Game::SavedScoreAndReplay& slot : g_game.aSavedScores)
			slot = Game::SavedScoreAndReplay();
		ClearDownloadQueue();
		// The transport is a member of this fixture, so the server client must let go of it before
		// the fixture ends.
		VlServer_SetTransport(nullptr);
		VlServer_ResetState();
		VlServer_ResetDailyPing();
		VlServer_nUserId = -1;
		VlServer_szUserShu[0] = 0;
		SavedScoreFile_SetClock(nullptr);
		g_nFirstUpdate = nSavedFirstUpdate;
		g_nSessionStartTime = nSavedSessionStart;
		g_bCheckNews = bSavedCheckNews;
		s_bCheckingForGifts = bSavedCheckingForGifts;
		s_nSignageAssetUpdateCount = nSavedSignageCount;
		s_bRetrySignageAssetInfo = bSavedSignageRetry;
		s_bOldCloudKeysRemoved = bSavedOldKeysRemoved;
	}

	// The ping's memory of the run is the game's own: a ping for an account no test uses leaves it
	// naming nobody a test logs in as.
	void ForgetLastPing()
	{
		// The login state is swapped for the length of one ping and then put back, so a caller
		// does not notice the detour.
		const int32_t eStatus = g_eVlServerLoginStatus;
		const int64_t nUser = VlServer_nUserId;
		g_eVlServerLoginStatus = eVlServerLogin_LoggedIn;
		VlServer_nUserId = 0x7FFFFF01;
		Game::UpdateDauData();
		g_eVlServerLoginStatus = eStatus;
		VlServer_nUserId = nUser;
		// Removes the ping just sent from the record, or Posts and Scripts would count it.
		transport.started.clear();
	}

	static void LogIn(int64_t nUserId)
	{
		// Writes the result of a login straight into the globals, so no login request shows up
		// among the recorded scripts.
		g_eVlServerLoginStatus = eVlServerLogin_LoggedIn;
		VlServer_nUserId = nUserId;
		std::snprintf(VlServer_szUserShu, sizeof(VlServer_szUserShu), "%s", k_szCredential);
	}

	// The scripts posted, in order.
	std::vector<std::string> Scripts() const
	{
		std::vector<std::string> scripts;
		for (const FakeTransport::Started& s : transport.started)
		{
			const std::string& sUrl = s.request.sUrl;
			const size_t nSlash = sUrl.rfind('/');
			// Takes the text between the last slash and the question mark, so "/a/dau.php?x=1"
			// gives "dau.php". Without a question mark find returns npos, the length becomes huge,
			// and substr stops at the end of the string.
			scripts.push_back(sUrl.substr(nSlash + 1, sUrl.find('?') - nSlash - 1));
		}
		return scripts;
	}

	int Posts(const std::string& sScript) const
	{
		int n = 0;
		for (const std::string& s : Scripts())
			n += s == sScript;
		return n;
	}

	std::string BodyOf(const std::string& sScript) const
	{
		// The first request that matches wins, and a script that was never posted gives an empty
		// string. A test that looks at a later body must clear the record first.
		for (const FakeTransport::Started& s : transport.started)
			if (s.request.sUrl.find("/" + sScript) != std::string::npos)
				return transport.BodyText(s);
		return "";
	}

	// "st.bin" written as the game writes it.
	static void WriteSessions(const std::vector<uint32_t>& values)
	{
		// A failed ASSERT leaves this helper and marks the test as failed, but the calling test
		// carries on.
		ASSERT_TRUE(SessionFile_Write(values.data(), int(values.size())));
	}

	static std::vector<uint32_t> Sessions() { return SessionValues_Read(); }

	void MakeCloud()
	{
		// The store passes to the manager and the manager stays with the fixture; g_pCloudManager
		// merely borrows it. The file cloud.db is opened a second time by the test that plays
		// another device.
		auto pStore = std::make_unique<KeyValueStore>();
		ASSERT_TRUE(pStore->Initialise((folders.sRoot + "/cloud.db").c_str(), "player"));
		pManager = std::make_unique<ICloudManager>();
		pManager->init(std::move(pStore));
		pManager->EnableICloud(true);
		g_pCloudManager = pManager.get();
	}

	FakeTransport transport;
	std::unique_ptr<ICloudManager> pManager;
	LocalZone zone;
	int32_t nSavedFirstUpdate = 0;
	uint32_t nSavedSessionStart = 0;
	bool bSavedCheckNews = false;
	bool bSavedCheckingForGifts = false;
	int32_t nSavedSignageCount = 0;
	bool bSavedSignageRetry = false;
	bool bSavedOldKeysRemoved = false;
	ICloudManager* pSavedManager = nullptr;
	void (*pfnSavedCloudSync)() = nullptr;
	Skateboard* pSavedBoard = nullptr;
	char szSavedUuid[sizeof(g_szAppUuid)] = {};
};

TEST_F(SleepAndWake, WithoutAnAccountSleepKeepsProgressAndWearButNoSession)
{
	MakeCloud();
	WriteSessions({100, 160});
	// The raw bytes are kept, so the comparison at the end would notice even a rewrite with
	// different contents.
	const std::string sSessions = Read("st.bin");
	g_stats.aWorld[0].pMissions[2].nRank = 4;
	g_stats.nCurrentBoardSlot = 3;
	g_pSkateboard = new Skateboard(nullptr, 4);

	g_game.OnPutToSleep();
	const KeyValue* pStored = pManager->GetStore()->Get("stats.bin");
	// get_if gives null for a value of another type, so one check covers both a missing key and a
	// wrong kind of value.
	const auto* pBytes = pStored ? std::get_if<std::vector<uint8_t>>(pStored) : nullptr;
	ASSERT_NE(pBytes, nullptr) << "the cloud copy is uploaded";
	// Stats loads from a file, so the uploaded bytes are written to a document and read back
	// through the game's own loader.
	ASSERT_TRUE(folders.WriteDocument("uploaded.bin", std::string(pBytes->begin(), pBytes->end())));
	Stats uploaded;
	uploaded.Initialise();
	ASSERT_TRUE(uploaded.Load("uploaded.bin", false, false, false, nullptr));
	EXPECT_EQ(uploaded.aWorld[0].pMissions[2].nRank, 4);
	EXPECT_NE(pManager->GetStore()->Get("SC_D_dev1"), nullptr) << "and this device's part";
	char szWear[Skateboard::k_nFileNameSize];
	Skateboard::WearFileName(-1, 3, szWear);
	EXPECT_TRUE(Exists(szWear)) << szWear;

	g_stats.nCurrentBoardSlot = 12;
	g_game.OnPutToSleep();
	Skateboard::WearFileName(-1, 0, szWear);
	EXPECT_TRUE(Exists(szWear)) << "slot 12 counts as slot 0: " << szWear;
	EXPECT_EQ(Read("st.bin"), sSessions);
}

TEST_F(SleepAndWake, WithAnAccountTheSessionIsAddedToTheValidOnes)
{
	LogIn(1234);
	g_nSessionStartTime = 1000;
	s_nNow = 1600;
	WriteSessions({100, 160, 170, 200});
	g_game.OnPutToSleep();
	// The new pair is the session's start, 1000, and the clock at the time of sleep, 1600; it goes
	// after the sessions already there.
	EXPECT_EQ(Sessions(), (std::vector<uint32_t>{100, 160, 170, 200, 1000, 1600}));
	// Three sessions of two 4-byte values make 24 bytes, and the file holds 2 more: 26.
	EXPECT_EQ(Read("st.bin").size(), 3u * 8u + 2u);

	// Values that go down make the whole file count as empty.
	WriteSessions({100, 160, 150, 200});
	g_game.OnPutToSleep();
	EXPECT_EQ(Sessions(), (std::vector<uint32_t>{1000, 1600}));
}

TEST_F(SleepAndWake, AnUnwritableDocumentsFolderLosesNothingAndSaysNothing)
{
	// With an account the sleep has a session to add, so the write to st.bin is attempted as well.
	LogIn(1234);
	WriteSessions({100, 160});
	const std::string sSessions = Read("st.bin");
	// A plain file where the folder should be: nothing can be made below it, whoever runs.
	ASSERT_TRUE(TempFolders::WriteFile(folders.sRoot + "/blocked", "x"));
	Folders_Set((folders.sRoot + "/blocked/documents").c_str(), folders.sCaches.c_str(), TestBuild_BinaryDir());
	// A board is present so that saving its wear also meets the blocked folder.
	g_pSkateboard = new Skateboard(nullptr, 4);
	g_game.OnPutToSleep();
	Folders_Set(folders.sDocuments.c_str(), folders.sCaches.c_str(), TestBuild_BinaryDir());
	EXPECT_EQ(Read("st.bin"), sSessions);
}

TEST_F(SleepAndWake, BeforeStartUpEndsAWakeDoesNothing)
{
	LogIn(1234);
	g_nFirstUpdate = 1;
	g_nSessionStartTime = 5;
	g_stats.aWorld[0].pMissions[0].nTodayScore = 70;
	g_game.OnWakeUp();
	// The planted 5 differs from the clock, so a wake that went ahead would show here.
	EXPECT_EQ(g_nSessionStartTime, 5u);
	EXPECT_TRUE(transport.started.empty());
	EXPECT_EQ(g_stats.aWorld[0].pMissions[0].nTodayScore, 70);
	// An empty remote path means that no download is running.
	EXPECT_EQ(g_vlServerRawFileDownloadQueue.running.szRemotePath[0], 0);
}

TEST_F(SleepAndWake, AWakeRefreshesEverythingThatMayHaveChanged)
{
	LogIn(1234);
	ASSERT_TRUE(VlServer_PostGetAllGifts());
	// The id is kept before the record is cleared, because the wake must cancel this request and
	// send a new one.
	const HttpRequestId nOldGifts = transport.Last()->id;
	transport.started.clear();
	// Each value is planted as the opposite of what the wake should leave, so a step that did not
	// run is noticed.
	g_bCheckNews = false;
	s_bCheckingForGifts = false;
	s_bRetrySignageAssetInfo = true;
	s_nSignageAssetUpdateCount = 3;
	g_stats.aWorld[0].pMissions[0].nTodayScore = 70;
	g_stats.aWorld[4].aLeaderboard[1].anToday[1] = 80;

	g_game.OnWakeUp();
	EXPECT_EQ(g_nSessionStartTime, uint32_t(k_nJustBeforeMidnight));
	// The whole list is compared, so the order of the requests is fixed too, with the ping last.
	EXPECT_EQ(Scripts(), (std::vector<std::string>{"getNews.php", "getAllGifts.php", "getAssetInfo.php", "dau.php"}));
	EXPECT_EQ(BodyOf("getNews.php"),
		std::string("userId=1234&userSuh=") + k_szCredential + "&gameId=0&maxNews=5&skipId=0&platformId=0");
	EXPECT_TRUE(g_bCheckNews);
	EXPECT_TRUE(transport.WasCancelled(nOldGifts)) << "the running gift request gives way";
	EXPECT_TRUE(s_bCheckingForGifts);
	EXPECT_EQ(s_nSignageAssetUpdateCount, k_nSignageNoRefresh);
	EXPECT_FALSE(s_bRetrySignageAssetInfo) << "the asset request was sent";
	EXPECT_EQ(g_stats.aWorld[0].pMissions[0].nTodayScore, 0);
	EXPECT_EQ(g_stats.aWorld[4].aLeaderboard[1].anToday[1], 0);
	EXPECT_STREQ(g_vlServerRawFileDownloadQueue.running.szRemotePath, "zembra-brand-decks/deck_catalogue_0002.json");
	EXPECT_STREQ(g_vlServerRawFileDownloadQueue.running.szLocalName, "deck_catalogue_download.json");
}

TEST_F(SleepAndWake, AWakeReportsTheSessionsOfAnEarlierDayAfterTheSavedScores)
{
	LogIn(1234);
	// Yesterday's session (10 March, 23:59 is now), and one of today that waits.
	WriteSessions({k_nJustBeforeMidnight - 86400 - 100, k_nJustBeforeMidnight - 86400 - 40,
		k_nJustBeforeMidnight - 600, k_nJustBeforeMidnight - 300});
	g_game.OnWakeUp();
	// The session times go out right after the news; the other requests keep the order of an
	// ordinary wake.
	EXPECT_EQ(Scripts(), (std::vector<std::string>{"getNews.php", "postSessionTimes.php", "getAllGifts.php",
		"getAssetInfo.php", "dau.php"}));
	const std::string sBody = BodyOf("postSessionTimes.php");
	// Yesterday's session ran from 100 s to 40 s before 23:59, which makes 60 s on 9 March. The
	// one that started 600 s ago belongs to today and is not counted.
	EXPECT_EQ(sBody.substr(sBody.find("sessionCount=")), "sessionCount=1&sessionTime=60&date=20260309");
	EXPECT_TRUE(g_bFinishedSendingSessionData);
	// The fixture does not save this flag, so the test puts it back itself.
	g_bFinishedSendingSessionData = false;
}

TEST_F(SleepAndWake, RequestsInProgressOrAServerNotSetUpAreLeftAlone)
{
	LogIn(1234);
	// The states are set by hand, with no request behind them; the wake goes by the state alone.
	g_postStateDataArray[eVlServerPost_GetNews].eState = eVlServerPostState_InProgress;
	g_postStateDataArray[eVlServerPost_GetAssetInfo].eState = eVlServerPostState_InProgress;
	s_bRetrySignageAssetInfo = true;
	g_game.OnWakeUp();
	EXPECT_EQ(Posts("getNews.php"), 0);
	EXPECT_EQ(Posts("getAllGifts.php"), 1);
	EXPECT_TRUE(s_bRetrySignageAssetInfo) << "no asset request went out";

	// Before start-up set the server client up, nothing is asked of it; the rest still runs.
	transport.started.clear();
	VlServer_ResetState();
	// A game id of -1 marks the server client as not set up.
	VlServer_nGameId = -1;
	g_stats.aWorld[0].pMissions[0].nTodayScore = 70;
	// Moves the clock so that the second wake's session start differs from the first one's.
	s_nNow += 10;
	g_game.OnWakeUp();
	EXPECT_EQ(Posts("getNews.php") + Posts("getAllGifts.php") + Posts("getAssetInfo.php"), 0);
	EXPECT_EQ(g_nSessionStartTime, uint32_t(s_nNow));
	EXPECT_EQ(g_stats.aWorld[0].pMissions[0].nTodayScore, 0);
}

TEST_F(SleepAndWake, TheDailyPingGoesOncePerDayAndAccount)
{
	LogIn(1234);
	g_game.OnWakeUp();
	// The same minute and the same account, so the second wake adds no ping.
	g_game.OnWakeUp();
	EXPECT_EQ(Posts("dau.php"), 1);
	EXPECT_EQ(BodyOf("dau.php"), "userId=1234&gameId=0&platform=0");

	s_nNow += 120;   // 00:01 the next day
	g_game.OnWakeUp();
	EXPECT_EQ(Posts("dau.php"), 2);

	// The day is unchanged here; the new account alone is enough for another ping.
	LogIn(5678);
	g_game.OnWakeUp();
	EXPECT_EQ(Posts("dau.php"), 3);

	g_eVlServerLoginStatus = eVlServerLogin_LoggingIn;
	// An id that has not pinged yet, so the unfinished login is the one thing that can hold the
	// ping back.
	VlServer_nUserId = 91;
	g_game.OnWakeUp();
	EXPECT_EQ(Posts("dau.php"), 3) << "only after a completed login";
}

TEST_F(SleepAndWake, AWakeMergesTheCloudCopy)
{
	MakeCloud();
	Stats copy;
	copy.Initialise();
	copy.aWorld[0].pMissions[1].nRank = 6;
	// The copy is saved under its own name, then its bytes are put into the store as if another
	// device had uploaded them.
	ASSERT_TRUE(copy.Save("copy.bin"));
	const std::string sCopy = Read("copy.bin");
	pManager->SetKeyValue("stats.bin", std::vector<uint8_t>(sCopy.begin(), sCopy.end()));
	s_bOldCloudKeysRemoved = true;
	g_game.OnWakeUp();
	EXPECT_EQ(g_stats.aWorld[0].pMissions[1].nRank, 6);
	EXPECT_FALSE(s_bOldCloudKeysRemoved) << "the wake asks again, and no device has synchronised before";
}

TEST_F(SleepAndWake, TheCloudLayerReachesTheMergeThroughTheGamesBase)
{
	MakeCloud();
	Stats copy;
	copy.Initialise();
	copy.aWorld[0].pMissions[1].nRank = 5;
	ASSERT_TRUE(copy.Save("copy.bin"));
	const std::string sCopy = Read("copy.bin");
	pManager->SetKeyValue("stats.bin", std::vector<uint8_t>(sCopy.begin(), sCopy.end()));
	s_bOldCloudKeysRemoved = true;
	// Called through a reference to the base class, so the test fails if the merge is not reached
	// by way of the virtual call.
	GameBase& base = g_game;
	base.OnCloudSync();
	EXPECT_EQ(g_stats.aWorld[0].pMissions[1].nRank, 5);
}

int s_nCloudSyncs = 0;
bool s_bCloudSyncOnMain = true;

// Takes the place of the sync callback, counts the calls and then passes on to the real one, so
// the merge still happens.
void CountedCloudSync()
{
	++s_nCloudSyncs;
	// Once false it stays false, so a single call off the main thread is enough to fail the test.
	s_bCloudSyncOnMain = s_bCloudSyncOnMain && MainQueue_IsMainThread();
	Game_OnCloudSync();
}

TEST_F(SleepAndWake, AnotherDevicesChangeReachesTheGameOnlyThroughTheMainQueue)
{
	MakeCloud();
	g_pfnCloudSync = CountedCloudSync;
	s_nCloudSyncs = 0;
	s_bCloudSyncOnMain = true;
	s_bOldCloudKeysRemoved = true;
	// The first synchronisation and tick use up whatever the setup itself caused; the count then
	// starts again from zero.
	pManager->SyncronizeCloud();
	MainQueue_RunTick();
	s_nCloudSyncs = 0;

	Stats copy;
	copy.Initialise();
	copy.aWorld[0].pMissions[1].nRank = 6;
	ASSERT_TRUE(copy.Save("copy.bin"));
	const std::string sCopy = Read("copy.bin");
	const std::string sFile = folders.sRoot + "/cloud.db";
	// Another device is played by a second store on the same file, opened, used and closed on its
	// own thread. If it cannot open the file, nothing is written and the rank expected at the end
	// does not arrive.
	std::thread other([&] {
		KeyValueStore device;
		if (!device.Initialise(sFile.c_str(), "player"))
			return;
		device.Set("stats.bin", std::vector<uint8_t>(sCopy.begin(), sCopy.end()));
		device.Synchronize();
		device.Finalise();
	});
	// Joining first makes sure that the change is written before this side synchronises, and that
	// the captured locals outlive the thread.
	other.join();

	pManager->SyncronizeCloud();
	EXPECT_EQ(s_nCloudSyncs, 0) << "nothing runs inside the store's call";
	EXPECT_EQ(g_stats.aWorld[0].pMissions[1].nRank, 0);
	MainQueue_RunTick();
	EXPECT_EQ(s_nCloudSyncs, 1);
	EXPECT_TRUE(s_bCloudSyncOnMain);
	EXPECT_EQ(g_stats.aWorld[0].pMissions[1].nRank, 6);
	// One more tick shows that a single change is delivered once and not queued again.
	MainQueue_RunTick();
	EXPECT_EQ(s_nCloudSyncs, 1);
}

}   // namespace
