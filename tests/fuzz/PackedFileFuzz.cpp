// Packed data files: the header, the scrambled payload and its checksum.
#include "FuzzFiles.h"

#include "media/File.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
	FuzzFiles_ReadAsCameAndSummed(pData, nSize, true, [nSize](const uint8_t* pBytes) {
		FuzzFiles_Write("fuzz.dat", pBytes, nSize);
		unsigned char* pPayload = nullptr;
		int nPayload = 0;
		if (File::DecrypteFileCreatedWithEncryptionTool("fuzz.dat", &pPayload, &nPayload))
			delete[] pPayload;
	});
	return 0;
}
