/*
 * Checks sphere, capsule, line list and compound collision shapes: their boxes, their mass and
 * inertia, and what a line test writes into a Collision record. Expected numbers come from closed
 * formulas or from geometry simple enough to work out by hand, and a capsule without length is
 * compared with a sphere directly. A line test reads its record as well as writing it, so
 * FreshResult prepares one whose distance is the full length of the line. Shapes put into a
 * compound are made with new, because it shares them by reference count.
 */
#include "engine/Collision.h"
#include "engine/CollisionObjectCapsule.h"
#include "engine/CollisionObjectCombo.h"
#include "engine/CollisionObjectLineList.h"
#include "engine/CollisionObjectSphere.h"

#include "support/EngineTestFixture.h"

#include <cmath>
#include <ostream>

namespace
{

using VL::AABB;
using VL::Collision;
using VL::CollisionObjectCapsule;
using VL::CollisionObjectCombo;
using VL::CollisionObjectLineList;
using VL::CollisionObjectSphere;
using VL::Mat33;
using VL::Vec3;

class CollisionObjectTest : public EngineTestFixture
{
};

void ExpectVecNear(Vec3 const& a, Vec3 const& b, float fTolerance = 1e-5f)
{
	EXPECT_NEAR(a.x, b.x, fTolerance);
	EXPECT_NEAR(a.y, b.y, fTolerance);
	EXPECT_NEAR(a.z, b.z, fTolerance);
}

// A fresh line-test result: nothing hit yet.
Collision FreshResult(float fLength)
{
	// The distance acts as the limit to beat: a shape reports a hit only when it is nearer than
	// this.
	Collision result;
	result.fFraction = 1.0f;
	result.fDistance = fLength;
	return result;
}

TEST_F(CollisionObjectTest, SphereMassAndBox)
{
	CollisionObjectSphere* pSphere = new CollisionObjectSphere();
	pSphere->Set(Vec3(1, 2, 3), 0.5f);
	EXPECT_EQ(pSphere->GetType(), VL::CollisionObject::eTypeSphere);
	EXPECT_STREQ(pSphere->GetFileHeaderString(), "VLColObjSphere");
	ExpectVecNear(pSphere->GetAABB().v3Centre, Vec3(1, 2, 3));
	ExpectVecNear(pSphere->GetAABB().v3HalfExtent, Vec3(0.5f, 0.5f, 0.5f));

	float fMass;
	Vec3 v3Centre;
	Mat33 m33Inertia;
	pSphere->CalculateMass(2.0f, fMass, v3Centre, m33Inertia);
	// 4.188787 is 4/3 pi and 0.125 is the radius cubed, so at density 2 the mass is 1.0472.
	EXPECT_FLOAT_EQ(fMass, 4.188787f * 0.125f * 2.0f);
	ExpectVecNear(v3Centre, Vec3(1, 2, 3));
	// A solid sphere has 2/5 m r^2 about any line through its centre: 0.4 * 1.0472 * 0.25 =
	// 0.1047. The tensor is therefore the same number down the diagonal and zero elsewhere.
	float fMoment = 0.4f * fMass * 0.25f;
	ExpectVecNear(m33Inertia[0], Vec3(fMoment, 0, 0));
	ExpectVecNear(m33Inertia[1], Vec3(0, fMoment, 0));
	ExpectVecNear(m33Inertia[2], Vec3(0, 0, fMoment));
	pSphere->Release();
}

// The ends must differ, because the test divides by their distance. The capsule without length has
// a test of its own.
struct CapsuleMassCase
{
	Vec3 v3A;
	Vec3 v3B;
	float fRadius;
	float fDensity;
};

// GoogleTest finds this overload through the parameter's namespace and uses it to describe a
// failing case. Without it the case would show up as raw bytes.
void PrintTo(CapsuleMassCase const& c, std::ostream* pOut)
{
	*pOut << "radius " << c.fRadius << ", axis (" << c.v3B.x - c.v3A.x << ", " << c.v3B.y - c.v3A.y << ", "
		  << c.v3B.z - c.v3A.z << ")";
}

class CapsuleMass : public EngineTestFixtureT<::testing::TestWithParam<CapsuleMassCase>>
{
};

// The tensor is checked through what it does: the axis is an eigenvector with the axial moment, every
// direction across the axis one with the side moment, whatever basis the capsule picked.
TEST_P(CapsuleMass, FollowsTheFormula)
{
	CapsuleMassCase const& c = GetParam();
	// Lives on the stack, so it is destroyed with the scope and must not be given a Release.
	CollisionObjectCapsule capsule;
	capsule.Set(c.v3A, c.v3B, c.fRadius);
	float fMass;
	Vec3 v3Centre;
	Mat33 m33Inertia;
	capsule.CalculateMass(c.fDensity, fMass, v3Centre, m33Inertia);

	float L = (c.v3B - c.v3A).Length();
	float r = c.fRadius;
	float fCylinderVolume = r * r * 3.14159f * L;
	// The two half-sphere caps together make one whole sphere of the capsule's radius.
	float fSphereVolume = r * 4.188787f * r * r;
	float fCylinderMass = fCylinderVolume * c.fDensity;
	EXPECT_NEAR(fMass, (fCylinderVolume + fSphereVolume) * c.fDensity, 1e-4f * fMass);
	ExpectVecNear(v3Centre, (c.v3A + c.v3B) * 0.5f);

	float fSide = fCylinderMass * (0.25f * r * r + 0.083333336f * L * L);
	// Adds the cylinder's m r^2 / 2 and the caps' 2/5 m r^2. The first case has volumes 1.5708 and
	// 0.5236 at density 1, so 0.25 * (0.7854 + 0.2094) = 0.2487.
	float fAxial = r * r * (0.5f * fCylinderMass + 0.4f * c.fDensity * fSphereVolume);
	Vec3 a = (c.v3B - c.v3A) / L;
	// The helper vector must not lie along the axis, or the cross product vanishes. The second
	// case runs along X and therefore takes unit Y.
	Vec3 p = a.Cross(std::fabs(a.x) < 0.9f ? VL::k_v3UnitX : VL::k_v3UnitY).GetNormalised();
	Vec3 q = a.Cross(p);
	// One tolerance scaled to the moments serves every component, because many expected ones are
	// zero and a relative bound on those would allow nothing.
	float fTolerance = 1e-4f * (fSide + fAxial);
	// Comparing whole vectors, not just the moment along a, also catches products of inertia that
	// would tilt the result away from the axis.
	ExpectVecNear(a * m33Inertia, a * fAxial, fTolerance);
	ExpectVecNear(p * m33Inertia, p * fSide, fTolerance);
	ExpectVecNear(q * m33Inertia, q * fSide, fTolerance);
	// Symmetric.
	EXPECT_NEAR(m33Inertia[0].y, m33Inertia[1].x, fTolerance);
	EXPECT_NEAR(m33Inertia[0].z, m33Inertia[2].x, fTolerance);
	EXPECT_NEAR(m33Inertia[1].z, m33Inertia[2].y, fTolerance);
}

// Covers each coordinate axis and a slanted one, (1, 2, -2), whose length is exactly 3, with a
// different radius and density each time.
INSTANTIATE_TEST_SUITE_P(Axes, CapsuleMass,
	::testing::Values(CapsuleMassCase{Vec3(0, 0, -1), Vec3(0, 0, 1), 0.5f, 1.0f},
		CapsuleMassCase{Vec3(-2, 0, 0), Vec3(1, 0, 0), 0.25f, 3.0f},
		CapsuleMassCase{Vec3(0, 1, 0), Vec3(0, 3, 0), 1.0f, 0.5f},
		CapsuleMassCase{Vec3(1, 2, 3), Vec3(2, 4, 1), 0.3f, 7.0f}));

// With equal ends there is no axis direction to normalise, so mass, box and line test all have to
// cope with a zero length and still agree with the sphere.
TEST_F(CollisionObjectTest, ZeroLengthCapsuleIsASphere)
{
	CollisionObjectCapsule capsule;
	capsule.Set(Vec3(1, 1, 1), Vec3(1, 1, 1), 0.5f);
	CollisionObjectSphere sphere;
	sphere.Set(Vec3(1, 1, 1), 0.5f);

	float fCapsuleMass, fSphereMass;
	Vec3 v3CapsuleCentre, v3SphereCentre;
	Mat33 m33Capsule, m33Sphere;
	capsule.CalculateMass(2.0f, fCapsuleMass, v3CapsuleCentre, m33Capsule);
	sphere.CalculateMass(2.0f, fSphereMass, v3SphereCentre, m33Sphere);
	EXPECT_FLOAT_EQ(fCapsuleMass, fSphereMass);
	ExpectVecNear(v3CapsuleCentre, v3SphereCentre);
	for (int i = 0; i < 3; ++i)
		ExpectVecNear(m33Capsule[i], m33Sphere[i]);

	ExpectVecNear(capsule.GetAABB().v3HalfExtent, Vec3(0.5f, 0.5f, 0.5f));

	// The line passes (1, 1.2, 1.1), a little off the centre (1, 1, 1), so it hits with a slanted
	// normal and every component of the comparison counts.
	Vec3 v3Direction = Vec3(1, 0.2f, 0.1f).GetNormalised();
	Collision capsuleHit = FreshResult(10.0f);
	Collision sphereHit = FreshResult(10.0f);
	ASSERT_TRUE(capsule.TestLineForCollision(Vec3(-4, 0.2f, 0.6f), v3Direction, 10.0f, capsuleHit));
	ASSERT_TRUE(sphere.TestLineForCollision(Vec3(-4, 0.2f, 0.6f), v3Direction, 10.0f, sphereHit));
	EXPECT_FLOAT_EQ(capsuleHit.fDistance, sphereHit.fDistance);
	ExpectVecNear(capsuleHit.v3Normal, sphereHit.v3Normal);
}

TEST_F(CollisionObjectTest, SphereLineTestFillsTheRecord)
{
	CollisionObjectSphere sphere;
	sphere.Set(Vec3(5, 0, 0), 1.0f);
	Collision result = FreshResult(10.0f);
	// Stale values show which fields a hit writes: the flags are replaced and the impulse is
	// zeroed, while the polygon index keeps its 77.
	result.nFlags = 0x12345;
	result.nPolygonIndex = 77;
	result.fImpulse = 3.0f;
	// The sphere's near side is at 5 - 1 = 4, which is 0.4 of the length 10.
	ASSERT_TRUE(sphere.TestLineForCollision(Vec3(0, 0, 0), Vec3(1, 0, 0), 10.0f, result));
	ExpectVecNear(result.v3Position, Vec3(4, 0, 0));
	ExpectVecNear(result.v3Normal, Vec3(-1, 0, 0));
	EXPECT_FLOAT_EQ(result.fDistance, 4.0f);
	EXPECT_FLOAT_EQ(result.fFraction, 0.4f);
	EXPECT_EQ(result.nFlags, VL::k_nCollisionLineHit);
	EXPECT_EQ(result.pCollisionObjectA, &sphere);
	EXPECT_EQ(result.fFriction, 1.0f);
	EXPECT_EQ(result.fImpulse, 0.0f);
	EXPECT_EQ(result.nPolygonIndex, 77u);

	// A nearer hit already in the record stays.
	Collision nearer = FreshResult(10.0f);
	// Nearer than the surface at 4, so the sphere must neither report a hit nor touch the
	// distance.
	nearer.fDistance = 3.0f;
	EXPECT_FALSE(sphere.TestLineForCollision(Vec3(0, 0, 0), Vec3(1, 0, 0), 10.0f, nearer));
	EXPECT_EQ(nearer.fDistance, 3.0f);

	// Starting inside is no hit.
	Collision inside = FreshResult(10.0f);
	EXPECT_FALSE(sphere.TestLineForCollision(Vec3(5, 0, 0.5f), Vec3(1, 0, 0), 10.0f, inside));
}

// Cases that miss still have to fill in a point and a normal, but the test returns before it reads
// them.
struct CapsuleLineCase
{
	char const* szName;
	Vec3 v3Start;
	Vec3 v3Direction;
	float fLength;
	bool bHit;
	Vec3 v3Point;
	Vec3 v3Normal;
};

void PrintTo(CapsuleLineCase const& c, std::ostream* pOut)
{
	*pOut << c.szName;
}

class CapsuleLine : public EngineTestFixtureT<::testing::TestWithParam<CapsuleLineCase>>
{
};

// Capsule from (0, 0, 0) to (0, 0, 4), radius 1.
TEST_P(CapsuleLine, KeepsTheNearestTrueSurfaceHit)
{
	CapsuleLineCase const& c = GetParam();
	CollisionObjectCapsule capsule;
	capsule.Set(Vec3(0, 0, 0), Vec3(0, 0, 4), 1.0f);
	Collision result = FreshResult(c.fLength);
	EXPECT_EQ(capsule.TestLineForCollision(c.v3Start, c.v3Direction.GetNormalised(), c.fLength, result), c.bHit);
	if (!c.bHit)
		return;
	ExpectVecNear(result.v3Position, c.v3Point, 1e-4f);
	ExpectVecNear(result.v3Normal, c.v3Normal, 1e-4f);
}

// "InnerHalfOfA" starts 0.9 from the axis, so inside the capsule, yet 1.27 from A, outside A's
// sphere. It enters that sphere at x = 0.436, z = 0.9, on the inner half, which must not count. In
// "SideNearA" the sphere would be met only at x = -0.866, after the side at -1.
INSTANTIATE_TEST_SUITE_P(Cases, CapsuleLine,
	::testing::Values(
		// Along the axis through both caps: the first cap met wins, from either side.
		CapsuleLineCase{"DownTheAxis", Vec3(0, 0, 10), Vec3(0, 0, -1), 20.0f, true, Vec3(0, 0, 5), Vec3(0, 0, 1)},
		CapsuleLineCase{"UpTheAxis", Vec3(0, 0, -10), Vec3(0, 0, 1), 20.0f, true, Vec3(0, 0, -1), Vec3(0, 0, -1)},
		// Across the side.
		CapsuleLineCase{"Side", Vec3(-5, 0, 2), Vec3(1, 0, 0), 10.0f, true, Vec3(-1, 0, 2), Vec3(-1, 0, 0)},
		// Near end A, where A's sphere reaches further than its outer half: the side surface is hit.
		CapsuleLineCase{"SideNearA", Vec3(-5, 0, 0.5f), Vec3(1, 0, 0), 10.0f, true, Vec3(-1, 0, 0.5f), Vec3(-1, 0, 0)},
		// From inside the side, through A's inner half: that sphere hit is inside the capsule.
		CapsuleLineCase{"InnerHalfOfA", Vec3(0.9f, 0, 0.9f), Vec3(-1, 0, 0), 6.0f, false, Vec3(), Vec3()},
		CapsuleLineCase{"Miss", Vec3(-5, 2, 2), Vec3(1, 0, 0), 10.0f, false, Vec3(), Vec3()}),
	[](::testing::TestParamInfo<CapsuleLineCase> const& info) { return std::string(info.param.szName); });

// An empty list must give a zero box, not extremes that no point has ever set. Once lines are
// added, GetAABB must reflect them without a further call.
TEST_F(CollisionObjectTest, LineListBoxAndMass)
{
	CollisionObjectLineList lines;
	EXPECT_EQ(lines.GetAABB().v3HalfExtent, VL::k_v3Zero);
	EXPECT_EQ(lines.CalculateBoundingBox().v3Centre, VL::k_v3Zero);
	EXPECT_EQ(lines.CalculateBoundingBox().v3HalfExtent, VL::k_v3Zero);

	lines.AddLine(Vec3(1, 2, 3), Vec3(1, -2, 3));
	lines.AddLine(Vec3(-1, 0, 5), Vec3(0, 0, 4));
	AABB box = lines.GetAABB();
	ExpectVecNear(box.GetMin(), Vec3(-1, -2, 3));
	ExpectVecNear(box.GetMax(), Vec3(1, 2, 5));

	// Mass and centre start away from zero, so the zeros expected below show that CalculateMass
	// really wrote them.
	float fMass = 1.0f;
	Vec3 v3Centre(1, 1, 1);
	Mat33 m33Inertia;
	lines.CalculateMass(5.0f, fMass, v3Centre, m33Inertia);
	EXPECT_EQ(fMass, 0.0f);
	EXPECT_EQ(v3Centre, VL::k_v3Zero);
	EXPECT_EQ(m33Inertia[0], VL::k_v3Zero);
	EXPECT_EQ(m33Inertia[1], VL::k_v3Zero);
	EXPECT_EQ(m33Inertia[2], VL::k_v3Zero);

	Collision result = FreshResult(100.0f);
	// This line runs straight through (1, 0, 3), a point of the first line in the list, and still
	// no hit is expected.
	EXPECT_FALSE(lines.TestLineForCollision(Vec3(1, 0, -10), Vec3(0, 0, 1), 100.0f, result));
}

TEST_F(CollisionObjectTest, ComboBoxIsTheUnionPlusMargin)
{
	CollisionObjectCombo* pCombo = new CollisionObjectCombo();
	EXPECT_EQ(pCombo->GetAABB().v3HalfExtent, VL::k_v3Zero);

	CollisionObjectSphere* pSphere = new CollisionObjectSphere();
	pSphere->Set(Vec3(-2, 0, 0), 1.0f);
	CollisionObjectCapsule* pCapsule = new CollisionObjectCapsule();
	pCapsule->Set(Vec3(1, 0, 0), Vec3(1, 3, 0), 0.5f);
	pCombo->AddCollisionObject(pSphere);
	pCombo->AddCollisionObject(pCapsule);
	// One reference is the test's own, the other the compound's.
	EXPECT_EQ(pSphere->GetRefCount(), 2);

	AABB box = pCombo->GetAABB();
	// The sphere spans -3 to -1 in x and the capsule reaches 3.5 in y. Each side of their union is
	// then moved out by 0.01.
	ExpectVecNear(box.GetMin(), Vec3(-3.01f, -1.01f, -1.01f));
	ExpectVecNear(box.GetMax(), Vec3(1.51f, 3.51f, 1.01f));
	EXPECT_EQ(pCombo->GetLineList(), nullptr);

	// The last line list added is the shortcut.
	CollisionObjectLineList* pFirst = new CollisionObjectLineList();
	// The two lines reach -5 in y and 5 in z, past the other children, so each one visibly widens
	// the box.
	pFirst->AddLine(Vec3(0, 0, 0), Vec3(0, -5, 0));
	CollisionObjectLineList* pSecond = new CollisionObjectLineList();
	pSecond->AddLine(Vec3(0, 0, 0), Vec3(0, 0, 5));
	pCombo->AddCollisionObject(pFirst);
	EXPECT_EQ(pCombo->GetLineList(), pFirst);
	pCombo->AddCollisionObject(pSecond);
	EXPECT_EQ(pCombo->GetLineList(), pSecond);
	EXPECT_EQ(pCombo->GetNumChildren(), 4);
	// After four additions x still starts at -3.01, so the margin is applied once and does not
	// pile up with each child.
	ExpectVecNear(pCombo->GetAABB().GetMin(), Vec3(-3.01f, -5.01f, -1.01f));
	ExpectVecNear(pCombo->GetAABB().GetMax(), Vec3(1.51f, 3.51f, 5.01f));

	pSphere->Release();
	pCapsule->Release();
	pFirst->Release();
	pSecond->Release();
	// The compound's references keep the children alive until it goes.
	EXPECT_EQ(pSphere->GetRefCount(), 1);
	// Drops the last references to the children too, so their pointers must not be used after
	// this.
	pCombo->Release();
}

// Covers both orders. Going right, the first child hits at 3 and the second, at 7, must not
// replace it. Coming from x = 12, the first child hits at 7 and the second must replace it with 3.
TEST_F(CollisionObjectTest, ComboLineTestKeepsTheNearestChildHit)
{
	CollisionObjectCombo* pCombo = new CollisionObjectCombo();
	CollisionObjectSphere* pFar = new CollisionObjectSphere();
	pFar->Set(Vec3(8, 0, 0), 1.0f);
	CollisionObjectSphere* pNear = new CollisionObjectSphere();
	pNear->Set(Vec3(4, 0, 0), 1.0f);
	pCombo->AddCollisionObject(pNear);
	pCombo->AddCollisionObject(pFar);
	pFar->Release();
	pNear->Release();

	Collision result = FreshResult(20.0f);
	EXPECT_TRUE(pCombo->TestLineForCollision(Vec3(0, 0, 0), Vec3(1, 0, 0), 20.0f, result));
	EXPECT_FLOAT_EQ(result.fDistance, 3.0f);
	// The record names the child that was hit, not the compound, so a caller can tell which part
	// it met.
	EXPECT_EQ(result.pCollisionObjectA, pNear);
	// From the other side the other child is nearer.
	Collision back = FreshResult(20.0f);
	EXPECT_TRUE(pCombo->TestLineForCollision(Vec3(12, 0, 0), Vec3(-1, 0, 0), 20.0f, back));
	EXPECT_EQ(back.pCollisionObjectA, pFar);
	pCombo->Release();
}

} // namespace
