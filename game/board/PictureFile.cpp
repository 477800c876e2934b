/*
 * Stores a player's deck or grip picture as one binary file and reads it back. The account and
 * slot choose the name, and before a read a missing account file can be filled from the shared
 * one. Writer and reader must keep the same layout: three header words, the pixels, then a check
 * byte. The kind sets the start of that byte, so a deck file read as a grip is refused.
 */
#include "game/board/PictureFile.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "media/File.h"
#include "media/FilePaths.h"
#include "media/Image.h"

namespace
{

// The check byte's start values.
constexpr uint8_t k_pnCheckStart[2] = {0x5D, 0xA7};
constexpr const char* k_pszPrefix[2] = {"deckimg", "gripimg"};
constexpr const char* k_pszShared[2] = {"deckimg.bin", "gripimg.bin"};
constexpr int k_nHeaderBytes = 12;
constexpr int k_nSlots = 10;

// XOR makes the result independent of pixel order: deck bytes 0x01 and 0x02 give 0x5D ^ 0x01 ^
// 0x02 = 0x5E.
uint8_t CheckByte(PictureKind eKind, const unsigned char* pPixels, size_t nBytes)
{
	uint8_t n = k_pnCheckStart[eKind];
	for (size_t i = 0; i < nBytes; ++i)
		n ^= pPixels[i];
	return n;
}

} // namespace

void PictureFile_Name(PictureKind eKind, int64_t nUserId, int nSlot, char (&szName)[k_nPictureFileNameSize])
{
	if (nUserId == -1)
		snprintf(szName, sizeof szName, "%s", k_pszShared[eKind]);
	else if (nSlot <= 0 || nSlot >= k_nSlots)
		snprintf(szName, sizeof szName, "%s_%lld.bin", k_pszPrefix[eKind], static_cast<long long>(nUserId));
	else
		snprintf(szName, sizeof szName, "%s_%lld_%d.bin", k_pszPrefix[eKind], static_cast<long long>(nUserId), nSlot);
}

const char* PictureFile_SharedName(PictureKind eKind)
{
	return k_pszShared[eKind];
}

void PictureFile_NameForReading(PictureKind eKind, int64_t nUserId, int nSlot, char (&szName)[k_nPictureFileNameSize])
{
	PictureFile_Name(eKind, nUserId, nSlot, szName);
	if (nUserId == -1)
		return;
	const char* szPath = GetDocumentsPath(szName);
	const char* szSharedPath = GetDocumentsPath(k_pszShared[eKind]);
	if (szPath == nullptr || szSharedPath == nullptr)
		return;
	const std::string sPath = szPath;
	const std::string sSharedPath = szSharedPath;
	std::error_code error;
	// An existing account file is left as it is. Errors go into the error code instead of being
	// thrown, so after a failed copy the name is still returned and the read finds no file.
	if (!std::filesystem::exists(sPath, error) && std::filesystem::is_regular_file(sSharedPath, error))
		std::filesystem::copy_file(sSharedPath, sPath, error);
}

bool PictureFile_Write(const char* szName, PictureKind eKind, const Image& image)
{
	// Whole bytes per pixel. The checks come before the file is opened for writing, so a refused
	// picture leaves a stored one untouched.
	const int nBytesPerPixel = image.nBitsPerPixel / 8;
	if (image.pPixels == nullptr || image.nWidth < 1 || image.nHeight < 1 || image.nWidth > k_nPictureLargestSide
		|| image.nHeight > k_nPictureLargestSide || (nBytesPerPixel != 3 && nBytesPerPixel != 4))
		return false;
	File file;
	if (!file.Load(szName, File::eModeWrite, File::eLocationDocuments))
		return false;
	// At most 4096 * 4096 * 4 = 67108864 bytes, which fits the int that Write takes.
	const size_t nBytes = static_cast<size_t>(image.nWidth) * static_cast<size_t>(image.nHeight) * nBytesPerPixel;
	file.WriteU32(static_cast<uint32_t>(image.nWidth));
	file.WriteU32(static_cast<uint32_t>(image.nHeight));
	file.WriteU32(static_cast<uint32_t>(nBytesPerPixel * 8));
	file.Write(image.pPixels, static_cast<int>(nBytes));
	file.WriteU8(CheckByte(eKind, image.pPixels, nBytes));
	return file.Close();
}

Image* PictureFile_Read(const char* szName, PictureKind eKind)
{
	File file;
	if (!file.Load(szName, File::eModeRead, File::eLocationDocuments))
		return nullptr;
	const int nSize = file.GetSize();
	const uint32_t nWidth = file.ReadU32();
	const uint32_t nHeight = file.ReadU32();
	const uint32_t nBits = file.ReadU32();
	// The sizes come from the file: only a picture the file holds exactly is read.
	if (nWidth < 1 || nHeight < 1 || nWidth > k_nPictureLargestSide || nHeight > k_nPictureLargestSide
		|| (nBits != 24 && nBits != 32))
		return nullptr;
	const size_t nBytes = static_cast<size_t>(nWidth) * nHeight * (nBits / 8);
	// A 2 x 2 picture at 24 bits must be 12 + 12 + 1 = 25 bytes long. Checking this first keeps a
	// false header from causing a large allocation.
	if (nSize < 0 || static_cast<size_t>(nSize) != k_nHeaderBytes + nBytes + 1)
		return nullptr;
	// The vector frees itself on the early return below; the Image is created once the check byte
	// has matched.
	std::vector<unsigned char> pixels(nBytes);
	file.Read(pixels.data(), static_cast<int>(nBytes));
	const uint8_t nCheck = file.ReadU8();
	if (file.HasFailed() || nCheck != CheckByte(eKind, pixels.data(), nBytes))
		return nullptr;
	auto* pImage = new Image();
	pImage->nWidth = static_cast<int>(nWidth);
	pImage->nHeight = static_cast<int>(nHeight);
	pImage->nBitsPerPixel = static_cast<int>(nBits);
	pImage->pPixels = new unsigned char[nBytes];
	std::copy(pixels.begin(), pixels.end(), pImage->pPixels);
	return pImage;
}
