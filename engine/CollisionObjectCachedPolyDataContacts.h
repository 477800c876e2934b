#pragma once

#include "engine/CollisionObjectCachedPolyData.h"
#include "engine/common/Vec3.h"

#include <cstdint>

namespace VL
{

struct CollisionCallData;

// Vertex and edge candidates of the sphere, capsule and cylinder tests against the polygon cache.
// Edges and vertices are shared by neighbouring polygons, so a test reports face contacts at once
// but only collects vertex and edge candidates here, together with what some polygon has declared
// covered; at the end of the test only the candidates that survive are handed on. An edge candidate
// survives only when a second polygon made the same one: the edge is then a real convex ridge, not
// the seam of a flat or concave surface. The lists are file-level scratch of 32 entries each, so one
// test at a time: a test empties them first, and the processing empties them again.

// Kinds of a vertex candidate.
enum ePointCollisionKind : int32_t
{
	ePointCollisionPlain = 0,
	ePointCollisionEdge = 1,   // turned into a contact with one of the vertex's edges
	ePointCollisionFace = 2,   // behaves as a face contact
};

// Empties every list; a test calls it before it walks the cache.
void CollisionObjectCachedPolyData_ResetCollisionLists();

// Appends a vertex candidate (kind plain, the polygon's attribute). With bClassify it is classified
// against the polygon's two edges that meet at vertex nVertexIndex: inside both it becomes a face
// contact along the polygon normal, and along an edge it becomes an edge contact.
void CollisionObjectCachedPolyData_AddPointCollision(float fFraction, float fDepth,
	CollisionObjectCachedPolyData::Polygon const* pPolygon, int32_t nVertexIndex, bool bClassify,
	Vec3 const& v3Vertex, Vec3 const& v3ContactPoint, Vec3 const& v3Normal);
// Appends an edge candidate a-b (stored in canonical order) that the disallowed-edge list nList may
// cancel.
void CollisionObjectCachedPolyData_AddEdgeCollision(float fFraction, float fDepth, uint32_t nAttribute,
	Vec3 const& a, Vec3 const& b, Vec3 const& v3ContactPoint, Vec3 const& v3Normal, int32_t nList);
// Declares the edge a-b covered for the candidates of list nList (0 to 2).
void CollisionObjectCachedPolyData_DisallowEdgeCollision(Vec3 const& a, Vec3 const& b, int32_t nList);
// Declares a vertex covered by a face: its plain and edge-turned candidates are dropped.
void CollisionObjectCachedPolyData_DisallowPointCollision(Vec3 const& v3Vertex);

// Hands the surviving candidates on through CollisionShared_NewCollisionWithComplex, then empties
// the lists.
void CollisionObjectCachedPolyData_ProcessPointAndEdgeCollisions(CollisionCallData* pCallData);

// Entries in all the lists together; 0 between tests.
int32_t CollisionObjectCachedPolyData_GetNumListEntries();

} // namespace VL
