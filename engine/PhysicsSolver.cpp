/*
 * Owns the memory of the matrix solver: arrays sized once from the row and object limits, and one
 * float pool shared by all solvers for matrix storage. During construction the two helper managers
 * add their worst-case need to s_nAllocatorSize, and EnsureAllocator then provides a pool at least
 * that large. Matrices without storage draw from it when assigned. Clear rewinds the pool between
 * groups, while the pool itself outlives a solver until FreeAllocator is called or a larger one
 * replaces it.
 */
#include "engine/PhysicsSolver.h"

#include <cstddef>
#include <cstring>

#include "engine/Allocation.h"

namespace VL
{

namespace PhysicsSolverHelperClasses
{

Allocator* s_pAllocator = nullptr;
int s_nAllocatorSize = 0;

float* Allocator::Allocate(int nFloats)
{
	// With 90 of 100 floats used, a request for 10 fits and one for 11 gives null. The floats are
	// not zeroed and may hold values from an earlier group.
	if (nFloats < 0 || nUsed + nFloats > nCapacity)
		return nullptr;
	float* p = pData + nUsed;
	nUsed += nFloats;
	return p;
}

void FreeAllocator()
{
	if (!s_pAllocator)
		return;
	// The allocator does not free its floats itself, so they go first, while the pointer to them
	// can still be read.
	if (s_pAllocator->pData)
		VL::Free(s_pAllocator->pData);
	Delete(s_pAllocator);
	s_pAllocator = nullptr;
}

void EnsureAllocator()
{
	if (s_pAllocator && s_pAllocator->nCapacity >= s_nAllocatorSize)
		return;
	// The old floats are not carried over, so no matrix may go on using storage it took from the
	// smaller pool.
	FreeAllocator();
	s_pAllocator = New<Allocator>();
	s_pAllocator->nCapacity = s_nAllocatorSize;
	// Size 0 still gets a real block of one float, but the capacity stays 0, so a request for any
	// float returns null.
	s_pAllocator->pData = static_cast<float*>(VL::Allocate(sizeof(float) * std::size_t(s_nAllocatorSize > 1 ? s_nAllocatorSize : 1)));
}

// A matrix without storage takes the source's shape; one with storage keeps its own, copies the
// part that overlaps and fills the rest with zeros. A 3 x 6 source put into a 6 x 6 matrix leaves
// rows 3 to 5 zero.
Matrix& Matrix::operator=(Matrix const& source)
{
	if (this == &source)
		return *this;
	if (!pData)
	{
		nRows = source.nRows;
		nCols = source.nCols;
		bIdentity = 0;
		pData = s_pAllocator ? s_pAllocator->Allocate(nRows * nCols) : nullptr;
		// When the pool is exhausted the matrix has a shape but no data, so callers must test
		// pData.
		if (!pData)
			return *this;
	}
	if (source.bIdentity)
	{
		// Trusts the flag and skips the writing. Code that changes pData directly must clear
		// bIdentity, or the changed values would stay.
		if (bIdentity)
			return *this;
		std::memset(pData, 0, sizeof(float) * std::size_t(nRows * nCols));
		for (int i = 0; i < nRows && i < nCols; ++i)
			pData[i * nCols + i] = 1.0f;
		bIdentity = 1;
		return *this;
	}
	bIdentity = 0;
	for (int r = 0; r < nRows; ++r)
		for (int c = 0; c < nCols; ++c)
			pData[r * nCols + c] = (r < source.nRows && c < source.nCols && source.pData) ? source.pData[r * source.nCols + c] : 0.0f;
	return *this;
}

}

namespace
{

// Zeroed storage for n records (at least one), from the counted allocation.
template <typename T> T* AllocateArray(int nCount)
{
	// Never asks for zero bytes, so a limit of 0 also gives a usable pointer.
	std::size_t nBytes = sizeof(T) * std::size_t(nCount > 1 ? nCount : 1);
	void* p = Allocate(nBytes);
	std::memset(p, 0, nBytes);
	return static_cast<T*>(p);
}

// How many entries of an array of nMax a count says were used.
int UsedCount(int nCount, int nMax)
{
	return nCount < 0 ? 0 : (nCount > nMax ? nMax : nCount);
}

// Takes the pointer by reference to null the owner's copy, which makes a second call do nothing.
template <typename T> void FreeArray(T*& p)
{
	if (p)
		Free(p);
	p = nullptr;
}

// Floats per constraint object (its two 6 x 6 blocks), per articulation node (three 6 x 6 blocks
// and a 6-vector), for the two scratch buffers and per tree element (a 6 x 6 block).
constexpr int k_nFloatsPerObject = 72;
constexpr int k_nFloatsPerNode = 114;
constexpr int k_nScratchFloats = 42;
constexpr int k_nFloatsPerTreeElement = 36;

}

PhysicsSolver::ConstraintMgr::ConstraintMgr(int nNewMaxRows, int nNewMaxObjects)
	: nMaxRows(nNewMaxRows), nMaxObjects(nNewMaxObjects)
{
	ppFirstBlockOfBody = AllocateArray<JacobianBlock*>(nMaxObjects);
	ppLastBlockOfBody = AllocateArray<JacobianBlock*>(nMaxObjects);
	pObjects = AllocateArray<Object>(nMaxRows);
	pBodies = AllocateArray<BodyRecord>(nMaxObjects);
	// Adds to the running total, which PhysicsSolver sets to zero beforehand: 10 rows add 720
	// floats.
	PhysicsSolverHelperClasses::s_nAllocatorSize += k_nFloatsPerObject * nMaxRows;
}

PhysicsSolver::ConstraintMgr::~ConstraintMgr()
{
	FreeArray(ppFirstBlockOfBody);
	FreeArray(ppLastBlockOfBody);
	FreeArray(pObjects);
	FreeArray(pBodies);
}

void PhysicsSolver::ConstraintMgr::Clear()
{
	// Only a group that built the tree wrote body links and records, and only those below
	// nNumBodies. Clearing to the limits instead cost more than many small solves themselves. Every
	// field of an object a solve reads is written when the object is made.
	if (bTreeBuilt)
	{
		int nBodies = UsedCount(nNumBodies, nMaxObjects);
		std::memset(ppFirstBlockOfBody, 0, sizeof(JacobianBlock*) * std::size_t(nBodies));
		std::memset(ppLastBlockOfBody, 0, sizeof(JacobianBlock*) * std::size_t(nBodies));
		std::memset(pBodies, 0, sizeof(BodyRecord) * std::size_t(nBodies));
		bTreeBuilt = false;
	}
	// Reset only now, because the clearing above takes its extent from nNumBodies.
	nNumObjects = 0;
	nNumBodies = 0;
	nNumTreeCandidates = 0;
}

PhysicsSolver::ArticulationMatrix::ArticulationMatrix(int nMaxRows, int nMaxObjects)
{
	// With 10 rows and 4 objects there is room for 34 nodes and 20 tree elements, two for each
	// row. That adds 34 * 114 + 42 + 20 * 36 = 4638 floats to the total.
	nMaxNodes = nMaxRows + 6 * nMaxObjects;
	nMaxTreeElements = 2 * nMaxRows;
	pRightHandSide = AllocateArray<float>(nMaxNodes);
	pFirstSolution = AllocateArray<float>(nMaxNodes);
	pSolution = AllocateArray<float>(nMaxNodes);
	pNodes = AllocateArray<Node>(nMaxNodes);
	ppPostOrder = AllocateArray<Node*>(nMaxNodes);
	ppReverseOrder = AllocateArray<Node*>(nMaxNodes);
	pTreeElements = AllocateArray<TreeElement>(nMaxTreeElements);
	PhysicsSolverHelperClasses::s_nAllocatorSize += k_nFloatsPerNode * nMaxNodes + k_nScratchFloats
		+ k_nFloatsPerTreeElement * nMaxTreeElements;
}

PhysicsSolver::ArticulationMatrix::~ArticulationMatrix()
{
	FreeArray(pRightHandSide);
	FreeArray(pFirstSolution);
	FreeArray(pSolution);
	FreeArray(pNodes);
	FreeArray(ppPostOrder);
	FreeArray(ppReverseOrder);
	FreeArray(pTreeElements);
}

void PhysicsSolver::ArticulationMatrix::Clear()
{
	// A solve sets every node's and tree element's storage before it reads it.
	nNumTreeRows = 0;
	nNumBodies = 0;
	nDimension = 0;
	nNumNodes = 0;
	nNumOrdered = 0;
	// Stays false until Factorise has looked at the new group.
	bIdentity = false;
	nNumTreeElements = 0;
}

// Negative limits count as 0, which keeps the array sizes below from going negative.
PhysicsSolver::PhysicsSolver(int nNewMaxRows, int nNewMaxObjects)
	: nMaxRows(nNewMaxRows > 0 ? nNewMaxRows : 0), nMaxObjects(nNewMaxObjects > 0 ? nNewMaxObjects : 0)
{
	// The same sum as nMaxNodes in the articulation matrix; the two must change together, as the
	// scratch vectors are sized by it.
	int nMaxDimension = nMaxRows + 6 * nMaxObjects;
	pRowVelocity = AllocateArray<float>(nMaxRows);
	pRowVelocityDelta = AllocateArray<float>(nMaxRows);
	pRightHandSide = AllocateArray<float>(nMaxRows);
	pImpulse = AllocateArray<float>(nMaxRows);
	pImpulseDelta = AllocateArray<float>(nMaxRows);
	pRowFlags = AllocateArray<std::uint32_t>(nMaxRows);
	pScratchList = AllocateArray<int>(nMaxRows);
	// Square in the row limit, so these two arrays dominate for large limits: 100 rows take 10000
	// floats each.
	pA = AllocateArray<float>(nMaxRows * nMaxRows);
	pFactor = AllocateArray<float>(nMaxRows * nMaxRows);
	pIndexList0 = AllocateArray<int>(nMaxRows);
	pIndexList1 = AllocateArray<int>(nMaxRows);
	pObjectScale = AllocateArray<float>(nMaxObjects * 7);
	ppBodies = AllocateArray<DynamicObject*>(nMaxObjects);
	pMassScale = AllocateArray<float>(nMaxObjects);
	ppRecords = AllocateArray<Collision*>(nMaxRows);
	pRecordImpulse = AllocateArray<float>(nMaxRows);
	pRecordRow = AllocateArray<int>(nMaxRows);

	pLoopRows = New<LoopRows>();
	// Two entries for each row, one for each body it can touch.
	pLoopRows->pEntries = AllocateArray<LoopRowEntry>(2 * nMaxRows);
	pLoopRows->ppFirstInRow = AllocateArray<LoopRowEntry*>(nMaxRows);

	// The order matters: the total starts at zero, both managers add their share, and only then is
	// the pool made.
	PhysicsSolverHelperClasses::s_nAllocatorSize = 0;
	pConstraintMgr = New<ConstraintMgr>(nMaxRows, nMaxObjects);
	pArticulationMatrix = New<ArticulationMatrix>(nMaxRows, nMaxObjects);
	PhysicsSolverHelperClasses::EnsureAllocator();

	pNotClamped = AllocateArray<int>(nMaxRows);
	pClamped = AllocateArray<int>(nMaxRows);
	pScratchVector0 = AllocateArray<float>(nMaxDimension);
	pScratchVector1 = AllocateArray<float>(nMaxDimension);
}

PhysicsSolver::~PhysicsSolver()
{
	// Must run while the managers still exist, since it clears them too. The shared pool is
	// rewound but not freed.
	Clear();
	FreeArray(pRowVelocity);
	FreeArray(pRowVelocityDelta);
	FreeArray(pRightHandSide);
	FreeArray(pImpulse);
	FreeArray(pImpulseDelta);
	FreeArray(pRowFlags);
	FreeArray(pScratchList);
	FreeArray(pA);
	FreeArray(pFactor);
	FreeArray(pIndexList0);
	FreeArray(pIndexList1);
	FreeArray(pObjectScale);
	FreeArray(ppBodies);
	FreeArray(pMassScale);
	FreeArray(ppRecords);
	FreeArray(pRecordImpulse);
	FreeArray(pRecordRow);
	if (pLoopRows)
	{
		FreeArray(pLoopRows->pEntries);
		FreeArray(pLoopRows->ppFirstInRow);
		Delete(pLoopRows);
		pLoopRows = nullptr;
	}
	Delete(pConstraintMgr);
	pConstraintMgr = nullptr;
	Delete(pArticulationMatrix);
	pArticulationMatrix = nullptr;
	FreeArray(pNotClamped);
	FreeArray(pClamped);
	FreeArray(pScratchVector0);
	FreeArray(pScratchVector1);
}

void PhysicsSolver::Clear()
{
	// For the solver's own arrays only the counts are reset; old values stay in place, so a group
	// has to write an entry before it reads it.
	nNumLoopRows = 0;
	nNumObjects = 0;
	nNumNotClamped = 0;
	nNumClamped = 0;
	nNumPivots = 0;
	nNumRecords = 0;
	if (pLoopRows)
		pLoopRows->nNumEntries = 0;
	if (pConstraintMgr)
		pConstraintMgr->Clear();
	if (pArticulationMatrix)
		pArticulationMatrix->Clear();
	// Gives back all matrix storage at once. The pool is common to all solvers, so matrices
	// another solver filled from it lose their storage too, and one group must be finished before
	// any solver is cleared for the next.
	if (PhysicsSolverHelperClasses::s_pAllocator)
		PhysicsSolverHelperClasses::s_pAllocator->nUsed = 0;
}

}
