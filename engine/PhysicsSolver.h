#pragma once

#include <cstdint>

namespace VL
{

// The float storage shared by all matrix solvers and its helpers.
namespace PhysicsSolverHelperClasses
{

// A bump allocator of floats: everything taken lives until the solver is cleared for the next group.
struct Allocator
{
	int nCapacity = 0;
	int nUsed = 0;
	float* pData = nullptr;

	// n floats, or null (nothing changed) when they do not fit.
	float* Allocate(int nFloats);
};

extern Allocator* s_pAllocator;
// Floats the solver being built will need at most; the allocator is made that large.
extern int s_nAllocatorSize;

// Makes the shared allocator when there is none, or replaces it when it is smaller than
// s_nAllocatorSize, so a larger solver never finds it short.
void EnsureAllocator();
// Frees the shared allocator (with the world that used it).
void FreeAllocator();

// A dense matrix whose storage comes from the allocator.
struct Matrix
{
	int nRows = 0;
	int nCols = 0;
	std::uint8_t bIdentity = 0;
	float* pData = nullptr;

	Matrix& operator=(Matrix const& source);
};

}

// Solves a small contact group exactly: the rows that form a tree over the bodies through a sparse
// articulation matrix, every other row as a dense complementarity problem. All storage is sized
// here, once, from the matrix limits (NR rows, NB bodies).
class PhysicsSolver
{
public:
	using Matrix = PhysicsSolverHelperClasses::Matrix;

	// Row flags of the loop rows
	static constexpr std::uint32_t k_nRowTwoSided = 0x1;
	static constexpr std::uint32_t k_nRowDropped = 0x2;
	static constexpr std::uint32_t k_nRowTreeCandidate = 0x4;

	// One (row, body) entry of the sparse loop rows: the body's six Jacobian values of the row.
	struct LoopRowEntry
	{
		float afValues[6];
		LoopRowEntry* pNextInRow;
		LoopRowEntry* pNextInBody;
		int nRow;
		int nBody;
	};

	struct LoopRows
	{
		LoopRowEntry* pEntries = nullptr;          // 2 NR
		LoopRowEntry** ppFirstInRow = nullptr;     // NR
		LoopRowEntry** ppFirstInBody = nullptr;    // NB
		LoopRowEntry** ppLastInBody = nullptr;     // NB
		int nNumEntries = 0;
		int nRowCounter = 0;
	};

	class ConstraintMgr
	{
	public:
		struct Object;
		struct BodyRecord;

		// One body's Jacobian block of an object: rows x 6.
		struct JacobianBlock
		{
			Matrix m;
			JacobianBlock* pNextOfBody;
			int nBody;     // -1 when the body does not take part
			int nObject;
		};

		// Object flags
		static constexpr std::uint32_t k_nTwoSided = 0x1;
		static constexpr std::uint32_t k_nTreeCandidate = 0x4;
		static constexpr std::uint32_t k_nInTree = 0x8;
		static constexpr std::uint32_t k_nVisited = 0x10;

		// One contact chain (or group of joint rows).
		struct Object
		{
			std::uint32_t nFlags;
			int nFirstRow;
			int nNumRows;
			int nNode;   // -1 until numbered
			JacobianBlock blockA;
			JacobianBlock blockB;
			Object* pNextSibling;
			BodyRecord* pChildren;
			BodyRecord* pParent;
		};

		struct BodyRecord
		{
			BodyRecord* pNextSibling;
			Object* pChildren;
			Object* pParent;
			int nNode;
		};

		ConstraintMgr(int nMaxRows, int nMaxObjects);
		~ConstraintMgr();
		void Clear();

		JacobianBlock** ppFirstBlockOfBody = nullptr;   // NB
		JacobianBlock** ppLastBlockOfBody = nullptr;    // NB
		Object* pObjects = nullptr;                     // NR
		BodyRecord* pBodies = nullptr;                  // NB
		int nNumObjects = 0;
		int nNumBodies = 0;
		int nMaxRows = 0;
		int nMaxObjects = 0;
	};

	class ArticulationMatrix
	{
	public:
		struct Node
		{
			std::uint8_t nKind;   // 0 body, 1 constraint object
			int nIndex;
			Matrix m;
			Matrix d;
			Matrix j;
			int nDim;
			std::uint8_t bZero;
			float* pVector;
			Node* pFirstChild;
			Node* pNextSibling;
			Node* pParent;
		};

		// A copy of one body's Jacobian block of a tree object.
		struct TreeElement
		{
			int nBody;
			Matrix block;
		};

		ArticulationMatrix(int nMaxRows, int nMaxObjects);
		~ArticulationMatrix();
		void Clear();

		float* pRightHandSide = nullptr;   // N
		float* pFirstSolution = nullptr;   // N
		float* pSolution = nullptr;        // N
		int nNumTreeRows = 0;
		int nNumBodies = 0;
		int nDimension = 0;
		Node* pNodes = nullptr;            // N
		int nNumNodes = 0;
		Node** ppPostOrder = nullptr;      // N
		Node** ppReverseOrder = nullptr;   // N
		int nNumOrdered = 0;
		float afScratchVector[6] = {};
		Matrix scratchMatrix;
		TreeElement* pTreeElements = nullptr;   // 2 NR
		int nNumTreeElements = 0;
		int nMaxNodes = 0;
		int nMaxTreeElements = 0;
	};

	PhysicsSolver(int nMaxRows, int nMaxObjects);
	~PhysicsSolver();

	// Empties the solver for the next group, including the shared float allocator.
	void Clear();

	int nNumLoopRows = 0;
	int nMaxRows = 0;
	int nNumObjects = 0;
	int nMaxObjects = 0;
	float* pRowVelocity = nullptr;        // a
	float* pRowVelocityDelta = nullptr;   // delta a
	float* pRightHandSide = nullptr;      // b
	float* pImpulse = nullptr;            // f
	float* pImpulseDelta = nullptr;       // delta f
	std::uint32_t* pRowFlags = nullptr;
	int* pScratchList = nullptr;
	float* pA = nullptr;                  // NR x NR
	float* pFactor = nullptr;             // NR x NR
	int* pIndexList0 = nullptr;
	int* pIndexList1 = nullptr;
	float* pObjectScale = nullptr;        // NB x 7
	LoopRows* pLoopRows = nullptr;
	ArticulationMatrix* pArticulationMatrix = nullptr;
	ConstraintMgr* pConstraintMgr = nullptr;
	int nNumNotClamped = 0;
	int* pNotClamped = nullptr;
	int nNumClamped = 0;
	int* pClamped = nullptr;
	float* pScratchVector0 = nullptr;     // N
	float* pScratchVector1 = nullptr;     // N
	int nNumPivots = 0;
};

}
