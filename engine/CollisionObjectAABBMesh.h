#pragma once

#include "engine/AABBTree.h"
#include "engine/Array.h"
#include "engine/CollisionObject.h"
#include "engine/CollisionObjectCachedPolyData.h"

#include <cstddef>
#include <cstdint>

namespace VL
{

// A static mesh of convex polygons (the park) with a box tree over them. Moving shapes never test
// against it directly: it copies the polygons near them into the polygon cache. It also answers line
// tests.
//
// Built once: Initialise, AddVertex for every vertex, AddPolygon for every polygon, BuildTree; after
// that it is only read.
//
// Polygons are kept back to back as i32 words: normal x, y, z (float bits; zero when degenerate),
// polygon index, attribute word (bit 31 marks a degenerate polygon), vertex count n (3 to 31), then n
// vertex indices. Seen from the side the normal points to, the vertices run clockwise.
class CollisionObjectAABBMesh : public CollisionObjectComplex
{
public:
	enum ePolygonWord : int32_t
	{
		ePolygonWordNormalX = 0,
		ePolygonWordNormalY = 1,
		ePolygonWordNormalZ = 2,
		ePolygonWordIndex = 3,
		ePolygonWordAttribute = 4,
		ePolygonWordNumVertices = 5,
		ePolygonWordFirstVertex = 6,
	};
	static constexpr int32_t k_nMaxPolygonVertices = 31;
	static constexpr uint32_t k_nDegenerateFlag = 0x80000000u;
	static constexpr uint32_t k_nAttributeMask = 0x0fffffffu;

	struct Data
	{
		Array<int32_t> polygonWords;
		Array<Vec3> vertices;
		int32_t nNumPolygons = 0;  // numbers the polygons as they are added
		AABBTree tree;             // items point at a polygon's first word
		// Every polygon in the tree as the polygon cache keeps it (its header, then each vertex with
		// its inward edge normal), just after its box, made once when the tree is built or read, in
		// leaf order. A query hands the cache these records in place, with their boxes: gathering them
		// from the polygon words and the vertices, and then copying them, were most of a query's time
		// on a dense park, where most of the polygons found are beyond every child's reach and never
		// read. The box sits in front of its polygon so that a found polygon is one run of memory
		// rather than a read in a table of boxes and another in the records: a query meets most of
		// them cold. Item i's box is block cachedPolygonStarts[i], its header the next, its vertices
		// the blocks after that up to the next item's start (the last one's end follows it), so that
		// its vertex count is known without reading the header.
		Array<int32_t> cachedPolygonStarts;
		Array<CollisionObjectCachedPolyData::Vertex> cachedPolygons;
		// Blocks a record once every record is made and all of them have the same size (a park of
		// triangles only): item i's record then starts at block i times this, found without reading
		// its start, which a cast meets cold. 0 otherwise.
		int32_t nCachedPolygonStride = 0;
		// The items a box around a caller's last query holds, a margin wider on every side: while
		// the same caller's queries stay well inside it (a body moving a little a step), the items
		// they meet are found among these, without a walk from the root. nCount is -1 when there are
		// none; a caller without a key never uses them. A slot per key, picked by the key's address
		// (callers that share one take it in turn), for scenes of many bodies.
		struct NearItems
		{
			static constexpr int32_t k_nCapacity = 64;
			void const* pKey = nullptr;
			AABB box;
			int32_t nCount = -1;
			// Queries of the key left to walk plainly: the wider box held more items than there is
			// room for (a body on dense ground), and trying again at every query cost two walks.
			int32_t nPlainWalks = 0;
			int32_t pnItems[k_nCapacity];
		};
		static constexpr int32_t k_nNearSlots = 64;
		mutable NearItems nearItems[k_nNearSlots];
	};

	CollisionObjectAABBMesh() : CollisionObjectComplex(eTypeAABBMesh) {}
	~CollisionObjectAABBMesh() override;

	// Starts an empty mesh with room for the given numbers of vertices, polygons and vertex indices
	// (all polygons together). False for a negative count.
	bool Initialise(int32_t nVertexCount, int32_t nPolygonCount, int32_t nIndexCount);
	// About the most bytes a mesh of these counts holds once built (its tree with the build's scratch,
	// and the polygon cache's copy), for a loader that maps its pages ahead in calls of their own.
	static size_t StorageBytes(int32_t nVertexCount, int32_t nPolygonCount, int32_t nIndexCount);
	void AddVertex(Vec3 const& v3Position);
	// Adds a convex polygon of vertices added before. Refused (false, nothing added) with fewer than 3
	// or more than 31 vertices, an index of no vertex, or once the tree is built. Repeated consecutive
	// vertices are dropped; a polygon left with no area is kept as degenerate: it takes a polygon
	// index but is never hit or cached.
	bool AddPolygon(int32_t nVertexCount, int32_t const* pVertexIndices, uint32_t nAttribute);
	// Puts every non-degenerate polygon in the tree. Called once, after the last polygon.
	void BuildTree();
	// The same in steps, for meshes whose tree takes longer than a frame: each call does about nWork
	// units of the tree's build (AABBTree::ContinueBuild's), the first also boxes the polygons, the
	// calls after the tree fill the polygon cache's copy. True once the mesh is whole; it hits nothing
	// until its tree is.
	bool BuildTreeInSteps(int32_t nWork);

	Data const* GetData() const { return pData; }
	int32_t GetNumPolygons() const { return pData != nullptr ? pData->nNumPolygons : 0; }

	// Reading a polygon's words.
	static Vec3 GetPolygonNormal(int32_t const* pPolygon);
	static int32_t GetPolygonIndex(int32_t const* pPolygon) { return pPolygon[ePolygonWordIndex]; }
	static uint32_t GetPolygonAttribute(int32_t const* pPolygon) { return (uint32_t)pPolygon[ePolygonWordAttribute]; }
	static int32_t GetPolygonNumVertices(int32_t const* pPolygon) { return pPolygon[ePolygonWordNumVertices]; }
	static int32_t const* GetPolygonVertexIndices(int32_t const* pPolygon) { return pPolygon + ePolygonWordFirstVertex; }

	bool Serialise(Serialiser& serialiser, Version const& version) override;
	bool Serialisable() const override { return true; }
	// The box of every polygon in the tree; the zero box when there is none.
	AABB const& GetAABB() const override;
	// Hits only polygons that the segment crosses from their front to their back. Compares and writes
	// result's fFraction (the caller starts it at 1): a hit at an equal fraction replaces the record.
	bool TestLineForCollision(Vec3 const& v3Start, Vec3 const& v3Direction, float fLength,
		Collision& result) const override;
	// The same test for a caller that also has the segment's far end as it was given, within
	// fEndSlack of v3Start + v3Direction x fLength along every axis: a cast that passes clear of the
	// mesh's items is then known without waiting for the direction's division.
	bool TestLineForCollision(Vec3 const& v3Start, Vec3 const& v3Direction, float fLength, Vec3 const& v3End,
		float fEndSlack, Collision& result) const;
	char const* GetFileHeaderString() const override { return "VLColObjAABBMesh"; }
	// pUser, where given, keys the items kept from one query for the next of the same caller (see
	// Data::NearItems); the polygons handed over are the same either way.
	void CachedLocalPolygons(CollisionObjectCachedPolyData& cache, AABB const& box, void* pUser) const override;

private:
	void ReleaseData();
	// The tree's items: every non-degenerate polygon with its box.
	void AddTreeItems(Data& data);
	bool LoadData(Serialiser& serialiser, Version const& version);
	bool SaveData(Serialiser& serialiser, Version const& version) const;

	Data* pData = nullptr;
	bool bTreeBuilt = false;
	// A build in steps: the polygon cache's copy still to finish, and the tree items copied so far.
	bool bCachePending = false;
	int32_t nItemsCached = 0;
};

} // namespace VL
