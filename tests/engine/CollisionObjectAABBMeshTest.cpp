#include "engine/Collision.h"
#include "engine/CollisionObjectAABBMesh.h"
#include "engine/CollisionObjectCachedPolyData.h"
#include "engine/Serialiser.h"
#include "media/MemorySerialiser.h"

#include "support/EngineTestFixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <climits>
#include <ostream>
#include <string>
#include <vector>

namespace
{

using VL::AABB;
using VL::Collision;
using VL::CollisionObjectAABBMesh;
using VL::CollisionObjectCachedPolyData;
using VL::Vec3;

constexpr int k_nCells = 100;

uint32_t AttributeOf(int nPolygon)
{
	return (uint32_t)(nPolygon * 7 % 1000 + 1);
}

// A flat field of k_nCells x k_nCells unit quads at y = 0, x and z from 0 to k_nCells, two triangles
// per quad: quad (i, j) holds polygons 2 (j k_nCells + i) (the corner at (i, j)) and that + 1.
// Without bBuild the tree is left to the caller.
void BuildHeightField(CollisionObjectAABBMesh& mesh, bool bBuild = true)
{
	int nSide = k_nCells + 1;
	ASSERT_TRUE(mesh.Initialise(nSide * nSide, 2 * k_nCells * k_nCells, 6 * k_nCells * k_nCells));
	for (int j = 0; j < nSide; ++j)
	{
		for (int i = 0; i < nSide; ++i)
			mesh.AddVertex(Vec3((float)i, 0.0f, (float)j));
	}
	for (int j = 0; j < k_nCells; ++j)
	{
		for (int i = 0; i < k_nCells; ++i)
		{
			int v00 = j * nSide + i, v10 = v00 + 1, v01 = v00 + nSide, v11 = v01 + 1;
			int first[3] = {v00, v10, v01};
			int second[3] = {v10, v11, v01};
			int nIndex = 2 * (j * k_nCells + i);
			ASSERT_TRUE(mesh.AddPolygon(3, first, AttributeOf(nIndex)));
			ASSERT_TRUE(mesh.AddPolygon(3, second, AttributeOf(nIndex + 1)));
		}
	}
	if (bBuild)
		mesh.BuildTree();
}

// The polygon of the field under (x, z).
int PolygonUnder(float x, float z)
{
	int i = (int)x, j = (int)z;
	bool bSecond = (x - (float)i) + (z - (float)j) > 1.0f;
	return 2 * (j * k_nCells + i) + (bSecond ? 1 : 0);
}

Collision FreshResult()
{
	Collision result;
	result.fFraction = 1.0f;
	return result;
}

void ExpectVecNear(Vec3 const& a, Vec3 const& b, float fTolerance = 1e-5f)
{
	EXPECT_NEAR(a.x, b.x, fTolerance);
	EXPECT_NEAR(a.y, b.y, fTolerance);
	EXPECT_NEAR(a.z, b.z, fTolerance);
}

class HeightField : public EngineTestFixture
{
protected:
	void SetUp() override
	{
		pMesh = new CollisionObjectAABBMesh();
		BuildHeightField(*pMesh);
	}
	void TearDown() override { pMesh->Release(); }

	CollisionObjectAABBMesh* pMesh = nullptr;
};

TEST_F(HeightField, Builds)
{
	EXPECT_EQ(pMesh->GetNumPolygons(), 20000);
	EXPECT_EQ(pMesh->GetData()->tree.nItemCount, 20000);
	AABB box = pMesh->GetAABB();
	EXPECT_NEAR(box.GetMin().x, 0.0f, 1e-3f);
	EXPECT_NEAR(box.GetMax().z, 100.0f, 1e-3f);
}

struct SegmentCase
{
	Vec3 v3Start;
	Vec3 v3End;
};

void PrintTo(SegmentCase const& c, std::ostream* pOut)
{
	*pOut << "(" << c.v3Start.x << ", " << c.v3Start.y << ", " << c.v3Start.z << ") to (" << c.v3End.x << ", "
		  << c.v3End.y << ", " << c.v3End.z << ")";
}

class HeightFieldSegment : public EngineTestFixtureT<::testing::TestWithParam<SegmentCase>>
{
};

// Vertical segments take the box query, slanted ones the tree walk: both find the right triangle.
TEST_P(HeightFieldSegment, HitsTheFloorHalfWay)
{
	CollisionObjectAABBMesh* pMesh = new CollisionObjectAABBMesh();
	BuildHeightField(*pMesh);
	Vec3 v3Start = GetParam().v3Start;
	Vec3 v3Span = GetParam().v3End - v3Start;
	float fLength = v3Span.Length();
	Vec3 v3Direction = v3Span / fLength;

	Collision result = FreshResult();
	result.nFlags = 0x2;
	ASSERT_TRUE(pMesh->TestLineForCollision(v3Start, v3Direction, fLength, result));
	EXPECT_NEAR(result.fFraction, 0.5f, 1e-6f);
	EXPECT_NEAR(result.fDistance, 0.5f * fLength, 1e-5f);
	ExpectVecNear(result.v3Normal, Vec3(0, 1, 0), 1e-6f);
	Vec3 v3Mid = v3Start + v3Span * 0.5f;
	ExpectVecNear(result.v3Position, v3Mid, 1e-4f);
	int nExpected = PolygonUnder(v3Mid.x, v3Mid.z);
	EXPECT_EQ(result.nPolygonIndex, (uint32_t)nExpected);
	EXPECT_EQ(result.nAttributeB, (int32_t)AttributeOf(nExpected));
	EXPECT_EQ(result.nFlags, 0x2u | VL::k_nCollisionLineHit | VL::k_nCollisionMeshLineHit);
	EXPECT_EQ(result.pCollisionObjectA, pMesh);

	// Upwards the segment meets the field's back: no hit.
	Collision back = FreshResult();
	EXPECT_FALSE(pMesh->TestLineForCollision(GetParam().v3End, -v3Direction, fLength, back));
	pMesh->Release();
}

INSTANTIATE_TEST_SUITE_P(Segments, HeightFieldSegment,
	::testing::Values(SegmentCase{Vec3(50.3f, 10, 20.2f), Vec3(50.3f, -10, 20.2f)},
		SegmentCase{Vec3(0.9f, 10, 99.8f), Vec3(0.9f, -10, 99.8f)},
		SegmentCase{Vec3(30.2f, 10, 40.3f), Vec3(31.7f, -10, 42.1f)},
		SegmentCase{Vec3(10.0f, 2, 10.0f), Vec3(70.0f, -2, 50.0f)}));

struct MeshStepsCase
{
	const char* szName;
	int32_t nWork;
	int nMinSteps;
};

void PrintTo(MeshStepsCase const& c, std::ostream* pOut)
{
	*pOut << c.szName;
}

class HeightFieldSteps : public EngineTestFixtureT<::testing::TestWithParam<MeshStepsCase>>
{
};

// A mesh built in steps hits nothing until its tree is whole, and in the end holds the tree and the
// polygon cache's copy a whole build makes.
TEST_P(HeightFieldSteps, BuiltInStepsIsTheMeshBuiltWhole)
{
	MeshStepsCase const& c = GetParam();
	CollisionObjectAABBMesh* pWhole = new CollisionObjectAABBMesh();
	BuildHeightField(*pWhole);
	CollisionObjectAABBMesh* pStepped = new CollisionObjectAABBMesh();
	BuildHeightField(*pStepped, false);
	int nSteps = 0;
	for (;;)
	{
		++nSteps;
		if (pStepped->BuildTreeInSteps(c.nWork))
			break;
		// Until the tree is whole; the copy is only a faster way to the same polygons.
		Collision result = FreshResult();
		bool bHit = pStepped->TestLineForCollision(Vec3(50.5f, 10, 50.3f), Vec3(0, -1, 0), 20.0f, result);
		EXPECT_EQ(bHit, !pStepped->GetData()->tree.IsBuilding()) << nSteps;
		int first[3] = {0, 1, 2};
		EXPECT_FALSE(pStepped->AddPolygon(3, first, 1)) << "the polygons are closed once the build starts";
		if (bHit != !pStepped->GetData()->tree.IsBuilding() || nSteps > 1000000)
			break;
	}
	EXPECT_GE(nSteps, c.nMinSteps);
	EXPECT_TRUE(pStepped->BuildTreeInSteps(c.nWork)) << "a built mesh stays built";

	CollisionObjectAABBMesh::Data const& got = *pStepped->GetData();
	CollisionObjectAABBMesh::Data const& want = *pWhole->GetData();
	ASSERT_EQ(got.tree.nRoot, want.tree.nRoot);
	ASSERT_EQ(got.tree.nodes.GetCount(), want.tree.nodes.GetCount());
	EXPECT_EQ(std::memcmp(got.tree.nodes.GetData(), want.tree.nodes.GetData(), sizeof(AABB) * size_t(want.tree.nodes.GetCount())), 0);
	ASSERT_EQ(got.tree.items.GetCount(), want.tree.items.GetCount());
	for (int32_t i = 0; i < want.tree.items.GetCount(); ++i)
	{
		ASSERT_EQ(static_cast<int32_t const*>(got.tree.items[i].pItem) - got.polygonWords.GetData(),
			static_cast<int32_t const*>(want.tree.items[i].pItem) - want.polygonWords.GetData()) << "leaf " << i;
	}
	ASSERT_EQ(got.cachedPolygonStarts.GetCount(), want.cachedPolygonStarts.GetCount());
	EXPECT_EQ(std::memcmp(got.cachedPolygonStarts.GetData(), want.cachedPolygonStarts.GetData(),
				  sizeof(int32_t) * size_t(want.cachedPolygonStarts.GetCount())), 0);
	ASSERT_EQ(got.cachedPolygons.GetCount(), want.cachedPolygons.GetCount());
	EXPECT_EQ(std::memcmp(got.cachedPolygons.GetData(), want.cachedPolygons.GetData(),
				  sizeof(CollisionObjectCachedPolyData::Vertex) * size_t(want.cachedPolygons.GetCount())), 0);

	Collision result = FreshResult();
	ASSERT_TRUE(pStepped->TestLineForCollision(Vec3(50.5f, 10, 50.3f), Vec3(0, -1, 0), 20.0f, result));
	EXPECT_EQ(result.nPolygonIndex, uint32_t(PolygonUnder(50.5f, 50.3f)));
	pStepped->Release();
	pWhole->Release();
}

// 20,000 polygons: the tree's build is about 4.5 million units, the copy 160 units a polygon.
INSTANTIATE_TEST_SUITE_P(Table, HeightFieldSteps,
	::testing::Values(MeshStepsCase{"SmallShares", 5000, 1000}, MeshStepsCase{"UnevenShares", 333333, 15},
		MeshStepsCase{"OneShareForAll", INT32_MAX, 1}),
	[](::testing::TestParamInfo<MeshStepsCase> const& info) { return std::string(info.param.szName); });

// A field of 24 x 24 quads whose corners rise and fall, so that the polygons' planes, normals and
// edges are all different and a hit's numbers come out of the test's whole arithmetic.
void BuildBumpyField(CollisionObjectAABBMesh& mesh, bool bBuild)
{
	constexpr int k_nSide = 25;
	ASSERT_TRUE(mesh.Initialise(k_nSide * k_nSide, 2 * 24 * 24, 6 * 24 * 24));
	for (int j = 0; j < k_nSide; ++j)
	{
		for (int i = 0; i < k_nSide; ++i)
			mesh.AddVertex(Vec3(0.37f * float(i), 0.3f * std::sin(0.9f * float(i)) * std::cos(0.7f * float(j)), 0.41f * float(j)));
	}
	for (int j = 0; j < 24; ++j)
	{
		for (int i = 0; i < 24; ++i)
		{
			int v00 = j * k_nSide + i, v10 = v00 + 1, v01 = v00 + k_nSide, v11 = v01 + 1;
			int first[3] = {v00, v10, v01};
			int second[3] = {v10, v11, v01};
			ASSERT_TRUE(mesh.AddPolygon(3, first, AttributeOf(2 * (j * 24 + i))));
			ASSERT_TRUE(mesh.AddPolygon(3, second, AttributeOf(2 * (j * 24 + i) + 1)));
		}
	}
	if (bBuild)
		mesh.BuildTree();
}

// Every cast of a table over the bumpy field, straight down and slanted, compared field by field.
void ExpectSameCasts(CollisionObjectAABBMesh const& got, CollisionObjectAABBMesh const& want, int nStep)
{
	int nHits = 0;
	for (int j = 0; j < 40; ++j)
	{
		for (int i = 0; i < 40; ++i)
		{
			Vec3 v3Start(0.23f * float(i) + 0.011f * float(j), 1.0f, 0.24f * float(j));
			Vec3 v3Directions[3] = {Vec3(0, -1, 0), Vec3(0.3f, -0.8f, 0.2f).GetNormalised(),
				Vec3(-0.6f, -0.5f, -0.4f).GetNormalised()};
			for (Vec3 const& v3Direction : v3Directions)
			{
				Collision a = FreshResult();
				Collision b = FreshResult();
				bool bGot = got.TestLineForCollision(v3Start, v3Direction, 3.0f, a);
				bool bWant = want.TestLineForCollision(v3Start, v3Direction, 3.0f, b);
				ASSERT_EQ(bGot, bWant) << "step " << nStep << " cast " << i << ", " << j;
				nHits += bGot ? 1 : 0;
				EXPECT_EQ(std::memcmp(&a.fFraction, &b.fFraction, sizeof(float)), 0);
				EXPECT_EQ(std::memcmp(&a.fDistance, &b.fDistance, sizeof(float)), 0);
				EXPECT_EQ(std::memcmp(&a.v3Position, &b.v3Position, sizeof(Vec3)), 0);
				EXPECT_EQ(std::memcmp(&a.v3Normal, &b.v3Normal, sizeof(Vec3)), 0);
				EXPECT_EQ(a.nPolygonIndex, b.nPolygonIndex);
				EXPECT_EQ(a.nAttributeB, b.nAttributeB);
				EXPECT_EQ(a.nFlags, b.nFlags);
				if (::testing::Test::HasFailure())
					return;
			}
		}
	}
	EXPECT_GT(nHits, 3000) << "most casts meet the field";
}

// A cast reads a polygon from its prepared copy once the copy is made, and from the polygon's own
// words before: a mesh whose copy is partly made answers every cast as the whole mesh does, to the
// bit, from its first step with a whole tree to its last.
TEST(BumpyField, CastsAnswerAlikeBeforeAndAfterThePolygonCopy)
{
	CollisionObjectAABBMesh* pWhole = new CollisionObjectAABBMesh();
	BuildBumpyField(*pWhole, true);
	CollisionObjectAABBMesh* pStepped = new CollisionObjectAABBMesh();
	BuildBumpyField(*pStepped, false);
	int nCopySteps = 0;
	for (int nStep = 0; nStep < 100000 && !HasFailure(); ++nStep)
	{
		bool bDone = pStepped->BuildTreeInSteps(3000);
		if (pStepped->GetData()->tree.IsBuilding())
			continue;
		if (!bDone)
			++nCopySteps;
		ExpectSameCasts(*pStepped, *pWhole, nStep);
		if (bDone)
			break;
	}
	EXPECT_GE(nCopySteps, 3) << "casts were made with the copy partly made";
	EXPECT_EQ(pStepped->GetData()->cachedPolygonStarts.GetCount(), pStepped->GetData()->tree.items.GetCount() + 1);
	pStepped->Release();
	pWhole->Release();
}

TEST_F(HeightField, NearerHitAlreadyInTheRecordStays)
{
	Collision result = FreshResult();
	result.fFraction = 0.25f;
	EXPECT_FALSE(pMesh->TestLineForCollision(Vec3(50.5f, 10, 50.5f), Vec3(0, -1, 0), 20.0f, result));
	EXPECT_EQ(result.fFraction, 0.25f);
}

TEST_F(HeightField, BoxTouchingMoreTrianglesThanTheCacheHoldsFillsIt)
{
	CollisionObjectCachedPolyData* pCache = new CollisionObjectCachedPolyData();
	ASSERT_TRUE(pCache->Initialise(8192));
	// Cells 2 to 8 in x and z: 49 quads, 98 triangles, clear of every cell border.
	pMesh->CachedLocalPolygons(*pCache, AABB(Vec3(5.5f, 0, 5.5f), Vec3(2.9f, 1, 2.9f)), nullptr);
	EXPECT_EQ(pCache->GetUsedBytes(), 8192);
	EXPECT_EQ(pCache->GetNumPolygons(), 64);
	EXPECT_EQ(pCache->GetNumDroppedPolygons(), 98 - 64);

	for (int32_t nPolygon = 0; nPolygon < pCache->GetNumPolygons(); ++nPolygon)
	{
		CollisionObjectCachedPolyData::Polygon const* p = pCache->GetPolygon(nPolygon);
		ASSERT_EQ(p->nNumVertices, 3);
		EXPECT_EQ(p->nAttribute, AttributeOf(p->nPolygonIndex));
		ExpectVecNear(p->v3Normal, Vec3(0, 1, 0));
		CollisionObjectCachedPolyData::Vertex const* pVertices = p->GetVertices();
		Vec3 v3Centroid = (pVertices[0].v3Position + pVertices[1].v3Position + pVertices[2].v3Position) / 3.0f;
		EXPECT_EQ(PolygonUnder(v3Centroid.x, v3Centroid.z), p->nPolygonIndex);
		for (int i = 0; i < 3; ++i)
		{
			Vec3 const& e = pVertices[i].v3EdgeNormal;
			Vec3 v3Edge = pVertices[(i + 1) % 3].v3Position - pVertices[i].v3Position;
			EXPECT_NEAR(e.Length(), 1.0f, 1e-5f);
			EXPECT_NEAR(e.Dot(p->v3Normal), 0.0f, 1e-5f);
			EXPECT_NEAR(e.Dot(v3Edge), 0.0f, 1e-5f);
			EXPECT_GT((v3Centroid - pVertices[i].v3Position).Dot(e), 0.1f) << "edge normal points out";
		}
	}

	// Cleared by its user, the cache fills again; a box away from the field finds nothing.
	pCache->Clear();
	pCache->ResetNumDroppedPolygons();
	pMesh->CachedLocalPolygons(*pCache, AABB(Vec3(5.5f, 5, 5.5f), Vec3(1, 1, 1)), nullptr);
	EXPECT_EQ(pCache->GetNumPolygons(), 0);
	EXPECT_EQ(pCache->GetUsedBytes(), 0);
	EXPECT_EQ(pCache->GetNumDroppedPolygons(), 0);
	pCache->Release();
}

struct FoundCase
{
	int nCells;      // the query covers nCells x nCells quads, clear of every cell border
	int32_t nBytes;  // the cache's room
};

void PrintTo(FoundCase const& c, std::ostream* pOut)
{
	*pOut << c.nCells << " x " << c.nCells << " cells into " << c.nBytes << " bytes";
}

class HeightFieldFound : public EngineTestFixtureT<::testing::TestWithParam<FoundCase>>
{
};

// A query hands its polygons over in batches after the walk has found them: whatever the number
// found, against the batch and the cache's room, the cache must hold exactly the first ones in leaf
// order, each the mesh's own record with its box, and count the rest as dropped.
TEST_P(HeightFieldFound, CacheHoldsTheFirstFoundInLeafOrder)
{
	FoundCase const& c = GetParam();
	CollisionObjectAABBMesh* pMesh = new CollisionObjectAABBMesh();
	BuildHeightField(*pMesh);
	CollisionObjectAABBMesh::Data const& data = *pMesh->GetData();
	float fHalf = (float)c.nCells * 0.5f - 0.1f;
	AABB const query(Vec3(40.0f + (float)c.nCells * 0.5f, 0, 30.0f + (float)c.nCells * 0.5f), Vec3(fHalf, 1, fHalf));
	std::vector<int32_t> found;
	for (int32_t i = 0; i < data.tree.nItemCount; ++i)
	{
		AABB const& leaf = data.tree.nodes[i];
		bool bApart = false;
		for (int a = 0; a < 3; ++a)
			bApart |= std::fabs(leaf.v3Centre[a] - query.v3Centre[a]) > leaf.v3HalfExtent[a] + query.v3HalfExtent[a];
		if (!bApart)
			found.push_back(i);
	}
	ASSERT_EQ((int)found.size(), 2 * c.nCells * c.nCells);

	CollisionObjectCachedPolyData* pCache = new CollisionObjectCachedPolyData();
	ASSERT_TRUE(pCache->Initialise(c.nBytes));
	pMesh->CachedLocalPolygons(*pCache, query, nullptr);
	int32_t nKept = std::min((int32_t)found.size(), c.nBytes / CollisionObjectCachedPolyData::Polygon::GetByteSize(3));
	ASSERT_EQ(pCache->GetNumPolygons(), nKept);
	EXPECT_EQ(pCache->GetNumDroppedPolygons(), (int32_t)found.size() - nKept);
	for (int32_t k = 0; k < nKept; ++k)
	{
		CollisionObjectCachedPolyData::Vertex const* pRecord =
			data.cachedPolygons.GetData() + data.cachedPolygonStarts[found[(size_t)k]];
		EXPECT_EQ(static_cast<void const*>(pCache->GetPolygon(k)), static_cast<void const*>(pRecord + 1)) << k;
		EXPECT_EQ(std::memcmp(&pCache->GetBox(k), pRecord, sizeof(CollisionObjectCachedPolyData::Box)), 0) << k;
		EXPECT_EQ(pCache->GetPolygon(k)->nPolygonIndex,
			CollisionObjectAABBMesh::GetPolygonIndex(static_cast<int32_t const*>(data.tree.items[found[(size_t)k]].pItem)))
			<< k;
	}
	pCache->Release();
	pMesh->Release();
}

INSTANTIATE_TEST_SUITE_P(Counts, HeightFieldFound,
	::testing::Values(FoundCase{1, 8192}, FoundCase{4, 8192}, FoundCase{6, 8192}, FoundCase{6, 65536},
		FoundCase{12, 8192}, FoundCase{12, 65536}, FoundCase{16, 1 << 20}));

class MeshTest : public EngineTestFixture
{
};

// The mesh hands the cache its polygons as laid out once when its tree is built or read; the cache
// must hand out, byte for byte, what it makes when each polygon is laid out from the mesh's words and
// vertices on the copy (header, vertices and their edge normals, box, room taken), for every polygon
// size, with a vertex's unused word as it stands, and through a stream.
TEST_F(MeshTest, PreparedPolygonsFillTheCacheAsTheMeshWordsDo)
{
	CollisionObjectAABBMesh mesh;
	ASSERT_TRUE(mesh.Initialise(12, 3, 12));
	Vec3 const pv3Vertices[12] = {Vec3(0, 0, 0), Vec3(1, 0.2f, 0), Vec3(0.1f, 0.3f, 1), Vec3(3, 1, 0), Vec3(4, 1, 0.1f),
		Vec3(4.2f, 1.5f, 1), Vec3(3, 1.4f, 1.1f), Vec3(6, 0, 0), Vec3(7, 0.1f, 0.2f), Vec3(7.5f, 0.3f, 1),
		Vec3(6.5f, 0.5f, 1.7f), Vec3(5.8f, 0.2f, 1)};
	for (Vec3 v : pv3Vertices)
	{
		v.fUnused = v.x + 0.5f;
		mesh.AddVertex(v);
	}
	int32_t const pnTriangle[3] = {0, 2, 1};
	int32_t const pnQuad[4] = {3, 6, 5, 4};
	int32_t const pnPentagon[5] = {7, 11, 10, 9, 8};
	ASSERT_TRUE(mesh.AddPolygon(3, pnTriangle, 11));
	ASSERT_TRUE(mesh.AddPolygon(4, pnQuad, 12));
	ASSERT_TRUE(mesh.AddPolygon(5, pnPentagon, 13));
	mesh.BuildTree();
	CollisionObjectAABBMesh::Data const& data = *mesh.GetData();
	AABB const everything(Vec3(3, 0, 0), Vec3(10, 10, 10));

	// What the cache makes of the mesh's own words, in the tree's order.
	CollisionObjectCachedPolyData expected;
	ASSERT_TRUE(expected.Initialise(8192));
	for (int32_t i = 0; i < data.tree.nItemCount; ++i)
	{
		int32_t const* pPolygon = static_cast<int32_t const*>(data.tree.items[i].pItem);
		ASSERT_TRUE(expected.AddPolygon(CollisionObjectAABBMesh::GetPolygonAttribute(pPolygon),
			CollisionObjectAABBMesh::GetPolygonIndex(pPolygon), CollisionObjectAABBMesh::GetPolygonNormal(pPolygon),
			CollisionObjectAABBMesh::GetPolygonNumVertices(pPolygon),
			CollisionObjectAABBMesh::GetPolygonVertexIndices(pPolygon), data.vertices.GetData()));
	}
	ASSERT_EQ(expected.GetNumPolygons(), 3);

	auto expectSame = [&](CollisionObjectAABBMesh const& source) {
		EXPECT_TRUE(source.GetData()->tree.HasQuantisedWalk()) << "queries would walk the float boxes";
		CollisionObjectCachedPolyData cache;
		ASSERT_TRUE(cache.Initialise(8192));
		// Filled twice, so that the second fill's cache indices and boxes start over from a clear.
		for (int nFill = 0; nFill < 2; ++nFill)
		{
			cache.Clear();
			source.CachedLocalPolygons(cache, everything, nullptr);
			ASSERT_EQ(cache.GetUsedBytes(), expected.GetUsedBytes());
			ASSERT_EQ(cache.GetNumPolygons(), expected.GetNumPolygons());
			EXPECT_EQ(cache.GetNumOddPolygons(), 0);
			for (int32_t i = 0; i < expected.GetNumPolygons(); ++i)
			{
				CollisionObjectCachedPolyData::Polygon const* pExpected = expected.GetPolygon(i);
				ASSERT_EQ(cache.GetPolygon(i)->GetByteSize(), pExpected->GetByteSize());
				EXPECT_EQ(std::memcmp(cache.GetPolygon(i), pExpected, (size_t)pExpected->GetByteSize()), 0);
				EXPECT_EQ(std::memcmp(&cache.GetBox(i), &expected.GetBox(i), sizeof(expected.GetBox(i))), 0);
				EXPECT_EQ(&cache.GetBoxes()[i], &cache.GetBox(i));
			}
		}
	};
	expectSame(mesh);

	MemorySerialiser saver;
	ASSERT_TRUE(mesh.Serialise(saver, VL::Version{VL::k_nShapeStreamVersion}));
	std::vector<uint8_t> bytes = saver.GetBytes();
	MemorySerialiser reader(bytes.data(), bytes.size());
	CollisionObjectAABBMesh loaded;
	ASSERT_TRUE(loaded.Serialise(reader, VL::Version{VL::k_nShapeStreamVersion}));
	expectSame(loaded);
}

// One triangle in the plane y = 0: two unit edges, from the origin to (r, 0, r) and from (-r, 0, r)
// back to the origin (r = sqrt(1/2)), and a long one between. Turned by 45 degrees, so that the box
// of the triangle reaches beyond its unit edges and the edge rule, not the box, decides there.
float const k_fR = std::sqrt(0.5f);

void BuildTriangle(CollisionObjectAABBMesh& mesh)
{
	ASSERT_TRUE(mesh.Initialise(3, 1, 3));
	mesh.AddVertex(Vec3(0, 0, 0));
	mesh.AddVertex(Vec3(k_fR, 0, k_fR));
	mesh.AddVertex(Vec3(-k_fR, 0, k_fR));
	int indices[3] = {0, 1, 2};
	ASSERT_TRUE(mesh.AddPolygon(3, indices, 5));
	mesh.BuildTree();
}

// A point fDistance outside the middle of the unit edge from the origin to (r, 0, r), fHeight above.
Vec3 OutsideEdge(float fDistance, float fHeight)
{
	Vec3 v3Outward = Vec3(1, 0, -1).GetNormalised();
	return Vec3(0.5f * k_fR, fHeight, 0.5f * k_fR) + v3Outward * fDistance;
}

// The same outside the other unit edge, from (-r, 0, r) to the origin.
Vec3 OutsideOtherEdge(float fDistance, float fHeight)
{
	Vec3 v3Outward = Vec3(-1, 0, -1).GetNormalised();
	return Vec3(-0.5f * k_fR, fHeight, 0.5f * k_fR) + v3Outward * fDistance;
}

struct TriangleLineCase
{
	char const* szName;
	Vec3 v3Start;
	Vec3 v3Direction;
	float fLength;
	bool bHit;
};

void PrintTo(TriangleLineCase const& c, std::ostream* pOut)
{
	*pOut << c.szName;
}

class TriangleLine : public EngineTestFixtureT<::testing::TestWithParam<TriangleLineCase>>
{
};

TEST_P(TriangleLine, FollowsThePlaneAndEdgeRules)
{
	TriangleLineCase const& c = GetParam();
	CollisionObjectAABBMesh mesh;
	BuildTriangle(mesh);
	Collision result = FreshResult();
	EXPECT_EQ(mesh.TestLineForCollision(c.v3Start, c.v3Direction.GetNormalised(), c.fLength, result), c.bHit);
	EXPECT_EQ((result.nFlags & VL::k_nCollisionMeshLineHit) != 0, c.bHit);
	if (c.bHit)
	{
		EXPECT_EQ(result.nPolygonIndex, 0u);
		EXPECT_EQ(result.nAttributeB, 5);
	}
}

INSTANTIATE_TEST_SUITE_P(Cases, TriangleLine,
	::testing::Values(TriangleLineCase{"Inside", Vec3(0, 1, 0.5f), Vec3(0, -1, 0), 2.0f, true},
		// Up to 0.005 outside an edge still counts, vertical (box query) or slanted (tree walk).
		TriangleLineCase{"JustOutsideEdge", OutsideEdge(0.004f, 1), Vec3(0, -1, 0), 2.0f, true},
		TriangleLineCase{"OutsideEdge", OutsideEdge(0.006f, 1), Vec3(0, -1, 0), 2.0f, false},
		TriangleLineCase{"JustOutsideOtherEdge", OutsideOtherEdge(0.004f, 1), Vec3(0, -1, 0), 2.0f, true},
		TriangleLineCase{"OutsideOtherEdge", OutsideOtherEdge(0.006f, 1), Vec3(0, -1, 0), 2.0f, false},
		TriangleLineCase{"SlantedJustOutsideEdge", OutsideEdge(0.004f, 0) - Vec3(0.3f, -1, 0.2f),
			Vec3(0.3f, -1, 0.2f), 2.0f, true},
		TriangleLineCase{"SlantedOutsideEdge", OutsideEdge(0.006f, 0) - Vec3(0.3f, -1, 0.2f), Vec3(0.3f, -1, 0.2f),
			2.0f, false},
		// Starting or ending exactly on the plane is no hit; from behind passes through.
		TriangleLineCase{"StartsOnThePlane", Vec3(0, 0, 0.5f), Vec3(0, -1, 0), 1.0f, false},
		TriangleLineCase{"EndsOnThePlane", Vec3(0, 1, 0.5f), Vec3(0, -1, 0), 1.0f, false},
		TriangleLineCase{"FromBehind", Vec3(0, -1, 0.5f), Vec3(0, 1, 0), 2.0f, false},
		TriangleLineCase{"StopsShort", Vec3(0, 1, 0.5f), Vec3(0, -1, 0), 0.5f, false}),
	[](::testing::TestParamInfo<TriangleLineCase> const& info) { return std::string(info.param.szName); });

struct DegenerateCase
{
	char const* szName;
	std::vector<Vec3> vertices;
};

void PrintTo(DegenerateCase const& c, std::ostream* pOut)
{
	*pOut << c.szName;
}

class DegeneratePolygon : public EngineTestFixtureT<::testing::TestWithParam<DegenerateCase>>
{
};

TEST_P(DegeneratePolygon, TakesAnIndexButIsNeverHitOrCached)
{
	std::vector<Vec3> const& vertices = GetParam().vertices;
	CollisionObjectAABBMesh mesh;
	ASSERT_TRUE(mesh.Initialise((int)vertices.size() + 3, 2, (int)vertices.size() + 3));
	std::vector<int> indices;
	for (Vec3 const& v : vertices)
	{
		indices.push_back((int)indices.size());
		mesh.AddVertex(v);
	}
	ASSERT_TRUE(mesh.AddPolygon((int)indices.size(), indices.data(), 3));
	// A good triangle far away, so that the tree exists.
	mesh.AddVertex(Vec3(10, 0, 10));
	mesh.AddVertex(Vec3(11, 0, 10));
	mesh.AddVertex(Vec3(10, 0, 11));
	int good[3] = {(int)vertices.size(), (int)vertices.size() + 1, (int)vertices.size() + 2};
	ASSERT_TRUE(mesh.AddPolygon(3, good, 4));
	mesh.BuildTree();

	int32_t const* pWords = mesh.GetData()->polygonWords.GetData();
	EXPECT_EQ(CollisionObjectAABBMesh::GetPolygonIndex(pWords), 0);
	EXPECT_EQ(CollisionObjectAABBMesh::GetPolygonAttribute(pWords), 3u | CollisionObjectAABBMesh::k_nDegenerateFlag);
	EXPECT_EQ(CollisionObjectAABBMesh::GetPolygonNormal(pWords), VL::k_v3Zero);
	EXPECT_EQ(mesh.GetNumPolygons(), 2);
	EXPECT_EQ(mesh.GetData()->tree.nItemCount, 1);

	for (Vec3 const& v : vertices)
	{
		Collision result = FreshResult();
		EXPECT_FALSE(mesh.TestLineForCollision(v + Vec3(0.01f, 1, 0.01f), Vec3(0, -1, 0), 2.0f, result));
	}
	CollisionObjectCachedPolyData cache;
	cache.Initialise(8192);
	mesh.CachedLocalPolygons(cache, AABB(Vec3(0, 0, 0), Vec3(50, 50, 50)), nullptr);
	ASSERT_EQ(cache.GetNumPolygons(), 1);
	EXPECT_EQ(cache.GetPolygon(0)->nPolygonIndex, 1);
}

INSTANTIATE_TEST_SUITE_P(Shapes, DegeneratePolygon,
	::testing::Values(DegenerateCase{"AllEqual", {Vec3(1, 0, 1), Vec3(1, 0, 1), Vec3(1, 0, 1)}},
		DegenerateCase{"Collinear", {Vec3(0, 0, 0), Vec3(1, 0, 1), Vec3(2, 0, 2), Vec3(3, 0, 3)}},
		DegenerateCase{"TwoPointsRepeated", {Vec3(0, 0, 0), Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(1, 0, 0)}},
		DegenerateCase{"LastRepeatsFirst", {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 0, 0)}}),
	[](::testing::TestParamInfo<DegenerateCase> const& info) { return std::string(info.param.szName); });

TEST_F(MeshTest, PolygonSizeLimitsAndBadIndicesAreRefused)
{
	CollisionObjectAABBMesh mesh;
	ASSERT_TRUE(mesh.Initialise(40, 4, 80));
	// A regular 40-gon in the plane y = 0, wound so that its normal is +y.
	for (int i = 0; i < 40; ++i)
	{
		float a = 6.2831853f * (float)i / 40.0f;
		mesh.AddVertex(Vec3(std::cos(a), 0, std::sin(a)));
	}
	std::vector<int> indices;
	for (int i = 0; i < 40; ++i)
		indices.push_back(i);
	EXPECT_FALSE(mesh.AddPolygon(2, indices.data(), 0));
	EXPECT_FALSE(mesh.AddPolygon(32, indices.data(), 0));
	EXPECT_FALSE(mesh.AddPolygon(40, indices.data(), 0));
	int bad[3] = {0, 1, 40};
	EXPECT_FALSE(mesh.AddPolygon(3, bad, 0));
	int negative[3] = {0, -1, 2};
	EXPECT_FALSE(mesh.AddPolygon(3, negative, 0));
	EXPECT_EQ(mesh.GetNumPolygons(), 0);
	EXPECT_EQ(mesh.GetData()->polygonWords.GetCount(), 0);

	EXPECT_TRUE(mesh.AddPolygon(31, indices.data(), 0x7fffffff));
	EXPECT_EQ(mesh.GetNumPolygons(), 1);
	// The attribute keeps its low 28 bits.
	EXPECT_EQ(CollisionObjectAABBMesh::GetPolygonAttribute(mesh.GetData()->polygonWords.GetData()), 0x0fffffffu);
	mesh.BuildTree();
	// Nothing is added once the tree points into the polygons.
	EXPECT_FALSE(mesh.AddPolygon(3, indices.data(), 0));

	Collision result = FreshResult();
	EXPECT_TRUE(mesh.TestLineForCollision(Vec3(0.1f, 1, 0.1f), Vec3(0, -1, 0), 2.0f, result));
	ExpectVecNear(result.v3Normal, Vec3(0, 1, 0));
}

TEST_F(MeshTest, RepeatedConsecutiveVerticesAreDropped)
{
	CollisionObjectAABBMesh mesh;
	ASSERT_TRUE(mesh.Initialise(4, 1, 6));
	mesh.AddVertex(Vec3(0, 0, 0));
	mesh.AddVertex(Vec3(1, 0, 0));
	mesh.AddVertex(Vec3(1, 0, 0));  // the same place under another index
	mesh.AddVertex(Vec3(0, 0, 1));
	int indices[6] = {0, 1, 1, 2, 3, 0};
	ASSERT_TRUE(mesh.AddPolygon(6, indices, 1));
	mesh.BuildTree();
	int32_t const* pWords = mesh.GetData()->polygonWords.GetData();
	ASSERT_EQ(CollisionObjectAABBMesh::GetPolygonNumVertices(pWords), 3);
	EXPECT_EQ(CollisionObjectAABBMesh::GetPolygonAttribute(pWords), 1u);

	CollisionObjectCachedPolyData cache;
	cache.Initialise(8192);
	mesh.CachedLocalPolygons(cache, AABB(Vec3(0, 0, 0), Vec3(5, 5, 5)), nullptr);
	ASSERT_EQ(cache.GetNumPolygons(), 1);
	for (int i = 0; i < 3; ++i)
		EXPECT_NEAR(cache.GetPolygon(0)->GetVertices()[i].v3EdgeNormal.Length(), 1.0f, 1e-5f);
}

TEST_F(MeshTest, EmptyMeshHasTheNullBoxAndIsNeverHit)
{
	CollisionObjectAABBMesh mesh;
	EXPECT_EQ(mesh.GetAABB().v3HalfExtent, VL::k_v3Zero);
	ASSERT_TRUE(mesh.Initialise(0, 0, 0));
	mesh.BuildTree();
	EXPECT_EQ(mesh.GetAABB().v3Centre, VL::k_v3Zero);
	EXPECT_EQ(mesh.GetAABB().v3HalfExtent, VL::k_v3Zero);
	Collision result = FreshResult();
	EXPECT_FALSE(mesh.TestLineForCollision(Vec3(0, 1, 0), Vec3(0.6f, -0.8f, 0), 2.0f, result));
	EXPECT_FALSE(mesh.TestLineForCollision(Vec3(0, 1, 0), Vec3(0, -1, 0), 2.0f, result));
}

TEST_F(MeshTest, PolygonThatDoesNotFitIsSkippedForALaterSmallerOne)
{
	// Two quads and then a triangle, far apart along the diagonal so that every axis orders them the
	// same way: the cache holds one quad (160 bytes) and one triangle (128) but not two quads.
	CollisionObjectAABBMesh mesh;
	ASSERT_TRUE(mesh.Initialise(11, 3, 11));
	int nNext = 0;
	for (int n = 0; n < 2; ++n)
	{
		float f = 10.0f * (float)n;
		mesh.AddVertex(Vec3(f, f, f));
		mesh.AddVertex(Vec3(f + 1, f, f));
		mesh.AddVertex(Vec3(f + 1, f, f + 1));
		mesh.AddVertex(Vec3(f, f, f + 1));
		int quad[4] = {nNext, nNext + 1, nNext + 2, nNext + 3};
		ASSERT_TRUE(mesh.AddPolygon(4, quad, 0));
		nNext += 4;
	}
	mesh.AddVertex(Vec3(20, 20, 20));
	mesh.AddVertex(Vec3(21, 20, 20));
	mesh.AddVertex(Vec3(20, 20, 21));
	int tri[3] = {nNext, nNext + 1, nNext + 2};
	ASSERT_TRUE(mesh.AddPolygon(3, tri, 0));
	mesh.BuildTree();

	CollisionObjectCachedPolyData cache;
	ASSERT_TRUE(cache.Initialise(290));
	mesh.CachedLocalPolygons(cache, AABB(Vec3(10, 10, 10), Vec3(15, 15, 15)), nullptr);
	ASSERT_EQ(cache.GetNumPolygons(), 2);
	EXPECT_EQ(cache.GetPolygon(0)->nPolygonIndex, 0);
	EXPECT_EQ(cache.GetPolygon(1)->nPolygonIndex, 2);
	EXPECT_EQ(cache.GetUsedBytes(), 160 + 128);
	EXPECT_EQ(cache.GetNumDroppedPolygons(), 1);
}

// A caller's key lets the mesh keep the items around its query for its next one. Whatever the
// queries of a run (small moves, a jump, boxes ending exactly on the grid's lines, so only touching
// their polygons, a box that grows past what was kept, a box around more polygons than can be kept,
// two callers in turn), every keyed query must
// hand the cache the very polygons, in the very order, of the same query without a key.
struct KeyedRunCase
{
	char const* szName;
	std::vector<AABB> queries;
	bool bTwoCallers;
};

void PrintTo(KeyedRunCase const& c, std::ostream* pOut)
{
	*pOut << c.szName;
}

class HeightFieldKeyed : public EngineTestFixtureT<::testing::TestWithParam<KeyedRunCase>>
{
};

std::vector<AABB> Drift(Vec3 v3Start, Vec3 v3Step, Vec3 v3Half, int nSteps)
{
	std::vector<AABB> boxes;
	for (int i = 0; i < nSteps; ++i)
		boxes.push_back(AABB(v3Start + v3Step * (float)i, v3Half));
	return boxes;
}

TEST_P(HeightFieldKeyed, KeyedQueriesFindWhatUnkeyedOnesFind)
{
	KeyedRunCase const& c = GetParam();
	CollisionObjectAABBMesh* pMesh = new CollisionObjectAABBMesh();
	BuildHeightField(*pMesh);
	CollisionObjectCachedPolyData* pKeyed = new CollisionObjectCachedPolyData();
	CollisionObjectCachedPolyData* pPlain = new CollisionObjectCachedPolyData();
	ASSERT_TRUE(pKeyed->Initialise(65536));
	ASSERT_TRUE(pPlain->Initialise(65536));
	int anKeys[2] = {};
	for (size_t i = 0; i < c.queries.size(); ++i)
	{
		void* pKey = &anKeys[c.bTwoCallers ? i % 2 : 0];
		pKeyed->Clear();
		pPlain->Clear();
		pMesh->CachedLocalPolygons(*pKeyed, c.queries[i], pKey);
		pMesh->CachedLocalPolygons(*pPlain, c.queries[i], nullptr);
		ASSERT_EQ(pKeyed->GetNumPolygons(), pPlain->GetNumPolygons()) << "query " << i;
		for (int32_t k = 0; k < pPlain->GetNumPolygons(); ++k)
			ASSERT_EQ(static_cast<void const*>(pKeyed->GetPolygon(k)), static_cast<void const*>(pPlain->GetPolygon(k)))
				<< "query " << i << ", polygon " << k;
	}
	pKeyed->Release();
	pPlain->Release();
	pMesh->Release();
}

std::vector<AABB> Grown(Vec3 v3Centre, Vec3 v3Half, Vec3 v3Growth, int nSteps)
{
	std::vector<AABB> boxes;
	for (int i = 0; i < nSteps; ++i)
		boxes.push_back(AABB(v3Centre, v3Half + v3Growth * (float)i));
	return boxes;
}

std::vector<AABB> Joined(std::vector<AABB> a, std::vector<AABB> const& b)
{
	a.insert(a.end(), b.begin(), b.end());
	return a;
}

INSTANTIATE_TEST_SUITE_P(Table, HeightFieldKeyed,
	::testing::Values(
		KeyedRunCase{"SmallMoves", Drift(Vec3(20.3f, 0.1f, 20.6f), Vec3(0.05f, 0, 0.03f), Vec3(0.5f, 0.2f, 0.3f), 60), false},
		KeyedRunCase{"TouchingGridLines", Drift(Vec3(30.5f, 0.2f, 30.5f), Vec3(0.125f, 0, 0.0f), Vec3(0.5f, 0.2f, 0.5f), 40), false},
		KeyedRunCase{"Jump", Joined(Drift(Vec3(10.2f, 0.1f, 10.2f), Vec3(0.02f, 0, 0), Vec3(0.4f, 0.2f, 0.4f), 10),
			Drift(Vec3(70.7f, 0.1f, 40.1f), Vec3(0, 0, -0.02f), Vec3(0.4f, 0.2f, 0.4f), 10)), false},
		KeyedRunCase{"Growing", Grown(Vec3(50.5f, 0.1f, 50.5f), Vec3(0.3f, 0.2f, 0.3f), Vec3(0.1f, 0, 0.07f), 20), false},
		KeyedRunCase{"MoreThanCanBeKept", Drift(Vec3(40.5f, 0.1f, 40.5f), Vec3(0.05f, 0, 0.02f), Vec3(3.0f, 0.2f, 3.0f), 40), false},
		KeyedRunCase{"TwoCallers", Drift(Vec3(60.1f, 0.1f, 20.9f), Vec3(0.04f, 0, 0.04f), Vec3(0.6f, 0.2f, 0.2f), 40), true},
		KeyedRunCase{"AboveTheField", Drift(Vec3(5.5f, 0.5f, 5.5f), Vec3(0, 0.1f, 0), Vec3(0.5f, 0.3f, 0.5f), 20), false}),
	[](::testing::TestParamInfo<KeyedRunCase> const& info) { return std::string(info.param.szName); });

} // namespace
