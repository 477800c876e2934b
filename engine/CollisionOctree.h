#pragma once

#include <cstdint>

#include "engine/SpaceDivision.h"

namespace VL
{

// Loose octree over the world box. Every node lives in one block of the memory budget: full
// nodes (eight child slots) are cut from the front, compact nodes (one child) from the back, and
// each end can take space back from the other, so nothing is allocated after construction.
class CollisionOctree : public SpaceDivision
{
public:
	// Both forms share the leading fields; a compact node ends after its first child slot.
	struct Node
	{
		SpaceDivisionObject* pItems;   // first item; next free node while on a free list
		Node* pParent;                 // null for the root; address of the referring link while free
		std::uint8_t nOctantInParent;
		std::uint8_t nChildOctant;     // compact form only
		std::uint8_t nChildCount;
		std::uint8_t nFlags;           // k_nNodeFull, k_nNodeFree
		// At least the largest half extent (on any axis) of every item added below or at this node
		// since it was last taken into use; +inf for a box that is not a number. A removal leaves it.
		float fReach;
		Node* apChildren[1];           // eight slots in the full form
	};

	static constexpr std::uint8_t k_nNodeFull = 0x1;
	static constexpr std::uint8_t k_nNodeFree = 0x2;
	static constexpr int k_nFullNodeWords = 22;
	static constexpr int k_nCompactNodeWords = 8;
	// Below this a budget would not hold the root; smaller budgets are raised to it.
	static constexpr int k_nMinBudgetBytes = 92;

	struct FindBoxData
	{
		// The query's centre and half extent in finest cells, the centre held to [0, nCells]; its
		// half extent widened by a little more than the rounding of either.
		float afCell[3];
		float afRadius[3];
		float fReachScale;   // cells per unit of a node's reach, widened alike
		Node const* pSkip;   // a held chain, pruned as far as any query can tell
		SpaceDivisionCallback pfnCallback;
		void* pUser;
	};

	struct FindForLineRecursiveData
	{
		struct Axis
		{
			float fDelta;
			float fStart;
			float fInverseDelta;
			float fSign;   // of fInverseDelta: -1 or 1
			int nUsable;
			float fMiddle;
			float fHalfSpan;
		};
		CollisionOctree const* pOctree;
		SpaceDivisionCallback pfnCallback;
		void* pUser;
		Vec3 v3Start;
		Vec3 v3End;
		Axis aAxis[3];
		bool bAxesMade = false;   // aAxis is made when a node first needs it
	};

	CollisionOctree(Vec3 const& v3WorldCentre, Vec3 const& v3WorldHalfExtent, float fCellSize, int nMemoryBytes);
	~CollisionOctree() override;

	void Add(SpaceDivisionObject& object) override;
	void Remove(SpaceDivisionObject& object) override;
	// A Remove whose pruning waits: when the item was the last one added, is alone in its node and
	// comes back to the same node by the next Add, the chain of nodes above it stays where pruning
	// would have freed it and Add taken the same nodes back. Any other change or a segment walk
	// prunes first, and box queries pass the chain as though it were gone. A chain kept keeps its
	// reach, as a node in use does, so later queries may be handed the item where a chain made
	// afresh would have passed it by: a candidate more, never one less, in the same order.
	void Lift(SpaceDivisionObject& object) override;
	void ForAllIntersections(AABB const& box, SpaceDivisionCallback pfnCallback, void* pUser) override;
	void ForAllIntersectionsWithLineSegment(Vec3 const& v3Start, Vec3 const& v3End,
		SpaceDivisionCallback pfnCallback, void* pUser) override;

	// Takes the full node starting at nWord out of use (moving its contents to a free full node);
	// *ppTrack follows it when it pointed there.
	void RelocateBigItem(int nWord, Node** ppTrack);

	int GetDepth() const { return nDepth; }
	Node* GetRoot() const { return pRoot; }
	Vec3 const& GetCentre() const { return v3Centre; }
	Vec3 const& GetHalfExtent() const { return v3HalfExtent; }
	int GetMemoryWords() const { return nMemoryWords; }
	std::uint32_t const* GetMemory() const { return pMemory; }
	int GetFrontUsed() const { return nFrontUsed; }
	int GetBackUsed() const { return nBackUsed; }
	int CountFreeFullNodes() const;
	int CountFreeCompactNodes() const;

	static Node** Children(Node* pNode);

private:
	int CellOf(float fValue, int nAxis) const;
	Node* NodeAt(int nWord) const;
	bool IsInBlock(void const* p) const;
	void PushFree(Node*& pList, Node* pNode);
	void UnlinkFree(Node* pNode);
	Node* PopFree(Node*& pList, int nWords);
	Node* ObtainCompactNode(Node** ppTrack);
	Node* ObtainFullNode(Node** ppTrack);
	Node* GetChild(Node** ppNode, int nOctant);
	void SetSlotInParent(Node* pNode, Node* pValue);
	void Prune(Node* pNode);
	Node* PruneTop(Node* pNode) const;
	void SettleHeld();
	void PutBackHeld(SpaceDivisionObject& object, float fReach);
	void Collapse(Node* pNode);
	void FindInBox(Node* pNode, int nLevel, int nCellX, int nCellY, int nCellZ, FindBoxData const& data) const;
	void FindForLineRecursive(Node* pNode, float fHalf, Vec3 const& v3NodeCentre, FindForLineRecursiveData& data) const;
	void VisitForLine(Node* pNode, float fHalf, Vec3 const& v3Centre, FindForLineRecursiveData& data) const;
	void MakeLineStartInnerBox();
	static void MakeLineAxes(FindForLineRecursiveData& data);
	static bool LineMeetsLooseCube(Vec3 const& v3Centre, float fLoose, FindForLineRecursiveData& data);
	static bool PassChain(Node*& pNode, float& fHalf, Vec3& v3Centre);

	int nDepth = 0;
	Node* pFreeFullNodes = nullptr;
	Node* pFreeCompactNodes = nullptr;
	int nFrontUsed = 0;
	int nBackUsed = 0;
	std::uint32_t* pMemory = nullptr;   // the node budget, nMemoryWords words
	int nMemoryWords = 0;
	Vec3 v3Centre;
	Vec3 v3HalfExtent;
	Node* pRoot = nullptr;
	float fCellScale = 0.0f;   // cells per unit length at the finest level
	int nCells = 1;            // cells per axis at the finest level
	// Every Add, Remove and relocation moves it on. A segment walk starts below the chain of empty
	// one-child nodes under the root; where that chain ends is kept until the tree changes. A step
	// takes its moving bodies out and puts them back, so the casts between two steps (the camera's,
	// the shadows', a world at rest's) pass the chain once rather than once each.
	std::uint32_t nChanges = 0;
	std::uint32_t nLineStartChanges = 0;
	bool bLineStartKnown = false;
	Node* pLineStart = nullptr;   // null when the chain ends in nothing
	float fLineStartHalf = 0.0f;
	Vec3 v3LineStartCentre;
	// A segment with both ends strictly inside this box passes the start node's test; empty (low
	// above high) where no box of useful size would.
	Vec3 v3LineStartInnerLow;
	Vec3 v3LineStartInnerHigh;
	// The last item added, with the level and the cell of the node it went to: a node keeps its
	// place in the tree while it holds the item, wherever the block moves it.
	SpaceDivisionObject const* pLastAdded = nullptr;
	int nLastAddedLevel = 0;
	int anLastAddedCell[3] = {0, 0, 0};
	// A lift's pruning not yet made: the node the item left and the highest node pruning frees.
	Node* pHeldNode = nullptr;
	Node* pHeldTop = nullptr;
	// The last held chain put back, and nChanges then: while it is unchanged the next lift of the
	// item needs no climb to find the chain's top.
	Node* pPutBackNode = nullptr;
	Node* pPutBackTop = nullptr;
	std::uint32_t nPutBackChanges = 0;
};

}
