/*
 * Finds the contacts between two bodies over one step and passes each to the caller's callback. A
 * pair is first sorted by the types of its two shapes. Compounds are then split into children, and
 * a table indexed by child type picks the test to run. A CollisionCallData on the stack carries
 * the callback, the two shapes and the swap state into that test, which reports back through the
 * hand-over functions here. Mesh pairs also share the world's polygon cache, which is filled, read
 * by the children and cleared within one call.
 */
#include "engine/CollisionShared.h"

#include "engine/CapsuleAgainstCachedPolyData.h"
#include "engine/Collision.h"
#include "engine/CollisionObjectCachedPolyData.h"
#include "engine/CollisionObjectCombo.h"
#include "engine/ConvexAgainstCachedPolyData.h"
#include "engine/ConvexPairTests.h"
#include "engine/CylinderVsCachedPolyData.h"
#include "engine/CylinderVsCapsule.h"
#include "engine/CylinderVsConvex.h"
#include "engine/CylinderVsCylinder.h"
#include "engine/CylinderVsSphere.h"
#include "engine/Physics.h"
#include "engine/SimplePairTests.h"
#include "engine/SphereAgainstCachedPolyData.h"

#include <cmath>

namespace VL
{

// Has to be set before a pair is tested, because CollisionShared_IsMoving scales its distance
// threshold by it: at 1.0 the threshold is 0.02 units, at 0.5 it is 0.01.
float g_fSolverScale = 1.0f;
NarrowPhaseDrops g_narrowPhaseDrops;

// Tests between two simple shapes, run when two compounds meet. A swapped entry's function takes
// the shapes in the other order; the flags are fixed by the table's layout. Entries without a test
// (two line lists) are skipped, and so are shapes whose tests do not exist yet.
PairTableEntry const s_pJumpTable[25] = {
	{TestConvexObjectMovementAgainstConvexObject, false}, {TestLineListAgainstConvexObject, true},
	{TestCapsuleAgainstConvexObject, true}, {TestSphereAgainstConvexObject, true}, {TestCylinderAgainstConvexObject, true},   // convex
	{TestLineListAgainstConvexObject, false}, {nullptr, false}, {TestCapsuleAgainstLineList, true}, {TestSphereAgainstLineList, true},
	{TestCylinderAgainstLineList, true},   // line list
	{TestCapsuleAgainstConvexObject, false}, {TestCapsuleAgainstLineList, false}, {TestCapsuleAgainstCapsule, false},
	{TestSphereAgainstCapsule, true}, {TestCapsuleAgainstCylinder, false},   // capsule
	{TestSphereAgainstConvexObject, false}, {TestSphereAgainstLineList, false}, {TestSphereAgainstCapsule, false},
	{TestSphereAgainstSphere, false}, {TestSphereAgainstCylinder, false},   // sphere
	{TestCylinderAgainstConvexObject, false}, {TestCylinderAgainstLineList, false}, {TestCapsuleAgainstCylinder, true},
	{TestSphereAgainstCylinder, true}, {TestCylinderAgainstCylinder, false},   // cylinder
};

// Indexed by the simple type alone, in the same order as the rows above. No swap flag is needed,
// since the cache is the test's shape B in every call.
PairTestFunction const s_pCashedPolyDataJumpTable[5] = {
	TestConvexObjectAgainstCachedPolyData,
	TestLineListAgainstCachedPolyData,
	TestCapsuleAgainstCachedPolyData,
	TestSphereAgainstCachedPolyData,
	TestCylinderAgainstCachedPolyData,
};

namespace
{

// A box placed by a frame, as an axis-aligned box of the target space.
AABB TransformBox(AABB const& box, MFrame const& frame)
{
	Mat33 const& m = frame.m33Rotation;
	Vec3 const& h = box.v3HalfExtent;
	Vec3 v3HalfExtent;
	// Row i of the rotation is the box's axis i in the target space, so the absolute values add up
	// the farthest reach of any corner along j. Half extents (2, 1, 0.5) turned 90 degrees about z
	// become (1, 2, 0.5).
	for (int32_t j = 0; j < 3; ++j)
		v3HalfExtent[j] = std::fabs(m[0][j]) * h.x + std::fabs(m[1][j]) * h.y + std::fabs(m[2][j]) * h.z;
	return AABB(frame.Transform(box.v3Centre), v3HalfExtent);
}

// Names the contact's shapes and undoes a swap in place, so it must run exactly once per contact:
// a second pass would turn a swapped one again.
void HandOver(Collision& contact, CollisionCallData* pCallData)
{
	if (!pCallData->bSwapped)
	{
		contact.pCollisionObjectA = pCallData->pCollisionObjectA;
		contact.pCollisionObjectB = pCallData->pCollisionObjectB;
		return;
	}
	contact.pCollisionObjectA = pCallData->pCollisionObjectB;
	contact.pCollisionObjectB = pCallData->pCollisionObjectA;
	// A swapped test reports in the space of the pair's first shape; the frame takes the point
	// into the second shape's space, where unswapped tests report.
	contact.v3Position = pCallData->frame.Transform(contact.v3Position);
	// A direction is rotated but not translated, and it changes sign because the two shapes trade
	// roles.
	contact.v3Normal = -pCallData->frame.Rotate(contact.v3Normal);
	int32_t nAttribute = contact.nAttributeA;
	contact.nAttributeA = contact.nAttributeB;
	contact.nAttributeB = nAttribute;
}

// Every child is tested with its compound's own frames, so the children's geometry has to be in
// the compound's space.
void TestComboAgainstCombo(CollisionObjectCombo& a, MFrame const& frame0, MFrame const& frame1,
	CollisionObjectCombo& b, NewCollisionCallBack pfnNewCollision, void* pUserData)
{
	CollisionCallData callData;
	callData.pfnNewCollision = pfnNewCollision;
	callData.pUserData = pUserData;
	callData.bMoving = CollisionShared_IsMoving(frame0, frame1);
	MFrame inverse0;
	MFrame inverse1;
	bool bInverted = false;
	for (int32_t i = 0; i < a.GetNumChildren(); ++i)
	{
		CollisionObjectSimple* pChildA = a.GetChild(i);
		for (int32_t j = 0; j < b.GetNumChildren(); ++j)
		{
			CollisionObjectSimple* pChildB = b.GetChild(j);
			int32_t nTypeA = pChildA->GetType();
			int32_t nTypeB = pChildB->GetType();
			if (nTypeA < 0 || nTypeA >= CollisionObject::k_nNumSimpleTypes || nTypeB < 0 ||
				nTypeB >= CollisionObject::k_nNumSimpleTypes)
				continue;
			// A capsule (2) against a sphere (3) reads entry 5 * 2 + 3 = 13, the
			// sphere-against-capsule test with its swap flag set.
			PairTableEntry const& entry = s_pJumpTable[5 * nTypeA + nTypeB];
			if (entry.pfnTest == nullptr)
				continue;
			if (!entry.bSwapped)
			{
				callData.pCollisionObjectA = pChildA;
				callData.pCollisionObjectB = pChildB;
				entry.pfnTest(frame0, frame1, &callData);
				continue;
			}
			// The inverses are worked out at the first swapped pair and kept for the later ones,
			// as the frames are the same for all children.
			if (!bInverted)
			{
				inverse0 = frame0.GetInverse();
				inverse1 = frame1.GetInverse();
				bInverted = true;
			}
			callData.pCollisionObjectA = pChildB;
			callData.pCollisionObjectB = pChildA;
			callData.bSwapped = true;
			callData.frame = frame0;
			entry.pfnTest(inverse0, inverse1, &callData);
			callData.pCollisionObjectA = pChildA;
			callData.pCollisionObjectB = pChildB;
			// The call data is reused for the next pair; a flag left set would make HandOver turn
			// an unswapped contact round.
			callData.bSwapped = false;
		}
	}
}

} // namespace

// Either limit is enough. At scale 1 a shift of 0.03 counts, as 0.0009 exceeds 0.0004.
bool CollisionShared_IsMoving(MFrame const& frame0, MFrame const& frame1)
{
	if ((frame0.v3Translation - frame1.v3Translation).LengthSqrd() > g_fSolverScale * g_fSolverScale * 0.0004f)
		return true;
	for (int32_t i = 0; i < 3; ++i)
	{
		// The dot product of two unit rows is the cosine of the angle between them, so 0.95 lets
		// an axis turn by about 18 degrees.
		if (frame0.m33Rotation[i].Dot(frame1.m33Rotation[i]) < 0.95f)
			return true;
	}
	return false;
}

bool CollisionShared_NewCollision(Collision& contact, CollisionCallData* pCallData)
{
	HandOver(contact, pCallData);
	return pCallData->pfnNewCollision(contact, pCallData->pUserData);
}

bool CollisionShared_NewCollisionWithComplex(Collision& contact, CollisionCallData* pCallData)
{
	HandOver(contact, pCallData);
	// Both sides are checked because HandOver may already have moved the cache to side A.
	for (CollisionObject** ppShape : {&contact.pCollisionObjectA, &contact.pCollisionObjectB})
	{
		if (*ppShape != nullptr && (*ppShape)->GetType() == CollisionObject::eTypeCachedPolyData)
		{
			// Relies on pSourceMesh having been set before the child tests ran. The cache is
			// refilled for other pairs, so a contact has to name the mesh itself.
			CollisionObjectComplex const* pMesh = static_cast<CollisionObjectCachedPolyData*>(*ppShape)->pSourceMesh;
			*ppShape = const_cast<CollisionObjectComplex*>(pMesh);
		}
	}
	return pCallData->pfnNewCollision(contact, pCallData->pUserData);
}

bool CollisionShared_NewContact(CollisionCallData* pCallData, Vec3 const& v3Point, Vec3 const& v3Normal, float fDepth,
	float fFraction)
{
	Collision contact;
	contact.v3Position = v3Point;
	contact.v3Normal = v3Normal;
	contact.nFlags = k_nCollisionKindContact;
	contact.fFraction = fFraction;
	contact.fDistance = fDepth;
	contact.fFriction = 1.0f;
	return CollisionShared_NewCollision(contact, pCallData);
}

bool CollisionShared_NewContactWithComplex(CollisionCallData* pCallData, Vec3 const& v3Point, Vec3 const& v3Normal,
	float fDepth, float fFraction, uint32_t nAttribute)
{
	Collision contact;
	contact.v3Position = v3Point;
	contact.v3Normal = v3Normal;
	contact.nFlags = k_nCollisionKindContact;
	contact.fFraction = fFraction;
	contact.fDistance = fDepth;
	// The cache is the test's shape B; for a swapped pair HandOver moves the attribute to side A.
	contact.nAttributeB = (int32_t)nAttribute;
	contact.fFriction = 1.0f;
	return CollisionShared_NewCollisionWithComplex(contact, pCallData);
}

void TestMovementForCollision(Globals& globals, CollisionObject& a, MFrame const& frame0, MFrame const& frame1,
	CollisionObject& b, NewCollisionCallBack pfnNewCollision, void* pUserData)
{
	bool bComboA = a.GetType() == CollisionObject::eTypeCombo;
	bool bComboB = b.GetType() == CollisionObject::eTypeCombo;
	if (!bComboA)
	{
		// With the mesh first, the inverted frames place the compound in the mesh's space, which
		// the overload below expects.
		if (bComboB && a.GetType() == CollisionObject::eTypeAABBMesh)
			TestMovementForCollision(globals, static_cast<CollisionObjectCombo&>(b), frame0.GetInverse(),
				frame1.GetInverse(), static_cast<CollisionObjectComplex&>(a), pfnNewCollision, pUserData, true);
		return;
	}
	if (b.GetType() == CollisionObject::eTypeAABBMesh)
		TestMovementForCollision(globals, static_cast<CollisionObjectCombo&>(a), frame0, frame1,
			static_cast<CollisionObjectComplex&>(b), pfnNewCollision, pUserData, false);
	else if (bComboB)
		TestComboAgainstCombo(static_cast<CollisionObjectCombo&>(a), frame0, frame1,
			static_cast<CollisionObjectCombo&>(b), pfnNewCollision, pUserData);
}

void TestMovementForCollision(Globals& globals, CollisionObjectCombo& combo, MFrame const& frame0,
	MFrame const& frame1, CollisionObjectComplex& complex, NewCollisionCallBack pfnNewCollision, void* pUserData,
	bool bSwapped)
{
	if (globals.pPhysics == nullptr || globals.pPhysics->pPolygonCache == nullptr)
		return;
	CollisionObjectCachedPolyData& cache = *globals.pPhysics->pPolygonCache;

	bool bMoving = CollisionShared_IsMoving(frame0, frame1);
	AABB box = TransformBox(combo.GetAABB(), frame0);
	if (bMoving)
	{
		AABB box1 = TransformBox(combo.GetAABB(), frame1);
		// Covers both ends of the step with one query: a box spanning -1 to 1 in x that moves by 5
		// asks for -1 to 6.
		box = AABB::FromMinMax(Min(box.GetMin(), box1.GetMin()), Max(box.GetMax(), box1.GetMax()));
	}
	// The compound keys the mesh's items kept for its next query: it is the same body's, step after step.
	complex.CachedLocalPolygons(cache, box, &combo);
	if (cache.GetUsedBytes() == 0)
		return;

	CollisionCallData callData;
	callData.pfnNewCollision = pfnNewCollision;
	callData.pUserData = pUserData;
	callData.bMoving = bMoving;
	callData.bSwapped = bSwapped;
	callData.pCollisionObjectB = &cache;
	cache.pSourceMesh = &complex;
	// The caller had already inverted frame0, so inverting it again gives the pair's own start
	// frame, which HandOver needs.
	if (bSwapped)
		callData.frame = frame0.GetInverse();
	for (int32_t i = 0; i < combo.GetNumChildren(); ++i)
	{
		CollisionObjectSimple* pChild = combo.GetChild(i);
		int32_t nType = pChild->GetType();
		if (nType < 0 || nType >= CollisionObject::k_nNumSimpleTypes || s_pCashedPolyDataJumpTable[nType] == nullptr)
			continue;
		callData.pCollisionObjectA = pChild;
		s_pCashedPolyDataJumpTable[nType](frame0, frame1, &callData);
	}
	// Done only after the last child, since all of them read the same gathered polygons.
	cache.Clear();
}

} // namespace VL
