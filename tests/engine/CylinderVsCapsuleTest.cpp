#include "engine/CollisionObjectCapsule.h"
#include "engine/CylinderVsCapsule.h"

#include "CylinderPairTestSupport.h"
#include "support/EngineTestFixture.h"

namespace
{

using VL::Collision;
using VL::CollisionObjectCylinder;
using VL::MFrame;
using VL::Vec3;

Collision Contact(Vec3 const& v3Point, Vec3 const& v3Normal, float fDepth, float fFraction = 0.0f)
{
	Collision c;
	c.v3Position = v3Point;
	c.v3Normal = v3Normal;
	c.fDistance = fDepth;
	c.fFraction = fFraction;
	return c;
}

// The cylinder: radius 0.5 along z from (0, 0, -2) to (0, 0, 2); the capsule: radius 0.2.
struct CapsuleCase
{
	char const* szName;
	Vec3 v3P0, v3P1;  // the capsule's ends at the start
	Vec3 v3Move;      // its translation over the step
	bool bMoving;
	std::vector<Collision> expected;
	size_t nCheck = 0;  // when not 0: only this many leading contacts are checked (sweeps may add more)
};

class CapsuleAgainstCylinder : public EngineTestFixtureT<::testing::TestWithParam<CapsuleCase>>
{
};

TEST_P(CapsuleAgainstCylinder, GivesTheExpectedContacts)
{
	CapsuleCase const& c = GetParam();
	auto* pCapsule = new VL::CollisionObjectCapsule();
	pCapsule->Set(c.v3P0, c.v3P1, 0.2f);
	CollisionObjectCylinder* pCylinder = NewCylinder(Vec3(0, 0, -2), Vec3(0, 0, 2), 0.5f);
	PairRecorder recorder(pCapsule, pCylinder, c.bMoving);
	VL::TestCapsuleAgainstCylinder(MFrame(), Translation(c.v3Move), &recorder.data);
	if (c.nCheck == 0)
		ASSERT_EQ(recorder.contacts.size(), c.expected.size());
	else
		ASSERT_GE(recorder.contacts.size(), c.nCheck);
	size_t nCheck = c.nCheck == 0 ? c.expected.size() : c.nCheck;
	for (size_t i = 0; i < nCheck; ++i)
	{
		SCOPED_TRACE(i);
		Collision const& got = recorder.contacts[i];
		ExpectVolumeContact(got);
		ExpectNear(got.v3Position, c.expected[i].v3Position, 1e-3f);
		ExpectNear(got.v3Normal, c.expected[i].v3Normal, 1e-3f);
		EXPECT_NEAR(got.fDistance, c.expected[i].fDistance, 1e-4f);
		EXPECT_NEAR(got.fFraction, c.expected[i].fFraction, 1e-3f);
	}
	for (Collision const& got : recorder.contacts)
		ExpectVolumeContact(got);
	pCapsule->Release();
	pCylinder->Release();
}

INSTANTIATE_TEST_SUITE_P(Cases, CapsuleAgainstCylinder,
	::testing::Values(
		// Across the middle, axes 0.6 apart (R = 0.7): where the capsule's axis enters and leaves.
		CapsuleCase{"AcrossTheMiddle", Vec3(-2, 0.6f, 0), Vec3(2, 0.6f, 0), Vec3(0, 0, 0), true,
			{Contact(Vec3(-0.25754f, 0.42857f, 0), Vec3(-0.51508f, 0.85714f, 0), 0.0f),
				Contact(Vec3(0.25754f, 0.42857f, 0), Vec3(0.51508f, 0.85714f, 0), 0.0f)}},
		// An end sphere 0.05 into the side: its own contact with that depth, then where the axis leaves.
		CapsuleCase{"EndSphereInTheSide", Vec3(0.65f, 0, 0), Vec3(3, 0, 0), Vec3(0, 0, 0), false,
			{Contact(Vec3(0.5f, 0, 0), Vec3(1, 0, 0), 0.05f), Contact(Vec3(0.5f, 0, 0), Vec3(1, 0, 0), 0.0f)}},
		// Standing on end B on the same axis, sunk 0.1: the end sphere has no side direction, so the
		// flat end gives the one contact, at the end's centre.
		CapsuleCase{"StandingOnEndB", Vec3(0, 0, 2.1f), Vec3(0, 0, 4), Vec3(0, 0, 0), true,
			{Contact(Vec3(0, 0, 2), Vec3(0, 0, 1), 0.0f)}},
		// Alongside, 0.6 from the axis, past both ends: the two rims.
		CapsuleCase{"AlongsidePastBothEnds", Vec3(0, 0.6f, -3), Vec3(0, 0.6f, 3), Vec3(0, 0, 0), false,
			{Contact(Vec3(0, 0.5f, -2), Vec3(0, 0.5f, -0.86603f), 0.0f),
				Contact(Vec3(0, 0.5f, 2), Vec3(0, 0.5f, 0.86603f), 0.0f)}},
		CapsuleCase{"FarApart", Vec3(-2, 0.8f, 0), Vec3(2, 0.8f, 0), Vec3(0, 0, 0), false, {}},
		// Falling onto end B: the lower sphere meets the face at 3/4 of the step.
		CapsuleCase{"FallingOntoEndB", Vec3(0.1f, 0, 2.5f), Vec3(0.1f, 0, 4), Vec3(0, 0, -0.4f), true,
			{Contact(Vec3(0.1f, 0, 2), Vec3(0, 0, 1), 0.0f, 0.75f)}, 1},
		// Falling across the side: the axis sweep finds it 0.7 from the cylinder's axis at 0.8 of the
		// step; its point is taken in the start picture (the axis pushed down by 0.7, then up by ry).
		CapsuleCase{"FallingAcrossTheSide", Vec3(-2, 1.5f, 0), Vec3(2, 1.5f, 0), Vec3(0, -1, 0), true,
			{Contact(Vec3(0, 1.3f, 0), Vec3(0, 1, 0), 0.0f, 0.8f)}}),
	[](::testing::TestParamInfo<CapsuleCase> const& info) { return std::string(info.param.szName); });

class CapsuleAgainstCylinderTest : public EngineTestFixture
{
};

TEST_F(CapsuleAgainstCylinderTest, ACapsuleWithoutAnAxisIsASphere)
{
	auto* pCapsule = new VL::CollisionObjectCapsule();
	pCapsule->Set(Vec3(0.6f, 0, 0), Vec3(0.6f, 0, 0), 0.2f);
	CollisionObjectCylinder* pCylinder = NewCylinder(Vec3(0, 0, -2), Vec3(0, 0, 2), 0.5f);
	PairRecorder recorder(pCapsule, pCylinder, false);
	VL::TestCapsuleAgainstCylinder(MFrame(), MFrame(), &recorder.data);
	ASSERT_EQ(recorder.contacts.size(), 1u);
	ExpectNear(recorder.contacts[0].v3Position, Vec3(0.5f, 0, 0));
	ExpectNear(recorder.contacts[0].v3Normal, Vec3(1, 0, 0));
	EXPECT_NEAR(recorder.contacts[0].fDistance, 0.1f, 1e-5f);
	pCapsule->Release();
	pCylinder->Release();
}

} // namespace
