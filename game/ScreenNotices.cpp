/*
 * Works out the texts, fades and small geometry of the screen notices, and draws two of them: the
 * currency notice and the trick-line notice. Game_RenderScreenNotices returns early unless one of
 * the two has a non-zero state; otherwise it switches to HUD units, draws each notice between the
 * UI font's Begin and End, and then pops both matrix stacks. The ScreenNotices functions are plain
 * calculations that work from their arguments and keep nothing between calls.
 */
#include "game/ScreenNotices.h"

#include "board/TrickState.h"
#include "game/Hud.h"
#include "game/Notifications.h"
#include "game/Stats.h"
#include "media/Font.h"
#include "media/MatrixStack.h"
#include "ui/UiFont.h"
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

// The pending amount is treated as already part of the balance, so it is taken off the first text
// and shown apart: 120 with 20 pending gives "SC 100 " and " + 20". The result says whether there
// is a second text to draw.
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
	// Once the line has ended the score is taken as the multiplied total and divided back: 1200 at
	// multiplier 4 shows 300. The test for 0 guards the division.
	if (flow.nMultiplier != 0 && flow.bLineEnded)
		nScore /= flow.nMultiplier;
	std::snprintf(szScore, sizeof szScore, "%d ", nScore);
	szMultiplier[0] = '\0';
	// Below 2 the text stays empty and the caller skips it. The sign is the single byte 0xD7, the
	// multiplication sign in Latin-1, not a UTF-8 sequence.
	if (flow.nMultiplier >= 2)
		std::snprintf(szMultiplier, sizeof szMultiplier, " \xD7 %d", flow.nMultiplier);
	// While the line runs, the second text counts down: a flow time of 12.5 shows 17.50.
	if (flow.bLineEnded)
		std::snprintf(szSecond, sizeof szSecond, "Line Ended");
	else
		std::snprintf(szSecond, sizeof szSecond, "%.2f", double(k_fFlowSeconds - fFlowTime));
}

int ScreenNotices_HudFactor(float fHudFade)
{
	// Turns the fade into a whole factor for the alpha shifts by 8 bits: fade 0 gives 256, 0.25
	// gives 192 and 1 gives 0.
	const float f = 256.0f - 256.0f * fHudFade;
	return f <= 0.0f ? 0 : (f >= 256.0f ? 256 : int(f));
}

// Fades a gate in over 8 steps: step 3 gives 32 * 3 = 96, which a HUD factor of 128 halves to 48.
int ScreenNotices_GateAlphaA(int32_t nSteps, int nHudFactor)
{
	// A change in the future (a negative count) shows the gate fully.
	const int nAlpha = nSteps < 0 || nSteps >= 8 ? 255 : 32 * nSteps;
	return (nAlpha * nHudFactor) >> 8;
}

int ScreenNotices_GateAlphaB(int32_t nSteps, int nHudFactor)
{
	// The fade-out runs from 255 at step 0 to 15 at step 15. After that -1 marks the gate as gone,
	// which differs from an alpha of 0 caused by the HUD fade.
	if (nSteps >= 16)
		return -1;
	const int nAlpha = nSteps < 0 ? 255 : 255 - 16 * nSteps;
	return (nAlpha * nHudFactor) >> 8;
}

int ScreenNotices_GhostSpotFactor(float fDistanceSquared)
{
	// A squared distance up to 127.5 gives 0, 200 gives 145, and 255.5 or more gives the full 256.
	const float f = 2.0f * fDistanceSquared - 255.0f;
	return f <= 0.0f ? 0 : (f >= 256.0f ? 256 : Clamp(int(f), 0, 256));
}

void ScreenNotices_FaceCamera(VL::MFrame& frame, const VL::Vec3& v3CameraBack)
{
	VL::Mat33& m = frame.m33Rotation;
	// Only a frame whose third row points the same way as v3CameraBack is turned; a perpendicular
	// one stays as it is.
	if (v3CameraBack.Dot(m[2]) <= 0.0f)
		return;
	// Both rows are copied first, since each new row is built from both old ones.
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
	// The scan ends at the end key or after 30 entries, whichever comes first. The first height
	// tolerance found counts: a value of 1.5 gives a radius of 5.5.
	for (int i = 0; i < k_nMostModifiers && pModifiers[i].nKey != k_nModifierEnd; ++i)
		if (pModifiers[i].nKey == k_nModifierHeightTolerance)
			return fRadius + pModifiers[i].fValue;
	return fRadius;
}

namespace
{

constexpr int k_nNoticeY = 100;
constexpr int k_nNoticeSecondLineY = 135;
constexpr float k_fNoticeScale = 0.6f;

// Queues a text in the font's batch; the width it takes, in HUD units.
int DrawNoticeText(Font& font, int x, int y, const char* szText)
{
	Font::Rect rect;
	// The width comes from this first call, made with colour 0; the second call passes the notice
	// colour and no rectangle.
	font.DrawString(x, y, szText, 0, &rect, -1, 0);
	font.DrawString(x, y, szText, k_nNoticeColour, nullptr, -1, 0);
	return rect.width;
}

void PushHudSpace()
{
	const float W = float(int(g_hud.fWidth));
	const float H = float(int(g_hud.fHeight));
	MatrixStack_MatrixMode(k_nMatrixModeProjection);
	MatrixStack_PushMatrix();
	MatrixStack_LoadIdentity();
	float* pfTop = MatrixStack_GetCurrentTop();
	// Maps HUD units to -1..1 with y pointing down: at a width of 640, x = 0 lands on -1, 320 on 0
	// and 640 on 1. The values go straight into the stack's top matrix, so the identity must be
	// loaded first. A HUD without size gets scale 0 instead of a division by zero.
	pfTop[0] = W != 0.0f ? 2.0f / W : 0.0f;
	pfTop[5] = H != 0.0f ? -2.0f / H : 0.0f;
	pfTop[12] = -1.0f;
	pfTop[13] = 1.0f;
	MatrixStack_MatrixMode(k_nMatrixModeModelView);
	MatrixStack_PushMatrix();
	MatrixStack_LoadIdentity();
}

// Must match one PushHudSpace call; like it, this leaves the model-view stack selected.
void PopHudSpace()
{
	MatrixStack_MatrixMode(k_nMatrixModeProjection);
	MatrixStack_PopMatrix();
	MatrixStack_MatrixMode(k_nMatrixModeModelView);
	MatrixStack_PopMatrix();
}

}

void Game_RenderScreenNotices()
{
	const bool bCurrency = g_notificationSC.nState != 0;
	const bool bLine = g_notificationFlow.nState != 0;
	if (g_pUiFont == nullptr || (!bCurrency && !bLine))
		return;
	UiFont& uiFont = *g_pUiFont;
	Font& font = uiFont;
	PushHudSpace();
	font.fScaleX = font.fScaleY = k_fNoticeScale;
	char szFirst[k_nNoticeTextSize];
	char szSecond[k_nNoticeTextSize];
	char szThird[k_nNoticeTextSize];
	if (bCurrency)
	{
		const int x = int(g_notificationSC.fX);
		uiFont.Begin();
		const bool bPending = ScreenNotices_CurrencyTexts(g_stats.nStarCredits + g_stats.nStarCreditsOtherDevices,
			g_notificationSC.nPending, szFirst, szSecond);
		// The returned width places the next text directly behind this one.
		const int nWidth = DrawNoticeText(font, x, k_nNoticeY, szFirst);
		if (bPending)
			DrawNoticeText(font, x + nWidth, k_nNoticeY, szSecond);
		uiFont.End();
	}
	if (bLine)
	{
		const int x = int(g_notificationFlow.fX);
		uiFont.Begin();
		ScreenNotices_LineTexts(g_notificationFlow, g_trickFlow.fFlowTime, szFirst, szSecond, szThird);
		const int nWidth = DrawNoticeText(font, x, k_nNoticeY, szFirst);
		if (szSecond[0] != '\0')
			DrawNoticeText(font, x + nWidth, k_nNoticeY, szSecond);
		DrawNoticeText(font, x, k_nNoticeSecondLineY, szThird);
		uiFont.End();
	}
	PopHudSpace();
}
