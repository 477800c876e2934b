/*
 * Steps the skateboard's rigid body and compares its velocity, spin, lean, slide and ground state
 * with worked-out values. The fixture loads the wheels and collision points, creates a world and
 * puts one body in it. Tests without ground write ray hits into the wheel slots, call the body's
 * Update directly and read the velocity with gravity's share taken off. Update empties those
 * slots, so the hits have to come before each call. The later tests add a ground mesh and step the
 * whole world, which finds the hits itself.
 */
#include "board/DynamicObjectSkateboard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "BoardTestSupport.h"
#include "board/BoardCollisionShape.h"
#include "board/BoardMeshFiles.h"
#include "engine/CollisionObjectCombo.h"
#include "engine/Physics.h"
#include "support/EngineTestFixture.h"
#include "support/GameWorld.h"

namespace
{

using VL::Vec3;

// This makes 125 steps a second: 250 steps are two seconds, and gravity adds 70.35487 x 0.008 =
// 0.563 of downward speed in each step.
constexpr float k_fDt = 0.008f;
constexpr float k_fGravity = -70.35487f;

// The shipped board's body in a world of the game's settings, without ground unless a test adds it.
class BoardBody : public EngineTestFixture
{
protected:
	void SetUp() override
	{
		BoardFolders folders;
		ASSERT_TRUE(BoardMeshFiles_Load("deck.bin", "truck.bin", "wheel.bin", geometry));
		for (int i = 0; i < 4; ++i)
		{
			wheelCentres[i] = geometry.wheelFrame[i].v3Translation;
			radii[i] = geometry.pfWheelRadius[i];
		}
		ASSERT_TRUE(BoardCollisionShape_ReadPoints(BoardFolders::ResPath("collision.bin").c_str(), points));
		pWorld = GameWorld_Create(nullptr);
		ASSERT_NE(pWorld, nullptr);
		nIdBefore = VL::s_nDynamicObjectID;
		pBody = DynamicObjectSkateboard_Create(wheelCentres, radii, points, 1.0f);
		pWorld->AddDynamicObject(pBody, true);
		pBody->fFriction = 0.1f;
		pBody->Clear();
	}
	// Runs also when an ASSERT in SetUp stopped early, hence the null checks. Each object leaves
	// the world before its Release, and the world goes last.
	void TearDown() override
	{
		if (pGround)
		{
			pWorld->RemoveStaticObject(pGround);
			pGround->Release();
		}
		if (pBody)
		{
			pWorld->RemoveDynamicObject(pBody);
			pBody->Release();
		}
		GameWorld_Destroy();
	}

	// Gives wheel i a ray hit at the board-space point with the world-space normal.
	void Hit(int i, const Vec3& v3Point, const Vec3& v3Normal, uint32_t nAttribute = 0)
	{
		// The distance 0.5 marks the slot as hit; an empty slot holds -1. The next Update uses the
		// hit up, so it must be given again for each step.
		pBody->AddLineCollision(i, nullptr, nullptr, nAttribute, 0.5f, v3Point, v3Normal);
	}
	// Hits for the listed wheels on the plane through (0, -1, 0) with the given unit normal.
	void HitPlane(const std::vector<int>& wheelList, const Vec3& v3Normal)
	{
		for (int i : wheelList)
		{
			// x and z stay those of the wheel and only y is solved for, so the normal must not be
			// horizontal. With normal (0, 0.8, 0.6) and z = 2, y is -1 - 1.2 / 0.8 = -2.5.
			Vec3 p = wheelCentres[i];
			// y on the plane n . (p - (0, -1, 0)) = 0.
			p.y = -1.0f - (v3Normal.x * p.x + v3Normal.z * p.z) / v3Normal.y;
			Hit(i, p, v3Normal);
		}
	}
	// The velocity the board's own rule left, before the base step added gravity.
	Vec3 RuleVelocity() const { return pBody->v3Velocity - Vec3(0.0f, k_fGravity * k_fDt, 0.0f); }

	BoardGeometry geometry;
	Vec3 wheelCentres[4];
	float radii[4] = {};
	Vec3 points[18];
	VL::Physics* pWorld = nullptr;
	VL::DynamicObjectSkateboard* pBody = nullptr;
	VL::StaticObject* pGround = nullptr;
	int nIdBefore = 0;
};

::testing::AssertionResult VecNear(const Vec3& actual, const Vec3& expected, float fTolerance = 1e-4f)
{
	// Compares each component by itself; a NaN fails the <= and so ends in the failure message.
	if (std::fabs(actual.x - expected.x) <= fTolerance && std::fabs(actual.y - expected.y) <= fTolerance
		&& std::fabs(actual.z - expected.z) <= fTolerance)
		return ::testing::AssertionSuccess();
	return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not ("
										 << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

TEST_F(BoardBody, CreationValues)
{
	EXPECT_EQ(pBody->nID, nIdBefore);
	EXPECT_EQ(VL::s_nDynamicObjectID, nIdBefore + 1);
	EXPECT_FLOAT_EQ(pBody->fMass, 1500.0f);
	EXPECT_FLOAT_EQ(pBody->fRestScale, 0.2f);
	EXPECT_TRUE(pBody->nFlags & VL::DynamicObject::k_nNoDamping);
	EXPECT_FLOAT_EQ(pBody->fSideGrip, 4.7f);
	EXPECT_FLOAT_EQ(pBody->fSteerFactor, 1.0f);
	EXPECT_FLOAT_EQ(pBody->fDrivenWheelShare, 0.5f);
	EXPECT_FLOAT_EQ(pBody->pfCarValues[0], -0.0015f);
	EXPECT_FLOAT_EQ(pBody->pfCarValues[1], 69.444443f);
	EXPECT_FLOAT_EQ(pBody->pfCarValues[2], -27.777779f);
	EXPECT_FLOAT_EQ(pBody->fCarLimit, 20.0f);
	EXPECT_FLOAT_EQ(pBody->fCarTrail, 0.1f);
	EXPECT_EQ(pBody->nControlMode, 1);
	EXPECT_EQ(pBody->v3GroundNormal, Vec3(0.0f, 1.0f, 0.0f));
	EXPECT_EQ(pBody->GetNumLineIntersections(), 4);
	ASSERT_EQ(pBody->wheels.GetCount(), 4);
	// The order of the wheels matters to the hit lists below: 0 and 1 share the front truck, 2 and
	// 3 the back one.
	const uint32_t pnFlags[4] = {1, 1, 6, 6};
	for (int i = 0; i < 4; ++i)
	{
		const VL::BoardWheel& wheel = pBody->wheels[i];
		EXPECT_EQ(wheel.nFlags, pnFlags[i]);
		EXPECT_TRUE(VecNear(wheel.v3Centre, wheelCentres[i], 1e-6f));
		EXPECT_FLOAT_EQ(wheel.fRadius, 0.27f);
		EXPECT_FLOAT_EQ(wheel.fInvRadius, 1.0f / 0.27f);
		EXPECT_EQ(wheel.m33Rest, VL::k_m33Identity);
	}

	// The centre of mass sits lower than the shape's own by 0.43449938 x the world box's half height.
	auto* pPlain = new VL::DynamicObject();
	// This plain body shares the board's collision object, so a difference between the two centres
	// of mass comes from the board's own adjustment. That lowers y and leaves z alone.
	pPlain->SetCollisionObject(pBody->pCollisionObject);
	pPlain->SetCollisionObjectChanged(0);
	pPlain->SetFrame(VL::MFrame());
	const float fDrop = 0.43449938f * pPlain->worldAABB.v3HalfExtent.y;
	EXPECT_NEAR(pBody->v3CentreOfMass.y, pPlain->v3CentreOfMass.y - fDrop, 1e-6f);
	EXPECT_NEAR(pBody->v3CentreOfMass.z, pPlain->v3CentreOfMass.z, 1e-6f);
	pPlain->Release();
}

TEST_F(BoardBody, ClearKeepsLocksGripAndSteerFactor)
{
	// Every field that Clear resets starts away from its cleared value, so one that it missed
	// would show. The two locks, fSideGrip and fSteerFactor must survive, so a test that sets them
	// keeps them across Clear.
	pBody->v3Velocity = Vec3(1.0f, 2.0f, 3.0f);
	pBody->fSteerInput = 0.5f;
	pBody->pfDriveInput[4] = 1.0f;
	pBody->nControlMode = -1;
	pBody->nDriveState = 7;
	pBody->fLean = 0.2f;
	pBody->fLastSteerInput = 0.3f;
	pBody->fSteerInputChange = 0.1f;
	pBody->fSlide = 0.4f;
	pBody->v3GroundNormal = Vec3(0.0f, 0.0f, 1.0f);
	pBody->v3LastGroundNormal = Vec3(1.0f, 0.0f, 0.0f);
	pBody->nWheelsOnGround = 3;
	pBody->bLockTo2D = 1;
	pBody->bWheelsLocked = 1;
	pBody->fSideGrip = 0.1f;
	pBody->fSteerFactor = 0.1f;
	pBody->wheels[2].fSpinRate = 5.0f;
	pBody->wheels[2].fSpinAngle = 1.0f;
	pBody->wheels[2].v3Centre = Vec3(9.0f, 9.0f, 9.0f);
	pBody->wheels[2].m33Spin.SetZero();

	pBody->Clear();
	EXPECT_EQ(pBody->v3Velocity, Vec3(0.0f, 0.0f, 0.0f));
	EXPECT_EQ(pBody->fSteerInput, 0.0f);
	EXPECT_EQ(pBody->pfDriveInput[4], 0.0f);
	EXPECT_EQ(pBody->nControlMode, 1);
	EXPECT_EQ(pBody->nDriveState, 0);
	EXPECT_EQ(pBody->fLean, 0.0f);
	EXPECT_EQ(pBody->fLastSteerInput, 0.0f);
	EXPECT_EQ(pBody->fSteerInputChange, 0.0f);
	EXPECT_EQ(pBody->fSlide, 0.0f);
	EXPECT_EQ(pBody->v3GroundNormal, Vec3(0.0f, 1.0f, 0.0f));
	EXPECT_EQ(pBody->v3LastGroundNormal, Vec3(0.0f, 1.0f, 0.0f));
	EXPECT_EQ(pBody->nWheelsOnGround, 0);
	EXPECT_EQ(pBody->wheels[2].fSpinRate, 0.0f);
	EXPECT_EQ(pBody->wheels[2].fSpinAngle, 0.0f);
	EXPECT_EQ(pBody->wheels[2].v3Centre, wheelCentres[2]);
	EXPECT_EQ(pBody->wheels[2].m33Spin, pBody->wheels[2].m33Rest);
	EXPECT_EQ(pBody->bLockTo2D, 1);
	EXPECT_EQ(pBody->bWheelsLocked, 1);
	EXPECT_FLOAT_EQ(pBody->fSideGrip, 0.1f);
	EXPECT_FLOAT_EQ(pBody->fSteerFactor, 0.1f);
}

TEST_F(BoardBody, InTheAirOnlyDampingActs)
{
	pBody->v3AngularVelocity = Vec3(1.0f, -2.0f, 0.5f);
	pBody->fLean = 0.4f;
	pBody->fSlide = 0.3f;
	pBody->v3GroundNormal = Vec3(0.0f, 0.8f, 0.6f);
	pBody->v3LastGroundNormal = Vec3(0.6f, 0.8f, 0.0f);
	pBody->wheels[1].fSpinRate = 10.0f;
	// Taken before Update, which changes the angular velocity. One step keeps 0.995 of the angular
	// momentum, which here comes to a velocity of (0.995, -1.99, 0.4975).
	const Vec3 v3Momentum = pBody->m33WorldInertia.Rotate(pBody->v3AngularVelocity) * 0.995f;
	const Vec3 v3Expected = pBody->m33WorldInverseInertia.Rotate(v3Momentum);
	pBody->Update(k_fDt);
	EXPECT_TRUE(VecNear(pBody->v3AngularVelocity, v3Expected, 1e-5f));
	EXPECT_FLOAT_EQ(pBody->fLean, 0.3f);
	EXPECT_FLOAT_EQ(pBody->wheels[1].fSpinRate, 9.95f);
	EXPECT_EQ(pBody->v3GroundNormal, Vec3(0.0f, 0.8f, 0.6f));
	EXPECT_EQ(pBody->v3LastGroundNormal, Vec3(0.6f, 0.8f, 0.0f));
	EXPECT_FLOAT_EQ(pBody->fSlide, 0.3f);
	EXPECT_EQ(pBody->nWheelsOnGround, 0);
	EXPECT_TRUE(VecNear(pBody->v3Velocity, Vec3(0.0f, k_fGravity * k_fDt, 0.0f), 1e-6f));

	// A fast spin is held at 20.
	pBody->v3AngularVelocity = Vec3(30.0f, 0.0f, 0.0f);
	pBody->Update(k_fDt);
	// Damping alone would leave 30 x 0.995 = 29.85, so the length of 20 comes from the limit.
	EXPECT_NEAR(pBody->v3AngularVelocity.Length(), 20.0f, 1e-4f);
	// The slots were emptied for the next step.
	for (int i = 0; i < 4; ++i)
		EXPECT_EQ(pBody->GetLineIntersection(i).fDistance, -1.0f);
}

// Ground normal from 1 to 4 touching wheels on a plane tilted 10 degrees.
struct GroundCase
{
	const char* szName;
	std::vector<int> wheelList;
};

class GroundNormal : public BoardBody, public ::testing::WithParamInterface<GroundCase>
{
};

// One or two hit points do not fix a plane, so in those cases the hit normals have to supply the
// rest. Three or four points, not in one line, fix it by themselves.
TEST_P(GroundNormal, IsThePlaneNormal)
{
	const float a = 10.0f * 3.14159265f / 180.0f;
	const Vec3 v3Normal(0.0f, std::cos(a), -std::sin(a));
	for (int i : GetParam().wheelList)
	{
		Vec3 p = wheelCentres[i];
		p.y = -1.0f - (v3Normal.z * p.z) / v3Normal.y;
		Hit(i, p, v3Normal);
	}
	pBody->Update(k_fDt);
	EXPECT_TRUE(VecNear(pBody->v3GroundNormal, v3Normal, 1e-5f));
	EXPECT_EQ(pBody->nWheelsOnGround, static_cast<int>(GetParam().wheelList.size()));
	for (int i : GetParam().wheelList)
		EXPECT_TRUE(pBody->wheels[i].nFlags & VL::DynamicObjectSkateboard::k_nWheelOnGround);
}

// The names become part of the test names, where gtest allows only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Wheels, GroundNormal,
	::testing::Values(GroundCase{"One", {2}}, GroundCase{"TwoOnATruck", {0, 1}}, GroundCase{"TwoAcross", {1, 2}},
		GroundCase{"ThreeWithoutWheel2", {0, 1, 3}}, GroundCase{"ThreeWithoutWheel0", {1, 2, 3}},
		GroundCase{"Four", {0, 1, 2, 3}}),
	[](const ::testing::TestParamInfo<GroundCase>& info) { return std::string(info.param.szName); });

TEST_F(BoardBody, SteepHitsDoNotCountAndDegenerateHitsGiveUp)
{
	// Y . n = 0.5 exactly: not ground.
	Hit(0, wheelCentres[0] - Vec3(0.0f, 0.27f, 0.0f), Vec3(0.0f, 0.5f, 0.8660254f));
	pBody->Update(k_fDt);
	EXPECT_EQ(pBody->nWheelsOnGround, 0);

	// Four hits in one point: no plane, the normal is straight up.
	pBody->v3GroundNormal = Vec3(1.0f, 0.0f, 0.0f);
	// The old normal points sideways, so the result shows that Update writes straight up here and
	// does not keep what it had.
	for (int i = 0; i < 4; ++i)
		Hit(i, Vec3(0.0f, -1.0f, 0.0f), Vec3(0.0f, 1.0f, 0.0f));
	pBody->Update(k_fDt);
	EXPECT_EQ(pBody->nWheelsOnGround, 4);
	EXPECT_EQ(pBody->v3GroundNormal, Vec3(0.0f, 1.0f, 0.0f));
}

TEST_F(BoardBody, RollsOnLevelGround)
{
	pBody->v3Velocity = Vec3(0.0f, 0.0f, 10.0f);
	HitPlane({0, 1, 2, 3}, Vec3(0.0f, 1.0f, 0.0f));
	pBody->Update(k_fDt);
	// One step of rolling friction keeps 0.9997 of the forward speed: 10 becomes 9.997. The wheel
	// rate follows as speed over radius, 9.997 / 0.27 = 37.03 rad/s, and the angle already uses
	// this new rate: 37.03 x 0.008 = 0.296.
	EXPECT_TRUE(VecNear(RuleVelocity(), Vec3(0.0f, 0.0f, 9.997f), 1e-5f));
	for (int i = 0; i < 4; ++i)
		EXPECT_NEAR(pBody->wheels[i].fSpinRate, 9.997f / 0.27f, 1e-3f);
	EXPECT_NEAR(pBody->wheels[0].fSpinAngle, 9.997f / 0.27f * k_fDt, 1e-5f);
}

TEST_F(BoardBody, PumpingPushesOnlyWithTheFlag)
{
	const float c = std::cos(0.1f);
	const float s = std::sin(0.1f);
	const Vec3 v3Normal(0.0f, c, s);
	const Vec3 F(0.0f, -s, c);
	float pfSpeed[2] = {};
	for (bool bPump : {false, true})
	{
		pBody->Clear();
		pBody->v3Velocity = Vec3(0.0f, 0.0f, -10.0f);
		// Clear has just set the count to 0; 4 makes the step look like one that follows another
		// on the ground.
		pBody->nWheelsOnGround = 4;
		pBody->bPumpBoost = bPump;
		HitPlane({0, 1, 2, 3}, v3Normal);
		pBody->Update(k_fDt);
		pfSpeed[bPump] = RuleVelocity().Dot(F);
	}
	EXPECT_NEAR(pfSpeed[0], -0.9997f * 10.0f * c, 1e-4f);
	// The push has the sign of the travel, so it adds speed: -0.8 x (1 + 0.995 x 0.0998) = -0.879.
	EXPECT_NEAR(pfSpeed[1] - pfSpeed[0], -8.0f * 0.1f * (1.0f + c * s), 1e-4f);
	EXPECT_NEAR(pfSpeed[1] - pfSpeed[0], -0.879f, 1e-3f);
}

TEST_F(BoardBody, RollingBackwardsTurnsSteeringAndLeanRound)
{
	float pfYaw[2] = {};
	float pfLean[2] = {};
	for (int k = 0; k < 2; ++k)
	{
		pBody->Clear();
		pBody->v3Velocity = Vec3(0.0f, 0.0f, k == 0 ? 10.0f : -10.0f);
		pBody->fSteerInput = 1.0f;
		HitPlane({0, 1, 2, 3}, Vec3(0.0f, 1.0f, 0.0f));
		pBody->Update(k_fDt);
		pfYaw[k] = pBody->v3AngularVelocity.y;
		pfLean[k] = pBody->fLean;
	}
	// Without a yaw that is clearly not zero, the check for opposite signs would also pass on a
	// board that does not steer. The lean check has the same guard.
	EXPECT_GT(std::fabs(pfYaw[0]), 0.1f);
	EXPECT_NEAR(pfYaw[0], -pfYaw[1], 1e-4f);
	EXPECT_NE(pfLean[0], 0.0f);
	EXPECT_NEAR(pfLean[0], pfLean[1], 1e-5f);   // lean follows r' x -0.125 forwards, r' x 0.125 backwards
}

// Steering and grip never make the board faster than rolling and pumping left it.
struct SpeedCase
{
	Vec3 v3Velocity;
	Vec3 v3AngularVelocity;
	float fSteer;
	std::vector<int> wheelList;
};

class SpeedLimit : public BoardBody, public ::testing::WithParamInterface<SpeedCase>
{
};

// bCheatGlitches is left alone here; GlitchesLetSteeringAddSpeed runs both settings.
TEST_P(SpeedLimit, HoldsUnlessGlitchesAreOn)
{
	const SpeedCase& c = GetParam();
	pBody->v3Velocity = c.v3Velocity;
	pBody->v3AngularVelocity = c.v3AngularVelocity;
	pBody->fSteerInput = c.fSteer;
	HitPlane(c.wheelList, Vec3(0.0f, 1.0f, 0.0f));
	// After rolling friction alone: the forward part times 0.9997.
	const Vec3 v3Rolled(c.v3Velocity.x, c.v3Velocity.y, c.v3Velocity.z * 0.9997f);
	pBody->Update(k_fDt);
	// Only an upper bound, as the grip may take side speed away. In the first case it is the
	// length of (3, 0, 9.997), about 10.437.
	EXPECT_LE(RuleVelocity().Length(), v3Rolled.Length() + 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Cases, SpeedLimit,
	::testing::Values(SpeedCase{Vec3(3.0f, 0.0f, 10.0f), Vec3(0.0f, 2.0f, 0.0f), 1.0f, {0, 1, 2, 3}},
		SpeedCase{Vec3(0.0f, 0.0f, 10.0f), Vec3(0.0f, 5.0f, 0.0f), -1.0f, {0, 1}},
		SpeedCase{Vec3(-2.0f, 0.0f, 4.0f), Vec3(0.0f, -6.0f, 0.0f), 1.0f, {3}},
		SpeedCase{Vec3(8.0f, 0.0f, 1.0f), Vec3(0.0f, 0.0f, 0.0f), 0.0f, {0, 2}}));

TEST_F(BoardBody, GlitchesLetSteeringAddSpeed)
{
	bool bFaster = false;
	for (bool bGlitches : {false, true})
	{
		pBody->Clear();
		pBody->bCheatGlitches = bGlitches;
		// A weak yaw correction: the side grip at the front truck then pushes the board sideways.
		pBody->fSteerFactor = 0.1f;
		pBody->v3Velocity = Vec3(0.0f, 0.0f, 10.0f);
		pBody->v3AngularVelocity = Vec3(0.0f, 5.0f, 0.0f);
		HitPlane({0, 1}, Vec3(0.0f, 1.0f, 0.0f));
		pBody->Update(k_fDt);
		// Both passes start from the same velocity and hits, so the flag makes the difference. The
		// margin of 0.001 keeps rounding from counting as gained speed.
		if (bGlitches)
			bFaster = RuleVelocity().Length() > 10.0f * 0.9997f + 1e-3f;
		else
			EXPECT_LE(RuleVelocity().Length(), 10.0f * 0.9997f + 1e-4f);
	}
	EXPECT_TRUE(bFaster);
}

TEST_F(BoardBody, SideSpeedIsMeasuredWhereTheWheelsTouch)
{
	// Yawing at 2 rad/s: at the centre of mass nothing moves sideways, at the front truck 2 x 1.85.
	float pfSide[2] = {};
	// Wheels 0 and 2 sit on opposite trucks, so their side speeds cancel. Wheels 0 and 1 both move
	// at 2 x 1.85 = 3.7 towards +x, and the grip answers with a push towards -x.
	const std::vector<int> lists[2] = {{0, 2}, {0, 1}};
	for (int k = 0; k < 2; ++k)
	{
		pBody->Clear();
		pBody->v3Velocity = Vec3(0.0f, 0.0f, 10.0f);
		pBody->v3AngularVelocity = Vec3(0.0f, 2.0f, 0.0f);
		HitPlane(lists[k], Vec3(0.0f, 1.0f, 0.0f));
		pBody->Update(k_fDt);
		pfSide[k] = RuleVelocity().x;
	}
	EXPECT_NEAR(pfSide[0], 0.0f, 0.05f);
	EXPECT_LT(pfSide[1], -1.0f);
}

TEST_F(BoardBody, LockedWheelsNeitherRollNorSlide)
{
	// Both the side and the forward speed are gone after one step. The turn leaves about 2 x
	// 0.00018 = 0.00036, which the tolerance of 0.001 lets through.
	pBody->bWheelsLocked = 1;
	pBody->v3Velocity = Vec3(2.0f, 0.0f, 10.0f);
	HitPlane({0, 1, 2, 3}, Vec3(0.0f, 1.0f, 0.0f));
	pBody->Update(k_fDt);
	// Only the turn of the velocity with the board (2 x 0.00018 rad of side speed) is left.
	EXPECT_TRUE(VecNear(RuleVelocity(), Vec3(0.0f, 0.0f, 0.0f), 1e-3f));
}

struct SlideCase
{
	float fSlide;
	float fSideSpeed;
	float fExpected;
};

class SlideAmount : public BoardBody, public ::testing::WithParamInterface<SlideCase>
{
};

TEST_P(SlideAmount, FollowsTheSideSpeed)
{
	pBody->fSlide = GetParam().fSlide;
	pBody->v3Velocity = Vec3(GetParam().fSideSpeed, 0.0f, 5.0f);
	HitPlane({0, 1, 2, 3}, Vec3(0.0f, 1.0f, 0.0f));
	pBody->Update(k_fDt);
	EXPECT_NEAR(pBody->fSlide, GetParam().fExpected, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Cases, SlideAmount,
	::testing::Values(SlideCase{0.0f, 3.0f, -0.01f}, SlideCase{0.2f, 3.0f, 0.19f}, SlideCase{0.0f, 9.0f, 0.19f},
		SlideCase{0.95f, 9.0f, 1.0f}, SlideCase{0.5f, 0.5f, 0.0f}, SlideCase{-0.3f, 0.5f, 0.0f},
		SlideCase{-0.5f, 3.0f, -0.5f}));

TEST_F(BoardBody, SlideStopsAtMinusHalf)
{
	// Five seconds at side speed 3: without a floor it would reach -6.25.
	for (int n = 0; n < 625; ++n)
	{
		// Set again in each step, because the grip wears the side speed down and the test needs it
		// to stay at 3.
		pBody->v3Velocity = Vec3(3.0f, 0.0f, 5.0f);
		pBody->v3AngularVelocity = Vec3(0.0f, 0.0f, 0.0f);
		HitPlane({0, 1, 2, 3}, Vec3(0.0f, 1.0f, 0.0f));
		pBody->Update(k_fDt);
		ASSERT_GE(pBody->fSlide, -0.5f);
	}
	EXPECT_FLOAT_EQ(pBody->fSlide, -0.5f);
	// The grip is then 1.375 times fSideGrip, and steering still turns the right way.
	pBody->fSteerInput = 1.0f;
	pBody->v3Velocity = Vec3(0.0f, 0.0f, 10.0f);
	HitPlane({0, 1, 2, 3}, Vec3(0.0f, 1.0f, 0.0f));
	pBody->Update(k_fDt);
	EXPECT_GT(pBody->v3AngularVelocity.y, 0.0f);
}

TEST_F(BoardBody, SpinAngleStaysWithinHalfATurn)
{
	// No wheel touches, so the rate first drops to 99.5. Then 3.1 + 0.796 = 3.896 passes half a
	// turn and a full turn is taken off: -2.387. Wheel 1 does the same with the signs reversed.
	pBody->wheels[0].fSpinAngle = 3.1f;
	pBody->wheels[0].fSpinRate = 100.0f;
	pBody->wheels[1].fSpinAngle = -3.1f;
	pBody->wheels[1].fSpinRate = -100.0f;
	pBody->Update(k_fDt);
	EXPECT_NEAR(pBody->wheels[0].fSpinAngle, 3.1f + 99.5f * k_fDt - 6.28318f, 1e-5f);
	EXPECT_NEAR(pBody->wheels[1].fSpinAngle, -3.1f - 99.5f * k_fDt + 6.28318f, 1e-5f);
	const float c = std::cos(pBody->wheels[0].fSpinAngle);
	EXPECT_NEAR(pBody->wheels[0].m33Spin[1].y, c, 1e-6f);
}

TEST_F(BoardBody, PlaneLockHoldsTheBoardInItsPlane)
{
	VL::MFrame frame;
	frame.m33Rotation.SetRotation(Vec3(0.6f, 0.0f, 0.8f), 0.5f);
	frame.v3Translation = Vec3(5.0f, 2.0f, 1.0f);
	pBody->SetFrame(frame);
	pBody->bLockTo2D = 1;
	pBody->v3Velocity = Vec3(1.0f, 2.0f, 3.0f);
	pBody->v3AngularVelocity = Vec3(1.0f, 2.0f, 3.0f);
	pBody->Update(k_fDt);
	// The board started off the plane x = 0, turned about a slanted axis and moving in all
	// directions. Exact zeros are expected, since the lock sets these values and does not merely
	// damp them.
	EXPECT_EQ(pBody->frame.v3Translation.x, 0.0f);
	EXPECT_EQ(pBody->v3Velocity.x, 0.0f);
	EXPECT_EQ(pBody->v3AngularVelocity.y, 0.0f);
	EXPECT_EQ(pBody->v3AngularVelocity.z, 0.0f);
	EXPECT_EQ(pBody->frame.m33Rotation[0], Vec3(1.0f, 0.0f, 0.0f));
	EXPECT_NEAR(pBody->frame.m33Rotation[1].x, 0.0f, 1e-6f);
}

// On a flat engine mesh: the world integrates the board, its narrow phase fills the rays.
TEST_F(BoardBody, SettlesOnFourWheels)
{
	pGround = GameWorld_MakeGround(20.0f);
	pWorld->AddStaticObject(pGround);
	VL::MFrame frame;
	frame.v3Translation = Vec3(0.0f, 1.5f, 0.0f);
	pBody->SetFrame(frame);
	for (int n = 0; n < 250; ++n)
		pWorld->Update(k_fDt);
	// The wheels rest as deep in the ground as the engine lets contacts overlap (2% of the body's
	// size, 0.087 for the board).
	const float fOverlap = 0.02f * pBody->fScale;
	// The wheels reach 1 below the board's origin, so it rests at about 1 - 0.087 = 0.913.
	EXPECT_NEAR(pBody->frame.v3Translation.y, 1.0f - fOverlap, 0.02f);
	EXPECT_LT(pBody->v3Velocity.Length(), 0.05f);
	EXPECT_TRUE(VecNear(pBody->v3GroundNormal, Vec3(0.0f, 1.0f, 0.0f), 1e-3f));
	EXPECT_EQ(pBody->nWheelsOnGround, 4);
}

TEST_F(BoardBody, SettlesWhicheverWasMadeFirst)
{
	// The ground made before the board pairs the other way round in the engine's narrow phase.
	pWorld->RemoveDynamicObject(pBody);
	// The old board leaves the world before its Release; pBody then takes the new one, which
	// TearDown will handle.
	pBody->Release();
	pGround = GameWorld_MakeGround(20.0f);
	pWorld->AddStaticObject(pGround);
	pBody = DynamicObjectSkateboard_Create(wheelCentres, radii, points, 1.0f);
	pWorld->AddDynamicObject(pBody, true);
	pBody->Clear();
	VL::MFrame frame;
	frame.v3Translation = Vec3(0.0f, 1.5f, 0.0f);
	pBody->SetFrame(frame);
	for (int n = 0; n < 250; ++n)
		pWorld->Update(k_fDt);
	EXPECT_NEAR(pBody->frame.v3Translation.y, 1.0f - 0.02f * pBody->fScale, 0.02f);
	EXPECT_EQ(pBody->nWheelsOnGround, 4);
}

TEST_F(BoardBody, RollsDownTheFallLine)
{
	const float fTilt = 20.0f * 3.14159265f / 180.0f;
	pGround = GameWorld_MakeGround(30.0f, 8, fTilt);
	pWorld->AddStaticObject(pGround);
	// Standing on the slope, across it a little.
	VL::MFrame frame;
	frame.m33Rotation.SetRotation(Vec3(1.0f, 0.0f, 0.0f), -fTilt);
	// Dividing by the cosine makes 1.1 the distance at right angles to the slope: 1.1 / 0.9397 =
	// 1.171 straight up. The wheels reach 1, so they start just above the surface.
	frame.v3Translation = Vec3(0.0f, 1.1f / std::cos(fTilt), 0.0f);
	pBody->SetFrame(frame);
	for (int n = 0; n < 150; ++n)
		pWorld->Update(k_fDt);
	// Downhill is -z along the slope.
	EXPECT_LT(pBody->v3Velocity.z, -3.0f);
	EXPECT_LT(std::fabs(pBody->v3Velocity.x), 0.1f * std::fabs(pBody->v3Velocity.z));
	EXPECT_GE(pBody->nWheelsOnGround, 3);
}

TEST_F(BoardBody, ThousandStepsAllocateNothing)
{
	pGround = GameWorld_MakeGround(200.0f);
	pWorld->AddStaticObject(pGround);
	VL::MFrame frame;
	frame.v3Translation = Vec3(0.0f, 1.0f, 0.0f);
	pBody->SetFrame(frame);
	pBody->v3Velocity = Vec3(0.0f, 0.0f, 5.0f);
	// These first steps are left out of the count, so storage set up on first contact does not
	// matter.
	for (int n = 0; n < 20; ++n)
		pWorld->Update(k_fDt);
	const int nEngineBefore = VL::s_nNumAllocationsUnFreed;
	for (int n = 0; n < 1000; ++n)
	{
		// The steering changes sides every 100 steps, so the board keeps turning both ways. The
		// 1000 steps are 8 seconds, 40 units of travel at the starting speed, which the large
		// ground has room for.
		pBody->fSteerInput = (n / 100) % 2 ? 0.5f : -0.5f;
		pWorld->Update(k_fDt);
	}
	EXPECT_EQ(VL::s_nNumAllocationsUnFreed, nEngineBefore);
	EXPECT_GE(pBody->nWheelsOnGround, 3);
}

}
