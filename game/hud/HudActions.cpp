#include "game/hud/HudActions.h"

#include "board/BoardContactRecords.h"
#include "game/camera/Camera.h"
#include "game/control/BoardControl.h"
#include "game/control/TouchPanel.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameStep.h"
#include "game/hud/Hud.h"
#include "game/missions/MissionState.h"
#include "game/park/Signage.h"
#include "game/park/WorldOverlay.h"
#include "game/progress/GlobalStats.h"
#include "game/progress/Stats.h"
#include "game/replay/Replay.h"
#include "game/sound/GameSounds.h"
#include "media/Sound.h"
#include "media/SoundMgr.h"
#include "online/VlServer.h"
#include "online/VlServerReplies.h"
#include "online/YouTube.h"
#include "screens/ScreenFactories.h"
#include "screens/UiFormMissions.h"
#include "screens/UiFormReplayEdit.h"
#include "screens/online/UiFormNews.h"
#include "world/WorldInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

float s_fResetTime = 0.0f;
int32_t g_nAttributeRespawnDelayedTimer = 0;

namespace
{

// A finger starting this close to the left or right edge (HUD units) spins the camera even
// before the grab view has blended in.
constexpr int32_t k_nSpinEdge = 80;
constexpr float k_fSpinGrabBlend = 0.5f;
// Camera spin per HUD unit of finger travel; twice that on tablets and while the board touches.
constexpr float k_fSpinPerUnitPhone = 0.025f;
constexpr float k_fSpinPerUnitTablet = 0.05f;
constexpr float k_fMaxSpin = 4.0f;
// Above this finger travel a step counts as a drag rather than a still finger holding the grab.
constexpr float k_fGrabStillTravel = 0.1f;

// The steps a board may touch delayed-respawn surfaces before it is put back, and the gap in
// ticks that starts the count again.
constexpr int32_t k_nDelayedRespawnSteps = 90;
constexpr int32_t k_nDelayedRespawnGapTicks = 15;

// Level time after a respawn during which a tap on Reset is ignored, so that a double tap does
// not respawn twice.
constexpr float k_fResetTapGuard = 2.0f;
constexpr float k_fResetHoldSeconds = 1.0f;

// The reason the statistics are synchronised when play is left for a screen.
constexpr int k_nCloudSyncLeavingPlay = 3;

// Volume of the retry sound, of the effects volume.
constexpr float k_fRetryVolume = 32768.0f;

// The alert button's place at a full alert level (HUD units), and how far above it it waits.
constexpr float k_fAlertRestY = 60.0f;
constexpr float k_fAlertSlide = 500.0f;

// The views the camera button visits without every view unlocked: 0 to 3, then 8.
constexpr int32_t k_nLastView = 8;
constexpr int32_t k_nFirstLockedView = 4;


HudButton* Button(HudButtonId eId)
{
	return g_ppHudButtons[eId];
}

bool HasFlags(HudButtonId eId, uint32_t nFlags)
{
	const HudButton* pButton = Button(eId);
	return pButton && (pButton->nFlags & nFlags) == nFlags;
}

bool IsHeld(HudButtonId eId)
{
	return HasFlags(eId, k_nHudButtonHeld);
}

bool IsEngaged(HudButtonId eId)
{
	return HasFlags(eId, k_nHudButtonPressedDown);
}

void ClearClick(HudButton& button)
{
	button.nFlags &= ~k_nHudButtonClicked;
	button.nTouchMask = 0;
}

// True (the click cleared) when the button was clicked since the last look.
bool TakeClick(HudButtonId eId)
{
	HudButton* pButton = Button(eId);
	if (!pButton || !(pButton->nFlags & k_nHudButtonClicked))
		return false;
	ClearClick(*pButton);
	return true;
}

bool BoardTouches()
{
	return g_nNumWheelsOnGround > 0 || g_bCollisionOccured;
}

// The camera learns of a contact; one after at least 20 steps in the air is a landing.
void NoteGroundContact(const Game& game, Camera& camera)
{
	if (uint32_t(game.nPlayTick) - camera.nContactTick >= 21)
		camera.bContactAfterAir = 1;
	camera.nContactTick = uint32_t(game.nPlayTick);
}

// The finger that spins the camera, if any, moves it; returns its movement this step (0 when it
// does not spin or there is none).
float SpinCamera(const Game& game, Camera& camera)
{
	const HudButton* pSpin = Button(eHudButtonSpinCam);
	if (!pSpin)
		return 0.0f;
	const int32_t nRightEdge = int32_t(g_hud.fWidth) - k_nSpinEdge;
	for (int t = 0; t < TouchPanel::k_nEntries; ++t)
	{
		const TouchPanelEntry& entry = g_touchPanel.entries[t];
		if (!(pSpin->nTouchMask & (1u << t)) || !entry.nPressed)
			continue;
		if (!(camera.fGrabBlend >= k_fSpinGrabBlend || entry.nPressX <= k_nSpinEdge || entry.nPressX >= nRightEdge))
			continue;

		float s = game.nDeviceKind != 0 ? k_fSpinPerUnitTablet : k_fSpinPerUnitPhone;
		if (BoardTouches())
			s *= 2.0f;
		float m = float(entry.nY - entry.nPreviousY) * s;
		const float v = camera.fSpinSpeed;
		const bool bSpins = (v >= 1.0f && std::fabs(m) > 0.01f) || std::fabs(m) > 1.0f
			|| std::fabs(float(entry.nY - entry.nPressY) * s) > 4.0f;
		if (!bSpins)
			return 0.0f;
		// Once spinning fast, a small drag keeps the speed rather than adding to it.
		if (v > 1.0f)
		{
			const float fMoved = m > 0.0f ? m - 1.0f : m + 1.0f;
			m = (fMoved > 0.0f) == (m > 0.0f) ? fMoved : 0.0f;
		}
		camera.fSpinSpeed = std::clamp(v + m, -k_fMaxSpin, k_fMaxSpin);
		camera.fGrabAlign = 0.0f;
		camera.fGrabPull = 0.0f;
		camera.bGrabView = 0;
		camera.bContactAfterAir = 0;
		return m;
	}
	return 0.0f;
}

void ShowResetSpinner()
{
	if (!g_spinner.bVisible)
		g_spinner.fProgress = 0.0f;
	g_spinner.bVisible = 1;
	g_spinner.nX = int32_t(g_hud.fWidth * 0.5f);
	g_spinner.nY = int32_t(g_hud.fHeight * 0.5f);
}

void StopResetHold()
{
	g_spinner.bVisible = 0;
	s_fResetTime = 0.0f;
}

// Holding Reset in free skating for more than a second opens the reset menu.
void ResetHold(Game& game)
{
	HudButton* pReset = Button(eHudButtonReset);
	if (!pReset)
		return;
	if (g_eGameType == eGameTypeFreeSkate && IsHeld(eHudButtonReset) && IsEngaged(eHudButtonReset))
	{
		s_fResetTime += k_fStepSeconds;
		ShowResetSpinner();
		if (s_fResetTime > k_fResetHoldSeconds)
		{
			game.GoToMenuFromGame(&FormFactory_Reset);
			ClearClick(*pReset);
			StopResetHold();
		}
	}
	if ((pReset->nFlags & k_nHudButtonWasHeld) && !(pReset->nFlags & k_nHudButtonHeld))
		StopResetHold();
}

// A park's first missions are its lessons: a tap there puts the board back and the lesson goes
// on; any other mission starts again.
bool InARealMission()
{
	if (g_eGameType != eGameTypeMission || g_eCurrentWorld < 0 || g_eCurrentWorld >= k_nNumWorlds)
		return false;
	return g_missionState.nMission >= g_pWorldInfo[g_eCurrentWorld].nNumTutorialMissions;
}

void ResetTap(Game& game)
{
	if (!TakeClick(eHudButtonReset) || g_fLevelTime - g_fLastRespawnTime < k_fResetTapGuard)
		return;
	if (!InARealMission())
	{
		game.ReSpawn();
		return;
	}
	game.StartMission(true);
	if (g_pSoundMgr && Sound_IsLoaded(g_pSoundRetry))
		g_pSoundMgr->PlaySound(g_pSoundRetry, int(game.fSoundFxVolume * k_fRetryVolume), 0);
}

// Leaving play for a screen keeps the progress and the board's wear.
void OpenScreenFromPlay(Game& game, UiFormFactory* pForm)
{
	if (Stats::s_pfnSyncronizeWithCloud)
		Stats::s_pfnSyncronizeWithCloud(g_stats, k_nCloudSyncLeavingPlay);
	game.SaveBoardWear();
	if (pForm)
		game.GoToMenuFromGame(pForm);
}

void Pause(Game& game)
{
	if (!TakeClick(eHudButtonPause))
		return;
	OpenScreenFromPlay(game, &FormFactory_Main);
	// A signage version request that failed is asked again whenever the player pauses.
	if (s_bRetrySignageAssetInfo)
		Signage_AskServerVersion();
}

// The replay editor opens on the run just skated, outside missions, when anything was recorded.
void InstantReplay(Game& game)
{
	if (!TakeClick(eHudButtonInstantReplay))
		return;
	const bool bReplay = game.pReplay != nullptr && g_eGameType != eGameTypeMission && g_buffer.nFrames > 0;
	if (bReplay)
		UiFormReplayEdit::s_bExitToGame = true;
	OpenScreenFromPlay(game, bReplay ? &FormFactory_ReplayEdit : nullptr);
}

}

void HudActions_AlertButton(Game& game)
{
	if (!TakeClick(eHudButtonAlert) || game.pWorldOverlay == nullptr)
		return;
	const WorldOverlay::Element* pMarker = game.pWorldOverlay->pLitMarker;
	if (pMarker == nullptr)
		return;
	if (pMarker->eKind == WorldOverlay::eElementMission)
	{
		UiFormMissions::s_nSingleMissionIdAtLaunch = int32_t(reinterpret_cast<intptr_t>(pMarker->pUser));
		game.GoToMenuFromGame(&FormFactory_Missions);
	}
	else if (pMarker->eKind == WorldOverlay::eElementVideo && pMarker->pUser != nullptr)
	{
		// A square video, two thirds of the screen's long side.
		const auto* pChallenge = static_cast<const VideoChallengeItem*>(pMarker->pUser);
		const int W = game.nFramebufferWidth;
		const int H = game.nFramebufferHeight;
		const int nSize = 2 * H / 3;
		YouTube_LaunchVideo((H - nSize) / 2, W - 20, nSize, nSize, pChallenge->szVideoId);
	}
}

void HudActions_CheckNewsOrGifts(Game& game)
{
	if (!g_bCheckNews)
	{
		game.UpdateGifts();
		return;
	}
	const VlServerPost& news = g_postStateDataArray[eVlServerPost_GetNews];
	if (g_bGoIntoTutorialWhenCameraSettles || g_eGameMode != eGameModePlay || g_bResumeTutorial
		|| g_eGameType != eGameTypeFreeSkate || news.eState == eVlServerPostState_InProgress)
		return;
	g_bCheckNews = false;
	if (news.eState != eVlServerPostState_Done || g_newsBox.nCount < 1 || g_newsBox.items[0].nId <= g_globalStats.nLastNewsId)
		return;
	g_globalStats.nLastNewsId = g_newsBox.items[0].nId;
	g_globalStats.Save();
	UiFormNews::s_bExitToGame = true;
	game.GoToMenuFromGame(&FormFactory_News);
}

void HudActions_PlaceAlertButton(const WorldOverlay* pOverlay)
{
	HudButton* pAlert = Button(eHudButtonAlert);
	if (pAlert == nullptr)
		return;
	if (pOverlay == nullptr || !(pOverlay->fBrightestLevel > 0.0f) || !pOverlay->bShown)
	{
		pAlert->nFlags |= k_nHudButtonHidden;
		return;
	}
	// Slides in from above the screen as the level rises to 1.
	pAlert->nFlags &= ~k_nHudButtonHidden;
	pAlert->fY = (pOverlay->fBrightestLevel - 1.0f) * k_fAlertSlide + k_fAlertRestY;
}

void HudActions_OutOfParkRespawn(Game& game)
{
	if (game.nPlayTick - g_nAttributeRespawnDelayedLastHitTick >= k_nDelayedRespawnGapTicks)
		g_nAttributeRespawnDelayedTimer = 0;
	else
		++g_nAttributeRespawnDelayedTimer;
	if (g_eGameMode != eGameModePlay)
		return;
	if (!g_bRespawnCollisionPolygonHit && g_nAttributeRespawnDelayedTimer <= k_nDelayedRespawnSteps)
		return;
	g_hud.nMessageCount = 0;
	g_hud.AddMessage(L"OUT OF BOUNDS", 0, nullptr, 0.0f);
	game.ReSpawn();
}

void HudActions_UpdateButtons(Game& game)
{
	g_hud.UpdateButtons(g_touchPanel);

	Camera* pCamera = g_pCamera;
	if (BoardTouches())
	{
		g_fTotalAmmountDeckRoatedWithFeetWhileInAir = 0.0f;
		if (pCamera)
			NoteGroundContact(game, *pCamera);
	}

	const float m = pCamera ? SpinCamera(game, *pCamera) : 0.0f;
	g_bGrabMode = !game.bCrashed && (IsHeld(eHudButtonSpinCam) || IsHeld(eHudButtonJoint))
		&& (IsEngaged(eHudButtonSlowMo) || IsEngaged(eHudButtonSpinCam) || IsEngaged(eHudButtonJoint))
		&& std::fabs(m) <= k_fGrabStillTravel;

	if (game.bCrashed)
		game.fCrashTime += k_fStepSeconds;
	if (g_spinner.bVisible)
		g_spinner.fProgress += k_fStepSeconds;

	if (g_fReadySetGoTime <= 0.0f)
	{
		ResetHold(game);
		ResetTap(game);
	}
	Pause(game);
	InstantReplay(game);
}

void HudActions_CameraButton(Game& game)
{
	if (!TakeClick(eHudButtonCamera) || !g_pCamera)
		return;
	Camera& camera = *g_pCamera;
	int32_t nView = camera.nView + 1;
	if (!camera.bAllViews && nView == k_nFirstLockedView)
		nView = k_nLastView;
	if (nView > k_nLastView)
		nView = 0;
	camera.nView = nView;
	camera.nUpdateCount = 0;
	game.nCameraMode = nView;
	game.SaveOptions();
}
