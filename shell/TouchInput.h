#pragma once

#include "game/control/TouchSteps.h"
#include "game/frame/GameBase.h"

#include <cstdint>

class GameBase;

// One platform touch as a touch event reports it.
struct TouchPoint
{
	uint64_t nId = 0;          // identity of the platform touch, the same from press to release
	float fX = 0.0f;           // view points from the top-left corner of the view
	float fY = 0.0f;
	float fForce = 0.0f;       // the platform's force and its maximum; read only on devices
	float fMaximumForce = 0.0f;//   that sense force
	bool bEnded = true;        // in an end event: the touch really ended (not just stationary)
};

// A release of a short tap, waiting for the frame that may deliver it.
struct TouchQueueEntry
{
	uint8_t bPending = 0;
	float fX = 0.0f;      // framebuffer pixels, not truncated
	float fY = 0.0f;
	float fForce = 0.0f;
	uint32_t nSlot = 0;
	double fTimeMs = 0.0; // press row: when the slot's current touch began
};

// Turns the platform's touch events into the game's touch operations. Each touch keeps one of
// k_nMaxTouches slots from press to release; a sixth simultaneous touch is reported in slot 0 and
// holds none. A release that comes k_fHoldBackMs or less after its press is held back until the
// first frame at which more time has passed, so that the game's fixed-step update sees every tap
// pressed for at least one step. Positions reach the game in framebuffer pixels.
// Times are wall-clock milliseconds, passed in by the caller; every operation reaches the game with
// its time (TouchEventTime), so that the game hands it to the fixed step it falls in.
class TouchInput
{
public:
	static constexpr int k_nMaxTouches = 5;
	static constexpr double k_fHoldBackMs = 17.0;

	TouchInput();
	explicit TouchInput(GameBase* pGame);

	void SetGame(GameBase* pGame) { this->pGame = pGame; }
	// Pixels per view point (the device's screen scale).
	void SetScale(double fScale) { this->fScale = fScale; }

	void Began(const TouchPoint* pTouches, int nCount, double fNowMs);
	void Moved(const TouchPoint* pTouches, int nCount, double fNowMs = TouchSteps::k_fNow);
	void Ended(const TouchPoint* pTouches, int nCount, double fNowMs);
	// The gesture was cancelled: every slot is freed. Held-back releases stay due.
	void Cancelled();

	// A step of the frame tick, before the update: delivers, slot by slot, the held-back
	// releases whose press is more than k_fHoldBackMs old, each timed k_fHoldBackMs after its press.
	void DeliverDueReleases(double fNowMs);

	// The slot of the touch: the one it holds, else the lowest free one (which it then holds),
	// else 0 without holding one.
	int FindSlot(uint64_t nId);
	bool IsSlotHeld(int nSlot) const { return nSlot >= 0 && nSlot < k_nMaxTouches && bSlotHeld[nSlot]; }

	// Row 0: presses (only the time is used); row 1: held-back releases.
	TouchQueueEntry queue[2][k_nMaxTouches];

private:
	float GetForce(const TouchPoint& touch) const;

	GameBase* pGame = nullptr;
	double fScale = 1.0;
	uint64_t nSlotOwners[k_nMaxTouches] = {};
	bool bSlotHeld[k_nMaxTouches] = {};
};
