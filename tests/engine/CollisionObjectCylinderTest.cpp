/*
 * Checks a cylinder collision shape, given by two axis ends and a radius: its box, mass and
 * inertia, refused input, line hits, saved bytes and its place as a compound's child. Expected
 * values are worked out from the ends and the radius, or sampled around the rims, rather than
 * taken from the shape. MakeCylinder hands out a filled shape, which the test gives back with
 * Release. Save and Load run the same Serialise call in opposite directions through memory, so a
 * test can cut or alter the bytes between the two.
 */
#include "engine/Collision.h"
#include "engine/CollisionObjectCombo.h"
#include "engine/CollisionObjectCylinder.h"
#include "media/MemorySerialiser.h"

#include "support/EngineTestFixture.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{

using VL::AABB;
using VL::Collision;
using VL::CollisionObjectCylinder;
using VL::Mat33;
using VL::Vec3;

// Saving and loading share this one version, so the byte offsets used further down hold for its
// layout.
VL::Version const k_current{VL::k_nShapeStreamVersion};

void ExpectVecNear(Vec3 const& a, Vec3 const& b, float fTolerance = 1e-5f)
{
	EXPECT_NEAR(a.x, b.x, fTolerance);
	EXPECT_NEAR(a.y, b.y, fTolerance);
	EXPECT_NEAR(a.z, b.z, fTolerance);
}

// The caller owns the reference that new gives and must call Release. EXPECT_TRUE records a
// refused Set but does not stop, so the pointer comes back either way.
CollisionObjectCylinder* MakeCylinder(Vec3 const& v3A, Vec3 const& v3B, float fRadius)
{
	CollisionObjectCylinder* p = new CollisionObjectCylinder();
	EXPECT_TRUE(p->Set(v3A, v3B, fRadius));
	return p;
}

// The shape is not const because Serialise serves both directions. A serialiser built without
// bytes collects what is written.
std::vector<uint8_t> Save(VL::CollisionObject& shape)
{
	MemorySerialiser serialiser;
	EXPECT_TRUE(shape.Serialise(serialiser, k_current));
	return serialiser.GetBytes();
}

// Returns Serialise's own answer instead of expecting success, since some tests feed it broken
// bytes.
bool Load(VL::CollisionObject& shape, std::vector<uint8_t> const& bytes)
{
	MemorySerialiser serialiser(bytes.data(), bytes.size());
	return shape.Serialise(serialiser, k_current);
}

struct AxisCase
{
	char const* szName;
	Vec3 v3A, v3B;
	float fRadius;
};

class CylinderGeometry : public EngineTestFixtureT<::testing::TestWithParam<AxisCase>>
{
};

// On each axis i the half extent is half the span of the ends plus fRadius * sqrt(1 - a[i]^2),
// with a the unit axis. "Diagonal" gives 0.5 + 0.25 * 0.7071 = 0.677 in x and y, and 0.25 in z.
TEST_P(CylinderGeometry, BoxIsTheBoxOfTheEndDiscs)
{
	AxisCase const& c = GetParam();
	CollisionObjectCylinder* pCylinder = MakeCylinder(c.v3A, c.v3B, c.fRadius);
	AABB box = pCylinder->GetAABB();
	ExpectVecNear(box.v3Centre, (c.v3A + c.v3B) * 0.5f);

	// The rims, sampled finely, reach the box on every side and never leave it.
	Vec3 a = (c.v3B - c.v3A).GetNormalised();
	// Crossing two nearly parallel vectors gives almost zero, which cannot be normalised well, so
	// an axis along X, as in "AlongMinusX", takes unit Y instead.
	Vec3 u = (std::fabs(a.x) < 0.9f ? VL::k_v3UnitX : VL::k_v3UnitY).Cross(a).GetNormalised();
	Vec3 v = a.Cross(u);
	// The extremes start from the box centre, checked above to be the midpoint of the ends. That
	// point lies between the rims and so cannot widen the result.
	Vec3 v3Min = box.v3Centre, v3Max = box.v3Centre;
	for (int i = 0; i < 3600; ++i)
	{
		// Steps of 0.1 degree put a sample within 0.05 degree of the true extreme. For the largest
		// radius, 0.7, that falls short by about 3e-7, far inside the 1e-4 allowed below.
		float fAngle = (float)i * 6.2831853f / 3600.0f;
		Vec3 v3Offset = (u * std::cos(fAngle) + v * std::sin(fAngle)) * c.fRadius;
		for (Vec3 const& v3End : {c.v3A, c.v3B})
		{
			v3Min = VL::Min(v3Min, v3End + v3Offset);
			v3Max = VL::Max(v3Max, v3End + v3Offset);
		}
	}
	ExpectVecNear(box.GetMin(), v3Min, 1e-4f);
	ExpectVecNear(box.GetMax(), v3Max, 1e-4f);
	pCylinder->Release();
}

TEST_P(CylinderGeometry, MassAndInertiaFollowTheAxis)
{
	AxisCase const& c = GetParam();
	CollisionObjectCylinder* pCylinder = MakeCylinder(c.v3A, c.v3B, c.fRadius);
	float fMass = 0.0f;
	Vec3 v3Centre;
	Mat33 m33Inertia;
	float fDensity = 2.5f;
	pCylinder->CalculateMass(fDensity, fMass, v3Centre, m33Inertia);

	float r = c.fRadius;
	float L = (c.v3B - c.v3A).Length();
	// "AlongZ" gives 0.5 * 0.5 * 2.5 * 3.14159 * 2 = 3.927. The tolerance scales with the mass,
	// which differs from case to case.
	EXPECT_NEAR(fMass, r * r * fDensity * 3.14159f * L, 1e-5f * fMass);
	ExpectVecNear(v3Centre, (c.v3A + c.v3B) * 0.5f);

	// About the axis: m r^2 / 2; about any line across it: m (r^2 / 4 + L^2 / 12).
	Vec3 a = (c.v3B - c.v3A) / L;
	// The fixed vector is parallel to none of the axes in the table. A new case along it would
	// make this cross product zero.
	Vec3 v3Across = a.Cross(Vec3(0.3f, -0.7f, 0.5f)).GetNormalised();
	// For a unit direction d this is the moment of inertia about the line along d through the
	// centre of mass.
	auto Moment = [&](Vec3 const& d) { return d.Dot(d * m33Inertia); };
	float fAxial = 0.5f * fMass * r * r;
	// "AlongZ" has r = 0.5 and L = 2: the axial moment is 0.5 * 3.927 * 0.25 = 0.491, the side
	// moment 3.927 * (0.0625 + 0.3333) = 1.554.
	float fSide = fMass * (0.25f * r * r + L * L / 12.0f);
	EXPECT_NEAR(Moment(a), fAxial, 1e-4f * fSide);
	EXPECT_NEAR(Moment(v3Across), fSide, 1e-4f * fSide);
	EXPECT_NEAR(Moment(a.Cross(v3Across)), fSide, 1e-4f * fSide);
	// The moments above cannot show an antisymmetric part, because it cancels in d.Dot(d * M), so
	// symmetry is compared entry by entry.
	for (int i = 0; i < 3; ++i)
		for (int j = 0; j < 3; ++j)
			EXPECT_NEAR(m33Inertia[i][j], m33Inertia[j][i], 1e-5f * fSide);
	pCylinder->Release();
}

INSTANTIATE_TEST_SUITE_P(Axes, CylinderGeometry,
	::testing::Values(AxisCase{"AlongZ", Vec3(0, 0, -1), Vec3(0, 0, 1), 0.5f},
		AxisCase{"AlongMinusX", Vec3(3, 1, 2), Vec3(1, 1, 2), 0.3f},
		AxisCase{"Diagonal", Vec3(0, 0, 0), Vec3(1, 1, 0), 0.25f},
		AxisCase{"Skew", Vec3(-1, 2, 0.5f), Vec3(0.5f, 1, -1), 0.7f}),
	[](::testing::TestParamInfo<AxisCase> const& info) { return std::string(info.param.szName); });

class CylinderTest : public EngineTestFixture
{
};

TEST_F(CylinderTest, AxisAlongZHasAnExactBox)
{
	CollisionObjectCylinder* pCylinder = MakeCylinder(Vec3(1, 2, 3), Vec3(1, 2, 4.5f), 0.4f);
	EXPECT_EQ(pCylinder->GetType(), VL::CollisionObject::eTypeCylinder);
	EXPECT_STREQ(pCylinder->GetFileHeaderString(), "VLColObjCylinder");
	EXPECT_TRUE(pCylinder->Serialisable());
	// Compared exactly: the axis has no x or y part, so those extents are the bare radius, and z
	// is half of 1.5 with nothing added.
	EXPECT_EQ(pCylinder->GetAABB().v3HalfExtent, Vec3(0.4f, 0.4f, 0.75f));
	pCylinder->Release();
}

TEST_F(CylinderTest, RefusesAnAxisWithoutLengthAndABadRadius)
{
	// Starts from a valid shape, so that each refused Set has good values it could damage.
	CollisionObjectCylinder* pCylinder = MakeCylinder(Vec3(0, 0, 0), Vec3(0, 0, 2), 0.5f);
	float const fNaN = std::numeric_limits<float>::quiet_NaN();
	// Equal ends, ends only 1e-5 apart, a radius of zero or below, and NaN in either place.
	// Ordered comparisons with NaN are false, so a check like "radius <= 0" would let it pass.
	struct Bad
	{
		Vec3 v3A, v3B;
		float fRadius;
	} bads[] = {
		{Vec3(1, 1, 1), Vec3(1, 1, 1), 0.5f},
		{Vec3(0, 0, 0), Vec3(0, 0, 1e-5f), 0.5f},
		{Vec3(0, 0, 0), Vec3(0, 0, 1), 0.0f},
		{Vec3(0, 0, 0), Vec3(0, 0, 1), -1.0f},
		{Vec3(0, 0, 0), Vec3(0, 0, 1), fNaN},
		{Vec3(0, 0, 0), Vec3(0, fNaN, 1), 0.5f},
	};
	for (Bad const& bad : bads)
	{
		EXPECT_FALSE(pCylinder->Set(bad.v3A, bad.v3B, bad.fRadius));
		// A refused Set changes nothing.
		EXPECT_EQ(pCylinder->v3PointB, Vec3(0, 0, 2));
		EXPECT_EQ(pCylinder->fRadius, 0.5f);
		EXPECT_TRUE(pCylinder->IsValid());
	}
	pCylinder->Release();
}

// Cases that miss leave the last two fields at their defaults, which are not read then. The
// direction need not be a unit vector, but it must not be zero.
struct LineCase
{
	char const* szName;
	Vec3 v3Start;
	Vec3 v3Direction;
	float fLength;
	bool bHit;
	Vec3 v3Point = {};
	Vec3 v3Normal = {};
};

class CylinderLine : public EngineTestFixtureT<::testing::TestWithParam<LineCase>>
{
};

// The cylinder of radius 0.5 from (0, 0, 0) to (0, 0, 2).
TEST_P(CylinderLine, HitsTheNearestEntry)
{
	LineCase const& c = GetParam();
	CollisionObjectCylinder* pCylinder = MakeCylinder(Vec3(0, 0, 0), Vec3(0, 0, 2), 0.5f);
	Vec3 v3Direction = c.v3Direction.GetNormalised();
	Collision result;
	// The record is input as well: a hit has to be nearer than the distance already in it, so a
	// fresh one starts at the full length.
	result.fFraction = 1.0f;
	result.fDistance = c.fLength;
	bool bHit = pCylinder->TestLineForCollision(c.v3Start, v3Direction, c.fLength, result);
	ASSERT_EQ(bHit, c.bHit);
	if (bHit)
	{
		ExpectVecNear(result.v3Position, c.v3Point, 1e-4f);
		ExpectVecNear(result.v3Normal, c.v3Normal, 1e-4f);
		// "SideAtAnAngle" travels 2.5 in y and 2.5 in z, so the distance is 3.536 and the fraction
		// of its length 10 is 0.354.
		float fDistance = (c.v3Point - c.v3Start).Length();
		EXPECT_NEAR(result.fDistance, fDistance, 1e-4f);
		EXPECT_NEAR(result.fFraction, fDistance / c.fLength, 1e-5f);
		EXPECT_EQ(result.nFlags, VL::k_nCollisionLineHit);
		EXPECT_EQ(result.pCollisionObjectA, pCylinder);
		EXPECT_EQ(result.fFriction, 1.0f);
	}
	else
	{
		EXPECT_EQ(result.fDistance, c.fLength);
	}
	pCylinder->Release();
}

// "DiagonalThroughEndB" passes the side's radius at (0.5, 0, 2.5), beyond the end, so the entry is
// at (0, 0, 2) on the disc. "ShortOfTheSide" would need 2.5 but has only 2.
INSTANTIATE_TEST_SUITE_P(Cases, CylinderLine,
	::testing::Values(LineCase{"EndB", Vec3(0.1f, 0, 5), Vec3(0, 0, -1), 10, true, Vec3(0.1f, 0, 2), Vec3(0, 0, 1)},
		LineCase{"EndA", Vec3(0, 0.2f, -3), Vec3(0, 0, 1), 10, true, Vec3(0, 0.2f, 0), Vec3(0, 0, -1)},
		LineCase{"Side", Vec3(3, 0, 1), Vec3(-1, 0, 0), 10, true, Vec3(0.5f, 0, 1), Vec3(1, 0, 0)},
		LineCase{"SideAtAnAngle", Vec3(0, 3, 4), Vec3(0, -1, -1), 10, true, Vec3(0, 0.5f, 1.5f), Vec3(0, 1, 0)},
		LineCase{"DiagonalThroughEndB", Vec3(1, 0, 3), Vec3(-1, 0, -1), 10, true, Vec3(0, 0, 2), Vec3(0, 0, 1)},
		// Crossing both end planes upwards: end B's plane is crossed outwards, end A's inwards.
		LineCase{"UpThroughEndA", Vec3(0.2f, 0.1f, -1), Vec3(0, 0, 1), 10, true, Vec3(0.2f, 0.1f, 0),
			Vec3(0, 0, -1)},
		// Only entries count: from inside, nothing.
		LineCase{"StartsInside", Vec3(0, 0, 1), Vec3(0, 0, 1), 5, false},
		LineCase{"StartsInsideGoingOut", Vec3(0, 0, 1), Vec3(1, 0, 0), 5, false},
		LineCase{"PastTheRim", Vec3(0.6f, 0, 5), Vec3(0, 0, -1), 10, false},
		LineCase{"ShortOfTheSide", Vec3(3, 0, 1), Vec3(-1, 0, 0), 2, false},
		LineCase{"AboveTheEnd", Vec3(3, 0, 2.5f), Vec3(-1, 0, 0), 10, false}),
	[](::testing::TestParamInfo<LineCase> const& info) { return std::string(info.param.szName); });

// The side is 2.5 away, but the record already holds a hit at 1.0, so it must stay. The 7 is a
// marker that an overwrite would lose.
TEST_F(CylinderTest, LineTestKeepsANearerHit)
{
	CollisionObjectCylinder* pCylinder = MakeCylinder(Vec3(0, 0, 0), Vec3(0, 0, 2), 0.5f);
	Collision result;
	result.fFraction = 0.1f;
	result.fDistance = 1.0f;
	result.nAttributeB = 7;
	EXPECT_FALSE(pCylinder->TestLineForCollision(Vec3(3, 0, 1), Vec3(-1, 0, 0), 10.0f, result));
	EXPECT_EQ(result.fDistance, 1.0f);
	EXPECT_EQ(result.nAttributeB, 7);
	pCylinder->Release();
}

TEST_F(CylinderTest, RoundTripsThroughAStream)
{
	CollisionObjectCylinder* pCylinder = MakeCylinder(Vec3(-1, 0.5f, 2), Vec3(1, 0.25f, 2), 0.3f);
	std::vector<uint8_t> bytes = Save(*pCylinder);
	// End A, end B (16 bytes each, fourth word included), then the radius.
	ASSERT_EQ(bytes.size(), 36u);
	float fRadius = 0.0f;
	std::memcpy(&fRadius, bytes.data() + 32, 4);
	EXPECT_EQ(fRadius, 0.3f);

	CollisionObjectCylinder* pLoaded = new CollisionObjectCylinder();
	ASSERT_TRUE(Load(*pLoaded, bytes));
	EXPECT_EQ(pLoaded->v3PointA, pCylinder->v3PointA);
	EXPECT_EQ(pLoaded->v3PointB, pCylinder->v3PointB);
	EXPECT_EQ(pLoaded->fRadius, 0.3f);
	// The 36 bytes hold no box, so loading has to rebuild it from the ends and the radius.
	EXPECT_EQ(pLoaded->GetAABB().v3HalfExtent, pCylinder->GetAABB().v3HalfExtent);
	EXPECT_EQ(Save(*pLoaded), bytes);

	// Every truncation fails and leaves the shape empty.
	for (size_t nSize = 0; nSize < bytes.size(); ++nSize)
	{
		// The empty prefix meets the shape loaded above and must clear it. Later prefixes meet a
		// cleared shape and must leave it so.
		std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + (long)nSize);
		EXPECT_FALSE(Load(*pLoaded, prefix)) << nSize;
		EXPECT_EQ(pLoaded->fRadius, 0.0f);
		EXPECT_EQ(pLoaded->v3PointB, VL::k_v3Zero);
		EXPECT_EQ(pLoaded->GetAABB().v3HalfExtent, VL::k_v3Zero);
	}
	pCylinder->Release();
	pLoaded->Release();
}

TEST_F(CylinderTest, StreamWithoutAnAxisIsRefused)
{
	CollisionObjectCylinder* pCylinder = MakeCylinder(Vec3(0, 0, 0), Vec3(0, 0, 1), 0.3f);
	std::vector<uint8_t> bytes = Save(*pCylinder);
	std::vector<uint8_t> noAxis = bytes;
	std::memcpy(noAxis.data() + 16, noAxis.data(), 16);  // end B := end A
	std::vector<uint8_t> noRadius = bytes;
	std::memset(noRadius.data() + 32, 0, 4);
	// Words that are no numbers: a NaN radius, an infinite end.
	float const fNaN = std::numeric_limits<float>::quiet_NaN();
	float const fInfinity = std::numeric_limits<float>::infinity();
	std::vector<uint8_t> nanRadius = bytes;
	std::memcpy(nanRadius.data() + 32, &fNaN, 4);
	std::vector<uint8_t> infiniteEnd = bytes;
	// Byte 20 is 16 + 4, the y of end B.
	std::memcpy(infiniteEnd.data() + 20, &fInfinity, 4);
	for (std::vector<uint8_t> const& bad : {noAxis, noRadius, nanRadius, infiniteEnd})
	{
		// The target starts valid with radius 0.3, so a zero radius afterwards shows that the
		// failed load cleared it.
		CollisionObjectCylinder* pLoaded = MakeCylinder(Vec3(0, 0, 0), Vec3(0, 0, 1), 0.3f);
		EXPECT_FALSE(Load(*pLoaded, bad));
		EXPECT_FALSE(pLoaded->IsValid());
		EXPECT_EQ(pLoaded->fRadius, 0.0f);
		pLoaded->Release();
	}
	pCylinder->Release();
}

TEST_F(CylinderTest, CompoundStoresACylinderChild)
{
	VL::CollisionObjectCombo* pCombo = new VL::CollisionObjectCombo();
	CollisionObjectCylinder* pCylinder = MakeCylinder(Vec3(0, -0.5f, 0), Vec3(0, 0.5f, 0), 0.3f);
	pCombo->AddCollisionObject(pCylinder);
	// The compound holds its own reference, so the child outlives this call and can still be
	// saved.
	pCylinder->Release();
	std::vector<uint8_t> bytes = Save(*pCombo);

	VL::CollisionObjectCombo* pLoaded = new VL::CollisionObjectCombo();
	ASSERT_TRUE(Load(*pLoaded, bytes));
	ASSERT_EQ(pLoaded->GetNumChildren(), 1);
	ASSERT_EQ(pLoaded->GetChild(0)->GetType(), VL::CollisionObject::eTypeCylinder);
	// The type asserted just above is what makes this cast valid.
	auto const* pChild = static_cast<CollisionObjectCylinder const*>(pLoaded->GetChild(0));
	EXPECT_EQ(pChild->v3PointB, Vec3(0, 0.5f, 0));
	EXPECT_EQ(pChild->fRadius, 0.3f);
	pCombo->Release();
	pLoaded->Release();
}

} // namespace
