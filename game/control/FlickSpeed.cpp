#include "game/control/FlickSpeed.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "game/frame/Game.h"
#include "game/sound/BoardSounds.h"
#include "media/Sound.h"
#include "media/SoundMgr.h"

namespace
{

// A phone's screen is 320 points at 163 to the inch across; a desktop's point is a 96th of an inch.
constexpr float k_fPhoneWidthMm = 320.0f * 25.4f / 163.0f;
constexpr float k_fDesktopPointMm = 25.4f / 96.0f;
// The quick flick the pops were made for: a third of the way down a 2:3 view in two steps, 150 of
// the view's 640 units a step (0.47 of its half-width). A relaxed flick is read as no quicker.
constexpr float k_fQuickFlick = 0.45f;
// A step this quick (a tenth of the view's width) pops on a phone, and is no part of a relaxed flick.
constexpr float k_fPhonePop = 0.2f;
// A relaxed flick, within 128 ms: a sixth of a 2:3 view's height towards the end (in the view's
// half-widths), or a quarter of its height across the board: 1.4 of the view's 640 units a
// millisecond along, a slow drag's 1.25 not. The quick flicks the
// recorded runs make reach the quick step after at most 150 units of the view's 640 along the
// board and as many across it: less than either.
constexpr float k_fRelaxedAlong = 0.55f;
constexpr float k_fRelaxedAcross = 0.75f;
constexpr int32_t k_nRelaxedSteps = 8;
constexpr int32_t k_nSlots = 5;

struct EndFlick
{
	float afAlong[k_nRelaxedSteps] = {};    // the last steps' travel towards the end and across the
	float afAcross[k_nRelaxedSteps] = {};   // board, of the steps slower than a phone's pop
	int32_t nNext = 0;
	float fTowardsEnd = 0.0f;               // how far holds have drawn the finger towards its end
	bool bRelaxed = false;
	bool bKnocked = false;
	// The same for a finger on the board in the air, apart: a relaxed pop is no flick off the deck.
	float afAirX[k_nRelaxedSteps] = {};
	float afAirY[k_nRelaxedSteps] = {};
	int32_t nAirNext = 0;
	bool bAirRelaxed = false;
};

float s_fViewWidthPoints = 0.0f;
EndFlick s_aFlicks[k_nSlots];
int32_t s_nTooSlow = 0;

void Knock()
{
	++s_nTooSlow;
	Sound* pSound = g_ppSoundFootStepsConcrete[0];
	if (g_pSoundMgr && Sound_IsLoaded(pSound))
		g_pSoundMgr->PlaySound(pSound, int(g_game.fSoundFxVolume * 0.6f * 65536.0f), 0);
}

bool ValidSlot(int32_t nSlot)
{
	return nSlot >= 0 && nSlot < k_nSlots;
}

}

void FlickSpeed_SetViewWidth(float fPoints)
{
	s_fViewWidthPoints = fPoints > 0.0f ? fPoints : 0.0f;
}

float FlickSpeed_ViewToPhone()
{
	const float fPoints = s_fViewWidthPoints > 0.0f ? s_fViewWidthPoints : float(g_game.nFramebufferWidth);
	return std::max(fPoints * k_fDesktopPointMm / k_fPhoneWidthMm, 1.0f);
}

float FlickSpeed_PopFactor(float fDx, float fDy)
{
	const float fMotion = std::sqrt(fDx * fDx + fDy * fDy);
	if (!(fMotion < k_fQuickFlick))
		return 1.0f;
	const float fPhone = FlickSpeed_ViewToPhone();
	return fMotion * fPhone < k_fQuickFlick ? fPhone : std::max(k_fQuickFlick / fMotion, 1.0f);
}

void FlickSpeed_Pressed(int32_t nSlot)
{
	if (ValidSlot(nSlot))
		s_aFlicks[nSlot] = EndFlick();
}

void FlickSpeed_Reset()
{
	for (EndFlick& flick : s_aFlicks)
		flick = EndFlick();
}

bool FlickSpeed_EndStep(int32_t nSlot, float fAlong, float fAcross, bool bHolding)
{
	if (!ValidSlot(nSlot))
		return false;
	EndFlick& flick = s_aFlicks[nSlot];
	const bool bSlow = fAlong * fAlong + fAcross * fAcross < k_fPhonePop * k_fPhonePop;
	flick.afAlong[flick.nNext] = bSlow ? fAlong : 0.0f;
	flick.afAcross[flick.nNext] = bSlow ? std::fabs(fAcross) : 0.0f;
	flick.nNext = (flick.nNext + 1) % k_nRelaxedSteps;
	float fRecentAlong = 0.0f;
	float fRecentAcross = 0.0f;
	for (int32_t i = 0; i < k_nRelaxedSteps; ++i)
	{
		fRecentAlong += flick.afAlong[i];
		fRecentAcross += flick.afAcross[i];
	}
	const bool bRelaxedNow = fRecentAlong >= k_fRelaxedAlong || fRecentAcross >= k_fRelaxedAcross;
	flick.bRelaxed = flick.bRelaxed || bRelaxedNow;
	if (!bHolding)
		return bRelaxedNow;
	flick.fTowardsEnd = std::max(flick.fTowardsEnd + fAlong, 0.0f);
	if (!flick.bRelaxed && !flick.bKnocked && flick.fTowardsEnd >= k_fRelaxedAlong)
	{
		flick.bKnocked = true;
		Knock();
	}
	return bRelaxedNow;
}

bool FlickSpeed_AirStep(int32_t nSlot, float fDx, float fDy)
{
	if (!ValidSlot(nSlot))
		return false;
	EndFlick& flick = s_aFlicks[nSlot];
	// A quick step is the phone's own flick and needs no reading.
	const bool bSlow = fDx * fDx + fDy * fDy < k_fPhonePop * k_fPhonePop;
	flick.afAirX[flick.nAirNext] = bSlow ? fDx : 0.0f;
	flick.afAirY[flick.nAirNext] = bSlow ? fDy : 0.0f;
	flick.nAirNext = (flick.nAirNext + 1) % k_nRelaxedSteps;
	float fX = 0.0f;
	float fY = 0.0f;
	for (int32_t i = 0; i < k_nRelaxedSteps; ++i)
	{
		fX += flick.afAirX[i];
		fY += flick.afAirY[i];
	}
	flick.bAirRelaxed = flick.bAirRelaxed || fX * fX + fY * fY >= k_fRelaxedAlong * k_fRelaxedAlong;
	return flick.bAirRelaxed;
}

void FlickSpeed_RelaxedPopStarted(int32_t nSlot)
{
	if (!ValidSlot(nSlot))
		return;
	EndFlick& flick = s_aFlicks[nSlot];
	std::fill(std::begin(flick.afAlong), std::end(flick.afAlong), 0.0f);
	std::fill(std::begin(flick.afAcross), std::end(flick.afAcross), 0.0f);
}

bool FlickSpeed_Relaxed(int32_t nSlot)
{
	return ValidSlot(nSlot) && s_aFlicks[nSlot].bRelaxed;
}

int32_t FlickSpeed_TooSlowCount()
{
	return s_nTooSlow;
}
