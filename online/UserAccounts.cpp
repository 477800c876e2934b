/*
 * Keeps three places in step: the account table in memory, its keychain slots, and the current
 * login held in the VlServer globals. Loading packs the slots into the table; adding, updating and
 * forgetting change the table, then write slots and the cloud copy. Logging in copies an entry's
 * id and credential into the globals before the server call. The table must be loaded before the
 * start-up login or the new-user check, as both search it.
 */
#include "online/UserAccounts.h"

#include "media/Keychain.h"
#include "online/UserAccountsBinding.h"
#include "online/UserAccountsCloud.h"
#include "online/VlServer.h"
#include "online/VlServerLogin.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

UserAccountDetails g_pAccountDetails[k_nMaxAccounts];
int32_t g_nAccountCount = 0;

namespace
{
constexpr char k_szUserIdService[] = "VLSU";
constexpr char k_szCredentialService[] = "VLSS";
constexpr char k_szNameService[] = "VLSD";
constexpr char k_szTypeService[] = "VLST";
constexpr char k_szCurrentLoginAccount[] = "any";
// The first-login screen's account, not yet chosen by its player (beside the current login's items).
constexpr char k_szNewUserIdService[] = "VLNU";
constexpr char k_szNewUserCredentialService[] = "VLNS";
constexpr char k_szNewUserNameService[] = "VLND";
// The server the slots' table and the current login belong to; the table has one binding for all
// ten slots (account "VLS"), as it is always read and written whole.
constexpr char k_szServerService[] = "VLSH";
constexpr char k_szTableAccount[] = "VLS";
// A 64-bit id needs 20 characters; the login type fits the slot's usual 16 bytes.
constexpr int k_nIdItemSize = 24;
constexpr int k_nTypeItemSize = 16;
// An emptied entry is saved with an empty credential, so this minimum is what makes loading skip
// its slot.
constexpr size_t k_nCredentialMinimum = 2;

// The slot's keychain account for the server the client is pointed at.
std::string SlotName(int i)
{
	char szSlot[16];
	std::snprintf(szSlot, sizeof(szSlot), "VLS_%d", i);
	return szSlot + UserAccountsBinding_Suffix(k_szTableAccount, k_szServerService);
}

// The current login has a binding of its own under "any", so it can be tied to a different server
// than the slots' table.
std::string CurrentLoginAccount()
{
	return k_szCurrentLoginAccount + UserAccountsBinding_Suffix(k_szCurrentLoginAccount, k_szServerService);
}

void IdText(int64_t nUserId, char (&szText)[24])
{
	std::snprintf(szText, sizeof(szText), "%" PRId64, nUserId);
}

// The keychain leaves a buffer alone when the item is missing, so every read starts from zeros.
bool ReadItem(const char* szAccount, const char* szService, char* szOut, int nSize)
{
	std::memset(szOut, 0, static_cast<size_t>(nSize));
	return Keychain_GetKey(szAccount, szService, szOut, nSize) == 1;
}

// A signed decimal number; no digits give 0.
int64_t ReadNumber(const char* szText)
{
	return std::strtoll(szText, nullptr, 10);
}

void CopyField(char (&szField)[256], const char* szText)
{
	// Text longer than 255 bytes is cut, and the field stays terminated.
	std::snprintf(szField, sizeof(szField), "%s", szText != nullptr ? szText : "");
}

// Looks at all ten entries rather than the count, because a count of 1 can stand for a single
// empty entry 0.
bool AnyEntryHasUser()
{
	for (const UserAccountDetails& account : g_pAccountDetails)
	{
		if (account.nUserId != -1)
			return true;
	}
	return false;
}

int FirstEntryWithUser()
{
	for (int i = 0; i < k_nMaxAccounts; ++i)
	{
		if (g_pAccountDetails[i].nUserId != -1)
			return i;
	}
	return -1;
}

// Copies only the id and credential; the display name and login type globals keep their values. An
// empty entry makes the current id -1, which the start-up login reads as nobody logged in.
void TakeEntryAsCurrentLogin(int i)
{
	VlServer_nUserId = g_pAccountDetails[i].nUserId;
	VlServer_CopyText(VlServer_szUserShu, g_pAccountDetails[i].szUserShu);
}

// Whether any of the slot's four items is stored.
bool SlotHasItems(const char* szAccount)
{
	char szValue[k_nIdItemSize];
	for (const char* szService : {k_szUserIdService, k_szTypeService, k_szCredentialService, k_szNameService})
	{
		if (ReadItem(szAccount, szService, szValue, sizeof(szValue)))
			return true;
	}
	return false;
}

void SaveAll()
{
	for (int i = 0; i < k_nMaxAccounts; ++i)
		UserAccount_SaveUser(i);
}
}   // namespace

void UserAccount_MaskCredential(const char* szIn, char* szOut, size_t nOutSize)
{
	if (szOut == nullptr || nOutSize == 0)
		return;
	size_t n = 0;
	// One byte is kept for the terminator: with nOutSize 4 at most 3 bytes are masked. The letter
	// "a" (0x61) becomes 0xC4, and a second pass turns it back into 0x61. A null input gives an
	// empty text.
	for (; szIn != nullptr && szIn[n] != '\0' && n + 1 < nOutSize; ++n)
	{
		const unsigned char c = static_cast<unsigned char>(szIn[n]);
		szOut[n] = static_cast<char>(c ^ k_nCloudCredentialMask);
	}
	szOut[n] = '\0';
}

void UserAccount_LoadAll()
{
	for (UserAccountDetails& account : g_pAccountDetails)
		account = UserAccountDetails();
	g_nAccountCount = 0;
	for (int i = 0; i < k_nMaxAccounts; ++i)
	{
		const std::string sSlot = SlotName(i);
		const char* szAccount = sSlot.c_str();
		char szId[k_nIdItemSize];
		char szType[k_nTypeItemSize];
		char szCredential[256];
		char szName[256];
		const bool bId = ReadItem(szAccount, k_szUserIdService, szId, sizeof(szId));
		const bool bType = ReadItem(szAccount, k_szTypeService, szType, sizeof(szType));
		const bool bCredential = ReadItem(szAccount, k_szCredentialService, szCredential, sizeof(szCredential));
		const bool bName = ReadItem(szAccount, k_szNameService, szName, sizeof(szName));
		// An incomplete slot is skipped without using up an entry, so complete slots 0 and 3
		// become entries 0 and 1.
		if (!bId || !bType || !bCredential || !bName || std::strlen(szCredential) < k_nCredentialMinimum)
			continue;
		UserAccountDetails& account = g_pAccountDetails[g_nAccountCount];
		account.nUserId = ReadNumber(szId);
		account.eLoginType = static_cast<int32_t>(ReadNumber(szType));
		CopyField(account.szUserShu, szCredential);
		CopyField(account.szDisplayName, szName[0] != '\0' ? szName : "Player");
		g_nAccountCount++;
	}
	for (int i = 0; i < g_nAccountCount; ++i)
	{
		// Runs from the end because forgetting entry j moves the later ones down, and those have
		// been compared already. With ids 7, 9, 7 entry 2 is dropped and the first 7 stays. Entry
		// i itself remains, so the count cannot reach 0 here.
		for (int j = g_nAccountCount - 1; j > i; --j)
		{
			if (g_pAccountDetails[j].nUserId == g_pAccountDetails[i].nUserId)
				UserAccount_ForgetAccount(j, false);
		}
	}
	// Packing may have moved entries to lower slots. Without this write an old slot would still
	// hold its account and come back as a duplicate at the next start.
	SaveAll();
}


void UserAccount_SaveUser(int i)
{
	if (i < 0 || i >= k_nMaxAccounts)
		return;
	const UserAccountDetails& account = g_pAccountDetails[i];
	const std::string sSlot = SlotName(i);
	const char* szAccount = sSlot.c_str();
	// Every keychain write waits for the disk: a slot that never held anything stays without items,
	// which reads the same as an emptied one.
	if (account.nUserId == -1 && !SlotHasItems(szAccount))
		return;
	char szId[24];
	IdText(account.nUserId, szId);
	char szType[16];
	std::snprintf(szType, sizeof(szType), "%d", account.eLoginType);
	Keychain_SetKey(szAccount, k_szUserIdService, szId);
	Keychain_SetKey(szAccount, k_szCredentialService, account.szUserShu);
	Keychain_SetKey(szAccount, k_szNameService, account.szDisplayName);
	Keychain_SetKey(szAccount, k_szTypeService, szType);
}

void UserAccount_SaveDisplayName(int i)
{
	if (i < 0 || i >= k_nMaxAccounts)
		return;
	const std::string sSlot = SlotName(i);
	const char* szAccount = sSlot.c_str();
	// Writes without the empty-slot check of UserAccount_SaveUser, and leaves the slot's id,
	// credential and type as stored.
	Keychain_SetKey(szAccount, k_szNameService, g_pAccountDetails[i].szDisplayName);
}

void UserAccount_ForgetAccount(int i, bool bSaveAll)
{
	if (i < 0 || i >= k_nMaxAccounts)
		return;
	// Must come before the shift below, which overwrites this entry and with it the id the cloud
	// copy is found by.
	if (g_pAccountDetails[i].nUserId != -1)
		UserAccountsCloud_Remove(g_pAccountDetails[i].nUserId);
	if (g_nAccountCount >= 1)
	{
		// With three entries and i = 0, entries 1 and 2 move to 0 and 1, entry 2 is emptied and
		// the count becomes 2. This keeps the entries in use free of gaps, so indices held from
		// before the call may now name another account.
		for (int j = i + 1; j < g_nAccountCount; ++j)
			g_pAccountDetails[j - 1] = g_pAccountDetails[j];
		g_pAccountDetails[g_nAccountCount - 1] = UserAccountDetails();
		g_nAccountCount--;
	}
	if (g_nAccountCount <= 0)
	{
		g_pAccountDetails[0] = UserAccountDetails();
		g_nAccountCount = 1;
	}
	if (bSaveAll)
		SaveAll();
}

// Searching for -1 can return the empty entry 0 that UserAccount_ForgetAccount leaves behind, so a
// result of 0 or more proves a real account only when the id passed in is one.
int UserAccount_Find(int64_t nUserId)
{
	for (int i = 0; i < g_nAccountCount && i < k_nMaxAccounts; ++i)
	{
		if (g_pAccountDetails[i].nUserId == nUserId)
			return i;
	}
	return -1;
}

void UserAccount_AddAccountToICloud(const UserAccountDetails* pAccount)
{
	if (pAccount == nullptr || pAccount->eLoginType != eVlServerLoginType_ServerAccount || pAccount->nUserId == -1)
		return;
	// As large as the credential field, so masking cuts nothing.
	char szMasked[256];
	UserAccount_MaskCredential(pAccount->szUserShu, szMasked, sizeof(szMasked));
	UserAccountsCloud_Put(pAccount->nUserId, szMasked, pAccount->szDisplayName);
}

void UserAccount_AddCurrentUser()
{
	if (g_nAccountCount >= k_nMaxAccounts)
		return;
	int i = UserAccount_Find(VlServer_nUserId);
	if (i >= 0)
	{
		UserAccountDetails& account = g_pAccountDetails[i];
		CopyField(account.szUserShu, VlServer_szUserShu);
		account.eLoginType = g_eVlServerLoginType;
	}
	else
	{
		// The count is also the first free index: with 2 entries the new one goes to index 2 and
		// the count becomes 3. A negative count is taken as 0.
		i = g_nAccountCount < 0 ? 0 : g_nAccountCount;
		UserAccountDetails& account = g_pAccountDetails[i];
		account.nUserId = VlServer_nUserId;
		account.eLoginType = g_eVlServerLoginType;
		CopyField(account.szUserShu, VlServer_szUserShu);
		CopyField(account.szDisplayName, VlServer_szDisplayName);
		g_nAccountCount = i + 1;
	}
	// No other entry has moved, so writing this one slot is enough.
	UserAccount_SaveUser(i);
	UserAccount_AddAccountToICloud(&g_pAccountDetails[i]);
}

void UserAccount_UpdateCurrentUser()
{
	// Unlike UserAccount_AddCurrentUser this never appends, replaces the stored name as well, and
	// also works when all ten entries are in use.
	const int i = UserAccount_Find(VlServer_nUserId);
	if (i < 0)
		return;
	UserAccountDetails& account = g_pAccountDetails[i];
	account.eLoginType = g_eVlServerLoginType;
	CopyField(account.szUserShu, VlServer_szUserShu);
	CopyField(account.szDisplayName, VlServer_szDisplayName);
	UserAccount_SaveUser(i);
	UserAccount_AddAccountToICloud(&account);
}

void UserAccount_ForgetUser(int64_t nUserId, bool bSaveAll)
{
	if (nUserId == -1)
		return;
	const int i = UserAccount_Find(nUserId);
	// The entry goes first, so that entry 0 is already the survivor when the login below uses it.
	// If the current user was entry 0 of two, the other account has moved down to 0 by then.
	if (i >= 0)
		UserAccount_ForgetAccount(i, bSaveAll);
	if (nUserId == VlServer_nUserId)
		UserAccount_LoginAccount(0);
}

void UserAccount_LoginAccount(int i)
{
	if (i < 0 || i >= k_nMaxAccounts)
		return;
	const UserAccountDetails& account = g_pAccountDetails[i];
	if (account.nUserId != -1)
	{
		VlServer_CancelPost(&g_postStateDataArray[eVlServerPost_Login]);
		if (account.eLoginType == eVlServerLoginType_Social)
		{
			VlServer_LoginWithFacebook();
		}
		else
		{
			// VlServer_Login takes no arguments, so the entry has to be in the globals before the
			// call.
			TakeEntryAsCurrentLogin(i);
			VlServer_Login();
		}
	}
	else if (!AnyEntryHasUser())
	{
		// Turns the count of 1 left for a lone empty entry into 0, so the next added account takes
		// entry 0 instead of entry 1.
		g_nAccountCount = 0;
	}
	if (!g_vlServerStatus.bAvailable && g_pfnServerAccountChangeCallback != nullptr)
		g_pfnServerAccountChangeCallback();
}

void UserAccount_ForgetAllUsers()
{
	// Going down, a removal shifts only positions already visited; going up, the entry that moves
	// into a freed place would be skipped.
	for (int i = k_nMaxAccounts - 1; i >= 0; --i)
		UserAccount_ForgetUser(g_pAccountDetails[i].nUserId, false);
	// The loop passes false so that the ten slots are written once here rather than after each
	// removal.
	SaveAll();
}

void UserAccount_ReadCurrentLogin()
{
	const std::string sAccount = CurrentLoginAccount();
	char szId[k_nIdItemSize];
	if (ReadItem(sAccount.c_str(), k_szUserIdService, szId, sizeof(szId)))
		VlServer_nUserId = ReadNumber(szId);
	char szCredential[256];
	if (ReadItem(sAccount.c_str(), k_szCredentialService, szCredential, sizeof(szCredential)))
		VlServer_CopyText(VlServer_szUserShu, szCredential);
}

void UserAccount_WriteCurrentLogin()
{
	char szId[24];
	IdText(VlServer_nUserId, szId);
	const std::string sAccount = CurrentLoginAccount();
	Keychain_SetKey(sAccount.c_str(), k_szUserIdService, szId);
	Keychain_SetKey(sAccount.c_str(), k_szCredentialService, VlServer_szUserShu);
}

void UserAccount_WriteNewUser()
{
	char szId[24];
	IdText(VlServer_nUserId, szId);
	const std::string sAccount = CurrentLoginAccount();
	// The id last: a start that finds it finds the credential and name already written.
	Keychain_SetKey(sAccount.c_str(), k_szNewUserCredentialService, VlServer_szUserShu);
	Keychain_SetKey(sAccount.c_str(), k_szNewUserNameService, VlServer_szDisplayName);
	Keychain_SetKey(sAccount.c_str(), k_szNewUserIdService, szId);
}

bool UserAccount_ReadNewUser()
{
	// Everything is read into locals and checked before a global changes, which is how a false
	// result leaves the current user alone.
	const std::string sAccount = CurrentLoginAccount();
	char szId[k_nIdItemSize];
	char szCredential[256];
	char szName[256];
	if (!ReadItem(sAccount.c_str(), k_szNewUserIdService, szId, sizeof(szId)) ||
		!ReadItem(sAccount.c_str(), k_szNewUserCredentialService, szCredential, sizeof(szCredential)) ||
		!ReadItem(sAccount.c_str(), k_szNewUserNameService, szName, sizeof(szName)))
	{
		return false;
	}
	const int64_t nUserId = ReadNumber(szId);
	// The id test also rejects the "-1" written by UserAccount_ForgetNewUser. The search sees only
	// the table in memory, so it must be loaded by now for a stored account to be recognised.
	if (nUserId <= 0 || std::strlen(szCredential) < k_nCredentialMinimum || UserAccount_Find(nUserId) >= 0)
		return false;
	VlServer_nUserId = nUserId;
	VlServer_CopyText(VlServer_szUserShu, szCredential);
	VlServer_CopyText(VlServer_szDisplayName, szName);
	return true;
}

void UserAccount_ForgetNewUser(int64_t nUserId)
{
	const std::string sAccount = CurrentLoginAccount();
	char szId[k_nIdItemSize];
	// The id must match, so a call about one account cannot erase another that has been remembered
	// since.
	if (!ReadItem(sAccount.c_str(), k_szNewUserIdService, szId, sizeof(szId)) || ReadNumber(szId) != nUserId)
		return;
	// The id goes first, the reverse of UserAccount_WriteNewUser: if the game stops between these
	// writes, the "-1" already makes the next read refuse the rest.
	Keychain_SetKey(sAccount.c_str(), k_szNewUserIdService, "-1");
	Keychain_SetKey(sAccount.c_str(), k_szNewUserCredentialService, "");
	Keychain_SetKey(sAccount.c_str(), k_szNewUserNameService, "");
}

void UserAccount_StartUpLogin(int nServerLoginChoice)
{
	if (VlServer_nUserId != -1)
		return;
	// Fills the globals only from items that exist, so an id still at -1 afterwards sends the
	// choices below to the table.
	UserAccount_ReadCurrentLogin();
	if (nServerLoginChoice == 1)
	{
		VlServer_LoginWithFacebook();
		return;
	}
	if (nServerLoginChoice == 2)
	{
		if (VlServer_nUserId == -1)
		{
			const int i = FirstEntryWithUser();
			// Without a stored user this takes the empty entry 0 and the id stays -1.
			// VlServer_Login is still called for this choice, while the unchosen path below calls
			// it only with a user id.
			TakeEntryAsCurrentLogin(i >= 0 ? i : 0);
		}
		VlServer_Login();
		return;
	}
	if (VlServer_nUserId == -1)
	{
		const int i = FirstEntryWithUser();
		if (i >= 0)
		{
			TakeEntryAsCurrentLogin(i);
		}
		else
		{
			// With nothing stored, the current id is -1, so this creates an entry 0 that has no
			// user and sets the count to 1. The id is still -1 after the next step, and no login
			// starts.
			if (g_nAccountCount == 0)
				UserAccount_AddCurrentUser();
			TakeEntryAsCurrentLogin(0);
		}
	}
	if (VlServer_nUserId != -1)
	{
		VlServer_Login();
		const int i = UserAccount_Find(VlServer_nUserId);
		// UserAccount_AddCurrentUser and UserAccount_UpdateCurrentUser copy this global back into
		// the entry, so it has to match the stored type or a social entry could be saved as
		// another kind.
		if (i >= 0)
			g_eVlServerLoginType = g_pAccountDetails[i].eLoginType;
	}
}
