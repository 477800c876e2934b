#include "engine/common/Matrix.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using VL::Mat33;
using VL::MFrame;
using VL::Vec3;

void ExpectNear(Vec3 const& a, Vec3 const& b, float fTolerance)
{
	EXPECT_NEAR(a.x, b.x, fTolerance);
	EXPECT_NEAR(a.y, b.y, fTolerance);
	EXPECT_NEAR(a.z, b.z, fTolerance);
}

void ExpectNear(Mat33 const& a, Mat33 const& b, float fTolerance)
{
	for (int i = 0; i < 3; ++i)
		ExpectNear(a[i], b[i], fTolerance);
}

Mat33 Rotation(Vec3 v3Axis, float fAngle)
{
	v3Axis.Normalise();
	Mat33 m33;
	m33.SetRotation(v3Axis, fAngle);
	return m33;
}

TEST(Mat33, RowsAreTheRotatedAxesAndPointsAreRowVectors)
{
	// A positive turn about +z takes x towards y.
	Mat33 m33 = Rotation(VL::k_v3UnitZ, 0.5f);
	ExpectNear(m33[0], Vec3(std::cos(0.5f), std::sin(0.5f), 0.0f), 1e-6f);
	ExpectNear(VL::k_v3UnitX * m33, m33[0], 0.0f);
	ExpectNear(VL::k_v3UnitY * m33, m33[1], 0.0f);
	// d x M is d.x row 0 + d.y row 1 + d.z row 2; the inverse dots with the rows.
	Vec3 v3(0.3f, -2.0f, 1.5f);
	ExpectNear(m33.Rotate(v3), m33[0] * v3.x + m33[1] * v3.y + m33[2] * v3.z, 1e-6f);
	ExpectNear(m33.InverseRotate(m33.Rotate(v3)), v3, 1e-5f);
}

TEST(Mat33, ProductAppliesTheLeftMatrixFirst)
{
	Mat33 a = Rotation(Vec3(1.0f, 2.0f, 0.5f), 0.9f);
	Mat33 b = Rotation(Vec3(-0.3f, 0.2f, 1.0f), 2.1f);
	Vec3 v3(0.7f, -1.1f, 0.4f);

	Mat33 ab;
	Mat33::Mul(a, b, ab);
	ExpectNear(ab.Rotate(v3), b.Rotate(a.Rotate(v3)), 1e-5f);
	// The other order differs, so the test above can tell the two apart.
	Mat33 ba;
	Mat33::Mul(b, a, ba);
	EXPECT_GT((ba.Rotate(v3) - ab.Rotate(v3)).Length(), 0.1f);

	Mat33 inPlace = a;
	Mat33::MulInPlace(inPlace, b);
	ExpectNear(inPlace, ab, 1e-6f);
	Mat33 aliased = a;
	Mat33::Mul(aliased, b, aliased);
	ExpectNear(aliased, ab, 1e-6f);

	Mat33 abT;
	Mat33::MulByTranspose(a, b, abT);
	ExpectNear(abT, a * b.GetTranspose(), 1e-6f);
}

TEST(Mat33, InverseUndoesTheMatrixAtEveryScale)
{
	// The cofactor scaling keeps the determinant in float range for tensors of very heavy and very
	// light bodies, where the plain adjugate formula would overflow or underflow.
	for (float fScale : {1.0f, 1e15f, 1e-15f})
	{
		Mat33 m33(Vec3(2.0f, 0.1f, 0.3f) * fScale, Vec3(0.1f, 3.0f, -0.2f) * fScale, Vec3(0.3f, -0.2f, 1.0f) * fScale);
		Mat33 m33Inverse = m33.GetInverse();
		Mat33 m33Product = m33 * m33Inverse;
		ExpectNear(m33Product, VL::k_m33Identity, 1e-5f);
	}
	Mat33 m33Rotation = Rotation(Vec3(0.2f, 1.0f, -0.4f), 1.3f);
	ExpectNear(m33Rotation.GetInverse(), m33Rotation.GetTranspose(), 1e-5f);
}

TEST(Mat33, SingularInverseIsNotFinite)
{
	Mat33 m33(Vec3(1.0f, 2.0f, 3.0f), Vec3(2.0f, 4.0f, 6.0f), Vec3(0.0f, 1.0f, 1.0f));
	Mat33 m33Inverse = m33.GetInverse();
	EXPECT_FALSE(std::isfinite(m33Inverse[0].x));
}

TEST(Mat33, OrthonormaliseKeepsRowZeroAndRebuildsTheRest)
{
	Mat33 m33 = Mat33::Orthonormalised(Vec3(2.0f, 0.0f, 0.0f), Vec3(1.0f, 1.0f, 0.0f));
	ExpectNear(m33, VL::k_m33Identity, 1e-6f);

	// A rotation that drifted: row 0 keeps its direction, the result is orthonormal and
	// right-handed, and row 2 of the input plays no part.
	Mat33 m33Drifted = Rotation(Vec3(1.0f, 1.0f, 0.0f), 0.8f);
	m33Drifted[0] += Vec3(0.01f, -0.02f, 0.005f);
	m33Drifted[1] *= 1.03f;
	m33Drifted[2] = Vec3(7.0f, 7.0f, 7.0f);
	Vec3 v3Row0 = m33Drifted[0];
	m33Drifted.Orthonormalise();
	ExpectNear(m33Drifted[0], v3Row0.GetNormalised(), 1e-6f);
	ExpectNear(m33Drifted * m33Drifted.GetTranspose(), VL::k_m33Identity, 1e-6f);
	ExpectNear(m33Drifted[0].Cross(m33Drifted[1]), m33Drifted[2], 1e-6f);
}

TEST(Mat33, InterpolateBlendsRotations)
{
	Mat33 a = Rotation(Vec3(0.3f, -1.0f, 0.6f), 1.2f);
	for (float t : {0.0f, 0.25f, 0.5f, 1.0f, 1.5f})
	{
		Mat33 m33;
		m33.Interpolate(a, a, t);
		ExpectNear(m33, a, 1e-6f);
	}
	Mat33 m33Half;
	m33Half.Interpolate(VL::k_m33Identity, Rotation(VL::k_v3UnitZ, 1.0f), 0.5f);
	ExpectNear(m33Half, Rotation(VL::k_v3UnitZ, 0.5f), 1e-6f);
}

struct AxisAngleCase
{
	Mat33 m33;
	Vec3 v3ExpectedAxis;
	float fExpectedAngle;
};

class RotationAxisAndMagnitude : public ::testing::TestWithParam<AxisAngleCase>
{
};

TEST_P(RotationAxisAndMagnitude, GivesUnitAxisAndSignedAngle)
{
	Vec3 v3Axis;
	float fAngle = 0.0f;
	GetParam().m33.GetRotationAxisAndMagnitude(v3Axis, fAngle);
	ExpectNear(v3Axis, GetParam().v3ExpectedAxis, 1e-5f);
	EXPECT_NEAR(fAngle, GetParam().fExpectedAngle, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Rotations, RotationAxisAndMagnitude,
	::testing::Values(AxisAngleCase{VL::k_m33Identity, VL::k_v3UnitY, 0.0f},
		// 2 acos(0) is just over the engine's half turn of 3.14159, so it comes back reduced.
		AxisAngleCase{Mat33(Vec3(1, 0, 0), Vec3(0, -1, 0), Vec3(0, 0, -1)), VL::k_v3UnitX,
			2.0f * std::acos(0.0f) - 6.28318f},
		// Positive trace.
		AxisAngleCase{Rotation(Vec3(1, 2, 2), 1.0f), Vec3(1, 2, 2) / 3.0f, 1.0f},
		// Negative trace, each diagonal element the largest in turn.
		AxisAngleCase{Rotation(Vec3(3, 1, 1), 2.5f), Vec3(3, 1, 1).GetNormalised(), 2.5f},
		// The largest axis component always comes out positive, so this one is reported as the
		// same rotation the other way round.
		AxisAngleCase{Rotation(Vec3(1, -3, 1), 2.5f), Vec3(-1, 3, -1).GetNormalised(), -2.5f},
		AxisAngleCase{Rotation(Vec3(1, 1, 3), 2.8f), Vec3(1, 1, 3).GetNormalised(), 2.8f},
		// Past half a turn one way is less than half a turn the other.
		AxisAngleCase{Rotation(VL::k_v3UnitZ, 3.3f), VL::k_v3UnitZ, 3.3f - 6.28318f}));

TEST(MFrame, ProductPlacesByTheLeftFrameFirst)
{
	MFrame a(Rotation(Vec3(0.2f, 1.0f, 0.1f), 0.7f), Vec3(1.0f, 2.0f, 3.0f));
	MFrame b(Rotation(Vec3(1.0f, 0.0f, 0.4f), -1.1f), Vec3(-4.0f, 0.5f, 2.0f));
	Vec3 v3Point(0.5f, -0.25f, 2.0f);

	ExpectNear(a.Transform(v3Point), a.m33Rotation.Rotate(v3Point) + a.v3Translation, 1e-6f);
	ExpectNear((a * b).Transform(v3Point), b.Transform(a.Transform(v3Point)), 1e-5f);
	ExpectNear(a.InverseTransform(a.Transform(v3Point)), v3Point, 1e-5f);
	ExpectNear(a.GetInverse().Transform(v3Point), a.InverseTransform(v3Point), 1e-5f);

	// a expressed in b's space, placed by b, is a again.
	MFrame aInB;
	MFrame::MulByInverse(a, b, aInB);
	MFrame aAgain = aInB * b;
	ExpectNear(aAgain.m33Rotation, a.m33Rotation, 1e-5f);
	ExpectNear(aAgain.v3Translation, a.v3Translation, 1e-5f);

	EXPECT_EQ(MFrame(), VL::k_mFrameIdentity);
	EXPECT_EQ(Mat33(), VL::k_m33Identity);
}

struct EulerCase
{
	Mat33 m33;
	VL::EulerAngles expected;
};

class EulerAnglesInitialise : public ::testing::TestWithParam<EulerCase>
{
};

TEST_P(EulerAnglesInitialise, GivesTheAnglesOfARotation)
{
	VL::EulerAngles angles;
	angles.Initialise(GetParam().m33);
	EXPECT_NEAR(angles.x, GetParam().expected.x, 1e-5f);
	EXPECT_NEAR(angles.y, GetParam().expected.y, 1e-5f);
	EXPECT_NEAR(angles.z, GetParam().expected.z, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Rotations, EulerAnglesInitialise,
	::testing::Values(EulerCase{VL::k_m33Identity, {0.0f, 0.0f, 0.0f}},
		EulerCase{Rotation(VL::k_v3UnitY, 0.7f), {0.0f, -0.7f, 0.0f}},
		// Third row vertical: y folds into z.
		EulerCase{Rotation(VL::k_v3UnitX, 1.5707964f), {1.5707964f, 0.0f, 0.0f}}));

// Initialise undoes the composition z turn, then x turn, then y turn the other way (a x b applies
// a first), for x within a quarter turn either side.
TEST(EulerAngles, InitialiseRecoversTheAnglesOfTheirComposition)
{
	VL::EulerAngles const cases[] = {{0.3f, -0.5f, 0.7f}, {-1.2f, 2.5f, -2.9f}, {1.4f, -3.0f, 0.1f},
		{0.0f, 1.0f, -1.0f}, {-0.7f, 0.2f, 3.0f}};
	for (VL::EulerAngles const& expected : cases)
	{
		Mat33 m33 = Rotation(VL::k_v3UnitZ, expected.z) * Rotation(VL::k_v3UnitX, expected.x) *
			Rotation(VL::k_v3UnitY, -expected.y);
		VL::EulerAngles angles;
		angles.Initialise(m33);
		EXPECT_NEAR(angles.x, expected.x, 1e-5f);
		EXPECT_NEAR(angles.y, expected.y, 1e-5f);
		EXPECT_NEAR(angles.z, expected.z, 1e-5f);
	}
}

TEST(EulerAngles, UpdateToTakesTheNearestForm)
{
	// No full-turn jump: 6.2 is reached as about -0.083.
	VL::EulerAngles angles(0.0f, 0.0f, 0.0f);
	angles.UpdateTo(VL::EulerAngles(0.0f, 6.2f, 0.0f));
	EXPECT_NEAR(angles.x, 0.0f, 1e-5f);
	EXPECT_NEAR(angles.y, 6.2f - 6.28318f, 1e-5f);
	EXPECT_NEAR(angles.z, 0.0f, 1e-5f);

	// The flipped form (pi - x, y + pi, z + pi) is nearer here.
	VL::EulerAngles near(3.0f, 3.0f, 3.0f);
	near.UpdateTo(VL::EulerAngles(0.1f, 0.0f, 0.0f));
	EXPECT_NEAR(near.x, 3.14159f - 0.1f, 1e-5f);
	EXPECT_NEAR(near.y, 3.14159f, 1e-5f);
	EXPECT_NEAR(near.z, 3.14159f, 1e-5f);

	// Tracking far from zero stays within half a turn of the current angles.
	VL::EulerAngles far(20.0f, -20.0f, 0.0f);
	far.UpdateTo(VL::EulerAngles(0.1f, 0.1f, 0.1f));
	EXPECT_LT(std::fabs(far.x - 20.0f), 3.15f);
	EXPECT_LT(std::fabs(far.y + 20.0f), 3.15f);
}

TEST(Vec3, ArithmeticIsRightHanded)
{
	EXPECT_EQ(VL::Cross(VL::k_v3UnitX, VL::k_v3UnitY), VL::k_v3UnitZ);
	EXPECT_EQ(VL::k_v3UnitY.Cross(VL::k_v3UnitZ), VL::k_v3UnitX);
	Vec3 v3(3.0f, 0.0f, 4.0f);
	EXPECT_FLOAT_EQ(v3.Length(), 5.0f);
	EXPECT_FLOAT_EQ(v3.Normalise(), 5.0f);
	EXPECT_FLOAT_EQ(v3.Length(), 1.0f);
	Vec3 v3Zero;
	EXPECT_EQ(v3Zero.Normalise(), 0.0f);
	EXPECT_EQ(v3Zero, VL::k_v3Zero);
	EXPECT_EQ(Vec3(1, 2, 3)[2], 3.0f);
}

} // namespace
