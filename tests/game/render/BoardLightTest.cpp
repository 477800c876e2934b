#include <gtest/gtest.h>

#include "board/DynamicObjectSkateboard.h"
#include "board/Skateboard.h"
#include "game/frame/Game.h"
#include "game/render/BoardLight.h"
#include "platform/Folders.h"
#include "support/GLTest.h"
#include "support/HeapCounter.h"
#include "support/TempFolders.h"
#include "support/TestBuild.h"
#include "world/World.h"
#include "world/WorldInfo.h"

namespace
{

void ExpectNear(const VL::Vec3& a, const VL::Vec3& b, float fTolerance = 1e-5f)
{
	EXPECT_NEAR(a.x, b.x, fTolerance);
	EXPECT_NEAR(a.y, b.y, fTolerance);
	EXPECT_NEAR(a.z, b.z, fTolerance);
}

uint32_t Red(uint32_t r)
{
	return r | 0xFF000000u;
}

// A board turned a quarter about y (across = -z, along = +x) at (10, 2, -3), ground normal up.
TEST(BoardLightPoints, SampleAroundTheBoard)
{
	const VL::MFrame frame(VL::Mat33(VL::Vec3(0.0f, 0.0f, -1.0f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(1.0f, 0.0f, 0.0f)),
		VL::Vec3(10.0f, 2.0f, -3.0f));
	VL::Vec3 pv3Points[4];
	BoardLight_SamplePoints(frame, VL::Vec3(0.0f, 1.0f, 0.0f), pv3Points);
	ExpectNear(pv3Points[0], VL::Vec3(11.3f, 3.0f, -2.5f));
	ExpectNear(pv3Points[1], VL::Vec3(9.0f, 3.1f, -2.5f));
	ExpectNear(pv3Points[2], VL::Vec3(11.0f, 3.2f, -3.5f));
	ExpectNear(pv3Points[3], VL::Vec3(8.7f, 3.3f, -3.5f));
}

TEST(BoardLightAverage, HalvesInPairsByteByByte)
{
	struct Case { uint32_t pnColours[4]; uint32_t nAverage; };
	for (const Case& c : {
		// (255 + 0) and (128 + 64) in pairs, each half rounded down: (127 + 96) / 2 rounded down.
		Case{{Red(255), Red(0), Red(128), Red(64)}, 111u | 0xFE000000u},
		// No byte carries into its neighbour.
		Case{{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}, 0xFEFEFEFEu},
		Case{{0x00010203u, 0x00030201u, 0x00000000u, 0x00FF0000u}, 0x003F0100u},
		Case{{0x00000100u, 0x00000100u, 0x00000100u, 0x00000100u}, 0x00000000u}})
	{
		EXPECT_EQ(BoardLight_Average(c.pnColours), c.nAverage) << std::hex << c.nAverage;
	}
}

TEST(BoardLightTarget, AddsTheAmbientToTheBytes)
{
	const float pfAmbient[3] = {0.5f, 0.25f, 0.0f};
	ExpectNear(BoardLight_Target(0xFF804020u | 111u, pfAmbient), VL::Vec3(111.0f / 255.0f + 0.5f, 0x40 / 255.0f + 0.25f,
		0x80 / 255.0f));
}

struct EaseCase { float fSpeed; float k; };

class BoardLightEase : public ::testing::TestWithParam<EaseCase> {};

TEST_P(BoardLightEase, FollowsFasterWhenFast)
{
	int32_t nSnap = 0;
	VL::Vec3 v3Light(0.0f, 1.0f, 0.5f);
	const VL::Vec3 v3Target(1.0f, 0.0f, 0.5f);
	BoardLight_Step(nSnap, v3Light, v3Target, GetParam().fSpeed);
	ExpectNear(v3Light, VL::Vec3(GetParam().k, 1.0f - GetParam().k, 0.5f), 1e-6f);
	EXPECT_EQ(nSnap, 0);
}

INSTANTIATE_TEST_SUITE_P(Speeds, BoardLightEase, ::testing::Values(EaseCase{0.0f, 1.0f / 101.0f},
	EaseCase{9.0f, 1.0f - 100.0f / 110.0f}, EaseCase{99.0f, 0.5f}, EaseCase{400.0f, 0.5f}));

TEST(BoardLightSnap, TakesTheTargetForThreeSteps)
{
	int32_t nSnap = 3;
	VL::Vec3 v3Light(0.0f, 0.0f, 0.0f);
	for (int i = 0; i < 3; ++i)
	{
		const VL::Vec3 v3Target(float(i + 1), 0.5f, 0.25f);
		BoardLight_Step(nSnap, v3Light, v3Target, 0.0f);
		EXPECT_EQ(v3Light, v3Target);
		EXPECT_EQ(nSnap, 2 - i);
	}
	BoardLight_Step(nSnap, v3Light, VL::Vec3(3.0f + 101.0f, 0.5f, 0.25f), 0.0f);
	ExpectNear(v3Light, VL::Vec3(4.0f, 0.5f, 0.25f));
	EXPECT_EQ(nSnap, 0);
}

// The game's step on a board at the origin in park 0 (an empty board: its files are not in the
// temporary folders, and only its light matters here), over an octree of the box [-8, 8]^3
// whose octants under the four sample points have reds 224, 0, 128 and 64.
class BoardLightLevel : public GLTest
{
protected:
	void SetUp() override
	{
		GLTest::SetUp();
		// The board's shaders come from the build's bundle: the process keeps whatever its first
		// board compiled, so an empty bundle here would break every later board.
		Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), TestBuild_BinaryDir());
		g_pSkateboard = new Skateboard(nullptr, 4);
		g_pSkateboard->nLightLevel = 0;
		g_pSkateboard->v3LightColour = VL::Vec3(0.75f, 0.75f, 0.75f);
		g_pDynamicObjectSkateboard = &body;
		pWorld = new World(0);
		pWorld->pOctreeRoot = new World::OctreeNode();
		// Children: 6 (-x, +y, +z) front left, 2 (-x, +y, -z) back left, 7 front right, 3 back right;
		// light bytes with red 7, 0, 4 and 2 in their low three bits.
		const struct { int nChild; uint8_t nLight; } children[] = {{6, 7}, {2, 0}, {7, 4}, {3, 2}};
		for (const auto& child : children)
		{
			pWorld->pOctreeRoot->pChildren[child.nChild] = new World::OctreeNode();
			pWorld->pOctreeRoot->pChildren[child.nChild]->nLight = child.nLight;
		}
		pWorld->nOctreeDepth = 1;
		pWorld->v3OctreeMin = VL::Vec3(-8.0f, -8.0f, -8.0f);
		pWorld->v3OctreeMax = VL::Vec3(8.0f, 8.0f, 8.0f);
		g_pWorld = pWorld;
	}

	void TearDown() override
	{
		g_pWorld = nullptr;
		delete pWorld;
		g_pDynamicObjectSkateboard = nullptr;
		delete g_pSkateboard;
		g_pSkateboard = nullptr;
		GLTest::TearDown();
	}

	// (224 + 0) / 2 = 112 and (128 + 64) / 2 = 96 average to 104; park 0's ambient is added.
	static VL::Vec3 Target()
	{
		const float* pfAmbient = g_pWorldInfo[0].pfAmbientLight;
		return VL::Vec3(104.0f / 255.0f + pfAmbient[0], pfAmbient[1], pfAmbient[2]);
	}

	TempFolders temp;
	VL::DynamicObjectSkateboard body;
	World* pWorld = nullptr;
};

TEST_F(BoardLightLevel, EasesAtRestTowardsTheParkAroundTheBoard)
{
	g_game.UpdateSkatebaordLightLevel();
	const VL::Vec3 v3Start(0.75f, 0.75f, 0.75f);
	ExpectNear(g_pSkateboard->v3LightColour, v3Start + (Target() - v3Start) * (1.0f / 101.0f));
}

TEST_F(BoardLightLevel, SnapsWhileTheCounterRuns)
{
	g_pSkateboard->nLightLevel = 3;
	body.v3Velocity = VL::Vec3(0.0f, 0.0f, 40.0f);
	g_game.UpdateSkatebaordLightLevel();
	ExpectNear(g_pSkateboard->v3LightColour, Target());
	EXPECT_EQ(g_pSkateboard->nLightLevel, 2);
}

TEST_F(BoardLightLevel, NeedsAParkAndABoard)
{
	struct Case { bool bWorld; bool bBoard; bool bBody; };
	for (const Case& c : {Case{false, true, true}, Case{true, false, true}, Case{true, true, false}})
	{
		Skateboard* pBoard = g_pSkateboard;
		g_pWorld = c.bWorld ? pWorld : nullptr;
		g_pSkateboard = c.bBoard ? pBoard : nullptr;
		g_pDynamicObjectSkateboard = c.bBody ? &body : nullptr;
		g_game.UpdateSkatebaordLightLevel();
		g_pSkateboard = pBoard;
		EXPECT_EQ(pBoard->v3LightColour, VL::Vec3(0.75f, 0.75f, 0.75f)) << c.bWorld << c.bBoard << c.bBody;
	}
	g_pWorld = pWorld;
	g_pDynamicObjectSkateboard = &body;
}

TEST_F(BoardLightLevel, AllocatesNothing)
{
	if (!HeapCounter_Available())
		GTEST_SKIP() << "no allocation hook in this build";
	HeapCounter_Start();
	g_game.UpdateSkatebaordLightLevel();
	EXPECT_EQ(HeapCounter_Stop(), 0);
	EXPECT_NE(g_pSkateboard->v3LightColour, VL::Vec3(0.75f, 0.75f, 0.75f));
}

}
