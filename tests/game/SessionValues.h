#pragma once

// "st.bin" read back as the game reads it: its recorded values, empty without a file or when the
// reader refused it.

#include "game/progress/SessionFile.h"

#include <cstdint>
#include <vector>

inline std::vector<int32_t> SessionValues_Read()
{
	int32_t* pValues = nullptr;
	int nBytes = 0;
	GetExistingSessionData(&pValues, &nBytes);
	std::vector<int32_t> values;
	if (pValues)
		values.assign(pValues, pValues + nBytes / 4);
	delete[] pValues;
	return values;
}
