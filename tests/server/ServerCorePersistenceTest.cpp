/*
 * Checks that what one server core stores is there for the next, and that operator content given
 * as text lines lands in the store. The persistence test runs two cores in turn over one SQLite
 * file, so ids and credentials handed out by the first must work in the second. The seed tests run
 * once per store engine, on the fixture's core and its two users, and read the results back
 * through the store.
 */
#include "server/ServerCoreFixture.h"
#include "server/ServerTempDir.h"

#include <gtest/gtest.h>

namespace
{
using namespace ServerTest;

TEST(ServerCorePersistence, ANewCoreReadsWhatTheLastOneWrote)
{
	ServerTempDir temp;
	const std::string sStore = temp.Path() + "/zembra.sqlite";
	const std::string sReplay = ReplayBlobBytes(4, 0, 0, 0x44);
	std::string sCredentialA, sCredentialB;
	{
		ServerCore core;
		ASSERT_TRUE(InitialiseTestCore(core, {}, sStore));
		const std::string sA = PostTo(core, "addUser", "gameId=0").sBody;
		const std::string sB = PostTo(core, "addUser", "gameId=0").sBody;
		// The 32-character credential starts at offset 23 only while the id ahead of it has one
		// digit, as the first two ids of a new store do.
		sCredentialA = sA.substr(23, 32);
		sCredentialB = sB.substr(23, 32);
		ASSERT_EQ(PostTo(core, "postHighScore", HighScoreBody("1", sCredentialA, "LEADERBOARD_5", 3074, 0, 500, sReplay)).nStatus, 200);
		ASSERT_EQ(PostTo(core, "sendChallenge", ChallengeBody("1", sCredentialA, {{0, "2"}}, 4, sReplay)).nStatus, 200);
	}
	// The block above has destroyed the first core by now, so the file is all the two share.
	ServerCore core;
	ASSERT_TRUE(InitialiseTestCore(core, {}, sStore));
	core.SetTimeForTests(k_nNow + 10);
	EXPECT_EQ(PostTo(core, "login", "userId=1&userSuh=" + sCredentialA + "&gameId=0").nStatus, 200);
	const ServerResponse replay = PostTo(core, "getLeaderboardUserData", "leaderboard=LEADERBOARD_5&gameId=0&scoreId=1");
	EXPECT_EQ(replay.sBody, sReplay);
	const ServerResponse challenge = PostTo(core, "getChallenge", "userId=2&userSuh=" + sCredentialB + "&challengeId=1&gameId=0");
	EXPECT_EQ(challenge.sBody, sReplay);
}

class ServerSeed : public ServerCoreEngineFixture {};
INSTANTIATE_OVER_STORE_ENGINES(ServerSeed);

TEST_P(ServerSeed, AddsOperatorContentLineByLine)
{
	std::string sError, sAdded;
	ASSERT_TRUE(core.Seed("# operator content\n"
		"news|Park opens|2023-11-14|Come and skate\r\n"
		"gift|*|0|250\n"
		"gift|2|0|50\n"
		"asset|signage_texture|7|3|signage_3.jpg\n"
		"video|2|1500|-250|0|90000|Big gap|gap|abc123\n", &sError, &sAdded)) << sError;
	EXPECT_EQ(sAdded, "1 news item, 2 gifts, 1 asset, 1 video challenge");
	ServerStore& store = core.StoreForTests();
	ASSERT_EQ(store.ListNews(5, 0).size(), 1u);
	EXPECT_EQ(store.ListNews(5, 0)[0].sText, "Come and skate");
	// The gift to * reaches both users and the one to 2 only Bob, whom the fixture adds second:
	// one for Anna, two for Bob.
	EXPECT_EQ(store.ListGifts(nUserA, 5).size(), 1u);
	EXPECT_EQ(store.ListGifts(nUserB, 5).size(), 2u);
	StoreAsset asset;
	ASSERT_TRUE(store.GetAsset("signage_texture", &asset));
	EXPECT_EQ(asset.nVersion, 3);
	ASSERT_EQ(store.ListVideos(2, 5).size(), 1u);
	EXPECT_EQ(store.ListVideos(2, 5)[0].anThousandths[1], -250);

	const char* const aszBad[] = {"news|only title", "gift|*|0|0", "gift|x|0|5", "asset|signage_texture|-1|3|f.jpg",
		"video|2|a|0|0|0|t|g|v", "unknown|1"};
	for (const char* szBad : aszBad)
	{
		EXPECT_FALSE(core.Seed(std::string("news|Before|d|t\n") + szBad + "\n", &sError)) << szBad;
		EXPECT_EQ(sError, std::string("line 2 \"") + szBad + "\"");
	}
}

// A file that is not seed lines is named by its first refused line, shown short and without the
// bytes a terminal would act on.
TEST_P(ServerSeed, NamesARefusedLineShortAndPrintable)
{
	struct RefusedLine
	{
		std::string sLine;
		std::string sShown;
	};
	const RefusedLine aCases[] = {
		{std::string(1000000, 'A'), "line 3 \"" + std::string(120, 'A') + "...\""},
		{"\x1b]2;title\x07\x1b[2Jnews", "line 3 \"?]2;title??[2Jnews\""},
		{std::string("\x89PNG\0\x1a", 6), "line 3 \"?PNG??\""},
	};
	for (const RefusedLine& refused : aCases)
	{
		std::string sError, sAdded;
		EXPECT_FALSE(core.Seed("# a comment\nnews|Before|d|t\n" + refused.sLine + "\nnews|After|d|t\n", &sError, &sAdded));
		EXPECT_EQ(sError, refused.sShown);
		EXPECT_EQ(sAdded, "1 news item, 0 gifts, 0 assets, 0 video challenges") << "what came before the refused line";
	}
}
}
