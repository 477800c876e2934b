// Relaxed flicks on the game as it first starts, from outside: the program booted offline on a
// 640 x 960 view, the board standing at the first park's start on the roll-in box where every
// player begins, and one flick of the tail or the nose as a player's thumb or mouse makes it (a
// third of the way down the view in 80 ms, 220 pixels in 140 ms, a fifth of a second's mouse drag),
// lifted soon after, at 60 and at 144 frames a second. The report must name the one trick the flick
// asks for, landed by the start.
#include "shell/ZembraRun.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

namespace
{

struct FirstStartFlick
{
	const char* szName;
	float fY;              // where the finger goes down, at the view's middle across
	float fRight;          // the flick, in pixels of the view
	float fDown;
	int nFlickMs;
	const char* szTrick;   // the trick the report names
	int nPerSecond;        // frames a second
};

void PrintTo(const FirstStartFlick& c, std::ostream* pStream)
{
	*pStream << c.szName << " at " << c.nPerSecond << " frames a second";
}

// Down when the load screen has faded (three seconds in), still for 64 ms, drawn in moves every
// 8 ms, lifted 30 ms after the last.
std::string FlickScript(const FirstStartFlick& c)
{
	std::string s;
	char szLine[96];
	const int nDownMs = 3160;
	std::snprintf(szLine, sizeof szLine, "%d down 1 320 %d\n", nDownMs, int(c.fY));
	s += szLine;
	const int nMoves = c.nFlickMs / 8;
	for (int i = 1; i <= nMoves; ++i)
	{
		const float f = float(i) / float(nMoves);
		std::snprintf(szLine, sizeof szLine, "%d move 1 %d %d\n", nDownMs + 64 + c.nFlickMs * i / nMoves,
			int(320.0f + c.fRight * f), int(c.fY + c.fDown * f));
		s += szLine;
	}
	std::snprintf(szLine, sizeof szLine, "%d up 1 %d %d\n", nDownMs + 64 + c.nFlickMs + 30, int(320.0f + c.fRight),
		int(c.fY + c.fDown));
	s += szLine;
	return s;
}

class RelaxedFlickAtTheFirstStart : public ::testing::TestWithParam<FirstStartFlick>
{
protected:
	std::string Path(const char* szName) const { return temp.sRoot + "/" + szName; }
	TempFolders temp;
};

TEST_P(RelaxedFlickAtTheFirstStart, PopsTheTrickItNamesAndLandsIt)
{
	const FirstStartFlick& c = GetParam();
	ASSERT_TRUE(SaveOnlineConfig(temp));
	ASSERT_TRUE(TempFolders::WriteFile(Path("flick.txt"), FlickScript(c)));
	// Six and a half seconds: the start-up, the flick and the landing, and the board at rest.
	const int nFrames = c.nPerSecond * 13 / 2;
	const RunResult result = RunZembra({"--headless", "--size", "640x960", "--frames", std::to_string(nFrames), "--fps",
		std::to_string(c.nPerSecond), "--touch-script", Path("flick.txt"), "--report", Path("flick.json")},
		ZembraRunEnvironment(temp), Path("errors.txt"));
	ASSERT_FALSE(result.bTimedOut) << result.sErrors;
	ASSERT_EQ(result.nExitCode, 0) << result.sErrors;
	const std::string sReport = TempFolders::ReadFile(Path("flick.json"));
	const std::string sTricks = std::string("\"tricks\": [{\"name\": \"") + c.szTrick + "\", \"points\": ";
	const size_t nAt = sReport.find(sTricks);
	ASSERT_NE(nAt, std::string::npos) << sReport;
	const size_t nEnd = sReport.find(']', nAt);
	ASSERT_NE(nEnd, std::string::npos) << sReport;
	const std::string sList = sReport.substr(nAt, nEnd - nAt);
	EXPECT_EQ(sList.find("\"name\"", sList.find("\"name\"") + 1), std::string::npos) << "one trick only: " << sReport;
	// Landed where it stood.
	float fX = 0.0f;
	float fY = 0.0f;
	float fZ = 0.0f;
	const size_t nBoard = sReport.find("\"board\": [");
	ASSERT_NE(nBoard, std::string::npos) << sReport;
	ASSERT_EQ(std::sscanf(sReport.c_str() + nBoard, "\"board\": [%f, %f, %f]", &fX, &fY, &fZ), 3) << sReport;
	EXPECT_NEAR(fX, -249.02f, 1.0f) << sReport;
	EXPECT_NEAR(fZ, -2.39f, 1.0f) << sReport;
}

INSTANTIATE_TEST_SUITE_P(Flicks, RelaxedFlickAtTheFirstStart,
	::testing::Values(FirstStartFlick{"TailDownIn80ms", 634.0f, 0.0f, 306.0f, 80, "Ollie", 60},
		FirstStartFlick{"TailDownIn80ms", 634.0f, 0.0f, 306.0f, 80, "Ollie", 144},
		FirstStartFlick{"TailDownIn140ms", 634.0f, 0.0f, 220.0f, 140, "Ollie", 60},
		FirstStartFlick{"TailDownIn140ms", 634.0f, 0.0f, 220.0f, 140, "Ollie", 144},
		FirstStartFlick{"TailDownMouseDragIn200ms", 634.0f, 0.0f, 300.0f, 200, "Ollie", 60},
		FirstStartFlick{"TailDownMouseDragIn200ms", 634.0f, 0.0f, 300.0f, 200, "Ollie", 144},
		FirstStartFlick{"NoseUpIn80ms", 430.0f, 0.0f, -306.0f, 80, "Nollie", 60},
		FirstStartFlick{"NoseUpIn80ms", 430.0f, 0.0f, -306.0f, 80, "Nollie", 144},
		FirstStartFlick{"TailSidewaysIn80ms", 634.0f, 300.0f, 0.0f, 80, "Pop Shove-it", 60},
		FirstStartFlick{"TailSidewaysIn80ms", 634.0f, 300.0f, 0.0f, 80, "Pop Shove-it", 144}),
	[](const ::testing::TestParamInfo<FirstStartFlick>& info) {
		return std::string(info.param.szName) + "At" + std::to_string(info.param.nPerSecond) + "Hz";
	});

}   // namespace
