/*
 * Keeps the current server's account copies in two cloud dictionaries, one of masked credentials
 * and one of display names, and lists, mirrors or removes them. Work on the store needs an enabled
 * manager and a non-empty origin; without either the public functions return early. A dictionary
 * is taken out as a copy, changed, and put back with SetKeyValue only when something in it
 * changed. Listing first adopts bare copies, so it can write as well as read. Only removal asks
 * the store to synchronise.
 */
#include "online/UserAccountsCloud.h"

#include "online/ICloudManager.h"
#include "online/UserAccounts.h"
#include "online/UserAccountsBinding.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

// What a caller's 256-byte buffer keeps of a stored text, as the cloud layer's own reads do.
constexpr size_t k_nStoredTextLimit = 254;
// Counted on the unmasked text: an account whose credential is shorter is left out of the list.
constexpr size_t k_nCredentialMinimum = 2;
// Ends the user id in a sub-key. An id is digits only, so the first mark is the separator even if
// the origin holds another.
constexpr char k_cServerMark = '|';

// Folds both reasons the store cannot be used into null, so callers need one test.
ICloudManager* EnabledManager()
{
	return g_pCloudManager && g_pCloudManager->IsICloudEnabled() ? g_pCloudManager : nullptr;
}

// Null for a missing entry and for one that is not a text. The pointer leads into the given
// dictionary and lasts only as long as that entry.
const std::string* TextAt(const KeyValueDictionary& dictionary, const std::string& sSubKey)
{
	const auto it = dictionary.find(sSubKey);
	return it == dictionary.end() ? nullptr : std::get_if<std::string>(&it->second);
}

// A copy of the dictionary under the key, as the cloud layer's text functions take it: a bare
// text stored there moves in under "-1", anything else counts as none.
KeyValueDictionary ReadDictionary(ICloudManager& manager, const char* szKey)
{
	// Changes to this copy reach the store only when the caller passes it to SetKeyValue.
	KeyValueDictionary dictionary;
	const KeyValue* pStored = manager.GetKeyValue(szKey);
	if (pStored == nullptr)
		return dictionary;
	if (const KeyValueDictionary* pDictionary = std::get_if<KeyValueDictionary>(pStored))
		return *pDictionary;
	if (const std::string* psText = std::get_if<std::string>(pStored))
		dictionary["-1"] = *psText;
	return dictionary;
}

// Sets the entry to the text; true when that changed the dictionary.
bool SetText(KeyValueDictionary& dictionary, const std::string& sSubKey, const std::string& sText)
{
	// An entry of another type reads as null here, so it is replaced by the text.
	const std::string* psStored = TextAt(dictionary, sSubKey);
	if (psStored != nullptr && *psStored == sText)
		return false;
	dictionary[sSubKey] = sText;
	return true;
}

std::string IdText(int64_t nUserId)
{
	// The longest result, the lowest int64_t, takes 20 characters and a zero, so 24 bytes suffice.
	char szId[24];
	std::snprintf(szId, sizeof(szId), "%" PRId64, nUserId);
	return szId;
}

// A sub-key's user id (a positive decimal number) and what follows it: "" for a bare copy, "|" for
// the record of its adopting server, "|<origin>" for a copy named after its server. False for
// anything else.
bool SplitSubKey(const std::string& sSubKey, int64_t* pnUserId, std::string* psRest)
{
	// Without a mark, find gives npos and the minimum is the whole length. "42|srv" splits into 42
	// and "|srv", and "42" into 42 and "", while "|srv" has no digits and is refused.
	const size_t nDigits = std::min(sSubKey.find(k_cServerMark), sSubKey.size());
	if (nDigits == 0)
		return false;
	for (size_t i = 0; i < nDigits; ++i)
	{
		// Checked by hand because strtoll would accept leading blanks or a sign and stop quietly
		// at a letter.
		if (sSubKey[i] < '0' || sSubKey[i] > '9')
			return false;
	}
	const std::string sDigits = sSubKey.substr(0, nDigits);
	// strtoll sets errno on overflow but does not clear it on success, so an ERANGE left from
	// earlier would refuse a good id.
	errno = 0;
	const long long nId = std::strtoll(sDigits.c_str(), nullptr, 10);
	if (errno == ERANGE || nId <= 0)
		return false;
	*pnUserId = nId;
	*psRest = sSubKey.substr(nDigits);
	return true;
}

void CopyText(char (&szOut)[256], const std::string& sText)
{
	// A text of 300 bytes keeps its first 254, with the zero at index 254.
	const size_t nCopy = std::min(sText.size(), k_nStoredTextLimit);
	std::memcpy(szOut, sText.data(), nCopy);
	szOut[nCopy] = '\0';
}

// Every bare copy without a record becomes the server's: the record and the copy under the
// server's sub-key (unless it has one already, which stays as it is) in one write of each
// dictionary. A bare copy this server adopted before gets its copy back if that went missing.
void AdoptBareCopies(ICloudManager& manager, const std::string& sOrigin)
{
	KeyValueDictionary credentials = ReadDictionary(manager, k_szCloudAccountsKey);
	KeyValueDictionary names = ReadDictionary(manager, k_szCloudAccountNamesKey);
	// Collected first, so the dictionary is not changed while it is being walked.
	std::vector<std::pair<std::string, int64_t>> bare;
	for (const auto& [sSubKey, entry] : credentials)
	{
		int64_t nUserId = -1;
		std::string sRest;
		if (!SplitSubKey(sSubKey, &nUserId, &sRest) || !sRest.empty() || !std::holds_alternative<std::string>(entry))
			continue;
		const auto itRecord = credentials.find(sSubKey + k_cServerMark);
		if (itRecord == credentials.end())
		{
			bare.emplace_back(sSubKey, nUserId);
			continue;
		}
		const std::string* psRecord = std::get_if<std::string>(&itRecord->second);
		// The named copy is looked up under the id written afresh: a bare "007" has its record
		// under "007|" but its copy under "7|<origin>".
		if (psRecord != nullptr && *psRecord == sOrigin && credentials.count(IdText(nUserId) + k_cServerMark + sOrigin) == 0)
			bare.emplace_back(sSubKey, nUserId);
	}
	if (bare.empty())
		return;
	bool bNamesChanged = false;
	for (const auto& [sBare, nUserId] : bare)
	{
		// Claims a bare copy without a record; for one adopted before, it writes the same origin
		// again.
		credentials[sBare + k_cServerMark] = sOrigin;
		const std::string sOwn = IdText(nUserId) + k_cServerMark + sOrigin;
		if (credentials.count(sOwn) != 0)
			continue;
		credentials[sOwn] = credentials[sBare];
		const std::string* psName = TextAt(names, sBare);
		if (psName != nullptr && names.count(sOwn) == 0)
		{
			names[sOwn] = *psName;
			bNamesChanged = true;
		}
	}
	// Something has changed whenever this is reached: each entry was collected because its record
	// or its named copy was missing.
	manager.SetKeyValue(k_szCloudAccountsKey, credentials);
	if (bNamesChanged)
		manager.SetKeyValue(k_szCloudAccountNamesKey, names);
}

}   // namespace

std::string UserAccountsCloud_SubKey(int64_t nUserId)
{
	const std::string sOrigin = UserAccountsBinding_Current();
	if (sOrigin.empty())
		return std::string();
	return IdText(nUserId) + k_cServerMark + sOrigin;
}

void UserAccountsCloud_Put(int64_t nUserId, const char* szMaskedCredential, const char* szName)
{
	ICloudManager* pManager = EnabledManager();
	const std::string sOrigin = UserAccountsBinding_Current();
	if (pManager == nullptr || sOrigin.empty())
		return;
	const std::string sBare = IdText(nUserId);
	const std::string sRecord = sBare + k_cServerMark;
	const std::string sMasked = szMaskedCredential != nullptr ? szMaskedCredential : "";
	KeyValueDictionary credentials = ReadDictionary(*pManager, k_szCloudAccountsKey);
	// Written first under the server's own sub-key, so the mirror is made whether or not a bare
	// copy exists.
	bool bChanged = SetText(credentials, sRecord + sOrigin, sMasked);
	const std::string* psBare = TextAt(credentials, sBare);
	// Both sides are masked, so they compare directly. A record blocks the claim whatever it
	// holds, which keeps another server's adoption from being overwritten.
	if (psBare != nullptr && *psBare == sMasked && credentials.count(sRecord) == 0)
	{
		credentials[sRecord] = sOrigin;
		bChanged = true;
	}
	if (bChanged)
		pManager->SetKeyValue(k_szCloudAccountsKey, credentials);
	KeyValueDictionary names = ReadDictionary(*pManager, k_szCloudAccountNamesKey);
	if (SetText(names, sRecord + sOrigin, szName != nullptr ? szName : ""))
		pManager->SetKeyValue(k_szCloudAccountNamesKey, names);
}

std::vector<UserAccountsCloudEntry> UserAccountsCloud_List()
{
	std::vector<UserAccountsCloudEntry> entries;
	ICloudManager* pManager = EnabledManager();
	const std::string sOrigin = UserAccountsBinding_Current();
	if (pManager == nullptr || sOrigin.empty())
		return entries;
	// Must come before the dictionaries are read below, or newly adopted accounts would be missing
	// from this list.
	AdoptBareCopies(*pManager, sOrigin);

	const std::string sOwnRest = k_cServerMark + sOrigin;
	const KeyValueDictionary credentials = ReadDictionary(*pManager, k_szCloudAccountsKey);
	const KeyValueDictionary names = ReadDictionary(*pManager, k_szCloudAccountNamesKey);
	int32_t nPosition = 0;
	for (const auto& [sSubKey, entry] : credentials)
	{
		// Counted before any entry is skipped, so it is the place in the whole dictionary: if
		// "42", "42|" and "42|srv" are walked in that order, the last gets 2.
		const int32_t nHere = nPosition++;
		int64_t nUserId = -1;
		std::string sRest;
		const std::string* psMasked = std::get_if<std::string>(&entry);
		// The origin is not empty here, so bare copies (rest "") and records (rest "|") fail this
		// comparison too.
		if (psMasked == nullptr || !SplitSubKey(sSubKey, &nUserId, &sRest) || sRest != sOwnRest)
			continue;
		UserAccountsCloudEntry account;
		account.nUserId = nUserId;
		account.nPosition = nHere;
		char szMasked[256];
		CopyText(szMasked, *psMasked);
		UserAccount_MaskCredential(szMasked, account.szCredential, sizeof(account.szCredential));
		if (std::strlen(account.szCredential) < k_nCredentialMinimum)
			continue;
		// Without a stored name the account is still listed, with its display name left empty.
		if (const std::string* psName = TextAt(names, sSubKey))
			CopyText(account.szDisplayName, *psName);
		entries.push_back(account);
	}
	return entries;
}

void UserAccountsCloud_Remove(int64_t nUserId)
{
	ICloudManager* pManager = EnabledManager();
	const std::string sOrigin = UserAccountsBinding_Current();
	if (pManager == nullptr || sOrigin.empty())
		return;
	const std::string sBare = IdText(nUserId);
	const std::string sRecord = sBare + k_cServerMark;
	const std::string sOwn = sRecord + sOrigin;
	KeyValueDictionary credentials = ReadDictionary(*pManager, k_szCloudAccountsKey);
	KeyValueDictionary names = ReadDictionary(*pManager, k_szCloudAccountNamesKey);
	const auto itRecord = credentials.find(sRecord);
	const std::string* psRecord = itRecord == credentials.end() ? nullptr : std::get_if<std::string>(&itRecord->second);
	// A record that is not a text gives a null psRecord and counts as someone else's, so the bare
	// copy and that record stay.
	const bool bBareIsOurs = itRecord == credentials.end() || (psRecord != nullptr && *psRecord == sOrigin);

	size_t nErased = credentials.erase(sOwn);
	if (bBareIsOurs)
		nErased += credentials.erase(sBare) + credentials.erase(sRecord);
	if (nErased != 0)
		pManager->SetKeyValue(k_szCloudAccountsKey, credentials);
	// The names' dictionary is written on its own count, as a name may be missing where a
	// credential exists, or the reverse.
	size_t nNamesErased = names.erase(sOwn);
	if (bBareIsOurs)
		nNamesErased += names.erase(sBare);
	if (nNamesErased != 0)
		pManager->SetKeyValue(k_szCloudAccountNamesKey, names);
	// Runs even when nothing was erased.
	pManager->SyncronizeCloud();
}
