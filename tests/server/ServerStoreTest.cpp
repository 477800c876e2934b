#include "server/ServerStore.h"

#include "server/FaultyDiskVfs.h"
#include "server/ServerStoreVersions.h"
#include "server/ServerTempDir.h"
#include "server/StoreEngines.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace
{
// The test program's start-up, as the daemon's and the game's: SQLite's settings before anything
// opens it.
class SqliteSettingsAtStart : public ::testing::Environment
{
public:
	void SetUp() override { ASSERT_TRUE(ServerStore::ConfigureSqlite()); }
};
::testing::Environment* const g_pSqliteSettingsAtStart = ::testing::AddGlobalTestEnvironment(new SqliteSettingsAtStart);

struct Digest
{
	uint8_t a[32];
	explicit Digest(uint8_t nFill) { std::fill(a, a + 32, nFill); }
};

class ServerStoreTest : public ::testing::Test
{
protected:
	void SetUp() override { ASSERT_TRUE(store.Initialise(":memory:")); }

	StoreBoardKey Board(int64_t nFrom = 0, int64_t nTo = INT64_MAX)
	{
		StoreBoardKey key;
		key.sLeaderboard = "LEADERBOARD_5";
		key.nLevelId = 3074;
		key.nMode = 0;
		key.nFrom = nFrom;
		key.nTo = nTo;
		return key;
	}

	ServerStore store;
};

// The same operations on each engine: SQLite, and PostgreSQL where there is a cluster to test on.
class ServerStoreEngineTest : public ::testing::TestWithParam<StoreEngine>
{
protected:
	void SetUp() override
	{
		SKIP_WITHOUT_POSTGRES(GetParam());
		std::string sAddress;
		ASSERT_TRUE(site.Make(GetParam(), ":memory:", &sAddress));
		ASSERT_TRUE(store.Initialise(sAddress));
	}

	StoreBoardKey Board(int64_t nFrom = 0, int64_t nTo = INT64_MAX)
	{
		StoreBoardKey key;
		key.sLeaderboard = "LEADERBOARD_5";
		key.nLevelId = 3074;
		key.nMode = 0;
		key.nFrom = nFrom;
		key.nTo = nTo;
		return key;
	}

	TestStoreSite site;
	ServerStore store;
};

INSTANTIATE_TEST_SUITE_P(Engines, ServerStoreEngineTest, ::testing::Values(StoreEngine::Sqlite, StoreEngine::Postgres),
	StoreEngineName);

TEST_P(ServerStoreEngineTest, UsersGetIdsInOrderAndKeepTheirBytes)
{
	EXPECT_EQ(store.AddUser("Player", 10), 1);
	// Quotes, semicolons and Latin-1 bytes are data, never SQL.
	const std::string sOdd = std::string("x'); DROP TABLE users;--\x80\xE9", 26);
	EXPECT_EQ(store.AddUser(sOdd, 11), 2);
	std::string sName;
	ASSERT_TRUE(store.GetUserName(2, &sName));
	EXPECT_EQ(sName, sOdd);
	EXPECT_TRUE(store.SetUserName(1, "Anna"));
	ASSERT_TRUE(store.GetUserName(1, &sName));
	EXPECT_EQ(sName, "Anna");
	EXPECT_FALSE(store.GetUserName(3, &sName));
	EXPECT_FALSE(store.SetUserName(3, "Nobody"));
}

TEST_P(ServerStoreEngineTest, KeepsTheNewestTwentyCredentialsPerUser)
{
	const int64_t nUser = store.AddUser("Player", 0);
	const int64_t nOther = store.AddUser("Player", 0);
	for (int i = 0; i < 21; ++i)
		ASSERT_TRUE(store.AddCredential(nUser, Digest(static_cast<uint8_t>(i)).a, i));
	EXPECT_FALSE(store.CheckCredential(nUser, Digest(0).a));   // the oldest went
	EXPECT_TRUE(store.CheckCredential(nUser, Digest(1).a));
	EXPECT_TRUE(store.CheckCredential(nUser, Digest(20).a));
	EXPECT_FALSE(store.CheckCredential(nOther, Digest(20).a));
	EXPECT_FALSE(store.CheckCredential(nUser, Digest(99).a));
}

TEST_P(ServerStoreEngineTest, SocialUsersNumberFromTheirOwnRangeAndLinkOneToOne)
{
	const int64_t nA = store.AddSocialUser("anna", "Anna");
	const int64_t nB = store.AddSocialUser("bob", "Bob");
	EXPECT_EQ(nA, ServerStore::k_nFirstSocialId);
	EXPECT_EQ(nB, ServerStore::k_nFirstSocialId + 1);
	EXPECT_EQ(store.AddSocialUser("anna", "Again"), 0);   // one row per identity

	ASSERT_TRUE(store.AddSocialToken(nA, Digest(7).a, 0));
	StoreSocialUser social;
	ASSERT_TRUE(store.FindSocialUserByToken(Digest(7).a, &social));
	EXPECT_EQ(social.nId, nA);
	EXPECT_EQ(social.nLinkedUserId, 0);
	EXPECT_FALSE(store.FindSocialUserByToken(Digest(8).a, &social));

	const int64_t nUser = store.AddUser("Player", 0);
	ASSERT_TRUE(store.LinkSocialUser(nA, nUser));
	ASSERT_TRUE(store.LinkSocialUser(nB, nUser));   // moves the user's link from A to B
	ASSERT_TRUE(store.GetSocialUser(nA, &social));
	EXPECT_EQ(social.nLinkedUserId, 0);
	ASSERT_TRUE(store.FindSocialUserOfUser(nUser, &social));
	EXPECT_EQ(social.nId, nB);

	const std::vector<StoreSocialUser> others = store.ListOtherSocialUsers(nA, 100);
	ASSERT_EQ(others.size(), 1u);
	EXPECT_EQ(others[0].sName, "Bob");
}

TEST_P(ServerStoreEngineTest, AnIdentityIsFoundAndTakenWhateverTheCaseOfItsLetters)
{
	const int64_t nAlice = store.AddSocialUser("Alice.B", "Alice");
	ASSERT_NE(nAlice, 0);
	for (const char* szVariant : {"alice.b", "ALICE.B", "aLiCe.B"})
	{
		EXPECT_EQ(store.AddSocialUser(szVariant, "Impostor"), 0) << szVariant;
		StoreSocialUser found;
		ASSERT_EQ(store.FindSocialUserByIdentity(szVariant, &found), ServerStore::SocialMatch::Found) << szVariant;
		EXPECT_EQ(found.nId, nAlice);
		EXPECT_EQ(found.sIdentity, "Alice.B");
	}
	StoreSocialUser none;
	EXPECT_EQ(store.FindSocialUserByIdentity("alice.c", &none), ServerStore::SocialMatch::None);
	EXPECT_EQ(store.ListOtherSocialUsers(0, 100).size(), 1u);
}

// An unknown identity is looked for under any case at every login: never by reading every identity.
TEST_F(ServerStoreTest, AnIdentityIsFoundByAnIndexWhateverItsCase)
{
	const std::vector<std::string> plan = store.ExplainSocialLookup();
	ASSERT_EQ(plan.size(), 2u);
	for (const std::string& sLine : plan)
		EXPECT_EQ(sLine.rfind("SEARCH social_users USING ", 0), 0u) << sLine;
}

TEST_P(ServerStoreEngineTest, LeaderboardRanksEachUsersBestWithTiesToTheEarlierPost)
{
	const int64_t nA = store.AddUser("A", 0), nB = store.AddUser("B", 0), nC = store.AddUser("C", 0);
	store.AddScore(nA, Board(), 500, 100, "r1");
	const int64_t nBest = store.AddScore(nA, Board(), 700, 200, "r2");
	store.AddScore(nB, Board(), 600, 150, "r3");
	const int64_t nTie = store.AddScore(nC, Board(), 600, 120, "r4");   // same as B, earlier
	StoreBoardKey other = Board();
	other.nMode = 1;
	store.AddScore(nB, other, 9999, 100, "elsewhere");

	StoreLeaderboard board;
	ASSERT_TRUE(store.GetLeaderboard(Board(), nA, 10, {nA, nB, nC, 42}, 10, &board));
	EXPECT_EQ(board.nTotal, 3);
	EXPECT_EQ(board.own.nRank, 1);
	EXPECT_EQ(board.own.nScore, 700);
	EXPECT_EQ(board.own.nScoreId, nBest);
	ASSERT_EQ(board.top.size(), 3u);
	EXPECT_EQ(board.top[0].nUserId, nA);
	EXPECT_EQ(board.top[1].nUserId, nC);
	EXPECT_EQ(board.top[1].nScoreId, nTie);
	EXPECT_EQ(board.top[2].nUserId, nB);
	EXPECT_EQ(board.top[2].nRank, 3);
	// Friends leave the asking player out; unknown ids are skipped.
	ASSERT_EQ(board.friends.size(), 2u);
	EXPECT_EQ(board.friends[0].nUserId, nC);
	EXPECT_EQ(board.friends[0].nRank, 2);
	EXPECT_EQ(board.friends[1].nUserId, nB);
	EXPECT_EQ(board.friends[1].nRank, 3);

	ASSERT_TRUE(store.GetLeaderboard(Board(), nB, 1, {nA}, 0, &board));
	EXPECT_EQ(board.own.nRank, 3);
	EXPECT_EQ(board.top.size(), 1u);
	EXPECT_TRUE(board.friends.empty());

	// A period that holds only A's first post.
	ASSERT_TRUE(store.GetLeaderboard(Board(90, 110), nB, 10, {}, 10, &board));
	EXPECT_EQ(board.nTotal, 1);
	EXPECT_EQ(board.own.nRank, 0);
	ASSERT_EQ(board.top.size(), 1u);
	EXPECT_EQ(board.top[0].nScore, 500);

	std::string sReplay;
	ASSERT_TRUE(store.GetScoreReplay(nBest, &sReplay));
	EXPECT_EQ(sReplay, "r2");
	int32_t nScore = 0;
	int64_t nPosted = 0;
	ASSERT_TRUE(store.GetBestScore(nA, Board(0, 150), &nScore, &nPosted));
	EXPECT_EQ(nScore, 500);
	ASSERT_TRUE(store.GetLastPost(nA, Board(0, 1), &nPosted));
	EXPECT_EQ(nPosted, 200);
	EXPECT_FALSE(store.GetLastPost(nA, other, &nPosted));
}

TEST_F(ServerStoreTest, LeaderboardQueriesUseTheIndexes)
{
	const std::vector<std::string> plan = store.ExplainLeaderboard();
	ASSERT_FALSE(plan.empty());
	for (const std::string& sLine : plan)
	{
		EXPECT_FALSE(sLine.rfind("SCAN scores", 0) == 0) << sLine;
		EXPECT_FALSE(sLine.rfind("SCAN bests", 0) == 0) << sLine;
		EXPECT_FALSE(sLine.rfind("SCAN period_bests", 0) == 0) << sLine;
		EXPECT_FALSE(sLine.rfind("SCAN challenges", 0) == 0) << sLine;
	}
	// The period boards rank from their own index, never by sorting a period's rows.
	const std::vector<std::string> periodPlan = store.ExplainPeriodBoards();
	ASSERT_FALSE(periodPlan.empty());
	for (const std::string& sLine : periodPlan)
	{
		EXPECT_EQ(sLine.find("USE TEMP B-TREE"), std::string::npos) << sLine;
		EXPECT_TRUE(sLine.rfind("SCAN", 0) == std::string::npos || sLine == "SCAN CONSTANT ROW") << sLine;
	}
	EXPECT_NE(std::find_if(periodPlan.begin(), periodPlan.end(), [](const std::string& s) {
		return s.find("period_bests USING COVERING INDEX period_bests_rank") != std::string::npos; }), periodPlan.end());
}

// The work a few reads and writes take, as steps of SQLite's machine (no clock, so no machine's
// load changes it), does not grow with the rows the store holds: making an account among many,
// listing an identity's friends among many, and ranking a best among many that tie with it.
struct WorkCase
{
	const char* szName;
	// Adds rows to the store, numbered from nFirst, until it holds nUpTo; then the act measured.
	void (*pfnFill)(ServerStore& store, int nFirst, int nUpTo);
	void (*pfnAct)(ServerStore& store, int nRows);
};

StoreBoardKey WorkBoard()
{
	StoreBoardKey key;
	key.sLeaderboard = "LEADERBOARD_5";
	key.nLevelId = 3074;
	return key;
}

// Posts of one score, each by a player of its own and spread over sixty days, as a table on which
// most players reach the same score fills.
int64_t TiePosted(int nPost)
{
	return 1700000000 + (nPost * 7919LL) % (60 * 86400);
}

void FillTies(ServerStore& store, int nFirst, int nUpTo)
{
	ServerStore::Write write(store);
	for (int i = nFirst; i < nUpTo; ++i)
	{
		const int64_t nUser = store.AddUser("P", 0);
		ASSERT_GT(store.AddScore(nUser, WorkBoard(), 500, TiePosted(i), "r"), 0);
	}
	ASSERT_TRUE(write.Commit());
}

TEST_F(ServerStoreTest, WorkDoesNotGrowWithTheRowsHeld)
{
	const WorkCase k_aCases[] = {
		{"making an account",
			[](ServerStore& store, int nFirst, int nUpTo) {
				ServerStore::Write write(store);
				for (int i = nFirst; i < nUpTo; ++i)
					store.AddUser("P", 0);
				ASSERT_TRUE(write.Commit());
			},
			[](ServerStore& store, int) { EXPECT_GT(store.AddUser("New", 0), 0); }},
		{"listing the friends",
			[](ServerStore& store, int nFirst, int nUpTo) {
				ServerStore::Write write(store);
				for (int i = nFirst; i < nUpTo; ++i)
					store.AddSocialUser("id" + std::to_string(i), "Name " + std::to_string(i % 977));
				ASSERT_TRUE(write.Commit());
			},
			[](ServerStore& store, int) { EXPECT_EQ(store.ListOtherSocialUsers(ServerStore::k_nFirstSocialId, 100).size(), 100u); }},
		{"ranking among ties", FillTies,
			[](ServerStore& store, int nRows) {
				StoreRankedScore ranked;
				ASSERT_TRUE(store.GetRank(WorkBoard(), nRows, &ranked));
				EXPECT_GT(ranked.nRank, 1);
			}},
		{"ranking among the ties of a period", FillTies,
			[](ServerStore& store, int nRows) {
				StoreRankedScore ranked;
				ASSERT_TRUE(store.GetRank(ServerStore::PeriodKey(WorkBoard(), eStorePeriod_Month, TiePosted(nRows - 1)),
					nRows, &ranked));
			}},
	};
	setenv("TZ", "UTC", 1);
	tzset();
	for (const WorkCase& c : k_aCases)
	{
		ServerStore fresh;
		ASSERT_TRUE(fresh.Initialise(":memory:"));
		int64_t anSteps[2] = {};
		const int anRows[2] = {200, 6000};
		for (int i = 0; i < 2; ++i)
		{
			c.pfnFill(fresh, i == 0 ? 0 : anRows[0], anRows[i]);
			const int64_t nBefore = ServerStore::StepsOnThisThread();
			c.pfnAct(fresh, anRows[i]);
			anSteps[i] = ServerStore::StepsOnThisThread() - nBefore;
		}
		EXPECT_LT(anSteps[1], anSteps[0] * 3) << c.szName << ": " << anSteps[0] << " steps among " << anRows[0] << " rows, "
			<< anSteps[1] << " among " << anRows[1];
	}
}

// Making an account, listing the friends and finding the replays to reclaim read indexes, never a
// whole table nor a sort of one.
TEST_F(ServerStoreTest, AccountStatementsUseIndexes)
{
	const std::vector<std::string> plan = store.ExplainAccounts();
	ASSERT_FALSE(plan.empty());
	for (const std::string& sLine : plan)
	{
		EXPECT_EQ(sLine.find("TEMP B-TREE"), std::string::npos) << sLine;
		for (const char* szTable : {"users", "social_users", "scores", "challenges", "bests"})
			EXPECT_NE(sLine, std::string("SCAN ") + szTable) << sLine;
	}
}

// A user's last post on a table is found among that user's rows of it, not by walking the table's
// posts back in time until one of the user's turns up.
TEST_F(ServerStoreTest, ALastPostIsFoundAmongItsUsersRows)
{
	const std::vector<std::string> plan = store.ExplainLeaderboard();
	EXPECT_NE(std::find_if(plan.begin(), plan.end(), [](const std::string& s) {
		return s.find("scores USING COVERING INDEX scores_board_user_time (leaderboard=? AND level_id=? AND mode=? AND "
			"user_id=?)") != std::string::npos; }), plan.end());
	for (const std::string& sLine : plan)
		EXPECT_EQ(sLine.find("scores USING INDEX scores_board_time (leaderboard=? AND level_id=? AND mode=?)"),
			std::string::npos) << sLine;
}

// SQLite's settings can be made only before it starts: a call after that changes nothing, and says
// so, where settings made at static initialisation failed without a word when another part of the
// program started SQLite first.
TEST(ServerStoreSqlite, SettingsAreRefusedOnceSqliteHasStarted)
{
	ASSERT_EQ(sqlite3_initialize(), SQLITE_OK);
	EXPECT_FALSE(ServerStore::ConfigureSqlite());
}

// Many read connections allocate at once: SQLite's process-wide allocation count, one lock for
// every allocation of every connection, is off.
TEST_F(ServerStoreTest, SqliteKeepsNoProcessWideAllocationCount)
{
	const int64_t nUser = store.AddUser("A", 0);
	ASSERT_GT(store.AddScore(nUser, Board(), 500, 100, std::string(5000, 'r')), 0);
	StoreLeaderboard board;
	ASSERT_TRUE(store.GetLeaderboard(Board(), nUser, 10, {}, 0, &board));
	EXPECT_EQ(sqlite3_memory_used(), 0);
	EXPECT_EQ(sqlite3_memory_highwater(0), 0);
}

// A post drops its user's rows of earlier periods: found by that user, not by walking the earlier
// periods' rows of every user of the table, which grow with every player who ever posted.
TEST_F(ServerStoreTest, APostFindsItsUsersEarlierPeriodRowsByUser)
{
	const std::vector<std::string> plan = store.ExplainPeriodBoards();
	int nRanges = 0;
	for (const std::string& sLine : plan)
	{
		if (sLine.find("start<?") == std::string::npos)
			continue;
		++nRanges;
		EXPECT_NE(sLine.find("user_id=?"), std::string::npos) << sLine;
	}
	EXPECT_NE(std::find_if(plan.begin(), plan.end(), [](const std::string& s) {
		return s.find("period_bests USING INDEX period_bests_user") != std::string::npos; }), plan.end());
	EXPECT_LE(nRanges, 1);
}

// What a post reads of its user's bests needs no temporary table: building one (a union that drops
// duplicates) took a tenth of the writer's time on every post, while the other posts waited.
TEST_F(ServerStoreTest, APostsStatementsNeedNoTemporaryTable)
{
	for (const std::string& sLine : store.ExplainPeriodBoards())
		EXPECT_EQ(sLine.find("TEMP B-TREE"), std::string::npos) << sLine;
}

// A group commits its replies together; a reply whose write failed takes back its own rows only,
// and a group that does not commit keeps nothing of any reply.
TEST_P(ServerStoreEngineTest, AGroupKeepsItsCommittedRepliesAndDropsTheFailedOne)
{
	{
		ServerStore::Group group(store);
		EXPECT_EQ(store.AddUser("A", 0), 1);
		{
			ServerStore::Write failed(store);
			EXPECT_EQ(store.AddUser("B", 0), 2);
		}
		EXPECT_EQ(store.AddUser("C", 0), 2);
		EXPECT_FALSE(store.IsIdle());
		EXPECT_TRUE(group.Commit());
	}
	EXPECT_TRUE(store.IsIdle());
	std::string sName;
	ASSERT_TRUE(store.GetUserName(1, &sName));
	EXPECT_EQ(sName, "A");
	ASSERT_TRUE(store.GetUserName(2, &sName));
	EXPECT_EQ(sName, "C");
	EXPECT_FALSE(store.GetUserName(3, &sName));
	{
		ServerStore::Group group(store);
		EXPECT_EQ(store.AddUser("D", 0), 3);
	}
	EXPECT_TRUE(store.IsIdle());
	EXPECT_FALSE(store.GetUserName(3, &sName));
	EXPECT_EQ(store.AddUser("E", 0), 3);
}

TEST_P(ServerStoreEngineTest, ChallengeResultsCountReportsAndTurnPositiveOnAWin)
{
	const int64_t nA = store.AddUser("A", 0), nB = store.AddUser("B", 0), nC = store.AddUser("C", 0);
	const int64_t nChallenge = store.AddChallenge(nA, "Ten Second Challenge", "Try to beat this!", 3, 1000, "blob");
	const int64_t nRow = store.AddChallengeRecipient(nChallenge, nB);
	ASSERT_GT(nRow, 0);

	std::vector<StoreMail> mail = store.ListMail(nB, 30);
	ASSERT_EQ(mail.size(), 1u);
	EXPECT_EQ(mail[0].nDirection, 0);
	EXPECT_EQ(mail[0].nOtherUserId, nA);
	EXPECT_EQ(mail[0].sOtherName, "A");
	EXPECT_EQ(mail[0].nRecipientId, nRow);
	EXPECT_EQ(mail[0].nResult, 0);
	EXPECT_EQ(mail[0].nPark, 3);
	mail = store.ListMail(nA, 30);
	ASSERT_EQ(mail.size(), 1u);
	EXPECT_EQ(mail[0].nDirection, 1);
	EXPECT_EQ(mail[0].nOtherUserId, nB);

	const struct { bool bWon; int32_t nExpected; } reports[] = {{false, -1}, {false, -2}, {true, 3}, {false, 4}};
	for (const auto& report : reports)
	{
		int32_t nResult = 0;
		ASSERT_TRUE(store.ReportChallengeResult(nChallenge, nB, report.bWon, &nResult));
		EXPECT_EQ(nResult, report.nExpected);
	}
	EXPECT_EQ(store.ListMail(nA, 30)[0].nResult, 4);
	int32_t nResult = 0;
	EXPECT_FALSE(store.ReportChallengeResult(nChallenge, nC, true, &nResult));

	std::string sReplay;
	EXPECT_TRUE(store.GetChallengeReplay(nChallenge, nA, &sReplay));
	EXPECT_TRUE(store.GetChallengeReplay(nChallenge, nB, &sReplay));
	EXPECT_EQ(sReplay, "blob");
	EXPECT_FALSE(store.GetChallengeReplay(nChallenge, nC, &sReplay));
}

TEST_P(ServerStoreEngineTest, MailIsNewestFirstAndLimited)
{
	const int64_t nA = store.AddUser("A", 0), nB = store.AddUser("B", 0);
	for (int i = 0; i < 4; ++i)
		store.AddChallengeRecipient(store.AddChallenge(nA, "t", "m", i, 100 + i, "x"), nB);
	const std::vector<StoreMail> mail = store.ListMail(nB, 3);
	ASSERT_EQ(mail.size(), 3u);
	EXPECT_EQ(mail[0].nPark, 3);
	EXPECT_EQ(mail[2].nPark, 1);
}

TEST_P(ServerStoreEngineTest, GiftsStayListedUntilAcknowledgedByThatUser)
{
	const int64_t nA = store.AddUser("A", 0), nB = store.AddUser("B", 0);
	const int64_t nGlobal = store.AddGift(0, 0, 100, 0);
	const int64_t nForB = store.AddGift(nB, 0, 50, 0);
	ASSERT_EQ(store.ListGifts(nA, 5).size(), 1u);
	EXPECT_TRUE(store.ListGifts(nA, 5)[0].bGlobal);
	EXPECT_FALSE(store.AcknowledgeGift(nForB, nA));   // not A's gift
	EXPECT_TRUE(store.AcknowledgeGift(nGlobal, nA));
	EXPECT_TRUE(store.ListGifts(nA, 5).empty());
	const std::vector<StoreGift> giftsB = store.ListGifts(nB, 5);
	ASSERT_EQ(giftsB.size(), 2u);
	EXPECT_EQ(giftsB[0].nId, nGlobal);
	EXPECT_EQ(giftsB[1].nAmount, 50);
	EXPECT_FALSE(giftsB[1].bGlobal);

	std::string sNonce;
	EXPECT_FALSE(store.GetGiftNonce(nA, &sNonce));
	ASSERT_TRUE(store.SetGiftNonce(nA, "0123456789abcdef"));
	ASSERT_TRUE(store.SetGiftNonce(nA, "fedcba9876543210"));
	ASSERT_TRUE(store.GetGiftNonce(nA, &sNonce));
	EXPECT_EQ(sNonce, "fedcba9876543210");
}

TEST_P(ServerStoreEngineTest, NewsIsNewestFirstBelowTheSkipId)
{
	for (int i = 1; i <= 7; ++i)
		store.AddNews("title " + std::to_string(i), "date", "text");
	const struct { int64_t nSkip; std::vector<int64_t> ids; } cases[] = {
		{0, {7, 6, 5, 4, 3}}, {3, {2, 1}}, {1, {}}};
	for (const auto& c : cases)
	{
		std::vector<int64_t> ids;
		for (const StoreNews& news : store.ListNews(5, c.nSkip))
			ids.push_back(news.nId);
		EXPECT_EQ(ids, c.ids) << "skip " << c.nSkip;
	}
}

TEST_P(ServerStoreEngineTest, AssetsAndVideosRoundTrip)
{
	StoreAsset asset;
	EXPECT_FALSE(store.GetAsset("signage_texture", &asset));
	ASSERT_TRUE(store.SetAsset({1, "signage_texture", 3, "signage_3.jpg"}));
	ASSERT_TRUE(store.SetAsset({1, "signage_texture", 4, "signage_4.jpg"}));
	ASSERT_TRUE(store.GetAsset("signage_texture", &asset));
	EXPECT_EQ(asset.nVersion, 4);
	EXPECT_EQ(asset.sFile, "signage_4.jpg");

	StoreVideo video;
	video.nLevel = 2;
	video.anThousandths[0] = 12345;
	video.anThousandths[3] = -90000;
	video.sVideoId = "abc";
	for (int i = 0; i < 6; ++i)
		store.AddVideo(video);
	EXPECT_EQ(store.ListVideos(2, 5).size(), 5u);
	EXPECT_EQ(store.ListVideos(2, 5)[0].anThousandths[3], -90000);
	EXPECT_TRUE(store.ListVideos(3, 5).empty());
}

// Each reply of a group is a savepoint, whose journal of the pages it changed grows with its replay:
// kept in memory, not in a file made, written and deleted on every group while other posts wait.
TEST(ServerStoreFile, AGroupOfPostsMakesNoScratchFile)
{
	ServerTempDir temp;
	FaultyDiskVfs vfs;
	ASSERT_TRUE(vfs.IsInstalled());
	ServerStore store;
	ASSERT_TRUE(store.Initialise(temp.Path() + "/zembra.sqlite"));
	StoreBoardKey key;
	key.sLeaderboard = "LEADERBOARD_5";
	key.nLevelId = 3074;
	std::vector<int64_t> users;
	for (int i = 0; i < 4; ++i)
		users.push_back(store.AddUser("Player", 10));
	for (int nGroup = 0; nGroup < 3; ++nGroup)
	{
		ServerStore::Group group(store);
		for (size_t i = 0; i < users.size(); ++i)
		{
			const std::string sReplay(20000, static_cast<char>('a' + nGroup * 4 + static_cast<int>(i)));
			EXPECT_GT(store.AddScore(users[i], key, 100 * nGroup + static_cast<int32_t>(i), 1000 + nGroup, sReplay), 0);
		}
		EXPECT_TRUE(group.Commit());
	}
	EXPECT_EQ(FaultyDiskVfs::ScratchFilesOpened(), 0);
	StoreLeaderboard board;
	ASSERT_TRUE(store.GetLeaderboard(key, users[3], 10, {}, 0, &board));
	EXPECT_EQ(board.nTotal, 4);
	EXPECT_EQ(board.own.nScore, 203);
}

// The size the store-size limit reads: inside a group, the one its first reply found (asked before
// every new row, it is worked out once a group); after the group's commit, the grown one.
TEST(ServerStoreFile, AGroupReadsTheStoreSizeOnce)
{
	ServerTempDir temp;
	ServerStore store;
	ASSERT_TRUE(store.Initialise(temp.Path() + "/zembra.sqlite"));
	const int64_t nUser = store.AddUser("Player", 10);
	StoreBoardKey key;
	key.sLeaderboard = "LEADERBOARD_5";
	const int64_t nBefore = store.SizeBytes();
	ASSERT_GT(nBefore, 0);
	{
		ServerStore::Group group(store);
		EXPECT_EQ(store.SizeBytes(), nBefore);
		ASSERT_GT(store.AddScore(nUser, key, 10, 20, std::string(200000, 'r')), 0);
		EXPECT_EQ(store.SizeBytes(), nBefore);
		EXPECT_TRUE(group.Commit());
	}
	EXPECT_GE(store.SizeBytes(), nBefore + 200000);
	{
		ServerStore::Group group(store);
		EXPECT_GE(store.SizeBytes(), nBefore + 200000);
	}
}

// A store of before may hold identities that differ only in case: each keeps logging in by its own
// spelling, and a third spelling of them is neither.
TEST(ServerStoreFile, IdentitiesKeptApartByCaseBeforeStayApart)
{
	ServerTempDir folder;
	const std::string sPath = folder.Path() + "/zembra.sqlite";
	{
		ServerStore store;
		ASSERT_TRUE(store.Initialise(sPath));
	}
	ASSERT_EQ(ServerTest::TakeStoreBackTo(sPath, 3, ServerStore::k_nSchemaVersion), "");
	sqlite3* pDb = nullptr;
	ASSERT_EQ(sqlite3_open(sPath.c_str(), &pDb), SQLITE_OK);
	const std::string sBefore = "INSERT INTO social_users(id, identity, name) VALUES(100000001, CAST('Bob' AS BLOB), 'Upper'),"
		" (100000002, CAST('bob' AS BLOB), 'Lower');";
	ASSERT_EQ(sqlite3_exec(pDb, sBefore.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(pDb);
	sqlite3_close(pDb);

	ServerStore store;
	ASSERT_TRUE(store.Initialise(sPath));
	StoreSocialUser found;
	ASSERT_EQ(store.FindSocialUserByIdentity("Bob", &found), ServerStore::SocialMatch::Found);
	EXPECT_EQ(found.sName, "Upper");
	ASSERT_EQ(store.FindSocialUserByIdentity("bob", &found), ServerStore::SocialMatch::Found);
	EXPECT_EQ(found.sName, "Lower");
	EXPECT_EQ(store.FindSocialUserByIdentity("BOB", &found), ServerStore::SocialMatch::Ambiguous);
	EXPECT_EQ(store.AddSocialUser("BOB", "Third"), 0);
	EXPECT_EQ(store.ListOtherSocialUsers(0, 100).size(), 2u);
}

TEST(ServerStoreFile, KeepsItsRowsAndRefusesNewerFiles)
{
	ServerTempDir folder;
	const std::string sPath = folder.Path() + "/zembra.sqlite";
	{
		ServerStore store;
		ASSERT_TRUE(store.Initialise(sPath));
		ASSERT_EQ(store.AddUser("Kept", 0), 1);
		struct stat info;
		ASSERT_EQ(stat(sPath.c_str(), &info), 0);
		EXPECT_EQ(info.st_mode & 0777, 0600u);
	}
	{
		ServerStore store;
		ASSERT_TRUE(store.Initialise(sPath));
		std::string sName;
		ASSERT_TRUE(store.GetUserName(1, &sName));
		EXPECT_EQ(sName, "Kept");
	}
	sqlite3* pDb = nullptr;
	ASSERT_EQ(sqlite3_open(sPath.c_str(), &pDb), SQLITE_OK);
	// The largest id the game can hold is taken: no further user can be made.
	EXPECT_EQ(sqlite3_exec(pDb, "INSERT INTO users(id, name, created) VALUES(2147483647, 'Last', 0);", nullptr, nullptr, nullptr), SQLITE_OK);
	{
		ServerStore store;
		ASSERT_TRUE(store.Initialise(sPath));
		EXPECT_EQ(store.AddUser("Too many", 0), 0);
	}
	const std::string sNewer = "PRAGMA user_version=" + std::to_string(ServerStore::k_nSchemaVersion + 1) + ";";
	EXPECT_EQ(sqlite3_exec(pDb, sNewer.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
	sqlite3_close(pDb);
	ServerStore store;
	EXPECT_FALSE(store.Initialise(sPath));
}
}

namespace
{
// A full store takes back the replays of long-unseen accounts that no board shows, in the order
// they were last seen, however many accounts with places come first; and leading a table nobody
// else posts on is no place on a board.
TEST_P(ServerStoreEngineTest, TheReclaimLooksPastEveryPlacedAccountAndOverLoneTables)
{
	const std::string sReplay(4096, 'r');
	auto table = [](const std::string& sName) {
		StoreBoardKey key;
		key.sLeaderboard = sName;
		key.nLevelId = 3074;
		return key;
	};
	// 2,010 accounts, each in the first ten of one of 201 tables of ten posters, unseen since 100.
	const int k_nTables = 201;
	{
		ServerStore::Group group(store);
		for (int nTable = 0; nTable < k_nTables; ++nTable)
		{
			for (int nPoster = 0; nPoster < 10; ++nPoster)
			{
				const int64_t nUser = store.AddUser("P", 100);
				ASSERT_GT(store.AddScore(nUser, table("T" + std::to_string(nTable)), 1000 - nPoster, 100, sReplay), 0);
			}
		}
		ASSERT_TRUE(group.Commit());
	}
	// Seen last of all: one eleventh on a table, and one alone on a table of its own.
	const int64_t nEleventh = store.AddUser("Eleventh", 100);
	ASSERT_GT(store.AddScore(nEleventh, table("T0"), 1, 100, sReplay), 0);
	const int64_t nAlone = store.AddUser("Alone", 100);
	ASSERT_GT(store.AddScore(nAlone, table("MADE_UP"), 5, 100, sReplay), 0);

	StoreReclaimed reclaimed;
	ASSERT_TRUE(store.Reclaim(1000, 10, 0, 2000, &reclaimed));
	EXPECT_EQ(reclaimed.nAccounts, 2);
	EXPECT_EQ(reclaimed.nBytes, 2 * static_cast<int64_t>(sReplay.size()));
	struct Held
	{
		int64_t nUser;
		int64_t nBytes;
	};
	for (const Held& held : {Held{1, 4096}, Held{2010, 4096}, Held{nEleventh, 0}, Held{nAlone, 0}})
	{
		StoreAccount account;
		ASSERT_TRUE(store.GetAccount(held.nUser, &account));
		EXPECT_EQ(account.nHeldBytes, held.nBytes) << "account " << held.nUser;
	}
}
}

namespace
{
// Five players share a score, posted at times that fall in different stretches of the tie counts
// (the same second, the same 256 seconds, far apart), each best counted once as it joins, with one
// leaving it for a better score: ranks go to the earlier post, then the earlier row, on every board.
TEST_P(ServerStoreEngineTest, ManyPlayersSharingAScoreRankByTheirPostsTimes)
{
	struct TiedPost
	{
		int nUser;
		int32_t nScore;
		int64_t nPosted;
	};
	setenv("TZ", "UTC", 1);
	tzset();
	const int64_t k_nDay = 1700006400;   // a day's start in UTC
	const TiedPost k_aPosts[] = {
		{1, 500, k_nDay + 70000}, {2, 500, k_nDay + 100}, {3, 500, k_nDay + 100}, {4, 500, k_nDay + 300},
		{5, 500, k_nDay + 40000}, {6, 900, k_nDay + 50}, {4, 700, k_nDay + 80000},
	};
	for (int i = 1; i <= 6; ++i)
		ASSERT_EQ(store.AddUser("P" + std::to_string(i), 0), i);
	for (const TiedPost& post : k_aPosts)
		ASSERT_GT(store.AddScore(post.nUser, Board(), post.nScore, post.nPosted, "r"), 0);
	struct ExpectedRank
	{
		int nUser;
		int nRank;
	};
	const ExpectedRank k_aRanks[] = {{6, 1}, {4, 2}, {2, 3}, {3, 4}, {5, 5}, {1, 6}};
	for (StorePeriod ePeriod : {eStorePeriod_AllTime, eStorePeriod_Month, eStorePeriod_Week, eStorePeriod_Day})
	{
		const StoreBoardKey key = ServerStore::PeriodKey(Board(), ePeriod, k_nDay + 80000);
		for (const ExpectedRank& expected : k_aRanks)
		{
			StoreRankedScore ranked;
			ASSERT_TRUE(store.GetRank(key, expected.nUser, &ranked)) << ePeriod;
			EXPECT_EQ(ranked.nRank, expected.nRank) << "period " << ePeriod << ", user " << expected.nUser;
		}
	}
}
}

namespace
{
// A table keeps the replays of its first places and each player's own best of all time, no more:
// a period's best that is neither (a player's lesser score of the day, behind ten others) keeps its
// score on the board but not its replay.
TEST_P(ServerStoreEngineTest, ATableKeepsTheReplaysOfItsFirstPlacesAndEachPlayersOwnBest)
{
	setenv("TZ", "UTC", 1);
	tzset();
	const int64_t k_nDay = 1700006400;   // a day's start in UTC
	struct KeptCase
	{
		int nAhead;        // players ahead of the day's post on the day's board
		bool bOwnBest;     // the day's post is its player's best of all time
		bool bKept;
	};
	const KeptCase k_aCases[] = {
		{0, false, true}, {9, false, true}, {10, false, false}, {12, false, false}, {12, true, true},
	};
	int nUser = 0;
	int nCase = 0;
	for (const KeptCase& c : k_aCases)
	{
		StoreBoardKey key = Board();
		key.nLevelId = 100 + nCase++;
		for (int i = 0; i < c.nAhead; ++i)
			ASSERT_GT(store.AddScore(store.AddUser("Ahead", 0), key, 1000 + i, k_nDay + 10, "ahead"), 0);
		const int64_t nPlayer = store.AddUser("Player", 0);
		++nUser;
		// A best of all time from a month before, better than the day's post unless it is the best.
		ASSERT_GT(store.AddScore(nPlayer, key, c.bOwnBest ? 10 : 5000, k_nDay - 40 * 86400, "old best"), 0);
		const int64_t nScoreId = store.AddScore(nPlayer, key, 500, k_nDay + 100, "day best");
		ASSERT_GT(nScoreId, 0);
		std::string sReplay;
		ASSERT_TRUE(store.GetScoreReplay(nScoreId, &sReplay));
		EXPECT_EQ(sReplay, c.bKept ? "day best" : "") << c.nAhead << " ahead, own best " << c.bOwnBest;
		// The score is on the day's board either way.
		StoreRankedScore ranked;
		ASSERT_TRUE(store.GetRank(ServerStore::PeriodKey(key, eStorePeriod_Day, k_nDay + 100), nPlayer, &ranked));
		EXPECT_EQ(ranked.nRank, c.nAhead + 1);
		int64_t nChange = 0;
		ASSERT_TRUE(store.HeldChangeOfPost(nPlayer, key, 600, k_nDay + 200, 1000, &nChange));
		EXPECT_EQ(nChange, (c.bKept ? -8 : 0) + (c.bKept || c.nAhead < 10 ? 1000 : 0))
			<< "a better day's post: " << c.nAhead << " ahead, own best " << c.bOwnBest;
	}
}
}

namespace
{
// The operations no other test of both stores reaches, each once on either engine: what a write
// keeps, a read gives back.
TEST_P(ServerStoreEngineTest, EveryOtherOperationKeepsAndReadsBackAlike)
{
	const int64_t nA = store.AddUser("A", 100), nB = store.AddUser("B", 100);
	ASSERT_GT(nB, nA);
	EXPECT_TRUE(store.SetUserName(nA, "Renamed"));
	std::string sName;
	ASSERT_TRUE(store.GetUserName(nA, &sName));
	EXPECT_EQ(sName, "Renamed");
	EXPECT_TRUE(store.NoteSeen(nA, 500));
	EXPECT_TRUE(store.NoteSeen(nA, 400)) << "an earlier note changes nothing and is no failure";
	StoreAccount account;
	ASSERT_TRUE(store.GetAccount(nA, &account));
	EXPECT_EQ(account.nCreated, 100);
	EXPECT_EQ(account.nSeen, 500);

	// Posts, their counts and the last of them.
	const std::string sReplay(300, 'r');
	ASSERT_GT(store.AddScore(nA, Board(), 10, 1000, sReplay), 0);
	ASSERT_GT(store.AddScore(nA, Board(), 30, 1100, sReplay), 0);
	ASSERT_GT(store.AddScore(nA, Board(), 20, 1200, sReplay), 0);
	EXPECT_EQ(store.CountPostsSince(nA, 1000, 1100), 2);
	EXPECT_EQ(store.CountPostsSince(nB, 0), 0);
	int32_t nBest = 0;
	int64_t nPosted = 0;
	ASSERT_TRUE(store.GetBestScore(nA, Board(), &nBest, &nPosted));
	EXPECT_EQ(nBest, 30);
	EXPECT_EQ(nPosted, 1100);
	ASSERT_TRUE(store.GetLastPost(nA, Board(), &nPosted));
	EXPECT_EQ(nPosted, 1200);
	EXPECT_FALSE(store.GetLastPost(nB, Board(), &nPosted));
	ASSERT_TRUE(store.GetAccount(nA, &account));
	EXPECT_EQ(account.nHeldBytes, static_cast<int64_t>(sReplay.size())) << "only the best's replay is held";

	// A challenge's replay, for its sender and recipient only.
	const int64_t nChallenge = store.AddChallenge(nA, "T", "M", 3, 1300, "challenge replay");
	ASSERT_GT(nChallenge, 0);
	ASSERT_GT(store.AddChallengeRecipient(nChallenge, nB), 0);
	EXPECT_EQ(store.CountChallengesSince(nA, 1300), 1);
	std::string sGot;
	ASSERT_TRUE(store.GetChallengeReplay(nChallenge, nB, &sGot));
	EXPECT_EQ(sGot, "challenge replay");
	const int64_t nC = store.AddUser("C", 100);
	EXPECT_FALSE(store.GetChallengeReplay(nChallenge, nC, &sGot));

	// Identities: tokens, secrets and the friend list.
	const int64_t nSocialA = store.AddSocialUser("anna", "Anna"), nSocialB = store.AddSocialUser("bob", "Bob");
	ASSERT_GT(nSocialB, nSocialA);
	const uint8_t aToken[32] = {1, 2, 3};
	uint8_t aSecret[32] = {9, 9};
	ASSERT_TRUE(store.AddSocialToken(nSocialA, aToken, 10));
	StoreSocialUser found;
	ASSERT_TRUE(store.FindSocialUserByToken(aToken, &found));
	EXPECT_EQ(found.nId, nSocialA);
	EXPECT_EQ(store.CheckSocialSecret(nSocialA, aSecret), 0) << "none yet";
	ASSERT_TRUE(store.SetSocialSecret(nSocialA, aSecret));
	EXPECT_EQ(store.CheckSocialSecret(nSocialA, aSecret), 1);
	aSecret[0] = 8;
	EXPECT_EQ(store.CheckSocialSecret(nSocialA, aSecret), -1);
	ASSERT_TRUE(store.LinkSocialUser(nSocialB, nB));
	ASSERT_TRUE(store.FindSocialUserOfUser(nB, &found));
	EXPECT_EQ(found.nId, nSocialB);
	const std::vector<StoreSocialUser> others = store.ListOtherSocialUsers(nSocialA, 10);
	ASSERT_EQ(others.size(), 1u);
	EXPECT_EQ(others[0].sName, "Bob");
	EXPECT_EQ(others[0].nLinkedUserId, nB);

	// What the game reports, and the accounts an address made.
	EXPECT_TRUE(store.AddSession(nA, 3, 600, "2023-11-14", 1400));
	EXPECT_TRUE(store.AddDailyActivity(nA, 1, 1400));
	EXPECT_TRUE(store.AddVideoView(nA, "video-1", 1400));
	EXPECT_TRUE(store.NoteAccountMadeFrom("203.0.113.7", 1500, 0));
	EXPECT_TRUE(store.NoteAccountMadeFrom("203.0.113.7", 1510, 0));
	EXPECT_TRUE(store.NoteAccountMadeFrom("203.0.113.8", 1510, 0));
	EXPECT_EQ(store.CountAccountsMadeFrom("203.0.113.7", 1499, 1510), 2);
	EXPECT_EQ(store.CountAccountsMadeFrom("203.0.113.7", 1500, 1510), 1);
	EXPECT_TRUE(store.NoteAccountMadeFrom("203.0.113.9", 1600, 1505)) << "forgets what was made before 1505";
	EXPECT_EQ(store.CountAccountsMadeFrom("203.0.113.7", 0, 2000), 1);
	EXPECT_GT(store.SizeBytes(), 0);
	EXPECT_TRUE(store.IsIdle());
}
}
