/*
 * Turns the board's contacts and motion into wall rides, manuals and jumped gaps, one simulation
 * step at a time. The trick detector runs the wall ride first, then the manual, the grind and last
 * the gap search, which therefore reads the grind state after the grind update. Wall rides and
 * manuals pass their measurements to step functions and send the results to the HUD, the replay
 * and the pending trick log. The gap search carries its take-off from step to step in globals and
 * tests it against the landing.
 */
#include "board/BoardContactRecords.h"
#include "board/ComboState.h"
#include "board/DurorTouch.h"
#include "board/DynamicObjectSkateboard.h"
#include "board/HeldTricks.h"
#include "board/TrickState.h"
#include "board/TrickTables.h"
#include "game/camera/Camera.h"
#include "game/frame/Game.h"
#include "game/frame/GameStep.h"
#include "game/frame/OptionsFile.h"
#include "game/hud/Hud.h"
#include "game/progress/Stats.h"
#include "game/replay/Replay.h"
#include "game/tricks/TrickDetector.h"
#include "media/LocalisationManager.h"
#include "media/WString.h"
#include "world/World.h"
#include "world/WorldInfo.h"
#include "world/WorldQueries.h"

#include <cmath>

namespace
{
// Wheels on surfaces with this attribute never ride a wall.
constexpr uint32_t k_nAttributeNoWallRide = 0x400;
// For a unit normal this means a surface within about 0.6 degrees of vertical, so a steep ramp
// does not count.
constexpr float k_fWallNormalY = 0.01f;
// A finger on the deck presses the board against the wall for this many steps.
constexpr int32_t k_nWallPushSteps = 120;
constexpr float k_fWallPush = 5.0f;
// The gap search gives up once a board in the air keeps scraping.
constexpr int32_t k_nGapContactsAllowed = 4;
constexpr int32_t k_nTextGapNew = 281;
constexpr int32_t k_nTextGapAgain = 282;
constexpr int32_t k_nDeckSpot = 3;

void ShowTrickName(int32_t nTrick)
{
	g_hud.AddMessage(g_localisationManager.GetText(Trick_GetNameId(nTrick, g_bIsGoofy)).GetChars(), 1, nullptr, 0.0f);
}

bool BoardIsDown()
{
	return g_nNumWheelsOnGround > 0 || g_bCollisionOccured;
}

// One grounded wheel with the attribute is enough to rule the ride out; the attribute of a wheel
// off the ground is ignored.
bool WheelOnNoWallSurface(const VL::DynamicObjectSkateboard& body)
{
	for (int i = 0; i < body.wheels.GetCount(); ++i)
	{
		const VL::BoardWheel& wheel = body.wheels[i];
		if ((wheel.nFlags & VL::DynamicObjectSkateboard::k_nWheelOnGround) && (wheel.nGroundAttribute & k_nAttributeNoWallRide))
			return true;
	}
	return false;
}

bool FingerOnTheDeck()
{
	for (const DurorTouch* pTouch : {&g_durorTouchPosFirst, &g_durorTouchPosSecond})
	{
		if (pTouch->nTouch != -1 && pTouch->eKind == k_nDeckSpot)
			return true;
	}
	return false;
}

// The midpoints of the two axles in board space.
void AxlePoints(const VL::DynamicObjectSkateboard& body, VL::Vec3 (&v3Points)[2])
{
	v3Points[0] = VL::Vec3();
	v3Points[1] = VL::Vec3();
	// Both points then keep the default vector, so the take-off box in TestGapJump has no size.
	if (body.wheels.GetCount() < 4)
		return;
	v3Points[0] = (body.wheels[0].v3Centre + body.wheels[1].v3Centre) * 0.5f;
	v3Points[1] = (body.wheels[2].v3Centre + body.wheels[3].v3Centre) * 0.5f;
}

// Wheels 0 to 3 are board parts 2 to 5 of the contact records.
bool TruckWheelsTouch(int32_t nTruck)
{
	// Truck 0 reads parts 2 and 3, truck 1 parts 4 and 5.
	return g_pbCollided[2 + 2 * nTruck] && g_pbCollided[3 + 2 * nTruck];
}

void TestGapJump(const VL::DynamicObjectSkateboard& body, int32_t nGrind)
{
	VL::Vec3 v3Axles[2];
	AxlePoints(body, v3Axles);
	GapJumpQuery query;
	query.pVolumeTree = g_pWorld ? g_pWorld->pVolumeTree : nullptr;
	query.pGapList = g_pGapList;
	query.bTakeOffFromGrind = g_bGapStartWasGrind;
	// Any two grounded wheels set this, and so do both wheels of one truck in the contact records.
	query.bLandedOnBothTrucks = g_nNumWheelsOnGround >= 2 || TruckWheelsTouch(0) || TruckWheelsTouch(1);
	query.bGrindingNow = nGrind != 0;
	query.v3TakeOffGroundNormal = g_v3LookingForGapGroundNomral;
	for (int i = 0; i < 2; ++i)
	{
		// The same axle points go through the stored take-off frame and the current one, which
		// gives both ends of the jump.
		query.pv3TakeOffPoints[i] = g_transformLookingForGapStart.Transform(v3Axles[i]);
		query.pv3LandingPoints[i] = body.frame.Transform(v3Axles[i]);
	}
	if (!query.pVolumeTree || !query.pGapList)
		return;
	const VL::Vec3& a = query.pv3TakeOffPoints[0];
	const VL::Vec3& b = query.pv3TakeOffPoints[1];
	// The box spans just the take-off axles: x values of 1 and 3 give centre 2 and half size 1.
	// The landing points reach the callback through the query.
	const VL::Vec3 v3Half(std::fabs(a.x - b.x) * 0.5f, std::fabs(a.y - b.y) * 0.5f, std::fabs(a.z - b.z) * 0.5f);
	query.pVolumeTree->ParseAABBTree(VL::AABB((a + b) * 0.5f, v3Half), WasGapJumpedStartCallBack, &query);
	const int32_t nGap = query.nResult;
	// The gap indexes g_pGapList and the world indexes aWorld, so both ranges must hold before
	// either is read.
	if (nGap < 0 || nGap >= g_nNumGaps || g_eCurrentWorld < 0 || g_eCurrentWorld >= k_nNumWorlds)
		return;

	Stats::WorldRecord& record = g_stats.aWorld[g_eCurrentWorld];
	// A gap beyond the record's array counts as new, and the same bounds below keep it from being
	// stored.
	const bool bKnown = nGap < record.nGapCount && record.pnGapLanded && record.pnGapLanded[nGap] != 0;
	wchar_t szText[65];
	kwprintf(szText, 65, L"%ls: %hs", g_localisationManager.GetText(bKnown ? k_nTextGapAgain : k_nTextGapNew).GetChars(),
		g_pGapList[nGap].szName ? g_pGapList[nGap].szName : "");
	g_hud.AddMessage(szText, 0, nullptr, 0.0f);
	ClearedGapLog_Add(g_pGapList[nGap].szName, g_eCurrentWorld, !bKnown);
	if (!bKnown && nGap < record.nGapCount && record.pnGapLanded)
	{
		// The mark is set before saving so that the save includes it.
		record.pnGapLanded[nGap] = 1;
		g_stats.SaveToNextRevision();
	}
}
}   // namespace

void Game::UpdateWallRide()
{
	VL::DynamicObjectSkateboard* pBody = g_pDynamicObjectSkateboard;
	if (!pBody)
		return;
	VL::DynamicObjectSkateboard& body = *pBody;
	const bool bOnWall = g_nNumWheelsOnGround >= 2 && std::fabs(body.v3GroundNormal.y) < k_fWallNormalY &&
		g_grindState.eGrind == 0 && !g_bCollisionOccured && !WheelOnNoWallSurface(body);
	const VL::Vec3 v3Up = body.frame.m33Rotation[1];
	// Removes the part of the velocity along the board's up axis. With up (1, 0, 0), a velocity of
	// (2, 3, 4) leaves (0, 3, 4), a squared length of 25.
	const VL::Vec3 v3Slide = body.v3Velocity - v3Up * body.v3Velocity.Dot(v3Up);
	// Called with bOnWall false as well, so the step function also sees the board leave the wall.
	const WallRideStepResult result = WallRide_Step(bOnWall, v3Slide.LengthSqrd());
	if (result.bShowName)
		ShowTrickName(k_nTrickWallRide);
	// The push comes after v3Slide is taken and so does not count in this step's slide speed.
	if (bOnWall && g_wallRideState.nWallSteps < k_nWallPushSteps && FingerOnTheDeck())
		body.v3Velocity -= body.v3GroundNormal * k_fWallPush;
	if (!result.bRecorded)
		return;
	// The ride must be pending before the block below, because LandedTrickLog_Land moves only what
	// is pending at that moment.
	Replay::AddTrick(k_nTrickWallRide, result.nQuality);
	LandedTrickLog_AddPending(k_nTrickWallRide, Trick_GetNameId(k_nTrickWallRide, g_bIsGoofy), result.nPoints);
	// A wall ride that is the whole combo is its own landed combo.
	if (Combo_AppendTrick(k_nTrickWallRide, body.frame.v3Translation) && g_nTrickBufferSize == 1)
	{
		// The buffer is emptied after OnTrickSucceeded, so the ride is still in it during that
		// call.
		OnTrickSucceeded();
		g_nTrickBufferSize = 0;
		LandedTrickLog_Land();
	}
}

void Game::UpdateManual()
{
	VL::DynamicObjectSkateboard* pBody = g_pDynamicObjectSkateboard;
	if (!pBody)
		return;
	const VL::DynamicObjectSkateboard& body = *pBody;
	ManualStepInput in;
	in.nWheelsOnGround = g_nNumWheelsOnGround;
	in.nWhichWheelsOnGround = g_nWhichWheelsOnGround;
	in.bGrinding = g_grindState.eGrind != 0;
	in.bContact = g_bCollisionOccured;
	in.bBoardDown = BoardIsDown();
	in.fSpeedSquared = body.v3Velocity.LengthSqrd();
	// Without a camera, or with the board exactly side on to it, the board counts as facing
	// forward.
	in.bFacingForward = !g_pCamera || g_pCamera->transformPrevious.m33Rotation[2].Dot(body.frame.m33Rotation[2]) >= 0.0f;
	in.v3Position = body.frame.v3Translation;
	const ManualStepResult result = Manual_Step(in);
	// Ids start at 0, so a negative value means nothing happened this step. Showing the name and
	// recording the trick are separate results.
	if (result.nRegistered >= 0)
		ShowTrickName(result.nRegistered);
	if (result.nRecorded >= 0)
	{
		Replay::AddTrick(result.nRecorded, result.nQuality);
		LandedTrickLog_AddPending(result.nRecorded, Trick_GetNameId(result.nRecorded, g_bIsGoofy), result.nPoints);
	}
}

void Game::UpdateGapSearch()
{
	const VL::DynamicObjectSkateboard* pBody = g_pDynamicObjectSkateboard;
	if (!pBody)
		return;
	const int32_t nGrind = g_grindState.eGrind;
	int32_t& nFailTime = g_comboStatics.nGapFailTime;
	// A grind counts as being down, so a gap can start or end on one, while a single wheel on the
	// ground still counts as air.
	if (g_nNumWheelsOnGround < 2 && nGrind == 0)
	{
		// A clean step sets the count to 1, so contacts compare 1, 2, 3 and 4 with the limit and
		// the fourth in a row ends the search. A later clean step resumes it from the same
		// take-off.
		if (!g_bCollisionOccured)
		{
			nFailTime = 1;
			g_bLookingForGap = true;
		}
		else if (g_bLookingForGap && nFailTime++ >= k_nGapContactsAllowed)
			g_bLookingForGap = false;
		return;
	}
	nFailTime = 0;
	if (g_bLookingForGap)
	{
		g_bLookingForGap = false;
		TestGapJump(*pBody, nGrind);
	}
	// Stored after TestGapJump, which still needs the old values. Rewriting them on each step the
	// board is down leaves the last one before the jump as the take-off.
	g_bGapStartWasGrind = nGrind != 0;
	g_transformLookingForGapStart = pBody->frame;
	g_v3LookingForGapGroundNomral = pBody->v3GroundNormal;
}
