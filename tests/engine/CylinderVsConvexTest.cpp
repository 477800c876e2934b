#include "engine/CollisionObjectConvex.h"
#include "engine/CylinderVsConvex.h"

#include "CylinderPairTestSupport.h"
#include "support/EngineTestFixture.h"

#include <cmath>

namespace
{

using VL::Collision;
using VL::MFrame;
using VL::Vec3;

// A slab-like hull box whose top face is the plane y = 0, 20 wide.
class CylinderOnHull : public EngineTestFixture
{
protected:
	CylinderOnHull()
	{
		pHull = new VL::CollisionObjectConvex();
		pHull->InitialiseBox(VL::AABB(Vec3(0, -1, 0), Vec3(10, 1, 10)));
	}
	~CylinderOnHull() override { pHull->Release(); }

	std::vector<Collision> Run(VL::CollisionObjectCylinder* pCylinder, MFrame const& frame0, MFrame const& frame1,
		bool bMoving)
	{
		PairRecorder recorder(pCylinder, pHull, bMoving);
		VL::TestCylinderAgainstConvexObject(frame0, frame1, &recorder.data);
		pCylinder->Release();
		for (Collision const& c : recorder.contacts)
			ExpectVolumeContact(c);
		return recorder.contacts;
	}

	VL::CollisionObjectConvex* pHull = nullptr;
};

TEST_F(CylinderOnHull, LyingOnItsSideGivesOneContactPerEndDisc)
{
	for (float fDelta : {0.01f, 0.1f})
	{
		SCOPED_TRACE(fDelta);
		MFrame frame = Translation(Vec3(0, 0.3f - fDelta, 0));
		auto contacts = Run(NewCylinder(Vec3(-0.5f, 0, 0), Vec3(0.5f, 0, 0), 0.3f), frame, frame, false);
		ASSERT_EQ(contacts.size(), 2u);
		for (size_t i = 0; i < 2; ++i)
		{
			ExpectNear(contacts[i].v3Position, Vec3(i == 0 ? -0.5f : 0.5f, -fDelta, 0));
			ExpectNear(contacts[i].v3Normal, Vec3(0, 1, 0));
			EXPECT_NEAR(contacts[i].fDistance, fDelta, 1e-5f);
		}
	}
}

TEST_F(CylinderOnHull, UprightAndSunkGivesTheInscribedTriangle)
{
	float fDelta = 0.05f;
	MFrame frame = Translation(Vec3(1, -fDelta, 2));
	auto contacts = Run(NewCylinder(Vec3(0, 0, 0), Vec3(0, 1, 0), 0.3f), frame, frame, false);
	ASSERT_EQ(contacts.size(), 3u);
	Vec3 v3Centre(1, 0, 2);
	for (size_t i = 0; i < 3; ++i)
	{
		EXPECT_NEAR(contacts[i].fDistance, fDelta, 1e-5f);
		EXPECT_NEAR((contacts[i].v3Position - v3Centre).Length(), 0.3f, 1e-4f);
		ExpectNear(contacts[i].v3Normal, Vec3(0, 1, 0));
		Vec3 u = (contacts[i].v3Position - v3Centre).GetNormalised();
		Vec3 w = (contacts[(i + 1) % 3].v3Position - v3Centre).GetNormalised();
		EXPECT_NEAR(u.Dot(w), -0.5f, 1e-4f);
	}
}

TEST_F(CylinderOnHull, AxisPiercingAt60DegreesGivesOneContactOfTheRadius)
{
	MFrame frame = RotationAbout(Vec3(0, 0, 1), 30.0f, Vec3(0, 0, 0));
	auto contacts = Run(NewCylinder(Vec3(-3, 0, 0), Vec3(3, 0, 0), 0.3f), frame, frame, false);
	ASSERT_EQ(contacts.size(), 1u);
	ExpectNear(contacts[0].v3Position, Vec3(0, 0, 0));
	ExpectNear(contacts[0].v3Normal, Vec3(0, 1, 0));
	EXPECT_NEAR(contacts[0].fDistance, 0.3f, 1e-6f);
}

TEST_F(CylinderOnHull, TiltedAndSunkStaysWithinTheTrueOverlap)
{
	for (float fDegrees : {5.0f, 20.0f, 40.0f})
	{
		SCOPED_TRACE(fDegrees);
		float r = 0.3f, fDelta = 0.04f;
		float fTrueDepth = fDelta + r * std::sin(fDegrees * 0.017453292f);
		MFrame frame = RotationAbout(Vec3(0, 0, 1), fDegrees, Vec3(0, -fDelta, 0));
		auto contacts = Run(NewCylinder(Vec3(0, 0, 0), Vec3(0, 1.5f, 0), r), frame, frame, false);
		ASSERT_FALSE(contacts.empty());
		for (Collision const& c : contacts)
		{
			EXPECT_GE(c.fDistance, 0.0f);
			EXPECT_LE(c.fDistance, fTrueDepth + 1e-4f);
		}
	}
}

TEST_F(CylinderOnHull, FallingOntoTheFaceGivesSweptContacts)
{
	// Lying on its side, from 0.2 above the face to 0.2 below: the discs' lowest points cross half way.
	for (bool bMoving : {false, true})
	{
		SCOPED_TRACE(bMoving);
		auto contacts = Run(NewCylinder(Vec3(-0.5f, 0, 0), Vec3(0.5f, 0, 0), 0.3f), Translation(Vec3(0, 0.5f, 0)),
			Translation(Vec3(0, 0.1f, 0)), bMoving);
		if (!bMoving)
		{
			EXPECT_TRUE(contacts.empty());
			continue;
		}
		ASSERT_GE(contacts.size(), 2u);
		ExpectNear(contacts[0].v3Position, Vec3(-0.5f, 0, 0));
		ExpectNear(contacts[1].v3Position, Vec3(0.5f, 0, 0));
		for (Collision const& c : contacts)
		{
			EXPECT_NEAR(c.fFraction, 0.5f, 1e-4f);
			EXPECT_EQ(c.fDistance, 0.0f);
			EXPECT_GT(c.v3Normal.y, 0.0f);
		}
	}
}

// The steps that work on the reference face's corners and edges need a face smaller than the
// cylinder: the top of a box 0.4 wide whose top face is the plane y = 0.
class CylinderOnSmallHull : public CylinderOnHull
{
protected:
	CylinderOnSmallHull()
	{
		pHull->Release();
		pHull = new VL::CollisionObjectConvex();
		pHull->InitialiseBox(VL::AABB(Vec3(0, -1, 0), Vec3(0.2f, 1, 0.2f)));
	}

	static int Count(std::vector<Collision> const& contacts, Vec3 const& v3Point, Vec3 const& v3Normal,
		float fDepth, float fFraction)
	{
		int n = 0;
		for (Collision const& c : contacts)
			if ((c.v3Position - v3Point).Length() < 1e-4f && (c.v3Normal - v3Normal).Length() < 1e-4f &&
				std::fabs(c.fDistance - fDepth) < 1e-4f && std::fabs(c.fFraction - fFraction) < 1e-4f)
				++n;
		return n;
	}
};

TEST_F(CylinderOnSmallHull, CornersAndEdgesInsideALyingCylinder)
{
	// Axis along x at height 0.2, radius 0.3: the end discs lie beyond the face and the axis passes
	// over it, so only the face's corners (0.28 from the axis) and its two edges across the axis
	// (0.2 from it) are inside.
	MFrame frame = Translation(Vec3(0, 0.2f, 0));
	auto contacts = Run(NewCylinder(Vec3(-0.5f, 0, 0), Vec3(0.5f, 0, 0), 0.3f), frame, frame, false);
	ASSERT_EQ(contacts.size(), 6u);
	// A corner's radial normal leans out across one of its edges: the face normal at the axis point
	// level with it, at the corner's radial depth.
	float fCornerDepth = 0.3f - std::sqrt(0.08f);
	for (float x : {-0.2f, 0.2f})
	{
		EXPECT_EQ(Count(contacts, Vec3(x, 0.2f, 0), Vec3(0, 1, 0), fCornerDepth, 0.0f), 2) << x;
		// An edge across the axis: its closest point, the radial normal, the radial depth.
		EXPECT_EQ(Count(contacts, Vec3(x, 0, 0), Vec3(0, 1, 0), 0.1f, 0.0f), 1) << x;
	}
	for (Collision const& c : contacts)
		EXPECT_LE(c.fDistance, 0.1f + 1e-5f) << "the cylinder reaches 0.1 below the face";
}

TEST_F(CylinderOnSmallHull, FallingUprightTheFaceCornersCrossTheLowerDisc)
{
	// Upright, its lower end from 0.1 above the face to 0.1 below: the end centre crosses the face
	// half way, and so does every corner of the face cross the lower disc (seen from the cylinder);
	// a corner's contact stays at its start position.
	auto contacts = Run(NewCylinder(Vec3(0, 0, 0), Vec3(0, 1, 0), 0.3f), Translation(Vec3(0, 0.1f, 0)),
		Translation(Vec3(0, -0.1f, 0)), true);
	EXPECT_GE(Count(contacts, Vec3(0, 0, 0), Vec3(0, 1, 0), 0.0f, 0.5f), 1);
	for (Vec3 const& v3Corner : {Vec3(-0.2f, 0, -0.2f), Vec3(0.2f, 0, -0.2f), Vec3(0.2f, 0, 0.2f), Vec3(-0.2f, 0, 0.2f)})
		EXPECT_EQ(Count(contacts, v3Corner, Vec3(0, 1, 0), 0.0f, 0.5f), 1);
}

} // namespace
