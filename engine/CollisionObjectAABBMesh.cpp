#include "engine/CollisionObjectAABBMesh.h"

#include "engine/Collision.h"
#include "engine/CollisionObjectCachedPolyData.h"
#include "engine/ShapeStream.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace VL
{

namespace
{

// Shape streams before this version kept an older tree layout, which is rebuilt on load.
constexpr uint16_t k_nFirstVersionWithTree = 1012;

// A hit this far outside an edge (in the units of the edge test) still counts, so that a segment
// through a shared edge cannot slip between two polygons.
constexpr float k_fEdgeTolerance = 0.005f;

// Above this direction component the segment's own thin box finds its polygons faster than a walk.
constexpr float k_fAxisAlignedDirection = 0.999f;

// A segment test's query, with the prepared polygons it has found and not yet tested, in the order
// found: as for the cache below, each is asked for when found and tested once the walk is over, so
// that the waits for the few polygons a cast meets overlap one another and the walk.
struct LineTestRecord
{
	static constexpr int32_t k_nBatch = 16;
	Vec3 v3Start;
	Vec3 v3Direction;
	float fLength;
	Collision* pResult;
	CollisionObjectAABBMesh const* pMesh;
	bool bHit;
	int32_t nPending = 0;
	int32_t anPending[k_nBatch];
};

// The prepared polygons a query has found and not yet handed to the cache, in the order found. A
// query meets them cold: each is asked for when the walk finds it and handed over after, so that its
// wait overlaps the rest of the walk instead of stopping it. A batch holds as many triangles as the
// game's cache.
struct CacheRecord
{
	static constexpr int32_t k_nBatch = 64;
	CollisionObjectCachedPolyData* pCache;
	CollisionObjectAABBMesh::Data const* pData;
	int32_t nPending = 0;
	// Read only below nPending: left unset when a record is made, once per query.
	int32_t pnPending[k_nBatch];
};

Vec3 const& PolygonVertex(CollisionObjectAABBMesh::Data const& data, int32_t const* pPolygon, int32_t i)
{
	return data.vertices[CollisionObjectAABBMesh::GetPolygonVertexIndices(pPolygon)[i]];
}

// Whether the inner box lies in the outer one, allowing for the rounding of the unions that made
// them. A NaN anywhere fails.
bool BoxHolds(AABB const& outer, Vec3 const& v3Low, Vec3 const& v3High)
{
	for (int a = 0; a < 3; ++a)
	{
		float fCentre = outer.v3Centre[a];
		float fHalf = outer.v3HalfExtent[a];
		float fSlack = 1e-5f * (std::fabs(fCentre) + std::fabs(fHalf));
		if (!(v3Low[a] >= fCentre - fHalf - fSlack && v3High[a] <= fCentre + fHalf + fSlack))
			return false;
	}
	return true;
}

bool BoxHolds(AABB const& outer, AABB const& inner)
{
	return BoxHolds(outer, inner.v3Centre - inner.v3HalfExtent, inner.v3Centre + inner.v3HalfExtent);
}

// Checks the boxes of a node over leaves [nFirst, nLast) against its children, allotting child
// node indices in the order the build appends them.
bool NodeHoldsChildren(AABBTree const& tree, int32_t nNode, int32_t nFirst, int32_t nLast, int32_t& nNext)
{
	int32_t nMid = (nFirst + nLast) >> 1;
	int32_t nLeft = nMid - nFirst >= 2 ? nNext++ : -1;
	int32_t nRight = nLast - nMid >= 2 ? nNext++ : -1;
	AABB const& node = tree.nodes[nNode];
	if (!BoxHolds(node, tree.nodes[nLeft >= 0 ? nLeft : nFirst]) || !BoxHolds(node, tree.nodes[nRight >= 0 ? nRight : nMid]))
		return false;
	return (nLeft < 0 || NodeHoldsChildren(tree, nLeft, nFirst, nMid, nNext)) &&
		   (nRight < 0 || NodeHoldsChildren(tree, nRight, nMid, nLast, nNext));
}

// A stream's boxes decide what the walks visit: a leaf box that misses its polygon, or a node box
// that misses a child, would make geometry intangible. The layout has been checked already.
bool TreeHoldsItsPolygons(CollisionObjectAABBMesh::Data const& data)
{
	AABBTree const& tree = data.tree;
	for (int32_t i = 0; tree.nRoot != -1 && i < tree.nItemCount; ++i)
	{
		int32_t const* pPolygon = static_cast<int32_t const*>(tree.items[i].pItem);
		for (int32_t k = 0; k < CollisionObjectAABBMesh::GetPolygonNumVertices(pPolygon); ++k)
		{
			Vec3 const& v = PolygonVertex(data, pPolygon, k);
			if (!BoxHolds(tree.nodes[i], v, v))
				return false;
		}
	}
	int32_t nNext = tree.nRoot + 1;
	return tree.nRoot < 1 || NodeHoldsChildren(tree, tree.nRoot, 0, tree.nItemCount, nNext);
}

// The first block of a made record of item nItem, and its vertex count.
int32_t PreparedStart(CollisionObjectAABBMesh::Data const& data, int32_t nItem)
{
	return data.nCachedPolygonStride > 0 ? nItem * data.nCachedPolygonStride : data.cachedPolygonStarts[nItem];
}

int32_t PreparedVertexCount(CollisionObjectAABBMesh::Data const& data, int32_t nItem)
{
	if (data.nCachedPolygonStride > 0)
		return data.nCachedPolygonStride - 2;
	return data.cachedPolygonStarts[nItem + 1] - data.cachedPolygonStarts[nItem] - 2;
}

// A polygon as the segment test reads it, from its prepared record (its header and its vertices'
// copies, one run of memory) or from the mesh's words and the shared vertex table. A cast meets its
// polygons cold, and the words, their vertex indices and the vertices were three waits one after the
// other, so the record is read where there is one; both readers give the test the same values.
class PreparedPolygonReader
{
public:
	explicit PreparedPolygonReader(CollisionObjectCachedPolyData::Vertex const* pBlocks)
		: m_pVertices(pBlocks + 2)
	{
		std::memcpy(static_cast<void*>(&m_header), pBlocks + 1, sizeof(m_header));
	}
	Vec3 Normal() const { return m_header.v3Normal; }
	int32_t VertexCount() const { return m_header.nNumVertices; }
	Vec3 const& Vertex(int32_t i) const { return m_pVertices[i].v3Position; }
	int32_t Attribute() const { return (int32_t)m_header.nAttribute; }
	uint32_t Index() const { return (uint32_t)m_header.nPolygonIndex; }

private:
	CollisionObjectCachedPolyData::Polygon m_header;
	CollisionObjectCachedPolyData::Vertex const* m_pVertices;
};

class MeshPolygonReader
{
public:
	MeshPolygonReader(CollisionObjectAABBMesh::Data const& data, int32_t const* pPolygon)
		: m_data(data), m_pPolygon(pPolygon)
	{
	}
	Vec3 Normal() const { return CollisionObjectAABBMesh::GetPolygonNormal(m_pPolygon); }
	int32_t VertexCount() const { return CollisionObjectAABBMesh::GetPolygonNumVertices(m_pPolygon); }
	Vec3 const& Vertex(int32_t i) const { return PolygonVertex(m_data, m_pPolygon, i); }
	int32_t Attribute() const { return (int32_t)CollisionObjectAABBMesh::GetPolygonAttribute(m_pPolygon); }
	uint32_t Index() const { return (uint32_t)CollisionObjectAABBMesh::GetPolygonIndex(m_pPolygon); }

private:
	CollisionObjectAABBMesh::Data const& m_data;
	int32_t const* m_pPolygon;
};

template <class Reader> void TestLineAgainstPolygon(LineTestRecord& record, Reader const& polygon)
{
	Collision& result = *record.pResult;
	Vec3 v3Normal = polygon.Normal();
	Vec3 const& v3First = polygon.Vertex(0);
	// Only a segment from strictly in front to strictly behind the polygon's plane can hit it.
	float fStartHeight = (record.v3Start - v3First).Dot(v3Normal);
	if (fStartHeight <= 0.0f)
		return;
	float fDrop = v3Normal.Dot(record.v3Direction) * record.fLength;
	if (fStartHeight + fDrop >= 0.0f)
		return;
	float t = fStartHeight / -fDrop;
	if (t > result.fFraction)
		return;
	Vec3 v3Hit;
	int32_t nNumVertices = polygon.VertexCount();
#if defined(__SSE2__)
	// The same products and sums as the scalar test, lane by lane and in the same order: the
	// cross product's lanes from rotated copies, the dot product's sum x + y, then + z.
	__m128 vHit = _mm_and_ps(_mm_add_ps(_mm_loadu_ps(&record.v3Start.x),
		_mm_mul_ps(_mm_loadu_ps(&record.v3Direction.x), _mm_set1_ps(t * record.fLength))),
		_mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1)));
	_mm_storeu_ps(&v3Hit.x, vHit);
	__m128 vNormal = _mm_loadu_ps(&v3Normal.x);
	__m128 vNormalYZX = _mm_shuffle_ps(vNormal, vNormal, _MM_SHUFFLE(3, 0, 2, 1));
	__m128 vNormalZXY = _mm_shuffle_ps(vNormal, vNormal, _MM_SHUFFLE(3, 1, 0, 2));
	for (int32_t i = 0; i < nNumVertices; ++i)
	{
		__m128 vThis = _mm_loadu_ps(&polygon.Vertex(i).x);
		__m128 vEdge = _mm_sub_ps(_mm_loadu_ps(&polygon.Vertex(i + 1 < nNumVertices ? i + 1 : 0).x), vThis);
		__m128 vEdgeYZX = _mm_shuffle_ps(vEdge, vEdge, _MM_SHUFFLE(3, 0, 2, 1));
		__m128 vEdgeZXY = _mm_shuffle_ps(vEdge, vEdge, _MM_SHUFFLE(3, 1, 0, 2));
		__m128 vCross = _mm_sub_ps(_mm_mul_ps(vNormalYZX, vEdgeZXY), _mm_mul_ps(vNormalZXY, vEdgeYZX));
		__m128 vProducts = _mm_mul_ps(vCross, _mm_sub_ps(vHit, vThis));
		__m128 vSum = _mm_add_ss(_mm_add_ss(vProducts, _mm_shuffle_ps(vProducts, vProducts, _MM_SHUFFLE(1, 1, 1, 1))),
			_mm_shuffle_ps(vProducts, vProducts, _MM_SHUFFLE(2, 2, 2, 2)));
		if (_mm_cvtss_f32(vSum) > k_fEdgeTolerance)
			return;
	}
#else
	v3Hit = record.v3Start + record.v3Direction * (t * record.fLength);
	for (int32_t i = 0; i < nNumVertices; ++i)
	{
		Vec3 const& v3This = polygon.Vertex(i);
		Vec3 const& v3Next = polygon.Vertex(i + 1 < nNumVertices ? i + 1 : 0);
		if (v3Normal.Cross(v3Next - v3This).Dot(v3Hit - v3This) > k_fEdgeTolerance)
			return;
	}
#endif

	result.nFlags |= k_nCollisionLineHit | k_nCollisionMeshLineHit;
	result.fFraction = t;
	result.fDistance = t * record.fLength;
	result.nAttributeB = polygon.Attribute();
	result.v3Position = v3Hit;
	result.v3Normal = v3Normal;
	result.pCollisionObjectA = const_cast<CollisionObjectAABBMesh*>(record.pMesh);
	result.nPolygonIndex = polygon.Index();
	record.bHit = true;
}

// Tests the found prepared polygons, in the order found.
void FlushPendingLinePolygons(LineTestRecord& record)
{
	CollisionObjectAABBMesh::Data const& data = *record.pMesh->GetData();
	for (int32_t i = 0; i < record.nPending; ++i)
		TestLineAgainstPolygon(record,
			PreparedPolygonReader(data.cachedPolygons.GetData() + PreparedStart(data, record.anPending[i])));
	record.nPending = 0;
}

// Asks for the part of a prepared polygon's record the segment test reads: the header and the
// vertices, past the box block, in one line or two.
void PrefetchLinePolygon(CollisionObjectAABBMesh::Data const& data, int32_t nItem)
{
	char const* pRecord = reinterpret_cast<char const*>(data.cachedPolygons.GetData() + PreparedStart(data, nItem) + 1);
	__builtin_prefetch(pRecord);
	__builtin_prefetch(pRecord + 63);
}

void PrefetchLinePolygonAABBTreeCallback(AABBTree::Item* pItem, void* pUser)
{
	CollisionObjectAABBMesh::Data const& data = *static_cast<LineTestRecord*>(pUser)->pMesh->GetData();
	int32_t nItem = (int32_t)(pItem - data.tree.items.GetData());
	if (nItem + 1 < data.cachedPolygonStarts.GetCount())
		PrefetchLinePolygon(data, nItem);
}

void TestLineForCollisionAABBTreeCallback(AABBTree::Item* pItem, void* pUser)
{
	LineTestRecord& record = *static_cast<LineTestRecord*>(pUser);
	CollisionObjectAABBMesh::Data const& data = *record.pMesh->GetData();
	int32_t nItem = (int32_t)(pItem - data.tree.items.GetData());
	if (nItem + 1 < data.cachedPolygonStarts.GetCount())
	{
		PrefetchLinePolygon(data, nItem);
		record.anPending[record.nPending++] = nItem;
		if (record.nPending == LineTestRecord::k_nBatch)
			FlushPendingLinePolygons(record);
		return;
	}
	FlushPendingLinePolygons(record);
	TestLineAgainstPolygon(record, MeshPolygonReader(data, static_cast<int32_t const*>(pItem->pItem)));
}

// Hands the cache the found prepared polygons, in the order found.
void FlushPendingPolygons(CacheRecord& record)
{
	using Box = CollisionObjectCachedPolyData::Box;
	using Polygon = CollisionObjectCachedPolyData::Polygon;
	CollisionObjectAABBMesh::Data const& data = *record.pData;
	CollisionObjectCachedPolyData::Vertex const* pBlocks = data.cachedPolygons.GetData();
	for (int32_t i = 0; i < record.nPending; ++i)
	{
		int32_t nItem = record.pnPending[i];
		CollisionObjectCachedPolyData::Vertex const* pRecord = pBlocks + PreparedStart(data, nItem);
		record.pCache->AddPreparedPolygon(reinterpret_cast<Polygon const*>(pRecord + 1),
			PreparedVertexCount(data, nItem), *reinterpret_cast<Box const*>(pRecord));
	}
	record.nPending = 0;
}

void CachedLocalPolygonsAABBTreeCallback(AABBTree::Item* pItem, void* pUser)
{
	CacheRecord& record = *static_cast<CacheRecord*>(pUser);
	CollisionObjectAABBMesh::Data const& data = *record.pData;
	int32_t nItem = (int32_t)(pItem - data.tree.items.GetData());
	if (nItem + 1 < data.cachedPolygonStarts.GetCount())
	{
		char const* pRecord = reinterpret_cast<char const*>(data.cachedPolygons.GetData() + PreparedStart(data, nItem));
		// The box and the header, which the cache and the first child to look read; both lie in
		// one line or two.
		__builtin_prefetch(pRecord);
		__builtin_prefetch(pRecord + 63);
		record.pnPending[record.nPending++] = nItem;
		if (record.nPending == CacheRecord::k_nBatch)
			FlushPendingPolygons(record);
		return;
	}
	FlushPendingPolygons(record);
	int32_t const* pPolygon = static_cast<int32_t const*>(pItem->pItem);
	record.pCache->AddPolygon(CollisionObjectAABBMesh::GetPolygonAttribute(pPolygon),
		CollisionObjectAABBMesh::GetPolygonIndex(pPolygon), CollisionObjectAABBMesh::GetPolygonNormal(pPolygon),
		CollisionObjectAABBMesh::GetPolygonNumVertices(pPolygon),
		CollisionObjectAABBMesh::GetPolygonVertexIndices(pPolygon), data.vertices.GetData());
}

// After a wider box held too many items, the queries of its key that walk plainly before it tries again.
constexpr int32_t k_nPlainWalksAfterOverflow = 16;

// How much wider than a query the box of kept items is on every side, and so how far the same
// caller's later queries may move in it before a walk: a board moves about a twentieth of it a step.
constexpr float k_fNearMargin = 0.5f;

// Whether a query lies inside the box of kept items by half its margin on every side: an item its
// own box touches then lies far inside the kept box, beyond any rounding of either test. Not a
// number anywhere fails.
bool HoldsWithMargin(AABB const& kept, AABB const& query)
{
	for (int a = 0; a < 3; ++a)
	{
		if (!(std::fabs(query.v3Centre[a] - kept.v3Centre[a]) + query.v3HalfExtent[a]
				<= kept.v3HalfExtent[a] - 0.5f * k_fNearMargin))
			return false;
	}
	return true;
}

struct NearWalk
{
	CollisionObjectAABBMesh::Data::NearItems* pNear;
	AABBTree::Item const* pFirstItem;
};

// Keeps one item (its leaf position) of the wider walk; one too many leaves none kept (count -1).
void CollectNearItem(AABBTree::Item* pItem, void* pUser)
{
	NearWalk const& walk = *static_cast<NearWalk const*>(pUser);
	CollisionObjectAABBMesh::Data::NearItems& near = *walk.pNear;
	if (near.nCount < 0)
		return;
	if (near.nCount == CollisionObjectAABBMesh::Data::NearItems::k_nCapacity)
	{
		near.nCount = -1;
		return;
	}
	near.pnItems[near.nCount++] = int32_t(pItem - walk.pFirstItem);
}

void ForgetNearItems(CollisionObjectAABBMesh::Data& data)
{
	for (CollisionObjectAABBMesh::Data::NearItems& near : data.nearItems)
	{
		near.pKey = nullptr;
		near.nCount = -1;
		near.nPlainWalks = 0;
	}
}

int32_t CachedItemCount(CollisionObjectAABBMesh::Data const& data)
{
	return data.tree.nRoot == -1 ? 0 : data.tree.items.GetCount();
}

// The tree's items [nFirst, nEnd) as the polygon cache would lay them out on every copy, and their
// boxes as the cache works them out, in leaf order. The first range, from item 0, also makes room
// for all of them and prepares the tree's grid boxes, which the queries walk; the last closes the
// table of starts.
void PrepareCachedPolygons(CollisionObjectAABBMesh::Data& data, int32_t nFirst, int32_t nEnd)
{
	using Vertex = CollisionObjectCachedPolyData::Vertex;
	using Polygon = CollisionObjectCachedPolyData::Polygon;
	using Box = CollisionObjectCachedPolyData::Box;
	static_assert(sizeof(Polygon) == sizeof(Vertex), "a cached polygon's header takes one vertex block");
	static_assert(sizeof(Box) == sizeof(Vertex), "a cached polygon's box takes one vertex block");
	AABBTree const& tree = data.tree;
	int32_t nItems = CachedItemCount(data);
	if (nFirst == 0)
	{
		data.nCachedPolygonStride = 0;
		ForgetNearItems(data);
		data.tree.PrepareQuantisedWalk();
		int32_t nTotal = 0;
		for (int32_t i = 0; i < nItems; ++i)
			nTotal += 2 + CollisionObjectAABBMesh::GetPolygonNumVertices(static_cast<int32_t const*>(tree.items[i].pItem));
		data.cachedPolygonStarts.Reserve(nItems + 1);
		data.cachedPolygons.Reserve(nTotal);
	}
	for (int32_t i = nFirst; i < nEnd; ++i)
	{
		int32_t const* pPolygon = static_cast<int32_t const*>(tree.items[i].pItem);
		Vec3 v3Normal = CollisionObjectAABBMesh::GetPolygonNormal(pPolygon);
		int32_t nNumVertices = CollisionObjectAABBMesh::GetPolygonNumVertices(pPolygon);
		data.cachedPolygonStarts.Append(data.cachedPolygons.GetCount());
		int32_t nBoxBlock = data.cachedPolygons.GetCount();
		data.cachedPolygons.Append();
		Polygon header;
		header.nReserved = 0;
		header.nAttribute = CollisionObjectAABBMesh::GetPolygonAttribute(pPolygon);
		header.nNumVertices = nNumVertices;
		header.nPolygonIndex = CollisionObjectAABBMesh::GetPolygonIndex(pPolygon);
		header.v3Normal = v3Normal;
		std::memcpy(static_cast<void*>(&data.cachedPolygons.Append()), &header, sizeof(header));
		// The box is made as the cache makes it from the vertices it copies.
		Vec3 v3Low = PolygonVertex(data, pPolygon, 0);
		Vec3 v3High = v3Low;
		for (int32_t k = 0; k < nNumVertices; ++k)
		{
			Vec3 const& v3This = PolygonVertex(data, pPolygon, k);
			Vertex& vertex = data.cachedPolygons.Append();
			vertex.v3Position = v3This;
			vertex.v3EdgeNormal = CollisionObjectCachedPolyData::EdgeNormal(v3Normal, v3This,
				PolygonVertex(data, pPolygon, k + 1 < nNumVertices ? k + 1 : 0));
			v3Low = Min(v3Low, v3This);
			v3High = Max(v3High, v3This);
		}
		Box box{v3Low, v3High};
		std::memcpy(static_cast<void*>(&data.cachedPolygons[nBoxBlock]), &box, sizeof(box));
	}
	if (nEnd == nItems)
	{
		data.cachedPolygonStarts.Append(data.cachedPolygons.GetCount());
		int32_t const* pStarts = data.cachedPolygonStarts.GetData();
		int32_t nStride = nItems > 0 ? pStarts[1] - pStarts[0] : 0;
		for (int32_t i = 0; i <= nItems && nStride > 0; ++i)
		{
			if (pStarts[i] != i * nStride)
				nStride = 0;
		}
		data.nCachedPolygonStride = nStride;
	}
}

// Every tree item at once.
void PrepareCachedPolygons(CollisionObjectAABBMesh::Data& data)
{
	PrepareCachedPolygons(data, 0, CachedItemCount(data));
}

} // namespace

CollisionObjectAABBMesh::~CollisionObjectAABBMesh()
{
	ReleaseData();
}

void CollisionObjectAABBMesh::ReleaseData()
{
	if (pData != nullptr)
		pData->tree.nRoot = -1;
	Delete(pData);
	pData = nullptr;
	bTreeBuilt = false;
	bCachePending = false;
}

bool CollisionObjectAABBMesh::Initialise(int32_t nVertexCount, int32_t nPolygonCount, int32_t nIndexCount)
{
	ReleaseData();
	pData = New<Data>();
	if (nVertexCount < 0 || nPolygonCount < 0 || nIndexCount < 0 ||
		(int64_t)nIndexCount + 6 * (int64_t)nPolygonCount > k_nShapeStreamMaxCount)
		return false;
	pData->vertices.Reserve(nVertexCount);
	pData->polygonWords.Reserve(nIndexCount + 6 * nPolygonCount);
	pData->tree.Initialise(nPolygonCount);
	return true;
}

size_t CollisionObjectAABBMesh::StorageBytes(int32_t nVertexCount, int32_t nPolygonCount, int32_t nIndexCount)
{
	const size_t nVertices = nVertexCount > 0 ? size_t(nVertexCount) : 0;
	const size_t nPolygons = nPolygonCount > 0 ? size_t(nPolygonCount) : 0;
	const size_t nIndices = nIndexCount > 0 ? size_t(nIndexCount) : 0;
	// A cached polygon is a box block, a header block and a block a vertex.
	const size_t nCache = sizeof(int32_t) * (nPolygons + 1) + sizeof(CollisionObjectCachedPolyData::Vertex) * (2 * nPolygons + nIndices);
	return sizeof(Vec3) * nVertices + sizeof(int32_t) * (nIndices + ePolygonWordFirstVertex * nPolygons) +
		AABBTree::StorageBytes(nPolygonCount) + nCache;
}

void CollisionObjectAABBMesh::AddVertex(Vec3 const& v3Position)
{
	if (pData == nullptr)
		return;
	pData->vertices.Append(v3Position);
}

bool CollisionObjectAABBMesh::AddPolygon(int32_t nVertexCount, int32_t const* pVertexIndices, uint32_t nAttribute)
{
	if (pData == nullptr || bTreeBuilt || nVertexCount < 3 || nVertexCount > k_nMaxPolygonVertices)
		return false;
	Array<Vec3> const& vertices = pData->vertices;
	for (int32_t i = 0; i < nVertexCount; ++i)
	{
		if (pVertexIndices[i] < 0 || pVertexIndices[i] >= vertices.GetCount())
			return false;
	}

	// A zero-length edge has no edge normal: drop the repeated vertex (also where the last meets the
	// first).
	int32_t nKept[k_nMaxPolygonVertices];
	int32_t nNumKept = 0;
	for (int32_t i = 0; i < nVertexCount; ++i)
	{
		if (nNumKept == 0 || vertices[pVertexIndices[i]] != vertices[nKept[nNumKept - 1]])
			nKept[nNumKept++] = pVertexIndices[i];
	}
	while (nNumKept > 1 && vertices[nKept[nNumKept - 1]] == vertices[nKept[0]])
		--nNumKept;

	Vec3 v3Normal;
	bool bDegenerate = true;
	if (nNumKept >= 3)
	{
		Vec3 const& v0 = vertices[nKept[0]];
		Vec3 v3Sum;
		float fLongest = 0.0f;
		for (int32_t k = 2; k < nNumKept; ++k)
		{
			Vec3 v3ToThis = vertices[nKept[k]] - v0;
			v3Sum += v3ToThis.Cross(vertices[nKept[k - 1]] - v0);
			float fDistance = v3ToThis.Length();
			if (fDistance > fLongest)
				fLongest = fDistance;
		}
		float fSumLength = v3Sum.Length();
		if (fLongest != 0.0f && fSumLength > 0.0001f * fLongest)
		{
			v3Normal = v3Sum / fSumLength;
			bDegenerate = false;
		}
	}

	// A degenerate polygon keeps the vertices it was given: it is never read again but by streams.
	int32_t const* pStored = bDegenerate ? pVertexIndices : nKept;
	int32_t nNumStored = bDegenerate ? nVertexCount : nNumKept;
	Array<int32_t>& words = pData->polygonWords;
	words.Append(std::bit_cast<int32_t>(v3Normal.x));
	words.Append(std::bit_cast<int32_t>(v3Normal.y));
	words.Append(std::bit_cast<int32_t>(v3Normal.z));
	words.Append(pData->nNumPolygons);
	words.Append((int32_t)((nAttribute & k_nAttributeMask) | (bDegenerate ? k_nDegenerateFlag : 0u)));
	words.Append(nNumStored);
	for (int32_t i = 0; i < nNumStored; ++i)
		words.Append(pStored[i]);
	++pData->nNumPolygons;
	return true;
}

void CollisionObjectAABBMesh::BuildTree()
{
	while (!BuildTreeInSteps(INT32_MAX))
	{
	}
}

bool CollisionObjectAABBMesh::BuildTreeInSteps(int32_t nWork)
{
	if (pData == nullptr)
		return true;
	Data& data = *pData;
	if (!bTreeBuilt)
	{
		bTreeBuilt = true;
		bCachePending = true;
		nItemsCached = 0;
		AddTreeItems(data);
		data.tree.StartBuild();
	}
	if (!bCachePending)
		return true;
	// The copy's pages are fresh, and their first writes are most of its cost: a polygon, five blocks
	// on a park, takes about as long as 160 units of the tree's build.
	constexpr int32_t k_nWorkPerItem = 160;
	int32_t nCount = nWork / k_nWorkPerItem > 0 ? nWork / k_nWorkPerItem : 1;
	// The step that ends the tree copies what is left of its share.
	if (data.tree.IsBuilding())
	{
		int32_t nWorkLeft = 0;
		if (!data.tree.ContinueBuild(nWork, &nWorkLeft))
			return false;
		nCount = nWorkLeft / k_nWorkPerItem;
	}
	int32_t nItems = CachedItemCount(data);
	int32_t nEnd = nCount >= nItems - nItemsCached ? nItems : nItemsCached + nCount;
	PrepareCachedPolygons(data, nItemsCached, nEnd);
	nItemsCached = nEnd;
	bCachePending = nEnd < nItems;
	return !bCachePending;
}

void CollisionObjectAABBMesh::AddTreeItems(Data& data)
{
	// Sized by what was really added, whatever Initialise was told.
	ForgetNearItems(data);
	data.tree.Initialise(data.nNumPolygons);
	int32_t nWords = data.polygonWords.GetCount();
	for (int32_t nOffset = 0; nOffset < nWords;)
	{
		int32_t* pPolygon = &data.polygonWords[nOffset];
		int32_t nNumVertices = GetPolygonNumVertices(pPolygon);
		nOffset += ePolygonWordFirstVertex + nNumVertices;
		if (GetPolygonAttribute(pPolygon) & k_nDegenerateFlag)
			continue;

		AABB box(PolygonVertex(data, pPolygon, 0), k_v3Zero);
		for (int32_t i = 1; i < nNumVertices; ++i)
			box = AABBTree::Union(box, AABB(PolygonVertex(data, pPolygon, i), k_v3Zero));
		// A flat polygon's box gets some thickness, in proportion to its size.
		Vec3 const& h = box.v3HalfExtent;
		float fLargest = h.x;
		if (std::fabs(h.y) > std::fabs(fLargest))
			fLargest = h.y;
		if (std::fabs(h.z) > std::fabs(fLargest))
			fLargest = h.z;
		box.Expand(0.001f * fLargest);
		data.tree.AddItem(pPolygon, box);
	}
}

Vec3 CollisionObjectAABBMesh::GetPolygonNormal(int32_t const* pPolygon)
{
	return Vec3(std::bit_cast<float>(pPolygon[ePolygonWordNormalX]), std::bit_cast<float>(pPolygon[ePolygonWordNormalY]),
		std::bit_cast<float>(pPolygon[ePolygonWordNormalZ]));
}

AABB const& CollisionObjectAABBMesh::GetAABB() const
{
	return pData != nullptr ? pData->tree.GetAABB() : s_NullAABB;
}

bool CollisionObjectAABBMesh::TestLineForCollision(Vec3 const& v3Start, Vec3 const& v3Direction, float fLength,
	Collision& result) const
{
	return TestLineForCollision(v3Start, v3Direction, fLength, AABBTree::SegmentEnd(v3Start, v3Direction, fLength),
		0.0f, result);
}

bool CollisionObjectAABBMesh::TestLineForCollision(Vec3 const& v3Start, Vec3 const& v3Direction, float fLength,
	Vec3 const& v3End, float fEndSlack, Collision& result) const
{
	if (pData == nullptr)
		return false;
	AABBTree const& tree = pData->tree;
	bool bAxisAligned = std::fabs(v3Direction.x) > k_fAxisAlignedDirection ||
		std::fabs(v3Direction.y) > k_fAxisAlignedDirection || std::fabs(v3Direction.z) > k_fAxisAlignedDirection;
	// Most casts over a park pass clear of everything in its columns: they are done before any of the
	// walk's record is made.
	if (!bAxisAligned && fLength >= 0.0f && tree.SegmentPassesClear(v3Start, v3End, fEndSlack))
		return false;
	// The pending table is left as it is: only its first nPending entries are ever read, and most
	// casts find nothing to put in it.
	LineTestRecord record;
	record.v3Start = v3Start;
	record.v3Direction = v3Direction;
	record.fLength = fLength;
	record.pResult = &result;
	record.pMesh = this;
	record.bHit = false;
	record.nPending = 0;
	if (bAxisAligned)
	{
		Vec3 v3Span = v3Direction * fLength;
		AABB box(v3Start + v3Span * 0.5f, Abs(v3Span) * 0.5f);
		tree.ParseAABBTree(box, TestLineForCollisionAABBTreeCallback, &record, PrefetchLinePolygonAABBTreeCallback);
	}
	else
	{
		tree.WalkSegment(v3Start, v3Direction, fLength, TestLineForCollisionAABBTreeCallback, &record);
	}
	FlushPendingLinePolygons(record);
	return record.bHit;
}

void CollisionObjectAABBMesh::CachedLocalPolygons(CollisionObjectCachedPolyData& cache, AABB const& box, void* pKey) const
{
	if (pData == nullptr)
		return;
	CacheRecord record;
	record.pCache = &cache;
	record.pData = pData;
	AABBTree const& tree = pData->tree;
	// The address mixed, so that keys allocated at a regular stride spread over the slots.
	std::uint64_t nMixed = std::uint64_t(reinterpret_cast<std::uintptr_t>(pKey)) * 0x9E3779B97F4A7C15ull;
	Data::NearItems& near = pData->nearItems[(nMixed >> 40) % Data::k_nNearSlots];
	if (pKey != nullptr && tree.FindsExactly())
	{
		if (near.nCount >= 0 && near.pKey == pKey && HoldsWithMargin(near.box, box))
		{
			tree.ReportOverlapping(box, near.pnItems, near.nCount, CachedLocalPolygonsAABBTreeCallback, &record);
			FlushPendingPolygons(record);
			return;
		}
		if (near.pKey == pKey && near.nPlainWalks > 0)
			--near.nPlainWalks;
		else if (near.pKey == pKey)
		{
			// The same caller as last time, gone past its box: a wider box for the next queries.
			AABB wide(box.v3Centre, box.v3HalfExtent + Vec3(k_fNearMargin, k_fNearMargin, k_fNearMargin));
			near.nCount = 0;
			NearWalk walk{&near, tree.items.GetData()};
			tree.ParseAABBTree(wide, CollectNearItem, &walk);
			if (near.nCount >= 0 && HoldsWithMargin(wide, box))
			{
				near.box = wide;
				tree.ReportOverlapping(box, near.pnItems, near.nCount, CachedLocalPolygonsAABBTreeCallback, &record);
				FlushPendingPolygons(record);
				return;
			}
			near.nPlainWalks = k_nPlainWalksAfterOverflow;
		}
		else
			near.nPlainWalks = 0;
		near.pKey = pKey;
		near.nCount = -1;
	}
	tree.ParseAABBTree(box, CachedLocalPolygonsAABBTreeCallback, &record);
	FlushPendingPolygons(record);
}

bool CollisionObjectAABBMesh::Serialise(Serialiser& serialiser, Version const& version)
{
	if (serialiser.IsSaving())
		return SaveData(serialiser, version);
	ReleaseData();
	pData = New<Data>();
	if (LoadData(serialiser, version))
		return true;
	ReleaseData();
	pData = New<Data>();
	return false;
}

bool CollisionObjectAABBMesh::SaveData(Serialiser& serialiser, Version const& version) const
{
	if (pData == nullptr)
		return true;
	// Only the current layout is written.
	if (version.nVersion < k_nFirstVersionWithTree)
		return false;
	Data const& data = *pData;
	AABBTree const& tree = data.tree;
	int32_t nWordCount = data.polygonWords.GetCount();
	int32_t nVertexCount = data.vertices.GetCount();
	int32_t nRoot = tree.nRoot;
	int32_t nItemCount = nRoot == -1 ? 0 : tree.items.GetCount();
	int32_t nNodeCount = nRoot == -1 ? 0 : tree.nodes.GetCount();
	if (!ShapeStream_Value(serialiser, nWordCount) || !ShapeStream_SaveArray(serialiser, data.polygonWords) ||
		!ShapeStream_Value(serialiser, nVertexCount) || !ShapeStream_SaveArray(serialiser, data.vertices) ||
		!ShapeStream_Value(serialiser, nRoot) || !ShapeStream_Value(serialiser, nItemCount) ||
		!ShapeStream_Value(serialiser, nNodeCount))
		return false;
	if (nNodeCount > 0 && !ShapeStream_SaveArray(serialiser, tree.nodes))
		return false;
	for (int32_t i = 0; i < nItemCount; ++i)
	{
		int32_t nOffset = (int32_t)(static_cast<int32_t const*>(tree.items[i].pItem) - data.polygonWords.GetData()) * 4;
		if (!ShapeStream_Value(serialiser, nOffset))
			return false;
	}
	return true;
}

bool CollisionObjectAABBMesh::LoadData(Serialiser& serialiser, Version const& version)
{
	Data& data = *pData;
	int32_t nWordCount = 0;
	int32_t nVertexCount = 0;
	if (!ShapeStream_Count(serialiser, nWordCount, k_nShapeStreamMaxCount) ||
		!ShapeStream_LoadArray(serialiser, data.polygonWords, nWordCount) ||
		!ShapeStream_Count(serialiser, nVertexCount, k_nShapeStreamMaxCount) ||
		!ShapeStream_LoadArray(serialiser, data.vertices, nVertexCount))
		return false;

	// Every polygon must be whole, of 3 to 31 vertices that exist. isStart marks each polygon's first
	// word, the only places a tree item may point at.
	Array<uint8_t> isStart;
	isStart.Reserve(nWordCount);
	for (int32_t i = 0; i < nWordCount; ++i)
		isStart.Append(0);
	int32_t nNumPolygons = 0;
	for (int32_t nOffset = 0; nOffset < nWordCount;)
	{
		if (nWordCount - nOffset < ePolygonWordFirstVertex)
			return false;
		int32_t const* pPolygon = &data.polygonWords[nOffset];
		int32_t nNumVertices = GetPolygonNumVertices(pPolygon);
		if (nNumVertices < 3 || nNumVertices > k_nMaxPolygonVertices ||
			nWordCount - nOffset - ePolygonWordFirstVertex < nNumVertices)
			return false;
		for (int32_t i = 0; i < nNumVertices; ++i)
		{
			int32_t nIndex = GetPolygonVertexIndices(pPolygon)[i];
			if (nIndex < 0 || nIndex >= nVertexCount)
				return false;
		}
		isStart[nOffset] = 1;
		nOffset += ePolygonWordFirstVertex + nNumVertices;
		++nNumPolygons;
	}
	data.nNumPolygons = nNumPolygons;
	bTreeBuilt = true;

	// A byte offset read from the stream becomes a tree item only when it names a polygon's start.
	auto fnPolygonAt = [&](int32_t nByteOffset) -> int32_t* {
		if (nByteOffset < 0 || (nByteOffset & 3) != 0 || nByteOffset / 4 >= nWordCount || !isStart[nByteOffset / 4])
			return nullptr;
		return &data.polygonWords[nByteOffset / 4];
	};

	AABBTree& tree = data.tree;
	if (version.nVersion >= k_nFirstVersionWithTree)
	{
		int32_t nRoot = -1, nItemCount = 0, nNodeCount = 0;
		if (!ShapeStream_Value(serialiser, nRoot) || !ShapeStream_Count(serialiser, nItemCount, nNumPolygons) ||
			!ShapeStream_Count(serialiser, nNodeCount, k_nShapeStreamMaxCount))
			return false;
		// Only the layouts a build makes: the walks compute node indices from these alone.
		bool bLayoutOk = (nRoot == -1 && nItemCount == 0 && nNodeCount == 0) ||
						 (nRoot == 0 && nItemCount == 1 && nNodeCount == 1) ||
						 (nItemCount >= 2 && nRoot == nItemCount && nNodeCount == 2 * nItemCount - 1);
		if (!bLayoutOk || !ShapeStream_LoadArray(serialiser, tree.nodes, nNodeCount))
			return false;
		tree.items.Reserve(nItemCount);
		for (int32_t i = 0; i < nItemCount; ++i)
		{
			int32_t nByteOffset = -1;
			int32_t* pPolygon = nullptr;
			if (!ShapeStream_Value(serialiser, nByteOffset) || (pPolygon = fnPolygonAt(nByteOffset)) == nullptr)
				return false;
			tree.items.Append().pItem = pPolygon;
		}
		tree.nItemCount = nItemCount;
		tree.nRoot = nRoot;
		if (!TreeHoldsItsPolygons(data))
			return false;
		PrepareCachedPolygons(data);
		return true;
	}

	// The older layout: the item boxes and offsets, then the old internal nodes, which are rebuilt.
	int32_t nItemCount = 0;
	int32_t nSkipped = 0;
	if (!ShapeStream_Count(serialiser, nItemCount, nNumPolygons) || !ShapeStream_Value(serialiser, nSkipped))
		return false;
	tree.Initialise(nItemCount);
	for (int32_t i = 0; i < nItemCount; ++i)
	{
		AABB box;
		int32_t nByteOffset = -1;
		int32_t* pPolygon = nullptr;
		if (!ShapeStream_Value(serialiser, box) || !ShapeStream_Value(serialiser, nByteOffset) ||
			(pPolygon = fnPolygonAt(nByteOffset)) == nullptr)
			return false;
		tree.AddItem(pPolygon, box);
	}
	for (int32_t i = 0; i + 1 < nItemCount; ++i)
	{
		uint8_t oldNode[40];
		if (!serialiser.SerialiseBytes(oldNode, (int)sizeof(oldNode)))
			return false;
	}
	tree.BuildTree();
	if (!TreeHoldsItsPolygons(data))
		return false;
	PrepareCachedPolygons(data);
	return true;
}

} // namespace VL
