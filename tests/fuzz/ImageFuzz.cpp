// Pictures as the texture loaders and the downloaded-picture cache decode them: the first byte
// picks PNG or JPEG and the JPEG flags; with its top bit, the picture is a file the player picked,
// decoded at its picked size (JPEG scaled in the decoder) and resampled into the picker's picture.
#include "FuzzFiles.h"

#include "media/Image.h"
#include "media/ImagePicker.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
	if (nSize < 1)
		return 0;
	const uint8_t nChoice = pData[0];
	if (nChoice & 0x80)
	{
		const std::string sPath = FuzzFiles_Write("picked", pData + 1, nSize - 1);
		Image* pPicked = ImagePicker_DecodeFile(sPath.c_str());
		CopyImageToImagePicker(pPicked);
		Image_Free(pPicked);
	}
	else if (nChoice & 1)
		Image_Free(Image_DecodeJpg(pData + 1, nSize - 1, (nChoice >> 1) & (k_nImageFlagAlphaFromColour | k_nImageFlagKeepSize)));
	else
		Image_Free(Image_DecodePng(pData + 1, nSize - 1));
	return 0;
}
