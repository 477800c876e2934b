#include "game/control/BoardControl.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "board/BoardContactRecords.h"
#include "board/DurorTouch.h"
#include "board/TrickState.h"
#include "engine/Collision.h"
#include "game/camera/GameStepCamera.h"
#include "game/control/BoardControlShared.h"
#include "game/control/BoardHooks.h"
#include "game/control/FlickSpeed.h"
#include "game/control/TouchPanel.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameStep.h"
#include "game/frame/GameView.h"
#include "game/frame/OptionsFile.h"

float g_fTwoFingerSteering = 0.0f;
bool g_bTouchesCancelled = false;
bool g_bFlickOccured = false;
float g_xFlickStart = 0.0f;
float g_yFlickStart = 0.0f;
bool g_bCancelStabalizeBoard = false;
bool g_bPressedBoardTop = false;
VL::Vec3 g_v3SabalizeAngleAdjust;
bool g_bStompDown = false;
float g_fStompDownHeightDifference = 0.0f;
VL::Vec3 g_v3StompDownGrindEdgeNormal;
bool g_bKickFlipFromGrind = false;
float g_fStartUpVelocity = 0.0f;
float g_fTotalAmmountDeckRoatedWithFeetWhileInAir = 0.0f;
bool g_pbFingerSawEdge[2] = {};

namespace
{

bool s_bTwoFingerSteeringLastFrame = false;
float s_fTwoFingerSteeringLastAngle = 0.0f;
float s_fTwoFingerSteeringSign = -1.0f;
float s_fTwoFingerSteeringSign2 = -1.0f;
// Running average of the deck fingers' motion, set from the first measure.
float s_fMovement = 0.0f;
bool s_bMovementSet = false;

// The rider's feet. A finger that pops the board and lifts is not the rider stepping off: a
// skater's feet stay on a board they have popped, and the lessons ask for a flick, which a phone
// player ends by lifting the finger. Without the feet nothing took the pop's pitch out of a board
// no finger held, and a flicked-and-lifted ollie turned over before it came down. The feet stand
// in for the finger from the end of the pop's window (a still finger adds nothing inside it)
// until a finger takes the board again or the trick is over, leaving the pop's spin about the
// board's up axis to turn on under them; a board an in-air flick has let go flies free, as it does
// from a held finger, and so does one the finger has drawn round end over end from standing on its
// tail: the rider let it wrap round the back foot, and levelling it would undo the turn.
struct RiderFeet
{
	bool bOn = false;              // the last finger on a popped board has lifted
	bool bFingerOnBoard = false;   // a finger acted on the board in the previous step
	bool bStaleLetGo = false;      // the board was marked let go before this pop began
	bool bDrawnRound = false;      // a late catch turned the board end over end since its pop
	int32_t nWindowLeft = 0;       // steps the popping finger's window had still to run
	int32_t nWait = 0;
	int32_t nLanding = 0;          // steps the feet still stand the landing board on its trucks
	bool bFlown = false;           // the board has been in free air since the feet took it
	float fPopAlong = 0.0f;        // the popping finger's travel along and across the board on the
	float fPopAcross = 0.0f;       // screen, in widths of half the view
	float fSweepAlong = 0.0f;      // the same of an end's finger since it last stood still: the
	float fSweepAcross = 0.0f;     // start of a flick that pops the board
	bool bCaught = false;          // the feet have caught the spinning board with its ends round
	bool bLost = false;            // the board got out of the feet's reach until the trick is over
};
RiderFeet s_feet;
bool s_bRiderFeet = true;
constexpr int32_t k_nFeetLandingSteps = 30;
// The feet ride a board tipped no further than its side off the ground below (the cosine of 90
// degrees): one the gesture has turned further over is out of their reach.
constexpr float k_fFeetReach = 0.0f;
// A board's ends are round when its heading is within this of the turn the feet catch it at.
constexpr float k_fFeetCatch = 0.35f;
// A flick meant to spin the board a whole turn sweeps clearly across the board: over two fifths of
// the view's width (in widths of half the view), further across than down it, and far enough down
// to pop it high. A straighter flick, down or across, spins it the half turn at most.
constexpr float k_fWholeTurnAcross = 0.85f;
constexpr float k_fWholeTurnAlong = 0.4f;
constexpr float k_fWholeTurnSlant = 1.1f;
constexpr float k_fPi = 3.14159265f;

constexpr uint32_t k_nSurfaceMask = 0xF00000;
constexpr uint32_t k_nSurfaceGrass = 0x300000;
constexpr uint32_t k_nSurfaceSoft = 0x600000;
constexpr uint32_t k_nKeepFriction = 0x80000;
// Top speed a push or a glitch push drives the board towards.
constexpr float k_fPushTopSpeed = 55.0f;

// The turn a finger holding an end has swung into the board since it last stood still, by the
// share of its motion along the board: a held end dragged across the screen swings the board about
// its trucks, but when the drag turns out to be the start of a relaxed flick, its travel along the
// board was the flick's run-up, not a swing the player meant. A slow flick down a board lying
// slantwise on the screen otherwise set it spinning before it popped, and the feet caught it the
// half turn round as a shove-it. The swing of its travel across the board stays: that is the
// shove-it a slanting flick asks for.
float s_afRunUpTurn[TouchPanel::k_nEntries] = {};

bool Valid(const DurorTouch& touch)
{
	return touch.nTouch >= 0 && touch.nTouch < TouchPanel::k_nEntries;
}

// A finger on the board or pushing it: a finger resting on the slow-motion, spin-camera or joint
// button holds a record too, but the rules that ask whether a gesture has a second finger must
// not count it, or holding slow motion would turn a tail pop into steering and leave a popped
// board without its one-finger landing help.
bool ActsOnBoard(const DurorTouch& touch)
{
	return Valid(touch) && !BoardControl_RestsOnHudButton(touch);
}

bool IsEndKind(int32_t eKind)
{
	return eKind == 1 || eKind == 2 || eKind == 5 || eKind == 6;
}

bool Grinding()
{
	return g_grindState.eGrind != 0;
}

bool SoftGround(uint32_t nWord)
{
	const uint32_t nSurface = nWord & k_nSurfaceMask;
	return nSurface == k_nSurfaceGrass || nSurface == k_nSurfaceSoft;
}

bool PartOnSoftGround(int nPart)
{
	return SoftGround(g_pnCollidedTop[nPart]) || SoftGround(g_pnCollidedBottom[nPart]);
}

bool KickBottom()
{
	return g_pnCollidedBottom[k_nBoardPartDeckFront] != 0 || g_pnCollidedBottom[k_nBoardPartDeckBack] != 0;
}

void SetFriction(VL::DynamicObjectSkateboard& body, const Game& game)
{
	int nSoftWheels = 0;
	for (int nPart = k_nBoardPartWheel0; nPart < k_nBoardPartWheel0 + 4; ++nPart)
		nSoftWheels += PartOnSoftGround(nPart) ? 1 : 0;
	const bool bSoftBody = PartOnSoftGround(k_nBoardPartDeck) || PartOnSoftGround(k_nBoardPartDeckFront)
		|| PartOnSoftGround(k_nBoardPartDeckBack) || PartOnSoftGround(k_nBoardPartTruck0)
		|| PartOnSoftGround(k_nBoardPartTruck1);
	if (bSoftBody || nSoftWheels > 1)
	{
		body.fFriction = 2.0f;
		return;
	}
	const bool bKickTouched = g_pbCollided[k_nBoardPartDeckFront] || g_pbCollided[k_nBoardPartDeckBack];
	const float fGrindFriction = (g_nCollidedAttributes & k_nKeepFriction) ? 0.5f : 0.125f;
	if (Grinding() || (KickBottom() && g_grindState.nLastGrindTick != 0) || !bKickTouched || g_nNumWheelsOnGround > 0)
	{
		if (body.frame.m33Rotation[1].y > 0.2f || g_nNumWheelsOnGround == 4)
			body.fFriction = Grinding() ? fGrindFriction : 0.01f;
		else
			body.fFriction = 1.0f;
		return;
	}
	body.fFriction = 1.0f;
	if (game.nPlayTick - g_grindState.nLastGrindTick < 10)
		body.fFriction = fGrindFriction;
}

// A kick scraping the ground slows the board along it by the normal's depth each step.
void KickDrag(VL::DynamicObjectSkateboard& body)
{
	const bool bBack = g_pnCollidedBottom[k_nBoardPartDeckBack] != 0;
	VL::Vec3 n = g_pv3CollidedBottomAccumulatedNormals[bBack ? k_nBoardPartDeckBack : k_nBoardPartDeckFront];
	n.Normalise();
	if (!(n.y < 0.0f))
		return;
	const VL::Vec3 v = body.v3Velocity;
	const VL::Vec3 vn = n * v.Dot(n);
	VL::Vec3 vt = v - vn;
	const float fSpeed = vt.Length();
	if (fSpeed <= 0.0001f)
		vt = VL::Vec3();
	else
		vt *= std::max(fSpeed + n.y, 0.0f) / fSpeed;
	body.v3Velocity = vt + vn;
}

bool TwoFingerSteeringApplies(const DurorTouch& F, const DurorTouch& S)
{
	if (!ActsOnBoard(F) || !ActsOnBoard(S))
		return false;
	const bool bFrontDown = g_nNumWheelsOnGround >= 1 && BoardControl_FrontTruckDown();
	if (F.eKind == 3)
		return S.eKind == 3 || (bFrontDown && IsEndKind(S.eKind));
	return IsEndKind(F.eKind) && bFrontDown;
}

void LoopTail(DurorTouch& A)
{
	if (A.eKind == 3 && A.nFrames != 0 && !Grinding())
	{
		g_bPumpBoost = true;
		if (g_nNumWheelsOnGround == 4)
			A.bStompArmed = 0;
	}
}

void TwoFingerSteering(VL::DynamicObjectSkateboard& body, DurorTouch& F, DurorTouch& S)
{
	const TouchPanelEntry& f = g_touchPanel.entries[F.nTouch];
	const TouchPanelEntry& s = g_touchPanel.entries[S.nTouch];
	const float W = float(g_touchPanel.nWidth);
	const float a = 2.0f * float(s.nX - f.nX) / W;
	const float b = 2.0f * float(f.nY - s.nY) / W;
	const float c = std::cos(std::atan2(b, a));
	const float d = body.frame.m33Rotation[2].Dot(BoardControl_CameraHeading());
	if (!s_bTwoFingerSteeringLastFrame)
	{
		s_fTwoFingerSteeringSign = b > 0.0f ? -1.0f : 1.0f;
		s_fTwoFingerSteeringSign2 = d >= 0.0f ? -1.0f : 1.0f;
		s_fTwoFingerSteeringLastAngle = s_fTwoFingerSteeringSign * s_fTwoFingerSteeringSign2 * c;
	}
	const float fTarget = s_fTwoFingerSteeringSign * s_fTwoFingerSteeringSign2 * c;
	const float fLast = s_fTwoFingerSteeringLastAngle;
	g_fTwoFingerSteering = 3.0f * (fTarget + (fTarget - fLast) * 0.5f);
	s_fTwoFingerSteeringLastAngle = fLast + (fTarget - fLast) * 0.5f;
	// The camera changing sides of the board turns the steering round, with some hysteresis.
	if (s_fTwoFingerSteeringSign2 >= 0.0f && d > 0.5f)
		s_fTwoFingerSteeringSign2 = -1.0f;
	else if (s_fTwoFingerSteeringSign2 < 0.0f && d < -0.5f)
		s_fTwoFingerSteeringSign2 = 1.0f;

	if (g_nNumWheelsOnGround < 3)
		body.v3AngularVelocity *= 0.8f;
	if (g_nNumWheelsOnGround == 0)
		F.eKind = S.eKind = 4;
	LoopTail(F);
	LoopTail(S);
}

void OffBoardFinger(VL::DynamicObjectSkateboard& body, DurorTouch& A, const DurorTouch& B, const FingerMotion& m)
{
	if (g_nNumWheelsOnGround < 1 || Grinding())
		return;
	if (g_boardHooks.pfnHudButtonTouchMask(k_nHudButtonSpinCam) & (1u << A.nTouch))
		return;
	if (g_nNumWheelsOnGround <= 2 && (B.eKind == 5 || B.eKind == 6))
		return;

	const VL::Vec3 g = body.v3GroundNormal;
	VL::Vec3& v = body.v3Velocity;
	if (m.m2 >= 0.01f)
	{
		A.nStillFrames = 0;
	}
	else
	{
		const bool bBrake = A.nStillFrames > 19;
		++A.nStillFrames;
		if (bBrake)
		{
			if (g_bUserSlowMo)
				return;
			const VL::Vec3 vn = g * v.Dot(g);
			VL::Vec3 vt = v - vn;
			const float fSpeed = vt.Length();
			const float fReduced = fSpeed - std::max(g.y * 0.5f, 0.0f);
			if (fReduced <= 0.01f)
				v = vn;
			else
				v = vn + vt * (fReduced / fSpeed);
			return;
		}
	}

	const VL::Vec3& z = body.frame.m33Rotation[2];
	const float r = std::clamp((g.y - 0.5f) * 4.0f, 0.0f, 1.0f);
	if (!g_bCheatGlitches)
	{
		float p = -(m.dy * BoardControl_CameraRow(1).Dot(z) + m.dx * BoardControl_CameraRow(0).Dot(z));
		const VL::Vec3 e = p >= 0.0f ? z : -z;
		p = std::fabs(p);
		const float ve = v.Dot(e);
		if (ve < k_fPushTopSpeed)
			v += e * ((1.0f - std::exp(-0.5f * p)) * r * (k_fPushTopSpeed - ve));
		return;
	}

	// With the glitch option the board follows the finger's drag across its own plane.
	VL::Vec3 av3Start[2];
	VL::Vec3 av3End[2];
	const float W = m.W;
	const float afX[2] = {float(2 * m.nPreviousX) / W - 1.0f, m.X};
	const float afY[2] = {(m.H - float(2 * m.nPreviousY)) / W, m.Y};
	VL::Vec3 av3Cross[2];
	for (int i = 0; i < 2; ++i)
	{
		g_game.GetWorldSpaceMouseClickCollisionTestLine2(-afX[i], -afY[i], av3Start[i], av3End[i]);
		const VL::Vec3 a = body.frame.InverseTransform(av3Start[i]);
		const VL::Vec3 b = body.frame.InverseTransform(av3End[i]);
		if (!(std::fabs(a.y - b.y) > 0.001f))
			return;
		const float t = a.y / (a.y - b.y);
		av3Cross[i] = body.frame.Transform(a + (b - a) * t);
	}
	VL::Vec3 D = av3Cross[0] - av3Cross[1];
	const float fLength = D.Length();
	if (!(fLength > 0.1f))
		return;
	const VL::Vec3& x = body.frame.m33Rotation[0];
	VL::Vec3 e = D / fLength;
	e -= x * (0.9f * e.Dot(x));
	const float ve = v.Dot(e);
	if (ve < k_fPushTopSpeed)
	{
		const float vePushed = ve + (k_fPushTopSpeed - ve) * (1.0f - std::exp(-0.5f * std::sqrt(m.m2)));
		v += e * (r * (vePushed - ve));
	}
}

void DeckFinger(VL::DynamicObjectSkateboard& body, DurorTouch& A, const DurorTouch& B, const FingerMotion& m)
{
	if (g_nNumWheelsOnGround < 3 && m.m2 > 0.01f)
	{
		A.eKind = 4;
		g_bCancelStabalizeBoard = false;
		g_bKickFlipFromGrind = false;
		BoardControlAir_Finger(A, m);
		return;
	}
	A.v3DeckPoint.x = 0.0f;
	g_boardHooks.pfnLipGrindLockOn(&A, 1.0f);
	if (g_nNumWheelsOnGround == 0)
	{
		A.eKind = 4;
		return;
	}
	if (A.eKind != 3)
		return;
	if ((Valid(B) && B.eKind == 3) || !g_bPressedBoardTop)
		return;

	const float Z = BoardControl_EndZone();
	float fOff = 0.0f;
	const float a = BoardControl_AxialPosition(Z, m, &fOff);
	const float q = 20.0f * fOff;
	const float aq = a > 0.0f ? std::max(a - q, 0.0f) : std::min(a + q, 0.0f);

	if (!s_bMovementSet)
	{
		s_fMovement = m.m2;
		s_bMovementSet = true;
	}
	s_fMovement = (s_fMovement + m.m2) * 0.5f;

	TouchPanelEntry& entry = g_touchPanel.entries[A.nTouch];
	if (aq > Z && s_fMovement < 0.04f)
	{
		A.eKind = 6;
		entry.nPressY = entry.nY;
		A.fPressZ = Z;
	}
	if (aq < -Z && s_fMovement < 0.04f)
	{
		A.eKind = 5;
		entry.nPressY = entry.nY;
		A.fPressZ = -Z;
	}
	if (m.m2 > 0.04f && g_nNumWheelsOnGround >= 1)
	{
		const VL::Vec2 S1 = BoardControl_ScreenPointAlong(body, Z, m.fHdivW);
		const VL::Vec2 S2 = BoardControl_ScreenPointAlong(body, -Z, m.fHdivW);
		const float k = (S2.x - S1.x) * m.dx + (S2.y - S1.y) * m.dy;
		int32_t eKind = 3;
		if (a < -Z && k > 0.0f)
			eKind = 1;
		else if (a > Z && k < 0.0f)
			eKind = 2;
		if (eKind != 3)
		{
			g_eTrickStart = 0;
			A.nFrames = 0;
			A.mFramePress = body.frame;
			BoardControl_ApplyInertiaMultiplier();
		}
		A.eKind = eKind;
	}
}

// Keeps the share of the turn the hold of this step added to the board's spin about its up axis that
// the finger's travel along the board made (the hold swings by the finger's motion across the
// screen, fAlongX of which is its travel along the board), decayed as the hold decays the spin, for
// as long as the finger keeps moving.
void NoteRunUpTurn(const VL::DynamicObjectSkateboard& body, const DurorTouch& A, const FingerMotion& m, float fTurnBefore,
	bool bMoved, float fAlongX)
{
	if (!Valid(A))
		return;
	float& fRunUp = s_afRunUpTurn[A.nTouch];
	if (!bMoved)
	{
		fRunUp = 0.0f;
		return;
	}
	const float fTurnAfter = body.v3AngularVelocity.Dot(body.frame.m33Rotation[1]);
	const float fShare = std::fabs(m.dx0) > 1e-6f ? std::clamp(fAlongX / m.dx0, 0.0f, 1.0f) : 0.0f;
	fRunUp = 0.97f * fRunUp + (fTurnAfter - 0.97f * fTurnBefore) * fShare;
}

// A relaxed flick pops: the turn its run-up swung into the board comes out again, no further than
// stopping the board's spin about its up axis.
void WithdrawRunUpTurn(VL::DynamicObjectSkateboard& body, const DurorTouch& A)
{
	if (!Valid(A))
		return;
	float& fRunUp = s_afRunUpTurn[A.nTouch];
	const VL::Vec3& up = body.frame.m33Rotation[1];
	const float fTurn = body.v3AngularVelocity.Dot(up);
	if (fTurn * fRunUp > 0.0f)
		body.v3AngularVelocity -= up * (fTurn > 0.0f ? std::min(fTurn, fRunUp) : std::max(fTurn, fRunUp));
	fRunUp = 0.0f;
}

// A finger on an end's motion this step on the view, in its half-widths: towards that end along the
// board, and across it.
void EndMotion(const VL::DynamicObjectSkateboard& body, const DurorTouch& A, const FingerMotion& m, float* pfAlong,
	float* pfAcross, float* pfAlongX = nullptr)
{
	*pfAlong = 0.0f;
	*pfAcross = 0.0f;
	if (pfAlongX)
		*pfAlongX = 0.0f;
	const float Z = BoardControl_EndZone();
	const VL::Vec2 Pa = BoardControl_ScreenPointAlong(body, Z, m.fHdivW);
	const VL::Vec2 Pb = BoardControl_ScreenPointAlong(body, -Z, m.fHdivW);
	const VL::Vec2 d = Pb - Pa;
	const float fAxis = std::sqrt(d.x * d.x + d.y * d.y);
	if (!(fAxis > 0.0f))
		return;
	const float fTowardsMinusZ = (d.x * m.dx0 + d.y * m.dy0) / fAxis;
	*pfAlong = A.eKind == 5 || A.eKind == 1 ? fTowardsMinusZ : -fTowardsMinusZ;
	*pfAcross = (d.x * m.dy0 - d.y * m.dx0) / fAxis;
	if (pfAlongX)
		*pfAlongX = fTowardsMinusZ * d.x / fAxis;
}

void FingerLoop(VL::DynamicObjectSkateboard& body)
{
	DurorTouch* const apFingers[2] = {&g_durorTouchPosFirst, &g_durorTouchPosSecond};
	for (int i = 0; i < 2; ++i)
	{
		DurorTouch& A = *apFingers[i];
		DurorTouch& B = *apFingers[1 - i];
		if (!Valid(A))
			continue;
		const int32_t eGrind = g_grindState.eGrind;
		const bool bEdgeKind = eGrind >= 0x17 && eGrind <= 0x1a;
		if (!bEdgeKind && A.eKind != 0
			&& (eGrind == 0x12 || eGrind == 0x13 || (eGrind >= 2 && g_nNumWheelsOnGround <= 3)))
			A.eKind = 4;
		if (i == 1 && !(A.eKind == 0 || !Valid(g_durorTouchPosFirst) || g_durorTouchPosFirst.eKind == 0))
			continue;
		const FingerMotion m = BoardControl_Measure(A);
		switch (A.eKind)
		{
		case 0:
			OffBoardFinger(body, A, B, m);
			break;
		case 3:
			DeckFinger(body, A, B, m);
			break;
		case 4:
			if (g_nNumWheelsOnGround == 0 && eGrind == 0
				&& FlickSpeed_AirStep(A.nTouch, m.dx, m.dy))
			{
				// A relaxed flick off the board in the air flips it as the quick one it stands for.
				FingerMotion flick = m;
				const float f = FlickSpeed_PopFactor(m.dx, m.dy);
				flick.dx *= f;
				flick.dy *= f;
				flick.m2 = flick.dx * flick.dx + flick.dy * flick.dy;
				BoardControlAir_Finger(A, flick);
			}
			else
			{
				BoardControlAir_Finger(A, m);
			}
			break;
		case 5:
		case 6:
		{
			float fAlong = 0.0f;
			float fAcross = 0.0f;
			float fAlongX = 0.0f;
			EndMotion(body, A, m, &fAlong, &fAcross, &fAlongX);
			const bool bRelaxed = FlickSpeed_EndStep(A.nTouch, fAlong, fAcross, true);
			if (m.m2 > 0.04f || (A.fLastForce >= 0.0f && A.fForce - A.fLastForce > 0.05f) || bRelaxed)
			{
				if (bRelaxed)
				{
					FlickSpeed_RelaxedPopStarted(A.nTouch);
					WithdrawRunUpTurn(body, A);
				}
				A.eKind = A.eKind == 5 ? 1 : 2;
				A.nFrames = 0;
				BoardControlEnds_Pop(A, m);
			}
			else
			{
				const float fTurnBefore = body.v3AngularVelocity.Dot(body.frame.m33Rotation[1]);
				BoardControlEnds_Hold(A, B, m);
				NoteRunUpTurn(body, A, m, fTurnBefore, fAlong != 0.0f || fAcross != 0.0f, fAlongX);
			}
			break;
		}
		case 1:
		case 2:
		{
			float fAlong = 0.0f;
			float fAcross = 0.0f;
			EndMotion(body, A, m, &fAlong, &fAcross);
			FlickSpeed_EndStep(A.nTouch, fAlong, fAcross, false);
			BoardControlEnds_Pop(A, m);
			break;
		}
		default:
			break;
		}
		// A run-up is only ever that of a finger still holding an end.
		if (A.eKind != 5 && A.eKind != 6)
			s_afRunUpTurn[A.nTouch] = 0.0f;
		LoopTail(A);
	}
}

bool Popping(const DurorTouch& touch)
{
	return ActsOnBoard(touch) && (touch.eKind == 1 || touch.eKind == 2);
}

// The finger's motion of the last step, along the board's axis on the screen and across it.
bool Travel(const VL::DynamicObjectSkateboard& body, const DurorTouch& touch, float* pfAlong, float* pfAcross)
{
	const TouchPanelEntry& entry = g_touchPanel.entries[touch.nTouch];
	const float W = g_touchPanel.nWidth > 0 ? float(g_touchPanel.nWidth) : 1.0f;
	const float fHdivW = g_game.nFramebufferWidth != 0 ? float(g_game.nFramebufferHeight) / float(g_game.nFramebufferWidth) : 1.0f;
	const float Z = BoardControl_EndZone();
	const VL::Vec2 Pa = BoardControl_ScreenPointAlong(body, Z, 1.0f);
	const VL::Vec2 Pb = BoardControl_ScreenPointAlong(body, -Z, 1.0f);
	VL::Vec2 axis(Pa.x - Pb.x, (Pa.y - Pb.y) * fHdivW);
	const float fLength = std::sqrt(axis.x * axis.x + axis.y * axis.y);
	if (fLength < 1e-4f)
		return false;
	axis.x /= fLength;
	axis.y /= fLength;
	const float mx = 2.0f * float(entry.nX - entry.nPreviousX) / W;
	const float my = 2.0f * float(entry.nPreviousY - entry.nY) / W;
	*pfAlong = mx * axis.x + my * axis.y;
	*pfAcross = mx * axis.y - my * axis.x;
	return true;
}

void AddSweep(RiderFeet& feet, const VL::DynamicObjectSkateboard& body, const DurorTouch& touch)
{
	float fAlong = 0.0f;
	float fAcross = 0.0f;
	if (!Travel(body, touch, &fAlong, &fAcross) || (fAlong == 0.0f && fAcross == 0.0f))
	{
		feet.fSweepAlong = feet.fSweepAcross = 0.0f;
		return;
	}
	feet.fSweepAlong += fAlong;
	feet.fSweepAcross += fAcross;
}

// A pop's travel starts with the sweep of the end's finger that set it off.
void AddPopTravel(RiderFeet& feet, const VL::DynamicObjectSkateboard& body, const DurorTouch& touch)
{
	if (feet.fPopAlong == 0.0f && feet.fPopAcross == 0.0f)
	{
		feet.fPopAlong = feet.fSweepAlong;
		feet.fPopAcross = feet.fSweepAcross;
	}
	float fAlong = 0.0f;
	float fAcross = 0.0f;
	if (!Travel(body, touch, &fAlong, &fAcross))
		return;
	feet.fPopAlong += fAlong;
	feet.fPopAcross += fAcross;
}

// The player's own gesture has turned the board past its side in the air: it is out of the feet's
// reach, and they do not right it.
bool FeetLoseTheBoard(const RiderFeet& feet)
{
	const VL::DynamicObjectSkateboard& body = *g_pDynamicObjectSkateboard;
	if (!feet.bFlown)
		return false;
	return g_nNumWheelsOnGround == 0 && !g_bVertHit && body.frame.m33Rotation[1].Dot(body.v3GroundNormal) < k_fFeetReach;
}

// The feet ride the pop's spin and catch the board when its ends have come round the half turn,
// unless the flick swept clearly across the board for a whole turn or more: that board they leave
// to spin as the flick sent it, and it lands where its spin has brought it.
void CatchTheSpin(RiderFeet& feet)
{
	VL::DynamicObjectSkateboard& body = *g_pDynamicObjectSkateboard;
	const VL::Mat33& R = body.frame.m33Rotation;
	const float fAcross = std::fabs(feet.fPopAcross);
	const float fAlong = std::fabs(feet.fPopAlong);
	const bool bWholeTurn = fAcross >= k_fWholeTurnAcross && fAlong >= k_fWholeTurnAlong && fAcross >= k_fWholeTurnSlant * fAlong;
	if (!feet.bCaught && !bWholeTurn && std::fabs(g_flipTrickTracker.fHeadingAngle) >= k_fPi - k_fFeetCatch)
		feet.bCaught = true;
	if (!feet.bCaught)
		return;
	VL::Vec3& w = body.v3AngularVelocity;
	w -= R[1] * R[1].Dot(w);
}

// Before the fingers act: the feet take over when the last finger on the board has lifted.
void UpdateRiderFeet(const DurorTouch& First, const DurorTouch& Second, const DurorTouch& InAir)
{
	RiderFeet& feet = s_feet;
	const bool bFeetWereOn = feet.bOn;
	const bool bOnBoard = (ActsOnBoard(First) && First.eKind != 0) || (ActsOnBoard(Second) && Second.eKind != 0)
		|| (Valid(InAir) && InAir.eKind == 8);
	const VL::DynamicObjectSkateboard& body = *g_pDynamicObjectSkateboard;
	if (bOnBoard)
	{
		feet.nWindowLeft = 0;
		for (const DurorTouch* pTouch : {&First, &Second})
		{
			if (ActsOnBoard(*pTouch) && (pTouch->eKind == 5 || pTouch->eKind == 6))
				AddSweep(feet, body, *pTouch);
			if (!Popping(*pTouch))
				continue;
			// A let-go left over from an earlier trick is no flick of this one.
			feet.bStaleLetGo = g_bCancelStabalizeBoard;
			feet.bDrawnRound = false;
			feet.nWindowLeft = std::max(feet.nWindowLeft, 9 - pTouch->nFrames);
			AddPopTravel(feet, body, *pTouch);
		}
	}
	if (!g_bCancelStabalizeBoard)
		feet.bStaleLetGo = false;
	if (!bOnBoard && feet.bFingerOnBoard)
	{
		feet.bOn = true;
		feet.nWait = feet.nWindowLeft;
	}
	feet.bFingerOnBoard = bOnBoard;
	if (g_eTrickStart != 1 && g_eTrickStart != 2)
	{
		feet.bDrawnRound = false;
		feet.fPopAlong = 0.0f;
		feet.fPopAcross = 0.0f;
		feet.bCaught = false;
		feet.bLost = false;
	}
	bool bLetGo = (g_bCancelStabalizeBoard && !feet.bStaleLetGo) || feet.bDrawnRound || feet.bLost;
	if (bFeetWereOn && !bOnBoard && !bLetGo && !feet.bLost)
	{
		if (FeetLoseTheBoard(feet))
			feet.bLost = bLetGo = true;
	}
	// The feet come down with the board: a board they brought down level would otherwise rock onto
	// one truck from the landing's knock and, balanced there long enough, count as a manual no
	// finger asked for.
	if (!bFeetWereOn)
		feet.bFlown = false;
	else if (g_nNumWheelsOnGround == 0 && !g_bCollisionOccured)
		feet.bFlown = true;
	else if (feet.bFlown && !bLetGo && feet.nWait == 0 && g_nNumWheelsOnGround != 0)
		feet.nLanding = k_nFeetLandingSteps;
	if (bOnBoard || g_nNumWheelsOnGround == 4)
		feet.nLanding = 0;
	if (feet.nLanding > 0)
	{
		--feet.nLanding;
		BoardControlAir_FeetLanding();
	}
	if (bOnBoard || (g_eTrickStart != 1 && g_eTrickStart != 2))
		feet.bOn = false;
	if (!feet.bOn)
		return;
	if (feet.nWait > 0)
	{
		--feet.nWait;
		return;
	}
	if (bLetGo)
		return;
	BoardControlAir_Feet();
	CatchTheSpin(feet);
}

void DecayCopingPush(bool bKeepEdges)
{
	DurorTouch* const apFingers[2] = {&g_durorTouchPosFirst, &g_durorTouchPosSecond};
	for (int i = 0; i < 2; ++i)
		if (!(bKeepEdges && g_pbFingerSawEdge[i]))
			apFingers[i]->fCopingPush *= 0.8f;
}

}

void BoardControl_FeetLetGo()
{
	s_feet.bDrawnRound = true;
}

void BoardControl_SetRiderFeet(bool bOn)
{
	s_bRiderFeet = bOn;
	s_feet = RiderFeet();
}

bool BoardControl_FeetOn()
{
	return s_feet.bOn;
}

void BoardControl_ResetFeet()
{
	s_feet = RiderFeet();
	g_bCancelStabalizeBoard = false;
	g_bTouchesCancelled = false;
	g_bFlickOccured = false;
}

bool BoardControl_RestsOnHudButton(const DurorTouch& touch)
{
	if (touch.nTouch < 0 || touch.nTouch > 31)
		return false;
	const uint32_t nBit = 1u << touch.nTouch;
	const BoardHooks& hooks = g_boardHooks;
	return (hooks.pfnHudButtonTouchMask(k_nHudButtonSlowMo) & nBit) ||
		(hooks.pfnHudButtonTouchMask(k_nHudButtonSpinCam) & nBit) ||
		(hooks.pfnHudButtonTouchMask(k_nHudButtonJoint) & nBit);
}

bool BoardControl_FrontTruckDown()
{
	return (g_nWhichWheelsOnGround & 3u) != 0;
}

VL::Vec2 BoardControl_ScreenPointAlong(const VL::DynamicObjectSkateboard& body, float fAlong, float fYScale)
{
	VL::Vec2 p = ProjectPointToScreen(body.frame.v3Translation + body.frame.m33Rotation[2] * fAlong);
	p.y *= fYScale;
	return p;
}

float BoardControl_AxialPosition(float fHalf, const FingerMotion& m, float* pfDistance)
{
	const VL::DynamicObjectSkateboard& body = *g_pDynamicObjectSkateboard;
	const VL::Vec2 S1 = BoardControl_ScreenPointAlong(body, fHalf, m.fHdivW);
	const VL::Vec2 S2 = BoardControl_ScreenPointAlong(body, -fHalf, m.fHdivW);
	const VL::Vec2 d = S2 - S1;
	const VL::Vec2 f(m.X - S1.x, m.Y - S1.y);
	const float fLengthSq = d.x * d.x + d.y * d.y;
	if (pfDistance)
		*pfDistance = std::fabs(f.x * d.y - f.y * d.x);
	if (!(fLengthSq > 0.001f))
		return 0.0f;
	const float t = (f.x * d.x + f.y * d.y) / fLengthSq;
	return fHalf * (1.0f - 2.0f * t);
}

FingerMotion BoardControl_Measure(DurorTouch& A)
{
	FingerMotion m;
	const TouchPanelEntry& entry = g_touchPanel.entries[A.nTouch];
	m.W = float(g_touchPanel.nWidth);
	m.H = float(g_touchPanel.nHeight);
	if (!(m.W > 0.0f))
		m.W = 1.0f;
	m.fHdivW = g_game.nFramebufferWidth != 0 ? float(g_game.nFramebufferHeight) / float(g_game.nFramebufferWidth) : 1.0f;
	m.nX = entry.nX;
	m.nY = entry.nY;
	m.nPreviousX = entry.nPreviousX;
	m.nPreviousY = entry.nPreviousY;
	m.nPressX = entry.nPressX;
	m.nPressY = entry.nPressY;
	m.dx0 = 2.0f * float(entry.nX - entry.nPreviousX) / m.W;
	m.dy0 = 2.0f * float(entry.nPreviousY - entry.nY) / m.W;
	m.dx = m.fHdivW * m.dx0;
	m.dy = m.dy0;
	m.X = float(2 * entry.nX) / m.W - 1.0f;
	m.Y = (m.H - float(2 * entry.nY)) / m.W;
	if (g_game.nDeviceKind == k_nDeviceKindTablet)
	{
		m.dx *= 3.0f;
		m.dy *= 3.0f;
		if (A.eKind != 3)
		{
			// A long continuous swipe fades once it has travelled 1.5.
			const float u = 0.1f * std::sqrt(m.dx * m.dx + m.dy * m.dy);
			float fWeight = 0.0f;
			for (int k = 1; k <= 10; ++k)
			{
				A.fTravel += u;
				fWeight += A.fTravel > 1.5f ? 0.1f * std::exp(-5.0f * (A.fTravel - 1.5f)) : 0.1f;
			}
			m.dx *= fWeight;
			m.dy *= fWeight;
		}
	}
	m.m2 = m.dx * m.dx + m.dy * m.dy;
	return m;
}

float BoardControl_PopMotionSquared(const FingerMotion& m)
{
	const float f = FlickSpeed_PopFactor(m.dx, m.dy);
	return f == 1.0f ? m.m2 : m.m2 * f * f;
}

void BoardControl_ClearLineResult(VL::Collision& result, float fLength)
{
	result = VL::Collision();
	result.fFriction = 1.0f;
	result.fFraction = 1.0f;
	result.fDistance = fLength;
}

void BoardControl_ApplyInertiaMultiplier()
{
	if (g_bInertialMult || !g_pDynamicObjectSkateboard)
		return;
	VL::Mat33 m33 = s_m33Interia;
	for (VL::Vec3& row : m33.row)
		row *= 3.0f;
	g_pDynamicObjectSkateboard->SetInertia(m33);
	g_bInertialMult = true;
}

void BoardControl_RestorePendingInertia()
{
	if (!g_bInertialMult)
		return;
	if (g_pDynamicObjectSkateboard)
		g_pDynamicObjectSkateboard->SetInertia(s_m33Interia);
	g_bInertialMult = false;
}

void BoardControl_CountFingerFrames()
{
	for (DurorTouch* pTouch : {&g_durorTouchPosFirst, &g_durorTouchPosSecond, &g_durorTouchPosInAir})
	{
		++pTouch->nFrames;
		if (Valid(*pTouch))
		{
			pTouch->fLastForce = pTouch->fForce;
			pTouch->fForce = g_touchPanel.entries[pTouch->nTouch].fForce;
		}
	}
}

void BoardControl_Reset()
{
	g_fTwoFingerSteering = 0.0f;
	g_bTouchesCancelled = false;
	g_bFlickOccured = false;
	g_xFlickStart = 0.0f;
	g_yFlickStart = 0.0f;
	g_bCancelStabalizeBoard = false;
	g_bPressedBoardTop = false;
	g_v3SabalizeAngleAdjust = VL::Vec3();
	g_bStompDown = false;
	g_fStompDownHeightDifference = 0.0f;
	g_v3StompDownGrindEdgeNormal = VL::Vec3();
	g_bKickFlipFromGrind = false;
	g_fStartUpVelocity = 0.0f;
	g_fTotalAmmountDeckRoatedWithFeetWhileInAir = 0.0f;
	g_pbFingerSawEdge[0] = g_pbFingerSawEdge[1] = false;
	s_bTwoFingerSteeringLastFrame = false;
	s_fTwoFingerSteeringLastAngle = 0.0f;
	s_fTwoFingerSteeringSign = -1.0f;
	s_fTwoFingerSteeringSign2 = -1.0f;
	s_fMovement = 0.0f;
	s_bMovementSet = false;
	s_feet = RiderFeet();
	FlickSpeed_Reset();
	std::fill(std::begin(s_afRunUpTurn), std::end(s_afRunUpTurn), 0.0f);
}

bool BoardControl()
{
	g_fTwoFingerSteering = 0.0f;
	VL::DynamicObjectSkateboard* pBody = g_pDynamicObjectSkateboard;
	if (!pBody || !g_pSkateboard)
		return true;
	VL::DynamicObjectSkateboard& body = *pBody;
	DurorTouch& First = g_durorTouchPosFirst;
	DurorTouch& Second = g_durorTouchPosSecond;

	body.fSideGrip = 1.7f;
	body.fSteerFactor = 1.0f;
	g_bStompDown = false;
	g_fStompDownHeightDifference = 0.0f;
	SetFriction(body, g_game);
	g_bPumpBoost = false;
	g_bFoundLandingAhead = false;
	g_pbFingerSawEdge[0] = g_pbFingerSawEdge[1] = false;

	if (!Valid(First) && Valid(Second))
	{
		First = Second;
		Second.nTouch = -1;
	}
	if (Grinding() && !g_bInertialMult && g_grindState.eGrindCandidate != 0)
		BoardControl_ApplyInertiaMultiplier();
	if (KickBottom() && !Grinding())
		KickDrag(body);

	DurorTouch& InAir = g_durorTouchPosInAir;
	if (s_bRiderFeet)
		UpdateRiderFeet(First, Second, InAir);
	if (Valid(InAir))
	{
		if ((Valid(First) && First.eKind != 0) || (Valid(Second) && Second.eKind != 0))
		{
			InAir.nTouch = -1;
			InAir.eKind = 0;
		}
		else
		{
			BoardControlGrab();
		}
	}

	if (g_bTouchesCancelled)
	{
		DurorTouch* pAlone = nullptr;
		if (Valid(First) && !ActsOnBoard(Second))
			pAlone = &First;
		else if (ActsOnBoard(Second) && !ActsOnBoard(First))
			pAlone = &Second;
		if (pAlone && (pAlone->eKind == 1 || pAlone->eKind == 2 || pAlone->eKind == 4))
			BoardControlAir_Cancelled(*pAlone, BoardControl_Measure(*pAlone));
		DecayCopingPush(false);
		return true;
	}

	if (Valid(First) && Valid(Second) && First.eKind == 4 && Second.eKind == 4)
	{
		if (g_nNumWheelsOnGround >= 2)
		{
			First.eKind = Second.eKind = 3;
			return false;
		}
		BoardControlAir_TwoFingers(First, true, BoardControl_Measure(First));
		BoardControlAir_TwoFingers(Second, false, BoardControl_Measure(Second));
		DecayCopingPush(false);
		return true;
	}

	if (TwoFingerSteeringApplies(First, Second))
	{
		TwoFingerSteering(body, First, Second);
		s_bTwoFingerSteeringLastFrame = true;
		DecayCopingPush(false);
		return true;
	}
	if (Valid(First) && First.eKind != 0 && Valid(Second) && Second.eKind != 0)
	{
		s_bTwoFingerSteeringLastFrame = false;
		DecayCopingPush(false);
		return true;
	}

	FingerLoop(body);
	s_bTwoFingerSteeringLastFrame = false;
	DecayCopingPush(true);
	return true;
}
