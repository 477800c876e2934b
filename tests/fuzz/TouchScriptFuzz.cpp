// The headless player's touch script text.
#include "shell/TouchScript.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
	// Built from pointer and length, so zero bytes inside the input reach the parser instead of
	// ending the text.
	const std::string sText(reinterpret_cast<const char*>(pData), nSize);
	std::vector<TouchScriptEvent> events;
	std::string sError;
	TouchScript_Parse(sText, &events, &sError);
	return 0;
}
