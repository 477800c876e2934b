// The account change, the login failure and the cloud-use answer: what the game does when the
// server client reports a new current account.
#include "game/frame/ErrorMessage.h"
#include "game/frame/Game.h"

#include "game/frame/GameFrame.h"
#include "game/frame/GameStep.h"
#include "game/frame/OptionsFile.h"
#include "game/progress/SavedScoreFile.h"
#include "game/progress/Stats.h"
#include "media/Keychain.h"
#include "online/UserAccounts.h"
#include "online/VlServer.h"
#include "online/VlServerLogin.h"
#include "online/VlServerReplies.h"
#include "online/VlServerRequests.h"
#include "platform/MainQueue.h"
#include "server/InProcessTransport.h"
#include "server/ServerCore.h"
#include "server/ServerRequestBodies.h"
#include "support/FakeTransport.h"
#include "support/TempFolders.h"
#include "world/WorldInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace
{

// The time the saved-score code sees while a test runs. SetUp gives each test its own value, and a
// test may move it forward to reach another day.
int32_t s_nClock = 1700000000;
int32_t TestClock()
{
	return s_nClock;
}

// The code under test works on globals, so this fixture sets them to a known state before a test
// and puts them back after it. The tests stand in for the server client: they write the result of
// a login into the globals and then call the game's handler themselves.
class GameAccounts : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// The mission tables are set up once and reused by later tests. Several tests index
		// pMissions directly, so the tables must be there before a test body runs.
		if (g_stats.aWorld[0].pMissions == nullptr)
			g_stats.Initialise();
		ResetStats();
		VlServer_ResetState();
		VlServer_SetBaseAddress("https://game.invalid");
		VlServer_SetTransport(&transport);
		ClearTable();
		SavedScoreFile_SetClock(TestClock);
		// The daily ping remembers its last day and account for the whole run: every test's users
		// are new, and every test runs on a day of its own.
		s_nNextUser += 100;
		// Users are 100 apart, the first being 5100, so a test can also use nUser + 1 without
		// meeting another test's account.
		nUser = s_nNextUser;
		// For user 5100 this is 51 % 180 = 51, so the clock stands 102 days after the base value.
		// Days go in steps of two, so a test that moves the clock one day on does not land on its
		// neighbour's day. The remainder keeps the offset at 358 days or less, which fits in 32
		// bits.
		s_nClock = 1700000000 + 2 * 24 * 60 * 60 * static_cast<int32_t>(nUser / 100 % 180);
	}

	void TearDown() override
	{
		// The transport is a member of the fixture and is destroyed after TearDown, so the client
		// has to let go of its pointer here.
		VlServer_SetTransport(nullptr);
		VlServer_ResetState();
		VlServer_nUserId = -1;
		VlServer_szUserShu[0] = '\0';
		VlServer_szDisplayName[0] = '\0';
		ClearTable();
		SavedScoreFile_SetClock(nullptr);
		ResetStats();
		// The saved values were read when the fixture object was built, before SetUp or the test
		// body could change them.
		g_game.nServerLoginState = nLoginChoiceBefore;
		g_game.bCloudEnabled = nCloudBefore;
		g_eGameType = eTypeBefore;
		g_eCurrentWorld = nWorldBefore;
		g_nNextTutorial = nNextTutorialBefore;
		g_bTutorialCompleteThisRun = bTutorialDoneBefore;
		g_bGoIntoTutorialWhenCameraSettles = false;
		g_bResumeTutorial = false;
		g_bUpdateDeckImages = false;
		s_bCheckingForGifts = false;
	}

	static void ResetStats()
	{
		g_stats.SetToDefaults();
		// A test elsewhere may stop with the record marked busy; this one reads and writes it.
		g_stats.nBusy = 0;
		// "stats.bin" is the name for progress that belongs to no account. Tests compare against
		// it to see whether an account change ran.
		std::strcpy(g_stats.szFileName, "stats.bin");
		g_stats.nRevision = 0;
		g_stats.bFetchCloudStarCredits = 0;
		g_stats.bFetchCloudSlowMotionTime = 0;
	}

	static void ClearTable()
	{
		for (UserAccountDetails& account : g_pAccountDetails)
			account = UserAccountDetails();
		g_nAccountCount = 0;
	}

	// Writes what a successful login leaves in the globals. It sends no request and does not run
	// the account change, so a test can prepare more state before calling
	// Game::OnServerAccountChange itself.
	static void LogIn(int64_t nId, int32_t eType = eVlServerLoginType_ServerAccount)
	{
		g_eVlServerLoginStatus = eVlServerLogin_LoggedIn;
		g_eVlServerLoginType = eType;
		VlServer_nUserId = nId;
		std::strcpy(VlServer_szUserShu, "0123456789abcdef");
		std::strcpy(VlServer_szDisplayName, "Rider");
	}

	bool Exists(const std::string& sName) const { return std::filesystem::exists(temp.sDocuments + "/" + sName); }

	// Counts the started requests whose address contains the script's name. The list is not
	// emptied between steps, so counts add up over a whole test.
	int CountStarted(const char* szScript) const
	{
		int n = 0;
		for (const FakeTransport::Started& started : transport.started)
			n += started.request.sUrl.find(szScript) != std::string::npos ? 1 : 0;
		return n;
	}

	// Progress made without an account: gold in the first mission, saved in all four files.
	void MakeProgressWithoutAccount()
	{
		g_stats.aWorld[0].pMissions[0].nRank = 6;
		// Two saves are needed to fill both revision files, _rev0 and _rev1. The plain file and
		// its _bck copy are then written by name.
		ASSERT_TRUE(g_stats.SaveToNextRevision());
		ASSERT_TRUE(g_stats.SaveToNextRevision());
		ASSERT_TRUE(g_stats.Save("stats.bin"));
		ASSERT_TRUE(g_stats.Save("stats.bin_bck"));
	}

	static std::string KeychainItem(const char* szService)
	{
		char szValue[300];
		std::memset(szValue, 0, sizeof(szValue));
		// A failed read gives a text that cannot equal a user id, so a comparison with an id fails
		// with a readable message. A check that an item is no longer this user's passes when the
		// item is gone.
		if (Keychain_GetKey("any", szService, szValue, sizeof(szValue)) != 1)
			return "<missing>";
		return szValue;
	}

	// Static because GoogleTest builds a new fixture object for each test; a plain member would
	// give every test the same user.
	static inline int64_t s_nNextUser = 5000;
	int64_t nUser = 0;
	TempFolders temp;
	FakeTransport transport;
	// These initialisers run at construction, which is what makes the values the ones from before
	// the test.
	const uint8_t nLoginChoiceBefore = g_game.nServerLoginState;
	const uint8_t nCloudBefore = g_game.bCloudEnabled;
	const GameType eTypeBefore = g_eGameType;
	const int32_t nWorldBefore = g_eCurrentWorld;
	const int32_t nNextTutorialBefore = g_nNextTutorial;
	const bool bTutorialDoneBefore = g_bTutorialCompleteThisRun;
};

TEST_F(GameAccounts, ProgressWithoutAnAccountMovesToTheFirstAccount)
{
	MakeProgressWithoutAccount();
	LogIn(nUser);
	Game::OnServerAccountChange();

	const std::string sName = "stats_" + std::to_string(nUser) + ".bin";
	EXPECT_STREQ(g_stats.szFileName, sName.c_str());
	// Either revision will do: the test requires that the progress was written under the account's
	// name, not which of the two files took it.
	EXPECT_TRUE(Exists(sName + "_rev0") || Exists(sName + "_rev1"));
	for (const char* szOld : {"stats.bin_rev0", "stats.bin_rev1", "stats.bin", "stats.bin_bck"})
		EXPECT_FALSE(Exists(szOld)) << szOld;
	EXPECT_EQ(g_stats.aWorld[0].pMissions[0].nRank, 6) << "the moved progress is the account's now";
}

// A save that cannot be written loses nothing: the files without an account stay.
TEST_F(GameAccounts, AMoveThatCannotBeWrittenKeepsTheProgressFiles)
{
	MakeProgressWithoutAccount();
	const std::string sName = "stats_" + std::to_string(nUser) + ".bin";
	// A folder standing where the save wants its temporary file makes the write fail. Both
	// revisions are blocked, so the move cannot succeed through the other one.
	for (const char* szRevision : {"_rev0", "_rev1"})
		ASSERT_TRUE(std::filesystem::create_directory(temp.sDocuments + "/" + sName + szRevision + ".tmp"));
	// The blocking folders must not count as a save of this account, or the change would take the
	// road of an account with progress of its own and the move would not be tried.
	ASSERT_FALSE(Stats::SaveFileExistsCheckAllRevisionsAndBackups(const_cast<char*>(sName.c_str())));
	LogIn(nUser);
	Game::OnServerAccountChange();
	for (const char* szOld : {"stats.bin_rev0", "stats.bin_rev1", "stats.bin", "stats.bin_bck"})
		EXPECT_TRUE(Exists(szOld)) << szOld;
}

// The login goes to the options before the progress goes under the account's name: with options
// that cannot be written, the next start would find no login and read only the files without an
// account, so they stay and nothing is written under a name no start would read.
TEST_F(GameAccounts, ProgressStaysWithoutAnAccountUntilTheLoginIsKept)
{
	MakeProgressWithoutAccount();
	// The same trick as for the progress files: a folder in the place of the temporary file makes
	// the options save fail.
	ASSERT_TRUE(std::filesystem::create_directory(temp.sDocuments + "/" + k_szOptionsFileName + ".tmp"));
	LogIn(nUser);
	Game::OnServerAccountChange();
	for (const char* szOld : {"stats.bin_rev0", "stats.bin_rev1", "stats.bin", "stats.bin_bck"})
		EXPECT_TRUE(Exists(szOld)) << szOld;
	const std::string sName = "stats_" + std::to_string(nUser) + ".bin";
	EXPECT_FALSE(Exists(sName + "_rev0") || Exists(sName + "_rev1"));
	EXPECT_EQ(KeychainItem("VLSU"), std::to_string(nUser)) << "the keychain has the login all the same";
}

TEST_F(GameAccounts, AnAccountWithProgressLoadsItsOwnAndLeavesTheOtherAlone)
{
	const std::string sName = "stats_" + std::to_string(nUser) + ".bin";
	// The account's own progress is planted by saving under its name, with rank 5 in mission 1.
	// The progress without an account has rank 6 in mission 0, so the ranks read at the end tell
	// which file was loaded: 5 and 0 mean the account's own, with nothing mixed in.
	std::strcpy(g_stats.szFileName, sName.c_str());
	g_stats.aWorld[0].pMissions[1].nRank = 5;
	ASSERT_TRUE(g_stats.SaveToNextRevision());
	// Clears the rank 5 from memory, so it can only come back from the account's file.
	ResetStats();
	MakeProgressWithoutAccount();

	LogIn(nUser);
	Game::OnServerAccountChange();
	EXPECT_STREQ(g_stats.szFileName, sName.c_str());
	EXPECT_EQ(g_stats.aWorld[0].pMissions[1].nRank, 5);
	EXPECT_EQ(g_stats.aWorld[0].pMissions[0].nRank, 0) << "the progress without an account is not merged in";
	EXPECT_TRUE(Exists("stats.bin"));
	EXPECT_TRUE(Exists("stats.bin_rev1"));
}

TEST_F(GameAccounts, ALoginRemembersTheAccountEverywhere)
{
	LogIn(nUser, eVlServerLoginType_Social);
	// As the first-login screen's new account: remembered until its login is kept.
	UserAccount_WriteNewUser();
	Game::OnServerAccountChange();
	EXPECT_NE(KeychainItem("VLNU"), std::to_string(nUser)) << "the kept login is no longer offered as a new account";
	EXPECT_EQ(g_game.nServerLoginState, 1);
	EXPECT_EQ(KeychainItem("VLSU"), std::to_string(nUser));
	EXPECT_EQ(KeychainItem("VLSS"), "0123456789abcdef");
	ASSERT_EQ(g_nAccountCount, 1);
	EXPECT_EQ(g_pAccountDetails[0].nUserId, nUser);
	// Zeroed so that the 1 checked below has to come from the options file and not from memory.
	g_game.nServerLoginState = 0;
	ASSERT_TRUE(OptionsFile_Read());
	EXPECT_EQ(g_game.nServerLoginState, 1) << "the options were saved";
	EXPECT_EQ(CountStarted("/getAllGifts.php"), 1);
	EXPECT_TRUE(s_bCheckingForGifts);
	EXPECT_TRUE(g_bUpdateDeckImages);
}

// One row: the login choice before the account change and the choice expected after it when nobody
// is logged in.
struct NotLoggedInCase
{
	uint8_t nChoiceBefore;
	uint8_t nChoiceAfter;
};

class GameAccountsNotLoggedIn : public GameAccounts, public ::testing::WithParamInterface<NotLoggedInCase> {};

TEST_P(GameAccountsNotLoggedIn, AChosenLoginBecomesSkipped)
{
	g_game.nServerLoginState = GetParam().nChoiceBefore;
	// A user id is present although the login failed. The id alone must neither store an account
	// nor send the daily ping.
	VlServer_nUserId = nUser;
	g_eVlServerLoginStatus = eVlServerLogin_Failed;
	Game::OnServerAccountChange();
	EXPECT_EQ(g_game.nServerLoginState, GetParam().nChoiceAfter);
	EXPECT_EQ(g_nAccountCount, 0) << "no account is stored without a login";
	EXPECT_EQ(CountStarted("/dau.php"), 0);
	// 99 is in no row of the table, so the read has to replace it. This shows that the options
	// were written even in the rows where the choice stays the same.
	g_game.nServerLoginState = 99;
	ASSERT_TRUE(OptionsFile_Read());
	EXPECT_EQ(g_game.nServerLoginState, GetParam().nChoiceAfter);
}

// Choices 1 and 2, which a social and a server-account login leave, both turn into 3; 0 and 3 stay
// as they are.
INSTANTIATE_TEST_SUITE_P(Choices, GameAccountsNotLoggedIn,
	::testing::Values(NotLoggedInCase{0, 0}, NotLoggedInCase{1, 3}, NotLoggedInCase{2, 3}, NotLoggedInCase{3, 3}));

TEST_F(GameAccounts, ThePreviousAccountsServerRecordsAreEmptied)
{
	// Each record gets a value other than its empty one, so the checks below fail for a record the
	// change leaves alone. Counts and times empty to 0, the player's rank and the requested user's
	// id to -1.
	g_challengeMailBox.nCount = 3;
	g_leaderboard.nTopCount = 4;
	g_leaderboard.nPlayerRank = 12;
	for (LeaderboardCacheSlot& slot : g_leaderboardCache.slots)
		slot.nTime = 1234;
	g_leaderboardUserData.assign(10, 1);
	g_newsBox.nCount = 2;
	g_vlServerGiftList.nCount = 1;
	g_requestedUserInfo.nUserId = 77;
	LogIn(nUser);
	Game::OnServerAccountChange();
	EXPECT_EQ(g_challengeMailBox.nCount, 0);
	EXPECT_EQ(g_leaderboard.nTopCount, 0);
	EXPECT_EQ(g_leaderboard.nPlayerRank, -1);
	for (const LeaderboardCacheSlot& slot : g_leaderboardCache.slots)
		EXPECT_EQ(slot.nTime, 0);
	EXPECT_TRUE(g_leaderboardUserData.empty());
	EXPECT_EQ(g_newsBox.nCount, 0);
	EXPECT_EQ(g_vlServerGiftList.nCount, 0);
	EXPECT_EQ(g_requestedUserInfo.nUserId, -1);
}

TEST_F(GameAccounts, TheDailyPingGoesOncePerDayAndAccount)
{
	LogIn(nUser);
	Game::OnServerAccountChange();
	Game::OnServerAccountChange();
	EXPECT_EQ(CountStarted("/dau.php"), 1) << "same day, same account";

	// Only the account differs from the call before; the clock stands still. The step after this
	// one does the reverse, so account and day are each shown to bring a new ping on their own.
	LogIn(nUser + 1);
	Game::OnServerAccountChange();
	EXPECT_EQ(CountStarted("/dau.php"), 2) << "another account";

	s_nClock += 24 * 60 * 60;
	Game::OnServerAccountChange();
	EXPECT_EQ(CountStarted("/dau.php"), 3) << "the next day";
}

TEST_F(GameAccounts, AMissionIsLeftForFreeSkate)
{
	g_eGameType = eGameTypeMission;
	LogIn(nUser);
	Game::OnServerAccountChange();
	EXPECT_EQ(g_eGameType, eGameTypeFreeSkate);
}

// One row: the park, the next tutorial and the ranks the account stands at, then the three flags
// expected after the change.
struct TutorialCase
{
	const char* szWhat;
	int32_t nWorld;
	int32_t nNextTutorial;
	int32_t anRanks[5];
	bool bGoInto;
	bool bResume;
	bool bComplete;
};

class GameAccountsTutorial : public GameAccounts, public ::testing::WithParamInterface<TutorialCase> {};

TEST_P(GameAccountsTutorial, PicksTheTutorialUpWhereTheAccountStands)
{
	const TutorialCase& c = GetParam();
	const std::string sName = "stats_" + std::to_string(nUser) + ".bin";
	// The ranks are saved under the account's name because the change loads the progress from
	// there; ranks set only in memory would not be the account's.
	std::strcpy(g_stats.szFileName, sName.c_str());
	for (int i = 0; i < 5; ++i)
		g_stats.aWorld[0].pMissions[i].nRank = c.anRanks[i];
	ASSERT_TRUE(g_stats.SaveToNextRevision());
	g_eCurrentWorld = c.nWorld;
	g_nNextTutorial = c.nNextTutorial;
	// The flags start at the opposite of what most rows expect: both tutorial flags true,
	// completion false. A false in the table therefore has to be cleared by the change, and a true
	// bComplete has to be set by it.
	g_bTutorialCompleteThisRun = false;
	g_bGoIntoTutorialWhenCameraSettles = true;
	g_bResumeTutorial = true;
	LogIn(nUser);
	Game::OnServerAccountChange();
	EXPECT_EQ(g_bGoIntoTutorialWhenCameraSettles, c.bGoInto);
	EXPECT_EQ(g_bResumeTutorial, c.bResume);
	EXPECT_EQ(g_bTutorialCompleteThisRun, c.bComplete);
}

// With no rank earned, next tutorial 0 goes into the tutorial, while next tutorial 2 resumes
// instead. Ranks of 4 to 6 in all five missions count as complete. The last row has the first
// row's ranks but park 1, and there no flag stays set.
INSTANTIATE_TEST_SUITE_P(Walks, GameAccountsTutorial,
	::testing::Values(TutorialCase{"FirstUnplayed", 0, 0, {0, 0, 0, 0, 0}, true, false, false},
		TutorialCase{"SkippedPastAreSettled", 0, 2, {0, 0, 0, 0, 0}, false, true, false},
		TutorialCase{"AllPassed", 0, 0, {4, 5, 6, 4, 4}, false, false, true},
		TutorialCase{"AnotherPark", 1, 0, {0, 0, 0, 0, 0}, false, false, false}),
	[](const ::testing::TestParamInfo<TutorialCase>& info) { return std::string(info.param.szWhat); });

TEST_F(GameAccounts, ALoginFailureWithAStoredIdGoesBackToThatAccount)
{
	g_pAccountDetails[0].nUserId = nUser;
	// The stored login type differs from the current one on purpose: the handler has to take the
	// type from the account table, and the choice follows it from 2 to 1.
	g_pAccountDetails[0].eLoginType = eVlServerLoginType_Social;
	g_nAccountCount = 1;
	VlServer_nUserId = nUser;
	g_eVlServerLoginType = eVlServerLoginType_ServerAccount;
	g_eVlServerLoginStatus = eVlServerLogin_Failed;
	g_game.nServerLoginState = 2;
	Game::OnServerLoginFail();
	EXPECT_EQ(g_eVlServerLoginType, eVlServerLoginType_Social);
	// The account change alone turns a choice of 2 into 3 when the login has failed, as the
	// Choices table shows. Ending on 1 means the choice for the stored account outlasts that
	// change.
	EXPECT_EQ(g_game.nServerLoginState, 1);
	EXPECT_EQ(std::string(g_stats.szFileName), "stats_" + std::to_string(nUser) + ".bin") << "the change ran";
	EXPECT_EQ(g_eVlServerLoginStatus, eVlServerLogin_Failed);
}

TEST_F(GameAccounts, ALoginFailureWithNoIdOnlyRewritesTheChoice)
{
	VlServer_nUserId = -1;
	g_eVlServerLoginStatus = eVlServerLogin_Failed;
	for (int32_t eType : {int32_t(eVlServerLoginType_Social), int32_t(eVlServerLoginType_ServerAccount)})
	{
		g_eVlServerLoginType = eType;
		// Reset in each round, so that the second login type cannot pass on what the first one
		// left.
		g_game.nServerLoginState = 0;
		Game::OnServerLoginFail();
		EXPECT_EQ(g_game.nServerLoginState, eType == eVlServerLoginType_Social ? 1 : 2);
		EXPECT_STREQ(g_stats.szFileName, "stats.bin") << "no change ran";
		EXPECT_EQ(CountStarted("/getAllGifts.php"), 0);
	}
}

TEST_F(GameAccounts, ALoginFailureFindsTheRememberedLogin)
{
	// The keychain keeps the id as decimal text under VLSU and the credential under VLSS. With the
	// current id at -1, the handler has to fetch both from there before it can go back to the
	// account.
	Keychain_SetKey("any", "VLSU", std::to_string(nUser).c_str());
	Keychain_SetKey("any", "VLSS", "remembered");
	VlServer_nUserId = -1;
	g_eVlServerLoginType = eVlServerLoginType_ServerAccount;
	g_eVlServerLoginStatus = eVlServerLogin_Failed;
	Game::OnServerLoginFail();
	EXPECT_EQ(VlServer_nUserId, nUser);
	EXPECT_STREQ(VlServer_szUserShu, "remembered");
	EXPECT_EQ(std::string(g_stats.szFileName), "stats_" + std::to_string(nUser) + ".bin");
	EXPECT_EQ(g_game.nServerLoginState, 2);
}

TEST_F(GameAccounts, TheCloudAnswerTurnsTheCloudOnAndSavesOnlyAChange)
{
	g_game.bCloudEnabled = 0;
	CloudLoginCallback(1);
	EXPECT_EQ(g_game.bCloudEnabled, 1);
	EXPECT_EQ(g_stats.bFetchCloudStarCredits, 1) << "no progress file yet";
	EXPECT_EQ(g_stats.bFetchCloudSlowMotionTime, 1);
	ASSERT_TRUE(Exists("options.bin"));

	// With the file removed, its absence after the second answer proves that the options were not
	// written again.
	std::filesystem::remove(temp.sDocuments + "/options.bin");
	// Now a progress file exists, and the two fetch marks are cleared below. An answer that still
	// asked for the cloud's values would set them again.
	ASSERT_TRUE(g_stats.SaveToNextRevision());
	g_stats.bFetchCloudStarCredits = 0;
	g_stats.bFetchCloudSlowMotionTime = 0;
	CloudLoginCallback(1);
	EXPECT_FALSE(Exists("options.bin")) << "the option did not change";
	EXPECT_EQ(g_stats.bFetchCloudStarCredits, 0) << "the progress file exists";
	EXPECT_EQ(g_stats.bFetchCloudSlowMotionTime, 0);

	g_game.bCloudEnabled = 0;
	CloudLoginCallback(2);
	EXPECT_EQ(g_game.bCloudEnabled, 0) << "only the answer to use the cloud is acted on";
}

// The whole road on the game's own server: a new account, then the next start logging into it.
class GameAccountsOnServer : public GameAccounts
{
protected:
	// The base SetUp installs the fake transport and its address, so both are replaced here. The
	// core is initialised before the server that works on it, and the counting transport gets its
	// inner server before the client can use it.
	void SetUp() override
	{
		GameAccounts::SetUp();
		VlServer_SetTransport(nullptr);
		ASSERT_TRUE(ServerTest::InitialiseTestCore(core));
		ASSERT_TRUE(server.InitialiseStepped(&core, 1));
		counting.pInner = &server;
		VlServer_SetBaseAddress("local://game");
		VlServer_SetTransport(&counting);
		// Only in this fixture does the client call the game's handlers itself; the tests above
		// call them directly.
		g_pfnServerAccountChangeCallback = Game::OnServerAccountChange;
		g_pfnServerLoginFailCallback = Game::OnServerLoginFail;
		g_game.nServerLoginState = 0;
	}

	void TearDown() override
	{
		// The callbacks go first, so nothing the base TearDown does to the client's state can
		// reach the game.
		g_pfnServerAccountChangeCallback = nullptr;
		g_pfnServerLoginFailCallback = nullptr;
		GameAccounts::TearDown();
	}

	// The in-process server, with the scripts the client started counted.
	struct CountingTransport : public HttpTransport
	{
		HttpRequestId Start(HttpRequest request) override
		{
			// The address has to be looked at before the request is moved on to the inner
			// transport.
			if (request.sUrl.find("/dau.php") != std::string::npos)
				nDau++;
			return pInner->Start(std::move(request));
		}
		void Cancel(HttpRequestId id) override { pInner->Cancel(id); }
		void Poll(HttpEventSink& sink) override { pInner->Poll(sink); }
		// Not owned: it points at the fixture's server, which is declared earlier and so outlives
		// this object.
		HttpTransport* pInner = nullptr;
		int nDau = 0;
	};

	// Runs the main queue until the login is no longer in progress, for 20 ticks at most. A login
	// that never ends makes the caller's next check fail instead of hanging the run; one that
	// failed at once needs no tick.
	static void AwaitLogin()
	{
		for (int i = 0; i < 20 && g_postStateDataArray[eVlServerPost_Login].eState == eVlServerPostState_InProgress; ++i)
			MainQueue_RunTick();
	}

	// Members are destroyed in reverse order: the counting transport goes before the server it
	// forwards to, and the server before the core it works on.
	ServerCore core;
	InProcessTransport server;
	CountingTransport counting;
};

TEST_F(GameAccountsOnServer, ANewAccountIsStoredAndTheNextStartLogsIntoIt)
{
	VlServer_LoginWithNewUser();
	AwaitLogin();
	ASSERT_EQ(g_eVlServerLoginStatus, eVlServerLogin_LoggedIn);
	const int64_t nNewUser = VlServer_nUserId;
	ASSERT_GT(nNewUser, 0);
	ASSERT_EQ(g_nAccountCount, 1);
	EXPECT_EQ(g_pAccountDetails[0].nUserId, nNewUser);
	EXPECT_EQ(KeychainItem("VLSU"), std::to_string(nNewUser));
	EXPECT_EQ(g_game.nServerLoginState, 2);
	EXPECT_EQ(counting.nDau, 1);
	MainQueue_RunTick();

	// A fresh start: nothing in memory, only the keychain and the options.
	ClearTable();
	VlServer_ResetState();
	// The id and credential are cleared by hand as well, so the login below can only use what the
	// keychain gives back.
	VlServer_nUserId = -1;
	VlServer_szUserShu[0] = '\0';
	g_game.nServerLoginState = 0;
	// The options come first because the start-up login takes the choice read from them, and the
	// account table has to be loaded before that login looks for its account.
	ASSERT_TRUE(OptionsFile_Read());
	UserAccount_LoadAll();
	ASSERT_EQ(g_nAccountCount, 1);
	UserAccount_StartUpLogin(g_game.nServerLoginState);
	// The login has only been started here; its answer arrives while AwaitLogin runs the queue.
	EXPECT_EQ(g_eVlServerLoginStatus, eVlServerLogin_LoggingIn);
	AwaitLogin();
	EXPECT_EQ(g_eVlServerLoginStatus, eVlServerLogin_LoggedIn);
	EXPECT_EQ(VlServer_nUserId, nNewUser);
}


// A server that refuses the stored login (it does not know the credential) tells the player so on
// screen; a server that does not answer at all is no refusal, and the game says nothing of it here.
TEST_F(GameAccountsOnServer, ARefusedLoginSaysSoOnScreen)
{
	g_pErrorMessageToShow = nullptr;
	VlServer_nUserId = 1;
	VlServer_CopyText(VlServer_szUserShu, "0123456789abcdef0123456789abcdef");
	VlServer_Login();
	AwaitLogin();
	EXPECT_EQ(g_eVlServerLoginStatus, eVlServerLogin_Failed);
	ASSERT_NE(g_pErrorMessageToShow, nullptr) << "the player was not told";
	EXPECT_NE(std::string(g_pErrorMessageToShow).find("refused this account's login"), std::string::npos);
	// The refusal's status is back at 0 once the message is up, so the same refusal is not shown a
	// second time.
	EXPECT_EQ(g_nVlServerLoginRefusedStatus, 0) << "told once";

	g_pErrorMessageToShow = nullptr;
	// Without a transport the request cannot start, so the login fails with no reply from a
	// server. The message pointer was cleared just before, so it would show a new message.
	VlServer_SetTransport(nullptr);
	VlServer_Login();
	AwaitLogin();
	EXPECT_EQ(g_eVlServerLoginStatus, eVlServerLogin_Failed);
	EXPECT_EQ(g_pErrorMessageToShow, nullptr) << "no answer is no refusal";
	VlServer_SetTransport(&counting);
}

// The first-login screen's remembered account at Continue: a server that refuses it (it does not
// know the credential) has it forgotten, so the next opening asks for a new one; a server that does
// not answer leaves it to be offered again.
TEST_F(GameAccountsOnServer, ARefusedFirstLoginAccountIsNotOfferedAgain)
{
	// Both rounds remember the same account again and differ only in whether a server answers.
	for (const bool bAnswered : {false, true})
	{
		VlServer_SetTransport(bAnswered ? &counting : nullptr);
		VlServer_nUserId = 1;
		VlServer_CopyText(VlServer_szUserShu, "0123456789abcdef0123456789abcdef");
		VlServer_CopyText(VlServer_szDisplayName, "Rider");
		UserAccount_WriteNewUser();
		VlServer_Login();
		AwaitLogin();
		EXPECT_EQ(g_eVlServerLoginStatus, eVlServerLogin_Failed);
		// Clears the current id, so the check below rests on the remembered account and not on the
		// login that just failed.
		VlServer_nUserId = -1;
		// Reading succeeds after the round without an answer, because the account is still
		// remembered, and fails after the refusal, which had it forgotten.
		EXPECT_EQ(UserAccount_ReadNewUser(), !bAnswered) << (bAnswered ? "refused" : "no answer");
	}
	VlServer_SetTransport(&counting);
}
}
