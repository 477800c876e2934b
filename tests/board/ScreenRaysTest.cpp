/*
 * Checks the mapping between the screen and the world: view and projection matrices are built from
 * a camera, a screen point becomes a line into the world, and a world point is projected back to
 * the screen. Screen positions run from -1 to 1 with 0 at the centre. Most tests use the fixture's
 * turned, off-origin camera, so that a swapped axis or a missing translation shows. The strongest
 * check is the round trip, where projecting a line's far end must return the point it came from,
 * with and without the lens.
 */
#include "board/ScreenRays.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// A camera at the eye looking down -z of its rows (back = +z), turned by fYaw about world up.
VL::MFrame Camera(const VL::Vec3& v3Eye, float fYaw)
{
	VL::Mat33 m33;
	m33.SetRotation(VL::Vec3(0.0f, 1.0f, 0.0f), fYaw);
	return VL::MFrame(m33, v3Eye);
}

struct PerspectiveCase
{
	const char* szName;
	float fFov;
	float fZoom;
	float fM0;
	float fM5;
};

// GoogleTest calls this to name the case in its messages instead of dumping its bytes.
void PrintTo(const PerspectiveCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class Perspective : public ::testing::TestWithParam<PerspectiveCase>
{
};

TEST_P(Perspective, ScalesOfAPhoneAt640x960)
{
	const PerspectiveCase& c = GetParam();
	float m[16];
	ScreenRays_Perspective(c.fFov, c.fZoom, false, 960.0f / 640.0f, 5000.0f, m);
	EXPECT_NEAR(m[0], c.fM0, 2e-6f);
	EXPECT_NEAR(m[5], c.fM5, 2e-6f);
	// With the near plane at 1 and the far plane at 5000, these are 5001 / -4999 and 10000 /
	// -4999.
	EXPECT_FLOAT_EQ(m[10], -1.00040008f);
	EXPECT_FLOAT_EQ(m[14], -2.00040008f);
	// These two make w the distance in front of the camera, which the perspective divide relies
	// on.
	EXPECT_EQ(m[11], -1.0f);
	EXPECT_EQ(m[15], 0.0f);
}

// At intro zoom 1 every view is 80 degrees: 1 / (2/3 tan 40).
INSTANTIATE_TEST_SUITE_P(Views, Perspective,
	::testing::Values(PerspectiveCase{"Normal105", 105.0f, 0.0f, 1.150988f, 0.767325f},
		PerspectiveCase{"Wide130", 130.0f, 0.0f, 0.699459f, 0.466306f},
		PerspectiveCase{"Intro105", 105.0f, 1.0f, 1.787627f, 1.191752f},
		PerspectiveCase{"Intro130", 130.0f, 1.0f, 1.787627f, 1.191752f}));

TEST(Perspective, TabletsWidenTheViewAndParksMayReachFurther)
{
	float phone[16];
	float tablet[16];
	ScreenRays_Perspective(105.0f, 0.0f, false, 1.5f, 12000.0f, phone);
	ScreenRays_Perspective(105.0f, 0.0f, true, 1.5f, 12000.0f, tablet);
	// Both calls pass the same 1.5, but the tablet's horizontal scale uses a width to height ratio
	// of 0.75 instead of 2/3, so m[0] shrinks to about 0.889 of the phone's.
	EXPECT_NEAR(tablet[0] / phone[0], 0.6666667f / 0.75f, 1e-6f);
	EXPECT_FLOAT_EQ(phone[10], 12001.0f / -11999.0f);
}

class ScreenRays : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ScreenRays_ViewMatrix(Camera(VL::Vec3(3.0f, 2.0f, -5.0f), 0.7f), view);
		ScreenRays_Perspective(105.0f, 0.0f, false, 1.5f, 5000.0f, projection);
	}

	float view[16];
	float projection[16];
	ScreenLens lens;
};

TEST_F(ScreenRays, TheCentreLineRunsFromOneToTwoHundredStraightAhead)
{
	const VL::MFrame camera = Camera(VL::Vec3(3.0f, 2.0f, -5.0f), 0.7f);
	// Row 2 of the camera points backwards, so ahead is its negative.
	const VL::Vec3 v3Ahead = -camera.m33Rotation[2];
	VL::Vec3 v3Start;
	VL::Vec3 v3End;
	ASSERT_TRUE(ScreenRays_Line(view, projection, lens, 0.0f, 0.0f, 0.0f, v3Start, v3End));
	for (int i = 0; i < 3; ++i)
	{
		EXPECT_NEAR(v3Start[i], camera.v3Translation[i] + v3Ahead[i], 1e-5f);
		EXPECT_NEAR(v3End[i], camera.v3Translation[i] + 200.0f * v3Ahead[i], 1e-3f);
	}
}

TEST_F(ScreenRays, APointBehindTheCameraProjectsToTheCentre)
{
	const VL::MFrame camera = Camera(VL::Vec3(3.0f, 2.0f, -5.0f), 0.7f);
	// Four units back and one to the side: a plain divide by the negative w would give a mirrored
	// position off the centre, so the zeros show that such points are handled separately.
	const VL::Vec3 v3Behind = camera.v3Translation + camera.m33Rotation[2] * 4.0f + camera.m33Rotation[0];
	const VL::Vec2 p = ScreenRays_Project(view, projection, lens, v3Behind);
	EXPECT_EQ(p.x, 0.0f);
	EXPECT_EQ(p.y, 0.0f);
}

TEST_F(ScreenRays, TheFarEndOfALineProjectsBackOntoItsPoint)
{
	const float afPoints[][2] = {{0.5f, -0.25f}, {-0.9f, 0.8f}, {0.1f, 0.95f}};
	for (const auto& point : afPoints)
	{
		VL::Vec3 v3Start;
		VL::Vec3 v3End;
		ScreenRays_Line(view, projection, lens, 0.0f, point[0], point[1], v3Start, v3End);
		// The far end lies about 200 units out, so an error in the line's direction shows up here
		// as a screen offset.
		const VL::Vec2 p = ScreenRays_Project(view, projection, lens, v3End);
		EXPECT_NEAR(p.x, point[0], 1e-4f);
		EXPECT_NEAR(p.y, point[1], 1e-4f);
	}
}

TEST_F(ScreenRays, TheLensInverseAndTheLensAgreeInsideTheView)
{
	lens = ScreenLens{true, 320.0f, 480.0f};
	// Height over width, 1.5, for the lens's 320 by 480 view.
	const float fYScale = 480.0f / 320.0f;
	for (float fX = -0.9f; fX <= 0.9f; fX += 0.3f)
		for (float fY = -0.9f; fY <= 0.9f; fY += 0.3f)
		{
			VL::Vec3 v3Start;
			VL::Vec3 v3End;
			ScreenRays_Line(view, projection, lens, fYScale, fX, fY, v3Start, v3End);
			const VL::Vec2 p = ScreenRays_Project(view, projection, lens, v3End);
			EXPECT_NEAR(p.x, fX, 1e-4f) << fX << ", " << fY;
			EXPECT_NEAR(p.y, fY, 1e-4f) << fX << ", " << fY;
		}
	// The lens bends: the plain line through the same point goes elsewhere.
	VL::Vec3 v3Start;
	VL::Vec3 v3Lens;
	VL::Vec3 v3Plain;
	ScreenRays_Line(view, projection, lens, fYScale, 0.6f, 0.6f, v3Start, v3Lens);
	ScreenRays_Line(view, projection, ScreenLens(), 0.0f, 0.6f, 0.6f, v3Start, v3Plain);
	// The round trip above would also pass if both directions ignored the lens, so this makes sure
	// that it really moves the far end.
	EXPECT_GT((v3Lens - v3Plain).Length(), 1.0f);
}

TEST_F(ScreenRays, WithoutAProjectionTheLineIsEmpty)
{
	const float afNone[16] = {};
	// The ends start out different, so their equality must come from the call.
	VL::Vec3 v3Start(1.0f, 1.0f, 1.0f);
	VL::Vec3 v3End(2.0f, 2.0f, 2.0f);
	EXPECT_FALSE(ScreenRays_Line(view, afNone, lens, 0.0f, 0.3f, 0.3f, v3Start, v3End));
	EXPECT_EQ(v3Start, v3End);
	// Two infinite ends would also compare equal, so each component is checked as well.
	for (int i = 0; i < 3; ++i)
		EXPECT_TRUE(std::isfinite(v3Start[i]));
}

TEST_F(ScreenRays, InSlowMotionTheViewLiesBetweenTheTwoFrames)
{
	const VL::MFrame previous = Camera(VL::Vec3(0.0f, 2.0f, 0.0f), 0.0f);
	const VL::MFrame current = Camera(VL::Vec3(4.0f, 2.0f, 0.0f), 0.5f);
	float half[16];
	float expected[16];
	ScreenRays_ViewMatrixBetween(previous, current, 0.5f, half);
	// Halfway between the two cameras the eye is at x = 2 and the yaw is 0.25.
	ScreenRays_ViewMatrix(Camera(VL::Vec3(2.0f, 2.0f, 0.0f), 0.25f), expected);
	for (int i = 0; i < 16; ++i)
		EXPECT_NEAR(half[i], expected[i], 1e-5f) << i;
}

}
