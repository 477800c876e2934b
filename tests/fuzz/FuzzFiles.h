#pragma once

// Readers that take a file by name get the fuzzer's bytes through a private folder set up once per
// process: documents, caches and bundle all under one temporary folder.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The documents folder (made on first use).
const std::string& FuzzFiles_Documents();
// Writes the bytes as the named file in the documents folder and returns its full path.
std::string FuzzFiles_Write(const char* szName, const uint8_t* pData, size_t nSize);
// The bytes of a file the game sums (and scrambles, when bScrambled), with the last two replaced
// by the trailer that matches everything before them. A mutation almost always breaks the sum, so
// a reader's stages past its trailer check are reached only through such a copy.
std::vector<uint8_t> FuzzFiles_WithTrailer(const uint8_t* pData, size_t nSize, bool bScrambled);
// Calls read(bytes) with the bytes as they came, then with FuzzFiles_WithTrailer's copy when that
// differs: the trailer check's failure and everything past it are both reached.
template <typename Read>
void FuzzFiles_ReadAsCameAndSummed(const uint8_t* pData, size_t nSize, bool bScrambled, Read read)
{
	read(pData);
	const std::vector<uint8_t> summed = FuzzFiles_WithTrailer(pData, nSize, bScrambled);
	if (nSize >= 2 && (summed[nSize - 2] != pData[nSize - 2] || summed[nSize - 1] != pData[nSize - 1]))
		read(static_cast<const uint8_t*>(summed.data()));
}
