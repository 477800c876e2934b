#pragma once

#include <cstdint>

#include "engine/common/Vec3.h"

namespace VL
{

class CollisionGroup;
class DynamicObject;
class Physics;
struct Collision;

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
		int nRow;
		int nBody;
	};

	struct LoopRows
	{
		LoopRowEntry* pEntries = nullptr;          // 2 NR
		LoopRowEntry** ppFirstInRow = nullptr;     // NR
		int nNumEntries = 0;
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
			int nFirstRecord;   // its head's place in the solver's record list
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

		// Grows the spanning tree from one object: a tree candidate joins it when it reaches a body
		// the tree does not hold yet; every other object stays a loop object.
		void BuildTreeDoConstraint(int nObject, BodyRecord* pParent);
		// Links every object's blocks to their bodies, in object order, and grows the tree from each
		// object in turn. Only a group with a tree candidate needs it: without one no object can join
		// the tree, and neither the links nor the tree fields are read.
		void BuildTree();

		JacobianBlock** ppFirstBlockOfBody = nullptr;   // NB
		JacobianBlock** ppLastBlockOfBody = nullptr;    // NB
		Object* pObjects = nullptr;                     // NR
		BodyRecord* pBodies = nullptr;                  // NB
		int nNumObjects = 0;
		int nNumBodies = 0;
		int nNumTreeCandidates = 0;
		int nMaxRows = 0;
		int nMaxObjects = 0;
		// Whether the last group built the tree, leaving body links and records to clear.
		bool bTreeBuilt = false;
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

		// Appends the node's subtree in post-order, children first.
		void OrderMatrix(Node* pNode);
		// Factorises the tree in post-order; false when a block cannot be inverted or has no storage.
		bool Factorise();
		// Solves the factorised system for rhs (node vectors in node order, nDimension values).
		void Solve(float const* pfRhs, float* pfOut);
		// Whether the factorised system is the identity (bodies with no tree object between them, as in
		// a group of one board on static ground): Solve then gives back its rhs.
		bool IsIdentity() const { return bIdentity; }
		// The substitution on the node vectors already in place.
		void Solve();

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
		bool bIdentity = false;   // set by Factorise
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

	// Solves one contact group of the world in the given pass (0 or 1) and applies the impulses.
	// False is the fall-back: the group is marked propagation-only and every body keeps the
	// velocities it had. In pass 0 a successful solve ends with the friction lock.
	bool SolveGroup(CollisionGroup& group, Physics& world, int nPass);

	// Writes one row of an object: (a, b) into its first body's block, (c, d) into the second's.
	void SetConstraintRow(int nObject, int nRow, Vec3 const& a, Vec3 const& b, Vec3 const& c, Vec3 const& d);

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

	// Per group: the bodies in group order and each one's mass scale s, and the records behind the
	// rows in the order they were read (an object's records are consecutive).
	DynamicObject** ppBodies = nullptr;   // NB
	float* pMassScale = nullptr;          // NB
	Collision** ppRecords = nullptr;      // NR
	float* pRecordImpulse = nullptr;      // NR: the solved impulse of every record
	int* pRecordRow = nullptr;            // NR: loop row, or -1 - tree row
	int nNumRecords = 0;

	// Whether SetUpMatrix takes its shortcut for groups whose rows each touch one body under the
	// identity system (SetUpOneBodyRowsMatrix); tests clear it to compare with the general way.
	static bool s_bOneBodyRowsShortcut;
	// Whether SetUpMatrix skips the articulation's node blocks and factorisation for groups without
	// tree objects, whose system is the identity; tests clear it to compare with the general way.
	static bool s_bTreeFreeShortcut;

	// Running totals, for the host's statistics and for tests.
	int nNumSolves = 0;      // groups handed to SolveGroup
	int nNumFallbacks = 0;   // of them, given back to the propagation solver
	int nLargestGroup = 0;   // most records in one group handed to SolveGroup
	int nNumOneBodyRowsMatrices = 0;   // loop matrices made by SetUpOneBodyRowsMatrix
	int nNumTreeFreeSetUps = 0;        // set-ups that took the tree-free shortcut

private:
	// The logarithms of the last group's heaviest and lightest masses and their geometric mean: the
	// next group has the same masses more often than not (one board, step after step).
	float fLastMax = 0.0f;
	float fLastMin = 0.0f;
	float fLastLogMax = 0.0f;
	float fLastLogMin = 0.0f;
	float fLastMean = 0.0f;

	bool SetUpBodies(CollisionGroup& group, Physics& world);
	bool SetUpObjects(CollisionGroup& group);
	bool SetUpMatrix(Physics& world);
	// The loop rows' matrix and right-hand sides, once the tree is factorised and its first solution
	// is in place.
	bool SetUpLoopMatrix();
	static bool HasOneBodyRows(LoopRows const& loop, int nNumRows);
	void SetUpOneBodyRowsMatrix();
	bool SolveComplementarity();
	bool ApplyImpulses(CollisionGroup& group);
	void LockFriction(CollisionGroup& group, Physics& world);
	// Row velocity b of one record from the bodies' current velocities.
	float RightHandSide(Collision const& record, Physics const& world) const;
	// The scaled copy of one body's block row: linear part times sqrt(s w), angular part times L.
	void ScaleRow(int nBody, float const* pfIn, float* pfOut) const;
	bool ExtendFactor(int nRow);
	void DowndateFactor(int nPosition);
	void SolveFactor(float const* pfRhs, float* pfOut) const;
};

}
