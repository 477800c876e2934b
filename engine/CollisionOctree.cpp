#include "engine/CollisionOctree.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "engine/Allocation.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace VL
{

namespace
{

// A box query's widening, in cells and as a share of the half extents: the places it compares run
// up to 65536 cells, where a float step is 1/128 of a cell.
constexpr float k_fCellSlack = 0.05f;
constexpr float k_fReachWidening = 1.0001f;
// How far inside a node's loose cube a segment's ends must lie for the segment to pass it untested:
// a share of the cube's half side, less a share of the size of the numbers.
constexpr float k_fInsideShare = 0.999f;
constexpr float k_fInsideSlack = 1e-5f;

float Component(Vec3 const& v, int nAxis)
{
	return nAxis == 0 ? v.x : (nAxis == 1 ? v.y : v.z);
}

// The component of largest magnitude; x wins ties over y, and y over z.
float LargestComponent(Vec3 const& v)
{
	float fBest = v.x;
	if (std::fabs(v.y) > std::fabs(fBest))
		fBest = v.y;
	if (std::fabs(v.z) > std::fabs(fBest))
		fBest = v.z;
	return fBest;
}

// Truncation toward zero that cannot overflow: anything outside [lo, hi] (or not a number) is
// clamped, so a damaged box can only make a query less selective.
int ClampedInt(float f, int nLow, int nHigh)
{
	if (!(f > float(nLow)))
		return nLow;
	if (!(f < float(nHigh)))
		return nHigh;
	return int(f);
}

// Per axis, the octants of the lower children; the upper ones are the rest.
constexpr unsigned k_anLowerOctants[3] = {0x0fu, 0x33u, 0x55u};

// The octants a box query goes on into, by which of the lower (bits 0-2, one an axis) and the upper
// children (bits 3-5) along each axis it may meet.
constexpr auto k_anOctantsOfAxes = []
{
	std::array<std::uint8_t, 64> anOctants{};
	for (unsigned nAxes = 0; nAxes < 64; ++nAxes)
	{
		unsigned nOctants = 0xffu;
		for (int a = 0; a < 3; ++a)
		{
			unsigned nLower = (nAxes >> a) & 1u ? k_anLowerOctants[a] : 0u;
			unsigned nUpper = (nAxes >> (3 + a)) & 1u ? ~k_anLowerOctants[a] & 0xffu : 0u;
			nOctants &= nLower | nUpper;
		}
		anOctants[nAxes] = std::uint8_t(nOctants);
	}
	return anOctants;
}();

// Calls visit(octant, child) for the present children of a node in octant order: a full node's
// slots, or a compact node's one child.
template <class Visit> void ForEachChild(CollisionOctree::Node* pNode, Visit visit)
{
	CollisionOctree::Node** ppChildren = CollisionOctree::Children(pNode);
	if (!(pNode->nFlags & CollisionOctree::k_nNodeFull))
	{
		if (pNode->nChildCount && ppChildren[0])
			visit(int(pNode->nChildOctant), ppChildren[0]);
		return;
	}
	for (int nOctant = 0; nOctant < 8; ++nOctant)
		if (ppChildren[nOctant])
			visit(nOctant, ppChildren[nOctant]);
}

}

void* SpaceDivision::operator new(std::size_t nSize) noexcept
{
	return Allocate(nSize);
}

void SpaceDivision::operator delete(void* p) noexcept
{
	if (p)
		Free(p);
}

CollisionOctree::Node** CollisionOctree::Children(Node* pNode)
{
	return reinterpret_cast<Node**>(reinterpret_cast<char*>(pNode) + offsetof(Node, apChildren));
}

CollisionOctree::CollisionOctree(Vec3 const& v3WorldCentre, Vec3 const& v3WorldHalfExtent, float fCellSize, int nMemoryBytes)
{
	static_assert(offsetof(Node, apChildren) + 8 * sizeof(Node*) <= k_nFullNodeWords * 4, "full node must fit its words");
	static_assert(offsetof(Node, apChildren) + sizeof(Node*) <= k_nCompactNodeWords * 4, "compact node must fit its words");

	float fLength = 2.0f * LargestComponent(v3WorldHalfExtent);
	float fCells = fLength / fCellSize + 1.0f;
	if (!(fCells < 65536.0f))
		fCells = 65536.0f;
	int nCellCount = ClampedInt(fCells, 1, 65536);
	nDepth = 0;
	while (nCellCount >> nDepth)
		++nDepth;

	v3Centre = v3WorldCentre;
	float fDepthSpan = float(nDepth) * fCellSize;
	float fHalf = 0.5f * (fDepthSpan > fLength ? fDepthSpan : fLength);
	v3HalfExtent = Vec3(fHalf, fHalf, fHalf);
	nCells = 1 << nDepth;
	fCellScale = float(nCells) / (2.0f * fHalf);

	int nBytes = nMemoryBytes < k_nMinBudgetBytes ? k_nMinBudgetBytes : nMemoryBytes;
	// An even word count keeps the compact nodes cut from the back aligned for their pointers.
	nMemoryWords = (nBytes / 4) & ~1;
	pMemory = static_cast<std::uint32_t*>(Allocate(std::size_t(nMemoryWords) * 4));
	std::memset(pMemory, 0, std::size_t(nMemoryWords) * 4);

	// Cut the whole block at once, alternating ends, so the budget holds the two forms about one
	// to one; the first full node is the root.
	do
	{
		Node* pFull = NodeAt(nFrontUsed);
		nFrontUsed += k_nFullNodeWords;
		if (!pRoot)
		{
			pRoot = pFull;
			pRoot->nFlags = k_nNodeFull;
		}
		else
			PushFree(pFreeFullNodes, pFull);
		if (nFrontUsed < nMemoryWords - nBackUsed - k_nCompactNodeWords)
		{
			nBackUsed += k_nCompactNodeWords;
			PushFree(pFreeCompactNodes, NodeAt(nMemoryWords - nBackUsed));
		}
	} while (nFrontUsed + k_nFullNodeWords < nMemoryWords - nBackUsed);
}

CollisionOctree::~CollisionOctree()
{
	if (pMemory)
		Free(pMemory);
	pMemory = nullptr;
	nMemoryWords = 0;
	nDepth = 0;
	v3Centre = Vec3(0.0f, 0.0f, 0.0f);
	v3HalfExtent = Vec3(0.0f, 0.0f, 0.0f);
	pRoot = nullptr;
}

CollisionOctree::Node* CollisionOctree::NodeAt(int nWord) const
{
	return reinterpret_cast<Node*>(pMemory + nWord);
}

bool CollisionOctree::IsInBlock(void const* p) const
{
	auto const* pByte = static_cast<unsigned char const*>(p);
	auto const* pStart = reinterpret_cast<unsigned char const*>(pMemory);
	return pByte >= pStart && pByte < pStart + std::size_t(nMemoryWords) * 4;
}

int CollisionOctree::CellOf(float fValue, int nAxis) const
{
	float fCell = (fValue - Component(v3Centre, nAxis)) * fCellScale + float(nCells / 2);
	return ClampedInt(fCell, 0, nCells - 1);
}

// Free lists link through pItems (next) and pParent (address of the referring link).
void CollisionOctree::PushFree(Node*& pList, Node* pNode)
{
	pNode->nFlags = k_nNodeFree;
	pNode->pItems = reinterpret_cast<SpaceDivisionObject*>(pList);
	pNode->pParent = reinterpret_cast<Node*>(&pList);
	if (pList)
		pList->pParent = reinterpret_cast<Node*>(&pNode->pItems);
	pList = pNode;
}

void CollisionOctree::UnlinkFree(Node* pNode)
{
	Node** ppPrev = reinterpret_cast<Node**>(pNode->pParent);
	Node* pNext = reinterpret_cast<Node*>(pNode->pItems);
	*ppPrev = pNext;
	if (pNext)
		pNext->pParent = reinterpret_cast<Node*>(ppPrev);
	pNode->pItems = nullptr;
	pNode->pParent = nullptr;
	pNode->nFlags = 0;
}

CollisionOctree::Node* CollisionOctree::PopFree(Node*& pList, int nWords)
{
	Node* pNode = pList;
	if (!pNode)
		return nullptr;
	UnlinkFree(pNode);
	std::memset(pNode, 0, std::size_t(nWords) * 4);
	return pNode;
}

int CollisionOctree::CountFreeFullNodes() const
{
	int n = 0;
	for (Node* p = pFreeFullNodes; p; p = reinterpret_cast<Node*>(p->pItems))
		++n;
	return n;
}

int CollisionOctree::CountFreeCompactNodes() const
{
	int n = 0;
	for (Node* p = pFreeCompactNodes; p; p = reinterpret_cast<Node*>(p->pItems))
		++n;
	return n;
}

void CollisionOctree::SetSlotInParent(Node* pNode, Node* pValue)
{
	Node* pParent = pNode->pParent;
	if (pParent->nFlags & k_nNodeFull)
		Children(pParent)[pNode->nOctantInParent] = pValue;
	else
		Children(pParent)[0] = pValue;
}

CollisionOctree::Node* CollisionOctree::ObtainCompactNode(Node** ppTrack)
{
	if (pFreeCompactNodes)
		return PopFree(pFreeCompactNodes, k_nCompactNodeWords);
	// Take words from the front, but never the root's (the first 88 words).
	if (nFrontUsed < 89 || !pFreeFullNodes)
		return nullptr;
	if (nFrontUsed + k_nCompactNodeWords > nMemoryWords - nBackUsed)
	{
		nFrontUsed -= k_nFullNodeWords;
		RelocateBigItem(nFrontUsed, ppTrack);
	}
	nBackUsed += k_nCompactNodeWords;
	Node* pNode = NodeAt(nMemoryWords - nBackUsed);
	std::memset(pNode, 0, k_nCompactNodeWords * 4);
	return pNode;
}

CollisionOctree::Node* CollisionOctree::ObtainFullNode(Node** ppTrack)
{
	if (pFreeFullNodes)
		return PopFree(pFreeFullNodes, k_nFullNodeWords);
	if (nBackUsed < 1)
		return nullptr;
	while (nFrontUsed + k_nFullNodeWords > nMemoryWords - nBackUsed)
	{
		if (nBackUsed < k_nCompactNodeWords)
			return nullptr;
		Node* pBack = NodeAt(nMemoryWords - nBackUsed);
		if (pBack->nFlags & k_nNodeFree)
			UnlinkFree(pBack);
		else
		{
			Node* pMoved = PopFree(pFreeCompactNodes, k_nCompactNodeWords);
			if (!pMoved)
				return nullptr;
			std::memcpy(static_cast<void*>(pMoved), pBack, k_nCompactNodeWords * 4);
			if (pMoved->nChildCount && Children(pMoved)[0])
				Children(pMoved)[0]->pParent = pMoved;
			if (pMoved->pParent)
				SetSlotInParent(pMoved, pMoved);
			if (pMoved->pItems)
				pMoved->pItems->ppSpaceDivisionLinkBack = &pMoved->pItems;
			if (ppTrack && *ppTrack == pBack)
				*ppTrack = pMoved;
		}
		nBackUsed -= k_nCompactNodeWords;
	}
	Node* pNode = NodeAt(nFrontUsed);
	std::memset(pNode, 0, k_nFullNodeWords * 4);
	nFrontUsed += k_nFullNodeWords;
	return pNode;
}

void CollisionOctree::RelocateBigItem(int nWord, Node** ppTrack)
{
	++nChanges;
	SettleHeld();
	Node* pOld = NodeAt(nWord);
	if (pOld->nFlags & k_nNodeFree)
	{
		UnlinkFree(pOld);
		return;
	}
	Node* pNew = pFreeFullNodes;
	if (!pNew)
		return;
	UnlinkFree(pNew);
	std::memcpy(static_cast<void*>(pNew), pOld, k_nFullNodeWords * 4);
	Node** ppChildren = Children(pNew);
	for (int i = 0; i < 8; ++i)
		if (ppChildren[i])
			ppChildren[i]->pParent = pNew;
	if (pNew->pItems)
		pNew->pItems->ppSpaceDivisionLinkBack = &pNew->pItems;
	if (pNew->pParent)
		SetSlotInParent(pNew, pNew);
	if (pRoot == pOld)
		pRoot = pNew;
	if (ppTrack && *ppTrack == pOld)
		*ppTrack = pNew;
}

CollisionOctree::Node* CollisionOctree::GetChild(Node** ppNode, int nOctant)
{
	Node* pNode = *ppNode;
	if (!(pNode->nFlags & k_nNodeFull))
	{
		if (pNode->nChildCount && pNode->nChildOctant == nOctant)
			return Children(pNode)[0];
		if (!pNode->nChildCount)
		{
			Node* pChild = ObtainCompactNode(ppNode);
			if (!pChild)
				return nullptr;
			pNode = *ppNode;
			Children(pNode)[0] = pChild;
			pNode->nChildOctant = std::uint8_t(nOctant);
			pNode->nChildCount++;
			pChild->pParent = pNode;
			pChild->nOctantInParent = std::uint8_t(nOctant);
			pChild->nFlags = 0;
			return pChild;
		}
		// A second octant is wanted: the compact node grows into a full one.
		Node* pFull = ObtainFullNode(ppNode);
		if (!pFull)
			return nullptr;
		pNode = *ppNode;
		pFull->pParent = pNode->pParent;
		pFull->nOctantInParent = pNode->nOctantInParent;
		SetSlotInParent(pFull, pFull);
		pFull->pItems = pNode->pItems;
		if (pFull->pItems)
			pFull->pItems->ppSpaceDivisionLinkBack = &pFull->pItems;
		pFull->nChildCount = 1;
		pFull->nFlags = k_nNodeFull;
		pFull->fReach = pNode->fReach;
		Node* pOnlyChild = Children(pNode)[0];
		Children(pFull)[pNode->nChildOctant] = pOnlyChild;
		pOnlyChild->pParent = pFull;
		PushFree(pFreeCompactNodes, pNode);
		*ppNode = pFull;
		pNode = pFull;
	}
	Node* pChild = Children(pNode)[nOctant];
	if (pChild)
		return pChild;
	pChild = ObtainCompactNode(ppNode);
	if (!pChild)
		return nullptr;
	pNode = *ppNode;
	Children(pNode)[nOctant] = pChild;
	pChild->pParent = pNode;
	pChild->nOctantInParent = std::uint8_t(nOctant);
	pChild->nChildCount = 0;
	pChild->nFlags = 0;
	pNode->nChildCount++;
	return pChild;
}

void CollisionOctree::Add(SpaceDivisionObject& object)
{
	++nChanges;
	AABB const& box = object.GetCollisionGridWorldAABB();
	float fExtent = LargestComponent(box.v3HalfExtent);
	int nCellX = CellOf(box.v3Centre.x, 0);
	int nCellY = CellOf(box.v3Centre.y, 1);
	int nCellZ = CellOf(box.v3Centre.z, 2);
	Vec3 const& h = box.v3HalfExtent;
	float fReach = std::fmax(std::fabs(h.x), std::fmax(std::fabs(h.y), std::fabs(h.z)));
	if (std::isnan(h.x) || std::isnan(h.y) || std::isnan(h.z))
		fReach = std::numeric_limits<float>::infinity();

	if (pHeldNode)
	{
		// The lifted item: the walk below, with every node of the way there, would stop at the
		// level its extent asks for, and the node there is the one it left when its cell is too.
		if (&object == pLastAdded)
		{
			int nTarget = nDepth;
			float fTargetHalf = v3HalfExtent.x;
			while (nTarget > 0)
			{
				--nTarget;
				fTargetHalf *= 0.5f;
				if (!(fTargetHalf > fExtent))
					break;
			}
			if (nTarget == nLastAddedLevel && (nCellX >> nTarget) == anLastAddedCell[0]
				&& (nCellY >> nTarget) == anLastAddedCell[1] && (nCellZ >> nTarget) == anLastAddedCell[2])
			{
				PutBackHeld(object, fReach);
				return;
			}
		}
		SettleHeld();
	}
	if (object.ppSpaceDivisionLinkBack)
		Remove(object);

	Node* pNode = pRoot;
	int nNodeLevel = nDepth;
	float fHalf = v3HalfExtent.x;
	int nLevel = nDepth;
	for (;;)
	{
		--nLevel;
		if (nLevel < 0)
			break;
		int nOctant = (((nCellX >> nLevel) & 1) << 2) | (((nCellY >> nLevel) & 1) << 1) | ((nCellZ >> nLevel) & 1);
		Node* pChild = GetChild(&pNode, nOctant);
		if (!pChild)
			break;
		pNode = pChild;
		nNodeLevel = nLevel;
		fHalf *= 0.5f;
		if (!(fHalf > fExtent))
			break;
	}
	pLastAdded = &object;
	nLastAddedLevel = nNodeLevel;
	anLastAddedCell[0] = nCellX >> nNodeLevel;
	anLastAddedCell[1] = nCellY >> nNodeLevel;
	anLastAddedCell[2] = nCellZ >> nNodeLevel;

	// No node's reach is below a child's, so the climb stops at the first that already reaches as far.
	for (Node* pUp = pNode; pUp && pUp->fReach < fReach; pUp = pUp->pParent)
		pUp->fReach = fReach;

	object.pNextSpaceDivisionObject = pNode->pItems;
	if (pNode->pItems)
		pNode->pItems->ppSpaceDivisionLinkBack = &object.pNextSpaceDivisionObject;
	pNode->pItems = &object;
	object.ppSpaceDivisionLinkBack = &pNode->pItems;
}

void CollisionOctree::Remove(SpaceDivisionObject& object)
{
	++nChanges;
	SettleHeld();
	SpaceDivisionObject** ppLinkBack = object.ppSpaceDivisionLinkBack;
	if (!ppLinkBack)
		return;
	SpaceDivisionObject* pNext = object.pNextSpaceDivisionObject;
	if (pNext)
	{
		pNext->ppSpaceDivisionLinkBack = ppLinkBack;
		*ppLinkBack = pNext;
	}
	else
	{
		*ppLinkBack = nullptr;
		// The items field is the first of a node, so a link back into the block is its node.
		if (IsInBlock(ppLinkBack))
		{
			Node* pNode = reinterpret_cast<Node*>(ppLinkBack);
			if (pNode->pParent)
				Prune(pNode);
		}
	}
	object.ppSpaceDivisionLinkBack = nullptr;
	object.pNextSpaceDivisionObject = nullptr;
}

void CollisionOctree::Lift(SpaceDivisionObject& object)
{
	SettleHeld();
	SpaceDivisionObject** ppLinkBack = object.ppSpaceDivisionLinkBack;
	Node* pNode = reinterpret_cast<Node*>(ppLinkBack);
	Node* pTop = nullptr;
	if (&object == pLastAdded && ppLinkBack && !object.pNextSpaceDivisionObject && IsInBlock(ppLinkBack))
	{
		// Put back where it was and nothing changed since: the chain is the one it came back under.
		pTop = nChanges == nPutBackChanges && pNode == pPutBackNode ? pPutBackTop : PruneTop(pNode);
	}
	if (!pTop)
	{
		Remove(object);
		return;
	}
	++nChanges;
	pNode->pItems = nullptr;
	object.ppSpaceDivisionLinkBack = nullptr;
	object.pNextSpaceDivisionObject = nullptr;
	pHeldNode = pNode;
	pHeldTop = pTop;
}

// Prune's way up, without a change: the highest node it would free below a node that has just
// lost its last item, or null when it would free none or fold a full node into a compact one.
CollisionOctree::Node* CollisionOctree::PruneTop(Node* pNode) const
{
	if ((pNode->nFlags & k_nNodeFull) || pNode->nChildCount || !pNode->pParent)
		return nullptr;
	for (;;)
	{
		Node* pParent = pNode->pParent;
		if (pParent == pRoot)
			return pNode;
		if (pParent->nFlags & k_nNodeFull)
			return pParent->nChildCount == 2 ? nullptr : pNode;
		// A compact parent's one child is this node: it goes too unless it holds items.
		if (pParent->pItems)
			return pNode;
		pNode = pParent;
	}
}

void CollisionOctree::SettleHeld()
{
	if (!pHeldNode)
		return;
	Node* pNode = pHeldNode;
	pHeldNode = nullptr;
	pHeldTop = nullptr;
	Prune(pNode);
}

// Pruning would have freed the chain from the held node up, and the Add after it taken the same
// nodes back from the head of the free list in the same order, cleared, each with the one child
// of the way down: the chain as it stands. Its nodes were never let go, so their reach only grows,
// and the climb stops where it no longer has to, most steps at the held node: the chain itself,
// a dozen nodes for a body on a park, is not touched again until the body changes its node.
void CollisionOctree::PutBackHeld(SpaceDivisionObject& object, float fReach)
{
	Node* pNode = pHeldNode;
	Node* pTop = pHeldTop;
	pHeldNode = nullptr;
	pHeldTop = nullptr;
	for (Node* pUp = pNode; pUp && pUp->fReach < fReach; pUp = pUp->pParent)
		pUp->fReach = fReach;
	object.pNextSpaceDivisionObject = nullptr;
	pNode->pItems = &object;
	object.ppSpaceDivisionLinkBack = &pNode->pItems;
	pPutBackNode = pNode;
	pPutBackTop = pTop;
	nPutBackChanges = nChanges;
}

void CollisionOctree::Prune(Node* pNode)
{
	while (!(pNode->nFlags & k_nNodeFull))
	{
		if (pNode->pItems || pNode->nChildCount)
			return;
		Node* pParent = pNode->pParent;
		SetSlotInParent(pNode, nullptr);
		if (!(pParent->nFlags & k_nNodeFull))
			pParent->nChildOctant = 0;
		pParent->nChildCount--;
		PushFree(pFreeCompactNodes, pNode);
		pNode = pParent;
		if (pNode == pRoot)
			return;
	}
	if (pNode != pRoot && pNode->nChildCount == 1)
		Collapse(pNode);
}

// A full node left with one child becomes a compact node. The compact node is obtained before the
// full node is let go, so a relocation it causes cannot move anything we still hold; when none
// can be had the full node simply stays, which keeps the tree valid.
void CollisionOctree::Collapse(Node* pNode)
{
	Node* pCompact = ObtainCompactNode(&pNode);
	if (!pCompact)
		return;
	Node** ppChildren = Children(pNode);
	int nOctant = 0;
	while (nOctant < 8 && !ppChildren[nOctant])
		++nOctant;
	if (nOctant == 8)
	{
		PushFree(pFreeCompactNodes, pCompact);
		return;
	}
	Node* pChild = ppChildren[nOctant];
	pCompact->pParent = pNode->pParent;
	pCompact->nOctantInParent = pNode->nOctantInParent;
	pCompact->pItems = pNode->pItems;
	if (pCompact->pItems)
		pCompact->pItems->ppSpaceDivisionLinkBack = &pCompact->pItems;
	pCompact->nChildCount = 1;
	pCompact->nChildOctant = std::uint8_t(nOctant);
	pCompact->nFlags = 0;
	pCompact->fReach = pNode->fReach;
	Children(pCompact)[0] = pChild;
	pChild->pParent = pCompact;
	SetSlotInParent(pCompact, pCompact);
	PushFree(pFreeFullNodes, pNode);
}

void CollisionOctree::ForAllIntersections(AABB const& box, SpaceDivisionCallback pfnCallback, void* pUser)
{
	if (!pRoot)
		return;
	FindBoxData data;
	for (int i = 0; i < 3; ++i)
	{
		// As CellOf places an item, before it is cut to a whole cell. Holding both the query's and an
		// item's place to [0, nCells] brings them no further apart, and an item's lies in its node's
		// cell (its far end included): an item whose box overlaps the query's lies within the two
		// boxes' half extents of the query's place, up to the rounding of the sums, which the
		// widening covers many times over (a cell's place is below 65537).
		float fCell = (Component(box.v3Centre, i) - Component(v3Centre, i)) * fCellScale + float(nCells / 2);
		data.afCell[i] = !(fCell > 0.0f) ? 0.0f : fCell < float(nCells) ? fCell : float(nCells);
		data.afRadius[i] = std::fabs(Component(box.v3HalfExtent, i)) * fCellScale * k_fReachWidening + k_fCellSlack;
	}
	data.fReachScale = fCellScale * k_fReachWidening;
	data.pSkip = pHeldNode ? pHeldTop : nullptr;
	data.pfnCallback = pfnCallback;
	data.pUser = pUser;
	FindInBox(pRoot, nDepth, 0, 0, 0, data);
}

void CollisionOctree::FindInBox(Node* pNode, int nLevel, int nCellX, int nCellY, int nCellZ,
	FindBoxData const& data) const
{
	for (SpaceDivisionObject* p = pNode->pItems; p;)
	{
		SpaceDivisionObject* pNext = p->pNextSpaceDivisionObject;
		data.pfnCallback(*p, data.pUser);
		p = pNext;
	}
	if (nLevel <= 0 || !pNode->nChildCount)
		return;
	--nLevel;
	nCellX *= 2;
	nCellY *= 2;
	nCellZ *= 2;
	// A child's items lie in its cell widened by its reach, which is within this node's: in a dense
	// pile a fixed margin of two cells either way walked several times the nodes whose items could
	// touch the query. Judged once a node for the lower and the upper children along each axis, as
	// a mask of the octants left, and without a branch per axis, as the segment walk does.
	float fHalfCell = 0.5f * float(1 << nLevel);
	float fReach = fHalfCell + pNode->fReach * data.fReachScale;
#if defined(__SSE2__)
	// The three axes a lane each; the middles are whole or half cells below 2^24, exact as the sums
	// below. Bits 0-2: the lower children along x, y, z may hold a hit; bits 3-5: the upper ones.
	// Worked out axis by axis, with the conversions between them, this was most of a pile's query.
	float fStep = float(1 << nLevel);
	__m128 vLower = _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(_mm_setr_epi32(nCellX, nCellY, nCellZ, 0)),
		_mm_set1_ps(fStep)), _mm_set1_ps(fHalfCell));
	__m128 vUpper = _mm_add_ps(vLower, _mm_set1_ps(fStep));
	__m128 vQuery = _mm_setr_ps(data.afCell[0], data.afCell[1], data.afCell[2], 0.0f);
	__m128 vNear = _mm_add_ps(_mm_set1_ps(fReach), _mm_setr_ps(data.afRadius[0], data.afRadius[1], data.afRadius[2], 0.0f));
	__m128 vAbsMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
	unsigned nLowerAxes = unsigned(_mm_movemask_ps(_mm_cmple_ps(_mm_and_ps(_mm_sub_ps(vQuery, vLower), vAbsMask), vNear))) & 7u;
	unsigned nUpperAxes = unsigned(_mm_movemask_ps(_mm_cmple_ps(_mm_and_ps(_mm_sub_ps(vQuery, vUpper), vAbsMask), vNear))) & 7u;
	unsigned nOctants = k_anOctantsOfAxes[nLowerAxes | (nUpperAxes << 3)];
#else
	int anCell[3] = {nCellX, nCellY, nCellZ};
	unsigned nOctants = 0xffu;
	for (int a = 0; a < 3; ++a)
	{
		float fLowerMiddle = float(anCell[a] << nLevel) + fHalfCell;
		float fUpperMiddle = float((anCell[a] + 1) << nLevel) + fHalfCell;
		float fNear = fReach + data.afRadius[a];
		unsigned nLower = std::fabs(data.afCell[a] - fLowerMiddle) <= fNear ? k_anLowerOctants[a] : 0u;
		unsigned nUpper = std::fabs(data.afCell[a] - fUpperMiddle) <= fNear ? ~k_anLowerOctants[a] & 0xffu : 0u;
		nOctants &= nLower | nUpper;
	}
#endif
	if (nOctants == 0)
		return;
	Node** ppChildren = Children(pNode);
	if (!(pNode->nFlags & k_nNodeFull))
	{
		int nOctant = int(pNode->nChildOctant);
		Node* pChild = ppChildren[0];
		if (pChild && ((nOctants >> nOctant) & 1u) && pChild != data.pSkip)
			FindInBox(pChild, nLevel, nCellX + ((nOctant >> 2) & 1), nCellY + ((nOctant >> 1) & 1), nCellZ + (nOctant & 1), data);
		return;
	}
#if defined(__SSE2__)
	// The present children, a bit each, from the eight slots at once: a slot tested one by one,
	// then the octant, was two branches a slot that followed no pattern in a pile.
	unsigned nEmpty = 0;
	__m128i vZero = _mm_setzero_si128();
	for (int i = 0; i < 4; ++i)
	{
		__m128i vEqual = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<__m128i const*>(ppChildren + 2 * i)), vZero);
		vEqual = _mm_and_si128(vEqual, _mm_shuffle_epi32(vEqual, _MM_SHUFFLE(2, 3, 0, 1)));
		nEmpty |= unsigned(_mm_movemask_pd(_mm_castsi128_pd(vEqual))) << (2 * i);
	}
	static_assert(sizeof(Node*) == 8, "two slots to a vector");
	unsigned nVisit = nOctants & ~nEmpty & 0xffu;
#else
	unsigned nVisit = 0;
	for (int nOctant = 0; nOctant < 8; ++nOctant)
		nVisit |= ppChildren[nOctant] ? (1u << nOctant) : 0u;
	nVisit &= nOctants;
#endif
	while (nVisit != 0)
	{
		int nOctant = __builtin_ctz(nVisit);
		nVisit &= nVisit - 1;
		Node* pChild = ppChildren[nOctant];
		if (pChild != data.pSkip)
			FindInBox(pChild, nLevel, nCellX + ((nOctant >> 2) & 1), nCellY + ((nOctant >> 1) & 1), nCellZ + (nOctant & 1), data);
	}
}

void CollisionOctree::ForAllIntersectionsWithLineSegment(Vec3 const& v3Start, Vec3 const& v3End,
	SpaceDivisionCallback pfnCallback, void* pUser)
{
	if (!pRoot)
		return;
	SettleHeld();
	FindForLineRecursiveData data;
	data.pOctree = this;
	data.pfnCallback = pfnCallback;
	data.pUser = pUser;
	data.v3Start = v3Start;
	data.v3End = v3End;
	data.bAxesMade = false;
	if (!bLineStartKnown || nLineStartChanges != nChanges)
	{
		pLineStart = pRoot;
		fLineStartHalf = v3HalfExtent.x;
		v3LineStartCentre = v3Centre;
		if (!PassChain(pLineStart, fLineStartHalf, v3LineStartCentre))
			pLineStart = nullptr;
		MakeLineStartInnerBox();
		nLineStartChanges = nChanges;
		bLineStartKnown = true;
	}
	if (!pLineStart)
		return;
	// Most casts lie well inside the start node's loose cube (a park's node, most of the world):
	// six comparisons against a box worked out once stand in for its test, worked out axis by axis.
	bool bInside;
#if defined(__SSE2__)
	__m128 vLow = _mm_loadu_ps(&v3LineStartInnerLow.x);
	__m128 vHigh = _mm_loadu_ps(&v3LineStartInnerHigh.x);
	__m128 vStart = _mm_loadu_ps(&v3Start.x);
	__m128 vEnd = _mm_loadu_ps(&v3End.x);
	__m128 vIn = _mm_and_ps(_mm_and_ps(_mm_cmpgt_ps(vStart, vLow), _mm_cmplt_ps(vStart, vHigh)),
		_mm_and_ps(_mm_cmpgt_ps(vEnd, vLow), _mm_cmplt_ps(vEnd, vHigh)));
	bInside = (_mm_movemask_ps(vIn) & 7) == 7;
#else
	bInside = true;
	for (int i = 0; i < 3; ++i)
	{
		float fLow = Component(v3LineStartInnerLow, i);
		float fHigh = Component(v3LineStartInnerHigh, i);
		bInside &= (Component(v3Start, i) > fLow) & (Component(v3Start, i) < fHigh) & (Component(v3End, i) > fLow) &
			(Component(v3End, i) < fHigh);
	}
#endif
	if (bInside)
		VisitForLine(pLineStart, fLineStartHalf, v3LineStartCentre, data);
	else
		FindForLineRecursive(pLineStart, fLineStartHalf, v3LineStartCentre, data);
}

void CollisionOctree::MakeLineStartInnerBox()
{
	constexpr float k_fInfinity = std::numeric_limits<float>::infinity();
	v3LineStartInnerLow = Vec3(k_fInfinity, k_fInfinity, k_fInfinity);
	v3LineStartInnerHigh = Vec3(-k_fInfinity, -k_fInfinity, -k_fInfinity);
	if (!pLineStart)
		return;
	// Ends within r of the centre are at most |c| + r <= |c| + 3h in size, so the node's own test
	// asks less of them than r falls short of its margin: a hundredth of it, and a millionth of the
	// numbers' size for the rounding of the sums on both sides.
	float fLoose = 3.0f * fLineStartHalf;
	float afLow[3], afHigh[3];
	for (int i = 0; i < 3; ++i)
	{
		float fCentre = Component(v3LineStartCentre, i);
		float fMargin = k_fInsideShare * fLoose - k_fInsideSlack * (3.0f * std::fabs(fCentre) + 2.0f * fLoose);
		float fRadius = 0.99f * fMargin - 1e-6f * (std::fabs(fCentre) + fLoose);
		if (!(fRadius > 0.0f))
			return;
		afLow[i] = fCentre - fRadius;
		afHigh[i] = fCentre + fRadius;
	}
	v3LineStartInnerLow = Vec3(afLow[0], afLow[1], afLow[2]);
	v3LineStartInnerHigh = Vec3(afHigh[0], afHigh[1], afHigh[2]);
}

void CollisionOctree::MakeLineAxes(FindForLineRecursiveData& data)
{
	for (int i = 0; i < 3; ++i)
	{
		FindForLineRecursiveData::Axis& axis = data.aAxis[i];
		float fStart = Component(data.v3Start, i);
		float fEnd = Component(data.v3End, i);
		axis.fDelta = fEnd - fStart;
		axis.fStart = fStart;
		axis.fInverseDelta = 0.0f;
		axis.fMiddle = 0.0f;
		axis.fHalfSpan = 0.0f;
		axis.nUsable = std::fabs(axis.fDelta) > 0.001f ? 1 : 0;
		if (axis.nUsable)
			axis.fInverseDelta = 1.0f / axis.fDelta;
		axis.fSign = std::copysign(1.0f, axis.fInverseDelta);
		if (!axis.nUsable)
		{
			axis.fMiddle = (fStart + fEnd) * 0.5f;
			axis.fHalfSpan = std::fabs(fStart - fEnd) * 0.5f;
		}
	}
	data.bAxesMade = true;
}

// A node without items of its own and with one child only would just cull: the child's loose cube
// (+/- 2h around this centre) lies inside this one with a margin of h on every side, far above the
// rounding of the test, so a segment that meets the child passes here too. Such nodes are passed
// through untested: the chain of them above a lone park body was most of a cast's walk. False when
// the chain ends in no node.
bool CollisionOctree::PassChain(Node*& pNode, float& fHalf, Vec3& v3Centre)
{
	while (pNode->pItems == nullptr && pNode->nChildCount == 1)
	{
		Node** ppChildren = Children(pNode);
		int nOctant = 0;
		Node* pChild = nullptr;
		if (pNode->nFlags & k_nNodeFull)
		{
			while (nOctant < 8 && ppChildren[nOctant] == nullptr)
				++nOctant;
			if (nOctant < 8)
				pChild = ppChildren[nOctant];
		}
		else
		{
			nOctant = int(pNode->nChildOctant);
			pChild = ppChildren[0];
		}
		if (pChild == nullptr)
			return false;
		fHalf *= 0.5f;
		v3Centre = Vec3(v3Centre.x + ((nOctant & 4) ? fHalf : -fHalf), v3Centre.y + ((nOctant & 2) ? fHalf : -fHalf),
			v3Centre.z + ((nOctant & 1) ? fHalf : -fHalf));
		pNode = pChild;
	}
	return true;
}

void CollisionOctree::FindForLineRecursive(Node* pNode, float fHalf, Vec3 const& v3NodeCentre,
	FindForLineRecursiveData& data) const
{
	Vec3 v3Centre = v3NodeCentre;
	if (!PassChain(pNode, fHalf, v3Centre))
		return;
	// Items may stick out of their node by up to twice its half side, so the loose cube is +/- 3h.
	float fLoose = 3.0f * fHalf;
	// A segment whose ends both lie well inside the loose cube passes the test below, whose
	// rounding is far within the margin: a cast about a park, held by one large node, needs neither
	// the test nor the axes' divisions it is made of.
	bool bInside = true;
	for (int i = 0; i < 3; ++i)
	{
		float fCentre = Component(v3Centre, i);
		float fStart = Component(data.v3Start, i);
		float fEnd = Component(data.v3End, i);
		float fMargin = k_fInsideShare * fLoose - k_fInsideSlack * (std::fabs(fCentre) + std::fabs(fStart) + std::fabs(fEnd));
		bInside &= (std::fabs(fStart - fCentre) < fMargin) & (std::fabs(fEnd - fCentre) < fMargin);
	}
	if (!bInside && !LineMeetsLooseCube(v3Centre, fLoose, data))
		return;
	VisitForLine(pNode, fHalf, v3Centre, data);
}

// The items of a node the segment meets, then its children.
void CollisionOctree::VisitForLine(Node* pNode, float fHalf, Vec3 const& v3Centre, FindForLineRecursiveData& data) const
{
	for (SpaceDivisionObject* p = pNode->pItems; p;)
	{
		SpaceDivisionObject* pNext = p->pNextSpaceDivisionObject;
		data.pfnCallback(*p, data.pUser);
		p = pNext;
	}
	if (!pNode->nChildCount)
		return;
	float fChildHalf = fHalf * 0.5f;
	ForEachChild(pNode, [&](int nOctant, Node* pChild) {
		Vec3 v3ChildCentre(
			v3Centre.x + ((nOctant & 4) ? fChildHalf : -fChildHalf),
			v3Centre.y + ((nOctant & 2) ? fChildHalf : -fChildHalf),
			v3Centre.z + ((nOctant & 1) ? fChildHalf : -fChildHalf));
		FindForLineRecursive(pChild, fChildHalf, v3ChildCentre, data);
	});
}

bool CollisionOctree::LineMeetsLooseCube(Vec3 const& v3Centre, float fLoose, FindForLineRecursiveData& data)
{
	if (!data.bAxesMade)
		MakeLineAxes(data);
	float fMin = 0.0f, fMax = 1.0f;
	// Every axis is judged before the one decision: the range only narrows, so a miss found at one
	// axis stays a miss, and a branch per axis mispredicted more often than not.
	bool bMiss = false;
	for (int i = 0; i < 3; ++i)
	{
		FindForLineRecursiveData::Axis const& axis = data.aAxis[i];
		float fCentre = Component(v3Centre, i);
		if (axis.nUsable)
		{
			float fSign = axis.fSign;
			float fDistance = fCentre - axis.fStart;
			float fNear = (fDistance - fSign * fLoose) * axis.fInverseDelta;
			float fFar = (fDistance + fSign * fLoose) * axis.fInverseDelta;
			bMiss |= (fMax < fNear) | (fMin > fFar);
			fMin = fNear > fMin ? fNear : fMin;
			fMax = fFar < fMax ? fFar : fMax;
		}
		else
			bMiss |= std::fabs(axis.fMiddle - fCentre) > axis.fHalfSpan + fLoose;
	}
	return !bMiss;
}

}
