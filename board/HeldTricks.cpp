/*
 * Runs the manual and the wall ride as per-step counters on shared state. Points reach the combo
 * score as they are earned, so nPoints in a result reports what was already added and must not be
 * added again. Manual_Step comes before Manual_CorrectResult, because it saves the counters from
 * the start of the step, which the correction compares with the new ones. A finished manual is
 * appended to the combo here, while a finished wall ride is only reported.
 */
#include "board/HeldTricks.h"

#include "board/ComboState.h"
#include "board/RecentTricks.h"
#include "board/TrickTables.h"

#include <algorithm>

namespace
{
constexpr int32_t k_nManualCap = 1000;
constexpr int32_t k_nManualCapStreetLeague = 300;
constexpr int32_t k_nManualOpening = 32;
constexpr int32_t k_nManualOpeningStreetLeague = 16;
constexpr int32_t k_nManualInCombo = 16;
constexpr int32_t k_nManualInComboStreetLeague = 8;
// Steps off its two wheels a manual survives.
constexpr int32_t k_nManualOffSteps = 5;
constexpr int32_t k_nTrickTimeForCombo = 17;

constexpr int32_t k_nWallStepsToCount = 10;
constexpr int32_t k_nWallOffStepsToEnd = 10;
constexpr int32_t k_nWallStartQuality = 5;
constexpr int32_t k_nWallMaxQuality = 250;
constexpr float k_fWallMovingSquared = 0.25f;

// The manual on the nose side records as trick 126, the other as 127.
int32_t ManualTrick(bool bNoseManual)
{
	return bNoseManual ? 126 : 127;
}

bool StreetLeague()
{
	return g_slsScoring.bEnabled != 0;
}

// The trick event holds one byte of quality: a manual of more than 255 points keeps the low byte
// of its points, as the replays and ghosts already recorded read them back.
uint8_t QualityByte(int32_t nPoints)
{
	// A manual of 300 points gives 300 - 256 = 44.
	return uint8_t(uint32_t(nPoints) & 0xFFu);
}
}   // namespace

int32_t Manual_MaximumPoints()
{
	return StreetLeague() ? k_nManualCapStreetLeague : k_nManualCap;
}

int32_t Manual_OpeningThreshold()
{
	return StreetLeague() ? k_nManualOpeningStreetLeague : k_nManualOpening;
}

int32_t Manual_InComboThreshold()
{
	return StreetLeague() ? k_nManualInComboStreetLeague : k_nManualInCombo;
}

void Manual_Clear(bool bNextInCombo)
{
	const int32_t nManuals = bNextInCombo ? g_manualState.nManualsInCombo + 1 : 0;
	const int32_t nPrevSteps = g_manualState.nPrevManualSteps;
	const int32_t ePrevPhase = g_manualState.ePrevManualPhase;
	g_manualState = ManualState();
	g_manualState.nManualsInCombo = nManuals;
	// The start-of-step copies stay: the combo result reads them after the step.
	g_manualState.nPrevManualSteps = nPrevSteps;
	g_manualState.ePrevManualPhase = ePrevPhase;
}

void Combo_AddPoints(int32_t nPoints)
{
	g_nCurrentTrickScore += nPoints;
	g_trickFlow.nComboScore = g_nCurrentTrickScore;
}

bool Combo_AppendTrick(int32_t nTrick, const VL::Vec3& v3Position)
{
	if (g_nTrickBufferSize >= k_nCurrentTrickBufferSize)
		return false;
	TrickBufferElement& element = g_pCurrentTrickBuffer[g_nTrickBufferSize++];
	// The low bit marks grinds, so a trick's code is even: 126 becomes 252.
	element.nCode = uint32_t(nTrick) * 2;
	element.v3Position = v3Position;
	Tricks_AddTrickToRecentBuffer(element);
	return true;
}

ManualStepResult Manual_Step(const ManualStepInput& in)
{
	ManualState& m = g_manualState;
	ManualStepResult result;
	m.nPrevManualSteps = m.nManualSteps;
	m.ePrevManualPhase = m.eManualPhase;
	const int32_t s0 = m.nManualSteps;
	const int32_t ePhase = m.eManualPhase;
	const bool bBufferEmpty = g_nTrickBufferSize == 0;

	const bool bCondition = in.nWheelsOnGround == 2 && !in.bGrinding && in.fSpeedSquared > 1.0f &&
		in.nWhichWheelsOnGround != 0 && !in.bContact;
	if (bCondition)
	{
		g_comboStatics.nLastWheelsOnGround = int32_t(in.nWhichWheelsOnGround);
		// The threshold is fixed on the attempt's first step, so a combo that changes later does
		// not move it.
		if (s0 == 0)
			m.nThreshold = (bBufferEmpty && g_eTrickStart == 0) ? Manual_OpeningThreshold() : Manual_InComboThreshold();
		m.nManualSteps = s0 + 1;
		m.nOffSteps = 0;
		const int32_t nMaximum = Manual_MaximumPoints();
		if (ePhase != 0 && m.nManualPoints < nMaximum)
		{
			// Earning starts the step after registering, since ePhase is the phase before this
			// step. With a threshold of 32 the first share is 50 / 33 = 1.52: 1 point is paid and
			// 0.52 carried over. Street League counts from the threshold, so its first share is 50
			// / 2 = 25.
			const int32_t nDivisor = StreetLeague() ? s0 + 2 - m.nThreshold : m.nManualSteps;
			m.fManualFraction += 50.0f / float(nDivisor);
			if (m.fManualFraction >= 1.0f)
			{
				const int32_t nWhole = std::min(int32_t(m.fManualFraction), nMaximum - m.nManualPoints);
				m.fManualFraction -= float(nWhole);
				m.nManualPoints += nWhole;
				Combo_AddPoints(nWhole * (Trick_GetScore(ManualTrick(true)) / 255));
			}
		}
	}
	else
	{
		if (s0 > 0)
			++m.nOffSteps;
		// Short lapses freeze the count instead of ending the manual. A count exactly at the
		// threshold moves on by one, or the test below would register the same manual again.
		if (m.nOffSteps < k_nManualOffSteps)
		{
			// A manual that has just reached its threshold still registers.
			if (s0 == m.nThreshold)
				m.nManualSteps = s0 + 1;
		}
		else if ((s_nTrickTime < k_nTrickTimeForCombo && bBufferEmpty) || in.nWheelsOnGround > 1 ||
			m.nManualsInCombo != 0 || m.nThreshold <= s0)
		{
			// Zero steps with a phase still set lead to the recording branch below; without a
			// phase the attempt is cleared unrecorded.
			m.nManualSteps = 0;
		}
		else
		{
			// The board left its wheels during a running combo before the manual counted: it
			// counts anyway.
			if (ePhase == 0)
			{
				// A count at the threshold registers just below. As nOffSteps stays at its limit,
				// another step off the two wheels then ends and records the manual.
				m.eManualPhase = 1;
				m.nManualSteps = m.nThreshold;
			}
			else
			{
				m.eManualPhase = 2;
				m.nManualSteps = m.nThreshold + 1;
			}
			m.nPrevManualSteps = m.nManualSteps;
			m.ePrevManualPhase = m.eManualPhase;
		}
	}

	const int32_t s = m.nManualSteps;
	if (s == m.nThreshold)
	{
		// The stored mask is used because a manual forced to count above can register on a step
		// with no wheels down.
		const bool bFrontTruck = (g_comboStatics.nLastWheelsOnGround & 0xc) != 0;
		m.bNoseManual = bFrontTruck != in.bFacingForward;
		m.eManualPhase = 1;
		++s_nTrickTime;
		result.nRegistered = ManualTrick(m.bNoseManual);
	}
	else if (s > m.nThreshold)
	{
		m.eManualPhase = 2;
		++s_nTrickTime;
	}
	else if (m.eManualPhase == 0)
	{
		if (s == 0 && s0 > 0)
			Manual_Clear(false);
	}
	else
	{
		const int32_t nTrick = ManualTrick(m.bNoseManual);
		result.nRecorded = nTrick;
		result.nQuality = QualityByte(m.nManualPoints);
		result.nPoints = m.nManualPoints * (Trick_GetScore(nTrick) / 255);
		Combo_AppendTrick(nTrick, in.v3Position);
		g_trickFlow.nComboScore = g_nCurrentTrickScore;
		// Ending with the board down, no trick started and no grind resets the count of manuals;
		// otherwise the combo goes on and this one is counted.
		Manual_Clear(!(g_eTrickStart == 0 && in.bBoardDown && !in.bGrinding));
	}
	return result;
}

int32_t Manual_CorrectResult(int32_t nResult, bool bBoardDown, bool bGrinding)
{
	const ManualState& m = g_manualState;
	// The result is held at 0 while the combo's first manual is running; the two tests below can
	// still override it with 1.
	int32_t nCorrected = (s_nTrickTime < 1 || m.nManualSteps < 1 || m.nManualsInCombo != 0) ? nResult : 0;
	if (g_nTrickBufferSize != 0 && s_nTrickTime >= 1 && m.nPrevManualSteps >= 1 && m.ePrevManualPhase == 0 &&
		m.nManualSteps == 0)
		nCorrected = 1;
	if (m.ePrevManualPhase != 0 && g_eTrickStart == 0 && m.eManualPhase == 0 && bBoardDown && !bGrinding)
		nCorrected = 1;
	return nCorrected;
}

WallRideStepResult WallRide_Step(bool bOnWall, float fSlideSpeedSquared)
{
	WallRideState& w = g_wallRideState;
	WallRideStepResult result;
	const int32_t nPerQuality = Trick_GetScore(k_nTrickWallRide) / 255;
	if (!bOnWall)
	{
		// The old value is tested, so ten steps off the wall are forgiven and the eleventh ends
		// the ride. The clamp keeps the counter from growing while the board stays off walls.
		const int32_t nOffBefore = w.nWallOffSteps++;
		if (nOffBefore >= k_nWallOffStepsToEnd)
		{
			w.nWallOffSteps = k_nWallOffStepsToEnd;
			if (w.nWallSteps >= k_nWallStepsToCount)
			{
				result.bRecorded = true;
				result.nQuality = QualityByte(w.nWallQuality);
				result.nPoints = w.nWallQuality * nPerQuality;
			}
			w.nWallSteps = 0;
			w.nWallQuality = 0;
		}
		return result;
	}
	++w.nWallSteps;
	if (w.nWallSteps == k_nWallStepsToCount)
	{
		result.bShowName = true;
		w.nWallQuality = k_nWallStartQuality;
		Combo_AddPoints(k_nWallStartQuality * nPerQuality);
	}
	else if (w.nWallSteps > k_nWallStepsToCount && w.nWallQuality < k_nWallMaxQuality &&
		fSlideSpeedSquared > k_fWallMovingSquared)
	{
		// Going from 5 to the cap of 250 takes 245 moving steps, and the cap still fits the
		// quality byte.
		++w.nWallQuality;
		Combo_AddPoints(nPerQuality);
	}
	w.nWallOffSteps = 0;
	return result;
}
