#include "engine/AABBTree.h"

#include "engine/Allocation.h"
#include "engine/HeapSort.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace VL
{

AABB const s_NullAABB(k_v3Zero, k_v3Zero);

thread_local ParseAABBTreeData* s_pParseAABBTreeData = nullptr;

struct AABBTree::QuantisedQuery
{
	ParseAABBTreeData record;
	// The query's greatest corner, its least corner negated, then two lanes no node lane exceeds, as
	// grid steps less 32767: a node is apart from the query when one of its lanes is greater.
	QuantisedNode lanes;
};

struct AABBTree::LineQuery
{
	Callback fnCallback;
	void* pUser;
	Vec3 v3Start;
	Vec3 v3Direction;
	// Per axis 1 / direction, or 0 where the segment runs (nearly) parallel to that axis' slabs.
	Vec3 v3InverseDirection;
	// Per axis, worked out once for the walk: the direction's sign (-1 or 1), and whether the
	// segment crosses that axis' slabs rather than running nearly parallel to them.
	float afSign[3];
	bool abSlab[3];

	// The walk of a record whose inverse direction its maker worked out.
	static LineQuery Of(ParseAABBTreeData const& record)
	{
		LineQuery query{record.fnCallback, record.pUser, record.v3Start, record.v3Direction,
			record.v3InverseDirection, {1.0f, 1.0f, 1.0f}, {false, false, false}};
		for (int a = 0; a < 3; ++a)
		{
			// The sign bit decides, so -0 counts as negative.
			query.afSign[a] = std::copysign(1.0f, record.v3Direction[a]);
			query.abSlab[a] = query.afSign[a] * record.v3Direction[a] > 0.01f;
		}
		return query;
	}
};

namespace
{

// Below this a direction component counts as parallel to the axis' slabs.
constexpr float k_fParallelDirection = 0.01f;

// The three axes are judged together rather than one after another: which axis separates two boxes
// changes from node to node, and a branch per axis mispredicted more often than not.
bool BoxesOverlap(AABB const& q, AABB const& b)
{
#if defined(__SSE2__)
	// The same sums as below, one axis to a lane (a lane that is not a number is not apart, as
	// below); the fourth lane is ignored. Walks of dense meshes test hundreds of nodes a query.
	static_assert(sizeof(Vec3) == 16 && offsetof(Vec3, x) == 0, "a vector loads as four floats");
	__m128 vDistance = _mm_andnot_ps(_mm_set1_ps(-0.0f),
		_mm_sub_ps(_mm_loadu_ps(&q.v3Centre.x), _mm_loadu_ps(&b.v3Centre.x)));
	__m128 vGap = _mm_sub_ps(_mm_sub_ps(vDistance, _mm_loadu_ps(&q.v3HalfExtent.x)), _mm_loadu_ps(&b.v3HalfExtent.x));
	return (_mm_movemask_ps(_mm_cmpgt_ps(vGap, _mm_setzero_ps())) & 7) == 0;
#else
	bool bApartX = std::fabs(q.v3Centre.x - b.v3Centre.x) - q.v3HalfExtent.x - b.v3HalfExtent.x > 0.0f;
	bool bApartY = std::fabs(q.v3Centre.y - b.v3Centre.y) - q.v3HalfExtent.y - b.v3HalfExtent.y > 0.0f;
	bool bApartZ = std::fabs(q.v3Centre.z - b.v3Centre.z) - q.v3HalfExtent.z - b.v3HalfExtent.z > 0.0f;
	return !(bApartX | bApartY | bApartZ);
#endif
}

// Grid steps run from 0 to 65534; a lane holds its step less 32767, and the lanes that never decide
// hold the extremes.
constexpr float k_fGridSteps = 65534.0f;
constexpr int32_t k_nGridBias = 32767;
constexpr int16_t k_nNodeFreeLane = -32768;
constexpr int16_t k_nQueryFreeLane = 32767;

// Every box goes on the grid widened by this much of the size of its numbers (|centre| + |half
// extent|): hundreds of times the rounding of the exact test, which is a few float steps of the
// largest number in it.
constexpr float k_fGridSlack = 1e-5f;

// The grid step at or below a least coordinate, and the one at or above a greatest, one more step
// out either way; both keep the order of coordinates, and a coordinate that is not a number goes to
// the end that keeps every box.
int32_t GridLow(float t)
{
	if (!(t > 1.0f))
		return 0;
	if (t >= 65535.0f)
		return 65534;
	return (int32_t)t - 1;
}

int32_t GridHigh(float t)
{
	if (!(t < 65533.0f))
		return 65534;
	if (t <= -1.0f)
		return 0;
	return (int32_t)std::ceil(t) + 1;
}

// A box's widened extent along axis a on the grid, as its least and greatest steps.
void GridExtent(AABB const& box, int a, Vec3 const& v3GridLow, Vec3 const& v3GridScale, int32_t& nLow, int32_t& nHigh)
{
	float fCentre = box.v3Centre[a];
	float fHalf = box.v3HalfExtent[a];
	float fSlack = k_fGridSlack * (std::fabs(fCentre) + std::fabs(fHalf));
	nLow = GridLow(((fCentre - fHalf) - fSlack - v3GridLow[a]) * v3GridScale[a]);
	nHigh = GridHigh(((fCentre + fHalf) + fSlack - v3GridLow[a]) * v3GridScale[a]);
}

AABBTree::QuantisedNode LeafOnGrid(AABB const& box, Vec3 const& v3GridLow, Vec3 const& v3GridScale)
{
	AABBTree::QuantisedNode node;
	for (int a = 0; a < 3; ++a)
	{
		int32_t nLow, nHigh;
		GridExtent(box, a, v3GridLow, v3GridScale, nLow, nHigh);
		node.nLanes[a] = (int16_t)(nLow - k_nGridBias);
		node.nLanes[3 + a] = (int16_t)(k_nGridBias - nHigh);
	}
	node.nLanes[6] = k_nNodeFreeLane;
	node.nLanes[7] = k_nNodeFreeLane;
	return node;
}

// Both least corners and both negated greatest corners are merged by the lesser lane.
AABBTree::QuantisedNode GridUnion(AABBTree::QuantisedNode const& a, AABBTree::QuantisedNode const& b)
{
	AABBTree::QuantisedNode node;
	for (int i = 0; i < 8; ++i)
		node.nLanes[i] = a.nLanes[i] < b.nLanes[i] ? a.nLanes[i] : b.nLanes[i];
	return node;
}

// Works out the grid boxes of the node over leaves [nFirst, nLast) and everything below it, allotting
// child node indices in the order the build appends them.
AABBTree::QuantisedNode QuantiseBelow(AABBTree& tree, int32_t nNode, int32_t nFirst, int32_t nLast, int32_t& nNext)
{
	int32_t nMid = (nFirst + nLast) >> 1;
	int32_t nLeft = nMid - nFirst >= 2 ? nNext++ : -1;
	int32_t nRight = nLast - nMid >= 2 ? nNext++ : -1;
	AABBTree::QuantisedNode left = nLeft >= 0 ? QuantiseBelow(tree, nLeft, nFirst, nMid, nNext)
											  : LeafOnGrid(tree.nodes[nFirst], tree.v3GridLow, tree.v3GridScale);
	AABBTree::QuantisedNode right = nRight >= 0 ? QuantiseBelow(tree, nRight, nMid, nLast, nNext)
												: LeafOnGrid(tree.nodes[nMid], tree.v3GridLow, tree.v3GridScale);
	AABBTree::QuantisedNode node = GridUnion(left, right);
	tree.quantisedNodes[nNode - tree.nRoot] = node;
	return node;
}

// Touching counts, as in the exact test.
inline bool GridOverlaps(AABBTree::QuantisedNode const& query, AABBTree::QuantisedNode const& node)
{
#if defined(__SSE2__)
	__m128i vApart = _mm_cmpgt_epi16(_mm_loadu_si128(reinterpret_cast<__m128i const*>(node.nLanes)),
		_mm_loadu_si128(reinterpret_cast<__m128i const*>(query.nLanes)));
	return _mm_movemask_epi8(vApart) == 0;
#else
	bool bApart = false;
	for (int i = 0; i < 8; ++i)
		bApart |= node.nLanes[i] > query.nLanes[i];
	return !bApart;
#endif
}

// The column at or below a least coordinate and the one at or above a greatest, on a row of nCount
// columns (t in columns from the row's start); a coordinate that is not a number goes to the end
// that keeps every column.
int32_t ColumnLow(float t, int32_t nCount)
{
	if (!(t >= 0.0f))
		return 0;
	if (t >= float(nCount))
		return nCount - 1;
	return (int32_t)t;
}

int32_t ColumnHigh(float t, int32_t nCount)
{
	if (!(t < float(nCount)))
		return nCount - 1;
	if (t < 0.0f)
		return 0;
	return (int32_t)t;
}

// Trees smaller than this walk their few levels faster than columns would pay back their memory.
constexpr int32_t k_nFewestItemsForColumns = 256;
// About one column for this many items: fewer, wider columns keep the whole index small enough to
// stay in the cache between casts, and the few more boxes a cast then tests are asked for at once.
constexpr int32_t k_nItemsPerColumn = 8;
constexpr int32_t k_nMostColumnsPerAxis = 4096;
// The most columns a segment's box may reach into for them to be looked at before its walk.
constexpr int32_t k_nMostColumnsForASegment = 16;
// The columns of a row the segment check reads at once.
constexpr int32_t k_nColumnsAtOnce = 4;
constexpr float k_fInfinity = std::numeric_limits<float>::infinity();
// At most so many columns for their cells to be made (the cells then take 64 MB).
constexpr int64_t k_nMostColumnsForCells = int64_t(1) << 20;

void FillCount(Array<int32_t>& list, int32_t n)
{
	list.Reserve(n);
	for (int32_t i = 0; i < n; ++i)
		list.Append(0);
}

} // namespace

AABB AABBTree::Union(AABB const& a, AABB const& b)
{
	AABB result;
	for (int i = 0; i < 3; ++i)
	{
		float fLow1 = a.v3Centre[i] - a.v3HalfExtent[i];
		float fLow2 = b.v3Centre[i] - b.v3HalfExtent[i];
		float fHigh1 = a.v3Centre[i] + a.v3HalfExtent[i];
		float fHigh2 = b.v3Centre[i] + b.v3HalfExtent[i];
		float fTwiceLow = fLow1 + fLow2 - std::fabs(fLow1 - fLow2);
		float fTwiceHigh = fHigh1 + fHigh2 + std::fabs(fHigh1 - fHigh2);
		float fHalf = (fTwiceHigh - fTwiceLow) * 0.25f;
		result.v3HalfExtent[i] = fHalf;
		result.v3Centre[i] = fTwiceLow * 0.5f + fHalf;
	}
	return result;
}

// What a build keeps between its steps. A build of its own rather than file-level scratch: a park's
// tree builds over many frames, and other trees may be built in between.
struct AABBTree::BuildState
{
	typedef AABBTreeHeapSortItem SortItem;
	enum ePhase
	{
		ePhaseSortKeys,   // the keys of the axis in hand
		ePhaseSort,       // that axis' heap sort, some sifts a step
		ePhaseSortCopy,   // its order kept
		ePhaseSplits,     // one node a step, in the order a recursive build makes them
		ePhaseLeafOrder,  // the item boxes and items moved into the leaf order
	};
	int nPhase = ePhaseSortKeys;
	int nAxis = 0;
	int32_t nSiftCost = 1;  // work units of one sift: about the heap's depth
	Array<SortItem> sortItems;
	HeapSortSteps<SortItem> sort;
	Array<int32_t> sorted[3];  // per axis, item indices in the order of their box centres
	Array<int32_t> side;       // per item, the side (0 left, 1 right) of the split in progress
	Array<int32_t> gather;     // the stable partition's gathering space
	Array<int32_t> ranges;     // leaf ranges still to split, as (first, last) pairs, the next last
};

AABBTree::~AABBTree()
{
	Delete(pBuild);
}

void AABBTree::Initialise(int32_t nNewItemCount)
{
	Delete(pBuild);
	pBuild = nullptr;
	quantisedNodes.Destroy();
	cornerBoxes.Destroy();
	columnStarts.Destroy();
	columnItems.Destroy();
	columnSpans.Destroy();
	nRoot = -1;
	nItemCount = nNewItemCount;
	if (nNewItemCount == 0)
		return;
	int32_t nNodes = 2 * nNewItemCount - 1;
	nodes.Reserve(nNodes > 1 ? nNodes : 1);
	items.Reserve(nNewItemCount > 1 ? nNewItemCount : 1);
}

size_t AABBTree::StorageBytes(int32_t nItemCount)
{
	const size_t n = nItemCount > 0 ? size_t(nItemCount) : 0;
	// The scratch: the sort's items, three sorted orders, the sides and the gathering space, and the
	// leaf order's copies of the boxes and items.
	const size_t nScratch = n * (sizeof(BuildState::SortItem) + 5 * sizeof(int32_t) + sizeof(AABB) + sizeof(Item));
	// The columns: their lists at their fullest, and their starts.
	const size_t nColumns = n * (k_nMostColumnEntriesPerItem * sizeof(int32_t)) + (n / k_nItemsPerColumn + 2) * sizeof(int32_t);
	return n * (2 * sizeof(AABB) + sizeof(Item) + sizeof(QuantisedNode) + 2 * sizeof(CornerBox)) + nColumns + nScratch;
}

void AABBTree::AddItem(void* pItem, AABB const& box)
{
	if (nItemCount == 0 || pBuild != nullptr)
		return;
	nodes.Append(box);
	items.Append().pItem = pItem;
}

void AABBTree::BuildTree()
{
	StartBuild();
	ContinueBuild(INT32_MAX);
}

void AABBTree::StartBuild()
{
	if (nItemCount == 0 || items.GetCount() == 0 || pBuild != nullptr || nRoot != -1)
		return;
	int32_t n = items.GetCount();
	nItemCount = n;
	if (n == 1)
	{
		nRoot = 0;
		return;
	}
	pBuild = New<BuildState>();
	for (int32_t nHeap = n; nHeap > 1; nHeap >>= 1)
		++pBuild->nSiftCost;
}

bool AABBTree::ContinueBuild(int32_t nWork, int32_t* pnWorkLeft)
{
	if (pnWorkLeft != nullptr)
		*pnWorkLeft = 0;
	if (pBuild == nullptr)
	{
		if (pnWorkLeft != nullptr)
			*pnWorkLeft = nWork > 0 ? nWork : 0;
		return true;
	}
	BuildState& build = *pBuild;
	int32_t const n = items.GetCount();
	// A piece of work, once begun, is finished in the same call: the call does at least one piece
	// and stops at the first piece that ends past its share.
	int64_t nLeft = nWork > 0 ? nWork : 1;
	for (;;)
	{
		if (nLeft <= 0)
			return false;
		switch (build.nPhase)
		{
		case BuildState::ePhaseSortKeys:
		{
			if (build.nAxis == 0)
			{
				build.sortItems.Reserve(n);
				for (int32_t i = 0; i < n; ++i)
					build.sortItems.Append();
			}
			for (int32_t i = 0; i < n; ++i)
			{
				build.sortItems[i].fKey = nodes[i].v3Centre[build.nAxis];
				build.sortItems[i].nIndex = i;
			}
			build.sort = HeapSortSteps<BuildState::SortItem>(build.sortItems.GetData(), n);
			build.nPhase = BuildState::ePhaseSort;
			nLeft -= n;
			break;
		}
		case BuildState::ePhaseSort:
		{
			int64_t nSifts = nLeft / build.nSiftCost;
			if (nSifts > build.sort.GetSiftsLeft())
				nSifts = build.sort.GetSiftsLeft();
			nSifts = nSifts < 1 ? 1 : nSifts;
			if (build.sort.Step(int(nSifts)))
				build.nPhase = BuildState::ePhaseSortCopy;
			nLeft -= nSifts * build.nSiftCost;
			break;
		}
		case BuildState::ePhaseSortCopy:
		{
			Array<int32_t>& sorted = build.sorted[build.nAxis];
			sorted.Reserve(n);
			for (int32_t i = 0; i < n; ++i)
				sorted.Append(build.sortItems[i].nIndex);
			nLeft -= n;
			if (++build.nAxis < 3)
			{
				build.nPhase = BuildState::ePhaseSortKeys;
				break;
			}
			// The splits keep the three orders by stable partitions from here on.
			build.sortItems.Destroy();
			FillCount(build.side, n);
			FillCount(build.gather, n);
			AABB root = nodes[0];
			for (int32_t i = 1; i < n; ++i)
				root = Union(root, nodes[i]);
			nodes.Append(root);
			build.ranges.Append(0);
			build.ranges.Append(n);
			build.nPhase = BuildState::ePhaseSplits;
			nLeft -= 2 * int64_t(n);
			break;
		}
		case BuildState::ePhaseSplits:
		{
			if (build.ranges.IsEmpty())
			{
				build.gather.Destroy();
				build.side.Destroy();
				build.sorted[2].Destroy();
				build.sorted[1].Destroy();
				build.nPhase = BuildState::ePhaseLeafOrder;
				break;
			}
			int32_t nLast = build.ranges[build.ranges.GetCount() - 1];
			build.ranges.RemoveLast();
			int32_t nFirst = build.ranges[build.ranges.GetCount() - 1];
			build.ranges.RemoveLast();
			SplitNode(build, nFirst, nLast);
			// Three box passes and two partitions over the range.
			nLeft -= 8 * int64_t(nLast - nFirst);
			break;
		}
		case BuildState::ePhaseLeafOrder:
		{
			// Every order now holds the same leaf order: move the item boxes and items into it.
			Array<AABB> boxCopy;
			Array<Item> itemCopy;
			boxCopy.Reserve(n);
			itemCopy.Reserve(n);
			for (int32_t i = 0; i < n; ++i)
			{
				boxCopy.Append(nodes[i]);
				itemCopy.Append(items[i]);
			}
			Array<int32_t> const& leafOrder = build.sorted[0];
			for (int32_t i = 0; i < n; ++i)
			{
				nodes[i] = boxCopy[leafOrder[i]];
				items[i] = itemCopy[leafOrder[i]];
			}
			Delete(pBuild);
			pBuild = nullptr;
			nRoot = n;
			// Two copies of every item.
			nLeft -= 2 * int64_t(n);
			if (pnWorkLeft != nullptr && nLeft > 0)
				*pnWorkLeft = int32_t(nLeft);
			return true;
		}
		}
	}
}

void AABBTree::SplitNode(BuildState& build, int32_t nFirst, int32_t nLast)
{
	int32_t nMid = (nFirst + nLast) >> 1;

	AABB left[3];
	AABB right[3];
	float fCost[3];
	for (int a = 0; a < 3; ++a)
	{
		Array<int32_t> const& list = build.sorted[a];
		left[a] = nodes[list[nFirst]];
		for (int32_t i = nFirst + 1; i < nMid; ++i)
			left[a] = Union(left[a], nodes[list[i]]);
		right[a] = nodes[list[nMid]];
		for (int32_t i = nMid + 1; i < nLast; ++i)
			right[a] = Union(right[a], nodes[list[i]]);
		fCost[a] = left[a].v3HalfExtent.LengthSqrd() + right[a].v3HalfExtent.LengthSqrd();
	}

	// Ties go to the lower axis; a NaN cost falls through to x.
	int k;
	float fSmallerXY = fCost[0] > fCost[1] ? fCost[1] : fCost[0];
	if (fSmallerXY > fCost[2])
		k = 2;
	else if (fCost[0] > fCost[1])
		k = 1;
	else
		k = 0;

	Array<int32_t>& side = build.side;
	Array<int32_t>& gather = build.gather;
	Array<int32_t> const& splitList = build.sorted[k];
	for (int32_t i = nFirst; i < nMid; ++i)
		side[splitList[i]] = 0;
	for (int32_t i = nMid; i < nLast; ++i)
		side[splitList[i]] = 1;

	for (int b = 0; b < 3; ++b)
	{
		if (b == k)
			continue;
		Array<int32_t>& list = build.sorted[b];
		int32_t nOut = nFirst;
		for (int nSide = 0; nSide < 2; ++nSide)
		{
			for (int32_t i = nFirst; i < nLast; ++i)
			{
				if (side[list[i]] == nSide)
					gather[nOut++] = list[i];
			}
		}
		for (int32_t i = nFirst; i < nLast; ++i)
			list[i] = gather[i];
	}

	// A node's internal children sit side by side, then the left one's descendants, then the right
	// one's: the right range waits under the left on the stack.
	if (nMid - nFirst >= 2)
		nodes.Append(left[k]);
	if (nLast - nMid >= 2)
	{
		nodes.Append(right[k]);
		build.ranges.Append(nMid);
		build.ranges.Append(nLast);
	}
	if (nMid - nFirst >= 2)
	{
		build.ranges.Append(nFirst);
		build.ranges.Append(nMid);
	}
}

void AABBTree::PrepareQuantisedWalk()
{
	quantisedNodes.Destroy();
	cornerBoxes.Destroy();
	columnStarts.Destroy();
	columnItems.Destroy();
	columnSpans.Destroy();
	if (nRoot < 1)
		return;
	// The grid spans the items' boxes as widened; a coordinate that is not finite widens nothing.
	Vec3 v3Low(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
		std::numeric_limits<float>::infinity());
	Vec3 v3High = -v3Low;
	for (int32_t i = 0; i < nItemCount; ++i)
	{
		for (int a = 0; a < 3; ++a)
		{
			float fCentre = nodes[i].v3Centre[a];
			float fHalf = nodes[i].v3HalfExtent[a];
			float fSlack = k_fGridSlack * (std::fabs(fCentre) + std::fabs(fHalf));
			float fLow = (fCentre - fHalf) - fSlack;
			float fHigh = (fCentre + fHalf) + fSlack;
			if (std::isfinite(fLow) && fLow < v3Low[a])
				v3Low[a] = fLow;
			if (std::isfinite(fHigh) && fHigh > v3High[a])
				v3High[a] = fHigh;
		}
	}
	for (int a = 0; a < 3; ++a)
	{
		// A flat or unbounded extent puts every box on the whole of that axis' grid.
		float fScale = v3High[a] > v3Low[a] ? k_fGridSteps / (v3High[a] - v3Low[a]) : 0.0f;
		if (!std::isfinite(fScale))
			fScale = 0.0f;
		v3GridLow[a] = std::isfinite(v3Low[a]) ? v3Low[a] : 0.0f;
		v3GridScale[a] = fScale;
	}
	quantisedNodes.Reserve(nItemCount - 1);
	for (int32_t i = 0; i < nItemCount - 1; ++i)
		quantisedNodes.Append();
	int32_t nNext = nRoot + 1;
	QuantiseBelow(*this, nRoot, 0, nItemCount, nNext);
	cornerBoxes.Reserve(nodes.GetCount());
	for (int32_t i = 0; i < nodes.GetCount(); ++i)
	{
		CornerBox& corners = cornerBoxes.Append();
		for (int a = 0; a < 3; ++a)
		{
			corners.afCorner[a] = nodes[i].v3Centre[a] - nodes[i].v3HalfExtent[a];
			corners.afCorner[3 + a] = nodes[i].v3Centre[a] + nodes[i].v3HalfExtent[a];
		}
	}
	PrepareColumns(v3Low, v3High);
}

void AABBTree::PrepareColumns(Vec3 const& v3Low, Vec3 const& v3High)
{
	if (nItemCount < k_nFewestItemsForColumns)
		return;
	// The columns stand along the axis of least extent; a flat or unbounded extent counts as none.
	float afExtent[3];
	for (int a = 0; a < 3; ++a)
	{
		float fExtent = v3High[a] - v3Low[a];
		afExtent[a] = std::isfinite(fExtent) && fExtent > 0.0f ? fExtent : 0.0f;
	}
	int nAlong = 0;
	for (int a = 1; a < 3; ++a)
		if (afExtent[a] < afExtent[nAlong])
			nAlong = a;
	anColumnAxis[0] = nAlong == 0 ? 1 : 0;
	anColumnAxis[1] = nAlong == 2 ? 1 : 2;
	// Square columns as far as the extents allow, about one for every k_nItemsPerColumn items.
	float fWidth = afExtent[anColumnAxis[0]];
	float fDepth = afExtent[anColumnAxis[1]];
	float fColumns = float(nItemCount / k_nItemsPerColumn);
	float fAcross = fWidth > 0.0f && fDepth > 0.0f ? std::sqrt(fColumns * fWidth / fDepth) : fWidth > 0.0f ? fColumns : 1.0f;
	int32_t nAcross = fAcross < 1.0f ? 1 : fAcross > float(k_nMostColumnsPerAxis) ? k_nMostColumnsPerAxis : int32_t(fAcross);
	int32_t nDown = fDepth > 0.0f ? int32_t(fColumns) / nAcross : 1;
	nDown = nDown < 1 ? 1 : nDown > k_nMostColumnsPerAxis ? k_nMostColumnsPerAxis : nDown;
	anColumns[0] = nAcross;
	anColumns[1] = nDown;
	for (int k = 0; k < 2; ++k)
	{
		int a = anColumnAxis[k];
		afColumnLow[k] = std::isfinite(v3Low[a]) ? v3Low[a] : 0.0f;
		afColumnScale[k] = afExtent[a] > 0.0f ? float(anColumns[k]) / afExtent[a] : 0.0f;
		if (!std::isfinite(afColumnScale[k]))
			afColumnScale[k] = 0.0f;
	}
	for (int a = 0; a < 4; ++a)
	{
		afColumnLowByAxis[a] = 0.0f;
		afColumnScaleByAxis[a] = 0.0f;
		afColumnLastByAxis[a] = 0.0f;
	}
	for (int k = 0; k < 2; ++k)
	{
		afColumnLowByAxis[anColumnAxis[k]] = afColumnLow[k];
		afColumnScaleByAxis[anColumnAxis[k]] = afColumnScale[k];
		afColumnLastByAxis[anColumnAxis[k]] = float(anColumns[k] - 1);
	}
	// Every item's columns: its box widened by its slack, as on the grid.
	auto itemColumns = [&](int32_t i, int32_t anFirst[2], int32_t anLast[2]) {
		WidenedBoxReach(nodes[i], 1, anFirst, anLast);
	};
	int32_t nCells = nAcross * nDown;
	columnStarts.Reserve(nCells + 1);
	for (int32_t c = 0; c <= nCells; ++c)
		columnStarts.Append(0);
	// Past the last column, room for the four columns a row of the segment check reads at once; they
	// hold nothing. Then room for the cells, where they are made.
	int32_t nCellFloats = CellsFit() ? CellFloats(nCells) : 0;
	columnSpans.Reserve(2 * (nCells + k_nColumnsAtOnce) + nCellFloats);
	for (int32_t c = 0; c < nCells + k_nColumnsAtOnce; ++c)
	{
		columnSpans.Append(k_fInfinity);
		columnSpans.Append(-k_fInfinity);
	}
	int64_t nEntries = 0;
	int64_t const nMostEntries = int64_t(k_nMostColumnEntriesPerItem) * nItemCount;
	for (int32_t i = 0; i < nItemCount; ++i)
	{
		int32_t anFirst[2], anLast[2];
		itemColumns(i, anFirst, anLast);
		nEntries += int64_t(anLast[0] - anFirst[0] + 1) * (anLast[1] - anFirst[1] + 1);
		if (nEntries > nMostEntries)
		{
			columnStarts.Destroy();
			columnSpans.Destroy();
			return;
		}
		// The item's widened extent along the columns; one that is not a number reaches everywhere.
		float fCentre = nodes[i].v3Centre[nAlong];
		float fHalf = nodes[i].v3HalfExtent[nAlong];
		float fSlack = k_fGridSlack * (std::fabs(fCentre) + std::fabs(fHalf));
		float fLow = (fCentre - fHalf) - fSlack;
		float fHigh = (fCentre + fHalf) + fSlack;
		if (!(fLow <= fHigh))
		{
			fLow = -k_fInfinity;
			fHigh = k_fInfinity;
		}
		for (int32_t z = anFirst[1]; z <= anLast[1]; ++z)
			for (int32_t x = anFirst[0]; x <= anLast[0]; ++x)
			{
				int32_t c = x + z * nAcross;
				++columnStarts[c + 1];
				columnSpans[2 * c] = fLow < columnSpans[2 * c] ? fLow : columnSpans[2 * c];
				columnSpans[2 * c + 1] = fHigh > columnSpans[2 * c + 1] ? fHigh : columnSpans[2 * c + 1];
			}
	}
	for (int32_t c = 0; c < nCells; ++c)
		columnStarts[c + 1] += columnStarts[c];
	columnItems.Reserve(int32_t(nEntries) > 1 ? int32_t(nEntries) : 1);
	for (int32_t e = 0; e < int32_t(nEntries); ++e)
		columnItems.Append(0);
	// Filled in leaf order, each column's start counting up through its entries to the next column's
	// start: moved up by one column, the starts are whole again.
	for (int32_t i = 0; i < nItemCount; ++i)
	{
		int32_t anFirst[2], anLast[2];
		itemColumns(i, anFirst, anLast);
		for (int32_t z = anFirst[1]; z <= anLast[1]; ++z)
			for (int32_t x = anFirst[0]; x <= anLast[0]; ++x)
				columnItems[columnStarts[x + z * nAcross]++] = i;
	}
	for (int32_t c = nCells; c > 0; --c)
		columnStarts[c] = columnStarts[c - 1];
	columnStarts[0] = 0;
	if (nCellFloats > 0)
		PrepareCells(nAlong);
}

bool AABBTree::SegmentClearOfColumns(Vec3 const& v3Start, Vec3 const& v3End, float fEndSlack) const
{
	// A segment the walk finds an item on has a point in the item's box, up to the rounding of the
	// walk's tests; both the segment's box and the items' are widened far beyond it, so that point
	// lies in one of the segment's columns, within the item's span along them.
	int32_t anFirst[2], anLast[2];
	float fLow, fHigh;
	int nAlong = 3 - anColumnAxis[0] - anColumnAxis[1];
	// The segment's box, widened, per axis.
	alignas(16) float afLow[4], afHigh[4];
#if defined(__SSE2__)
	// The sums below, one axis to a lane: a cast that passes clear spent most of its time here
	// working them out axis by axis.
	__m128 vStart = _mm_loadu_ps(&v3Start.x);
	__m128 vEnd = _mm_loadu_ps(&v3End.x);
	// A coordinate less itself is a number only where it is finite.
	__m128 vFinite = _mm_cmpord_ps(_mm_sub_ps(vStart, vStart), _mm_sub_ps(vEnd, vEnd));
	if ((_mm_movemask_ps(vFinite) & 7) != 7)
		return false;
	__m128 vAbsMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
	__m128 vSlack = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(2.0f * k_fGridSlack),
		_mm_add_ps(_mm_and_ps(vStart, vAbsMask), _mm_and_ps(vEnd, vAbsMask))), _mm_set1_ps(fEndSlack));
	__m128 vStartFirst = _mm_cmplt_ps(vStart, vEnd);
	__m128 vLow = _mm_or_ps(_mm_and_ps(vStartFirst, vStart), _mm_andnot_ps(vStartFirst, vEnd));
	__m128 vHigh = _mm_or_ps(_mm_and_ps(vStartFirst, vEnd), _mm_andnot_ps(vStartFirst, vStart));
	vLow = _mm_sub_ps(vLow, vSlack);
	vHigh = _mm_add_ps(vHigh, vSlack);
	__m128 vColumnLow = _mm_loadu_ps(afColumnLowByAxis);
	__m128 vColumnScale = _mm_loadu_ps(afColumnScaleByAxis);
	__m128 vColumnLast = _mm_loadu_ps(afColumnLastByAxis);
	__m128 vZero = _mm_setzero_ps();
	// ColumnLow and ColumnHigh: the operand order sends a place that is not a number to the first
	// column and to the last.
	__m128 vFirst = _mm_mul_ps(_mm_sub_ps(vLow, vColumnLow), vColumnScale);
	vFirst = _mm_min_ps(_mm_max_ps(vFirst, vZero), vColumnLast);
	__m128 vLast = _mm_mul_ps(_mm_sub_ps(vHigh, vColumnLow), vColumnScale);
	vLast = _mm_max_ps(_mm_min_ps(vLast, vColumnLast), vZero);
	__m128i viFirst = _mm_cvttps_epi32(vFirst);
	__m128i viLast = _mm_cvttps_epi32(vLast);
	_mm_store_ps(afLow, vLow);
	_mm_store_ps(afHigh, vHigh);
	// Taken from the registers lane by lane: through memory by the axes' numbers, each waited on its
	// store, on the way to the first load of the spans.
	auto take = [&]<int nA0, int nA1, int nAxisAlong>()
	{
		anFirst[0] = _mm_cvtsi128_si32(_mm_shuffle_epi32(viFirst, nA0));
		anFirst[1] = _mm_cvtsi128_si32(_mm_shuffle_epi32(viFirst, nA1));
		anLast[0] = _mm_cvtsi128_si32(_mm_shuffle_epi32(viLast, nA0));
		anLast[1] = _mm_cvtsi128_si32(_mm_shuffle_epi32(viLast, nA1));
		fLow = _mm_cvtss_f32(_mm_shuffle_ps(vLow, vLow, nAxisAlong));
		fHigh = _mm_cvtss_f32(_mm_shuffle_ps(vHigh, vHigh, nAxisAlong));
	};
	if (nAlong == 1)
		take.template operator()<0, 2, 1>();
	else if (nAlong == 0)
		take.template operator()<1, 2, 0>();
	else
		take.template operator()<0, 1, 2>();
#else
	for (int a = 0; a < 3; ++a)
	{
		if (!std::isfinite(v3Start[a]) || !std::isfinite(v3End[a]))
			return false;
	}
	for (int a = 0; a < 3; ++a)
	{
		float fSlack = 2.0f * k_fGridSlack * (std::fabs(v3Start[a]) + std::fabs(v3End[a])) + fEndSlack;
		afLow[a] = (v3Start[a] < v3End[a] ? v3Start[a] : v3End[a]) - fSlack;
		afHigh[a] = (v3Start[a] < v3End[a] ? v3End[a] : v3Start[a]) + fSlack;
	}
	for (int k = 0; k < 2; ++k)
	{
		int a = anColumnAxis[k];
		anFirst[k] = ColumnLow((afLow[a] - afColumnLow[k]) * afColumnScale[k], anColumns[k]);
		anLast[k] = ColumnHigh((afHigh[a] - afColumnLow[k]) * afColumnScale[k], anColumns[k]);
	}
	fLow = afLow[nAlong];
	fHigh = afHigh[nAlong];
#endif
	if ((anLast[0] - anFirst[0] + 1) * (anLast[1] - anFirst[1] + 1) > k_nMostColumnsForASegment)
		return false;
	float const* pSpans = columnSpans.GetData();
#if defined(__SSE2__)
	// A row's columns four at a time: the count along a row, two or three for a camera's cast, was a
	// branch the loop mispredicted as often as not. A column passes clear where its least coordinate
	// lies above the segment's greatest or its greatest below the segment's least (a span that is not
	// a number passes clear of nothing, as below).
	__m128 vAbove = _mm_setr_ps(fHigh, k_fInfinity, fHigh, k_fInfinity);
	__m128 vBelow = _mm_setr_ps(-k_fInfinity, fLow, -k_fInfinity, fLow);
	// Bits 2i of a row's mask: column x + i of the row holds something the segment's heights reach.
	auto rowHolding = [&](int32_t x, int32_t z)
	{
		float const* pRow = pSpans + 2 * (x + z * anColumns[0]);
		__m128 vFirst = _mm_loadu_ps(pRow);
		__m128 vSecond = _mm_loadu_ps(pRow + 4);
		__m128 vFirstClear = _mm_or_ps(_mm_cmpgt_ps(vFirst, vAbove), _mm_cmplt_ps(vFirst, vBelow));
		__m128 vSecondClear = _mm_or_ps(_mm_cmpgt_ps(vSecond, vAbove), _mm_cmplt_ps(vSecond, vBelow));
		unsigned nClear = unsigned(_mm_movemask_ps(vFirstClear)) | (unsigned(_mm_movemask_ps(vSecondClear)) << 4);
		return ~(nClear | (nClear >> 1));
	};
	int32_t nRowCount = anLast[1] - anFirst[1] + 1;
	int32_t nColumnCount = anLast[0] - anFirst[0] + 1;
	if (nRowCount <= k_nColumnsAtOnce && nColumnCount <= k_nColumnsAtOnce)
	{
		// Four rows always, those past the last read again in its place and asked nothing: how many
		// rows a camera's cast crosses, one to three, was a loop's end mispredicted about every other
		// cast.
		unsigned nAsked = 0x55u >> (2 * (k_nColumnsAtOnce - nColumnCount));
		uint32_t nHolding = 0;
#pragma GCC unroll 4
		for (int32_t r = 0; r < k_nColumnsAtOnce; ++r)
		{
			int32_t z = anFirst[1] + r < anLast[1] ? anFirst[1] + r : anLast[1];
			unsigned nRowAsked = r < nRowCount ? nAsked : 0u;
			nHolding |= (rowHolding(anFirst[0], z) & nRowAsked) << (8 * r);
		}
		while (nHolding != 0)
		{
			int nBit = __builtin_ctz(nHolding);
			if (!SegmentClearOfCells(anFirst[0] + (nBit & 7) / 2, anFirst[1] + nBit / 8, afLow, afHigh))
				return false;
			nHolding &= nHolding - 1;
		}
		return true;
	}
	for (int32_t z = anFirst[1]; z <= anLast[1]; ++z)
		for (int32_t x = anFirst[0]; x <= anLast[0]; x += k_nColumnsAtOnce)
		{
			int32_t nCount = anLast[0] - x + 1;
			unsigned nAsked = nCount >= k_nColumnsAtOnce ? 0x55u : (0x55u >> (2 * (k_nColumnsAtOnce - nCount)));
			unsigned nHolding = rowHolding(x, z) & nAsked;
			while (nHolding != 0)
			{
				int i = __builtin_ctz(nHolding) / 2;
				if (!SegmentClearOfCells(x + i, z, afLow, afHigh))
					return false;
				nHolding &= nHolding - 1;
			}
		}
#else
	for (int32_t z = anFirst[1]; z <= anLast[1]; ++z)
		for (int32_t x = anFirst[0]; x <= anLast[0]; ++x)
		{
			int32_t c = x + z * anColumns[0];
			if (!(pSpans[2 * c + 1] < fLow || pSpans[2 * c] > fHigh))
			{
				if (!SegmentClearOfCells(x, z, afLow, afHigh))
					return false;
			}
		}
#endif
	return true;
}

int32_t AABBTree::ColumnHolding(AABB const& box) const
{
	int32_t anColumn[2];
	for (int k = 0; k < 2; ++k)
	{
		int a = anColumnAxis[k];
		float fCentre = box.v3Centre[a];
		float fHalf = box.v3HalfExtent[a];
		float fSlack = k_fGridSlack * (std::fabs(fCentre) + std::fabs(fHalf));
		int32_t nFirst = ColumnLow(((fCentre - fHalf) - fSlack - afColumnLow[k]) * afColumnScale[k], anColumns[k]);
		int32_t nLast = ColumnHigh(((fCentre + fHalf) + fSlack - afColumnLow[k]) * afColumnScale[k], anColumns[k]);
		if (nFirst != nLast)
			return -1;
		anColumn[k] = nFirst;
	}
	return anColumn[0] + anColumn[1] * anColumns[0];
}

void AABBTree::ParseAABBTree(AABB const& box, Callback fnCallback, void* pUser, Callback fnPrefetch) const
{
	if (nRoot == -1)
		return;
	ParseAABBTreeData* pSaved = s_pParseAABBTreeData;
	if (nRoot >= 1 && HasColumns())
	{
		int32_t nColumn = ColumnHolding(box);
		if (nColumn >= 0)
		{
			// An item whose own box overlaps the query's reaches into the query's column: both boxes,
			// widened far beyond the rounding of the test, share a point, which lies in both boxes'
			// columns. The column lists its items in leaf order, so the calls are the walk's.
			Item* pItems = const_cast<Item*>(items.GetData());
			AABB const* pNodes = nodes.GetData();
			int32_t const* pColumn = columnItems.GetData() + columnStarts[nColumn];
			int32_t nCount = columnStarts[nColumn + 1] - columnStarts[nColumn];
			// The items' boxes lie scattered: every one is asked for before the first is tested, and
			// so is what the caller reads of them.
			for (int32_t k = 0; k < nCount; ++k)
				__builtin_prefetch(pNodes + pColumn[k]);
			if (fnPrefetch != nullptr)
			{
				for (int32_t k = 0; k < nCount; ++k)
					fnPrefetch(&pItems[pColumn[k]], pUser);
			}
			ParseAABBTreeData record{fnCallback, pUser, box, k_v3Zero, k_v3Zero, k_v3Zero};
			s_pParseAABBTreeData = &record;
			ReportOverlapping(box, pColumn, nCount, fnCallback, pUser);
			s_pParseAABBTreeData = pSaved;
			return;
		}
	}
	if (nRoot >= 1 && HasQuantisedWalk())
	{
		QuantisedQuery query{{fnCallback, pUser, box, k_v3Zero, k_v3Zero, k_v3Zero}, {}};
		for (int a = 0; a < 3; ++a)
		{
			int32_t nLow, nHigh;
			GridExtent(box, a, v3GridLow, v3GridScale, nLow, nHigh);
			query.lanes.nLanes[a] = (int16_t)(nHigh - k_nGridBias);
			query.lanes.nLanes[3 + a] = (int16_t)(k_nGridBias - nLow);
		}
		query.lanes.nLanes[6] = k_nQueryFreeLane;
		query.lanes.nLanes[7] = k_nQueryFreeLane;
		if (GridOverlaps(query.lanes, quantisedNodes[0]))
		{
			s_pParseAABBTreeData = &query.record;
			WalkQuantised(query, 0, nItemCount, nRoot + 1);
			s_pParseAABBTreeData = pSaved;
		}
		return;
	}
	if (!BoxesOverlap(box, nodes[nRoot]))
		return;
	ParseAABBTreeData record{fnCallback, pUser, box, k_v3Zero, k_v3Zero, k_v3Zero};
	s_pParseAABBTreeData = &record;
	WalkBox(record, 0, nItemCount, nRoot + 1);
	s_pParseAABBTreeData = pSaved;
}

void AABBTree::ReportOverlapping(AABB const& box, int32_t const* pnItems, int32_t nCount, Callback fnCallback,
	void* pUser) const
{
	Item* pItems = const_cast<Item*>(items.GetData());
	AABB const* pNodes = nodes.GetData();
	// The overlapping items are picked out first, a batch at a time, without a branch each (the test
	// the walks make on an item's own box): which of a list's items a query meets follows no pattern,
	// and a mispredicted test held up the loads of the boxes after it.
	constexpr int32_t k_nBatch = 32;
	int32_t anFound[k_nBatch];
	for (int32_t nFirst = 0; nFirst < nCount; nFirst += k_nBatch)
	{
		int32_t nEnd = nCount - nFirst < k_nBatch ? nCount : nFirst + k_nBatch;
		int32_t nFound = 0;
		for (int32_t i = nFirst; i < nEnd; ++i)
		{
			anFound[nFound] = pnItems[i];
			nFound += BoxesOverlap(box, pNodes[pnItems[i]]) ? 1 : 0;
		}
		for (int32_t k = 0; k < nFound; ++k)
			fnCallback(&pItems[anFound[k]], pUser);
	}
}

void AABBTree::ParseAABBTreeRecursive(int32_t nFirst, int32_t nLast, int32_t nChildBlock) const
{
	WalkBox(*s_pParseAABBTreeData, nFirst, nLast, nChildBlock);
}

void AABBTree::ParseAABBTreeRecursive(int32_t nFirst, int32_t nLast, int32_t nChildBlock, float t0, float t1) const
{
	WalkLine<true>(LineQuery::Of(*s_pParseAABBTreeData), nFirst, nLast, nChildBlock, t0, t1);
}

bool AABBTree::ChopLine(float& t0, float& t1, AABB const& box) const
{
	return ChopLineQuery<true>(LineQuery::Of(*s_pParseAABBTreeData), t0, t1, box);
}

namespace
{

// Asks for the boxes a walk tests below a node over leaves [nFirst, nLast) whose child block is c
// (see the layout in the header): its internal children, or its two leaves. A leaf has none.
inline void PrefetchChildren(AABB const* pNodes, int32_t nFirst, int32_t nLast, int32_t c)
{
	int32_t nCount = nLast - nFirst;
	if (nCount < 2)
		return;
	AABB const* pBlock = nCount == 2 ? pNodes + nFirst : pNodes + c;
	// The block's two boxes may straddle two lines.
	__builtin_prefetch(pBlock);
	__builtin_prefetch(pBlock + 1);
}

// PrefetchChildren on the corner copies of the boxes.
inline void PrefetchCornerChildren(AABBTree::CornerBox const* pBoxes, int32_t nFirst, int32_t nLast, int32_t c)
{
	int32_t nCount = nLast - nFirst;
	if (nCount < 2)
		return;
	AABBTree::CornerBox const* pBlock = nCount == 2 ? pBoxes + nFirst : pBoxes + c;
	__builtin_prefetch(pBlock);
	__builtin_prefetch(pBlock + 1);
}

} // namespace

void AABBTree::WalkBox(ParseAABBTreeData const& query, int32_t nFirst, int32_t nLast, int32_t c) const
{
	Item* pItems = const_cast<Item*>(items.GetData());
	AABB const* pNodes = nodes.GetData();
	for (;;)
	{
		int32_t nMid = (nFirst + nLast) >> 1;
		// The children's own child blocks are fetched while their boxes are tested: on a dense park
		// the tree is far larger than the cache, and a walk that waited for each level's boxes in
		// turn spent most of its time waiting. A block past the array is never fetched.
		int32_t nInternal = (nMid - nFirst >= 2 ? 1 : 0) + (nLast - nMid >= 2 ? 1 : 0);
		PrefetchChildren(pNodes, nFirst, nMid, c + nInternal);
		PrefetchChildren(pNodes, nMid, nLast, c + nInternal + (nMid - nFirst >= 2 ? nMid - nFirst - 2 : 0));
		if (nMid - nFirst >= 2)
		{
			if (BoxesOverlap(query.box, nodes[c]))
				WalkBox(query, nFirst, nMid, nLast - nMid >= 2 ? c + 2 : c + 1);
			++c;
		}
		else if (BoxesOverlap(query.box, nodes[nFirst]))
		{
			query.fnCallback(&pItems[nFirst], query.pUser);
		}

		if (nLast - nMid < 2)
		{
			// A one-item tree meets its item as both halves of [0, 1): report it once.
			if (nMid >= 1 && BoxesOverlap(query.box, nodes[nMid]))
				query.fnCallback(&pItems[nMid], query.pUser);
			return;
		}
		if (!BoxesOverlap(query.box, nodes[c]))
			return;
		c += nMid - nFirst - 1;
		nFirst = nMid;
	}
}

void AABBTree::WalkQuantised(QuantisedQuery const& query, int32_t nFirst, int32_t nLast, int32_t c) const
{
	// The same walk as WalkBox, over the grid boxes of the internal nodes; the items' own boxes still
	// decide which are reported.
	Item* pItems = const_cast<Item*>(items.GetData());
	AABB const* pNodes = nodes.GetData();
	QuantisedNode const* pQuantised = quantisedNodes.GetData();
	int32_t const nBase = nRoot;
	// As in WalkBox: a child's two leaf boxes, or its child block's grid boxes (one line or two).
	auto prefetch = [&](int32_t nFrom, int32_t nTo, int32_t nBlock) {
		int32_t nCount = nTo - nFrom;
		if (nCount == 2)
		{
			__builtin_prefetch(pNodes + nFrom);
			__builtin_prefetch(pNodes + nFrom + 1);
		}
		else if (nCount > 2)
		{
			__builtin_prefetch(pQuantised + (nBlock - nBase));
			__builtin_prefetch(pQuantised + (nBlock - nBase) + 1);
		}
	};
	for (;;)
	{
		int32_t nMid = (nFirst + nLast) >> 1;
		int32_t nInternal = (nMid - nFirst >= 2 ? 1 : 0) + (nLast - nMid >= 2 ? 1 : 0);
		prefetch(nFirst, nMid, c + nInternal);
		prefetch(nMid, nLast, c + nInternal + (nMid - nFirst >= 2 ? nMid - nFirst - 2 : 0));
		if (nMid - nFirst >= 2)
		{
			if (GridOverlaps(query.lanes, pQuantised[c - nBase]))
				WalkQuantised(query, nFirst, nMid, nLast - nMid >= 2 ? c + 2 : c + 1);
			++c;
		}
		else if (BoxesOverlap(query.record.box, pNodes[nFirst]))
		{
			query.record.fnCallback(&pItems[nFirst], query.record.pUser);
		}

		if (nLast - nMid < 2)
		{
			if (BoxesOverlap(query.record.box, pNodes[nMid]))
				query.record.fnCallback(&pItems[nMid], query.record.pUser);
			return;
		}
		if (!GridOverlaps(query.lanes, pQuantised[c - nBase]))
			return;
		c += nMid - nFirst - 1;
		nFirst = nMid;
	}
}

Vec3 AABBTree::SegmentEnd(Vec3 const& v3Start, Vec3 const& v3Direction, float fLength)
{
	Vec3 v3End;
#if defined(__SSE2__)
	// Written whole: the column check reads it back as one vector, which a vector written a part at a
	// time keeps waiting until every part has landed.
	__m128 vKeep = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
	_mm_storeu_ps(&v3End.x, _mm_and_ps(_mm_add_ps(_mm_loadu_ps(&v3Start.x),
		_mm_mul_ps(_mm_loadu_ps(&v3Direction.x), _mm_set1_ps(fLength))), vKeep));
#else
	v3End = v3Start + v3Direction * fLength;
#endif
	return v3End;
}

void AABBTree::ParseAABBTreeLine(Vec3 const& v3Start, Vec3 const& v3Direction, float fLength, Callback fnCallback,
	void* pUser) const
{
	if (nRoot >= 1 && HasColumns() && fLength >= 0.0f &&
		SegmentClearOfColumns(v3Start, SegmentEnd(v3Start, v3Direction, fLength), 0.0f))
		return;
	WalkSegment(v3Start, v3Direction, fLength, fnCallback, pUser);
}

void AABBTree::WalkSegment(Vec3 const& v3Start, Vec3 const& v3Direction, float fLength, Callback fnCallback,
	void* pUser) const
{
	if (nRoot == -1)
		return;
	LineQuery query{fnCallback, pUser, v3Start, v3Direction, k_v3Zero, {1.0f, 1.0f, 1.0f}, {false, false, false}};
	// Selections rather than branches: the signs of a slanted cast's direction are a coin toss.
	for (int a = 0; a < 3; ++a)
	{
		float d = v3Direction[a];
		query.afSign[a] = std::copysign(1.0f, d);
		query.abSlab[a] = query.afSign[a] * d > k_fParallelDirection;
		float fInverse = 1.0f / d;
		query.v3InverseDirection[a] = std::fabs(d) > k_fParallelDirection ? fInverse : 0.0f;
	}
	ParseAABBTreeData record{fnCallback, pUser, AABB(k_v3Zero, k_v3Zero), v3Start, v3Direction,
		query.v3InverseDirection};
	ParseAABBTreeData* pSaved = s_pParseAABBTreeData;
	s_pParseAABBTreeData = &record;
	WalkLineFrom(query, fLength);
	s_pParseAABBTreeData = pSaved;
}

void AABBTree::WalkLineFrom(LineQuery const& query, float fLength) const
{
	if (!(fLength >= 0.0f))
	{
		// A range that starts out empty (or not a number) is only ever narrowed, axis by axis: the
		// walks below, which judge it once after all three axes, would refuse every box.
		WalkLine<true>(query, 0, nItemCount, nRoot + 1, 0.0f, fLength);
		return;
	}
	if (cornerBoxes.GetCount() == nodes.GetCount() && query.abSlab[0] && query.abSlab[1] && query.abSlab[2])
	{
		// One walk per octant of directions, so that which corner a box is entered at is fixed.
		unsigned nOctant = (query.afSign[0] > 0.0f ? 1u : 0u) | (query.afSign[1] > 0.0f ? 2u : 0u) |
			(query.afSign[2] > 0.0f ? 4u : 0u);
		switch (nOctant)
		{
		case 0: WalkLineCorners<0>(query, 0, nItemCount, nRoot + 1, 0.0f, fLength); break;
		case 1: WalkLineCorners<1>(query, 0, nItemCount, nRoot + 1, 0.0f, fLength); break;
		case 2: WalkLineCorners<2>(query, 0, nItemCount, nRoot + 1, 0.0f, fLength); break;
		case 3: WalkLineCorners<3>(query, 0, nItemCount, nRoot + 1, 0.0f, fLength); break;
		case 4: WalkLineCorners<4>(query, 0, nItemCount, nRoot + 1, 0.0f, fLength); break;
		case 5: WalkLineCorners<5>(query, 0, nItemCount, nRoot + 1, 0.0f, fLength); break;
		case 6: WalkLineCorners<6>(query, 0, nItemCount, nRoot + 1, 0.0f, fLength); break;
		default: WalkLineCorners<7>(query, 0, nItemCount, nRoot + 1, 0.0f, fLength); break;
		}
		return;
	}
	WalkLine<false>(query, 0, nItemCount, nRoot + 1, 0.0f, fLength);
}

// ChopLine for a segment that crosses every axis' slabs, on a box's corners; bit a of nOctant is set
// where the direction's axis a is positive.
template <unsigned nOctant>
[[gnu::always_inline]] inline bool AABBTree::ChopLineCorners(LineQuery const& query, float& t0, float& t1,
	CornerBox const& box)
{
	for (int a = 0; a < 3; ++a)
	{
		bool bPositive = (nOctant >> a) & 1u;
		float s = query.v3Start[a];
		float e = query.v3InverseDirection[a];
		float tNear = (box.afCorner[bPositive ? a : 3 + a] - s) * e;
		float tFar = (box.afCorner[bPositive ? 3 + a : a] - s) * e;
		t0 = t0 < tNear ? tNear : t0;
		t1 = t1 > tFar ? tFar : t1;
	}
	return !(t0 > t1);
}

template <unsigned nOctant>
void AABBTree::WalkLineCorners(LineQuery const& query, int32_t nFirst, int32_t nLast, int32_t c, float t0,
	float t1) const
{
	Item* pItems = const_cast<Item*>(items.GetData());
	CornerBox const* pBoxes = cornerBoxes.GetData();
	// The walk keeps its own stack of the right children still to visit rather than calling itself:
	// a call saved and restored more than a node's test costs. A leaf's entry spans one position.
	struct Entry
	{
		int32_t nFirst;
		int32_t nLast;
		int32_t c;
		float t0;
		float t1;
	};
	// Each level below the root leaves at most one entry waiting. The corners are only made for trees
	// of two items or more, so the root always has two children.
	Entry stack[34];
	int nTop = 0;
	for (;;)
	{
		int32_t nMid = (nFirst + nLast) >> 1;
		bool bLeftInternal = nMid - nFirst >= 2;
		bool bRightInternal = nLast - nMid >= 2;
		int32_t nInternal = (bLeftInternal ? 1 : 0) + (bRightInternal ? 1 : 0);
		int32_t cRight = c + nInternal + (bLeftInternal ? nMid - nFirst - 2 : 0);
		// As in the box walks: the children's own child blocks are asked for while the children are
		// tested, since a cast meets most levels of a large tree cold.
		PrefetchCornerChildren(pBoxes, nFirst, nMid, c + nInternal);
		PrefetchCornerChildren(pBoxes, nMid, nLast, cRight);
		float aL = t0, bL = t1;
		bool bLeft = ChopLineCorners<nOctant>(query, aL, bL, pBoxes[bLeftInternal ? c : nFirst]);
		float aR = t0, bR = t1;
		bool bRight = ChopLineCorners<nOctant>(query, aR, bR, pBoxes[bRightInternal ? c + (bLeftInternal ? 1 : 0) : nMid]);
		if (bLeft)
		{
			if (bLeftInternal)
			{
				if (bRight)
					stack[nTop++] = {nMid, nLast, cRight, aR, bR};
				nLast = nMid;
				c += nInternal;
				t0 = aL;
				t1 = bL;
				continue;
			}
			query.fnCallback(&pItems[nFirst], query.pUser);
		}
		if (bRight)
		{
			if (bRightInternal)
			{
				nFirst = nMid;
				c = cRight;
				t0 = aR;
				t1 = bR;
				continue;
			}
			query.fnCallback(&pItems[nMid], query.pUser);
		}
		for (;;)
		{
			if (nTop == 0)
				return;
			Entry const& e = stack[--nTop];
			if (e.nLast - e.nFirst >= 2)
			{
				nFirst = e.nFirst;
				nLast = e.nLast;
				c = e.c;
				t0 = e.t0;
				t1 = e.t1;
				break;
			}
			query.fnCallback(&pItems[e.nFirst], query.pUser);
		}
	}
}

// The range only narrows from axis to axis, so for a range that starts out not empty it is judged
// once, after all three: the same answer as stopping at the first axis that empties it, without a
// branch per axis that mispredicted more often than not. The range is only used when it is not
// empty. bAxisByAxis judges each axis as it is passed instead, which a range that starts out empty
// needs: it is only refused where an axis' slab lies wholly before or after it.
// Inlined into the walk so that the range stays in registers rather than going through memory per
// axis.
template <bool bAxisByAxis>
[[gnu::always_inline]] inline bool AABBTree::ChopLineQuery(LineQuery const& query, float& t0, float& t1,
	AABB const& box)
{
	for (int a = 0; a < 3; ++a)
	{
		float fSign = query.afSign[a];
		float fCentre = box.v3Centre[a];
		float fHalf = box.v3HalfExtent[a];
		float s = query.v3Start[a];
		if (query.abSlab[a])
		{
			// Entering and leaving the slab, in order along the segment; the range left is empty
			// exactly when one of them lies outside it.
			float e = query.v3InverseDirection[a];
			float tNear = (fCentre - fSign * fHalf - s) * e;
			float tFar = (fCentre + fSign * fHalf - s) * e;
			if (bAxisByAxis && t1 < tNear)
				return false;
			t0 = t0 < tNear ? tNear : t0;
			if (bAxisByAxis && t0 > tFar)
				return false;
			t1 = t1 > tFar ? tFar : t1;
		}
		else
		{
			// Nearly parallel to this axis' slabs: the two ends decide.
			float d = query.v3Direction[a];
			if (fSign * (s + t0 * d - fCentre) > fHalf)
				return false;
			if (fSign * (s + t1 * d - fCentre) < -fHalf)
				return false;
		}
	}
	return bAxisByAxis || !(t0 > t1);
}

template <bool bAxisByAxis>
void AABBTree::WalkLine(LineQuery const& query, int32_t nFirst, int32_t nLast, int32_t c, float t0, float t1) const
{
	Item* pItems = const_cast<Item*>(items.GetData());
	for (;;)
	{
		int32_t nMid = (nFirst + nLast) >> 1;
		float a = t0;
		float b = t1;
		if (nMid - nFirst >= 2)
		{
			if (ChopLineQuery<bAxisByAxis>(query, a, b, nodes[c]))
				WalkLine<bAxisByAxis>(query, nFirst, nMid, nLast - nMid >= 2 ? c + 2 : c + 1, a, b);
			++c;
		}
		else if (ChopLineQuery<bAxisByAxis>(query, a, b, nodes[nFirst]))
		{
			query.fnCallback(&pItems[nFirst], query.pUser);
		}

		if (nLast - nMid < 2)
		{
			if (nMid >= 1 && ChopLineQuery<bAxisByAxis>(query, t0, t1, nodes[nMid]))
				query.fnCallback(&pItems[nMid], query.pUser);
			return;
		}
		if (!ChopLineQuery<bAxisByAxis>(query, t0, t1, nodes[c]))
			return;
		c += nMid - nFirst - 1;
		nFirst = nMid;
	}
}

void AABBTree::WidenedBoxReach(AABB const& box, int32_t nPerColumn, int32_t anFirst[2], int32_t anLast[2]) const
{
	// For cells, the columns' sums on a scale a power of two finer, which is exact: the cells a box
	// reaches into lie in the columns it reaches into.
	for (int k = 0; k < 2; ++k)
	{
		int a = anColumnAxis[k];
		float fCentre = box.v3Centre[a];
		float fHalf = box.v3HalfExtent[a];
		float fSlack = k_fGridSlack * (std::fabs(fCentre) + std::fabs(fHalf));
		float fScale = afColumnScale[k] * float(nPerColumn);
		int32_t nCount = anColumns[k] * nPerColumn;
		anFirst[k] = ColumnLow(((fCentre - fHalf) - fSlack - afColumnLow[k]) * fScale, nCount);
		anLast[k] = ColumnHigh(((fCentre + fHalf) + fSlack - afColumnLow[k]) * fScale, nCount);
	}
}

bool AABBTree::CellsFit() const
{
	// The columns let no item reach into more than a few of them, and an item's cells lie in its
	// columns, at most k_nCellsPerColumn a column: filling the cells costs at most that many times
	// what filling the columns did.
	return int64_t(anColumns[0]) * anColumns[1] <= k_nMostColumnsForCells;
}

int32_t AABBTree::CellFloats(int32_t nColumns)
{
	// The cells, and a line's room to start them on a line.
	return (2 * k_nCellsPerColumn * nColumns * int32_t(sizeof(uint16_t)) + 64) / int32_t(sizeof(float));
}

void AABBTree::PrepareCells(int nAlong)
{
	int32_t nColumns = anColumns[0] * anColumns[1];
	int32_t nCellFloats = CellFloats(nColumns);
	for (int32_t f = 0; f < nCellFloats; ++f)
		columnSpans.Append(0.0f);
	// The storage is the spans' floats: the cells are read and written byte for byte. Every cell
	// starts with nothing in it: its least step above every other, its greatest 0.
	unsigned char* pCells = reinterpret_cast<unsigned char*>(const_cast<uint16_t*>(ColumnCells()));
	constexpr size_t k_nColumnBytes = 2 * k_nCellsPerColumn * sizeof(uint16_t);
	for (int32_t c = 0; c < nColumns; ++c)
		std::memset(pCells + k_nColumnBytes * size_t(c), 0xff, k_nCellsPerColumn * sizeof(uint16_t));
	static_assert(k_nCellsAcross == 4, "a cell's column and place in it are shifts and masks");
	for (int32_t i = 0; i < nItemCount; ++i)
	{
		int32_t anFirst[2], anLast[2];
		WidenedBoxReach(nodes[i], k_nCellsAcross, anFirst, anLast);
		int32_t nLowStep, nHighStep;
		GridExtent(nodes[i], nAlong, v3GridLow, v3GridScale, nLowStep, nHighStep);
		uint16_t nLow = uint16_t(nLowStep);
		uint16_t nHigh = uint16_t(nHighStep);
		for (uint32_t z = uint32_t(anFirst[1]); z <= uint32_t(anLast[1]); ++z)
		{
			unsigned char* pRow = pCells + k_nColumnBytes * size_t(z >> 2) * size_t(anColumns[0]);
			uint32_t nRowPlace = (z & 3u) << 2;
			for (uint32_t x = uint32_t(anFirst[0]); x <= uint32_t(anLast[0]); ++x)
			{
				unsigned char* pLow = pRow + k_nColumnBytes * (x >> 2) + sizeof(uint16_t) * (nRowPlace + (x & 3u));
				unsigned char* pHigh = pLow + k_nCellsPerColumn * sizeof(uint16_t);
				uint16_t nCell;
				std::memcpy(&nCell, pLow, sizeof(nCell));
				if (nLow < nCell)
					std::memcpy(pLow, &nLow, sizeof(nLow));
				std::memcpy(&nCell, pHigh, sizeof(nCell));
				if (nHigh > nCell)
					std::memcpy(pHigh, &nHigh, sizeof(nHigh));
			}
		}
	}
}

uint16_t const* AABBTree::ColumnCells() const
{
	int32_t nSpans = 2 * (anColumns[0] * anColumns[1] + k_nColumnsAtOnce);
	if (columnSpans.GetCount() <= nSpans)
		return nullptr;
	std::uintptr_t nAt = reinterpret_cast<std::uintptr_t>(columnSpans.GetData() + nSpans);
	return reinterpret_cast<uint16_t const*>((nAt + 63) & ~std::uintptr_t(63));
}

bool AABBTree::SegmentClearOfCells(int32_t x, int32_t z, float const afLow[3], float const afHigh[3]) const
{
	// The cells of column (x, z) the segment's widened box reaches into, counted from the column's
	// first: the columns' sums on a scale four times finer, which is exact, so that they pick the
	// cells within the column, and the items' cells were picked the same way.
	int nAlong = 3 - anColumnAxis[0] - anColumnAxis[1];
	int32_t anCellFirst[2], anCellLast[2];
	int32_t const anColumn[2] = {x, z};
	for (int k = 0; k < 2; ++k)
	{
		int a = anColumnAxis[k];
		float fCellScale = afColumnScale[k] * float(k_nCellsAcross);
		int32_t nCells = anColumns[k] * k_nCellsAcross;
		int32_t nFirst = ColumnLow((afLow[a] - afColumnLow[k]) * fCellScale, nCells) - k_nCellsAcross * anColumn[k];
		int32_t nLast = ColumnHigh((afHigh[a] - afColumnLow[k]) * fCellScale, nCells) - k_nCellsAcross * anColumn[k];
		anCellFirst[k] = nFirst < 0 ? 0 : nFirst;
		anCellLast[k] = nLast > k_nCellsAcross - 1 ? k_nCellsAcross - 1 : nLast;
	}
	int32_t nLow = GridLow((afLow[nAlong] - v3GridLow[nAlong]) * v3GridScale[nAlong]);
	int32_t nHigh = GridHigh((afHigh[nAlong] - v3GridLow[nAlong]) * v3GridScale[nAlong]);
	uint16_t const* pFirstCells = ColumnCells();
	if (pFirstCells == nullptr)
		return false;
	uint16_t const* pCells = pFirstCells + 2 * k_nCellsPerColumn * (x + z * anColumns[0]);
	// The cells asked about, a bit each, a row of k_nCellsAcross bits at a time.
	unsigned nRow = (2u << anCellLast[0]) - (1u << anCellFirst[0]);
	unsigned nRows = (2u << (k_nCellsAcross * anCellLast[1] + k_nCellsAcross - 1)) -
		(1u << (k_nCellsAcross * anCellFirst[1]));
	unsigned nAsked = nRow * 0x1111u & nRows;
	static_assert(k_nCellsAcross == 4, "a row of cells is four bits");
#if defined(__SSE2__)
	// Sixteen cells at once, compared as signed numbers once moved down by half the range.
	__m128i vBias = _mm_set1_epi16(int16_t(-32768));
	__m128i vLow = _mm_xor_si128(_mm_set1_epi16(int16_t(nLow)), vBias);
	__m128i vHigh = _mm_xor_si128(_mm_set1_epi16(int16_t(nHigh)), vBias);
	__m128i const* pLines = reinterpret_cast<__m128i const*>(pCells);
	__m128i vMiss0 = _mm_or_si128(_mm_cmplt_epi16(_mm_xor_si128(_mm_load_si128(pLines + 2), vBias), vLow),
		_mm_cmpgt_epi16(_mm_xor_si128(_mm_load_si128(pLines), vBias), vHigh));
	__m128i vMiss1 = _mm_or_si128(_mm_cmplt_epi16(_mm_xor_si128(_mm_load_si128(pLines + 3), vBias), vLow),
		_mm_cmpgt_epi16(_mm_xor_si128(_mm_load_si128(pLines + 1), vBias), vHigh));
	unsigned nMissed = unsigned(_mm_movemask_epi8(_mm_packs_epi16(vMiss0, vMiss1)));
	return (nAsked & ~nMissed) == 0;
#else
	uint16_t anCells[2 * k_nCellsPerColumn];
	std::memcpy(anCells, pCells, sizeof(anCells));
	for (int k = 0; k < k_nCellsPerColumn; ++k)
	{
		if ((nAsked >> k) & 1u)
		{
			if (!(int32_t(anCells[k_nCellsPerColumn + k]) < nLow || int32_t(anCells[k]) > nHigh))
				return false;
		}
	}
	return true;
#endif
}

} // namespace VL
