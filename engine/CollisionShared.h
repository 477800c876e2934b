#pragma once

#include "engine/common/Matrix.h"

#include <cstdint>

namespace VL
{

struct Collision;
struct Globals;
class CollisionObject;
class CollisionObjectCombo;
class CollisionObjectComplex;

// Receives every contact a pair test finds; in the world this is its contact creation. The result is
// handed back to the test, and only the line-list tests against spheres and capsules stop on false.
typedef bool (*NewCollisionCallBack)(Collision& contact, void* pUserData);

// What every narrow-phase test receives besides the two frames of its shape A in its shape B's space.
struct CollisionCallData
{
	NewCollisionCallBack pfnNewCollision = nullptr;
	void* pUserData = nullptr;
	// The frames differ enough for a swept test to be worth doing; tests that find nothing at the
	// start only sweep when it is set.
	bool bMoving = false;
	// The test's shape A is the pair's second shape: contacts are turned back before the hand-over.
	bool bSwapped = false;
	CollisionObject* pCollisionObjectA = nullptr;
	CollisionObject* pCollisionObjectB = nullptr;
	// For swapped tests: the pair's own start frame (its first shape in its second shape's space).
	MFrame frame;
};

// A narrow-phase test: frame0 and frame1 place the call data's shape A in shape B's space at the
// start and at the end of the step; every contact is in B's space, handed on at once.
typedef void (*PairTestFunction)(MFrame const& frame0, MFrame const& frame1, CollisionCallData* pCallData);

// The length scale of the pair under test (the smaller body scale); the moving rule reads it.
extern float g_fSolverScale;

// What the narrow phase's fixed scratch had no room for, or refused, since the host last zeroed it.
// The behaviour stays as designed (the candidate is dropped); the counts only make it visible.
struct NarrowPhaseDrops
{
	int32_t nPointCollisions = 0;       // vertex candidates beyond the 32 of one test
	int32_t nEdgeCollisions = 0;        // edge candidates beyond the 32 of one test
	int32_t nDisallowedPoints = 0;      // covered or edge-turned vertices beyond 32
	int32_t nDisallowedPointEdges = 0;  // covered vertex-edge pairs beyond 32
	int32_t nDisallowedEdges = 0;       // covered edges beyond 32 in one of the three lists
	int32_t nPendingEdges = 0;          // convex edge detections beyond the 32 waiting for a partner
	int32_t nSkippedShapes = 0;         // hulls or polygons beyond the fixed limits, left untested
};
extern NarrowPhaseDrops g_narrowPhaseDrops;

// The pair test: frame0 and frame1 place a in b's space at the start and the end of the step. Only
// compounds take part: compound against compound (child against child) and compound against a
// polygon mesh in either order, the mesh handing its nearby polygons to every child through the
// world's polygon cache. Anything else is not tested.
void TestMovementForCollision(Globals& globals, CollisionObject& a, MFrame const& frame0, MFrame const& frame1,
	CollisionObject& b, NewCollisionCallBack pfnNewCollision, void* pUserData);
// Compound against mesh; the frames place the compound in the mesh's space. With bSwapped the pair's
// first shape is the mesh (the frames were inverted by the caller) and contacts are turned back.
void TestMovementForCollision(Globals& globals, CollisionObjectCombo& combo, MFrame const& frame0,
	MFrame const& frame1, CollisionObjectComplex& complex, NewCollisionCallBack pfnNewCollision, void* pUserData,
	bool bSwapped);

// Hand-overs: fill in both shapes, turn a swapped contact back into the pair's own order (point into
// the first shape's space, normal negated, attribute words exchanged) and call the callback. The
// second also names the mesh instead of the polygon cache.
bool CollisionShared_NewCollision(Collision& contact, CollisionCallData* pCallData);
bool CollisionShared_NewCollisionWithComplex(Collision& contact, CollisionCallData* pCallData);

// Builds a fresh volume contact between two simple shapes (every other field zero, friction 1.0) and
// hands it over with CollisionShared_NewCollision.
bool CollisionShared_NewContact(CollisionCallData* pCallData, Vec3 const& v3Point, Vec3 const& v3Normal, float fDepth,
	float fFraction);
// Builds a fresh volume contact against the polygon cache (every other field zero, friction 1.0, the
// polygon's attribute on the cache's side) and hands it over with CollisionShared_NewCollisionWithComplex.
bool CollisionShared_NewContactWithComplex(CollisionCallData* pCallData, Vec3 const& v3Point, Vec3 const& v3Normal,
	float fDepth, float fFraction, uint32_t nAttribute);

// True when the pair moves or turns enough within the step for swept tests.
bool CollisionShared_IsMoving(MFrame const& frame0, MFrame const& frame1);

// The pair tables: 5 x (type of A) + (type of B) for two simple shapes, and the type of the simple
// shape for one tested against the polygon cache. Entries with no test are null.
struct PairTableEntry
{
	PairTestFunction pfnTest;
	bool bSwapped;   // the function takes the shapes in the other order
};
extern PairTableEntry const s_pJumpTable[25];
extern PairTestFunction const s_pCashedPolyDataJumpTable[5];

} // namespace VL
