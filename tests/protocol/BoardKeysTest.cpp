#include <gtest/gtest.h>

#include "protocol/BoardKeys.h"

#include <string>

namespace
{
struct BoardKeyCase
{
	const char* szTable;
	int64_t nLevelId;
	int64_t nMode;
	bool bGame;   // a board the game has
};

std::ostream& operator<<(std::ostream& out, const BoardKeyCase& c)
{
	return out << c.szTable << " level " << c.nLevelId << " mode " << c.nMode;
}

class BoardKey : public ::testing::TestWithParam<BoardKeyCase> {};

TEST_P(BoardKey, IsTheGamesOrNot)
{
	const BoardKeyCase& c = GetParam();
	const bool bGame = BoardKeys_IsTable(c.szTable) && BoardKeys_IsLevel(c.nLevelId) && BoardKeys_IsMode(c.nLevelId, c.nMode);
	EXPECT_EQ(bGame, c.bGame);
}

INSTANTIATE_TEST_SUITE_P(Keys, BoardKey, ::testing::Values(
	BoardKeyCase{"LEADERBOARD_5", 3 << 10 | 2, 0, true},      // a park's 15-second board
	BoardKeyCase{"LEADERBOARD", 0, 1, true},                  // park 0's trick board, realistic
	BoardKeyCase{"LEADERBOARD_3", 24 << 10 | 5, 1, true},     // the last park's last slot
	BoardKeyCase{"LEADERBOARD_5", 0 << 10 | 2, 77, true},     // park 0's last mission
	BoardKeyCase{"LEADERBOARD_5", 0 << 10 | 2, 78, false},    // one past it
	BoardKeyCase{"LEADERBOARD_5", 12 << 10 | 2, 2, true},     // the park of three missions, its last
	BoardKeyCase{"LEADERBOARD_5", 12 << 10 | 2, 3, false},
	BoardKeyCase{"LEADERBOARD_5", 6 << 10 | 0, 2, true},      // a mission index where the park has it
	BoardKeyCase{"LEADERBOARD_5", 3 << 10 | 2, -1, false},
	BoardKeyCase{"LEADERBOARD_5", 3 << 10 | 6, 0, false},     // no seventh slot
	BoardKeyCase{"LEADERBOARD_5", 25 << 10 | 0, 0, false},    // no 26th park
	BoardKeyCase{"LEADERBOARD_5", 900000, 0, false},
	BoardKeyCase{"LEADERBOARD_5", -1, 0, false},
	BoardKeyCase{"LEADERBOARD_6", 3 << 10 | 2, 0, false},
	BoardKeyCase{"BEST_FLOW", 3 << 10 | 2, 0, false},
	BoardKeyCase{"leaderboard_5", 3 << 10 | 2, 0, false},
	BoardKeyCase{"", 3 << 10 | 2, 0, false}));

TEST(BoardKeys, ParksAreTheTablesRows)
{
	for (int64_t nPark : {-1LL, 0LL, 24LL, 25LL, 1LL << 40})
		EXPECT_EQ(BoardKeys_IsPark(nPark), nPark >= 0 && nPark < 25) << nPark;
}
}
