#include "game/control/EndKnock.h"

#include <algorithm>
#include <cmath>

#include "board/BoardContactRecords.h"
#include "board/DynamicObjectSkateboard.h"
#include "board/GrindLockOn.h"
#include "board/TrickState.h"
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
// it knocked) for this many steps (half a second) has stopped there: the rider is thrown.
constexpr float k_fStandingSpeed = 1.0f;
constexpr float k_fStandingReach = 1.0f;
constexpr int32_t k_nStandingSteps = 30;

// Steps the board has stood against a rail's end since it knocked it; -1 while no knock is watched.
int32_t s_nStandingSteps = -1;
VL::Vec3 s_v3KnockedAt;
// The board has been in the air since it last stood: an ollie come down short of a rail rolls into
// its end. A board pushed from standing into a rail's end stops there as the park's shapes have it.
bool s_bCameDown = false;

// Whether a rail's end lies at the deck's end: the nearest grind edge is a rail's, runs along the
// board's heading v3Ahead and has an end point within reach of the deck's end, seen from above. Any other face (a wall, a ledge's or a ramp's side) the board
// meets as the park's shapes have it.
bool EndOfAnEdgeAt(const VL::Vec3& v3End, const VL::Vec3& v3Ahead)
{
	const World::GrindEdge* pEdge = GrindEdge_FindClosest(g_pWorld, v3End, k_fEdgeReach, k_fEdgeReach * k_fEdgeReach);
	if (!pEdge || (pEdge->nType & k_nEdgeRail) != k_nEdgeRail)
		return false;
	if (std::fabs(GrindLockOn_Level(pEdge->v3End - pEdge->v3Start).Dot(v3Ahead)) < k_fAlongTheRail)
		return false;
	auto level = [&](const VL::Vec3& p) { return VL::Vec3(p.x - v3End.x, 0.0f, p.z - v3End.z).Length(); };
	return std::min(level(pEdge->v3Start), level(pEdge->v3End)) < k_fEndReach;
}

// The knock itself: the board's leading end met a rail's end head on and the step stopped it from
// rolling speed.
bool Knocked(const VL::DynamicObjectSkateboard& body, const VL::Vec3& v3VelocityBefore, int32_t nWheelsBefore)
{
	if (nWheelsBefore < 2 || g_grindState.eGrind != 0 || g_bCoapingGrindHackTail || g_bCoapingBoardSlideHack)
		return false;
	const VL::Vec3& Z = body.frame.m33Rotation[2];
	const float fAlongBefore = v3VelocityBefore.Dot(Z);
	if (std::fabs(fAlongBefore) <= k_fKnockSpeed)
		return false;
	// The end that leads: the deck beyond it and its truck.
	const float fSign = fAlongBefore > 0.0f ? 1.0f : -1.0f;
	const int32_t nDeckEnd = fSign > 0.0f ? k_nBoardPartDeckFront : k_nBoardPartDeckBack;
	const int32_t nTruck = fSign > 0.0f ? k_nBoardPartTruck0 : k_nBoardPartTruck1;
	if (!g_pbCollided[nDeckEnd] && !g_pbCollided[nTruck])
		return false;
	VL::Vec3 n = g_pv3CollidedAccumulatedNormals[nDeckEnd] + g_pv3CollidedAccumulatedNormals[nTruck];
	const float fLength = n.Length();
	if (fLength <= 0.0001f)
		return false;
	n = n * (1.0f / fLength);
	if (std::fabs(n.y) >= k_fSteepUp || std::fabs(n.Dot(Z)) <= k_fHeadOn)
		return false;
	if (body.v3Velocity.Dot(Z) * fSign > (1.0f - k_fStoppedShare) * std::fabs(fAlongBefore))
		return false;
	return EndOfAnEdgeAt(body.frame.Transform(VL::Vec3(0.0f, 0.0f, k_fDeckEnd * fSign)), GrindLockOn_Level(Z));
}

}   // namespace

bool EndKnock_Step(const VL::DynamicObjectSkateboard& body, const VL::Vec3& v3VelocityBefore, int32_t nWheelsBefore)
{
	const float fSpeed = VL::Vec3(body.v3Velocity.x, 0.0f, body.v3Velocity.z).Length();
	if (nWheelsBefore == 0)
		s_bCameDown = true;
	const bool bKnocked = s_bCameDown && Knocked(body, v3VelocityBefore, nWheelsBefore);
	if (nWheelsBefore > 0 && fSpeed < k_fStandingSpeed)
		s_bCameDown = false;
	if (bKnocked)
	{
		s_nStandingSteps = 0;
		s_v3KnockedAt = body.frame.v3Translation;
		return false;
	}
	if (s_nStandingSteps < 0)
		return false;
	// Still against it: standing where it knocked. Rolling on (round the post, up onto the rail, back
	// off it) or a grind ends the watch.
	const VL::Vec3 d = body.frame.v3Translation - s_v3KnockedAt;
	if (VL::Vec3(d.x, 0.0f, d.z).Length() >= k_fStandingReach || g_grindState.eGrind != 0)
	{
		s_nStandingSteps = -1;
		return false;
	}
	// The bounce off the face is no rolling on.
	if (fSpeed >= k_fStandingSpeed || ++s_nStandingSteps < k_nStandingSteps)
		return false;
	s_nStandingSteps = -1;
	return true;
}
