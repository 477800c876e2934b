#include "shell/RunReport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "board/BoardCollisionShape.h"
#include "board/DynamicObjectSkateboard.h"
#include "board/TrickTables.h"
#include "engine/Allocation.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/frame/OptionsFile.h"
#include "game/tricks/TrickDetector.h"
#include "media/LocalisationManager.h"
#include "platform/Folders.h"
#include "screens/ScreenFactories.h"
#include "screens/UiFormEmpty.h"
#include "screens/UiFormMissionFinished.h"
#include "screens/UiManager.h"
#include "support/EnglishTexts.h"
#include "support/GLTest.h"
#include "support/TempFolders.h"
#include "support/scenario/TrickScenario.h"

#include <filesystem>

namespace
{

// The board body of the built-in board's shape, alone, as the report finds it.
class RunReportBoard : public ::testing::Test
{
protected:
	void SetUp() override
	{
		nEngineAtStart = VL::s_nNumAllocationsUnFreed;
		VL::Vec3 centres[4];
		const float radii[4] = {0.27f, 0.27f, 0.27f, 0.27f};
		for (int i = 0; i < 4; ++i)
			centres[i] = VL::Vec3(i % 2 ? -0.9f : 0.9f, -0.73f, i < 2 ? 1.85f : -1.85f);
		VL::Vec3 points[k_nBoardCollisionPoints];
		BoardCollisionShape_GetBuiltInPoints(points);
		pBody = DynamicObjectSkateboard_Create(centres, radii, points, 1.0f);
	}
	void TearDown() override
	{
		g_pDynamicObjectSkateboard = nullptr;
		pBody->Release();
		EXPECT_EQ(VL::s_nNumAllocationsUnFreed, nEngineAtStart);
	}

	std::string BoardField() const
	{
		const std::string sJson = RunReport_Build(120);
		const size_t nAt = sJson.find("\"board\": ");
		if (nAt == std::string::npos)
			return "(no board field in " + sJson + ")";
		// Up to the next field (the board's own array has no quoted name in it).
		return sJson.substr(nAt + 9, sJson.find(", \"", nAt + 9) - nAt - 9);
	}

	VL::DynamicObjectSkateboard* pBody = nullptr;
	int nEngineAtStart = 0;
};

TEST_F(RunReportBoard, IsNullUntilTheBoardExists)
{
	g_pDynamicObjectSkateboard = nullptr;
	EXPECT_EQ(BoardField(), "null");
}

TEST_F(RunReportBoard, GivesWhereTheBodyIs)
{
	g_pDynamicObjectSkateboard = pBody;
	pBody->frame.v3Translation = VL::Vec3(1.5f, -0.25f, 1000.125f);
	EXPECT_EQ(BoardField(), "[1.5, -0.25, 1000.125]");
	// Exact to the float: a check from outside can compare positions of two runs.
	pBody->frame.v3Translation = VL::Vec3(0.1f, 0.0f, -3.0e-5f);
	EXPECT_EQ(BoardField(), "[0.100000001, 0, -2.99999992e-05]");
	// JSON has no number for a position gone wrong.
	pBody->frame.v3Translation = VL::Vec3(std::nanf(""), INFINITY, 2.0f);
	EXPECT_EQ(BoardField(), "[null, null, 2]");
}

// The game's steps so far beside the frames: a check from outside tells game time from real time
// by them.
TEST(RunReportSteps, CountTheGamesStepsBesideTheFrames)
{
	const uint32_t nTickBefore = g_game.nTick;
	g_game.nTick = 4321;
	const std::string sJson = RunReport_Build(120);
	g_game.nTick = nTickBefore;
	EXPECT_NE(sJson.find("{\"frames\": 120, \"steps\": 4321, "), std::string::npos) << sJson;
}

// The landed tricks with the names they showed, in English.
class RunReportTricks : public ::testing::Test
{
protected:
	void SetUp() override
	{
		EnglishTexts_Load(temp);
		LandedTrickLog_Clear();
	}
	void TearDown() override
	{
		LandedTrickLog_Clear();
		Folders_Reset();
	}

	static std::string TricksField()
	{
		const std::string sJson = RunReport_Build(120);
		const size_t nAt = sJson.find("\"tricks\": ");
		if (nAt == std::string::npos)
			return "(no tricks field in " + sJson + ")";
		return sJson.substr(nAt + 10, sJson.find(']', nAt) - nAt - 9);
	}

	static std::string GapsField()
	{
		const std::string sJson = RunReport_Build(120);
		const size_t nAt = sJson.find("\"gaps\": ");
		if (nAt == std::string::npos)
			return "(no gaps field in " + sJson + ")";
		return sJson.substr(nAt + 8, sJson.find("], \"", nAt) - nAt - 7);
	}

	TempFolders temp;
};

TEST_F(RunReportTricks, ListsTheLandedCombosTricksOnly)
{
	EXPECT_EQ(TricksField(), "[]");
	LandedTrickLog_AddPending(17, 536 + 17, 50);
	LandedTrickLog_AddPending(0, 536 + 0, 100);
	EXPECT_EQ(TricksField(), "[]");   // the combo has not landed
	LandedTrickLog_Land();
	LandedTrickLog_AddPending(8, 536 + 8, 80);
	LandedTrickLog_Drop();            // a failed combo
	LandedTrickLog_AddPending(0, 896 + 0, 25);
	LandedTrickLog_Land();
	EXPECT_EQ(TricksField(),
		"[{\"name\": \"Nollie\", \"points\": 50}, {\"name\": \"Kickflip\", \"points\": 100}, "
		"{\"name\": \"Heelflip\", \"points\": 25}]");
}

// A line's grinds, manuals and wall rides are scored elements as well: each is listed with the name
// it showed and its points, in the order the line scored them.
TEST_F(RunReportTricks, ListsGrindsAndHeldTricksOfTheLine)
{
	LandedTrickLog_AddPending(16, Trick_GetNameId(16, false), 25);
	LandedTrickLog_AddPendingGrind(1, Grind_GetNameId(1), 69);
	LandedTrickLog_AddPending(k_nTrickManual, Trick_GetNameId(k_nTrickManual, false), 28);
	LandedTrickLog_Land();
	EXPECT_EQ(TricksField(),
		"[{\"name\": \"Ollie\", \"points\": 25}, {\"name\": \"50-50\", \"points\": 69}, "
		"{\"name\": \"Manual\", \"points\": 28}]");
}

// A cleared gap is listed beside the tricks with its name as the park table spells it (8-bit,
// 0x80 the euro sign), its park and whether it was new to the gap book; the newest are kept.
TEST_F(RunReportTricks, ListsTheClearedGaps)
{
	ClearedGapLog_Clear();
	EXPECT_EQ(GapsField(), "[]");
	ClearedGapLog_Add("Out of Bowl", 2, true);
	ClearedGapLog_Add("Out of Bowl", 2, false);
	ClearedGapLog_Add("\"Caf\xe9\" \x80 Gap", 11, true);
	EXPECT_EQ(GapsField(),
		"[{\"name\": \"Out of Bowl\", \"park\": 2, \"new\": true}, "
		"{\"name\": \"Out of Bowl\", \"park\": 2, \"new\": false}, "
		"{\"name\": \"\\\"Caf\\u00e9\\\" \\u20ac Gap\", \"park\": 11, \"new\": true}]");
	// The tricks keep their field as it was.
	EXPECT_EQ(TricksField(), "[]");
	for (int i = 0; i < k_nClearedGapsKept + 2; ++i)
		ClearedGapLog_Add(i % 2 ? "A" : "B", i, false);
	ASSERT_EQ(g_clearedGapLog.nCleared, k_nClearedGapsKept);
	EXPECT_EQ(g_clearedGapLog.aCleared[0].nPark, 2);
	EXPECT_EQ(g_clearedGapLog.aCleared[k_nClearedGapsKept - 1].nPark, k_nClearedGapsKept + 1);
	ClearedGapLog_Clear();
}

TEST_F(RunReportTricks, KeepsTheNewestTricks)
{
	for (int i = 0; i < k_nLandedTricksKept + 3; ++i)
	{
		LandedTrickLog_AddPending(i % 360, 536 + i % 360, i);
		if (i % 10 == 9)
			LandedTrickLog_Land();
	}
	LandedTrickLog_Land();
	ASSERT_EQ(g_landedTrickLog.nLanded, k_nLandedTricksKept);
	EXPECT_EQ(g_landedTrickLog.aLanded[0].nPoints, 3);
	EXPECT_EQ(g_landedTrickLog.aLanded[k_nLandedTricksKept - 1].nPoints, k_nLandedTricksKept + 2);
	// A text id without a text gives an empty name.
	LandedTrickLog_Clear();
	LandedTrickLog_AddPending(0, 100000, 1);
	LandedTrickLog_Land();
	EXPECT_EQ(TricksField(), "[{\"name\": \"\", \"points\": 1}]");
}

// The same through a player's gestures on the game frame: every trick of the landed combo with the
// name the HUD showed (goofy names with a goofy stance) and the points it added to the score.
TEST(RunReportGestures, ListTheTricksAsTheyWereShownAndScored)
{
	ASSERT_TRUE(GLTest_MakeContextCurrent());
	const struct
	{
		const char* szScript;
		bool bGoofy;
		std::vector<std::string> names;
	} cases[] = {
		{"nollie-kickflip.txt", false, {"Nollie", "Kickflip"}},
		{"kickflip.txt", true, {"Heelflip"}},
	};
	for (const auto& c : cases)
	{
		g_bIsGoofy = c.bGoofy;
		TrickScenario run;
		std::string sError;
		ASSERT_TRUE(run.Play(c.szScript, 150, &sError)) << sError;
		g_bIsGoofy = false;
		ASSERT_EQ(g_landedTrickLog.nLanded, int32_t(c.names.size())) << c.szScript;
		std::string sExpected = "\"tricks\": [";
		int32_t nSum = 0;
		for (size_t i = 0; i < c.names.size(); ++i)
		{
			const int32_t nPoints = g_landedTrickLog.aLanded[i].nPoints;
			EXPECT_GT(nPoints, 0);
			nSum += nPoints;
			sExpected += (i > 0 ? ", " : "") + std::string("{\"name\": \"") + c.names[i] + "\", \"points\": " +
				std::to_string(nPoints) + "}";
		}
		EXPECT_EQ(nSum, g_nScore) << c.szScript;
		const std::string sJson = RunReport_Build(150);
		EXPECT_NE(sJson.find(sExpected + "]"), std::string::npos) << sJson;
		EXPECT_NE(sJson.find("\"score\": " + std::to_string(g_nScore) + ","), std::string::npos) << sJson;
		LandedTrickLog_Clear();
	}
}

}

namespace
{
UiFormFactory s_unnamedScreen = {nullptr};

std::string ScreensFields()
{
	const std::string sJson = RunReport_Build(1);
	const size_t nAt = sJson.find("\"screens\": ");
	return nAt == std::string::npos ? "(no screens field in " + sJson + ")" : sJson.substr(nAt, sJson.size() - nAt);
}
}

// The screens noted during the run in order, by name (null for one without a name), and the
// screen on top at the end.
TEST(RunReportScreens, ListsTheScreensOpenedAndTheTopOne)
{
	ScreenFactories_ClearNoted();
	EXPECT_EQ(ScreensFields(), "\"screens\": [], \"topScreen\": null}\n");

	ScreenFactories_NoteConstructed(&FormFactory_Main);
	ScreenFactories_NoteConstructed(&FormFactory_TrickBook);
	ScreenFactories_NoteConstructed(&s_unnamedScreen);
	ASSERT_TRUE(GLTest_MakeContextCurrent());
	{
		UiManager manager(640, 960, nullptr);
		manager.formStack.Append(new UiFormEmpty(&FormFactory_Reset));
		EXPECT_EQ(ScreensFields(),
			"\"screens\": [\"Main\", \"TrickBook\", null, \"Reset\"], \"topScreen\": \"Reset\"}\n");
	}
	ScreenFactories_ClearNoted();
}

// The last mission result of the run, or null before any mission ended.
TEST(RunReportMission, NamesTheLastMissionResult)
{
	const MissionResultRecord before = g_lastMissionResult;
	auto field = [] {
		const std::string sJson = RunReport_Build(1);
		const size_t nAt = sJson.find("\"mission\": ");
		return nAt == std::string::npos ? sJson : sJson.substr(nAt, sJson.find(", \"screens\"") - nAt);
	};
	g_lastMissionResult = MissionResultRecord();
	EXPECT_EQ(field(), "\"mission\": null");
	g_lastMissionResult = MissionResultRecord{0, 22, 6, 0};
	EXPECT_EQ(field(), "\"mission\": {\"park\": 0, \"index\": 22, \"state\": 6, \"score\": 0}");
	g_lastMissionResult = before;
}
