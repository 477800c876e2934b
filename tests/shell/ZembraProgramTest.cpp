// The zembra program run from outside, as a player or a recording script would: its own process,
// its own environment, and the files it leaves behind.
#include "game/frame/Game.h"
#include "game/frame/OptionsFile.h"
#include "game/progress/Stats.h"
#include "game/progress/StatsCloudSeal.h"
#include "media/File.h"
#include "platform/Folders.h"
#include "platform/KeyValueStore.h"
#include "platform/MainQueue.h"
#include "shell/ZembraRun.h"
#include "support/TempFolders.h"
#include "support/TestBuild.h"
#include "world/WorldInfo.h"

#include <gtest/gtest.h>
#include <lodepng.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

namespace
{

// Private folders, the plain system language and the sanitizers' strict settings; nothing that
// chooses SDL's or EGL's drivers, which --headless must do itself.
class ZembraProgram : public ::testing::Test
{
protected:
	std::vector<std::string> Environment() const { return ZembraRunEnvironment(temp); }

	std::string Path(const char* szName) const { return temp.sRoot + "/" + szName; }

	void SavePassedLessons() { ::SavePassedLessons(temp); }

	RunResult Run(const std::vector<std::string>& args) { return RunZembra(args, Environment(), Path("errors.txt")); }

	// The run's picture, options file and report.
	void ExpectTheRunsFiles(const char* szScreenshot, const char* szReport)
	{
		std::vector<unsigned char> pixels;
		unsigned nWidth = 0;
		unsigned nHeight = 0;
		ASSERT_EQ(lodepng::decode(pixels, nWidth, nHeight, Path(szScreenshot)), 0u);
		EXPECT_EQ(nWidth, 64u);
		EXPECT_EQ(nHeight, 96u);

		// The game's own reader accepts what the game wrote.
		const std::string sDocuments = temp.sRoot + "/data/zembra";
		ASSERT_EQ(TempFolders::ReadFile(sDocuments + "/options.bin").size(), size_t(k_nOptionsFileBytes));
		Folders_Set(sDocuments.c_str(), temp.sCaches.c_str(), temp.sBundle.c_str());
		g_game.nLanguage = -1;
		EXPECT_TRUE(OptionsFile_Read());
		EXPECT_EQ(g_game.nLanguage, 0);
		File file;
		ASSERT_TRUE(file.Load(k_szOptionsFileName, File::eModeRead, File::eLocationDocuments));
		file.bScramble = true;
		file.ReadU32();
		EXPECT_EQ(file.ReadU32(), k_nOptionsFileVersion);

		const std::string sReport = TempFolders::ReadFile(Path(szReport));
		EXPECT_NE(sReport.find("\"frames\": 120,"), std::string::npos) << sReport;
		EXPECT_NE(sReport.find("\"startupFinished\": "), std::string::npos) << sReport;
		EXPECT_NE(sReport.find("\"board\": "), std::string::npos) << sReport;
	}

	TempFolders temp;
};

}

TEST_F(ZembraProgram, RunsHeadlessAndLeavesItsPictureOptionsAndReport)
{
	const RunResult result = Run({"--headless", "--frames", "120", "--size", "64x96", "--screenshot",
		Path("plain.png"), "--report", Path("plain.json")});
	ASSERT_EQ(result.nExitCode, 0) << result.sErrors;
	ExpectTheRunsFiles("plain.png", "plain.json");
}

TEST_F(ZembraProgram, RunsATouchScriptOfATapAndADrag)
{
	ASSERT_TRUE(TempFolders::WriteFile(Path("touches.txt"),
		"# a tap, then a drag down the screen\n"
		"100 down 1 32 48\n"
		"150 up 1 32 48\n"
		"300 down 2 20 30\n"
		"350 move 2 24 40\n"
		"400 move 2 28 60\n"
		"450 up 2 28 60\n"));
	const RunResult result = Run({"--headless", "--frames", "120", "--size", "64x96", "--touch-script",
		Path("touches.txt"), "--screenshot", Path("touch.png"), "--report", Path("touch.json")});
	ASSERT_EQ(result.nExitCode, 0) << result.sErrors;
	ExpectTheRunsFiles("touch.png", "touch.json");
}

// The headless runs of the tests keep the software driver's compiled shaders in a folder that
// outlives them (compiling them again was most of each run's time): the environment names one, and
// the driver really writes there. Here a folder of the test's own, so that what other runs left
// counts for nothing.
TEST_F(ZembraProgram, HeadlessRunsKeepTheDriversCompiledShaders)
{
	if (std::string(TestBuild_ShaderCacheEnvironment()) == "MESA_SHADER_CACHE_DISABLE=true")
		GTEST_SKIP() << "a tree configured to keep no shaders";
	const std::string sPrefix = "MESA_SHADER_CACHE_DIR=";
	std::vector<std::string> environment = Environment();
	size_t nNamed = 0;
	for (std::string& sVariable : environment)
	{
		EXPECT_NE(sVariable, "MESA_SHADER_CACHE_DISABLE=true");
		if (sVariable.rfind(sPrefix, 0) == 0)
		{
			EXPECT_GT(sVariable.size(), sPrefix.size()) << "an empty folder name";
			sVariable = sPrefix + Path("shaders");
			++nNamed;
		}
	}
	ASSERT_EQ(nNamed, 1u);

	const RunResult result =
		RunZembra({"--headless", "--frames", "10", "--size", "64x96"}, environment, Path("errors.txt"));
	ASSERT_EQ(result.nExitCode, 0) << result.sErrors;
	size_t nFiles = 0;
	std::error_code error;
	for (const auto& entry : std::filesystem::recursive_directory_iterator(Path("shaders"), error))
		nFiles += entry.is_regular_file() ? 1 : 0;
	EXPECT_GT(nFiles, 0u) << "nothing kept in " << Path("shaders");
}

// The board's position from a report: the three numbers of its "board" field.
bool ReadBoardPosition(const std::string& sReport, float (&pfPosition)[3])
{
	const size_t nAt = sReport.find("\"board\": [");
	return nAt != std::string::npos &&
		std::sscanf(sReport.c_str() + nAt, "\"board\": [%f, %f, %f]", &pfPosition[0], &pfPosition[1], &pfPosition[2]) == 3;
}

// The whole game from a first start with nothing on disk: it loads the first park and ends its
// start-up with the board standing at the park's start; the embedded server answering and no
// account stored, the first-login screen opens over the park. Nothing the first start asks of the
// server is refused (a fresh game prints nothing alarming): the downloadable parks' signage meshes
// it fetches at once are all in the server's storage and arrive.
TEST_F(ZembraProgram, BootsIntoTheFirstParkAndAsksForALogin)
{
	const RunResult result =
		Run({"--headless", "--size", "320x480", "--frames", "900", "--report", Path("boot.json")});
	ASSERT_EQ(result.nExitCode, 0) << result.sErrors;
	EXPECT_EQ(result.sErrors.find("refused"), std::string::npos) << result.sErrors;
	EXPECT_EQ(result.sErrors.find("server:"), std::string::npos) << result.sErrors;
	for (int k = 1; k < k_nNumWorlds; ++k)
		if (const char* szSignage = g_pWorldInfo[k].szSignageMeshFile; szSignage != nullptr && szSignage[0] != '\0')
		{
			EXPECT_TRUE(Folders_Exists((temp.sRoot + "/data/zembra/" + szSignage).c_str())) << szSignage;
		}
	const std::string sReport = TempFolders::ReadFile(Path("boot.json"));
	for (const char* szField : {"\"startupFinished\": true,", "\"park\": 0,", "\"gameType\": 0,",
			 "\"screens\": [\"ServerFirstLogin\"],", "\"topScreen\": \"ServerFirstLogin\"}"})
		EXPECT_NE(sReport.find(szField), std::string::npos) << szField << " in " << sReport;
	float pfBoard[3] = {};
	ASSERT_TRUE(ReadBoardPosition(sReport, pfBoard)) << sReport;
	EXPECT_NEAR(pfBoard[0], -249.02f, 0.5f);
	EXPECT_NEAR(pfBoard[2], -2.39f, 0.5f);
}

// A player's kickflip on the booted game, offline so that no first login takes the touches: the
// trick the report names is the one the HUD showed.
TEST_F(ZembraProgram, AKickflipAtTheFirstParksStartIsReported)
{
	ASSERT_TRUE(SaveOnlineConfig(temp));
	const RunResult result = Run({"--headless", "--size", "640x960", "--frames", "330", "--touch-script",
		ZEMBRA_SOURCE_DIR "/tests/game/touches/kickflip-at-first-start.txt", "--report", Path("kickflip.json")});
	ASSERT_EQ(result.nExitCode, 0) << result.sErrors;
	const std::string sReport = TempFolders::ReadFile(Path("kickflip.json"));
	EXPECT_NE(sReport.find("\"park\": 0,"), std::string::npos) << sReport;
	EXPECT_NE(sReport.find("\"tricks\": [{\"name\": \"Kickflip\""), std::string::npos) << sReport;
}

// The same kickflip on a 144 Hz display: the game's steps take the real time that passed, so the
// flick turns the board once, not twice, and the game has run no more steps than the run's real
// time holds.
TEST_F(ZembraProgram, AKickflipAtTheFirstParksStartIsTheSameKickflipAt144FramesASecond)
{
	ASSERT_TRUE(SaveOnlineConfig(temp));
	const int nFrames = 792;
	const RunResult result = Run({"--headless", "--size", "640x960", "--frames", std::to_string(nFrames), "--fps",
		"144", "--touch-script", ZEMBRA_SOURCE_DIR "/tests/game/touches/kickflip-at-first-start.txt", "--report",
		Path("kickflip144.json")});
	ASSERT_EQ(result.nExitCode, 0) << result.sErrors;
	const std::string sReport = TempFolders::ReadFile(Path("kickflip144.json"));
	EXPECT_NE(sReport.find("\"tricks\": [{\"name\": \"Kickflip\""), std::string::npos) << sReport;
	int nSteps = 0;
	const size_t nAt = sReport.find("\"steps\": ");
	ASSERT_NE(nAt, std::string::npos) << sReport;
	ASSERT_EQ(std::sscanf(sReport.c_str() + nAt, "\"steps\": %d", &nSteps), 1) << sReport;
	EXPECT_LE(nSteps, int(double(nFrames) / 144.0 / 0.016)) << sReport;
}

// The plain ollie of a first start, the finger held on the tail until the board is down again:
// the view from under the board high over the start once kept the software rasteriser's
// anisotropic filter busy for good (frame 217 never ended). The run must end, and the ollie is the
// trick it reports.
TEST_F(ZembraProgram, AnOllieFromStandstillAtTheFirstParksStartLands)
{
	ASSERT_TRUE(SaveOnlineConfig(temp));
	const RunResult result = Run({"--headless", "--size", "640x960", "--frames", "330", "--touch-script",
		ZEMBRA_SOURCE_DIR "/tests/game/touches/ollie-at-first-start.txt", "--report", Path("ollie.json")});
	ASSERT_FALSE(result.bTimedOut) << result.sErrors;
	ASSERT_EQ(result.nExitCode, 0) << result.sErrors;
	const std::string sReport = TempFolders::ReadFile(Path("ollie.json"));
	EXPECT_NE(sReport.find("\"frames\": 330,"), std::string::npos) << sReport;
	EXPECT_NE(sReport.find("\"tricks\": [{\"name\": \"Ollie\""), std::string::npos) << sReport;
	float pfBoard[3] = {};
	ASSERT_TRUE(ReadBoardPosition(sReport, pfBoard)) << sReport;
	EXPECT_NEAR(pfBoard[0], -249.02f, 5.0f);
	EXPECT_NEAR(pfBoard[2], -2.39f, 5.0f);
}

// The same tail pop with the slow-motion button held by a second finger from before the pop until
// after the landing: the finger on the button holds a board finger record of its own, which once
// left the popped board without its one-finger landing help, so it came down upside down with no
// trick. It is the same Ollie, landed; slow motion scores nothing.
TEST_F(ZembraProgram, AnOllieFromStandstillInSlowMotionLandsAsTheSameOllie)
{
	ASSERT_TRUE(SaveOnlineConfig(temp));
	const RunResult result = Run({"--headless", "--size", "640x960", "--frames", "600", "--touch-script",
		ZEMBRA_SOURCE_DIR "/tests/game/touches/ollie-at-first-start-in-slow-motion.txt", "--report", Path("slow.json")});
	ASSERT_FALSE(result.bTimedOut) << result.sErrors;
	ASSERT_EQ(result.nExitCode, 0) << result.sErrors;
	const std::string sReport = TempFolders::ReadFile(Path("slow.json"));
	EXPECT_NE(sReport.find("\"tricks\": [{\"name\": \"Ollie\", \"points\": 0}]"), std::string::npos) << sReport;
}

// The board screens in the real game: from play to the customise menu, a wheel colour, then a
// deck picture chosen in the game's chooser from the player's pictures folder and kept, and back
// to play. The progress file remembers both, and the deck picture has its own file.
TEST_F(ZembraProgram, ABoardIsCustomisedFromPlayAndRemembered)
{
	SavePassedLessons();
	const std::string sDocuments = temp.sRoot + "/data/zembra";
	// Offline, so that no first server login comes between play and the menus.
	ASSERT_TRUE(SaveOnlineConfig(temp));
	std::vector<unsigned char> png;
	ASSERT_EQ(lodepng::encode(png, std::vector<unsigned char>(64 * 32 * 3, 150), 64, 32, LCT_RGB, 8), 0u);
	ASSERT_TRUE(TempFolders::WriteFile(temp.sRoot + "/Pictures/ours.png", std::string(png.begin(), png.end())));

	const RunResult result = Run({"--headless", "--size", "320x480", "--frames", "1020", "--touch-script",
		ZEMBRA_SOURCE_DIR "/tests/game/touches/customise-board-from-play.txt", "--report", Path("customise.json")});
	ASSERT_EQ(result.nExitCode, 0) << result.sErrors;
	const std::string sReport = TempFolders::ReadFile(Path("customise.json"));
	EXPECT_NE(sReport.find("\"screens\": [\"Main\", \"Customise\", \"WheelColour\", \"Customise\", \"BoardCustomisation\", "
							"\"PicturePicker\", \"YesOrNo\", \"Customise\", \"Main\"]"),
		std::string::npos)
		<< sReport;
	EXPECT_NE(sReport.find("\"gameMode\": 3,"), std::string::npos) << sReport;

	Folders_Set(sDocuments.c_str(), temp.sCaches.c_str(), temp.sBundle.c_str());
	EXPECT_TRUE(std::filesystem::exists(sDocuments + "/deckimg.bin"));
	if (g_stats.aWorld[0].pMissions == nullptr)
		g_stats.Initialise();
	g_stats.nRevision = 0;
	g_stats.Load();
	EXPECT_EQ(g_stats.aBoardSlot[0].nWheelColour, 2u);
	EXPECT_EQ(g_stats.aBoardSlot[0].nCustomDeck, 1u);
	EXPECT_STREQ(g_stats.szDeckImage, "pictures:ours.png");
	g_stats.SetToDefaults();
	g_stats.nRevision = 0;
	Folders_Reset();
}

// A player's walk through the menus of the booted game: the report names every screen the
// touches opened, in order, and the one left open.
TEST_F(ZembraProgram, TheMenusATouchScriptWalksThroughAreReported)
{
	SavePassedLessons();
	ASSERT_TRUE(SaveOnlineConfig(temp));
	const RunResult result = Run({"--headless", "--size", "320x480", "--frames", "560", "--touch-script",
		ZEMBRA_SOURCE_DIR "/tests/shell/touches/menus.touch", "--report", Path("menus.json")});
	ASSERT_EQ(result.nExitCode, 0) << result.sErrors;
	const std::string sReport = TempFolders::ReadFile(Path("menus.json"));
	EXPECT_NE(sReport.find("\"screens\": [\"Main\", \"TrickBook\", \"Main\", \"Reset\"],"), std::string::npos) << sReport;
	EXPECT_NE(sReport.find("\"topScreen\": \"Reset\"}"), std::string::npos) << sReport;
}

struct UsageCase
{
	const char* szName;
	std::vector<std::string> args;
	const char* szMessage;   // a part of what the program says
	bool bTouchScript = false;   // a fault of the touch script's file, which names the file and line
};

void PrintTo(const UsageCase& c, std::ostream* pOut)
{
	*pOut << c.szName;
}

class ZembraUsage : public ZembraProgram, public ::testing::WithParamInterface<UsageCase>
{
};

TEST_P(ZembraUsage, RefusesWithExitCodeTwo)
{
	ASSERT_TRUE(TempFolders::WriteFile(Path("bad.txt"), "0 down 1 10 20\n20 sideways 1 10 20\n"));
	std::vector<std::string> args = GetParam().args;
	for (std::string& sArg : args)
	{
		if (sArg == "BAD_SCRIPT")
			sArg = Path("bad.txt");
	}
	const RunResult result = Run(args);
	EXPECT_EQ(result.nExitCode, 2);
	EXPECT_NE(result.sErrors.find(GetParam().szMessage), std::string::npos) << result.sErrors;
	// One line that names the fault and where the whole list of flags is, not the list itself.
	if (!GetParam().bTouchScript)
	{
		EXPECT_EQ(std::count(result.sErrors.begin(), result.sErrors.end(), '\n'), 1) << result.sErrors;
		EXPECT_NE(result.sErrors.find("zembra --help"), std::string::npos) << result.sErrors;
		EXPECT_EQ(result.sErrors.find("usage:"), std::string::npos) << result.sErrors;
	}
	EXPECT_FALSE(Folders_Exists((temp.sRoot + "/data/zembra/options.bin").c_str())) << "the game never started";
}

INSTANTIATE_TEST_SUITE_P(Arguments, ZembraUsage,
	::testing::Values(UsageCase{"UnknownFlag", {"--fly"}, "unknown flag \"--fly\""},
		UsageCase{"UnknownShortFlag", {"-v"}, "unknown flag \"-v\""},
		UsageCase{"MissingValue", {"--frames"}, "--frames needs a whole number of frames from 1 up"},
		UsageCase{"MissingFileName", {"--headless", "--report"}, "--report needs a file name"},
		UsageCase{"FramesNotANumber", {"--frames", "12x"}, "--frames takes a whole number of frames from 1 up, not \"12x\""},
		UsageCase{"NoFrames", {"--frames", "0"}, "--frames takes a whole number of frames from 1 up, not \"0\""},
		UsageCase{"BadSize", {"--size", "64by96"}, "--size takes a view size WxH in points, each side from 1 to 8192, not \"64by96\""},
		UsageCase{"ParkBeyondTheTable", {"--park", "25"}, "--park takes a park number from 0 to 24, not \"25\""},
		UsageCase{"ParkBelowTheTable", {"--park", "-1"}, "--park takes a park number from 0 to 24, not \"-1\""},
		UsageCase{"ParkNotANumber", {"--park", "00"}, "--park takes a park number from 0 to 24, not \"00\""},
		UsageCase{"StartPastTheParksRow", {"--park", "3", "--start", "12"},
			"--start takes a start number from 0 to 11 of park 3, not \"12\""},
		UsageCase{"StartBeforeItsPark", {"--start", "12", "--park", "3"},
			"--start takes a start number from 0 to 11 of park 3, not \"12\""},
		UsageCase{"StartBelowTheRow", {"--park", "22", "--start", "-1"},
			"--start takes a start number from 0 to 11 of park 22, not \"-1\""},
		UsageCase{"StartNotANumber", {"--park", "0", "--start", "5th"},
			"--start takes a start number from 0 to 17 of park 0, not \"5th\""},
		UsageCase{"StartWithALeadingZero", {"--park", "0", "--start", "05"},
			"--start takes a start number from 0 to 17 of park 0, not \"05\""},
		UsageCase{"StartAlonePastTheFirstParksRow", {"--start", "18"},
			"--start takes a start number from 0 to 17 of park 0, not \"18\""},
		UsageCase{"MissingStart", {"--park", "3", "--start"}, "--start needs a start number of the park, from 0"},
		UsageCase{"ZeroSize", {"--size", "0x96"}, "--size takes a view size WxH in points, each side from 1 to 8192, not \"0x96\""},
		UsageCase{"ScreenshotWithoutFrames", {"--screenshot", "x.png"}, "--screenshot needs --frames N"},
		UsageCase{"FrameRateWithoutFrames", {"--fps", "12"}, "--fps needs --frames N"},
		UsageCase{"NoFrameRate", {"--frames", "10", "--fps", "0"}, "--fps takes a whole number of frames a second from 1 to 240, not \"0\""},
		UsageCase{"FrameRateBeyondAnyDisplay", {"--frames", "10", "--fps", "241"},
			"--fps takes a whole number of frames a second from 1 to 240, not \"241\""},
		UsageCase{"ReportWithoutFrames", {"--report", "x.json"}, "--report needs --frames N"},
		UsageCase{"BadTouchScriptLine", {"--touch-script", "BAD_SCRIPT"}, "line 2", true},
		UsageCase{"MissingTouchScript", {"--touch-script", "/nonexistent/touches.txt"}, "cannot read", true}));

// Without --park the start belongs to the park played last, as the options file names it: the
// range refused is that park's row, and the game does not start.
TEST_F(ZembraProgram, StartAloneIsCheckedAgainstTheParkPlayedLast)
{
	const std::string sDocuments = temp.sRoot + "/data/zembra";
	std::filesystem::create_directories(sDocuments);
	Folders_Set(sDocuments.c_str(), temp.sCaches.c_str(), temp.sBundle.c_str());
	const int32_t nLastWorld = g_game.nLastWorld;
	g_game.nLastWorld = 3;
	EXPECT_TRUE(OptionsFile_Write());
	g_game.nLastWorld = nLastWorld;
	Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), temp.sBundle.c_str());
	const std::string sWritten = TempFolders::ReadFile(sDocuments + "/options.bin");
	ASSERT_EQ(sWritten.size(), size_t(k_nOptionsFileBytes));

	const RunResult result = Run({"--headless", "--start", "12"});
	EXPECT_EQ(result.nExitCode, 2);
	EXPECT_EQ(std::count(result.sErrors.begin(), result.sErrors.end(), '\n'), 1) << result.sErrors;
	EXPECT_NE(result.sErrors.find("--start takes a start number from 0 to 11 of park 3, not \"12\"; zembra --help"),
		std::string::npos)
		<< result.sErrors;
	EXPECT_EQ(TempFolders::ReadFile(sDocuments + "/options.bin"), sWritten) << "the game never started";
}

namespace
{

// The flags that answer and quit: the usage on standard output for both spellings of help, and
// the version CMake's project() sets for both programs.
struct AnswerCase
{
	const char* szName;
	const char* szProgram;
	const char* szFlag;
	const char* szOutputStart;   // "VERSION" stands for "<program> <the project's version>\n"
};

void PrintTo(const AnswerCase& c, std::ostream* pOut)
{
	*pOut << c.szName;
}

class ZembraAnswers : public ZembraProgram, public ::testing::WithParamInterface<AnswerCase>
{
};

// The version in the top CMakeLists.txt's project() line, the one place it is set.
std::string ProjectVersion()
{
	const std::string sLists = TempFolders::ReadFile(ZEMBRA_SOURCE_DIR "/CMakeLists.txt");
	const std::string sMark = "project(Zembra VERSION ";
	const size_t nAt = sLists.find(sMark);
	if (nAt == std::string::npos)
		return "(no version in CMakeLists.txt)";
	const size_t nStart = nAt + sMark.size();
	return sLists.substr(nStart, sLists.find(' ', nStart) - nStart);
}

}

TEST_P(ZembraAnswers, PrintAndExitZero)
{
	const AnswerCase& c = GetParam();
	const RunResult result = RunProgram(std::string(TestBuild_BinaryDir()) + "/" + c.szProgram, {c.szFlag},
		Environment(), Path("errors.txt"), Path("output.txt"));
	EXPECT_EQ(result.nExitCode, 0) << result.sErrors;
	EXPECT_EQ(result.sErrors, "");
	const std::string sExpected =
		std::string(c.szOutputStart) == "VERSION" ? std::string(c.szProgram) + " " + ProjectVersion() + "\n" : c.szOutputStart;
	EXPECT_EQ(result.sOutput.substr(0, sExpected.size()), sExpected) << result.sOutput;
	EXPECT_NE(ProjectVersion().find('.'), std::string::npos) << ProjectVersion();
}

INSTANTIATE_TEST_SUITE_P(Flags, ZembraAnswers,
	::testing::Values(AnswerCase{"Help", "zembra", "--help", "usage: zembra"},
		AnswerCase{"ShortHelp", "zembra", "-h", "usage: zembra"},
		AnswerCase{"Version", "zembra", "--version", "VERSION"},
		AnswerCase{"ServerVersion", "zembra-server", "--version", "VERSION"}));

// A window with nowhere to open: one line that names the missing display and --headless, exit 1,
// rather than a game drawn off screen where nobody sees it. The test's environment names no
// display and no video driver.
TEST_F(ZembraProgram, WithoutADisplayOrHeadlessItSaysSoAndExitsOne)
{
	const RunResult result = Run({"--frames", "10"});
	EXPECT_EQ(result.nExitCode, 1);
	EXPECT_EQ(std::count(result.sErrors.begin(), result.sErrors.end(), '\n'), 1) << result.sErrors;
	for (const char* szPart : {"no display", "DISPLAY", "--headless"})
		EXPECT_NE(result.sErrors.find(szPart), std::string::npos) << szPart << " in " << result.sErrors;
	EXPECT_FALSE(Folders_Exists((temp.sRoot + "/data/zembra/options.bin").c_str())) << "the game never started";
}

// A machine without a sound card: one line says so and the game plays on without sound, rather
// than ALSA's own lines about its configuration. The window is drawn off screen (SDL's driver named
// outright, as a player's environment may), the sound goes to ALSA, which is told of a card that
// no machine has.
TEST_F(ZembraProgram, NoAudioDeviceIsOneLine)
{
	ASSERT_TRUE(SaveOnlineConfig(temp));
	std::vector<std::string> environment = Environment();
	for (const char* szVariable : {"SDL_VIDEODRIVER=offscreen", "EGL_PLATFORM=surfaceless", "SDL_AUDIODRIVER=alsa",
			 "ALSA_CARD=ZembraNoSuchCard"})
		environment.push_back(szVariable);
	const RunResult result =
		RunZembra({"--frames", "30", "--size", "64x96"}, environment, Path("errors.txt"));
	EXPECT_EQ(result.nExitCode, 0) << result.sErrors;
	EXPECT_EQ(result.sErrors.find("ALSA lib"), std::string::npos) << result.sErrors;
	const size_t nAt = result.sErrors.find("zembra: no audio device (");
	ASSERT_NE(nAt, std::string::npos) << result.sErrors;
	EXPECT_EQ(result.sErrors.find("no audio device", nAt + 10), std::string::npos) << "said twice: " << result.sErrors;
	EXPECT_NE(result.sErrors.find("playing without sound"), std::string::npos) << result.sErrors;
}

// A data folder that cannot be made (a file stands where its parent should be): the run plays on
// and says which folder, why, and that progress will not be saved; on the embedded server, that
// server's own folder is named the same way and the game plays offline.
struct UnwritableCase
{
	const char* szName;
	bool bEmbedded;   // the default server, inside the game, whose data folder cannot be made either
};

void PrintTo(const UnwritableCase& c, std::ostream* pOut)
{
	*pOut << c.szName;
}

class ZembraUnwritable : public ZembraProgram, public ::testing::WithParamInterface<UnwritableCase>
{
};

TEST_P(ZembraUnwritable, NamesTheDataFolderAndSaysProgressIsNotSaved)
{
	if (!GetParam().bEmbedded)
	{
		ASSERT_TRUE(SaveOnlineConfig(temp));
	}
	ASSERT_TRUE(TempFolders::WriteFile(Path("blocked"), "a file, not a folder"));
	std::vector<std::string> environment = Environment();
	for (std::string& sVariable : environment)
		if (sVariable.rfind("XDG_DATA_HOME=", 0) == 0)
			sVariable = "XDG_DATA_HOME=" + Path("blocked") + "/data";
	const RunResult result =
		RunZembra({"--headless", "--frames", "30", "--size", "64x96"}, environment, Path("errors.txt"));
	EXPECT_EQ(result.nExitCode, 0) << result.sErrors;
	const std::string sLine = "zembra: cannot write the data folder " + Path("blocked") +
		"/data/zembra (Not a directory); progress will not be saved\n";
	EXPECT_NE(result.sErrors.find(sLine), std::string::npos) << result.sErrors;
	const std::string sServerLine = "zembra: the embedded server cannot prepare its data folder " + Path("blocked") +
		"/data/zembra-server (Not a directory); playing offline";
	EXPECT_EQ(result.sErrors.find(sServerLine) != std::string::npos, GetParam().bEmbedded) << result.sErrors;
}

INSTANTIATE_TEST_SUITE_P(Servers, ZembraUnwritable,
	::testing::Values(UnwritableCase{"Offline", false}, UnwritableCase{"EmbeddedServer", true}));

// A second game on the same data folder while the first plays: it says the game is already
// running, names the first one's process, and leaves at once without touching the folder's files;
// the first plays on and ends the ordinary way.
TEST_F(ZembraProgram, ASecondGameOnTheSameDataFolderSaysSoAndLeaves)
{
	ASSERT_TRUE(SaveOnlineConfig(temp));
	const std::string sProgram = std::string(TestBuild_BinaryDir()) + "/zembra";
	const std::vector<std::string> args{sProgram, "--headless", "--frames", "100000", "--size", "64x96"};
	std::vector<char*> argv;
	for (const std::string& sArg : args)
		argv.push_back(const_cast<char*>(sArg.c_str()));
	argv.push_back(nullptr);
	const std::vector<std::string> environment = Environment();
	std::vector<char*> envp;
	for (const std::string& sVariable : environment)
		envp.push_back(const_cast<char*>(sVariable.c_str()));
	envp.push_back(nullptr);
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	const std::string sFirstErrors = Path("first.txt");
	posix_spawn_file_actions_addopen(&actions, 2, sFirstErrors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
	pid_t nFirst = 0;
	ASSERT_EQ(posix_spawn(&nFirst, sProgram.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
	posix_spawn_file_actions_destroy(&actions);

	// The first holds the lock once its lock file names it; until then it may still be starting.
	const std::string sLockFile = temp.sRoot + "/data/zembra/zembra.lock";
	const std::string sFirstPid = std::to_string(nFirst) + "\n";
	int nStatus = 0;
	bool bFirstEnded = false;
	for (int nWait = 0; nWait < 6000 && TempFolders::ReadFile(sLockFile) != sFirstPid; ++nWait)
	{
		if (waitpid(nFirst, &nStatus, WNOHANG) == nFirst)
		{
			bFirstEnded = true;
			break;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
	}
	ASSERT_FALSE(bFirstEnded) << TempFolders::ReadFile(sFirstErrors);
	ASSERT_EQ(TempFolders::ReadFile(sLockFile), sFirstPid);
	ASSERT_TRUE(TempFolders::WriteFile(temp.sRoot + "/data/zembra/download.part", "the first one's"));

	const RunResult second = Run({"--headless", "--frames", "10", "--size", "64x96"});
	EXPECT_EQ(second.nExitCode, 1) << second.sErrors;
	const std::string sLine = "zembra: the game is already running on " + temp.sRoot + "/data/zembra (process " +
		std::to_string(nFirst) + ")";
	EXPECT_NE(second.sErrors.find(sLine), std::string::npos) << second.sErrors;
	EXPECT_EQ(TempFolders::ReadFile(temp.sRoot + "/data/zembra/download.part"), "the first one's");

	kill(nFirst, SIGTERM);
	ASSERT_EQ(waitpid(nFirst, &nStatus, 0), nFirst);
	EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) << TempFolders::ReadFile(sFirstErrors);
}

namespace
{

// The stored HUD opacity of an options file, read field by field without applying the file to
// this process's settings.
bool ReadStoredHudOpacity(const TempFolders& temp, const std::string& sDocuments, float* pfOpacity)
{
	Folders_Set(sDocuments.c_str(), temp.sCaches.c_str(), temp.sBundle.c_str());
	File file;
	bool bRead = file.Load(k_szOptionsFileName, File::eModeRead, File::eLocationDocuments);
	if (bRead)
	{
		file.bScramble = true;
		file.ReadU32();
		bRead = file.ReadU32() == k_nOptionsFileVersion;
		// The volumes, then the five option bytes before the opacity.
		for (int n = 0; n < 4; ++n)
			file.ReadU32();
		for (int n = 0; n < 5; ++n)
			file.ReadU8();
		*pfOpacity = file.ReadFloat();
		bRead = bRead && !file.HasFailed();
	}
	Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), temp.sBundle.c_str());
	return bRead;
}

}

// A player's visit to the options and the achievements from play, without a server: every screen
// the touches opened is reported in order, and the HUD opacity drawn to the slider's left end is
// in the options file, at its lowest value.
TEST_F(ZembraProgram, TheHelpAndOptionsVisitIsReportedAndItsOpacityKept)
{
	SavePassedLessons();
	ASSERT_TRUE(SaveOnlineConfig(temp));

	const RunResult result = Run({"--headless", "--size", "320x480", "--frames", "760", "--touch-script",
		ZEMBRA_SOURCE_DIR "/tests/shell/touches/help-and-options.touch", "--report", Path("options.json")});
	ASSERT_EQ(result.nExitCode, 0) << result.sErrors;
	const std::string sReport = TempFolders::ReadFile(Path("options.json"));
	EXPECT_NE(sReport.find("\"screens\": [\"Main\", \"HelpAndOptions\", \"Options\", \"HelpAndOptions\", "
						   "\"Main\", \"Achievements\", \"Main\"],"),
		std::string::npos)
		<< sReport;
	EXPECT_NE(sReport.find("\"topScreen\": \"Main\"}"), std::string::npos) << sReport;

	float fOpacity = 0.0f;
	ASSERT_TRUE(ReadStoredHudOpacity(temp, temp.sRoot + "/data/zembra", &fOpacity));
	EXPECT_FLOAT_EQ(fOpacity, 0.2f);
}

// Signed in to the cloud stand-in with the cloud option never asked: the run joins the cloud, and
// quitting goes through the background, which leaves the progress and this device's part in the
// shared store.
TEST_F(ZembraProgram, QuittingLeavesTheProgressAndThisDevicesPartInTheCloud)
{
	const std::string sCloudFile = temp.sRoot + "/cloud.db";
	ASSERT_TRUE(SaveOnlineConfig(temp, "server = off\ncloud_account = player\ncloud_file = " + sCloudFile + "\n"));

	const RunResult result = Run({"--headless", "--size", "64x96", "--frames", "600"});
	ASSERT_EQ(result.nExitCode, 0) << result.sErrors;

	KeyValueStore device;
	ASSERT_TRUE(device.Initialise(sCloudFile.c_str(), "player"));
	ASSERT_TRUE(device.Synchronize());
	const KeyValue* pCopy = device.Get("stats.bin");
	ASSERT_NE(pCopy, nullptr);
	const auto* pBytes = std::get_if<std::vector<uint8_t>>(pCopy);
	ASSERT_NE(pBytes, nullptr);
	// The game's own reader takes the copy.
	ASSERT_TRUE(temp.WriteDocument("copy.bin", std::string(pBytes->begin(), pBytes->end())));
	Stats copy;
	copy.Initialise();
	EXPECT_TRUE(copy.Load("copy.bin", false, false, false, nullptr));
	int nParts = 0;
	for (const auto& [sKey, value] : device.DictionaryRepresentation())
	{
		if (sKey.rfind("SC_D_", 0) != 0)
			continue;
		++nParts;
		const KeyValue* pCheck = device.Get("#" + sKey);
		ASSERT_NE(pCheck, nullptr) << sKey;
		const auto& part = std::get<KeyValueDictionary>(value);
		const auto& check = std::get<KeyValueDictionary>(*pCheck);
		ASSERT_EQ(part.count("-1"), 1u);
		ASSERT_EQ(check.count("-1"), 1u);
		const int32_t nValue = StatsCloud_Unscramble(int32_t(KeyValue_AsInteger(part.at("-1"))));
		EXPECT_EQ(StatsCloud_Check(nValue), int32_t(KeyValue_AsInteger(check.at("-1"))));
		EXPECT_EQ(nValue, 0) << "nothing was earned";
	}
	EXPECT_EQ(nParts, 1);
	device.Finalise();
	MainQueue_RunTick();
}
