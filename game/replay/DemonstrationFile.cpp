/*
 * Reads and writes demonstration files, and turns a file into a checked block in memory. The two
 * read functions differ only in where they look and in which order; both hand the opened file to
 * ReadOpened, which checks the leading word, the length and the sum before it gives the block
 * away. DemonstrationFile_Write keeps the same layout and the same length limits, so what it
 * writes passes those checks.
 */
#include "game/replay/DemonstrationFile.h"

#include "game/replay/ReplayCompressed.h"
#include "media/File.h"
#include "media/FilePaths.h"

#include <cstdio>

namespace
{
// The word before the block; anything else is not a demonstration this game reads.
constexpr int32_t k_nDemonstrationWord = 0;
// The sum that ends the file.
constexpr long k_nTrailerBytes = 2;
}   // namespace

namespace
{

DemonstrationReadResult ReadOpened(File& file, DemonstrationFileContent& content)
{
	// Both switches must be on before the first read, since the leading word is itself scrambled
	// and the writer sets them at the same point.
	file.bScramble = true;
	file.bCheckSum = true;
	const int32_t nWord = file.ReadS32();
	if (file.HasFailed())
	{
		file.Close();
		return eDemonstrationRead_Damaged;
	}
	if (nWord != k_nDemonstrationWord)
	{
		file.Close();
		return eDemonstrationRead_NotOurs;
	}
	const long nPosition = file.Tell();
	const int nSize = file.GetSize();
	// What lies between the word and the sum is the block: with a size of 1000 and a position of
	// 4, it is 1000 - 4 - 2 = 994 bytes.
	const long nBlock = static_cast<long>(nSize) - nPosition - k_nTrailerBytes;
	if (nPosition < 0 || nSize < 0 || nBlock < static_cast<long>(sizeof(ReplayCompressedHeader)) ||
		static_cast<size_t>(nBlock) > k_nReplayBlockBytes)
	{
		file.Close();
		return eDemonstrationRead_Damaged;
	}
	uint8_t* pBlock = new uint8_t[static_cast<size_t>(nBlock)];
	file.Read(pBlock, static_cast<int>(nBlock));
	const bool bSumOk = file.ReadCheckSum() && !file.HasFailed();
	file.Close();
	if (!bSumOk)
	{
		delete[] pBlock;
		return eDemonstrationRead_Damaged;
	}
	// Ownership passes to the caller only here; the failure paths above free the block or have not
	// allocated it yet.
	content.pBlock = pBlock;
	content.nBytes = static_cast<size_t>(nBlock);
	return eDemonstrationRead_Ok;
}

}   // namespace

DemonstrationReadResult DemonstrationFile_Read(const char* szName, DemonstrationFileContent& content)
{
	// The reset leaves a null block on failure. It frees nothing, so a block from an earlier read
	// must be deleted beforehand.
	content = DemonstrationFileContent();
	File file;
	// Downloaded parks bring their demonstrations into the support folder instead.
	const char* szBundlePath = FindResPath(szName);
	if (szBundlePath == nullptr || !file.LoadFromPath(szBundlePath, File::eModeRead))
	{
		if (!file.Load(szName, File::eModeRead, File::eLocationSupport))
			return eDemonstrationRead_Missing;
		// Set before the content is checked, so a damaged copy is still known to come from the
		// support folder.
		content.bFromSupport = true;
	}
	return ReadOpened(file, content);
}

DemonstrationReadResult DemonstrationFile_ReadDownloadedFirst(const char* szName, DemonstrationFileContent& content)
{
	content = DemonstrationFileContent();
	File file;
	if (!file.Load(szName, File::eModeRead, File::eLocationDocuments))
	{
		const char* szBundlePath = GetResPath(szName);
		if (szBundlePath == nullptr || !file.LoadFromPath(szBundlePath, File::eModeRead))
			return eDemonstrationRead_Missing;
	}
	return ReadOpened(file, content);
}

bool DemonstrationFile_Write(const char* szPath, const void* pBlock, size_t nBytes)
{
	if (pBlock == nullptr || nBytes < sizeof(ReplayCompressedHeader) || nBytes > k_nReplayBlockBytes)
		return false;
	File file;
	if (!file.LoadFromPath(szPath, File::eModeWrite))
		return false;
	file.bScramble = true;
	file.bCheckSum = true;
	file.WriteS32(k_nDemonstrationWord);
	file.Write(pBlock, static_cast<int>(nBytes));
	file.WriteCheckSum();
	const bool bWritten = !file.HasFailed();
	// Close stands first so that the file is closed even when a write has failed.
	return file.Close() && bWritten;
}

void DemonstrationFile_DeleteFromSupport(const char* szName)
{
	if (const char* szPath = GetSupportPath(szName))
		std::remove(szPath);
}
