#pragma once

#include "screens/UiFormZembra.h"

#include <cstdint>

struct MissionInfo;
struct MissionState;

extern UiFormFactory FormFactory_MissionFinished;

// The end of a mission: its name, the player's time, score or accuracy with the medal reached,
// the three medal thresholds, and the way on: Retry plays the mission again from its intro,
// Continue goes to the next tutorial or back to free skating. The result was stored before the
// screen opened; the screen changes none of it.
class UiFormMissionFinished : public UiFormZembra
{
public:
	UiFormMissionFinished();

	static void OnRetry(UiControlButton* pButton);
	static void OnContinue(UiControlButton* pButton);

	// The result text of a finished mission into a buffer of k_nTextCapacity characters; empty
	// for a kind the game does not know.
	static void FormatResult(const MissionInfo& mission, const MissionState& state, int32_t nScore, wchar_t* szText);

	static constexpr int k_nTextCapacity = 256;

	UiControlLabel* pNameLabel = nullptr;
	UiControlLabel* pResultLabel = nullptr;
};

// The last mission result of the run, as the result screen showed it; park -1 before any.
struct MissionResultRecord
{
	int32_t nPark = -1;
	int32_t nMission = 0;
	int32_t nState = 0;
	int32_t nScore = 0;
};

extern MissionResultRecord g_lastMissionResult;
