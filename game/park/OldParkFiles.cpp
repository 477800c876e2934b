/*
 * Moves downloaded park files from the old folder to the support folder, one name at a time. A
 * name that fails at some step is skipped and the rest still get their turn; its old file stays,
 * so a later call can try again.
 */
#include "game/park/OldParkFiles.h"

#include "media/FilePaths.h"
#include "platform/Folders.h"

#include <cstdio>
#include <string>

namespace
{

// Copies the whole file; false, leaving no destination behind, when any read or write fails.
bool CopyWholeFile(const char* szFrom, const char* szTo)
{
	FILE* pIn = std::fopen(szFrom, "rb");
	if (pIn == nullptr)
		return false;
	FILE* pOut = std::fopen(szTo, "wb");
	if (pOut == nullptr)
	{
		std::fclose(pIn);
		return false;
	}
	bool bOk = true;
	char acBuffer[16384];
	for (;;)
	{
		const size_t nRead = std::fread(acBuffer, 1, sizeof(acBuffer), pIn);
		if (nRead > 0 && std::fwrite(acBuffer, 1, nRead, pOut) != nRead)
		{
			bOk = false;
			break;
		}
		// A short read means the end or an error, and only ferror tells them apart. An empty file
		// ends here at once and copies as empty.
		if (nRead < sizeof(acBuffer))
		{
			bOk = std::ferror(pIn) == 0;
			break;
		}
	}
	std::fclose(pIn);
	// Buffered bytes may be written only on closing, so a full disk can first show here.
	if (std::fclose(pOut) != 0)
		bOk = false;
	if (!bOk)
		std::remove(szTo);
	return bOk;
}

}

int32_t OldParkFiles_Move(const char* const* pszNames)
{
	int32_t nMoved = 0;
	for (const char* const* ppszName = pszNames; ppszName && *ppszName; ++ppszName)
	{
		// Both calls hand out paths from a shared store: keep copies.
		const char* szOld = GetSupportPathForCopy(*ppszName);
		if (szOld == nullptr)
			continue;
		const std::string sOld = szOld;
		const char* szNew = GetSupportPath(*ppszName);
		if (szNew == nullptr)
			continue;
		const std::string sNew = szNew;
		if (sOld == sNew || !Folders_IsFile(sOld.c_str()))
			continue;
		// The partial copy sits in the destination folder, so the rename stays on one volume.
		const std::string sPartial = sNew + ".part";
		if (!CopyWholeFile(sOld.c_str(), sPartial.c_str()))
			continue;
		if (std::rename(sPartial.c_str(), sNew.c_str()) != 0)
		{
			std::remove(sPartial.c_str());
			continue;
		}
		if (Folders_IsFile(sNew.c_str()))
		{
			std::remove(sOld.c_str());
			++nMoved;
		}
	}
	return nMoved;
}
