#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/SpaceDivision.h"

namespace VL
{

// Octree without a depth limit or a budget of its own. World positions map onto a 2^30 integer
// cube; every object sits in the node of its own aligned block (a power of two a little larger
// than the object), and only blocks that hold objects or join two branches exist. The nodes live
// in memory the objects lend: each brings a record for its own leaf and one spare node, which is
// always enough for the branches.
class CollisionCOctree : public SpaceDivision
{
public:
	struct Node
	{
		std::uint32_t nSize;          // half side of the block, a power of two
		std::uint32_t anCentre[3];    // odd multiples of nSize
		Node* pParent;                // null for the root; next free node while free
		union
		{
			SpaceDivisionObject* pObjects;   // head of the objects held here
			Node* pPrevFree;                 // while free
		};
		std::uint8_t nFlags;
		std::uint8_t nOctant;         // slot in the parent
		std::uint8_t nChildMask;
		std::uint8_t nChildCount;
		Node* apChildren[8];          // pool nodes only: a leaf record ends before them
	};

	static constexpr std::uint8_t k_nPoolNode = 0x1;
	static constexpr std::uint8_t k_nLeafRecord = 0x2;
	static constexpr std::uint8_t k_nFree = 0x4;

	static constexpr int k_nLeafRecordBytes = int(offsetof(Node, apChildren));
	static constexpr std::uint32_t k_nIntegerCube = 1u << 30;

	struct FindData
	{
		float afCentre[3];
		float afHalfExtent[3];
		std::uint32_t anCentre[3];
		std::uint32_t anHalfExtent[3];
		SpaceDivisionCallback pfnCallback;
		void* pUser;
	};

	struct FindForLineData
	{
		SpaceDivisionCallback pfnCallback;
		void* pUser;
		struct Axis
		{
			float fDelta;
			float fStart;
			float fInverseDelta;
			int nUsable;
			float fMiddle;
			float fHalfSpan;
		} aAxis[3];
	};

	explicit CollisionCOctree(Vec3 const& v3WorldHalfExtent);
	~CollisionCOctree() override;

	void Add(SpaceDivisionObject& object) override;
	void Remove(SpaceDivisionObject& object) override;
	void InitialiseSpaceDivisionObject(SpaceDivisionObject& object) override;
	void FinaliseSpaceDivisionObject(SpaceDivisionObject& object) override;
	void ForAllIntersections(AABB const& box, SpaceDivisionCallback pfnCallback, void* pUser) override;
	void ForAllIntersectionsWithLineSegment(Vec3 const& v3Start, Vec3 const& v3End,
		SpaceDivisionCallback pfnCallback, void* pUser) override;

	// The integer position of a world coordinate, clamped to the cube.
	std::uint32_t IntegerPosition(float fWorld) const;

	Node* GetRoot() const { return pRoot; }
	float GetScale() const { return fScale; }
	int CountFreeNodes() const;
	// The two records of an object's lent memory; null when it lent none (or too little).
	static Node* LeafRecordOf(SpaceDivisionObject& object);
	static Node* SpareNodeOf(SpaceDivisionObject& object);

private:
	Node* PopFree();
	void PushFree(Node* pNode);
	void UnlinkFree(Node* pNode);
	void ReplaceInParent(Node* pOld, Node* pNew);
	void AttachChild(Node* pParent, Node* pChild);
	void PushObject(Node* pNode, SpaceDivisionObject& object);
	void MoveIntoLeafRecord(Node* pFrom, Node* pLeaf);
	void Collapse(Node* pNode);
	void RemoveThisNode(Node* pNode);
	void Release(Node* pNode);
	void FindRecursive(Node* pNode, FindData const& data) const;
	void FindForLineRecursive(Node* pNode, FindForLineData const& data) const;

	float afOffset[3] = {0.0f, 0.0f, 0.0f};
	float fScale = 0.0f;
	Node* pRoot = nullptr;
	Node* pFreeNodes = nullptr;
};

}
