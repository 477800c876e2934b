#pragma once

#include <cstddef>
#include <cstdint>

// The server accounts stored on this machine: up to ten, each an own server account or one tied
// to a social-network login. They live in the keychain (four items per slot "VLS_0" .. "VLS_9"),
// the table in memory is rebuilt at every start, and own accounts are mirrored to the cloud
// store so the accounts screen can offer them on the player's other devices. The slots and the
// current login belong to the server that issued them (UserAccountsBinding): pointed at another
// server, the table and the current login are that server's own, empty until it issues some, and
// the first server's slots stay untouched. The cloud copies name their server too
// (UserAccountsCloud). Main thread only.
struct UserAccountDetails
{
	int64_t nUserId = -1;               // -1: the entry is empty
	char szUserShu[256] = {};           // the server's per-user credential
	char szDisplayName[256] = {};
	int32_t eLoginType = 0;             // a VlServerLoginType
};

constexpr int32_t k_nMaxAccounts = 10;

// The cloud copy of an own account's credential is each byte exclusive-or this mask. It is
// obfuscation only, not protection: the cloud account itself keeps the copies private.
// Credentials are lower-case hex, so no byte equals the mask and none becomes a zero that would
// cut the stored text.
constexpr unsigned char k_nCloudCredentialMask = 0xA5;

// The cloud dictionaries of own accounts: the masked credential and the display name, under the
// user id in decimal and the issuing server (UserAccountsCloud).
constexpr char k_szCloudAccountsKey[] = "VLSA";
constexpr char k_szCloudAccountNamesKey[] = "VLSAN";

// Used from index 0 upwards without gaps; g_nAccountCount entries are in use.
extern UserAccountDetails g_pAccountDetails[k_nMaxAccounts];
extern int32_t g_nAccountCount;

// Masks or unmasks a credential (the same operation): zero bytes stay zero, the text is cut to
// nOutSize - 1 bytes.
void UserAccount_MaskCredential(const char* szIn, char* szOut, size_t nOutSize);

// Start-up: every entry emptied, then the complete keychain slots (credential of 2 characters or
// more; an empty name becomes "Player") packed from entry 0, later duplicates of a user id
// forgotten, and all ten slots written back, which empties the slots of dropped entries.
void UserAccount_LoadAll();

// Writes entry i (0 to 9) to its four keychain items; an empty entry writes "-1", "", "", "0"
// (nothing into a slot that holds no item: it reads as empty already).
void UserAccount_SaveUser(int i);
// Writes only entry i's display name to its keychain item (a renamed account).
void UserAccount_SaveDisplayName(int i);
// Removes entry i (0 to 9) and the current server's cloud copy of it; the later entries move
// down. A table left without entries keeps one empty entry 0 (the count is then 1). bSaveAll
// writes all ten slots.
void UserAccount_ForgetAccount(int i, bool bSaveAll);
// The current login into the table: a known user id takes the current credential and login type
// (its name stays), a new one is appended with the current name; nothing with 10 entries.
void UserAccount_AddCurrentUser();
// An own account with a user id goes to the cloud: masked credential and name under its id and
// the current server (nothing without a server).
void UserAccount_AddAccountToICloud(const UserAccountDetails* pAccount);
// The current user's entry takes the current login type, credential and name; nothing without one.
void UserAccount_UpdateCurrentUser();
// Forgets the user's entry and cloud entries; forgetting the current user logs into entry 0. No
// progress file is deleted: logging into that account again finds its progress. Nothing for -1.
void UserAccount_ForgetUser(int64_t nUserId, bool bSaveAll);
// Logs into entry i: a login under way on slot 2 is cancelled, a social entry logs in through
// the social network, an own one with its id and credential. While the server is not known to be
// available the account change is applied at once (the reply applies it again).
void UserAccount_LoginAccount(int i);
// Forgets every entry, from the last, then writes all ten slots.
void UserAccount_ForgetAllUsers();

// The entry holding the user id among the entries in use; -1 when none does.
int UserAccount_Find(int64_t nUserId);

// The current login remembered in the keychain (account "any"): the user id and the credential,
// each read only when its item exists.
void UserAccount_ReadCurrentLogin();
// Remembers the current user id and credential there.
void UserAccount_WriteCurrentLogin();

// The account the first-login screen had the server make, remembered (keychain account "any", for
// the current server) as soon as its reply is read and until a login with it is kept: an opening
// of that screen after the game ended or was stopped before Continue offers the same account
// again instead of having the server make one per start.
void UserAccount_WriteNewUser();
// Makes the remembered account the current user id, credential and name; false, with nothing
// changed, when none is remembered whole or it is a stored account already.
bool UserAccount_ReadNewUser();
// Forgets the remembered account when it is nUserId (a login with it is kept, or the server refused it).
void UserAccount_ForgetNewUser(int64_t nUserId);

// Start-up's login: nothing when a user id is current already; otherwise the current login is
// read from the keychain and the login chosen by the options' server-login choice (1 social
// network, 2 own account, other values not chosen or skipped).
void UserAccount_StartUpLogin(int nServerLoginChoice);
