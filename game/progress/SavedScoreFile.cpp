/*
 * Stores each kept score with its replay in a scrambled, checksummed file whose path is computed
 * from account, park, level and variant. The name functions build that path, and Write uses them
 * to create the folder and then the file. Read takes a relative name, checks version, length and
 * checksum in that order, and tells a missing, a skipped and a damaged file apart. Save times can
 * come from a replaceable clock.
 */
#include "game/progress/SavedScoreFile.h"

#include <cstdio>
#include <ctime>
#include <string>

#include "game/replay/ReplayCompressed.h"
#include "media/File.h"
#include "media/FilePaths.h"
#include "platform/Folders.h"

namespace
{
int32_t SystemNow()
{
	return static_cast<int32_t>(time(nullptr));
}

int32_t (*s_pfnNow)() = SystemNow;

// snprintf returns the length the text needs without its terminator, so for a 40-byte buffer 39 is
// accepted and 40 means the name was cut.
bool Fits(int nWritten, size_t nSize)
{
	return nWritten > 0 && static_cast<size_t>(nWritten) < nSize;
}
}   // namespace

bool SavedScoreFile_FolderName(int64_t nUserId, char* szName, size_t nSize)
{
	// Ids that differ only above the low 32 bits share a folder.
	const uint32_t nNumber = static_cast<uint32_t>(nUserId) ^ k_nSavedScoreFolderKey;
	return Fits(std::snprintf(szName, nSize, "rd%u", nNumber), nSize);
}

bool SavedScoreFile_FileName(int nWorld, int nLevel, int nVariant, char* szName, size_t nSize)
{
	// Unsigned arithmetic: the variant's shift reaches the sign bit for nothing a player can
	// choose, but the name must not depend on overflow.
	const uint32_t nKey = (static_cast<uint32_t>(nLevel) | static_cast<uint32_t>(nWorld) << 10) +
		(static_cast<uint32_t>(nVariant) << 26);
	// Level 5, world 2 and variant 1 give (5 | 2048) + 67108864 = 67110917 before the key is mixed
	// in. The mode is not part of the name, so scores that differ only in mode share a file.
	return Fits(std::snprintf(szName, nSize, "%u.bin", nKey ^ k_nSavedScoreFileKey), nSize);
}

bool SavedScoreFile_RelativeName(int64_t nUserId, int nWorld, int nLevel, int nVariant, char* szName, size_t nSize)
{
	char szFolder[k_nSavedScoreNameSize];
	char szFile[k_nSavedScoreNameSize];
	return SavedScoreFile_FolderName(nUserId, szFolder, sizeof(szFolder)) &&
		SavedScoreFile_FileName(nWorld, nLevel, nVariant, szFile, sizeof(szFile)) &&
		Fits(std::snprintf(szName, nSize, "%s/%s", szFolder, szFile), nSize);
}

bool SavedScoreFile_IsFileName(const char* szName)
{
	if (szName == nullptr)
		return false;
	size_t nDigits = 0;
	while (szName[nDigits] >= '0' && szName[nDigits] <= '9')
		++nDigits;
	// The whole rest must match: "12.bin" passes, "12.bin.tmp" and ".bin" do not.
	return nDigits > 0 && std::string(szName + nDigits) == ".bin";
}

bool SavedScoreFile_Write(int64_t nUserId, const SavedScoreFileContent& content)
{
	char szFolder[k_nSavedScoreNameSize];
	char szName[k_nSavedScoreNameSize];
	if (!SavedScoreFile_FolderName(nUserId, szFolder, sizeof(szFolder)) ||
		!SavedScoreFile_RelativeName(nUserId, content.nWorld, content.nLevel, content.nVariant, szName, sizeof(szName)))
		return false;
	const char* szFolderPath = GetDocumentsPath(szFolder);
	if (szFolderPath == nullptr || !Folders_CreateAll(szFolderPath, 0700))
		return false;
	// Checked before the file is opened for writing, so refused content leaves a file already
	// there untouched.
	if (content.nReplayLength < 0 || (content.nReplayLength > 0 && content.pReplay == nullptr))
		return false;

	File file;
	if (!file.Load(szName, File::eModeWrite, File::eLocationDocuments))
		return false;
	file.bScramble = true;
	file.bCheckSum = true;
	file.WriteU8(k_nSavedScoreFileVersion);
	file.WriteS32(content.nWorld);
	file.WriteS32(content.nLevel);
	file.WriteS32(content.nMode);
	file.WriteS32(content.nScore);
	file.WriteS32(content.nTime);
	// The id is the parameter that also chose the folder; content.nUserId and content.nVersion are
	// not used here.
	file.WriteS32(static_cast<int32_t>(nUserId));
	file.WriteS32(content.nReplayLength);
	file.Write(content.pReplay, content.nReplayLength);
	file.WriteS32(content.nLeaderboard);
	file.WriteS32(content.nVariant);
	file.WriteCheckSum();
	return file.Close();
}

SavedScoreReadResult SavedScoreFile_Read(const char* szRelativeName, bool bReplay, SavedScoreFileContent& content)
{
	content.pReplay = nullptr;
	content.nReplayLength = 0;
	File file;
	if (!file.Load(szRelativeName, File::eModeRead, File::eLocationDocuments))
		return eSavedScoreRead_Missing;
	file.bScramble = true;
	file.bCheckSum = true;
	content.nVersion = file.ReadU8();
	if (content.nVersion == 0 || content.nVersion > k_nSavedScoreFileVersion)
	{
		file.Close();
		return eSavedScoreRead_Skipped;
	}
	content.nWorld = file.ReadS32();
	content.nLevel = file.ReadS32();
	content.nMode = file.ReadS32();
	content.nScore = file.ReadS32();
	content.nTime = file.ReadS32();
	content.nUserId = file.ReadS32();
	const int32_t nLength = file.ReadS32();
	// From here to the end the size also counts the fields behind the replay, so a file cut short
	// there passes the length test and is caught by the checksum step below.
	const long nPosition = file.Tell();
	const int nSize = file.GetSize();
	if (file.HasFailed() || nLength < static_cast<int32_t>(sizeof(ReplayCompressedHeader)) ||
		static_cast<size_t>(nLength) > k_nReplayBlockBytes || nPosition < 0 || nSize < 0 ||
		nLength > nSize - nPosition)
	{
		file.Close();
		return eSavedScoreRead_Damaged;
	}
	uint8_t* pReplay = new uint8_t[static_cast<size_t>(nLength)];
	file.Read(pReplay, nLength);
	content.nLeaderboard = content.nVersion >= 2 ? file.ReadS32() : 2;
	content.nVariant = content.nVersion >= 3 ? file.ReadS32() : 0;
	const bool bSumOk = file.ReadCheckSum() && !file.HasFailed();
	file.Close();
	if (!bSumOk)
	{
		delete[] pReplay;
		return eSavedScoreRead_Damaged;
	}
	// Length and replay are handed over only after the checksum holds, so on any other result the
	// caller has nothing to delete, though other fields may already be filled. Without bReplay the
	// length is set but the pointer stays null.
	content.nReplayLength = nLength;
	if (bReplay)
		content.pReplay = pReplay;
	else
		delete[] pReplay;
	return eSavedScoreRead_Ok;
}

void SavedScoreFile_Delete(const char* szRelativeName)
{
	const char* szPath = GetDocumentsPath(szRelativeName);
	if (szPath != nullptr)
		std::remove(szPath);
}

int32_t SavedScoreFile_Now()
{
	return s_pfnNow();
}

void SavedScoreFile_SetClock(int32_t (*pfnNow)())
{
	// Null brings the system clock back, so s_pfnNow can be called without a check.
	s_pfnNow = pfnNow != nullptr ? pfnNow : SystemNow;
}
