/*
 * Merges local values with a key-value cloud store, either one value per key or one entry of a
 * dictionary under a key. Each function asks EnabledManager first and returns 0 without a usable
 * store; a return of 1 says only that the store was available, not that a value was found or
 * changed. Dictionary writers take a copy through TakeDictionary, change one entry and store the
 * whole dictionary again. The overloads for different number types share the templates KeepLarger
 * and SyncroniseEntry, where a merge has the same rule for each type.
 */
#include "online/VlCloud.h"

#include "online/ICloudManager.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <type_traits>

uint8_t VlCloud_bPauseWhileWaitingForApproval = 0;

namespace
{

// A stored text read into a caller's buffer keeps at most this many characters.
constexpr size_t k_nStoredTextLimit = 254;

// Null when there is no manager or it is not enabled. Asked afresh on each call, so the answer may
// change between two calls.
ICloudManager* EnabledManager()
{
	return g_pCloudManager && g_pCloudManager->IsICloudEnabled() ? g_pCloudManager : nullptr;
}

// The dictionary under the key, as a copy the caller may change; a bare number (or, for texts, a
// bare text) moves in under "-1"; anything else counts as missing.
KeyValueDictionary TakeDictionary(const KeyValue* pStored, bool bTexts)
{
	// A bare 5 comes back as a dictionary with the one entry "-1" holding 5. The store itself
	// changes only if the caller writes the result back, which then replaces the bare value with a
	// dictionary.
	KeyValueDictionary dictionary;
	if (!pStored)
		return dictionary;
	if (const KeyValueDictionary* p = std::get_if<KeyValueDictionary>(pStored))
		return *p;
	if (bTexts)
	{
		if (const std::string* ps = std::get_if<std::string>(pStored))
			dictionary["-1"] = *ps;
	}
	else if (KeyValue_IsNumber(*pStored))
	{
		std::visit(
			[&dictionary](auto&& v) {
				using T = std::decay_t<decltype(v)>;
				// Decided at compile time because the lambda is instantiated for every type a
				// KeyValue can hold, and only these three are to be assigned as numbers.
				if constexpr (std::is_same_v<T, int64_t> || std::is_same_v<T, double> || std::is_same_v<T, bool>)
					dictionary["-1"] = v;
			},
			*pStored);
	}
	return dictionary;
}

// The result points into the dictionary passed in, so it must not outlive it. A null sub-key is
// looked up as the empty name.
const KeyValueEntry* FindEntry(const KeyValueDictionary& dictionary, const char* szSubKey)
{
	const auto it = dictionary.find(szSubKey ? szSubKey : "");
	return it == dictionary.end() ? nullptr : &it->second;
}

// The larger of the two wins; an unordered comparison takes the stored value.
template <typename T>
int KeepLarger(const char* szKey, T* pValue)
{
	ICloudManager* pManager = EnabledManager();
	if (!pManager)
		return 0;
	const KeyValue* pStored = pManager->GetKeyValue(szKey);
	// Nothing to merge leaves the local value as it is and still returns 1.
	if (!pValue || !pStored || !KeyValue_IsNumber(*pStored))
		return 1;
	T stored;
	if constexpr (std::is_same_v<T, float>)
		stored = float(KeyValue_AsDouble(*pStored));
	else
		stored = T(KeyValue_AsInteger(*pStored));
	// Written as "not larger" so that a NaN on either side fails the comparison and the stored
	// value is taken. With 3 local and 8 stored the result is 8; with 9 local it stays 9.
	if (!(*pValue > stored))
		*pValue = stored;
	return 1;
}

// The first value to reach the store wins: a stored number replaces the local one whatever their
// sizes, and the local one is written only where the entry holds no number.
template <typename T>
int SyncroniseEntry(const char* szKey, const char* szSubKey, T* pValue)
{
	ICloudManager* pManager = EnabledManager();
	if (!pManager)
		return 0;
	if (!pValue || !szSubKey)
		return 1;
	KeyValueDictionary dictionary = TakeDictionary(pManager->GetKeyValue(szKey), false);
	const KeyValueEntry* pEntry = FindEntry(dictionary, szSubKey);
	if (pEntry && KeyValue_IsNumber(*pEntry))
	{
		if constexpr (std::is_same_v<T, float>)
			*pValue = float(KeyValue_AsDouble(*pEntry));
		else
			*pValue = T(KeyValue_AsInteger(*pEntry));
		return 1;
	}
	// Widened to the dictionary's own number types; the reading branch above narrows back to T.
	if constexpr (std::is_same_v<T, float>)
		dictionary[szSubKey] = double(*pValue);
	else
		dictionary[szSubKey] = int64_t(*pValue);
	pManager->SetKeyValue(szKey, dictionary);
	return 1;
}

}   // namespace

int VlCloud_UpdateKey(const char* szKey, int nValue, int)
{
	ICloudManager* pManager = EnabledManager();
	if (!pManager)
		return 0;
	const KeyValue* pStored = pManager->GetKeyValue(szKey);
	// A key without a number counts as 0, so updating it with 0 writes nothing and the key stays
	// as it was.
	const int32_t nStored = pStored && KeyValue_IsNumber(*pStored) ? int32_t(KeyValue_AsInteger(*pStored)) : 0;
	if (nStored != nValue)
		pManager->SetKeyValue(szKey, int64_t(nValue));
	return 1;
}

int VlCloud_UpdateKey(const char* szKey, const void* pBytes, int nLength, int)
{
	ICloudManager* pManager = EnabledManager();
	if (!pManager)
		return 0;
	if (!pBytes || nLength <= 0)
		return 1;
	const uint8_t* p = static_cast<const uint8_t*>(pBytes);
	std::vector<uint8_t> bytes(p, p + nLength);
	const KeyValue* pStored = pManager->GetKeyValue(szKey);
	const std::vector<uint8_t>* pStoredBytes = pStored ? std::get_if<std::vector<uint8_t>>(pStored) : nullptr;
	// A value of another type under the key has no bytes to compare and is replaced.
	if (!pStoredBytes || *pStoredBytes != bytes)
		pManager->SetKeyValue(szKey, std::move(bytes));
	return 1;
}

int VlCloud_SyncronizeKey(const char* szKey, int* pnValue, int nMode, int)
{
	ICloudManager* pManager = EnabledManager();
	if (!pManager)
		return 0;
	const KeyValue* pStored = pManager->GetKeyValue(szKey);
	if (!pnValue || !pStored || !KeyValue_IsNumber(*pStored))
		return 1;
	const int nStored = int32_t(KeyValue_AsInteger(*pStored));
	// With 7 local and 5 stored, modes 0 and 2 give 5, while mode 3 keeps 7. Mode 1 falls to the
	// default, which keeps the local value.
	switch (nMode)
	{
	case 0:
		*pnValue = nStored;
		break;
	case 2:
		if (!(*pnValue < nStored))
			*pnValue = nStored;
		break;
	case 3:
		if (!(*pnValue > nStored))
			*pnValue = nStored;
		break;
	default:
		break;
	}
	return 1;
}

int VlCloud_SyncronizeKey(const char* szKey, float* pfValue, int, int)
{
	return KeepLarger(szKey, pfValue);
}

int VlCloud_SyncronizeKey(const char* szKey, unsigned char* pnValue, int, int)
{
	return KeepLarger(szKey, pnValue);
}

int VlCloud_UpdateDictionaryKey(const char* szKey, const char* szSubKey, int nValue, int)
{
	ICloudManager* pManager = EnabledManager();
	if (!pManager)
		return 0;
	if (!szSubKey)
		return 1;
	KeyValueDictionary dictionary = TakeDictionary(pManager->GetKeyValue(szKey), false);
	const KeyValueEntry* pEntry = FindEntry(dictionary, szSubKey);
	// An equal entry ends the call here, so repeating an update costs no write.
	if (pEntry && KeyValue_IsNumber(*pEntry) && int32_t(KeyValue_AsInteger(*pEntry)) == nValue)
		return 1;
	dictionary[szSubKey] = int64_t(nValue);
	pManager->SetKeyValue(szKey, dictionary);
	return 1;
}

int VlCloud_SyncronizeDictionaryKey(const char* szKey, const char* szSubKey, int* pnValue, int, int)
{
	return SyncroniseEntry(szKey, szSubKey, pnValue);
}

int VlCloud_SyncronizeDictionaryKey(const char* szKey, const char* szSubKey, unsigned char* pnValue, int, int)
{
	return SyncroniseEntry(szKey, szSubKey, pnValue);
}

int VlCloud_SyncronizeDictionaryKey(const char* szKey, const char* szSubKey, float* pfValue, int, int)
{
	return SyncroniseEntry(szKey, szSubKey, pfValue);
}

int VlCloud_SyncronizeDictionaryString(const char* szKey, const char* szSubKey, char* szText, int nMode, int nFlags, int)
{
	ICloudManager* pManager = EnabledManager();
	if (!pManager)
		return 0;
	if (!szSubKey || !szText)
		return 1;
	KeyValueDictionary dictionary = TakeDictionary(pManager->GetKeyValue(szKey), true);
	const KeyValueEntry* pEntry = FindEntry(dictionary, szSubKey);
	const std::string* psStored = pEntry ? std::get_if<std::string>(pEntry) : nullptr;
	// With no stored text to merge, the local text becomes the entry; the flags are not consulted
	// and the buffer is not changed.
	if (!psStored)
	{
		dictionary[szSubKey] = std::string(szText);
		pManager->SetKeyValue(szKey, dictionary);
		return 1;
	}
	const bool bEqual = *psStored == szText;
	// Mode 0 goes on even when the texts are equal; mode 1 goes on only when they differ.
	if (nMode != 0 && !(nMode == 1 && !bEqual))
		return 1;
	// Copied because psStored points into the entry that flag 2 overwrites, while flag 1 still
	// needs the earlier text.
	const std::string sOld = *psStored;
	if (nFlags & 2)
	{
		// Must come before the copy into szText below. With both flags the texts change places:
		// "b" in the buffer and "a" in the store end as "a" in the buffer and "b" in the store.
		dictionary[szSubKey] = std::string(szText);
		pManager->SetKeyValue(szKey, dictionary);
	}
	if (nFlags & 1)
	{
		const size_t nCopy = std::min(sOld.size(), k_nStoredTextLimit);
		std::memcpy(szText, sOld.data(), nCopy);
		szText[nCopy] = 0;
	}
	return 1;
}

int VlCloud_GetDictionaryKeyCount(const char* szKey)
{
	ICloudManager* pManager = EnabledManager();
	if (!pManager)
		return 0;
	const KeyValue* pStored = pManager->GetKeyValue(szKey);
	const KeyValueDictionary* pDictionary = pStored ? std::get_if<KeyValueDictionary>(pStored) : nullptr;
	// A bare number or text counts as 0 entries here, although the merging functions would treat
	// it as a dictionary with the entry "-1".
	return pDictionary ? int(pDictionary->size()) : 0;
}

int VlCloud_GetDictionaryKeyAtIndex(const char* szKey, int nIndex, char* szBuffer, int nSize)
{
	ICloudManager* pManager = EnabledManager();
	if (!pManager)
		return 0;
	const KeyValue* pStored = pManager->GetKeyValue(szKey);
	const KeyValueDictionary* pDictionary = pStored ? std::get_if<KeyValueDictionary>(pStored) : nullptr;
	if (!pDictionary || !szBuffer || nSize < 1 || nIndex < 0 || size_t(nIndex) >= pDictionary->size())
		return 1;
	auto it = pDictionary->begin();
	// Counted from the beginning on each call, so an index means the same entry only while the
	// dictionary does not change.
	std::advance(it, nIndex);
	// A buffer of 10 takes at most 8 characters. For a size of 1 the maximum with 0 avoids a
	// negative length, and only the zero is written.
	const size_t nCopy = std::min(it->first.size(), size_t(std::max(nSize - 2, 0)));
	std::memcpy(szBuffer, it->first.data(), nCopy);
	szBuffer[nCopy] = 0;
	return 1;
}

int VlCloud_GetKeyNames(char**& ppszNames, int& nCount)
{
	// Set before any return, so the caller finds a count of 0 and null whenever no array is made.
	nCount = 0;
	ppszNames = nullptr;
	ICloudManager* pManager = EnabledManager();
	if (!pManager)
		return 0;
	const KeyValueMap* pAll = pManager->GetLocalRepresentation();
	if (!pAll || pAll->empty())
		return 1;
	ppszNames = new char*[pAll->size()];
	for (const auto& [sKey, value] : *pAll)
	{
		char* szName = new char[sKey.size() + 1];
		// Names are ASCII: anything else becomes '?'.
		for (size_t i = 0; i < sKey.size(); ++i)
			szName[i] = static_cast<unsigned char>(sKey[i]) < 0x80 ? sKey[i] : '?';
		szName[sKey.size()] = 0;
		// nCount is both the next free place and the final count, so each place of the array is
		// filled.
		ppszNames[nCount++] = szName;
	}
	return 1;
}

int VlCloud_RemoveKey(const char* szKey, bool)
{
	ICloudManager* pManager = EnabledManager();
	if (!pManager)
		return 0;
	if (pManager->GetKeyValue(szKey))
		pManager->RemoveKeyValue(szKey);
	return 1;
}

int VlCloud_RemoveDictionaryKey(const char* szKey, const char* szSubKey, bool)
{
	ICloudManager* pManager = EnabledManager();
	if (!pManager)
		return 0;
	const KeyValue* pStored = pManager->GetKeyValue(szKey);
	const KeyValueDictionary* pDictionary = pStored ? std::get_if<KeyValueDictionary>(pStored) : nullptr;
	if (pDictionary && szSubKey && pDictionary->count(szSubKey) != 0)
	{
		// The stored dictionary is const, so the entry is erased from a copy. Erasing the last
		// entry stores an empty dictionary and keeps the key.
		KeyValueDictionary changed = *pDictionary;
		changed.erase(szSubKey);
		pManager->SetKeyValue(szKey, changed);
	}
	pManager->SyncronizeCloud();
	return 1;
}
