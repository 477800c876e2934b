#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/Array.h"
#include "engine/Collision.h"
#include "engine/LineTestData.h"
#include "engine/common/Vec3.h"

namespace VL
{

class Physics;
class DynamicObject;
class CollisionGroup;
class SpaceDivisionObject;
struct DynamicObjectPair;
class StaticObject;
class SpaceDivision;
class CollisionGroupMgr;
class PhysicsSolver;
class CollisionObjectCachedPolyData;
struct PhysicsJoint;

// Set with the gravity; the friction kernels read it.
extern float g_fMinFrictionImpulseMult;

// Keeps up to three distinct contact normals seen from the moving bodies of a group. count reaches
// 4 once the normals surround the origin closely: the environment then pushes from every side.
// normals has room for three; count starts at 0; plane is written.
void AddNormal(Vec3* pNormals, int& nCount, Vec3& v3Plane, Vec3 const& v3Normal);

// What a pair test hands back to NewCollision with every contact.
struct PairCallData
{
	Physics* pPhysics = nullptr;
	DynamicObjectPair* pPair = nullptr;
	DynamicObject* pFirst = nullptr;
	DynamicObject* pSecond = nullptr;
};

// The block every body of a world points at: the pool sizes in force, the step length and pass.
struct Globals
{
	Physics* pPhysics = nullptr;
	int nMaxCollisions = 0;
	int nMaxMovingObjects = 0;
	int nPropagationCapacity = 0;
	int nMaxMatrixCollisions = 0;
	int nMaxMatrixObjects = 0;
	float fDt = 0.0f;
	int nPass = -1;   // -1 outside a step
};

// Surface values selected by a polygon's attribute index.
struct SurfaceAttribute
{
	float fFriction = 1.0f;
	float fRestitution = 0.5f;
	float fFactor2 = 1.0f;   // carried for the host
	float fFactor3 = 1.0f;   // carried for the host
	std::uint32_t nFlags = 0;   // carried for the host
};

// What the host asks of the world; SetupSimulation applies it.
struct PhysicsSettings
{
	Vec3 v3WorldCentre;
	Vec3 v3WorldHalfExtent;
	int nMaxMovingObjects = 0;
	int nMaxCollisions = 0;
	int nMaxMatrixObjects = 0;
	int nMaxMatrixCollisions = 0;
	int nPropagationCapacity = 0;
	int nSpaceDivisionType = 0;
	float fCellSize = 0.0f;
	int nSpaceDivisionMemory = 0;
};

// One entry of the moving-body pool: in the free list or in the moving list, never both.
struct MovingListEntry
{
	DynamicObject* pDynamicObject = nullptr;
	MovingListEntry* pNext = nullptr;
	MovingListEntry** ppPrevNext = nullptr;
};

struct MovingListBlock
{
	MovingListEntry* pEntries = nullptr;
	MovingListBlock* pNext = nullptr;
};

struct DynamicObjectListNode
{
	DynamicObject* pDynamicObject = nullptr;
	DynamicObjectListNode* pNext = nullptr;
};

struct StaticObjectListNode
{
	StaticObject* pStaticObject = nullptr;
	StaticObjectListNode* pNext = nullptr;
};

// Host callbacks. Each takes what the engine has at hand; those with a user value get it back unchanged.
typedef bool (*PairFilterCallBack)(DynamicObject* pFirst, DynamicObject* pSecond);
typedef bool (*PreCollisionCallBack)(PreCollision& collision);
typedef void (*PostCollisionCallBack)(Collision& collision);
typedef void (*JointBrokenCallBack)(PhysicsJoint& joint);
typedef void (*WokenCallBack)(DynamicObject* pBody, void* pUser);
typedef void (*AtRestCallBack)(DynamicObject* pBody, void* pUser);

// Contact kernels, called by the step only through the world's slots.
typedef void (*DoCollisionKernel)(float, Collision&);
typedef void (*DoCollisionPropagatedKernel)(float, float, float, Collision&);
typedef bool (*DoFrictionKernel)(float, Collision&);
typedef void (*DoFrictionPropagatedKernel)(float, float, Collision&);
typedef float (*CalculateSeparatingSpeedKernel)(float, Collision&);

// The physics world. One exists at a time: s_pPhysics holds its address from its allocation until
// its destruction, and allocating a second one while it lives gives null.
class Physics
{
public:
	// Flags of nFlags
	static constexpr std::uint32_t k_nGridPlaneA = 0x20;
	static constexpr std::uint32_t k_nGridPlaneB = 0x40;
	static constexpr std::uint32_t k_nFindingCollisions = 0x20000;
	static constexpr std::uint32_t k_nSettingsChanged = 0x80000;
	static constexpr std::uint32_t k_nSetUp = 0x100000;
	static constexpr std::uint32_t k_nReporting = 0x200000;
	static constexpr std::uint32_t k_nSleepUnderPressure = 0x400000;
	// Set at construction; no engine operation reads them (the game keeps a park-version bit in 0x1000000).
	static constexpr std::uint32_t k_nUnusedConstructionBits = 0x40000 | 0x1000000;

	static Physics* s_pPhysics;

	static void* operator new(std::size_t nSize) noexcept;
	static void operator delete(void* p) noexcept;

	Physics();
	~Physics();

	void SetGravity(Vec3 const& v3NewGravity);
	void SetupSimulation();
	void AddDynamicObject(DynamicObject* pBody, bool bAddToMovingList);
	void RemoveDynamicObject(DynamicObject* pBody);
	void SetDynamicObjectAtRest(DynamicObject* pBody);
	void AddDynamicObjectToMovingList(DynamicObject* pBody, int nMakeRoom);
	void PutObjectsToSleepIfToManyCollisions();

	// Turns a joint into contact rows of its pair for the current step (solved with the contacts).
	void DoJointCollision(PhysicsJoint& joint);
	// Pulls the joint's anchors back within 15% of the smaller body size by moving one body a
	// fraction of the excess: the first when bMoveFirst differs from the joint's direction flag.
	void PostConstrainJoint(PhysicsJoint& joint, bool bMoveFirst, float fFraction);
	// The last pass's position correction of every joint of a group, in sweeps over the joints
	// collected from the ones that hang on something fixed.
	void CorrectGroupJoints(CollisionGroup& group);
	void AddStaticObject(StaticObject* pStatic);
	void RemoveStaticObject(StaticObject* pStatic);
	void Finalise();

	// The surface attribute of one side of a contact: the table entry for a mesh polygon's
	// attribute index when it has one, else the default.
	SurfaceAttribute const& GetSurfaceAttribute(DynamicObject const* pBody, int nAttribute) const;

	// One step of fDt seconds; a step that is not longer than 0 only counts.
	void Update(float fDt);

	// Casts the segment through the world and leaves the nearest hit in result (flag 0x40 set on a
	// hit). nTestFlags: 0x1 compounds, 0x2 static meshes, 0x8 report-only bodies.
	void TestLineForCollision(Vec3 const& v3Start, Vec3 const& v3End, Collision& result, unsigned nTestFlags);
	// The broad-phase callback of a segment test; pData is the LineTestData of the test.
	static void OnPotentialTestLineCollision(SpaceDivisionObject& object, void* pData);

	// The broad-phase callback of the first pass: pairs the tested body of the PairCallData with found.
	static void OnPotentialObjectObjectCollision(SpaceDivisionObject& found, void* pCallData);
	// Runs the narrow phase of one pair.
	void OnPairObjectObjectCollision(DynamicObjectPair& pair);
	// Completes, filters and stores one contact of a pair test; pCallData is a PairCallData.
	static bool NewCollision(Collision& record, void* pCallData);
	// The separating speed the solvers aim at for a stored contact.
	void PreCalculateSeparatingSpeed(float fDt, Collision& contact);

	// Orders a group's bodies and contact chains in layers growing out from what does not move;
	// each layer ends with a null entry in both arrays.
	void CreatePropagationLists(int nPairRoom, CollisionGroup& group, DynamicObject** ppBodies, int& nBodyCount,
		Collision** ppContacts, int& nContactCount);
	// The rest test of a group at the end of the second pass.
	void CheckRestConditions(float fDt, CollisionGroup& group);
	// Moves the group's bodies on after it was solved.
	void PostUpdateGroupedObjects(float fDt, bool bLastPass, CollisionGroup& group);
	// The propagation solver for one group, in the variant of the current pass.
	void SolveByPropagation(CollisionGroup& group);
	// The second pass's layered sweep over a group the matrix solver solved.
	void SweepAfterMatrixSolve(CollisionGroup& group);

	int GetNumMovingObjects() const;
	MovingListEntry* GetMovingList() const { return pMovingList; }
	DynamicObjectListNode* GetDynamicObjectList() const { return pDynamicObjectList; }
	StaticObjectListNode* GetStaticObjectList() const { return pStaticObjectList; }
	PhysicsSettings const& GetAppliedSettings() const { return appliedSettings; }

	// The members a step reads are kept together at the front, a cache line to each group of them
	// (operator new starts the world on a line): the step runs after the other engine's has pushed
	// the world out of the cache, and they were spread over twice as many lines among members only
	// set-up and the host read.
	Vec3 v3Gravity;
	float fGravityMagnitude = 0.0f;
	float fSolverMassScale = 1.0f;
	std::uint32_t nFlags = 0;
	std::uint32_t nStepCount = 0;
	Globals* pGlobals = nullptr;
	PhysicsSolver* pPhysicsSolver = nullptr;
	SpaceDivision* pSpaceDivision = nullptr;
	CollisionGroupMgr* pCollisionGroupMgr = nullptr;

	MovingListEntry* pMovingList = nullptr;
	CollisionObjectCachedPolyData* pPolygonCache = nullptr;
	DynamicObject* pWakeList = nullptr;
	DynamicObject* pRemoveList = nullptr;
	PairFilterCallBack pfnPairFilter = nullptr;
	PreCollisionCallBack pfnPreCollisionCallBack = nullptr;
	PostCollisionCallBack pfnPostCollisionCallBack = nullptr;
	CalculateSeparatingSpeedKernel pfnCalculateSeparatingSpeed = nullptr;

	DoCollisionKernel pfnDoCollision = nullptr;
	DoCollisionPropagatedKernel pfnDoCollisionPropagated = nullptr;
	DoFrictionKernel pfnDoFriction = nullptr;
	DoFrictionPropagatedKernel pfnDoFrictionPropagated = nullptr;

private:
	// exp(-40 fDt) and exp(-3 fDt), the step's two smoothing decays; the step length rarely
	// changes, and exp of the same argument gives the same value, so they are worked out once per
	// step length.
	struct StepDecays
	{
		float fDt = -1.0f;
		float f40 = 0.0f;
		float f3 = 0.0f;
	};
	StepDecays decays;

public:
	SurfaceAttribute defaultSurfaceAttribute;
	Array<SurfaceAttribute, true> surfaceAttributeList;
	PhysicsSettings appliedSettings;

	DynamicObject* pWorldObject = nullptr;
	DynamicObjectListNode* pDynamicObjectList = nullptr;
	DynamicObjectListNode* pDynamicObjectListTail = nullptr;
	StaticObjectListNode* pStaticObjectList = nullptr;
	StaticObjectListNode* pStaticObjectListTail = nullptr;
	int nMovingListSize = 0;
	MovingListBlock movingListBlocks;
	MovingListEntry* pFreeMovingList = nullptr;
	MovingListEntry* pMovingListTail = nullptr;

	LineFilterCallBack pfnLineFilter = nullptr;
	void* pLineFilterUserData = nullptr;
	JointBrokenCallBack pfnJointBrokenCallBack = nullptr;
	WokenCallBack pfnWokenCallBack = nullptr;
	void* pWokenUserData = nullptr;
	AtRestCallBack pfnAtRestCallBack = nullptr;
	void* pAtRestUserData = nullptr;

	PhysicsSettings settings;

private:
	void FindCollisions(float fDt, int nUnused);
	void PutToRestInStep(DynamicObject* pBody);
	// Takes a moving body off the moving list and stops it, leaving its line-intersection slots as
	// they are.
	void StopMovingBody(DynamicObject* pBody);
	void GroupActivePairs();
	void PrepareGroups();
	void MoveOnUngroupedBodies(float fDt, int nPass);
	void ReportCollisions();
	void CarryOutDeferredRemovals();
	void SolveByPropagationFirstPass(CollisionGroup& group);
	void SolveByPropagationSecondPass(CollisionGroup& group);
	void AppendToMovingList(DynamicObject* pBody, MovingListEntry* pEntry);
	void UnlinkFromMovingList(MovingListEntry* pEntry);
	void FreeMovingPool();
	void BuildMovingPool(int nSize);
	SpaceDivision* CreateSpaceDivision();
	void AddToSpaceDivision(DynamicObject* pBody);
	void RemoveFromSpaceDivision(DynamicObject* pBody, int nType);
	const StepDecays& DecaysOver(float fDt);
};

}
