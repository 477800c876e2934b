#include "engine/CollisionObjectCapsule.h"
#include "engine/CollisionObjectCombo.h"
#include "engine/CollisionObjectConvex.h"
#include "engine/CollisionObjectLineList.h"
#include "engine/CollisionObjectSphere.h"
#include "engine/Physics.h"

#include "CylinderPairTestSupport.h"
#include "support/EngineTestFixture.h"

#include <functional>

namespace
{

using VL::Collision;
using VL::CollisionObjectCombo;
using VL::CollisionObjectSimple;
using VL::MFrame;
using VL::Vec3;

bool Record(Collision& contact, void* pUser)
{
	static_cast<std::vector<Collision>*>(pUser)->push_back(contact);
	return true;
}

CollisionObjectCombo* ComboOf(CollisionObjectSimple* pChild)
{
	auto* pCombo = new CollisionObjectCombo();
	pCombo->AddCollisionObject(pChild);
	pChild->Release();
	return pCombo;
}

struct DispatchCase
{
	char const* szName;
	std::function<CollisionObjectSimple*()> fnMakeOther;
	Vec3 v3OtherAt;  // the other compound's place in the cylinder's compound's space
	size_t nContacts;
	// Two cylinders run the same test in both orders, with each contact on its shape A's surface.
	bool bSamePoint = true;
	// A line-list hit carries the segment index on the line list's side and, on the other, whether
	// the line list came first.
	int nLineIndex = -1;
};

class CylinderDispatch : public EngineTestFixtureT<::testing::TestWithParam<DispatchCase>>
{
};

// Each pair with a cylinder is found through the pair table in both orders, and the two orders give
// the same contacts mirrored: points in the second shape's space, normals turned round, attribute
// words exchanged.
TEST_P(CylinderDispatch, BothOrdersGiveMirroredContacts)
{
	DispatchCase const& c = GetParam();
	CollisionObjectCombo* pCylinders = ComboOf(NewCylinder(Vec3(0, 0, 0), Vec3(0, 0, 2), 0.5f));
	CollisionObjectCombo* pOthers = ComboOf(c.fnMakeOther());
	VL::Globals globals;
	MFrame otherInCylinder = Translation(c.v3OtherAt);
	MFrame cylinderInOther = otherInCylinder.GetInverse();

	std::vector<Collision> forward, backward;
	VL::TestMovementForCollision(globals, *pOthers, otherInCylinder, otherInCylinder, *pCylinders, Record, &forward);
	VL::TestMovementForCollision(globals, *pCylinders, cylinderInOther, cylinderInOther, *pOthers, Record, &backward);
	ASSERT_EQ(forward.size(), c.nContacts);
	ASSERT_EQ(backward.size(), c.nContacts);
	for (size_t i = 0; i < c.nContacts; ++i)
	{
		SCOPED_TRACE(i);
		EXPECT_EQ(forward[i].pCollisionObjectA, pOthers->GetChild(0));
		EXPECT_EQ(forward[i].pCollisionObjectB, pCylinders->GetChild(0));
		EXPECT_EQ(backward[i].pCollisionObjectA, pCylinders->GetChild(0));
		EXPECT_EQ(backward[i].pCollisionObjectB, pOthers->GetChild(0));
		if (c.bSamePoint)
			ExpectNear(backward[i].v3Position, cylinderInOther.Transform(forward[i].v3Position));
		ExpectNear(backward[i].v3Normal, -forward[i].v3Normal);
		EXPECT_NEAR(backward[i].fDistance, forward[i].fDistance, 1e-6f);
		if (c.nLineIndex < 0)
		{
			EXPECT_EQ(backward[i].nAttributeA, forward[i].nAttributeB);
			EXPECT_EQ(backward[i].nAttributeB, forward[i].nAttributeA);
		}
		else
		{
			EXPECT_EQ(forward[i].nAttributeA, c.nLineIndex);
			EXPECT_EQ(forward[i].nAttributeB, 1);
			EXPECT_EQ(backward[i].nAttributeA, 0);
			EXPECT_EQ(backward[i].nAttributeB, c.nLineIndex);
		}
	}
	pCylinders->Release();
	pOthers->Release();
}

INSTANTIATE_TEST_SUITE_P(Kinds, CylinderDispatch,
	::testing::Values(
		DispatchCase{"Sphere",
			[] {
				auto* p = new VL::CollisionObjectSphere();
				p->Set(Vec3(0, 0, 0), 0.5f);
				return p;
			},
			Vec3(0.9f, 0, 1), 1},
		DispatchCase{"Capsule",
			[] {
				auto* p = new VL::CollisionObjectCapsule();
				p->Set(Vec3(-2, 0, 0), Vec3(2, 0, 0), 0.2f);
				return p;
			},
			Vec3(0, 0.6f, 1), 2},
		DispatchCase{"Convex",
			[] {
				auto* p = new VL::CollisionObjectConvex();
				p->InitialiseBox(VL::AABB(Vec3(0, 0, 0), Vec3(1, 1, 1)));
				return p;
			},
			Vec3(0, 0, 2.95f), 3},
		DispatchCase{"Cylinder", [] { return NewCylinder(Vec3(-2, 0, 0), Vec3(2, 0, 0), 0.5f); }, Vec3(0, 0.9f, 1),
			1, false},
		DispatchCase{"LineList",
			[] {
				auto* p = new VL::CollisionObjectLineList();
				p->AddLine(Vec3(3, 0, 0), Vec3(3, 0, -4));
				p->AddLine(Vec3(0, 3, 0), Vec3(0, 3, -4));
				p->AddLine(Vec3(0, 0, 0), Vec3(0, 0, -4));
				return p;
			},
			Vec3(0.1f, 0, 3), 1, true, 2}),
	[](::testing::TestParamInfo<DispatchCase> const& info) { return std::string(info.param.szName); });

} // namespace
