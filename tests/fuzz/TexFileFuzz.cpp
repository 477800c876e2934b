// Raw ".tex" textures, plain or packed (first byte).
#include "FuzzFiles.h"

#include "media/File.h"
#include "media/TexFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
	if (nSize < 1)
		return 0;
	const bool bPacked = pData[0] & 1;
	const auto read = [nSize, bPacked](const uint8_t* pBytes) {
		FuzzFiles_Write("fuzz.tex", pBytes, nSize - 1);
		File file;
		if (!file.Load("fuzz.tex", File::eModeRead, File::eLocationDocuments))
			return;
		TexFileImage image;
		if (TexFile_Read(file, "fuzz.tex", bPacked, &image))
			delete[] image.pPixels;
		file.Close();
	};
	// Only a packed texture is summed (a plain one ends in two zeros).
	if (bPacked)
		FuzzFiles_ReadAsCameAndSummed(pData + 1, nSize - 1, true, read);
	else
		read(pData + 1);
	return 0;
}
