/*
 * Pins down the contract of the collision record: the order of its fields, its zero state, the
 * packing of its flag word and what happens when its two bodies trade places. The flag word
 * carries both independent single-bit flags and a multi-bit kind field, so the kind tests write
 * through one accessor and read the raw bits or the other accessor back. The exchange test fills a
 * record by hand, swaps it once and checks which values move, which stay and which are cleared.
 */
#include "engine/Collision.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace
{

TEST(Collision, FieldsKeepTheirOrder)
{
	// The array lists the fields in their required order, so a reordered field must be moved here
	// too. Only relative order is checked, not exact offsets or padding.
	size_t pOffsets[] = {offsetof(VL::Collision, v3Position), offsetof(VL::Collision, v3Normal),
		offsetof(VL::Collision, v3AngularResponseA), offsetof(VL::Collision, fResponseA),
		offsetof(VL::Collision, v3AngularResponseB), offsetof(VL::Collision, fResponseB),
		offsetof(VL::Collision, nFlags), offsetof(VL::Collision, pDynamicObjectA),
		offsetof(VL::Collision, pDynamicObjectB), offsetof(VL::Collision, pNextPoint),
		offsetof(VL::Collision, fRestitution), offsetof(VL::Collision, fTargetSeparatingSpeed),
		offsetof(VL::Collision, fImpulse), offsetof(VL::Collision, fFriction), offsetof(VL::Collision, fFraction),
		offsetof(VL::Collision, fDistance), offsetof(VL::Collision, nPolygonIndex),
		offsetof(VL::Collision, pCollisionObjectA), offsetof(VL::Collision, pCollisionObjectB),
		offsetof(VL::Collision, nAttributeA), offsetof(VL::Collision, nAttributeB), offsetof(VL::Collision, pNext),
		offsetof(VL::Collision, ppPrevNext)};
	// Comparing neighbours is enough, since strictly rising pairs put the whole list in order.
	for (size_t n = 1; n < std::size(pOffsets); ++n)
		EXPECT_LT(pOffsets[n - 1], pOffsets[n]) << "field " << n;
}

TEST(Collision, ValueInitialisedRecordIsZero)
{
	// The empty braces matter: without them, fields lacking an initialiser would hold
	// indeterminate values.
	VL::Collision collision{};
	EXPECT_EQ(collision.nFlags, 0u);
	EXPECT_EQ(collision.fFriction, 0.0f);
	EXPECT_EQ(collision.pNext, nullptr);
	EXPECT_EQ(collision.v3Normal, VL::k_v3Zero);
	EXPECT_EQ(collision.GetKind(), 0u);
}

TEST(Collision, KindBitsSitAboveTheFlags)
{
	// The joint kinds' additions, as the world applies them, are made of the named bits.
	EXPECT_EQ(VL::k_nCollisionTwoSided | VL::k_nCollisionJoint | VL::k_nCollisionJointKind2, 0x19u);
	EXPECT_EQ(VL::k_nCollisionJoint | VL::k_nCollisionJointKind3, 0x28u);
	EXPECT_EQ(VL::k_nCollisionJoint | VL::k_nCollisionAngularOnly, 0x8008u);

	// Array position gives the kind number less one: the contact kind at index 0 must read back as
	// 1, the line list hit at index 5 as 6.
	uint32_t pKinds[] = {VL::k_nCollisionKindContact, VL::k_nCollisionKindJoint2, VL::k_nCollisionKindJoint3,
		VL::k_nCollisionKindJoint4, VL::k_nCollisionKindJoint5, VL::k_nCollisionKindLineListHit};
	for (uint32_t n = 0; n < std::size(pKinds); ++n)
	{
		VL::Collision collision{};
		// The extra flags lie outside the kind mask, so they must survive both SetKind calls. The
		// second body's still flag is left out because it shares the contact kind's bit and would
		// disturb the kind.
		collision.nFlags = pKinds[n] | VL::k_nCollisionPushOut | VL::k_nCollisionStillA | VL::k_nCollisionImmovableB;
		EXPECT_EQ(collision.GetKind(), n + 1);
		collision.SetKind(0);
		EXPECT_EQ(collision.nFlags, VL::k_nCollisionPushOut | VL::k_nCollisionStillA | VL::k_nCollisionImmovableB);
		collision.SetKind(n + 1);
		EXPECT_EQ(collision.nFlags & VL::k_nCollisionKindMask, pKinds[n]);
	}

	// Every single-bit flag is its own bit; only the second body's does-not-move bit shares one,
	// with the contact kind, as the pass rewrites bits 19 and 20.
	uint32_t pFlags[] = {VL::k_nCollisionTwoSided, VL::k_nCollisionDisabled, VL::k_nCollisionFrictionRows,
		VL::k_nCollisionJoint, VL::k_nCollisionJointKind2, VL::k_nCollisionJointKind3, VL::k_nCollisionLineHit,
		VL::k_nCollisionSlow, VL::k_nCollisionSticking, VL::k_nCollisionImmovableA, VL::k_nCollisionImmovableB,
		VL::k_nCollisionMeshLineHit, VL::k_nCollisionAngularOnly, VL::k_nCollisionSecondPassFixed,
		VL::k_nCollisionPushOut, VL::k_nCollisionStillA, VL::k_nCollisionStillB};
	uint32_t nSeen = 0;
	for (uint32_t nFlag : pFlags)
	{
		// Clearing the lowest set bit leaves zero for a single-bit value: 0x8 & 0x7 is 0, whereas
		// 0x18 & 0x17 leaves 0x10.
		EXPECT_EQ(nFlag & (nFlag - 1), 0u) << std::hex << nFlag;
		EXPECT_EQ(nSeen & nFlag, 0u) << std::hex << nFlag;
		nSeen |= nFlag;
	}
	EXPECT_EQ(VL::k_nCollisionStillB, VL::k_nCollisionKindContact);
	// Of the flags listed, just this one falls inside the kind mask.
	EXPECT_EQ(nSeen & VL::k_nCollisionKindMask, VL::k_nCollisionStillB);
}

} // namespace

TEST(Collision, ExchangingSidesSwapsEverythingThatBelongsToASide)
{
	// Made-up addresses act as identity tags; they are compared here, never dereferenced.
	auto* pBodyA = reinterpret_cast<VL::DynamicObject*>(std::uintptr_t(0x10));
	auto* pBodyB = reinterpret_cast<VL::DynamicObject*>(std::uintptr_t(0x20));
	auto* pShapeA = reinterpret_cast<VL::CollisionObject*>(std::uintptr_t(0x30));
	VL::Collision c{};
	c.pDynamicObjectA = pBodyA;
	c.pDynamicObjectB = pBodyB;
	c.pCollisionObjectA = pShapeA;
	c.nAttributeA = 3;
	c.nAttributeB = -1;
	c.v3Position = VL::Vec3(1.0f, 2.0f, 3.0f);
	c.v3Normal = VL::Vec3(0.0f, 1.0f, 0.0f);
	c.v3AngularResponseA = VL::Vec3(1.0f, 1.0f, 1.0f);
	c.fResponseA = 2.0f;
	c.fResponseB = 3.0f;
	c.fImpulse = 4.0f;
	// The second side's does-not-move bit is also the contact kind's bit: it goes to the first.
	c.nFlags = VL::k_nCollisionImmovableA | VL::k_nCollisionStillB | VL::k_nCollisionSticking;

	c.ExchangeSides();
	EXPECT_EQ(c.pDynamicObjectA, pBodyB);
	EXPECT_EQ(c.pDynamicObjectB, pBodyA);
	EXPECT_EQ(c.pCollisionObjectA, nullptr);
	EXPECT_EQ(c.pCollisionObjectB, pShapeA);
	EXPECT_EQ(c.nAttributeA, -1);
	EXPECT_EQ(c.nAttributeB, 3);
	// The normal is relative to the sides, so it flips, while the contact position is common to
	// both and stays.
	EXPECT_EQ(c.v3Normal, VL::Vec3(0.0f, -1.0f, 0.0f));
	EXPECT_EQ(c.v3Position, VL::Vec3(1.0f, 2.0f, 3.0f));
	EXPECT_EQ(c.nFlags, VL::k_nCollisionImmovableB | VL::k_nCollisionStillA | VL::k_nCollisionSticking);
	// The responses are cleared rather than swapped: 2 and 3 both become 0, so they must be
	// computed again before use. The impulse keeps its 4.
	EXPECT_EQ(c.v3AngularResponseA, VL::k_v3Zero);
	EXPECT_EQ(c.fResponseA, 0.0f);
	EXPECT_EQ(c.fResponseB, 0.0f);
	EXPECT_EQ(c.fImpulse, 4.0f);
}
