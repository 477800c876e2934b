#include "board/TrickClassify.h"

#include "board/TrickTables.h"

#include <algorithm>
#include <cmath>

namespace
{
// Below this upright part the spin did not happen about an upright axis (sine of 22.5 degrees).
constexpr float k_fUprightSpinAxis = 0.38268313f;

int32_t PlainHalfTurns(float fSpin, float o)
{
	const float fAbs = std::fabs(fSpin);
	if (fAbs < o + 0.3f)
		return 0;
	if (fAbs < o + 0.8f)
		return 1;
	if (fAbs < o + 1.3f)
		return 2;
	if (fAbs < o + 1.8f)
		return 3;
	return 4;
}

// The descriptor's flip count from the flip turns while the board also spins n half turns: the
// flip bands sit half a turn apart on the side the spin favours, and narrow around no flip when
// the spin is a single half turn. A positive F is a negative flip count.
int32_t FlipsWithSpin(double F, bool bSpinPositive, int32_t n)
{
	const double dNarrow = (n == 1) ? 0.2 : 0.0;
	for (int32_t k = 4; k >= 1; --k)
	{
		const double dUpper = (bSpinPositive ? k - 0.5 : k) - dNarrow;
		if (F > dUpper)
			return -k;
	}
	for (int32_t k = 4; k >= 1; --k)
	{
		const double dLower = (bSpinPositive ? -k : -(k - 0.5)) + dNarrow;
		if (F < dLower)
			return k;
	}
	return 0;
}

// End over end with flips: the vertical family.
int32_t ClassifyVertical(float F, float S, float o)
{
	const float fAbs = std::fabs(S);
	const int32_t n = fAbs < o + 0.8f ? 1 : fAbs < o + 1.3f ? 2 : fAbs < o + 1.8f ? 3 : 4;
	const float c1 = (n & 1) ? 1.0f : 1.5f;
	const float c2 = c1 + 1.0f;
	const float c3 = c1 + 2.0f;
	if (F <= 0.0f)
	{
		const int32_t k = F > -c1 ? 1 : F > -c2 ? 2 : F > -c3 ? 3 : 4;
		return Trick_FindByRotation(k_nTrickFamilyVertical, k, n, 0);
	}
	const int32_t k = F < c1 ? 1 : F < c2 ? 2 : F < c3 ? 3 : 4;
	return Trick_FindByRotation(k_nTrickFamilyVertical, -k, -n, 0);
}

// The rider turned with the board: the trick with the same flips and a body rotation, where the
// table has one.
int32_t WithBodyRotation(int32_t nBase, float S, float D)
{
	const TrickDesc* pDesc = Trick_FindDesc(nBase);
	if (!pDesc || pDesc->nSpin == 0 || pDesc->nBody != 0)
		return nBase;
	const float m = std::min(std::fabs(D), std::fabs(S));
	if (m < 0.3f)
		return nBase;
	const int32_t k = m <= 0.75f ? 1 : m <= 1.25f ? 2 : m <= 1.75f ? 3 : 4;
	const int32_t nSigma = D <= 0.0f ? 1 : -1;
	const int32_t nTrick =
		Trick_FindByRotation(pDesc->nFlags, pDesc->nFlips, nSigma * std::abs(pDesc->nSpin), nSigma * k);
	const int32_t nSpinSign = pDesc->nSpin > 0 ? 1 : -1;
	if (nTrick >= 0 && (pDesc->nFlips != 0 || nSpinSign == nSigma))
		return nTrick;
	return nBase;
}
}   // namespace

float Trick_GetSpinBandOffset(int32_t eGrind, int32_t eTrickStart, int32_t eTrickStartFromGrind)
{
	const auto IsSlide = [](int32_t nKind) { return nKind == 3 || nKind == 5 || nKind == 6; };
	if (IsSlide(eGrind) || (eTrickStart == k_eTrickStartFromGrind && IsSlide(eTrickStartFromGrind)))
		return 0.075f;
	return -0.05f;
}

int32_t Trick_Classify(const TrickTurns& turns, const TrickReading& reading)
{
	float i = turns.fImpossible;
	float F = turns.fFlip;
	float S = turns.fSpin;
	const float D = turns.fBody;
	const float o = reading.fSpinOffset;
	if (reading.bStartBoardReversed)
	{
		i = -i;
		F = -F;
	}
	if (turns.fSpinAxisY < k_fUprightSpinAxis)
		S = F > 0.0f ? std::fabs(S) : -std::fabs(S);
	if (reading.eTrickStart == k_eTrickStartNollie)
	{
		i = -i;
		S = -S;
	}

	if (std::fabs(F) < 0.1f && std::fabs(i) > 0.65f)
		return std::fabs(i) <= 1.8f ? k_nTrickImpossible : k_nTrickDoubleImpossible;
	if (i > 0.3f && i < 0.8f && std::fabs(F) > 0.3f)
		return WithBodyRotation(ClassifyVertical(F, S, o), S, D);

	const int32_t n = PlainHalfTurns(S, o);
	if (n == 0)
	{
		const float fAbs = std::fabs(F);
		if (fAbs < 0.75f)
			return k_nTrickOllie;
		const int32_t k = fAbs < 1.75f ? 1 : fAbs < 2.75f ? 2 : fAbs < 3.75f ? 3 : 4;
		return F < 0.0f ? k - 1 : k + 3;
	}
	const bool bSpinPositive = S > 0.0f;
	const int32_t f = FlipsWithSpin(F, bSpinPositive, n);
	if (f != 0)
		return WithBodyRotation(Trick_FindByRotation(k_nTrickFamilyPlain, f, bSpinPositive ? n : -n, 0), S, D);

	int32_t nSign = bSpinPositive ? 1 : -1;
	if (reading.eTrickStart == k_eTrickStartNollie)
		nSign = -nSign;
	if (!reading.bSpinCamButton && reading.fTravelDot < -0.1f)
		return Trick_FindByRotation(k_nTrickFamilyPlain, 0, nSign * n, nSign * n);
	return WithBodyRotation(Trick_FindByRotation(k_nTrickFamilyPlain, 0, nSign * n, 0), S, D);
}

int32_t Trick_GetRecordedIds(int32_t nTrick, int32_t eTrickStart, bool bRidingBackward, bool bMidAirTrigger,
	bool bBufferEmpty, int32_t pnIds[k_nMaxRecordedIds])
{
	int32_t nCount = 0;
	if (!bRidingBackward && nTrick != k_nTrickOllie && eTrickStart == k_eTrickStartNollie)
		pnIds[nCount++] = k_nTrickNollie;
	if (nTrick != k_nTrickOllie && eTrickStart == k_eTrickStartLate)
		pnIds[nCount++] = k_nTrickLate;
	if (!bMidAirTrigger && bRidingBackward && bBufferEmpty && nCount == 0)
		pnIds[nCount++] = eTrickStart == k_eTrickStartNollie ? k_nTrickBackwardsNollieStart : k_nTrickBackwardsStart;
	if (nTrick != k_nTrickOllie)
		pnIds[nCount++] = nTrick;
	else if (!bMidAirTrigger && (eTrickStart == k_eTrickStartOllie || eTrickStart == k_eTrickStartNollie))
		pnIds[nCount++] = (eTrickStart == k_eTrickStartNollie && !bRidingBackward) ? k_nTrickNollie : k_nTrickOllie;
	return nCount;
}
