#include "board/BoardContactRecords.h"
#include "board/DynamicObjectSkateboard.h"
#include "board/RecentTricks.h"
#include "board/TrickState.h"
#include "board/TrickTables.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameStep.h"
#include "game/frame/OptionsFile.h"
#include "game/hud/Hud.h"
#include "game/replay/Replay.h"
#include "game/tricks/TrickDetector.h"
#include "game/tricks/TrickScoring.h"
#include "media/LocalisationManager.h"

#include <algorithm>
#include <cmath>

namespace
{
// Street league values every trick but the two manuals 600 more when it grades a landing.
constexpr int32_t k_nStreetLeagueReference = 600;

VL::Vec3 BoardPosition()
{
	return g_pDynamicObjectSkateboard ? g_pDynamicObjectSkateboard->frame.v3Translation : VL::Vec3();
}


void AddToCombo(int32_t nPoints)
{
	g_nCurrentTrickScore += nPoints;
	g_grindState.nBaseScore += nPoints;
	g_trickFlow.nComboScore = g_nCurrentTrickScore;
}

// The quality byte of an event: a quality above a byte is kept at 255, not wrapped.
uint8_t QualityByte(uint32_t nQuality)
{
	return static_cast<uint8_t>(std::min<uint32_t>(nQuality, 255) & 0xFF);
}

bool BoardIsDown()
{
	return g_nNumWheelsOnGround > 0 || g_bCollisionOccured || g_bDurorBoardWheelsCollided;
}

// 255 for a board travelling along its long axis, down to 127 for one landing sideways.
int32_t AlignmentFactor()
{
	if (!g_pDynamicObjectSkateboard)
		return 255;
	const VL::Vec3& v = g_pDynamicObjectSkateboard->v3Velocity;
	const VL::Mat33& m33 = g_pDynamicObjectSkateboard->frame.m33Rotation;
	const float fAlong = v.Dot(m33[2]);
	const float fAcross = v.Dot(m33[0]);
	const float fLength = std::sqrt(fAlong * fAlong + fAcross * fAcross);
	// A board without travel in its plane counts as aligned rather than giving no number.
	const float fAngle = fLength > 0.0f ? std::acos(std::min(std::fabs(fAlong) / fLength, 1.0f)) : 0.0f;
	return static_cast<int32_t>(255.0f - 81.16908f * fAngle);
}
}   // namespace

void TrickScoring_ShowName(int32_t nTextId)
{
	g_hud.AddMessage(g_localisationManager.GetText(nTextId).GetChars(), 1, nullptr, 0.0f);
}

void TrickScoring_Buffer(uint32_t nCode)
{
	if (g_nTrickBufferSize >= k_nCurrentTrickBufferSize)
		return;
	TrickBufferElement& element = g_pCurrentTrickBuffer[g_nTrickBufferSize++];
	element.nCode = nCode;
	element.v3Position = BoardPosition();
	Tricks_AddTrickToRecentBuffer(element);
}

void Game::AddTrick(int nTrick)
{
	// The score table has 360 entries; nothing else is a trick.
	if (nTrick < 0 || nTrick >= k_nNumTricks)
		return;
	TrickScoring_ShowName(Trick_GetNameId(nTrick, g_bIsGoofy));

	const int32_t nBase = g_pnTrickScores[nTrick];
	const bool bStreetLeague = g_slsScoring.bEnabled != 0;
	const int32_t nReference = nBase +
		((bStreetLeague && nTrick != k_nTrickManual && nTrick != k_nTrickNoseManual) ? k_nStreetLeagueReference : 0);

	int32_t nPoints = 0;
	if (!g_bTrickWasSlowMo)
	{
		float f = Tricks_GetRecentMultiplier(static_cast<uint32_t>(nTrick) * 2);
		if (Tricks_IsCloseToPath(0.0f))
			f *= 0.5f;
		if (f < 0.0f || f > 1.0f)
			f = 1.0f;
		nPoints = std::max(static_cast<int32_t>(f * static_cast<float>(nBase)), 2);
	}

	if (nTrick == k_nTrickLate)
	{
		AddToCombo(nPoints);
		LandedTrickLog_AddPending(nTrick, Trick_GetNameId(nTrick, g_bIsGoofy), nPoints);
		const uint32_t nQuality = nReference > 0 ? uint32_t(g_pnTrickScores[k_nTrickLate] * 255) / uint32_t(nReference) : 0;
		Replay::AddTrick(nTrick, QualityByte(nQuality));
		TrickScoring_Buffer(static_cast<uint32_t>(nTrick) * 2);
		return;
	}

	nPoints = AlignmentFactor() * nPoints / 255;

	if (bStreetLeague && BoardIsDown())
	{
		if (g_nInAirTime > 5 && g_pDynamicObjectSkateboard)
		{
			g_fLastTrickHeightDiff = g_pDynamicObjectSkateboard->frame.v3Translation.y - g_fCurrentTrickStartHeight;
			g_fLastTrickMaxHeight = g_fCurrentTrickMaxHeight;
		}
		if (g_fLastTrickMaxHeight > 10.0f)
			nPoints += static_cast<int32_t>(5.0f * std::min(g_fLastTrickMaxHeight - 10.0f, 30.0f));
		if (g_fLastTrickHeightDiff > 0.0f)
			nPoints += static_cast<int32_t>(15.0f * std::min(g_fLastTrickHeightDiff, 30.0f));
		g_fLastTrickHeightDiff = 0.0f;
		g_fLastTrickMaxHeight = 0.0f;
	}

	// The points are quantised to the quality byte's steps of the reference value; a reference
	// of 0 (the riding-backwards markers) grades nothing.
	uint32_t nQuality = 0;
	if (nReference > 0)
	{
		nQuality = static_cast<uint32_t>(static_cast<float>(nPoints) * 255.0f / static_cast<float>(nReference) + 0.9f);
		nPoints = static_cast<int32_t>(nQuality * static_cast<uint32_t>(nReference) / 255);
	}
	else
	{
		nPoints = 0;
	}
	Replay::AddTrick(nTrick, QualityByte(nQuality));
	TrickScoring_Buffer(static_cast<uint32_t>(nTrick) * 2);
	AddToCombo(nPoints);
	LandedTrickLog_AddPending(nTrick, Trick_GetNameId(nTrick, g_bIsGoofy), nPoints);
}

void Game::CheckForGrindFinished(int nMinimumSteps)
{
	GrindState& grind = g_grindState;
	const int32_t nKind = grind.eGrind;
	const int32_t nUnit = Grind_GetUnit(nKind);
	// Kind 0 has no unit: there is no grind to score; a slide on no grindable edge scores nothing.
	if (grind.nSteps >= nMinimumSteps && nUnit != 0 && !grind.bOnNothing)
	{
		g_nCurrentTrickScore = static_cast<int32_t>(static_cast<float>(grind.nBaseScore) + grind.fPoints);
		g_trickFlow.nComboScore = g_nCurrentTrickScore;
		if (grind.nSteps < 17)
			TrickScoring_ShowName(Grind_GetNameId(nKind));
		const int32_t nQuality = static_cast<int32_t>(grind.fPoints * 256.0f / static_cast<float>(nUnit));
		Replay::AddGrind(nKind, static_cast<uint16_t>(nQuality & 0xFFFF));
		TrickScoring_Buffer(static_cast<uint32_t>(nKind) * 2 + 1);
		LandedTrickLog_AddPendingGrind(nKind, Grind_GetNameId(nKind), static_cast<int32_t>(grind.fPoints));
	}
	grind.eGrind = 0;
	grind.bOnNothing = false;
}
