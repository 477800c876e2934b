#pragma once

#include <cstdint>

#include "engine/Array.h"
#include "engine/DynamicObject.h"
#include "engine/common/Matrix.h"
#include "engine/common/Vec3.h"

namespace VL
{

class CarTemplate;

// One wheel of the board body, in template order (0 and 1 on truck 0 towards +z, 2 and 3 on truck
// 1); wheel i owns the body's line-intersection slot i (its ray).
struct BoardWheel
{
	Mat33 m33Spin;       // rotation including the spin
	Vec3 v3Centre;       // board space
	Mat33 m33Steer;
	Mat33 m33Rest;       // rotation without the spin
	Vec3 v3Reaction;
	float fRadius = 0.0f;
	float fInvRadius = 0.0f;
	float fSpinRate = 0.0f;    // rad/s
	float fSpinAngle = 0.0f;   // rad, kept within -3.14159..3.14159
	float fCamber = 0.0f;
	float fSteerAngle = 0.0f;
	float pfTuning[5] = {};    // the template wheel's values, carried
	Vec3 v3CentreAtRest;
	uint32_t nFlags = 0;
	uint32_t nGroundAttribute = 0;   // attribute word under the wheel this step
};

// The board as a body of the physics world: a compound of deck hull, truck capsules, wheel spheres
// and wheel rays, whose own step replaces a car's drive train with the rules of a rolling board
// (rolling friction, pumping, yaw steering about the ground normal, side grip with sliding, wheel
// spin) and can hold the board in the plane x = 0.
class DynamicObjectSkateboard : public DynamicObject
{
public:
	// Bits of BoardWheel::nFlags.
	static constexpr uint32_t k_nWheelSteered = 1;
	static constexpr uint32_t k_nWheelDriven = 2;
	static constexpr uint32_t k_nWheelBraked = 4;
	static constexpr uint32_t k_nWheelRebuildFromCamber = 8;
	static constexpr uint32_t k_nWheelOnGround = 16;

	DynamicObjectSkateboard() = default;
	~DynamicObjectSkateboard() override;

	// Takes the template's shape and wheels: a new id, the shape, mass 1500, the board's starting
	// values, the identity frame and the centre of mass lowered towards the wheels. The template
	// keeps its own reference.
	void Initialise(CarTemplate const& carTemplate);

	// The base clear (frames, velocities) and the board's motion state; the plane lock, the wheel
	// lock, the side grip and the steer factor keep their values.
	void Clear();

	void Update(float fDt) override;

	// While bLockTo2D: the body stays in the plane x = 0 and turns about x only.
	void UpdateForcePhysicsTo2D();

	float fSideGrip = 4.7f;        // sideways speed removed per step
	float fSteerFactor = 1.0f;     // above 0.5 the yaw rate follows its target strongly
	float fSteerInput = 0.0f;      // -1..1
	float pfDriveInput[5] = {};    // written by the game step; the board's update does not read them
	int32_t nControlMode = 1;
	Array<BoardWheel> wheels;
	float fLastSteerInput = 0.0f;
	float fSteerInputChange = 0.0f;
	float fDrivenWheelShare = 1.0f;
	int32_t nDriveState = 0;       // carried from the car body; not read by the board
	uint8_t bDriveFlag = 0;        // carried from the car body; not read by the board
	uint8_t bWheelsLocked = 0;
	// Loosens side grip and amplifies steering; at most 1, and never below -0.5 (further down, the
	// steering gain 1 + fSlide k would turn negative and the yaw correction overshoot).
	float fSlide = 0.0f;
	float pfCarValues[3] = {-0.0015f, 69.444443f, -27.777779f};   // not read
	float fCarLimit = 20.0f;       // not read
	float fCarTrail = 0.1f;        // set to 0 by every grounded step; not read
	Vec3 v3GroundNormal = Vec3(0.0f, 1.0f, 0.0f);
	Vec3 v3LastGroundNormal = Vec3(0.0f, 1.0f, 0.0f);
	int32_t nWheelsOnGround = 0;
	uint8_t bLockTo2D = 0;
	float fLean = 0.0f;            // drawn lean of the deck about its long axis

	// Game values the step reads, written by the game: the pump factor of the configuration
	// (copied at creation) and, before each physics step, the board control's pump flag and the
	// glitch cheat.
	float fPumpFactor = 1.0f;
	bool bPumpBoost = false;
	bool bCheatGlitches = false;
};

}

// The board body and its inertia as it was after the last creation (for the game to restore).
extern VL::DynamicObjectSkateboard* g_pDynamicObjectSkateboard;
extern VL::Mat33 s_m33Interia;

// Builds a board body (not yet in a world) from the wheel centres and radii (board space, game
// units) and the 18 deck points; the caller holds the one reference.
VL::DynamicObjectSkateboard* DynamicObjectSkateboard_Create(const VL::Vec3 (&wheelCentres)[4],
	const float (&wheelRadii)[4], const VL::Vec3 (&points)[18], float fPumpFactor);
