#pragma once

#include "engine/Array.h"
#include "engine/common/AABB.h"
#include "engine/common/Vec3.h"

#include <cstddef>
#include <cstdint>

namespace VL
{

// The box reported by a tree (and a mesh) that holds nothing: zero centre, zero half extent.
extern AABB const s_NullAABB;

// One key of the build's per-axis sorts, with the index of the item it belongs to.
struct AABBTreeHeapSortItem
{
	float fKey;
	int32_t nIndex;
};

struct ParseAABBTreeData;

// A static bounding-box tree over opaque items, built once and then queried with boxes or segments.
//
// No child pointers: the 2n - 1 boxes sit in one array and a walk computes each child's index. The
// first n boxes are the items' own boxes in leaf order (they double as the leaves), entry n is the
// root, and below it every node's internal children sit side by side, followed by the left child's
// descendants and then the right child's. A node over leaf positions [first, last) splits at
// (first + last) >> 1.
//
// Queries keep no state in the tree, so a callback may start another query on this tree or another.
class AABBTree
{
public:
	// One item: the pointer handed to AddItem. Callbacks receive a pointer to it.
	struct Item
	{
		void* pItem;
	};
	typedef void (*Callback)(Item* pItem, void* pUser);

	AABBTree() = default;
	~AABBTree();
	AABBTree(AABBTree const&) = delete;
	AABBTree& operator=(AABBTree const&) = delete;

	// Starts over for nItemCount items. 0 switches AddItem and BuildTree off.
	void Initialise(int32_t nItemCount);
	void AddItem(void* pItem, AABB const& box);
	// Called once, after the last AddItem.
	void BuildTree();
	// The same build in steps, for trees too large to build within one frame: StartBuild once after
	// the last AddItem, then ContinueBuild until it returns true. A step does about nWork units, a
	// unit being about one item box visited once, and at least one indivisible piece (the largest
	// is the root's split, about 8 units an item). pnWorkLeft, where given, receives the share the
	// step did not use (0 unless the tree is whole). The tree is BuildTree's, node for node, and
	// answers no query until it is whole. Initialise abandons a build.
	void StartBuild();
	bool ContinueBuild(int32_t nWork, int32_t* pnWorkLeft = nullptr);
	bool IsBuilding() const { return pBuild != nullptr; }
	// About the most bytes a tree of nItemCount items holds at once while it is built and once its
	// walks are prepared (its build scratch included), for a caller that maps them ahead: on a large
	// park they are megabytes of fresh pages.
	static size_t StorageBytes(int32_t nItemCount);

	// Calls fnCallback for every item whose box overlaps box (touching counts), in leaf order.
	// fnPrefetch, where given, may be called first for items the query is about to test (with the
	// same pUser), for a caller whose callback reads memory of its own: it should only ask for it.
	void ParseAABBTree(AABB const& box, Callback fnCallback, void* pUser, Callback fnPrefetch = nullptr) const;
	// Whether ParseAABBTree walks the grid boxes, and so finds exactly the items whose own boxes
	// overlap its box (by the test of ReportOverlapping).
	bool FindsExactly() const { return nRoot >= 1 && HasQuantisedWalk(); }
	// Calls fnCallback for each of the given items (leaf positions) whose own box overlaps box, in
	// the order given: for items ParseAABBTree found for a box holding this one, with a margin far
	// above the rounding of the test, the very calls of ParseAABBTree(box) where FindsExactly.
	void ReportOverlapping(AABB const& box, int32_t const* pnItems, int32_t nCount, Callback fnCallback,
		void* pUser) const;

	// The walks below a node over leaf positions [nFirst, nLast) whose child block starts at
	// nChildBlock, on the query record s_pParseAABBTreeData points at: its box, or its segment over
	// the parameter range [t0, t1] in multiples of its direction. A whole walk starts at
	// (0, nItemCount, nRoot + 1) of a tree of two items or more, or (0, 1, 1) of a one-item tree.
	void ParseAABBTreeRecursive(int32_t nFirst, int32_t nLast, int32_t nChildBlock) const;
	void ParseAABBTreeRecursive(int32_t nFirst, int32_t nLast, int32_t nChildBlock, float t0, float t1) const;
	// Narrows [t0, t1] to the part of the record's segment inside box, axis by axis; false when
	// nothing is left. t0 and t1 keep what the axes before a rejecting one made of them.
	bool ChopLine(float& t0, float& t1, AABB const& box) const;

	// Makes the compact copy of the built tree's internal boxes that box queries then walk (see
	// QuantisedNode); called again after the tree is built or read again. Without it, box queries
	// walk the boxes above.
	void PrepareQuantisedWalk();
	bool HasQuantisedWalk() const { return quantisedNodes.GetCount() > 0; }
	bool HasColumns() const { return columnItems.GetCount() > 0; }
	// Calls fnCallback for every item whose box the segment from v3Start along v3Direction x [0, fLength]
	// crosses, in leaf order. v3Direction need not be a unit vector: the length is in multiples of it.
	void ParseAABBTreeLine(Vec3 const& v3Start, Vec3 const& v3Direction, float fLength, Callback fnCallback,
		void* pUser) const;

	// Whether the segment from v3Start to v3End certainly meets no item's box, judged by the columns
	// alone: false says nothing. v3End may lie off the end of the segment a walk takes by up to
	// fEndSlack along every axis, for a caller with the end as it was given rather than as start +
	// direction x length, whose check then need not wait for the direction's division.
	bool SegmentPassesClear(Vec3 const& v3Start, Vec3 const& v3End, float fEndSlack) const
	{
		return nRoot >= 1 && HasColumns() && SegmentClearOfColumns(v3Start, v3End, fEndSlack);
	}
	// v3Start + v3Direction x fLength, axis by axis.
	static Vec3 SegmentEnd(Vec3 const& v3Start, Vec3 const& v3Direction, float fLength);
	// ParseAABBTreeLine without its look at the columns first, for a caller that has looked.
	void WalkSegment(Vec3 const& v3Start, Vec3 const& v3Direction, float fLength, Callback fnCallback,
		void* pUser) const;

	// The box around every item; s_NullAABB when the tree holds nothing.
	AABB const& GetAABB() const { return nRoot == -1 ? s_NullAABB : nodes[nRoot]; }

	// The merged box of two boxes, formed the way the tree forms every node box.
	static AABB Union(AABB const& a, AABB const& b);

	// The built tree, in the layout above; shape streams copy it as it stands.
	int32_t nRoot = -1;      // -1: nothing built; 0: one item; n: n >= 2 items
	int32_t nItemCount = 0;  // as announced by Initialise, then as added once built
	Array<AABB> nodes;
	Array<Item> items;

	// An internal node's box on a grid of 65535 steps per axis over the items' boxes, in the walk's
	// order of lanes: the least corner, then the greatest corner negated, then two lanes that never
	// decide (each stored as its grid step less 32767). Half the size of a box of floats, and a
	// query tests it with one comparison: on a dense park the walk spent most of its time waiting
	// for node boxes. Every box holds the grid boxes of the items below it, each widened by more
	// than the rounding of the exact test on the items' own boxes, which the walk still makes: the
	// walk finds exactly the items whose own boxes overlap the query's, where a walk of the float
	// boxes could, by their rounding, pass over an item just touching the query.
	struct QuantisedNode
	{
		int16_t nLanes[8];
	};
	Array<QuantisedNode> quantisedNodes;  // internal node i (i >= nRoot) is quantisedNodes[i - nRoot]
	// Every box of nodes as its least and greatest corners (x, y, z each), made with the quantised
	// boxes: a segment walk reads a corner per axis where the centre and half extent cost it two more
	// operations, and the smaller entries keep more of a large tree in the cache between casts. The
	// corners are the very values the walk formed from the centre and half extent.
	struct CornerBox
	{
		float afCorner[6];
	};
	Array<CornerBox> cornerBoxes;
	Vec3 v3GridLow;                       // where every axis' grid starts
	Vec3 v3GridScale;                     // grid steps per unit along each axis (0 for a flat extent)
	// Columns of a coarse grid over the tree's two widest axes, made with the quantised boxes: each
	// lists, in leaf order, the items whose boxes (widened as on the grid above) reach into it. A box
	// query that lies within one column, widened the same way, tests that column's items alone: a
	// cast straight down a large park walked fifteen levels of nodes, each waiting on memory, for two
	// or three triangles. None are made for small trees, or where the items reach into so many
	// columns that the lists would hold more than k_nMostColumnEntriesPerItem entries an item.
	static constexpr int32_t k_nMostColumnEntriesPerItem = 8;
	Array<int32_t> columnStarts;          // column (c0 + c1 * anColumns[0]) lists [start, next start)
	Array<int32_t> columnItems;           // leaf positions
	// Per column, the least and the greatest coordinate along the columns of its items' widened boxes
	// (+inf and -inf for none): a segment that passes over or under every item of the columns its
	// box reaches into finds nothing, and skips the walk. A camera's cast over a park's open floor
	// walked a dozen levels of nodes for no item.
	Array<float> columnSpans;
	int32_t anColumnAxis[2] = {0, 2};     // the grid's two axes
	int32_t anColumns[2] = {0, 0};        // columns along each of them
	float afColumnLow[2] = {0.0f, 0.0f};  // where each starts
	float afColumnScale[2] = {0.0f, 0.0f};  // columns per unit (0 for a flat extent)
	// The same per axis of space, with the last column's number, for a segment's columns worked out
	// on all axes at once: 0, 0 and 0 along the columns and in the fourth lane.
	float afColumnLowByAxis[4] = {0.0f, 0.0f, 0.0f, 0.0f};
	float afColumnScaleByAxis[4] = {0.0f, 0.0f, 0.0f, 0.0f};
	float afColumnLastByAxis[4] = {0.0f, 0.0f, 0.0f, 0.0f};
	// Per column, 4 x 4 cells, each with the least and the greatest step along the columns (on the
	// quantised boxes' grid) of the widened boxes of the items reaching into it, 65535 and 0 for none.
	// A cast the spans send to the walk, its box reaching into a column that holds something (a ramp
	// or a rail beside it), is looked at again on the cells its box reaches into there: beside a
	// park's ramps such casts walked the tree's last, coldest levels and mostly found nothing. A
	// column's cells fill one cache line, their lows in rows along the first axis, then their highs.
	// They live in columnSpans' storage, from the first line's start after the spans and the row
	// check's spare columns: a member of their own made the tree larger, and moved the mesh members a
	// step reads across cache lines.
	static constexpr int32_t k_nCellsAcross = 4;
	static constexpr int32_t k_nCellsPerColumn = k_nCellsAcross * k_nCellsAcross;

private:
	struct LineQuery;
	struct BuildState;
	struct QuantisedQuery;

	BuildState* pBuild = nullptr;  // while a build in steps is under way

	// Splits the node over leaf positions [nFirst, nLast), appends its internal children's boxes and
	// leaves their ranges to split after it.
	void SplitNode(BuildState& build, int32_t nFirst, int32_t nLast);
	void PrepareColumns(Vec3 const& v3Low, Vec3 const& v3High);
	// The column that holds box as widened, or -1 where it reaches into more than one.
	int32_t ColumnHolding(AABB const& box) const;
	// Whether the segment from v3Start to v3End, each widened by fEndSlack besides the rounding of the
	// walk, passes clear of every item in the few columns its box reaches into; false where they are
	// too many to look at.
	bool SegmentClearOfColumns(Vec3 const& v3Start, Vec3 const& v3End, float fEndSlack) const;
	// The first and last columns (nPerColumn 1) or cells (k_nCellsAcross) along each of the columns'
	// axes that box reaches into, widened as on the grid.
	void WidenedBoxReach(AABB const& box, int32_t nPerColumn, int32_t anFirst[2], int32_t anLast[2]) const;
	// Whether the cells are worth making for the columns prepared.
	bool CellsFit() const;
	// The floats of columnSpans' storage the cells of nColumns columns take.
	static int32_t CellFloats(int32_t nColumns);
	void PrepareCells(int nAlong);
	// The first column's cells, or null where none were made.
	uint16_t const* ColumnCells() const;
	// Whether the segment's box, afLow to afHigh per axis (widened as for the columns), passes clear
	// of every item in the cells it reaches into of column (x, z).
	bool SegmentClearOfCells(int32_t x, int32_t z, float const afLow[3], float const afHigh[3]) const;
	void WalkBox(ParseAABBTreeData const& query, int32_t nFirst, int32_t nLast, int32_t nChildBlock) const;
	void WalkQuantised(QuantisedQuery const& query, int32_t nFirst, int32_t nLast, int32_t nChildBlock) const;
	// The segment walk from the root over [0, fLength], by the fastest walk that gives its answer.
	void WalkLineFrom(LineQuery const& query, float fLength) const;
	template <bool bAxisByAxis>
	void WalkLine(LineQuery const& query, int32_t nFirst, int32_t nLast, int32_t nChildBlock, float t0,
		float t1) const;
	template <bool bAxisByAxis>
	static bool ChopLineQuery(LineQuery const& query, float& t0, float& t1, AABB const& box);
	template <unsigned nOctant>
	void WalkLineCorners(LineQuery const& query, int32_t nFirst, int32_t nLast, int32_t nChildBlock, float t0,
		float t1) const;
	template <unsigned nOctant>
	static bool ChopLineCorners(LineQuery const& query, float& t0, float& t1, CornerBox const& box);
};

// A walk's query record: what it calls and with what, and the box or the segment it asks about.
struct ParseAABBTreeData
{
	AABBTree::Callback fnCallback = nullptr;
	void* pUser = nullptr;
	AABB box;                  // box walk
	Vec3 v3Start;              // segment walk
	Vec3 v3Direction;          // the segment's parameter runs in multiples of it
	Vec3 v3InverseDirection;   // per axis 1 / direction, or 0 where its magnitude is 0.01 or less
};

// The record of the walk in progress (null between walks). A query points it at its own record and
// puts back what it found before returning, so a callback may start another query. One a thread:
// the park builder's lighting queries its tree from several threads at once.
extern thread_local ParseAABBTreeData* s_pParseAABBTreeData;

} // namespace VL
