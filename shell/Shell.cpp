/*
 * Runs the application around the game. Shell_Run installs the online configuration, starts a
 * Shell and loops: platform events first, then due script touches, then one drawn and presented
 * frame. HandleEvent sorts events into lifecycle calls for the delegate, touches for the overlay,
 * the text field or the game, and key input for the keyboard. The flags bStarted, bActive and
 * bInBackground keep lifecycle calls paired, so repeated events or a second Finalise do no harm.
 * Time comes from the clocks or, in a run of fixed frames, is computed from the frame number.
 */
#include "shell/Shell.h"

#include "online/OnlineConfig.h"
#include "platform/AppEvents.h"
#include "platform/Clock.h"
#include "platform/QuitSignal.h"
#include "shell/ViewController.h"
#include "ui/Keyboard.h"
#include "ui/VideoOverlay.h"

#include <lodepng.h>

#include <cstdio>

namespace
{

// How long a window without focus sleeps between looks at the event queue.
constexpr int k_nUnfocusedSleepMs = 10;

}

Shell::Shell() = default;

Shell::~Shell()
{
	Finalise();
}

bool Shell::Initialise(GameBase* pGame, const GLView::Options& options)
{
	// A repeated Initialise closes the earlier session first; on a fresh Shell this returns at
	// once.
	Finalise();
	if (!view.Initialise(pGame, options))
		return false;
	bStarted = true;
	bQuit = false;
	// Launch comes before the first layout, which initialises the game and draws its first frame;
	// becoming active follows both.
	delegate.Launch(pGame, &view.frameDriver, &OnlineConfig_GetInstalled());
	view.LayoutSubviews();
	delegate.DidBecomeActive();
	bActive = true;
	bInBackground = false;
	return true;
}

void Shell::Finalise()
{
	if (!bStarted)
		return;
	// Closing the window is how a desktop player leaves: on a phone the application would first
	// go to the background, which is where the progress, the wear and the session are kept.
	ResignActive();
	// Skipped when a minimise already reported the background, so the delegate hears of it once.
	if (!bInBackground)
	{
		bInBackground = true;
		delegate.DidEnterBackground();
	}
	delegate.WillTerminate();
	view.Finalise();
	bStarted = false;
	bActive = false;
}

void Shell::ResignActive()
{
	if (!bActive)
		return;
	// Cancelled frees every slot at once, so the first held one is enough; with none held the game
	// gets no call.
	for (int i = 0; i < TouchInput::k_nMaxTouches; ++i)
	{
		if (view.touchInput.IsSlotHeld(i))
		{
			view.touchInput.Cancelled();
			break;
		}
	}
	AppEvents_ResetMouse();
	// Ownership of a press ends here too, or a later touch reusing the same id would have its
	// moves swallowed.
	bFieldTouch = false;
	bOverlayTouch = false;
	delegate.WillResignActive();
	bActive = false;
}

void Shell::HandleEvent(const AppEvent& event, double fWallMs)
{
	TouchPoint touch;
	touch.nId = event.nTouchId;
	touch.fX = event.fX;
	touch.fY = event.fY;
	switch (event.eType)
	{
	case eAppEvent_FocusLost:
		ResignActive();
		break;
	case eAppEvent_FocusGained:
		if (!bActive)
		{
			// Cleared so that the next minimise or Finalise reports the background again.
			bInBackground = false;
			delegate.DidBecomeActive();
			bActive = true;
		}
		break;
	case eAppEvent_Minimised:
		ResignActive();
		if (!bInBackground)
		{
			bInBackground = true;
			delegate.DidEnterBackground();
		}
		break;
	case eAppEvent_Quit:
		bQuit = true;
		break;
	case eAppEvent_TouchBegan:
		// The video overlay lies over everything: while it is up, presses are its own, with their
		// moves and releases.
		if (VideoOverlay_OnPress(event.fX, event.fY))
		{
			bOverlayTouch = true;
			nOverlayTouchId = event.nTouchId;
			break;
		}
		// A press on the text field is the field's, with its moves and its release.
		if (Keyboard_OnPress(event.fX, event.fY))
		{
			bFieldTouch = true;
			nFieldTouchId = event.nTouchId;
			break;
		}
		view.touchInput.Began(&touch, 1, fWallMs);
		break;
	case eAppEvent_TouchMoved:
		// Moves carry only the touch id, so it is matched against the ids remembered at the press;
		// other fingers still reach the game.
		if ((bFieldTouch && event.nTouchId == nFieldTouchId) || (bOverlayTouch && event.nTouchId == nOverlayTouchId))
			break;
		view.touchInput.Moved(&touch, 1, fWallMs);
		break;
	case eAppEvent_TouchEnded:
		if (bOverlayTouch && event.nTouchId == nOverlayTouchId)
		{
			bOverlayTouch = false;
			VideoOverlay_OnRelease(event.fX, event.fY);
			break;
		}
		if (bFieldTouch && event.nTouchId == nFieldTouchId)
		{
			bFieldTouch = false;
			break;
		}
		view.touchInput.Ended(&touch, 1, fWallMs);
		break;
	case eAppEvent_Text:
		Keyboard_OnText(event.text, event.nTextLength);
		break;
	case eAppEvent_Key:
		if (event.nKey == eAppKey_Backspace)
			Keyboard_OnBackspace();
		else if (event.nKey == eAppKey_Return)
			Keyboard_OnReturn();
		break;
	case eAppEvent_Orientation:
		ViewController_ShouldAutorotate(event.nOrientation);
		break;
	case eAppEvent_None:
		break;
	}
}

// Both tick values come from the same counter, and their difference is taken off the wall time.
// With a frame at 5000 ms and tick 1200, an event at tick 1190 gives 4990. One at tick 1203 wraps
// the unsigned difference, which reads as -3 once signed and gives 5003.
double Shell_EventTimeMs(const AppEvent& event, double fFrameWallMs, uint32_t nFrameTicks)
{
	if (event.nTicks == 0)
		return fFrameWallMs;
	// Signed, so that an event that arrived after the frame read its clock comes out later.
	return fFrameWallMs - double(int32_t(nFrameTicks - event.nTicks));
}

void Shell::HandleScriptEvent(const TouchScriptEvent& scripted, double fWallMs)
{
	// A cancel has no platform event type here, so it goes straight to the touch input; the other
	// kinds pass through HandleEvent, where the overlay and the text field get them first.
	if (scripted.eKind == TouchScriptEvent::eCancel)
	{
		view.touchInput.Cancelled();
		return;
	}
	AppEvent event;
	event.eType = scripted.eKind == TouchScriptEvent::eDown ? eAppEvent_TouchBegan
		: scripted.eKind == TouchScriptEvent::eMove			? eAppEvent_TouchMoved
															: eAppEvent_TouchEnded;
	event.nTouchId = scripted.nId;
	event.fX = scripted.fX;
	event.fY = scripted.fY;
	HandleEvent(event, fWallMs);
}

bool Shell_SavePng(const char* szPath, const std::vector<uint8_t>& pixels, int nWidth, int nHeight)
{
	// The encoder reads width * height * 4 bytes from a bare pointer, so the buffer must match
	// exactly: 540 x 960 needs 2073600. Widening to size_t before multiplying avoids int overflow.
	if (!szPath || nWidth <= 0 || nHeight <= 0 || pixels.size() != size_t(nWidth) * size_t(nHeight) * 4)
	{
		fprintf(stderr, "Shell: no image to save\n");
		return false;
	}
	const unsigned nError =
		lodepng::encode(szPath, pixels.data(), unsigned(nWidth), unsigned(nHeight), LCT_RGBA, 8);
	if (nError != 0)
	{
		fprintf(stderr, "Shell: cannot save %s: %s\n", szPath, lodepng_error_text(nError));
		return false;
	}
	return true;
}

int Shell_Run(GameBase* pGame, const ShellRunOptions& options)
{
	OnlineConfig onlineConfig;
	const std::string sOnlineConfig = OnlineConfig_DefaultPath();
	if (!sOnlineConfig.empty())
		OnlineConfig_Read(sOnlineConfig.c_str(), &onlineConfig);
	// Installed even when no file was read, and before Initialise, because Launch is handed the
	// installed configuration.
	OnlineConfig_Install(onlineConfig);

	Shell shell;
	if (!shell.Initialise(pGame, options.view))
	{
		OnlineConfig_Uninstall();
		return 1;
	}

	const bool bFixedFrames = options.nFrames > 0;
	if (bFixedFrames)
		shell.view.SetVSync(false);
	// The display refresh that a run of fixed frames simulates.
	const double fFrameSeconds = 1.0 / double(options.nFramesPerSecond > 0 ? options.nFramesPerSecond : 60);

	const double fStartMedia = Clock_GetMediaTime();
	const double fStartWallMs = Clock_GetWallTimeMs();
	size_t nNextScriptEvent = 0;
	int nResult = 0;
	int nFramesRun = 0;
	QuitSignal_FramesStarting();
	// Counting from 1 puts the first simulated frame one interval after the start: at 60 per
	// second, frame 3 is at 50 ms.
	for (int nFrame = 1; !shell.bQuit; ++nFrame)
	{
		double fMedia = 0.0;
		double fWallMs = 0.0;
		const uint32_t nFrameTicks = AppEvents_GetTicks();
		if (bFixedFrames)
		{
			fMedia = fStartMedia + nFrame * fFrameSeconds;
			fWallMs = fStartWallMs + nFrame * fFrameSeconds * 1000.0;
		}
		else
		{
			fMedia = Clock_GetMediaTime();
			fWallMs = Clock_GetWallTimeMs();
		}

		AppEvent event;
		// Simulated time does not follow the real tick counter, so in a fixed run events take the
		// frame's own time.
		while (AppEvents_Poll(shell.view.GetWindow(), &event))
			shell.HandleEvent(event, bFixedFrames ? fWallMs : Shell_EventTimeMs(event, fWallMs, nFrameTicks));
		// The index only moves forward, so the script must be in time order: a late entry holds
		// back those behind it. At 60 frames per second a touch at 40 ms is handled in frame 3,
		// stamped 40 and not 50.
		while (nNextScriptEvent < options.touchScript.size() &&
			options.touchScript[nNextScriptEvent].fTimeMs <= fWallMs - fStartWallMs)
		{
			// A scripted touch happens at its own time, not at the frame that hears of it, so the
			// hold-back of short taps sees the script's timing.
			const TouchScriptEvent& scripted = options.touchScript[nNextScriptEvent++];
			shell.HandleScriptEvent(scripted, fStartWallMs + scripted.fTimeMs);
		}
		if (QuitSignal_Requested())
			shell.bQuit = true;
		// Leaving before nFramesRun is updated keeps the undrawn frame out of the count.
		if (shell.bQuit)
			break;

		const bool bLastFrame = bFixedFrames && nFrame >= options.nFrames;
		nFramesRun = nFrame;
		if (shell.view.DrawFrame(fMedia, fWallMs))
		{
			// The image has to be read back before Present.
			if (bLastFrame && !options.sSavePng.empty() &&
				!Shell_SavePng(options.sSavePng.c_str(), shell.view.ReadImage(), shell.view.framebufferWidth,
					shell.view.framebufferHeight))
				nResult = 1;
			shell.view.Present();
		}
		else
		{
			if (bLastFrame && !options.sSavePng.empty())
			{
				fprintf(stderr, "Shell: the last frame was not drawn (no focus)\n");
				nResult = 1;
			}
			// Without an image nothing is presented, so nothing paces the loop; the sleep keeps it
			// from spinning. Fixed runs go on at full speed.
			if (!bFixedFrames)
				Clock_SleepMs(k_nUnfocusedSleepMs);
		}
		if (options.pfnHasStopped && options.pfnHasStopped())
		{
			nResult = 1;
			break;
		}
		if (bLastFrame)
			break;
	}
	QuitSignal_FramesEnded();
	if (options.pfnOnRunEnd)
		options.pfnOnRunEnd(nFramesRun, options.pRunEndUser);
	// Closed explicitly so that the delegate's last calls happen while the configuration is still
	// installed; the destructor then finds nothing to do.
	shell.Finalise();
	OnlineConfig_Uninstall();
	return nResult;
}
