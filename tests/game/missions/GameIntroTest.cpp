/*
 * Checks the camera flight that opens a park: its spline path, speed, looks, hand-over to the
 * follow camera, skipping and end. The first tests call the path, angle and speed functions and
 * compare them with values worked out here. Most others enter the intro at a chosen node and time,
 * run a frame and read the shared camera and path globals. The first park has a look sequence of
 * its own and a longer hand-over, while another park looks at one point. The end returns to play
 * and, where the park has tutorials, decides which to ask for.
 */
#include "game/missions/GameIntro.h"

#include "game/PlayWithScreens.h"
#include "game/camera/Camera.h"
#include "game/frame/GameView.h"
#include "game/hud/LoadScreen.h"
#include "game/park/WorldOverlay.h"
#include "game/progress/GlobalStats.h"
#include "ui/UiAnimator.h"

#include <cmath>

namespace
{

using VL::Vec3;

void ExpectNear(const Vec3& a, const Vec3& b, float fTolerance, const char* szWhat)
{
	EXPECT_NEAR(a.x, b.x, fTolerance) << szWhat;
	EXPECT_NEAR(a.y, b.y, fTolerance) << szWhat;
	EXPECT_NEAR(a.z, b.z, fTolerance) << szWhat;
}

Vec3 NodePosition(const CamPathNode& node)
{
	return Vec3(node.fX, node.fY, node.fZ);
}

// Five nodes along a bent line with angles that wrap around half a turn.
constexpr CamPathNode k_aPath[] = {
	{0.0f, 10.0f, 0.0f, 0.0f, 3.1f, 0.0f},
	{10.0f, 12.0f, 5.0f, 0.2f, -3.1f, 0.1f},
	{20.0f, 11.0f, 15.0f, 0.1f, -2.9f, 0.0f},
	{25.0f, 9.0f, 30.0f, -0.1f, 3.0f, -0.2f},
	{40.0f, 8.0f, 35.0f, 0.0f, 2.5f, 0.0f},
};
// Has to equal the number of entries in k_aPath, since the path functions are given it as the
// length.
constexpr int k_nPathNodes = 5;

class IntroPath : public ::testing::TestWithParam<int>
{
};

TEST_P(IntroPath, MeetsItsNodeAtZeroAndTheNextAtOne)
{
	const int i = GetParam();
	// The last node has no next, so it is paired with itself and t = 1 must still give node 4.
	const int nNext = i + 1 < k_nPathNodes ? i + 1 : k_nPathNodes - 1;
	ExpectNear(GameIntro_PathPosition(k_aPath, k_nPathNodes, i, 0.0f), NodePosition(k_aPath[i]), 1e-4f, "t = 0");
	ExpectNear(GameIntro_PathPosition(k_aPath, k_nPathNodes, i, 1.0f), NodePosition(k_aPath[nNext]), 1e-4f, "t = 1");
	// Only the x angle is compared, as it stays well within half a turn; y crosses it and may come
	// back a full turn away from the stored value.
	EXPECT_NEAR(GameIntro_PathAngles(k_aPath, k_nPathNodes, i, 0.0f).x, k_aPath[i].fAngleX, 1e-5f);
	EXPECT_NEAR(GameIntro_PathAngles(k_aPath, k_nPathNodes, i, 1.0f).x, k_aPath[nNext].fAngleX, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Nodes, IntroPath, ::testing::Values(0, 1, 3, 4));

// Catmull-Rom through four points, written out.
Vec3 CatmullRom(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float t)
{
	// At t = 0 only p1 * 2 is left, halved to p1; at t = 1 the terms of p0, p1 and p3 cancel and
	// p2 * 2 is left. So the curve runs from p1 to p2, and the outer points only shape it.
	return (p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * (t * t)
		+ ((p1 - p2) * 3.0f - p0 + p3) * (t * t * t)) * 0.5f;
}

TEST(IntroPathEnds, RepeatTheirNodes)
{
	const Vec3 p0 = NodePosition(k_aPath[0]), p1 = NodePosition(k_aPath[1]), p2 = NodePosition(k_aPath[2]);
	const Vec3 p3 = NodePosition(k_aPath[3]), p4 = NodePosition(k_aPath[4]);
	for (float t : {0.25f, 0.5f, 0.75f})
	{
		// The curve needs a point on either side of its segment: the first repeats node 0 before
		// itself, the last repeats node 4 after itself, and the inner one uses four different
		// nodes.
		ExpectNear(GameIntro_PathPosition(k_aPath, k_nPathNodes, 0, t), CatmullRom(p0, p0, p1, p2, t), 1e-4f, "first");
		ExpectNear(GameIntro_PathPosition(k_aPath, k_nPathNodes, 2, t), CatmullRom(p1, p2, p3, p4, t), 1e-4f, "inner");
		ExpectNear(GameIntro_PathPosition(k_aPath, k_nPathNodes, 3, t), CatmullRom(p2, p3, p4, p4, t), 1e-4f, "last");
	}
}

TEST(IntroPathAngles, TurnTheShortWayAcrossHalfATurn)
{
	// 3.1 to -3.1 is 0.08318 rad forwards, not 6.2 back.
	const float a0 = GameIntro_PathAngles(k_aPath, k_nPathNodes, 0, 0.0f).y;
	const float a1 = GameIntro_PathAngles(k_aPath, k_nPathNodes, 0, 1.0f).y;
	EXPECT_NEAR(a1 - a0, 0.08318f, 1e-4f);
	// Eighths are exact in binary, so the loop does reach t = 1. The angle ends at about 3.183,
	// and the bounds would catch a jump to -3.1 or a swing the long way.
	for (float t = 0.0f; t <= 1.0f; t += 0.125f)
	{
		const float a = GameIntro_PathAngles(k_aPath, k_nPathNodes, 0, t).y;
		EXPECT_GT(a, 3.0f) << t;
		EXPECT_LT(a, 3.3f) << t;
	}
}

// s is the place on the path as node plus t, so node 2 at t = 0.25 is 2.25.
struct SpeedCase
{
	float s;
	bool bFirstPark;
	float fFactor;
	float fTolerance;
};

class IntroSpeed : public ::testing::TestWithParam<SpeedCase>
{
};

TEST_P(IntroSpeed, StartsSlowAndSlowsForTheFirstParksLooks)
{
	const SpeedCase& c = GetParam();
	EXPECT_NEAR(GameIntro_SpeedFactor(c.s, c.bFirstPark), c.fFactor, c.fTolerance);
}

// In the first park two dips are multiplied in, each 1 - 0.05 / (d * d + 0.06), with d the
// distance of s from 1.85 and from 6. At its centre a dip is 1/6, so s = 1.85 gives 0.97169 *
// 0.16667 * 0.99711 = 0.1615. The value at s = 0 is 1/11 before the dips.
INSTANTIATE_TEST_SUITE_P(Points, IntroSpeed, ::testing::Values(
	SpeedCase{0.0f, false, 0.090909f, 1e-5f},
	SpeedCase{0.0f, true, 0.090909f * (1.0f - 0.05f / (1.85f * 1.85f + 0.06f)) * (1.0f - 0.05f / 36.06f), 1e-5f},
	SpeedCase{1.85f, true, 0.1615f, 1e-4f},
	SpeedCase{1.85f, false, 0.97169f, 1e-4f},
	SpeedCase{6.0f, true, 0.16572f, 1e-4f},
	SpeedCase{4.0f, false, 0.99379f, 1e-4f}));

// The intro of a park with a path, in play's fixture, with no time to spend unless a test gives it.
class Intro : public PlayWithScreens
{
protected:
	void SetUp() override
	{
		PlayWithScreens::SetUp();
		// The follow camera's smoothing as a fresh process has it: the hand-over cases compare
		// against a follow camera stepped from the same start.
		g_cameraStatics.Reset();
		nVersionBefore = g_globalStats.nVersion;
		g_gameFrameTimes = GameFrameTimes();
		BoardOnGround_Place(*pBody, Vec3(-200.0f, 0.6f, 40.0f));
		camera.v3Anchor = Vec3(-200.0f, 3.0f, 45.0f);
		g_globalStats.nVersion = 5;
		// The end of an intro only ever raises the tutorial prompt: one an earlier test left raised
		// would read as this end's.
		g_bGoIntoTutorialWhenCameraSettles = false;
	}
	void TearDown() override
	{
		g_globalStats.nVersion = nVersionBefore;
		g_pCurrentCamPath = nullptr;
		g_nCamPathPos = 0;
		g_fCamPosTime = 0.0f;
		g_fIntroFovInterpolate = 1.0f;
		g_bGoIntoTutorialWhenCameraSettles = false;
		g_gameFrameTimes = GameFrameTimes();
		PlayWithScreens::TearDown();
	}

	// Puts the intro straight at a place on the path. t may be above one; GameIntro_RunFrame then
	// carries the whole units over to the node.
	void EnterIntro(int nWorld, int nNode = 0, float t = 0.0f)
	{
		g_eCurrentWorld = nWorld;
		g_eGameMode = eGameModeIntro;
		g_pCurrentCamPath = g_pWorldInfo[nWorld].pCamPath;
		g_nCamPathPos = nNode;
		g_fCamPosTime = t;
		g_fIntroFovInterpolate = 1.0f;
	}

	// The first park after the first with a camera path.
	static int OtherParkWithPath()
	{
		// With three nodes or more, the first segment is not also the last, where these parks hand
		// over. Callers check for -1 before using the result as an index.
		for (int w = 1; w < k_nNumWorlds; ++w)
			if (g_pWorldInfo[w].nNumCamPathNodes >= 3)
				return w;
		return -1;
	}

	static int Nodes(int nWorld) { return g_pWorldInfo[nWorld].nNumCamPathNodes; }

	// The camera's look: its back row turned round.
	Vec3 LookDirection() const { return camera.transform.m33Rotation.row[2] * -1.0f; }
	void ExpectLooksAt(const Vec3& v3Target, const char* szWhat) const
	{
		const Vec3 v3To = v3Target - camera.transform.v3Translation;
		ExpectNear(LookDirection(), v3To / v3To.Length(), 1e-4f, szWhat);
	}

	int32_t nVersionBefore = 0;
};

// The two looks are the ends of the sweep in LooksAlongItsSequence: in x, 202.0988 - 23.1426 =
// 178.9563 and -202.0988 - 23.1426 = -225.2414.
const Vec3 k_v3LookA(178.956253f, 17.0852623f, 46.8432808f);
const Vec3 k_v3LookB(-225.241364f, 15.9691467f, 44.7447052f);

struct ScriptCase
{
	int nNode;
	float t;
	float fSweep;     // -1: the target is fixed
	int nTarget;      // 0 the first look, 1 the second
};

class FirstParkScript : public Intro, public ::testing::WithParamInterface<ScriptCase>
{
};

TEST_P(FirstParkScript, LooksAlongItsSequence)
{
	const ScriptCase& c = GetParam();
	EnterIntro(0, c.nNode, c.t);
	GameIntro_RunFrame(g_game, false);
	const CamPathNode* pNodes = g_pWorldInfo[0].pCamPath;
	ExpectNear(camera.transform.v3Translation, GameIntro_PathPosition(pNodes, Nodes(0), c.nNode, c.t), 1e-3f, "on the path");
	Vec3 v3Target = c.nTarget == 0 ? k_v3LookA : k_v3LookB;
	// While the look sweeps, nTarget is ignored and the target moves on a cosine from the first
	// look to the second: k goes from 1 to -1 as the angle goes from 0 to pi.
	if (c.fSweep >= 0.0f)
	{
		const float k = std::cos(c.fSweep);
		v3Target = Vec3(202.098816f * k - 23.1425629f, 0.558057785f * k + 16.5272045f, 1.0492878f * k + 45.7939911f);
	}
	ExpectLooksAt(v3Target, "look");
	EXPECT_EQ(g_fIntroFovInterpolate, 1.0f);
	EXPECT_EQ(g_eGameMode, eGameModeIntro);
}

// The sweep covers nodes 3 and 4 at a quarter turn each, so the angle is (node - 3 + t) * pi / 2:
// node 4 at 0.5 gives 1.5 * 1.5708 = 2.3562.
INSTANTIATE_TEST_SUITE_P(Nodes, FirstParkScript, ::testing::Values(
	ScriptCase{0, 0.3f, -1.0f, 0}, ScriptCase{2, 0.9f, -1.0f, 0},
	ScriptCase{3, 0.0f, 0.0f, 0}, ScriptCase{3, 0.5f, 0.785398f, 0},
	ScriptCase{4, 0.5f, 2.356194f, 0}, ScriptCase{4, 0.999f, 3.1400f, 0},
	ScriptCase{5, 0.2f, -1.0f, 1}, ScriptCase{6, 0.8f, -1.0f, 1}));

TEST_F(Intro, TheSweepEndsAtTheSecondLook)
{
	const float k = std::cos(3.14159f);
	ExpectNear(Vec3(202.098816f * k - 23.1425629f, 0.558057785f * k + 16.5272045f, 1.0492878f * k + 45.7939911f), k_v3LookB,
		1e-3f, "S(pi)");
}

// w is the share of the path in the blended position, 1 on the path and 0 at the follow camera.
struct HandOverCase
{
	int nNode;
	float t;
	float fFov;
	float w;
};

class FirstParkHandOver : public Intro, public ::testing::WithParamInterface<HandOverCase>
{
};

// From node 7 the camera moves from the path to the follow camera over two segments, its field of
// view opening as 1 - 0.5 u.
TEST_P(FirstParkHandOver, BlendsToTheFollowCamera)
{
	const HandOverCase& c = GetParam();
	EnterIntro(0, c.nNode, c.t);
	// The follow view to compare with is stepped on a copy, which leaves camera itself as the
	// frame is to find it.
	Camera follow = camera;
	follow.Update(1.0f / 60.0f, pBody, pBody->v3GroundNormal, pBody->v3GroundNormal, false);
	GameIntro_RunFrame(g_game, false);
	const Vec3 v3Path = GameIntro_PathPosition(g_pWorldInfo[0].pCamPath, Nodes(0), c.nNode, c.t);
	ExpectNear(camera.transform.v3Translation,
		follow.transform.v3Translation + (v3Path - follow.transform.v3Translation) * c.w, 1e-2f, "blended place");
	EXPECT_NEAR(g_fIntroFovInterpolate, c.fFov, 1e-5f);
	if (c.w == 1.0f)
		ExpectLooksAt(k_v3LookB, "still the second look");
	if (c.w == 0.0f)
		ExpectNear(LookDirection(), follow.transform.m33Rotation.row[2] * -1.0f, 1e-3f, "the follow view");
}

// With u = node - 7 + t, the weight is 0.5 * cos(u * pi / 2) + 0.5. At u = 0.5 that is 0.854 with
// a field of view value of 0.75; at u = 1.5 it is 0.146 with 0.25.
INSTANTIATE_TEST_SUITE_P(Segments, FirstParkHandOver, ::testing::Values(
	HandOverCase{7, 0.0f, 1.0f, 1.0f}, HandOverCase{7, 0.5f, 0.75f, 0.5f * std::cos(0.5f * 1.570795f) + 0.5f},
	HandOverCase{8, 0.5f, 0.25f, 0.5f * std::cos(1.5f * 1.570795f) + 0.5f}, HandOverCase{8, 1.0f, 0.0f, 0.0f}));

TEST_F(Intro, OtherParksLookAtTheirPointAndHandOverOnTheLastSegment)
{
	const int w = OtherParkWithPath();
	ASSERT_GE(w, 1);
	EnterIntro(w, 0, 0.4f);
	GameIntro_RunFrame(g_game, false);
	ExpectLooksAt(g_pWorldInfo[w].v3CamPathLookAt, "the park's point");
	EXPECT_EQ(g_eGameMode, eGameModeIntro);

	// The last segment starts on the path looking at the park's point and ends in the follow view.
	EnterIntro(w, Nodes(w) - 2, 0.0f);
	GameIntro_RunFrame(g_game, false);
	ExpectNear(camera.transform.v3Translation, GameIntro_PathPosition(g_pWorldInfo[w].pCamPath, Nodes(w), Nodes(w) - 2, 0.0f),
		1e-3f, "on the path");
	ExpectLooksAt(g_pWorldInfo[w].v3CamPathLookAt, "the park's point");
	Camera follow = camera;
	follow.Update(1.0f / 60.0f, pBody, pBody->v3GroundNormal, pBody->v3GroundNormal, false);
	EnterIntro(w, Nodes(w) - 2, 1.0f);
	GameIntro_RunFrame(g_game, false);
	ExpectNear(camera.transform.v3Translation, follow.transform.v3Translation, 1e-2f, "at the follow camera");
	EXPECT_NEAR(g_fIntroFovInterpolate, 0.0f, 1e-6f);
}

TEST_F(Intro, OtherParksEndInTheFrameThatReachesTheLastNode)
{
	const int w = OtherParkWithPath();
	ASSERT_GE(w, 1);
	// The last node has no segment left to fly, so the frame has to end the intro instead of
	// moving along it.
	EnterIntro(w, Nodes(w) - 1, 0.0f);
	g_game.nCameraMode = 4;
	Camera follow = camera;
	follow.Update(1.0f / 60.0f, pBody, pBody->v3GroundNormal, pBody->v3GroundNormal, false);
	g_gameFrameTimes.fTotalDt = 0.016f;
	GameIntro_RunFrame(g_game, false);
	EXPECT_EQ(g_eGameMode, eGameModePlay);
	ExpectNear(camera.transform.v3Translation, follow.transform.v3Translation, 1e-4f, "the follow camera at once");
	EXPECT_EQ(camera.nViewPending, 4);
	EXPECT_EQ(camera.fViewBlendTime, 0.5f);
	EXPECT_EQ(g_fIntroFovInterpolate, 0.0f);
}

TEST_F(Intro, TheHudStepsWithTheIntrosTimeAndTheCameraMovesByTheSpeedFactor)
{
	EnterIntro(0, 2, 0.25f);
	g_gameFrameTimes.fTotalDt = 0.05f;
	const uint32_t nTickBefore = g_game.nTick;
	const float fFactor = GameIntro_SpeedFactor(2.25f, true);
	GameIntro_RunFrame(g_game, false);
	// 0.05 s holds three steps of 0.016; they use 0.048 and leave 0.002 over. The path time grows
	// by the factor times the 0.048 used, not by the whole 0.05.
	EXPECT_EQ(g_game.nTick, nTickBefore + 3);
	EXPECT_NEAR(g_gameFrameTimes.fTotalDt, 0.002f, 1e-6f);
	EXPECT_NEAR(g_fCamPosTime, 0.25f + fFactor * 0.048f, 1e-6f);
	EXPECT_EQ(g_nCamPathPos, 2);
}

// In mode 2 the frame flies the path and plays no step; without a path mode 2 is played.
TEST_F(Intro, TheFrameFliesThePathInsteadOfPlaying)
{
	g_nFirstUpdate = 0;
	g_loadScreen.fAlpha = 0.0f;
	EnterIntro(0, 1, 0.0f);
	const int32_t nPlayTick = g_game.nPlayTick;
	const uint32_t nTick = g_game.nTick;
	// 16 ms make one step: nTick counts it, while nPlayTick, which counts played steps, stands
	// still.
	g_game.Update(16);
	EXPECT_EQ(g_game.nPlayTick, nPlayTick);
	EXPECT_EQ(g_game.nTick, nTick + 1);
	EXPECT_GT(g_fCamPosTime, 0.0f);
	EXPECT_EQ(g_eGameMode, eGameModeIntro);

	g_pCurrentCamPath = nullptr;
	g_game.Update(16);
	EXPECT_EQ(g_game.nPlayTick, nPlayTick + 1);
}

// A marker lit in the play before a park change must not stay lit, nor keep its alert button,
// over the fly-over.
TEST_F(Intro, ThePathIsFlownWithTheParksMarkersHidden)
{
	WorldOverlay* pOverlay = new WorldOverlay();
	g_game.pWorldOverlay = pOverlay;
	pOverlay->bShown = 1;
	EnterIntro(0, 1, 0.0f);
	GameIntro_RunFrame(g_game, false);
	EXPECT_EQ(pOverlay->bShown, 0);
	// The game must lose its pointer before the overlay is deleted, as the tear-down still runs
	// after this.
	g_game.pWorldOverlay = nullptr;
	delete pOverlay;
}

TEST_F(Intro, ALongStepAlongThePathAdvancesTheNodeOncePerWholeUnit)
{
	EnterIntro(0, 1, 2.5f);
	g_gameFrameTimes.fTotalDt = 0.016f;
	GameIntro_RunFrame(g_game, false);
	EXPECT_EQ(g_nCamPathPos, 3);
	// 2.5 moves two whole units to the node, from 1 to 3, and keeps 0.5. The speed factor is then
	// that of the new place, 3.5.
	EXPECT_NEAR(g_fCamPosTime, 0.5f + GameIntro_SpeedFactor(3.5f, true) * 0.016f, 1e-5f);
	EXPECT_EQ(g_eGameMode, eGameModeIntro);
}

struct SkipCase
{
	const char* szName;
	int32_t nVersion;
	bool bHeld;
	bool bJumps;
};

void PrintTo(const SkipCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class IntroSkip : public Intro, public ::testing::WithParamInterface<SkipCase>
{
};

TEST_P(IntroSkip, JumpsToTheLastNodeOnlyOnceTheDeviceRecordIsNew)
{
	const SkipCase& c = GetParam();
	EnterIntro(0, 1, 0.5f);
	g_globalStats.nVersion = c.nVersion;
	if (c.bHeld)
		aButtons[eHudButtonSkip].nFlags |= k_nHudButtonHeld;
	GameIntro_RunFrame(g_game, false);
	EXPECT_EQ(g_nCamPathPos, c.bJumps ? Nodes(0) - 1 : 1);
	EXPECT_EQ(g_eGameMode, eGameModeIntro) << "the first park goes on with its hand-over";
}

// Version 3 is the lowest here that allows the skip; with version 2 or -1 holding the button does
// nothing.
INSTANTIATE_TEST_SUITE_P(Cases, IntroSkip, ::testing::Values(
	SkipCase{"first run, no record", -1, true, false},
	SkipCase{"record of version 2", 2, true, false},
	SkipCase{"record of version 3", 3, true, true},
	SkipCase{"saved record", 5, true, true},
	SkipCase{"not held", 5, false, false}));

TEST_F(Intro, SkipInAnotherParkHandsOverAndPlaysInTheSameFrame)
{
	const int w = OtherParkWithPath();
	ASSERT_GE(w, 1);
	EnterIntro(w, 0, 0.1f);
	aButtons[eHudButtonSkip].nFlags |= k_nHudButtonHeld;
	// The skip goes to the last node, and there another park ends its intro, so one frame does
	// both.
	GameIntro_RunFrame(g_game, false);
	EXPECT_EQ(g_eGameMode, eGameModePlay);
}

TEST_F(Intro, TheEndReturnsToPlayWithTheChosenView)
{
	EnterIntro(0, 8, 0.7f);
	g_game.nCameraMode = 3;
	g_hud.nHideDirection = 1;
	aButtons[eHudButtonRewind].nFlags |= k_nHudButtonHidden;
	GameIntro_End(g_game, false);
	EXPECT_EQ(g_eGameMode, eGameModePlay);
	EXPECT_EQ(g_nCamPathPos, 0);
	EXPECT_EQ(g_fIntroFovInterpolate, 0.0f);
	EXPECT_EQ(g_hud.nHideDirection, 0);
	EXPECT_EQ(camera.nViewPending, 3);
	EXPECT_EQ(camera.fViewBlendTime, 0.5f);
	EXPECT_EQ(aButtons[eHudButtonRewind].nFlags & k_nHudButtonHidden, 0u) << "the buttons of free skate";
}

// Five ranks and what the end should ask for. bSettles means the prompt flag is raised;
// nNextTutorial is the tutorial faded to.
struct TutorialEndCase
{
	const char* szName;
	int32_t anRanks[5];
	bool bPrompt;
	bool bSettles;
	int32_t nNextTutorial;   // -1: none asked for
};

void PrintTo(const TutorialEndCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class IntroTutorials : public Intro, public ::testing::WithParamInterface<TutorialEndCase>
{
};

TEST_P(IntroTutorials, TheEndAsksForTheFirstUnfinishedTutorial)
{
	const TutorialEndCase& c = GetParam();
	EnterIntro(0, 8, 0.9f);
	for (int i = 0; i < 5; ++i)
		g_stats.aWorld[0].pMissions[i].nRank = c.anRanks[i];
	// Both start at 0, so a case that asks for no tutorial must find them still 0.
	g_nNextTutorial = 0;
	g_missionState.nMission = 0;
	GameIntro_End(g_game, c.bPrompt);
	EXPECT_EQ(g_bGoIntoTutorialWhenCameraSettles, c.bSettles);
	const bool bFades = c.nNextTutorial >= 0;
	EXPECT_EQ(g_nNextTutorial, bFades ? c.nNextTutorial : 0);
	EXPECT_EQ(g_missionState.nMission, bFades ? c.nNextTutorial : 0);
	EXPECT_EQ(pManager->pfnFadeOut, bFades ? &Game_OnFadeOutToTutorial : nullptr);
	EXPECT_EQ(pManager->pFader->nState, bFades ? UiFaderLinear::eState_Forward : UiFaderLinear::eState_Stopped);
}

// A rank of 4 counts as done here and 3 does not, so {6, 4, 5, 1, 3} is first unfinished at index
// 3. With index 0 unfinished the prompt flag is raised instead of a fade, and the case with
// bPrompt set gets neither.
INSTANTIATE_TEST_SUITE_P(Records, IntroTutorials, ::testing::Values(
	TutorialEndCase{"nothing done", {1, 1, 1, 1, 1}, false, true, -1},
	TutorialEndCase{"first only played", {3, 6, 1, 1, 1}, false, true, -1},
	TutorialEndCase{"first done", {6, 1, 1, 1, 1}, false, false, 1},
	TutorialEndCase{"three done", {6, 4, 5, 1, 3}, false, false, 3},
	TutorialEndCase{"three done in the prompt's frame", {6, 4, 5, 1, 3}, true, false, -1},
	TutorialEndCase{"all done", {6, 6, 6, 6, 6}, false, false, -1}));

TEST_F(Intro, AParkWithoutTutorialsAsksForNone)
{
	const int w = OtherParkWithPath();
	ASSERT_GE(w, 1);
	ASSERT_EQ(g_pWorldInfo[w].nNumTutorialMissions, 0);
	EnterIntro(w, Nodes(w) - 1, 0.0f);
	GameIntro_End(g_game, false);
	EXPECT_FALSE(g_bGoIntoTutorialWhenCameraSettles);
	EXPECT_EQ(pManager->pfnFadeOut, nullptr);
	EXPECT_EQ(g_eGameMode, eGameModePlay);
}

}   // namespace
