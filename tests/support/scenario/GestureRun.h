#pragma once

#include <string>
#include <vector>

#include "support/TrickLog.h"
#include "support/scenario/Scenario.h"

// A player's gesture from a touch-script file of tests/game/touches, played on the harness: level
// ground, the board rolling nose first at 20 away from the camera behind it, the trick records,
// the landed-trick log and the score reset, English names, and the trick log listening.
class GestureRun
{
public:
	// False, with the reason in *pError, when the harness does not start or the script cannot be
	// read.
	bool Play(const char* szScript, int nFrames, std::string* pError);

	Scenario scenario;
	TrickLog log;
	// For each trick event of the log, in order, the board as the detector read it in the step
	// that recorded the trick (the record of the frame before).
	std::vector<ScenarioStep> evaluated;
};
