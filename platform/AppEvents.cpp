/*
 * Takes SDL events off the queue until one translates into an AppEvent, and drops the rest.
 * Translate picks the events of the given window, and turns fingers and mouse buttons alike into
 * touches by way of SetTouch. The mouse plays two fingers whose state lives in the statics below,
 * shared with AppEvents_ResetMouse. Nothing here locks, so the calls belong on the thread that
 * runs SDL's video.
 */
#include "platform/AppEvents.h"

#include "platform/GLWindow.h"
#include "platform/TextInput.h"

#include <SDL.h>

namespace
{

// Whether the game has been told of a press by this button without its release; this pairs each
// TouchEnded with a TouchBegan.
bool s_bMouseFingerDown = false;
bool s_bMouseRestingFingerDown = false;
float s_fRestingX = 0.0f;   // where the resting finger was put down, view points
float s_fRestingY = 0.0f;

void SetTouch(AppEvent* pEvent, AppEventType eType, uint64_t nId, float fX, float fY)
{
	pEvent->eType = eType;
	pEvent->nTouchId = nId;
	pEvent->fX = fX;
	pEvent->fY = fY;
}

int ToDeviceOrientation(int nSDLOrientation)
{
	switch (nSDLOrientation)
	{
	case SDL_ORIENTATION_PORTRAIT:
		return eDeviceOrientation_Portrait;
	case SDL_ORIENTATION_PORTRAIT_FLIPPED:
		return eDeviceOrientation_PortraitUpsideDown;
	case SDL_ORIENTATION_LANDSCAPE:
		return eDeviceOrientation_LandscapeLeft;
	case SDL_ORIENTATION_LANDSCAPE_FLIPPED:
		return eDeviceOrientation_LandscapeRight;
	default:
		return eDeviceOrientation_Unknown;
	}
}

// Turns one SDL event into ours; false for events the game does not hear about.
bool Translate(const SDL_Event& event, const GLWindow& window, AppEvent* pEvent)
{
	*pEvent = AppEvent{};
	SDL_Window* const pWindow = window.GetSDLWindow();
	// SDL window ids start at 1, so 0 matches no real window when there is none.
	const Uint32 nWindowId = pWindow ? SDL_GetWindowID(pWindow) : 0;
	switch (event.type)
	{
	case SDL_QUIT:
		pEvent->eType = eAppEvent_Quit;
		return true;

	case SDL_WINDOWEVENT:
		if (event.window.windowID != nWindowId)
			return false;
		switch (event.window.event)
		{
		case SDL_WINDOWEVENT_FOCUS_LOST:
			pEvent->eType = eAppEvent_FocusLost;
			return true;
		case SDL_WINDOWEVENT_FOCUS_GAINED:
			pEvent->eType = eAppEvent_FocusGained;
			return true;
		case SDL_WINDOWEVENT_MINIMIZED:
			pEvent->eType = eAppEvent_Minimised;
			return true;
		case SDL_WINDOWEVENT_CLOSE:
			pEvent->eType = eAppEvent_Quit;
			return true;
		case SDL_WINDOWEVENT_SIZE_CHANGED:
			// Handled on the spot: the window is told, the game hears nothing.
			window.KeepViewSize();
			return false;
		default:
			return false;
		}

	case SDL_DISPLAYEVENT:
		if (event.display.event != SDL_DISPLAYEVENT_ORIENTATION)
			return false;
		pEvent->eType = eAppEvent_Orientation;
		pEvent->nOrientation = ToDeviceOrientation(event.display.data1);
		return true;

	case SDL_FINGERDOWN:
	case SDL_FINGERMOTION:
	case SDL_FINGERUP:
	{
		// An id of 0 means SDL tied the touch to no window; such touches are accepted.
		if (event.tfinger.windowID != 0 && event.tfinger.windowID != nWindowId)
			return false;
		// Without a window the size stays 0 and touches land at 0,0. In a window 800 wide, an x of
		// 0.5 gives 400.
		int nWidth = 0;
		int nHeight = 0;
		if (pWindow)
			SDL_GetWindowSize(pWindow, &nWidth, &nHeight);
		const AppEventType eType = event.type == SDL_FINGERDOWN ? eAppEvent_TouchBegan
			: event.type == SDL_FINGERUP							? eAppEvent_TouchEnded
																	: eAppEvent_TouchMoved;
		// Finger positions come normalised to the window.
		SetTouch(pEvent, eType, static_cast<uint64_t>(event.tfinger.fingerId), event.tfinger.x * float(nWidth),
			event.tfinger.y * float(nHeight));
		return true;
	}

	case SDL_MOUSEBUTTONDOWN:
	case SDL_MOUSEBUTTONUP:
	{
		// Touch screens also send mouse events made from their fingers; the fingers are heard.
		if (event.button.which == SDL_TOUCH_MOUSEID || event.button.windowID != nWindowId)
			return false;
		const bool bDown = event.type == SDL_MOUSEBUTTONDOWN;
		const float fX = float(event.button.x);
		const float fY = float(event.button.y);
		// A change of state is required, so a release whose press was forgotten by
		// AppEvents_ResetMouse is dropped.
		if (event.button.button == SDL_BUTTON_LEFT && bDown != s_bMouseFingerDown)
		{
			s_bMouseFingerDown = bDown;
			SetTouch(pEvent, bDown ? eAppEvent_TouchBegan : eAppEvent_TouchEnded, k_nMouseFingerId, fX, fY);
			return true;
		}
		if (event.button.button == SDL_BUTTON_RIGHT && bDown != s_bMouseRestingFingerDown)
		{
			s_bMouseRestingFingerDown = bDown;
			if (bDown)
			{
				s_fRestingX = fX;
				s_fRestingY = fY;
			}
			// The resting finger lifts where it was put down, wherever the pointer is now.
			SetTouch(pEvent, bDown ? eAppEvent_TouchBegan : eAppEvent_TouchEnded, k_nMouseRestingFingerId,
				s_fRestingX, s_fRestingY);
			return true;
		}
		return false;
	}

	case SDL_MOUSEMOTION:
		// Motion counts only while the left button is down, and moves that finger alone; the
		// resting one stays put.
		if (event.motion.which == SDL_TOUCH_MOUSEID || event.motion.windowID != nWindowId || !s_bMouseFingerDown)
			return false;
		SetTouch(pEvent, eAppEvent_TouchMoved, k_nMouseFingerId, float(event.motion.x), float(event.motion.y));
		return true;

	case SDL_TEXTINPUT:
		if (!TextInput_IsActive() || (event.text.windowID != 0 && event.text.windowID != nWindowId))
			return false;
		pEvent->eType = eAppEvent_Text;
		pEvent->nTextLength = TextInput_DecodeUtf8(
			event.text.text, sizeof(event.text.text), pEvent->text, AppEvent::k_nMaxTextLength);
		// Text that decodes to nothing is skipped, and polling goes on with the next event.
		return pEvent->nTextLength > 0;

	case SDL_KEYDOWN:
	{
		if (!TextInput_IsActive() || (event.key.windowID != 0 && event.key.windowID != nWindowId))
			return false;
		const SDL_Keycode nSym = event.key.keysym.sym;
		// Only editing keys pass here; characters come through SDL_TEXTINPUT, so reporting them as
		// keys too would enter them twice.
		if (nSym == SDLK_BACKSPACE)
			pEvent->nKey = eAppKey_Backspace;
		else if (nSym == SDLK_RETURN || nSym == SDLK_KP_ENTER)
			pEvent->nKey = eAppKey_Return;
		else
			return false;
		pEvent->eType = eAppEvent_Key;
		return true;
	}

	default:
		return false;
	}
}

}

// Returns at most one event, so the caller repeats until false. On false the output is reset,
// since Translate may have left a rejected event's fields in it.
bool AppEvents_Poll(const GLWindow& window, AppEvent* pEvent)
{
	if (!pEvent)
		return false;
	SDL_Event event;
	while (SDL_PollEvent(&event))
	{
		if (Translate(event, window, pEvent))
		{
			// SDL's time of the event itself, in milliseconds, not the time of this poll.
			pEvent->nTicks = event.common.timestamp;
			return true;
		}
	}
	*pEvent = AppEvent{};
	return false;
}

uint32_t AppEvents_GetTicks()
{
	return SDL_GetTicks();
}

void AppEvents_ResetMouse()
{
	// The buttons may still be held: their later releases then match the state and are ignored,
	// and the next press starts a new touch.
	s_bMouseFingerDown = false;
	s_bMouseRestingFingerDown = false;
}
