#include "game/camera/GameStepCamera.h"

#include <algorithm>
#include <iterator>
#include <cmath>

#include "board/DurorTouch.h"
#include "board/DynamicObjectSkateboard.h"
#include "board/BoardContactRecords.h"
#include "board/GrindEdgeCrossing.h"
#include "board/GrindLockOn.h"
#include "board/TrickState.h"
#include "engine/Collision.h"
#include "game/camera/Camera.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameStep.h"
#include "world/SurfaceAttributes.h"
#include "world/World.h"
#include "world/WorldInfo.h"

bool g_bVertHit = false;
bool g_bVertHitCancelled = false;
VL::Vec3 g_v3VertNormal(1.0f, 0.0f, 0.0f);
VL::Vec3 g_v3VertPosition;
bool g_bFoundLandingAhead = false;
float g_fCrashLinearVelocityY[k_nCrashVelocityHistory] = {};

namespace
{

// Under a wheel, with the vert bit: not ordinary ground, so no end to a vert hit.
constexpr uint32_t k_nAttributeNotGround = 0x20000 | 0x40000000;
// Bank, vert, transition and coping surfaces: the camera takes the ground's normal for its up.
constexpr uint32_t k_nAttributeCameraFollowsGround = 0x1F00;

// How far behind the wall the coping is looked for, and how high above and below the board.
constexpr float k_fCopingSearchDepth = 10.0f;
constexpr float k_fCopingSearchHeight = 100.0f;

// A touchdown is judged only after a real flight: this many steps with nothing touching.
constexpr int32_t k_nLandingAirSteps = 10;
// Slower than this with nothing touching, a board is lying still, not flying.
constexpr float k_fLandingMovingSpeed = 1.0f;
// Steps after the touchdown within which the board must stand on its four wheels to be judged
// then; a board still not on them is judged as it lies after them (resting on its deck, it may
// carry no contact to report).
constexpr int32_t k_nLandingSteps = 6;
// The grip faces up while the board's up axis is within 65 degrees of the ground's: a board on its
// side or edge is far past that, and an ollie knocked just past 60 degrees by a ledge it clips on
// the way down still comes back onto its wheels and rides away.
constexpr float k_fGripUp = 0.42f;
// Crosswise: the board's length square across its travel, within 10 degrees of it (either end
// first), while it moves along the ground faster than this. A board landed less square than that
// rolls on and its wheels bring its travel round to its length: the rider's feet still bringing
// a rolling shove-it or a slightly sideways ollie round land it 60 to 76 degrees off its travel.
constexpr float k_fCrosswise = 0.17f;
constexpr float k_fCrosswiseSpeed = 4.0f;
// A wall met in flight: a face within about 17 degrees of upright (a wall, a ledge's or a rail's
// side, an end post; not a lip or an overhang the board flies up under), met by the board's side or
// end, not by its wheels' tread or its grip as a wall ride or a plant meets one (the face's normal
// within about 60 degrees of the board's level).
constexpr float k_fWallUp = 0.3f;
constexpr float k_fWallAcrossTheDeck = 0.5f;
// The knock: the wall within about 37 degrees of the board's side, the step took at least half of
// the speed into it, and that speed was more than a scrape's (a board brushing past a wall as it
// flies by it, or flown along one aslant to the ledge at its foot). A board flown end first into a
// wall may yet turn its wheels to it and ride it.
constexpr float k_fWallSideOn = 0.8f;
constexpr float k_fWallKnockSpeed = 5.0f;
constexpr float k_fWallKnockStoppedShare = 0.5f;
// A wall knock within this of a grind edge may be the side of the ledge or rail the board is about
// to lock onto: it is judged where the board comes down, grinding or not.
constexpr float k_fWallKnockEdgeReach = 4.0f;
// A board tipped past its side while rolling, then lying so this many steps (a quarter of a second)
// in a row outside a grind on an edge, is not ridden: a tip it rolls back from in a moment (off a
// ledge's edge it clipped) is no fall.
constexpr int32_t k_nTippedSteps = 15;

bool IsWheelDown(const VL::BoardWheel& wheel)
{
	return (wheel.nFlags & VL::DynamicObjectSkateboard::k_nWheelOnGround) != 0;
}

// The coping the board left the wall by: the edge crossed nearest to the board on its way
// k_fCopingSearchDepth into the wall.
bool FindCoping(const VL::Vec3& p, const VL::Vec3& n, VL::Vec3& v3Coping)
{
	GrindEdgeCrossing crossing;
	if (!GrindEdgeCrossing_Find(g_pWorld, p, p - n * k_fCopingSearchDepth, k_fCopingSearchHeight, crossing))
		return false;
	v3Coping = crossing.v3EdgePoint;
	return true;
}

}

void GameStepCamera_VertAssist(VL::DynamicObjectSkateboard& body)
{
	if (g_bCollisionOccured)
	{
		g_bVertHit = false;
		return;
	}

	bool bVertWheel = false;
	bool bDescendingWheel = false;
	for (int i = 0; i < body.wheels.GetCount(); ++i)
	{
		const VL::BoardWheel& wheel = body.wheels[i];
		if (!IsWheelDown(wheel))
			continue;
		if (wheel.nGroundAttribute & k_nSurfaceVert)
			bVertWheel = true;
		else if (!(wheel.nGroundAttribute & k_nAttributeNotGround) && body.v3Velocity.y < 0.0f)
			bDescendingWheel = true;
	}

	const VL::Vec3 p = body.frame.v3Translation;
	if (bVertWheel)
	{
		VL::Vec3 n(body.v3GroundNormal.x, 0.0f, body.v3GroundNormal.z);
		if (n.x * n.x + n.z * n.z <= 1e-4f)
		{
			g_bVertHit = false;
			return;
		}
		n.Normalise();
		g_v3VertNormal = n;
		VL::Vec3 v3Coping;
		const bool bCoping = FindCoping(p, n, v3Coping);
		if (!g_bVertHit)
		{
			g_bVertHit = true;
			g_bVertHitCancelled = false;
		}
		g_v3VertPosition = bCoping ? v3Coping : p;
	}
	else if (bDescendingWheel)
		g_bVertHit = false;
	else if (g_bVertHit)
	{
		// In the air over the wall: the wall below renews the normal and the coping.
		VL::Collision hit;
		if (Camera_TestLineDown(p, 100.0f, hit) && hit.v3Normal.y < 0.3f)
		{
			VL::Vec3 n(hit.v3Normal.x, 0.0f, hit.v3Normal.z);
			if (n.LengthSqrd() <= 1e-4f)
				g_bVertHit = false;
			else
			{
				n.Normalise();
				g_v3VertNormal = n;
				VL::Vec3 v3Coping;
				if (FindCoping(p, n, v3Coping))
					g_v3VertPosition = v3Coping;
			}
		}
	}

	if (!g_bVertHit || g_bVertHitCancelled)
		return;
	const DurorTouch& first = g_durorTouchPosFirst;
	if (first.nTouch != -1 && (first.eKind == 5 || first.eKind == 6))
	{
		// Holding the tail or the nose: the player steers the board off the wall.
		g_bVertHitCancelled = true;
		return;
	}
	if (g_nNumWheelsOnGround > 2)
		return;
	const VL::Vec3& n = g_v3VertNormal;
	VL::Vec3 v = body.v3Velocity;
	v -= n * (0.1f * n.Dot(v));
	if ((p - g_v3VertPosition).Dot(n) < 2.1f)
		v += n * 0.15f;
	body.v3Velocity = v;
}

namespace
{

// Any part of the board on something this step: wheels, deck, tail, nose or trucks.
bool BoardTouches(int32_t nWheels)
{
	bool bTouching = nWheels != 0 || g_bCollisionOccured || g_pbCollided[0] || g_pnCollidedBottom[8] != 0 ||
		g_pnCollidedBottom[9] != 0;
	for (int32_t nPart = 2; nPart <= 7; ++nPart)
		bTouching = bTouching || g_pbCollided[nPart];
	return bTouching;
}

// The board touched only a wall this step, with its side or end, and no wheel stood on anything: a
// flying board meets a wall so, and flies on. v3Normal is the faces' mean normal.
bool MetOnlyAWall(const VL::DynamicObjectSkateboard& body, int32_t nWheels, VL::Vec3& v3Normal)
{
	if (nWheels != 0 || g_pbCollided[k_nBoardPartRays])
		return false;
	const VL::Vec3& Y = body.frame.m33Rotation[1];
	VL::Vec3 v3Sum;
	bool bAny = false;
	for (int32_t nPart = k_nBoardPartDeck; nPart < k_nBoardParts; ++nPart)
	{
		if (!g_pbCollided[nPart])
			continue;
		VL::Vec3 n = g_pv3CollidedAccumulatedNormals[nPart];
		const float fLength = n.Length();
		if (fLength <= 1e-4f)
			return false;
		n = n * (1.0f / fLength);
		if (std::fabs(n.y) >= k_fWallUp || std::fabs(n.Dot(Y)) >= k_fWallAcrossTheDeck)
			return false;
		v3Sum += n;
		bAny = true;
	}
	const float fLength = v3Sum.Length();
	if (!bAny || fLength <= 1e-4f)
		return false;
	v3Normal = v3Sum * (1.0f / fLength);
	return true;
}

// The wall stopped the board: the step took most of its speed into the face, more than a scrape's.
// Either way along the normal: only the change matters.
bool KnockedBy(const VL::Vec3& n, const VL::Vec3& v3VelocityBefore, const VL::Vec3& v3VelocityAfter)
{
	const float fBefore = v3VelocityBefore.Dot(n);
	const float fSign = fBefore < 0.0f ? -1.0f : 1.0f;
	return fBefore * fSign > k_fWallKnockSpeed &&
		v3VelocityAfter.Dot(n) * fSign < (1.0f - k_fWallKnockStoppedShare) * fBefore * fSign;
}

// Whether the board that came down from the air is stood on. Grip up and rolling along its
// length nose or tail first it lands; on its side or edge at any moment of the touchdown, upside
// down, or across its own travel it is not ridden away. A grind or a wall ride that catches the
// board grip up is no landing to judge.
bool LandingBails(const VL::DynamicObjectSkateboard& body, int32_t nWheels)
{
	CameraStatics& statics = g_cameraStatics;
	if (statics.nLandingSteps == 0)
	{
		// No rider stays on a board a wall knocked sideways in flight: the bail is at once, before the
		// trick can count as landed on the wall. Beside a grind edge the board may be about to lock
		// on: it flies on and is judged where it comes down. The deck's side on a wall is no touch
		// of the ground, so the wall is looked at first.
		VL::Vec3 v3Wall;
		if (statics.nLandingAirSteps >= k_nLandingAirSteps && MetOnlyAWall(body, nWheels, v3Wall))
		{
			if (std::fabs(v3Wall.Dot(body.frame.m33Rotation[0])) >= k_fWallSideOn &&
				KnockedBy(v3Wall, g_v3LastLinearVelocity, body.v3Velocity))
			{
				if (!GrindEdge_FindClosest(g_pWorld, body.frame.v3Translation, k_fWallKnockEdgeReach,
						k_fWallKnockEdgeReach * k_fWallKnockEdgeReach))
					return true;
				statics.bKnockedInAir = true;
			}
			if (statics.bKnockedInAir)
				return false;
		}
		if (!BoardTouches(nWheels))
		{
			// A board lying still on its deck may report no contact at all: only a moving board
			// is in the air, and the still step at a standing ollie's top neither counts nor ends it.
			if (body.v3Velocity.LengthSqrd() > k_fLandingMovingSpeed * k_fLandingMovingSpeed)
				++statics.nLandingAirSteps;
			return false;
		}
		if (statics.nLandingAirSteps < k_nLandingAirSteps)
		{
			statics.nLandingAirSteps = 0;
			return false;
		}
		statics.fLandingGrip = 1.0f;
	}
	++statics.nLandingSteps;
	statics.nLandingAirSteps = 0;
	const VL::Vec3& n = body.v3GroundNormal;
	const VL::Mat33& R = body.frame.m33Rotation;
	// A grind rides the board across its travel or on its side, never grip down: a board upside
	// down on an edge or on the ground is still judged.
	if ((g_grindState.eGrind != 0 && R.row[1].Dot(n) >= 0.0f) || g_wallRideState.nWallSteps >= 1)
	{
		statics.nLandingSteps = 0;
		statics.bKnockedInAir = false;
		return false;
	}
	statics.fLandingGrip = std::min(statics.fLandingGrip, R.row[1].Dot(n));
	if (nWheels != 4 && statics.nLandingSteps < k_nLandingSteps)
		return false;
	statics.nLandingSteps = 0;
	if (statics.bKnockedInAir)
	{
		statics.bKnockedInAir = false;
		return true;
	}

	if (statics.fLandingGrip < k_fGripUp)
		return true;
	VL::Vec3 v = body.v3Velocity;
	v -= n * n.Dot(v);
	const float fSpeed = std::sqrt(v.LengthSqrd());
	return fSpeed > k_fCrosswiseSpeed && std::fabs(R.row[2].Dot(v)) < k_fCrosswise * fSpeed;
}

// Whether a board on the ground, rolling, lies tipped past its side (on its edge, its side or its
// back) outside a grind or a slide on an edge of the park: no rider stands on it.
bool TippedWhileRolling(const VL::DynamicObjectSkateboard& body, int32_t nWheels)
{
	CameraStatics& statics = g_cameraStatics;
	const VL::Vec3& n = body.v3GroundNormal;
	VL::Vec3 v = body.v3Velocity;
	v -= n * n.Dot(v);
	const bool bOnAnEdge = g_grindState.eGrind != 0 && !g_grindState.bOnNothing;
	// On its side the deck's edge may be all that touches.
	const bool bTouches = BoardTouches(nWheels) || g_pbCollided[k_nBoardPartDeck] || g_pbCollided[k_nBoardPartDeckFront] ||
		g_pbCollided[k_nBoardPartDeckBack];
	// Tipped while rolling: a board on its side slides to a stop within a few steps, and one lying
	// still from the first is no ride to fall from.
	const bool bRolling = statics.nTippedSteps > 0 || v.LengthSqrd() > k_fCrosswiseSpeed * k_fCrosswiseSpeed;
	const bool bTipped = bTouches && bRolling && !bOnAnEdge && g_wallRideState.nWallSteps == 0 &&
		body.frame.m33Rotation.row[1].Dot(n) < k_fGripUp;
	statics.nTippedSteps = bTipped ? statics.nTippedSteps + 1 : 0;
	return statics.nTippedSteps == k_nTippedSteps;
}

}

void GameStepCamera_DetectCrash(VL::DynamicObjectSkateboard& body)
{
	if (g_eCurrentWorld == 2)
		return;
	const bool bLandingBails = LandingBails(body, g_nNumWheelsOnGround);
	const bool bTipped = TippedWhileRolling(body, g_nNumWheelsOnGround);
	if ((bLandingBails || bTipped) && !g_game.bCrashed && g_game.bCrashCam)
		GameStepCamera_StartCrash(g_game);
	CameraStatics& statics = g_cameraStatics;
	const int32_t nWheels = g_nNumWheelsOnGround;
	const int32_t nWheelsBefore = statics.s_nNumWheelsOnGroundLastFrame;

	// Pushed off the ground is no fall to land from.
	VL::Vec3 v = body.v3Velocity;
	if (nWheels > 0 || nWheelsBefore > 0)
	{
		const float d = body.v3GroundNormal.Dot(v);
		if (d > 0.0f)
			v -= body.v3GroundNormal * d;
	}

	float m = 0.0f;
	for (float f : g_fCrashLinearVelocityY)
		m = std::min(m, f);
	const float u = v.y + 0.4f * g_fOllieUpBoostApplied;
	int32_t& nIndex = statics.s_nCurrentCrashVelocity;
	if (nIndex < 0 || nIndex >= k_nCrashVelocityHistory)
		nIndex = 0;
	g_fCrashLinearVelocityY[nIndex] = u;
	nIndex = (nIndex + 1) % k_nCrashVelocityHistory;

	if (g_bCollisionOccured && nWheelsBefore != 4 && nWheels != 4)
		statics.s_nCrashCollisionLastTick = g_game.nPlayTick;

	float T;
	// The tick counter wraps: the distance is taken modulo 2^32, as the hand's hold does.
	if (int32_t(uint32_t(g_game.nPlayTick) - uint32_t(statics.s_nCrashCollisionLastTick)) < 10)
		T = 55.0f;
	else if (nWheels == 4 && nWheelsBefore == 4)
		T = 90.0f;
	else
		T = 65.0f;
	if (nWheels == 0 && nWheelsBefore == 0 && !g_bCollisionOccured)
		T += 15.0f;
	const float fSpeedSqrd = v.LengthSqrd();
	if (fSpeedSqrd > 1e-4f)
		T += 7.0f * std::fabs(body.frame.m33Rotation.row[2].Dot(v) / std::sqrt(fSpeedSqrd));

	const float fImpact = u - m;
	if (m < -50.0f && fImpact > T)
	{
		if (!g_game.bCrashed && g_game.bCrashCam)
			GameStepCamera_StartCrash(g_game);
	}
	else if (m < -50.0f && fImpact > T - 10.0f && g_pCamera && !g_pCamera->bCrashView)
		g_pCamera->fRollTarget = std::max(g_pCamera->fRollTarget, (fImpact + 10.0f - T) * 0.1f);

	statics.s_nNumWheelsOnGroundLastFrame = nWheels;
}

void GameStepCamera_Update(VL::DynamicObjectSkateboard& body)
{
	VL::Vec3 v3Up = VL::k_v3UnitY;
	VL::Vec3 v3Ground = VL::k_v3UnitY;
	if (g_nNumWheelsOnGround == 0)
	{
		if (g_bVertHit)
		{
			if (g_pCamera)
				g_pCamera->v3Anchor += g_v3VertNormal * 0.2f;
		}
		else if (g_bFoundLandingAhead)
			v3Up = body.v3GroundNormal;
	}
	else
	{
		v3Ground = body.v3GroundNormal;
		for (int i = 0; i < body.wheels.GetCount(); ++i)
			if (IsWheelDown(body.wheels[i]) && (body.wheels[i].nGroundAttribute & k_nAttributeCameraFollowsGround))
				v3Up = v3Ground;
	}

	GameStepCamera_DetectCrash(body);

	if (g_pCamera && !(g_eGameType == eGameTypeReplay && g_bPauseReplay))
		g_pCamera->Update(0.016f, &body, v3Up, v3Ground, g_nNumWheelsOnGround == 0 && !g_bCollisionOccured);
}

void GameStepCamera_StartCrash(Game& game)
{
	game.fCrashTime = 0.0f;
	game.bCrashed = 1;
	if (Camera* pCamera = g_pCamera)
	{
		if (!pCamera->bCrashView)
		{
			pCamera->fCrashViewTime = 0.0f;
			pCamera->fRoll = 0.0f;
			pCamera->fRollTarget = 0.0f;
		}
		pCamera->bCrashView = 1;
	}
}

void GameStepCamera_ClearCrash(Game& game)
{
	game.fCrashTime = 0.0f;
	game.bCrashed = 0;
	if (g_pCamera)
		g_pCamera->bCrashView = 0;
	std::fill(std::begin(g_fCrashLinearVelocityY), std::end(g_fCrashLinearVelocityY), 0.0f);
}
