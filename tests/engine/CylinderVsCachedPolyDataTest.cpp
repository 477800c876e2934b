#include "engine/CollisionObjectCachedPolyData.h"
#include "engine/CollisionObjectCachedPolyDataContacts.h"
#include "engine/CylinderVsCachedPolyData.h"

#include "CylinderPairTestSupport.h"
#include "support/EngineTestFixture.h"

#include <cmath>

namespace
{

using VL::Collision;
using VL::CollisionObjectCylinder;
using VL::MFrame;
using VL::Vec3;

constexpr uint32_t k_nAttribute = 7;

// The cache holding one square polygon of half size fHalf in the plane y = 0, facing +y.
class CylinderOnPolygon : public EngineTestFixture
{
protected:
	void SetUp() override { ASSERT_TRUE(cache.Initialise(8192)); }

	void AddSquare(float fHalf)
	{
		Vec3 corners[4] = {Vec3(-fHalf, 0, -fHalf), Vec3(fHalf, 0, -fHalf), Vec3(fHalf, 0, fHalf), Vec3(-fHalf, 0, fHalf)};
		int32_t indices[4] = {0, 1, 2, 3};
		ASSERT_TRUE(cache.AddPolygon(k_nAttribute, 0, Vec3(0, 1, 0), 4, indices, corners));
	}

	// The cylinder's own space: from (-h, 0, 0) to (h, 0, 0) when lying, placed by the frames.
	std::vector<Collision> Run(CollisionObjectCylinder* pCylinder, MFrame const& frame0, MFrame const& frame1,
		bool bMoving)
	{
		PairRecorder recorder(pCylinder, &cache, bMoving);
		VL::TestCylinderAgainstCachedPolyData(frame0, frame1, &recorder.data);
		EXPECT_EQ(VL::CollisionObjectCachedPolyData_GetNumListEntries(), 0);
		pCylinder->Release();
		for (Collision const& c : recorder.contacts)
		{
			ExpectVolumeContact(c);
			EXPECT_EQ(c.nAttributeB, (int32_t)k_nAttribute);
		}
		return recorder.contacts;
	}

	VL::CollisionObjectCachedPolyData cache;
};

struct LyingCase
{
	float fDelta;
};

TEST_F(CylinderOnPolygon, LyingOnItsSideGivesTheTwoLowestRimPoints)
{
	for (float fDelta : {0.01f, 0.05f, 0.2f})
	{
		SCOPED_TRACE(fDelta);
		cache.Clear();
		AddSquare(10.0f);
		auto contacts = Run(NewCylinder(Vec3(-0.5f, 0, 0), Vec3(0.5f, 0, 0), 0.3f),
			Translation(Vec3(0, 0.3f - fDelta, 0)), Translation(Vec3(0, 0.3f - fDelta, 0)), false);
		ASSERT_EQ(contacts.size(), 2u);
		for (size_t i = 0; i < 2; ++i)
		{
			ExpectNear(contacts[i].v3Position, Vec3(i == 0 ? -0.5f : 0.5f, -fDelta, 0));
			ExpectNear(contacts[i].v3Normal, Vec3(0, 1, 0));
			EXPECT_NEAR(contacts[i].fDistance, fDelta, 1e-5f);
			EXPECT_EQ(contacts[i].fFraction, 0.0f);
		}
	}
}

TEST_F(CylinderOnPolygon, UprightAndSunkGivesThreePointsOfTheRim)
{
	AddSquare(10.0f);
	float fDelta = 0.05f;
	auto contacts = Run(NewCylinder(Vec3(0, 0, 0), Vec3(0, 1, 0), 0.3f), Translation(Vec3(0.2f, -fDelta, 0.1f)),
		Translation(Vec3(0.2f, -fDelta, 0.1f)), false);
	ASSERT_EQ(contacts.size(), 3u);
	Vec3 v3Centre(0.2f, 0, 0.1f);
	for (size_t i = 0; i < 3; ++i)
	{
		EXPECT_NEAR(contacts[i].fDistance, fDelta, 1e-5f);
		EXPECT_NEAR(contacts[i].v3Position.y, 0.0f, 1e-6f);
		EXPECT_NEAR((contacts[i].v3Position - v3Centre).Length(), 0.3f, 1e-4f);
		// 120 degrees apart round the axis.
		Vec3 u = (contacts[i].v3Position - v3Centre).GetNormalised();
		Vec3 w = (contacts[(i + 1) % 3].v3Position - v3Centre).GetNormalised();
		EXPECT_NEAR(u.Dot(w), -0.5f, 1e-4f);
	}
}

TEST_F(CylinderOnPolygon, AxisPiercingAt60DegreesGivesOneContactOfTheRadius)
{
	// A long cylinder whose caps are far from the plane; the polygon is either large or small enough
	// that its corners and edges lie inside the cylinder (they are then only disallowed).
	for (float fHalf : {10.0f, 0.1f})
	{
		SCOPED_TRACE(fHalf);
		cache.Clear();
		AddSquare(fHalf);
		MFrame frame = RotationAbout(Vec3(0, 0, 1), 30.0f, Vec3(0, 0, 0));  // x axis to (cos 30, sin 30, 0)
		auto contacts = Run(NewCylinder(Vec3(-3, 0, 0), Vec3(3, 0, 0), 0.3f), frame, frame, false);
		ASSERT_EQ(contacts.size(), 1u);
		ExpectNear(contacts[0].v3Position, Vec3(0, 0, 0));
		ExpectNear(contacts[0].v3Normal, Vec3(0, 1, 0));
		EXPECT_NEAR(contacts[0].fDistance, 0.3f, 1e-6f);
	}
}

TEST_F(CylinderOnPolygon, TiltedAndSunkStaysWithinTheTrueOverlap)
{
	// The cross-section depths are exact only upright; tilted, no contact may claim more than the
	// lowest point of the cylinder lies below the plane. At 5 degrees the rim does not reach the
	// plane and the cross-section gives the contacts; steeper tilts give a rim contact.
	AddSquare(10.0f);
	for (float fDegrees : {5.0f, 20.0f, 40.0f})
	{
		SCOPED_TRACE(fDegrees);
		float r = 0.3f, fDelta = 0.04f;
		float fTilt = fDegrees * 0.017453292f;
		// Lower cap centre at -fDelta; its lowest rim point r sin(tilt) deeper.
		MFrame frame = RotationAbout(Vec3(0, 0, 1), fDegrees, Vec3(0, -fDelta, 0));
		auto contacts = Run(NewCylinder(Vec3(0, 0, 0), Vec3(0, 1.5f, 0), r), frame, frame, false);
		ASSERT_FALSE(contacts.empty());
		float fTrueDepth = fDelta + r * std::sin(fTilt);
		for (Collision const& c : contacts)
		{
			EXPECT_GE(c.fDistance, 0.0f);
			EXPECT_LE(c.fDistance, fTrueDepth + 1e-4f);
			// On the plane (cross-section) or at the lowest rim point (rim).
			EXPECT_LE(c.v3Position.y, 1e-5f);
			EXPECT_GE(c.v3Position.y, -fTrueDepth - 1e-5f);
		}
		cache.Clear();
		AddSquare(10.0f);
	}
}

TEST_F(CylinderOnPolygon, SweptContactsOnlyWhenMoving)
{
	// Lying on its side, falling from 0.2 above the plane to 0.2 below it: the caps' lowest rim
	// points cross the plane half way, and only when the pair is moving.
	for (bool bMoving : {false, true})
	{
		SCOPED_TRACE(bMoving);
		cache.Clear();
		AddSquare(10.0f);
		auto contacts = Run(NewCylinder(Vec3(-0.5f, 0, 0), Vec3(0.5f, 0, 0), 0.3f), Translation(Vec3(0, 0.5f, 0)),
			Translation(Vec3(0, 0.1f, 0)), bMoving);
		if (!bMoving)
		{
			EXPECT_TRUE(contacts.empty());
			continue;
		}
		ASSERT_EQ(contacts.size(), 2u);
		for (size_t i = 0; i < 2; ++i)
		{
			ExpectNear(contacts[i].v3Position, Vec3(i == 0 ? -0.5f : 0.5f, 0, 0));
			EXPECT_NEAR(contacts[i].fFraction, 0.5f, 1e-5f);
			EXPECT_EQ(contacts[i].fDistance, 0.0f);
		}
	}
}

TEST_F(CylinderOnPolygon, AnEmptyCacheGivesNothing)
{
	auto contacts = Run(NewCylinder(Vec3(-0.5f, 0, 0), Vec3(0.5f, 0, 0), 0.3f), MFrame(),
		Translation(Vec3(0, -1, 0)), true);
	EXPECT_TRUE(contacts.empty());
}

TEST_F(CylinderOnPolygon, ACornerInsideTheSideIsACornerContact)
{
	// A small triangle standing up under a lying cylinder, its top corner 0.05 into the side.
	Vec3 corners[3] = {Vec3(0, 0.25f, 0), Vec3(0.5f, -1, 0), Vec3(-0.5f, -1, 0)};
	int32_t indices[3] = {0, 1, 2};
	ASSERT_TRUE(cache.AddPolygon(k_nAttribute, 0, Vec3(0, 0, 1), 3, indices, corners));
	auto contacts = Run(NewCylinder(Vec3(-1, 0, 0.1f), Vec3(1, 0, 0.1f), 0.3f), Translation(Vec3(0, 0.5f, -0.1f)),
		Translation(Vec3(0, 0.5f, -0.1f)), false);
	ASSERT_EQ(contacts.size(), 1u);
	ExpectNear(contacts[0].v3Position, Vec3(0, 0.25f, 0));
	ExpectNear(contacts[0].v3Normal, Vec3(0, 1, 0));
	EXPECT_NEAR(contacts[0].fDistance, 0.05f, 1e-5f);
}

int Count(std::vector<Collision> const& contacts, Vec3 const& v3Point, Vec3 const& v3Normal, float fDepth,
	float fFraction)
{
	int n = 0;
	for (Collision const& c : contacts)
		if ((c.v3Position - v3Point).Length() < 1e-4f && (c.v3Normal - v3Normal).Length() < 1e-4f &&
			std::fabs(c.fDistance - fDepth) < 1e-4f && std::fabs(c.fFraction - fFraction) < 1e-4f)
			++n;
	return n;
}

TEST_F(CylinderOnPolygon, CornersInsideALyingCylinderGiveTheFaceNormalLevelWithThem)
{
	// A polygon 0.4 wide under a lying cylinder (axis at height 0.2, radius 0.3): its corners lie 0.28
	// from the axis, and each one's radial normal leans out across one of its edges, so the contact is
	// the polygon's normal at the axis point level with the corner.
	AddSquare(0.2f);
	MFrame frame = Translation(Vec3(0, 0.2f, 0));
	auto contacts = Run(NewCylinder(Vec3(-0.5f, 0, 0), Vec3(0.5f, 0, 0), 0.3f), frame, frame, false);
	float fCornerDepth = 0.3f - std::sqrt(0.08f);
	for (float x : {-0.2f, 0.2f})
		EXPECT_EQ(Count(contacts, Vec3(x, 0.2f, 0), Vec3(0, 1, 0), fCornerDepth, 0.0f), 2) << x;
	// The edges across the axis are 0.2 from it: nothing may claim more than the 0.1 of true overlap.
	for (Collision const& c : contacts)
		EXPECT_LE(c.fDistance, 0.1f + 1e-5f);
}

TEST_F(CylinderOnPolygon, FallingUprightOntoARidgeTracesItAcrossTheLowerCap)
{
	// A flat polygon ending at x = 0.1 and a second one falling away beyond that edge, under the lower
	// cap of an upright cylinder that falls from 0.1 above to 0.1 below. The cap's centre crosses the
	// flat polygon half way; the shared edge, seen from the cylinder, rises through the cap's plane and
	// its trace crosses the disc at z = +-sqrt(0.08), also half way.
	Vec3 flat[4] = {Vec3(-1, 0, -1), Vec3(0.1f, 0, -1), Vec3(0.1f, 0, 1), Vec3(-1, 0, 1)};
	Vec3 slope[4] = {Vec3(0.1f, 0, -1), Vec3(1, -0.5f, -1), Vec3(1, -0.5f, 1), Vec3(0.1f, 0, 1)};
	int32_t indices[4] = {0, 1, 2, 3};
	ASSERT_TRUE(cache.AddPolygon(k_nAttribute, 0, Vec3(0, 1, 0), 4, indices, flat));
	ASSERT_TRUE(cache.AddPolygon(k_nAttribute, 1, Vec3(0.5f, 0.9f, 0).GetNormalised(), 4, indices, slope));
	auto contacts = Run(NewCylinder(Vec3(0, 0, 0), Vec3(0, 1, 0), 0.3f), Translation(Vec3(0, 0.1f, 0)),
		Translation(Vec3(0, -0.1f, 0)), true);
	EXPECT_GE(Count(contacts, Vec3(0, 0, 0), Vec3(0, 1, 0), 0.0f, 0.5f), 1) << "the cap's centre";
	float z = std::sqrt(0.08f);
	for (float fSide : {-1.0f, 1.0f})
		EXPECT_GE(Count(contacts, Vec3(0.1f, 0.1f, fSide * z), Vec3(0, 1, 0), 0.0f, 0.5f), 1) << fSide;
}

} // namespace
