#pragma once

#include "engine/Array.h"
#include "engine/CollisionObject.h"

#include <cstdint>

namespace VL
{

// The world's one scratch buffer of mesh polygons near a moving compound, in mesh space with their
// inward edge normals worked out once, so that the pair tests only take dot products. It never grows:
// a polygon that does not fit is dropped (and counted), and a later, smaller one may still fit.
class CollisionObjectCachedPolyData : public CollisionObject
{
public:
	struct Vertex
	{
		Vec3 v3Position;
		// In the polygon's plane, perpendicular to the edge from this vertex to the next, pointing
		// into the polygon: q of the plane is inside when (q - position) . edge normal >= 0 for all.
		Vec3 v3EdgeNormal;
	};

	// The pair tests keep one bit per polygon vertex and edge in 32-bit words: a polygon with more
	// vertices than this (or fewer than 3) is skipped by them, and counted.
	static constexpr int32_t k_nMaxPolygonVertices = 31;

	// A cached polygon's box: the least and greatest of its vertices' coordinates (each corner's
	// fourth word is zero).
	struct Box
	{
		Vec3 v3Min;
		Vec3 v3Max;
	};

	// One cached polygon: this header, then nNumVertices Vertex records.
	struct Polygon
	{
		uint32_t nCacheIndex;  // its place in the cache (0 for the first), which finds its box
		uint32_t nAttribute;  // the mesh polygon's attribute word
		int32_t nNumVertices;
		int32_t nPolygonIndex;
		Vec3 v3Normal;

		Vertex* GetVertices() { return reinterpret_cast<Vertex*>(this + 1); }
		Vertex const* GetVertices() const { return reinterpret_cast<Vertex const*>(this + 1); }
		int32_t GetByteSize() const { return GetByteSize(nNumVertices); }
		static int32_t GetByteSize(int32_t nNumVertices) { return 32 + 32 * nNumVertices; }
	};

	CollisionObjectCachedPolyData() : CollisionObject(eTypeCachedPolyData) {}
	~CollisionObjectCachedPolyData() override;

	// Makes the buffer (8192 bytes in the game: 64 triangles or 51 quads). False for a size below one
	// triangle.
	bool Initialise(int32_t nCapacityBytes);

	// Appends a polygon of nNumVertices vertices taken from pVertices through pVertexIndices. When it
	// does not fit, it is dropped, the drop is counted and false is returned. pv3EdgeNormals, when
	// given, are its edge normals as EdgeNormal worked them out before (a static mesh keeps them);
	// otherwise they are worked out here.
	bool AddPolygon(uint32_t nAttribute, int32_t nPolygonIndex, Vec3 const& v3Normal, int32_t nNumVertices,
		int32_t const* pVertexIndices, Vec3 const* pVertices, Vec3 const* pv3EdgeNormals = nullptr);

	// Appends a polygon laid out as the cache keeps it (a header, whose cache index is ignored, then
	// its vertices with their edge normals), as a static mesh makes them once; dropped and counted
	// as AddPolygon drops when it does not fit.
	bool AddPreparedPolygon(Polygon const* pPrepared);

	// The inward normal of the edge from v3This to v3Next of a polygon with normal v3Normal.
	static Vec3 EdgeNormal(Vec3 const& v3Normal, Vec3 const& v3This, Vec3 const& v3Next)
	{
		return v3Normal.Cross(v3This - v3Next).GetNormalised();
	}

	// Forgets every polygon; the user of the cache calls it after every test that filled it.
	void Clear()
	{
		nUsedBytes = 0;
		nNumPolygons = 0;
		nNumOddPolygons = 0;
	}

	int32_t GetUsedBytes() const { return nUsedBytes; }
	int32_t GetCapacityBytes() const { return buffer.GetCapacity(); }
	int32_t GetNumPolygons() const { return nNumPolygons; }
	// Walks the cached polygons: the first (null when empty), then each next (null after the last).
	Polygon const* GetFirstPolygon() const { return nUsedBytes > 0 ? GetPolygonAt(0) : nullptr; }
	Polygon const* GetNextPolygon(Polygon const* pPolygon) const
	{
		int32_t nOffset = (int32_t)(reinterpret_cast<uint8_t const*>(pPolygon) - buffer.GetData()) + pPolygon->GetByteSize();
		return nOffset < nUsedBytes ? GetPolygonAt(nOffset) : nullptr;
	}

	// The polygon's box, worked out once when it was added, so that every child of a compound can
	// compare it with its own reach without going over the vertices again.
	Box const& GetBox(Polygon const* pPolygon) const { return boxes[(int32_t)pPolygon->nCacheIndex]; }
	// Every cached polygon's box, in cache order (GetNumPolygons of them), and the polygon of a box.
	Box const* GetBoxes() const { return boxes.GetData(); }
	Polygon const* GetPolygon(int32_t nCacheIndex) const { return GetPolygonAt(offsets.GetData()[nCacheIndex]); }
	// Cached polygons with fewer than 3 or more than k_nMaxPolygonVertices vertices, which the pair
	// tests skip and count as they pass them.
	int32_t GetNumOddPolygons() const { return nNumOddPolygons; }

	// Polygons dropped for want of room since the counter was last reset.
	int32_t GetNumDroppedPolygons() const { return nDroppedPolygons; }
	void ResetNumDroppedPolygons() { nDroppedPolygons = 0; }

	// The mesh whose polygons are in the buffer; contacts are reported against it, not the cache.
	CollisionObjectComplex const* pSourceMesh = nullptr;

private:
	Polygon const* GetPolygonAt(int32_t nOffset) const
	{
		return reinterpret_cast<Polygon const*>(buffer.GetData() + nOffset);
	}

	// The room check both ways of adding share: the buffer's end once the polygon is in, or -1 (and
	// the polygon counted as dropped) when it or its box does not fit.
	int32_t ReserveFor(int32_t nNumVertices);
	// Records the polygon just written at the buffer's end with its box, up to nEnd.
	void Commit(int32_t nEnd, int32_t nNumVertices, Vec3 const& v3Low, Vec3 const& v3High);

	Array<uint8_t> buffer;  // storage only: its capacity is the cache's size
	Array<Box> boxes;       // storage only: room for as many triangles as the buffer holds
	Array<int32_t> offsets; // storage only: each polygon's place in the buffer, by cache index
	int32_t nUsedBytes = 0;
	int32_t nNumPolygons = 0;
	int32_t nNumOddPolygons = 0;
	int32_t nDroppedPolygons = 0;
};

static_assert(sizeof(CollisionObjectCachedPolyData::Polygon) == 32, "cached polygons are 32 + 32 n bytes");
static_assert(sizeof(CollisionObjectCachedPolyData::Vertex) == 32, "cached polygons are 32 + 32 n bytes");

} // namespace VL
