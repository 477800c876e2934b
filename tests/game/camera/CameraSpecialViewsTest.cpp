/*
 * Drives the camera update by update through its special views and compares its fields and frame
 * with values worked out by hand. Covered are the spin about the board, the view from above in
 * grab mode, the pull on the anchor, the view after a crash and the roll kick. A test usually runs
 * a few plain updates first, then sets a field or a global flag and steps on, so the order of
 * these lines matters. Many checks sit on both sides of a threshold, one update before it and one
 * at it, which fixes the rates exactly.
 */
#include <cmath>

#include "engine/StaticObject.h"
#include "game/CameraTestSupport.h"
#include "support/GameWorld.h"

namespace
{

struct SpinCase
{
	const char* szName;
	uint8_t bContactAfterAir;
	bool bNoContact;
	float fDecay;        // per update
};

class SpinCamera : public CameraTest, public ::testing::WithParamInterface<SpinCase>
{
};

TEST_P(SpinCamera, DecaysByItsTableAndTurnsTheAnchorAboutTheUp)
{
	const SpinCase& spin = GetParam();
	Step(2, spin.bNoContact);
	// Set after the first updates, together with the speed, so that the count of decaying updates
	// starts at the loop.
	camera.bContactAfterAir = spin.bContactAfterAir;
	camera.fSpinSpeed = 1.0f;
	for (int i = 1; i <= 30; ++i)
	{
		Step(1, spin.bNoContact);
		// From 1 the speed reaches zero at update 25 on the ground and at update 10 after a
		// landing; in the air it stays at 1.
		const float fSpeed = std::max(1.0f - spin.fDecay * float(i), 0.0f);
		ASSERT_NEAR(camera.fSpinSpeed, fSpeed, 1e-4f) << i;
		if (fSpeed == 0.0f)
			continue;
		// Unspun, the anchor lies straight behind the eye's level back row.
		VL::Vec3 b = camera.transform.m33Rotation.row[2];
		VL::Vec3 o = camera.v3Anchor - pBody->v3WorldCentreOfMass;
		b.y = o.y = 0.0f;
		// The signed angle from b to o about the up: the cross product gives the sine part and the
		// dot product the cosine. It equals one update's turn, not a growing sum, because the back
		// row follows the anchor each time.
		const float fTurned = std::atan2(VL::k_v3UnitY.Dot(b.Cross(o)), b.Dot(o));
		ASSERT_NEAR(fTurned, camera.fSpinSpeed * k_fDt, 1e-4f) << i;
	}
	EXPECT_EQ(camera.fSpinSpeed == 0.0f, spin.fDecay > 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Decay, SpinCamera, ::testing::Values(
	SpinCase{"OnTheGround", 0, false, 0.04f}, SpinCase{"LandedAfterAir", 1, false, 0.1f}, SpinCase{"InTheAir", 1, true, 0.0f}),
	[](const ::testing::TestParamInfo<SpinCase>& info) { return std::string(info.param.szName); });

class GrabView : public CameraTest
{
protected:
	void SetUp() override
	{
		CameraTest::SetUp();
		// These updates run before grab mode goes on, so each test begins with a blend of zero.
		Step(2);
		g_game.bShowSpinCamButton = 1;
		g_bGrabMode = true;
	}
	void TearDown() override
	{
		// Both flags are globals and would otherwise carry over into later tests.
		g_game.bShowSpinCamButton = 0;
		g_bGrabMode = false;
		CameraTest::TearDown();
	}
};

TEST_F(GrabView, RisesOverTheBoardThenAlignsWithIt)
{
	// The rise gains 0.05 per update: 0.95 after 19 and full at the twentieth, with the alignment
	// held at zero until then.
	for (int i = 1; i <= 19; ++i)
	{
		Step(1);
		ASSERT_NEAR(camera.fGrabBlend, 0.05f * float(i), 1e-5f) << i;
		ASSERT_EQ(camera.fGrabAlign, 0.0f) << i;
	}
	Step(1);
	EXPECT_EQ(camera.fGrabBlend, 1.0f);
	EXPECT_NEAR(camera.fGrabAlign, 0.05f, 1e-6f) << "the alignment starts as the rise completes";
	EXPECT_EQ(camera.eGrabState, 0);
	const VL::Vec3 v3Above = pBody->frame.v3Translation + VL::Vec3(0.0f, 6.0f, 0.0f);
	EXPECT_TRUE(VecNear(camera.transform.v3Translation, v3Above, 1e-3f));
	EXPECT_TRUE(VecNear(camera.transform.m33Rotation.row[2], VL::k_v3UnitY, 1e-3f)) << "looking straight down";

	// One update of alignment is already done, so 18 more bring it to 0.95 and the next completes
	// it.
	Step(18);
	EXPECT_LT(camera.fGrabAlign, 1.0f);
	// A spin given just before the end shows that completing the alignment stops it.
	camera.fSpinSpeed = 0.5f;
	Step(1);
	EXPECT_EQ(camera.fGrabAlign, 1.0f);
	EXPECT_EQ(camera.fSpinSpeed, 0.0f);
	// Aligned: the view's screen-up runs along the board's axis.
	EXPECT_NEAR(std::fabs(camera.transform.m33Rotation.row[1].Dot(pBody->frame.m33Rotation.row[2])), 1.0f, 1e-3f);
}

TEST_F(GrabView, NeedsTheSpinButtonAndFallsAwayWithoutIt)
{
	g_game.bShowSpinCamButton = 0;
	// Twenty updates would have completed the rise, so the zero blend comes from the missing
	// button.
	Step(20);
	EXPECT_EQ(camera.fGrabBlend, 0.0f);
	EXPECT_EQ(camera.eGrabState, 4);

	g_game.bShowSpinCamButton = 1;
	Step(25);
	ASSERT_EQ(camera.fGrabBlend, 1.0f);
	g_game.bShowSpinCamButton = 0;
	// The fall has the rate of the rise: 0.05 is left after 19 updates. Only when the blend
	// reaches zero does the state return to 4 and the started mark clear.
	Step(19);
	EXPECT_GT(camera.fGrabBlend, 0.0f);
	EXPECT_NE(camera.eGrabState, 4);
	Step(1);
	EXPECT_EQ(camera.fGrabBlend, 0.0f);
	EXPECT_EQ(camera.eGrabState, 4);
	EXPECT_EQ(camera.bGrabStarted, 0);
}

struct GrabStartCase
{
	const char* szName;
	bool bNoContact;
	float fSpinSpeed;
	float w;             // the board's spin about the camera's up
	float fAxisX;        // the board's axis along world x, +1 or -1
	int32_t eState;
};

class GrabStart : public GrabView, public ::testing::WithParamInterface<GrabStartCase>
{
};

TEST_P(GrabStart, ChoosesTheStateFromTheSpins)
{
	const GrabStartCase& start = GetParam();
	// The fixture has already switched grab mode on. It goes off while the board is placed and
	// both spins are set, so that the start happens in the single update below.
	g_bGrabMode = false;
	VL::Mat33 m33Rotation;
	// A quarter turn about the up, to one side or the other, lays the board's axis along world x.
	m33Rotation.SetRotation(VL::k_v3UnitY, start.fAxisX * 1.5707963f);
	Place(pBody->v3WorldCentreOfMass, m33Rotation, VL::k_v3Zero);
	Step(3, start.bNoContact);
	// Set after the updates, directly before the start that reads it.
	pBody->v3AngularVelocity = VL::Vec3(0.0f, start.w, 0.0f);
	camera.fSpinSpeed = start.fSpinSpeed;
	g_bGrabMode = true;
	Step(1, start.bNoContact);
	EXPECT_EQ(camera.eGrabState, start.eState);
	EXPECT_EQ(camera.bGrabStarted, 1);
}

// Seen from behind the board (the eye towards +z), an axis along +x lies on the spin side -1, along
// -x on +1: with w faster than the spin, the sign rule gives state 2 for the one and 1 for the other.
INSTANTIATE_TEST_SUITE_P(States, GrabStart, ::testing::Values(
	GrabStartCase{"OnTheGround", false, 2.0f, -2.0f, 1.0f, 0},
	GrabStartCase{"CounterSpinning", true, 2.0f, -2.0f, 1.0f, 4},
	GrabStartCase{"SpinFasterThanBoard", true, 2.0f, 1.0f, 1.0f, 2},
	GrabStartCase{"BoardFasterAgainstTheSide", true, 0.5f, 2.0f, 1.0f, 2},
	GrabStartCase{"BoardFasterWithTheSide", true, 0.5f, 2.0f, -1.0f, 1}),
	[](const ::testing::TestParamInfo<GrabStartCase>& info) { return std::string(info.param.szName); });

struct PullCase
{
	float fAngle;        // from the anchor's offset to the board axis about the up
	float fTurn;         // how far the pull direction turns from the offset
};

class AnchorPull : public ::testing::TestWithParam<PullCase>
{
};

TEST_P(AnchorPull, TurnsAtMostThreeTenthsOfARadian)
{
	const PullCase& pull = GetParam();
	// Both inputs have a height, which must not reach the result: the direction comes back level
	// and of unit length.
	const VL::Vec3 o(2.0f, 0.7f, 0.0f);
	const VL::Vec3 Z = Camera_RotateAbout(VL::Vec3(1.0f, -0.4f, 0.0f), VL::k_v3UnitY, pull.fAngle);
	VL::Vec3 t;
	ASSERT_TRUE(Camera_AnchorPullDirection(o, Z, VL::k_v3UnitY, t));
	EXPECT_NEAR(t.y, 0.0f, 1e-6f);
	EXPECT_NEAR(t.Length(), 1.0f, 1e-5f);
	// Turning +x about the up by an angle a gives (cos a, 0, -sin a), hence the minus on z to read
	// the angle back.
	EXPECT_NEAR(std::atan2(-t.z, t.x), pull.fTurn, 1e-5f);
}

// Small angles are followed in full, larger ones are cut to 0.3 with their sign kept: 1.0 gives
// 0.3 and -2.5 gives -0.3.
INSTANTIATE_TEST_SUITE_P(Angles, AnchorPull, ::testing::Values(
	PullCase{0.2f, 0.2f}, PullCase{-0.25f, -0.25f}, PullCase{1.0f, 0.3f}, PullCase{-2.5f, -0.3f}));

// A direction that is nearly upright has too short a level part to steer by, here 0.05. The first
// call has this in the board axis, the second in the anchor's offset, and either one makes the
// function return false.
TEST(AnchorPullDirection, NeedsLevelDirectionsToSteerBy)
{
	VL::Vec3 t;
	EXPECT_FALSE(Camera_AnchorPullDirection(VL::Vec3(1.0f, 0.0f, 0.0f), VL::Vec3(0.05f, 1.0f, 0.0f), VL::k_v3UnitY, t));
	EXPECT_FALSE(Camera_AnchorPullDirection(VL::Vec3(0.05f, 3.0f, 0.0f), VL::Vec3(1.0f, 0.0f, 0.0f), VL::k_v3UnitY, t));
}

struct CrashViewCase
{
	int nView;
	float fLift;
};

// The crash view over flat engine ground at y = 0, or over nothing at all.
class CrashView : public CameraTest, public ::testing::WithParamInterface<CrashViewCase>
{
protected:
	// Called by the test that needs ground; without it the crash view finds nothing below.
	void MakeGround()
	{
		GameWorld_Create(nullptr);
		pGround = GameWorld_MakeGround(50.0f);
		VL::Physics::s_pPhysics->AddStaticObject(pGround);
	}
	void TearDown() override
	{
		// Null in the test over a hole. Where there is ground, the fixture's hold on it is let go
		// before the world is destroyed.
		if (pGround)
			pGround->Release();
		GameWorld_Destroy();
		CameraTest::TearDown();
	}
	VL::StaticObject* pGround = nullptr;
};

TEST_P(CrashView, BlendsToLieOnTheGroundThenHolds)
{
	MakeGround();
	camera.nView = GetParam().nView;
	Step(3);
	const VL::MFrame start = camera.transform;
	camera.bCrashView = 1;
	Step(1);
	EXPECT_TRUE(camera.transformCrashStart == start);
	// The end point is looked for three units to the eye's right. It takes its x and z from there
	// and its height from the ground, raised by the lift.
	const VL::Vec3 v3Hit = start.v3Translation + start.m33Rotation.row[0] * 3.0f;
	const VL::MFrame& end = camera.transformCrashEnd;
	EXPECT_TRUE(VecNear(end.v3Translation, VL::Vec3(v3Hit.x, GetParam().fLift, v3Hit.z), 1e-3f));
	EXPECT_TRUE(VecNear(end.m33Rotation.row[0], VL::Vec3(0.0f, -1.0f, 0.0f), 1e-5f)) << "the right row points down";
	EXPECT_NEAR(end.m33Rotation.row[1].y, 0.0f, 1e-5f);
	// The view keeps its heading but loses its tilt: the back row is flattened and made unit
	// length again.
	VL::Vec3 f = start.m33Rotation.row[2];
	f.y = 0.0f;
	EXPECT_TRUE(VecNear(end.m33Rotation.row[2], f.GetNormalised(), 1e-5f));

	// More updates than the blend needs. The time stops at exactly 0.5 and the camera stays on the
	// end frame.
	Step(40);
	EXPECT_EQ(camera.fCrashViewTime, 0.5f);
	EXPECT_TRUE(VecNear(camera.transform.v3Translation, end.v3Translation, 1e-4f));
	for (int i = 0; i < 3; ++i)
		EXPECT_TRUE(VecNear(camera.transform.m33Rotation.row[i], end.m33Rotation.row[i], 1e-5f)) << i;
}

TEST_P(CrashView, OverAHoleEndsOnTheWorldAxesAboveTheBoard)
{
	camera.nView = GetParam().nView;
	// A height of -7 makes the fallback visible, since the end height is then measured from the
	// board: -5 with a lift of 2 and -3.5 with 3.5. The eye's x and z stay as they were, without
	// the shift to the right.
	Place(VL::Vec3(4.0f, -7.0f, 2.0f), VL::k_m33Identity, VL::k_v3Zero);
	Step(3);
	const VL::Vec3 v3StartEye = camera.transform.v3Translation;
	camera.bCrashView = 1;
	Step(1);
	const VL::MFrame& end = camera.transformCrashEnd;
	EXPECT_TRUE(end.m33Rotation == VL::k_m33Identity);
	EXPECT_EQ(end.v3Translation, VL::Vec3(v3StartEye.x, -7.0f + GetParam().fLift, v3StartEye.z));
}

// The lift depends on the view: 2 for views 0 and 3, 3.5 for views 4 and 8.
INSTANTIATE_TEST_SUITE_P(Views, CrashView, ::testing::Values(
	CrashViewCase{0, 2.0f}, CrashViewCase{3, 2.0f}, CrashViewCase{4, 3.5f}, CrashViewCase{8, 3.5f}));

TEST(CrashEndRows, LieOnFlatGroundAndFallBackWhenTheNormalRunsAlongTheView)
{
	const VL::Mat33 flat = Camera_CrashEndRows(VL::k_v3UnitY, VL::k_v3UnitZ);
	// The right row is the ground normal reversed, and the up row is the back row crossed with it,
	// which gives +x here.
	EXPECT_EQ(flat.row[0], VL::Vec3(0.0f, -1.0f, 0.0f));
	EXPECT_EQ(flat.row[1], VL::Vec3(1.0f, 0.0f, 0.0f));
	EXPECT_EQ(flat.row[2], VL::k_v3UnitZ);
	// A wall facing the eye square on: no side to lie on.
	const VL::Mat33 wall = Camera_CrashEndRows(VL::Vec3(0.0f, 0.0f, 1.0f), VL::k_v3UnitZ);
	EXPECT_TRUE(wall == VL::k_m33Identity);
}

TEST_F(CameraTest, ACrashBlendThroughOppositeRightRowsKeepsItsRows)
{
	// The eye on the -z side: its right row is (-1, 0, 0), the hole's end row (1, 0, 0).
	camera.v3Anchor = camera.v3AnchorLast = VL::Vec3(0.0f, 0.0f, -1.0f);
	Step(3);
	ASSERT_TRUE(VecNear(camera.transform.m33Rotation.row[0], VL::Vec3(-1.0f, 0.0f, 0.0f), 1e-5f));
	camera.bCrashView = 1;
	// A quarter second: half way, where the two right rows cancel.
	camera.Update(0.25f, pBody, VL::k_v3UnitY, VL::k_v3UnitY, false);
	// Half of the 0.5 second blend. The mean of (-1, 0, 0) and (1, 0, 0) is zero and has no
	// direction, so the rows before it are kept.
	ASSERT_EQ(camera.fCrashViewTime, 0.25f);
	EXPECT_TRUE(Finite(camera.transform));
	EXPECT_TRUE(VecNear(camera.transform.m33Rotation.row[0], VL::Vec3(-1.0f, 0.0f, 0.0f), 1e-5f));
	const VL::Vec3 v3Half = (camera.transformCrashStart.v3Translation + camera.transformCrashEnd.v3Translation) * 0.5f;
	EXPECT_TRUE(VecNear(camera.transform.v3Translation, v3Half, 1e-4f)) << "the eye still moves";

	Step(1);
	EXPECT_TRUE(Finite(camera.transform));
	// Just past half way the mean is short but already points along +x, so at unit length it is
	// nearly the end row.
	EXPECT_NEAR(camera.transform.m33Rotation.row[0].x, 1.0f, 0.01f) << "past half way the rows follow again";
}

TEST_F(CameraTest, ARollKickRisesThenDecays)
{
	Step(2);
	camera.fRollTarget = 0.2f;
	// The roll climbs over several updates: it is still short of the target after 15 and exactly
	// on it at the sixteenth.
	Step(15);
	EXPECT_LT(camera.fRoll, 0.2f);
	Step(1);
	EXPECT_EQ(camera.fRoll, 0.2f);
	const VL::Vec3 up = camera.transform.m33Rotation.row[1];
	EXPECT_NEAR(up.x, std::sin(0.2f), 1e-4f) << "the up row leans by the roll";
	// The fall is quicker than the rise, seven updates against sixteen. Its end also clears the
	// target, so one kick does not start another.
	Step(6);
	EXPECT_GT(camera.fRoll, 0.0f);
	Step(1);
	EXPECT_EQ(camera.fRoll, 0.0f);
	EXPECT_EQ(camera.fRollTarget, 0.0f);
}

}
