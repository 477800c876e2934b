#include "engine/CollisionObjectCylinder.h"
#include "engine/DynamicObject.h"
#include "engine/Physics.h"
#include "engine/StaticObject.h"

#include "CylinderPairTestSupport.h"
#include "WorldTestSupport.h"
#include "support/EngineTestFixture.h"

#include <cmath>
#include <vector>

namespace
{

using VL::DynamicObject;
using VL::MFrame;
using VL::Vec3;

constexpr float k_fDt = 0.016f;

// Barrels and logs in a world with the ground at y = 0.
class CylinderWorld : public EngineTestFixture
{
protected:
	CylinderWorld()
	{
		pWorld = new VL::Physics();
		ApplyGameSettings(*pWorld);
		pWorld->SetGravity(Vec3(0.0f, -9.81f, 0.0f));
		pWorld->SetupSimulation();
		pGround = MakeGround(50.0f, 4);
		pWorld->AddStaticObject(pGround);
	}
	~CylinderWorld() override
	{
		pWorld->Finalise();
		delete pWorld;
		for (DynamicObject* pBody : bodies)
			pBody->Release();
		pGround->Release();
	}

	// A body whose shape is one cylinder of radius r and length L along its own z axis, centred.
	DynamicObject* AddCylinder(float r, float L, MFrame const& frame)
	{
		auto* pCombo = new VL::CollisionObjectCombo();
		VL::CollisionObjectCylinder* pCylinder = NewCylinder(Vec3(0, 0, -0.5f * L), Vec3(0, 0, 0.5f * L), r);
		pCombo->AddCollisionObject(pCylinder);
		pCylinder->Release();
		auto* pBody = new DynamicObject();
		pBody->SetCollisionObject(pCombo);
		pCombo->Release();
		pBody->SetCollisionObjectChanged(0);
		pBody->SetFrame(frame);
		pWorld->AddDynamicObject(pBody, true);
		bodies.push_back(pBody);
		return pBody;
	}

	bool Moving(DynamicObject const* pBody) const { return pBody->pMovingListEntry != nullptr; }

	// Steps until every body rests; false when that takes more than nMaxSteps.
	bool StepUntilAtRest(int nMaxSteps)
	{
		for (int i = 0; i < nMaxSteps; ++i)
		{
			bool bAnyMoving = false;
			for (DynamicObject const* pBody : bodies)
				bAnyMoving |= Moving(pBody);
			if (!bAnyMoving)
				return true;
			pWorld->Update(k_fDt);
		}
		return false;
	}

	static Vec3 Axis(DynamicObject const* pBody) { return pBody->frame.m33Rotation.Rotate(Vec3(0, 0, 1)); }

	VL::Physics* pWorld = nullptr;
	VL::StaticObject* pGround = nullptr;
	std::vector<DynamicObject*> bodies;
};

TEST_F(CylinderWorld, ABarrelDroppedOnItsSideRestsOnItsSide)
{
	// Axis along x, a little turned so that it does not land perfectly square.
	MFrame frame = RotationAbout(Vec3(0, 1, 0), 80.0f, Vec3(0, 1.0f, 0));
	DynamicObject* pBarrel = AddCylinder(0.3f, 1.0f, frame);
	ASSERT_TRUE(StepUntilAtRest(1500));
	EXPECT_LT(std::fabs(Axis(pBarrel).y), 0.02f) << "the axis stays horizontal";
	EXPECT_NEAR(pBarrel->frame.v3Translation.y, 0.3f, 0.03f);
}

TEST_F(CylinderWorld, ABarrelDroppedUprightRestsUpright)
{
	// Axis along y, standing on its end 0.5 above its resting height.
	MFrame frame = RotationAbout(Vec3(1, 0, 0), -90.0f, Vec3(0.3f, 1.0f, -0.2f));
	DynamicObject* pBarrel = AddCylinder(0.3f, 1.0f, frame);
	ASSERT_GT(Axis(pBarrel).y, 0.999f);
	ASSERT_TRUE(StepUntilAtRest(1500));
	EXPECT_GT(Axis(pBarrel).y, 0.995f);
	EXPECT_NEAR(pBarrel->frame.v3Translation.y, 0.5f, 0.03f);
}

TEST_F(CylinderWorld, ALogAcrossAnotherComesToRest)
{
	// A log lying along x, and a second one dropped across it along z.
	DynamicObject* pLower = AddCylinder(0.3f, 3.0f, RotationAbout(Vec3(0, 1, 0), 90.0f, Vec3(0, 0.3f, 0)));
	DynamicObject* pUpper = AddCylinder(0.2f, 2.0f, MFrame(VL::Mat33(), Vec3(0, 1.0f, 0)));
	ASSERT_TRUE(StepUntilAtRest(2000));
	// The upper log lies on the lower one: its centre about rA + rB above the lower's axis.
	EXPECT_NEAR(pUpper->frame.v3Translation.y - pLower->frame.v3Translation.y, 0.5f, 0.05f);
	EXPECT_LT(std::fabs(Axis(pUpper).y), 0.05f);
	// Carrying the upper log, the lower one's two rim contacts let it sink a little deeper.
	EXPECT_NEAR(pLower->frame.v3Translation.y, 0.3f, 0.04f);
	EXPECT_LT(std::fabs(Axis(pLower).y), 0.02f);
}

} // namespace
