#include "game/control/EndKnock.h"

#include <algorithm>
#include <cmath>

#include "board/BoardContactRecords.h"
#include "board/DynamicObjectSkateboard.h"
#include "board/GrindLockOn.h"
#include "board/TrickState.h"
#include "engine/Collision.h"
#include "engine/LineTestData.h"
#include "engine/Physics.h"
#include "world/SurfaceAttributes.h"
#include "world/World.h"

namespace
{

// Speed along the board into the face, before the step, from which the board was rolling.
constexpr float k_fKnockSpeed = 2.0f;
// A face whose normal has less up than this cannot be rolled up.
constexpr float k_fSteepUp = 0.5f;
// A face met with the board's end: its normal lies within about 45 degrees of the board's length.
constexpr float k_fHeadOn = 0.7f;
// The step took at least this share of the speed along the board: the face stopped it.
constexpr float k_fStoppedShare = 0.5f;
// The grind edge whose end the board met is looked for this far from the end of the deck, and one of
// its end points lies this close to the deck's end, seen from above.
constexpr float k_fEdgeReach = 4.0f;
constexpr float k_fEndReach = 2.5f;
// The board rolls along the rail's line, within about 30 degrees: it meets the rail's end, not its
// side in passing.
constexpr float k_fAlongTheRail = 0.85f;
// From the board's middle to the end of its deck.
constexpr float k_fDeckEnd = 4.0f;
// After a knock, the board that stands against what it met (slower than this, within this of where
// it knocked) for this many steps (half a second) has stopped there: the rider is thrown, or the
// board bumped round at once. Half a second lets the knock read as a stop, and a player who pops or
// pushes away in it leaves as meant; any longer and a board standing on a post looks stuck. Pushed
// into the end again meanwhile, it is still bumped when the half second is up.
constexpr float k_fStandingSpeed = 1.0f;
constexpr float k_fStandingReach = 1.0f;
constexpr int32_t k_nStandingSteps = 30;
// A flight: this many steps in a row with no wheel down. A board set down a little above the ground
// (a respawn, a start) drops for a step or two.
constexpr int32_t k_nFlightSteps = 10;
// A rider who stays on is bumped round the post: the board turns this far (radians, about 35
// degrees) about its up axis, its leading end away from the rail's line, and rolls on that way at
// this share of the speed it met the end with, or at least at this speed. Turned so, its end clears
// a rail's post and it rolls on past the rail's side.
constexpr float k_fBumpTurn = 0.6f;
constexpr float k_fBumpShare = 0.5f;
constexpr float k_fBumpLeastSpeed = 4.0f;
// It turns to the side with the longer clear run ahead, looked for this far along rays at the deck's
// height from five points across its width (a post beside the rail, the next rail along); with less
// than this clear either way it is bounced back off the end the way it came.
constexpr float k_fBumpLook = 12.0f;
constexpr float k_fBumpLeastRun = 7.0f;
constexpr float k_fBumpRayAcross[] = {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f};

// Steps the board has stood against a rail's end since it knocked it; -1 while no knock is watched.
int32_t s_nStandingSteps = -1;
VL::Vec3 s_v3KnockedAt;
// The watched knock's speed along the board before it, and whether it throws the rider.
float s_fKnockSpeed = 0.0f;
bool s_bThrows = false;
// The board has flown since it last stood: an ollie come down short of a rail rolls into its end and
// throws its rider. A board pushed from standing into a rail's end throws no one.
bool s_bCameDown = false;
// Steps in a row the board has had no wheel down.
int32_t s_nAirSteps = 0;

// The rail whose end lies at the deck's end: the nearest grind edge is a rail's, runs along the
// board's heading v3Ahead and has an end point within reach of the deck's end, seen from above; null
// for any other face (a wall, a ledge's or a ramp's side), which the board meets as the park's
// shapes have it.
const World::GrindEdge* EndOfAnEdgeAt(const VL::Vec3& v3End, const VL::Vec3& v3Ahead)
{
	const World::GrindEdge* pEdge = GrindEdge_FindClosest(g_pWorld, v3End, k_fEdgeReach, k_fEdgeReach * k_fEdgeReach);
	if (!pEdge || (pEdge->nType & k_nEdgeRail) != k_nEdgeRail)
		return nullptr;
	if (std::fabs(GrindLockOn_Level(pEdge->v3End - pEdge->v3Start).Dot(v3Ahead)) < k_fAlongTheRail)
		return nullptr;
	auto level = [&](const VL::Vec3& p) { return VL::Vec3(p.x - v3End.x, 0.0f, p.z - v3End.z).Length(); };
	return std::min(level(pEdge->v3Start), level(pEdge->v3End)) < k_fEndReach ? pEdge : nullptr;
}

// v turned by fRadians about the unit axis a.
VL::Vec3 Turned(const VL::Vec3& v, const VL::Vec3& a, float fRadians)
{
	const float c = std::cos(fRadians);
	const float s = std::sin(fRadians);
	return v * c + a.Cross(v) * s + a * (a.Dot(v) * (1.0f - c));
}

// The knock itself: the board's leading end met a rail's end head on and the step stopped it from
// rolling speed. The rail, or null.
const World::GrindEdge* Knocked(const VL::DynamicObjectSkateboard& body, const VL::Vec3& v3VelocityBefore, int32_t nWheelsBefore)
{
	if (nWheelsBefore < 2 || g_grindState.eGrind != 0 || g_bCoapingGrindHackTail || g_bCoapingBoardSlideHack)
		return nullptr;
	const VL::Vec3& Z = body.frame.m33Rotation[2];
	const float fAlongBefore = v3VelocityBefore.Dot(Z);
	if (std::fabs(fAlongBefore) <= k_fKnockSpeed)
		return nullptr;
	// The end that leads: the deck beyond it and its truck.
	const float fSign = fAlongBefore > 0.0f ? 1.0f : -1.0f;
	const int32_t nDeckEnd = fSign > 0.0f ? k_nBoardPartDeckFront : k_nBoardPartDeckBack;
	const int32_t nTruck = fSign > 0.0f ? k_nBoardPartTruck0 : k_nBoardPartTruck1;
	if (!g_pbCollided[nDeckEnd] && !g_pbCollided[nTruck])
		return nullptr;
	VL::Vec3 n = g_pv3CollidedAccumulatedNormals[nDeckEnd] + g_pv3CollidedAccumulatedNormals[nTruck];
	const float fLength = n.Length();
	if (fLength <= 0.0001f)
		return nullptr;
	n = n * (1.0f / fLength);
	if (std::fabs(n.y) >= k_fSteepUp || std::fabs(n.Dot(Z)) <= k_fHeadOn)
		return nullptr;
	if (body.v3Velocity.Dot(Z) * fSign > (1.0f - k_fStoppedShare) * std::fabs(fAlongBefore))
		return nullptr;
	return EndOfAnEdgeAt(body.frame.Transform(VL::Vec3(0.0f, 0.0f, k_fDeckEnd * fSign)), GrindLockOn_Level(Z));
}

// How far the board could roll from where it stands along v3Ahead before its deck met the park.
float ClearRun(const VL::MFrame& frame, const VL::Vec3& v3Ahead)
{
	VL::Physics* pWorld = VL::Physics::s_pPhysics;
	if (!pWorld)
		return k_fBumpLook;
	const VL::Vec3 v3Across = frame.m33Rotation[1].Cross(v3Ahead);
	float fClear = k_fBumpLook;
	for (float fAcross : k_fBumpRayAcross)
	{
		const VL::Vec3 a = frame.v3Translation + v3Across * fAcross;
		VL::Collision hit;
		pWorld->TestLineForCollision(a, a + v3Ahead * k_fBumpLook, hit, VL::LineTestData::k_nTestMeshes);
		if (hit.nFlags & VL::k_nCollisionLineHit)
			fClear = std::min(fClear, (hit.v3Position - a).Dot(v3Ahead));
	}
	return fClear;
}

// The board turned about its up axis, its leading end away from the rail's line to the side with the
// longer clear run, rolling on that way: round the post, never standing against it. With no room
// either way it rolls back off the end the way it came.
void BumpRound(VL::DynamicObjectSkateboard& body, float fAlongBefore)
{
	VL::MFrame frame = body.frame;
	const VL::Vec3 Y = frame.m33Rotation[1];
	const float fSign = fAlongBefore > 0.0f ? 1.0f : -1.0f;
	const VL::Vec3 v3Ahead = frame.m33Rotation[2] * fSign;
	const float fLeft = ClearRun(frame, Turned(v3Ahead, Y, k_fBumpTurn));
	const float fRight = ClearRun(frame, Turned(v3Ahead, Y, -k_fBumpTurn));
	const float fSpeed = std::max(k_fBumpShare * std::fabs(fAlongBefore), k_fBumpLeastSpeed);
	const float fUp = Y.Dot(body.v3Velocity);
	body.v3AngularVelocity = VL::Vec3();
	if (std::max(fLeft, fRight) < k_fBumpLeastRun)
	{
		body.v3Velocity = v3Ahead * -fSpeed + Y * fUp;
		return;
	}
	const float fRadians = fLeft >= fRight ? k_fBumpTurn : -k_fBumpTurn;
	for (int i = 0; i < 3; ++i)
		frame.m33Rotation[i] = Turned(frame.m33Rotation[i], Y, fRadians);
	body.SetFrame(frame);
	body.v3Velocity = frame.m33Rotation[2] * (fSign * fSpeed) + Y * fUp;
}

}   // namespace

void EndKnock_Reset()
{
	s_nStandingSteps = -1;
	s_v3KnockedAt = VL::Vec3();
	s_fKnockSpeed = 0.0f;
	s_bThrows = false;
	s_bCameDown = false;
	s_nAirSteps = 0;
}

bool EndKnock_Step(VL::DynamicObjectSkateboard& body, const VL::Vec3& v3VelocityBefore, int32_t nWheelsBefore, bool bThrows)
{
	const float fSpeed = VL::Vec3(body.v3Velocity.x, 0.0f, body.v3Velocity.z).Length();
	s_nAirSteps = nWheelsBefore == 0 ? std::min(s_nAirSteps + 1, k_nFlightSteps) : 0;
	if (s_nAirSteps >= k_nFlightSteps)
		s_bCameDown = true;
	const bool bCameDown = s_bCameDown;
	if (nWheelsBefore > 0 && fSpeed < k_fStandingSpeed)
		s_bCameDown = false;
	const VL::Vec3 v3FromKnock = body.frame.v3Translation - s_v3KnockedAt;
	const bool bAtTheKnock = s_nStandingSteps >= 0 && VL::Vec3(v3FromKnock.x, 0.0f, v3FromKnock.z).Length() < k_fStandingReach;
	if (Knocked(body, v3VelocityBefore, nWheelsBefore))
	{
		// Knocked again where it stands, the watch goes on from the first knock.
		if (!bAtTheKnock || s_bThrows)
			s_nStandingSteps = 0;
		s_v3KnockedAt = body.frame.v3Translation;
		s_fKnockSpeed = v3VelocityBefore.Dot(body.frame.m33Rotation[2]);
		s_bThrows = bCameDown && bThrows;
		return false;
	}
	if (s_nStandingSteps < 0)
		return false;
	// Still against it: standing where it knocked. Rolling on (round the post, up onto the rail, back
	// off it) or a grind ends the watch.
	if (!bAtTheKnock || g_grindState.eGrind != 0)
	{
		s_nStandingSteps = -1;
		return false;
	}
	// The bounce off the face is no rolling on.
	if (fSpeed >= k_fStandingSpeed || ++s_nStandingSteps < k_nStandingSteps)
		return false;
	s_nStandingSteps = -1;
	if (s_bThrows)
		return true;
	BumpRound(body, s_fKnockSpeed);
	return false;
}
