#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "board/BoardContactRecords.h"
#include "board/DurorTouch.h"
#include "board/DynamicObjectSkateboard.h"
#include "board/GrindLockOn.h"
#include "board/GrindScoring.h"
#include "board/Hand.h"
#include "board/RecentTricks.h"
#include "board/TrickState.h"
#include "board/TrickTables.h"
#include "engine/CollisionObject.h"
#include "game/camera/Camera.h"
#include "game/control/BoardControl.h"
#include "game/control/ContactScan.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameStep.h"
#include "game/frame/OptionsFile.h"
#include "game/progress/Stats.h"
#include "game/replay/Replay.h"
#include "game/tricks/TrickDetector.h"
#include "game/tricks/TrickScoring.h"

// Grinds and slides: which part of the board rides which edge, how long and how far, and what it
// earns. The board stays a free body; the steering here only nudges it along the rail.

namespace
{

// Contacts of any of these surfaces grind at half the distance.
constexpr uint32_t k_nCopingSurfaces = 0x24000;
// A deck contact on such a surface turns its kind into the second variant.
constexpr uint32_t k_nSecondVariant = 0x2000;
// Steps of a segment before its kind is fixed and its name shows.
constexpr int32_t k_nSettleSteps = 16;

// The normalised sum, or zero for a sum of no length (its comparisons then fail).
VL::Vec3 Unit(const VL::Vec3& v)
{
	const float fLength = v.Length();
	return fLength > 0.0f ? v / fLength : VL::Vec3();
}

// |X . v| / |v|, 0 for a board at rest.
float AcrossShare(const VL::Vec3& X, const VL::Vec3& v)
{
	const float fSpeed = v.Length();
	return fSpeed > 0.0f ? std::fabs(X.Dot(v)) / fSpeed : 0.0f;
}

VL::Vec3 PartMeanPosition(int nPart, const VL::Vec3& v3Otherwise)
{
	const int32_t nCount = g_pnCollidedCount[nPart];
	return nCount > 0 ? g_pv3CollidedPos[nPart] / float(nCount) : v3Otherwise;
}

// The top of the deck's front (or back) end: the middle across, the top, the end face of the shape's box.
VL::Vec3 EndTop(const VL::DynamicObjectSkateboard& body, bool bFront)
{
	if (!body.pCollisionObject)
		return body.frame.v3Translation;
	const VL::AABB& box = body.pCollisionObject->GetAABB();
	const float z = bFront ? box.v3Centre.z + box.v3HalfExtent.z : box.v3Centre.z - box.v3HalfExtent.z;
	return body.frame.Transform(VL::Vec3(box.v3Centre.x, box.v3Centre.y + box.v3HalfExtent.y, z));
}

// A truck over an edge: the line through both axles passes within 0.5 of the edge's line.
bool TruckOnEdge(const VL::DynamicObjectSkateboard& body, bool bBack)
{
	const int nWheel = bBack ? k_nBoardPartWheel0 + 2 : k_nBoardPartWheel0;
	if (!g_pbCollided[nWheel] && !g_pbCollided[nWheel + 1])
		return false;
	const VL::Vec3 v3Axle = Board_TruckPoint(body, bBack);
	const World::GrindEdge* pEdge = GrindEdge_FindClosest(g_pWorld, v3Axle, 1.0f, 1.0f);
	if (!pEdge)
		return false;
	const VL::Vec3 p1 = Board_TruckPoint(body, false);
	const VL::Vec3 d1 = Board_TruckPoint(body, true) - p1;
	const VL::Vec3 d2 = pEdge->v3End - pEdge->v3Start;
	const VL::Vec3 r = p1 - pEdge->v3Start;
	const float a = d1.Dot(d1);
	const float b = d1.Dot(d2);
	const float c = d2.Dot(d2);
	const float d = d1.Dot(r);
	const float e = d2.Dot(r);
	const float fDenominator = a * c - b * b;
	if (a <= 0.0f || c <= 0.0f || std::fabs(fDenominator) <= 1e-6f * a * c)
		return false;
	const float s = (b * e - c * d) / fDenominator;
	const float t = (a * e - b * d) / fDenominator;
	return ((p1 + d1 * s) - (pEdge->v3Start + d2 * t)).LengthSqrd() < 0.25f;
}

int32_t SlideKind(int32_t r, int32_t nLockResult, int32_t nOne, int32_t nOther)
{
	// nOne when the lock says so on a new slide, or the slide already is nOne; else nOther.
	const int32_t eGrind = g_grindState.eGrind;
	return (eGrind != nOther && r == nLockResult) || eGrind == nOne ? nOne : nOther;
}

struct Classified
{
	int32_t nKind = 0;
	VL::Vec3 P;
	uint32_t A = 0;
};

void HandGrind(const VL::DynamicObjectSkateboard& body, const Hand& hand, Classified& out)
{
	const VL::Mat33& R = body.frame.m33Rotation;
	const VL::Vec3& v = body.v3Velocity;
	const VL::Mat33 cam = g_pCamera ? g_pCamera->transform.m33Rotation : VL::k_m33Identity;
	bool d;
	if (cam[2].Dot(body.v3GroundNormal) <= 0.85f)
	{
		d = v.Dot(cam[2]) > 0.0f;
		if (R[2].Dot(cam[2]) > 0.0f)
			d = !d;
	}
	else
	{
		d = R[2].Dot(cam[1]) <= 0.0f;
		if (v.Dot(cam[1]) < 0.0f)
			d = !d;
	}
	const float h = hand.v3GrabPoint.z;
	if (std::fabs(h) <= 3.0f)
	{
		bool bOther = hand.bOtherSide;
		if (g_flipTrickTracker.bRidingBackward)
			bOther = !bOther;
		out.nKind = bOther ? 25 : 26;
	}
	else if (h > 3.0f)
		out.nKind = d ? 24 : 23;
	else
		out.nKind = d ? 23 : 24;
	if (g_bIsGoofy && (out.nKind == 25 || out.nKind == 26))
		out.nKind = out.nKind == 25 ? 26 : 25;
	out.A = 0;
}

void UpsideDown(const VL::DynamicObjectSkateboard& body, Classified& out)
{
	const VL::Mat33& R = body.frame.m33Rotation;
	const VL::Vec3& v = body.v3Velocity;
	const uint32_t nFrontTop = g_pnCollidedTop[k_nBoardPartDeckFront];
	const uint32_t nBackTop = g_pnCollidedTop[k_nBoardPartDeckBack];
	const float fCamera = g_pCamera ? g_pCamera->transformPrevious.m33Rotation[2].Dot(R[2]) : 0.0f;
	const float fAcross = AcrossShare(R[0], v);
	const float fFrontFlat = std::fabs(R[1].Dot(Unit(g_pv3CollidedAccumulatedNormals[k_nBoardPartDeckFront])));
	const float fBackFlat = std::fabs(R[1].Dot(Unit(g_pv3CollidedAccumulatedNormals[k_nBoardPartDeckBack])));
	const bool bFast = v.LengthSqrd() > 25.0f;
	// The deck's middle pressed from above, not both ends with it: a slide on the middle.
	if (g_pnCollidedTop[k_nBoardPartDeck] && !(nFrontTop && nBackTop))
	{
		out.nKind = 7;
		out.A = g_pnCollidedBottom[k_nBoardPartDeck];
		out.P = PartMeanPosition(k_nBoardPartDeck, body.frame.v3Translation);
		return;
	}
	const bool bFrontVariant = nFrontTop & k_nSecondVariant;
	const bool bBackVariant = nBackTop & k_nSecondVariant;
	if (bFrontVariant && bBackVariant)
	{
		out.nKind = 8;
		out.A = g_pnCollidedBottom[k_nBoardPartDeckFront] | g_pnCollidedBottom[k_nBoardPartDeckBack];
		out.P = body.frame.v3Translation;
	}
	else if (bFrontVariant)
	{
		out.A = g_pnCollidedBottom[k_nBoardPartDeckFront];
		out.P = EndTop(body, true);
		out.nKind = nBackTop || fAcross >= 0.7f || fFrontFlat >= 0.95f ? 7 : (fCamera >= 0.0f ? 20 : 21);
	}
	else if (bBackVariant)
	{
		out.A = g_pnCollidedBottom[k_nBoardPartDeckBack];
		out.P = EndTop(body, false);
		out.nKind = nFrontTop || fAcross >= 0.7f || fBackFlat >= 0.95f ? 7 : (fCamera > 0.0f ? 21 : 20);
	}
	else if (nBackTop && !nFrontTop && bFast && fAcross < 0.7f && fBackFlat < 0.95f)
	{
		out.P = EndTop(body, false);
		out.nKind = fCamera > 0.0f ? 21 : 20;
	}
	else if (nFrontTop && !nBackTop && bFast && fAcross < 0.7f && fFrontFlat < 0.95f)
	{
		out.P = EndTop(body, true);
		out.nKind = fCamera >= 0.0f ? 20 : 21;
	}
	else
	{
		out.nKind = 0;
		out.A = 0;
	}
}

// An end of the board down on an edge with no wheel down: a truck grind on that end's truck, or a
// tail or nose slide held across the rail. False when the trucks and the deck decide instead.
bool EndSlide(Game& game, const VL::DynamicObjectSkateboard& body, bool bBack, bool bTruckOnEdge, Classified& out)
{
	const VL::Mat33& R = body.frame.m33Rotation;
	const int nEnd = bBack ? k_nBoardPartDeckBack : k_nBoardPartDeckFront;
	const int nWheel = bBack ? k_nBoardPartWheel0 + 2 : k_nBoardPartWheel0;
	out.A = g_pnCollidedBottom[nEnd];
	const VL::Vec3 v3Axle = Board_TruckPoint(body, bBack);
	out.P = v3Axle;
	float g = 0.0f;
	if (const World::GrindEdge* pEdge = GrindEdge_FindClosest(g_pWorld, out.P, 1.0f, 1.0f))
	{
		const VL::Vec3 e = GrindLockOn_Level(pEdge->v3End - pEdge->v3Start);
		const VL::Vec3 z = GrindLockOn_Level(R[2]);
		if (e.LengthSqrd() > 0.01f && z.LengthSqrd() > 0.01f)
			g = std::fabs(e.GetNormalised().Dot(z.GetNormalised()));
	}
	const bool bNearTruck = bBack ? g_fCollisionZPositionMax > -2.4f : g_fCollisionZPositionMin < 2.4f;
	if (bTruckOnEdge || (bNearTruck && (g_pbCollided[nWheel] || g_pbCollided[nWheel + 1])))
	{
		if (g > 0.77f)
			out.nKind = FindFrontOrBackTruckGrind(bBack, out.P);
		return false;
	}
	if (g > 0.85f)
		out.nKind = FindFrontOrBackTruckGrind(bBack, out.P);
	const int32_t r = game.LockTailOrNoseSlideToRail(v3Axle, bBack ? -1.0f : 1.0f, false);
	if (r == 0)
		return false;
	bool bReversed = g_bTrickStartBoardReversed;
	if (g_flipTrickTracker.bRidingBackward)
		bReversed = !bReversed;
	const int32_t nLock = bBack ? -1 : 1;
	out.nKind = bBack == bReversed ? SlideKind(r, nLock, 19, 6) : SlideKind(r, nLock, 18, 5);
	return true;
}

// Wheels down on an edge with the deck's end hanging over it: a strict tail or nose slide.
bool WheelSlide(Game& game, const VL::DynamicObjectSkateboard& body, Classified& out)
{
	for (int nTruck = 1; nTruck >= 0; --nTruck)
	{
		const bool bBack = nTruck == 1;
		const int nWheel = bBack ? k_nBoardPartWheel0 + 2 : k_nBoardPartWheel0;
		if (!g_pbCollided[nWheel] && !g_pbCollided[nWheel + 1])
			continue;
		const VL::Vec3 m = Unit(g_pv3CollidedBottomAccumulatedNormals[nWheel + 1] + g_pv3CollidedAccumulatedNormals[nWheel]);
		if (!(m.y < -0.85f))
		{
			out.A = 0;
			return false;
		}
		out.A = g_pnCollidedBottom[nWheel] | g_pnCollidedBottom[nWheel + 1];
		const bool bInReach = bBack ? g_fCollisionZPositionMax > -4.0f : g_fCollisionZPositionMin < 4.0f;
		const float fSide = bBack ? -1.0f : 1.0f;
		if (bInReach && game.LockTailOrNoseSlideToRail(Board_TruckPoint(body, bBack), fSide, true) == int32_t(fSide))
		{
			out.nKind = (bBack == g_bTrickStartBoardReversed) ? 19 : 18;
			return true;
		}
		return false;
	}
	return false;
}

void TruckAndDeck(const VL::DynamicObjectSkateboard& body, bool bT0, bool bT1, Classified& out)
{
	// A truck on the edge grinds alone, or with the other truck's wheels rolling it is a 50-50.
	for (int nTruck = 0; nTruck < 2; ++nTruck)
	{
		const bool bBack = nTruck == 1;
		const uint32_t nHanger = g_pnCollidedBottom[bBack ? k_nBoardPartTruck1 : k_nBoardPartTruck0];
		if (!(bBack ? bT1 : bT0) && !nHanger)
			continue;
		out.A |= nHanger;
		const uint32_t nOtherWheels = bBack ? 0x3u : 0xCu;
		if ((g_nWhichWheelsOnGround & nOtherWheels) == nOtherWheels)
		{
			out.nKind = 1;
			out.P = body.frame.v3Translation;
		}
		else
			out.nKind = FindFrontOrBackTruckGrind(bBack, out.P);
		return;
	}
	if (const uint32_t nDeck = g_pnCollidedBottom[k_nBoardPartDeck])
	{
		out.A |= nDeck;
		// The slide's variant is the middle's own surface; an end or a wheel on another surface
		// does not make it.
		out.nKind = (nDeck & k_nSecondVariant) ? 4 : 3;
		out.P = PartMeanPosition(k_nBoardPartDeck, body.frame.v3Translation);
	}
	else
		out.nKind = 0;
}

Classified Classify(Game& game, const VL::DynamicObjectSkateboard& body)
{
	Classified out;
	out.P = body.frame.v3Translation;
	if (g_bFlickOccured)
		return out;
	const bool bT1 = TruckOnEdge(body, true);
	const bool bT0 = TruckOnEdge(body, false);
	const VL::Mat33& R = body.frame.m33Rotation;
	const VL::Vec3& v = body.v3Velocity;

	if (g_bCoapingGrindHackTail && g_nNumWheelsOnGround <= 3)
	{
		out.nKind = FindFrontOrBackTruckGrind(true, out.P);
		out.A = k_nCopingSurfaces;
		return out;
	}
	// The deck slides on an edge only when it rests on it. Pressed from above (ducked under a rail
	// it rolled into) it is under the edge, and a board standing on its wheels whose deck only
	// knocks against the edge's side rolls past it.
	const bool bUnder = R[1].y > 0.0f && (g_pnCollidedTop[k_nBoardPartDeck] & k_nCopingSurfaces);
	const bool bDeckOnEdge = (g_pnCollidedBottom[k_nBoardPartDeck] & k_nCopingSurfaces)
		|| (!bUnder && g_nNumWheelsOnGround <= 2);
	if (g_bCoapingBoardSlideHack && bDeckOnEdge)
	{
		out.nKind = 3;
		out.A = k_nCopingSurfaces;
		return out;
	}
	if (g_nNumWheelsOnGround > 2)
		return out;
	if (game.pHand && game.pHand->bHolding)
	{
		HandGrind(body, *game.pHand, out);
		return out;
	}
	const float c = std::fabs(g_v3MostUpFacingNormal.Dot(R[0]));
	if (std::fabs(R[1].y) < 0.7f && c > 0.85f)
	{
		const uint32_t A = g_pnCollided[k_nBoardPartDeck] | g_pnCollided[k_nBoardPartDeckFront] | g_pnCollided[k_nBoardPartDeckBack];
		if ((A & k_nSecondVariant) || (A != 0 && v.LengthSqrd() > 25.0f))
		{
			out.nKind = 22;
			out.A = A;
			return out;
		}
	}
	if (R[1].y <= 0.0f)
	{
		UpsideDown(body, out);
		return out;
	}
	if ((bT0 || g_pnCollidedBottom[k_nBoardPartTruck0]) && (bT1 || g_pnCollidedBottom[k_nBoardPartTruck1]))
	{
		out.nKind = 1;
		out.A = g_pnCollidedBottom[k_nBoardPartTruck0] | g_pnCollidedBottom[k_nBoardPartTruck1];
		return out;
	}
	if (g_nNumWheelsOnGround == 0 && g_pnCollidedBottom[k_nBoardPartDeckBack])
	{
		if (g_fCollisionZPositionMax > -4.0f && EndSlide(game, body, true, bT1, out))
			return out;
	}
	else if (g_nNumWheelsOnGround == 0 && g_pnCollidedBottom[k_nBoardPartDeckFront])
	{
		if (g_fCollisionZPositionMin < 4.0f && EndSlide(game, body, false, bT0, out))
			return out;
	}
	else if (WheelSlide(game, body, out))
		return out;
	TruckAndDeck(body, bT0, bT1, out);
	return out;
}

// The slides on the deck itself, upright or upside down.
bool DeckSlide(int32_t nKind)
{
	return nKind == 3 || nKind == 4 || nKind == 7 || nKind == 8 || nKind == 20 || nKind == 21;
}

// The board on its edge, sliding on its side.
constexpr int32_t k_nSideSlide = 22;

// A board come down on its side or upside down: the slides of a flip that was not caught.
bool OverTurnedSlide(int32_t nKind)
{
	return nKind == 7 || nKind == 8 || nKind == 20 || nKind == 21 || nKind == k_nSideSlide;
}

void SetCombo(int32_t nScore)
{
	g_nCurrentTrickScore = nScore;
	g_trickFlow.nComboScore = nScore;
}

void EndTest(Game& game)
{
	if (game.nPlayTick - g_grindState.nLastGrindTick > 30 || g_nInAirTime > 4)
		game.CheckForGrindFinished(4);
}

// The running grind (kind R) takes one step of classified kind K at along-edge speed s; returns K as
// the running grind names it (swapped when the board came from the rail's other side), 0 for a step
// without a grind.
int32_t GrindStep(Game& game, int32_t K, uint32_t A, float s,
	const World::GrindEdge* pEdge, bool bEdgeInReach)
{
	GrindState& grind = g_grindState;
	const int32_t t = game.nPlayTick;
	if (K == 0)
	{
		if (grind.eGrind != 0)
			EndTest(game);
		return 0;
	}
	int32_t R;
	int32_t N;
	if (grind.eGrind == 0)
	{
		grind.nStartTick = t;
		grind.fDistance = 0.0f;
		grind.fPoints = 0.0f;
		grind.nBaseScore = g_nCurrentTrickScore;
		grind.nSlowSteps = 0;
		grind.bAsApproached = true;
		if (pEdge)
		{
			VL::Vec3 e = GrindLockOn_Level(pEdge->v3End - pEdge->v3Start);
			if (e.Dot(GrindLockOn_Level(g_v3LastLinearVelocity)) < 0.0f)
				e = -e;
			const VL::Vec3& L = g_transformTrickLaunchPos.v3Translation;
			if (e.z * (L.x - pEdge->v3Start.x) - e.x * (L.z - pEdge->v3Start.z) < 0.0f)
			{
				grind.bAsApproached = false;
				K = Grind_GetSwappedKind(K);
			}
		}
		grind.nSteps = 0;
		grind.nAttributes = A;
		// Come down onto it from the air; a slide that tips over off a rail it was sliding keeps
		// its line.
		grind.bOnNothing = t - grind.nLastGrindTick > k_nSettleSteps;
		R = K;
		N = K;
	}
	else
	{
		R = grind.eGrind;
		grind.nAttributes |= A;
		if (!grind.bAsApproached)
			K = Grind_GetSwappedKind(K);
		if (grind.nSteps < k_nSettleSteps)
		{
			R = K == 3 && R == 4 ? 4 : K;
			N = R;
		}
		else
		{
			N = K;
			if (K == 3 && R == 4)
				N = 4;
			else if (K == 4 && R == 3)
				N = 3;
		}
	}
	grind.eGrind = R;
	grind.nLastGrindTick = t;
	grind.nSteps += 1;
	// A board come down from the air upside down or on its edge with no grindable edge in its
	// reach (a flip nobody caught, lying on a box's top or the ground) slides along nothing a line
	// is made of: it moves as it always did, but the slide pays nothing and joins no line. Meeting
	// an edge, or turning into a slide of another kind, makes it a slide.
	if (bEdgeInReach || !OverTurnedSlide(R))
		grind.bOnNothing = false;

	const int32_t nUnit = Grind_GetUnit(R);
	if (s > 2.0f && !grind.bOnNothing)
	{
		const float l = s * 0.016666668f;
		grind.fDistance += l;
		const float le = (grind.nAttributes & k_nCopingSurfaces) ? s * 0.008333334f : l;
		const int32_t p = g_bTrickWasSlowMo ? 0 : Grind_StepRate(R, grind.fDistance, Grind_RepeatFactor(R, Tricks_IsCloseToPath(0.0f)));
		grind.fPoints = Grind_AddPoints(grind.fPoints, p, le, nUnit);
		if (R < 23 || R > 26)
			g_stats.fGrindDistance += l;
	}
	if (t - grind.nStartTick > 15)
		SetCombo(int32_t(float(grind.nBaseScore) + grind.fPoints));
	// A deck scraping no grindable edge of the park (the side of a box it tips off, the ground
	// under a board come down upside down) slides along nothing a line can be made of: its name
	// on the HUD would promise points that never reach the line.
	if (grind.nSteps == k_nSettleSteps && !grind.bOnNothing && (pEdge != nullptr || !DeckSlide(R)))
		TrickScoring_ShowName(Grind_GetNameId(R));
	if (t - grind.nLastSameKindTick > 16 && t - grind.nStartTick > 60)
	{
		SetCombo(int32_t(float(grind.nBaseScore) + grind.fPoints));
		if (!grind.bOnNothing)
		{
			if (nUnit != 0)
				Replay::AddGrind(R, uint16_t(int32_t(grind.fPoints * 256.0f / float(nUnit)) & 0xFFFF));
			TrickScoring_Buffer(uint32_t(R) * 2 + 1);
			LandedTrickLog_AddPendingGrind(R, Grind_GetNameId(R), int32_t(grind.fPoints));
		}
		grind.eGrind = N;
		if (bEdgeInReach || !OverTurnedSlide(N))
			grind.bOnNothing = false;
		if (!grind.bOnNothing)
			TrickScoring_ShowName(Grind_GetNameId(N));
		grind.nStartTick = t;
		grind.fDistance = 0.0f;
		grind.fPoints = 0.0f;
		grind.nBaseScore = g_nCurrentTrickScore;
	}
	if (N == grind.eGrind)
		grind.nLastSameKindTick = t;
	if (N != 0)
		grind.eGrindCandidate = N;
	return K;
}

// The fingers' drag across the rail, summed over the steps they held the board near it by the board
// control on grind edges: positive when dragged to the left of the edge's direction (start to end)
// as the screen shows it. A rail has an edge each way, and the one a finger saw may be this edge's
// twin, whose left is this one's right.
float DragAcross(const VL::DynamicObjectSkateboard& body, const World::GrindEdge& edge)
{
	const VL::Vec3 e = GrindLockOn_Level(edge.v3End - edge.v3Start);
	float fDrag = 0.0f;
	for (const DurorTouch* pTouch : {&g_durorTouchPosFirst, &g_durorTouchPosSecond})
	{
		if (pTouch->nTouch < 0 || pTouch->nTouch > 4 || pTouch->fCopingPush == 0.0f)
			continue;
		const World::GrindEdge* pSeen = GrindEdge_FindClosest(g_pWorld, body.frame.Transform(pTouch->v3DeckPoint), 4.0f, 16.0f);
		const bool bTwin = pSeen && GrindLockOn_Level(pSeen->v3End - pSeen->v3Start).Dot(e) < 0.0f;
		fDrag += bTwin ? -pTouch->fCopingPush : pTouch->fCopingPush;
	}
	return fDrag;
}

// Along a rail the board is kept on it, and a drag of the fingers across the rail turns it off to
// the side they were dragged to. G is the step's kind as the running grind names it: the same grind
// holds the same way whichever side of the rail the board came from.
void SteerAlongRail(Game& game, VL::DynamicObjectSkateboard& body, int32_t G, const VL::Vec3& P,
	const World::GrindEdge& edge)
{
	const bool bTruckGrind = G == 1 || G == 2 || (G >= 9 && G <= 17);
	if (!bTruckGrind || !(edge.nType & k_nGrindEdgeLedge))
		return;
	VL::Vec3 e = edge.v3End - edge.v3Start;
	if (e.LengthSqrd() <= 0.01f)
		return;
	e.Normalise();
	VL::Vec3& v = body.v3Velocity;
	const float fAlong = std::fabs(v.Dot(e));
	const VL::Vec3 eh = GrindLockOn_Level(e);
	if (!(fAlong > 1.0f) || !(fAlong > 0.9f * v.Length()) || eh.LengthSqrd() <= 0.01f || !GrindLockOn_AnyFingerDown())
		return;
	const VL::Vec3 q = VL::Vec3(-e.z, 0.0f, e.x) / eh.Length();
	const float w = v.Dot(q);
	const VL::Mat33& R = body.frame.m33Rotation;
	float h = R[2].Dot(v) > 0.0f ? -0.5f * body.fSteerInput : 0.5f * body.fSteerInput;
	if (v.Dot(edge.v3End - edge.v3Start) < 0.0f)
		h = -h;
	const int32_t t = game.nPlayTick;
	GrindState& grind = g_grindState;
	if (t - grind.nStartTick < 21 && t - g_nWheelsOrTailOnGroundTime > 19)
	{
		const VL::Vec3 across = v - e * v.Dot(e);
		const float fAllowed = w * std::max(0.0f, 2.0f * h + 0.95f);
		if (!(v.LengthSqrd() > 1.0f) || !(across.LengthSqrd() < fAllowed * fAllowed))
			return;
	}
	if (!(v.LengthSqrd() > 1.0f) || g_bFlickOccured || !(R[1].y > 0.1f)
		|| !(grind.v3SteerSide.Dot(q) > 0.5f || t - grind.nSteerTick > 10))
		return;
	const float fSpeed = v.Length();
	const float fDrag = DragAcross(body, edge);
	const float sp = std::max(0.0f, std::fabs(fDrag) - 0.15f);
	// Along q for a drag to the edge's right, against it for one to its left.
	const float fAway = fDrag > 0.0f ? -1.0f : 1.0f;
	const VL::Vec3& p0 = edge.v3Start;
	float u = 0.0f;
	if (G == 1 || G == 2 || G == 13)
	{
		VL::Vec3 ref = P;
		VL::Vec3 vref = v;
		if (G == 1)
		{
			// The board turns against the side it leaves on: its front swings out the other way,
			// and the damping below, which reads the front's motion, carries the board across.
			body.v3AngularVelocity.y += v.Dot(e) * fAway < 0.0f ? -sp : sp;
			ref = P + R[2] * (R[2].Dot(v) <= 0.0f ? -3.0f : 3.0f);
			vref = v + body.v3AngularVelocity.Cross(ref - body.v3WorldCentreOfMass);
		}
		const float k = std::clamp(std::max(1.0f, 1.5f * std::fabs(R[0].y)) / (5.0f * sp + 1.0f), 0.0f, 1.0f);
		u = 1.5f * k + 2.5f * fAway * sp + 2.0f * k * (p0 - ref).Dot(q) - 0.9f * k * vref.Dot(q);
	}
	else if (G != 9)
	{
		const float k = std::clamp(std::max(1.0f, std::fabs(3.0f * R[0].y) + 0.5f) / (4.0f * sp + 1.0f), 0.0f, 1.0f);
		if (G == 10 || G == 15 || G == 16)
			u = 1.75f * k + 2.0f * fAway * sp + 2.0f * k * (p0 - P).Dot(q) - 0.9f * k * v.Dot(q);
		else
			u = k + 2.0f * fAway * sp + k * (p0 - P).Dot(q) - 0.45f * k * v.Dot(q);
	}
	v += q * u;
	v += e.Cross(q) * 0.1f;
	if (!g_bCheatGlitches)
		GrindLockOn_LimitSpeed(v, fSpeed);
	grind.v3SteerSide = q;
	grind.nSteerTick = t;
}

}   // namespace

void Game::UpdateGrind()
{
	VL::DynamicObjectSkateboard* pBody = g_pDynamicObjectSkateboard;
	if (!pBody)
		return;
	VL::DynamicObjectSkateboard& body = *pBody;
	GrindState& grind = g_grindState;
	const Classified found = Classify(*this, body);
	VL::Vec3& v = body.v3Velocity;

	const int32_t K = found.nKind;
	const World::GrindEdge* pEdge = GrindEdge_FindClosest(g_pWorld, found.P, 2.0f, 4.0f);
	float s = v.Length();
	if (pEdge)
	{
		const VL::Vec3 d = pEdge->v3End - pEdge->v3Start;
		if (d.LengthSqrd() <= 0.0001f)
			s = 0.0f;
		else
		{
			const VL::Vec3 e = d.GetNormalised();
			s = std::fabs(v.Dot(e));
			const VL::Vec3 eh = GrindLockOn_Level(e);
			const int32_t nGround = g_nWheelsOrTailOnGroundTime;
			if (GrindLockOn_AnyFingerDown() && s > 1.0f && s > 0.9f * v.Length() && eh.LengthSqrd() > 0.0001f && nGround >= 1 && nGround <= 4)
			{
				const VL::Vec3 q = VL::Vec3(-eh.z, 0.0f, eh.x).GetNormalised();
				bool bTruckTouched = false;
				for (int i = k_nBoardPartWheel0; i <= k_nBoardPartTruck1; ++i)
					bTruckTouched = bTruckTouched || g_pbCollided[i];
				v += q * ((bTruckTouched ? -0.4f : -0.1f) * v.Dot(q));
			}
		}
	}
	grind.eGrindCandidate = K;
	if (K != 0 && s < 2.0f)
	{
		v *= 0.95f;
		s *= 0.95f;
	}
	float fMinimum = 1.0f;
	if (g_bCoapingGrindHackTail || g_bCoapingBoardSlideHack)
	{
		v *= 0.99f;
		fMinimum = 4.0f;
	}
	if (s >= fMinimum)
		grind.nSlowSteps = 0;
	else if (grind.nSlowSteps++ >= 2)
	{
		if (grind.eGrind != 0)
			EndTest(*this);
		return;
	}
	// A board on its side or upside down rests on an edge with its deck's edge or an end, a half
	// width or more from its middle: for those slides the edge is looked for within the board's
	// own reach.
	const bool bEdgeInReach = pEdge != nullptr || GrindEdge_FindClosest(g_pWorld, found.P, 4.0f, 16.0f) != nullptr;
	const int32_t G = GrindStep(*this, K, found.A, s, pEdge, bEdgeInReach);
	if (pEdge)
		SteerAlongRail(*this, body, G, found.P, *pEdge);
}
