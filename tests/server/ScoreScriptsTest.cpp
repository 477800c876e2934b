#include "server/ServerCoreFixture.h"

#include "support/ReplayBlobBytes.h"

#include <gtest/gtest.h>

#include <string>

using namespace ServerTest;

namespace
{
// A board no game names: its post, its question and its reading are refused with 400, and nothing
// of it is kept (no score, no replay held against the account, no post counted in its minute).
struct MadeUpBoard
{
	const char* szTable;
	int32_t nLevelId;
	int32_t nMode;
};

std::ostream& operator<<(std::ostream& out, const MadeUpBoard& board)
{
	return out << board.szTable << " level " << board.nLevelId << " mode " << board.nMode;
}

class ScoreScriptsMadeUpBoard : public ServerCoreFixture, public ::testing::WithParamInterface<MadeUpBoard> {};

TEST_P(ScoreScriptsMadeUpBoard, IsRefusedAndNothingIsKept)
{
	const MadeUpBoard& board = GetParam();
	const std::string sUser = std::to_string(nUserA);
	EXPECT_EQ(Post("postHighScore", HighScoreBody(sUser, k_sCredentialA, board.szTable, board.nLevelId, board.nMode, 500,
		ReplayBlobBytes(10))).nStatus, 400);
	const std::string sKey = "&leaderboard=" + std::string(board.szTable) + "&levelId=" + std::to_string(board.nLevelId) +
		"&mode=" + std::to_string(board.nMode);
	EXPECT_EQ(Post("canPostHighScore", "userId=" + sUser + "&userSuh=" + k_sCredentialA + sKey + "&score=500&gameId=0").nStatus, 400);
	EXPECT_EQ(Post("getLeaderboardData", "userId=" + sUser + "&userSuh=" + k_sCredentialA + sKey +
		"&topCount=10&friendCount=10&timeperiod=0&gameId=0").nStatus, 400);
	StoreAccount account;
	ASSERT_TRUE(core.StoreForTests().GetAccount(nUserA, &account));
	EXPECT_EQ(account.nHeldBytes, 0);
	EXPECT_EQ(core.StoreForTests().CountPostsSince(nUserA, 0, INT64_MAX / 2), 0);
}

INSTANTIATE_TEST_SUITE_P(Boards, ScoreScriptsMadeUpBoard, ::testing::Values(
	MadeUpBoard{"LEADERBOARD_9", 3 << 10 | 2, 0},
	MadeUpBoard{"MADE_UP", 3 << 10 | 2, 0},
	MadeUpBoard{"LEADERBOARD_5", 900000, 0},
	MadeUpBoard{"LEADERBOARD_5", 3 << 10 | 6, 0},
	MadeUpBoard{"LEADERBOARD_5", 25 << 10 | 2, 0},
	MadeUpBoard{"LEADERBOARD_5", -1, 0},
	MadeUpBoard{"LEADERBOARD_5", 3 << 10 | 2, 77},
	MadeUpBoard{"LEADERBOARD_5", 3 << 10 | 2, -1}));

// Every board the game has takes its posts: each park's first and last slot, in both modes and at
// its last mission's index.
TEST_F(ScoreScriptsMadeUpBoard, EveryParkOfTheGameTakesPosts)
{
	const std::string sUser = std::to_string(nUserA);
	const int anLastMission[] = {77, 18, 18, 18, 18, 18, 3, 3, 3, 3, 3, 18, 2, 3, 3, 5, 3, 3, 13, 3, 10, 3, 10, 3, 10};
	int nScore = 100;
	for (int nPark = 0; nPark < 25; ++nPark)
	{
		for (const int nSlot : {0, 5})
		{
			for (const int nMode : {0, 1, anLastMission[nPark]})
			{
				const int32_t nLevel = nPark << 10 | nSlot;
				core.SetTimeForTests(core.Now() + 60);   // each post in a minute of its own
				EXPECT_EQ(Post("postHighScore", HighScoreBody(sUser, k_sCredentialA, "LEADERBOARD_5", nLevel, nMode, ++nScore,
					ReplayBlobBytes(1))).nStatus, 200) << "park " << nPark << " slot " << nSlot << " mode " << nMode;
			}
		}
	}
}

// A challenge names the park it was skated in: one the game does not have is refused, and kept
// for nobody.
TEST_F(ScoreScriptsMadeUpBoard, ChallengesComeFromTheGamesParks)
{
	const std::string sUser = std::to_string(nUserA);
	for (const int32_t nPark : {25, -1, 900000})
		EXPECT_EQ(Post("sendChallenge", ChallengeBody(sUser, k_sCredentialA, {{0, std::to_string(nUserB)}}, nPark,
			ReplayBlobBytes(1))).nStatus, 400) << nPark;
	EXPECT_EQ(core.StoreForTests().CountChallengesSince(nUserA, 0, INT64_MAX / 2), 0);
	EXPECT_EQ(Post("sendChallenge", ChallengeBody(sUser, k_sCredentialA, {{0, std::to_string(nUserB)}}, 24,
		ReplayBlobBytes(1))).nStatus, 200);
}
}
