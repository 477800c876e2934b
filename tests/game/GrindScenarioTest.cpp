#include "support/scenario/Scenario.h"

#include "board/DynamicObjectSkateboard.h"
#include "board/GrindScoring.h"
#include "board/TrickState.h"
#include "board/TrickTables.h"
#include "engine/CollisionObjectAABBMesh.h"
#include "engine/Physics.h"
#include "engine/StaticObject.h"
#include "game/Game.h"
#include "game/GameFrame.h"
#include "game/GameStep.h"
#include "game/Replay.h"
#include "game/Stats.h"
#include "game/TrickDetector.h"
#include "media/LocalisationManager.h"
#include "support/GLTest.h"
#include "support/GameWorld.h"
#include "support/GrindEdgePark.h"
#include "support/TrickLog.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// A rail of the park generator's vocabulary: 0.2 wide along z from fStart to fEnd (further towards
// -z: the harness's board rolls nose first that way), its top edge both ways.
constexpr float k_fRailTop = 2.0f;
constexpr uint32_t k_nRailSurface = 0x4000 | 0x2000 | 0x100000;
constexpr uint32_t k_nRailEdge = 0x20000 | 0x1000000;

VL::StaticObject* MakeRail(float fStart, float fEnd, float fTop)
{
	const float x0 = -0.1f;
	const float x1 = 0.1f;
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

	void Rail(float fStart, float fEnd, float fTop = k_fRailTop)
	{
		pRail = MakeRail(fStart, fEnd, fTop);
		VL::Physics::s_pPhysics->AddStaticObject(pRail);
		const VL::Vec3 a(0.0f, fTop, fStart);
		const VL::Vec3 b(0.0f, fTop, fEnd);
		GrindEdgePark_Set(*g_pWorld, {{k_nRailEdge, a, b}, {k_nRailEdge, b, a}});
	}
	void TearDown() override
	{
		TrickLog::Remove();
		if (pRail && VL::Physics::s_pPhysics)
			VL::Physics::s_pPhysics->RemoveStaticObject(pRail);
		if (pRail)
			pRail->Release();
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
	VL::StaticObject* pRail = nullptr;
	TrickLog log;
};

// The board aligned over a rail 10 long, moving along it at 15, dropped onto it: a 50-50 to the
// rail's end, scored from the speeds along the rail, and landed.
TEST_F(GrindScenario, AFiftyFiftyByBodyScript)
{
	Rail(0.0f, -10.0f);
	VL::MFrame frame = Scenario::Standing();
	frame.v3Translation = VL::Vec3(0.0f, k_fRailTop + frame.v3Translation.y, -1.0f);
	scenario.PlaceBoard(frame, Scenario::Rolling(15.0f));
	const int32_t nScoreBefore = g_nScore;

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
}

}   // namespace

namespace
{

// Dropped onto the rail as above; after three grind steps the board is lifted clear of it.
TEST_F(GrindScenario, ABoardLiftedAfterThreeGrindStepsLeavesNoTrace)
{
	Rail(0.0f, -10.0f);
	VL::MFrame frame = Scenario::Standing();
	frame.v3Translation = VL::Vec3(0.0f, k_fRailTop + frame.v3Translation.y, -1.0f);
	scenario.PlaceBoard(frame, Scenario::Rolling(15.0f));
	for (int i = 0; i < 30 && g_grindState.nSteps < 2; ++i)
		scenario.Frame({});
	ASSERT_EQ(g_grindState.nSteps, 2);
	ASSERT_EQ(g_grindState.eGrind, 1);
	// The next step still sees the rail's contacts of the last physics step: its third.
	frame = scenario.Body().frame;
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
	VL::MFrame frame = Scenario::Standing();
	frame.v3Translation = VL::Vec3(0.0f, k_fRailTop + frame.v3Translation.y, -1.0f);
	scenario.PlaceBoard(frame, Scenario::Rolling(1.5f));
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
	int32_t nTrickPoints = 0;
	for (int32_t i = nLandedBefore; i < g_landedTrickLog.nLanded; ++i)
		nTrickPoints += g_landedTrickLog.aLanded[i].nPoints;
	EXPECT_EQ(g_nScore - nScoreBefore, nTrickPoints + int32_t(float(nQuality) * 12.0f / 256.0f));
}

}   // namespace
