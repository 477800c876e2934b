#include "game/frame/GameFrame.h"

#include <algorithm>
#include <chrono>

#include "board/DynamicObjectSkateboard.h"
#include "board/RecentTricks.h"
#include "board/Skateboard.h"
#include "game/control/BoardControl.h"
#include "game/control/TouchPanel.h"
#include "game/control/TouchSteps.h"
#include "game/frame/Game.h"
#include "game/frame/GameStep.h"
#include "game/frame/StartUp.h"
#include "game/hud/Hud.h"
#include "game/hud/HudActions.h"
#include "game/hud/LoadScreen.h"
#include "game/hud/Notifications.h"
#include "game/hud/Tips.h"
#include "game/hud/TouchEffect.h"
#include "game/missions/GameChallenge.h"
#include "game/missions/GameIntro.h"
#include "game/missions/GameMissionProgress.h"
#include "game/missions/MissionState.h"
#include "game/park/WorldOverlay.h"
#include "game/replay/GameRewind.h"
#include "game/replay/GameSlowMotion.h"
#include "game/sound/GameSounds.h"
#include "game/tricks/TrickFlow.h"
#include "media/LoopingSound.h"
#include "online/StorageDownloads.h"
#include "ui/UiAnimator.h"
#include "ui/UiManagerBase.h"
#include "world/RewindEffect.h"
#include "world/World.h"

int32_t g_nFirstUpdate = 3;
int32_t g_nFpsTimeCounter = 0;
int32_t g_nFpsFrameCounter = 0;
float g_fSlowMoTime = 0.0f;
bool g_bIsSlowMo = false;
bool g_bUserSlowMo = false;
bool g_bTrickWasSlowMo = false;
bool g_bDisableRewind = false;
bool g_bRewind = false;
int32_t g_nTimeOfRewindButtonPressOrRelease = -100;
bool g_bCleanupWorldLoad = false;
bool g_bUpdateDeckImages = false;
bool g_bSkateboardRenderHack = false;
float g_fSkateboardRenderHackAmount = 0.0f;
int32_t g_nScore = 0;
uint32_t g_nSessionStartTime = 0;
bool g_bGrabMode = false;
uint8_t g_bHackityHackHack = 0;
uint8_t g_bPauseReplay = 0;
GameFrameTimes g_gameFrameTimes;
StartUpStates g_startUpStates;

// How far the board fades per step.
static constexpr float k_fRenderHackStep = 0.064f;
// The menus' fade of the markers per step: the whole overlay, and the alert level and each marker.
static constexpr float k_fMenuOverlayFade = 0.064f;
static constexpr float k_fMenuMarkerFade = 0.032f;

void Game_StepSkateboardRenderHack()
{
	if (g_bSkateboardRenderHack)
	{
		g_fSkateboardRenderHackAmount += k_fRenderHackStep;
		if (g_fSkateboardRenderHackAmount > 1.0f)
			g_fSkateboardRenderHackAmount = 1.0f;
	}
	else
	{
		g_fSkateboardRenderHackAmount -= k_fRenderHackStep;
		if (g_fSkateboardRenderHackAmount < 0.0f)
			g_fSkateboardRenderHackAmount = 0.0f;
	}
}

namespace
{

// How fast the load screen fades once play can start, per second of game time (faster with its
// flag set).
constexpr float k_fLoadScreenFadeRate = 2.0f;
constexpr float k_fLoadScreenFastFadeRate = 3.0f;

// How deep the updates are nested: the replay editor runs whole frames from inside a step.
int s_nUpdateDepth = 0;

// The game time a step run on fTotalDt leaves, subtracted as the step loops subtract it; below 0
// when fTotalDt pays for no step.
float LeftAfterStep(float fTotalDt)
{
	return fTotalDt - k_fStepSeconds;
}

// Before step nStep of a frame's loop (from 0), which the loop runs on the game time it holds: the
// touches that step takes (TouchSteps.h). The first step's were handed over at the start of the
// frame; a later one is a step of its own, and in play it sees the park through the camera the
// last step left, as a step at a frame of its own would.
void TouchesBeforeStep(Game& game, int nStep, bool bPlay)
{
	if (nStep == 0 || s_nUpdateDepth != 1)
		return;
	g_touchSteps.StepRan();
	if (bPlay)
		game.UpdateViewAndProjection();
	g_touchSteps.ReleaseForStep(LeftAfterStep(g_gameFrameTimes.fTotalDt), GameTouches_Apply);
}

// After the nStepsRun play steps of a frame: what came after the last one's time reaches the board
// now, through the camera that step left, as it would at the start of the next step.
void TouchesAfterSteps(Game& game, int nStepsRun)
{
	if (nStepsRun == 0 || s_nUpdateDepth != 1 || g_touchSteps.HeldCount() == 0)
		return;
	g_touchSteps.StepRan();
	game.UpdateViewAndProjection();
	g_touchSteps.ReleaseAll(GameTouches_Apply);
}

// The frame's hold on the touch operations: only the outermost update of a nest hands them over,
// and at its end it lets through whatever no step took.
class FrameTouches
{
public:
	FrameTouches(const Game& game) : game(game), bOuter(s_nUpdateDepth++ == 0), nTickAtStart(game.nTick)
	{
		if (!bOuter)
			return;
		g_touchSteps.BeginFrame();
		// Start-up runs no steps: its frames take the touches at once, as they came.
		if (g_nFirstUpdate != 0)
			g_touchSteps.Flush(GameTouches_Apply);
	}
	~FrameTouches()
	{
		--s_nUpdateDepth;
		if (!bOuter)
			return;
		if (game.nTick != nTickAtStart)
			g_touchSteps.StepRan();
		g_touchSteps.ReleaseAll(GameTouches_Apply);
	}
	FrameTouches(const FrameTouches&) = delete;
	FrameTouches& operator=(const FrameTouches&) = delete;

	// The outermost update of a nest: the one the frame driver made, which a render follows.
	bool IsOuter() const { return bOuter; }

	// The frame's game time is known: the touches of the first step a loop would run on it. A step
	// of slow motion stands for more real time than its own.
	void TimeKnown(float fTotalDt) const
	{
		if (!bOuter)
			return;
		g_touchSteps.SetTouchMsPerGameSecond(
			TouchSteps::k_fMsPerGameSecond * (g_bIsSlowMo ? k_fSlowMoRealTimePerGameTime : 1.0));
		g_touchSteps.ReleaseForStep(LeftAfterStep(fTotalDt), GameTouches_Apply);
	}

private:
	const Game& game;
	bool bOuter;
	uint32_t nTickAtStart;
};

// The 60 Hz refreshes a frame of nMilliseconds holds, counted in whole milliseconds so that a
// 60 Hz frame is exactly one.
void CountRefreshes(GameFrameTimes& times, int nMilliseconds)
{
	times.nRefreshMs = std::min(times.nRefreshMs + std::max(nMilliseconds, 0), k_nMostRefreshMs);
	times.nRefreshes = times.nRefreshMs / k_nRefreshMs;
	times.nRefreshMs -= times.nRefreshes * k_nRefreshMs;
}

// A fade of the screen fader is under way.
bool IsFaderRunning(const UiManagerBase* pManager)
{
	return pManager && pManager->pFader && pManager->pFader->nState != UiFaderLinear::eState_Stopped;
}

// A mission's demonstration plays its recording while the intro screen is open.
bool MissionIntroPlaying()
{
	return g_eGameType == eGameTypeMission && g_missionState.nState == 1;
}

// Replay viewing and a mission's demonstration draw their trails from the recording.
bool TouchEffectFollowsTheFingers()
{
	return g_eGameType != eGameTypeReplay && !MissionIntroPlaying();
}

// The messages, the tips line and the notices move in real time, slow motion or not.
void StepHudInRealTime()
{
	g_hud.Update(k_fStepSeconds);
	g_tips.Update(k_fStepSeconds);
	Notifications_Update(k_fStepSeconds);
}

// In the menus the markers fade out faster than their own steps would, and no marker stays lit.
void FadeOverlayInMenus(WorldOverlay* pOverlay)
{
	if (pOverlay == nullptr)
		return;
	pOverlay->fFade = std::max(0.0f, pOverlay->fFade - k_fMenuOverlayFade);
	pOverlay->fBrightestLevel = std::max(0.0f, pOverlay->fBrightestLevel - k_fMenuMarkerFade);
	for (WorldOverlay::Element* pElement = pOverlay->pUsedList; pElement; pElement = pElement->pNext)
		pElement->fAlpha = std::min(1.0f, std::max(0.0f, pElement->fAlpha - k_fMenuMarkerFade));
}

// Outside play: the screens, the trails and the board preview step on game time; real time is
// left for play.
void RunMenuLoop(Game& game)
{
	for (int nStep = 0; g_gameFrameTimes.fTotalDt >= k_fStepSeconds; ++nStep)
	{
		TouchesBeforeStep(game, nStep, false);
		++game.nTick;
		Game_StepSkateboardRenderHack();
		if (g_pUiManagerBase)
			g_pUiManagerBase->Update(k_fStepSeconds);
		StepHudInRealTime();
		if (game.pTouchEffect)
			game.pTouchEffect->Update(g_touchPanel);
		FadeOverlayInMenus(game.pWorldOverlay);
		HudActions_PlaceAlertButton(game.pWorldOverlay);
		if (g_pWorld && g_pWorld->nLoadState == World::k_nLoadStateLoaded)
			g_pWorld->Update(k_fStepSeconds);
		g_gameFrameTimes.fTotalDt -= k_fStepSeconds;
	}
	game.UpdateSavedScoreAndReplays();
}

// One fixed simulation step of play, in its stage order. False when the step ended early and the
// frame must leave its step loop with the step's time kept.
bool RunFixedStep(Game& game)
{
	// The run's clocks come first: a challenge or mission that ends here opens its screen, and the
	// rest of the step runs on under the menus.
	GameChallenge_Step(game);
	GameMissionProgress_Step(game);
	game.UpdateQueuedHighScores();
	game.UpdateDelayedHighScorePosts();

	// The renderer blends the board from where the last step left it.
	if (g_pSkateboard && g_pDynamicObjectSkateboard)
		g_pSkateboard->previousFrame = g_pDynamicObjectSkateboard->frame;
	BoardControl_CountFingerFrames();

	++game.nPlayTick;
	++game.nTick;

	// In the menus the screens always run; over play only while the fader fades.
	if (g_pUiManagerBase && (g_eGameMode == eGameModeMenus || IsFaderRunning(g_pUiManagerBase)))
		g_pUiManagerBase->Update(k_fStepSeconds);
	if (game.pWorldOverlay)
		game.pWorldOverlay->Update(k_fStepSeconds);
	HudActions_PlaceAlertButton(game.pWorldOverlay);

	// Landed tricks age out of the recent list and the flow run moves on before the detector looks.
	Tricks_AgeRecentBuffer();
	TrickFlow_Update(k_fStepSeconds);

	if (game.pTouchEffect && TouchEffectFollowsTheFingers())
		game.pTouchEffect->Update(g_touchPanel);
	game.UpdateGSensor(k_fStepSeconds);
	game.UpdateSkatebaordLightLevel();

	HudActions_OutOfParkRespawn(game);
	if (g_eGameMode == eGameModePlay && !IsFaderRunning(g_pUiManagerBase))
		HudActions_UpdateButtons(game);
	HudActions_CameraButton(game);
	BoardControl_RestorePendingInertia();
	// The markers show only in plain free skating, and not while anything else takes the view.
	if (game.pWorldOverlay)
		game.pWorldOverlay->bShown = !g_bRewind && !game.bCrashed && g_eGameType == eGameTypeFreeSkate &&
			!g_bDisableRewind && g_fReadySetGoTime <= 0.0f;

	// The detector sees what the last physics step did before the fingers act again. Two fingers
	// in the air that land together end the step after it.
	g_fTwoFingerSteering = 0.0f;
	if (g_fReadySetGoTime <= 0.0f)
	{
		game.UpdateDurorBoardTrickDetector();
		if (!BoardControl())
			return false;
	}
	return g_pDynamicObjectSkateboard == nullptr || game.StepAfterBoardControl(g_fTwoFingerSteering);
}

void RunPlayFrame(Game& game)
{
	if (GameRewind_RunFrame(game))
		return;
	g_fRewindSpecialFx = 0.0f;
	GameSlowMotion_EnableButtons();
	HudActions_AlertButton(game);
	GameSlowMotion_UpdateButtons();
	game.UpdateSavedScoreAndReplays();
	HudActions_CheckNewsOrGifts(game);
	// The park's signage fades in real time, slow motion or not.
	if (g_pWorld)
		g_pWorld->Update(g_gameFrameTimes.fRealDt);
	while (g_gameFrameTimes.fRealDt >= k_fStepSeconds)
	{
		StepHudInRealTime();
		g_gameFrameTimes.fRealDt -= k_fStepSeconds;
	}

	int nStep = 0;
	for (; g_gameFrameTimes.fTotalDt >= k_fStepSeconds; ++nStep)
	{
		TouchesBeforeStep(game, nStep, true);
		if (!RunFixedStep(game))
		{
			++nStep;
			break;
		}
		// The steps that follow see this step's touches as the previous ones.
		g_touchPanel.HandOver();
		g_gameFrameTimes.fTotalDt -= k_fStepSeconds;
	}
	TouchesAfterSteps(game, nStep);
	game.UpdateAfterFrame();
}

}

bool Game::InitialiseUpdate()
{
	const auto start = std::chrono::steady_clock::now();
	const int32_t nState = g_startUpStates.s_nInitialiseUpdateState;
	StartUpState pfnState = nState >= 1 && nState <= k_nStartUpStates ? g_startUpStates.apfnStates[nState - 1] : nullptr;
	const bool bDone = pfnState == nullptr || pfnState();
	StartUp_TouchNextPages(nState, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
	if (!bDone)
		return false;
	++g_startUpStates.s_nInitialiseUpdateState;
	return nState == k_nStartUpStates && pfnState;
}

void Game::Update(int nMilliseconds)
{
	GameFrameTimes& times = g_gameFrameTimes;
	const FrameTouches frameTouches(*this);

	VlServer_StartNextRawFile();

	// The start-up countdown: one start-up state per frame, then one frame that only counts.
	if (g_nFirstUpdate != 0)
	{
		const int32_t nOld = g_nFirstUpdate--;
		if (g_nFirstUpdate == 1)
		{
			if (!InitialiseUpdate())
				g_nFirstUpdate = 2;
			return;
		}
		if (nOld > 1)
			return;
	}

	if (frameTouches.IsOuter())
		CountRefreshes(times, nMilliseconds);

	g_nFpsTimeCounter += nMilliseconds;
	++g_nFpsFrameCounter;
	if (g_nFpsTimeCounter >= k_nFpsWindowMs)
	{
		g_nFpsTimeCounter = 0;
		g_nFpsFrameCounter = 0;
	}

	// Real time and game time, each capped, both in single precision.
	const float fDt = float(nMilliseconds) * 0.001f;
	times.fRealDt += fDt;
	if (times.fRealDt > k_fMaxFrameSeconds)
		times.fRealDt = k_fMaxFrameSeconds;
	g_bDisableRewind = false;
	GameSlowMotion_AddFrameTime(nTick, nMilliseconds);
	if (times.fTotalDt > k_fMaxFrameSeconds)
		times.fTotalDt = k_fMaxFrameSeconds;
	frameTouches.TimeKnown(times.fTotalDt);
	g_fSoundFade = 1.0f;

	if (g_eGameMode == eGameModeParkLoading)
	{
		UpdateWorldLoading();
		return;
	}
	// The park's ambience comes in a piece a frame once the park is in.
	GameSounds_StepAmbience();

	if (g_bCleanupWorldLoad && g_loadScreen.fAlpha <= 0.0f)
	{
		g_bCleanupWorldLoad = false;
		LoadScreen_PutPictureAway();
	}
	if (g_eGameMode == eGameModeParkLoaded)
	{
		LoadScreen_PutPictureAway();
		g_eGameMode = eGameModePlay;
		times.fTotalDt = 0.0f;
		times.fRealDt = 0.0f;
	}
	LoadScreen_TouchKeptPages();

	// A slot or account change asked for the deck and grip pictures of the slot now in use.
	if (g_bUpdateDeckImages)
	{
		g_bUpdateDeckImages = false;
		LoadDeckImage();
		LoadGripImage();
	}

	GameRewind_UpdateButton(*this);

	// Game time stands still while the load screen fades out.
	if (g_loadScreen.fAlpha != 0.0f)
	{
		const float fRate = g_loadScreen.bShown ? k_fLoadScreenFastFadeRate : k_fLoadScreenFadeRate;
		g_loadScreen.fAlpha -= times.fTotalDt * fRate;
		if (g_loadScreen.fAlpha < 0.0f)
			g_loadScreen.fAlpha = 0.0f;
		times.fTotalDt = 0.0f;
	}

	if (!times.bVlServerPromptFirstRun)
	{
		if (nServerLoginState)
		{
			times.bVlServerPromptFirstRun = true;
			times.bPromptFirstRun = false;
		}
		else
		{
			times.bPromptFirstRun = true;
		}
	}
	else
	{
		times.bPromptFirstRun = false;
	}

	// A park's fly-over replaces the frame until it hands over to play.
	if (GameIntro_IsRunning())
	{
		GameIntro_RunFrame(*this, times.bPromptFirstRun);
		return;
	}

	// Replay viewing and a mission's demonstration play back under their screens.
	if (g_eGameMode == eGameModeMenus && g_eGameType != eGameTypeReplay && !MissionIntroPlaying())
		RunMenuLoop(*this);
	else
		RunPlayFrame(*this);
}

