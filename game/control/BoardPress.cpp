#include "game/control/BoardPress.h"

#include <cmath>
#include <cstdlib>

#include "board/DurorTouch.h"
#include "board/DynamicObjectSkateboard.h"
#include "board/Skateboard.h"
#include "board/TrickState.h"
#include "engine/Collision.h"
#include "engine/Physics.h"
#include "game/camera/Camera.h"
#include "game/control/BoardControl.h"
#include "game/control/BoardHooks.h"
#include "game/control/FlickSpeed.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameStep.h"
#include "game/sound/BoardSounds.h"
#include "media/Sound.h"
#include "media/SoundMgr.h"

namespace
{

// A press that misses the board by less than this still finds it through an offset line.
constexpr float k_fNearMiss = 0.75f;
// A line from above the deck is moved this far along the board's up axis.
constexpr float k_fTopShift = 0.5f;
// Beyond the half length by this much, a press is on an end of the deck.
constexpr float k_fEndMargin = 0.5f;
// Part of the spin about the catch axis a press takes out.
constexpr float k_fCatchDamping = 0.9f;
// A board turning about its length faster than this (radians a second) is flipping, not standing on
// its side; a flick's flip turns it at 13 to 20.
constexpr float k_fFlipRollRate = 6.0f;
// Footsteps play at 40 % of full scale at effects volume 1.
constexpr float k_fFootstepVolume = 26214.4f;
constexpr uint32_t k_nSurfaceMask = 0xF00000;
constexpr int k_nSurfaceShift = 20;

void Free(DurorTouch& touch)
{
	touch.nTouch = -1;
	touch.eKind = 0;
}

DurorTouch* ChooseFinger()
{
	if (g_durorTouchPosFirst.nTouch == -1)
		return &g_durorTouchPosFirst;
	if (g_durorTouchPosSecond.nTouch == -1)
		return &g_durorTouchPosSecond;
	// Both are held: a finger resting on the slow-motion or spin-camera buttons gives way.
	for (DurorTouch* pTouch : {&g_durorTouchPosFirst, &g_durorTouchPosSecond})
		if (BoardControl_RestsOnHudButton(*pTouch))
		{
			Free(*pTouch);
			return pTouch;
		}
	return nullptr;
}

void SetStartUpVelocity(const VL::DynamicObjectSkateboard& body)
{
	const VL::Vec3& v = body.v3Velocity;
	if (g_nNumWheelsOnGround > 0)
	{
		const VL::Vec3& n = body.v3GroundNormal;
		g_fStartUpVelocity = n.y > -0.1f ? 0.5f * (v.y - n.Dot(v) * n.y) * n.y : 0.0f;
	}
	else
	{
		g_fStartUpVelocity = 0.5f * v.y;
	}
	g_v3SabalizeAngleAdjust.x = 0.0f;
	g_v3SabalizeAngleAdjust.z = 0.0f;
}

// The line against the board alone, then four lines beside it; the hit is moved back by the offset
// that found it.
bool HitBoard(const VL::DynamicObjectSkateboard& body, const VL::Vec3& v3Start, const VL::Vec3& v3End,
	VL::Vec3& v3Hit)
{
	VL::Vec3 v3Direction = v3End - v3Start;
	const float fLength = v3Direction.Normalise();
	if (!(fLength > 0.0f))
		return false;
	VL::Collision result;
	BoardControl_ClearLineResult(result, fLength);
	if (body.TestLineForCollision(v3Start, v3Direction, fLength, result))
	{
		v3Hit = result.v3Position;
		return true;
	}
	VL::Vec3 e1 = v3Direction.Cross(VL::Vec3(0.0f, 1.0f, 0.0f));
	VL::Vec3 e2;
	if (e1.Normalise() < 1e-6f)
	{
		e1 = VL::Vec3(1.0f, 0.0f, 0.0f);
		e2 = VL::Vec3(0.0f, 1.0f, 0.0f);
	}
	else
	{
		e2 = e1.Cross(v3Direction);
	}
	const VL::Vec3 offsets[4] = {e1 * k_fNearMiss, e2 * k_fNearMiss, e1 * -k_fNearMiss, e2 * -k_fNearMiss};
	for (const VL::Vec3& v3Offset : offsets)
	{
		BoardControl_ClearLineResult(result, fLength);
		if (body.TestLineForCollision(v3Start + v3Offset, v3Direction, fLength, result))
		{
			v3Hit = result.v3Position - v3Offset;
			return true;
		}
	}
	return false;
}

void PlayFootstep(const Game& game, const VL::Vec3& v3Start, const VL::Vec3& v3End)
{
	uint32_t nSurface = 0;
	if (VL::Physics* pWorld = VL::Physics::s_pPhysics)
	{
		VL::Collision result;
		pWorld->TestLineForCollision(v3Start, v3End, result, 2);
		if (result.nFlags & VL::k_nCollisionLineHit)
			nSurface = (static_cast<uint32_t>(result.nAttributeB) & k_nSurfaceMask) >> k_nSurfaceShift;
	}
	Sound* const* ppSet = nullptr;
	switch (nSurface)
	{
	case 0:
	case 1:
		ppSet = g_ppSoundFootStepsConcrete;
		break;
	case 2:
		ppSet = g_ppSoundFootStepsWood;
		break;
	case 3:
	case 6:
		ppSet = g_ppSoundFootStepsGrass;
		break;
	default:
		return;
	}
	Sound* pSound = ppSet[std::rand() % 3];
	if (g_pSoundMgr && Sound_IsLoaded(pSound))
		g_pSoundMgr->PlaySound(pSound, int(game.fSoundFxVolume * k_fFootstepVolume), 0);
}

void TakeHit(DurorTouch& touch, VL::DynamicObjectSkateboard& body, const VL::Vec3& v3Hit)
{
	const VL::Mat33& R = body.frame.m33Rotation;
	VL::Vec3 p = body.frame.InverseTransform(v3Hit);
	touch.v3DeckPoint = p;
	touch.fPressZ = p.z;
	touch.mFramePress = body.frame;
	g_nPrimo = 0;

	const VL::Vec3 v3Half = g_pSkateboard ? g_pSkateboard->deckBounds.v3HalfExtent : VL::Vec3();
	bool bSide = false;
	// A flip turning the board over about its length passes its side rail on the way: a finger
	// catching it there catches the flip, and balancing it on that rail would stop it on its edge.
	const bool bFlipping = std::fabs(body.v3AngularVelocity.Dot(R[2])) > k_fFlipRollRate;
	if (g_nNumWheelsOnGround == 0 && !bFlipping)
	{
		// A board standing on its side, pressed near its upper edge.
		const VL::Vec3& g = body.v3GroundNormal;
		const float fXg = R[0].Dot(g);
		const float fYg = R[1].Dot(g);
		if (fXg > 0.7f && std::fabs(fYg) < 0.6f && p.x > v3Half.x - 0.45f)
		{
			g_nPrimo = -1;
			touch.v3DeckPoint.x = fYg;
			bSide = true;
		}
		else if (fXg < -0.7f && std::fabs(fYg) < 0.6f && p.x < 0.45f - v3Half.x)
		{
			g_nPrimo = 1;
			touch.v3DeckPoint.x = -fYg;
			bSide = true;
		}
	}
	if (bSide)
	{
		touch.eKind = 4;
	}
	else
	{
		const VL::Vec3 v3Eye = g_pCamera ? g_pCamera->transform.v3Translation : VL::Vec3();
		g_bPressedBoardTop = R[1].Dot(body.frame.v3Translation - v3Eye) < 0.0f;
		// A board caught in the air with its grip facing up is held grip up, wherever the camera
		// looks from: a flip's grip comes round to the sky while the camera, behind and above a
		// board that is still pitched up from its pop, may see its underside for a moment, and
		// the finger would then level the board upside down.
		if (g_nNumWheelsOnGround == 0 && R[1].Dot(body.v3GroundNormal) > 0.0f)
			g_bPressedBoardTop = true;
		if (g_nNumWheelsOnGround == 0)
			touch.eKind = 4;
		else if (p.z + k_fEndMargin < -v3Half.z)
			touch.eKind = 5;
		else if (p.z - k_fEndMargin > v3Half.z)
			touch.eKind = 6;
		else
			touch.eKind = 3;
	}
	if (touch.eKind == 4)
	{
		touch.bStompArmed = 1;
		g_bKickFlipFromGrind = false;
		g_bCancelStabalizeBoard = false;
	}

	VL::Vec3 v3Axis = R[0] * p.z + R[2] * (-4.5f * p.x);
	v3Axis.Normalise();
	touch.v3PressAxis = v3Axis;
	body.v3AngularVelocity -= v3Axis * (k_fCatchDamping * v3Axis.Dot(body.v3AngularVelocity));
}

}

void BoardPress_OnPressed(Game& game, int x, int y, int nTouch, float fForce)
{
	if (nTouch < 0 || nTouch > 4)
		return;
	// A press in a slot that a finger still holds means that finger's touch is over: the shell
	// drops the release of a quick tap when its slot is pressed again before the release was due.
	// Left holding the slot, the old record would read the new finger's entry as a finger of its
	// own, and two fingers at one point steer the board as hard as they can.
	BoardPress_OnReleased(nTouch);
	if (g_eGameMode != eGameModePlay || g_fReadySetGoTime > 0.0f || g_bRewind || g_bGoIntoTutorialWhenCameraSettles)
		return;
	if (game.bCrashed)
	{
		if (game.fCrashTime >= 2.0f)
			g_boardHooks.pfnReSpawn();
		return;
	}
	VL::DynamicObjectSkateboard* pBody = g_pDynamicObjectSkateboard;
	if (!pBody)
		return;
	DurorTouch* pTouch = ChooseFinger();
	if (!pTouch)
		return;
	DurorTouch& touch = *pTouch;
	touch.bStompArmed = 0;
	touch.bPopApplied = 0;
	touch.fTravel = 0.0f;
	touch.fPressZ = 0.0f;
	touch.fCopingPush = 0.0f;
	touch.fForce = fForce;
	touch.nTouch = nTouch;
	FlickSpeed_Pressed(nTouch);

	SetStartUpVelocity(*pBody);

	VL::Vec3 v3Start;
	VL::Vec3 v3End;
	const bool bLine = game.GetWorldSpaceTouchLine(x, y, v3Start, v3End);
	const VL::Vec3& v3Up = pBody->frame.m33Rotation[1];
	if ((v3Start - v3End).Dot(v3Up) > 0.0f)
	{
		v3Start += v3Up * k_fTopShift;
		v3End += v3Up * k_fTopShift;
	}
	VL::Vec3 v3Hit;
	const bool bHit = bLine && HitBoard(*pBody, v3Start, v3End, v3Hit);

	g_bTouchesCancelled = false;
	g_bFlickOccured = false;

	if (bHit)
	{
		TakeHit(touch, *pBody, v3Hit);
	}
	else
	{
		const bool bFlying = !g_bCollisionOccured && game.pHand && g_nNumWheelsOnGround == 0 && g_grindState.eGrind == 0;
		if (bFlying)
		{
			DurorTouch& air = g_durorTouchPosInAir;
			if (air.nTouch >= 0 && !BoardControl_RestsOnHudButton(air))
			{
				Free(touch);
				return;
			}
			air = touch;
			Free(touch);
			air.eKind = 7;
			air.nFrames = 0;
			air.nStillFrames = 0;
			return;
		}
		touch.eKind = 0;
		if (g_nNumWheelsOnGround > 0 && g_grindState.eGrind == 0 && bLine)
			PlayFootstep(game, v3Start, v3End);
	}

	if (pTouch == &g_durorTouchPosFirst && touch.eKind != 0 && touch.eKind != 4)
		g_eTrickStart = 0;
	touch.nFrames = 0;
	touch.nStillFrames = 0;
}

void BoardPress_OnReleased(int nTouch)
{
	for (DurorTouch* pTouch : {&g_durorTouchPosFirst, &g_durorTouchPosSecond, &g_durorTouchPosInAir})
		if (pTouch->nTouch == nTouch)
		{
			pTouch->nTouch = -1;
			pTouch->nFrames = 1000;
		}
}

void BoardPress_Clear()
{
	g_durorTouchPosFirst.Reset();
	g_durorTouchPosSecond.Reset();
	g_durorTouchPosInAir.Reset();
}
