#pragma once

#include <cstdint>

#include "engine/RefCount.h"
#include "engine/Array.h"
#include "engine/common/Vec3.h"
#include "engine/common/Matrix.h"
#include "engine/common/AABB.h"
#include "engine/SpaceDivision.h"
#include "engine/DynamicObjectPair.h"
#include "engine/LineIntersection.h"

namespace VL
{

class CollisionObject;
class CollisionObjectComplex;
class CollisionGroup;
struct Collision;
struct Globals;
struct MovingListEntry;
struct PhysicsJoint;

// A node of a body's list of the joints in which it is the second body.
struct PhysicsJointRef
{
	PhysicsJoint* pJoint = nullptr;
	PhysicsJointRef* pNext = nullptr;
};

// Next identifier handed to a body by Initialise; starts at 1.
extern int s_nDynamicObjectID;
// Factor on the angular part of impulses; 1.0 except while a solver sweep changes it.
extern float g_fAngularFudge;

// The engine's rigid body. Static level geometry is a body made immovable by Initialise; a world's
// anchor is one made by InitialiseAsWorldObject; hosts derive their own bodies and override Update.
class DynamicObject : public RefCount, public SpaceDivisionObject
{
public:
	// Flags of nFlags
	static constexpr std::uint32_t k_nMoving = 0x1;
	static constexpr std::uint32_t k_nAtRest = 0x2;
	static constexpr std::uint32_t k_nNoFrictionRows = 0x4;
	static constexpr std::uint32_t k_nNoRotation = 0x8;
	static constexpr std::uint32_t k_nSlowContacts = 0x10;
	static constexpr std::uint32_t k_nNoCollision = 0x20;
	static constexpr std::uint32_t k_nReportOnly = 0x40;
	static constexpr std::uint32_t k_nNoUpdate = 0x80;
	static constexpr std::uint32_t k_nStatic = 0x100;
	static constexpr std::uint32_t k_nFrozen = 0x400;
	static constexpr std::uint32_t k_nInfiniteMass = 0x1000;
	static constexpr std::uint32_t k_nResting = 0x2000;
	static constexpr std::uint32_t k_nPropagationMarkA = 0x4000;
	static constexpr std::uint32_t k_nPropagationMarkB = 0x8000;
	static constexpr std::uint32_t k_nKinematic = 0x10000;
	static constexpr std::uint32_t k_nWorldObject = 0x20000;
	static constexpr std::uint32_t k_nInStepList = 0x40000;
	static constexpr std::uint32_t k_nPropagationOnly = 0x100000;
	static constexpr std::uint32_t k_nNoDamping = 0x200000;
	// Moving, not static, not of infinite mass: the body can be grouped and takes impulses.
	static constexpr std::uint32_t k_nGroupableMask = 0x1101;
	static constexpr int k_nSpaceDivisionNodeMemorySize = 144;

	DynamicObject();
	~DynamicObject() override;

	bool IsGroupable() const { return (nFlags & k_nGroupableMask) == k_nMoving; }

	// Makes a static body around a mesh shape.
	void Initialise(CollisionObjectComplex* pMesh);
	// Makes an anchor body without a shape.
	void InitialiseAsWorldObject();
	void Clear();
	void Finalise();

	// Re-derives mass properties and the line-intersection slots from the shape.
	void SetCollisionObjectChanged(int nUnused);
	// Gives the body its shape, taking a reference (and letting go of the old one).
	void SetCollisionObject(CollisionObject* pShape);
	void SetMass(float fNewMass);
	void SetInertia(Mat33 const& m33NewInertia);
	void UpdateWorldSpaceInertialTensor();

	virtual void Update(float fDt);
	virtual void UpdateGraphics(float, float);
	virtual void ApplyVelocityToNextFrame(float fDt);
	void ApplyNextFrame();

	void SetFrame(MFrame const& frameNew);
	void SetVelocitiesToMoveToFrame(MFrame const& frameTarget, float fDt);
	void ApplyImpulse(Vec3 const& v3Impulse, Vec3 const& v3Point);
	void CalculateWorldAABB();

	void ClearCollisions();
	void ClearLineIntersections();
	int GetNumLineIntersections() const { return lineIntersectionList.GetCount(); }
	LineIntersection const& GetLineIntersection(int n) const { return lineIntersectionList[n]; }
	// Tests the line (world space, unit direction) against this body's shape; true on a hit nearer
	// than the one result holds, which it then replaces (point and normal in world space). pv3End,
	// where given, is the segment's far end as the caller was given it, which a mesh checks its
	// columns with.
	bool TestLineForCollision(Vec3 const& v3Start, Vec3 const& v3Direction, float fLength, Collision& result,
		Vec3 const* pv3End = nullptr) const;
	// Offers a hit of line nLine of the body's line list to its slot: taken when the slot is empty or
	// the hit is strictly nearer. nLine must be a valid slot index.
	void AddLineCollision(int nLine, DynamicObject* pOther, CollisionObject* pShape, std::uint32_t nAttribute,
		float fDistance, Vec3 const& v3Point, Vec3 const& v3Normal);

	void RemoveJoint(PhysicsJoint& joint);
	DynamicObjectPair* GetPair(DynamicObject* pOther, bool bCreate);
	DynamicObjectPair* CreatePair(DynamicObject* pOther);
	void RemoveAllPairCollisions();
	// Marks every pair of the body stale, so the group rebuild does not carry its contacts over.
	void MarkPairsStale();

	Vec3 const& GetCollisionGridWorldPos() const override;
	AABB const& GetCollisionGridWorldAABB() const override;
	AABB const& GetCollisionGridGetLocalAABB() const override;
	void* GetSpaceDivisionNodeMemory() override;
	int GetSpaceDivisionNodeMemorySize() override;

	std::uint8_t bInWorld = 0;
	float fMass = 0.0f;
	float fInverseMass = 0.0f;
	float fFriction = 1.0f;
	float fRestitution = -1.0f;    // -1: none of its own
	float fRestTime = 0.0f;
	float fRestScale = 1.0f;
	float fGravityMultiplier = 1.0f;
	float fImpulseSum = 0.0f;
	float fScale = 0.0f;           // length of the shape's box half extent; 1e6 for mesh and anchor bodies
	float fActivity = 0.0f;
	int nSupportCount = 0;
	std::uint32_t nFlags = 0;
	int nSolverIndex = 0;
	int nID = 0;
	MovingListEntry* pMovingListEntry = nullptr;
	CollisionGroup* pCollisionGroup = nullptr;
	int nCollisionGroupID = -1;
	std::uint32_t nCollisionGroupMask = 0;
	std::uint32_t nCollisionIgnoreMask = 0;
	CollisionObject* pCollisionObject = nullptr;
	DynamicObject* pNextInList = nullptr;
	DynamicObjectPairLink* pPairList = nullptr;
	int nNumPairs = 0;
	int nPairTestID = 0;
	int nTestedStep = -1;
	Globals* pGlobals = nullptr;
	Array<LineIntersection, true> lineIntersectionList;
	PhysicsJoint* pJointList = nullptr;
	PhysicsJoint* pJointListTail = nullptr;
	PhysicsJointRef* pJointRefList = nullptr;
	PhysicsJointRef* pJointRefListTail = nullptr;
	Mat33 m33Inertia;
	Mat33 m33InverseInertia;
	Mat33 m33WorldInertia;
	Mat33 m33WorldInverseInertia;
	MFrame frame;
	MFrame frameNext;
	MFrame framePlacement;
	MFrame framePrevious;
	MFrame frameGraphics;
	Vec3 v3CentreOfMass;
	Vec3 v3Velocity;
	Vec3 v3AngularVelocity;
	Vec3 v3WorldCentreOfMassNext;
	Vec3 v3WorldCentreOfMass;
	Vec3 v3PreviousVelocity;
	Vec3 v3PreviousAngularVelocity;
	Vec3 v3SmoothedVelocity;
	Vec3 v3SmoothedAngularVelocity;
	AABB worldAABB;
	void* pSpaceDivisionNodeMemory = nullptr;

private:
	void ResizeLineIntersections(int nCount);
	void InitialiseCommon();
};

}
