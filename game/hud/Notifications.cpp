/*
 * Runs two small state machines that slide the currency and trick-flow notices on, hold them,
 * count them out and slide them off, a fixed step per call. Notifications_Update either pushes
 * both out or steps the currency notice and then the flow notice. The two global records hold
 * state, position and numbers, which ScreenNotices.cpp reads to draw. The currency notice does not
 * start while the flow notice is up, so credits earned meanwhile gather in nPending.
 */
#include "game/hud/Notifications.h"

#include "board/TrickState.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/frame/OptionsFile.h"
#include "game/hud/Hud.h"
#include "game/progress/Stats.h"
#include "ui/UiFont.h"

#include <cmath>
#include <cwchar>

StarCreditsNotification g_notificationSC;
FlowNotification g_notificationFlow;

namespace
{

constexpr float k_fSlideStep = 16.0f;
constexpr float k_fTextScale = 0.6f;
constexpr float k_fHoldSeconds = 1.0f;
constexpr int32_t k_nCreditsMargin = 50;
constexpr int32_t k_nFlowTargetX = 50;
// The flow total holds this long after its multiplier is counted in.
constexpr float k_fFlowTotalSeconds = 3.0f;
// The multiplier counts down one about every 0.05 s: the timer keeps what passed beyond 0.034.
constexpr float k_fMultiplierStep = 0.05f;
constexpr float k_fMultiplierCarry = 0.034f;

enum
{
	eStateIdle = 0,
	eStateSlidingIn = 1,
	eStateSlidingOut = 2,
	eStateHolding = 3,
	eStateCounting = 4,
};

int32_t StarCreditsBalance()
{
	return g_stats.nStarCredits + g_stats.nStarCreditsOtherDevices;
}

int32_t MeasureNoticeText(const wchar_t* szText)
{
	return Hud_MeasureText(g_pUiFont, k_fTextScale, szText).width;
}

bool UserSlowMotion()
{
	return g_bUserSlowMo && g_bIsSlowMo;
}

}

// An idle notice is placed at the right edge and its stop measured here, but it stays idle until
// the update starts the slide. One already up keeps its stop and goes back to sliding in, so a
// holding notice restarts its hold and a leaving one returns.
void StarCreditsNotification_AddCredit(int nAmount)
{
	// A negative amount would never count down to 0 and hold the notice on screen for good.
	if (nAmount <= 0)
		return;
	StarCreditsNotification& notice = g_notificationSC;
	notice.nPending += nAmount;
	if (notice.nState == eStateIdle)
	{
		const float fWidth = std::trunc(g_hud.fWidth);
		notice.fX = fWidth;
		wchar_t szText[64];
		swprintf(szText, 64, L"SC %d + %d", StarCreditsBalance(), notice.nPending);
		notice.nTargetX = int32_t(fWidth) - k_nCreditsMargin - MeasureNoticeText(szText);
	}
	else
	{
		notice.nState = eStateSlidingIn;
	}
}

void StarCreditNotification_Update(float)
{
	StarCreditsNotification& notice = g_notificationSC;
	// The currency waits while the flow notice shows.
	if (g_notificationFlow.nState != eStateIdle && notice.nState == eStateIdle)
		return;
	switch (notice.nState)
	{
	case eStateIdle:
		if (notice.nPending != 0)
			notice.nState = eStateSlidingIn;
		break;
	case eStateSlidingIn:
		notice.fX -= k_fSlideStep;
		if (notice.fX < float(notice.nTargetX))
		{
			notice.fX = float(notice.nTargetX);
			notice.fTimer = 0.0f;
			notice.nState = eStateHolding;
		}
		break;
	case eStateHolding:
		notice.fTimer += k_fStepSeconds;
		if (notice.fTimer > k_fHoldSeconds)
		{
			notice.fTimer = 0.0f;
			notice.nState = eStateCounting;
		}
		break;
	case eStateCounting:
		notice.fTimer += k_fStepSeconds;
		if (notice.nPending != 0)
		{
			// Small amounts count one by one, a little slower as they run out; large ones fast.
			const double dThreshold = 0.02 - 0.001 * double(notice.nPending);
			if (double(notice.fTimer) > dThreshold)
			{
				// The shift takes one more credit for each 64 pending: 640 falls by 11 to 629,
				// while 1 lands exactly on 0, the value that ends the count.
				notice.nPending = notice.nPending - 1 - (notice.nPending >> 6);
				notice.fTimer = float(double(notice.fTimer) - dThreshold);
			}
		}
		else if (notice.fTimer > k_fHoldSeconds)
		{
			notice.fTimer = 0.0f;
			notice.nState = eStateSlidingOut;
		}
		break;
	case eStateSlidingOut:
		notice.fX += k_fSlideStep;
		if (notice.fX > std::trunc(g_hud.fWidth))
		{
			notice.fTimer = 0.0f;
			notice.nState = eStateIdle;
		}
		break;
	default:
		break;
	}
}

void FlowNotification_Update(float)
{
	FlowNotification& notice = g_notificationFlow;
	const TrickFlow& flow = g_trickFlow;
	// This test comes before the line's end is noted, so a line whose combo count is already 0 on
	// that step vanishes without a count-out. Once bLineEnded is set, the notice plays on even
	// with the count at 0.
	if (flow.nComboCount == 0 && !notice.bLineEnded)
	{
		notice.nState = eStateIdle;
		return;
	}
	if (!notice.bLineEnded && notice.nState != eStateIdle)
	{
		notice.nMultiplier = int32_t(flow.fMultiplier);
		notice.nScore = flow.nFlowScore;
		if (!flow.bActive)
			notice.bLineEnded = 1;
	}
	switch (notice.nState)
	{
	case eStateIdle:
		if (flow.bActive && !UserSlowMotion())
		{
			notice.nScore = flow.nFlowScore;
			notice.nMultiplier = int32_t(flow.fMultiplier);
			notice.bLineEnded = 0;
			notice.nTargetX = k_nFlowTargetX;
			wchar_t szText[64];
			swprintf(szText, 64, L"%d \x00D7 %d", notice.nScore, notice.nMultiplier);
			notice.nTextWidth = MeasureNoticeText(szText);
			notice.fX = float(-notice.nTextWidth);
			notice.nState = eStateSlidingIn;
		}
		break;
	case eStateSlidingIn:
		notice.fX += k_fSlideStep;
		// With a text 200 wide, 16 steps take fX from -200 to 56, past the stop at 50, and it is
		// set back to 50.
		if (notice.fX > float(notice.nTargetX))
		{
			notice.fX = float(notice.nTargetX);
			notice.fTimer = 0.0f;
			notice.nState = eStateHolding;
		}
		break;
	case eStateHolding:
		if (notice.bLineEnded)
			notice.nState = eStateCounting;
		break;
	case eStateCounting:
	{
		const float fBefore = notice.fTimer;
		notice.fTimer += k_fStepSeconds;
		if (notice.nMultiplier < 2)
		{
			if (notice.fTimer > k_fFlowTotalSeconds)
			{
				notice.fTimer = 0.0f;
				notice.nState = eStateSlidingOut;
			}
		}
		else if (notice.fTimer > k_fMultiplierStep)
		{
			--notice.nMultiplier;
			// From 0, steps of 0.016 s pass 0.05 on the fourth (0.064), leaving 0.048 - 0.034 =
			// 0.014, so the next count takes three. nScore stays put: the drawn score is nScore
			// over the multiplier, so 1200 at 4 shows 300, 400, 600, then 1200.
			notice.fTimer = fBefore - k_fMultiplierCarry;
		}
		break;
	}
	case eStateSlidingOut:
		notice.fX -= k_fSlideStep;
		if (notice.fX < float(-notice.nTextWidth))
		{
			notice.fTimer = 0.0f;
			notice.nState = eStateIdle;
		}
		break;
	default:
		break;
	}
}

void Notifications_Update(float)
{
	const bool bFreeSkate = g_eGameMode != eGameModeMenus && g_eGameType == eGameTypeFreeSkate;
	if (!bFreeSkate || g_bNotificationsEnabled)
	{
		if (g_notificationSC.nState != eStateIdle)
		{
			// Set again on each call, so the notice can only move outward here. In the free-skate
			// type the pending credits survive and bring the notice back once normal stepping
			// resumes; other types drop them.
			g_notificationSC.nState = eStateSlidingOut;
			if (g_eGameType != eGameTypeFreeSkate)
				g_notificationSC.nPending = 0;
			StarCreditNotification_Update();
		}
		if (g_notificationFlow.nState != eStateIdle)
		{
			g_notificationFlow.nState = eStateSlidingOut;
			FlowNotification_Update();
		}
		return;
	}
	if (UserSlowMotion() && g_notificationFlow.nState != eStateIdle)
		g_notificationFlow.nState = eStateSlidingOut;
	StarCreditNotification_Update();
	FlowNotification_Update();
}
