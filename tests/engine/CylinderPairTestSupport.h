#pragma once

#include "engine/Collision.h"
#include "engine/CollisionObjectCylinder.h"
#include "engine/CollisionShared.h"
#include "engine/common/Matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Drives a pair test directly and keeps what it reports.
class PairRecorder
{
public:
	PairRecorder(VL::CollisionObject* pA, VL::CollisionObject* pB, bool bMoving)
	{
		data.pfnNewCollision = &PairRecorder::Record;
		data.pUserData = this;
		data.bMoving = bMoving;
		data.pCollisionObjectA = pA;
		data.pCollisionObjectB = pB;
	}

	VL::CollisionCallData data;
	std::vector<VL::Collision> contacts;
	int nAcceptCount = 1 << 30;  // reports after this many are answered false

private:
	static bool Record(VL::Collision& contact, void* pUser)
	{
		auto* pThis = static_cast<PairRecorder*>(pUser);
		pThis->contacts.push_back(contact);
		return (int)pThis->contacts.size() < pThis->nAcceptCount;
	}
};

inline VL::MFrame Translation(VL::Vec3 const& v3)
{
	VL::MFrame frame;
	frame.v3Translation = v3;
	return frame;
}

// A rotation by fDegrees about the unit v3Axis, then a translation.
inline VL::MFrame RotationAbout(VL::Vec3 const& v3Axis, float fDegrees, VL::Vec3 const& v3Translation)
{
	float c = std::cos(fDegrees * 0.017453292f), s = std::sin(fDegrees * 0.017453292f);
	VL::Vec3 a = v3Axis.GetNormalised();
	float t = 1.0f - c;
	VL::MFrame frame;
	// Rows for row vectors: p x rotation.
	frame.m33Rotation = VL::Mat33(VL::Vec3(t * a.x * a.x + c, t * a.x * a.y + s * a.z, t * a.x * a.z - s * a.y),
		VL::Vec3(t * a.x * a.y - s * a.z, t * a.y * a.y + c, t * a.y * a.z + s * a.x),
		VL::Vec3(t * a.x * a.z + s * a.y, t * a.y * a.z - s * a.x, t * a.z * a.z + c));
	frame.v3Translation = v3Translation;
	return frame;
}

inline VL::CollisionObjectCylinder* NewCylinder(VL::Vec3 const& v3A, VL::Vec3 const& v3B, float fRadius)
{
	auto* p = new VL::CollisionObjectCylinder();
	EXPECT_TRUE(p->Set(v3A, v3B, fRadius));
	return p;
}

inline void ExpectNear(VL::Vec3 const& a, VL::Vec3 const& b, float fTolerance = 1e-4f)
{
	EXPECT_NEAR(a.x, b.x, fTolerance);
	EXPECT_NEAR(a.y, b.y, fTolerance);
	EXPECT_NEAR(a.z, b.z, fTolerance);
}

// Every record a volume test hands on has these.
inline void ExpectVolumeContact(VL::Collision const& c)
{
	EXPECT_EQ(c.nFlags, VL::k_nCollisionKindContact);
	EXPECT_EQ(c.fFriction, 1.0f);
	EXPECT_NEAR(c.v3Normal.Length(), 1.0f, 1e-4f);
	EXPECT_TRUE(c.fFraction == 0.0f || c.fDistance == 0.0f) << "a contact is either resting or swept";
}
