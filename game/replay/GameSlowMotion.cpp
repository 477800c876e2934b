#include "game/replay/GameSlowMotion.h"

#include "board/DurorTouch.h"
#include "board/TrickState.h"
#include "game/control/BoardControl.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameStep.h"
#include "game/hud/Hud.h"
#include "game/frame/OptionsFile.h"
#include "game/tricks/TrickFlow.h"
#include "ui/PackedImageCoords.inc"

bool g_bAutoSlowMo = false;
bool g_bIgnorNextSloMobuttonTriggerUntilReleased = false;

namespace
{

// Game seconds a millisecond of real time gives in slow motion.
constexpr float k_fSlowMoSecondsPerMs = 0.00025f;
// One step as the fraction the renderer blends by: 1 / 0.016, in single precision.
constexpr float k_fStepsPerSecond = 62.4999962f;
// Real seconds the automatic slow motion lasts beyond its trigger, and what a held button owes.
constexpr float k_fSlowMoLag = 0.1f;
// The slow-motion button's picture is this wide on each side of its centre.
constexpr float k_fSlowMoButtonRadius = 32.0f;

bool IsDownAndEngaged(const HudButton* pButton)
{
	return pButton && (pButton->nFlags & k_nHudButtonHeld) && (pButton->nFlags & k_nHudButtonPressedDown);
}

// The board flies in a trick with no finger on it (or after a flick).
bool AutoTriggerHolds()
{
	if (!g_bAutoSlowMo || !g_bAutoSlowMotoinEnabled)
		return false;
	const bool bFingersOff = g_durorTouchPosFirst.nTouch == -1 && g_durorTouchPosSecond.nTouch == -1;
	return g_nNumWheelsOnGround == 0 && g_eTrickStart != 0 && (bFingersOff || g_bFlickOccured);
}

void SetSlowMoImage(HudButton& button, const PackedImageCoords& image)
{
	button.fImageLeft = float(image.nLeft);
	button.fImageTop = float(image.nTop);
	button.fImageRight = float(image.nRight);
	button.fImageBottom = float(image.nBottom);
	button.fRadius = k_fSlowMoButtonRadius;
}

}

void GameSlowMotion_AddFrameTime(uint32_t nTick, int nMilliseconds)
{
	GameFrameTimes& times = g_gameFrameTimes;
	const float fDt = float(nMilliseconds) * 0.001f;

	bool bSlow = !g_bRewind && int32_t(nTick) - g_nTimeOfRewindButtonPressOrRelease >= k_nSlowMoAfterRewindTicks;
	const bool bButtonHeld = g_bUserSlowMo && !g_bAutoSlowMotoinEnabled;
	const bool bTrigger = AutoTriggerHolds();
	bSlow = bSlow && (bTrigger || bButtonHeld || times.fSlowMoLag > 0.0f);
	bSlow = bSlow && g_eGameMode == eGameModePlay && g_eGameType == eGameTypeFreeSkate;

	if (bSlow)
	{
		if (!g_bAutoSlowMotoinEnabled)
			times.fSlowMoLag = bButtonHeld ? k_fSlowMoLag : 0.0f;
		else
			times.fSlowMoLag = bTrigger ? k_fSlowMoLag : times.fSlowMoLag - fDt;

		g_bIsSlowMo = true;
		g_bTrickWasSlowMo = true;
		g_bDisableRewind = true;
		TrickFlow_Finish(true);
		times.fTotalDt += float(nMilliseconds) * k_fSlowMoSecondsPerMs;
		g_fSlowMoTime = times.fTotalDt * k_fStepsPerSecond;
		// Whole steps due in this frame leave only their remainder for the renderer.
		if (times.fTotalDt >= k_fStepSeconds)
			while (g_fSlowMoTime > k_fStepSeconds)
				g_fSlowMoTime -= k_fStepSeconds;
	}
	else
	{
		g_bIsSlowMo = false;
		times.fTotalDt += fDt;
		g_fSlowMoTime = 0.0f;
		times.fSlowMoLag = 0.0f;
	}
}

void GameSlowMotion_EnableButtons()
{
	HudButton* pSlowMo = g_ppHudButtons[eHudButtonSlowMo];
	HudButton* pSpinCam = g_ppHudButtons[eHudButtonSpinCam];
	HudButton* pJoint = g_ppHudButtons[eHudButtonJoint];
	if (!pSlowMo || !pSpinCam || !pJoint)
		return;
	pSlowMo->nFlags &= ~k_nHudButtonNoHitTest;
	pSpinCam->nFlags &= ~k_nHudButtonNoHitTest;
	if ((pSlowMo->nFlags | pSpinCam->nFlags) & k_nHudButtonHidden)
		pJoint->nFlags |= k_nHudButtonNoHitTest;
	else
		pJoint->nFlags &= ~k_nHudButtonNoHitTest;
}

void GameSlowMotion_UpdateButtons()
{
	HudButton* pSlowMo = g_ppHudButtons[eHudButtonSlowMo];
	HudButton* pSpinCam = g_ppHudButtons[eHudButtonSpinCam];
	HudButton* pJoint = g_ppHudButtons[eHudButtonJoint];
	if (!pSlowMo || !pSpinCam || !pJoint)
		return;

	// The joint button stands for slow motion and the spin camera's grab at once.
	if (!(pJoint->nFlags & (k_nHudButtonHidden | k_nHudButtonNoHitTest)))
	{
		if (IsDownAndEngaged(pJoint))
		{
			pSlowMo->nFlags |= k_nHudButtonPressedDown;
			pSpinCam->nFlags |= k_nHudButtonPressedDown;
		}
		if (IsDownAndEngaged(pSlowMo))
			pJoint->nFlags |= k_nHudButtonPressedDown;
		if (IsDownAndEngaged(pSpinCam))
			pJoint->nFlags |= k_nHudButtonPressedDown;
	}

	if (!g_bAutoSlowMotoinEnabled)
	{
		g_bUserSlowMo = false;
		SetSlowMoImage(*pSlowMo, g_packedImageCoords_hudButtonSlowMoOn);
		if (IsDownAndEngaged(pSlowMo) || IsDownAndEngaged(pJoint))
		{
			g_bUserSlowMo = true;
			g_bIgnorNextSloMobuttonTriggerUntilReleased = true;
		}
		else
		{
			pSlowMo->nFlags &= ~k_nHudButtonClicked;
			pSlowMo->nTouchMask = 0;
			g_bIgnorNextSloMobuttonTriggerUntilReleased = false;
		}
		return;
	}

	if (pSlowMo->nFlags & k_nHudButtonClicked)
	{
		pSlowMo->nFlags &= ~k_nHudButtonClicked;
		pSlowMo->nTouchMask = 0;
		g_bAutoSlowMo = !g_bAutoSlowMo;
		SetSlowMoImage(*pSlowMo, g_bAutoSlowMo ? g_packedImageCoords_hudButtonSlowMoOn : g_packedImageCoords_hudButtonSlowMoOff);
	}
}
