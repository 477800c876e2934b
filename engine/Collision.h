#pragma once

#include "engine/common/Vec3.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace VL
{

class DynamicObject;
class CollisionObject;

// Flag bits of Collision::nFlags.
inline constexpr uint32_t k_nCollisionTwoSided = 0x1;        // joint row the normal kernels act on even while separating
inline constexpr uint32_t k_nCollisionDisabled = 0x2;        // set by a pre-collision callback: ignored by the solvers
inline constexpr uint32_t k_nCollisionFrictionRows = 0x4;    // the matrix solver holds the tangential motion; counts as support
inline constexpr uint32_t k_nCollisionJoint = 0x8;           // joint row: no friction
inline constexpr uint32_t k_nCollisionJointKind2 = 0x10;
inline constexpr uint32_t k_nCollisionJointKind3 = 0x20;
inline constexpr uint32_t k_nCollisionLineHit = 0x40;        // a segment hit something
inline constexpr uint32_t k_nCollisionSlow = 0x80;           // both bodies slow and one marked for slow-contact handling
inline constexpr uint32_t k_nCollisionSticking = 0x100;      // tangential speed under the sticking threshold; counts as support
inline constexpr uint32_t k_nCollisionImmovableA = 0x1000;   // first side static or of infinite mass
inline constexpr uint32_t k_nCollisionImmovableB = 0x2000;   // second side static or of infinite mass
inline constexpr uint32_t k_nCollisionMeshLineHit = 0x4000;  // a segment hit a polygon mesh (always with k_nCollisionLineHit)
inline constexpr uint32_t k_nCollisionAngularOnly = 0x8000;  // joint row of kinds 4 and 5
inline constexpr uint32_t k_nCollisionSecondPassFixed = 0x10000;   // set by a callback: second-pass sweeps treat B as not moving
inline constexpr uint32_t k_nCollisionPushOut = 0x40000;     // the target separating speed comes from penetration
// Rewritten in every pass of the step once the record is stored; before that, bits 20 to 22 carry
// the kind below, so k_nCollisionStillB shares its bit with k_nCollisionKindContact.
inline constexpr uint32_t k_nCollisionStillA = 0x80000;      // the first body does not move in this pass
inline constexpr uint32_t k_nCollisionStillB = 0x100000;     // the second body does not move in this pass

// The kind of a record, in bits 20 to 22, carried from the pair test to the world.
inline constexpr uint32_t k_nCollisionKindMask = 0x700000;
inline constexpr uint32_t k_nCollisionKindShift = 20;
inline constexpr uint32_t k_nCollisionKindContact = 0x100000;       // every shape-against-shape test
inline constexpr uint32_t k_nCollisionKindJoint2 = 0x200000;
inline constexpr uint32_t k_nCollisionKindJoint3 = 0x300000;
inline constexpr uint32_t k_nCollisionKindJoint4 = 0x400000;
inline constexpr uint32_t k_nCollisionKindJoint5 = 0x500000;
inline constexpr uint32_t k_nCollisionKindLineListHit = 0x600000;   // a line-list segment (wheel ray) hit: never stored

// The one record for a point of contact between two bodies, a constraint row of a joint, or the
// hit of a segment. A pair test fills one on its stack (value-initialised: every field zero) in the
// second body's space; the world completes it in world space, shows it to the pre-collision
// callback and copies it into its contact pool. The record owns nothing: bodies, shapes and joints
// are referenced without counting. The field order is fixed: every stage of the step reads it.
struct Collision
{
	Vec3 v3Position;            // contact or hit point
	Vec3 v3Normal;              // unit normal from the second body towards the first; the surface normal for a hit
	Vec3 v3AngularResponseA;    // kernel cache: I_A^-1 (r_A x n) in world space
	float fResponseA = 0.0f;    // kernel cache: inverse mass plus the angular term; 0 means not computed yet
	Vec3 v3AngularResponseB;
	float fResponseB = 0.0f;
	uint32_t nFlags = 0;        // k_nCollision... bits and the kind
	DynamicObject* pDynamicObjectA = nullptr;
	DynamicObject* pDynamicObjectB = nullptr;
	Collision* pNextPoint = nullptr;    // further points of the same test for the same pair
	float fRestitution = 0.0f;          // combined, in [0, 1]
	float fTargetSeparatingSpeed = 0.0f;
	float fImpulse = 0.0f;              // normal impulse accumulated in this step
	float fFriction = 0.0f;             // combined coefficient; pair tests put 1.0
	float fFraction = 0.0f;             // when in the step (0 start, 1 end), or along a segment (1 = no hit yet)
	float fDistance = 0.0f;             // penetration depth; for a line test the distance to the hit; for a line-list hit the fraction of the line
	uint32_t nPolygonIndex = 0;         // the polygon a segment hit on a mesh
	CollisionObject* pCollisionObjectA = nullptr;   // for joint rows of kinds 2 and 3: the joint
	CollisionObject* pCollisionObjectB = nullptr;
	int32_t nAttributeA = 0;            // surface attribute index; for a line-list side the line's index
	int32_t nAttributeB = 0;
	Collision* pNext = nullptr;         // link in the pair's contact list or the pool's free list
	Collision** ppPrevNext = nullptr;   // the link that points at this record

	// Every field is zero bits, as the initialisers above say, but a cast builds a record per
	// segment: left to itself the compiler clears one this size with a block store that is slow
	// to start, so the record is copied from a blank one with whole-vector moves instead.
	Collision() noexcept;

	// Turns the record round: the bodies, shapes, attributes and the flags that belong to a side
	// change places and the normal is reversed. The kernel caches belonged to the old sides and
	// are cleared.
	void ExchangeSides()
	{
		DynamicObject* pBody = pDynamicObjectA;
		pDynamicObjectA = pDynamicObjectB;
		pDynamicObjectB = pBody;
		CollisionObject* pShape = pCollisionObjectA;
		pCollisionObjectA = pCollisionObjectB;
		pCollisionObjectB = pShape;
		int32_t nAttribute = nAttributeA;
		nAttributeA = nAttributeB;
		nAttributeB = nAttribute;
		v3Normal = -v3Normal;
		nFlags = ExchangeFlagPair(ExchangeFlagPair(nFlags, k_nCollisionImmovableA, k_nCollisionImmovableB),
			k_nCollisionStillA, k_nCollisionStillB);
		v3AngularResponseA = v3AngularResponseB = Vec3(0.0f, 0.0f, 0.0f);
		fResponseA = fResponseB = 0.0f;
	}

	uint32_t GetKind() const { return (nFlags & k_nCollisionKindMask) >> k_nCollisionKindShift; }
	void SetKind(uint32_t nKind)
	{
		nFlags = (nFlags & ~k_nCollisionKindMask) | ((nKind << k_nCollisionKindShift) & k_nCollisionKindMask);
	}

private:
	static uint32_t ExchangeFlagPair(uint32_t n, uint32_t nA, uint32_t nB)
	{
		return (n & ~(nA | nB)) | ((n & nA) ? nB : 0u) | ((n & nB) ? nA : 0u);
	}
};

// A record's worth of zero bytes: all-zero bits are 0.0f, 0 and nullptr for every field.
struct alignas(Collision) BlankCollisionBytes
{
	unsigned char aBytes[sizeof(Collision)];
};
inline constexpr BlankCollisionBytes k_blankCollisionBytes{};

// The copy below is the whole construction: it holds only while a record stays plain data.
static_assert(std::is_trivially_copyable_v<Collision>, "a collision record is made by copying bytes");

inline Collision::Collision() noexcept
{
	std::memcpy(static_cast<void*>(this), &k_blankCollisionBytes, sizeof(Collision));
}

// The name under which the world hands a record to the host's pre-collision callback.
using PreCollision = Collision;

} // namespace VL
