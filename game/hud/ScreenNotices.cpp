/*
 * Turns the notice records and the follow-mission state into text drawn with the shared UI font.
 * The pure functions work out strings, alphas and radii, and the Game_Render functions feed them
 * from the globals and draw the result. Notices are drawn in a flat HUD space pushed on the
 * projection and model-view stacks; gate and ring arrows are drawn in the world, on top of
 * whatever the model-view stack already holds. Each push needs its pop, so the early returns come
 * before the first push.
 */
#include "game/hud/ScreenNotices.h"

#include "board/TrickState.h"
#include "game/camera/Camera.h"
#include "game/frame/Game.h"
#include "game/hud/Hud.h"
#include "game/hud/Notifications.h"
#include "game/missions/MissionState.h"
#include "game/progress/Stats.h"
#include "game/replay/Replay.h"
#include "media/Font.h"
#include "media/MatrixStack.h"
#include "media/VideoCapture.h"
#include "ui/UiFont.h"
#include "world/WorldInfo.h"

#include <GLES2/gl2.h>

#include <algorithm>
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

// A balance of 500 with 20 pending gives "SC 480 " and " + 20". The subtraction is done in 64 bits
// so that it cannot overflow an int.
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
	// After the line ends the score is shown per multiplier, remainder dropped: 1200 at 4 gives
	// "300 " and " × 4". The zero test guards the division.
	int nScore = flow.nScore;
	if (flow.nMultiplier != 0 && flow.bLineEnded)
		nScore /= flow.nMultiplier;
	std::snprintf(szScore, sizeof szScore, "%d ", nScore);
	szMultiplier[0] = '\0';
	// The space after \xD7 also ends the escape, which would otherwise take in any hex digits that
	// followed.
	if (flow.nMultiplier >= 2)
		std::snprintf(szMultiplier, sizeof szMultiplier, " \xD7 %d", flow.nMultiplier);
	if (flow.bLineEnded)
		std::snprintf(szSecond, sizeof szSecond, "Line Ended");
	else
		std::snprintf(szSecond, sizeof szSecond, "%.2f", double(k_fFlowSeconds - fFlowTime));
}

// A fade of 0 gives 256, 0.5 gives 128 and 1 gives 0. Full is 256, not 255, so that the later
// multiply and shift by 8 leave an alpha unchanged.
int ScreenNotices_HudFactor(float fHudFade)
{
	const float f = 256.0f - 256.0f * fHudFade;
	return f <= 0.0f ? 0 : (f >= 256.0f ? 256 : int(f));
}

// Step 3 gives 96, or 48 with a HUD factor of 128. Step 8 goes straight to 255 because 32 * 8
// would no longer fit the colour's alpha byte.
int ScreenNotices_GateAlphaA(int32_t nSteps, int nHudFactor)
{
	// A change in the future (a negative count) shows the gate fully.
	const int nAlpha = nSteps < 0 || nSteps >= 8 ? 255 : 32 * nSteps;
	return (nAlpha * nHudFactor) >> 8;
}

// Step 5 gives 175 and step 15 gives 15. A result of 0 can also come from a hidden HUD; only -1
// means the fade is over.
int ScreenNotices_GateAlphaB(int32_t nSteps, int nHudFactor)
{
	if (nSteps >= 16)
		return -1;
	const int nAlpha = nSteps < 0 ? 255 : 255 - 16 * nSteps;
	return (nAlpha * nHudFactor) >> 8;
}

int ScreenNotices_GhostSpotFactor(float fDistanceSquared)
{
	// Working from the squared distance saves a root: 0 up to 127.5, full from 255.5. At 14 units
	// it is 2 * 196 - 255 = 137.
	const float f = 2.0f * fDistanceSquared - 255.0f;
	return f <= 0.0f ? 0 : (f >= 256.0f ? 256 : Clamp(int(f), 0, 256));
}

void ScreenNotices_FaceCamera(VL::MFrame& frame, const VL::Vec3& v3CameraBack)
{
	VL::Mat33& m = frame.m33Rotation;
	if (v3CameraBack.Dot(m[2]) <= 0.0f)
		return;
	// Both rows are copied first because m[0] is overwritten before m[2] is worked out from it.
	// Turning the two together, with the up row left alone, is a rotation and not a mirroring, so
	// the text stays readable.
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
	// The index is tested before the entry is read, so a list with no end key is left after 30
	// entries. A height tolerance of 1.5 gives a radius of 5.5.
	for (int i = 0; i < k_nMostModifiers && pModifiers[i].nKey != k_nModifierEnd; ++i)
		if (pModifiers[i].nKey == k_nModifierHeightTolerance)
			return fRadius + pModifiers[i].fValue;
	return fRadius;
}

namespace
{

// The recording notice, in HUD units, opaque white.
constexpr uint32_t k_nRecordingNoticeColour = 0xFFFFFFFFu;
constexpr float k_fRecordingTitleScale = 0.7f;
constexpr float k_fRecordingLineScale = 0.5f;

constexpr int k_nNoticeY = 100;
constexpr int k_nNoticeSecondLineY = 135;
// Notifications.cpp measures these texts with its own k_fTextScale, also 0.6, to set where the
// notices start and stop; the two must change together.
constexpr float k_fNoticeScale = 0.6f;

// Queues a text in the font's batch; the width it takes, in HUD units.
int DrawNoticeText(Font& font, int x, int y, const char* szText)
{
	Font::Rect rect;
	// The pass in colour 0 is there for the width, which places the text that follows on the same
	// row.
	font.DrawString(x, y, szText, 0, &rect, -1, 0);
	font.DrawString(x, y, szText, k_nNoticeColour, nullptr, -1, 0);
	return rect.width;
}

// Maps HUD units to clip space with the origin at the top left and y downward: on a HUD 960 wide,
// x = 480 lands at 480 * 2 / 960 - 1 = 0. A zero size gives a zero scale instead of a division by
// zero. Model-view is left as the current mode, and PopHudSpace must follow.
void PushHudSpace()
{
	const float W = float(int(g_hud.fWidth));
	const float H = float(int(g_hud.fHeight));
	MatrixStack_MatrixMode(k_nMatrixModeProjection);
	MatrixStack_PushMatrix();
	MatrixStack_LoadIdentity();
	float* pfTop = MatrixStack_GetCurrentTop();
	pfTop[0] = W != 0.0f ? 2.0f / W : 0.0f;
	pfTop[5] = H != 0.0f ? -2.0f / H : 0.0f;
	pfTop[12] = -1.0f;
	pfTop[13] = 1.0f;
	MatrixStack_MatrixMode(k_nMatrixModeModelView);
	MatrixStack_PushMatrix();
	MatrixStack_LoadIdentity();
}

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

void Game_RenderRecordingNotice(int nFramebufferWidth, int nFramebufferHeight)
{
	VideoCapture* pCapture = VideoCapture_GetShared();
	if (!pCapture || !pCapture->IsRecording())
		return;
	// The video takes the whole finished frame, before the notice goes over it.
	glViewport(0, 0, nFramebufferWidth, nFramebufferHeight);
	pCapture->SnapshotFrame();
	// Tested only after the snapshot, so the video still gets its frame when there is no font.
	if (g_pUiFont == nullptr)
		return;
	UiFont& uiFont = *g_pUiFont;
	Font& font = uiFont;
	PushHudSpace();
	glDisable(GL_DEPTH_TEST);
	uiFont.Begin();
	font.fScaleX = font.fScaleY = k_fRecordingTitleScale;
	font.DrawString(50, 100, "Recording video", k_nRecordingNoticeColour, nullptr, -1, 0);
	font.fScaleX = font.fScaleY = k_fRecordingLineScale;
	font.DrawString(50, 150, "Tap to end recording", k_nRecordingNoticeColour, nullptr, -1, 0);
	font.DrawString(50, 220, "Custom deck and grip images are", k_nRecordingNoticeColour, nullptr, -1, 0);
	font.DrawString(50, 250, "disabled during recording", k_nRecordingNoticeColour, nullptr, -1, 0);
	uiFont.End();
	PopHudSpace();
	glEnable(GL_DEPTH_TEST);
}

namespace
{

constexpr float k_fArrowTextScale = 0.015f;
constexpr float k_fRingDrop = -0.2f;
constexpr float k_fStartRingRadius = 4.0f;
constexpr float k_pfRingAngles[4] = {45.0f, 135.0f, 225.0f, 315.0f};

// The current top becomes pfM applied before it (the GL order of a multiplication).
void MultiplyTop(const float (&pfM)[16])
{
	float* pfTop = MatrixStack_GetCurrentTop();
	float pfOld[16];
	std::copy(pfTop, pfTop + 16, pfOld);
	MatrixStack_Mult(pfTop, pfM, pfOld);
}

void Translate(float x, float y, float z)
{
	const float pfM[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
	MultiplyTop(pfM);
}

void ScaleText()
{
	const float s = k_fArrowTextScale;
	const float pfM[16] = {s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1};
	MultiplyTop(pfM);
}

void MultiplyFrame(const VL::MFrame& frame)
{
	const VL::Mat33& r = frame.m33Rotation;
	const VL::Vec3& t = frame.v3Translation;
	// Each row of the frame, padded to four, becomes a column in GL's order, so the marker's own
	// axes and position carry the text.
	const float pfM[16] = {r[0].x, r[0].y, r[0].z, 0.0f, r[1].x, r[1].y, r[1].z, 0.0f, r[2].x, r[2].y, r[2].z, 0.0f,
		t.x, t.y, t.z, 1.0f};
	MultiplyTop(pfM);
}

// One text in its own batch of the UI font.
void DrawArrowText(UiFont& uiFont, int x, const char* szText, uint32_t nColour)
{
	Font& font = uiFont;
	uiFont.Begin();
	font.DrawString(x, 0, szText, nColour, nullptr, -1, 0);
	uiFont.End();
}

// The text passes through these steps in reverse: scaled, moved out along x, laid flat, turned,
// then lowered. Scaling comes last in the code so that it does not shrink the radius. At 45
// degrees and radius 4 the arrow starts about 2.83 units out along each of the spot's two level
// axes.
void ApplyRingArrow(float fAngleDegrees, float fRadius)
{
	Translate(0.0f, k_fRingDrop, 0.0f);
	MatrixStack_Rotatef(fAngleDegrees, 0.0f, 1.0f, 0.0f);
	MatrixStack_Rotatef(90.0f, 1.0f, 0.0f, 0.0f);
	Translate(fRadius, 0.0f, 0.0f);
	ScaleText();
}

// A gate's two arrows, "<<" right of its middle and ">>" left of it, tilted toward the camera.
void RenderGateArrows(UiFont& uiFont, const VL::MFrame& gate, uint32_t nGateColour, int nAlpha, const VL::Vec3& v3Back)
{
	// Works on a copy, since facing the camera rewrites the frame and the mission's gate must keep
	// its own.
	VL::MFrame frame = gate;
	ScreenNotices_FaceCamera(frame, v3Back);
	if (g_bGhostNextTrickSet)
		nAlpha = nAlpha * ScreenNotices_GhostSpotFactor(
			(g_ghostNextTrickTransform.v3Translation - frame.v3Translation).LengthSqrd()) / 256;
	if (g_bGhostNextTrickStartSet)
		nAlpha = nAlpha * ScreenNotices_GhostSpotFactor(
			(g_ghostNextTrickStartTransform.v3Translation - frame.v3Translation).LengthSqrd()) / 256;
	// The gate colour's own top byte is replaced, so nAlpha must already lie in 0..255.
	const uint32_t nColour = (uint32_t(nAlpha) << 24) | (nGateColour & 0xFFFFFFu);
	const float w = g_missionState.fFollowRadius;

	MatrixStack_PushMatrix();
	MultiplyFrame(frame);
	MatrixStack_Rotatef(45.0f, 1.0f, 0.0f, 0.0f);
	MatrixStack_PushMatrix();
	Translate(w, 0.0f, 0.0f);
	ScaleText();
	DrawArrowText(uiFont, 0, "<<", nColour);
	// Back to the tilted gate for the other side.
	MatrixStack_PopMatrix();
	MatrixStack_PushMatrix();
	Translate(-w, 0.0f, 0.0f);
	ScaleText();
	Font::Rect rect;
	Font& font = uiFont;
	// Measured so that ">>" can be drawn from minus its width and end w to the left of the middle,
	// mirroring "<<", which starts w to the right. The width is in text units, which ScaleText
	// brings down to world size.
	font.DrawString(0, 0, ">>", 0, &rect, -1, 0);
	DrawArrowText(uiFont, -rect.width, ">>", nColour);
	MatrixStack_PopMatrix();
	MatrixStack_PopMatrix();
}

void RenderRing(UiFont& uiFont, const VL::MFrame& spot, float fRadius, uint32_t nColour, const VL::Vec3& v3Back)
{
	VL::MFrame frame = spot;
	ScreenNotices_FaceCamera(frame, v3Back);
	for (float fAngle : k_pfRingAngles)
	{
		// Each arrow starts again from the spot's frame, so the angles do not add up.
		MatrixStack_PushMatrix();
		MultiplyFrame(frame);
		ApplyRingArrow(fAngle, fRadius);
		DrawArrowText(uiFont, 0, "<<", nColour);
		MatrixStack_PopMatrix();
	}
}

}

// Uses the model-view stack as a calculator on a pushed identity. The result is copied out before
// the pop, and the caller's matrix mode is put back, so the stacks end as they were.
void ScreenNotices_RingArrowMatrix(float fAngleDegrees, float fRadius, float (&pfOut)[16])
{
	const MatrixStackId eMode = MatrixStack_GetMode();
	MatrixStack_MatrixMode(k_nMatrixModeModelView);
	MatrixStack_PushMatrix();
	MatrixStack_LoadIdentity();
	ApplyRingArrow(fAngleDegrees, fRadius);
	std::copy_n(MatrixStack_GetCurrentTop(), 16, pfOut);
	MatrixStack_PopMatrix();
	MatrixStack_MatrixMode(eMode == eMatrixStack_Projection ? k_nMatrixModeProjection
		: (eMode == eMatrixStack_Texture ? k_nMatrixModeTexture : k_nMatrixModeModelView));
}

// The model-view top must hold the scene's view on entry, because the markers' frames are
// multiplied onto it. Culling is off so that the flat texts show from either side.
void Game_RenderMissionArrows()
{
	if (g_eGameType != eGameTypeMission || !g_missionState.bFollowStarted || g_pUiFont == nullptr || g_pCamera == nullptr)
		return;
	UiFont& uiFont = *g_pUiFont;
	const VL::Vec3 v3Back = g_pCamera->transform.m33Rotation[2];
	glDisable(GL_CULL_FACE);
	MatrixStack_MatrixMode(k_nMatrixModeModelView);

	const int H = ScreenNotices_HudFactor(g_hud.fHideAmount);
	const int32_t nSteps = g_game.nPlayTick - g_missionState.nGateChangeTick;
	RenderGateArrows(uiFont, g_missionState.gateA, g_missionState.nGateAColour, ScreenNotices_GateAlphaA(nSteps, H),
		v3Back);
	const int nAlphaB = ScreenNotices_GateAlphaB(nSteps, H);
	// A -1 must not get through: shifted into the colour's top byte it would become 0xFF, a fully
	// opaque gate.
	if (nAlphaB >= 0)
		RenderGateArrows(uiFont, g_missionState.gateB, g_missionState.nGateBColour, nAlphaB, v3Back);

	if (g_bGhostNextTrickSet)
	{
		const MissionInfo* pMission = MissionState_RunningMission();
		const float fRadius = ScreenNotices_NextTrickRadius(pMission ? pMission->pModifiers : nullptr);
		// The rings take a fixed full alpha, so unlike the gates they do not fade with the HUD.
		RenderRing(uiFont, g_ghostNextTrickTransform, fRadius, 0xFF000000u | g_nGhostNextTrickColour, v3Back);
	}
	if (g_bGhostNextTrickStartSet)
		RenderRing(uiFont, g_ghostNextTrickStartTransform, k_fStartRingRadius, 0xFFFFFFFFu, v3Back);
	glEnable(GL_CULL_FACE);
}
