#include "engine/CollisionSharedCylinder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{

using VL::Vec3;

void ExpectVecNear(Vec3 const& a, Vec3 const& b, float fTolerance)
{
	EXPECT_NEAR(a.x, b.x, fTolerance);
	EXPECT_NEAR(a.y, b.y, fTolerance);
	EXPECT_NEAR(a.z, b.z, fTolerance);
}

TEST(CollisionSharedCylinder, ConstantsHaveTheirExactBits)
{
	EXPECT_EQ(std::bit_cast<uint32_t>(VL::k_fQuarticMax), 0x5f7fffffu);
	EXPECT_EQ(std::bit_cast<uint32_t>(VL::k_fSqrt3), 0x3fddb3d7u);
	EXPECT_LT(VL::k_fQuarticMax, 18446744073709551616.0f);
}

struct QuarticCase
{
	char const* szName;
	float a, b, c, d;
	int nExpected;
	std::vector<float> expectedRoots;  // as a set, ascending
};

class SolveQuartic : public ::testing::TestWithParam<QuarticCase>
{
};

TEST_P(SolveQuartic, FindsTheRealRootsInAscendingPairs)
{
	QuarticCase const& c = GetParam();
	float roots[4] = {-99.0f, -99.0f, -99.0f, -99.0f};
	int nRoots = VL::CollisionShared_SolveQuartic(c.a, c.b, c.c, c.d, roots);
	ASSERT_EQ(nRoots, c.nExpected);
	for (int i = 0; i < nRoots; i += 2)
		EXPECT_LE(roots[i], roots[i + 1]) << "pair " << i / 2 << " is not ascending";

	std::vector<float> found(roots, roots + nRoots);
	std::sort(found.begin(), found.end());
	for (int i = 0; i < nRoots; ++i)
	{
		float fExpected = c.expectedRoots[i];
		EXPECT_NEAR(found[i], fExpected, 1e-5f * std::fmax(1.0f, std::fabs(fExpected))) << "root " << i;
		// Every reported root really is one.
		double x = found[i];
		double fValue = (((x + c.a) * x + c.b) * x + c.c) * x + c.d;
		double fScale = std::fmax(1.0, std::fabs(c.b) * x * x + std::pow(x, 4));
		EXPECT_LT(std::fabs(fValue) / fScale, 1e-4) << "root " << i << " does not solve the quartic";
	}
}

INSTANTIATE_TEST_SUITE_P(Cases, SolveQuartic,
	::testing::Values(
		// (x - 1)(x - 2)(x - 3)(x - 4)
		QuarticCase{"FourPositive", -10.0f, 35.0f, -50.0f, 24.0f, 4, {1.0f, 2.0f, 3.0f, 4.0f}},
		// x (x - 1)(x + 1)(x - 2): a zero root
		QuarticCase{"WithZero", -2.0f, -1.0f, 2.0f, 0.0f, 4, {-1.0f, 0.0f, 1.0f, 2.0f}},
		// (x - 1)(x + 1)(x - 3)(x + 2)
		QuarticCase{"MixedSigns", -1.0f, -7.0f, 1.0f, 6.0f, 4, {-2.0f, -1.0f, 1.0f, 3.0f}},
		// (x^2 + 1)(x - 1)(x - 2): only one factor is real
		QuarticCase{"OneRealPair", -3.0f, 3.0f, -3.0f, 2.0f, 2, {1.0f, 2.0f}},
		QuarticCase{"NoRealRoots", 0.0f, 0.0f, 0.0f, 1.0f, 0, {}},
		QuarticCase{"NoRealRootsLargeB", 0.0f, 10.0f, 0.0f, 1.0f, 0, {}},
		// x^2 (x^2 - 2e19): b is too large for the cubic, which is skipped (z = -b)
		QuarticCase{"HugeB", 0.0f, -2e19f, 0.0f, 0.0f, 4, {-4.472136e9f, 0.0f, 0.0f, 4.472136e9f}}),
	[](::testing::TestParamInfo<QuarticCase> const& info) { return info.param.szName; });

TEST(CollisionSharedCylinder, SolveQuarticPutsALoneRealPairInTheFirstSlots)
{
	float roots[4] = {-99.0f, -99.0f, -99.0f, -99.0f};
	ASSERT_EQ(VL::CollisionShared_SolveQuartic(-3.0f, 3.0f, -3.0f, 2.0f, roots), 2);
	EXPECT_NEAR(roots[0], 1.0f, 1e-5f);
	EXPECT_NEAR(roots[1], 2.0f, 1e-5f);
}

TEST(CollisionSharedCylinder, SolveQuarticLeavesTheRootsAloneWhenTheFactorisationFails)
{
	// x^4 - x^2 + 1: the resolvent's largest root 2 makes E = 1 - 2 < 0.
	float roots[4] = {-99.0f, -99.0f, -99.0f, -99.0f};
	EXPECT_EQ(VL::CollisionShared_SolveQuartic(0.0f, -1.0f, 0.0f, 1.0f, roots), 0);
	for (float fRoot : roots)
		EXPECT_EQ(fRoot, -99.0f);

	// x^4 + 10 x^2 + 1 factorises, but neither quadratic is real: zeros in the first pair's slots.
	EXPECT_EQ(VL::CollisionShared_SolveQuartic(0.0f, 10.0f, 0.0f, 1.0f, roots), 0);
	EXPECT_EQ(roots[0], 0.0f);
	EXPECT_EQ(roots[1], 0.0f);
}

struct TorusCase
{
	char const* szName;
	Vec3 v3Start, v3End;
	Vec3 v3Axis;
	bool bHit = false;
	float fFraction = 0.0f;
	Vec3 v3Point = {};
	Vec3 v3Normal = {};
};

class LineVsQuarterTorus : public ::testing::TestWithParam<TorusCase>
{
};

// Ring of radius 1 round the axis through the origin, tube radius 0.5.
TEST_P(LineVsQuarterTorus, FindsTheFirstEntryIntoTheOuterUpperQuarter)
{
	TorusCase const& c = GetParam();
	float fFraction = -1.0f;
	Vec3 v3Point, v3Normal;
	bool bHit = VL::CollisionShared_LineVsQuarterTorus(Vec3(0, 0, 0), c.v3Start, c.v3End, c.v3Axis, 1.0f, 0.5f,
		fFraction, v3Point, v3Normal);
	ASSERT_EQ(bHit, c.bHit);
	if (!bHit)
		return;
	EXPECT_NEAR(fFraction, c.fFraction, 1e-3f);
	ExpectVecNear(v3Point, c.v3Point, 1e-3f);
	ExpectVecNear(v3Normal, c.v3Normal, 1e-3f);
	// The point lies on the tube and moves along the segment.
	ExpectVecNear(v3Point, c.v3Start + (c.v3End - c.v3Start) * fFraction, 1e-4f);
	EXPECT_NEAR(v3Normal.Length(), 1.0f, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Cases, LineVsQuarterTorus,
	::testing::Values(
		TorusCase{"Descending", Vec3(2, 0, 1), Vec3(0.5f, 0, 0), Vec3(0, 0, 1), true, 0.53846f,
			Vec3(1.19231f, 0, 0.46154f), Vec3(0.38462f, 0, 0.92308f)},
		// The same with the axis along x: the frame is built round any axis.
		TorusCase{"DescendingAboutX", Vec3(1, 2, 0), Vec3(0, 0.5f, 0), Vec3(1, 0, 0), true, 0.53846f,
			Vec3(0.46154f, 1.19231f, 0), Vec3(0.92308f, 0.38462f, 0)},
		// Straight down onto the top of the tube above the ring at (0, -1, 0).
		TorusCase{"StraightDown", Vec3(0, -1.2f, 2), Vec3(0, -1.2f, 0.2f), Vec3(0, 0, 1), true, 0.85652f,
			Vec3(0, -1.2f, 0.45826f), Vec3(0, -0.4f, 0.91652f)},
		// Along the axis: no side to take the ring point from.
		TorusCase{"AlongTheAxis", Vec3(0, 0, 2), Vec3(0, 0, -2), Vec3(0, 0, 1), false},
		// Radially in, stopping short of the axis: the quick reject looks at the far ring point.
		TorusCase{"ShortRadialMisses", Vec3(3, 0, 0.2f), Vec3(1.2f, 0, 0.2f), Vec3(0, 0, 1), false},
		// Below the ring's plane all the way: only the lower half of the tube is crossed.
		TorusCase{"BelowThePlane", Vec3(2, 0.3f, -0.2f), Vec3(-2, 0.3f, -0.2f), Vec3(0, 0, 1), false},
		// Down through the inside of the ring: the entry is inside the ring radius, the exit below.
		TorusCase{"InsideTheRing", Vec3(0.8f, 0, 1), Vec3(0.8f, 0, -1), Vec3(0, 0, 1), false},
		TorusCase{"FarAway", Vec3(5, 5, 5), Vec3(6, 5, 5), Vec3(0, 0, 1), false}),
	[](::testing::TestParamInfo<TorusCase> const& info) { return info.param.szName; });

TEST(CollisionSharedCylinder, SmallestAxisTiesGoToTheEarlierAxis)
{
	EXPECT_EQ(VL::CollisionShared_SmallestAxis(Vec3(0, 0, 1)), VL::k_v3UnitX);
	EXPECT_EQ(VL::CollisionShared_SmallestAxis(Vec3(1, 0, 0)), VL::k_v3UnitY);
	EXPECT_EQ(VL::CollisionShared_SmallestAxis(Vec3(1, 1, 0)), VL::k_v3UnitZ);
	EXPECT_EQ(VL::CollisionShared_SmallestAxis(Vec3(1, -0.5f, 0.5f)), VL::k_v3UnitY);
	EXPECT_EQ(VL::CollisionShared_SmallestAxis(Vec3(1, 1, 1)), VL::k_v3UnitX);
}

} // namespace
