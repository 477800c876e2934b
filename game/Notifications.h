#pragma once

#include <cstdint>

// The trick-flow notice at the top of the play screen: it shows the running line's score and,
// when the line ends, counts its multiplier down into the total. States: 0 idle, 1 sliding in,
// 2 sliding out, 3 holding, 4 counting.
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

extern FlowNotification g_notificationFlow;
