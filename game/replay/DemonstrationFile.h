#pragma once

#include <cstddef>
#include <cstdint>

// A mission's demonstration run, as shipped in the bundle or downloaded into the support folder:
//   s32 0, then one compressed replay block filling the rest of the file, then the u16 sum,
// scrambled from the first byte. A first word other than 0 marks a file that is no demonstration
// of this game's kind: it is left alone without a word.

enum DemonstrationReadResult : int32_t
{
	eDemonstrationRead_Ok = 0,
	eDemonstrationRead_Missing = 1,       // in neither place
	eDemonstrationRead_NotOurs = 2,       // its first word is not 0
	eDemonstrationRead_Damaged = 3,       // a block too short or too long, or a bad sum
};

// What a read found; the block is the caller's (delete[]).
struct DemonstrationFileContent
{
	uint8_t* pBlock = nullptr;
	size_t nBytes = 0;
	bool bFromSupport = false;            // the support folder's copy was read
};

// Reads the named demonstration from the bundle, else from the support folder. The block's length
// (at least the 144-byte header, at most the largest block) is checked before anything is
// allocated; nothing is returned unless the sum matches.
DemonstrationReadResult DemonstrationFile_Read(const char* szName, DemonstrationFileContent& content);
// The same read with the downloaded copy first: the documents folder, else the bundle. The park's
// markers look there, as they look for every downloadable resource.
DemonstrationReadResult DemonstrationFile_ReadDownloadedFirst(const char* szName, DemonstrationFileContent& content);
// Writes a block as a demonstration file at a full path; true when it reached the disk.
bool DemonstrationFile_Write(const char* szPath, const void* pBlock, size_t nBytes);
// Removes the support folder's copy, so that the next download fetches it afresh.
void DemonstrationFile_DeleteFromSupport(const char* szName);
