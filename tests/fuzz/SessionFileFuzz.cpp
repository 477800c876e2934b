// The play sessions waiting for upload: what the reader hands over is in order and starts with
// the start it answers.
#include "FuzzFiles.h"

#include "game/progress/SessionFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
	FuzzFiles_ReadAsCameAndSummed(pData, nSize, true, [nSize](const uint8_t* pBytes) {
		FuzzFiles_Write(k_szSessionFile, pBytes, nSize);
		uint32_t* pValues = nullptr;
		int nBytes = 0;
		const int64_t nFirst = GetExistingSessionData(&pValues, &nBytes);
		if (pValues == nullptr ? nFirst != -1 : nFirst != int64_t(pValues[0]))
			std::abort();
		for (int i = 1; i < nBytes / 4; ++i)
		{
			if (pValues[i] < pValues[i - 1])
				std::abort();
		}
		delete[] pValues;
	});
	return 0;
}
