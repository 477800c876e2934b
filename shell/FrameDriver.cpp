#include "shell/FrameDriver.h"

#include "game/control/TouchSteps.h"
#include "game/frame/GameBase.h"
#include "media/SoundEngine.h"
#include "online/VlCloud.h"
#include "platform/MainQueue.h"
#include "shell/FramePause.h"
#include "shell/TouchInput.h"
#include "ui/Keyboard.h"
#include "ui/VideoOverlay.h"

FrameDriver::FrameDriver() = default;

void FrameDriver::Initialise(GameBase* pGameIn, TouchInput* pTouchInputIn)
{
	pGame = pGameIn;
	pTouchInput = pTouchInputIn;
}

void FrameDriver::SetFocus(bool bAudio)
{
	if (bAudio && player)
		player->StartAudio();
	bHasFocus = true;
	g_bHasFocus.store(true, std::memory_order_relaxed);
	bRestartTime = false;
}

void FrameDriver::KillFocus(bool bAudio)
{
	if (bAudio && player)
		player->StopAudio();
	bHasFocus = false;
	g_bHasFocus.store(false, std::memory_order_relaxed);
}

bool FrameDriver::Tick(double fMediaTime, double fWallMs)
{
	if (!bHasFocus)
		return false;

	// Network events and work handed over from other threads go on through the pauses below,
	// as a phone's run loop keeps delivering them.
	MainQueue_RunTick();

	if (pTouchInput)
		pTouchInput->DeliverDueReleases(fWallMs);

	if (bRestartTime)
	{
		nDt = clock.FrameMs((fMediaTime - fLastTime) * 1000.0);
		fLastTime = fMediaTime;
	}
	else
	{
		bRestartTime = true;
		clock.Restart();
		nDt = FrameClock::k_nRefreshMs;
		fLastTime = fMediaTime;
	}

	if (g_bPauseForGameCenterAuthentication)
		++g_nNumTicksPaused;
	else if (!VlCloud_bPauseWhileWaitingForApproval && pGame)
	{
		// The frame is drawn at fWallMs: the touches of its nDt milliseconds go to the steps they
		// fall in.
		g_touchSteps.SetFrameTime(fWallMs);
		pGame->Update(nDt);
		pGame->Render();
		Keyboard_DrawTextbox();
		VideoOverlay_Draw();
	}
	return true;
}
