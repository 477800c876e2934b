/*
 * Gathers vertex and edge candidates of one shape test in fixed file-level lists and settles them
 * in a single final pass, so a cover declared late still cancels a candidate added early. Adding a
 * vertex candidate may also file a cover entry that suppresses what neighbouring polygons add at
 * the same vertex. Candidates carry coordinates, not mesh indices, so polygons are matched by
 * squared distance between positions. Full lists drop new entries and count them in
 * g_narrowPhaseDrops.
 */
#include "engine/CollisionObjectCachedPolyDataContacts.h"

#include "engine/Collision.h"
#include "engine/CollisionShared.h"

namespace VL
{

namespace
{

constexpr int32_t k_nListSize = 32;
// Vertex positions and edge vectors are the same when this close (squared): one float step below 1e-8.
constexpr float k_fSameVertexSqrd = 9.999999e-9f;
// Edge candidates are duplicates when normal, point and ends are this close (squared).
constexpr float k_fSameEdgeSqrd = 1.0000001e-6f;
// An edge-turned normal shorter than this falls back to the polygon normal.
constexpr float k_fShortNormal = 9.999999e-9f;

// v3Vertex is the mesh vertex that covers are matched against, while v3Point is what gets
// reported. v3Edge stays zero unless nKind becomes ePointCollisionEdge.
struct PointCollision
{
	float fDepth;
	float fFraction;
	uint32_t nAttribute;
	int32_t nKind;
	Vec3 v3Vertex;
	Vec3 v3Point;
	Vec3 v3Normal;
	Vec3 v3Edge;
};

// The ends are kept in canonical order so that twins compare end by end. nList must be 0 to 2, as
// the processing uses it as an index.
struct EdgeCollision
{
	float fDepth;
	float fFraction;
	uint32_t nAttribute;
	int32_t nList;
	Vec3 v3End0;
	Vec3 v3End1;
	Vec3 v3Point;
	Vec3 v3Normal;
};

// v3Edge is the vector from v3Vertex to the edge's other end, not a position.
struct PointEdge
{
	Vec3 v3Vertex;
	Vec3 v3Edge;
};

struct EdgeEnds
{
	Vec3 v3End0;
	Vec3 v3End1;
};

PointCollision s_pPointCollisionList[k_nListSize];
int32_t s_nNumPointCollisions = 0;
EdgeCollision s_pEdgeCollisionList[k_nListSize];
int32_t s_nNumEdgeCollisions = 0;
// Slot 0: vertices covered by a face; slot 1: vertices turned into edge contacts. Independent counts.
Vec3 s_p3DisallowedPointCollisionList[k_nListSize][2];
int32_t s_nNumDisallowedPointCollisions[2] = {0, 0};
PointEdge s_p3DisallowedPointEdgeCollisionList[k_nListSize];
int32_t s_nNumDisallowedPointEdgeCollisions = 0;
EdgeEnds s_pDisallowedEdgeCollisionList[3][k_nListSize];
int32_t s_nNumDisallowedEdgeCollisions[3] = {0, 0, 0};

// The tolerance is a squared distance: 1e-8 accepts points closer than about 0.0001, and 1e-6
// about 0.001.
bool IsSame(Vec3 const& a, Vec3 const& b, float fToleranceSqrd)
{
	return (a - b).LengthSqrd() < fToleranceSqrd;
}

// Both polygons of a shared edge walk it in opposite directions; they store it the same way.
void CanonicalOrder(Vec3 const& a, Vec3 const& b, Vec3& v3End0, Vec3& v3End1)
{
	// The sign of the largest component picks the order; ties take the later axis. From a = (0, 0,
	// 0) to b = (-3, 1, 0), x decides and is negative, so b comes first. The neighbour walking b
	// to a gets +3 and also puts b first.
	Vec3 d = b - a;
	float fX = d.x < 0.0f ? -d.x : d.x;
	float fY = d.y < 0.0f ? -d.y : d.y;
	float fZ = d.z < 0.0f ? -d.z : d.z;
	float fComponent;
	if (fX > fY && fX > fZ)
		fComponent = d.x;
	else if (fX <= fY && fY > fZ)
		fComponent = d.y;
	else
		fComponent = d.z;
	if (fComponent > 0.0f)
	{
		v3End0 = a;
		v3End1 = b;
	}
	else
	{
		v3End0 = b;
		v3End1 = a;
	}
}

void AddDisallowedPoint(int32_t nSlot, Vec3 const& v3Vertex)
{
	int32_t& nCount = s_nNumDisallowedPointCollisions[nSlot];
	if (nCount >= k_nListSize)
	{
		// A cover lost here can let through a candidate that it would have cancelled.
		++g_narrowPhaseDrops.nDisallowedPoints;
		return;
	}
	s_p3DisallowedPointCollisionList[nCount++][nSlot] = v3Vertex;
}

bool IsDisallowedPoint(int32_t nSlot, Vec3 const& v3Vertex)
{
	for (int32_t n = 0; n < s_nNumDisallowedPointCollisions[nSlot]; ++n)
	{
		if (IsSame(s_p3DisallowedPointCollisionList[n][nSlot], v3Vertex, k_fSameVertexSqrd))
			return true;
	}
	return false;
}

// A vertex candidate whose normal leans along one of the vertex's edges (towards v3Other, inward
// edge normal v3EdgeNormal): when the normal stays inside that edge the polygon covers the pair, so
// the same turn from a neighbour is dropped; otherwise the candidate becomes a contact with the edge.
void ClassifyAgainstEdge(PointCollision& record, Vec3 const& v3Other, Vec3 const& v3EdgeNormal,
	Vec3 const& v3PolygonNormal, Vec3 const& v3ContactNormal)
{
	Vec3 e = v3Other - record.v3Vertex;
	if (!(v3ContactNormal.Dot(e) > 0.0f))
		return;
	if (v3ContactNormal.Dot(v3EdgeNormal) >= 0.0f)
	{
		if (s_nNumDisallowedPointEdgeCollisions >= k_nListSize)
		{
			++g_narrowPhaseDrops.nDisallowedPointEdges;
			return;
		}
		s_p3DisallowedPointEdgeCollisionList[s_nNumDisallowedPointEdgeCollisions++] = PointEdge{record.v3Vertex, e};
		return;
	}
	// This is the contact normal's part perpendicular to the edge, scaled by the edge's squared
	// length. For e = (2, 0, 0) and normal (0.6, 0.8, 0) it is (0, 3.2, 0), which normalises to
	// (0, 1, 0).
	Vec3 v3Normal = e.Cross(v3ContactNormal.Cross(e));
	float fLength = v3Normal.Length();
	record.nKind = ePointCollisionEdge;
	record.v3Edge = e;
	record.v3Normal = fLength > k_fShortNormal ? v3Normal / fLength : v3PolygonNormal;
	// Slot 1 cancels plain candidates at this vertex; edge-turned ones are checked against the
	// point-edge list instead.
	AddDisallowedPoint(1, record.v3Vertex);
}

} // namespace

void CollisionObjectCachedPolyData_ResetCollisionLists()
{
	// Resetting the counts is enough: old entries stay in the arrays until they are overwritten.
	s_nNumPointCollisions = 0;
	s_nNumEdgeCollisions = 0;
	s_nNumDisallowedPointCollisions[0] = 0;
	s_nNumDisallowedPointCollisions[1] = 0;
	s_nNumDisallowedPointEdgeCollisions = 0;
	for (int32_t& nCount : s_nNumDisallowedEdgeCollisions)
		nCount = 0;
}

int32_t CollisionObjectCachedPolyData_GetNumListEntries()
{
	return s_nNumPointCollisions + s_nNumEdgeCollisions + s_nNumDisallowedPointCollisions[0] +
		s_nNumDisallowedPointCollisions[1] + s_nNumDisallowedPointEdgeCollisions + s_nNumDisallowedEdgeCollisions[0] +
		s_nNumDisallowedEdgeCollisions[1] + s_nNumDisallowedEdgeCollisions[2];
}

void CollisionObjectCachedPolyData_AddPointCollision(float fFraction, float fDepth,
	CollisionObjectCachedPolyData::Polygon const* pPolygon, int32_t nVertexIndex, bool bClassify,
	Vec3 const& v3Vertex, Vec3 const& v3ContactPoint, Vec3 const& v3Normal)
{
	if (s_nNumPointCollisions >= k_nListSize)
	{
		++g_narrowPhaseDrops.nPointCollisions;
		return;
	}
	PointCollision& record = s_pPointCollisionList[s_nNumPointCollisions++];
	// Slots are reused from test to test, so each field is written, even v3Edge, which a plain
	// candidate does not use.
	record.fDepth = fDepth;
	record.fFraction = fFraction;
	record.nAttribute = pPolygon->nAttribute;
	record.nKind = ePointCollisionPlain;
	record.v3Vertex = v3Vertex;
	record.v3Point = v3ContactPoint;
	record.v3Normal = v3Normal;
	record.v3Edge = k_v3Zero;
	if (!bClassify)
		return;

	int32_t nNumVertices = pPolygon->nNumVertices;
	CollisionObjectCachedPolyData::Vertex const* pVertices = pPolygon->GetVertices();
	// Edge i runs from vertex i to the next, so the two edges meeting at a vertex are its own and
	// the previous one's. For vertex 0 of a triangle, nPrev is 2 and nNext is 1.
	int32_t nPrev = nVertexIndex == 0 ? nNumVertices - 1 : nVertexIndex - 1;
	int32_t nNext = nVertexIndex == nNumVertices - 1 ? 0 : nVertexIndex + 1;
	Vec3 const& v3EdgeNormal = pVertices[nVertexIndex].v3EdgeNormal;
	Vec3 const& v3PrevEdgeNormal = pVertices[nPrev].v3EdgeNormal;
	if (v3Normal.Dot(v3EdgeNormal) >= 0.0f && v3Normal.Dot(v3PrevEdgeNormal) >= 0.0f)
	{
		// Face candidates skip the cover checks later, so this entry silences other kinds at the
		// vertex without cancelling the record itself.
		record.nKind = ePointCollisionFace;
		record.v3Normal = pPolygon->v3Normal;
		AddDisallowedPoint(0, v3Vertex);
		return;
	}
	// Both calls test the original contact normal, not one already turned. If both turn the
	// record, the second decides its edge and normal.
	ClassifyAgainstEdge(record, pVertices[nNext].v3Position, v3EdgeNormal, pPolygon->v3Normal, v3Normal);
	ClassifyAgainstEdge(record, pVertices[nPrev].v3Position, v3PrevEdgeNormal, pPolygon->v3Normal, v3Normal);
}

void CollisionObjectCachedPolyData_AddEdgeCollision(float fFraction, float fDepth, uint32_t nAttribute,
	Vec3 const& a, Vec3 const& b, Vec3 const& v3ContactPoint, Vec3 const& v3Normal, int32_t nList)
{
	if (s_nNumEdgeCollisions >= k_nListSize)
	{
		++g_narrowPhaseDrops.nEdgeCollisions;
		return;
	}
	EdgeCollision& record = s_pEdgeCollisionList[s_nNumEdgeCollisions++];
	record.fDepth = fDepth;
	record.fFraction = fFraction;
	record.nAttribute = nAttribute;
	record.nList = nList;
	CanonicalOrder(a, b, record.v3End0, record.v3End1);
	record.v3Point = v3ContactPoint;
	record.v3Normal = v3Normal;
}

void CollisionObjectCachedPolyData_DisallowEdgeCollision(Vec3 const& a, Vec3 const& b, int32_t nList)
{
	if (nList < 0 || nList > 2)
		return;
	int32_t& nCount = s_nNumDisallowedEdgeCollisions[nList];
	if (nCount >= k_nListSize)
	{
		++g_narrowPhaseDrops.nDisallowedEdges;
		return;
	}
	EdgeEnds& edge = s_pDisallowedEdgeCollisionList[nList][nCount++];
	CanonicalOrder(a, b, edge.v3End0, edge.v3End1);
}

void CollisionObjectCachedPolyData_DisallowPointCollision(Vec3 const& v3Vertex)
{
	AddDisallowedPoint(0, v3Vertex);
}

void CollisionObjectCachedPolyData_ProcessPointAndEdgeCollisions(CollisionCallData* pCallData)
{
	for (int32_t n = 0; n < s_nNumPointCollisions; ++n)
	{
		PointCollision const& record = s_pPointCollisionList[n];
		if (record.nKind != ePointCollisionFace)
		{
			// A face cover outranks the other two kinds, so it is checked before the tests
			// specific to each kind.
			if (IsDisallowedPoint(0, record.v3Vertex))
				continue;
			if (record.nKind == ePointCollisionEdge)
			{
				bool bCovered = false;
				for (int32_t m = 0; m < s_nNumDisallowedPointEdgeCollisions && !bCovered; ++m)
				{
					PointEdge const& entry = s_p3DisallowedPointEdgeCollisionList[m];
					bCovered = IsSame(entry.v3Vertex, record.v3Vertex, k_fSameVertexSqrd) &&
						IsSame(entry.v3Edge, record.v3Edge, k_fSameVertexSqrd);
				}
				if (bCovered)
					continue;
			}
			else if (IsDisallowedPoint(1, record.v3Vertex))
			{
				continue;
			}
		}
		CollisionShared_NewContactWithComplex(pCallData, record.v3Point, record.v3Normal, record.fDepth,
			record.fFraction, record.nAttribute);
	}

	for (int32_t k = 0; k < s_nNumEdgeCollisions; ++k)
	{
		EdgeCollision const& record = s_pEdgeCollisionList[k];
		bool bCancelled = false;
		for (int32_t m = 0; m < s_nNumDisallowedEdgeCollisions[record.nList] && !bCancelled; ++m)
		{
			EdgeEnds const& edge = s_pDisallowedEdgeCollisionList[record.nList][m];
			bCancelled = IsSame(edge.v3End0, record.v3End0, k_fSameVertexSqrd) &&
				IsSame(edge.v3End1, record.v3End1, k_fSameVertexSqrd);
		}
		if (bCancelled)
			continue;
		// The scan covers the whole list rather than just later entries, so each of two twins
		// finds the other and both are handed on. An edge that one polygon alone reported yields
		// nothing.
		bool bRidge = false;
		for (int32_t m = 0; m < s_nNumEdgeCollisions && !bRidge; ++m)
		{
			EdgeCollision const& other = s_pEdgeCollisionList[m];
			bRidge = m != k && other.nList == record.nList && IsSame(other.v3Normal, record.v3Normal, k_fSameEdgeSqrd) &&
				IsSame(other.v3Point, record.v3Point, k_fSameEdgeSqrd) &&
				IsSame(other.v3End0, record.v3End0, k_fSameEdgeSqrd) && IsSame(other.v3End1, record.v3End1, k_fSameEdgeSqrd);
		}
		if (bRidge)
			CollisionShared_NewContactWithComplex(pCallData, record.v3Point, record.v3Normal, record.fDepth,
				record.fFraction, record.nAttribute);
	}
	CollisionObjectCachedPolyData_ResetCollisionLists();
}

} // namespace VL
