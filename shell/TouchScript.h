#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A timed list of touches that a run replays, one event a line:
//   <milliseconds from the start of the run> <down|move|up> <touch id> <x> <y>
//   <milliseconds> cancel
// Positions are view points from the top-left corner. Blank lines and lines starting with '#'
// are skipped. Times must not decrease.
struct TouchScriptEvent
{
	enum Kind
	{
		eDown,
		eMove,
		eUp,
		eCancel,
	};

	double fTimeMs = 0.0;
	Kind eKind = eDown;
	uint64_t nId = 0;
	float fX = 0.0f;
	float fY = 0.0f;
};

// Reads a script from its text. False, with the line number and the reason in *pError, for any
// line that is not one of the forms above or whose numbers are out of range.
bool TouchScript_Parse(const std::string& sText, std::vector<TouchScriptEvent>* pEvents, std::string* pError);
