#include "online/StoragePaths.h"

#include <cstring>

namespace
{
bool IsPlainCharacter(char c)
{
	return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
		c == '-';
}

bool StartsWith(const char* szName, const char* szPrefix)
{
	return std::strncmp(szName, szPrefix, std::strlen(szPrefix)) == 0;
}

const char* const k_apszWritableSuffixes[] = {".jpg", ".png", ".pvr", ".bin", ".json"};
const char* const k_apszSaveNames[] = {"options.bin", "st.bin", "globalStats.bin", "deck_catalogue_local.json"};
const char* const k_apszSavePrefixes[] = {"stats", "gc_", "tmpStatsKey", "gifts_"};
}

bool StoragePath_IsSegment(const char* szText, int nLength)
{
	if (szText == nullptr)
		return false;
	const size_t nSize = nLength < 0 ? std::strlen(szText) : static_cast<size_t>(nLength);
	if (nSize == 0 || (nSize == 1 && szText[0] == '.') || (nSize == 2 && szText[0] == '.' && szText[1] == '.'))
		return false;
	for (size_t n = 0; n < nSize; ++n)
	{
		if (!IsPlainCharacter(szText[n]))
			return false;
	}
	return true;
}

bool StoragePath_IsRemotePath(const char* szPath)
{
	if (szPath == nullptr)
		return false;
	const size_t nSize = std::strlen(szPath);
	if (nSize == 0 || nSize > static_cast<size_t>(k_nStoragePathMax))
		return false;
	const char* pSegment = szPath;
	for (;;)
	{
		const char* pSlash = std::strchr(pSegment, '/');
		const int nLength = static_cast<int>(pSlash ? pSlash - pSegment : std::strlen(pSegment));
		if (!StoragePath_IsSegment(pSegment, nLength))
			return false;
		if (pSlash == nullptr)
			return true;
		pSegment = pSlash + 1;
	}
}

bool StoragePath_EndsWith(const char* szName, const char* szSuffix)
{
	const size_t nName = std::strlen(szName);
	const size_t nSuffix = std::strlen(szSuffix);
	return nName >= nSuffix && std::strcmp(szName + nName - nSuffix, szSuffix) == 0;
}

bool StoragePath_IsLocalName(const char* szName)
{
	if (szName == nullptr || std::strlen(szName) > static_cast<size_t>(k_nStoragePathMax) ||
		!StoragePath_IsSegment(szName) || szName[0] == '.' || StoragePath_EndsWith(szName, ".tmp"))
		return false;
	bool bWritable = false;
	for (const char* szSuffix : k_apszWritableSuffixes)
		bWritable = bWritable || StoragePath_EndsWith(szName, szSuffix);
	if (!bWritable)
		return false;
	for (const char* szSave : k_apszSaveNames)
	{
		if (std::strcmp(szName, szSave) == 0)
			return false;
	}
	for (const char* szPrefix : k_apszSavePrefixes)
	{
		if (StartsWith(szName, szPrefix))
			return false;
	}
	return true;
}
