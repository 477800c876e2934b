// The options file, read over the settings; what it leaves must write and read back.
#include "FuzzFiles.h"

#include "game/frame/OptionsFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
	FuzzFiles_ReadAsCameAndSummed(pData, nSize, true, [nSize](const uint8_t* pBytes) {
		FuzzFiles_Write(k_szOptionsFileName, pBytes, nSize);
		if (OptionsFile_Read() && (!OptionsFile_Write() || !OptionsFile_Read()))
			std::abort();
	});
	return 0;
}
