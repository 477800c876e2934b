#include "game/frame/Game.h"

#include "board/DynamicObjectSkateboard.h"
#include "game/camera/Camera.h"
#include "game/control/GSensor.h"
#include "game/frame/GameStep.h"
#include "game/hud/Hud.h"
#include "online/VlServerReplies.h"
#include "screens/UiFormEmpty.h"
#include "ui/UiManagerBase.h"

namespace
{

// The HUD slides in or out in an eighth of a second when play starts or stops.
constexpr float k_fHudHideRate = 8.0f;
// The camera eases into the chosen view over half a second after the menus.
constexpr float k_fResumeViewBlendSeconds = 0.5f;
constexpr float k_fResumeCameraStep = 1.0f / 60.0f;
// A grab or spin view running when play stopped must not carry on after the menus.
void SettleCamera(Camera& camera, int32_t nCameraMode)
{
	camera.fGrabBlend = 0.0f;
	camera.fGrabPull = 0.0f;
	camera.fSpinSpeed = 0.0f;
	camera.bGrabView = 0;
	camera.bGrabStarted = 0;
	camera.bSpinView = 0;
	camera.nViewPending = nCameraMode;
	camera.fViewBlendTime = k_fResumeViewBlendSeconds;
	VL::DynamicObjectSkateboard* pBody = g_pDynamicObjectSkateboard;
	if (pBody)
		camera.Update(k_fResumeCameraStep, pBody, pBody->v3GroundNormal, pBody->v3GroundNormal, false);
}

}

void Game::Resume()
{
	g_hud.fMessageSoundVolume = fSoundFxVolume * 0.5f;
	g_eGameMode = eGameModePlay;
	// The board's loops come back at the next update.
	g_bSoundLoopsOff = true;
	g_hud.fHideRate = k_fHudHideRate;
	g_hud.nHideDirection = 0;
	// The tilt starts from zero with the device's attitude at this moment as its zero point.
	GSensor_ResetTilt(g_tiltControls, g_gsensor.v3Acceleration);
	// A challenge's countdown and messages are the challenge's own.
	if (g_eGameType == eGameTypeFreeSkate)
	{
		if (g_fReadySetGoTime < 0.0f)
			g_fReadySetGoTime = 0.0f;
		g_hud.ApplyMessagesOption(bHudMessages != 0);
	}
	SetButtonVisibility();
	if (g_pCamera)
		SettleCamera(*g_pCamera, nCameraMode);
}

void Game_Resume()
{
	g_game.Resume();
}

void Game::GoToMenuFromGame(UiFormFactory* pForm)
{
	FlushQueuedHighScores();
	for (SavedScoreAndReplay& slot : aSavedScores)
		PostSavedScoreAndReplay(slot, true);
	g_eGameMode = eGameModeMenus;
	StopSoundLoops();
	if (g_pUiManagerBase)
		g_pUiManagerBase->TransitionToForm(pForm, nullptr, false);
	g_hud.fHideRate = k_fHudHideRate;
	if (pForm != &FormFactory_Empty)
		g_hud.nHideDirection = 1;
	if (HudButton* pSkip = g_ppHudButtons[eHudButtonSkip])
		pSkip->nFlags |= k_nHudButtonHidden;
	// The leaderboard screens fetch afresh: scores of this run may have changed them.
	for (LeaderboardCacheSlot& slot : g_leaderboardCache.slots)
		slot.nTime = 0;
}
