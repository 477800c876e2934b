#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ParkGeometry.h"
#include "ParkScene.h"
#include "ParkWriter.h"
#include "world/SurfaceAttributes.h"

namespace
{

// A scene of flat ground and one curved bank round the centre, from angle a0 to a1.
std::string BankScene(float a0, float a1, int nSegments)
{
	return std::string(R"({"parkIndex": 0, "bounds": [-40, -40, 40, 40],
		"light": {"sky": [0.4, 0.4, 0.4], "sun": [0.6, 0.6, 0.6]},
		"materials": [{"name": "m", "textures": ["skatepark01_01"]}],
		"primitives": [{"type": "curvedBank", "centre": [0, -0.05, 0], "radius": 10, "run": 6, "height": 3,
			"deck": 2, "from": )") + std::to_string(a0) + R"(, "to": )" + std::to_string(a1) + R"(, "segments": )" +
		std::to_string(nSegments) + R"(, "material": "m"}], "volumes": []})";
}

struct BankCase
{
	const char* szName;
	float fFrom, fTo;
	float fProbeAngle;      // degrees: a direction the bank covers
	int nSegments;
};

class ParkCurvedBank : public ::testing::TestWithParam<BankCase>
{
};

// The board meets the slope from the centre side, rides up onto the deck at the height asked,
// finds the back wall from outside and the lip as a grind edge both ways.
TEST_P(ParkCurvedBank, RisesAwayFromItsCentreToADeckWithALip)
{
	const BankCase& c = GetParam();
	ParkScene scene;
	std::string sError;
	ASSERT_TRUE(ParkScene_Load(BankScene(c.fFrom, c.fTo, c.nSegments), scene, sError)) << sError;
	ASSERT_EQ(scene.faces.size(), size_t(3 * c.nSegments + 2));
	EXPECT_EQ(scene.edges.size(), size_t(2 * c.nSegments));
	const ParkFileData park = ParkScene_Build(scene);
	ParkGeometry geometry;
	geometry.Initialise(park, false);

	const float a = c.fProbeAngle * 3.14159265f / 180.0f;
	const VL::Vec3 v3Out(std::sin(a), 0.0f, std::cos(a));
	// Half way up the slope: a bank facing the centre.
	const ParkGeometry::Hit slope = geometry.TestSegment(v3Out * 13.0f + VL::Vec3(0, 10, 0), v3Out * 13.0f - VL::Vec3(0, 10, 0), true);
	ASSERT_TRUE(slope.bHit);
	EXPECT_NEAR(slope.v3Position.y, -0.05f + 1.5f, 0.05f);
	EXPECT_LT(slope.v3Normal.Dot(v3Out), -0.1f) << "the slope faces the centre";
	EXPECT_GT(slope.v3Normal.y, 0.5f);
	EXPECT_NE(slope.nAttribute & k_nSurfaceBank, 0u);
	// The deck on top.
	const ParkGeometry::Hit deck = geometry.TestSegment(v3Out * 17.0f + VL::Vec3(0, 10, 0), v3Out * 17.0f - VL::Vec3(0, 10, 0));
	ASSERT_TRUE(deck.bHit);
	EXPECT_NEAR(deck.v3Position.y, 2.95f, 0.01f);
	EXPECT_NEAR(deck.v3Normal.y, 1.0f, 1e-3f);
	// The back wall, met from outside.
	const ParkGeometry::Hit back = geometry.TestSegment(v3Out * 25.0f + VL::Vec3(0, 1, 0), v3Out * 15.0f + VL::Vec3(0, 1, 0));
	ASSERT_TRUE(back.bHit);
	EXPECT_GT(back.v3Normal.Dot(v3Out), 0.9f);
	// Nothing in the middle, and nothing at the opposite side of the arc when it is not closed.
	EXPECT_FALSE(geometry.TestSegment(VL::Vec3(0, 10, 0), VL::Vec3(0, -10, 0)).bHit);
	// Every lip edge lies on the slope's top circle.
	for (const ParkEdgeData& edge : scene.edges)
	{
		EXPECT_NEAR(std::hypot(edge.v3Start.x, edge.v3Start.z), 16.0f, 1e-3f);
		EXPECT_NEAR(edge.v3Start.y, 2.95f, 1e-4f);
	}
}

INSTANTIATE_TEST_SUITE_P(Arcs, ParkCurvedBank,
	::testing::Values(BankCase{"QuarterTurn", 0.0f, 90.0f, 45.0f, 4}, BankCase{"AcrossNorth", 300.0f, 60.0f, 0.0f, 6},
		BankCase{"MostOfARing", 110.0f, 430.0f, 270.0f, 20}),
	[](const ::testing::TestParamInfo<BankCase>& info) { return std::string(info.param.szName); });

// The ends of an open arc are closed: a board rolling along the deck's foot outside meets a wall.
TEST(ParkCurvedBankEnds, AnOpenArcIsClosedAtBothEnds)
{
	ParkScene scene;
	std::string sError;
	ASSERT_TRUE(ParkScene_Load(BankScene(0.0f, 90.0f, 3), scene, sError)) << sError;
	const ParkFileData park = ParkScene_Build(scene);
	ParkGeometry geometry;
	geometry.Initialise(park, false);
	// Start of the arc (along +z): its end faces -x, away from the arc.
	const ParkGeometry::Hit start = geometry.TestSegment(VL::Vec3(-5, 1, 17), VL::Vec3(1, 1, 17));
	ASSERT_TRUE(start.bHit);
	EXPECT_LT(start.v3Normal.x, -0.9f);
	// End of the arc (along +x): its end faces -z.
	const ParkGeometry::Hit end = geometry.TestSegment(VL::Vec3(17, 1, -5), VL::Vec3(17, 1, 1));
	ASSERT_TRUE(end.bHit);
	EXPECT_LT(end.v3Normal.z, -0.9f);
}

} // namespace
