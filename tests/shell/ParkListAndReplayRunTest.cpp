// The park list and the replay editor on the whole game, run from outside as a player would: the
// zembra program in its own process with a touch script, read back through its report.
#include "shell/ZembraRun.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// A run of the program with its report; the exit code and what it said on standard error.
class ParkListAndReplayRun : public ::testing::Test
{
protected:
	// Lessons passed and offline, so that no first server login comes between play and the menus.
	void SavePassedLessons()
	{
		::SavePassedLessons(temp);
		ASSERT_TRUE(SaveOnlineConfig(temp));
	}

	// Runs the program headless with a script of tests/shell/touches; the report. A 320 x 480 view: these
	// tests read only the report, and the software renderer draws a quarter of the pixels of 640 x 960.
	std::string Run(const char* szScript, int nFrames)
	{
		const std::string sReport = temp.sRoot + "/report.json";
		const RunResult result = RunZembra({"--headless", "--size", "320x480", "--frames", std::to_string(nFrames),
			"--touch-script", std::string(ZEMBRA_SOURCE_DIR "/tests/shell/touches/") + szScript, "--report", sReport},
			ZembraRunEnvironment(temp), temp.sRoot + "/errors.txt");
		nExitCode = result.nExitCode;
		sErrorText = result.sErrors;
		return TempFolders::ReadFile(sReport);
	}

	static bool Has(const std::string& sReport, const std::string& sField)
	{
		return sReport.find(sField) != std::string::npos;
	}

	TempFolders temp;
	int nExitCode = -1;
	std::string sErrorText;
};

}

// Pause, Skateparks, the newest park: it has no files here, so after the fade its load fails, the
// first park loads again and the failure screen tells the player.
TEST_F(ParkListAndReplayRun, AParkWithoutItsFilesFallsBackToTheFirstParkAndSaysSo)
{
	SavePassedLessons();
	const std::string sReport = Run("park-list.touch", 700);
	ASSERT_EQ(nExitCode, 0) << sErrorText;
	EXPECT_TRUE(Has(sReport, "\"park\": 0,")) << sReport;
	EXPECT_TRUE(Has(sReport, "\"Main\", \"Skateparks\", \"WorldLoadFail\"],")) << sReport;
	EXPECT_TRUE(Has(sReport, "\"topScreen\": \"WorldLoadFail\"}")) << sReport;
}

// A ride, the instant-replay button, the replay played to its end, Exit: back in play.
TEST_F(ParkListAndReplayRun, TheInstantReplayPlaysAndReturnsToPlay)
{
	SavePassedLessons();
	const std::string sReport = Run("instant-replay.touch", 930);
	ASSERT_EQ(nExitCode, 0) << sErrorText;
	EXPECT_TRUE(Has(sReport, "\"ReplayEdit\"],")) << sReport;
	EXPECT_TRUE(Has(sReport, "\"gameMode\": 3,")) << sReport;
	EXPECT_TRUE(Has(sReport, "\"gameType\": 0,")) << sReport;
	EXPECT_TRUE(Has(sReport, "\"topScreen\": null}")) << sReport;
}

// A ride, Pause, the main menu's replay row, Exit: back in the main menu.
TEST_F(ParkListAndReplayRun, TheReplayRowOpensTheEditorAndExitReturnsToTheMenu)
{
	SavePassedLessons();
	const std::string sReport = Run("replay-row.touch", 760);
	ASSERT_EQ(nExitCode, 0) << sErrorText;
	EXPECT_TRUE(Has(sReport, "\"Main\", \"ReplayEdit\", \"Main\"],")) << sReport;
	EXPECT_TRUE(Has(sReport, "\"topScreen\": \"Main\"}")) << sReport;
	EXPECT_TRUE(Has(sReport, "\"gameType\": 0,")) << sReport;
}
