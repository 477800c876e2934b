/*
 * Bends the board's velocity and spin in two assists, one for a tail or nose lying across an edge,
 * one for trucks riding along it. Both find the nearest grind edge and measure offsets and speeds
 * along p, a direction across it. The coping pass averages each truck's contact records and hands
 * the centre to the per-truck correction, so those records must already be filled. Ticks kept in
 * shared state tell both assists how old their last correction is.
 */
#include <algorithm>
#include <cmath>

#include "board/BoardContactRecords.h"
#include "board/DurorTouch.h"
#include "board/DynamicObjectSkateboard.h"
#include "board/GrindLockOn.h"
#include "board/TrickState.h"
#include "game/frame/Game.h"
#include "game/frame/GameStep.h"
#include "game/frame/OptionsFile.h"

// What holds a board on an edge: nothing fixes it there, so these assists bend its velocities
// towards the nearest edge every step, and never add speed unless the glitch cheat is on.

namespace
{

constexpr float k_fCos45 = 0.70710677f;
constexpr float k_fStrictCrossing = 0.95f;
// Steps within which a slide lock may not flip to the other side of the rail.
constexpr int32_t k_nSideKeepSteps = 10;
// Steps of the dropping-in assist a coping slide starts.
constexpr int32_t k_nDroppingInSteps = 30;

// Unless the glitch cheat is on, an assist adds no speed.
void CapSpeed(VL::Vec3& v, float fSpeed)
{
	if (!g_bCheatGlitches)
		GrindLockOn_LimitSpeed(v, fSpeed);
}

// An angular impulse turned into angular velocity through the body-axis inverse inertia, applied
// to the world vector as it stands: the assists' gains were tuned that way.
void AddBodyAxisSpin(VL::DynamicObjectSkateboard& body, const VL::Vec3& v3Impulse)
{
	if (body.IsGroupable())
		body.v3AngularVelocity += body.m33InverseInertia.Rotate(v3Impulse);
}

}   // namespace

// Returns 0 for no lock, else -1 or 1 for the way the board points across the edge. The new
// velocity waits in vNew until the side rule accepts it, while w is the body's own spin and
// changes at once.
int Game::LockTailOrNoseSlideToRail(const VL::Vec3& v3Point, float fSide, bool bStrict)
{
	VL::DynamicObjectSkateboard* pBody = g_pDynamicObjectSkateboard;
	if (!pBody)
		return 0;
	VL::DynamicObjectSkateboard& body = *pBody;
	const World::GrindEdge* pEdge = GrindEdge_FindClosest(g_pWorld, v3Point, 2.0f, 4.0f);
	if (!pEdge)
		return 0;
	const VL::Vec3 eh = GrindLockOn_Level(pEdge->v3End - pEdge->v3Start);
	if (eh.LengthSqrd() <= 0.01f)
		return 0;
	const VL::Vec3 e = eh.GetNormalised();
	const VL::Vec3 p(-e.z, 0.0f, e.x);
	GrindState& grind = g_grindState;
	grind.v3LockNormal = (pEdge->nType & k_nGrindEdgeNoPushOut) ? VL::Vec3() : p;

	const VL::Mat33& R = body.frame.m33Rotation;
	const VL::Vec3& X = R[0];
	const VL::Vec3& Z = R[2];
	// An almost upright board has next to no level length, and the division below would blow up.
	if (std::fabs(Z.y) > 0.99f)
		return 0;
	const float cz = Z.Dot(p);
	const float fCrossing = std::fabs(cz) / GrindLockOn_Level(Z).Length();
	if (fCrossing < k_fCos45 || (bStrict && fCrossing < k_fStrictCrossing))
		return 0;
	const float fSigma = cz * fSide;

	const VL::Vec3& v = body.v3Velocity;
	VL::Vec3& w = body.v3AngularVelocity;
	VL::Vec3 vNew = v;
	const DurorTouch* apFingers[2] = {&g_durorTouchPosFirst, &g_durorTouchPosSecond};
	const bool bFingerDown = GrindLockOn_FingerDown(*apFingers[0]) || GrindLockOn_FingerDown(*apFingers[1]);
	const bool bCoping = pEdge->nType & k_nGrindEdgeCoping;
	const float fBeyond = (v3Point - pEdge->v3End).Dot(p);
	if (bCoping && fSigma <= 0.0f)
	{
		if (bStrict)
			return 0;
		bool bNear = false;
		for (const DurorTouch* pTouch : apFingers)
			if (GrindLockOn_FingerDown(*pTouch) && -(body.frame.Transform(pTouch->v3DeckPoint) - v3Point).Dot(p) < 1.5f)
				bNear = true;
		// Fingers are down but none is near the edge: the slide gives way to the dropping-in
		// assist, aimed against p.
		if (bFingerDown && !bNear)
		{
			g_nDroppingIn = k_nDroppingInSteps;
			g_v3DroppingInAngle = VL::Vec3(-p.x, -0.0f, -p.z);
			return 0;
		}
		if (bNear)
		{
			// With fBeyond 0.2 and no speed across, the pull gives -0.9 along p; taking out 80%
			// leaves -0.18.
			vNew = v + p * (-4.5f * fBeyond);
			const float a = vNew.Dot(p);
			vNew.x = (vNew.x - 0.8f * a * p.x) * 0.99f;
			vNew.z = (vNew.z - 0.8f * a * p.z) * 0.99f;
			vNew.y = v.y * 0.99f;
		}
	}
	else if (bCoping)
	{
		if (std::fabs(Z.y) < 0.5f)
			return 0;
		const float dd = fBeyond - 1.0f;
		if (dd > 1.0f)
			return 0;
		if (bFingerDown)
		{
			vNew = v - p * (0.5f * dd);
			// Rolls the deck about X until its up row leans at least 0.75 against p: q of -0.65
			// adds a spin of 2, and from -0.55 up it is capped at 4.
			const float q = GrindLockOn_Level(R[1]).Dot(p);
			if (q > -0.75f)
				w -= X * (fSide * std::min((q + 0.75f) * 20.0f, 4.0f));
			w -= X * (0.4f * w.Dot(X));
			vNew -= p * (0.4f * vNew.Dot(p));
		}
	}
	else if ((pEdge->nType & k_nGrindEdgeLedge) && fSigma >= 0.0f)
	{
		if (std::fabs(Z.y) < 0.5f)
			return 0;
		const float dd = fBeyond - 0.7f;
		if (dd > 0.5f)
			return 0;
		if (bFingerDown)
		{
			vNew = v - p * (2.5f * dd);
			vNew -= p * (0.4f * vNew.Dot(p));
			w -= X * (0.5f * w.Dot(X));
			const float q = GrindLockOn_Level(R[1]).Dot(p);
			if (q < 0.75f)
				w += X * (fSide * 0.7f * (q - 0.75f));
		}
	}
	else
	{
		if (bStrict)
			return 0;
		vNew = v + p * 0.5f;
	}

	// The sign of p follows the way the found edge runs, so a neighbouring edge can flip it. A
	// flipped p may not steer until the last accepted one is more than 10 steps old.
	if (grind.v3SteerSide.Dot(p) > 0.5f || nPlayTick - grind.nSteerTick > k_nSideKeepSteps)
	{
		CapSpeed(vNew, v.Length());
		body.v3Velocity = vNew;
		grind.v3SteerSide = p;
		grind.nSteerTick = nPlayTick;
	}

	// r is the sine of the turn from Z to p about y, negated when Z points away so the board
	// squares up the shorter way. At 30 degrees off and no spin, w.y becomes 1.9.
	float r = Z.z * p.x - Z.x * p.z;
	if (GrindLockOn_Level(Z).Dot(p) < 0.0f)
		r = -r;
	w.y = (w.y + 4.0f * r) * 0.95f;

	if (bCoping)
		return GrindLockOn_Level(Z).Dot(p) > 0.0f ? -1 : 1;
	const VL::Vec3 v3Launch = g_transformTrickLaunchPos.v3Translation;
	// dir points across the edge, away from where the trick was launched.
	const VL::Vec3 dir = GrindLockOn_Level(pEdge->v3Start - v3Launch).Dot(p) >= 0.0f ? p : -p;
	return dir.Dot(Z) >= 0.0f ? -1 : 1;
}

// Both trucks may be corrected, but only the second one's answer sets the tail flag; a deck
// contact counts as a board slide only while that flag stays clear.
void Game::UpdateCopingGrindHack()
{
	g_bCoapingGrindHackTail = false;
	g_bCoapingBoardSlideHack = false;
	VL::DynamicObjectSkateboard* pBody = g_pDynamicObjectSkateboard;
	if (!pBody)
		return;
	const VL::DynamicObjectSkateboard& body = *pBody;
	const auto WheelTouches = [&](int nWheel) {
		return nWheel < body.wheels.GetCount()
			&& (body.wheels[nWheel].nFlags & VL::DynamicObjectSkateboard::k_nWheelOnGround);
	};
	// Each truck: its two wheels' parts and its hanger.
	for (int nTruck = 0; nTruck < 2; ++nTruck)
	{
		const int nWheel = nTruck * 2;
		const int anParts[3] = {k_nBoardPartWheel0 + nWheel, k_nBoardPartTruck0 + nTruck, k_nBoardPartWheel0 + nWheel + 1};
		int32_t nCount = 0;
		VL::Vec3 v3Sum;
		for (int nPart : anParts)
		{
			nCount += g_pnCollidedCount[nPart];
			v3Sum += g_pv3CollidedPos[nPart];
		}
		if (nCount == 0)
			continue;
		// A hanger contact alone does not qualify: a wheel of the same truck must touch too.
		if (!g_pbCollided[anParts[0]] && !g_pbCollided[anParts[2]] && !WheelTouches(nWheel) && !WheelTouches(nWheel + 1))
			continue;
		const bool bHeld = UpdateCopingGrindHackCollision(v3Sum / float(nCount), Board_TruckPoint(body, nTruck == 1));
		if (nTruck == 1)
			g_bCoapingGrindHackTail = bHeld;
	}
	if (!g_bCoapingGrindHackTail && g_pnCollidedCount[k_nBoardPartDeck] != 0)
		g_bCoapingBoardSlideHack = true;
}

// True while the truck counts as held, even if no impulse was needed. The finger's push comes
// before the alignment test, so a false return may still have changed the body.
bool Game::UpdateCopingGrindHackCollision(const VL::Vec3& v3ContactCentre, const VL::Vec3& v3TruckPoint)
{
	VL::DynamicObjectSkateboard* pBody = g_pDynamicObjectSkateboard;
	if (!pBody)
		return false;
	VL::DynamicObjectSkateboard& body = *pBody;
	const World::GrindEdge* pEdge = GrindEdge_FindClosest(g_pWorld, v3TruckPoint, 4.0f, 16.0f);
	if (!pEdge)
		return false;
	CopingAssistState& state = g_copingAssist;
	if (!state.bStarted)
	{
		state.bStarted = true;
		state.nLastCorrectionTick = nPlayTick;
	}
	// nAge counts calls, not steps, so two touching trucks can raise it by two a step. It restarts
	// once the last computed correction is more than 10 steps old.
	if (nPlayTick - state.nLastCorrectionTick > 10)
		state.nAge = 0;
	state.nAge += 1;
	int nCoping = 0;
	for (int nPart = k_nBoardPartWheel0; nPart < k_nBoardPartWheel0 + 4; ++nPart)
		if (g_pnCollided[nPart] & 0x1500u)
			++nCoping;

	const VL::Vec3 e = pEdge->v3End - pEdge->v3Start;
	VL::Vec3 p = e.Cross(VL::Vec3(0.0f, 1.0f, 0.0f) + body.v3GroundNormal);
	if (p.LengthSqrd() <= 0.0001f)
		return false;
	p.Normalise();

	DurorTouch& First = g_durorTouchPosFirst;
	DurorTouch& Second = g_durorTouchPosSecond;
	for (DurorTouch* pTouch : {&First, &Second})
		if (pTouch->eKind == 0)
			pTouch->fCopingPush = 0.0f;
	const float fPush = std::clamp((First.fCopingPush + Second.fCopingPush) * -10000.0f, -500.0f, 500.0f);

	const VL::Mat33& R = body.frame.m33Rotation;
	const VL::Vec3& Z = R[2];
	const VL::Vec3 r = v3ContactCentre - body.v3WorldCentreOfMass;
	const auto VelocityAtCentre = [&] { return body.v3Velocity + body.v3AngularVelocity.Cross(r); };
	const float vn = VelocityAtCentre().Dot(p);
	if ((fPush > 0.0f && vn > -5.0f) || (fPush < 0.0f && vn < 5.0f))
	{
		AddBodyAxisSpin(body, Z * (Z.Dot(e) > 0.0f ? 2.0f * fPush : -2.0f * fPush));
		AddBodyAxisSpin(body, VL::Vec3(0.0f, 1.0f, 0.0f) * (body.v3Velocity.Dot(e) >= 0.0f ? -10.0f * fPush : 10.0f * fPush));
		body.ApplyImpulse(p * fPush, v3ContactCentre);
		if (Second.fCopingPush > 0.0f && body.IsGroupable())
			body.v3Velocity.y += body.fInverseMass * std::fabs(fPush) * -0.5f;
	}

	// Signed distance from truck to edge along p. The sides of -0.5 have rest points of -0.4 and
	// -0.6, and errors on the outer side are divided by 30: o of 0.2 becomes 0.02, a target speed
	// of 1.2.
	float o = (pEdge->v3Start - v3TruckPoint).Dot(p);
	bool bNear;
	if (o + 0.5f >= 0.0f)
	{
		o += 0.4f;
		bNear = true;
		if (o > 0.0f)
			o /= 30.0f;
	}
	else
	{
		o += 0.6f;
		bNear = false;
		if (o < 0.0f)
			o /= 30.0f;
	}
	// 1 along the edge, 0 at a cosine of 0.75, about 41 degrees off.
	const float fAlign = 4.0f * std::fabs(e.GetNormalised().Dot(Z.GetNormalised())) - 3.0f;
	if (fAlign < 0.0f)
		return false;

	// K is the inverse mass felt at the contact along p, turning included, so j brings the contact
	// to 60 * o, which closes o in one step at 60 steps a second.
	const float K = body.fInverseMass + p.Dot(body.m33WorldInverseInertia.Rotate(r.Cross(p)).Cross(r));
	float j = K != 0.0f ? (60.0f * o - VelocityAtCentre().Dot(p)) / K : 0.0f;
	state.nLastCorrectionTick = nPlayTick;
	// A push against the correction weakens it: 250 halves j and the full 500 cancels it.
	if (j * fPush < 0.0f && state.nAge > 8)
		j *= 0.002f * (500.0f - std::fabs(fPush));
	if ((j > 0.0f && !bNear) || (j < 0.0f && bNear))
		return true;
	if (!GrindLockOn_FingerDown(First) && !GrindLockOn_FingerDown(Second))
		return false;

	// Taken after the finger's push, so the cap below spares the speed that push gave.
	const float fSpeed = body.v3Velocity.Length();
	// From the ninth call steering loosens the hold: an input of 1.5 leaves half for the leading
	// truck and all for the trailing one.
	float fLimit = body.v3Velocity.Dot(v3TruckPoint - body.frame.v3Translation) >= 0.0f ? 2.0f : 2.5f;
	fLimit = std::clamp(fLimit - std::fabs(body.fSteerInput), 0.0f, 1.0f);
	const float fScale = state.nAge < 9 ? fAlign : fLimit * fAlign;
	const float jj = std::clamp(j, -30000.0f, 30000.0f);
	float fImpulse = state.nAge > 7 ? jj * fScale : jj * fScale * 0.5f;
	if (nCoping >= 3)
		fImpulse = 0.0f;
	body.ApplyImpulse(p * fImpulse, v3ContactCentre);
	if (state.nAge < 9)
	{
		if (g_nNumWheelsOnGround > 2 && state.nAge < 8)
		{
			const VL::Vec3 u = e.GetNormalised();
			// This axis turns Z towards whichever direction of the edge is nearer.
			const VL::Vec3 c = Z.Dot(e) > 0.0f ? Z.Cross(u) : u.Cross(Z);
			body.v3AngularVelocity = (body.v3AngularVelocity + c * 2.0f) * 0.7f;
		}
	}
	else
		AddBodyAxisSpin(body, Z * (body.fSteerInput * 500.0f));
	CapSpeed(body.v3Velocity, fSpeed);
	return fAlign >= 0.25f;
}
