#include "platform/GameService.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

class GameServiceTest : public ::testing::Test
{
protected:
	void SetUp() override { GameService_Reset(); }
	void TearDown() override { GameService_Reset(); }
};

TEST_F(GameServiceTest, TheLocalPlayerSignsInAtOnce)
{
	EXPECT_TRUE(GameService_IsAvailable());
	EXPECT_FALSE(GameService_IsAuthenticated());
	EXPECT_STREQ(GameService_GetLocalPlayerId(), "");
	ASSERT_TRUE(GameService_Authenticate());
	EXPECT_STREQ(GameService_GetLocalPlayerId(), k_szGameServiceLocalPlayerId);
	GameService_SignOut();
	EXPECT_STREQ(GameService_GetLocalPlayerId(), "");
}

TEST_F(GameServiceTest, KeepsTheBestScoreAndTheHighestPercentage)
{
	ASSERT_TRUE(GameService_Authenticate());
	int64_t nScore = -1;
	ASSERT_TRUE(GameService_LoadScore("BEST_FLOW", &nScore));
	EXPECT_EQ(nScore, 0);
	EXPECT_TRUE(GameService_ReportScore("BEST_FLOW", 800));
	EXPECT_TRUE(GameService_ReportScore("BEST_FLOW", 300));
	ASSERT_TRUE(GameService_LoadScore("BEST_FLOW", &nScore));
	EXPECT_EQ(nScore, 800);

	EXPECT_TRUE(GameService_ReportAchievement("KICKFLIP", 70.0));
	EXPECT_TRUE(GameService_ReportAchievement("KICKFLIP", 20.0));
	EXPECT_TRUE(GameService_ReportAchievement("GRINDER", 5.0));
	std::vector<GameServiceAchievement> achievements;
	ASSERT_TRUE(GameService_LoadAchievements(&achievements));
	ASSERT_EQ(achievements.size(), 2u);
	EXPECT_EQ(achievements[0].sIdentifier, "GRINDER");
	EXPECT_EQ(achievements[1].sIdentifier, "KICKFLIP");
	EXPECT_EQ(achievements[1].fPercentComplete, 70.0);
}

TEST_F(GameServiceTest, LogsEveryReportEvenWhenItIsRefused)
{
	GameService_ReportScore("BEST_TRICK", 10);   // not signed in
	ASSERT_TRUE(GameService_Authenticate());
	GameService_ReportAchievement("SHOVE_IT", 12.5);
	const std::vector<GameServiceReport>& reports = GameService_GetReports();
	ASSERT_EQ(reports.size(), 2u);
	EXPECT_EQ(reports[0].eKind, eGameServiceReportScore);
	EXPECT_EQ(reports[0].sIdentifier, "BEST_TRICK");
	EXPECT_EQ(reports[0].fValue, 10.0);
	EXPECT_EQ(reports[1].eKind, eGameServiceReportAchievement);
	EXPECT_EQ(reports[1].fValue, 12.5);
	int64_t nScore = 0;
	ASSERT_TRUE(GameService_LoadScore("BEST_TRICK", &nScore));
	EXPECT_EQ(nScore, 0) << "the refused score was not kept";
	GameService_ClearReports();
	EXPECT_TRUE(GameService_GetReports().empty());
}

TEST_F(GameServiceTest, AnUnavailableServiceAnswersNothing)
{
	GameService_SetAvailable(false);
	EXPECT_FALSE(GameService_Authenticate());
	int64_t nScore = 0;
	EXPECT_FALSE(GameService_LoadScore("BEST_TRICK", &nScore));
	std::vector<GameServiceAchievement> achievements;
	EXPECT_FALSE(GameService_LoadAchievements(&achievements));
	GameService_SetAvailable(true);
	EXPECT_TRUE(GameService_Authenticate());
	GameService_SetAvailable(false);
	EXPECT_FALSE(GameService_ReportScore("BEST_TRICK", 5));
}

}   // namespace
