#include "game/control/ContactScan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/DynamicObjectSkateboard.h"
#include "engine/CollisionObjectAABBMesh.h"
#include "engine/Physics.h"
#include "engine/StaticObject.h"
#include "game/frame/GameStep.h"
#include "support/GLTest.h"
#include "support/GameWorld.h"
#include "support/scenario/Scenario.h"
#include "support/scenario/ScenarioPark.h"

// The step's scan of the board's contacts, on the real physics: wheels rolling push nothing worth
// counting; the deck hitting the ground does.
namespace
{

class ContactScan : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(GLTest_MakeContextCurrent());
		ASSERT_TRUE(scenario.Start());
	}

	Scenario scenario;
};

TEST_F(ContactScan, WheelsOnTheGroundCarryNoImpulse)
{
	scenario.Run({}, 30);
	EXPECT_EQ(g_nNumWheelsOnGround, 4);
	EXPECT_FALSE(ContactScan_Scan());
	EXPECT_GT(g_v3MostUpFacingNormal.y, 0.99f);
	EXPECT_FALSE(scenario.Steps().back().bCollisionOccured);
}

TEST_F(ContactScan, ADeckDroppedOnItsBackDoes)
{
	VL::MFrame frame = Scenario::Standing();
	frame.m33Rotation = VL::Mat33(VL::Vec3(1, 0, 0), VL::Vec3(0, -1, 0), VL::Vec3(0, 0, -1));
	frame.v3Translation.y = 1.5f;
	scenario.PlaceBoard(frame, VL::Vec3(0.0f, -10.0f, 0.0f));
	bool bImpulse = false;
	for (int i = 0; i < 20 && !bImpulse; ++i)
	{
		scenario.Frame({});
		bImpulse = scenario.Steps().back().bCollisionOccured;
	}
	EXPECT_TRUE(bImpulse);
	EXPECT_GT(scenario.Steps().back().v3MostUpFacingNormal.y, 0.99f);
}

TEST_F(ContactScan, WithTheBoardSoundsOffNothingIsScanned)
{
	g_bSoundLoopsOff = false;
	VL::MFrame frame = Scenario::Standing();
	frame.m33Rotation = VL::Mat33(VL::Vec3(1, 0, 0), VL::Vec3(0, -1, 0), VL::Vec3(0, 0, -1));
	frame.v3Translation.y = 1.5f;
	scenario.PlaceBoard(frame, VL::Vec3(0.0f, -10.0f, 0.0f));
	scenario.Run({}, 20);
	for (const ScenarioStep& step : scenario.Steps())
		EXPECT_FALSE(step.bCollisionOccured);
}


// Where the board meets the park for the scrape buckets: lying on its deck on a surface, or riding
// its trucks along a rail under them.
enum class Contact
{
	eDeckDown,
	eTrucks,
};

struct ParkBucketCase
{
	const char* szName;
	Contact eContact;
	int32_t nSurface;     // the material of a surface laid over the park; -1: the park's own at the place
	VL::Vec3 v3Place;     // on the park's own surfaces
	std::vector<int> buckets;
};

void PrintTo(const ParkBucketCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

// The harness's park with, where asked, a surface of one material over it (its polygons carry the
// material in their attribute word, as a park file's do); the board slides on it through the
// game's step, and each step's scan is added up.
class ContactScanBuckets : public ::testing::TestWithParam<ParkBucketCase>
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(GLTest_MakeContextCurrent());
		ASSERT_TRUE(scenario.Start());
	}
	void TearDown() override
	{
		if (pSurface)
		{
			VL::Physics::s_pPhysics->RemoveStaticObject(pSurface);
			pSurface->Release();
		}
	}

	// A level quad facing up at height y over [x0, x1] x [z0, z1].
	void Lay(float x0, float x1, float z0, float z1, float y, uint32_t nAttribute)
	{
		auto* pMesh = new VL::CollisionObjectAABBMesh();
		pMesh->Initialise(4, 1, 4);
		pMesh->AddVertex(VL::Vec3(x0, y, z0));
		pMesh->AddVertex(VL::Vec3(x1, y, z0));
		pMesh->AddVertex(VL::Vec3(x1, y, z1));
		pMesh->AddVertex(VL::Vec3(x0, y, z1));
		const int32_t anIndices[4] = {0, 1, 2, 3};
		pMesh->AddPolygon(4, anIndices, nAttribute);
		pSurface = GameWorld_MakeStatic(pMesh);
		VL::Physics::s_pPhysics->AddStaticObject(pSurface);
	}

	Scenario scenario;
	VL::StaticObject* pSurface = nullptr;
};

// Over the park's level ground, away from everything the harness places.
const VL::Vec3 k_v3Lane(-40.0f, 0.0f, 150.0f);
constexpr float k_fSurfaceHeight = 2.0f;

TEST_P(ContactScanBuckets, FollowThePartAndTheMaterialTouched)
{
	const ParkBucketCase& c = GetParam();
	const bool bLaid = c.nSurface >= 0;
	const VL::Vec3 v3At = bLaid ? k_v3Lane : c.v3Place;
	const float y = bLaid ? k_fSurfaceHeight : 0.0f;
	const VL::Mat33 upright(VL::Vec3(-1, 0, 0), VL::Vec3(0, 1, 0), VL::Vec3(0, 0, -1));
	const VL::Mat33 upsideDown(VL::Vec3(1, 0, 0), VL::Vec3(0, -1, 0), VL::Vec3(0, 0, -1));
	VL::MFrame frame;
	VL::Vec3 v3Velocity;
	const uint32_t nMaterial = bLaid ? uint32_t(c.nSurface) : 0u;
	switch (c.eContact)
	{
	case Contact::eDeckDown:
		if (bLaid)
			Lay(v3At.x - 10.0f, v3At.x + 10.0f, v3At.z - 20.0f, v3At.z + 5.0f, y, nMaterial);
		frame = VL::MFrame(upsideDown, VL::Vec3(v3At.x, y + 0.3f, v3At.z));
		v3Velocity = VL::Vec3(0.0f, -1.0f, -8.0f);
		break;
	case Contact::eTrucks:
		// Narrower than the wheels' track: only the trucks' hangers touch it.
		Lay(v3At.x - 0.3f, v3At.x + 0.3f, v3At.z - 20.0f, v3At.z + 5.0f, y, nMaterial);
		frame = VL::MFrame(upright, VL::Vec3(v3At.x, y + 1.0f, v3At.z));
		v3Velocity = VL::Vec3(0.0f, -1.0f, -8.0f);
		break;
	}
	scenario.PlaceBoard(frame, v3Velocity);
	scenario.PlaceCamera();

	float afScrape[k_nContactScrapeBuckets] = {};
	float fImpulse = 0.0f;
	for (int i = 0; i < 12; ++i)
	{
		scenario.Frame({});
		ContactScanResult result;
		ContactScan_Scan(&result);
		// The first steps settle the board onto the surface.
		if (i < 4)
			continue;
		fImpulse += result.fImpulseSum;
		for (int k = 0; k < k_nContactScrapeBuckets; ++k)
			afScrape[k] += result.afScrape[k];
	}
	const VL::Vec3 v3Now = scenario.Body().frame.v3Translation;
	EXPECT_GT(v3Now.y, y) << "the board stayed on the surface";
	EXPECT_GT(fImpulse, 0.0f) << "the surface pushed the board";
	for (int k = 0; k < k_nContactScrapeBuckets; ++k)
	{
		const bool bExpected = std::find(c.buckets.begin(), c.buckets.end(), k) != c.buckets.end();
		if (bExpected)
			EXPECT_GT(afScrape[k], 0.0f) << "bucket " << k;
		else
			EXPECT_EQ(afScrape[k], 0.0f) << "bucket " << k;
	}
}

INSTANTIATE_TEST_SUITE_P(Surfaces, ContactScanBuckets,
	::testing::Values(ParkBucketCase{"DeckOnTheParksGround", Contact::eDeckDown, -1, VL::Vec3(0.0f, 0.0f, 100.0f), {2}},
		ParkBucketCase{"DeckOnTheParksGrass", Contact::eDeckDown, -1, VL::Vec3(40.0f, 0.0f, 3.0f), {6}},
		ParkBucketCase{"DeckOnHard", Contact::eDeckDown, 0x100000, VL::Vec3(), {4}},
		ParkBucketCase{"DeckOnWood", Contact::eDeckDown, 0x200000, VL::Vec3(), {5}},
		ParkBucketCase{"DeckOnTheOtherGrass", Contact::eDeckDown, 0x600000, VL::Vec3(), {6}},
		ParkBucketCase{"DeckOnAnUnknownMaterial", Contact::eDeckDown, 0x900000, VL::Vec3(), {2, 5}},
		ParkBucketCase{"TrucksOnOrdinary", Contact::eTrucks, 0, VL::Vec3(), {0}},
		ParkBucketCase{"TrucksOnHard", Contact::eTrucks, 0x100000, VL::Vec3(), {1}},
		ParkBucketCase{"TrucksOnWood", Contact::eTrucks, 0x200000, VL::Vec3(), {}}),
	[](const ::testing::TestParamInfo<ParkBucketCase>& info) { return std::string(info.param.szName); });

// The board lying on its deck on the park's ground: its contacts scrape only while it moves mostly
// along the ground, (v . n)^2 below 0.2 |v|^2; they push it either way.
TEST_F(ContactScan, OnlyASlidingContactScrapes)
{
	VL::MFrame frame = Scenario::Standing();
	frame.m33Rotation = VL::Mat33(VL::Vec3(1, 0, 0), VL::Vec3(0, -1, 0), VL::Vec3(0, 0, -1));
	frame.v3Translation.y = 0.3f;
	scenario.PlaceBoard(frame, VL::Vec3(0.0f, -1.0f, -4.0f));
	scenario.Run({}, 6);
	ASSERT_GT(g_v3MostUpFacingNormal.y, 0.99f) << "lying on the ground";

	const struct
	{
		VL::Vec3 v3Velocity;
		bool bScrapes;
	} cases[] = {
		{VL::Vec3(0.0f, 0.0f, -5.0f), true},       // along the ground
		{VL::Vec3(0.0f, 2.0f, -5.0f), true},       // (v . n)^2 = 4 of 29
		{VL::Vec3(0.0f, 5.0f, -5.0f), false},      // half and half
		{VL::Vec3(0.0f, 5.0f, 0.0f), false},       // straight off the ground
		{VL::Vec3(0.0f, -5.0f, 0.0f), false},      // straight into it
	};
	VL::DynamicObjectSkateboard& body = scenario.Body();
	for (const auto& c : cases)
	{
		body.v3Velocity = c.v3Velocity;
		ContactScanResult result;
		ContactScan_Scan(&result);
		EXPECT_GT(result.fImpulseSum, 0.0f);
		EXPECT_EQ(result.afScrape[2] > 0.0f, c.bScrapes) << c.v3Velocity.y << " " << c.v3Velocity.z;
		for (int k = 0; k < k_nContactScrapeBuckets; ++k)
			EXPECT_TRUE(k == 2 || result.afScrape[k] == 0.0f) << k;
	}
}

// Rolling on its wheels, the board's contacts add to no bucket and to no impulse.
TEST_F(ContactScan, WheelsAddToNoBucket)
{
	scenario.PlaceBoard(Scenario::Standing(), Scenario::Rolling(10.0f));
	for (int i = 0; i < 30; ++i)
	{
		scenario.Frame({});
		ContactScanResult result;
		ContactScan_Scan(&result);
		EXPECT_EQ(result.fImpulseSum, 0.0f) << i;
		for (int k = 0; k < k_nContactScrapeBuckets; ++k)
			EXPECT_EQ(result.afScrape[k], 0.0f) << i << " bucket " << k;
	}
	EXPECT_EQ(g_nNumWheelsOnGround, 4);
}

}
