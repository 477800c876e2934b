#include "engine/CollisionObjectCachedPolyData.h"

namespace VL
{

CollisionObjectCachedPolyData::~CollisionObjectCachedPolyData()
{
	buffer.Destroy();
	boxes.Destroy();
	nUsedBytes = 0;
	nNumPolygons = 0;
	pSourceMesh = nullptr;
}

bool CollisionObjectCachedPolyData::Initialise(int32_t nCapacityBytes)
{
	nUsedBytes = 0;
	nNumPolygons = 0;
	nDroppedPolygons = 0;
	if (nCapacityBytes < Polygon::GetByteSize(3))
	{
		buffer.Destroy();
		boxes.Destroy();
		return false;
	}
	buffer.Reserve(nCapacityBytes);
	boxes.Reserve(nCapacityBytes / Polygon::GetByteSize(3));
	return true;
}

bool CollisionObjectCachedPolyData::AddPolygon(uint32_t nAttribute, int32_t nPolygonIndex, Vec3 const& v3Normal,
	int32_t nNumVertices, int32_t const* pVertexIndices, Vec3 const* pVertices, Vec3 const* pv3EdgeNormals)
{
	int32_t nNeed = nUsedBytes + Polygon::GetByteSize(nNumVertices);
	if (nNeed > buffer.GetCapacity())
	{
		++nDroppedPolygons;
		return false;
	}
	Polygon* pPolygon = reinterpret_cast<Polygon*>(buffer.GetData() + nUsedBytes);
	pPolygon->nCacheIndex = (uint32_t)nNumPolygons;
	pPolygon->nAttribute = nAttribute;
	pPolygon->nNumVertices = nNumVertices;
	pPolygon->nPolygonIndex = nPolygonIndex;
	pPolygon->v3Normal = v3Normal;
	Vertex* pOut = pPolygon->GetVertices();
	Box& box = boxes.GetData()[nNumPolygons];
	box.v3Min = pVertices[pVertexIndices[0]];
	box.v3Max = box.v3Min;
	for (int32_t i = 0; i < nNumVertices; ++i)
	{
		Vec3 const& v3This = pVertices[pVertexIndices[i]];
		Vec3 const& v3Next = pVertices[pVertexIndices[i + 1 < nNumVertices ? i + 1 : 0]];
		pOut[i].v3Position = v3This;
		pOut[i].v3EdgeNormal = pv3EdgeNormals != nullptr ? pv3EdgeNormals[i] : EdgeNormal(v3Normal, v3This, v3Next);
		box.v3Min = Min(box.v3Min, v3This);
		box.v3Max = Max(box.v3Max, v3This);
	}
	nUsedBytes = nNeed;
	++nNumPolygons;
	return true;
}

} // namespace VL
