#pragma once

// "st.bin" read back as the game reads it: its recorded values, empty without a file or when the
// reader refused it.

#include "game/progress/SessionFile.h"

#include <cstdint>
#include <vector>

inline std::vector<uint32_t> SessionValues_Read()
{
	uint32_t* pValues = nullptr;
	int nBytes = 0;
	GetExistingSessionData(&pValues, &nBytes);
	std::vector<uint32_t> values;
	if (pValues)
		values.assign(pValues, pValues + nBytes / 4);
	delete[] pValues;
	return values;
}
