#include "support/scenario/TrickScenario.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "board/DynamicObjectSkateboard.h"
#include "board/TrickState.h"
#include "board/TrickTables.h"
#include "game/frame/GameFrame.h"
#include "game/frame/OptionsFile.h"
#include "game/frame/Realism.h"
#include "game/progress/Stats.h"
#include "game/tricks/TrickDetector.h"
#include "support/GLTest.h"
#include "support/HeapCounter.h"

namespace
{

// The replay's code of a trick's start.
constexpr uint8_t k_nTrickStartCode = 194;

// What a trick scores, first in its combo and away from the path, for the board as the detector
// read it: the table value by how far the travel turned from the board's long axis, on the grading
// steps of the quality byte.
int32_t ExpectedPoints(int32_t nTrick, const ScenarioStep& at)
{
	const int32_t nTable = g_pnTrickScores[nTrick];
	const VL::Mat33& R = at.frame.m33Rotation;
	const float fAlong = at.v3Velocity.Dot(R[2]);
	const float fAcross = at.v3Velocity.Dot(R[0]);
	const float fAngle = std::acos(std::min(std::fabs(fAlong) / std::sqrt(fAlong * fAlong + fAcross * fAcross), 1.0f));
	const int32_t nAligned = int32_t(255.0f - 81.16908f * fAngle) * std::max(nTable, 2) / 255;
	const uint32_t nQuality = uint32_t(float(nAligned) * 255.0f / float(nTable) + 0.9f);
	return int32_t(nQuality * uint32_t(nTable) / 255);
}

struct NamedTrickCase
{
	const char* szName;
	const char* szScript;        // in tests/game/touches
	bool bGoofy;
	std::vector<int32_t> tricks;
	std::vector<std::wstring> shown;
	int32_t nPercent;            // the least share of the table values the landing keeps
};

void PrintTo(const NamedTrickCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class NamedTrick : public ::testing::TestWithParam<NamedTrickCase>
{
protected:
	void SetUp() override { ASSERT_TRUE(GLTest_MakeContextCurrent()); }
	void TearDown() override { g_bIsGoofy = false; }
};

// A gesture as a player makes it, frozen as a touch script: the pop's start, the tricks, the names
// the HUD was asked to show, and the landed points as the trick scoring gives them for the board
// at the step that recorded each trick.
TEST_P(NamedTrick, IsRecognisedFromTheTouchScript)
{
	const NamedTrickCase& c = GetParam();
	g_bIsGoofy = c.bGoofy;
	TrickScenario run;
	std::string sError;
	ASSERT_TRUE(run.Play(c.szScript, 150, &sError)) << sError;
	const TrickLog& log = run.log;

	ASSERT_FALSE(log.events.empty());
	EXPECT_EQ(ReplayEvent_Code(log.events[0]), k_nTrickStartCode);
	ASSERT_EQ(log.TrickIds(), c.tricks);
	// The tricks' names, then the combo's running score.
	ASSERT_GT(log.texts.size(), c.shown.size());
	for (size_t i = 0; i < log.texts.size(); ++i)
	{
		if (i < c.shown.size())
			EXPECT_EQ(log.texts[i], c.shown[i]);
		else
			EXPECT_EQ(log.texts[i].rfind(L"Score: ", 0), 0u) << "the combo's score";
	}

	ASSERT_EQ(g_landedTrickLog.nLanded, int32_t(c.tricks.size()));
	int32_t nExpected = 0;
	int32_t nTable = 0;
	for (size_t i = 0; i < c.tricks.size(); ++i)
	{
		const int32_t nPoints = ExpectedPoints(c.tricks[i], run.evaluated[i]);
		EXPECT_EQ(g_landedTrickLog.aLanded[i].nPoints, nPoints) << "trick " << c.tricks[i];
		nExpected += nPoints;
		nTable += g_pnTrickScores[c.tricks[i]];
	}
	EXPECT_EQ(g_nScore, nExpected);
	EXPECT_LE(g_nScore, nTable);
	EXPECT_GE(g_nScore * 100, nTable * c.nPercent);
	EXPECT_EQ(g_eTrickStart, 0);
	EXPECT_EQ(s_nTrickTime, 0);
}

// The ollie, the nollie and the flips land straight (within 3 % of the table); the shove-its turn
// the board against its travel and land a little across it.
INSTANTIATE_TEST_SUITE_P(Gestures, NamedTrick, ::testing::Values(
	NamedTrickCase{"TailPop", "ollie.txt", false, {16}, {L"Ollie"}, 97},
	NamedTrickCase{"NosePop", "nollie.txt", false, {17}, {L"Nollie"}, 97},
	NamedTrickCase{"TailPopSwipedRight", "pop-shove-it.txt", false, {8}, {L"Pop Shove-it"}, 70},
	NamedTrickCase{"TailPopSwipedLeft", "frontside-pop-shove-it.txt", false, {9}, {L"Frontside Pop Shove-it"}, 70},
	NamedTrickCase{"FlickOffTheLeftEdge", "kickflip.txt", false, {0}, {L"Kickflip"}, 97},
	NamedTrickCase{"FlickOffTheRightEdge", "heelflip.txt", false, {4}, {L"Heelflip"}, 97},
	NamedTrickCase{"NosePopThenFlick", "nollie-kickflip.txt", false, {17, 0}, {L"Nollie", L"Kickflip"}, 97},
	NamedTrickCase{"FlickOffTheLeftEdgeGoofy", "kickflip.txt", true, {0}, {L"Heelflip"}, 97}));

// Every play step of the gestures, fingers, detector and physics alike, allocates nothing. The
// test's listeners would, and so would saving the statistics for a first landing of each trick.
TEST(NamedTrickSteps, AllocateNothing)
{
	if (!HeapCounter_Available())
		GTEST_SKIP() << "no sanitizer runtime to count allocations";
	ASSERT_TRUE(GLTest_MakeContextCurrent());
	// Every trick counts as landed before, so no first landing saves the statistics; put back after.
	struct Landed
	{
		uint8_t abSaved[k_nNumTricks] = {};
		Landed() { std::copy(std::begin(g_stats.abTrickLanded), std::end(g_stats.abTrickLanded), abSaved); }
		~Landed() { std::copy(std::begin(abSaved), std::end(abSaved), g_stats.abTrickLanded); }
	} landed;
	for (const char* szScript : {"ollie.txt", "nollie.txt", "pop-shove-it.txt", "frontside-pop-shove-it.txt",
			 "kickflip.txt", "heelflip.txt", "nollie-kickflip.txt"})
	{
		std::vector<ScenarioTouch> touches;
		std::string sError;
		ASSERT_TRUE(Scenario_ReadTouchScript(std::string(ZEMBRA_SOURCE_DIR "/tests/game/touches/") + szScript, &touches,
			&sError)) << sError;
		TrickScenario run;
		ASSERT_TRUE(run.Start(&sError)) << sError;
		TrickLog::Remove();
		for (uint8_t& bLanded : g_stats.abTrickLanded)
			bLanded = 1;
		run.scenario.PlaceBoard(Scenario::Standing(), Scenario::Rolling(20.0f));
		int nMost = 0;
		for (int i = 0; i < 150; ++i)
		{
			HeapCounter_Start();
			run.scenario.Frame(touches);
			nMost = std::max(nMost, HeapCounter_Stop());
		}
		EXPECT_GE(g_landedTrickLog.nLanded, 1) << szScript;
		EXPECT_EQ(nMost, 0) << szScript;
	}
}

// The same pops from a board standing still or rolling at walking pace: a pop with no rotation is
// the pop of its end, with no marker for riding backwards when the board stands (at rest it rides no
// way at all) or rolls nose first, and with the marker when it rolls slowly tail first, towards
// the camera.
struct SlowPopCase
{
	const char* szName;
	const char* szScript;
	float fRoll;     // speed nose first (less than 0: tail first)
	std::vector<int32_t> tricks;
	std::vector<std::wstring> shown;
};

void PrintTo(const SlowPopCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class SlowPop : public ::testing::TestWithParam<SlowPopCase>
{
protected:
	void SetUp() override { ASSERT_TRUE(GLTest_MakeContextCurrent()); }
};

TEST_P(SlowPop, IsNamedByTheEndPoppedAndTheWayTheBoardRolls)
{
	const SlowPopCase& c = GetParam();
	std::vector<ScenarioTouch> touches;
	std::string sError;
	ASSERT_TRUE(Scenario_ReadTouchScript(std::string(ZEMBRA_SOURCE_DIR "/tests/game/touches/") + c.szScript, &touches,
		&sError)) << sError;
	TrickScenario run;
	ASSERT_TRUE(run.Start(&sError)) << sError;
	run.scenario.PlaceBoard(Scenario::Standing(), Scenario::Rolling(c.fRoll));
	run.Run(touches, 150);
	EXPECT_EQ(run.log.TrickIds(), c.tricks);
	ASSERT_GE(run.log.texts.size(), c.shown.size());
	for (size_t i = 0; i < c.shown.size(); ++i)
		EXPECT_EQ(run.log.texts[i], c.shown[i]);
	ASSERT_EQ(g_landedTrickLog.nLanded, int32_t(c.tricks.size()));
	for (int32_t i = 0; i < g_landedTrickLog.nLanded; ++i)
	{
		// The marker of riding backwards names the trick after it and scores nothing of its own.
		if (g_landedTrickLog.aLanded[i].nTrick != k_nTrickBackwardsStart)
		{
			EXPECT_GT(g_landedTrickLog.aLanded[i].nPoints, 0) << "trick " << g_landedTrickLog.aLanded[i].nTrick;
		}
	}
}

INSTANTIATE_TEST_SUITE_P(Gestures, SlowPop, ::testing::Values(
	SlowPopCase{"TailPop", "ollie.txt", 0.0f, {k_nTrickOllie}, {L"Ollie"}},
	SlowPopCase{"NosePop", "nollie.txt", 0.0f, {k_nTrickNollie}, {L"Nollie"}},
	SlowPopCase{"TailPopRollingSlowly", "ollie.txt", 1.5f, {k_nTrickOllie}, {L"Ollie"}},
	SlowPopCase{"TailPopRollingBackSlowly", "ollie.txt", -1.5f, {k_nTrickBackwardsStart, k_nTrickOllie}, {}}));

// How high a full pop from a board at rest on level ground lifts it: the pop sets the upward speed
// to 35 x the pop scale x (0.8 or, with the realistic option, 0.6 of the ground normal's up part,
// + 0.4 or 0.6), and the park's gravity of 70.35 takes it back; the ollie boost's later steps only
// ever pull the board down. The rise of the board's centre is that ballistic height, and at most
// what the pop window adds by holding the pop speed for each further step the swipe goes on (two
// in the script), less what the tail's pivot and the boost take off.
struct PopHeightCase
{
	const char* szName;
	bool bRealistic;
	float fPopScale;
	float fKick;     // the pop's factor on level ground
};

void PrintTo(const PopHeightCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class PopHeight : public ::testing::TestWithParam<PopHeightCase>
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(GLTest_MakeContextCurrent());
		saved = g_realism;
	}
	void TearDown() override { g_realism = saved; }
	Realism saved;
};

TEST_P(PopHeight, FromStandstillFollowsThePopSpeedAndGravity)
{
	const PopHeightCase& c = GetParam();
	std::vector<ScenarioTouch> touches;
	std::string sError;
	ASSERT_TRUE(Scenario_ReadTouchScript(std::string(ZEMBRA_SOURCE_DIR "/tests/game/touches/ollie.txt"), &touches,
		&sError)) << sError;
	TrickScenario run;
	ASSERT_TRUE(run.Start(&sError)) << sError;
	g_realism.bRealistic = c.bRealistic ? 1 : 0;
	g_realism.fPopScale = c.fPopScale;
	g_realism.fGrindPopScale = c.fPopScale;
	run.scenario.PlaceBoard(Scenario::Standing());
	const float fStart = run.scenario.Body().frame.v3Translation.y;
	run.Run(touches, 120);
	float fTop = fStart;
	float fFastest = 0.0f;
	for (const ScenarioStep& step : run.scenario.Steps())
	{
		fTop = std::max(fTop, step.frame.v3Translation.y);
		fFastest = std::max(fFastest, step.v3Velocity.y);
	}
	const float fPopSpeed = 35.0f * c.fPopScale * c.fKick;
	const float fBallistic = fPopSpeed * fPopSpeed / (2.0f * 70.35487f);
	EXPECT_LE(fFastest, fPopSpeed + 0.01f);
	EXPECT_GE(fFastest, 0.9f * fPopSpeed);
	EXPECT_LE(fTop - fStart, fBallistic + 2.0f * 0.016f * fPopSpeed);
	EXPECT_GE(fTop - fStart, 0.75f * fBallistic);
	EXPECT_EQ(run.log.TrickIds(), std::vector<int32_t>{16});
}

INSTANTIATE_TEST_SUITE_P(Options, PopHeight, ::testing::Values(
	PopHeightCase{"Plain", false, 1.0f, 1.2f},
	PopHeightCase{"Realistic", true, 0.7f, 1.2f}));

// A script the harness cannot play is refused with its reason, and plays nothing.
TEST(GestureScript, RefusesWhatAPlayerCannotDo)
{
	const struct
	{
		const char* szText;
		const char* szReason;
	} cases[] = {
		{"0 down 1 10 10\n16 down 1 20 20\n", "pressed twice"},
		{"0 move 4 10 10\n", "not pressed"},
		{"0 down 1 1 1\n0 down 2 1 1\n0 down 3 1 1\n0 down 4 1 1\n0 down 5 1 1\n0 down 6 1 1\n", "more touches"},
		{"0 cancel\n", "cancel"},
		{"16 down 1 10\n", "bad position"},
		{"0 down 1 10 10\n5 move 1 20 20\n", "in one frame"},
	};
	const std::string sPath = testing::TempDir() + "/gesture.txt";
	for (const auto& c : cases)
	{
		FILE* pFile = std::fopen(sPath.c_str(), "wb");
		ASSERT_NE(pFile, nullptr);
		std::fputs(c.szText, pFile);
		std::fclose(pFile);
		std::vector<ScenarioTouch> touches(1);
		std::string sError;
		EXPECT_FALSE(Scenario_ReadTouchScript(sPath, &touches, &sError)) << c.szText;
		EXPECT_NE(sError.find(c.szReason), std::string::npos) << sError;
		EXPECT_TRUE(touches.empty());
	}
	std::vector<ScenarioTouch> touches;
	std::string sError;
	EXPECT_FALSE(Scenario_ReadTouchScript(sPath + ".missing", &touches, &sError));
	EXPECT_NE(sError.find("cannot read"), std::string::npos) << sError;
}

// Touches take the lowest free slot at their press, and keep it until they are let go.
TEST(GestureScript, GivesEachTouchTheLowestFreeSlot)
{
	const std::string sPath = testing::TempDir() + "/slots.txt";
	FILE* pFile = std::fopen(sPath.c_str(), "wb");
	ASSERT_NE(pFile, nullptr);
	std::fputs("# two fingers\n0 down 7 10 20\n16 down 9 30 40\n32 up 7 10 20\n48 move 9 35 45\n64 down 8 50 60\n", pFile);
	std::fclose(pFile);
	std::vector<ScenarioTouch> touches;
	std::string sError;
	ASSERT_TRUE(Scenario_ReadTouchScript(sPath, &touches, &sError)) << sError;
	ASSERT_EQ(touches.size(), 5u);
	const int anFrames[5] = {0, 1, 2, 3, 4};
	const int anSlots[5] = {0, 1, 0, 1, 0};
	for (int i = 0; i < 5; ++i)
	{
		EXPECT_EQ(touches[i].nFrame, anFrames[i]) << i;
		EXPECT_EQ(touches[i].nSlot, anSlots[i]) << i;
		EXPECT_EQ(touches[i].target.eKind, ScenarioTarget::ePixel);
	}
	EXPECT_EQ(touches[3].eAction, ScenarioAction::eMove);
	EXPECT_EQ(touches[3].target.v2Pixels.x, 35.0f);
	EXPECT_EQ(touches[3].target.v2Pixels.y, 45.0f);
}

}   // namespace

namespace
{

// A pop shove-it, its finger let go: the board goes on spinning about its long axis as well as
// about up, so a finger held on the deck first steadies it, half a turn round. Then, late in the
// air, another finger flicks off one edge of the deck as the screen shows it, and a third catches
// the board after one flip. The board points backwards now, yet the late trick is named by the
// edge flicked off on the screen, as the same flick is without the shove-it: the player's left
// edge gives the kickflip, not its mirror.
struct LateFlickCase
{
	const char* szName;
	float fFlickDx;                 // pixels the flick runs across the screen (left negative)
	std::vector<int32_t> tricks;
	std::vector<std::wstring> shown;
};

void PrintTo(const LateFlickCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class LateFlickAfterShoveIt : public ::testing::TestWithParam<LateFlickCase>
{
protected:
	void SetUp() override { ASSERT_TRUE(GLTest_MakeContextCurrent()); }
};

TEST_P(LateFlickAfterShoveIt, IsNamedByTheEdgeFlickedOnTheScreen)
{
	const LateFlickCase& c = GetParam();
	auto OnDeck = [](float dx) { return ScenarioTarget::Board(k_v3DeckCentre, VL::Vec2(dx, 0.0f)); };
	const float fEdge = c.fFlickDx < 0.0f ? -48.0f : 48.0f;
	// Frames of 16 ms: the swipe is pop-shove-it.txt's, the flick (from 752 ms) the first the
	// detector takes as a new trick high in the air.
	const std::vector<ScenarioTouch> touches = {
		{10, 0, ScenarioAction::ePress, ScenarioTarget::Pixel(320.0f, 634.0f)},
		{14, 0, ScenarioAction::eMove, ScenarioTarget::Pixel(470.0f, 784.0f)},
		{15, 0, ScenarioAction::eMove, ScenarioTarget::Pixel(635.0f, 938.0f)},
		{20, 0, ScenarioAction::eRelease, ScenarioTarget::Here()},
		{40, 0, ScenarioAction::ePress, OnDeck(0.0f)},
		{46, 0, ScenarioAction::eRelease, ScenarioTarget::Here()},
		{47, 1, ScenarioAction::ePress, OnDeck(fEdge)},
		{48, 1, ScenarioAction::eMove, OnDeck(fEdge + c.fFlickDx * 0.5f)},
		{49, 1, ScenarioAction::eMove, OnDeck(fEdge + c.fFlickDx)},
		{51, 1, ScenarioAction::eRelease, ScenarioTarget::Here()},
		{70, 2, ScenarioAction::ePress, OnDeck(0.0f)},
		{130, 2, ScenarioAction::eRelease, ScenarioTarget::Here()},
	};
	TrickScenario run;
	std::string sError;
	ASSERT_TRUE(run.Start(&sError)) << sError;
	run.scenario.PlaceBoard(Scenario::Standing(), Scenario::Rolling(20.0f));
	float fHeadingAtFlick = 0.0f;
	for (int i = 0; i < 160; ++i)
	{
		run.Run(touches, 1);
		if (i == 47)
			fHeadingAtFlick = g_flipTrickTracker.fHeadingAngle;
	}
	EXPECT_GT(std::fabs(fHeadingAtFlick), 2.8f) << "the board points backwards when flicked";
	EXPECT_EQ(run.log.TrickIds(), c.tricks);
	for (const std::wstring& sName : c.shown)
		EXPECT_NE(std::find(run.log.texts.begin(), run.log.texts.end(), sName), run.log.texts.end());
}

// The late start is an entry of its own (43), the late trick after it.
INSTANTIATE_TEST_SUITE_P(Gestures, LateFlickAfterShoveIt, ::testing::Values(
	LateFlickCase{"OffTheLeftEdge", -200.0f, {8, 43, 0}, {L"Pop Shove-it", L"Late", L"Kickflip"}},
	LateFlickCase{"OffTheRightEdge", 200.0f, {8, 43, 4}, {L"Pop Shove-it", L"Late", L"Heelflip"}}));

}   // namespace
