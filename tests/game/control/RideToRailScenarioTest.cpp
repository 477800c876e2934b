#include "game/FirstParkRide.h"

#include "board/DynamicObjectSkateboard.h"
#include "board/GrindLockOn.h"
#include "board/TrickState.h"
#include "game/camera/Camera.h"
#include "game/camera/StartPlacement.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameStep.h"
#include "game/replay/Replay.h"
#include "support/GLTest.h"
#include "support/TrickLog.h"
#include "world/WorldInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

// A player riding from where one of the first park's starts stood to a rail or ledge beside its line, aiming
// the board with the carve the help page teaches (a finger on the tail leaned sideways) or with
// its wheel (two fingers on the deck turned about each other), and grinding it: the board must be
// steerable onto a rail without a respawn. The player is played by a small loop that looks at the
// board each frame as a player looks at the screen, and moves the fingers only as the gestures allow.

namespace
{

struct RideCase
{
	const char* szName;
	StartPosition place;     // as a start row: kept after the park's start there moved elsewhere
	VL::Vec3 v3From;         // the grind edge's line, in the direction the board rides it
	VL::Vec3 v3To;
	float fOffset;           // how far from the start's line the edge lies (at least), to show the aim
};

void PrintTo(const RideCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class RideToRail : public ::testing::TestWithParam<RideCase>, protected FirstParkRide
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(GLTest_MakeContextCurrent());
		ASSERT_TRUE(scenario.Start(1, k_nFirstParkRide));
		log.Install();
	}
	void TearDown() override { TrickLog::Remove(); }

	void AfterFrame() override { nGrindSteps += g_grindState.eGrind != 0 ? 1 : 0; }

	// The board at the case's place, facing away from its camera as a respawn turns it,
	// and the edge's line: d along it, n across it (both level).
	void PlaceAtStart(const RideCase& c)
	{
		PlaceAt(c.place, c.v3From, c.v3To);
		ASSERT_GT(std::fabs(Across(scenario.Body().frame.v3Translation)), c.fOffset)
			<< "the start's own line misses the edge";
	}

	// The ollie of a finger on the tail at (fX, fY): swiped down the screen, let go, and a finger
	// held on the deck's middle to keep the board on the edge; then the board must ride the edge
	// itself with a grind scored.
	void OllieAndExpectTheEdgeGround(float fX, float fY)
	{
		Frame({At(0, ScenarioAction::eMove, VL::Vec2(fX, fY + 150.0f))});
		Frame({At(0, ScenarioAction::eMove, VL::Vec2(fX + 2.0f, fY + 300.0f))});
		Frame({});
		Frame({At(0, ScenarioAction::eRelease, VL::Vec2(fX + 2.0f, fY + 300.0f))});
		Frame({At(0, ScenarioAction::ePress, OnBoard(VL::Vec3(0.0f, 0.1f - 0.5f, 0.0f)))});
		int nGrindEvents = 0;
		float fFurthest = -1000.0f;
		for (int i = 0; i < 150; ++i)
		{
			Frame({});
			if (g_grindState.eGrind != 0)
				fFurthest = std::max(fFurthest, Along(scenario.Body().frame.v3Translation));
		}
		for (uint64_t nEvent : log.events)
			nGrindEvents += ReplayEvent_Kind(nEvent) == k_nReplayEventGrind ? 1 : 0;

		EXPECT_GE(nGrindEvents, 1) << "a grind was scored";
		EXPECT_GE(nGrindSteps, 16) << "the board rode the edge";
		EXPECT_GT(fFurthest, 0.0f) << "along the edge itself";
		EXPECT_LE(fFurthest, fLength + 1.0f);
	}

	TrickLog log;
	int nGrindSteps = 0;
};

TEST_P(RideToRail, CarvedOntoTheEdgeItIsGround)
{
	const RideCase& c = GetParam();
	ASSERT_NO_FATAL_FAILURE(PlaceAtStart(c));

	// Pixels the finger leans per unit of the turn still to make (the sine of the angle), and how far
	// before the edge's start the ollie goes.
	constexpr float k_fGain = 120.0f;
	constexpr float k_fLead = 4.0f;

	Push();

	// Aiming: a finger goes down on the tail, and each frame it leans sideways by how far the board's
	// way points off a point some way along the edge's line: the carve.
	const VL::Vec2 v2Press = OnBoard(k_v3Tail);
	Frame({At(0, ScenarioAction::ePress, v2Press)});
	float fTurned = 0.0f;
	int nAimFrames = 0;
	for (; nAimFrames < 600; ++nAimFrames)
	{
		const VL::DynamicObjectSkateboard& body = scenario.Body();
		const VL::Vec3 p = body.frame.v3Translation;
		if (Along(p) > -k_fLead)
			break;
		const VL::Vec3 f = FirstParkRide_Level(body.frame.m33Rotation[2]);
		const VL::Vec3 v3Aim = c.v3From + d * std::max(Along(p) + 8.0f, 0.0f);
		const VL::Vec3 u = FirstParkRide_Level(v3Aim - p);
		const float fTurn = f.Cross(u).y;   // the sine of the turn from the board's way to the aim, about up
		// The finger leans towards the aim point's side, more the further the board points off it.
		const float fLean = std::clamp(k_fGain * fTurn, -60.0f, 60.0f);
		fTurned = std::max(fTurned, std::fabs(fLean));
		const VL::Vec2 v2Tail = OnBoard(k_v3Tail);
		Frame({At(0, ScenarioAction::eMove, VL::Vec2(v2Press.x + fLean, v2Tail.y))});
	}
	ASSERT_LT(nAimFrames, 600) << "the board never came up to the edge";

	EXPECT_GT(fTurned, 5.0f) << "the finger leaned to aim";
	// The tail finger straightened first.
	const VL::Vec2 v2Tail = OnBoard(k_v3Tail);
	Frame({At(0, ScenarioAction::eMove, VL::Vec2(v2Press.x, v2Tail.y))});
	OllieAndExpectTheEdgeGround(v2Press.x, v2Tail.y);
}

// The same ride steered with the wheel the help page teaches: two fingers on the deck, turned about
// each other like a wheel. The twist steers a rolling board, so the board is pushed first; once it
// is lined up both fingers let go, and the tail pops it onto the edge.
TEST_P(RideToRail, SteeredWithTwoFingersOntoTheEdgeItIsGround)
{
	const RideCase& c = GetParam();
	ASSERT_NO_FATAL_FAILURE(PlaceAtStart(c));

	// Radians the wheel turns per unit of the turn still to make, the most it turns, and how far
	// before the edge's start the fingers let go and the ollie goes.
	constexpr float k_fGain = 0.6f;
	constexpr float k_fMostTwist = 0.3f;
	constexpr float k_fLead = 6.0f;
	constexpr float k_fPopLead = 4.0f;

	Push();

	// The wheel: two fingers on the deck either side of its middle, then turned about their midpoint
	// each frame by how far the board's way points off a point along the edge's line.
	const VL::Vec2 v2Front = OnBoard(VL::Vec3(0.0f, -0.4f, 0.8f));
	const VL::Vec2 v2Back = OnBoard(VL::Vec3(0.0f, -0.4f, -0.8f));
	const VL::Vec2 v2Mid = (v2Front + v2Back) * 0.5f;
	const VL::Vec2 v2Half = (v2Front - v2Back) * 0.5f;
	Frame({At(0, ScenarioAction::ePress, v2Front), At(1, ScenarioAction::ePress, v2Back)});
	float fTwisted = 0.0f;
	float fTwist = 0.0f;
	int nAimFrames = 0;
	for (; nAimFrames < 600; ++nAimFrames)
	{
		const VL::DynamicObjectSkateboard& body = scenario.Body();
		const VL::Vec3 p = body.frame.v3Translation;
		if (Along(p) > -k_fLead)
			break;
		const VL::Vec3 f = FirstParkRide_Level(body.frame.m33Rotation[2]);
		const VL::Vec3 v3Aim = c.v3From + d * std::max(Along(p) + 8.0f, 0.0f);
		const VL::Vec3 u = FirstParkRide_Level(v3Aim - p);
		const float fTurn = f.Cross(u).y;   // above 0 when the aim lies to the left, seen from behind
		// Turned like a steering wheel, a few degrees a frame at most: its top to the left (a
		// negative turn on the screen, whose y runs down) turns the board left.
		const float fWant = std::clamp(-k_fGain * fTurn, -k_fMostTwist, k_fMostTwist);
		fTwist += std::clamp(fWant - fTwist, -0.03f, 0.03f);
		fTwisted = std::max(fTwisted, std::fabs(fTwist));
		const float cs = std::cos(fTwist), sn = std::sin(fTwist);
		const VL::Vec2 v2Turned(v2Half.x * cs - v2Half.y * sn, v2Half.x * sn + v2Half.y * cs);
		Frame({At(0, ScenarioAction::eMove, v2Mid + v2Turned), At(1, ScenarioAction::eMove, v2Mid - v2Turned)});
	}
	ASSERT_LT(nAimFrames, 600) << "the board never came up to the edge";
	Frame({At(0, ScenarioAction::eRelease, v2Mid + v2Half), At(1, ScenarioAction::eRelease, v2Mid - v2Half)});
	while (Along(scenario.Body().frame.v3Translation) < -k_fPopLead && scenario.FrameCount() < 2000)
		Frame({});

	EXPECT_GT(fTwisted, 0.05f) << "the wheel was turned to aim";
	const VL::Vec2 v2Press = OnBoard(k_v3Tail);
	Frame({At(0, ScenarioAction::ePress, v2Press)});
	OllieAndExpectTheEdgeGround(v2Press.x, v2Press.y);
}

// Start 10 faces the ledge's end from its side of the ledge; start 7 rides beside the ledge towards
// the low rail, which lies four to the side of its line.
INSTANTIATE_TEST_SUITE_P(FirstPark, RideToRail, ::testing::Values(
	RideCase{"CarveOntoTheLedge", {{-140.0f, 0.95f, -14.0f}, {0.0f, -1.570796f, 0.0f}, {-144.98f, 6.5206f, -14.0f}}, VL::Vec3(-126.0f, 1.95f, -16.0f), VL::Vec3(-106.0f, 1.95f, -16.0f), 1.5f},
	RideCase{"CarveOntoTheLowRail", {{-115.0f, 0.95f, -24.0f}, {0.0f, -1.570796f, 0.0f}, {-119.98f, 6.5206f, -24.0f}}, VL::Vec3(-100.0f, 2.0f, -20.0f), VL::Vec3(-84.0f, 2.0f, -20.0f), 3.5f}));

}   // namespace
