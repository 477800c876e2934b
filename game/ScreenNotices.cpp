#include "game/ScreenNotices.h"

#include "game/Notifications.h"
#include "world/WorldInfo.h"

#include <cstdio>

namespace
{

constexpr float k_fFlowSeconds = 30.0f;
// sin of the half turn as the float it is: the turned frame keeps a trace of its third row.
constexpr float k_fHalfTurnSine = 2.5351817e-06f;
constexpr int k_nMostModifiers = 30;

int Clamp(int n, int nLow, int nHigh)
{
	return n < nLow ? nLow : (n > nHigh ? nHigh : n);
}

}

bool ScreenNotices_CurrencyTexts(int nBalance, int nPending, char (&szBalance)[k_nNoticeTextSize],
	char (&szPending)[k_nNoticeTextSize])
{
	// Wide enough for any two counts the notices hold.
	std::snprintf(szBalance, sizeof szBalance, "SC %lld ", static_cast<long long>(nBalance) - nPending);
	szPending[0] = '\0';
	if (nPending == 0)
		return false;
	std::snprintf(szPending, sizeof szPending, " + %d", nPending);
	return true;
}

void ScreenNotices_LineTexts(const FlowNotification& flow, float fFlowTime, char (&szScore)[k_nNoticeTextSize],
	char (&szMultiplier)[k_nNoticeTextSize], char (&szSecond)[k_nNoticeTextSize])
{
	int nScore = flow.nScore;
	if (flow.nMultiplier != 0 && flow.bLineEnded)
		nScore /= flow.nMultiplier;
	std::snprintf(szScore, sizeof szScore, "%d ", nScore);
	szMultiplier[0] = '\0';
	if (flow.nMultiplier >= 2)
		std::snprintf(szMultiplier, sizeof szMultiplier, " \xD7 %d", flow.nMultiplier);
	if (flow.bLineEnded)
		std::snprintf(szSecond, sizeof szSecond, "Line Ended");
	else
		std::snprintf(szSecond, sizeof szSecond, "%.2f", double(k_fFlowSeconds - fFlowTime));
}

int ScreenNotices_HudFactor(float fHudFade)
{
	const float f = 256.0f - 256.0f * fHudFade;
	return f <= 0.0f ? 0 : (f >= 256.0f ? 256 : int(f));
}

int ScreenNotices_GateAlphaA(int32_t nSteps, int nHudFactor)
{
	// A change in the future (a negative count) shows the gate fully.
	const int nAlpha = nSteps < 0 || nSteps >= 8 ? 255 : 32 * nSteps;
	return (nAlpha * nHudFactor) >> 8;
}

int ScreenNotices_GateAlphaB(int32_t nSteps, int nHudFactor)
{
	if (nSteps >= 16)
		return -1;
	const int nAlpha = nSteps < 0 ? 255 : 255 - 16 * nSteps;
	return (nAlpha * nHudFactor) >> 8;
}

int ScreenNotices_GhostSpotFactor(float fDistanceSquared)
{
	const float f = 2.0f * fDistanceSquared - 255.0f;
	return f <= 0.0f ? 0 : (f >= 256.0f ? 256 : Clamp(int(f), 0, 256));
}

void ScreenNotices_FaceCamera(VL::MFrame& frame, const VL::Vec3& v3CameraBack)
{
	VL::Mat33& m = frame.m33Rotation;
	if (v3CameraBack.Dot(m[2]) <= 0.0f)
		return;
	const VL::Vec3 v3Row0 = m[0];
	const VL::Vec3 v3Row2 = m[2];
	m[0] = v3Row2 * k_fHalfTurnSine - v3Row0;
	m[2] = v3Row0 * -k_fHalfTurnSine - v3Row2;
}

float ScreenNotices_NextTrickRadius(const MissionModifier* pModifiers)
{
	float fRadius = 4.0f;
	if (pModifiers == nullptr)
		return fRadius;
	for (int i = 0; i < k_nMostModifiers && pModifiers[i].nKey != k_nModifierEnd; ++i)
		if (pModifiers[i].nKey == k_nModifierHeightTolerance)
			return fRadius + pModifiers[i].fValue;
	return fRadius;
}
