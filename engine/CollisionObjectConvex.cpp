/*
 * Builds, checks, streams and queries a convex solid kept as flat arrays: vertices, variable-sized
 * face records in a byte array, unique edges, and neighbour lists per vertex. BuildFromFaces is
 * the common route for hulls and boxes and derives everything else from vertices and face corner
 * lists. Loading takes the derived arrays from the stream instead, so IsDataValid must pass before
 * anything follows their indices. Mass and line tests then read the face records.
 */
#include "engine/CollisionObjectConvex.h"

#include "engine/AABBTree.h"
#include "engine/Allocation.h"
#include "engine/Collision.h"
#include "engine/ConvexHull.h"
#include "engine/ShapeStream.h"

#include <cmath>

namespace VL
{

CollisionObjectConvex::Data::~Data()
{
	adjacency.Destroy();
	adjacencyOffsets.Destroy();
	edges.Destroy();
	polygons.Destroy();
	polygonOffsets.Destroy();
	vertices.Destroy();
}

CollisionObjectConvex::~CollisionObjectConvex()
{
	DestroyData();
}

void CollisionObjectConvex::DestroyData()
{
	Delete(pData);
	pData = nullptr;
}

// pFaceWords holds, for each face, its corner count and then that many vertex indices,
// counter-clockwise seen from outside. A box face takes 5 words, so its second face starts at word
// 5. Existing data is discarded first.
void CollisionObjectConvex::BuildFromFaces(Vec3 const* pVertices, int32_t nNumVertices, int32_t const* pFaceWords,
	int32_t nNumFaces, uint32_t nFlags)
{
	DestroyData();
	pData = New<Data>();
	Data& data = *pData;
	data.nFlags = nFlags;
	data.vertices.Reserve(nNumVertices);
	for (int32_t i = 0; i < nNumVertices; ++i)
		data.vertices.Append(pVertices[i]);

	// Where each face's corner list starts in pFaceWords.
	Array<int32_t> faceStarts;
	faceStarts.Reserve(nNumFaces);
	int32_t nBytes = 0;
	int32_t nWord = 0;
	data.polygonOffsets.Reserve(nNumFaces);
	for (int32_t f = 0; f < nNumFaces; ++f)
	{
		faceStarts.Append(nWord);
		data.polygonOffsets.Append(nBytes);
		nBytes += Polygon::GetByteSize(pFaceWords[nWord]);
		nWord += 1 + pFaceWords[nWord];
	}
	data.polygons.Reserve(nBytes);
	// The array's count must cover the records before they are filled in through pointers below,
	// and it is also the size that gets streamed.
	for (int32_t n = 0; n < nBytes; ++n)
		data.polygons.Append(0);

	// Corner k wraps round, so passing k + 1 for the last corner yields the first.
	auto cornerVertex = [&](int32_t f, int32_t k) {
		int32_t nStart = faceStarts[f];
		int32_t nCorners = pFaceWords[nStart];
		return pFaceWords[nStart + 1 + (k % nCorners)];
	};
	// With consistent winding, the face across an edge walks it backwards, so the search looks for
	// b followed by a. An open edge gives -1.
	auto findNeighbour = [&](int32_t f, int32_t a, int32_t b) {
		for (int32_t g = 0; g < nNumFaces; ++g)
		{
			if (g == f)
				continue;
			int32_t nCorners = pFaceWords[faceStarts[g]];
			for (int32_t k = 0; k < nCorners; ++k)
			{
				if (cornerVertex(g, k) == b && cornerVertex(g, k + 1) == a)
					return g;
			}
		}
		return -1;
	};

	// A closed convex solid has vertices + faces - 2 edges, so this leaves two spare: a box
	// reserves 14 and uses 12.
	data.edges.Reserve(nNumVertices + nNumFaces);
	for (int32_t f = 0; f < nNumFaces; ++f)
	{
		int32_t nCorners = pFaceWords[faceStarts[f]];
		Polygon* pPolygon = reinterpret_cast<Polygon*>(data.polygons.GetData() + data.polygonOffsets[f]);
		Vec3 v3Normal;
		Vec3 v3Mean;
		for (int32_t k = 0; k < nCorners; ++k)
		{
			Vec3 const& a = pVertices[cornerVertex(f, k)];
			// Summing the cross products of successive corners gives twice the face's area along
			// its normal. It uses all corners, so three in a line at the start do no harm.
			v3Normal += a.Cross(pVertices[cornerVertex(f, k + 1)]);
			v3Mean += a;
		}
		v3Normal.Normalise();
		v3Mean /= (float)nCorners;
		pPolygon->v3Normal = v3Normal;
		pPolygon->nNumCorners = nCorners;
		// The plane offset comes from the mean corner, which spreads rounding error over a face
		// that is not perfectly flat.
		pPolygon->fD = v3Normal.Dot(v3Mean);
		Corner* pCorners = pPolygon->GetCorners();
		for (int32_t k = 0; k < nCorners; ++k)
		{
			int32_t a = cornerVertex(f, k);
			int32_t b = cornerVertex(f, k + 1);
			// Points into the face: with normal +z and an edge along +x, the result is +y, the
			// inner side for counter-clockwise corners.
			pCorners[k].v3EdgeNormal = v3Normal.Cross(pVertices[b] - pVertices[a]).GetNormalised();
			pCorners[k].nVertex = a;
			pCorners[k].nNeighbour = findNeighbour(f, a, b);
			// Two faces share an edge, so it is stored when the first of them meets it; the other
			// becomes nOtherFace.
			bool bKnown = false;
			for (Edge const& edge : data.edges)
				bKnown = bKnown || (edge.nVertexA == a && edge.nVertexB == b) || (edge.nVertexA == b && edge.nVertexB == a);
			if (!bKnown)
				data.edges.Append(Edge{a, b, f, pCorners[k].nNeighbour});
		}
	}
	// These steps need the finished vertices and edges. InitialiseCommon appends to the adjacency
	// arrays, so it expects them empty, as they are in fresh Data.
	CalculateCenter();
	InitialiseCommon();
	UpdateBoundingBox();
}

// The checks finish before BuildFromFaces destroys anything, so a refused hull leaves the current
// shape as it was.
bool CollisionObjectConvex::InitialiseFromHull(ConvexHull const& hull)
{
	int32_t nNumFaces = hull.GetNumFaces();
	if (nNumFaces == 0 || hull.vertices.GetCount() > k_nMaxVertices)
		return false;
	Array<int32_t> faceWords;
	faceWords.Reserve(hull.faceData.GetCount());
	for (int32_t f = 0; f < nNumFaces; ++f)
	{
		int32_t nCorners = hull.GetFaceNumCorners(f);
		if (nCorners < 3 || nCorners > k_nMaxFaceCorners)
			return false;
		faceWords.Append(nCorners);
		for (int32_t k = 0; k < nCorners; ++k)
		{
			int32_t nVertex = hull.GetFaceVertex(f, k);
			if (nVertex < 0 || nVertex >= hull.vertices.GetCount())
				return false;
			faceWords.Append(nVertex);
		}
	}
	BuildFromFaces(hull.vertices.GetData(), hull.vertices.GetCount(), faceWords.GetData(), nNumFaces, 0);
	return true;
}

void CollisionObjectConvex::InitialiseBox(AABB const& box)
{
	// Corner i sits on the high side of x, y and z for bits 1, 2 and 4 of i.
	Vec3 pv3Corners[8];
	// Corner 5 has bits 1 and 4 set, so it is at high x, low y and high z. The +y face lists 2, 6,
	// 7 and 3, the corners with bit 2 set.
	for (int32_t i = 0; i < 8; ++i)
	{
		Vec3 v3Sign(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f);
		pv3Corners[i] = box.v3Centre + MulComponents(v3Sign, box.v3HalfExtent);
	}
	// In eBoxFace order, each counter-clockwise seen from outside.
	int32_t const pnFaceWords[] = {
		4, 2, 6, 7, 3,   // +y
		4, 0, 1, 5, 4,   // -y
		4, 4, 5, 7, 6,   // +z
		4, 0, 4, 6, 2,   // -x
		4, 0, 2, 3, 1,   // -z
		4, 1, 3, 7, 5,   // +x
	};
	BuildFromFaces(pv3Corners, 8, pnFaceWords, 6, k_nDataFlagBoxCentre | k_nDataFlagBoxLayout);
}

void CollisionObjectConvex::CalculateCenter()
{
	if (pData == nullptr)
		return;
	Data& data = *pData;
	data.v3Centre = k_v3Zero;
	int32_t nNumVertices = data.vertices.GetCount();
	if (nNumVertices == 0)
		return;
	// Without the box flag the centre is the mean of the vertices, and data.box is not touched.
	// With it, the centre is that of the bounding box, which is kept as well.
	if ((data.nFlags & k_nDataFlagBoxCentre) == 0)
	{
		Vec3 v3Sum;
		for (Vec3 const& v3 : data.vertices)
			v3Sum += v3;
		data.v3Centre = v3Sum / (float)nNumVertices;
		return;
	}
	data.box = AABB(data.vertices[0], k_v3Zero);
	for (int32_t i = 1; i < nNumVertices; ++i)
		data.box = AABBTree::Union(data.box, AABB(data.vertices[i], k_v3Zero));
	data.v3Centre = data.box.v3Centre;
}

void CollisionObjectConvex::InitialiseCommon()
{
	if (pData == nullptr)
		return;
	Data& data = *pData;
	int32_t nNumVertices = data.vertices.GetCount();
	int32_t nNumEdges = data.edges.GetCount();
	data.adjacencyOffsets.Reserve(nNumVertices);
	// One count word per vertex, plus each edge listed at both its ends. A box needs 8 + 2 * 12 =
	// 32 words, or 128 bytes.
	data.adjacency.Reserve(4 * (nNumVertices + 2 * nNumEdges));
	auto appendWord = [&](int32_t nWord) {
		uint8_t const* pBytes = reinterpret_cast<uint8_t const*>(&nWord);
		for (int32_t n = 0; n < 4; ++n)
			data.adjacency.Append(pBytes[n]);
	};
	for (int32_t i = 0; i < nNumVertices; ++i)
	{
		int32_t nOffset = data.adjacency.GetCount();
		data.adjacencyOffsets.Append(nOffset);
		// Holds the place of the count, which is known once the edges have been scanned. Its
		// offset is kept rather than a pointer, which would go stale if appending moved the
		// storage.
		appendWord(0);
		int32_t nCount = 0;
		for (Edge const& edge : data.edges)
		{
			if (edge.nVertexA == i)
				appendWord(edge.nVertexB);
			else if (edge.nVertexB == i)
				appendWord(edge.nVertexA);
			else
				continue;
			++nCount;
		}
		*reinterpret_cast<int32_t*>(data.adjacency.GetData() + nOffset) = nCount;
	}
}

AABB CollisionObjectConvex::CalculateBoundingBox() const
{
	if (pData == nullptr || pData->vertices.GetCount() == 0)
		return AABB(k_v3Zero, k_v3Zero);
	AABB box(pData->vertices[0], k_v3Zero);
	for (int32_t i = 1; i < pData->vertices.GetCount(); ++i)
		box = AABBTree::Union(box, AABB(pData->vertices[i], k_v3Zero));
	return box;
}

// The surface integrals assume outward-facing triangles, which makes the volume positive. Products
// of inertia are stored negated, and the tensor is taken about the centre of mass, not the shape's
// origin.
void CollisionObjectConvex::CalculateMass(float fDensity, float& fMass, Vec3& v3CentreOfMass, Mat33& m33Inertia) const
{
	// Volume integrals over the faces' triangle fans by the divergence theorem.
	float fS1 = 0.0f;
	Vec3 v3S;   // x, y and z first moments
	Vec3 v3SS;   // xx, yy and zz second moments
	float fSxy = 0.0f;
	float fSyz = 0.0f;
	float fSzx = 0.0f;
	int32_t nNumFaces = pData != nullptr ? pData->GetNumPolygons() : 0;
	for (int32_t f = 0; f < nNumFaces; ++f)
	{
		Polygon const* pPolygon = pData->GetPolygon(f);
		Corner const* pCorners = pPolygon->GetCorners();
		if (pPolygon->nNumCorners < 3)
			continue;
		Vec3 const& p0 = pData->vertices[pCorners[0].nVertex];
		// Each face is split into triangles (0, j, j + 1), so a quad gives two.
		for (int32_t j = 1; j + 1 < pPolygon->nNumCorners; ++j)
		{
			Vec3 const& p1 = pData->vertices[pCorners[j].nVertex];
			Vec3 const& p2 = pData->vertices[pCorners[j + 1].nVertex];
			// Twice the triangle's area along its normal; the final factors absorb the doubling.
			Vec3 d = (p1 - p0).Cross(p2 - p0);
			float pfF1[3];
			float pfF2[3];
			float pfF3[3];
			float pfG[3][3];   // [axis][corner]
			for (int32_t w = 0; w < 3; ++w)
			{
				float w0 = p0[w];
				float w1 = p1[w];
				float w2 = p2[w];
				pfF1[w] = w0 + w1 + w2;
				pfF2[w] = w0 * w0 + w0 * w1 + w1 * w1 + w2 * pfF1[w];
				pfF3[w] = w0 * w0 * w0 + w0 * w0 * w1 + w0 * w1 * w1 + w1 * w1 * w1 + w2 * pfF2[w];
				pfG[w][0] = pfF2[w] + w0 * (pfF1[w] + w0);
				pfG[w][1] = pfF2[w] + w1 * (pfF1[w] + w1);
				pfG[w][2] = pfF2[w] + w2 * (pfF1[w] + w2);
			}
			// In a unit cube at the origin, the two triangles at x = 1 have d.x = 1 and a sum of 3
			// each, and the other faces add 0. That makes fS1 = 6 and the volume 1.
			fS1 += d.x * pfF1[0];
			v3S += Vec3(d.x * pfF2[0], d.y * pfF2[1], d.z * pfF2[2]);
			v3SS += Vec3(d.x * pfF3[0], d.y * pfF3[1], d.z * pfF3[2]);
			fSxy += d.x * (p0.y * pfG[0][0] + p1.y * pfG[0][1] + p2.y * pfG[0][2]);
			fSyz += d.y * (p0.z * pfG[1][0] + p1.z * pfG[1][1] + p2.z * pfG[1][2]);
			fSzx += d.z * (p0.x * pfG[2][0] + p1.x * pfG[2][1] + p2.x * pfG[2][2]);
		}
	}
	float fVolume = fS1 * 0.16666667f;
	// A shape with no volume gets its centre at the origin instead of a division by zero.
	Vec3 c = fVolume != 0.0f ? v3S * 0.041666668f / fVolume : k_v3Zero;
	// The subtracted term moves the moment from the origin to the centre of mass by the parallel
	// axis theorem.
	float fIxx = (v3SS.y + v3SS.z) * 0.016666668f - fVolume * (c.y * c.y + c.z * c.z);
	float fIyy = (v3SS.x + v3SS.z) * 0.016666668f - fVolume * (c.x * c.x + c.z * c.z);
	float fIzz = (v3SS.x + v3SS.y) * 0.016666668f - fVolume * (c.x * c.x + c.y * c.y);
	float fIxy = fVolume * c.x * c.y - fSxy * 0.008333334f;
	float fIyz = fVolume * c.y * c.z - fSyz * 0.008333334f;
	float fIxz = fVolume * c.z * c.x - fSzx * 0.008333334f;
	fMass = fVolume * fDensity;
	v3CentreOfMass = c;
	m33Inertia = Mat33(Vec3(fIxx, fIxy, fIxz), Vec3(fIxy, fIyy, fIyz), Vec3(fIxz, fIyz, fIzz)) * fDensity;
}

bool CollisionObjectConvex::TestLineForCollision(Vec3 const& v3Start, Vec3 const& v3Direction, float fLength,
	Collision& result) const
{
	if (pData == nullptr || pData->GetNumPolygons() == 0)
		return false;
	bool bHit = false;
	for (int32_t f = 0; f < pData->GetNumPolygons(); ++f)
	{
		Polygon const* pPolygon = pData->GetPolygon(f);
		// Signed distance of the start from the face's plane. A start behind it cannot enter
		// through this face, so a line that begins inside the solid hits nothing.
		float a = pPolygon->v3Normal.Dot(v3Start) - pPolygon->fD;
		if (a < 0.0f)
			continue;
		float r = pPolygon->v3Normal.Dot(v3Direction) * fLength;
		if (a + r >= 0.0f)
			continue;
		// Here r is negative and larger in size than a, so the fraction is at least 0 and below 1.
		// With a = 2 and r = -8 it is 0.25.
		float fFraction = a / -r;
		// The record carries the nearest hit so far, so the caller must set its fraction before
		// the first test.
		if (fFraction >= result.fFraction)
			continue;
		Vec3 p = v3Start + v3Direction * (fFraction * fLength);
		Corner const* pCorners = pPolygon->GetCorners();
		bool bInside = true;
		for (int32_t k = 0; k < pPolygon->nNumCorners && bInside; ++k)
			bInside = (p - pData->vertices[pCorners[k].nVertex]).Dot(pCorners[k].v3EdgeNormal) >= 0.0f;
		if (!bInside)
			continue;
		result.nFlags |= k_nCollisionLineHit;
		result.v3Position = p;
		result.v3Normal = pPolygon->v3Normal;
		result.fFraction = fFraction;
		result.fDistance = fFraction * fLength;
		result.pCollisionObjectA = const_cast<CollisionObjectConvex*>(this);
		// A convex solid is entered through one face only.
		bHit = true;
		break;
	}
	return bHit;
}

// Needs pData to be set. Each offset and count is checked before the memory it describes is read.
bool CollisionObjectConvex::IsDataValid() const
{
	Data const& data = *pData;
	int32_t nNumVertices = data.vertices.GetCount();
	int32_t nNumFaces = data.polygonOffsets.GetCount();
	if (nNumVertices > k_nMaxVertices)
		return false;
	auto isVertex = [&](int32_t n) { return n >= 0 && n < nNumVertices; };
	auto isFaceOrNone = [&](int32_t n) { return n >= -1 && n < nNumFaces; };
	for (int32_t f = 0; f < nNumFaces; ++f)
	{
		int32_t nOffset = data.polygonOffsets[f];
		// The fixed header must fit before nNumCorners can be read; the corner limit is then
		// tested before the full record size is computed from it.
		if (nOffset < 0 || nOffset % 4 != 0 || nOffset > data.polygons.GetCount() - Polygon::GetByteSize(0))
			return false;
		Polygon const* pPolygon = data.GetPolygon(f);
		int32_t nCorners = pPolygon->nNumCorners;
		if (nCorners < 0 || nCorners > k_nMaxFaceCorners ||
			nOffset > data.polygons.GetCount() - Polygon::GetByteSize(nCorners))
			return false;
		for (int32_t k = 0; k < nCorners; ++k)
		{
			if (!isVertex(pPolygon->GetCorners()[k].nVertex) || !isFaceOrNone(pPolygon->GetCorners()[k].nNeighbour))
				return false;
		}
	}
	for (Edge const& edge : data.edges)
	{
		if (!isVertex(edge.nVertexA) || !isVertex(edge.nVertexB) || !isFaceOrNone(edge.nFace) ||
			!isFaceOrNone(edge.nOtherFace))
			return false;
	}
	if (data.adjacencyOffsets.GetCount() != nNumVertices)
		return false;
	for (int32_t i = 0; i < nNumVertices; ++i)
	{
		int32_t nOffset = data.adjacencyOffsets[i];
		if (nOffset < 0 || nOffset % 4 != 0 || nOffset > data.adjacency.GetCount() - 4)
			return false;
		int32_t nCount = data.GetNumAdjacent(i);
		// Dividing the room left, rather than multiplying the count, avoids overflow. With 20
		// bytes and offset 4, at most (20 - 4 - 4) / 4 = 3 neighbours fit.
		if (nCount < 0 || nCount > (data.adjacency.GetCount() - nOffset - 4) / 4)
			return false;
		for (int32_t k = 0; k < nCount; ++k)
		{
			if (!isVertex(data.GetAdjacent(i, k)))
				return false;
		}
	}
	return true;
}

bool CollisionObjectConvex::Serialise(Serialiser& serialiser, Version const& version)
{
	bool bLoading = serialiser.IsLoading();
	if (bLoading)
	{
		DestroyData();
		pData = New<Data>();
	}
	// Lets a shape without data be saved as an empty one.
	Data empty;
	Data& data = pData != nullptr ? *pData : empty;

	// Writes or reads the element count ahead of the elements, and refuses a count that
	// ShapeStream_Count does not accept.
	auto transferArray = [&](auto& array) {
		int32_t nCount = array.GetCount();
		if (!ShapeStream_Count(serialiser, nCount, k_nShapeStreamMaxCount))
			return false;
		return bLoading ? ShapeStream_LoadArray(serialiser, array, nCount) : ShapeStream_SaveArray(serialiser, array);
	};
	// The centre is stored twice; the second copy is the one kept.
	Vec3 v3FirstCentre = data.v3Centre;
	bool bOk = ShapeStream_Value(serialiser, v3FirstCentre) && ShapeStream_Value(serialiser, data.v3Centre);
	// Streams older than version 1015 have no flags word, so loading one keeps the default flags
	// of fresh Data.
	if (bOk && version.nVersion >= 1015)
		bOk = ShapeStream_Value(serialiser, data.nFlags);
	// This order is the stream format; saving and loading share it, so changing it breaks existing
	// streams.
	bOk = bOk && transferArray(data.vertices) && transferArray(data.polygonOffsets) && transferArray(data.polygons) &&
		transferArray(data.edges) && transferArray(data.adjacencyOffsets) && transferArray(data.adjacency);
	if (!bLoading)
		return bOk;

	if (!bOk || !IsDataValid())
	{
		// Partly read arrays are thrown away for fresh Data, so after a failed load pData is still
		// set but has no faces to hit.
		DestroyData();
		pData = New<Data>();
		UpdateBoundingBox();
		return false;
	}
	// The box is not stored; the box path of the pair tests needs it.
	if ((pData->nFlags & k_nDataFlagBoxCentre) != 0)
		pData->box = CalculateBoundingBox();
	UpdateBoundingBox();
	return true;
}

} // namespace VL
