#include "board/AirTracking.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr float k_fPi = 3.14159265f;

struct TrackCase
{
	const char* szName;
	VL::Vec3 v3BoardAxis;     // world axis the board turns about
	VL::Vec3 v3CameraAxis;    // and the camera
	float fDegrees;           // in all, over 30 steps
	bool bFlipInverted;
	// Expected turns.
	float fFlip, fImpossible, fSpin, fBody;
	float fSpinAxisY;
};

void PrintTo(const TrackCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

VL::Mat33 Rotation(const VL::Vec3& v3Axis, float fRadians)
{
	VL::Mat33 m33;
	m33.SetRotation(v3Axis, fRadians);
	return m33;
}

class AirTrackingTurns : public ::testing::TestWithParam<TrackCase>
{
};

TEST_P(AirTrackingTurns, AddUpOverTheSteps)
{
	const TrackCase& c = GetParam();
	FlipTrickTracker tracker;
	TrickDetectorStatics statics;
	VL::Mat33 m33Board;
	VL::Mat33 m33Camera;
	AirTracking_TakeOff(tracker, statics, m33Board, m33Camera);
	EXPECT_EQ(statics.m33Last, VL::k_m33Identity);
	EXPECT_EQ(statics.m33LastCam, VL::k_m33Identity);
	tracker.bFlipInverted = c.bFlipInverted;

	const int nSteps = 30;
	const float fStep = c.fDegrees / nSteps * k_fPi / 180.0f;
	for (int i = 0; i < nSteps; ++i)
	{
		// The board's own axis (row) when the axis is given as board-space z.
		const VL::Vec3 v3Axis = c.v3BoardAxis.z == 2.0f ? m33Board[2] : c.v3BoardAxis;
		if (v3Axis.LengthSqrd() > 0.0f)
			m33Board = m33Board * Rotation(v3Axis, fStep);
		if (c.v3CameraAxis.LengthSqrd() > 0.0f)
			m33Camera = m33Camera * Rotation(c.v3CameraAxis, fStep);
		AirTracking_Step(tracker, statics, m33Board, m33Camera, v3Axis * (fStep * 60.0f));
	}
	const float fTurns = 1.0f / (2.0f * k_fPi);
	EXPECT_NEAR(tracker.fFlipAngle * fTurns, c.fFlip, 2e-3f);
	EXPECT_NEAR(tracker.fImpossibleAngle * fTurns, c.fImpossible, 2e-3f);
	EXPECT_NEAR(tracker.fSpinAngle * fTurns, c.fSpin, 2e-3f);
	EXPECT_NEAR(tracker.fBodyAngle * fTurns, c.fBody, 2e-3f);
	EXPECT_NEAR(tracker.v3SpinAxis.y, c.fSpinAxisY, 1e-3f);
}

const VL::Vec3 k_v3None(0, 0, 0);
const VL::Vec3 k_v3BoardZ(0, 0, 2);   // the board's own long axis

INSTANTIATE_TEST_SUITE_P(Motions, AirTrackingTurns, ::testing::Values(
	TrackCase{"flip", k_v3BoardZ, k_v3None, 360, false, 1.0f, 0, 0, 0, 0},
	TrackCase{"flip inverted", k_v3BoardZ, k_v3None, 360, true, -1.0f, 0, 0, 0, 0},
	TrackCase{"two flips the other way", k_v3BoardZ, k_v3None, -720, false, -2.0f, 0, 0, 0, 0},
	// The long axis swings through half a turn too, about a level axis.
	TrackCase{"end over end", VL::Vec3(1, 0, 0), k_v3None, 180, false, 0, -0.5f, -0.5f, 0, 0},
	TrackCase{"end over end back", VL::Vec3(1, 0, 0), k_v3None, -180, false, 0, 0.5f, -0.5f, 0, 0},
	TrackCase{"board spin", VL::Vec3(0, 1, 0), k_v3None, 180, false, 0, 0, 0.5f, 0, 1},
	TrackCase{"board spin the other way", VL::Vec3(0, 1, 0), k_v3None, -180, false, 0, 0, -0.5f, 0, 1},
	TrackCase{"rider turns", k_v3None, VL::Vec3(0, 1, 0), 90, false, 0, 0, 0, 0.25f, 0},
	TrackCase{"rider turns back", k_v3None, VL::Vec3(0, 1, 0), -90, false, 0, 0, 0, -0.25f, 0},
	TrackCase{"board and rider", VL::Vec3(0, 1, 0), VL::Vec3(0, 1, 0), 180, false, 0, 0, 0.5f, 0.5f, 1},
	TrackCase{"still", k_v3None, k_v3None, 0, false, 0, 0, 0, 0, 0}));

// The heading follows the long axis about the take-off up axis from the first air step on, for a
// board taken off pitched as for one taken off level: a level spin (a shove-it) turns it as much as
// any, or a late flick after it would be read the wrong way round.
TEST(AirTrackingHeading, FollowsTheLongAxisAboutTheTakeOffUp)
{
	for (const float fPitch : {-10.0f, 0.0f, 25.0f})
	{
		FlipTrickTracker tracker;
		TrickDetectorStatics statics;
		const VL::Mat33 m33Board = Rotation(VL::Vec3(1, 0, 0), fPitch * k_fPi / 180.0f);
		const VL::Mat33 m33Camera;
		AirTracking_TakeOff(tracker, statics, m33Board, m33Camera);
		const float fStep = 6.0f * k_fPi / 180.0f;
		AirTracking_Step(tracker, statics, m33Board * Rotation(VL::Vec3(0, 1, 0), fStep), m33Camera, VL::Vec3());
		// Level, the heading turns with the board; pitched, about the take-off's own up axis.
		EXPECT_NEAR(tracker.fHeadingAngle, -fStep, fPitch == 0.0f ? 1e-5f : 0.02f) << fPitch;
		EXPECT_LT(tracker.fHeadingAngle, 0.0f) << fPitch;
		for (int i = 2; i <= 30; ++i)
			AirTracking_Step(tracker, statics, m33Board * Rotation(VL::Vec3(0, 1, 0), fStep * i), m33Camera, VL::Vec3());
		EXPECT_NEAR(tracker.fHeadingAngle / (2.0f * k_fPi), -0.5f, 1e-4f) << fPitch;
	}
}

// A long axis standing on the take-off up axis has no direction about it: those steps add nothing,
// and neither does the step that lays it down again.
TEST(AirTrackingHeading, SkipsALongAxisStandingOnEnd)
{
	FlipTrickTracker tracker;
	TrickDetectorStatics statics;
	const VL::Mat33 m33Camera;
	AirTracking_TakeOff(tracker, statics, VL::Mat33(), m33Camera);
	const VL::Mat33 m33OnEnd = Rotation(VL::Vec3(1, 0, 0), 0.5f * k_fPi);
	ASSERT_NEAR(std::fabs(m33OnEnd[2].y), 1.0f, 1e-6f);
	for (int i = 1; i <= 10; ++i)
	{
		AirTracking_Step(tracker, statics, m33OnEnd * Rotation(VL::Vec3(0, 1, 0), 0.3f * float(i)), m33Camera, VL::Vec3());
		EXPECT_EQ(tracker.fHeadingAngle, 0.0f) << i;
	}
	AirTracking_Step(tracker, statics, Rotation(VL::Vec3(0, 1, 0), 1.0f), m33Camera, VL::Vec3());
	EXPECT_EQ(tracker.fHeadingAngle, 0.0f);
}

TEST(AirTrackingTakeOff, ZeroesTheMeasurementAndTakesTheRotations)
{
	FlipTrickTracker tracker;
	tracker.fFlipAngle = 3.0f;
	tracker.fSpinAngle = 2.0f;
	tracker.fImpossibleAngle = 1.0f;
	tracker.fHeadingAngle = 1.0f;
	tracker.fBodyAngle = 1.0f;
	tracker.bFlipInverted = true;
	tracker.v3SpinAxis = VL::Vec3(0, 1, 0);
	tracker.v3LateralAxis = VL::Vec3(1, 0, 0);
	tracker.bRidingBackward = true;
	TrickDetectorStatics statics;
	statics.m33Last.SetZero();
	const VL::Mat33 m33Board = Rotation(VL::Vec3(0, 1, 0), 1.0f);
	const VL::Mat33 m33Camera = Rotation(VL::Vec3(0, 1, 0), -2.0f);
	AirTracking_TakeOff(tracker, statics, m33Board, m33Camera);
	EXPECT_EQ(tracker.m33TakeOff, m33Board);
	EXPECT_EQ(tracker.m33CameraTakeOff, m33Camera);
	EXPECT_EQ(tracker.fFlipAngle + tracker.fSpinAngle + tracker.fImpossibleAngle + tracker.fHeadingAngle +
			tracker.fBodyAngle, 0.0f);
	EXPECT_FALSE(tracker.bFlipInverted);
	EXPECT_EQ(tracker.v3SpinAxis, VL::Vec3());
	EXPECT_EQ(tracker.v3LateralAxis, VL::Vec3());
	EXPECT_TRUE(tracker.bRidingBackward);   // the detector decides it from the travel
	for (int r = 0; r < 3; ++r)
	{
		EXPECT_NEAR((statics.m33Last[r] - VL::k_m33Identity[r]).Length(), 0.0f, 1e-6f);
		EXPECT_NEAR((statics.m33LastCam[r] - VL::k_m33Identity[r]).Length(), 0.0f, 1e-6f);
	}
}

struct BackwardCase
{
	VL::Vec3 v3Velocity;
	VL::Vec3 v3GroundNormal;
	bool bBackward;
};

class AirTrackingBackward : public ::testing::TestWithParam<BackwardCase>
{
};

// The camera looks along -z (its back axis +z, up +y).
TEST_P(AirTrackingBackward, IsTravelTowardsTheCamera)
{
	EXPECT_EQ(AirTracking_IsRidingBackward(GetParam().v3Velocity, GetParam().v3GroundNormal, VL::Mat33()),
		GetParam().bBackward);
}

INSTANTIATE_TEST_SUITE_P(Travel, AirTrackingBackward, ::testing::Values(
	BackwardCase{VL::Vec3(0, 0, -10), VL::Vec3(0, 1, 0), false},
	BackwardCase{VL::Vec3(0, 5, 10), VL::Vec3(0, 1, 0), true},       // the ground part counts
	BackwardCase{VL::Vec3(10, 0, 0.05f), VL::Vec3(0, 1, 0), false},   // nearly across: up decides
	BackwardCase{VL::Vec3(10, 0, 0.2f), VL::Vec3(0, 1, 0), true},
	BackwardCase{VL::Vec3(10, 0, -0.5f), VL::Vec3(0, 1, 0), false},
	BackwardCase{VL::Vec3(0, -10, 0.05f), VL::Vec3(1, 0, 0), true},   // down a wall
	BackwardCase{VL::Vec3(0, 10, 0.05f), VL::Vec3(1, 0, 0), false},
	// A slow roll towards the camera is riding backwards; a board standing still, whose contacts
	// leave it drifting by a few hundredths, or not moving at all, rides forwards.
	BackwardCase{VL::Vec3(0, 0, 0.5f), VL::Vec3(0, 1, 0), true},
	BackwardCase{VL::Vec3(0, 0.3f, 1.9f), VL::Vec3(0, 1, 0), true},
	BackwardCase{VL::Vec3(0.01f, 0, 0.02f), VL::Vec3(0, 1, 0), false},
	BackwardCase{VL::Vec3(0, 0, 0), VL::Vec3(0, 1, 0), false}));
}   // namespace
