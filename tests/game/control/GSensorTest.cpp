/*
 * Drives the motion-sensor step with made-up readings and checks the two tilts it leaves behind.
 * The step takes readings and the sensors in use, and keeps its results in the tilt and
 * idle-counter objects passed in, so calling it again with the same objects plays consecutive
 * steps. The table cases cover the gyroscope and then the accelerometer, single tests cover the
 * idle drop and the reset, and the last test goes through the game's own globals. Expected values
 * combine a step's gain, a decay of 0.002 towards level, a cap, and a drop to 0 after a long quiet
 * spell.
 */
#include <gtest/gtest.h>

#include "game/control/GSensor.h"
#include "game/frame/Game.h"
#include "support/HeapCounter.h"

namespace
{

// One row holds the inputs, the starting tilts, the number of steps and the tilts expected after
// the last one. A start other than 0 shows whether a tilt was zeroed, decayed or left alone.
struct TiltCase
{
	// Becomes the last part of the test's name, so it must be unique in the table and hold only
	// letters, digits and underscores.
	const char* szName;
	VL::Vec3 v3Rate;             // gyroscope reading, device axes; the gyroscope runs when it is set
	bool bGyroscope;
	bool bAccelerometer;         // the accelerometer runs and is in use, reading (0, 0, 1)
	bool bTablet;
	// 0 is portrait and 1 upside down, which turns the sign: a rate of 10 gives 0.198 in view 0
	// and -0.198 in view 1.
	int nView;
	// With an option at 0 its tilt goes to 0 even while the gyroscope turns; the other tilt still
	// moves.
	uint8_t bRampOption;
	uint8_t bSidewaysOption;
	float fStartRamp;
	float fStartSideways;
	int nSteps;
	float fRamp;
	float fSideways;
};

// GoogleTest finds this by argument type and prints the name on a failure instead of the struct's
// raw bytes.
void PrintTo(const TiltCase& c, std::ostream* pOut)
{
	*pOut << c.szName;
}

class TiltStep : public ::testing::TestWithParam<TiltCase> {};

TEST_P(TiltStep, MovesBothTilts)
{
	const TiltCase& c = GetParam();
	MotionReadings readings;
	readings.bGyroscopeActive = c.bGyroscope;
	readings.v3RotationRate = c.v3Rate;
	readings.bAccelerometerActive = c.bAccelerometer;
	readings.v3Acceleration = VL::Vec3(0.0f, 0.0f, 1.0f);
	GSensor sensor;
	sensor.bGyroscopeInUse = c.bGyroscope;
	sensor.bAccelerometerInUse = c.bAccelerometer;
	TiltControls tilt;
	tilt.bOllieOnRampTiltControl = c.bRampOption;
	tilt.bSidewaysTiltControl = c.bSidewaysOption;
	tilt.fRampTilt = c.fStartRamp;
	tilt.fSidewaysTilt = c.fStartSideways;
	TiltIdleCounters idle;
	// The same tilt and idle objects go into every call, so each step builds on the one before.
	for (int i = 0; i < c.nSteps; ++i)
		GSensor_Step(readings, sensor, tilt, idle, c.bTablet, c.nView);
	// The tolerance is far below the 0.002 of one step's decay, so one decay too many or too few
	// fails.
	EXPECT_NEAR(tilt.fRampTilt, c.fRamp, 1e-5f);
	EXPECT_NEAR(tilt.fSidewaysTilt, c.fSideways, 1e-5f);
}

const VL::Vec3 k_v3Still(0.0f, 0.0f, 0.0f);

INSTANTIATE_TEST_SUITE_P(Cases, TiltStep, ::testing::Values(
	TiltCase{"NoSensorZeroesBoth", k_v3Still, false, false, false, 0, 1, 1, 0.5f, 0.5f, 1, 0.0f, 0.0f},
	TiltCase{"AccelerometerOnlyHasNoSideways", k_v3Still, false, true, false, 0, 1, 1, 0.0f, 0.5f, 1, 0.0f, 0.0f},
	TiltCase{"GyroscopeRampPortrait", VL::Vec3(10.0f, 0.0f, 0.0f), true, false, false, 0, 1, 1, 0.0f, 0.0f, 1, 0.198f, 0.0f},
	TiltCase{"GyroscopeRampUpsideDown", VL::Vec3(10.0f, 0.0f, 0.0f), true, false, false, 1, 1, 1, 0.0f, 0.0f, 1, -0.198f, 0.0f},
	TiltCase{"GyroscopeRampTabletOneStep", VL::Vec3(10.0f, 0.0f, 0.0f), true, false, true, 0, 1, 1, 0.0f, 0.0f, 1, 0.396f, 0.0f},
	TiltCase{"GyroscopeRampTabletTwoSteps", VL::Vec3(10.0f, 0.0f, 0.0f), true, false, true, 0, 1, 1, 0.0f, 0.0f, 2, 0.792f, 0.0f},
	TiltCase{"SidewaysPortrait", VL::Vec3(0.0f, 10.0f, 0.0f), true, false, false, 0, 1, 1, 0.0f, 0.0f, 1, 0.0f, 0.198f},
	TiltCase{"SidewaysUpsideDown", VL::Vec3(0.0f, 10.0f, 0.0f), true, false, false, 1, 1, 1, 0.0f, 0.0f, 1, 0.0f, -0.198f},
	TiltCase{"RampOptionOff", VL::Vec3(10.0f, 10.0f, 0.0f), true, false, false, 0, 0, 1, 0.5f, 0.0f, 1, 0.0f, 0.198f},
	TiltCase{"SidewaysOptionOff", VL::Vec3(10.0f, 10.0f, 0.0f), true, false, false, 0, 1, 0, 0.0f, 0.5f, 1, 0.198f, 0.0f},
	TiltCase{"Saturates", VL::Vec3(1000.0f, -1000.0f, 0.0f), true, false, false, 0, 1, 1, 0.0f, 0.0f, 1, 1.5f, -1.5f},
	TiltCase{"SaturatesDoubledOnTablets", VL::Vec3(1000.0f, -1000.0f, 0.0f), true, false, true, 0, 1, 1, 0.0f, 0.0f, 3, 3.0f, -3.0f},
	TiltCase{"StillDeviceDecays", k_v3Still, true, false, false, 0, 1, 1, 0.5f, -0.5f, 10, 0.48f, -0.48f},
	TiltCase{"DecayStopsAtLevel", k_v3Still, true, false, false, 0, 1, 1, 0.001f, -0.001f, 1, 0.0f, 0.0f},
	TiltCase{"StillTabletDecaysAtHalfScale", k_v3Still, true, false, true, 0, 1, 1, 1.0f, 0.0f, 1, 0.996f, 0.0f}),
	[](const ::testing::TestParamInfo<TiltCase>& info) { return std::string(info.param.szName); });

// A still gyroscope from a tilt of 1.0: 120 quiet steps only decay it, the 121st drops it; a step
// at the quiet threshold starts the count again.
TEST(TiltIdle, DropsTheTiltFromThe121stQuietStep)
{
	MotionReadings readings;
	readings.bGyroscopeActive = true;
	GSensor sensor;
	sensor.bGyroscopeInUse = 1;
	TiltControls tilt;
	tilt.fRampTilt = 1.0f;
	tilt.fSidewaysTilt = -1.0f;
	TiltIdleCounters idle;
	for (int i = 0; i < 120; ++i)
		GSensor_Step(readings, sensor, tilt, idle, false, 0);
	// 120 steps of 0.002 take 0.24 off the starting 1.0.
	EXPECT_NEAR(tilt.fRampTilt, 0.76f, 1e-4f);
	EXPECT_NEAR(tilt.fSidewaysTilt, -0.76f, 1e-4f);
	GSensor_Step(readings, sensor, tilt, idle, false, 0);
	EXPECT_EQ(tilt.fRampTilt, 0.0f);
	EXPECT_EQ(tilt.fSidewaysTilt, 0.0f);

	// One step of exactly the threshold (rate 1.0 x 0.02) is not quiet.
	tilt.fRampTilt = 1.0f;
	readings.v3RotationRate = VL::Vec3(1.0f, 0.0f, 0.0f);
	GSensor_Step(readings, sensor, tilt, idle, false, 0);
	// The counter stood past its limit after the drop, so a 0 here can only come from this step's
	// reset.
	EXPECT_EQ(idle.nRamp, 0);
	readings.v3RotationRate = VL::Vec3();
	GSensor_Step(readings, sensor, tilt, idle, false, 0);
	// Gains 0.02 once and decays twice by 0.002, which is 1.016. A count that had carried on would
	// have dropped the tilt to 0 instead.
	EXPECT_NEAR(tilt.fRampTilt, 1.0f + 0.02f - 0.004f, 1e-5f);
}

// The accelerometer: the stored vector, the cross-product step against the reference, and the
// quiet test on the accumulated quarter steps.
struct AccelerometerCase
{
	const char* szName;
	VL::Vec3 v3Reading;
	int nView;
	// Each step adds a quarter of its change: a change of 0.6 makes 0.15.
	float fStartAccumulated;
	// At 120, the one step the test runs is the 121st quiet one if it counts as quiet, and drops
	// the tilt.
	int32_t nStartIdle;
	VL::Vec3 v3Stored;           // expected g_gsensor vector / 65536
	float fRamp;
	VL::Vec3 v3Reference;
	float fAccumulated;
};

void PrintTo(const AccelerometerCase& c, std::ostream* pOut)
{
	*pOut << c.szName;
}

class AccelerometerTilt : public ::testing::TestWithParam<AccelerometerCase> {};

// Runs a single step from a tilt of 1.0, a start that tells the outcomes apart: 0.998 is decay
// alone, 1.5 the cap and 0 the idle drop.
TEST_P(AccelerometerTilt, StepsAgainstTheReference)
{
	const AccelerometerCase& c = GetParam();
	MotionReadings readings;
	readings.bAccelerometerActive = true;
	readings.v3Acceleration = c.v3Reading;
	GSensor sensor;
	sensor.bAccelerometerInUse = 1;
	TiltControls tilt;
	tilt.fRampTilt = 1.0f;
	// A unit vector along y, so a reading along y leaves the ramp tilt to the decay alone, and a z
	// part in the stored vector moves it.
	tilt.v3Reference = VL::Vec3(0.0f, 1.0f, 0.0f);
	tilt.fAccumulated = c.fStartAccumulated;
	TiltIdleCounters idle;
	idle.nRamp = c.nStartIdle;
	GSensor_Step(readings, sensor, tilt, idle, false, c.nView);
	// Readings are stored scaled by 65536, after the view's sign change: y turns over in portrait,
	// x upside down.
	EXPECT_NEAR(sensor.v3Acceleration.x, c.v3Stored.x * 65536.0f, 1e-2f);
	EXPECT_NEAR(sensor.v3Acceleration.y, c.v3Stored.y * 65536.0f, 1e-2f);
	EXPECT_NEAR(sensor.v3Acceleration.z, c.v3Stored.z * 65536.0f, 1e-2f);
	EXPECT_NEAR(tilt.fRampTilt, c.fRamp, 1e-5f);
	EXPECT_NEAR(tilt.v3Reference.x, c.v3Reference.x, 1e-6f);
	EXPECT_NEAR(tilt.v3Reference.y, c.v3Reference.y, 1e-6f);
	EXPECT_NEAR(tilt.v3Reference.z, c.v3Reference.z, 1e-6f);
	EXPECT_NEAR(tilt.fAccumulated, c.fAccumulated, 1e-6f);
	EXPECT_EQ(tilt.fSidewaysTilt, 0.0f);
}

// The reference takes on the stored direction unless the vector is too short to give one, as with
// 1e-8. The last two rows differ only in the accumulated change: 0.05 keeps the tilt at 0.998,
// while 0.03 passes as quiet and the 121st step drops it.
INSTANTIATE_TEST_SUITE_P(Cases, AccelerometerTilt, ::testing::Values(
	// Stored (0, 0.8, 0.6): d = 1 x 0.6 - 0 x 0.8, capped with the tilt at 1.5.
	AccelerometerCase{"PortraitFlipsY", VL::Vec3(0.0f, -0.8f, 0.6f), 0, 0.0f, 0, VL::Vec3(0.0f, 0.8f, 0.6f), 1.5f,
		VL::Vec3(0.0f, 0.8f, 0.6f), 0.15f},
	AccelerometerCase{"UpsideDownFlipsX", VL::Vec3(0.6f, 0.8f, 0.0f), 1, 0.0f, 0, VL::Vec3(-0.6f, 0.8f, 0.0f), 0.998f,
		VL::Vec3(-0.6f, 0.8f, 0.0f), 0.0f},
	AccelerometerCase{"ShortReadingKeepsTheReference", VL::Vec3(0.0f, 1e-8f, 0.0f), 0, 0.0f, 0, VL::Vec3(0.0f, -1e-8f, 0.0f),
		0.998f, VL::Vec3(0.0f, 1.0f, 0.0f), 0.0f},
	AccelerometerCase{"LargeAccumulationIsNotQuiet", VL::Vec3(), 0, 0.05f, 120, VL::Vec3(), 0.998f,
		VL::Vec3(0.0f, 1.0f, 0.0f), 0.05f},
	AccelerometerCase{"SmallAccumulationIsQuiet", VL::Vec3(), 0, 0.03f, 120, VL::Vec3(), 0.0f,
		VL::Vec3(0.0f, 1.0f, 0.0f), 0.03f}),
	[](const ::testing::TestParamInfo<AccelerometerCase>& info) { return std::string(info.param.szName); });

TEST(TiltReset, ZeroesTheTiltsAndFollowsALongVectorOnly)
{
	TiltControls tilt;
	tilt.fRampTilt = 1.0f;
	tilt.fSidewaysTilt = -1.0f;
	tilt.fAccumulated = 0.3f;
	tilt.v3Reference = VL::Vec3(0.0f, 1.0f, 0.0f);
	// Too short to give a direction, so the old reference stays while the tilts and the
	// accumulated change still go to 0.
	GSensor_ResetTilt(tilt, VL::Vec3(0.0f, 0.0f, 0.0005f));
	EXPECT_EQ(tilt.fRampTilt, 0.0f);
	EXPECT_EQ(tilt.fSidewaysTilt, 0.0f);
	EXPECT_EQ(tilt.fAccumulated, 0.0f);
	EXPECT_EQ(tilt.v3Reference, VL::Vec3(0.0f, 1.0f, 0.0f));
	// A long vector is scaled to unit length before it becomes the reference.
	GSensor_ResetTilt(tilt, VL::Vec3(0.0f, 0.0f, -65536.0f));
	EXPECT_EQ(tilt.v3Reference, VL::Vec3(0.0f, 0.0f, -1.0f));
}

// This machine has no motion sensor: the game's step keeps the stored readings and, with no sensor
// in use, holds both tilts at 0, without touching the heap.
TEST(GameMotion, WithoutSensorsHoldsTheTiltsLevelAndAllocatesNothing)
{
	// The test writes to the game's globals, so both are saved here and put back at the end. The
	// checks between are EXPECTs, which do not return early and so cannot skip the restore.
	const GSensor savedSensor = g_gsensor;
	const TiltControls savedTilt = g_tiltControls;
	g_gsensor.bGyroscopeInUse = 0;
	g_gsensor.bAccelerometerInUse = 0;
	g_gsensor.v3Acceleration = VL::Vec3(1.0f, 2.0f, 3.0f);
	g_tiltControls.fRampTilt = 0.5f;
	g_tiltControls.fSidewaysTilt = 0.5f;
	// Where the heap counter is not available the allocation check passes with 0 and only the
	// tilts are tested.
	const bool bCount = HeapCounter_Available();
	if (bCount)
		HeapCounter_Start();
	g_game.UpdateGSensor(0.016f);
	// The count stops before the checks, so that only the game's step is measured.
	const int nAllocations = bCount ? HeapCounter_Stop() : 0;
	EXPECT_EQ(nAllocations, 0);
	EXPECT_EQ(g_tiltControls.fRampTilt, 0.0f);
	EXPECT_EQ(g_tiltControls.fSidewaysTilt, 0.0f);
	EXPECT_EQ(g_gsensor.v3Acceleration, VL::Vec3(1.0f, 2.0f, 3.0f));
	g_gsensor = savedSensor;
	g_tiltControls = savedTilt;
}

}
