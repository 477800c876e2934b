#pragma once
// The game tests' touch-script files (tests/game/touches), read as the shell reads one: a script
// that does not read fails the test that asked for it and plays as no touches at all.

#include "support/scenario/Scenario.h"

#include <gtest/gtest.h>

#include <cstdint>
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

// One touch of a script made in a test, as a script's line gives it.
inline TouchScriptEvent GameTouchScripts_Event(double fTimeMs, TouchScriptEvent::Kind eKind, uint64_t nId, float x, float y)
{
	TouchScriptEvent event;
	event.fTimeMs = fTimeMs;
	event.eKind = eKind;
	event.nId = nId;
	event.fX = x;
	event.fY = y;
	return event;
}
