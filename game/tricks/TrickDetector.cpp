#include "game/tricks/TrickDetector.h"

#include "board/AirTracking.h"
#include "board/BoardContactRecords.h"
#include "board/DurorTouch.h"
#include "board/DynamicObjectSkateboard.h"
#include "board/TrickClassify.h"
#include "board/TrickPath.h"
#include "board/TrickState.h"
#include "board/TrickTables.h"
#include "game/camera/Camera.h"
#include "game/control/BoardControl.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameStep.h"
#include "game/frame/Realism.h"
#include "game/missions/MissionState.h"
#include "game/replay/Replay.h"
#include "online/ChallengeInfo.h"

#include <cmath>

LandedTrickLog g_landedTrickLog;
ClearedGapLog g_clearedGapLog;

namespace
{
// A classification needs more air-tracking steps than this.
constexpr int32_t k_nStuntStepsToClassify = 16;
// A combo that runs across grinds or mid-air tricks ends after this many steps unless it holds
// 16 tricks.
constexpr int32_t k_nLongComboSteps = 1801;

VL::Mat33 CameraRotation()
{
	return g_pCamera ? g_pCamera->transform.m33Rotation : VL::Mat33();
}

bool NoFingerOnTheBoard()
{
	return g_durorTouchPosFirst.nTouch == -1 && g_durorTouchPosSecond.nTouch == -1;
}

// An end finger holds or pops the board on the ground (kinds 5 and 6, 1 and 2). A relaxed flick
// drags the held end for several steps before it pops, and what the board does meanwhile (pitched
// about its wheels, its end struck on the ground) moves it about its contacts, which is no way of
// riding.
bool EndPressedOnTheGround()
{
	const auto pressing = [](const DurorTouch& t)
	{
		return t.nTouch != -1 && (t.eKind == 1 || t.eKind == 2 || t.eKind == 5 || t.eKind == 6);
	};
	return g_nNumWheelsOnGround >= 1 && (pressing(g_durorTouchPosFirst) || pressing(g_durorTouchPosSecond));
}

// The velocity the take-off judges the way of riding by: while an end is pressed on the ground, the
// one the board rolled with before, kept in the board's own axes so that a board steered by its held
// tail still rolls nose or tail first as it did.
void KeepRollingVelocity(const VL::DynamicObjectSkateboard& body)
{
	TrickDetectorStatics& statics = g_trickDetectorStatics;
	if (EndPressedOnTheGround())
	{
		statics.v3LastStepVelocity = body.frame.m33Rotation.Rotate(statics.v3RollBeforeEnd);
		return;
	}
	statics.v3LastStepVelocity = body.v3Velocity;
	statics.v3RollBeforeEnd = body.frame.m33Rotation.InverseRotate(body.v3Velocity);
}

// The step runs only while a trick can be made: not after a bail with no trick running, never
// while a replay is watched, nor once a challenge's recording is over or fetched, nor while a
// mission's demonstration runs.
bool DetectorRuns(const Game& game)
{
	if (g_eGameType == eGameTypeReplay)
		return false;
	if (g_eTrickStart == k_eTrickStartNone && game.bCrashed)
		return false;
	if (g_eGameType == eGameTypeChallenge &&
		(g_challenge.eState == eChallengeRecorded || g_challenge.eState == eChallengeFetched))
		return false;
	if (g_eGameType == eGameTypeMission && g_missionState.nState == 1)
		return false;
	return true;
}

// While dropping in, the board is pressed onto the ramp and the camera leans into it.
void DroppingIn(VL::DynamicObjectSkateboard& body)
{
	if (g_nDroppingIn < 1)
	{
		g_nDroppingIn = 0;
		return;
	}
	--g_nDroppingIn;
	const VL::Vec3& a = g_v3DroppingInAngle;
	if (g_nNumWheelsOnGround == 0)
	{
		body.v3GroundNormal = a;
		body.v3LastGroundNormal = a;
	}
	if (body.v3Velocity.y > -1.0f)
		body.v3Velocity.y = std::fmax(body.v3Velocity.y - 0.1f, -1.0f);
	if (g_pCamera)
	{
		if (g_nNumWheelsOnGround < 2)
			g_pCamera->v3Up += VL::Vec3(a.x * 0.1f, (a.y + 0.1f) * 0.1f, a.z * 0.1f);
		g_pCamera->v3Up.Normalise();
	}
}

void AirTimeAndHeights(const VL::DynamicObjectSkateboard& body)
{
	const float fHeight = body.frame.v3Translation.y;
	if (g_nNumWheelsOnGround == 0 && !g_bCollisionOccured && !g_bDurorBoardWheelsCollided)
	{
		++g_nInAirTime;
		if (fHeight - g_fCurrentTrickStartHeight > g_fCurrentTrickMaxHeight)
			g_fCurrentTrickMaxHeight = fHeight - g_fCurrentTrickStartHeight;
		return;
	}
	if (g_nInAirTime >= 6)
	{
		g_fLastTrickHeightDiff = fHeight - g_fCurrentTrickStartHeight;
		g_fLastTrickMaxHeight = g_fCurrentTrickMaxHeight;
	}
	g_nInAirTime = 0;
	// The maximum holds the absolute height until a rise above the take-off exceeds it.
	g_fCurrentTrickStartHeight = fHeight;
	g_fCurrentTrickMaxHeight = fHeight;
}

void GroundTimers(const VL::DynamicObjectSkateboard& body)
{
	bool bTouching = g_nNumWheelsOnGround != 0 || g_pbCollided[0] || g_pnCollidedBottom[8] != 0 ||
		g_pnCollidedBottom[9] != 0;
	for (int32_t nPart = 2; nPart <= 7; ++nPart)
		bTouching = bTouching || g_pbCollided[nPart];
	if (bTouching)
	{
		++g_nWheelsOrTailOnGroundTime;
		g_nWheelsOffTailOnGroundTime = 0;
	}
	else
	{
		g_nWheelsOrTailOnGroundTime = 0;
		++g_nWheelsOffTailOnGroundTime;
	}

	if (g_nNumWheelsOnGround == 0 && !g_bCollisionOccured)
	{
		if (g_nSupressOllieTime > 60)
			g_nSupressOllieTime = 60;
		if (g_nSupressOllieTime > 0)
			--g_nSupressOllieTime;
	}
	else
	{
		++g_nSupressOllieTime;
	}

	if (g_nNumWheelsOnGround >= 2 && g_grindState.eGrind == 0)
		g_transformTrickLaunchPos = body.frame;
}

// A new flick high in the air closes the trick so far and starts another.
bool MidAirTrigger()
{
	if (g_bLandingPending || g_nInAirStuntCounter <= 30 || !g_bFlickOccured ||
		g_trickDetectorStatics.bFlickOccuredLast || g_nInAirTime <= 2)
		return false;
	// Flips of the late trick count the other way while the board points backwards.
	const float fTurns = std::fabs(g_flipTrickTracker.fHeadingAngle / 6.2831855f);
	const float fFraction = fTurns - std::floor(fTurns);
	g_flipTrickTracker.bFlipInverted = fFraction > 0.25f && fFraction < 0.75f;
	return true;
}

void ClearRotation(FlipTrickTracker& tracker)
{
	tracker.bFlipInverted = false;
	tracker.v3LateralAxis = VL::Vec3();
	tracker.fImpossibleAngle = 0.0f;
	tracker.fHeadingAngle = 0.0f;
	tracker.fFlipAngle = 0.0f;
	tracker.fSpinAngle = 0.0f;
	tracker.v3SpinAxis = VL::Vec3();
}

int32_t Classify(const Game& game, const VL::DynamicObjectSkateboard& body, int32_t nGrind)
{
	const FlipTrickTracker& tracker = g_flipTrickTracker;
	TrickTurns turns;
	turns.fImpossible = tracker.fImpossibleAngle * k_fRadiansToTurns;
	turns.fFlip = tracker.fFlipAngle * k_fRadiansToTurns;
	turns.fSpin = tracker.fSpinAngle * k_fRadiansToTurns;
	turns.fBody = tracker.fBodyAngle * k_fRadiansToTurns;
	turns.fSpinAxisY = tracker.v3SpinAxis.y;
	TrickReading reading;
	reading.bStartBoardReversed = g_bTrickStartBoardReversed;
	reading.eTrickStart = g_eTrickStart;
	reading.fSpinOffset = Trick_GetSpinBandOffset(nGrind, g_eTrickStart, g_eTrickStartFromGrind);
	reading.bSpinCamButton = game.bShowSpinCamButton != 0;
	const VL::Vec3& n = body.v3GroundNormal;
	const VL::Vec3& v0 = g_trickDetectorStatics.v3FirstVelocity;
	const VL::Vec3 v3Now = body.v3Velocity - n * body.v3Velocity.Dot(n);
	const VL::Vec3 v3Then = v0 - n * v0.Dot(n);
	reading.fTravelDot = v3Now.Dot(v3Then);
	return Trick_Classify(turns, reading);
}

// After a classification: the trick that follows starts from the grind, late in the air, or not
// at all when the board is down.
void SetNextTrickStart(const VL::DynamicObjectSkateboard& body)
{
	const int32_t nGrind = g_grindState.eGrind;
	if (nGrind >= 2)
	{
		g_eTrickStart = k_eTrickStartFromGrind;
		g_eTrickStartFromGrind = nGrind;
		Replay::AddGrindStart();
		return;
	}
	if (nGrind == 1)
	{
		g_eTrickStart = k_eTrickStartLate;
		Replay::AddLateTrickStart();
		return;
	}
	if (g_nInAirTime < 2)
	{
		g_eTrickStart = k_eTrickStartNone;
		return;
	}
	const int32_t ePrevious = g_eTrickStart;
	g_eTrickStart = k_eTrickStartLate;
	Replay::AddLateTrickStart();
	if (ePrevious >= 0 && ePrevious <= k_eTrickStartNollie && g_pCamera)
		g_bTrickStartBoardReversed = g_pCamera->transformPrevious.m33Rotation[2].Dot(body.frame.m33Rotation[2]) >= 0.0f;
}

int32_t TrackAirStep(Game& game, const VL::DynamicObjectSkateboard& body, int32_t nGrind)
{
	TrickDetectorStatics& statics = g_trickDetectorStatics;
	++g_nInAirStuntCounter;
	++s_nTrickTime;
	if (!statics.bFirst)
	{
		if (nGrind != 0)
		{
			// Leaving a grind of a kind above the plain truck grind starts the trick from it.
			game.CheckForGrindFinished(16);
			if (nGrind > 1)
			{
				g_eTrickStartFromGrind = nGrind;
				g_eTrickStart = k_eTrickStartFromGrind;
				Replay::AddGrindStart();
			}
		}
		const VL::Mat33 m33Camera = CameraRotation();
		AirTracking_TakeOff(g_flipTrickTracker, statics, body.frame.m33Rotation, m33Camera);
		statics.nFailTime = 0;
		statics.bFirst = true;
		statics.v3FirstVelocity = body.v3Velocity;
		g_flipTrickTracker.bRidingBackward =
			AirTracking_IsRidingBackward(statics.v3LastStepVelocity, body.v3GroundNormal, m33Camera);
	}
	AirTracking_Step(g_flipTrickTracker, statics, body.frame.m33Rotation, CameraRotation(), body.v3AngularVelocity);
	return 0;
}

// Upside down or on a contact in the air: the fifth such step fails the combo.
int32_t FailCount()
{
	TrickDetectorStatics& statics = g_trickDetectorStatics;
	if (statics.nFailTime < 4)
	{
		++statics.nFailTime;
		return 0;
	}
	statics.bFirst = false;
	++statics.nFailTime;
	return -1;
}

int32_t Evaluate(Game& game, const VL::DynamicObjectSkateboard& body, int32_t nGrind, bool bMidAir, bool bLanding)
{
	TrickDetectorStatics& statics = g_trickDetectorStatics;
	const bool bContact = g_bCollisionOccured;
	if (statics.bFirst && g_nNumWheelsOnGround == 4 && g_nInAirTime == 0 && g_eTrickStart == k_eTrickStartNone &&
		!g_bLandingPending && !bContact)
	{
		// A hop that left no trick.
		statics.bFirst = false;
		return 0;
	}
	const bool bOneTruck = (g_nWhichWheelsOnGround == 0xc || g_nWhichWheelsOnGround == 0x3) && !bContact;
	if (bOneTruck || g_nNumWheelsOnGround == 4 || bMidAir || bLanding || nGrind != 0)
	{
		statics.nFailTime = 0;
		if (statics.bFirst)
		{
			if (g_nInAirStuntCounter > k_nStuntStepsToClassify)
			{
				const int32_t nTrick = Classify(game, body, nGrind);
				int32_t pnIds[k_nMaxRecordedIds];
				const int32_t nIds = Trick_GetRecordedIds(nTrick, g_eTrickStart, g_flipTrickTracker.bRidingBackward,
					bMidAir, g_nTrickBufferSize == 0, pnIds);
				for (int32_t i = 0; i < nIds; ++i)
					game.AddTrick(pnIds[i]);
				SetNextTrickStart(body);
				statics.bFirst = false;
			}
			g_nInAirStuntCounter = 0;
		}
		int32_t nResult = 0;
		if (s_nTrickTime < 17)
			nResult = 0;
		else if (nGrind == 0 && !bMidAir)
			nResult = 1;
		else if (g_nTrickBufferSize < 16 && game.nPlayTick - game.nRunStartTick < k_nLongComboSteps)
			nResult = 0;
		else
			nResult = 1;
		if (nResult == 1)
			statics.bFirst = false;
		ClearRotation(g_flipTrickTracker);
		return nResult;
	}
	if (g_nNumWheelsOnGround != 0)
		return 0;
	const bool bWallRide = g_wallRideState.nWallSteps >= 1;
	if (!bContact)
		return (body.frame.m33Rotation[1].y <= 0.0f && !bWallRide) ? FailCount() : 0;
	return bWallRide ? 0 : FailCount();
}
}   // namespace

void LandedTrickLog_AddPending(int32_t nTrick, int32_t nNameId, int32_t nPoints)
{
	LandedTrickLog& log = g_landedTrickLog;
	if (log.nPending < k_nLandedTricksKept)
		log.aPending[log.nPending++] = {nTrick, nNameId, nPoints, false};
}

void LandedTrickLog_AddPendingGrind(int32_t nKind, int32_t nNameId, int32_t nPoints)
{
	LandedTrickLog& log = g_landedTrickLog;
	if (log.nPending < k_nLandedTricksKept)
		log.aPending[log.nPending++] = {nKind, nNameId, nPoints, true};
}

void LandedTrickLog_Land()
{
	LandedTrickLog& log = g_landedTrickLog;
	for (int32_t i = 0; i < log.nPending; ++i)
	{
		if (log.nLanded == k_nLandedTricksKept)
		{
			for (int32_t j = 1; j < k_nLandedTricksKept; ++j)
				log.aLanded[j - 1] = log.aLanded[j];
			--log.nLanded;
		}
		log.aLanded[log.nLanded++] = log.aPending[i];
	}
	log.nPending = 0;
}

void LandedTrickLog_Drop()
{
	g_landedTrickLog.nPending = 0;
}

void LandedTrickLog_Clear()
{
	g_landedTrickLog.nLanded = 0;
	g_landedTrickLog.nPending = 0;
}

void ClearedGapLog_Add(const char* szName, int32_t nPark, bool bNew)
{
	ClearedGapLog& log = g_clearedGapLog;
	if (log.nCleared == k_nClearedGapsKept)
	{
		for (int32_t i = 1; i < k_nClearedGapsKept; ++i)
			log.aCleared[i - 1] = log.aCleared[i];
		--log.nCleared;
	}
	log.aCleared[log.nCleared++] = {szName, nPark, bNew};
}

void ClearedGapLog_Clear()
{
	g_clearedGapLog.nCleared = 0;
}

void Game::UpdateDurorBoardTrickDetector()
{
	VL::DynamicObjectSkateboard* pBody = g_pDynamicObjectSkateboard;
	if (!pBody)
		return;
	if (!DetectorRuns(*this))
	{
		KeepRollingVelocity(*pBody);
		return;
	}
	VL::DynamicObjectSkateboard& body = *pBody;
	const int32_t nScoreBefore = g_nCurrentTrickScore;

	DroppingIn(body);
	AirTimeAndHeights(body);
	GroundTimers(body);
	UpdateWallRide();
	UpdateManual();
	UpdateGrind();
	UpdateGapSearch();
	const int32_t nGrind = g_grindState.eGrind;
	if (nGrind != 0)
		++s_nTrickTime;

	if (g_bTouchesCancelled || NoFingerOnTheBoard())
		g_bFlickOccured = false;

	const bool bMidAir = MidAirTrigger();
	if (g_nInAirStuntCounter > 16 && s_nTrickTime > 16 && nGrind == 0 && g_nWheelsOffTailOnGroundTime < 2)
		g_bLandingPending = true;
	if (nGrind != 0 || (g_bLandingPending && g_nWheelsOrTailOnGroundTime > 5))
		g_bLandingPending = false;
	const bool bLanding = g_bLandingPending && g_nInAirTime > 1;

	// A flick keeps the first 15 steps after it in the air even while wheels still touch.
	const bool bEvaluate = bMidAir || bLanding ||
		((!g_bFlickOccured || g_nInAirStuntCounter > 14) && (g_nInAirTime < 3 || (!g_bFlickOccured && nGrind != 0)));
	const int32_t nResult = bEvaluate ? Evaluate(*this, body, nGrind, bMidAir, bLanding) : TrackAirStep(*this, body, nGrind);
	UpdateTrickResult(nResult, nScoreBefore);

	if (g_nNumWheelsOnGround >= 1)
	{
		g_realism.fBoostTotal = 0.0f;
		g_realism.bBoostAdded = 0;
	}
	g_trickDetectorStatics.bFlickOccuredLast = g_bFlickOccured;
	KeepRollingVelocity(body);
}
