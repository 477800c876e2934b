/*
 * Checks the StartPlacement functions that turn a start, a ground hit or a checkpoint into a frame
 * for the board, build the camera's rows and pick the nearest start. Expected axes are either
 * written out as numbers or rebuilt in the test from cross products, then compared row by row, so
 * the handedness of each frame matters as much as its direction. Parameterised suites cover
 * ordinary headings and slopes, while separate tests pin the fixed results for directions that
 * leave no horizontal heading. The tests share only constant data, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/camera/StartPlacement.h"
#include "world/WorldInfo.h"

namespace
{

// Compares the components one at a time, so a failure names the axis that is off. A tolerance of 0
// asks for exact equality.
void ExpectRow(const VL::Vec3& v3Row, float x, float y, float z, float fTolerance, const char* szWhat)
{
	EXPECT_NEAR(v3Row.x, x, fTolerance) << szWhat;
	EXPECT_NEAR(v3Row.y, y, fTolerance) << szWhat;
	EXPECT_NEAR(v3Row.z, z, fTolerance) << szWhat;
}

// The index (i + 1) % 3 pairs rows 0-1, 1-2 and 2-0. Lengths and right angles alone would also
// accept a mirrored matrix, which is why the cross product is checked last.
void ExpectOrthonormal(const VL::Mat33& m33)
{
	for (int i = 0; i < 3; ++i)
	{
		EXPECT_NEAR(m33[i].Length(), 1.0f, 1e-5f) << "row " << i;
		EXPECT_NEAR(m33[i].Dot(m33[(i + 1) % 3]), 0.0f, 1e-5f) << "rows " << i << " and " << (i + 1) % 3;
	}
	// Right-handed: the third row is the first crossed with the second.
	const VL::Vec3 v3Third = m33[0].Cross(m33[1]);
	ExpectRow(m33[2], v3Third.x, v3Third.y, v3Third.z, 1e-5f, "handedness");
}

TEST(StartPlacement, TheFirstParkStartFacesItsTableHeading)
{
	// The heading is the y angle alone. With sin(-0.822685) = -0.732975 and cos = 0.680256, the
	// third row, the forward axis, is (-sin, 0, cos) and the first is (cos, 0, sin).
	const StartPosition start = {{-249.019196f, 10.549131f, -2.392674f}, {0.0f, -0.822685f, 0.0f}, {}};
	const VL::MFrame frame = StartPlacement_StartFrame(start);
	ExpectRow(frame.m33Rotation[0], 0.680256f, 0.0f, -0.732975f, 1e-6f, "first row");
	ExpectRow(frame.m33Rotation[1], 0.0f, 1.0f, 0.0f, 1e-6f, "second row");
	ExpectRow(frame.m33Rotation[2], 0.732975f, 0.0f, 0.680256f, 1e-6f, "third row");
	EXPECT_EQ(frame.v3Translation, start.v3Position);
}

// Angles as park starts and challenges hold them: a small lean and roll, any heading.
class StartPlacementAngles : public ::testing::TestWithParam<VL::EulerAngles>
{
};

// Round trip from angles to matrix and back. The headings stay inside plus or minus pi (3.1 at
// most), so each comes back as itself and not a full turn away.
TEST_P(StartPlacementAngles, TurnBackIntoTheSameAngles)
{
	const VL::EulerAngles angles = GetParam();
	const VL::Mat33 m33 = StartPlacement_StartFrame(StartPosition{VL::Vec3(), angles, VL::Vec3()}).m33Rotation;
	ExpectOrthonormal(m33);
	VL::EulerAngles back;
	back.Initialise(m33);
	EXPECT_NEAR(back.x, angles.x, 1e-5f);
	EXPECT_NEAR(back.y, angles.y, 1e-5f);
	EXPECT_NEAR(back.z, angles.z, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(ParkStarts, StartPlacementAngles, ::testing::Values(
	VL::EulerAngles(0.0f, 0.0f, 0.0f), VL::EulerAngles(0.0f, -0.822685f, 0.0f), VL::EulerAngles(0.08f, 1.608827f, -0.08f),
	VL::EulerAngles(-0.08f, 3.1f, 0.05f), VL::EulerAngles(0.03f, -3.1f, -0.07f), VL::EulerAngles(-0.05f, -1.570796f, 0.08f),
	VL::EulerAngles(0.07f, 2.4f, 0.0f), VL::EulerAngles(0.0f, -2.2f, -0.06f)));

struct GroundCase
{
	const char* szName;
	// Both vectors have unit length but need not be at right angles: in slope20DownTheBoard their
	// dot is sin 20, about 0.342.
	VL::Vec3 v3Forward;
	VL::Vec3 v3Normal;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// GroundCase; failures then show the case's name.
void PrintTo(const GroundCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class StartPlacementGround : public ::testing::TestWithParam<GroundCase>
{
};

TEST_P(StartPlacementGround, KeepsTheForwardAxisAndStandsOneUnitUpTheNewUpAxis)
{
	const GroundCase& c = GetParam();
	const VL::Vec3 v3Hit(3.0f, -2.0f, 7.0f);
	const VL::MFrame frame = StartPlacement_GroundFrame(c.v3Forward, v3Hit, c.v3Normal);
	// Operand order decides the handedness: up (0, 1, 0) crossed with forward (0, 0, 1) gives +x.
	// Normalising is needed because a normal that leans along the board shortens the product, to
	// cos 20 = 0.94 in slope20DownTheBoard. The second product joins two perpendicular unit
	// vectors and needs none.
	const VL::Vec3 v3X = c.v3Normal.Cross(c.v3Forward).GetNormalised();
	const VL::Vec3 v3Y = c.v3Forward.Cross(v3X);
	ExpectRow(frame.m33Rotation[0], v3X.x, v3X.y, v3X.z, 1e-6f, "first row");
	ExpectRow(frame.m33Rotation[1], v3Y.x, v3Y.y, v3Y.z, 1e-6f, "second row");
	EXPECT_EQ(frame.m33Rotation[2], c.v3Forward);
	const VL::Vec3 v3Expected = v3Hit + v3Y;
	ExpectRow(frame.v3Translation, v3Expected.x, v3Expected.y, v3Expected.z, 1e-6f, "position");
	// The new up axis leans towards the surface: never more than the surface itself from vertical.
	EXPECT_GE(v3Y.Dot(c.v3Normal), 0.0f);
}

const float k_fSin20 = std::sin(20.0f * 3.14159265f / 180.0f);
const float k_fCos20 = std::cos(20.0f * 3.14159265f / 180.0f);

// On the flat and across the slope the normal is already at right angles to the forward axis, so
// the up axis equals it. Down the slope the up axis stays (0, 1, 0), because the forward axis is
// kept level.
INSTANTIATE_TEST_SUITE_P(Surfaces, StartPlacementGround, ::testing::Values(
	GroundCase{"flat", VL::Vec3(0.732975f, 0.0f, 0.680256f), VL::Vec3(0.0f, 1.0f, 0.0f)},
	GroundCase{"slope20DownTheBoard", VL::Vec3(0.0f, 0.0f, 1.0f), VL::Vec3(0.0f, k_fCos20, k_fSin20)},
	GroundCase{"slope20AcrossTheBoard", VL::Vec3(1.0f, 0.0f, 0.0f), VL::Vec3(0.0f, k_fCos20, k_fSin20)},
	GroundCase{"slope20LeaningBoard", VL::Vec3(0.6f, 0.0f, 0.8f), VL::Vec3(-k_fSin20, k_fCos20, 0.0f)}));

TEST(StartPlacement, FlatGroundGivesTheLevelRowsOfTheForwardAxis)
{
	const VL::Vec3 v3Forward(0.732975f, 0.0f, 0.680256f);
	const VL::MFrame frame = StartPlacement_GroundFrame(v3Forward, VL::Vec3(1.0f, 2.0f, 3.0f), VL::k_v3UnitY);
	ExpectRow(frame.m33Rotation[0], v3Forward.z, 0.0f, -v3Forward.x, 1e-6f, "first row");
	ExpectRow(frame.m33Rotation[1], 0.0f, 1.0f, 0.0f, 1e-6f, "second row");
	ExpectRow(frame.v3Translation, 1.0f, 3.0f, 3.0f, 1e-6f, "position");
}

TEST(StartPlacement, ANormalAlongTheForwardAxisGivesTheIdentityOneUnitUp)
{
	// Normal and forward are parallel, so their cross product is zero and gives no side axis. The
	// identity rows are expected exactly, and the position still rises from y 2 to 3.
	const VL::MFrame frame = StartPlacement_GroundFrame(VL::k_v3UnitY, VL::Vec3(1.0f, 2.0f, 3.0f), VL::k_v3UnitY);
	EXPECT_EQ(frame.m33Rotation[0], VL::k_v3UnitX);
	EXPECT_EQ(frame.m33Rotation[1], VL::k_v3UnitY);
	EXPECT_EQ(frame.m33Rotation[2], VL::k_v3UnitZ);
	EXPECT_EQ(frame.v3Translation, VL::Vec3(1.0f, 3.0f, 3.0f));
}

TEST(StartPlacement, TheCheckpointIsLevelledAboutTheWorldUpAndKeepsItsPosition)
{
	VL::MFrame board;
	// Only the third row counts here; the other two are not even at right angles to it. Dropping
	// its y leaves (0.733, 0.680) with length 0.99984, and dividing by that gives 0.73311 and
	// 0.68011.
	board.m33Rotation = VL::Mat33(VL::Vec3(0.5f, 0.2f, -0.1f), VL::Vec3(0.3f, 0.9f, 0.0f), VL::Vec3(0.733f, 0.1f, 0.680f));
	board.v3Translation = VL::Vec3(-4.0f, 5.5f, 6.0f);
	const VL::MFrame frame = StartPlacement_LevelledFrame(board);
	ExpectRow(frame.m33Rotation[0], 0.68011f, 0.0f, -0.73311f, 1e-5f, "first row");
	ExpectRow(frame.m33Rotation[1], 0.0f, 1.0f, 0.0f, 0.0f, "second row");
	ExpectRow(frame.m33Rotation[2], 0.73311f, 0.0f, 0.68011f, 1e-5f, "third row");
	ExpectOrthonormal(frame.m33Rotation);
	EXPECT_EQ(frame.v3Translation, board.v3Translation);
}

TEST(StartPlacement, AVerticalBoardGivesTheFixedCheckpointRows)
{
	// Straight up and straight down must give the same rows, so the sign of the forward axis is
	// lost on purpose in this case.
	for (float fSign : {1.0f, -1.0f})
	{
		VL::MFrame board;
		board.m33Rotation = VL::Mat33(VL::k_v3UnitX, VL::k_v3UnitZ, VL::Vec3(0.0f, fSign, 0.0f));
		board.v3Translation = VL::Vec3(1.0f, 2.0f, 3.0f);
		const VL::MFrame frame = StartPlacement_LevelledFrame(board);
		EXPECT_EQ(frame.m33Rotation[0], VL::Vec3(-1.0f, 0.0f, 0.0f)) << fSign;
		EXPECT_EQ(frame.m33Rotation[1], VL::Vec3(0.0f, 0.0f, 1.0f)) << fSign;
		EXPECT_EQ(frame.m33Rotation[2], VL::Vec3(0.0f, 1.0f, 0.0f)) << fSign;
		EXPECT_EQ(frame.v3Translation, board.v3Translation) << fSign;
	}
}

class StartPlacementCamera : public ::testing::TestWithParam<VL::Vec3>
{
};

TEST_P(StartPlacementCamera, LooksAlongTheBoardLevelWithTheGround)
{
	const VL::Vec3 v3Forward = GetParam().GetNormalised();
	const VL::Mat33 rows = StartPlacement_CameraRows(v3Forward);
	ExpectRow(rows[2], -v3Forward.x, -v3Forward.y, -v3Forward.z, 0.0f, "third row");
	// This is forward crossed with the world's up, (0, 1, 0). Its y is 0, which keeps the horizon
	// level even for headings that climb or dive.
	const VL::Vec3 v3Right = VL::Vec3(-v3Forward.z, 0.0f, v3Forward.x).GetNormalised();
	ExpectRow(rows[0], v3Right.x, v3Right.y, v3Right.z, 1e-6f, "first row");
	const VL::Vec3 v3Up = rows[2].Cross(rows[0]);
	ExpectRow(rows[1], v3Up.x, v3Up.y, v3Up.z, 1e-6f, "second row");
	EXPECT_GT(rows[1].y, 0.0f) << "the camera stands upright";
}

INSTANTIATE_TEST_SUITE_P(Headings, StartPlacementCamera, ::testing::Values(
	VL::Vec3(0.732975f, 0.0f, 0.680256f), VL::Vec3(0.0f, 0.0f, -1.0f), VL::Vec3(-1.0f, 0.3f, 0.0f),
	VL::Vec3(0.2f, -0.5f, 0.7f)));

TEST(StartPlacement, AVerticalBoardGivesTheCameraIdentityRows)
{
	// The last direction is not quite vertical: its 0.0000004 sideways parts must still count as
	// none, so an exact comparison with zero would not be enough.
	for (const VL::Vec3& v3Forward : {VL::k_v3UnitY, -VL::k_v3UnitY, VL::Vec3(0.0000004f, 1.0f, 0.0000004f)})
	{
		const VL::Mat33 rows = StartPlacement_CameraRows(v3Forward);
		EXPECT_EQ(rows[0], VL::k_v3UnitX);
		EXPECT_EQ(rows[1], VL::k_v3UnitY);
		EXPECT_EQ(rows[2], VL::k_v3UnitZ);
	}
}


struct NearestCase
{
	const char* szName;
	VL::Vec3 v3Board;
	// When set, distance is measured on z only, and x and y are ignored.
	bool bAlongZOnly;
	int nExpected;
};

void PrintTo(const NearestCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class NearestStart : public ::testing::TestWithParam<NearestCase>
{
};

// Starts at x 0, 10 and 20 along the ground, and one far up the street at z 100.
const StartPosition k_aStarts[] = {
	{{0.0f, 0.0f, 0.0f}, {}, {}},
	{{10.0f, 0.0f, 0.0f}, {}, {}},
	{{20.0f, 0.0f, 0.0f}, {}, {}},
	{{0.0f, 0.0f, 100.0f}, {}, {}},
};

TEST_P(NearestStart, IsTheClosestByTheParksRule)
{
	const NearestCase& c = GetParam();
	// The 4 is the length of k_aStarts and must follow any change to that array.
	EXPECT_EQ(StartPlacement_NearestStart(k_aStarts, 4, c.v3Board, c.bAlongZOnly), c.nExpected);
}

// Worked cases: from (12, 3, 0) the squared distances to the first three starts are 153, 13 and
// 73, so index 1 wins. From (19, 0, 60) start 2 is 3601 away and start 3 only 1961. With z alone,
// (19, 50, 2) is 2 from each of the first three starts, and the earliest is kept.
INSTANTIATE_TEST_SUITE_P(Starts, NearestStart, ::testing::Values(
	NearestCase{"nearest by squared distance", {12.0f, 3.0f, 0.0f}, false, 1},
	NearestCase{"a tie keeps the earlier start", {5.0f, 0.0f, 0.0f}, false, 0},
	NearestCase{"every axis counts", {19.0f, 0.0f, 60.0f}, false, 3},
	NearestCase{"along z alone, the first of the street's equals", {19.0f, 50.0f, 2.0f}, true, 0},
	NearestCase{"along z alone, far up the street", {500.0f, 0.0f, 70.0f}, true, 3}));

TEST(StartPlacement, NoStartsGiveNoIndex)
{
	// A null array gives -1 even with a count of 3, and so does a count of 0 with a real array.
	EXPECT_EQ(StartPlacement_NearestStart(nullptr, 3, VL::Vec3(), false), -1);
	EXPECT_EQ(StartPlacement_NearestStart(k_aStarts, 0, VL::Vec3(), false), -1);
}

} // namespace
