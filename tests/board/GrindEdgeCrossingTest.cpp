#include "board/GrindEdgeCrossing.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/GrindEdgePark.h"

namespace
{

using VL::Vec3;

// A park that holds only grind edges, with their box tree as the loader builds it.
class GrindEdgeCrossingTest : public ::testing::Test
{
protected:
	void MakeEdges(const std::vector<World::GrindEdge>& edges) { GrindEdgePark_Set(park, edges); }
	World park{-1};
};

// Edges along z at x = 0, 2 and 4 (met going +x: their normal (-d.z, 0, d.x) points along +x when
// they run towards -z), one more the other way round, and one off to the side.
TEST_F(GrindEdgeCrossingTest, KeepsTheNearestCrossingMadeFromTheApproachSide)
{
	MakeEdges({
		{1, Vec3(4.0f, 3.0f, 5.0f), Vec3(4.0f, 3.0f, -5.0f)},
		{2, Vec3(2.0f, 1.0f, 5.0f), Vec3(2.0f, 5.0f, -5.0f)},
		{3, Vec3(1.0f, 9.0f, -5.0f), Vec3(1.0f, 9.0f, 5.0f)},
		{4, Vec3(6.0f, 0.0f, 20.0f), Vec3(6.0f, 0.0f, 30.0f)},
	});
	GrindEdgeCrossing crossing;
	ASSERT_TRUE(GrindEdgeCrossing_Find(&park, Vec3(-1.0f, 2.0f, 1.0f), Vec3(9.0f, 12.0f, 1.0f), 100.0f, crossing));
	ASSERT_NE(crossing.pEdge, nullptr);
	EXPECT_EQ(crossing.pEdge->nType, 2u) << "the edge running the other way is passed over";
	EXPECT_FLOAT_EQ(crossing.fT, 0.3f);
	EXPECT_FLOAT_EQ(crossing.fU, 0.4f);
	EXPECT_EQ(crossing.v3EdgePoint, Vec3(2.0f, 1.0f + 4.0f * 0.4f, 1.0f));
	EXPECT_NEAR(crossing.v3PathPoint.x, 2.0f, 1e-5f);
	EXPECT_NEAR(crossing.v3PathPoint.y, 5.0f, 1e-5f);
	EXPECT_NEAR(crossing.v3PathPoint.z, 1.0f, 1e-5f);
}

struct PathCase
{
	const char* szName;
	Vec3 v3Start;
	Vec3 v3End;
	bool bFound;
};

class GrindEdgeCrossingPath : public GrindEdgeCrossingTest, public ::testing::WithParamInterface<PathCase>
{
};

TEST_P(GrindEdgeCrossingPath, FindsOnlyRealCrossings)
{
	MakeEdges({{1, Vec3(0.0f, 2.0f, 5.0f), Vec3(0.0f, 2.0f, -5.0f)}});
	GrindEdgeCrossing crossing;
	EXPECT_EQ(GrindEdgeCrossing_Find(&park, GetParam().v3Start, GetParam().v3End, 100.0f, crossing), GetParam().bFound);
	EXPECT_EQ(crossing.pEdge != nullptr, GetParam().bFound);
}

INSTANTIATE_TEST_SUITE_P(Paths, GrindEdgeCrossingPath, ::testing::Values(
	PathCase{"Across", Vec3(-1.0f, 0.0f, 0.0f), Vec3(1.0f, 0.0f, 0.0f), true},
	PathCase{"FromTheOtherSide", Vec3(1.0f, 0.0f, 0.0f), Vec3(-1.0f, 0.0f, 0.0f), false},
	PathCase{"ShortOfTheEdge", Vec3(-3.0f, 0.0f, 0.0f), Vec3(-1.0f, 0.0f, 0.0f), false},
	PathCase{"PastItsEnd", Vec3(-1.0f, 0.0f, 6.0f), Vec3(1.0f, 0.0f, 6.0f), false},
	PathCase{"AlongIt", Vec3(-0.5f, 0.0f, -3.0f), Vec3(-0.5f, 0.0f, 3.0f), false},
	PathCase{"StraightDown", Vec3(-0.5f, 10.0f, 0.0f), Vec3(-0.5f, -10.0f, 0.0f), false}),
	[](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.szName); });

TEST_F(GrindEdgeCrossingTest, AParkWithoutEdgesFindsNothing)
{
	GrindEdgeCrossing crossing;
	EXPECT_FALSE(GrindEdgeCrossing_Find(&park, Vec3(-1.0f, 0.0f, 0.0f), Vec3(1.0f, 0.0f, 0.0f), 100.0f, crossing));
	EXPECT_FALSE(GrindEdgeCrossing_Find(nullptr, Vec3(-1.0f, 0.0f, 0.0f), Vec3(1.0f, 0.0f, 0.0f), 100.0f, crossing));
	MakeEdges({});
	EXPECT_FALSE(GrindEdgeCrossing_Find(&park, Vec3(-1.0f, 0.0f, 0.0f), Vec3(1.0f, 0.0f, 0.0f), 100.0f, crossing));
	EXPECT_EQ(crossing.pEdge, nullptr);
}

TEST_F(GrindEdgeCrossingTest, LooksOnlyWithinTheWidenedBox)
{
	// The edge lies 30 above the path: inside a box widened by 100 in y, outside one widened by 20.
	MakeEdges({{1, Vec3(0.0f, 32.0f, 5.0f), Vec3(0.0f, 32.0f, -5.0f)}});
	GrindEdgeCrossing crossing;
	EXPECT_TRUE(GrindEdgeCrossing_Find(&park, Vec3(-1.0f, 2.0f, 0.0f), Vec3(1.0f, 2.0f, 0.0f), 100.0f, crossing));
	EXPECT_FALSE(GrindEdgeCrossing_Find(&park, Vec3(-1.0f, 2.0f, 0.0f), Vec3(1.0f, 2.0f, 0.0f), 20.0f, crossing));
}

}
