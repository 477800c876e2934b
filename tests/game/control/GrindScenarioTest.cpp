#include "support/scenario/Scenario.h"

#include "ParkScene.h"

#include "board/BoardContactRecords.h"
#include "board/DynamicObjectSkateboard.h"
#include "board/GrindLockOn.h"
#include "board/GrindScoring.h"
#include "board/Skateboard.h"
#include "board/TrickState.h"
#include "board/TrickTables.h"
#include "engine/CollisionObjectAABBMesh.h"
#include "engine/Physics.h"
#include "engine/StaticObject.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameStep.h"
#include "game/progress/Stats.h"
#include "game/replay/Replay.h"
#include "game/tricks/TrickDetector.h"
#include "media/FrameBufferObject.h"
#include "media/LocalisationManager.h"
#include "support/GLTest.h"
#include "support/GameWorld.h"
#include "support/GrindEdgePark.h"
#include "support/TrickLog.h"
#include "support/scenario/ScenarioPark.h"
#include "world/WorldInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace
{

// A rail of the park generator's vocabulary: 0.2 wide along z from fStart to fEnd (further towards
// -z: the harness's board rolls nose first that way), its top edge both ways.
constexpr float k_fRailTop = 2.0f;
constexpr uint32_t k_nRailSurface = 0x4000 | 0x2000 | 0x100000;
constexpr uint32_t k_nRailEdge = 0x20000 | 0x1000000;

VL::StaticObject* MakeRail(float x, float fStart, float fEnd, float fTop)
{
	const float x0 = x - 0.1f;
	const float x1 = x + 0.1f;
	const float z0 = fEnd;
	const float z1 = fStart;
	const float y = fTop;
	const VL::Vec3 corners[8] = {VL::Vec3(x0, 0.0f, z0), VL::Vec3(x1, 0.0f, z0), VL::Vec3(x1, 0.0f, z1), VL::Vec3(x0, 0.0f, z1),
		VL::Vec3(x0, y, z0), VL::Vec3(x1, y, z0), VL::Vec3(x1, y, z1), VL::Vec3(x0, y, z1)};
	// Top, the +x side and the -x side, each wound as the ground's quads are for their facing.
	int anFaces[3][4] = {{4, 5, 6, 7}, {1, 2, 6, 5}, {0, 4, 7, 3}};
	auto* pMesh = new VL::CollisionObjectAABBMesh();
	pMesh->Initialise(8, 3, 12);
	for (const VL::Vec3& v : corners)
		pMesh->AddVertex(v);
	for (int (&face)[4] : anFaces)
		pMesh->AddPolygon(4, face, int(k_nRailSurface));
	return GameWorld_MakeStatic(pMesh);
}

class GrindScenario : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(GLTest_MakeContextCurrent());
		ASSERT_TRUE(scenario.Start());
		log.Install();
	}

	// A rail along z at x; the park's grind edges become those of the rails added so far.
	void Rail(float fStart, float fEnd, float fTop = k_fRailTop, float x = 0.0f)
	{
		VL::StaticObject* pRail = MakeRail(x, fStart, fEnd, fTop);
		VL::Physics::s_pPhysics->AddStaticObject(pRail);
		rails.push_back(pRail);
		const VL::Vec3 a(x, fTop, fStart);
		const VL::Vec3 b(x, fTop, fEnd);
		edges.push_back({k_nRailEdge, a, b});
		edges.push_back({k_nRailEdge, b, a});
		GrindEdgePark_Set(*g_pWorld, edges);
	}
	// The board aligned over a rail at x (its top at k_fRailTop), moving along it at fSpeed, dropped onto it.
	void DropOntoRail(float fSpeed, float x = 0.0f)
	{
		VL::MFrame frame = Scenario::Standing();
		frame.v3Translation = VL::Vec3(x, k_fRailTop + frame.v3Translation.y, -1.0f);
		scenario.PlaceBoard(frame, Scenario::Rolling(fSpeed));
	}

	void TearDown() override
	{
		TrickLog::Remove();
		for (VL::StaticObject* pRail : rails)
		{
			if (VL::Physics::s_pPhysics)
				VL::Physics::s_pPhysics->RemoveStaticObject(pRail);
			pRail->Release();
		}
		g_pGapList = nullptr;
		g_nNumGaps = 0;
	}

	// The grind events logged, each checked to be a 50-50; nQuality gets the last one's quality.
	int FiftyFiftyEvents(uint32_t& nQuality) const
	{
		int nEvents = 0;
		for (uint64_t nEvent : log.events)
			if (ReplayEvent_Kind(nEvent) == k_nReplayEventGrind)
			{
				++nEvents;
				EXPECT_EQ(ReplayEvent_Id(nEvent), 1);
				nQuality = ReplayEvent_Quality(nEvent);
			}
		return nEvents;
	}

	Scenario scenario;
	std::vector<VL::StaticObject*> rails;
	std::vector<World::GrindEdge> edges;
	TrickLog log;
};

// The board aligned over a rail 10 long, moving along it at 15, dropped onto it: a 50-50 to the
// rail's end, scored from the speeds along the rail, and landed.
TEST_F(GrindScenario, AFiftyFiftyByBodyScript)
{
	Rail(0.0f, -10.0f);
	DropOntoRail(15.0f);
	const int32_t nScoreBefore = g_nScore;
	LandedTrickLog_Clear();

	// Each frame is one step: the detector grinds with the speed the frame started with.
	std::vector<float> afSpeeds;
	std::vector<int32_t> aeGrinds;
	for (int i = 0; i < 100; ++i)
	{
		const float fSpeed = std::fabs(scenario.Body().v3Velocity.z);
		const int32_t nStepsBefore = g_grindState.nSteps;
		const int32_t eBefore = g_grindState.eGrind;
		scenario.Frame({});
		aeGrinds.push_back(g_grindState.eGrind);
		if (g_grindState.eGrind == 1 && (eBefore == 0 || g_grindState.nSteps == nStepsBefore + 1))
			afSpeeds.push_back(fSpeed);
	}

	int nLongest = 0;
	for (int i = 0, nRun = 0; i < int(aeGrinds.size()); ++i)
	{
		nRun = aeGrinds[i] == 1 ? nRun + 1 : 0;
		nLongest = std::max(nLongest, nRun);
	}
	ASSERT_GE(nLongest, 16) << "the board must ride the rail";
	const std::wstring sName = g_localisationManager.GetText(Grind_GetNameId(1)).GetChars();
	EXPECT_EQ(std::count(log.texts.begin(), log.texts.end(), sName), 1);

	uint32_t nQuality = 0;
	EXPECT_EQ(FiftyFiftyEvents(nQuality), 1);

	// The points from the speeds along the rail; its surface (0x4000) pays half the distance.
	float fPoints = 0.0f;
	float fDistance = 0.0f;
	for (float s : afSpeeds)
	{
		if (!(s > 2.0f))
			continue;
		fDistance += s * 0.016666668f;
		fPoints = Grind_AddPoints(fPoints, Grind_StepRate(1, fDistance, 1.0f), s * 0.008333334f, 12);
	}
	EXPECT_EQ(nQuality, uint32_t(fPoints * 256.0f / 12.0f));
	EXPECT_EQ(g_nScore - nScoreBefore, int32_t(fPoints)) << "the landed combo is the grind";
	EXPECT_EQ(g_grindState.eGrind, 0);
	EXPECT_EQ(g_stats.abGrindLanded[1], 1);
	// The run report's list holds the grind with its name and points.
	ASSERT_EQ(g_landedTrickLog.nLanded, 1);
	EXPECT_TRUE(g_landedTrickLog.aLanded[0].bGrind);
	EXPECT_EQ(g_landedTrickLog.aLanded[0].nTrick, 1);
	EXPECT_EQ(g_landedTrickLog.aLanded[0].nNameId, Grind_GetNameId(1));
	EXPECT_EQ(g_landedTrickLog.aLanded[0].nPoints, int32_t(fPoints));
	LandedTrickLog_Clear();
}

}   // namespace

namespace
{

// Dropped onto the rail as above; after three grind steps the board is lifted clear of it.
TEST_F(GrindScenario, ABoardLiftedAfterThreeGrindStepsLeavesNoTrace)
{
	Rail(0.0f, -10.0f);
	DropOntoRail(15.0f);
	for (int i = 0; i < 30 && g_grindState.nSteps < 2; ++i)
		scenario.Frame({});
	ASSERT_EQ(g_grindState.nSteps, 2);
	ASSERT_EQ(g_grindState.eGrind, 1);
	// The next step still sees the rail's contacts of the last physics step: its third.
	VL::MFrame frame = scenario.Body().frame;
	frame.v3Translation.y += 6.0f;
	scenario.PlaceBoard(frame, VL::Vec3(0.0f, 12.0f, -15.0f));
	scenario.Frame({});
	EXPECT_EQ(g_grindState.nSteps, 3);
	scenario.Run({}, 8);
	EXPECT_EQ(g_grindState.eGrind, 0);
	EXPECT_EQ(g_grindState.nSteps, 3);
	for (uint64_t nEvent : log.events)
		EXPECT_NE(ReplayEvent_Kind(nEvent), k_nReplayEventGrind);
	EXPECT_TRUE(log.texts.empty());
	EXPECT_EQ(g_nTrickBufferSize, 0);
}

// Dropped onto the rail at 1.5: every grind step takes 5 % off the speed along it.
TEST_F(GrindScenario, ASlowGrindLosesFivePercentOfItsSpeedEachStep)
{
	Rail(0.0f, -10.0f);
	DropOntoRail(1.5f);
	for (int i = 0; i < 30 && g_grindState.nSteps < 2; ++i)
		scenario.Frame({});
	ASSERT_NE(g_grindState.eGrind, 0);
	// The rail's friction takes a little more on top.
	for (int i = 0; i < 5; ++i)
	{
		const float fBefore = std::fabs(scenario.Body().v3Velocity.z);
		scenario.Frame({});
		const float fAfter = std::fabs(scenario.Body().v3Velocity.z);
		EXPECT_LE(fAfter, fBefore * 0.95f + 1e-4f) << i;
	}
}

}   // namespace

namespace
{

constexpr ScenarioAction k_press = ScenarioAction::ePress;
constexpr ScenarioAction k_move = ScenarioAction::eMove;
constexpr ScenarioAction k_release = ScenarioAction::eRelease;

// Rolling at 15 along the rail's line towards it: an ollie from the tail, then a finger held on the
// deck's middle until the board is down on the rail. The ollie comes down about 13 along; the rail
// ends soon enough after that for the 50-50 to close before a kind change could count.
TEST_F(GrindScenario, AFiftyFiftyByTouches)
{
	Rail(-6.0f, -27.0f, 1.0f);
	scenario.PlaceBoard(Scenario::Standing(), Scenario::Rolling(15.0f));
	const int32_t nScoreBefore = g_nScore;
	const int32_t nLandedBefore = g_landedTrickLog.nLanded;
	const std::vector<ScenarioTouch> touches = {{2, 0, k_press, ScenarioTarget::Board(k_v3Tail)},
		{5, 0, k_move, ScenarioTarget::Here()},
		{7, 0, k_move, ScenarioTarget::Board(k_v3Tail, VL::Vec2(0.0f, 300.0f))},
		{9, 0, k_release, ScenarioTarget::Here()},
		{10, 0, k_press, ScenarioTarget::Board(VL::Vec3(0.0f, 0.1f - 0.5f, 0.0f))}};
	int nLongest = 0;
	for (int i = 0, nRun = 0; i < 220; ++i)
	{
		scenario.Frame(touches);
		nRun = g_grindState.eGrind == 1 ? nRun + 1 : 0;
		nLongest = std::max(nLongest, nRun);
	}
	ASSERT_GE(nLongest, 16) << "the board must come down on the rail";
	EXPECT_EQ(g_grindState.eGrind, 0);

	// One grind event, a 50-50; its quality holds the grind's points in steps of 12 / 256.
	uint32_t nQuality = 0;
	ASSERT_EQ(FiftyFiftyEvents(nQuality), 1);
	EXPECT_GT(nQuality, 0u);
	// The landed line lists the ollie and the grind, each with the points it added.
	int32_t nTrickPoints = 0;
	int nGrinds = 0;
	for (int32_t i = nLandedBefore; i < g_landedTrickLog.nLanded; ++i)
	{
		const LandedTrick& landed = g_landedTrickLog.aLanded[i];
		if (!landed.bGrind)
		{
			nTrickPoints += landed.nPoints;
			continue;
		}
		++nGrinds;
		EXPECT_EQ(landed.nTrick, 1);
		EXPECT_EQ(landed.nPoints, int32_t(float(nQuality) * 12.0f / 256.0f));
	}
	EXPECT_EQ(nGrinds, 1);
	EXPECT_EQ(g_nScore - nScoreBefore, nTrickPoints + int32_t(float(nQuality) * 12.0f / 256.0f));
}

}   // namespace

namespace
{

constexpr int32_t k_nTextGapNew = 281;
constexpr int k_nLowRailGap = 16;

// Two rails of the park's rail lane, A inside G_Rail1_A and B inside G_Rail1_B: the board grinds A,
// is thrown up near its end and comes down on B, grinding: park 0's rail gap.
TEST_F(GrindScenario, ARailToRailJumpNamesTheRailGap)
{
	g_eCurrentWorld = 0;
	g_pGapList = g_pWorldInfo[0].pGapList;
	g_nNumGaps = WorldInfo_CountGaps(g_pGapList);
	g_stats.Initialise();
	ASSERT_STREQ(g_pGapList[k_nLowRailGap].szName, "Low Rail Gap");
	const float x = k_fScenarioRailX;
	Rail(0.0f, -9.0f, k_fRailTop, x);
	Rail(-13.0f, -30.0f, k_fRailTop, x);
	DropOntoRail(15.0f, x);
	while (scenario.Body().frame.v3Translation.z > -7.0f && scenario.FrameCount() < 100)
		scenario.Frame({});
	ASSERT_EQ(g_grindState.eGrind, 1) << "the board grinds A";
	const VL::DynamicObjectSkateboard& body = scenario.Body();
	scenario.PlaceBoard(body.frame, body.v3Velocity + VL::Vec3(0.0f, 14.0f, 0.0f), body.v3AngularVelocity);
	int nOnB = 0;
	for (int i = 0; i < 120 && nOnB < 16; ++i)
	{
		scenario.Frame({});
		if (g_grindState.eGrind != 0 && scenario.Body().frame.v3Translation.z < -13.0f)
			++nOnB;
	}
	ASSERT_GE(nOnB, 16) << "the board grinds B";
	const std::wstring sGap = g_localisationManager.GetText(k_nTextGapNew).GetChars() + std::wstring(L": Low Rail Gap");
	EXPECT_EQ(std::count(log.texts.begin(), log.texts.end(), sGap), 1);
	EXPECT_EQ(g_stats.aWorld[0].pnGapLanded[k_nLowRailGap], 1u);
}

// The board dropped onto a rail grinds it for 30 steps; one wear pass paints the strokes of its
// trucks into the bottom half of the wear map, and the wear file keeps them.
TEST_F(GrindScenario, ARailGrindWearsTheBottomOfTheBoard)
{
	Rail(0.0f, -20.0f);
	DropOntoRail(15.0f);
	for (int i = 0; i < 60 && g_grindState.nSteps < 30; ++i)
		scenario.Frame({});
	ASSERT_GE(g_grindState.nSteps, 30);
	ASSERT_TRUE(g_pSkateboard);
	Skateboard& board = *g_pSkateboard;
	board.RenderWear();
	const auto Red = [&board] {
		std::vector<int> red;
		for (const Rgba& p : GLTest_ReadTexture(board.pWearMap[0]->nTexture, 16, 64))
			red.push_back(p.r);
		return red;
	};
	const std::vector<int> worn = Red();
	// The rail runs under the board's middle: its wear lies in the middle columns of the bottom half.
	const auto BottomCells = [](const std::vector<int>& red) {
		int n = 0;
		for (int i = 1; i < 16 * 32; ++i)
			n += red[i] != 0;
		return n;
	};
	EXPECT_GT(BottomCells(worn), 0) << "the bottom half holds wear";
	for (int i = 1; i < 16 * 64; ++i)
	{
		const int x = i % 16;
		if (i >= 16 * 32 || x < 6 || x > 9)
		{
			ASSERT_EQ(worn[i], 0) << x << ", " << i / 16;
		}
	}

	board.SaveWear(7, 0);
	board.ResetWear(true);
	ASSERT_EQ(BottomCells(Red()), 0);
	board.LoadWear(7, 0);
	const std::vector<int> loaded = Red();
	for (int i = 1; i < 16 * 64; ++i)
		ASSERT_EQ(loaded[i], worn[i]) << i;
}

}   // namespace

namespace
{

// The coping's surface bit.
constexpr uint32_t k_nCopingTop = 0x1000;

// The board on the quarter pipe's deck, nose away from the ramp, rolling back slowly towards the
// coping, with a finger held on the tail, out beyond its end: the tail tips down onto the coping
// with the finger far out over the ramp, so the tail's slide lock starts dropping in. While no
// wheel touches, the ground normal faces out of the ramp; the finger lets go and the board rolls in.
TEST_F(GrindScenario, DroppingInFromTheCopingRollsIntoTheRamp)
{
	VL::MFrame frame = Scenario::Standing();
	frame.v3Translation = VL::Vec3(-75.0f, k_fScenarioCopingTop + frame.v3Translation.y, k_fScenarioCopingZ - 1.45f);
	scenario.PlaceBoard(frame, VL::Vec3(0.0f, 0.0f, 0.55f));
	scenario.PlaceCamera();
	std::vector<ScenarioTouch> finger = {{2, 0, k_press, ScenarioTarget::Board(VL::Vec3(0.0f, 0.1f, -3.6f))}};
	const VL::Vec3 v3OutOfTheRamp(0.0f, 0.0f, 1.0f);
	int nStartFrame = -1;
	std::vector<int32_t> anWheels;
	std::vector<int32_t> anDroppingIn;
	std::vector<VL::Vec3> av3Normals;
	uint32_t nTailContact = 0;
	for (int i = 0; i < 300; ++i)
	{
		// The detector reads the contacts the last frame's physics step found.
		const uint32_t nTailBefore = g_pnCollidedBottom[k_nBoardPartDeckBack];
		scenario.Frame(finger);
		anWheels.push_back(g_nNumWheelsOnGround);
		anDroppingIn.push_back(g_nDroppingIn);
		av3Normals.push_back(scenario.Body().v3GroundNormal);
		if (nStartFrame < 0 && g_nDroppingIn != 0)
		{
			nStartFrame = i;
			nTailContact = nTailBefore;
			EXPECT_EQ(g_nDroppingIn, 30);
			EXPECT_GE(g_durorTouchPosFirst.nTouch, 0) << "it starts while the finger holds the tail";
			finger.push_back({i + 6, 0, k_release, ScenarioTarget::Here()});
		}
	}
	ASSERT_GE(nStartFrame, 0) << "dropping in never started";
	EXPECT_NE(nTailContact & k_nCopingTop, 0u) << "the tail lies on the coping";

	// A frame's detector sees the wheels counted before the frame's physics step, and that step
	// sets the ground normal again when a wheel touches: a frame that starts dropping in with no
	// wheel down and touches none leaves the normal it forced.
	int nForced = 0;
	for (size_t i = 1; i + 1 < anWheels.size(); ++i)
		if (anDroppingIn[i - 1] >= 1 && anWheels[i - 1] == 0 && anWheels[i + 1] == 0)
		{
			++nForced;
			EXPECT_EQ(av3Normals[i], v3OutOfTheRamp) << "frame " << i;
		}
	EXPECT_GT(nForced, 0);

	// Down the ramp and out onto the flat in front of it, rolling away.
	const VL::DynamicObjectSkateboard& body = scenario.Body();
	EXPECT_GT(body.frame.v3Translation.z, k_fScenarioCopingZ + k_fScenarioQuarterRadius);
	EXPECT_LT(body.frame.v3Translation.y, 1.5f);
	EXPECT_GT(body.v3Velocity.z, 5.0f);
}

}   // namespace

namespace
{

// The back-truck classifier's kinds: a truck square on the edge, at an angle, or turned away.
bool BackTruckKind(int32_t eGrind)
{
	return eGrind == 2 || (eGrind >= 9 && eGrind <= 17);
}

// The board high on the quarter pipe's transition, where it is 70 degrees steep, rolling at 8 along
// the coping and turned 15 degrees up the ramp, a finger held on the deck: it rolls up to the lip
// and its back truck stalls on the coping, held there by the coping assist. Gravity alone adds at
// most 70.35 / 60 to the speed in a step; the assist adds nothing.
TEST_F(GrindScenario, ABackTruckStallOnTheCoping)
{
	const float a = 70.0f * 3.14159265f / 180.0f;
	const float fYaw = 15.0f * 3.14159265f / 180.0f;
	const float r = k_fScenarioQuarterRadius;
	const VL::Vec3 n(0.0f, std::cos(a), std::sin(a));
	const VL::Vec3 v3Surface(-75.0f, r - r * std::cos(a), k_fScenarioCopingZ + r - r * std::sin(a));
	const VL::Vec3 v3UpTheRamp(0.0f, std::sin(a), -std::cos(a));
	const VL::Vec3 Z = VL::Vec3(-std::cos(fYaw), 0.0f, 0.0f) + v3UpTheRamp * std::sin(fYaw);
	const VL::MFrame frame(VL::Mat33(n.Cross(Z), n, Z), v3Surface + n * Scenario::Standing().v3Translation.y);
	scenario.PlaceBoard(frame, Z * 8.0f);
	scenario.PlaceCamera();
	const std::vector<ScenarioTouch> finger = {{1, 0, k_press, ScenarioTarget::Board(k_v3DeckCentre)}};

	const float fGravityStep = 70.35487f / 60.0f;
	int nHeld = 0;
	int nClassified = 0;
	bool bHeldBefore = false;
	for (int i = 0; i < 60; ++i)
	{
		const float fSpeedBefore = scenario.Body().v3Velocity.Length();
		// The frame's detector classifies what the last frame left: its held truck and its wheels; the
		// grind follows the kind it classifies for its first 16 steps.
		const bool bClassifiesHeld = bHeldBefore && g_nNumWheelsOnGround <= 3 && g_grindState.nSteps < 16;
		scenario.Frame(finger);
		if (bClassifiesHeld && g_grindState.eGrind != 0)
		{
			++nClassified;
			EXPECT_TRUE(BackTruckKind(g_grindState.eGrind)) << "frame " << i << ": kind " << g_grindState.eGrind;
		}
		bHeldBefore = g_bCoapingGrindHackTail;
		if (!g_bCoapingGrindHackTail)
			continue;
		++nHeld;
		EXPECT_LE(scenario.Body().v3Velocity.Length(), fSpeedBefore + fGravityStep) << "frame " << i;
	}
	EXPECT_GE(nHeld, 3) << "the coping assist holds the back truck";
	EXPECT_GT(nClassified, 0);
	EXPECT_GE(scenario.Body().frame.v3Translation.y, k_fScenarioCopingTop - 1.0f) << "the board stalls at the lip";

	// Let go, it comes back in: down the transition and out in front of the ramp.
	scenario.Run({{60, 0, k_release, ScenarioTarget::Here()}}, 90);
	const VL::Vec3 p = scenario.Body().frame.v3Translation;
	EXPECT_LT(p.y, 2.0f);
	EXPECT_GT(p.z, k_fScenarioCopingZ + 2.0f);
}

}   // namespace

namespace
{

struct RailDragCase
{
	const char* szName;
	float fPixelsPerFrame;   // the finger's drag to the right of the screen each frame (left below 0)
};

void PrintTo(const RailDragCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class RailDrag : public GrindScenario, public ::testing::WithParamInterface<RailDragCase> {};

// The board grinds a long rail away from the camera with a finger held on its deck, which then
// drags across the rail, 8 pixels a frame (a swipe takes 32 in one): the drag the finger builds
// up across the rail steers the board off it, on the side it was dragged to (the camera looks
// along the rail: screen left is -x), down onto its wheels. A finger held still keeps it on.
TEST_P(RailDrag, SteersTheBoardOffOnThatSide)
{
	const RailDragCase& c = GetParam();
	Rail(0.0f, -60.0f);
	DropOntoRail(15.0f);
	for (int i = 0; i < 30 && g_grindState.nSteps < 4; ++i)
		scenario.Frame({});
	ASSERT_EQ(g_grindState.eGrind, 1);
	const int nPress = scenario.FrameCount();
	const VL::Vec2 p = scenario.Pixel(ScenarioTarget::Board(k_v3DeckCentre));
	std::vector<ScenarioTouch> touches = {{nPress, 0, k_press, ScenarioTarget::Pixel(p.x, p.y)}};
	for (int k = 1; k <= 40; ++k)
		touches.push_back({nPress + 4 + k, 0, k_move, ScenarioTarget::Pixel(p.x + c.fPixelsPerFrame * float(k), p.y)});
	int nEdgeHolds = 0;
	float fFurthest = 0.0f;
	for (int i = 0; i < 100; ++i)
	{
		scenario.Frame(touches);
		nEdgeHolds += scenario.Steps().back().anHookCalls[eHookGrindEdgeHold];
		const float x = scenario.Body().frame.v3Translation.x;
		if (std::fabs(x) > std::fabs(fFurthest))
			fFurthest = x;
	}
	EXPECT_GT(nEdgeHolds, 0) << "the finger held the board on the rail";
	if (c.fPixelsPerFrame == 0.0f)
	{
		// The hold keeps it on, leaning a little to the side the rail's own pull gives it.
		EXPECT_LT(std::fabs(fFurthest), 1.2f) << "still on the rail";
		EXPECT_GT(scenario.Body().frame.v3Translation.y, k_fRailTop);
		EXPECT_NE(g_grindState.eGrind, 0);
		return;
	}
	scenario.Run(touches, 40);
	EXPECT_EQ(g_grindState.eGrind, 0) << "the grind is over";
	const VL::Vec3 v3Board = scenario.Body().frame.v3Translation;
	EXPECT_GT(c.fPixelsPerFrame > 0.0f ? v3Board.x : -v3Board.x, 2.0f) << "off the rail on the dragged side";
	EXPECT_LT(v3Board.y, 1.0f) << "down on the ground beside it";
	EXPECT_EQ(g_nNumWheelsOnGround, 4);
}

INSTANTIATE_TEST_SUITE_P(Sides, RailDrag, ::testing::Values(
	RailDragCase{"Left", -8.0f},
	RailDragCase{"Right", 8.0f},
	RailDragCase{"HeldStill", 0.0f}));

}   // namespace

namespace
{

constexpr int32_t k_nFeeble = 9;

struct FeebleSideCase
{
	const char* szName;
	float fSide;   // +1: the board comes from +x, the side that swaps the truck kinds for travel towards -z
};

void PrintTo(const FeebleSideCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class FeebleFromEitherSide : public GrindScenario, public ::testing::WithParamInterface<FeebleSideCase> {};

// A low rail along the board's way; the board rolls at 15 towards it, 14 degrees off its line from
// one side, ollies, and a finger goes down on the tail, off to the far side, and stays there: the
// back truck comes down on the rail with the board hanging over the far side, a feeble. From the
// side that swaps the truck kinds the classifier sees the mirror of a feeble (a sugarcane's shape)
// and the swap names it a feeble again. Steering goes by that name: a feeble gets no push across
// the rail, so from either side the board hangs over the far side for the whole grind. Steered by
// the kind before the swap, the board from the swapping side was pushed as a sugarcane, back over
// the rail towards the side it came from.
TEST_P(FeebleFromEitherSide, HangsOverTheFarSideOfTheRail)
{
	const FeebleSideCase& c = GetParam();
	// Listed this way round, the grind finds the rail's edge that runs the board's way (towards -z):
	// the push a sugarcane gets across it runs towards +x.
	Rail(-6.0f, -40.0f, 1.0f);
	std::swap(edges[0], edges[1]);
	GrindEdgePark_Set(*g_pWorld, edges);
	const float fAngle = 14.0f * 3.14159265f / 180.0f;
	const VL::Vec3 Z(-c.fSide * std::sin(fAngle), 0.0f, -std::cos(fAngle));
	const VL::Vec3 Y(0.0f, 1.0f, 0.0f);
	VL::MFrame frame = Scenario::Standing();
	frame.m33Rotation = VL::Mat33(Y.Cross(Z), Y, Z);
	frame.v3Translation.x = c.fSide * 1.1f * 13.0f * std::tan(fAngle);
	scenario.PlaceBoard(frame, Z * 15.0f);
	scenario.PlaceCamera();
	const std::vector<ScenarioTouch> touches = {{2, 0, k_press, ScenarioTarget::Board(k_v3Tail)},
		{5, 0, k_move, ScenarioTarget::Here()},
		{7, 0, k_move, ScenarioTarget::Board(k_v3Tail, VL::Vec2(0.0f, 300.0f))},
		{9, 0, k_release, ScenarioTarget::Here()},
		{10, 0, k_press, ScenarioTarget::Board(VL::Vec3(0.5f * c.fSide, 0.1f, -2.5f))}};

	int32_t eNamed = 0;
	bool bAsApproached = true;
	int nSettledSteps = 0;
	// The board's centre across the rail, towards the side it came from, over the settled grind.
	float fAcrossSum = 0.0f;
	float fAcrossLast = 0.0f;
	for (int i = 0; i < 200; ++i)
	{
		scenario.Frame(touches);
		if (g_grindState.eGrind == 0)
			continue;
		if (g_grindState.nSteps == 16)
		{
			eNamed = g_grindState.eGrind;
			bAsApproached = g_grindState.bAsApproached;
		}
		if (g_grindState.nSteps > 16)
		{
			++nSettledSteps;
			fAcrossLast = c.fSide * scenario.Body().frame.v3Translation.x;
			fAcrossSum += fAcrossLast;
		}
	}
	ASSERT_EQ(eNamed, k_nFeeble) << "the grind is named when its kind settles";
	EXPECT_EQ(bAsApproached, c.fSide < 0.0f) << "the side it came from";
	int nFeebles = 0;
	for (uint64_t nEvent : log.events)
		nFeebles += ReplayEvent_Kind(nEvent) == k_nReplayEventGrind && ReplayEvent_Id(nEvent) == k_nFeeble ? 1 : 0;
	EXPECT_EQ(nFeebles, 1);
	ASSERT_GE(nSettledSteps, 40) << "the board rides the rail";
	EXPECT_LT(fAcrossSum / float(nSettledSteps), -0.3f) << "the board hangs over the far side of the rail";
	EXPECT_LT(fAcrossLast, -0.4f) << "and is still there when the grind stops";
}

INSTANTIATE_TEST_SUITE_P(Sides, FeebleFromEitherSide, ::testing::Values(
	FeebleSideCase{"FromTheSideThatKeepsTheKinds", -1.0f},
	FeebleSideCase{"FromTheSideThatSwapsThem", 1.0f}));

}   // namespace


namespace
{

// A rail as the park generator builds one: a six-sided prism with its flat top 1.65 above the
// ground, on posts, along x at z = k_fSideRailZ from x -20 to 4. The prism's underside is at the
// height of a rolling board's deck.
constexpr float k_fSideRailZ = -8.0f;
constexpr const char* k_szSideRail = R"({"type": "rail", "points": [[-20, 1.65, -8], [4, 1.65, -8]], "ground": 0,
	"posts": [[-19, 1.65, -8], [3, 1.65, -8]]})";

class RailBeside : public GrindScenario
{
protected:
	// The generator's rail in the physics world, its grind edges the park's.
	void GeneratedRail(const char* szRail)
	{
		const std::string sScene = std::string(R"({"bounds": [-110, -110, 110, 310], "light": {"sky": [1, 1, 1],
			"sun": [1, 1, 1]}, "materials": [], "volumes": [], "primitives": [)") + szRail + "]}";
		ParkScene scene;
		std::string sError;
		ASSERT_TRUE(ParkScene_Load(sScene, scene, sError)) << sError;
		const ParkFileData rail = ParkScene_Build(scene);
		int32_t nIndices = 0;
		for (const ParkPolygonData& polygon : rail.polygons)
			nIndices += int32_t(polygon.indices.size());
		auto* pMesh = new VL::CollisionObjectAABBMesh();
		pMesh->Initialise(int32_t(rail.collisionVertices.size()), int32_t(rail.polygons.size()), nIndices);
		for (const VL::Vec3& v : rail.collisionVertices)
			pMesh->AddVertex(v);
		for (const ParkPolygonData& polygon : rail.polygons)
		{
			const std::vector<int32_t> indices(polygon.indices.begin(), polygon.indices.end());
			pMesh->AddPolygon(int32_t(indices.size()), indices.data(), polygon.nAttribute);
		}
		VL::StaticObject* pRail = GameWorld_MakeStatic(pMesh);
		VL::Physics::s_pPhysics->AddStaticObject(pRail);
		rails.push_back(pRail);
		for (const ParkEdgeData& edge : rail.edges)
			edges.push_back({edge.nType, edge.v3Start, edge.v3End});
		GrindEdgePark_Set(*g_pWorld, edges);
	}

	// The board upright at (x, z), its nose along the heading (degrees from -z towards -x), rolling
	// that way at fSpeed.
	void Roll(float x, float z, float fDegrees, float fSpeed)
	{
		const float a = fDegrees * 3.14159265f / 180.0f;
		const VL::Vec3 v3Heading(-std::sin(a), 0.0f, -std::cos(a));
		const VL::Vec3 v3Up(0.0f, 1.0f, 0.0f);
		VL::MFrame frame = Scenario::Standing();
		frame.m33Rotation = VL::Mat33(v3Up.Cross(v3Heading), v3Up, v3Heading);
		frame.v3Translation.x = x;
		frame.v3Translation.z = z;
		scenario.PlaceBoard(frame, v3Heading * fSpeed);
	}

	// Runs nFrames; the steps in which the deck touched a grind surface and the grind events logged.
	void Run(int nFrames, int& nDeckOnRail, int& nGrindEvents)
	{
		nDeckOnRail = 0;
		for (int i = 0; i < nFrames; ++i)
		{
			scenario.Frame({});
			nDeckOnRail += g_pnCollidedCount[k_nBoardPartDeck] != 0 ? 1 : 0;
		}
		nGrindEvents = 0;
		for (uint64_t nEvent : log.events)
			nGrindEvents += ReplayEvent_Kind(nEvent) == k_nReplayEventGrind ? 1 : 0;
	}
};

struct RollCase
{
	const char* szName;
	float fDegrees;
	float fSpeed;
	float z;
};

void PrintTo(const RollCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class RailBesideRolls : public RailBeside, public ::testing::WithParamInterface<RollCase> {};

// A board rolling on its wheels into the rail's side, or along beside it, knocks its deck against
// the prism's underside or ducks under it: no slide on the rail, so nothing is scored.
TEST_P(RailBesideRolls, ScoresNoSlide)
{
	const RollCase& c = GetParam();
	GeneratedRail(k_szSideRail);
	Roll(0.0f, c.z, c.fDegrees, c.fSpeed);
	int nDeckOnRail = 0;
	int nGrindEvents = 0;
	Run(150, nDeckOnRail, nGrindEvents);
	ASSERT_GT(nDeckOnRail, 0) << "the deck must reach the rail";
	EXPECT_EQ(nGrindEvents, 0);
	EXPECT_EQ(g_grindState.eGrind, 0);
}

INSTANTIATE_TEST_SUITE_P(OnTheGround, RailBesideRolls, ::testing::Values(
	RollCase{"into its side at 45 degrees", 45.0f, 8.0f, 0.0f},
	RollCase{"into its side at 30 degrees", 30.0f, 14.0f, 0.0f},
	RollCase{"into its side at 60 degrees", 60.0f, 11.0f, 0.0f},
	RollCase{"along it, the deck under its side", 90.0f, 14.0f, k_fSideRailZ + 0.6f},
	RollCase{"along it fast, the deck under its side", 90.0f, 19.0f, k_fSideRailZ + 0.6f}));

// The same rail with the board's middle dropped across it, sliding along it: a board slide.
TEST_F(RailBeside, ABoardDroppedAcrossItSlides)
{
	GeneratedRail(k_szSideRail);
	Roll(0.0f, k_fSideRailZ, 0.0f, 0.0f);
	VL::MFrame frame = scenario.Body().frame;
	frame.v3Translation.y += 1.65f;
	scenario.PlaceBoard(frame, VL::Vec3(-12.0f, 0.0f, 0.0f));
	int nDeckOnRail = 0;
	int nGrindEvents = 0;
	Run(150, nDeckOnRail, nGrindEvents);
	ASSERT_GT(nDeckOnRail, 0);
	int nBoardSlides = 0;
	for (uint64_t nEvent : log.events)
		nBoardSlides += ReplayEvent_Kind(nEvent) == k_nReplayEventGrind && ReplayEvent_Id(nEvent) == 3 ? 1 : 0;
	EXPECT_EQ(nBoardSlides, 1);
}

}   // namespace
