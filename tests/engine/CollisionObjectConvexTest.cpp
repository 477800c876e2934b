/*
 * Checks convex collision shapes built from a hull, from a box or from a saved stream: their mass,
 * face and edge data, line tests and refusal of bad input. Most tests take the same cube from
 * MakeCube; the stream tests pass it through Save and Load, which call one Serialise method for
 * both directions. The damage cases overwrite single words of that saved cube at computed byte
 * offsets, so those offsets hold only while the cube has eight vertices and six quads and the
 * stream layout stays as it is.
 */
#include "engine/Collision.h"
#include "engine/CollisionObjectCombo.h"
#include "engine/CollisionObjectConvex.h"
#include "engine/ConvexHull.h"
#include "engine/RandFunc.h"
#include "media/MemorySerialiser.h"

#include "support/EngineTestFixture.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace
{

using VL::AABB;
using VL::Collision;
using VL::CollisionObjectConvex;
using VL::Vec3;

VL::Version const k_current{VL::k_nShapeStreamVersion};

// A cube of side 2 centred on the origin, as a hull of six quads (bMerge) or twelve triangles.
void MakeCube(CollisionObjectConvex& convex, bool bMerge = true)
{
	std::vector<Vec3> points;
	// The bits of i pick the signs, bit 0 for x, bit 1 for y and bit 2 for z: i = 5 gives (1, -1,
	// 1).
	for (int i = 0; i < 8; ++i)
		points.push_back(Vec3(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f));
	VL::ConvexHull hull;
	// A failed ASSERT returns from this helper only, so the calling test is marked as failed but
	// still runs on with an unbuilt shape.
	ASSERT_TRUE(hull.InitialiseInternal(points.data(), 8, 0, 0.0f, bMerge ? 0.125f : 0.0f));
	ASSERT_TRUE(convex.InitialiseFromHull(hull));
}

std::vector<uint8_t> Save(CollisionObjectConvex& convex, VL::Version version = k_current)
{
	MemorySerialiser serialiser;
	// EXPECT rather than ASSERT, because ASSERT needs a function that returns void. After a
	// failure the bytes written so far are still returned.
	EXPECT_TRUE(convex.Serialise(serialiser, version));
	return serialiser.GetBytes();
}

bool Load(VL::CollisionObject& shape, std::vector<uint8_t> const& bytes, VL::Version version = k_current)
{
	MemorySerialiser serialiser(bytes.data(), bytes.size());
	return shape.Serialise(serialiser, version);
}

class ConvexTest : public EngineTestFixture
{
};

TEST_F(ConvexTest, CubeOfSideTwoHasTheTextbookMass)
{
	for (bool bMerge : {true, false})
	{
		CollisionObjectConvex cube;
		MakeCube(cube, bMerge);
		float fMass = 0.0f;
		// Starts away from the origin, so a CalculateMass that never wrote the centre would fail
		// the check below.
		Vec3 v3Centre(9, 9, 9);
		VL::Mat33 m33Inertia;
		cube.CalculateMass(1.0f, fMass, v3Centre, m33Inertia);
		// Volume 2 * 2 * 2 = 8 at density 1. The inertia about an axis is (2^2 + 2^2) * 8 / 12 =
		// 16/3, with nothing off the diagonal.
		EXPECT_NEAR(fMass, 8.0f, 1e-5f);
		EXPECT_NEAR(v3Centre.Length(), 0.0f, 1e-6f);
		for (int r = 0; r < 3; ++r)
			for (int c = 0; c < 3; ++c)
				EXPECT_NEAR(m33Inertia[r][c], r == c ? 16.0f / 3.0f : 0.0f, 1e-5f) << r << "," << c;

		// Mass and inertia both scale linearly with density: 8 * 2.5 = 20.
		cube.CalculateMass(2.5f, fMass, v3Centre, m33Inertia);
		EXPECT_NEAR(fMass, 20.0f, 1e-4f);
		EXPECT_NEAR(m33Inertia[1][1], 2.5f * 16.0f / 3.0f, 1e-4f);
	}
}

TEST_F(ConvexTest, OffsetBoxMassCentreAndAdjacency)
{
	CollisionObjectConvex box;
	// The AABB takes a centre and half extents, so the sides are 1, 2 and 3 and the volume is 6.
	box.InitialiseBox(AABB(Vec3(1, 2, 3), Vec3(0.5f, 1.0f, 1.5f)));
	float fMass = 0.0f;
	Vec3 v3Centre;
	VL::Mat33 m33Inertia;
	box.CalculateMass(1.0f, fMass, v3Centre, m33Inertia);
	EXPECT_NEAR(fMass, 6.0f, 1e-4f);
	EXPECT_NEAR(VL::Distance(v3Centre, Vec3(1, 2, 3)), 0.0f, 1e-4f);
	// (b^2 + c^2) m / 12 with sides 1, 2, 3.
	EXPECT_NEAR(m33Inertia[0][0], (4.0f + 9.0f) * 6.0f / 12.0f, 1e-3f);
	// Zero here shows that the inertia is taken about the mass centre. About the world origin, the
	// offset (1, 2, 3) would add -6 * 1 * 2 = -12 to this entry.
	EXPECT_NEAR(m33Inertia[0][1], 0.0f, 1e-3f);

	CollisionObjectConvex::Data const* pData = box.GetData();
	ASSERT_NE(pData, nullptr);
	EXPECT_EQ(pData->nFlags, CollisionObjectConvex::k_nDataFlagBoxCentre | CollisionObjectConvex::k_nDataFlagBoxLayout);
	EXPECT_EQ(pData->v3Centre, Vec3(1, 2, 3));
	EXPECT_EQ(pData->box.v3HalfExtent, Vec3(0.5f, 1.0f, 1.5f));
	// The face order is part of what is checked: +y, -y, +z, -x, -z, +x. Reordering the faces in
	// InitialiseBox breaks this test even if the geometry stays right.
	Vec3 const pv3Normals[6] = {Vec3(0, 1, 0), Vec3(0, -1, 0), Vec3(0, 0, 1), Vec3(-1, 0, 0), Vec3(0, 0, -1), Vec3(1, 0, 0)};
	ASSERT_EQ(pData->GetNumPolygons(), 6);
	for (int f = 0; f < 6; ++f)
	{
		CollisionObjectConvex::Polygon const* pPolygon = pData->GetPolygon(f);
		EXPECT_EQ(pPolygon->v3Normal, pv3Normals[f]) << "face " << f;
		ASSERT_EQ(pPolygon->nNumCorners, 4);
		for (int k = 0; k < 4; ++k)
		{
			CollisionObjectConvex::Corner const& corner = pPolygon->GetCorners()[k];
			// The edge normal points at the face's middle.
			Vec3 v3Middle = Vec3(1, 2, 3) + MulComponents(pPolygon->v3Normal, Vec3(0.5f, 1.0f, 1.5f));
			EXPECT_GT((v3Middle - pData->vertices[corner.nVertex]).Dot(corner.v3EdgeNormal), 0.0f);
			EXPECT_GE(corner.nNeighbour, 0);
		}
	}
	// Twelve edges means that each one is stored once, though two faces share it; three of them
	// meet at every vertex.
	EXPECT_EQ(pData->edges.GetCount(), 12);
	for (int i = 0; i < 8; ++i)
		EXPECT_EQ(pData->GetNumAdjacent(i), 3);
	EXPECT_EQ(box.GetAABB().v3HalfExtent, Vec3(0.5f, 1.0f, 1.5f));
}

TEST_F(ConvexTest, LineTestHitsTheEntryFaceOnly)
{
	CollisionObjectConvex cube;
	MakeCube(cube);

	Collision hit;
	// The fraction is an input as well as a result: it is the limit a new hit has to beat, so it
	// must be set before the call. 1 stands for the full length of the line.
	hit.fFraction = 1.0f;
	ASSERT_TRUE(cube.TestLineForCollision(Vec3(0.2f, 5, 0.3f), Vec3(0, -1, 0), 10.0f, hit));
	// The line starts at y = 5 and meets the top face at y = 1, so it travels 4 of its 10 units:
	// fraction 0.4.
	EXPECT_NEAR(hit.fFraction, 0.4f, 1e-6f);
	EXPECT_NEAR(hit.fDistance, 4.0f, 1e-5f);
	EXPECT_EQ(hit.v3Normal, Vec3(0, 1, 0));
	EXPECT_NEAR(VL::Distance(hit.v3Position, Vec3(0.2f, 1, 0.3f)), 0.0f, 1e-5f);
	EXPECT_TRUE(hit.nFlags & VL::k_nCollisionLineHit);
	EXPECT_EQ(hit.pCollisionObjectA, &cube);

	// From inside nothing is entered.
	Collision inside;
	inside.fFraction = 1.0f;
	EXPECT_FALSE(cube.TestLineForCollision(Vec3(0, 0, 0), Vec3(0, -1, 0), 10.0f, inside));
	EXPECT_EQ(inside.fFraction, 1.0f);

	// A nearer hit already in the record stands.
	Collision nearer;
	// The cube would be hit at 0.4, which is beyond 0.3, so the call reports no hit. The odd
	// distance of 123 shows that the record was not touched.
	nearer.fFraction = 0.3f;
	nearer.fDistance = 123.0f;
	EXPECT_FALSE(cube.TestLineForCollision(Vec3(0.2f, 5, 0.3f), Vec3(0, -1, 0), 10.0f, nearer));
	EXPECT_EQ(nearer.fDistance, 123.0f);

	// Passing beside the cube.
	Collision miss;
	miss.fFraction = 1.0f;
	EXPECT_FALSE(cube.TestLineForCollision(Vec3(1.5f, 5, 0), Vec3(0, -1, 0), 10.0f, miss));
}

TEST_F(ConvexTest, EmptyShapeHasTheZeroBoxAndNoHits)
{
	CollisionObjectConvex empty;
	AABB box = empty.CalculateBoundingBox();
	EXPECT_EQ(box.v3Centre, VL::k_v3Zero);
	EXPECT_EQ(box.v3HalfExtent, VL::k_v3Zero);
	Collision hit;
	hit.fFraction = 1.0f;
	EXPECT_FALSE(empty.TestLineForCollision(Vec3(0, 5, 0), Vec3(0, -1, 0), 10.0f, hit));
}

TEST_F(ConvexTest, HullsBeyondTheTestsLimitsAreRefused)
{
	// The builder's tolerance keeps smooth clouds small, so the oversized hulls are made by hand:
	// a tetrahedron with 125 unused vertices, and one face of 32 corners.
	VL::ConvexHull hull;
	for (int i = 0; i < 129; ++i)
		hull.vertices.Append(Vec3((float)(i & 1), (float)((i >> 1) & 1), (float)(i == 3)));
	int32_t const pnFaces[4][3] = {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {2, 0, 3}};
	for (int f = 0; f < 4; ++f)
	{
		// A face is stored as its corner count followed by a vertex and neighbour pair per corner,
		// 7 integers for a triangle, so the offsets come out as 0, 7, 14 and 21.
		hull.faceOffsets.Append(hull.faceData.GetCount());
		hull.faceData.Append(3);
		for (int k = 0; k < 3; ++k)
		{
			hull.faceData.Append(pnFaces[f][k]);
			// Runs through the three other faces, so that no index is out of range or names the
			// face itself: f = 2 gives 3, 0, 1.
			hull.faceData.Append((f + k + 1) % 4);
		}
	}
	CollisionObjectConvex convex;
	// The shape holds a valid cube first, so that the checks after each refusal can tell an
	// untouched shape from a cleared one.
	MakeCube(convex);
	EXPECT_FALSE(convex.InitialiseFromHull(hull));
	EXPECT_EQ(convex.GetData()->vertices.GetCount(), 8) << "a refused hull leaves the shape as it was";

	VL::ConvexHull wide;
	// The angle step is 2 pi / 32, which puts the 32 points evenly round a unit circle in the
	// plane y = 0.
	for (int i = 0; i < 32; ++i)
		wide.vertices.Append(Vec3(std::cos(0.19634954f * (float)i), 0, std::sin(0.19634954f * (float)i)));
	wide.faceOffsets.Append(0);
	wide.faceData.Append(32);
	for (int i = 0; i < 32; ++i)
	{
		wide.faceData.Append(i);
		wide.faceData.Append(0);
	}
	EXPECT_FALSE(convex.InitialiseFromHull(wide));
	EXPECT_EQ(convex.GetData()->vertices.GetCount(), 8);
}

TEST_F(ConvexTest, RoundTripsThroughTheStreamAndTheCompound)
{
	CollisionObjectConvex cube;
	MakeCube(cube);
	cube.SetDataFlags(CollisionObjectConvex::k_nDataFlagRestOnCentreLine);
	std::vector<uint8_t> bytes = Save(cube);

	CollisionObjectConvex copy;
	ASSERT_TRUE(Load(copy, bytes));
	// Comparing a second save byte for byte covers every field in the stream, including those not
	// checked one by one below.
	EXPECT_EQ(Save(copy), bytes);
	CollisionObjectConvex::Data const* pData = copy.GetData();
	EXPECT_EQ(pData->nFlags, CollisionObjectConvex::k_nDataFlagRestOnCentreLine);
	EXPECT_EQ(pData->vertices.GetCount(), 8);
	EXPECT_EQ(pData->GetNumPolygons(), 6);
	EXPECT_EQ(copy.GetAABB().v3HalfExtent, Vec3(1, 1, 1));

	// A box keeps its box after loading, though the stream does not hold it.
	CollisionObjectConvex box;
	box.InitialiseBox(AABB(Vec3(0, 1, 0), Vec3(2, 1, 3)));
	CollisionObjectConvex boxCopy;
	ASSERT_TRUE(Load(boxCopy, Save(box)));
	EXPECT_EQ(boxCopy.GetData()->box.v3HalfExtent, Vec3(2, 1, 3));

	// Inside a compound.
	VL::CollisionObjectCombo* pCombo = new VL::CollisionObjectCombo();
	CollisionObjectConvex* pChild = new CollisionObjectConvex();
	MakeCube(*pChild);
	pCombo->AddCollisionObject(pChild);
	// The compound keeps its own reference to the child, so the one from new can be dropped here.
	// The child is still needed for the save below.
	pChild->Release();
	MemorySerialiser saver;
	ASSERT_TRUE(pCombo->Serialise(saver, k_current));
	VL::CollisionObjectCombo* pLoaded = new VL::CollisionObjectCombo();
	ASSERT_TRUE(Load(*pLoaded, saver.GetBytes()));
	ASSERT_EQ(pLoaded->GetNumChildren(), 1);
	EXPECT_EQ(pLoaded->GetChild(0)->GetType(), VL::CollisionObject::eTypeConvex);
	pLoaded->Release();
	pCombo->Release();
}

TEST_F(ConvexTest, OlderStreamsHaveNoFlagsWord)
{
	CollisionObjectConvex box;
	box.InitialiseBox(AABB(VL::k_v3Zero, Vec3(1, 1, 1)));
	std::vector<uint8_t> current = Save(box);
	std::vector<uint8_t> older = Save(box, VL::Version{1014});
	// The flags word is the only difference in size, 4 bytes.
	EXPECT_EQ(older.size() + 4, current.size());
	CollisionObjectConvex copy;
	ASSERT_TRUE(Load(copy, older, VL::Version{1014}));
	// InitialiseBox had set the box flags, but a 1014 stream cannot carry them, so they come back
	// as 0.
	EXPECT_EQ(copy.GetData()->nFlags, 0u);
	EXPECT_EQ(copy.GetData()->vertices.GetCount(), 8);
}

// Byte offsets in a saved cube of six quads: centre twice (32), flags (4), vertex count.
constexpr size_t k_nVertexCountOffset = 36;
constexpr size_t k_nFirstVertexOffset = 40;
// Each vertex takes 16 bytes, so this is 40 + 128 = 168. Each later array also starts with a
// 4-byte count, which is where the + 4 terms come from.
constexpr size_t k_nPolygonOffsetsCountOffset = k_nFirstVertexOffset + 8 * 16;
constexpr size_t k_nPolygonsCountOffset = k_nPolygonOffsetsCountOffset + 4 + 6 * 4;
constexpr size_t k_nFirstPolygonOffset = k_nPolygonsCountOffset + 4;
// A polygon is a 32-byte header, with the corner count at byte 16, then 24 bytes per corner: the
// edge normal, the vertex at byte 16 and the neighbour at byte 20. So the first corner's vertex
// lies 48 bytes into the polygon and its neighbour 52.
constexpr size_t k_nFirstEdgeOffset = k_nFirstPolygonOffset + 6 * (32 + 4 * 24) + 4;
constexpr size_t k_nFirstAdjacencyOffsetOffset = k_nFirstEdgeOffset + 12 * 16 + 4;
constexpr size_t k_nFirstAdjacencyOffset = k_nFirstAdjacencyOffsetOffset + 8 * 4 + 4;

struct DamageCase
{
	char const* szName;
	size_t nOffset;   // where a 32-bit word is overwritten; SIZE_MAX truncates instead
	int32_t nValue;
};

// GoogleTest finds this by argument-dependent lookup and uses it when it prints the parameter, so
// it has to stay in the same namespace as DamageCase.
void PrintTo(DamageCase const& c, std::ostream* pOut)
{
	*pOut << c.szName;
}

class ConvexDamagedStream : public EngineTestFixtureT<::testing::TestWithParam<DamageCase>>
{
};

TEST_P(ConvexDamagedStream, FailsAndLeavesAnEmptyShape)
{
	DamageCase const& c = GetParam();
	std::vector<uint8_t> bytes;
	{
		CollisionObjectConvex cube;
		MakeCube(cube);
		bytes = Save(cube);
	}
	if (c.nOffset == SIZE_MAX)
		bytes.resize(bytes.size() / 2);
	else
		std::memcpy(bytes.data() + c.nOffset, &c.nValue, 4);
	CollisionObjectConvex copy;
	EXPECT_FALSE(Load(copy, bytes));
	// A failed load still leaves a data block, only an empty one, so callers can read the counts
	// without a null check. This differs from a refused hull, which leaves the old contents in
	// place.
	ASSERT_NE(copy.GetData(), nullptr);
	EXPECT_EQ(copy.GetData()->vertices.GetCount(), 0);
	EXPECT_EQ(copy.GetData()->GetNumPolygons(), 0);
	Collision hit;
	hit.fFraction = 1.0f;
	EXPECT_FALSE(copy.TestLineForCollision(Vec3(0, 5, 0), Vec3(0, -1, 0), 10.0f, hit));
}

// Several values sit just past the valid range: vertices run from 0 to 7 and faces from 0 to 5, so
// 8 and 6 are the first bad indices. Thirty corners need 32 + 30 * 24 = 752 bytes, which still
// fits in the 768 bytes of the six polygons; from the fifth corner on they overlie the records of
// the next polygons.
INSTANTIATE_TEST_SUITE_P(Streams, ConvexDamagedStream,
	::testing::Values(DamageCase{"Truncated", SIZE_MAX, 0},
		DamageCase{"NegativeVertexCount", k_nVertexCountOffset, -1},
		DamageCase{"HugeVertexCount", k_nVertexCountOffset, 0x7fffffff},
		DamageCase{"PolygonOffsetOutside", k_nPolygonOffsetsCountOffset + 4, 100000},
		DamageCase{"PolygonOffsetMisaligned", k_nPolygonOffsetsCountOffset + 4, 2},
		DamageCase{"TooManyCorners", k_nFirstPolygonOffset + 16, 32},
		DamageCase{"CornersBeyondTheRecords", k_nFirstPolygonOffset + 16, 30},
		DamageCase{"CornerVertexOutside", k_nFirstPolygonOffset + 48, 8},
		DamageCase{"NeighbourOutside", k_nFirstPolygonOffset + 52, 6},
		DamageCase{"EdgeVertexOutside", k_nFirstEdgeOffset + 4, 8},
		DamageCase{"EdgeFaceOutside", k_nFirstEdgeOffset + 8, -2},
		DamageCase{"AdjacencyOffsetOutside", k_nFirstAdjacencyOffsetOffset, 100000},
		DamageCase{"AdjacencyCountBeyondTheStream", k_nFirstAdjacencyOffset, 1000},
		DamageCase{"AdjacentVertexOutside", k_nFirstAdjacencyOffset + 4, -1}),
	[](::testing::TestParamInfo<DamageCase> const& info) { return std::string(info.param.szName); });

TEST_F(ConvexTest, StreamWithMoreThan128VerticesIsRefused)
{
	// A hand-made stream that is sound but for its 129 vertices.
	MemorySerialiser saver;
	Vec3 v3Centre;
	uint32_t nFlags = 0;
	int32_t nCount = 129;
	int32_t nZero = 0;
	saver.SerialiseBytes(&v3Centre, 16);
	saver.SerialiseBytes(&v3Centre, 16);
	saver.SerialiseBytes(&nFlags, 4);
	saver.SerialiseBytes(&nCount, 4);
	for (int i = 0; i < nCount; ++i)
	{
		Vec3 v3((float)i, 0, 0);
		saver.SerialiseBytes(&v3, 16);
	}
	// No faces and no edges; every vertex's adjacency block is the same empty one.
	for (int i = 0; i < 3; ++i)
		saver.SerialiseBytes(&nZero, 4);
	saver.SerialiseBytes(&nCount, 4);
	for (int i = 0; i < nCount; ++i)
		saver.SerialiseBytes(&nZero, 4);
	// The adjacency data is counted in bytes: 4 bytes hold the one shared block, a neighbour count
	// of zero.
	int32_t nFour = 4;
	saver.SerialiseBytes(&nFour, 4);
	saver.SerialiseBytes(&nZero, 4);
	CollisionObjectConvex convex;
	EXPECT_FALSE(Load(convex, saver.GetBytes()));
	EXPECT_EQ(convex.GetData()->vertices.GetCount(), 0);

	// The same stream with 128 vertices loads.
	std::vector<uint8_t> bytes = saver.GetBytes();
	int32_t nFewer = 128;
	std::memcpy(bytes.data() + k_nVertexCountOffset, &nFewer, 4);
	// Cuts out the last vertex. This has to come before the adjacency edit, whose offset is worked
	// out for a stream that already has 128 vertices.
	bytes.erase(bytes.begin() + k_nFirstVertexOffset + 128 * 16, bytes.begin() + k_nFirstVertexOffset + 129 * 16);
	// The 12 bytes skip the three zero counts for polygon offsets, polygons and edges: 40 + 2048 +
	// 12 = 2100.
	size_t nAdjacencyCount = k_nFirstVertexOffset + 128 * 16 + 12;
	std::memcpy(bytes.data() + nAdjacencyCount, &nFewer, 4);
	// Drops one of the 129 offsets to match the new count. They are all zero, so it does not
	// matter which one goes.
	bytes.erase(bytes.begin() + nAdjacencyCount + 4, bytes.begin() + nAdjacencyCount + 8);
	// Loads into the same object that refused the longer stream, so a failed load must leave it
	// usable.
	EXPECT_TRUE(Load(convex, bytes));
	EXPECT_EQ(convex.GetData()->vertices.GetCount(), 128);
}

} // namespace
