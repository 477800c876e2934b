#pragma once

#include <string>
#include <vector>

#include "support/TrickLog.h"
#include "support/scenario/Scenario.h"

// The harness for tricks: started with the trick records, the flow, the landed-trick log and the
// score reset, English names, and the trick log listening.
class TrickScenario
{
public:
	// False, with the reason in *pError, when the harness does not start.
	bool Start(std::string* pError);

	// A player's gesture from a touch-script file of tests/game/touches, as the scripts were made:
	// the harness started, the board rolling nose first at 20 on level ground away from the camera
	// behind it, then nFrames frames. False, with the reason, when the harness does not start or
	// the script cannot be read.
	bool Play(const char* szScript, int nFrames, std::string* pError);

	// Runs nFrames frames, noting for each new trick event the board as the detector read it.
	void Run(const std::vector<ScenarioTouch>& touches, int nFrames);

	Scenario scenario;
	TrickLog log;
	// For each trick event of the log, in order, the board as the detector read it in the step
	// that recorded the trick (the record of the frame before).
	std::vector<ScenarioStep> evaluated;
};
