#include "shell/TouchInput.h"

#include "game/control/TouchSteps.h"
#include "game/frame/GameBase.h"
#include "shell/DeviceSettings.h"
#include "shell/FramePause.h"
#include "ui/Keyboard.h"

namespace
{

// Positions beyond this many pixels from the screen are held at it: far outside any screen, yet
// exact in a float and an int.
constexpr double k_fPixelLimit = 1.0e8;

// Truncates towards zero like a plain conversion, but a position far outside any screen (or not a
// number) cannot overflow the integer.
int ToPixel(double f)
{
	if (!(f > -k_fPixelLimit))
		return f != f ? 0 : -static_cast<int>(k_fPixelLimit);
	if (f > k_fPixelLimit)
		return static_cast<int>(k_fPixelLimit);
	return static_cast<int>(f);
}

// The same bound for a position kept as a float until a later frame delivers it (not a number
// stays so, and ToPixel makes it 0).
float ToHeldPixel(double f)
{
	if (f < -k_fPixelLimit)
		return static_cast<float>(-k_fPixelLimit);
	if (f > k_fPixelLimit)
		return static_cast<float>(k_fPixelLimit);
	return static_cast<float>(f);
}

}

TouchInput::TouchInput() = default;

TouchInput::TouchInput(GameBase* pGameIn) : pGame(pGameIn)
{
}

int TouchInput::FindSlot(uint64_t nId)
{
	for (int i = 0; i < k_nMaxTouches; ++i)
	{
		if (bSlotHeld[i] && nSlotOwners[i] == nId)
			return i;
	}
	for (int i = 0; i < k_nMaxTouches; ++i)
	{
		if (!bSlotHeld[i])
		{
			bSlotHeld[i] = true;
			nSlotOwners[i] = nId;
			return i;
		}
	}
	return 0;
}

float TouchInput::GetForce(const TouchPoint& touch) const
{
	if (g_bIsiOS9OrLater && g_forceTouchCapability == k_nForceTouchAvailable && touch.fMaximumForce > 0.0f)
		return touch.fForce / touch.fMaximumForce;
	return -1.0f;
}

void TouchInput::Began(const TouchPoint* pTouches, int nCount, double fNowMs)
{
	if (g_bPauseForGameCenterAuthentication && g_nNumTicksPaused >= k_nTicksPausedBeforeTouchEndsPause)
		g_bPauseForGameCenterAuthentication = 0;

	// A touch on the game while the player types puts the keyboard away first.
	if (AppleHack_bKeyboardUp && pTouches && nCount > 0)
		Keyboard_EndEditing();

	if ((g_bPreventGameTouches & 1) || !pTouches || nCount <= 0)
		return;

	for (int i = 0; i < nCount; ++i)
	{
		const TouchPoint& touch = pTouches[i];
		const int nSlot = FindSlot(touch.nId);
		// A release still waiting in this slot belongs to a touch that is over: the new press
		// replaces it, so the game never sees that release.
		queue[1][nSlot].bPending = 0;
		queue[0][nSlot].fTimeMs = fNowMs;
		const TouchEventTime time(fNowMs);
		if (pGame)
			pGame->OnScreenPressed(ToPixel(fScale * touch.fX), ToPixel(fScale * touch.fY), nSlot,
				GetForce(touch));
	}
}

void TouchInput::Moved(const TouchPoint* pTouches, int nCount, double fNowMs)
{
	if (!pTouches)
		return;
	const TouchEventTime time(fNowMs);
	for (int i = 0; i < nCount; ++i)
	{
		const TouchPoint& touch = pTouches[i];
		const int nSlot = FindSlot(touch.nId);
		if (pGame)
			pGame->OnScreenMoved(ToPixel(fScale * touch.fX), ToPixel(fScale * touch.fY), nSlot,
				GetForce(touch));
	}
}

void TouchInput::Ended(const TouchPoint* pTouches, int nCount, double fNowMs)
{
	if (!pTouches)
		return;
	for (int i = 0; i < nCount; ++i)
	{
		const TouchPoint& touch = pTouches[i];
		const int nSlot = FindSlot(touch.nId);
		if (!touch.bEnded)
			continue;

		const float fForce = GetForce(touch);
		if (fNowMs - queue[0][nSlot].fTimeMs > k_fHoldBackMs)
		{
			const TouchEventTime time(fNowMs);
			if (pGame)
				pGame->OnScreenReleased(ToPixel(fScale * touch.fX), ToPixel(fScale * touch.fY), nSlot,
					fForce);
		}
		else
		{
			TouchQueueEntry& release = queue[1][nSlot];
			release.fX = ToHeldPixel(fScale * touch.fX);
			release.fY = ToHeldPixel(fScale * touch.fY);
			release.fForce = fForce;
			release.nSlot = static_cast<uint32_t>(nSlot);
			release.bPending = 1;
		}

		for (int j = 0; j < k_nMaxTouches; ++j)
		{
			if (bSlotHeld[j] && nSlotOwners[j] == touch.nId)
			{
				bSlotHeld[j] = false;
				nSlotOwners[j] = 0;
				break;
			}
		}
	}
}

void TouchInput::Cancelled()
{
	for (int i = 0; i < k_nMaxTouches; ++i)
	{
		bSlotHeld[i] = false;
		nSlotOwners[i] = 0;
	}
	if (pGame)
		pGame->ClearScreenPresses();
}

void TouchInput::DeliverDueReleases(double fNowMs)
{
	for (int i = 0; i < k_nMaxTouches; ++i)
	{
		TouchQueueEntry& release = queue[1][i];
		if (!release.bPending || fNowMs - queue[0][i].fTimeMs <= k_fHoldBackMs)
			continue;
		release.bPending = 0;
		// It counts from the moment it became due, so that the steps of a long frame see the
		// press for the time the hold-back asks, and no more.
		const TouchEventTime time(queue[0][i].fTimeMs + k_fHoldBackMs);
		if (pGame)
			pGame->OnScreenReleased(ToPixel(release.fX), ToPixel(release.fY),
				static_cast<int>(release.nSlot), release.fForce);
	}
}
