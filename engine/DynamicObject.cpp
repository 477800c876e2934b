/*
 * Keeps the state of a rigid body and carries it through a step. Update turns gravity into
 * velocity and builds frameNext from it, impulses may change the velocities, and ApplyNextFrame
 * makes frameNext the current frame. The world inertia tensors and the world centre of mass are
 * derived from the frame and the local mass data, so they are refreshed whenever either changes.
 * Vectors are rows here: the rows of a rotation are the body's axes in world space. The body also
 * owns the joints in which it is body A, and holds references to those in which it is body B.
 */
#include "engine/DynamicObject.h"

#include <cmath>

#include "engine/Allocation.h"
#include "engine/CollisionGroupMgr.h"
#include "engine/CollisionObject.h"
#include "engine/CollisionObjectCombo.h"
#include "engine/CollisionObjectLineList.h"
#include "engine/Physics.h"
#include "engine/PhysicsJoint.h"

namespace VL
{

int s_nDynamicObjectID = 1;
float g_fAngularFudge = 1.0f;

namespace
{

// The two mass limits are reciprocals, so a mass clamped to them has an inverse in the same range.
constexpr float k_fMinMass = 1e-9f;
constexpr float k_fMaxMass = 1e9f;
constexpr float k_fMaxAngularSpeed = 50.0f;
constexpr float k_fMaxSpeed = 100000.0f;
constexpr float k_fImmovableScale = 1e6f;
constexpr float k_fComboDensity = 10.0f;

bool IsFinite(Mat33 const& m)
{
	for (int i = 0; i < 3; ++i)
		if (!std::isfinite(m[i].x) || !std::isfinite(m[i].y) || !std::isfinite(m[i].z))
			return false;
	return true;
}

// The inverse of an inertia tensor. A singular (or non-finite) tensor gives a zero inverse: the
// body then takes no angular response instead of spreading inf or NaN through the solver.
Mat33 InverseInertia(Mat33 const& m33)
{
	Mat33 m33Inverse;
	Mat33::Inverse(m33, m33Inverse);
	if (!IsFinite(m33Inverse))
		m33Inverse.SetZero();
	return m33Inverse;
}

// Places a box held by a frame: its centre moves with the frame, its half extent becomes the
// extent of the rotated box along the world axes.
AABB PlaceBox(AABB const& box, MFrame const& frame)
{
	Mat33 const& r = frame.m33Rotation;
	Vec3 const& e = box.v3HalfExtent;
	AABB placed;
	placed.v3Centre = frame.Transform(box.v3Centre);
	// Row j of r is box axis j in the world, so each world extent sums that component over the
	// three axes. A half extent of (2, 1, 1) turned 90 degrees about z becomes (1, 2, 1).
	for (int i = 0; i < 3; ++i)
		placed.v3HalfExtent[i] = std::fabs(r[0][i]) * e.x + std::fabs(r[1][i]) * e.y + std::fabs(r[2][i]) * e.z;
	return placed;
}

// The rotation between two orientations, as an angular velocity that turns from to to in dt.
Vec3 AngularVelocityBetween(Mat33 const& m33From, Mat33 const& m33To, float fDt)
{
	Mat33 m33Delta;
	// Undoing the first rotation and applying the second leaves the turn in world axes, matching
	// the right-hand multiplication in ApplyVelocityToNextFrame. A turn of 0.1 radians in 0.02
	// seconds gives a speed of 5.
	Mat33::Mul(m33From.GetTranspose(), m33To, m33Delta);
	Vec3 v3Axis;
	float fAngle = 0.0f;
	m33Delta.GetRotationAxisAndMagnitude(v3Axis, fAngle);
	return v3Axis * (fAngle / fDt);
}

// Mesh and anchor bodies: unit tensors, the largest mass, and the infinite-mass flag, which makes
// the stored contacts of their pairs stale.
void GiveInfiniteMass(DynamicObject& body)
{
	// The inverse tensor is identity rather than zero, so it is the flag, read through
	// IsGroupable, that keeps ApplyImpulse from turning such a body.
	body.m33Inertia.SetIdentity();
	body.m33InverseInertia.SetIdentity();
	body.fMass = k_fMaxMass;
	body.fInverseMass = k_fMinMass;
	if (!(body.nFlags & DynamicObject::k_nInfiniteMass))
	{
		body.nFlags |= DynamicObject::k_nInfiniteMass;
		body.MarkPairsStale();
	}
}

}

// Being noexcept, a null result makes the new expression yield null without running the
// constructor, so callers must check for it.
void* PhysicsJoint::operator new(std::size_t nSize) noexcept
{
	return Allocate(nSize);
}

void PhysicsJoint::operator delete(void* p) noexcept
{
	if (p)
		Free(p);
}

void LineIntersection::Clear()
{
	fDistance = -1.0f;
	if (pDynamicObject)
		pDynamicObject->Release();
	pDynamicObject = nullptr;
	if (pCollisionObject)
		pCollisionObject->Release();
	pCollisionObject = nullptr;
}

DynamicObject::DynamicObject()
{
	frame.SetIdentity();
	frameNext.SetIdentity();
	framePlacement.SetIdentity();
	framePrevious.SetIdentity();
	frameGraphics.SetIdentity();
}

DynamicObject::~DynamicObject()
{
	Finalise();
	while (pJointRefList)
	{
		PhysicsJointRef* pNext = pJointRefList->pNext;
		Delete(pJointRefList);
		pJointRefList = pNext;
	}
	pJointRefListTail = nullptr;
	lineIntersectionList.Destroy();
}

void DynamicObject::MarkPairsStale()
{
	for (DynamicObjectPairLink* pLink = pPairList; pLink; pLink = pLink->pNext)
		pLink->pPair->nFlags |= DynamicObjectPair::k_nStale;
}

// Flags are added to, not replaced, so those set beforehand survive. The scale of 1 is
// provisional: both callers overwrite it.
void DynamicObject::InitialiseCommon()
{
	nID = s_nDynamicObjectID++;
	nFlags |= k_nResting;
	nCollisionGroupID = -1;
	nCollisionGroupMask = 0;
	nCollisionIgnoreMask = 0;
	fFriction = 1.0f;
	fRestitution = -1.0f;
	fGravityMultiplier = 1.0f;
	pMovingListEntry = nullptr;
	nPairTestID = 0;
	nTestedStep = -1;
	fScale = 1.0f;
	fActivity = 0.0f;
}

void DynamicObject::Initialise(CollisionObjectComplex* pMesh)
{
	InitialiseCommon();
	SetCollisionObject(pMesh);
	SetCollisionObjectChanged(0);
	// Comes after the shape's own mass data so that it has the last word, and before Clear, which
	// builds the world tensors from the inertia set here.
	GiveInfiniteMass(*this);
	// Runs only on the change to static. Finalise zeroes the flags, so a body initialised again
	// after it passes through here once more.
	if (!(nFlags & k_nStatic))
	{
		nFlags |= k_nStatic;
		v3Velocity.SetZero();
		v3AngularVelocity.SetZero();
		if (bInWorld && pGlobals && pGlobals->pPhysics)
			pGlobals->pPhysics->SetDynamicObjectAtRest(this);
		MarkPairsStale();
	}
	fScale = k_fImmovableScale;
	fActivity = 0.0f;
	// Puts the body at the origin, so a placement has to be given with SetFrame afterwards.
	Clear();
}

void DynamicObject::InitialiseAsWorldObject()
{
	InitialiseCommon();
	GiveInfiniteMass(*this);
	if (!(nFlags & k_nStatic))
	{
		nFlags |= k_nStatic | k_nResting;
		v3Velocity.SetZero();
		v3AngularVelocity.SetZero();
		if (bInWorld)
		{
			if (pGlobals && pGlobals->pPhysics)
				pGlobals->pPhysics->SetDynamicObjectAtRest(this);
			MarkPairsStale();
		}
	}
	nFlags |= k_nNoCollision | k_nWorldObject;
	fScale = k_fImmovableScale;
	fActivity = 0.0f;
	Clear();
}

// Resets pose and motion only; mass, shape, flags, joints and pairs stay.
void DynamicObject::Clear()
{
	frame.SetIdentity();
	frameNext.SetIdentity();
	framePlacement.SetIdentity();
	framePrevious.SetIdentity();
	frameGraphics.SetIdentity();
	v3WorldCentreOfMass.SetZero();
	v3WorldCentreOfMassNext.SetZero();
	v3Velocity.SetZero();
	v3AngularVelocity.SetZero();
	v3SmoothedVelocity.SetZero();
	v3SmoothedAngularVelocity.SetZero();
	UpdateWorldSpaceInertialTensor();
}

void DynamicObject::Finalise()
{
	fMass = 0.0f;
	fInverseMass = 0.0f;
	m33Inertia.SetIdentity();
	m33InverseInertia.SetIdentity();
	fFriction = 1.0f;
	fRestitution = -1.0f;
	fRestTime = 0.0f;
	fRestScale = 1.0f;
	nSupportCount = 0;
	nFlags = 0;
	nSolverIndex = 0;
	v3CentreOfMass.SetZero();
	v3WorldCentreOfMass.SetZero();
	v3WorldCentreOfMassNext.SetZero();
	v3Velocity.SetZero();
	v3AngularVelocity.SetZero();
	v3PreviousVelocity.SetZero();
	v3PreviousAngularVelocity.SetZero();
	worldAABB = AABB();
	frame.SetIdentity();
	frameNext.SetIdentity();

	pMovingListEntry = nullptr;
	pCollisionGroup = nullptr;
	nCollisionGroupID = -1;
	nCollisionGroupMask = 0;
	nCollisionIgnoreMask = 0;
	if (pCollisionObject)
		pCollisionObject->Release();
	pCollisionObject = nullptr;
	pNextInList = nullptr;
	// Emptied before the joints go, so MarkPairsStale, which RemoveJoint calls on this body, finds
	// nothing to walk.
	pPairList = nullptr;
	nNumPairs = 0;
	nPairTestID = 0;
	nTestedStep = -1;

	for (LineIntersection& slot : lineIntersectionList)
		slot.Clear();
	lineIntersectionList.Destroy();

	// RemoveJoint takes the head off the list and deletes it. If the head is still there, the
	// joint does not name this body as its body A, and the loop has to stop or it would repeat for
	// ever.
	while (pJointList)
	{
		PhysicsJoint* pJoint = pJointList;
		RemoveJoint(*pJoint);
		if (pJointList == pJoint)
			break;
	}
	while (pJointRefList)
	{
		PhysicsJointRef* pRef = pJointRefList;
		PhysicsJoint* pJoint = pRef->pJoint;
		// Joints referenced here belong to their body A, so that body must remove them; doing so
		// also deletes the matching node in this list.
		if (pJoint && pJoint->pDynamicObjectA && pJoint->pDynamicObjectA != this)
			pJoint->pDynamicObjectA->RemoveJoint(*pJoint);
		// A reference its owner did not know of is dropped here, so the loop always ends.
		if (pJointRefList == pRef)
		{
			pJointRefList = pRef->pNext;
			Delete(pRef);
		}
	}
	pJointList = nullptr;
	pJointListTail = nullptr;
	pJointRefList = nullptr;
	pJointRefListTail = nullptr;
	// The shape is already gone, so the line count is zero and the slot list ends up empty.
	ClearCollisions();
}

void DynamicObject::SetCollisionObject(CollisionObject* pShape)
{
	// The new reference is taken before the old one is dropped, so passing the shape already held
	// cannot destroy it. Mass data is not touched; SetCollisionObjectChanged derives it.
	if (pShape)
		pShape->AddRef();
	if (pCollisionObject)
		pCollisionObject->Release();
	pCollisionObject = pShape;
}

void DynamicObject::ResizeLineIntersections(int nCount)
{
	// Slots hold references to bodies and shapes, which must be let go before the list is rebuilt.
	// A negative count is treated as zero.
	for (LineIntersection& slot : lineIntersectionList)
		slot.Clear();
	lineIntersectionList.Reserve(nCount > 0 ? nCount : 0, -1);
	for (int i = 0; i < nCount; ++i)
		lineIntersectionList.Append() = LineIntersection();
}

namespace
{

int LineCountOf(CollisionObject const* pShape)
{
	if (!pShape || pShape->GetType() != CollisionObject::eTypeCombo)
		return 0;
	CollisionObjectLineList const* pLines = static_cast<CollisionObjectCombo const*>(pShape)->GetLineList();
	return pLines ? pLines->lines.GetCount() : 0;
}

}

void DynamicObject::SetCollisionObjectChanged(int)
{
	// Only a combo shape yields mass data and line slots; with another shape, or none, the present
	// mass and inertia are kept.
	if (!pCollisionObject || pCollisionObject->GetType() != CollisionObject::eTypeCombo)
	{
		ResizeLineIntersections(0);
		return;
	}
	auto const* pCombo = static_cast<CollisionObjectCombo const*>(pCollisionObject);

	float fTotalMass = 0.0f;
	Vec3 v3Centre;
	int nChildren = pCombo->GetNumChildren();
	// The first pass finds the common centre, which the second needs. Masses 2 and 6 at x = 0 and
	// x = 4 give 24 / 8 = 3.
	for (int i = 0; i < nChildren; ++i)
	{
		float fChildMass = 0.0f;
		Vec3 v3ChildCentre;
		Mat33 m33ChildInertia;
		pCombo->GetChild(i)->CalculateMass(k_fComboDensity, fChildMass, v3ChildCentre, m33ChildInertia);
		fTotalMass += fChildMass;
		v3Centre += v3ChildCentre * fChildMass;
	}
	if (fTotalMass > 0.0f)
		v3Centre /= fTotalMass;

	Mat33 m33Sum;
	m33Sum.SetZero();
	for (int i = 0; i < nChildren; ++i)
	{
		float m = 0.0f;
		Vec3 c;
		Mat33 I;
		pCombo->GetChild(i)->CalculateMass(k_fComboDensity, m, c, I);
		// Each child's tensor is moved from its own centre to the common one by the parallel axis
		// theorem. A mass of 2 at d = (3, 0, 0) adds 18 to the y and z diagonal terms and nothing
		// to x.
		Vec3 d = c - v3Centre;
		// Only the lower triangle of the child's tensor is read; it stands for both halves.
		float fXY = I[1][0] - m * d.x * d.y;
		float fXZ = I[2][0] - m * d.x * d.z;
		float fYZ = I[2][1] - m * d.y * d.z;
		m33Sum[0][0] += I[0][0] + m * (d.y * d.y + d.z * d.z);
		m33Sum[1][1] += I[1][1] + m * (d.x * d.x + d.z * d.z);
		m33Sum[2][2] += I[2][2] + m * (d.x * d.x + d.y * d.y);
		m33Sum[0][1] += fXY;
		m33Sum[1][0] += fXY;
		m33Sum[0][2] += fXZ;
		m33Sum[2][0] += fXZ;
		m33Sum[1][2] += fYZ;
		m33Sum[2][1] += fYZ;
	}

	fScale = pCombo->GetAABB().v3HalfExtent.Length();
	v3CentreOfMass = v3Centre;
	m33Inertia = m33Sum;
	m33InverseInertia = InverseInertia(m33Sum);
	// Set first so that SetMass sees a ratio of 1 and leaves the new tensor unscaled. Where the
	// clamp acts, the tensor follows it: a total of 1e10 becomes 1e9 and the tensor shrinks to a
	// tenth.
	fMass = fTotalMass;
	SetMass(fTotalMass);

	int nLines = LineCountOf(pCollisionObject);
	// With an unchanged count the slots keep the hits they hold.
	if (nLines != lineIntersectionList.GetCount())
		ResizeLineIntersections(nLines);
	MarkPairsStale();
}

void DynamicObject::SetMass(float fNewMass)
{
	float fClamped = fNewMass;
	// Written as a negated comparison so that NaN also ends up at the minimum.
	if (!(fClamped >= k_fMinMass))
		fClamped = k_fMinMass;
	if (fClamped > k_fMaxMass)
		fClamped = k_fMaxMass;
	// A body that never had a usable mass keeps its inertia as given.
	float fRatio = (fMass > 0.0f && std::isfinite(fMass)) ? fClamped / fMass : 1.0f;
	fMass = fClamped;
	fInverseMass = 1.0f / fClamped;
	m33Inertia = m33Inertia * fRatio;
	m33InverseInertia = InverseInertia(m33Inertia);
	UpdateWorldSpaceInertialTensor();
}

void DynamicObject::SetInertia(Mat33 const& m33NewInertia)
{
	// The mass is left alone, but a later SetMass scales this tensor by the change in mass, so a
	// tensor meant for the new mass must be set after it.
	m33Inertia = m33NewInertia;
	m33InverseInertia = InverseInertia(m33NewInertia);
	UpdateWorldSpaceInertialTensor();
}

void DynamicObject::UpdateWorldSpaceInertialTensor()
{
	Mat33 const& r = frame.m33Rotation;
	Mat33 m33Temp;
	// Goes from world to body axes, applies the local tensor and comes back. It must run again
	// after any change to the frame's rotation or the local inertia, because ApplyImpulse reads
	// the result.
	Mat33::Mul(r.GetTranspose(), m33Inertia, m33Temp);
	Mat33::Mul(m33Temp, r, m33WorldInertia);
	m33WorldInverseInertia = InverseInertia(m33WorldInertia);
}

void DynamicObject::Update(float fDt)
{
	if (nFlags & k_nKinematic)
	{
		// A kinematic body is driven by its next frame: the velocities are read off the move and
		// gravity plays no part.
		v3Velocity = (v3WorldCentreOfMassNext - v3WorldCentreOfMass) / fDt;
		v3AngularVelocity = AngularVelocityBetween(frame.m33Rotation, frameNext.m33Rotation, fDt);
		return;
	}
	// Gravity is added before the move, so the position advances with the new velocity rather than
	// the old one.
	if (pGlobals && pGlobals->pPhysics)
		v3Velocity += pGlobals->pPhysics->v3Gravity * (fGravityMultiplier * fDt);
	ApplyVelocityToNextFrame(fDt);
}

void DynamicObject::UpdateGraphics(float, float)
{
	frameGraphics = frame;
}

void DynamicObject::ApplyVelocityToNextFrame(float fDt)
{
	if (nFlags & k_nKinematic)
		return;
	// Starting from a copy keeps the present rotation when the body may not turn or turns too
	// slowly for an axis to be formed.
	frameNext = frame;

	// Scaling the whole vector keeps its direction: an angular speed of 200 is multiplied by 50 /
	// 200.
	if (v3AngularVelocity.LengthSqrd() > k_fMaxAngularSpeed * k_fMaxAngularSpeed)
		v3AngularVelocity *= k_fMaxAngularSpeed / v3AngularVelocity.Length();
	if (v3Velocity.LengthSqrd() > k_fMaxSpeed * k_fMaxSpeed)
		v3Velocity *= k_fMaxSpeed / v3Velocity.Length();

	if (nFlags & k_nNoRotation)
		v3AngularVelocity.SetZero();
	else
	{
		float w = v3AngularVelocity.Length();
		if (w > 0.00001f)
		{
			Vec3 a = v3AngularVelocity / w;
			// A unit quaternion uses half the angle: a speed of 2 over 0.1 seconds turns by 0.2,
			// so h is 0.1.
			float h = w * fDt * 0.5f;
			float s = std::sin(h);
			float x = a.x * s, y = a.y * s, z = a.z * s, q = std::cos(h);
			Mat33 m33Q(
				Vec3(1.0f - 2.0f * y * y - 2.0f * z * z, 2.0f * x * y + 2.0f * z * q, 2.0f * x * z - 2.0f * y * q),
				Vec3(2.0f * x * y - 2.0f * z * q, 1.0f - 2.0f * x * x - 2.0f * z * z, 2.0f * y * z + 2.0f * x * q),
				Vec3(2.0f * x * z + 2.0f * y * q, 2.0f * y * z - 2.0f * x * q, 1.0f - 2.0f * x * x - 2.0f * y * y));
			Mat33::Mul(frame.m33Rotation, m33Q, frameNext.m33Rotation);
		}
	}

	v3WorldCentreOfMassNext = v3WorldCentreOfMass + v3Velocity * fDt;
	// The centre of mass is what travels in a straight line, so the frame's origin is worked back
	// from it. Moving the origin directly would make the body spin about the wrong point.
	frameNext.v3Translation = v3WorldCentreOfMassNext - frameNext.m33Rotation.Rotate(v3CentreOfMass);
}

void DynamicObject::ApplyNextFrame()
{
	Mat33 const& r = frame.m33Rotation;
	Mat33 const& n = frameNext.m33Rotation;
	// Carry the angular momentum, not the angular velocity, into the new orientation.
	Vec3 v3Local = r.InverseRotate(v3AngularVelocity);
	Vec3 v3Momentum = r.Rotate(m33Inertia.Rotate(v3Local));
	Vec3 v3LocalNext = n.InverseRotate(v3Momentum);
	v3AngularVelocity = n.Rotate(m33InverseInertia.Rotate(v3LocalNext));
	if (!(nFlags & k_nNoDamping))
		v3AngularVelocity *= 0.998f;

	framePrevious = frame;
	frame.v3Translation = frameNext.v3Translation;
	// Repeated multiplication lets rounding errors build up in the rotation, so it is rebuilt from
	// its first two rows.
	frame.m33Rotation = Mat33::Orthonormalised(frameNext.m33Rotation[0], frameNext.m33Rotation[1]);
	v3WorldCentreOfMass = v3WorldCentreOfMassNext;
	UpdateWorldSpaceInertialTensor();
}

void DynamicObject::SetFrame(MFrame const& frameNew)
{
	// Giving all the frames the same value leaves no movement between them, so the world box
	// covers a single placement. The velocities are not changed.
	frame = frameNew;
	frameNext = frameNew;
	framePlacement = frameNew;
	framePrevious = frameNew;
	frameGraphics = frameNew;
	v3WorldCentreOfMass = frameNew.Transform(v3CentreOfMass);
	v3WorldCentreOfMassNext = v3WorldCentreOfMass;
	UpdateWorldSpaceInertialTensor();
	CalculateWorldAABB();
	MarkPairsStale();

	if (bInWorld && pGlobals && pGlobals->pPhysics && pGlobals->pPhysics->pSpaceDivision)
	{
		SpaceDivision* pSpaceDivision = pGlobals->pPhysics->pSpaceDivision;
		// Filed again under the new box, which is why the box is calculated first.
		pSpaceDivision->Remove(*this);
		pSpaceDivision->Add(*this);
	}

	// A teleport breaks the orientation the joints tracked from step to step.
	for (PhysicsJoint* pJoint = pJointList; pJoint; pJoint = pJoint->pNext)
		pJoint->eulerCurrent[0] = pJoint->eulerCurrent[1] = pJoint->eulerCurrent[2] = 0.0f;
	// Joints owned by other bodies, in which this one is body B, are reached through the reference
	// list.
	for (PhysicsJointRef* pRef = pJointRefList; pRef; pRef = pRef->pNext)
		if (pRef->pJoint)
			pRef->pJoint->eulerCurrent[0] = pRef->pJoint->eulerCurrent[1] = pRef->pJoint->eulerCurrent[2] = 0.0f;
}

void DynamicObject::SetVelocitiesToMoveToFrame(MFrame const& frameTarget, float fDt)
{
	// Also turns away NaN, and keeps the divisions below from a zero step.
	if (!(fDt > 0.0f))
		return;
	// A kinematic body keeps this frame as its target. For others ApplyVelocityToNextFrame
	// rebuilds frameNext from the velocities, which are subject to its limits.
	frameNext = frameTarget;
	v3WorldCentreOfMassNext = frameTarget.Transform(v3CentreOfMass);
	v3Velocity = (v3WorldCentreOfMassNext - v3WorldCentreOfMass) / fDt;
	v3AngularVelocity = AngularVelocityBetween(frame.m33Rotation, frameTarget.m33Rotation, fDt);
}

void DynamicObject::ApplyImpulse(Vec3 const& v3Impulse, Vec3 const& v3Point)
{
	// Only a body that is moving, not static and not of infinite mass responds.
	if (!IsGroupable())
		return;
	v3Velocity += v3Impulse * fInverseMass;
	// The lever arm starts at the centre of mass. An impulse of (0, 6, 0) applied at an offset of
	// (2, 0, 0) gives an angular impulse of (0, 0, 12), and adds 2 to the y velocity of a mass of
	// 3.
	Vec3 r = v3Point - v3WorldCentreOfMass;
	v3AngularVelocity += m33WorldInverseInertia.Rotate(r.Cross(v3Impulse)) * g_fAngularFudge;
}

void DynamicObject::CalculateWorldAABB()
{
	if (!pCollisionObject)
		return;
	AABB const& box = pCollisionObject->GetAABB();
	// Joins the boxes of the current and next placement, so frameNext must be up to date when this
	// is called.
	worldAABB = AABB::Union(PlaceBox(box, frame), PlaceBox(box, frameNext));
}

void DynamicObject::ClearLineIntersections()
{
	for (LineIntersection& slot : lineIntersectionList)
		slot.Clear();
}

void DynamicObject::ClearCollisions()
{
	// The slot count has to match the shape's lines, since a line's number is its slot index; the
	// list is rebuilt only when the two differ.
	int nLines = LineCountOf(pCollisionObject);
	if (nLines != lineIntersectionList.GetCount())
		ResizeLineIntersections(nLines);
	else
		ClearLineIntersections();
}

void DynamicObject::RemoveJoint(PhysicsJoint& joint)
{
	// Only body A may remove a joint. On success the joint is deleted, so the caller's reference
	// is dead afterwards.
	if (joint.pDynamicObjectA != this)
		return;
	if (DynamicObject* pOther = joint.pDynamicObjectB)
	{
		PhysicsJointRef* pPrev = nullptr;
		for (PhysicsJointRef* pRef = pOther->pJointRefList; pRef; pPrev = pRef, pRef = pRef->pNext)
		{
			if (pRef->pJoint != &joint)
				continue;
			if (pPrev)
				pPrev->pNext = pRef->pNext;
			else
				pOther->pJointRefList = pRef->pNext;
			// pPrev is null when the only node goes, which leaves the tail null along with the
			// head.
			if (pOther->pJointRefListTail == pRef)
				pOther->pJointRefListTail = pPrev;
			Delete(pRef);
			break;
		}
		pOther->MarkPairsStale();
	}
	PhysicsJoint* pPrev = nullptr;
	PhysicsJoint* pJoint = pJointList;
	while (pJoint && pJoint != &joint)
	{
		pPrev = pJoint;
		pJoint = pJoint->pNext;
	}
	// A joint missing from this list is not deleted, though its reference in body B has already
	// been taken out.
	if (!pJoint)
	{
		MarkPairsStale();
		return;
	}
	if (pPrev)
		pPrev->pNext = joint.pNext;
	else
		pJointList = joint.pNext;
	if (pJointListTail == &joint)
		pJointListTail = pPrev;
	joint.v3AnchorA.SetZero();
	joint.v3AnchorB.SetZero();
	joint.eulerCurrent[0] = joint.eulerCurrent[1] = joint.eulerCurrent[2] = 0.0f;
	joint.pDynamicObjectA = nullptr;
	joint.pDynamicObjectB = nullptr;
	joint.pNext = nullptr;
	delete &joint;
	MarkPairsStale();
}

DynamicObjectPair* DynamicObject::GetPair(DynamicObject* pOther, bool bCreate)
{
	// Either body's list can answer, so the shorter one is walked: with 40 pairs against 2, only 2
	// are looked at. A null pOther falls back to this body's list.
	DynamicObject* pSearched = (pOther && pOther->nNumPairs < nNumPairs) ? pOther : this;
	for (DynamicObjectPairLink* pLink = pSearched->pPairList; pLink; pLink = pLink->pNext)
	{
		DynamicObjectPair* pPair = pLink->pPair;
		if (pPair->GetOther(pSearched) == (pSearched == this ? pOther : this))
			return pPair;
	}
	if (!bCreate)
		return nullptr;
	return CreatePair(pOther);
}

DynamicObjectPair* DynamicObject::CreatePair(DynamicObject* pOther)
{
	if (!pGlobals || !pGlobals->pPhysics || !pGlobals->pPhysics->pCollisionGroupMgr)
		return nullptr;
	// No search for an existing pair is made here; GetPair does that before it calls.
	return pGlobals->pPhysics->pCollisionGroupMgr->CreatePair(this, pOther);
}

void DynamicObject::RemoveAllPairCollisions()
{
	if (!pGlobals || !pGlobals->pPhysics || !pGlobals->pPhysics->pCollisionGroupMgr)
		return;
	CollisionGroupMgr* pMgr = pGlobals->pPhysics->pCollisionGroupMgr;
	constexpr std::uint32_t k_nStill = k_nAtRest | k_nResting;
	for (DynamicObjectPairLink* pLink = pPairList; pLink; pLink = pLink->pNext)
	{
		DynamicObjectPair* pPair = pLink->pPair;
		DynamicObject* pA = pPair->pDynamicObjectA;
		DynamicObject* pB = pPair->pDynamicObjectB;
		// Contacts are freed only where both sides are still, a null side counting as still. A
		// pair with a partner that is neither at rest nor resting keeps its contacts.
		if ((!pA || (pA->nFlags & k_nStill)) && (!pB || (pB->nFlags & k_nStill)))
			pMgr->FreeCollisions(*pPair);
	}
}

Vec3 const& DynamicObject::GetCollisionGridWorldPos() const
{
	// This is the middle of the swept world box, which need not be the frame's origin.
	return worldAABB.v3Centre;
}

AABB const& DynamicObject::GetCollisionGridWorldAABB() const
{
	return worldAABB;
}

AABB const& DynamicObject::GetCollisionGridGetLocalAABB() const
{
	// Static because a reference is returned, which must outlive the call when there is no shape.
	static AABB const s_nullBox;
	return pCollisionObject ? pCollisionObject->GetAABB() : s_nullBox;
}

void* DynamicObject::GetSpaceDivisionNodeMemory()
{
	return pSpaceDivisionNodeMemory;
}

int DynamicObject::GetSpaceDivisionNodeMemorySize()
{
	return k_nSpaceDivisionNodeMemorySize;
}

}
