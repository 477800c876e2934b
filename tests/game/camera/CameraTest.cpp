/*
 * Drives a Camera through fixed updates and checks where the eye ends up and how its counters and
 * blends develop. Tests put the board's body in place, set view, finger or grind state, call Step
 * and compare the camera's transform, up vector and eased values with closed formulas. Much of
 * that state carries over from one update to the next, partly in g_cameraStatics, so the number of
 * steps before a check matters: several tests step first to let the eye settle and then apply the
 * input under test. Parameterised suites run one scenario over presets, sides or finger kinds.
 */
#include "game/camera/Camera.h"

#include <cmath>

#include "board/Skateboard.h"
#include "game/CameraTestSupport.h"
#include "platform/Folders.h"
#include "support/GLTest.h"
#include "support/TempFolders.h"
#include "support/TestBuild.h"

namespace
{

TEST(CameraCreation, HoldsTheCreationValues)
{
	// A pending view of 9 means that no change is waiting; the blend test below sees the same
	// value return once a change has completed.
	const Camera camera;
	EXPECT_EQ(camera.v3Up, VL::Vec3(0.0f, 1.0f, 0.0f));
	EXPECT_EQ(camera.v3Anchor, VL::Vec3(0.0f, 0.0f, 1.0f));
	EXPECT_EQ(camera.v3AnchorLast, VL::Vec3(0.0f, 0.0f, 1.0f));
	EXPECT_EQ(camera.v3AnchorOffset, VL::Vec3(0.0f, 0.0f, 1.0f));
	EXPECT_EQ(camera.nViewPending, 9);
	EXPECT_EQ(camera.bAllViews, 1);
	EXPECT_EQ(camera.bCrashCapture, 1);
	EXPECT_EQ(camera.nView, 0);
	EXPECT_EQ(camera.bCrashView, 0);
	EXPECT_EQ(camera.bSpinView, 0);
	EXPECT_EQ(camera.bGrabStarted, 0);
	EXPECT_EQ(camera.nUpdateCount, 0);
	EXPECT_EQ(camera.nContactTick, 0u);
	const float afZero[] = {camera.fGrabBlend, camera.fGrabAlign, camera.fGrabPull, camera.fGrabSide,
		camera.fGrabSpinSide, camera.fSpinSpeed, camera.fSwingTime, camera.fTime, camera.fPrevVelocityY,
		camera.fDipAccum, camera.fDipRise, camera.fDip, camera.fRoll, camera.fRollTarget, camera.fViewBlendTime,
		camera.fCrashViewTime};
	for (float f : afZero)
		EXPECT_EQ(f, 0.0f);
}

struct ViewCase
{
	// D is the level distance from the centre of mass to the eye, H the eye's height above it, and
	// L the height of the point looked at. For view 1 the eye sits 4 away and 4.5 up, looking 1
	// below the centre.
	int nView;
	float D, L, H;
};

class FollowCameraView : public CameraTest, public ::testing::WithParamInterface<ViewCase>
{
};

TEST_P(FollowCameraView, PutsTheEyeAtTheViewsDistanceAndHeight)
{
	const ViewCase& view = GetParam();
	camera.nView = view.nView;
	Step(3);
	const Measured m = Measure();
	EXPECT_NEAR(m.D, view.D, 1e-4f);
	EXPECT_NEAR(m.L, view.L, 1e-4f);
	EXPECT_NEAR(m.H, view.H, 1e-4f);
	const VL::Vec3 v3Look = pBody->v3WorldCentreOfMass + VL::Vec3(0.0f, view.L, 0.0f);
	// Row 2 of the camera's rotation points backwards, from the point looked at to the eye, so the
	// view direction is its negative. Later tests rely on this sign.
	EXPECT_TRUE(VecNear(camera.transform.m33Rotation.row[2], (camera.transform.v3Translation - v3Look).GetNormalised(), 1e-5f));
	EXPECT_NEAR(camera.v3Heading.y, 0.0f, 1e-6f);
	EXPECT_NEAR(camera.v3Heading.Length(), 1.0f, 1e-5f);
}

// Numbers 9 and -1 lie outside the presets and must give the same eye position as view 0.
INSTANTIATE_TEST_SUITE_P(Presets, FollowCameraView, ::testing::Values(
	ViewCase{0, 5.0f, 1.25f, 6.0f}, ViewCase{1, 4.0f, -1.0f, 4.5f}, ViewCase{2, 5.0f, 0.25f, 4.0f},
	ViewCase{4, 4.5f, -0.5f, 4.5f}, ViewCase{8, 2.2f, -1.0f, 5.5f}, ViewCase{9, 5.0f, 1.25f, 6.0f},
	ViewCase{-1, 5.0f, 1.25f, 6.0f}));

TEST_F(CameraTest, TheEditableViewReadsTheSettings)
{
	g_config.fCameraValue1 = 7.0f;
	g_config.fCameraValue2 = 0.5f;
	g_config.fCameraValue3 = 3.0f;
	Step(2);
	const Measured m = Measure();
	EXPECT_NEAR(m.D, 7.0f, 1e-4f);
	EXPECT_NEAR(m.L, 0.5f, 1e-4f);
	EXPECT_NEAR(m.H, 3.0f, 1e-4f);
}

TEST_F(CameraTest, AViewChangeBlendsLinearlyThenSwitches)
{
	// One update lasts 0.016 s. After 16 updates 0.256 of the 0.5 s has passed, a share of 0.512,
	// so D has gone from 4 to 4.512 on its way to 5. At 31 updates 0.496 s has passed and the old
	// view number still stands; the 32nd passes 0.5 s and switches.
	camera.nView = 1;
	camera.nViewPending = 2;
	camera.fViewBlendTime = 0.5f;
	Step(16);
	EXPECT_NEAR(Measure().D, 4.512f, 1e-3f);
	EXPECT_EQ(camera.nView, 1);
	Step(15);
	EXPECT_EQ(camera.nView, 1);
	EXPECT_EQ(camera.nViewPending, 2);
	Step(1);
	EXPECT_EQ(camera.nView, 2);
	EXPECT_EQ(camera.nViewPending, 9);
	EXPECT_NEAR(Measure().D, 5.0f, 1e-4f);

	// Towards the editable view nothing blends: the values jump when the time runs out.
	camera.nViewPending = 0;
	camera.fViewBlendTime = 0.5f;
	// Views 2 and 0 share a distance of 5, so H is what tells them apart: it holds at 4 through
	// the switching update and reads 6 one update later.
	Step(31);
	EXPECT_NEAR(Measure().D, 5.0f, 1e-4f);
	EXPECT_NEAR(Measure().H, 4.0f, 1e-4f);
	Step(1);
	EXPECT_EQ(camera.nView, 0);
	EXPECT_NEAR(Measure().H, 4.0f, 1e-4f) << "the switching update still shows the old view";
	Step(1);
	EXPECT_NEAR(Measure().D, 5.0f, 1e-4f);
	EXPECT_NEAR(Measure().H, 6.0f, 1e-4f);
}

TEST_F(CameraTest, TheSpinViewPullsInOverTwentyUpdates)
{
	// The blend weight grows by 0.05 per update, so the 20th reaches 1 and shows the spin view's
	// full 2.4, -1 and 6.5. One more update must leave it at exactly 1 and not run past it.
	camera.bSpinView = 1;
	for (int i = 1; i <= 20; ++i)
	{
		Step(1);
		ASSERT_NEAR(g_cameraStatics.fAmmount3, 0.05f * float(i), 1e-5f) << i;
	}
	const Measured m = Measure();
	EXPECT_NEAR(m.D, 2.4f, 1e-4f);
	EXPECT_NEAR(m.L, -1.0f, 1e-4f);
	EXPECT_NEAR(m.H, 6.5f, 1e-4f);
	Step(1);
	EXPECT_EQ(g_cameraStatics.fAmmount3, 1.0f);
}

struct SwingCase
{
	const char* szName;
	VL::Vec3 v3Anchor;   // where the anchor lies before the swing
	float fSide;         // along the board axis: the side the view looks from
};

class FollowCameraSwing : public CameraTest, public ::testing::WithParamInterface<SwingCase>
{
};

TEST_P(FollowCameraSwing, LooksAlongTheBoardFromTheAnchorsSideAndWidens)
{
	// The anchor offsets are in world axes while the board is turned by 0.7, so each has a
	// sideways part too. What counts is the sign of the offset along Bz, which picks the end of
	// the board the eye starts from.
	const SwingCase& swing = GetParam();
	VL::Mat33 m33Rotation;
	m33Rotation.SetRotation(VL::k_v3UnitY, 0.7f);
	Place(VL::Vec3(3.0f, 1.0f, -2.0f), m33Rotation, VL::k_v3Zero);
	const VL::Vec3 Bz = m33Rotation.row[2];
	camera.v3Anchor = camera.v3AnchorLast = pBody->frame.v3Translation + swing.v3Anchor;
	camera.fSwingTime = 0.0f;
	for (int i = 1; i <= 25; ++i)
	{
		Step(1);
		// The extra distance is the square of what is left of the swing, which runs from 2 down by
		// 0.08 per update. Update 1 expects 5 + 4 = 9, update 13 expects 5 + 1.04 * 1.04 = 6.0816,
		// and update 25 is almost back at 5.
		const float fWiden = 2.0f - 0.08f * float(i - 1);
		ASSERT_NEAR(Measure().D, 5.0f + fWiden * fWiden, 2e-3f) << i;
		if (i == 1)
		{
			VL::Vec3 v3Eye = camera.transform.v3Translation - pBody->v3WorldCentreOfMass;
			v3Eye.y = 0.0f;
			EXPECT_TRUE(VecNear(v3Eye.GetNormalised(), Bz * swing.fSide, 1e-3f));
		}
	}
	EXPECT_GE(camera.fSwingTime, 2.0f);
	Step(1);
	EXPECT_NEAR(Measure().D, 5.0f, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Sides, FollowCameraSwing, ::testing::Values(
	SwingCase{"Front", VL::Vec3(0.3f, 0.0f, 1.0f), 1.0f}, SwingCase{"Behind", VL::Vec3(-0.5f, 0.0f, -1.0f), -1.0f}),
	[](const ::testing::TestParamInfo<SwingCase>& info) { return std::string(info.param.szName); });

struct DipCase
{
	int nView;
	float fDip;
	float fAccum;
};

class FollowCameraDip : public CameraTest, public ::testing::WithParamInterface<DipCase>
{
};

TEST_P(FollowCameraDip, AHardLandingLowersTheEyeThenDecays)
{
	const DipCase& dip = GetParam();
	camera.nView = dip.nView;
	Step(2);
	const float H = Measure().H;
	// The sudden change of vertical velocity between two updates sets off the dip. The velocity
	// then stays at 1000, so the later updates see no new change and the rise can only decay.
	pBody->v3Velocity = VL::Vec3(0.0f, 1000.0f, 0.0f);
	Step(1);
	EXPECT_NEAR(camera.fDipRise, 3.25f, 1e-4f);
	EXPECT_NEAR(camera.fDipAccum, dip.fAccum, 1e-4f);
	EXPECT_NEAR(camera.fDip, dip.fDip, 1e-4f);
	EXPECT_NEAR(camera.transform.v3Translation.y - pBody->v3WorldCentreOfMass.y, H - dip.fDip, 1e-3f);

	float fRise = camera.fDipRise;
	float fAccum = camera.fDipAccum;
	for (int i = 0; i < 150; ++i)
	{
		Step(1);
		fRise *= 0.95f;
		// Both accumulator and dip are capped at H - 1.5, which keeps the eye at least 1.5 above
		// the centre of mass. In view 0 the first pass gives 3.0875 + 2.925 = 6.0125, held at 4.5;
		// the dip, 1.25 times the square, is held at 4.5 as well.
		fAccum = std::min(fRise + 0.9f * fAccum, H - 1.5f);
		ASSERT_NEAR(camera.fDipRise, fRise, 1e-4f) << i;
		ASSERT_NEAR(camera.fDipAccum, fAccum, 1e-4f) << i;
		ASSERT_NEAR(camera.fDip, std::min(1.25f * fAccum * fAccum, H - 1.5f), 1e-4f) << i;
	}
	EXPECT_LT(camera.fDip, dip.fDip);
}

// View 0 (H 6) takes the whole first rise; view 1 (H 4.5) holds accumulator and dip at 3.0.
INSTANTIATE_TEST_SUITE_P(Views, FollowCameraDip, ::testing::Values(DipCase{0, 4.5f, 3.25f}, DipCase{1, 3.0f, 3.0f}));

TEST_F(CameraTest, NudgesSettleForwardAndDecaySideways)
{
	// The board faces the eye: back . Bz < 0, so the forward nudge heads for -0.25.
	VL::Mat33 m33Rotation;
	m33Rotation.SetRotation(VL::k_v3UnitY, 3.14159265f);
	Place(VL::Vec3(0.0f, 1.0f, 0.0f), m33Rotation, VL::k_v3Zero);
	g_cameraStatics.fSideNudgeAmount = 0.2f;
	// Each update closes a quarter of the forward nudge's gap to -0.25, giving -0.0625 and then
	// -0.109375, while the side nudge keeps a quarter of itself, going from 0.2 to 0.05 and
	// 0.0125.
	for (int n = 1; n <= 10; ++n)
	{
		Step(1);
		ASSERT_NEAR(g_cameraStatics.fForwardNudgeAmount, -0.25f * (1.0f - std::pow(0.75f, float(n))), 1e-5f) << n;
		ASSERT_NEAR(g_cameraStatics.fSideNudgeAmount, 0.2f * std::pow(0.25f, float(n)), 1e-6f) << n;
	}
	g_cameraStatics.fSideNudgeAmount = 0.2f;
	const float fForward = g_cameraStatics.fForwardNudgeAmount;
	// With the flag set, the side nudge is dropped at once instead of decaying, and the forward
	// nudge is held as it was.
	Step(1, true);
	EXPECT_EQ(g_cameraStatics.fSideNudgeAmount, 0.0f);
	EXPECT_EQ(g_cameraStatics.fForwardNudgeAmount, fForward);
}

TEST_F(CameraTest, AnAnchorOverTheBoardLooksAlongTheBoardsAxis)
{
	VL::Mat33 m33Rotation;
	m33Rotation.SetRotation(VL::k_v3UnitY, 0.5f);
	Place(VL::Vec3(2.0f, 1.0f, 1.0f), m33Rotation, VL::k_v3Zero);
	// No nudge: the anchor stays exactly over the centre of mass.
	g_grindState.eGrind = 3;
	// The anchor is straight above the centre of mass, so the level direction between them has
	// zero length and cannot be normalised. The eye must then fall back to the board's axis, 5
	// along -Bz and 6 up.
	camera.v3Anchor = camera.v3AnchorLast = VL::Vec3(2.0f, 7.0f, 1.0f);
	Step(1);
	const VL::Vec3 v3Expected = pBody->v3WorldCentreOfMass - m33Rotation.row[2] * 5.0f + VL::Vec3(0.0f, 6.0f, 0.0f);
	EXPECT_TRUE(VecNear(camera.transform.v3Translation, v3Expected, 1e-4f));
}

struct TiltCase
{
	bool bTiltOption;
	float fLean;       // of the target up towards the eye (+z here; negative: away from it)
	bool bTurns;
};

class FollowCameraTilt : public CameraTest, public ::testing::WithParamInterface<TiltCase>
{
};

TEST_P(FollowCameraTilt, KeepsWorldUpForSlopesLeaningTowardsTheEyeUnlessAsked)
{
	const TiltCase& tilt = GetParam();
	g_bTiltCameraUpHill = tilt.bTiltOption;
	Step(2);
	ASSERT_GT(camera.transform.m33Rotation.row[2].z, 0.7f) << "the eye lies towards +z";
	// The y part is chosen to make U a unit vector: a lean of 0.95 leaves 0.312 upwards, a lean of
	// -0.6 leaves 0.8.
	const VL::Vec3 U = VL::Vec3(0.0f, std::sqrt(1.0f - tilt.fLean * tilt.fLean), tilt.fLean);
	Step(1, false, U);
	EXPECT_EQ(camera.v3Up != VL::k_v3UnitY, tilt.bTurns);
}

INSTANTIATE_TEST_SUITE_P(Options, FollowCameraTilt, ::testing::Values(
	TiltCase{false, 0.95f, false}, TiltCase{true, 0.95f, true}, TiltCase{false, -0.6f, true}));

TEST_F(CameraTest, UpTurnsALimitedAngleEachUpdate)
{
	Step(1);
	Step(1, false, VL::k_v3UnitX);
	// The target is 90 degrees away, but one update may turn by 0.628318 * 0.15 = 0.0942 radians,
	// about 5.4 degrees. The min keeps rounding just above 1 from making acos return NaN.
	EXPECT_NEAR(std::acos(std::min(camera.v3Up.y, 1.0f)), 0.628318f * 0.15f, 1e-4f);
	EXPECT_NEAR(camera.v3Up.z, 0.0f, 1e-6f);
	EXPECT_GT(camera.v3Up.x, 0.0f);
}

struct FingerCase
{
	const char* szName;
	int32_t eKind;
	float fByY;        // the board's up axis: (0, y, +) leaning towards the eye
	bool bOverEnd;     // the finger lies beyond the far truck
	bool bSticks;
};

class FollowCameraFinger : public CameraTest, public ::testing::WithParamInterface<FingerCase>
{
protected:
	// Builds a real Skateboard, because the reach of the deck is read from its bounds. The half
	// extent must exceed 1 so that the touch points computed from it lie well out from the centre.
	void SetUp() override
	{
		CameraTest::SetUp();
		ASSERT_TRUE(GLTest_MakeContextCurrent());
		Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), TestBuild_BinaryDir());
		g_pSkateboard = new Skateboard(nullptr, 4);
		fHalfWheelBase = g_pSkateboard->deckBounds.v3HalfExtent.z;
		ASSERT_GT(fHalfWheelBase, 1.0f);
	}
	void TearDown() override
	{
		delete g_pSkateboard;
		g_pSkateboard = nullptr;
		CameraTest::TearDown();
	}
	TempFolders temp;
	float fHalfWheelBase = 0.0f;
};

TEST_P(FollowCameraFinger, AFingerOnTheFarEndTurnsTheUpToTheBoard)
{
	const FingerCase& finger = GetParam();
	Step(2);
	const VL::Vec3 back = camera.transform.m33Rotation.row[2];
	ASSERT_GT(back.z, 0.7f);
	// Pitched about x: the up axis leans towards the eye, the length axis points away and up a little.
	const VL::Vec3 By(0.0f, finger.fByY, std::sqrt(1.0f - finger.fByY * finger.fByY));
	const VL::Vec3 Bx = VL::k_v3UnitX;
	const VL::Vec3 Bz = Bx.Cross(By);
	Place(pBody->v3WorldCentreOfMass, VL::Mat33(Bx, By, Bz), VL::k_v3Zero);
	const float fBackDotBz = back.Dot(Bz);
	g_durorTouchPosFirst.nTouch = 0;
	g_durorTouchPosFirst.eKind = finger.eKind;
	// The far end is the one pointing away from the eye, so its sign is opposite to that of back .
	// Bz. At fByY 0.8 the product is about 0.17 and the far end is at -z; at 0.5 it is about -0.23
	// and the end flips to +z.
	const float fFar = fBackDotBz > 0.0f ? -1.0f : 1.0f;
	g_durorTouchPosFirst.v3DeckPoint = VL::Vec3(0.0f, 0.3f, fFar * (fHalfWheelBase - (finger.bOverEnd ? 0.4f : 0.6f)));

	Step(1);
	if (!finger.bSticks)
	{
		EXPECT_EQ(camera.v3Up, VL::k_v3UnitY);
		return;
	}
	// The turn is the angle between world up and the board's up, scaled by two factors. At By.y
	// 0.8 the angle is 0.6435 and the first factor 0.07, at 0.5 they are 1.0472 and 0.1, so a
	// steeper board turns the camera faster; the second factor grows as the view lines up with the
	// board's length.
	const float fAngle = std::atan2(VL::k_v3UnitY.Cross(By).Length(), By.y) * (0.05f + 0.1f * (1.0f - By.y)) *
		(0.3f + 0.7f * std::fabs(fBackDotBz));
	EXPECT_NEAR(std::acos(std::min(camera.v3Up.Dot(VL::k_v3UnitY), 1.0f)), fAngle, 1e-4f);
	EXPECT_GT(camera.v3Up.z, 0.0f) << "towards the board's up";
}

INSTANTIATE_TEST_SUITE_P(Kinds, FollowCameraFinger, ::testing::Values(
	FingerCase{"TailHeld", 5, 0.8f, true, true},
	FingerCase{"NoseHeldSteep", 6, 0.5f, true, true},
	FingerCase{"OnTheDeck", 3, 0.8f, true, false},
	FingerCase{"NotBeyondTheTruck", 5, 0.8f, false, false},
	FingerCase{"BoardOnItsSide", 5, 0.2f, true, false}),
	[](const ::testing::TestParamInfo<FingerCase>& info) { return std::string(info.param.szName); });

}
