#pragma once

#include "engine/Array.h"
#include "engine/CollisionObject.h"

#include <cstdint>

namespace VL
{

class ConvexHull;

// A convex polyhedron (the board's deck hull). Its geometry lives in a separately allocated data
// block: vertices, faces with their planes and in-plane edge normals, edges, and per-vertex
// adjacency for walking towards a support point.
class CollisionObjectConvex : public CollisionObjectSimple
{
public:
	// The pair tests transform every vertex into fixed lists of this size and keep one bit per
	// polygon corner in 32-bit words, so larger shapes are refused when built or loaded.
	static constexpr int32_t k_nMaxVertices = 128;
	static constexpr int32_t k_nMaxFaceCorners = 31;

	// Bits of Data::nFlags.
	static constexpr uint32_t k_nDataFlagBoxCentre = 1;   // the centre is the centre of the vertices' box
	static constexpr uint32_t k_nDataFlagBoxLayout = 2;   // eight corners and six faces in the box order (with the box centre: the box path of the tests)
	static constexpr uint32_t k_nDataFlagRestOnCentreLine = 4;   // resting contacts where the centre-to-vertex segment crosses the polygon

	// Faces of a box-layout block, by the outward normal in the shape's own axes.
	enum eBoxFace : int32_t
	{
		eBoxFacePlusY = 0,
		eBoxFaceMinusY = 1,
		eBoxFacePlusZ = 2,
		eBoxFaceMinusX = 3,
		eBoxFaceMinusZ = 4,
		eBoxFacePlusX = 5,
	};

	// One corner of a face record (24 bytes, as stored).
	struct Corner
	{
		// In the face's plane, perpendicular to the edge to the next corner, pointing into the face.
		Vec3 v3EdgeNormal;
		int32_t nVertex;
		int32_t nNeighbour;   // face across the edge to the next corner; -1 when none
	};

	// One face record (32 + 24 n bytes, as stored): corners run counter-clockwise seen from outside.
	struct Polygon
	{
		Vec3 v3Normal;   // outward, unit length
		int32_t nNumCorners;
		float fD;   // v3Normal . (any corner)
		uint32_t pnReserved[2];

		Corner* GetCorners() { return reinterpret_cast<Corner*>(this + 1); }
		Corner const* GetCorners() const { return reinterpret_cast<Corner const*>(this + 1); }
		static int32_t GetByteSize(int32_t nNumCorners) { return 32 + 24 * nNumCorners; }
	};

	struct Edge
	{
		int32_t nVertexA;
		int32_t nVertexB;
		int32_t nFace;
		int32_t nOtherFace;
	};

	struct Data
	{
		Data() = default;
		~Data();
		Data(Data const&) = delete;
		Data& operator=(Data const&) = delete;

		int32_t GetNumPolygons() const { return polygonOffsets.GetCount(); }
		Polygon const* GetPolygon(int32_t n) const
		{
			return reinterpret_cast<Polygon const*>(polygons.GetData() + polygonOffsets[n]);
		}
		// The vertices joined to vertex n by an edge: the count, then the indices.
		int32_t GetNumAdjacent(int32_t n) const { return *GetAdjacencyBlock(n); }
		int32_t GetAdjacent(int32_t n, int32_t k) const { return GetAdjacencyBlock(n)[1 + k]; }

		uint32_t nFlags = 0;
		Vec3 v3Centre;
		AABB box;   // of the vertices, filled by CalculateCenter under k_nDataFlagBoxCentre
		Array<Vec3> vertices;
		Array<int32_t> polygonOffsets;   // byte offset of each face record in polygons
		Array<uint8_t> polygons;
		Array<Edge> edges;
		Array<int32_t> adjacencyOffsets;   // byte offset of each vertex's block in adjacency
		Array<uint8_t> adjacency;

	private:
		int32_t const* GetAdjacencyBlock(int32_t n) const
		{
			return reinterpret_cast<int32_t const*>(adjacency.GetData() + adjacencyOffsets[n]);
		}
	};

	CollisionObjectConvex() : CollisionObjectSimple(eTypeConvex) {}
	~CollisionObjectConvex() override;

	// Fills a new data block from a built hull and sets the local box. False, with the shape left as
	// it was, when the hull has more than k_nMaxVertices vertices, a face of more than
	// k_nMaxFaceCorners corners, or no faces.
	bool InitialiseFromHull(ConvexHull const& hull);
	// Fills a new data block with the eight corners and six faces of a box, in the box layout, with
	// flags k_nDataFlagBoxCentre | k_nDataFlagBoxLayout.
	void InitialiseBox(AABB const& box);

	bool Serialise(Serialiser& serialiser, Version const& version) override;
	bool Serialisable() const override { return true; }
	// Hits the first face the segment enters from outside. Compares and writes result's fFraction
	// (the caller starts it at 1); a segment that starts inside reports nothing.
	bool TestLineForCollision(Vec3 const& v3Start, Vec3 const& v3Direction, float fLength,
		Collision& result) const override;
	char const* GetFileHeaderString() const override { return "VLColObjConvex"; }
	// The box of the vertices; the zero box without any.
	AABB CalculateBoundingBox() const override;
	void CalculateMass(float fDensity, float& fMass, Vec3& v3CentreOfMass, Mat33& m33Inertia) const override;

	// The reference point: the vertices' mean, or under k_nDataFlagBoxCentre the centre of their box
	// (which is then stored in the block too).
	void CalculateCenter();
	// Rebuilds the per-vertex adjacency from the edges.
	void InitialiseCommon();

	Data const* GetData() const { return pData; }
	Data* GetData() { return pData; }
	// Sets data flag bits (the board sets k_nDataFlagRestOnCentreLine on its deck); needs a block.
	void SetDataFlags(uint32_t nFlags)
	{
		if (pData != nullptr)
			pData->nFlags |= nFlags;
	}

private:
	// Builds a block from vertices and faces given as (corner count, corner vertex indices...)
	// blocks; neighbours are found by matching reversed edges.
	void BuildFromFaces(Vec3 const* pVertices, int32_t nNumVertices, int32_t const* pFaceWords, int32_t nNumFaces,
		uint32_t nFlags);
	void DestroyData();
	// False when the block breaks the limits or refers outside itself.
	bool IsDataValid() const;

	Data* pData = nullptr;
};

static_assert(sizeof(CollisionObjectConvex::Corner) == 24, "face corners are stored as 24 bytes");
static_assert(sizeof(CollisionObjectConvex::Polygon) == 32, "face records start with 32 bytes");
static_assert(sizeof(CollisionObjectConvex::Edge) == 16, "edges are stored as 16 bytes");

} // namespace VL
