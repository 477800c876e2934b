#pragma once
// The game tests' touch-script files (tests/game/touches), read as the shell reads one: a script
// that does not read fails the test that asked for it and plays as no touches at all.

#include "support/scenario/Scenario.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

inline std::vector<TouchScriptEvent> GameTouchScripts_Read(const char* szScript)
{
	std::vector<TouchScriptEvent> events;
	std::string sError;
	EXPECT_TRUE(Scenario_ReadTouchEvents(std::string(ZEMBRA_SOURCE_DIR "/tests/game/touches/") + szScript, &events, &sError))
		<< sError;
	return events;
}
