#pragma once

#include <cstdint>

#include "engine/common/Matrix.h"
#include "engine/common/Vec3.h"

namespace VL
{
class DynamicObject;
struct Collision;
}

// The player camera: trails an anchor behind the board and looks at it from the chosen view's
// distance and height, with the grab, spin and crash views layered on top. One instance
// (g_pCamera), updated once per 0.016 s step after the physics world has moved the board.
class Camera
{
public:
	// One follow step. v3TargetUp is the up the camera settles to; only x and z of v3GroundNormal
	// are read (they shift the anchor downhill). bNoContact: nothing touched the board this step.
	void Update(float dt, VL::DynamicObject* pBoard, const VL::Vec3& v3TargetUp, const VL::Vec3& v3GroundNormal,
		bool bNoContact);
	// The crash view's blend, or when none runs the roll of the view. The board is not read.
	void UpdateSpecialCameraModes(float dt, VL::DynamicObject* pBoard);

	// Turns the camera to look from v3From at v3Point; with the two closer than the square root of
	// 0.001 the back row stays. Drawing does not interpolate across the jump (CameraPlacement.cpp).
	void LookAt(const VL::Vec3& v3From, const VL::Vec3& v3Point);
	// Drops the crash, grab and view-blend states and the roll: the plain follow view at once.
	void LeaveSpecialViews();
	// Two placement updates of one display frame around the board, the swing behind it ended
	// between them, so that the camera stands straight behind the board at once.
	void SettleBehind(VL::DynamicObject* pBoard);
	// The follow view's smoothing values, k_nFollowValues floats: the swing time, then the up,
	// anchor, last anchor, anchor offset and heading vectors and the grab, spin and dip values as
	// three more.
	static constexpr int k_nFollowValues = 25;
	void GetFollowState(float* pafValues) const;
	void SetFollowState(const float* pafValues);

	VL::MFrame transform;             // rows right, up, back (eye side), then the eye
	VL::MFrame transformPrevious;     // drawing interpolates from it between two steps
	VL::Vec3 v3Up = VL::Vec3(0.0f, 1.0f, 0.0f);
	VL::Vec3 v3Anchor = VL::Vec3(0.0f, 0.0f, 1.0f);
	VL::Vec3 v3AnchorLast = VL::Vec3(0.0f, 0.0f, 1.0f);     // as the last update left it
	VL::Vec3 v3AnchorOffset = VL::Vec3(0.0f, 0.0f, 1.0f);   // anchor minus the board's centre of mass
	VL::Vec3 v3Heading;               // level back direction, unit
	float fGrabBlend = 0.0f;          // 0..1: weight of the top-down grab view
	float fGrabAlign = 0.0f;          // 0..1: screen-up turned to the board's axis
	float fGrabPull = 0.0f;           // 0..1: anchor pull towards the board's axis
	float fGrabSide = 0.0f;           // its sign picks the board end the view aligns with
	uint8_t bGrabView = 0;
	uint8_t bGrabStarted = 0;         // the side and spin direction of this grab are decided
	float fGrabSpinSide = 0.0f;
	int32_t eGrabState = 0;           // 0..4
	float fSpinSpeed = 0.0f;          // rad/s about v3Up
	uint8_t bSpinView = 0;            // forces the full spin pull-in
	uint8_t bContactAfterAir = 0;     // also picks the faster spin decay
	uint32_t nContactTick = 0;        // nPlayTick of the latest step with a contact
	float fSwingTime = 0.0f;          // the swing behind the board runs while below 2
	float fTime = 0.0f;               // seconds
	int32_t nUpdateCount = 0;         // below 2 no interpolation from transformPrevious
	float fPrevVelocityY = 0.0f;
	float fDipAccum = 0.0f;
	float fDipRise = 0.0f;
	float fDip = 0.0f;                // how far the eye is lowered
	float fRoll = 0.0f;               // radians
	float fRollTarget = 0.0f;
	uint8_t bAllViews = 1;            // the camera button visits every view 0..8
	int32_t nView = 0;                // 0 the editable view, 1..8 the presets
	int32_t nViewPending = 9;         // 9: no blend
	float fViewBlendTime = 0.0f;      // seconds left of the blend to nViewPending
	uint8_t bCrashView = 0;
	uint8_t bCrashCapture = 1;        // the crash view captures its frames on its first update
	float fCrashViewTime = 0.0f;      // seconds
	VL::MFrame transformCrashStart;
	VL::MFrame transformCrashEnd;

private:
	// Takes the crash view's two frames on its first update; counts its time.
	void CaptureCrashView(float dt, VL::DynamicObject* pBoard);
	// The grab view's rise, the anchor's pull towards the board's axis and the spin camera.
	void UpdateGrabView(float dt, VL::DynamicObject* pBoard, bool bNoContact);
	// Moves the anchor towards the eye's side of the board axis Z, weight fWeight.
	void PullAnchor(float fWeight, const VL::Vec3& Z, const VL::Vec3& v3UpLifted, const VL::Vec3& com);
};

// v turned by fAngle radians about the unit axis (right-handed).
VL::Vec3 Camera_RotateAbout(const VL::Vec3& v, const VL::Vec3& v3Axis, float fAngle);

// Camera rows right, up, back for a back direction (need not be unit) and an up hint: back is the
// unit direction, right = unit(up hint x back), up = back x right. The identity rows when the back
// direction is zero or the hint is parallel to it.
VL::Mat33 Camera_LookRows(const VL::Vec3& v3Back, const VL::Vec3& v3UpHint);

// The crash view's end rows for a ground normal n and a level unit back row f: lying on the ground,
// looking along f. A normal along f leaves no side to lie on: the identity rows then.
VL::Mat33 Camera_CrashEndRows(const VL::Vec3& n, const VL::Vec3& f);

// A segment from v3Start fLength straight down through the park's static meshes; true on a hit, whose
// point and surface normal are then in hit. No physics world: no hit.
bool Camera_TestLineDown(const VL::Vec3& v3Start, float fLength, VL::Collision& hit);

// Where the grab view's pull steers the anchor, as a unit direction from the eye: the board axis
// Z made level to v3Axis, reached from the anchor's offset o by at most 0.3 rad per update. False
// (nothing to steer by) when either is nearly along v3Axis.
bool Camera_AnchorPullDirection(const VL::Vec3& o, const VL::Vec3& Z, const VL::Vec3& v3Axis, VL::Vec3& v3Direction);

extern Camera* g_pCamera;

// What the camera and the step's crash detection keep from one step to the next outside any
// object, in one place so that a run (or a test) can start them afresh.
struct CameraStatics
{
	float fAmmount3 = 0.0f;              // spin pull-in, 0..1
	float fForwardNudgeAmount = 0.0f;
	float fSideNudgeAmount = 0.0f;
	int32_t s_nCurrentCrashVelocity = 0;         // next write index of g_fCrashLinearVelocityY
	int32_t s_nCrashCollisionLastTick = 0;       // nPlayTick of the last impulse while not on four wheels
	int32_t s_nNumWheelsOnGroundLastFrame = 0;
	int32_t nLandingAirSteps = 0;       // steps in a row with nothing touching
	int32_t nLandingSteps = 0;          // steps since a touchdown from the air, 0 once it is judged
	float fLandingGrip = 1.0f;          // the least the grip faced up since that touchdown
	bool bKnockedInAir = false;         // the flying board met a wall since it left the ground
	int32_t nTippedSteps = 0;           // steps in a row the rolling board lay tipped past its side

	void Reset() { *this = CameraStatics(); }
};

extern CameraStatics g_cameraStatics;
