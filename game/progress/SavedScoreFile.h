#pragma once

#include <cstddef>
#include <cstdint>

// A score kept for the leaderboards with the compressed replay of its run, one checksummed and
// scrambled file per park, leaderboard and mode, in a folder of the account it belongs to:
// documents/rd<folder number>/<file number>.bin. Both numbers are mixed with a key so that the
// folder and file names do not read as account ids and level ids. Little-endian fields:
//   u8 version 3, s32 world, s32 level, s32 mode (mission index or -1), s32 score,
//   s32 time of saving (Unix seconds), s32 account id (low 32 bits), s32 n, n replay bytes,
//   s32 server table (absent in version 1: 2), s32 variant (absent before version 3: 0), u16 sum.

constexpr uint32_t k_nSavedScoreFolderKey = 0x5B1D3A97u;
constexpr uint32_t k_nSavedScoreFileKey = 0x2E64C8F1u;
constexpr uint8_t k_nSavedScoreFileVersion = 3;
// The server table every saved score is posted to.
constexpr int32_t k_nSavedScoreTable = 5;
// "rd" + 10 digits + "/" + 10 digits + ".bin" and the terminator fit with room to spare.
constexpr size_t k_nSavedScoreNameSize = 40;

// What a saved-score file holds; the replay bytes belong to the caller's buffer.
struct SavedScoreFileContent
{
	uint8_t nVersion = k_nSavedScoreFileVersion;
	int32_t nWorld = 0;
	int32_t nLevel = 0;              // a LeaderboardId
	int32_t nMode = -1;              // mission index, -1 for park leaderboards
	int32_t nScore = 0;
	int32_t nTime = 0;
	int32_t nUserId = -1;
	int32_t nLeaderboard = k_nSavedScoreTable;
	int32_t nVariant = 0;            // a LeaderboardMode
	int32_t nReplayLength = 0;
	uint8_t* pReplay = nullptr;      // read: owned by the caller (delete[]); write: read only
};

enum SavedScoreReadResult : int32_t
{
	eSavedScoreRead_Ok = 0,
	eSavedScoreRead_Missing = 1,     // the file cannot be opened
	eSavedScoreRead_Skipped = 2,     // a version this game does not read: left as it is
	eSavedScoreRead_Damaged = 3,     // a bad length or checksum: the file is worth nothing
};

// "rd<n>" for an account (its low 32 bits) and "<n>.bin" for a park, level and variant. False
// when the buffer is too small.
bool SavedScoreFile_FolderName(int64_t nUserId, char* szName, size_t nSize);
bool SavedScoreFile_FileName(int nWorld, int nLevel, int nVariant, char* szName, size_t nSize);
// "rd<n>/<m>.bin", the name File::Load takes in the documents folder.
bool SavedScoreFile_RelativeName(int64_t nUserId, int nWorld, int nLevel, int nVariant, char* szName, size_t nSize);
// Whether a folder entry is named as a saved-score file: digits, then ".bin".
bool SavedScoreFile_IsFileName(const char* szName);

// Writes the file in the current account's folder, creating the folder; true when it reached the
// disk. The version written is always 3.
bool SavedScoreFile_Write(int64_t nUserId, const SavedScoreFileContent& content);
// Reads a file of the documents folder by its relative name. With bReplay the replay bytes are
// returned in content.pReplay, else they are only summed. A replay length below the 144-byte
// header, above the largest block or beyond the file's end is damage, found before anything is
// allocated.
SavedScoreReadResult SavedScoreFile_Read(const char* szRelativeName, bool bReplay, SavedScoreFileContent& content);
// Removes a file of the documents folder by its relative name.
void SavedScoreFile_Delete(const char* szRelativeName);

// Unix seconds, from the system clock unless a test put its own clock in.
int32_t SavedScoreFile_Now();
void SavedScoreFile_SetClock(int32_t (*pfnNow)());
