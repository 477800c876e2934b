#pragma once

#include <cstdint>

#include "engine/common/Vec2.h"
#include "engine/common/Vec3.h"

struct DurorTouch;

namespace VL
{
struct Collision;
}

// The board control from the fingers: once per play step, after the trick detector, it turns the
// three finger records into changes of the board body's velocities, friction, grip, steering,
// ground normal and inertia. It never moves the body itself: the physics step does.

// The step. Leaves the two-finger steering value for the physics step in g_fTwoFingerSteering and
// returns false when two fingers in the air have just landed together: the frame then leaves its
// step loop at once and keeps the time for the next frame.
bool BoardControl();

// Puts the base inertia back and clears the multiplier flag (the start of every play step).
void BoardControl_RestorePendingInertia();
// Triples the board's inertia, at most once per step.
void BoardControl_ApplyInertiaMultiplier();
// Every finger counts one step and takes its slot's force (the frame's stage 5).
void BoardControl_CountFingerFrames();
// The step's globals back at their program-start values.
void BoardControl_Reset();

// The handlers of the per-finger loop: A the finger handled, B the other of First and Second.
// Each returns true when the loop tail (pumps, stomp arming) runs after it.
struct FingerMotion
{
	float dx = 0.0f;       // screen-ratio scaled, tablet factor applied
	float dy = 0.0f;       // upward positive
	float dx0 = 0.0f;      // dx before the tablet factor
	float dy0 = 0.0f;      // dy before the tablet factor
	float m2 = 0.0f;       // dx dx + dy dy
	float fHdivW = 1.0f;   // framebuffer height / width
	float W = 640.0f;      // HUD width and height as whole numbers
	float H = 960.0f;
	float X = 0.0f;        // the finger as an x-normalised screen point
	float Y = 0.0f;
	int32_t nX = 0;        // touch-table position, previous position and reference
	int32_t nY = 0;
	int32_t nPreviousX = 0;
	int32_t nPreviousY = 0;
	int32_t nPressX = 0;
	int32_t nPressY = 0;
};
bool BoardControlEnds_Hold(DurorTouch& A, const DurorTouch& B, const FingerMotion& motion);
void BoardControlEnds_Pop(DurorTouch& A, const FingerMotion& motion);
bool BoardControlAir_Finger(DurorTouch& A, const FingerMotion& motion);
void BoardControlAir_TwoFingers(DurorTouch& A, bool bFirst, const FingerMotion& motion);
void BoardControlAir_Cancelled(DurorTouch& First, const FingerMotion& motion);
// The rider's feet on a popped board that no finger holds: in free air they level it over the
// ground as a finger resting still on the middle of the deck would, and leave its spin about its
// up axis alone.
void BoardControlAir_Feet();
// The rider's feet on a board that has just come down on some of its wheels: they keep it from
// rocking about its side axis, so it settles on both trucks.
void BoardControlAir_FeetLanding();
// The finger has drawn the popped board round end over end: the feet leave it to fly free until
// the trick is over or the next pop.
void BoardControl_FeetLetGo();
// Whether the rider's feet stand in for a lifted finger on the popped board now.
bool BoardControl_FeetOn();
// Takes the feet off every board from now on (false), leaving a lifted finger's board to fly free,
// or gives them back (true, as the game starts): what they help with is weighed by riding both.
void BoardControl_SetRiderFeet(bool bOn);
// A run starts afresh (a respawn, a run's reset or restart, a park's load, replay viewing): the
// feet step off and no let-go, flick or cancelled gesture of the last trick is left over.
void BoardControl_ResetFeet();
void BoardControlGrab();

// The finger's touch holds the slow-motion, spin-camera or joint button: its record gives way to a
// new press, and it is no second finger of a gesture on the board.
bool BoardControl_RestsOnHudButton(const DurorTouch& touch);

// The finger's motion of this step from its touch-table entry.
FingerMotion BoardControl_Measure(DurorTouch& A);
// The step's m2 as a relaxed flick's pop reads it: the distance it would have carried a finger
// across a phone's screen, never quicker than the quick flick (FlickSpeed).
float BoardControl_PopMotionSquared(const FingerMotion& m);
// The finger's axial position on the board: where along the axis between the points at +fHalf and
// -fHalf along the board (projected to the screen, y scaled by h/w) the finger lies, in board units;
// 0 when the axis is too short on the screen. fDistance gets the finger's distance off the axis.
float BoardControl_AxialPosition(float fHalf, const FingerMotion& motion, float* pfDistance = nullptr);

// A line test's record before the test: no hit yet along a line of fLength.
void BoardControl_ClearLineResult(VL::Collision& result, float fLength);

// The steering value of the step, for the physics step (0 without two-finger steering).
extern float g_fTwoFingerSteering;

extern bool g_bTouchesCancelled;        // a swipe ran against the gesture's first flick
extern bool g_bFlickOccured;            // a flick happened since the finger went down
extern float g_xFlickStart;             // the first flick's motion
extern float g_yFlickStart;
extern bool g_bCancelStabalizeBoard;    // a flick along the first one lets the board go
extern bool g_bPressedBoardTop;         // the camera looked at the grip side at the press
extern VL::Vec3 g_v3SabalizeAngleAdjust;   // x and z: the held finger's summed motion (dy, dx)
extern bool g_bStompDown;
extern float g_fStompDownHeightDifference;
extern VL::Vec3 g_v3StompDownGrindEdgeNormal;
extern bool g_bKickFlipFromGrind;
extern float g_fStartUpVelocity;        // what the ground gives a pop: set at the press and the pop
extern float g_fTotalAmmountDeckRoatedWithFeetWhileInAir;
// Per finger (First, Second): a grind-edge hold found an edge this step.
extern bool g_pbFingerSawEdge[2];
