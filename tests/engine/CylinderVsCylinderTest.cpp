#include "engine/CylinderVsCylinder.h"

#include "CylinderPairTestSupport.h"
#include "support/EngineTestFixture.h"

#include <algorithm>

namespace
{

using VL::Collision;
using VL::CollisionObjectCylinder;
using VL::MFrame;
using VL::Vec3;

// B: radius rB along z from (0, 0, 0) to (0, 0, 2) unless the case says otherwise.
struct CylinderPairCase
{
	char const* szName;
	Vec3 v3A0, v3A1;  // A in its own space
	float rA;
	Vec3 v3B0, v3B1;
	float rB;
	MFrame start, end;
	bool bMoving;
	std::vector<Collision> expected;  // position, normal, depth, fraction; in order
};

Collision Contact(Vec3 const& v3Point, Vec3 const& v3Normal, float fDepth, float fFraction = 0.0f)
{
	Collision c;
	c.v3Position = v3Point;
	c.v3Normal = v3Normal;
	c.fDistance = fDepth;
	c.fFraction = fFraction;
	return c;
}

class CylinderPairs : public EngineTestFixtureT<::testing::TestWithParam<CylinderPairCase>>
{
};

TEST_P(CylinderPairs, ReportTheExpectedContacts)
{
	CylinderPairCase const& c = GetParam();
	CollisionObjectCylinder* pA = NewCylinder(c.v3A0, c.v3A1, c.rA);
	CollisionObjectCylinder* pB = NewCylinder(c.v3B0, c.v3B1, c.rB);
	PairRecorder recorder(pA, pB, c.bMoving);
	VL::TestCylinderAgainstCylinder(c.start, c.end, &recorder.data);
	ASSERT_EQ(recorder.contacts.size(), c.expected.size());
	for (size_t i = 0; i < c.expected.size(); ++i)
	{
		SCOPED_TRACE(i);
		Collision const& got = recorder.contacts[i];
		ExpectVolumeContact(got);
		ExpectNear(got.v3Position, c.expected[i].v3Position, 1e-3f);
		ExpectNear(got.v3Normal, c.expected[i].v3Normal, 1e-3f);
		EXPECT_NEAR(got.fDistance, c.expected[i].fDistance, 1e-4f);
		EXPECT_NEAR(got.fFraction, c.expected[i].fFraction, 1e-3f);
		EXPECT_EQ(got.pCollisionObjectA, pA);
		EXPECT_EQ(got.pCollisionObjectB, pB);
	}
	pA->Release();
	pB->Release();
}

Vec3 const k_v3B0(0, 0, 0), k_v3B1(0, 0, 2);
Vec3 const k_v3Z(0, 0, 1);

INSTANTIATE_TEST_SUITE_P(Cases, CylinderPairs,
	::testing::Values(
		// Stacked, same direction, 0.1 deep: four rim points of the smaller disc, 90 degrees apart.
		CylinderPairCase{"CoaxialSameDirection", Vec3(0, 0, 0), Vec3(0, 0, 2), 0.5f, k_v3B0, k_v3B1, 0.5f,
			Translation(Vec3(0, 0, 1.9f)), Translation(Vec3(0, 0, 1.9f)), false,
			{Contact(Vec3(0, 0.5f, 1.9f), k_v3Z, 0.1f), Contact(Vec3(0, -0.5f, 1.9f), k_v3Z, 0.1f),
				Contact(Vec3(0.5f, 0, 1.9f), k_v3Z, 0.1f), Contact(Vec3(-0.5f, 0, 1.9f), k_v3Z, 0.1f)}},
		// The same with A's ends the other way round.
		CylinderPairCase{"CoaxialOpposite", Vec3(0, 0, 2), Vec3(0, 0, 0), 0.5f, k_v3B0, k_v3B1, 0.5f,
			Translation(Vec3(0, 0, 1.9f)), Translation(Vec3(0, 0, 1.9f)), false,
			{Contact(Vec3(0, 0.5f, 1.9f), k_v3Z, 0.1f), Contact(Vec3(0, -0.5f, 1.9f), k_v3Z, 0.1f),
				Contact(Vec3(0.5f, 0, 1.9f), k_v3Z, 0.1f), Contact(Vec3(-0.5f, 0, 1.9f), k_v3Z, 0.1f)}},
		// Offset by 0.3: the two rim crossings first, then the overlap's extremes along the offset.
		CylinderPairCase{"PartlyOverlappingDiscs", Vec3(0, 0, 0), Vec3(0, 0, 2), 0.5f, k_v3B0, k_v3B1, 0.5f,
			Translation(Vec3(0.3f, 0, 1.9f)), Translation(Vec3(0.3f, 0, 1.9f)), false,
			{Contact(Vec3(0.15f, 0.47697f, 1.9f), k_v3Z, 0.1f), Contact(Vec3(0.15f, -0.47697f, 1.9f), k_v3Z, 0.1f),
				Contact(Vec3(0.5f, 0, 1.9f), k_v3Z, 0.1f), Contact(Vec3(-0.2f, 0, 1.9f), k_v3Z, 0.1f)}},
		// A small disc wholly on a large one: the small disc's extremes.
		CylinderPairCase{"SmallOnLarge", Vec3(0, 0, 0), Vec3(0, 0, 2), 0.3f, k_v3B0, k_v3B1, 0.6f,
			Translation(Vec3(0.1f, 0, 1.95f)), Translation(Vec3(0.1f, 0, 1.95f)), false,
			{Contact(Vec3(0.4f, 0, 1.95f), k_v3Z, 0.05f), Contact(Vec3(-0.2f, 0, 1.95f), k_v3Z, 0.05f),
				Contact(Vec3(0.1f, 0.3f, 1.95f), k_v3Z, 0.05f), Contact(Vec3(0.1f, -0.3f, 1.95f), k_v3Z, 0.05f)}},
		// Crossed at right angles, side against side: depth rA + rB - d, the point on A's surface.
		CylinderPairCase{"CrossedSides", Vec3(-2, 0, 0), Vec3(2, 0, 0), 0.5f, Vec3(0, 0, -2), Vec3(0, 0, 2), 0.5f,
			Translation(Vec3(0, 0.9f, 0)), Translation(Vec3(0, 0.9f, 0)), false,
			{Contact(Vec3(0, 0.4f, 0), Vec3(0, 1, 0), 0.1f)}},
		CylinderPairCase{"CrossedSidesUnequalRadii", Vec3(-2, 0, 0), Vec3(2, 0, 0), 0.3f, Vec3(0, 0, -2),
			Vec3(0, 0, 2), 0.7f, Translation(Vec3(0, 0.9f, 0)), Translation(Vec3(0, 0.9f, 0)), false,
			{Contact(Vec3(0, 0.6f, 0), Vec3(0, 1, 0), 0.1f)}},
		// A's end stuck into B's side: one end contact, which also stops the sweeps.
		CylinderPairCase{"EndIntoSide", Vec3(0.3f, 0.1f, 0), Vec3(2.3f, 0.1f, 0), 0.2f, Vec3(0, 0, -2),
			Vec3(0, 0, 2), 0.5f, MFrame(), Translation(Vec3(0, -1, 0)), true,
			{Contact(Vec3(0.3f, 0, 0), Vec3(1, 0, 0), 0.2f)}},
		CylinderPairCase{"ApartAndStill", Vec3(-2, 0, 0), Vec3(2, 0, 0), 0.5f, Vec3(0, 0, -2), Vec3(0, 0, 2), 0.5f,
			Translation(Vec3(0, 2, 0)), Translation(Vec3(0, 0.8f, 0)), false, {}},
		// Crossed, falling onto B: the side sweep finds the axes 1.0 apart at 5/6 of the step.
		CylinderPairCase{"CrossedFalling", Vec3(-2, 0, 0), Vec3(2, 0, 0), 0.5f, Vec3(0, 0, -2), Vec3(0, 0, 2), 0.5f,
			Translation(Vec3(0, 2, 0)), Translation(Vec3(0, 0.8f, 0)), true,
			{Contact(Vec3(0, 1.0f, 0), Vec3(0, 1, 0), 0.0f, 0.83333f)}},
		// Stacked and dropping 1.0 onto B from 0.5 above: A's lower end reaches B's upper end half way,
		// and B's upper end, seen from A, reaches A's lower end half way.
		CylinderPairCase{"StackedFalling", Vec3(0, 0, 0), Vec3(0, 0, 2), 0.5f, k_v3B0, k_v3B1, 0.5f,
			Translation(Vec3(0.1f, 0, 2.5f)), Translation(Vec3(0.1f, 0, 1.5f)), true,
			{Contact(Vec3(0, -0.4899f, 2.0f), k_v3Z, 0.0f, 0.5f), Contact(Vec3(0.1f, -0.4899f, 2.5f), k_v3Z, 0.0f, 0.5f)}}),
	[](::testing::TestParamInfo<CylinderPairCase> const& info) { return std::string(info.param.szName); });

class CylinderVsCylinderTest : public EngineTestFixture
{
};

TEST_F(CylinderVsCylinderTest, AFalseAnswerStopsTheStackedContacts)
{
	CollisionObjectCylinder* pA = NewCylinder(Vec3(0, 0, 0), Vec3(0, 0, 2), 0.5f);
	CollisionObjectCylinder* pB = NewCylinder(k_v3B0, k_v3B1, 0.5f);
	PairRecorder recorder(pA, pB, false);
	recorder.nAcceptCount = 2;
	MFrame frame = Translation(Vec3(0, 0, 1.9f));
	VL::TestCylinderAgainstCylinder(frame, frame, &recorder.data);
	EXPECT_EQ(recorder.contacts.size(), 2u);
	pA->Release();
	pB->Release();
}

TEST_F(CylinderVsCylinderTest, HalfALengthDeepIsNotTheStackedCase)
{
	// Overlapping by 1 of 2: beyond a quarter length, so the general tests run; the ends are parallel,
	// so neither the end pairs nor the parallel sides find anything.
	CollisionObjectCylinder* pA = NewCylinder(Vec3(0, 0, 0), Vec3(0, 0, 2), 0.5f);
	CollisionObjectCylinder* pB = NewCylinder(k_v3B0, k_v3B1, 0.5f);
	PairRecorder recorder(pA, pB, false);
	MFrame frame = Translation(Vec3(0, 0, 1.0f));
	VL::TestCylinderAgainstCylinder(frame, frame, &recorder.data);
	for (Collision const& c : recorder.contacts)
		EXPECT_NE(c.v3Normal.z, 1.0f) << "no four-point stacked contact";
	EXPECT_LT(recorder.contacts.size(), 4u);
	pA->Release();
	pB->Release();
}

TEST_F(CylinderVsCylinderTest, TenDegreesApartIsNotParallel)
{
	// Tilted stacked ends: at 8 degrees the stacked case puts four contacts with A's axis as normal;
	// at 10 degrees the general end tests run instead and never give four.
	for (float fDegrees : {8.0f, 10.0f})
	{
		SCOPED_TRACE(fDegrees);
		CollisionObjectCylinder* pA = NewCylinder(Vec3(0, 0, 0), Vec3(0, 0, 2), 0.5f);
		CollisionObjectCylinder* pB = NewCylinder(k_v3B0, k_v3B1, 0.5f);
		PairRecorder recorder(pA, pB, false);
		MFrame frame = RotationAbout(Vec3(1, 0, 0), fDegrees, Vec3(0, 0, 1.98f));
		VL::TestCylinderAgainstCylinder(frame, frame, &recorder.data);
		Vec3 v3AxisA = frame.m33Rotation.Rotate(Vec3(0, 0, 1));
		size_t nAlongA = (size_t)std::count_if(recorder.contacts.begin(), recorder.contacts.end(),
			[&](Collision const& c) { return (c.v3Normal - v3AxisA).LengthSqrd() < 1e-8f; });
		if (fDegrees < 9.0f)
		{
			EXPECT_GE(nAlongA, 1u);
			EXPECT_EQ(nAlongA, recorder.contacts.size());
		}
		else
		{
			EXPECT_GE(recorder.contacts.size(), 1u);
			EXPECT_LT(recorder.contacts.size(), 4u);
		}
		for (Collision const& c : recorder.contacts)
			ExpectVolumeContact(c);
		pA->Release();
		pB->Release();
	}
}

TEST_F(CylinderVsCylinderTest, EndVsEndNeedsFacingEnds)
{
	Vec3 v3Point, v3Normal;
	// Inward axes pointing the same way.
	EXPECT_LT(VL::TestCylinderAgainstCylinder_EndVsEnd(Vec3(0, 0, 1), Vec3(0, 0, 0), 1.0f, Vec3(0, 0.1f, 1).GetNormalised(),
				  Vec3(0, 0, 0.1f), 1.0f, v3Point, v3Normal),
		0.0f);
	// Parallel end planes.
	EXPECT_LT(VL::TestCylinderAgainstCylinder_EndVsEnd(Vec3(0, 0, 1), Vec3(0, 0, 0), 1.0f, Vec3(0, 0, -1),
				  Vec3(0, 0, 0.1f), 1.0f, v3Point, v3Normal),
		0.0f);
}

TEST_F(CylinderVsCylinderTest, EndVsEndAtRightAngles)
{
	// A's end: centre at the origin, A going +x, radius 1. B's end: centre (0.5, 0, 0.8), B going -z.
	// The end planes x = 0 and z = 0.8 meet in a line along y that crosses both discs.
	Vec3 v3Point, v3Normal;
	float fDepth = VL::TestCylinderAgainstCylinder_EndVsEnd(Vec3(1, 0, 0), Vec3(0, 0, 0), 1.0f, Vec3(0, 0, -1),
		Vec3(0.5f, 0, 0.8f), 1.0f, v3Point, v3Normal);
	ASSERT_GE(fDepth, 0.0f);
	// Whichever rim is chosen, the depth is measured from the other end's plane along its inward axis.
	if (v3Normal == Vec3(0, 0, 1))
		EXPECT_NEAR(fDepth, 0.8f - v3Point.z, 1e-5f);
	else
	{
		EXPECT_EQ(v3Normal, Vec3(1, 0, 0));
		EXPECT_NEAR(fDepth, v3Point.x, 1e-5f);
	}
}

TEST_F(CylinderVsCylinderTest, EndVsMiddlePushesAlongTheShorterWay)
{
	Vec3 v3Point, v3Normal;
	// A's end (going +x, radius 0.2) 0.3 from B's axis (z, radius 0.5), far from B's ends.
	float fDepth = VL::TestCylinderAgainstCylinder_EndVsMiddle(Vec3(1, 0, 0), Vec3(0.3f, 0.1f, 0), 0.2f,
		Vec3(0, 0, 1), Vec3(0, 0, -2), Vec3(0, 0, 2), 0.5f, v3Point, v3Normal);
	EXPECT_NEAR(fDepth, 0.2f, 1e-5f);
	ExpectNear(v3Point, Vec3(0.3f, 0, 0));
	ExpectNear(v3Normal, Vec3(1, 0, 0));

	// An end whose disc faces away from B's axis does not count.
	EXPECT_LT(VL::TestCylinderAgainstCylinder_EndVsMiddle(Vec3(-1, 0, 0), Vec3(0.3f, 0.1f, 0), 0.2f, Vec3(0, 0, 1),
				  Vec3(0, 0, -2), Vec3(0, 0, 2), 0.5f, v3Point, v3Normal),
		0.0f);

	// Beyond B's side: nothing.
	EXPECT_LT(VL::TestCylinderAgainstCylinder_EndVsMiddle(Vec3(1, 0, 0), Vec3(0.6f, 0.1f, 0), 0.05f, Vec3(0, 0, 1),
				  Vec3(0, 0, -2), Vec3(0, 0, 2), 0.5f, v3Point, v3Normal),
		0.0f);
}

TEST_F(CylinderVsCylinderTest, ClipLineToCylinderStopsWhereTheLineLeaves)
{
	struct ClipCase
	{
		Vec3 v3Start, v3End, v3Direction, v3Expected;
	} const cases[] = {
		{Vec3(0, 0, 0), Vec3(5, 0, 0), Vec3(1, 0, 0), Vec3(1, 0, 0)},
		{Vec3(-3, 0.6f, 1), Vec3(3, 0.6f, 1), Vec3(1, 0, 0), Vec3(0.8f, 0.6f, 1)},
		{Vec3(0, 0, 0), Vec3(0.5f, 0, 0), Vec3(1, 0, 0), Vec3(0.5f, 0, 0)},  // ends inside: unchanged
		{Vec3(0, 0, 0), Vec3(0, 0, 5), Vec3(0, 0, 1), Vec3(0, 0, 5)},        // along the axis: unchanged
		{Vec3(-3, 2, 0), Vec3(3, 2, 0), Vec3(1, 0, 0), Vec3(3, 2, 0)},       // misses: unchanged
	};
	for (ClipCase const& c : cases)
	{
		Vec3 v3End = c.v3End;
		VL::TestCylinderAgainstCylinder_ClipLineToCylinder(c.v3Start, v3End, c.v3Direction, Vec3(0, 0, -1),
			Vec3(0, 0, 1), 1.0f);
		ExpectNear(v3End, c.v3Expected);
	}
}

TEST_F(CylinderVsCylinderTest, ACylinderWithoutAnAxisIsSkipped)
{
	CollisionObjectCylinder* pA = NewCylinder(Vec3(0, 0, 0), Vec3(0, 0, 2), 0.5f);
	CollisionObjectCylinder* pB = NewCylinder(k_v3B0, k_v3B1, 0.5f);
	pA->v3PointB = pA->v3PointA;  // geometry set by hand, as the fields are public
	PairRecorder recorder(pA, pB, true);
	MFrame frame = Translation(Vec3(0, 0, 1.9f));
	VL::TestCylinderAgainstCylinder(frame, Translation(Vec3(0, 0, 1)), &recorder.data);
	EXPECT_TRUE(recorder.contacts.empty());
	pA->Release();
	pB->Release();
}

} // namespace
