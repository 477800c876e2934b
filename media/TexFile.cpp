/*
 * Reads a texture's fields and pixels in file order, checks the claimed size against the bytes
 * left before allocating, and fills the caller's image only after the trailer matches.
 */
#include "media/TexFile.h"

#include "media/File.h"

bool TexFile_Read(File& file, const char* szName, bool bPacked, TexFileImage* pOut)
{
	if (pOut == nullptr || !file.IsOpen())
	{
		return false;
	}
	if (bPacked && !file.ReadHeaderOfCreatedWithEncryptionTool(szName, nullptr))
	{
		return false;
	}
	TexFileImage image;
	image.nGlFormat = file.ReadU32();
	image.nWidth = file.ReadU32();
	image.nHeight = file.ReadU32();
	image.nBytesPerPixel = image.nGlFormat == k_nTexFileFormatRgb ? 3 : 4;

	const long nPosition = file.Tell();
	const int nSize = file.GetSize();
	// One check covers the three field reads above; their values size nothing until it passes.
	if (file.HasFailed() || nPosition < 0 || nSize < 0 || nPosition > nSize)
	{
		return false;
	}
	// Each side alone must fit what is left, so that the product below cannot wrap.
	const uint64_t nRemaining = static_cast<uint64_t>(nSize - nPosition);
	if (image.nWidth == 0 || image.nHeight == 0 || image.nWidth > nRemaining || image.nHeight > nRemaining)
	{
		return false;
	}
	const uint64_t nPixelBytes = static_cast<uint64_t>(image.nWidth) * image.nHeight * image.nBytesPerPixel;
	// The 2 is the trailer: a 2 x 2 RGB picture has 12 pixel bytes and needs 14 left. Passing also
	// keeps the count within an int for the read.
	if (nPixelBytes + 2 > nRemaining)
	{
		return false;
	}
	image.pPixels = new unsigned char[nPixelBytes];
	file.Read(image.pPixels, static_cast<int>(nPixelBytes));
	if (!file.ReadCheckSum() || file.HasFailed())
	{
		// pOut has not received the buffer yet, so it is freed here.
		delete[] image.pPixels;
		return false;
	}
	*pOut = image;
	return true;
}
