/*
 * Keeps the device-wide values in memory and moves them to and from one scrambled, checksummed
 * file. Load and Save must agree on the field order: version byte, entries, news id, reserved
 * byte, checksum. Load reads older versions by skipping the fields they lack, which then keep the
 * start values set by Clear. The entry arrays belong to the object and are freed in Clear alone.
 */
#include "game/progress/GlobalStats.h"

#include "media/File.h"

#include <cstring>

GlobalStats g_globalStats;

namespace
{

constexpr const char* k_szFileName = "globalStats.bin";
constexpr int k_nTrailerBytes = 2;

// Versions that introduced each field.
constexpr int k_nVersionNewsId = 2;
constexpr int k_nVersionEntries = 4;
constexpr int k_nVersionReserved = 5;

}   // namespace

GlobalStats::~GlobalStats()
{
	Clear();
}

void GlobalStats::Clear()
{
	// Pointers and count are reset after the delete, so Clear can run again: Load calls it before
	// reading and once more on damage, and the destructor calls it last.
	for (uint32_t i = 0; i < nEntryCount && ppszEntries; ++i)
		delete[] ppszEntries[i];
	delete[] ppszEntries;
	delete[] pnEntryLengths;
	ppszEntries = nullptr;
	pnEntryLengths = nullptr;
	nEntryCount = 0;
	nLastNewsId = -1;
	nVersion = -1;
	bReserved = 0;
}

bool GlobalStats::IsPurchased(const char* szIdentifier) const
{
	if (szIdentifier == nullptr || ppszEntries == nullptr)
		return false;
	for (uint32_t i = 0; i < nEntryCount; ++i)
	{
		if (ppszEntries[i] != nullptr && std::strcmp(ppszEntries[i], szIdentifier) == 0)
			return true;
	}
	return false;
}

bool GlobalStats::Load()
{
	File file;
	if (!file.Load(k_szFileName, File::eModeRead, File::eLocationDocuments))
		return false;
	const long nSize = file.GetSize();
	file.bScramble = true;
	file.bCheckSum = true;
	Clear();
	// Counts and lengths are checked against what is left before the trailer, before anything is
	// allocated for them.
	const auto BytesLeft = [&file, nSize] { return nSize - file.Tell() - k_nTrailerBytes; };

	bool bValid = nSize > 0;
	const int nFileVersion = file.ReadU8();
	bValid = bValid && nFileVersion >= 1 && nFileVersion <= k_nFileVersion;
	if (bValid && nFileVersion >= k_nVersionEntries)
	{
		const uint32_t nCount = file.ReadU32();
		// In a 100-byte file, version and count take 5 bytes and the trailer 2, so 93 are left and
		// at most 23 entries are accepted.
		bValid = static_cast<long>(nCount) <= BytesLeft() / 4;   // each entry has a length word
		if (bValid && nCount > 0)
		{
			// Zeroed pointers and a count set before the entries are read let Clear free a list
			// that was only partly filled.
			ppszEntries = new char*[nCount]();
			pnEntryLengths = new int32_t[nCount]();
			nEntryCount = nCount;
		}
		for (uint32_t i = 0; bValid && i < nCount; ++i)
		{
			const int32_t nLength = file.ReadS32();
			bValid = nLength >= 0 && nLength <= BytesLeft();
			if (bValid)
			{
				ppszEntries[i] = new char[nLength + 1];
				file.Read(ppszEntries[i], nLength);
				ppszEntries[i][nLength] = 0;
				pnEntryLengths[i] = nLength;
			}
		}
	}
	else if (bValid)
		file.ReadU32();   // an opaque word that nothing gives a meaning
	if (bValid && nFileVersion >= k_nVersionNewsId)
		nLastNewsId = file.ReadS32();
	if (bValid && nFileVersion >= k_nVersionReserved)
		bReserved = file.ReadU8();
	bValid = bValid && file.ReadCheckSum() && !file.HasFailed();
	if (!bValid)
	{
		Clear();
		return false;
	}
	nVersion = nFileVersion;
	return true;
}

void GlobalStats::Save()
{
	File file;
	if (!file.Load(k_szFileName, File::eModeWrite, File::eLocationDocuments))
		return;
	nVersion = k_nFileVersion;
	file.bScramble = true;
	file.bCheckSum = true;
	file.WriteU8(static_cast<uint8_t>(k_nFileVersion));
	const uint32_t nCount = ppszEntries ? nEntryCount : 0;
	file.WriteU32(nCount);
	for (uint32_t i = 0; i < nCount; ++i)
	{
		// The ending zero is not written; Load adds it again after the nLength bytes.
		const int32_t nLength = pnEntryLengths ? pnEntryLengths[i] : static_cast<int32_t>(std::strlen(ppszEntries[i]));
		file.WriteS32(nLength);
		file.Write(ppszEntries[i], nLength);
	}
	file.WriteS32(nLastNewsId);
	file.WriteU8(bReserved);
	file.WriteCheckSum();
	file.Close();
}
