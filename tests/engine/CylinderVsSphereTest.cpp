#include "engine/CollisionObjectLineList.h"
#include "engine/CollisionObjectSphere.h"
#include "engine/CylinderVsSphere.h"

#include "CylinderPairTestSupport.h"
#include "support/EngineTestFixture.h"

namespace
{

using VL::Collision;
using VL::CollisionObjectCylinder;
using VL::MFrame;
using VL::Vec3;

struct SphereCase
{
	char const* szName;
	Vec3 v3Start, v3End;  // the sphere's centre
	float fRadius;
	bool bMoving;
	bool bContact;
	Vec3 v3Point = {};
	Vec3 v3Normal = {};
	float fDepth = 0.0f;
	float fFraction = 0.0f;
	// The cylinder: radius 0.5 from (0, 0, 0) to (0, 0, 2) unless these say otherwise.
	Vec3 v3A = Vec3(0, 0, 0);
	Vec3 v3B = Vec3(0, 0, 2);
	float fCylinderRadius = 0.5f;
};

class SphereAgainstCylinder : public EngineTestFixtureT<::testing::TestWithParam<SphereCase>>
{
};

TEST_P(SphereAgainstCylinder, GivesTheOneContact)
{
	SphereCase const& c = GetParam();
	auto* pSphere = new VL::CollisionObjectSphere();
	pSphere->Set(Vec3(0, 0, 0), c.fRadius);
	CollisionObjectCylinder* pCylinder = NewCylinder(c.v3A, c.v3B, c.fCylinderRadius);
	PairRecorder recorder(pSphere, pCylinder, c.bMoving);
	VL::TestSphereAgainstCylinder(Translation(c.v3Start), Translation(c.v3End), &recorder.data);
	ASSERT_EQ(recorder.contacts.size(), c.bContact ? 1u : 0u);
	if (c.bContact)
	{
		Collision const& got = recorder.contacts[0];
		ExpectVolumeContact(got);
		ExpectNear(got.v3Position, c.v3Point, 1e-3f);
		ExpectNear(got.v3Normal, c.v3Normal, 1e-3f);
		EXPECT_NEAR(got.fDistance, c.fDepth, 1e-4f);
		EXPECT_NEAR(got.fFraction, c.fFraction, 1e-3f);
	}
	pSphere->Release();
	pCylinder->Release();
}

INSTANTIATE_TEST_SUITE_P(Cases, SphereAgainstCylinder,
	::testing::Values(SphereCase{"Side", Vec3(0.9f, 0, 1), Vec3(0.9f, 0, 1), 0.5f, true, true, Vec3(0.5f, 0, 1),
						  Vec3(1, 0, 0), 0.1f},
		SphereCase{"FaceB", Vec3(0.1f, 0, 2.3f), Vec3(0.1f, 0, 2.3f), 0.5f, true, true, Vec3(0.1f, 0, 2),
			Vec3(0, 0, 1), 0.2f},
		SphereCase{"FaceA", Vec3(0, 0.2f, -0.3f), Vec3(0, 0.2f, -0.3f), 0.5f, false, true, Vec3(0, 0.2f, 0),
			Vec3(0, 0, -1), 0.2f},
		SphereCase{"RimB", Vec3(0.7f, 0, 2.2f), Vec3(0.7f, 0, 2.2f), 0.5f, false, true, Vec3(0.5f, 0, 2),
			Vec3(0.70711f, 0, 0.70711f), 0.21716f},
		SphereCase{"RimTooFar", Vec3(0.9f, 0, 2.4f), Vec3(0.9f, 0, 2.4f), 0.5f, false, false},
		// Inside, nearer end A's plane than the side: end A's face.
		SphereCase{"InsideNearEndA", Vec3(0, 0.3f, 0.1f), Vec3(0, 0.3f, 0.1f), 0.2f, false, true, Vec3(0, 0.3f, 0),
			Vec3(0, 0, -1), 0.3f},
		// A short cylinder: end A is tried first even though end B's plane is nearer.
		SphereCase{"ShortCylinderPrefersEndA", Vec3(0, 0, 0.3f), Vec3(0, 0, 0.3f), 0.2f, false, true,
			Vec3(0, 0, 0), Vec3(0, 0, -1), 0.5f, 0.0f, Vec3(0, 0, 0), Vec3(0, 0, 0.5f), 1.0f},
		// On the axis, deep inside: the side has no direction, so nothing.
		SphereCase{"OnTheAxis", Vec3(0, 0, 1), Vec3(0.3f, 0, 1), 0.2f, false, false},
		// Exactly touching end B's face and sliding along it: nothing at rest, nothing swept.
		SphereCase{"TouchingAndSliding", Vec3(0, 0, 2.5f), Vec3(0.1f, 0, 2.5f), 0.5f, true, false},
		SphereCase{"FallingOntoEndB", Vec3(0.1f, 0, 3), Vec3(0.1f, 0, 2), 0.5f, true, true, Vec3(0.1f, 0, 2),
			Vec3(0, 0, 1), 0.0f, 0.5f},
		SphereCase{"FallingButStill", Vec3(0.1f, 0, 3), Vec3(0.1f, 0, 2), 0.5f, false, false},
		SphereCase{"RollingIntoTheSide", Vec3(2, 0, 1), Vec3(0, 0, 1), 0.5f, true, true, Vec3(0.5f, 0, 1),
			Vec3(1, 0, 0), 0.0f, 0.5f},
		// Down onto the rim of a radius 1 cylinder: the quarter torus of the rim.
		SphereCase{"OntoTheRim", Vec3(2, 0, 1), Vec3(0.5f, 0, 0), 0.5f, true, true, Vec3(1, 0, 0),
			Vec3(0.38462f, 0, 0.92308f), 0.0f, 0.53846f, Vec3(0, 0, -2), Vec3(0, 0, 0), 1.0f}),
	[](::testing::TestParamInfo<SphereCase> const& info) { return std::string(info.param.szName); });

class CylinderAgainstLineList : public EngineTestFixture
{
protected:
	void SetUp() override
	{
		pCylinder = NewCylinder(Vec3(0, 0, 0), Vec3(0, 0, 2), 0.5f);
		pLines = new VL::CollisionObjectLineList();
		pLines->AddLine(Vec3(0.1f, 0, 3), Vec3(0.1f, 0, -1));   // in through end B
		pLines->AddLine(Vec3(0.2f, 0, -1), Vec3(0.2f, 0, 3));   // in through end A
		pLines->AddLine(Vec3(0.6f, 0, 3), Vec3(0.6f, 0, -1));   // past the rims
		pLines->AddLine(Vec3(2, 0, 1), Vec3(-2, 0, 1));         // in through the side
		pLines->AddLine(Vec3(0, 0, 1), Vec3(0, 0, 5));          // from inside: no entry
		pLines->AddLine(Vec3(0.3f, 0, 1), Vec3(3, 0, 1));       // leaving only
	}
	void TearDown() override
	{
		pCylinder->Release();
		pLines->Release();
	}

	CollisionObjectCylinder* pCylinder = nullptr;
	VL::CollisionObjectLineList* pLines = nullptr;
};

TEST_F(CylinderAgainstLineList, HitsEachSegmentWhereItEnters)
{
	PairRecorder recorder(pCylinder, pLines, false);
	VL::TestCylinderAgainstLineList(MFrame(), Translation(Vec3(5, 5, 5)), &recorder.data);
	struct Expected
	{
		int nLine;
		Vec3 v3Point, v3Normal;
		float fLineFraction;
	} const expected[] = {
		{0, Vec3(0.1f, 0, 2), Vec3(0, 0, 1), 0.25f},
		{1, Vec3(0.2f, 0, 0), Vec3(0, 0, -1), 0.25f},
		{3, Vec3(0.5f, 0, 1), Vec3(1, 0, 0), 0.375f},
	};
	ASSERT_EQ(recorder.contacts.size(), std::size(expected));
	for (size_t i = 0; i < std::size(expected); ++i)
	{
		Collision const& got = recorder.contacts[i];
		EXPECT_EQ(got.nFlags, VL::k_nCollisionKindLineListHit);
		EXPECT_EQ(got.nAttributeB, expected[i].nLine);
		EXPECT_EQ(got.nAttributeA, 0);
		EXPECT_EQ(got.fFraction, 0.0f);
		EXPECT_EQ(got.fFriction, 1.0f);
		EXPECT_NEAR(got.fDistance, expected[i].fLineFraction, 1e-5f);
		ExpectNear(got.v3Position, expected[i].v3Point);
		ExpectNear(got.v3Normal, expected[i].v3Normal);
	}
}

TEST_F(CylinderAgainstLineList, APlacedCylinderAndASwappedPair)
{
	// The cylinder lies along x, 3 up; the line list is the pair's first shape, so the hand-over
	// exchanges the attribute words and turns the normal round.
	PairRecorder recorder(pCylinder, pLines, false);
	recorder.data.bSwapped = true;
	MFrame place = RotationAbout(Vec3(0, 1, 0), 90.0f, Vec3(-1, 0, 3));
	recorder.data.frame = MFrame();
	pLines->lines.Destroy();
	pLines->AddLine(Vec3(0, 0, 10), Vec3(0, 0, 0));
	VL::TestCylinderAgainstLineList(place, place, &recorder.data);
	ASSERT_EQ(recorder.contacts.size(), 1u);
	Collision const& got = recorder.contacts[0];
	ExpectNear(got.v3Position, Vec3(0, 0, 3.5f));
	ExpectNear(got.v3Normal, Vec3(0, 0, -1));
	EXPECT_NEAR(got.fDistance, 0.65f, 1e-5f);
	EXPECT_EQ(got.nAttributeA, 0);
	EXPECT_EQ(got.nAttributeB, 1);
	EXPECT_EQ(got.pCollisionObjectA, pLines);
}

TEST_F(CylinderAgainstLineList, AFalseAnswerStopsTheSegments)
{
	PairRecorder recorder(pCylinder, pLines, false);
	recorder.nAcceptCount = 1;
	VL::TestCylinderAgainstLineList(MFrame(), MFrame(), &recorder.data);
	EXPECT_EQ(recorder.contacts.size(), 1u);
}

} // namespace
