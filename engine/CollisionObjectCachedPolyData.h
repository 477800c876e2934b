#pragma once

#include "engine/Array.h"
#include "engine/CollisionObject.h"

#include <cstdint>

namespace VL
{

// The world's one scratch list of mesh polygons near a moving compound, in mesh space with their
// inward edge normals worked out once, so that the pair tests only take dot products: copied into its
// buffer, or, where a static mesh keeps them laid out so, taken where they are. Its room never grows:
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
		uint32_t nReserved;   // written as zero, read by nothing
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

	// Takes in a polygon laid out as the cache keeps it (a header, then its vertices with their edge
	// normals), its header's vertex count and its box, as a static mesh makes them once. It is not
	// copied, nor read: the cache hands out pPrepared itself, which must stay put until the cache is
	// cleared, and most polygons a query finds are never read by any test. It takes the room a copy
	// would, and is dropped and counted as AddPolygon drops when that room is not left.
	bool AddPreparedPolygon(Polygon const* pPrepared, int32_t nNumVertices, Box const& box);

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

	// The room the cached polygons take, whether copied in or taken in place (32 + 32 n bytes each).
	int32_t GetUsedBytes() const { return nUsedBytes; }
	int32_t GetCapacityBytes() const { return buffer.GetCapacity(); }
	// The cached polygons are numbered 0 to GetNumPolygons() - 1 in the order they were added.
	int32_t GetNumPolygons() const { return nNumPolygons; }
	Polygon const* GetPolygon(int32_t nCacheIndex) const { return polygons.GetData()[nCacheIndex]; }
	// A polygon's box, worked out once (when it was added, or by the static mesh), so that every child
	// of a compound can compare it with its own reach without going over the vertices again.
	Box const& GetBox(int32_t nCacheIndex) const { return boxes.GetData()[nCacheIndex]; }
	// Every cached polygon's box, in cache order (GetNumPolygons of them).
	Box const* GetBoxes() const { return boxes.GetData(); }
	// Cached polygons with fewer than 3 or more than k_nMaxPolygonVertices vertices, which the pair
	// tests skip and count as they pass them.
	int32_t GetNumOddPolygons() const { return nNumOddPolygons; }

	// Polygons dropped for want of room since the counter was last reset.
	int32_t GetNumDroppedPolygons() const { return nDroppedPolygons; }
	void ResetNumDroppedPolygons() { nDroppedPolygons = 0; }

	// The mesh whose polygons are in the buffer; contacts are reported against it, not the cache.
	CollisionObjectComplex const* pSourceMesh = nullptr;

private:
	// The room check both ways of adding share: the room used once the polygon is in, or -1 (and the
	// polygon counted as dropped) when it or its box does not fit.
	int32_t ReserveFor(int32_t nNumVertices);
	// Records the polygon with its box, the room used becoming nEnd.
	void Commit(Polygon const* pPolygon, int32_t nEnd, int32_t nNumVertices, Box const& box);

	Array<uint8_t> buffer;  // storage only: its capacity is the cache's size
	Array<Box> boxes;       // storage only: room for as many triangles as the buffer holds
	// Storage only, as many as the boxes: each polygon, in the buffer or where its mesh keeps it.
	Array<Polygon const*> polygons;
	int32_t nUsedBytes = 0;
	int32_t nNumPolygons = 0;
	int32_t nNumOddPolygons = 0;
	int32_t nDroppedPolygons = 0;
};

static_assert(sizeof(CollisionObjectCachedPolyData::Polygon) == 32, "cached polygons are 32 + 32 n bytes");
static_assert(sizeof(CollisionObjectCachedPolyData::Vertex) == 32, "cached polygons are 32 + 32 n bytes");

} // namespace VL
