// The group solve of the matrix solver: rows from the group's contacts, a spanning tree of the
// two-sided joint rows between moving bodies solved through the articulation matrix, the other rows
// as a complementarity problem by incremental pivoting, then the impulses applied to the bodies.

#include "engine/PhysicsSolver.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "engine/Collision.h"
#include "engine/CollisionGroup.h"
#include "engine/CollisionGroupMgr.h"
#include "engine/DynamicObject.h"
#include "engine/DynamicObjectPair.h"
#include "engine/Optimized.h"
#include "engine/Physics.h"

namespace VL
{

namespace
{

using PhysicsSolverHelperClasses::Matrix;

constexpr float k_fSqrt2 = 1.41421356f;
// Half of ln 2, the log of the constant above. SetUpBodies uses it as the centre in log space
// towards which widely spread masses are squeezed.
constexpr float k_fLogSqrt2 = 0.3465736f;
// The largest mass ratio a solve sees; above it the masses are pulled together (ln 50).
constexpr float k_fLogMaxMassRatio = 3.912023f;
// A joint chain longer than this stays out of the tree, so every tree block fits 6 x 6 scratch.
constexpr int k_nMaxTreeObjectRows = 6;

// Either flag on a contact keeps body B out of the solve: the row then has a block for body A
// only, and B receives no impulse.
constexpr std::uint32_t k_nStillBOrFixed = k_nCollisionStillB | k_nCollisionSecondPassFixed;

// A null result means no allocator is set or it had nothing to give; the matrix helpers pass that
// on as false, which ends the group's solve.
float* TakeFloats(int nCount)
{
	return PhysicsSolverHelperClasses::s_pAllocator ? PhysicsSolverHelperClasses::s_pAllocator->Allocate(nCount) : nullptr;
}

// Rows x cols storage from the allocator, left as it is, for a caller that writes every entry;
// false when it is used up.
bool TakeMatrixUncleared(Matrix& m, int nRows, int nCols)
{
	m.nRows = nRows;
	m.nCols = nCols;
	m.bIdentity = 0;
	m.pData = TakeFloats(nRows * nCols);
	return m.pData != nullptr;
}

// Zeroed rows x cols storage from the allocator; false when it is used up.
bool TakeMatrix(Matrix& m, int nRows, int nCols)
{
	if (!TakeMatrixUncleared(m, nRows, nCols))
		return false;
	std::memset(m.pData, 0, sizeof(float) * std::size_t(nRows * nCols));
	return true;
}

// The bIdentity flag lets Factorise skip an inversion, so code that changes entries afterwards has
// to clear it, as the child loop there does.
void SetIdentity(Matrix& m)
{
	std::memset(m.pData, 0, sizeof(float) * std::size_t(m.nRows * m.nCols));
	for (int i = 0; i < m.nRows && i < m.nCols; ++i)
		m.pData[i * m.nCols + i] = 1.0f;
	m.bIdentity = 1;
}

// out (rows x cols) = a (rows x inner) . b (inner x cols)
void Multiply(float const* a, float const* b, int nRows, int nInner, int nCols, float* out)
{
	// out is written while a and b are still being read, so it must not overlap either; callers
	// multiply into a scratch array and copy back.
	for (int r = 0; r < nRows; ++r)
		for (int c = 0; c < nCols; ++c)
		{
			float f = 0.0f;
			for (int k = 0; k < nInner; ++k)
				f += a[r * nInner + k] * b[k * nCols + c];
			out[r * nCols + c] = f;
		}
}

// Inverts a symmetric block by an LDL^T factorisation without pivoting; false on a vanishing pivot.
bool InvertSymmetric(Matrix const& m, Matrix& d)
{
	// n must not exceed 6: body nodes have 6 rows and joint nodes at most k_nMaxTreeObjectRows,
	// which is what the local arrays hold.
	int n = m.nRows;
	float afL[k_nMaxTreeObjectRows * k_nMaxTreeObjectRows];
	float afD[k_nMaxTreeObjectRows];
	float fLargest = 0.0f;
	for (int i = 0; i < n; ++i)
		fLargest = std::max(fLargest, std::fabs(m.pData[i * n + i]));
	// The pivot threshold follows the block's own size: a largest diagonal of 2 gives 2e-7. The
	// inner floor keeps it above zero for an all-zero block, which is then refused.
	float fTiny = 1e-7f * std::max(fLargest, 1e-20f);
	for (int j = 0; j < n; ++j)
	{
		float fD = m.pData[j * n + j];
		for (int k = 0; k < j; ++k)
			fD -= afL[j * n + k] * afL[j * n + k] * afD[k];
		// Only the pivot's magnitude counts, because joint nodes start at zero and have terms
		// subtracted, which makes their pivots negative. The negated comparison also refuses a
		// NaN.
		if (!(std::fabs(fD) > fTiny))
			return false;
		afD[j] = fD;
		afL[j * n + j] = 1.0f;
		for (int i = j + 1; i < n; ++i)
		{
			float f = m.pData[i * n + j];
			for (int k = 0; k < j; ++k)
				f -= afL[i * n + k] * afD[k] * afL[j * n + k];
			afL[i * n + j] = f / fD;
		}
	}
	d.bIdentity = 0;
	// The inverse is built a column at a time by solving against a unit vector: forward through L,
	// division by D, then backward through L transposed.
	for (int c = 0; c < n; ++c)
	{
		float afX[k_nMaxTreeObjectRows];
		for (int i = 0; i < n; ++i)
		{
			float f = i == c ? 1.0f : 0.0f;
			for (int k = 0; k < i; ++k)
				f -= afL[i * n + k] * afX[k];
			afX[i] = f;
		}
		for (int i = 0; i < n; ++i)
			afX[i] /= afD[i];
		for (int i = n - 1; i >= 0; --i)
			for (int k = i + 1; k < n; ++k)
				afX[i] -= afL[k * n + i] * afX[k];
		for (int i = 0; i < n; ++i)
			d.pData[i * n + c] = afX[i];
	}
	return true;
}

bool InMovingList(DynamicObject const* pBody)
{
	return pBody && pBody->pMovingListEntry;
}

Vec3 Normalised(Vec3 const& v3)
{
	return v3.GetNormalised();
}

// The unit axis of the smallest component of n: x when |n.x| is at most both others, else y when
// |n.y| <= |n.z|, else z.
Vec3 SmallestAxis(Vec3 const& n)
{
	// For a unit normal the smallest component is at most 0.577, so the chosen axis is never
	// parallel to it and their cross product is at least 0.816 long. For n = (0, 1, 0) the tie
	// between x and z gives x.
	Vec3 a = Abs(n);
	if (a.x <= a.y && a.x <= a.z)
		return k_v3UnitX;
	if (a.y <= a.z)
		return k_v3UnitY;
	return k_v3UnitZ;
}

}

// a and b are the linear and angular parts for body A, c and d those for body B. Block A must have
// storage already; a null block B means that B takes no part, and c and d are ignored.
void PhysicsSolver::SetConstraintRow(int nObject, int nRow, Vec3 const& a, Vec3 const& b, Vec3 const& c, Vec3 const& d)
{
	ConstraintMgr::Object& object = pConstraintMgr->pObjects[nObject];
	float* pfA = object.blockA.m.pData + nRow * 6;
	pfA[0] = a.x; pfA[1] = a.y; pfA[2] = a.z;
	pfA[3] = b.x; pfA[4] = b.y; pfA[5] = b.z;
	if (object.blockB.m.pData)
	{
		float* pfB = object.blockB.m.pData + nRow * 6;
		pfB[0] = c.x; pfB[1] = c.y; pfB[2] = c.z;
		pfB[3] = d.x; pfB[4] = d.y; pfB[5] = d.z;
	}
}

// Grows the tree depth first, with bodies and joint objects alternating as parent and child. A
// null pParent starts a new tree at this object. For joints J0 between bodies 0 and 1 and J1
// between 1 and 2, J0 is the root over 0 and 1, J1 hangs under 1, and 2 hangs under J1.
void PhysicsSolver::ConstraintMgr::BuildTreeDoConstraint(int nObject, BodyRecord* pParent)
{
	Object& object = pObjects[nObject];
	if ((object.nFlags & (k_nTreeCandidate | k_nVisited)) != k_nTreeCandidate)
		return;
	// Marked before the recursion, so a ring of joints cannot lead back into this object. An
	// object that turns out to close a loop loses the in-tree bit again but stays visited, and its
	// rows go to the loop rows.
	object.nFlags |= k_nVisited | k_nInTree;
	int nBodyA = object.blockA.nBody;
	int nBodyB = object.blockB.nBody;

	auto attach = [&](int nBody)
	{
		BodyRecord& body = pBodies[nBody];
		body.pParent = &object;
		body.pNextSibling = object.pChildren;
		object.pChildren = &body;
	};
	auto walk = [&](int nBody)
	{
		// The object being processed is also in the body's block list and has to be skipped; the
		// remaining objects on the body are tried as its children.
		for (JacobianBlock* pBlock = ppFirstBlockOfBody[nBody]; pBlock; pBlock = pBlock->pNextOfBody)
			if (pBlock->nObject != nObject)
				BuildTreeDoConstraint(pBlock->nObject, &pBodies[nBody]);
	};

	if (!pParent)
	{
		// A root needs both bodies free, since attaching a body that already has a parent would
		// overwrite that link and break the other tree.
		if (pBodies[nBodyA].pParent || pBodies[nBodyB].pParent)
		{
			object.nFlags &= ~k_nInTree;
			return;
		}
		object.pParent = nullptr;
		// Both bodies are attached before either is walked. A second joint between the same two
		// bodies then finds its other end taken and becomes a loop object, instead of claiming a
		// body that belongs to this root.
		attach(nBodyA);
		attach(nBodyB);
		walk(nBodyA);
		walk(nBodyB);
		return;
	}

	int nParent = int(pParent - pBodies);
	// The two ends differ, because SetUpObjects refuses an object whose bodies are the same, so
	// this picks the end away from the parent.
	int nOther = nBodyA == nParent ? nBodyB : nBodyA;
	if (pBodies[nOther].pParent)
	{
		// The other end is in the tree already: this object closes a loop.
		object.nFlags &= ~k_nInTree;
		return;
	}
	object.pParent = pParent;
	object.pNextSibling = pParent->pChildren;
	pParent->pChildren = &object;
	attach(nOther);
	walk(nOther);
}

// Links the blocks by body, then starts a tree from each candidate not yet reached, so separate
// joint chains give separate roots. SolveGroup calls this only when there are candidates; without
// it no object carries the in-tree flag.
void PhysicsSolver::ConstraintMgr::BuildTree()
{
	bTreeBuilt = true;
	auto linkBlock = [&](JacobianBlock& block)
	{
		block.pNextOfBody = nullptr;
		// Appending at the tail keeps a body's blocks in object order. It relies on the first and
		// last pointers of each body being null when the linking begins.
		if (ppLastBlockOfBody[block.nBody])
			ppLastBlockOfBody[block.nBody]->pNextOfBody = &block;
		else
			ppFirstBlockOfBody[block.nBody] = &block;
		ppLastBlockOfBody[block.nBody] = &block;
	};
	for (int o = 0; o < nNumObjects; ++o)
	{
		Object& object = pObjects[o];
		object.pNextSibling = nullptr;
		object.pChildren = nullptr;
		object.pParent = nullptr;
		linkBlock(object.blockA);
		// An object without a second body has index -1 here, which would index before the start of
		// the per-body arrays.
		if (object.blockB.nBody >= 0)
			linkBlock(object.blockB);
	}
	for (int o = 0; o < nNumObjects; ++o)
		BuildTreeDoConstraint(o, nullptr);
}

// Children are placed before their parent. The second array is filled from the back, so with 3
// nodes the first one ordered lands in slot 2 and parents come first there. nNumNodes must be
// final and nNumOrdered zero before the first root is ordered.
void PhysicsSolver::ArticulationMatrix::OrderMatrix(Node* pNode)
{
	for (Node* pChild = pNode->pFirstChild; pChild; pChild = pChild->pNextSibling)
		OrderMatrix(pChild);
	ppPostOrder[nNumOrdered] = pNode;
	ppReverseOrder[nNumNodes - 1 - nNumOrdered] = pNode;
	++nNumOrdered;
}

// Block elimination from the leaves to the roots. Afterwards d holds the inverse of each node's
// reduced block m, and j holds d times the coupling to the parent, which is the form Solve needs.
// The j blocks are overwritten, so the couplings must be set up afresh before another
// factorisation.
bool PhysicsSolver::ArticulationMatrix::Factorise()
{
	float afProduct[36];
	float afTerm[36];
	bIdentity = false;
	bool bAllIdentity = true;
	for (int n = 0; n < nNumOrdered; ++n)
	{
		Node& node = *ppPostOrder[n];
		// A body's diagonal block is the identity because ScaleRow has already folded mass and
		// inertia into the rows. A joint object's block starts at zero and is filled by its
		// children alone.
		if (node.nKind == 0)
			SetIdentity(node.m);
		else
		{
			std::memset(node.m.pData, 0, sizeof(float) * std::size_t(node.nDim * node.nDim));
			node.m.bIdentity = 0;
		}
		for (Node* pChild = node.pFirstChild; pChild; pChild = pChild->pNextSibling)
		{
			// m -= j^T m_c j, with j already d_c times the child's coupling.
			int nChild = pChild->nDim;
			// Post-order guarantees that the child's m, d and j are final. As j is d times the
			// coupling C and d is the inverse of m, the product j^T m j equals C^T d C, the usual
			// elimination term.
			Multiply(pChild->m.pData, pChild->j.pData, nChild, nChild, node.nDim, afProduct);
			for (int r = 0; r < node.nDim; ++r)
				for (int c = 0; c < node.nDim; ++c)
				{
					float f = 0.0f;
					for (int k = 0; k < nChild; ++k)
						f += pChild->j.pData[k * node.nDim + r] * afProduct[k * node.nDim + c];
					afTerm[r * node.nDim + c] = f;
				}
			for (int i = 0; i < node.nDim * node.nDim; ++i)
				node.m.pData[i] -= afTerm[i];
			node.m.bIdentity = 0;
		}
		// A body without children keeps its identity block, so leaves need no inversion.
		if (node.m.bIdentity)
			SetIdentity(node.d);
		else if (!InvertSymmetric(node.m, node.d))
			return false;
		// One node with a parent is enough to clear the flag, even if its block is the identity,
		// since its coupling still makes Solve do real work.
		if (node.pParent || !node.d.bIdentity)
			bAllIdentity = false;
		// With an identity d, the product would equal the coupling j already holds.
		if (node.pParent && !node.d.bIdentity)
		{
			Multiply(node.d.pData, node.j.pData, node.nDim, node.nDim, node.pParent->nDim, afProduct);
			std::memcpy(node.j.pData, afProduct, sizeof(float) * std::size_t(node.nDim * node.pParent->nDim));
		}
	}
	bIdentity = bAllIdentity;
	return true;
}

// Substitutes upwards, then downwards. Take a one-row joint as root over two bodies whose scaled
// rows each have squared length 1: its m is -2 and d is -0.5. A right-hand side of -3 gives an
// impulse of 1.5, and each body then adds 1.5 to the row velocity, cancelling the -3.
void PhysicsSolver::ArticulationMatrix::Solve()
{
	for (int n = 0; n < nNumOrdered; ++n)
	{
		Node& node = *ppPostOrder[n];
		for (Node* pChild = node.pFirstChild; pChild; pChild = pChild->pNextSibling)
		{
			// A vector known to be zero contributes nothing to its parent; skipping it saves most
			// when a loop row touches few bodies.
			if (pChild->bZero)
				continue;
			for (int r = 0; r < node.nDim; ++r)
			{
				float f = 0.0f;
				for (int k = 0; k < pChild->nDim; ++k)
					f += pChild->j.pData[k * node.nDim + r] * pChild->pVector[k];
				node.pVector[r] -= f;
			}
			node.bZero = 0;
		}
	}
	float afTemp[36];
	for (int n = 0; n < nNumOrdered; ++n)
	{
		// Parents come first in this order, so a node subtracts its parent's finished value rather
		// than a partial one.
		Node& node = *ppReverseOrder[n];
		if (!node.bZero && !node.d.bIdentity)
		{
			Multiply(node.d.pData, node.pVector, node.nDim, node.nDim, 1, afTemp);
			std::memcpy(node.pVector, afTemp, sizeof(float) * std::size_t(node.nDim));
		}
		if (node.pParent && !node.pParent->bZero)
		{
			Multiply(node.j.pData, node.pParent->pVector, node.nDim, node.pParent->nDim, 1, afTemp);
			for (int i = 0; i < node.nDim; ++i)
				node.pVector[i] -= afTemp[i];
			// The node now holds a value even if it began as zero, and its own children must see
			// that or they would skip their correction.
			node.bZero = 0;
		}
	}
}

// The flat vectors follow node index order: six entries per body, then the joint rows. Values are
// copied into the nodes first and copied out at the end, so pfRhs and pfOut may be the same array.
void PhysicsSolver::ArticulationMatrix::Solve(float const* pfRhs, float* pfOut)
{
	// The substitution below would copy every value in and out unchanged.
	if (bIdentity)
	{
		if (pfOut != pfRhs)
			std::memcpy(pfOut, pfRhs, sizeof(float) * std::size_t(nDimension));
		return;
	}
	int nOffset = 0;
	for (int n = 0; n < nNumNodes; ++n)
	{
		Node& node = pNodes[n];
		node.bZero = 1;
		for (int i = 0; i < node.nDim; ++i)
		{
			node.pVector[i] = pfRhs[nOffset + i];
			if (node.pVector[i] != 0.0f)
				node.bZero = 0;
		}
		nOffset += node.nDim;
	}
	Solve();
	nOffset = 0;
	for (int n = 0; n < nNumNodes; ++n)
	{
		std::memcpy(pfOut + nOffset, pNodes[n].pVector, sizeof(float) * std::size_t(pNodes[n].nDim));
		nOffset += pNodes[n].nDim;
	}
}

// Multiplies a row by the body's scale factor S, where S S^T is the scaled inverse mass matrix. A
// plain dot product of two scaled rows on one body is then the velocity one row gains from a unit
// impulse in the other.
void PhysicsSolver::ScaleRow(int nBody, float const* pfIn, float* pfOut) const
{
	float const* s = pObjectScale + 7 * nBody;
	pfOut[0] = pfIn[0] * s[0];
	pfOut[1] = pfIn[1] * s[0];
	pfOut[2] = pfIn[2] * s[0];
	// The angular part as a row vector times the lower-triangular factor L.
	pfOut[3] = pfIn[3] * s[1] + pfIn[4] * s[2] + pfIn[5] * s[4];
	pfOut[4] = pfIn[4] * s[3] + pfIn[5] * s[5];
	pfOut[5] = pfIn[5] * s[6];
}

// Numbers the group's bodies and prepares their mass scaling. Returns false for an empty group, a
// missing body, too many bodies or a mass that is not positive; a NaN mass fails the same test.
bool PhysicsSolver::SetUpBodies(CollisionGroup& group, Physics& world)
{
	int nBodies = 0;
	float fMax = 0.0f;
	float fMin = FLT_MAX;
	for (CollisionGroupNode* pNode = group.pObjectList; pNode; pNode = pNode->pNext)
	{
		DynamicObject* pBody = pNode->pDynamicObject;
		if (!pBody || nBodies >= nMaxObjects || !(pBody->fMass > 0.0f))
			return false;
		ppBodies[nBodies++] = pBody;
		fMax = std::max(fMax, pBody->fMass);
		fMin = std::min(fMin, pBody->fMass);
	}
	if (nBodies == 0)
		return false;
	nNumObjects = nBodies;
	pConstraintMgr->nNumBodies = nBodies;

	// The logs and the mean depend only on the two extreme masses, so groups with the same
	// extremes as the last one reuse them.
	if (!(fMax == fLastMax && fMin == fLastMin))
	{
		fLastMax = fMax;
		fLastMin = fMin;
		fLastLogMax = std::log(fMax);
		fLastLogMin = std::log(fMin);
		// The geometric mean of the extremes: masses 2 and 8 give 4.
		fLastMean = std::exp(0.5f * (fLastLogMax + fLastLogMin));
	}
	float fLogMax = fLastLogMax;
	float fLogMin = fLastLogMin;
	float g = fLastMean;
	// Kept in the world because SolveGroup divides the solved impulses by it to return them to the
	// unscaled mass units.
	world.fSolverMassScale = k_fSqrt2 / g;
	float fLogRatio = fLogMax - fLogMin;
	// k shrinks the spread of the log masses when the ratio reaches 50. For masses 1 and 2500 the
	// log ratio is 7.824 and k is 0.5; the scaled masses become 0.2 and 10, a ratio of 50.
	float k = fLogRatio * 0.5f < 0.5f * k_fLogMaxMassRatio ? 1.0f : k_fLogMaxMassRatio / fLogRatio;

	for (int i = 0; i < nBodies; ++i)
	{
		DynamicObject* pBody = ppBodies[i];
		pBody->nSolverIndex = i;
		float fScaled = k == 1.0f ? pBody->fMass * k_fSqrt2 / g
			: std::exp(k_fLogSqrt2 + k * (std::log(pBody->fMass * k_fSqrt2 / g) - k_fLogSqrt2));
		// The factor applied to this body's inverse mass and inertia throughout the solve; masses
		// 1 and 2500 from such a group get 5 and 250. ApplyImpulses has to use the same factor, or
		// the velocities would not match the solution.
		float s = pBody->fMass / fScaled;
		pMassScale[i] = s;

		// sqrt(s w), then the Cholesky factor of s I^-1; a direction without inertia stays zero.
		float* pf = pObjectScale + 7 * i;
		pf[0] = std::sqrt(s * pBody->fInverseMass);
		Mat33 const& I = pBody->m33WorldInverseInertia;
		// Only the lower triangle is read, which relies on the world inverse inertia being
		// symmetric.
		float a00 = s * I[0].x, a10 = s * I[1].x, a11 = s * I[1].y;
		float a20 = s * I[2].x, a21 = s * I[2].y, a22 = s * I[2].z;
		// The guards here and below turn a zero or slightly negative pivot into a zero column,
		// where the plain formula would divide by zero or take the root of a negative number.
		float l00 = a00 > 0.0f ? std::sqrt(a00) : 0.0f;
		float l10 = l00 > 0.0f ? a10 / l00 : 0.0f;
		float fD = a11 - l10 * l10;
		float l11 = fD > 0.0f ? std::sqrt(fD) : 0.0f;
		float l20 = l00 > 0.0f ? a20 / l00 : 0.0f;
		float l21 = l11 > 0.0f ? (a21 - l20 * l10) / l11 : 0.0f;
		fD = a22 - l20 * l20 - l21 * l21;
		float l22 = fD > 0.0f ? std::sqrt(fD) : 0.0f;
		pf[1] = l00; pf[2] = l10; pf[3] = l11; pf[4] = l20; pf[5] = l21; pf[6] = l22;
	}
	return true;
}

// Makes one object per head collision and one record per point in its chain. Pairs and heads are
// walked in list order, and LockFriction repeats that walk to match heads with objects.
bool PhysicsSolver::SetUpObjects(CollisionGroup& group)
{
	ConstraintMgr& mgr = *pConstraintMgr;
	auto indexOf = [&](DynamicObject const* pBody)
	{
		// nSolverIndex may be left from another group, so the index counts only if that slot
		// really holds this body.
		int n = pBody ? pBody->nSolverIndex : -1;
		return n >= 0 && n < nNumObjects && ppBodies[n] == pBody ? n : -1;
	};

	for (DynamicObjectPair* pPair = group.pPairList; pPair; pPair = pPair->pNext)
		for (Collision* pHead = pPair->pCollisionList; pHead; pHead = pHead->pNext)
		{
			int nRows = 0;
			for (Collision* p = pHead; p; p = p->pNextPoint)
				++nRows;
			// Checked for the whole chain before anything is stored, so the record arrays cannot
			// overrun halfway through an object.
			if (mgr.nNumObjects >= nMaxRows || nNumRecords + nRows > nMaxRows)
				return false;

			int nBodyA = indexOf(pHead->pDynamicObjectA);
			bool bTakesPartB = pHead->pDynamicObjectB && !(pHead->nFlags & k_nStillBOrFixed);
			int nBodyB = bTakesPartB ? indexOf(pHead->pDynamicObjectB) : -1;
			// Body A must belong to the group, and so must B when it takes part. The same body on
			// both ends is refused, as the tree code needs two distinct ends.
			if (nBodyA < 0 || (bTakesPartB && (nBodyB < 0 || nBodyB == nBodyA)))
				return false;

			int nObject = mgr.nNumObjects++;
			ConstraintMgr::Object& object = mgr.pObjects[nObject];
			object.nFlags = 0;
			if (pHead->nFlags & k_nCollisionTwoSided)
				object.nFlags |= ConstraintMgr::k_nTwoSided;
			// Only a candidate so far: BuildTree may still find that the object closes a loop, and
			// its rows are then solved with the contacts.
			if ((pHead->nFlags & k_nCollisionJointKind2) && bTakesPartB && nRows <= k_nMaxTreeObjectRows)
			{
				object.nFlags |= ConstraintMgr::k_nTreeCandidate;
				++mgr.nNumTreeCandidates;
			}
			object.nFirstRow = -1;
			object.nNumRows = nRows;
			// The object's records are contiguous, so row j of the object is record nFirstRecord +
			// j in the later steps.
			object.nFirstRecord = nNumRecords;
			object.nNode = -1;
			object.blockA.nBody = nBodyA;
			object.blockA.nObject = nObject;
			object.blockB.nBody = nBodyB;
			object.blockB.nObject = nObject;
			// Cleared first so that SetConstraintRow can tell an object without a second body by
			// the null pointer.
			object.blockB.m.pData = nullptr;
			// Every row of both blocks is written below.
			if (!TakeMatrixUncleared(object.blockA.m, nRows, 6)
				|| (bTakesPartB && !TakeMatrixUncleared(object.blockB.m, nRows, 6)))
				return false;

			DynamicObject* pA = pHead->pDynamicObjectA;
			DynamicObject* pB = pHead->pDynamicObjectB;
			int nRow = 0;
			for (Collision* p = pHead; p; p = p->pNextPoint, ++nRow)
			{
				ppRecords[nNumRecords] = p;
				pRecordImpulse[nNumRecords] = 0.0f;
				++nNumRecords;
				Vec3 const& n = p->v3Normal;
				// An angular-only row keeps its turning arm but has no linear part; ApplyImpulses
				// leaves out the linear push for the same flag, so matrix and result agree.
				Vec3 v3Linear = (p->nFlags & k_nCollisionAngularOnly) ? k_v3Zero : n;
				Vec3 v3AngularA = Cross(p->v3Position - pA->v3WorldCentreOfMass, n);
				Vec3 v3AngularB = bTakesPartB ? Cross(p->v3Position - pB->v3WorldCentreOfMass, n) : k_v3Zero;
				SetConstraintRow(nObject, nRow, v3Linear, v3AngularA, -v3Linear, -v3AngularB);
			}
		}
	return true;
}

// The row's velocity error, which the solve drives to zero. With a relative speed of -3 along the
// normal, target 0 and fRestitution -1 the result is -4; an impulse that adds 4 leaves the bodies
// separating at 1.
float PhysicsSolver::RightHandSide(Collision const& record, Physics const&) const
{
	DynamicObject const* pA = record.pDynamicObjectA;
	DynamicObject const* pB = record.pDynamicObjectB;
	Vec3 const& p = record.v3Position;
	Vec3 const& n = record.v3Normal;
	Vec3 u = pA->v3Velocity + Cross(pA->v3AngularVelocity, p - pA->v3WorldCentreOfMass);
	// B's motion counts here even when a flag keeps B out of the row's blocks, so contact speed is
	// measured against a surface that moves but is not solved.
	if (pB)
		u -= pB->v3Velocity + Cross(pB->v3AngularVelocity, p - pB->v3WorldCentreOfMass);

	float fTarget = record.fTargetSeparatingSpeed;
	if (record.nFlags & k_nCollisionPushOut)
	{
		bool bMovingA = InMovingList(pA);
		bool bMovingB = InMovingList(pB);
		bool bStatic = (pA->nFlags & DynamicObject::k_nStatic) || (pB && (pB->nFlags & DynamicObject::k_nStatic));
		// Push-out keeps its full target, times the fudge factor, when both bodies are in the
		// moving list or one is static. Otherwise a joint keeps a tenth. For other contacts the
		// impulse acts along n on A and against n on B, so the sign of n.y keeps the target only
		// where the moving body is pushed up.
		if ((bMovingA && bMovingB) || bStatic)
			fTarget *= s_fPushOutFudge;
		else if (record.nFlags & k_nCollisionJointKind2)
			fTarget *= 0.1f;
		else if (!((bMovingA && !bMovingB && n.y > 0.0f) || (!bMovingA && bMovingB && n.y < 0.0f)))
			fTarget = 0.0f;   // a sleeping neighbour is only pushed out upwards
	}
	return n.Dot(u) - fTarget + record.fRestitution;
}

// Splits the objects into tree rows and loop rows, builds and factorises the tree system, and
// finds the bodies' response to the joint rows alone. SetUpLoopMatrix then builds the dense matrix
// on top, so the tree has to be finished first.
bool PhysicsSolver::SetUpMatrix(Physics& world)
{
	ConstraintMgr& mgr = *pConstraintMgr;
	ArticulationMatrix& art = *pArticulationMatrix;
	LoopRows& loop = *pLoopRows;
	int nBodies = nNumObjects;

	// Rows: loop objects into the sparse loop rows, tree objects into the tree elements.
	int nTreeObjects = 0;
	for (int o = 0; o < mgr.nNumObjects; ++o)
	{
		ConstraintMgr::Object& object = mgr.pObjects[o];
		if (object.nFlags & ConstraintMgr::k_nInTree)
		{
			// Tree rows and loop rows are numbered separately, each from zero, so nFirstRow means
			// something only together with the in-tree flag.
			object.nFirstRow = art.nNumTreeRows;
			art.nNumTreeRows += object.nNumRows;
			object.nNode = nBodies + nTreeObjects++;
			// Tree rows are stored as negative numbers to tell them from loop rows: tree row 0
			// becomes -1 and row 3 becomes -4. ApplyImpulses decodes them with the same formula.
			for (int j = 0; j < object.nNumRows; ++j)
				pRecordRow[object.nFirstRecord + j] = -1 - (object.nFirstRow + j);
			ConstraintMgr::JacobianBlock* apBlocks[2] = {&object.blockA, &object.blockB};
			for (ConstraintMgr::JacobianBlock* pBlock : apBlocks)
			{
				// Each tree object takes two consecutive elements, A then B. The coupling loop
				// further down counts through them in the same object order, so the two loops must
				// stay in step.
				ArticulationMatrix::TreeElement& element = art.pTreeElements[art.nNumTreeElements++];
				element.nBody = pBlock->nBody;
				element.block.pData = nullptr;
				if (!TakeMatrix(element.block, object.nNumRows, 6))
					return false;
				for (int j = 0; j < object.nNumRows; ++j)
					ScaleRow(pBlock->nBody, pBlock->m.pData + 6 * j, element.block.pData + 6 * j);
			}
			continue;
		}
		object.nFirstRow = nNumLoopRows;
		for (int j = 0; j < object.nNumRows; ++j)
		{
			int nRow = nNumLoopRows++;
			// The mask copies the object's bits unchanged, so the row flags must use the same bit
			// values as the object flags. The dropped bit starts clear.
			pRowFlags[nRow] = object.nFlags & (k_nRowTwoSided | k_nRowTreeCandidate);
			pRecordRow[object.nFirstRecord + j] = nRow;
			loop.ppFirstInRow[nRow] = nullptr;
			LoopRowEntry** ppLink = &loop.ppFirstInRow[nRow];
			ConstraintMgr::JacobianBlock* apBlocks[2] = {&object.blockA, &object.blockB};
			for (ConstraintMgr::JacobianBlock* pBlock : apBlocks)
			{
				if (pBlock->nBody < 0)
					continue;
				LoopRowEntry& entry = loop.pEntries[loop.nNumEntries++];
				ScaleRow(pBlock->nBody, pBlock->m.pData + 6 * j, entry.afValues);
				entry.nRow = nRow;
				entry.nBody = pBlock->nBody;
				entry.pNextInRow = nullptr;
				*ppLink = &entry;
				ppLink = &entry.pNextInRow;
			}
			pRightHandSide[nRow] = RightHandSide(*ppRecords[object.nFirstRecord + j], world);
		}
	}

	// Nodes: every body, then every tree object.
	art.nNumBodies = nBodies;
	art.nDimension = 6 * nBodies + art.nNumTreeRows;
	art.nNumNodes = nBodies + nTreeObjects;
	if (nTreeObjects == 0 && s_bTreeFreeShortcut)
	{
		// Body nodes with nothing between them factorise to the identity, which solves a zero tree
		// right-hand side to zero: no node blocks are made (a board on static ground, every step).
		// Without tree rows nothing reads the tree's right-hand side, and the one-body rows' matrix
		// knows the first solution is zero without reading it.
		++nNumTreeFreeSetUps;
		art.bIdentity = true;
		if (!(s_bOneBodyRowsShortcut && HasOneBodyRows(loop, nNumLoopRows)))
			std::memset(art.pFirstSolution, 0, sizeof(float) * std::size_t(art.nDimension));
		return SetUpLoopMatrix();
	}
	// Only the joint rows get values. The body entries stay zero because the bodies' present
	// velocities already enter through RightHandSide.
	std::memset(art.pRightHandSide, 0, sizeof(float) * std::size_t(art.nDimension));
	for (int n = 0; n < art.nNumNodes; ++n)
	{
		ArticulationMatrix::Node& node = art.pNodes[n];
		node.nKind = n < nBodies ? 0 : 1;
		node.nIndex = n;
		node.pFirstChild = nullptr;
		node.pNextSibling = nullptr;
		node.pParent = nullptr;
		node.bZero = 1;
		node.j.pData = nullptr;
	}
	for (int o = 0; o < mgr.nNumObjects; ++o)
	{
		ConstraintMgr::Object& object = mgr.pObjects[o];
		if (!(object.nFlags & ConstraintMgr::k_nInTree))
			continue;
		ArticulationMatrix::Node& node = art.pNodes[object.nNode];
		node.nDim = object.nNumRows;
		for (int j = 0; j < object.nNumRows; ++j)
			art.pRightHandSide[6 * nBodies + object.nFirstRow + j] = RightHandSide(*ppRecords[object.nFirstRecord + j], world);
		// Body nodes come first and share the body's index, so the offset into pBodies is also the
		// node number.
		if (object.pParent)
			node.pParent = &art.pNodes[int(object.pParent - mgr.pBodies)];
	}
	for (int b = 0; b < nBodies; ++b)
	{
		art.pNodes[b].nDim = 6;
		if (ConstraintMgr::Object* pParent = mgr.pBodies[b].pParent)
			art.pNodes[b].pParent = &art.pNodes[pParent->nNode];
	}
	// Walking backwards while pushing to the front leaves children in rising index order. Parents
	// and dimensions must all be set before this loop, as the size of j depends on the parent's
	// dimension.
	for (int n = art.nNumNodes - 1; n >= 0; --n)
	{
		ArticulationMatrix::Node& node = art.pNodes[n];
		if (!TakeMatrix(node.m, node.nDim, node.nDim) || !TakeMatrix(node.d, node.nDim, node.nDim))
			return false;
		node.pVector = TakeFloats(node.nDim);
		if (!node.pVector)
			return false;
		if (node.pParent)
		{
			node.pNextSibling = node.pParent->pFirstChild;
			node.pParent->pFirstChild = &node;
			if (!TakeMatrix(node.j, node.nDim, node.pParent->nDim))
				return false;
		}
	}
	// The couplings: minus the tree object's scaled block, transposed on the body side.
	for (int o = 0, nElement = 0; o < mgr.nNumObjects; ++o)
	{
		ConstraintMgr::Object& object = mgr.pObjects[o];
		if (!(object.nFlags & ConstraintMgr::k_nInTree))
			continue;
		ArticulationMatrix::Node& objectNode = art.pNodes[object.nNode];
		for (int e = 0; e < 2; ++e, ++nElement)
		{
			ArticulationMatrix::TreeElement& element = art.pTreeElements[nElement];
			ArticulationMatrix::Node& bodyNode = art.pNodes[element.nBody];
			int nRows = object.nNumRows;
			// j is sized child rows by parent columns. A body under its joint needs the transposed
			// 6 x nRows block; a joint under its body takes the nRows x 6 block as it is.
			if (bodyNode.pParent == &objectNode)
			{
				for (int r = 0; r < nRows; ++r)
					for (int c = 0; c < 6; ++c)
						bodyNode.j.pData[c * nRows + r] = -element.block.pData[r * 6 + c];
			}
			else if (objectNode.pParent == &bodyNode)
			{
				for (int i = 0; i < nRows * 6; ++i)
					objectNode.j.pData[i] = -element.block.pData[i];
			}
		}
	}

	art.nNumOrdered = 0;
	for (int n = 0; n < art.nNumNodes; ++n)
		if (!art.pNodes[n].pParent)
			art.OrderMatrix(&art.pNodes[n]);
	// A count short of nNumNodes means that some node was not reached from a root, and the solve
	// would leave its vector untreated.
	if (art.nNumOrdered != art.nNumNodes || !art.Factorise())
		return false;

	// The response with no loop impulses at all; SetUpLoopMatrix adds what it does to each loop
	// row's right-hand side.
	art.Solve(art.pRightHandSide, art.pFirstSolution);
	return SetUpLoopMatrix();
}

// Column k holds the velocity change of each loop row under a unit impulse in row k, with the
// joints reacting. The complementarity solve can then treat the tree as part of the bodies.
bool PhysicsSolver::SetUpLoopMatrix()
{
	ArticulationMatrix& art = *pArticulationMatrix;
	LoopRows& loop = *pLoopRows;
	// The loop matrix: each loop row's impulse pushed through the tree, seen by every loop row. The
	// scratch vector is cleared once, and after each row only where the row wrote: clearing all of it
	// for every row cost more than the row itself.
	if (s_bOneBodyRowsShortcut && art.IsIdentity() && HasOneBodyRows(loop, nNumLoopRows))
	{
		SetUpOneBodyRowsMatrix();
		return true;
	}
	std::memset(pScratchVector0, 0, sizeof(float) * std::size_t(art.nDimension));
	for (int k = 0; k < nNumLoopRows; ++k)
	{
		for (LoopRowEntry* pEntry = loop.ppFirstInRow[k]; pEntry; pEntry = pEntry->pNextInRow)
			for (int c = 0; c < 6; ++c)
				pScratchVector0[6 * pEntry->nBody + c] += pEntry->afValues[c];
		float const* pfPushed = pScratchVector0;
		if (!art.IsIdentity())
		{
			art.Solve(pScratchVector0, pScratchVector1);
			pfPushed = pScratchVector1;
		}
		for (int i = 0; i < nNumLoopRows; ++i)
		{
			float f = 0.0f;
			for (LoopRowEntry* pEntry = loop.ppFirstInRow[i]; pEntry; pEntry = pEntry->pNextInRow)
				for (int c = 0; c < 6; ++c)
					f += pEntry->afValues[c] * pfPushed[6 * pEntry->nBody + c];
			pA[i * nMaxRows + k] = f;
		}
		float fTree = 0.0f;
		for (LoopRowEntry* pEntry = loop.ppFirstInRow[k]; pEntry; pEntry = pEntry->pNextInRow)
			for (int c = 0; c < 6; ++c)
				fTree += pEntry->afValues[c] * art.pFirstSolution[6 * pEntry->nBody + c];
		// The joints alone already change the bodies' velocities, so the loop row starts from its
		// own error plus that change.
		pRightHandSide[k] += fTree;
		pImpulse[k] = 0.0f;
		for (LoopRowEntry* pEntry = loop.ppFirstInRow[k]; pEntry; pEntry = pEntry->pNextInRow)
			for (int c = 0; c < 6; ++c)
				pScratchVector0[6 * pEntry->nBody + c] = 0.0f;
	}
	return true;
}

bool PhysicsSolver::s_bOneBodyRowsShortcut = true;
bool PhysicsSolver::s_bTreeFreeShortcut = true;

// True for zero rows as well. A row without an entry fails, because SetUpOneBodyRowsMatrix
// dereferences the first entry without a test.
bool PhysicsSolver::HasOneBodyRows(LoopRows const& loop, int nNumRows)
{
	for (int i = 0; i < nNumRows; ++i)
	{
		LoopRowEntry const* pEntry = loop.ppFirstInRow[i];
		if (!pEntry || pEntry->pNextInRow)
			return false;
	}
	return true;
}

// The loop matrix of SetUpMatrix where each row has one body's entry and the system is the identity
// (a board on static ground): the pushed impulse of row k is its own scaled row as the scratch vector
// holds it (0 + value), so an entry is a dot product of two rows, added from zero in the same order
// whichever of the two is the column. The products agree (a zero's sign aside, which cannot show in
// a sum begun at +0), so the upper half copies the lower half. Rows on different bodies meet zeros.
void PhysicsSolver::SetUpOneBodyRowsMatrix()
{
	LoopRows const& loop = *pLoopRows;
	++nNumOneBodyRowsMatrices;
	for (int k = 0; k < nNumLoopRows; ++k)
	{
		LoopRowEntry const& rowK = *loop.ppFirstInRow[k];
		float afPushed[6];
		for (int c = 0; c < 6; ++c)
			afPushed[c] = 0.0f + rowK.afValues[c];
		for (int i = 0; i < nNumLoopRows; ++i)
		{
			LoopRowEntry const& rowI = *loop.ppFirstInRow[i];
			bool bSameBody = rowI.nBody == rowK.nBody;
			if (bSameBody && i < k)
			{
				// The mirrored entry was written when column i had its turn, which came earlier
				// because i is below k.
				pA[i * nMaxRows + k] = pA[k * nMaxRows + i];
				continue;
			}
			float f = 0.0f;
			for (int c = 0; c < 6; ++c)
				f += rowI.afValues[c] * (bSameBody ? afPushed[c] : 0.0f);
			pA[i * nMaxRows + k] = f;
		}
		// The identity system has no tree rows, so its first solution is zero: the products are
		// still taken, as a value that is not finite must spoil the sum as before.
		float fTree = 0.0f;
		for (int c = 0; c < 6; ++c)
			fTree += rowK.afValues[c] * 0.0f;
		pRightHandSide[k] += fTree;
		pImpulse[k] = 0.0f;
	}
}

// Adds one row to the Cholesky factor of the matrix restricted to the clamped rows. For entries 4,
// 2 and 5 the first pivot is 2; the second row gets 2 / 2 = 1 and the pivot sqrt(5 - 1) = 2.
bool PhysicsSolver::ExtendFactor(int nRow)
{
	int n = nNumClamped;
	float* pRow = pFactor + n * nMaxRows;
	float fDiagonal = pA[nRow * nMaxRows + nRow];
	for (int j = 0; j < n; ++j)
	{
		// Factor rows follow the order of pClamped, not the loop row numbers, so each column j has
		// to be looked up through that list.
		float f = pA[pClamped[j] * nMaxRows + nRow];
		for (int k = 0; k < j; ++k)
			f -= pRow[k] * pFactor[j * nMaxRows + k];
		f /= pFactor[j * nMaxRows + j];
		pRow[j] = f;
		fDiagonal -= f * f;
	}
	// A row that depends on the clamped ones leaves no pivot: the problem is degenerate here.
	if (!(fDiagonal > 1e-6f * std::max(pA[nRow * nMaxRows + nRow], 1e-3f)))
		return false;
	// The count and list change only after the pivot test, so a refused row leaves the clamped set
	// as it was.
	pRow[n] = std::sqrt(fDiagonal);
	pClamped[n] = nRow;
	nNumClamped = n + 1;
	return true;
}

// Removes one clamped row without factorising again. The rows below move up by one, and each then
// has one entry beyond its diagonal, which the rotations clear.
void PhysicsSolver::DowndateFactor(int nPosition)
{
	int n = nNumClamped;
	for (int i = nPosition; i < n - 1; ++i)
	{
		pClamped[i] = pClamped[i + 1];
		// The moved row has i + 2 entries, one more than its new place in the triangle, hence the
		// bound of i + 1.
		for (int j = 0; j <= i + 1; ++j)
			pFactor[i * nMaxRows + j] = pFactor[(i + 1) * nMaxRows + j];
	}
	// Rotations over neighbouring columns bring the shifted rows back to lower-triangular form.
	for (int j = nPosition; j < n - 1; ++j)
	{
		float a = pFactor[j * nMaxRows + j];
		float b = pFactor[j * nMaxRows + j + 1];
		// The rotation folds the extra entry into the diagonal: 3 and 4 give r = 5, c = 0.6, s =
		// 0.8, leaving 5 and 0. As it multiplies the factor from the right, the product of the
		// factor and its transpose is unchanged.
		float r = std::sqrt(a * a + b * b);
		float c = r > 0.0f ? a / r : 1.0f;
		float s = r > 0.0f ? b / r : 0.0f;
		for (int i = j; i < n - 1; ++i)
		{
			float x = pFactor[i * nMaxRows + j];
			float y = pFactor[i * nMaxRows + j + 1];
			pFactor[i * nMaxRows + j] = c * x + s * y;
			pFactor[i * nMaxRows + j + 1] = -s * x + c * y;
		}
	}
	nNumClamped = n - 1;
}

// Solves forward and then backward through the factor. Both vectors are indexed by position in
// pClamped, not by row number, and an empty clamped set writes nothing.
void PhysicsSolver::SolveFactor(float const* pfRhs, float* pfOut) const
{
	int n = nNumClamped;
	for (int i = 0; i < n; ++i)
	{
		float f = pfRhs[i];
		for (int k = 0; k < i; ++k)
			f -= pFactor[i * nMaxRows + k] * pfOut[k];
		pfOut[i] = f / pFactor[i * nMaxRows + i];
	}
	for (int i = n - 1; i >= 0; --i)
	{
		float f = pfOut[i];
		for (int k = i + 1; k < n; ++k)
			f -= pFactor[k * nMaxRows + i] * pfOut[k];
		pfOut[i] = f / pFactor[i * nMaxRows + i];
	}
}

// Brings in one row at a time and settles it against the earlier ones. Clamped rows carry impulse
// and are held at rest; one-sided rows outside the set have zero impulse and are not approaching,
// within the slacks used here. A false return makes SolveGroup give up on the matrix solve.
bool PhysicsSolver::SolveComplementarity()
{
	int const nRows = nNumLoopRows;
	float* a = pRowVelocity;
	float* da = pRowVelocityDelta;
	float* f = pImpulse;
	float* df = pImpulseDelta;
	std::uint32_t* pnFlags = pRowFlags;
	auto A = [&](int i, int k) { return pA[i * nMaxRows + k]; };
	auto removeFromU = [&](int nRow)
	{
		for (int i = 0; i < nNumNotClamped; ++i)
			if (pNotClamped[i] == nRow)
			{
				// The last entry fills the gap; the order of this list carries no meaning.
				pNotClamped[i] = pNotClamped[--nNumNotClamped];
				return;
			}
	};
	// pIndexList0[row]: 1 while the row is clamped. Nothing reads past row d before row d's turn, so
	// each row's entry is cleared as it comes in.
	for (int d = 0; d < nRows; ++d)
	{
		pIndexList0[d] = 0;
		float fVelocity = pRightHandSide[d];
		// The earlier rows' impulses already move row d, so it starts from its right-hand side
		// plus their effect.
		for (int k = 0; k < d; ++k)
			fVelocity += A(d, k) * f[k];
		a[d] = fVelocity;
		f[d] = 0.0f;

		// Checks for accumulated drift: a clamped row should be at rest and a one-sided one should
		// not pull. Past these limits the solution is abandoned.
		for (int n = 0; n < nNumClamped; ++n)
		{
			int i = pClamped[n];
			if (pnFlags[i] & k_nRowTwoSided)
			{
				if (std::fabs(a[i]) > 1.0f)
					return false;
			}
			else if (a[i] < -0.1f || f[i] < -2.0f)
				return false;
		}

		bool bTwoSided = pnFlags[d] & k_nRowTwoSided;
		// A one-sided row that is hardly approaching needs no impulse. Two-sided rows go on to the
		// stepping loop whatever their sign.
		if (!bTwoSided && a[d] > -0.01f)
		{
			pNotClamped[nNumNotClamped++] = d;
			continue;
		}

		// Each pass either finishes row d or moves one earlier row into or out of the clamped set,
		// then computes a new direction.
		for (int nStep = 1;; ++nStep)
		{
			// Direction: row d's impulse grows by one while the clamped rows keep zero velocity.
			for (int n = 0; n < nNumClamped; ++n)
				pScratchVector0[n] = -A(pClamped[n], d);
			SolveFactor(pScratchVector0, pScratchVector1);
			// The clamped rows' entries are written just below: only the others need a zero.
			for (int i = 0; i < d; ++i)
				if (!pIndexList0[i])
					df[i] = 0.0f;
			df[d] = 1.0f;
			for (int n = 0; n < nNumClamped; ++n)
				df[pClamped[n]] = pScratchVector1[n];
			for (int i = 0; i <= d; ++i)
			{
				da[i] = 0.0f;
				// Two-sided and dropped rows are never tested for coming to rest in the ratio test
				// below, so their velocity change is not worked out and stays zero.
				if (i != d && (pnFlags[i] & (k_nRowTwoSided | k_nRowDropped)))
					continue;
				float fDelta = 0.0f;
				for (int k = 0; k <= d; ++k)
					fDelta += A(i, k) * df[k];
				da[i] = fDelta;
			}

			// Row d is given up when its impulse barely changes its own velocity, which happens
			// when the clamped rows already determine it. A two-sided row is also dropped once its
			// error is at most 0.5. It keeps the impulse it has gathered so far.
			if (da[d] < 0.005f || (bTwoSided && !(da[d] > 0.05f && std::fabs(a[d]) > 0.5f)))
			{
				pnFlags[d] |= k_nRowDropped;
				pNotClamped[nNumNotClamped++] = d;
				break;
			}
			// Steps cut short by other rows may already have brought d close enough to rest.
			if (!bTwoSided && a[d] >= -0.01f)
			{
				pNotClamped[nNumNotClamped++] = d;
				break;
			}

			// Ratio test, in step lengths along the direction of travel.
			float s = -a[d] / da[d];
			// A two-sided row can need a negative step: a[d] = 3 with da[d] = 1.5 gives s = -2, so
			// the sign is kept apart from the length.
			float fSign = s >= 0.0f ? 1.0f : -1.0f;
			float fLength = std::fabs(s);
			int nLimit = d;
			for (int n = 0; n < nNumClamped; ++n)
			{
				int i = pClamped[n];
				if (pnFlags[i] & k_nRowDropped)
					continue;
				if (pnFlags[i] & k_nRowTwoSided)
				{
					// The full step would cancel this row's impulse to within a thousandth of its
					// size. The row is released by a step of zero length and keeps its present
					// impulse as a fixed load.
					if (std::fabs(f[i] + s * df[i]) <= 0.001f * std::fabs(f[i]))
					{
						pnFlags[i] |= k_nRowDropped;
						fLength = 0.0f;
						nLimit = i;
						break;
					}
				}
				else if (fSign * df[i] < 0.0f && std::fabs(df[i]) > 0.001f * std::fabs(f[i]))
				{
					// The step length at which a falling one-sided impulse reaches zero: f = 4
					// with df = -2 gives 2. Going further would make the contact pull.
					float fReach = -f[i] / (fSign * df[i]);
					if (fReach < fLength)
					{
						fLength = fReach;
						nLimit = i;
					}
				}
			}
			if (fLength != 0.0f || nLimit == d)
				for (int n = 0; n < nNumNotClamped; ++n)
				{
					int i = pNotClamped[n];
					if ((pnFlags[i] & (k_nRowTwoSided | k_nRowDropped)) || !(fSign * da[i] < -0.1f))
						continue;
					// A row the slack below left slightly approaching gives a negative reach: the
					// step then backs up until that row is at rest, and it joins the clamped set.
					float fReach = -a[i] / (fSign * da[i]);
					// While d itself is the limit, another row has to stop the step at least 0.1
					// earlier to count. With a = 1, da = -0.5 and a step of 2.05 the reach of 2 is
					// ignored, and that row ends at -0.025.
					if (fReach < (nLimit == d ? fLength - 0.1f : fLength))
					{
						fLength = fReach;
						nLimit = i;
					}
				}
			s = fSign * fLength;
			bool bLimitClamped = nLimit != d && pIndexList0[nLimit];
			// A limiting row whose impulse is already negative is marked dropped, so neither ratio
			// test picks it again for later rows.
			if (bLimitClamped && !(pnFlags[nLimit] & k_nRowTwoSided) && f[nLimit] < 0.0f)
				pnFlags[nLimit] |= k_nRowDropped;

			for (int i = 0; i <= d; ++i)
			{
				f[i] += s * df[i];
				a[i] += s * da[i];
			}
			++nNumPivots;

			// Nothing interfered before d came to rest, so d joins the clamped set and the next
			// row can start.
			if (nLimit == d)
			{
				if (!ExtendFactor(d))
					return false;
				pIndexList0[d] = 1;
				break;
			}
			if (bLimitClamped)
			{
				int nPosition = 0;
				while (pClamped[nPosition] != nLimit)
					++nPosition;
				DowndateFactor(nPosition);
				pIndexList0[nLimit] = 0;
				// A released one-sided row is set to exactly zero to remove rounding left by the
				// step; a two-sided row keeps its impulse.
				if (!(pnFlags[nLimit] & k_nRowTwoSided))
					f[nLimit] = 0.0f;
				pNotClamped[nNumNotClamped++] = nLimit;
			}
			else
			{
				// An unclamped row has come to rest and would start approaching, so it changes
				// sets and shares the load from the next pass on.
				removeFromU(nLimit);
				if (!ExtendFactor(nLimit))
					return false;
				pIndexList0[nLimit] = 1;
			}
			// Bounds the set changes so that rows cannot trade places forever. For d = 3 the solve
			// fails if the eighth step has not finished the row.
			if (nStep >= 2 * d + 2)
				return false;
		}
	}
	return true;
}

// Recovers the joint impulses, turns the impulses into velocity changes and checks the energy of a
// group that was not moving. False means that the velocities have been put back.
bool PhysicsSolver::ApplyImpulses(CollisionGroup& group)
{
	ConstraintMgr& mgr = *pConstraintMgr;
	ArticulationMatrix& art = *pArticulationMatrix;
	LoopRows& loop = *pLoopRows;

	// Tree impulses follow from the loop impulses through the tree (a group without tree rows has
	// only loop impulses).
	if (art.nNumTreeRows > 0)
	{
		// Same system as the first solution, now with the loop impulses acting on the bodies, so
		// the joint rows answer the contacts as well.
		std::memcpy(pScratchVector0, art.pRightHandSide, sizeof(float) * std::size_t(art.nDimension));
		for (int k = 0; k < nNumLoopRows; ++k)
			if (pImpulse[k] != 0.0f)
				for (LoopRowEntry* pEntry = loop.ppFirstInRow[k]; pEntry; pEntry = pEntry->pNextInRow)
					for (int c = 0; c < 6; ++c)
						pScratchVector0[6 * pEntry->nBody + c] += pImpulse[k] * pEntry->afValues[c];
		art.Solve(pScratchVector0, art.pSolution);
	}
	for (int r = 0; r < nNumRecords; ++r)
	{
		int nRow = pRecordRow[r];
		// Joint impulses follow the six entries per body in the solution, so code -4 reads the
		// entry 6 * nNumObjects + 3.
		pRecordImpulse[r] = nRow >= 0 ? pImpulse[nRow] : art.pSolution[6 * nNumObjects + (-1 - nRow)];
	}

	g_fAngularFudge = 1.0f;
	// Kinetic energy in the scaled masses, hence the division by pMassScale. The allowance adds a
	// speed in proportion to body size; it is counted before the impulses and not after, so a
	// small gain passes.
	auto energy = [&](float fAllowance)
	{
		float fSum = 0.0f;
		for (int b = 0; b < nNumObjects; ++b)
		{
			DynamicObject const* pBody = ppBodies[b];
			Vec3 const& w = pBody->v3AngularVelocity;
			float fSize = 1.2f * pBody->fScale * fAllowance;
			fSum += (0.5f / pMassScale[b]) * (pBody->fMass * (pBody->v3Velocity.LengthSqrd() + fSize * fSize)
				+ w.Dot(w * pBody->m33WorldInertia));
		}
		return fSum;
	};
	float fEnergyBefore = 0.0f;
	// The saved velocities serve the rollback at the end, which applies only to groups not flagged
	// as moving.
	if (!group.bMoving)
	{
		for (int b = 0; b < nNumObjects; ++b)
		{
			ppBodies[b]->v3PreviousVelocity = ppBodies[b]->v3Velocity;
			ppBodies[b]->v3PreviousAngularVelocity = ppBodies[b]->v3AngularVelocity;
		}
		fEnergyBefore = energy(1.0f);
	}

	for (int o = 0; o < mgr.nNumObjects; ++o)
	{
		ConstraintMgr::Object const& object = mgr.pObjects[o];
		for (int j = 0; j < object.nNumRows; ++j)
		{
			int r = object.nFirstRecord + j;
			float fLambda = pRecordImpulse[r];
			if (fLambda == 0.0f)
				continue;
			Collision const& record = *ppRecords[r];
			Vec3 P = record.v3Normal * fLambda;
			bool bAngularOnly = record.nFlags & k_nCollisionAngularOnly;
			DynamicObject* pA = ppBodies[object.blockA.nBody];
			float sA = pMassScale[object.blockA.nBody];
			if (!bAngularOnly)
				pA->v3Velocity += P * (sA * pA->fInverseMass);
			// Inverse inertia and scale match those in the matrix, so the bodies end with the row
			// velocities the solve arrived at.
			pA->v3AngularVelocity += (Cross(record.v3Position - pA->v3WorldCentreOfMass, P) * pA->m33WorldInverseInertia) * sA;
			if (object.blockB.nBody >= 0)
			{
				DynamicObject* pB = ppBodies[object.blockB.nBody];
				float sB = pMassScale[object.blockB.nBody];
				if (!bAngularOnly)
					pB->v3Velocity -= P * (sB * pB->fInverseMass);
				pB->v3AngularVelocity -= (Cross(record.v3Position - pB->v3WorldCentreOfMass, P) * pB->m33WorldInverseInertia) * sB;
			}
		}
	}

	// A resting group must not gain energy beyond the allowance. Its old velocities are restored,
	// and the failure sends SolveGroup down its fallback path.
	if (!group.bMoving && energy(0.0f) > fEnergyBefore)
	{
		for (int b = 0; b < nNumObjects; ++b)
		{
			ppBodies[b]->v3Velocity = ppBodies[b]->v3PreviousVelocity;
			ppBodies[b]->v3AngularVelocity = ppBodies[b]->v3PreviousAngularVelocity;
		}
		return false;
	}
	return true;
}

// Adds two-sided tangent rows to contacts that friction holds, for a later solve to use. It needs
// the objects and impulses of the solve just finished, and the pair lists must not have changed
// since SetUpObjects walked them.
void PhysicsSolver::LockFriction(CollisionGroup& group, Physics& world)
{
	ConstraintMgr& mgr = *pConstraintMgr;
	CollisionGroupMgr* pGroupMgr = world.pCollisionGroupMgr;
	int nObject = 0;
	for (DynamicObjectPair* pPair = group.pPairList; pPair; pPair = pPair->pNext)
	{
		int nSticking = 0;
		Vec3 v3Previous;
		auto addRow = [&](Collision const& head, Vec3 const& v3Normal)
		{
			// If no record can be had, the row is simply left out and the contact stays without
			// that lock.
			Collision* pRow = pGroupMgr ? pGroupMgr->AllocateCollision() : nullptr;
			if (!pRow)
				return;
			*pRow = Collision();
			pRow->v3Position = head.v3Position;
			pRow->v3Normal = v3Normal;
			// The still and fixed flags come from the head, so body B takes part in the lock row
			// exactly as it does in the contact. The disabled flag makes this function pass over
			// such rows when it meets them.
			pRow->nFlags = (head.nFlags & (k_nCollisionStillA | k_nCollisionStillB | k_nCollisionSecondPassFixed))
				| k_nCollisionTwoSided | k_nCollisionDisabled;
			pRow->pDynamicObjectA = head.pDynamicObjectA;
			pRow->pDynamicObjectB = head.pDynamicObjectB;
			// The head's restitution is by now its bounce speed along its own normal: carried over,
			// it would drive the lock rows to slide and spin the bodies sideways at that speed.
			pRow->fRestitution = 0.0f;
			pRow->fImpulse = head.fImpulse;
			pRow->fFriction = head.fFriction;
			pRow->pCollisionObjectA = head.pCollisionObjectA;
			pRow->pCollisionObjectB = head.pCollisionObjectB;
			pRow->nAttributeA = head.nAttributeA;
			pRow->nAttributeB = head.nAttributeB;
			// A disabled two-sided row aims at separating speed 0, which the record already holds.
			pRow->pNext = pPair->pCollisionList;
			// New rows go to the front of the list, behind the walking head pointer. The loop
			// below therefore never reaches them, which matters because they have no object and
			// would shift the object count.
			pRow->ppPrevNext = &pPair->pCollisionList;
			if (pPair->pCollisionList)
				pPair->pCollisionList->ppPrevNext = &pRow->pNext;
			pPair->pCollisionList = pRow;
		};

		for (Collision* pHead = pPair->pCollisionList; pHead; pHead = pHead->pNext)
		{
			if (nObject >= mgr.nNumObjects)
				return;
			// The counter moves on before any test can skip the head; otherwise the later heads
			// would read another object's impulse.
			ConstraintMgr::Object const& object = mgr.pObjects[nObject++];
			if (pHead->nFlags & (k_nCollisionDisabled | k_nCollisionJoint))
				continue;
			int nHeavier = object.blockA.nBody;
			if (object.blockB.nBody >= 0 && ppBodies[object.blockB.nBody]->fMass > ppBodies[nHeavier]->fMass)
				nHeavier = object.blockB.nBody;
			// The solved impulse is in scaled mass units; the heavier body's factor brings it back
			// before the friction test sees it.
			float fNormalImpulse = pRecordImpulse[object.nFirstRecord] * pMassScale[nHeavier];
			if (!world.pfnDoFriction || !world.pfnDoFriction(fNormalImpulse, *pHead))
				continue;
			if ((ppBodies[object.blockA.nBody]->nFlags & DynamicObject::k_nNoFrictionRows)
				|| (object.blockB.nBody >= 0 && (ppBodies[object.blockB.nBody]->nFlags & DynamicObject::k_nNoFrictionRows)))
				continue;
			Vec3 const& n = pHead->v3Normal;
			Vec3 const& p = pHead->v3Position;
			// The first sticking contact gets two tangent rows, which stop sliding. The second
			// gets one row, which stops turning about the normal. Further contacts need none, as
			// motion in the plane is already held.
			if (nSticking == 0)
			{
				pHead->nFlags |= k_nCollisionFrictionRows;
				Vec3 t1 = Normalised(Cross(n, SmallestAxis(n)));
				addRow(*pHead, t1);
				addRow(*pHead, Cross(n, t1));
			}
			else if (nSticking == 1)
			{
				// The direction across the line between the two contacts: with an upward normal
				// and an offset along x it is minus z. If the points coincide, or differ only
				// along the normal, the length is near zero and no row is made.
				Vec3 v3Across = Cross(n, p - v3Previous);
				if (v3Across.Length() > 1e-6f)
				{
					pHead->nFlags |= k_nCollisionFrictionRows;
					addRow(*pHead, Normalised(v3Across));
				}
			}
			else
				pHead->nFlags |= k_nCollisionFrictionRows;
			++nSticking;
			v3Previous = p;
		}
	}
}

// Runs the solve in order, each step only if the one before succeeded. On failure the bodies'
// velocities are unchanged, since only ApplyImpulses writes them and it restores them before it
// reports failure.
bool PhysicsSolver::SolveGroup(CollisionGroup& group, Physics& world, int nPass)
{
	Clear();
	++nNumSolves;
	bool bSolved = SetUpBodies(group, world) && SetUpObjects(group);
	nLargestGroup = std::max(nLargestGroup, nNumRecords);
	if (bSolved)
	{
		// Without candidates no object can enter the tree, and SetUpMatrix treats all rows as loop
		// rows.
		if (pConstraintMgr->nNumTreeCandidates > 0)
			pConstraintMgr->BuildTree();
		bSolved = SetUpMatrix(world) && SolveComplementarity() && ApplyImpulses(group);
	}
	if (!bSolved)
	{
		group.bPropagationOnly = 1;
		++nNumFallbacks;
		return false;
	}

	for (int r = 0; r < nNumRecords; ++r)
	{
		Collision& record = *ppRecords[r];
		float fLambda = pRecordImpulse[r];
		// Dividing by the world's mass scale undoes the scaling of the masses. The sum keeps what
		// the record already held.
		record.fImpulse += fLambda / world.fSolverMassScale;
	}
	for (int o = 0; o < pConstraintMgr->nNumObjects; ++o)
	{
		ConstraintMgr::Object const& object = pConstraintMgr->pObjects[o];
		for (int j = 0; j < object.nNumRows; ++j)
		{
			int r = object.nFirstRecord + j;
			if (ppRecords[r]->nFlags & k_nCollisionAngularOnly)
				continue;
			float fLambda = pRecordImpulse[r];
			// Magnitudes are summed so that opposing contacts add up instead of cancelling; the
			// body's own scale converts each share.
			ppBodies[object.blockA.nBody]->fImpulseSum += std::fabs(pMassScale[object.blockA.nBody] * fLambda);
			if (object.blockB.nBody >= 0)
				ppBodies[object.blockB.nBody]->fImpulseSum += std::fabs(pMassScale[object.blockB.nBody] * fLambda);
		}
	}

	// Friction rows are added after the first pass only, so later passes do not add them again.
	if (nPass == 0)
		LockFriction(group, world);
	return true;
}

}
