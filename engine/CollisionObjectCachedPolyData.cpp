#include "engine/CollisionObjectCachedPolyData.h"

namespace VL
{

CollisionObjectCachedPolyData::~CollisionObjectCachedPolyData()
{
	buffer.Destroy();
	boxes.Destroy();
	polygons.Destroy();
	nUsedBytes = 0;
	nNumPolygons = 0;
	nNumOddPolygons = 0;
	pSourceMesh = nullptr;
}

bool CollisionObjectCachedPolyData::Initialise(int32_t nCapacityBytes)
{
	nUsedBytes = 0;
	nNumPolygons = 0;
	nNumOddPolygons = 0;
	nDroppedPolygons = 0;
	if (nCapacityBytes < Polygon::GetByteSize(3))
	{
		buffer.Destroy();
		boxes.Destroy();
		polygons.Destroy();
		return false;
	}
	buffer.Reserve(nCapacityBytes);
	boxes.Reserve(nCapacityBytes / Polygon::GetByteSize(3));
	polygons.Reserve(nCapacityBytes / Polygon::GetByteSize(3));
	return true;
}

int32_t CollisionObjectCachedPolyData::ReserveFor(int32_t nNumVertices)
{
	int32_t const nNeed = nUsedBytes + Polygon::GetByteSize(nNumVertices);
	// The box table has room for as many triangles as the buffer holds: only polygons of fewer than
	// three vertices (which the pair tests skip) could run out of it first.
	if (nNeed > buffer.GetCapacity() || nNumPolygons >= boxes.GetCapacity())
	{
		++nDroppedPolygons;
		return -1;
	}
	return nNeed;
}

void CollisionObjectCachedPolyData::Commit(Polygon const* pPolygon, int32_t nEnd, int32_t nNumVertices, Box const& box)
{
	boxes.GetData()[nNumPolygons] = box;
	polygons.GetData()[nNumPolygons] = pPolygon;
	nUsedBytes = nEnd;
	++nNumPolygons;
	if (nNumVertices < 3 || nNumVertices > k_nMaxPolygonVertices)
		++nNumOddPolygons;
}

bool CollisionObjectCachedPolyData::AddPolygon(uint32_t nAttribute, int32_t nPolygonIndex, Vec3 const& v3Normal,
	int32_t nNumVertices, int32_t const* pVertexIndices, Vec3 const* pVertices, Vec3 const* pv3EdgeNormals)
{
	int32_t const nNeed = ReserveFor(nNumVertices);
	if (nNeed < 0)
		return false;
	Polygon* pPolygon = reinterpret_cast<Polygon*>(buffer.GetData() + nUsedBytes);
	pPolygon->nReserved = 0;
	pPolygon->nAttribute = nAttribute;
	pPolygon->nNumVertices = nNumVertices;
	pPolygon->nPolygonIndex = nPolygonIndex;
	pPolygon->v3Normal = v3Normal;
	Vertex* pOut = pPolygon->GetVertices();
	// The box is kept in locals while the vertices are copied: stores into the buffer could
	// otherwise alias it and force it through memory at every vertex.
	Vec3 v3Low = pVertices[pVertexIndices[0]];
	Vec3 v3High = v3Low;
	if (pv3EdgeNormals != nullptr)
	{
		for (int32_t i = 0; i < nNumVertices; ++i)
		{
			Vec3 const v3This = pVertices[pVertexIndices[i]];
			pOut[i].v3Position = v3This;
			pOut[i].v3EdgeNormal = pv3EdgeNormals[i];
			v3Low = Min(v3Low, v3This);
			v3High = Max(v3High, v3This);
		}
	}
	else
	{
		for (int32_t i = 0; i < nNumVertices; ++i)
		{
			Vec3 const v3This = pVertices[pVertexIndices[i]];
			Vec3 const& v3Next = pVertices[pVertexIndices[i + 1 < nNumVertices ? i + 1 : 0]];
			pOut[i].v3Position = v3This;
			pOut[i].v3EdgeNormal = EdgeNormal(v3Normal, v3This, v3Next);
			v3Low = Min(v3Low, v3This);
			v3High = Max(v3High, v3This);
		}
	}
	Commit(pPolygon, nNeed, nNumVertices, Box{v3Low, v3High});
	return true;
}

bool CollisionObjectCachedPolyData::AddPreparedPolygon(Polygon const* pPrepared, int32_t nNumVertices, Box const& box)
{
	int32_t const nNeed = ReserveFor(nNumVertices);
	if (nNeed < 0)
		return false;
	Commit(pPrepared, nNeed, nNumVertices, box);
	return true;
}

} // namespace VL
