// The missions screens in the real game, run from outside as a player would: from play into the
// list, a mission's intro and back, and a mission played to the end of its clock.
#include "game/progress/Stats.h"
#include "platform/Folders.h"
#include "shell/ZembraRun.h"
#include "support/TempFolders.h"
#include "world/WorldInfo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

constexpr int k_nRankGold = 6;
constexpr int k_nRankNew = 1;
constexpr int k_nStateFailed = 6;
constexpr int k_nStateGold = 3;
// Where the first park's start puts the board (x and z).
constexpr float k_fParkStartX = -249.02f;
constexpr float k_fParkStartZ = -2.39f;

// The first park's row of the mission named szName, or -1.
int MissionIndex(const wchar_t* szName)
{
	const WorldInfo& park = g_pWorldInfo[0];
	for (int i = 0; i < park.nNumMissions; ++i)
		if (std::wcscmp(park.pMissionList[i].name.GetChars(), szName) == 0)
			return i;
	return -1;
}

class ZembraMissions : public ::testing::Test
{
protected:
	std::string Path(const char* szName) const { return temp.sRoot + "/" + szName; }

	// Progress saved by the game's own writer: every mission of the first park before nMission
	// passed with gold, and nMission unlocked and not yet played, so that its row heads the New tab.
	void SaveProgressUpTo(int nMission)
	{
		SavePassedLessons(temp, [nMission](Stats& stats) {
			for (int n = 0; n < nMission; ++n)
				stats.aWorld[0].pMissions[n].nRank = k_nRankGold;
			stats.aWorld[0].pMissions[nMission].nRank = k_nRankNew;
		});
	}

	// Runs the program over a touch script of tests/shell/touches and returns its report.
	std::string Play(const char* szScript, int nFrames, int nTimeoutSeconds = k_nZembraRunTimeoutSeconds)
	{
		const RunResult result = RunZembra({"--headless", "--size", "320x480", "--frames", std::to_string(nFrames),
			"--touch-script", std::string(ZEMBRA_SOURCE_DIR "/tests/shell/touches/") + szScript, "--report",
			Path("report.json")}, ZembraRunEnvironment(temp), Path("errors.txt"), nTimeoutSeconds);
		EXPECT_FALSE(result.bTimedOut) << "still running after " << nTimeoutSeconds << " s";
		EXPECT_EQ(result.nExitCode, 0) << result.sErrors;
		return TempFolders::ReadFile(Path("report.json"));
	}

	TempFolders temp;
};

}   // namespace

// A fresh profile: play starts on the first park, and Follow the Leader is opened from the All tab.
// Its intro plays the demonstration; back returns to the list and puts the board back where play
// left it, at the park's start.
TEST_F(ZembraMissions, FollowTheLeaderIsOpenedFromTheListAndLeftBackToIt)
{
	ASSERT_TRUE(SaveOnlineConfig(temp));
	const std::string sReport = Play("missions-follow-the-leader.touch", 820);
	EXPECT_NE(sReport.find("\"screens\": [\"Main\", \"Missions\", \"MissionIntro\", \"Missions\"],"), std::string::npos)
		<< sReport;
	EXPECT_NE(sReport.find("\"topScreen\": \"Missions\"}"), std::string::npos) << sReport;
	EXPECT_NE(sReport.find("\"gameType\": 0,"), std::string::npos) << sReport;
	EXPECT_NE(sReport.find("\"mission\": null,"), std::string::npos) << sReport;
	float afBoard[3] = {};
	const size_t nAt = sReport.find("\"board\": [");
	ASSERT_NE(nAt, std::string::npos) << sReport;
	ASSERT_EQ(std::sscanf(sReport.c_str() + nAt, "\"board\": [%f, %f, %f]", &afBoard[0], &afBoard[1], &afBoard[2]), 3);
	EXPECT_NEAR(afBoard[0], k_fParkStartX, 0.5f) << sReport;
	EXPECT_NEAR(afBoard[2], k_fParkStartZ, 0.5f) << sReport;
}

// A fresh profile plays Follow the Leader with the gestures its demonstration was recorded from,
// at the same frames of the mission's clock: the ghost and the player ride the same line, the
// push, the ollie onto the east wall's rail and the 50-50 along it, so the mission ends in gold
// with both tricks landed.
TEST_F(ZembraMissions, FollowTheLeaderRiddenWithItsDemonstrationsGesturesEndsInGold)
{
	const int nMission = MissionIndex(L"Follow the Leader");
	ASSERT_GE(nMission, 0);
	ASSERT_TRUE(SaveOnlineConfig(temp));
	const std::string sReport = Play("missions-follow-the-leader-ridden.touch", 1250);
	const std::string sMission = "\"mission\": {\"park\": 0, \"index\": " + std::to_string(nMission) +
		", \"state\": " + std::to_string(k_nStateGold) + ",";
	EXPECT_NE(sReport.find(sMission), std::string::npos) << sReport;
	EXPECT_NE(sReport.find("{\"name\": \"Ollie\","), std::string::npos) << sReport;
	EXPECT_NE(sReport.find("{\"name\": \"50-50\","), std::string::npos) << sReport;
	EXPECT_NE(sReport.find("\"topScreen\": \"MissionFinished\"}"), std::string::npos) << sReport;
}

// A profile up to 30 Seconds to Score: its intro's Play starts it at once (it has no
// demonstration), and with no touch its clock runs out on a score of 0: failed.
TEST_F(ZembraMissions, ThirtySecondsToScoreUntouchedEndsFailed)
{
	const int nMission = MissionIndex(L"30 Seconds to Score");
	ASSERT_GE(nMission, 0);
	ASSERT_TRUE(SaveOnlineConfig(temp));
	SaveProgressUpTo(nMission);
	const std::string sReport = Play("missions-30-seconds.touch", 2700);
	const std::string sMission = "\"mission\": {\"park\": 0, \"index\": " + std::to_string(nMission) +
		", \"state\": " + std::to_string(k_nStateFailed) + ", \"score\": 0},";
	EXPECT_NE(sReport.find(sMission), std::string::npos) << sReport;
	EXPECT_NE(sReport.find("\"topScreen\": \"MissionFinished\"}"), std::string::npos) << sReport;
	EXPECT_NE(sReport.find("\"screens\": [\"Main\", \"Missions\", \"MissionIntro\", \"MissionFinished\"],"),
		std::string::npos)
		<< sReport;
}

// A profile up to 50 50 Grind: back from its intro while the demonstration plays returns to the
// list, and the run goes on to its last frame.
TEST_F(ZembraMissions, FiftyFiftyGrindIntroIsLeftBackToTheList)
{
	const int nMission = MissionIndex(L"50 50 Grind");
	ASSERT_GE(nMission, 0);
	ASSERT_TRUE(SaveOnlineConfig(temp));
	SaveProgressUpTo(nMission);
	const std::string sReport = Play("missions-50-50-grind.touch", 600, 300);
	EXPECT_NE(sReport.find("\"screens\": [\"Main\", \"Missions\", \"MissionIntro\", \"Missions\"],"), std::string::npos)
		<< sReport;
	EXPECT_NE(sReport.find("\"topScreen\": \"Missions\"}"), std::string::npos) << sReport;
	EXPECT_NE(sReport.find("\"mission\": null,"), std::string::npos) << sReport;
}
