#pragma once

#include <cstdint>

// Two short notices slide into the top of the play screen in free skate: the currency notice when
// StarCredits are earned, and the trick-flow notice for the running line of tricks. States of
// both: 0 idle, 1 sliding in, 2 sliding out, 3 holding, 4 counting. Positions are HUD units.

// Shows the balance and counts the earned amount into it; it enters from the right edge.
struct StarCreditsNotification
{
	int32_t nState = 0;
	int32_t nPending = 0;       // credits not counted in yet
	int32_t nTargetX = 0;
	float fX = 0.0f;
	float fTimer = 0.0f;
};

// Shows the running line's score and, when the line ends, counts its multiplier down into the
// total; it enters from the left edge.
struct FlowNotification
{
	int32_t nState = 0;
	int32_t nMultiplier = 1;
	int32_t nScore = 0;
	int32_t nTargetX = 0;
	int32_t nTextWidth = 0;
	float fX = 0.0f;
	float fTimer = 0.0f;
	uint8_t bLineEnded = 0;
};

extern StarCreditsNotification g_notificationSC;
extern FlowNotification g_notificationFlow;

// Earned credits to show (Stats' notice); amounts below 1 are ignored.
void StarCreditsNotification_AddCredit(int nAmount);
// One 0.016 s step of each notice (the argument is not read).
void StarCreditNotification_Update(float = 0.016f);
void FlowNotification_Update(float = 0.016f);
// One step of both: outside free-skate play, or while the notices are switched off, they slide
// away; the player's own slow motion sends the flow notice away.
void Notifications_Update(float = 0.016f);
