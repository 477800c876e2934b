#pragma once

#include <cstdint>

namespace VL
{

class DynamicObject;
class CollisionGroup;
struct Collision;
struct DynamicObjectPair;

// A pair's place in one body's pair list.
struct DynamicObjectPairLink
{
	DynamicObjectPair* pPair = nullptr;
	DynamicObjectPairLink** ppPrevNext = nullptr;
	DynamicObjectPairLink* pNext = nullptr;
};

// Two bodies whose boxes overlapped, with the contacts found between them. Records come from the
// group manager's pair pool.
struct DynamicObjectPair
{
	// Flags
	static constexpr std::uint32_t k_nToTest = 0x1;   // in the pending list: to be tested this step
	static constexpr std::uint32_t k_nStale = 0x2;    // contacts out of date: not carried over

	DynamicObject* pDynamicObjectA = nullptr;
	DynamicObject* pDynamicObjectB = nullptr;
	CollisionGroup* pCollisionGroup = nullptr;
	Collision* pCollisionList = nullptr;   // chain heads only; further points hang off pNextPoint
	DynamicObjectPairLink linkA;
	DynamicObjectPairLink linkB;
	std::uint32_t nFlags = 0;
	// Link in a group's pair list, the manager's active or pending list, or the free list.
	DynamicObjectPair* pNext = nullptr;
	DynamicObjectPair** ppPrevNext = nullptr;

	DynamicObject* GetOther(DynamicObject const* pBody) const
	{
		return pDynamicObjectA == pBody ? pDynamicObjectB : pDynamicObjectA;
	}
	DynamicObjectPairLink* GetLink(DynamicObject const* pBody)
	{
		return pDynamicObjectA == pBody ? &linkA : &linkB;
	}
};

}
