// The first park's start lines ridden as different players ride them: the pushes swiped down to 700,
// 800 or 900 on the screen, the tail flicked at the line's frame and 5 or 10 frames early or late.
// Every player starts in this park, so a line built to forgive a player's timing (one its scene
// names, "line": "...") must hold in 12 of its 15 rides. Each prints its row (a '+' for a ride that
// reached the line, '.' for one that did not), so a miss names its push and its pop.
#include "Demonstration.h"
#include "DemonstrationPlayTest.h"

#include "game/replay/Replay.h"
#include "support/Sanitized.h"
#include "support/TempFolders.h"
#include "world/WorldInfo.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

constexpr int k_nFirstPark = 0;
// Frames the ride goes on after the pop: the ollie is in the air about 80, a grind or a second
// landing after it needs the rest.
constexpr int k_nFramesAfterPop = 240;
constexpr int k_anSwipeTo[] = {700, 800, 900};
constexpr int k_anPopShift[] = {-10, -5, 0, 5, 10};
constexpr int k_nRides = int(std::size(k_anSwipeTo) * std::size(k_anPopShift));
// Rides of a start's 15 that must reach its line.
constexpr int k_nStartFloor = 12;

struct Line
{
	int nStart = -1;
	int nPop = -1;
	int nPushes = 2;
	std::string sName;
};

void PrintTo(const Line& c, std::ostream* pStream)
{
	*pStream << "start " << c.nStart << " (" << c.sName << "), pop at frame " << c.nPop;
}

int WholeNumber(const nlohmann::json& entry, const char* szKey, int nDefault)
{
	if (!entry.is_object() || !entry.contains(szKey))
		return nDefault;
	return entry[szKey].is_number_integer() ? entry[szKey].get<int>() : -1;
}

std::vector<Line> FirstParkLines()
{
	std::vector<Line> lines;
	const nlohmann::json scene =
		nlohmann::json::parse(TempFolders::ReadFile(ZEMBRA_SOURCE_DIR "/content/parks/skatepark.json"), nullptr, false);
	if (!scene.is_object())
		return {Line{}};
	for (const nlohmann::json& entry : scene.value("startLines", nlohmann::json::array()))
	{
		if (!entry.is_object() || !entry.contains("line"))
			continue;
		Line line{WholeNumber(entry, "start", -1), WholeNumber(entry, "pop", -1), WholeNumber(entry, "pushes", 2), ""};
		if (entry["line"].is_string())
			line.sName = entry["line"].get<std::string>();
		lines.push_back(line);
	}
	return lines;
}

// The ride: the board put down as a respawn leaves it, nPushes pushes beside it swiped from 500 down
// to nSwipeTo, the tail flicked down at nPop and a finger held on the deck in the air.
std::string Ride(const Line& line, int nSwipeTo, int nPop)
{
	const StartPosition& start = g_pWorldInfo[k_nFirstPark].pStartPositions[line.nStart];
	// The board's +z end points back at the camera; a push rolls it the other way.
	const float fHeading =
		std::atan2(start.v3CameraPosition.x - start.v3Position.x, start.v3CameraPosition.z - start.v3Position.z) * 57.29578f;
	char szText[200];
	std::snprintf(szText, sizeof(szText), "park %d\nstart %.3f %.3f %.3f %.2f\nframes %d\n", k_nFirstPark,
		double(start.v3Position.x), double(start.v3Position.y), double(start.v3Position.z), double(fHeading),
		nPop + k_nFramesAfterPop);
	std::string sRide = szText;
	constexpr int k_anPush[][2] = {{5, 26}, {45, 66}};
	for (int i = 0; i < line.nPushes; ++i)
	{
		std::snprintf(szText, sizeof(szText), "%d 0 press hud 560 500\n%d 0 move hud 560 %d\n%d 0 release here\n",
			k_anPush[i][0], k_anPush[i][1] - 1, nSwipeTo, k_anPush[i][1]);
		sRide += szText;
	}
	std::snprintf(szText, sizeof(szText),
		"%d 0 press hud 320 634\n%d 0 move hud 320 784\n%d 0 move hud 322 940\n%d 0 release here\n"
		"%d 0 press hud 320 600\n%d 0 release here\n",
		nPop, nPop + 4, nPop + 5, nPop + 10, nPop + 12, nPop + 200);
	return sRide + szText;
}

// A gap, or a grind in a combination that landed or is still going with the board on its wheels: a
// grind the board fell off scores the player nothing.
bool ReachesTheLine(const DemonstrationRun& run)
{
	if (run.nRespawns != 0)
		return false;
	if (!run.gaps.empty())
		return true;
	bool bGrindInCombo = false;
	for (const DemonstrationEvent& event : run.events)
	{
		if (event.nKind == k_nReplayComboLanded || event.nKind == k_nReplayComboLost)
		{
			if (bGrindInCombo && event.nKind == k_nReplayComboLanded)
				return true;
			bGrindInCombo = false;
		}
		else if (event.nKind == k_nReplayEventGrind)
			bGrindInCombo = true;
	}
	return bGrindInCombo && run.v3EndUp.y > 0.0f;
}

class FirstParkLineSweep : public DemonstrationPlayTest, public ::testing::WithParamInterface<Line>
{
protected:
	TempFolders temp;
};

}   // namespace

TEST_P(FirstParkLineSweep, HoldsForAPlayersPushesAndPops)
{
	const Line& line = GetParam();
	ASSERT_GE(line.nStart, 0) << "skatepark.json cannot be read or a start line names no start";
	ASSERT_LT(line.nStart, g_pWorldInfo[k_nFirstPark].nNumStartPositions);
	ASSERT_FALSE(line.sName.empty()) << "start " << line.nStart << ": a line's name is a text";
	ASSERT_GT(line.nPop - 10, line.nPushes == 1 ? 26 : 66) << "the earliest pop comes after the pushes";

	int nReached = 0;
	std::string sRow;
	for (const int nSwipeTo : k_anSwipeTo)
	{
		sRow += " " + std::to_string(nSwipeTo) + ":";
		for (const int nShift : k_anPopShift)
		{
			const std::string sPath = temp.sRoot + "/sweep.touch";
			ASSERT_TRUE(TempFolders::WriteFile(sPath, Ride(line, nSwipeTo, line.nPop + nShift)));
			DemonstrationDescription description;
			std::string sError;
			ASSERT_TRUE(Demonstration_ReadDescription(sPath, &description, &sError)) << sError;
			description.bCrashOption = true;
			DemonstrationRun run;
			ASSERT_TRUE(Demonstration_Play(description, &run, &sError)) << sError;
			const bool bReached = ReachesTheLine(run);
			nReached += bReached ? 1 : 0;
			sRow += bReached ? "+" : ".";
		}
	}
	std::printf("start %2d %-40s %2d of %d%s\n", line.nStart, line.sName.c_str(), nReached, k_nRides, sRow.c_str());
	EXPECT_GE(nReached, k_nStartFloor) << "start " << line.nStart << " (" << line.sName << "):" << sRow
									   << " (pops 10 and 5 early, on the frame, 5 and 10 late, per swipe)";
}

// The sanitized tree, where a ride costs many times more, leaves the sweep to the optimised one.
INSTANTIATE_TEST_SUITE_P(FirstPark, FirstParkLineSweep, ::testing::ValuesIn(k_bSanitized ? std::vector<Line>{} : FirstParkLines()),
	[](const ::testing::TestParamInfo<Line>& info) { return "Start" + std::to_string(info.param.nStart); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FirstParkLineSweep);
