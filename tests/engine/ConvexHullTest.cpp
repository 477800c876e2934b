#include "engine/ConvexHull.h"
#include "engine/RandFunc.h"

#include "support/EngineTestFixture.h"

#include <cmath>
#include <ostream>
#include <vector>

namespace
{

using VL::ConvexHull;
using VL::Vec3;

std::vector<Vec3> CubeCorners(float fHalf)
{
	std::vector<Vec3> points;
	for (int i = 0; i < 8; ++i)
		points.push_back(Vec3(i & 1 ? fHalf : -fHalf, i & 2 ? fHalf : -fHalf, i & 4 ? fHalf : -fHalf));
	return points;
}

// A deck-like cloud: a thin flat middle with its nose and tail kicked up.
std::vector<Vec3> BoardCloud()
{
	std::vector<Vec3> points;
	for (float fX : {-0.3f, 0.3f})
		for (float fY : {0.0f, 0.015f})
			for (float fZ : {-0.1f, 0.1f})
				points.push_back(Vec3(fX, fY, fZ));
	for (float fX : {-0.4f, 0.4f})
		for (float fY : {0.05f, 0.065f})
			for (float fZ : {-0.08f, 0.08f})
				points.push_back(Vec3(fX, fY, fZ));
	points.push_back(Vec3(-0.42f, 0.07f, 0.0f));
	points.push_back(Vec3(0.42f, 0.07f, 0.0f));
	return points;
}

// How the board builds its deck hull: seeds reset, then up to 20 attempts that move the jitter and
// merge factor as the status bytes ask; a hull of more than 128 vertices is refused.
bool BuildWithRetries(ConvexHull& hull, std::vector<Vec3> const& points)
{
	VL::s_nRandFuncSeed = 0;
	VL::s_nRandFuncSeed2 = 0;
	float fJitter = 0.0f;
	float fMerge = 0.125f;
	for (int nAttempt = 0; nAttempt < 20; ++nAttempt)
	{
		if (hull.InitialiseInternal(points.data(), (int)points.size(), 0, fJitter, fMerge))
			return hull.vertices.GetCount() <= 128;
		bool bJitter = hull.nStatus[ConvexHull::eStatusRetryWithJitter] != 0;
		bool bMerge = hull.nStatus[ConvexHull::eStatusRetryWithLessMerge] != 0;
		if (!bJitter && !bMerge)
			return false;
		if (bJitter)
			fJitter += 0.00002f;
		if (bMerge)
		{
			if (fMerge == 0.0f)
				fJitter += 0.00001f;
			fMerge *= 0.75f;
			if (fMerge < 0.001f)
				fMerge = 0.0f;
		}
	}
	return false;
}

Vec3 FaceNormal(ConvexHull const& hull, int nFace)
{
	Vec3 v3Normal;
	int nCorners = hull.GetFaceNumCorners(nFace);
	for (int k = 0; k < nCorners; ++k)
	{
		Vec3 const& a = hull.vertices[hull.GetFaceVertex(nFace, k)];
		Vec3 const& b = hull.vertices[hull.GetFaceVertex(nFace, (k + 1) % nCorners)];
		v3Normal += a.Cross(b);
	}
	return v3Normal.GetNormalised();
}

// Every edge is shared with the face named across it (which walks it the other way), every face
// turns its right-hand normal away from the hull's inside, and every vertex lies behind every face.
void ExpectClosedOutwardHull(ConvexHull const& hull)
{
	ASSERT_GT(hull.GetNumFaces(), 3);
	Vec3 v3Inside;
	for (Vec3 const& v3 : hull.vertices)
		v3Inside += v3;
	v3Inside /= (float)hull.vertices.GetCount();
	for (int nFace = 0; nFace < hull.GetNumFaces(); ++nFace)
	{
		int nCorners = hull.GetFaceNumCorners(nFace);
		ASSERT_GE(nCorners, 3);
		Vec3 v3Normal = FaceNormal(hull, nFace);
		float fD = v3Normal.Dot(hull.vertices[hull.GetFaceVertex(nFace, 0)]);
		EXPECT_LT(v3Normal.Dot(v3Inside), fD) << "face " << nFace << " faces inwards";
		for (Vec3 const& v3 : hull.vertices)
			EXPECT_LE(v3Normal.Dot(v3) - fD, 1e-4f) << "a vertex lies in front of face " << nFace;
		for (int k = 0; k < nCorners; ++k)
		{
			int nFrom = hull.GetFaceVertex(nFace, k);
			int nTo = hull.GetFaceVertex(nFace, (k + 1) % nCorners);
			int nOther = hull.GetFaceNeighbour(nFace, k);
			ASSERT_GE(nOther, 0);
			ASSERT_LT(nOther, hull.GetNumFaces());
			bool bFound = false;
			int nOtherCorners = hull.GetFaceNumCorners(nOther);
			for (int j = 0; j < nOtherCorners; ++j)
			{
				if (hull.GetFaceVertex(nOther, j) == nTo && hull.GetFaceVertex(nOther, (j + 1) % nOtherCorners) == nFrom)
				{
					bFound = true;
					EXPECT_EQ(hull.GetFaceNeighbour(nOther, j), nFace);
				}
			}
			EXPECT_TRUE(bFound) << "edge " << nFrom << "-" << nTo << " of face " << nFace << " has no twin";
		}
	}
}

class ConvexHullTest : public EngineTestFixture
{
protected:
	void SetUp() override
	{
		VL::s_nRandFuncSeed = 0;
		VL::s_nRandFuncSeed2 = 0;
	}
};

TEST_F(ConvexHullTest, CubeGivesQuadsWhenMergingAndTrianglesWithout)
{
	std::vector<Vec3> points = CubeCorners(1.0f);
	ConvexHull quads;
	ASSERT_TRUE(quads.InitialiseInternal(points.data(), 8, 0, 0.0f, 0.125f));
	EXPECT_EQ(quads.vertices.GetCount(), 8);
	ASSERT_EQ(quads.GetNumFaces(), 6);
	for (int nFace = 0; nFace < 6; ++nFace)
		EXPECT_EQ(quads.GetFaceNumCorners(nFace), 4);
	ExpectClosedOutwardHull(quads);
	for (Vec3 const& v3 : quads.vertices)
		EXPECT_EQ(VL::Abs(v3), Vec3(1, 1, 1)) << "without jitter the corners stay where they were";

	ConvexHull triangles;
	ASSERT_TRUE(triangles.InitialiseInternal(points.data(), 8, 0, 0.0f, 0.0f));
	EXPECT_EQ(triangles.vertices.GetCount(), 8);
	ASSERT_EQ(triangles.GetNumFaces(), 12);
	for (int nFace = 0; nFace < 12; ++nFace)
		EXPECT_EQ(triangles.GetFaceNumCorners(nFace), 3);
	ExpectClosedOutwardHull(triangles);
}

TEST_F(ConvexHullTest, CentreOfTheCubeIsNeverUsed)
{
	std::vector<Vec3> points = CubeCorners(0.5f);
	points.push_back(Vec3(0, 0, 0));
	ConvexHull hull;
	ASSERT_TRUE(hull.InitialiseInternal(points.data(), 9, 0, 0.0f, 0.125f));
	EXPECT_EQ(hull.vertices.GetCount(), 8);
	for (Vec3 const& v3 : hull.vertices)
		EXPECT_FALSE(v3.IsZero());
}

TEST_F(ConvexHullTest, BoardCloudGivesTheSameHullEveryTime)
{
	std::vector<Vec3> points = BoardCloud();
	ASSERT_EQ(points.size(), 18u);
	ConvexHull first;
	ConvexHull second;
	ASSERT_TRUE(BuildWithRetries(first, points));
	ASSERT_TRUE(BuildWithRetries(second, points));
	EXPECT_LE(first.vertices.GetCount(), 128);
	ExpectClosedOutwardHull(first);
	ASSERT_EQ(first.vertices.GetCount(), second.vertices.GetCount());
	ASSERT_EQ(first.faceData.GetCount(), second.faceData.GetCount());
	for (int i = 0; i < first.vertices.GetCount(); ++i)
		EXPECT_EQ(first.vertices[i], second.vertices[i]);
	for (int i = 0; i < first.faceData.GetCount(); ++i)
		EXPECT_EQ(first.faceData[i], second.faceData[i]);
	// The hull holds the whole cloud, up to the face tolerance (0.025 of the cloud's length, 0.84)
	// within which the builder leaves a point off.
	for (int nFace = 0; nFace < first.GetNumFaces(); ++nFace)
	{
		Vec3 v3Normal = FaceNormal(first, nFace);
		float fD = v3Normal.Dot(first.vertices[first.GetFaceVertex(nFace, 0)]);
		for (Vec3 const& v3Point : points)
			EXPECT_LE(v3Normal.Dot(v3Point) - fD, 0.025f * 0.84f);
	}
}

TEST_F(ConvexHullTest, FlatCloudBecomesAThinClosedSlab)
{
	std::vector<Vec3> points;
	for (int i = 0; i < 5; ++i)
		for (int j = 0; j < 4; ++j)
			points.push_back(Vec3((float)i * 0.25f, 0.3f, (float)j * 0.2f + (i == 2 ? 0.05f : 0.0f)));
	ConvexHull hull;
	ASSERT_TRUE(hull.InitialiseInternal(points.data(), (int)points.size(), 0, 0.0f, 0.125f));
	ExpectClosedOutwardHull(hull);
	float fLow = 1e9f;
	float fHigh = -1e9f;
	for (Vec3 const& v3 : hull.vertices)
	{
		fLow = std::fmin(fLow, v3.y);
		fHigh = std::fmax(fHigh, v3.y);
	}
	// The slab gains a quarter of 0.075 of the cloud's extent (1.0), centred on the plane.
	EXPECT_NEAR(fHigh - fLow, 0.075f / 4.0f, 1e-5f);
	EXPECT_NEAR((fHigh + fLow) * 0.5f, 0.3f, 1e-5f);
}

TEST_F(ConvexHullTest, JitterMovesTheVerticesReproducibly)
{
	std::vector<Vec3> points = CubeCorners(1.0f);
	ConvexHull hull;
	ASSERT_TRUE(hull.InitialiseInternal(points.data(), 8, 0, 0.001f, 0.125f));
	ExpectClosedOutwardHull(hull);
	bool bMoved = false;
	for (Vec3 const& v3 : hull.vertices)
		bMoved = bMoved || VL::Abs(v3) != Vec3(1, 1, 1);
	EXPECT_TRUE(bMoved);
	std::vector<Vec3> first(hull.vertices.begin(), hull.vertices.end());

	VL::s_nRandFuncSeed = 0;
	VL::s_nRandFuncSeed2 = 0;
	ASSERT_TRUE(hull.InitialiseInternal(points.data(), 8, 0, 0.001f, 0.125f));
	ASSERT_EQ(hull.vertices.GetCount(), (int)first.size());
	for (int i = 0; i < hull.vertices.GetCount(); ++i)
		EXPECT_EQ(hull.vertices[i], first[i]);
}

// Each coordinate moves by its draw times the cloud's largest extent, then times the jitter, the
// draws taken x, y, z point by point. Without merging nothing straightens the corners afterwards,
// and every corner of a box is a vertex, kept in input order. Coordinates of 0 keep the whole of
// their move, down to its last bit.
TEST_F(ConvexHullTest, JitterMovesEachCoordinateByItsDrawScaledByTheExtentThenTheJitter)
{
	std::vector<Vec3> points;
	for (int i = 0; i < 8; ++i)
		points.push_back(Vec3(i & 1 ? 3.7f : 0.0f, i & 2 ? 0.61f : 0.0f, i & 4 ? 1.3f : 0.0f));
	float const fRange = 3.7f;
	for (float fJitter : {0.0013f, 0.00002f, 0.00007f})
	{
		VL::s_nRandFuncSeed = 0;
		VL::s_nRandFuncSeed2 = 0;
		std::vector<Vec3> expected;
		for (Vec3 const& v3 : points)
		{
			float fX = VL::RandFunc() * fRange * fJitter;
			float fY = VL::RandFunc() * fRange * fJitter;
			float fZ = VL::RandFunc() * fRange * fJitter;
			expected.push_back(v3 + Vec3(fX, fY, fZ));
		}

		VL::s_nRandFuncSeed = 0;
		VL::s_nRandFuncSeed2 = 0;
		ConvexHull hull;
		ASSERT_TRUE(hull.InitialiseInternal(points.data(), 8, 0, fJitter, 0.0f));
		ASSERT_EQ(hull.vertices.GetCount(), 8);
		for (int i = 0; i < 8; ++i)
			EXPECT_EQ(hull.vertices[i], expected[i]) << "corner " << i << " with jitter " << fJitter;
	}
}

TEST_F(ConvexHullTest, ANoisyFlatCloudAsksForLessMergingAndTheRetryRuleBuildsIt)
{
	// Five points of a plank flat within 2 mm, in whole millimetres.
	auto mm = [](int x, int y, int z) { return Vec3((float)x * 0.001f, (float)y * 0.001f, (float)z * 0.001f); };
	std::vector<Vec3> const points = {mm(297, 1, 26), mm(-63, 1, -22), mm(242, 2, -31), mm(280, 1, 71), mm(55, 0, 4)};
	std::vector<Vec3> cube = CubeCorners(1.0f);
	ConvexHull hull;
	ASSERT_TRUE(hull.InitialiseInternal(cube.data(), 8, 0, 0.0f, 0.125f));
	EXPECT_FALSE(hull.InitialiseInternal(points.data(), (int)points.size(), 0, 0.0f, 0.125f));
	EXPECT_EQ(hull.nStatus[ConvexHull::eStatusRetryWithJitter], 0);
	EXPECT_EQ(hull.nStatus[ConvexHull::eStatusRetryWithLessMerge], 1);
	EXPECT_EQ(hull.vertices.GetCount(), 8) << "a failed build keeps the last hull";
	EXPECT_EQ(hull.GetNumFaces(), 6);

	ConvexHull retried;
	ASSERT_TRUE(BuildWithRetries(retried, points));
	ExpectClosedOutwardHull(retried);
}

struct DegenerateCase
{
	char const* szName;
	std::vector<Vec3> points;
};

void PrintTo(DegenerateCase const& c, std::ostream* pOut)
{
	*pOut << c.szName;
}

class ConvexHullDegenerate : public EngineTestFixtureT<::testing::TestWithParam<DegenerateCase>>
{
};

TEST_P(ConvexHullDegenerate, FailsWithoutAskingForARetryAndKeepsTheOldHull)
{
	std::vector<Vec3> cube = CubeCorners(1.0f);
	ConvexHull hull;
	ASSERT_TRUE(hull.InitialiseInternal(cube.data(), 8, 0, 0.0f, 0.125f));
	std::vector<Vec3> const& points = GetParam().points;
	EXPECT_FALSE(hull.InitialiseInternal(points.data(), (int)points.size(), 0, 0.0f, 0.125f));
	EXPECT_EQ(hull.nStatus[0], 0);
	EXPECT_EQ(hull.nStatus[1], 0);
	EXPECT_EQ(hull.vertices.GetCount(), 8);
	EXPECT_EQ(hull.GetNumFaces(), 6);
}

INSTANTIATE_TEST_SUITE_P(Clouds, ConvexHullDegenerate,
	::testing::Values(DegenerateCase{"TwoPoints", {Vec3(0, 0, 0), Vec3(1, 2, 3)}},
		DegenerateCase{"OnePoint", {Vec3(1, 1, 1)}},
		DegenerateCase{"AllOnOneSpot", {Vec3(1, 1, 1), Vec3(1, 1, 1), Vec3(1, 1, 1)}},
		DegenerateCase{"Collinear", {Vec3(0.5f, 0.5f, 0.5f), Vec3(0, 0, 0), Vec3(2, 2, 2), Vec3(1, 1, 1)}},
		DegenerateCase{"ThirdPointTooNearTheLine", {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0.5f, 0.03f, 0), Vec3(0.2f, 0, 0.01f)}},
		DegenerateCase{"None", {}}),
	[](::testing::TestParamInfo<DegenerateCase> const& info) { return std::string(info.param.szName); });

} // namespace

namespace
{

// The fifth point lies on the line through the first two, beyond the first, and in the plane of the
// start triangle: once the fourth point has made a tetrahedron, the edge between the first two points
// is shared by two faces whose planes both hold the fifth point. Rounding lets one of them see it and
// not the other, so that edge lands on the horizon and the face through it and the point has no area.
std::vector<Vec3> const k_pointOnAnEdgeLine = {
	Vec3(2, 0, 1), Vec3(2, -2, -1), Vec3(-2, -1, -2), Vec3(-1, 1, -2), Vec3(2, 1, 2)};

TEST_F(ConvexHullTest, AFaceWithNoAreaAsksForJitterAndKeepsTheOldHull)
{
	std::vector<Vec3> cube = CubeCorners(1.0f);
	for (float fMerge : {0.0f, 0.125f})
	{
		SCOPED_TRACE(fMerge);
		ConvexHull hull;
		ASSERT_TRUE(hull.InitialiseInternal(cube.data(), 8, 0, 0.0f, 0.125f));
		std::vector<int> const faceData(hull.faceData.begin(), hull.faceData.end());
		std::vector<int> const faceOffsets(hull.faceOffsets.begin(), hull.faceOffsets.end());
		std::vector<Vec3> const vertices(hull.vertices.begin(), hull.vertices.end());

		EXPECT_FALSE(hull.InitialiseInternal(k_pointOnAnEdgeLine.data(), 5, 0, 0.0f, fMerge));
		EXPECT_EQ(hull.nStatus[ConvexHull::eStatusRetryWithJitter], 1);
		EXPECT_EQ(hull.nStatus[ConvexHull::eStatusRetryWithLessMerge], 0);
		EXPECT_EQ(std::vector<int>(hull.faceData.begin(), hull.faceData.end()), faceData);
		EXPECT_EQ(std::vector<int>(hull.faceOffsets.begin(), hull.faceOffsets.end()), faceOffsets);
		EXPECT_EQ(std::vector<Vec3>(hull.vertices.begin(), hull.vertices.end()), vertices);
	}

	// Jitter moves the fifth point off the line, and the hull holds all five points.
	ConvexHull retried;
	ASSERT_TRUE(BuildWithRetries(retried, k_pointOnAnEdgeLine));
	ExpectClosedOutwardHull(retried);
	EXPECT_EQ(retried.vertices.GetCount(), 5);
}

} // namespace
