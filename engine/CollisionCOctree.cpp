/*
 * Sorts objects into a loose octree on an integer grid and hands a callback those whose nodes a
 * box or a segment may touch. Add derives a power-of-two block from the object's size and centre
 * and walks down from the root, making nodes just where blocks part or nest; Remove takes out
 * nodes no longer needed. The tree allocates nothing: each object lends a childless leaf record
 * and one full spare node, which joins a shared free list and may serve other objects. So
 * InitialiseSpaceDivisionObject must precede Add, and FinaliseSpaceDivisionObject must run before
 * the lent memory goes away.
 */
#include "engine/CollisionCOctree.h"

#include <cmath>
#include <cstring>

#include "engine/DynamicObject.h"

namespace VL
{

namespace
{

static_assert(CollisionCOctree::k_nLeafRecordBytes + int(sizeof(CollisionCOctree::Node)) <= DynamicObject::k_nSpaceDivisionNodeMemorySize,
	"a body's lent memory must hold its leaf record and one spare node");

int HighestBit(std::uint32_t n)
{
	int nBit = -1;
	while (n)
	{
		++nBit;
		n >>= 1;
	}
	return nBit;
}

// Bit 2 for x, 1 for y, 0 for z: set where the child's centre is not below the parent's.
int OctantOf(CollisionCOctree::Node const* pParent, CollisionCOctree::Node const* pChild)
{
	int nOctant = 0;
	for (int i = 0; i < 3; ++i)
		nOctant |= int((pParent->anCentre[i] - 1u - pChild->anCentre[i]) >> 31) << (2 - i);
	return nOctant;
}

// Valid just for a list head, whose back link is the address of a node's pObjects field; further
// down the list it points into another object. Check nSpaceDivisionListHead first.
CollisionCOctree::Node* NodeOfObjectsField(SpaceDivisionObject** ppField)
{
	return reinterpret_cast<CollisionCOctree::Node*>(reinterpret_cast<char*>(ppField) - offsetof(CollisionCOctree::Node, pObjects));
}

void LinkAsHead(SpaceDivisionObject& object, CollisionCOctree::Node* pNode)
{
	object.ppSpaceDivisionLinkBack = &pNode->pObjects;
	object.nSpaceDivisionListHead = 1;
}

}

CollisionCOctree::CollisionCOctree(Vec3 const& v3WorldHalfExtent)
{
	float fLargest = std::fmax(std::fabs(v3WorldHalfExtent.x), std::fmax(std::fabs(v3WorldHalfExtent.y), std::fabs(v3WorldHalfExtent.z)));
	// A world without extent still maps somewhere rather than dividing by zero.
	if (!(fLargest > 0.0f) || !std::isfinite(fLargest))
		fLargest = 1.0f;
	afOffset[0] = afOffset[1] = afOffset[2] = fLargest;
	// Maps -fLargest to 0 and +fLargest to 2^30. With fLargest 64 the scale is 2^23, so a world
	// position of 16 becomes 80 * 2^23 = 671088640.
	fScale = 536870912.0f / fLargest;
}

CollisionCOctree::~CollisionCOctree()
{
	// The nodes belong to the objects.
	afOffset[0] = afOffset[1] = afOffset[2] = 0.0f;
	fScale = 0.0f;
	pRoot = nullptr;
	pFreeNodes = nullptr;
}

std::uint32_t CollisionCOctree::IntegerPosition(float fWorld) const
{
	// Doubles carry the 30-bit result, which a float would round. The negated test below also
	// sends a NaN to 0.
	double fPosition = (double(fWorld) + double(afOffset[0])) * double(fScale);
	if (!(fPosition > 0.0))
		return 0;
	if (fPosition > double(k_nIntegerCube))
		return k_nIntegerCube;
	return std::uint32_t(fPosition);
}

CollisionCOctree::Node* CollisionCOctree::LeafRecordOf(SpaceDivisionObject& object)
{
	if (object.GetSpaceDivisionNodeMemorySize() < k_nLeafRecordBytes + int(sizeof(Node)))
		return nullptr;
	return static_cast<Node*>(object.GetSpaceDivisionNodeMemory());
}

CollisionCOctree::Node* CollisionCOctree::SpareNodeOf(SpaceDivisionObject& object)
{
	Node* pLeaf = LeafRecordOf(object);
	return pLeaf ? reinterpret_cast<Node*>(reinterpret_cast<char*>(pLeaf) + k_nLeafRecordBytes) : nullptr;
}

int CollisionCOctree::CountFreeNodes() const
{
	int nCount = 0;
	for (Node* pNode = pFreeNodes; pNode; pNode = pNode->pParent)
		++nCount;
	return nCount;
}

CollisionCOctree::Node* CollisionCOctree::PopFree()
{
	Node* pNode = pFreeNodes;
	if (!pNode)
		return nullptr;
	UnlinkFree(pNode);
	std::memset(static_cast<void*>(pNode), 0, sizeof(Node));
	pNode->nFlags = k_nPoolNode;
	return pNode;
}

void CollisionCOctree::PushFree(Node* pNode)
{
	pNode->nFlags = k_nPoolNode | k_nFree;
	// A free node's pParent serves as the list's forward link, so callers must have finished with
	// the real parent before this.
	pNode->pParent = pFreeNodes;
	pNode->pPrevFree = nullptr;
	if (pFreeNodes)
		pFreeNodes->pPrevFree = pNode;
	pFreeNodes = pNode;
}

void CollisionCOctree::UnlinkFree(Node* pNode)
{
	Node* pNext = pNode->pParent;
	Node* pPrev = pNode->pPrevFree;
	if (pPrev)
		pPrev->pParent = pNext;
	else
		pFreeNodes = pNext;
	if (pNext)
		pNext->pPrevFree = pPrev;
	pNode->pParent = nullptr;
	pNode->pPrevFree = nullptr;
}

void CollisionCOctree::ReplaceInParent(Node* pOld, Node* pNew)
{
	// The parent's child mask and count stay right because the new node takes over the same slot.
	// pOld keeps its fields, so the caller still has to release or reattach it.
	pNew->pParent = pOld->pParent;
	pNew->nOctant = pOld->nOctant;
	if (pNew->pParent)
		pNew->pParent->apChildren[pNew->nOctant] = pNew;
	else
		pRoot = pNew;
}

void CollisionCOctree::AttachChild(Node* pParent, Node* pChild)
{
	int nOctant = OctantOf(pParent, pChild);
	pChild->pParent = pParent;
	pChild->nOctant = std::uint8_t(nOctant);
	pParent->apChildren[nOctant] = pChild;
	pParent->nChildMask |= std::uint8_t(1u << nOctant);
	++pParent->nChildCount;
}

void CollisionCOctree::PushObject(Node* pNode, SpaceDivisionObject& object)
{
	SpaceDivisionObject* pOldHead = pNode->pObjects;
	object.pNextSpaceDivisionObject = pOldHead;
	if (pOldHead)
	{
		// The old head now hangs from an object instead of a node; with its head mark left on,
		// Remove would compute a node from the wrong address.
		pOldHead->ppSpaceDivisionLinkBack = &object.pNextSpaceDivisionObject;
		pOldHead->nSpaceDivisionListHead = 0;
	}
	pNode->pObjects = &object;
	LinkAsHead(object, pNode);
}

// A node without children hands its place and its objects to a free leaf record.
void CollisionCOctree::MoveIntoLeafRecord(Node* pFrom, Node* pLeaf)
{
	// Just the leading part of a node fits, without child slots. The source keeps its contents,
	// and the caller has to free it.
	std::memcpy(static_cast<void*>(pLeaf), pFrom, size_t(k_nLeafRecordBytes));
	pLeaf->nFlags = k_nLeafRecord;
	pLeaf->nChildMask = 0;
	pLeaf->nChildCount = 0;
	ReplaceInParent(pFrom, pLeaf);
	if (pLeaf->pObjects)
		LinkAsHead(*pLeaf->pObjects, pLeaf);
}

void CollisionCOctree::Release(Node* pNode)
{
	if (pNode->nFlags & k_nLeafRecord)
		pNode->nFlags = k_nLeafRecord | k_nFree;
	else
		PushFree(pNode);
}

// An empty node with one child gives its place to the child.
void CollisionCOctree::Collapse(Node* pNode)
{
	Node* pChild = nullptr;
	for (int i = 0; i < 8 && !pChild; ++i)
		if (pNode->nChildMask & (1u << i))
			pChild = pNode->apChildren[i];
	// The child can take the node's octant, since its block lies inside the node's. This must come
	// before Release, which overwrites pParent.
	ReplaceInParent(pNode, pChild);
	Release(pNode);
}

void CollisionCOctree::RemoveThisNode(Node* pNode)
{
	// A node without objects needs at least two children, and a node without children must sit in
	// a leaf record. The cases below restore this for the parent once it has lost a child.
	Node* pParent = pNode->pParent;
	if (pParent)
	{
		pParent->apChildren[pNode->nOctant] = nullptr;
		pParent->nChildMask &= std::uint8_t(~(1u << pNode->nOctant));
		--pParent->nChildCount;
		if (pParent->nChildCount == 1 && !pParent->pObjects)
			Collapse(pParent);
		else if (pParent->nChildCount == 0 && pParent->pObjects)
		{
			// The parent is a pool node, so the records of the objects in its list are free and
			// the head's can take over.
			MoveIntoLeafRecord(pParent, LeafRecordOf(*pParent->pObjects));
			PushFree(pParent);
		}
		else if (pParent->nChildCount == 0)
			RemoveThisNode(pParent);
	}
	else
		pRoot = nullptr;
	Release(pNode);
}

void CollisionCOctree::InitialiseSpaceDivisionObject(SpaceDivisionObject& object)
{
	Node* pLeaf = LeafRecordOf(object);
	if (!pLeaf)
		return;
	// The object must not be initialised already: this wipes its record, and pushing the same
	// spare twice would corrupt the free list.
	std::memset(static_cast<void*>(pLeaf), 0, size_t(k_nLeafRecordBytes));
	pLeaf->nFlags = k_nLeafRecord;
	Node* pSpare = SpareNodeOf(object);
	std::memset(static_cast<void*>(pSpare), 0, sizeof(Node));
	PushFree(pSpare);
}

void CollisionCOctree::FinaliseSpaceDivisionObject(SpaceDivisionObject& object)
{
	Node* pSpare = SpareNodeOf(object);
	if (!pSpare)
		return;
	// The memory is about to go back to its owner: nothing may stay linked into it.
	if (object.ppSpaceDivisionLinkBack)
		Remove(object);
	// Tested after Remove, which may itself have put this spare back on the list.
	if (pSpare->nFlags & k_nFree)
	{
		UnlinkFree(pSpare);
		pSpare->nFlags = 0;
		return;
	}
	// In use: another spare takes its contents. One is always free, since a tree of n objects
	// needs fewer than n pool nodes and this object has already left it.
	Node* pCopy = pFreeNodes;
	if (!pCopy)
		return;
	UnlinkFree(pCopy);
	std::memcpy(static_cast<void*>(pCopy), pSpare, sizeof(Node));
	ReplaceInParent(pSpare, pCopy);
	// Children and the head object hold the node's address, so both must be turned to the copy.
	for (int i = 0; i < 8; ++i)
		if (pCopy->nChildMask & (1u << i))
			pCopy->apChildren[i]->pParent = pCopy;
	if (pCopy->pObjects)
		LinkAsHead(*pCopy->pObjects, pCopy);
	pSpare->nFlags = 0;
}

void CollisionCOctree::Add(SpaceDivisionObject& object)
{
	Node* pLeaf = LeafRecordOf(object);
	if (!pLeaf)
		return;

	AABB const& box = object.GetCollisionGridWorldAABB();
	Vec3 const& h = box.v3HalfExtent;
	float fLargest = std::fmax(std::fabs(h.x), std::fmax(std::fabs(h.y), std::fabs(h.z)));
	double fUnits = double(fLargest) * double(fScale);
	if (!(fUnits <= 536870912.0))
		fUnits = 536870912.0;
	std::uint32_t nUnits = std::uint32_t(fUnits);
	// The size is a power of two above the half extent, and the block is twice as wide. Half
	// extent 5 at position 37 gives nSize 8 and a block from 32 to 48 with centre 40.
	std::uint32_t nSize = nUnits < 2 ? 1u : 1u << (HighestBit(nUnits) + 1);
	std::uint32_t anCentre[3];
	for (int i = 0; i < 3; ++i)
		anCentre[i] = (IntegerPosition(box.v3Centre[i]) & ~(2u * nSize - 1u)) + nSize;

	if (object.ppSpaceDivisionLinkBack)
	{
		// Moving within the block costs no tree change. The record remembers the block even while
		// it is free and the object sits in another node.
		if (pLeaf->nSize == nSize && pLeaf->anCentre[0] == anCentre[0] && pLeaf->anCentre[1] == anCentre[1]
			&& pLeaf->anCentre[2] == anCentre[2])
			return;
		Remove(object);
	}

	std::memset(static_cast<void*>(pLeaf), 0, size_t(k_nLeafRecordBytes));
	pLeaf->nSize = nSize;
	for (int i = 0; i < 3; ++i)
		pLeaf->anCentre[i] = anCentre[i];
	pLeaf->nFlags = k_nLeafRecord | k_nFree;
	object.pNextSpaceDivisionObject = nullptr;

	if (!pRoot)
	{
		pLeaf->nFlags = k_nLeafRecord;
		pRoot = pLeaf;
		PushObject(pLeaf, object);
		return;
	}

	// Without a spare node (only for an object that was never initialised) the object stays out.
	Node* pNode = pRoot;
	for (;;)
	{
		// A centre has its size's bit set and zeros below, so nested blocks differ at most up to
		// the larger size's bit, and separate ones above it. Centres 40 and 8 of size 8 differ by
		// 32, halved 16, which is not below 8: they are apart.
		std::uint32_t nDiff = (anCentre[0] ^ pNode->anCentre[0]) | (anCentre[1] ^ pNode->anCentre[1]) | (anCentre[2] ^ pNode->anCentre[2]);
		std::uint32_t nHalfDiff = nDiff >> 1;
		if (nHalfDiff >= pNode->nSize && nHalfDiff >= nSize)
		{
			// Apart: a branch at the smallest aligned block holding both.
			Node* pBranch = PopFree();
			if (!pBranch)
				return;
			// For centres 40 and 8 the highest differing bit is 5, so the branch gets size 32 and
			// centre 32, with 8 in its lower half and 40 in its upper.
			int nBit = HighestBit(nDiff);
			pBranch->nSize = 1u << nBit;
			for (int i = 0; i < 3; ++i)
				pBranch->anCentre[i] = (anCentre[i] & ~((2u << nBit) - 1u)) + (1u << nBit);
			// Must precede AttachChild, which overwrites the parent and octant read here.
			ReplaceInParent(pNode, pBranch);
			AttachChild(pBranch, pNode);
			AttachChild(pBranch, pLeaf);
			pLeaf->nFlags = k_nLeafRecord;
			PushObject(pLeaf, object);
			return;
		}
		// From here on one block holds the other, so sizes alone decide; equal sizes mean the same
		// block.
		if (nSize > pNode->nSize)
		{
			// The object's block holds the node's: a pool node for it goes above.
			Node* pAbove = PopFree();
			if (!pAbove)
				return;
			pAbove->nSize = nSize;
			for (int i = 0; i < 3; ++i)
				pAbove->anCentre[i] = anCentre[i];
			ReplaceInParent(pNode, pAbove);
			AttachChild(pAbove, pNode);
			PushObject(pAbove, object);
			return;
		}
		if (nSize == pNode->nSize)
		{
			PushObject(pNode, object);
			return;
		}
		if (pNode->nFlags & k_nLeafRecord)
		{
			// A leaf record has no child slots: a pool node takes its place first.
			Node* pPool = PopFree();
			if (!pPool)
				return;
			pPool->nSize = pNode->nSize;
			for (int i = 0; i < 3; ++i)
				pPool->anCentre[i] = pNode->anCentre[i];
			pPool->pObjects = pNode->pObjects;
			ReplaceInParent(pNode, pPool);
			if (pPool->pObjects)
				LinkAsHead(*pPool->pObjects, pPool);
			pNode->nFlags = k_nLeafRecord | k_nFree;
			pNode = pPool;
		}
		int nOctant = OctantOf(pNode, pLeaf);
		if (!(pNode->nChildMask & (1u << nOctant)))
		{
			AttachChild(pNode, pLeaf);
			pLeaf->nFlags = k_nLeafRecord;
			PushObject(pLeaf, object);
			return;
		}
		pNode = pNode->apChildren[nOctant];
	}
}

void CollisionCOctree::Remove(SpaceDivisionObject& object)
{
	if (!object.ppSpaceDivisionLinkBack)
		return;
	Node* pLeaf = LeafRecordOf(object);
	bool bLeafInTree = pLeaf && !(pLeaf->nFlags & k_nFree);
	SpaceDivisionObject* pNext = object.pNextSpaceDivisionObject;

	if (object.nSpaceDivisionListHead)
	{
		Node* pHolder = NodeOfObjectsField(object.ppSpaceDivisionLinkBack);
		// A holder left empty with two or more children stays in the tree as a plain branch.
		pHolder->pObjects = pNext;
		if (pNext)
		{
			LinkAsHead(*pNext, pHolder);
			if (bLeafInTree)
			{
				MoveIntoLeafRecord(pHolder, LeafRecordOf(*pNext));
				pLeaf->nFlags = k_nLeafRecord | k_nFree;
			}
		}
		else if (pHolder->nChildCount == 1)
			Collapse(pHolder);
		else if (pHolder->nChildCount == 0)
			RemoveThisNode(pHolder);
	}
	else
	{
		*object.ppSpaceDivisionLinkBack = pNext;
		if (pNext)
			pNext->ppSpaceDivisionLinkBack = object.ppSpaceDivisionLinkBack;
		if (bLeafInTree)
		{
			// The node is this object's own record: the object before it in the list takes it over.
			SpaceDivisionObject* pPrev = pLeaf->pObjects;
			// The back link is the address of the predecessor's next field, so comparing addresses
			// finds that object.
			while (pPrev && &pPrev->pNextSpaceDivisionObject != object.ppSpaceDivisionLinkBack)
				pPrev = pPrev->pNextSpaceDivisionObject;
			if (pPrev)
			{
				MoveIntoLeafRecord(pLeaf, LeafRecordOf(*pPrev));
				pLeaf->nFlags = k_nLeafRecord | k_nFree;
			}
		}
	}
	// A null back link marks the object as outside the tree; Add, Remove and
	// FinaliseSpaceDivisionObject test it.
	object.ppSpaceDivisionLinkBack = nullptr;
	object.pNextSpaceDivisionObject = nullptr;
	object.nSpaceDivisionListHead = 0;
}

void CollisionCOctree::ForAllIntersections(AABB const& box, SpaceDivisionCallback pfnCallback, void* pUser)
{
	if (!pRoot)
		return;
	FindData data;
	for (int i = 0; i < 3; ++i)
	{
		data.afCentre[i] = box.v3Centre[i];
		data.afHalfExtent[i] = box.v3HalfExtent[i];
		data.anCentre[i] = IntegerPosition(box.v3Centre[i]);
		double fHalf = double(box.v3HalfExtent[i]) * double(fScale);
		// Beyond the cube every node is reached anyway; the clamp only keeps the conversion defined.
		data.anHalfExtent[i] = fHalf > 0.0 ? (fHalf < 4294967040.0 ? std::uint32_t(fHalf) : 4294967040u) : 0u;
	}
	data.pfnCallback = pfnCallback;
	data.pUser = pUser;
	FindRecursive(pRoot, data);
}

// Reports candidates, not exact overlaps. Leaving at a node skips its whole subtree: a child has
// at most half the size and a block inside this one, so its limit of two sizes stays within this
// node's. With size 8 and a query half extent of 5, a gap of up to 21 passes.
void CollisionCOctree::FindRecursive(Node* pNode, FindData const& data) const
{
	for (int i = 0; i < 3; ++i)
	{
		std::int64_t nGap = std::int64_t(pNode->anCentre[i]) - std::int64_t(data.anCentre[i]);
		if (nGap < 0)
			nGap = -nGap;
		// A node's objects may reach one node size beyond its block.
		if (nGap > std::int64_t(data.anHalfExtent[i]) + 2 * std::int64_t(pNode->nSize))
			return;
	}
	for (SpaceDivisionObject* pObject = pNode->pObjects; pObject;)
	{
		// Remove clears this link, so it is read before the callback gets the object.
		SpaceDivisionObject* pNext = pObject->pNextSpaceDivisionObject;
		data.pfnCallback(*pObject, data.pUser);
		pObject = pNext;
	}
	for (int i = 0; i < 8; ++i)
		if (pNode->nChildMask & (1u << i))
			FindRecursive(pNode->apChildren[i], data);
}

void CollisionCOctree::ForAllIntersectionsWithLineSegment(Vec3 const& v3Start, Vec3 const& v3End,
	SpaceDivisionCallback pfnCallback, void* pUser)
{
	if (!pRoot)
		return;
	FindForLineData data;
	data.pfnCallback = pfnCallback;
	data.pUser = pUser;
	for (int i = 0; i < 3; ++i)
	{
		FindForLineData::Axis& axis = data.aAxis[i];
		// Not clamped, unlike IntegerPosition: pulling one end to the world's border would change
		// the segment's direction.
		float fStart = float((double(v3Start[i]) + double(afOffset[i])) * double(fScale));
		float fEnd = float((double(v3End[i]) + double(afOffset[i])) * double(fScale));
		axis.fStart = fStart;
		axis.fDelta = fEnd - fStart;
		// An axis with almost no travel is kept out of the division and tested by plain distance
		// instead.
		axis.nUsable = std::fabs(axis.fDelta) > 0.001f ? 1 : 0;
		axis.fInverseDelta = axis.nUsable ? 1.0f / axis.fDelta : 0.0f;
		axis.fMiddle = (fStart + fEnd) * 0.5f;
		axis.fHalfSpan = std::fabs(fStart - fEnd) * 0.5f;
	}
	FindForLineRecursive(pRoot, data);
}

void CollisionCOctree::FindForLineRecursive(Node* pNode, FindForLineData const& data) const
{
	float fReach = 3.0f * float(pNode->nSize);
	float fMin = 0.0f;
	float fMax = 1.0f;
	for (int i = 0; i < 3; ++i)
	{
		FindForLineData::Axis const& axis = data.aAxis[i];
		float fCentre = float(pNode->anCentre[i]);
		if (axis.nUsable)
		{
			// The sign swaps the two planes for a segment running backwards, so fNear does not
			// exceed fFar. From 10 to 110, or from 110 to 10, a centre of 60 with reach 24 gives
			// 0.26 and 0.74.
			float fSign = std::signbit(axis.fInverseDelta) ? -1.0f : 1.0f;
			float fGap = fCentre - axis.fStart;
			float fNear = (fGap - fSign * fReach) * axis.fInverseDelta;
			float fFar = (fGap + fSign * fReach) * axis.fInverseDelta;
			if (fMax < fNear || fMin > fFar)
				return;
			fMin = std::fmax(fMin, fNear);
			fMax = std::fmin(fMax, fFar);
		}
		else if (std::fabs(axis.fMiddle - fCentre) > axis.fHalfSpan + fReach)
			return;
	}
	for (SpaceDivisionObject* pObject = pNode->pObjects; pObject;)
	{
		SpaceDivisionObject* pNext = pObject->pNextSpaceDivisionObject;
		data.pfnCallback(*pObject, data.pUser);
		pObject = pNext;
	}
	for (int i = 0; i < 8; ++i)
		if (pNode->nChildMask & (1u << i))
			FindForLineRecursive(pNode->apChildren[i], data);
}

}
