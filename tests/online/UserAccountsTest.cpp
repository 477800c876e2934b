// The stored server accounts: their keychain slots, the start-up load, the table operations, the
// cloud mirror of own accounts and the start-up login choice.
#include "VlServerFixture.h"

#include "media/Keychain.h"
#include "online/ICloudManager.h"
#include "online/UserAccounts.h"
#include "online/UserAccountsCloud.h"
#include "online/VlServerLogin.h"
#include "platform/KeyValueStore.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

struct KeychainSlot
{
	const char* szId;
	const char* szType;
	const char* szCredential;   // null: the item is missing
	const char* szName;
};

class UserAccounts : public VlServerFixture
{
protected:
	void SetUp() override
	{
		VlServerFixture::SetUp();
		ClearTable();
		g_eVlServerLoginType = eVlServerLoginType_None;
	}

	void TearDown() override
	{
		ClearTable();
		g_eVlServerLoginType = eVlServerLoginType_None;
		VlServerFixture::TearDown();
	}

	static void ClearTable()
	{
		for (UserAccountDetails& account : g_pAccountDetails)
			account = UserAccountDetails();
		g_nAccountCount = 0;
	}

	static void WriteSlot(int i, const KeychainSlot& slot)
	{
		char szAccount[16];
		std::snprintf(szAccount, sizeof(szAccount), "VLS_%d", i);
		if (slot.szId)
			Keychain_SetKey(szAccount, "VLSU", slot.szId);
		if (slot.szType)
			Keychain_SetKey(szAccount, "VLST", slot.szType);
		if (slot.szCredential)
			Keychain_SetKey(szAccount, "VLSS", slot.szCredential);
		if (slot.szName)
			Keychain_SetKey(szAccount, "VLSD", slot.szName);
	}

	static std::string Item(const char* szAccount, const char* szService)
	{
		char szValue[300];
		std::memset(szValue, 0, sizeof(szValue));
		if (Keychain_GetKey(szAccount, szService, szValue, sizeof(szValue)) != 1)
			return "<missing>";
		return szValue;
	}

	// The four items of a slot as one text: "id|type|credential|name".
	static std::string SlotText(int i)
	{
		char szAccount[16];
		std::snprintf(szAccount, sizeof(szAccount), "VLS_%d", i);
		return Item(szAccount, "VLSU") + "|" + Item(szAccount, "VLST") + "|" + Item(szAccount, "VLSS") + "|" +
			Item(szAccount, "VLSD");
	}

	static constexpr const char* k_szNoItems = "<missing>|<missing>|<missing>|<missing>";

	static void SaveAll()
	{
		for (int i = 0; i < k_nMaxAccounts; ++i)
			UserAccount_SaveUser(i);
	}

	static void Put(int i, int64_t nId, int32_t eType, const char* szCredential, const char* szName)
	{
		UserAccountDetails& account = g_pAccountDetails[i];
		account.nUserId = nId;
		account.eLoginType = eType;
		std::snprintf(account.szUserShu, sizeof(account.szUserShu), "%s", szCredential);
		std::snprintf(account.szDisplayName, sizeof(account.szDisplayName), "%s", szName);
	}

	static void BeCurrent(int64_t nId, int32_t eType, const char* szCredential, const char* szName)
	{
		VlServer_nUserId = nId;
		g_eVlServerLoginType = eType;
		std::snprintf(VlServer_szUserShu, sizeof(VlServer_szUserShu), "%s", szCredential);
		std::snprintf(VlServer_szDisplayName, sizeof(VlServer_szDisplayName), "%s", szName);
	}

	TempFolders temp;
};

TEST_F(UserAccounts, StartUpPacksTheCompleteSlotsAndRewritesTheOthersEmpty)
{
	WriteSlot(1, {"11", "4", "aaaa", "One"});
	WriteSlot(2, {"22", "4", nullptr, "Two"});
	WriteSlot(4, {"44", "1", "bbbb", "Four"});
	UserAccount_LoadAll();

	ASSERT_EQ(g_nAccountCount, 2);
	EXPECT_EQ(g_pAccountDetails[0].nUserId, 11);
	EXPECT_EQ(g_pAccountDetails[1].nUserId, 44);
	EXPECT_EQ(g_pAccountDetails[1].eLoginType, 1);
	EXPECT_STREQ(g_pAccountDetails[1].szUserShu, "bbbb");
	EXPECT_EQ(g_pAccountDetails[2].nUserId, -1);
	EXPECT_EQ(SlotText(0), "11|4|aaaa|One");
	EXPECT_EQ(SlotText(1), "44|1|bbbb|Four");
	EXPECT_EQ(SlotText(2), "-1|0||");
	EXPECT_EQ(SlotText(4), "-1|0||");
	EXPECT_EQ(SlotText(3), k_szNoItems) << "a slot that never held anything stays so";
}

struct LoadCase
{
	const char* szWhat;
	KeychainSlot first;
	KeychainSlot second;
	int nCount;
	const char* szFirstName;
};

class UserAccountLoad : public UserAccounts, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(UserAccountLoad, KeepsOnlyUsableDistinctAccounts)
{
	WriteSlot(0, GetParam().first);
	WriteSlot(3, GetParam().second);
	UserAccount_LoadAll();
	EXPECT_EQ(g_nAccountCount, GetParam().nCount);
	if (GetParam().nCount > 0)
	{
		EXPECT_STREQ(g_pAccountDetails[0].szDisplayName, GetParam().szFirstName);
	}
	EXPECT_EQ(SlotText(3), "-1|0||") << "the slot of a dropped or moved entry is written empty";
}

INSTANTIATE_TEST_SUITE_P(Slots, UserAccountLoad,
	::testing::Values(LoadCase{"credential of one character", {"5", "4", "x", "Short"}, {"6", "4", "ok", "Kept"}, 1, "Kept"},
		LoadCase{"empty name", {"5", "4", "cc", ""}, {"6", "4", "dd", "Six"}, 2, "Player"},
		LoadCase{"same user twice", {"5", "4", "cc", "First"}, {"5", "1", "dd", "Later"}, 1, "First"},
		LoadCase{"ids that differ above bit 31", {"4294967301", "4", "cc", "High"}, {"5", "4", "dd", "Low"}, 2, "High"}),
	[](const ::testing::TestParamInfo<LoadCase>& info) {
		std::string sName = info.param.szWhat;
		for (char& c : sName)
			c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
		return sName;
	});

TEST_F(UserAccounts, WholeSixtyFourBitIdsRoundTripThroughTheKeychain)
{
	Put(0, int64_t(1) << 40, 4, "cafe", "Far");
	g_nAccountCount = 1;
	UserAccount_SaveUser(0);
	EXPECT_EQ(Item("VLS_0", "VLSU"), "1099511627776");
	ClearTable();
	UserAccount_LoadAll();
	ASSERT_EQ(g_nAccountCount, 1);
	EXPECT_EQ(g_pAccountDetails[0].nUserId, int64_t(1) << 40);
	EXPECT_EQ(UserAccount_Find(0), -1) << "entries are matched on the whole id";
}

TEST_F(UserAccounts, AddingTheCurrentUserUpdatesAKnownIdAndAppendsANewOne)
{
	Put(0, 7, 1, "old", "Seven");
	g_nAccountCount = 1;

	BeCurrent(7, 4, "fresh", "Renamed");
	UserAccount_AddCurrentUser();
	EXPECT_EQ(g_nAccountCount, 1);
	EXPECT_STREQ(g_pAccountDetails[0].szUserShu, "fresh");
	EXPECT_EQ(g_pAccountDetails[0].eLoginType, 4);
	EXPECT_STREQ(g_pAccountDetails[0].szDisplayName, "Seven") << "the stored name stays";
	EXPECT_EQ(SlotText(0), "7|4|fresh|Seven");

	BeCurrent(9, 1, "nine", "Nine");
	UserAccount_AddCurrentUser();
	ASSERT_EQ(g_nAccountCount, 2);
	EXPECT_EQ(g_pAccountDetails[1].nUserId, 9);
	EXPECT_EQ(SlotText(1), "9|1|nine|Nine");
}

TEST_F(UserAccounts, AFullTableTakesNoAccountAndChangesNone)
{
	for (int i = 0; i < k_nMaxAccounts; ++i)
		Put(i, 100 + i, 4, "cred", "Rider");
	g_nAccountCount = k_nMaxAccounts;
	BeCurrent(100, 1, "changed", "Other");
	UserAccount_AddCurrentUser();
	BeCurrent(555, 4, "new", "New");
	UserAccount_AddCurrentUser();
	EXPECT_EQ(g_nAccountCount, k_nMaxAccounts);
	EXPECT_STREQ(g_pAccountDetails[0].szUserShu, "cred");
	EXPECT_EQ(g_pAccountDetails[0].eLoginType, 4);
	EXPECT_EQ(UserAccount_Find(555), -1);
}

TEST_F(UserAccounts, ForgettingEntriesMovesTheRestDownAndKeepsOneEntry)
{
	Put(0, 1, 4, "aa", "A");
	Put(1, 2, 4, "bb", "B");
	Put(2, 3, 4, "cc", "C");
	g_nAccountCount = 3;
	SaveAll();
	UserAccount_ForgetAccount(1, true);
	ASSERT_EQ(g_nAccountCount, 2);
	EXPECT_EQ(g_pAccountDetails[0].nUserId, 1);
	EXPECT_EQ(g_pAccountDetails[1].nUserId, 3);
	EXPECT_EQ(g_pAccountDetails[2].nUserId, -1);
	EXPECT_EQ(SlotText(1), "3|4|cc|C");
	EXPECT_EQ(SlotText(2), "-1|0||");

	UserAccount_ForgetAccount(10, true);
	UserAccount_ForgetAccount(-1, true);
	EXPECT_EQ(g_nAccountCount, 2) << "indices outside the table do nothing";

	UserAccount_ForgetAccount(0, false);
	UserAccount_ForgetAccount(0, false);
	EXPECT_EQ(g_nAccountCount, 1) << "the last one leaves an empty entry counted";
	EXPECT_EQ(g_pAccountDetails[0].nUserId, -1);
	EXPECT_STREQ(g_pAccountDetails[0].szUserShu, "");
}

class UserAccountForget : public UserAccounts, public ::testing::WithParamInterface<int32_t> {};

// Forgetting the current account logs into the first one left and deletes no progress: the
// files of the forgotten account wait for it to come back.
TEST_P(UserAccountForget, TheCurrentAccountGoesItsProgressStays)
{
	Put(0, 31, 4, "first", "First");
	Put(1, 32, GetParam(), "second", "Second");
	g_nAccountCount = 2;
	BeCurrent(32, GetParam(), "second", "Second");
	SaveAll();
	const char* const apszFiles[] = {"stats_32.bin", "stats_32.bin_rev0", "stats_32.bin_rev1", "stats_32.bin_bck"};
	for (const char* szFile : apszFiles)
		ASSERT_TRUE(temp.WriteDocument(szFile, "progress"));

	UserAccount_ForgetUser(32, true);

	EXPECT_EQ(g_nAccountCount, 1);
	EXPECT_EQ(UserAccount_Find(32), -1);
	EXPECT_EQ(SlotText(1), "-1|0||");
	EXPECT_EQ(VlServer_nUserId, 31) << "logged into entry 0";
	EXPECT_STREQ(VlServer_szUserShu, "first");
	EXPECT_EQ(g_eVlServerLoginType, eVlServerLoginType_ServerAccount);
	EXPECT_NE(LastBody().find("userId=31"), std::string::npos);
	for (const char* szFile : apszFiles)
		EXPECT_TRUE(std::filesystem::exists(temp.sDocuments + "/" + szFile)) << szFile;
}

INSTANTIATE_TEST_SUITE_P(Types, UserAccountForget,
	::testing::Values(int32_t(eVlServerLoginType_ServerAccount), int32_t(eVlServerLoginType_Social)));

TEST_F(UserAccounts, ForgettingAnotherUserKeepsTheLoginAndForgettingNoUserDoesNothing)
{
	Put(0, 41, 4, "aa", "A");
	Put(1, 42, 4, "bb", "B");
	g_nAccountCount = 2;
	BeCurrent(41, 4, "aa", "A");
	UserAccount_ForgetUser(-1, true);
	EXPECT_EQ(g_nAccountCount, 2);
	UserAccount_ForgetUser(42, true);
	EXPECT_EQ(g_nAccountCount, 1);
	EXPECT_EQ(transport.started.size(), 0u) << "no login for another user";
}

TEST_F(UserAccounts, ForgettingEveryUserLeavesOneEmptyEntryInEverySlot)
{
	Put(0, 51, 4, "aa", "A");
	Put(1, 52, 4, "bb", "B");
	g_nAccountCount = 2;
	UserAccount_SaveUser(0);
	UserAccount_SaveUser(1);
	UserAccount_ForgetAllUsers();
	EXPECT_EQ(g_nAccountCount, 1);
	EXPECT_EQ(g_pAccountDetails[0].nUserId, -1);
	EXPECT_EQ(SlotText(0), "-1|0||");
	EXPECT_EQ(SlotText(1), "-1|0||");
	for (int i = 2; i < k_nMaxAccounts; ++i)
		EXPECT_EQ(SlotText(i), k_szNoItems) << i;
}

TEST_F(UserAccounts, LoggingIntoAnEntryCancelsTheLoginUnderWayAndFollowsItsType)
{
	Put(0, 61, 4, "own", "Own");
	Put(1, 62, 1, "social", "Social");
	g_nAccountCount = 2;
	g_vlServerStatus.bAvailable = 1;

	ASSERT_TRUE(VlServer_PostLogin());
	const HttpRequestId nOld = LastId();
	UserAccount_LoginAccount(0);
	EXPECT_TRUE(transport.WasCancelled(nOld));
	EXPECT_EQ(VlServer_nUserId, 61);
	EXPECT_EQ(g_eVlServerLoginStatus, eVlServerLogin_LoggingIn);
	EXPECT_EQ(s_nAccountChanges, 0) << "the reply brings the change while the server is there";

	UserAccount_LoginAccount(1);
	EXPECT_EQ(g_eVlServerLoginType, eVlServerLoginType_Social);
	EXPECT_EQ(g_eVlServerLoginStatus, eVlServerLogin_Failed) << "no social glue";
	EXPECT_EQ(VlServer_nUserId, 61) << "a social entry's id comes from its login";
}

TEST_F(UserAccounts, WithoutTheServerTheChangeIsAppliedAtOnce)
{
	Put(0, 71, 4, "own", "Own");
	g_nAccountCount = 1;
	g_vlServerStatus.bAvailable = 0;
	UserAccount_LoginAccount(0);
	EXPECT_EQ(s_nAccountChanges, 1);
	EXPECT_EQ(transport.started.size(), 1u) << "the login is still sent";

	ClearTable();
	g_nAccountCount = 3;
	UserAccount_LoginAccount(0);
	EXPECT_EQ(g_nAccountCount, 0) << "an empty table counts no entry";
	EXPECT_EQ(s_nAccountChanges, 2);
}

TEST_F(UserAccounts, TheMaskIsItsOwnInverseAndNeverMakesAZeroOfHex)
{
	const char* szCredential = "0123456789abcdef0123456789abcdef";
	char szMasked[64];
	UserAccount_MaskCredential(szCredential, szMasked, sizeof(szMasked));
	ASSERT_EQ(std::strlen(szMasked), std::strlen(szCredential));
	for (size_t i = 0; szMasked[i] != '\0'; ++i)
		EXPECT_NE(szMasked[i], szCredential[i]);
	char szBack[64];
	UserAccount_MaskCredential(szMasked, szBack, sizeof(szBack));
	EXPECT_STREQ(szBack, szCredential);
	char szShort[5];
	UserAccount_MaskCredential(szCredential, szShort, sizeof(szShort));
	EXPECT_EQ(std::strlen(szShort), 4u);
}

// The first device mirrors its own accounts; a second device on the same cloud file sees them.
class UserAccountCloud : public UserAccounts
{
protected:
	void SetUp() override
	{
		UserAccounts::SetUp();
		sFile = temp.sRoot + "/cloud.db";
		ICloudManager_Create(sFile.c_str(), "player");
		g_pCloudManager->EnableICloud(true);
		ASSERT_TRUE(other.Initialise(sFile.c_str(), "player"));
	}
	void TearDown() override
	{
		MainQueue_RunTick();
		ICloudManager_Release();
		UserAccounts::TearDown();
	}

	// The other device's view of one entry of a dictionary: its text, or "<none>".
	std::string OtherSees(const char* szKey, const char* szSubKey)
	{
		g_pCloudManager->SyncronizeCloud();
		other.Synchronize();
		const KeyValue* pValue = other.Get(szKey);
		const KeyValueDictionary* pDictionary = pValue ? std::get_if<KeyValueDictionary>(pValue) : nullptr;
		if (!pDictionary)
			return "<none>";
		const auto it = pDictionary->find(szSubKey);
		if (it == pDictionary->end() || !std::holds_alternative<std::string>(it->second))
			return "<none>";
		return std::get<std::string>(it->second);
	}

	// The other device writes one text entry of a dictionary, as an older game or a device pointed
	// at another server would, and this device synchronises.
	void OtherWrites(const char* szKey, const char* szSubKey, const std::string& sText)
	{
		other.Synchronize();
		const KeyValue* pValue = other.Get(szKey);
		const KeyValueDictionary* pDictionary = pValue ? std::get_if<KeyValueDictionary>(pValue) : nullptr;
		KeyValueDictionary dictionary = pDictionary ? *pDictionary : KeyValueDictionary();
		dictionary[szSubKey] = sText;
		other.Set(szKey, dictionary);
		other.Synchronize();
		g_pCloudManager->SyncronizeCloud();
	}

	static std::string Masked(const char* szCredential)
	{
		char szMasked[256];
		UserAccount_MaskCredential(szCredential, szMasked, sizeof(szMasked));
		return szMasked;
	}

	std::string sFile;
	KeyValueStore other;
};

TEST_F(UserAccountCloud, OwnAccountsAreMirroredMaskedAndForgottenWithTheirEntry)
{
	const char* szCredential = "0123456789abcdef0123456789abcdef";
	BeCurrent(81, eVlServerLoginType_ServerAccount, szCredential, "Mirror");
	UserAccount_AddCurrentUser();

	const std::string sStored = OtherSees("VLSA", "81|https://game.invalid:443");
	ASSERT_EQ(sStored.size(), std::strlen(szCredential));
	EXPECT_NE(sStored, szCredential) << "never in clear";
	char szUnmasked[64];
	UserAccount_MaskCredential(sStored.c_str(), szUnmasked, sizeof(szUnmasked));
	EXPECT_STREQ(szUnmasked, szCredential);
	EXPECT_EQ(OtherSees("VLSAN", "81|https://game.invalid:443"), "Mirror");
	EXPECT_EQ(OtherSees("VLSA", "81"), "<none>") << "a copy without its server is never written";
	EXPECT_EQ(OtherSees("VLSAN", "81"), "<none>");

	BeCurrent(82, eVlServerLoginType_Social, "socialcred", "Social");
	UserAccount_AddCurrentUser();
	EXPECT_EQ(OtherSees("VLSA", "82|https://game.invalid:443"), "<none>") << "a social account is not mirrored";

	UserAccount_ForgetAccount(UserAccount_Find(81), true);
	EXPECT_EQ(OtherSees("VLSA", "81|https://game.invalid:443"), "<none>");
	EXPECT_EQ(OtherSees("VLSAN", "81|https://game.invalid:443"), "<none>");
}

// Without a server nothing can name the copy's issuer: nothing is written.
TEST_F(UserAccountCloud, WithoutAServerNoCopyIsWritten)
{
	VlServer_SetBaseAddress("");
	BeCurrent(81, eVlServerLoginType_ServerAccount, "0123456789abcdef0123456789abcdef", "Mirror");
	UserAccount_AddCurrentUser();
	EXPECT_EQ(g_pCloudManager->GetKeyValue("VLSA"), nullptr);
	EXPECT_EQ(g_pCloudManager->GetKeyValue("VLSAN"), nullptr);
}

// A copy from before with the very credential this server's login holds can only be that account's
// copy: the server claims it at once, so no device pointed elsewhere ever adopts it.
TEST_F(UserAccountCloud, ACopyFromBeforeWithTheLoginsCredentialIsClaimedByItsServer)
{
	const char* szCredential = "0123456789abcdef0123456789abcdef";
	OtherWrites("VLSA", "81", Masked(szCredential));
	OtherWrites("VLSA", "83", Masked("ffffffffffffffffffffffffffffffff"));
	BeCurrent(81, eVlServerLoginType_ServerAccount, szCredential, "Mine");
	UserAccount_AddCurrentUser();
	BeCurrent(83, eVlServerLoginType_ServerAccount, "eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee", "Not that one");
	UserAccount_AddCurrentUser();
	EXPECT_EQ(OtherSees("VLSA", "81|"), "https://game.invalid:443");
	EXPECT_EQ(OtherSees("VLSA", "81"), Masked(szCredential)) << "older games still read it";
	EXPECT_EQ(OtherSees("VLSA", "83|"), "<none>") << "another credential under that id may be another server's";

	VlServer_SetBaseAddress("https://other.invalid:8443");
	std::vector<int64_t> listed;
	for (const UserAccountsCloudEntry& entry : UserAccountsCloud_List())
		listed.push_back(entry.nUserId);
	EXPECT_EQ(listed, std::vector<int64_t>{83}) << "the other server adopts only the unclaimed copy";
	EXPECT_EQ(OtherSees("VLSA", "83|"), "https://other.invalid:8443");
	EXPECT_EQ(OtherSees("VLSA", "81|"), "https://game.invalid:443");
	EXPECT_EQ(OtherSees("VLSA", "81|https://other.invalid:8443"), "<none>");
}

// Forgetting an account removes this server's copy, and the copy from before under its user id
// when that is this server's (adopted by it, or by nobody yet); another server's stays.
struct ForgetCopyCase
{
	const char* szName;
	const char* szRecord;       // the record beside the copy from before; null: none
	bool bBareRemoved;
};

void PrintTo(const ForgetCopyCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class UserAccountCloudForget : public UserAccountCloud, public ::testing::WithParamInterface<ForgetCopyCase> {};

TEST_P(UserAccountCloudForget, RemovesOnlyThisServersCopies)
{
	const ForgetCopyCase& c = GetParam();
	const std::string sBare = Masked("0123456789abcdef0123456789abcdef");
	const std::string sOthers = Masked("abababababababababababababababab");
	OtherWrites("VLSA", "81", sBare);
	OtherWrites("VLSAN", "81", "Before");
	if (c.szRecord)
		OtherWrites("VLSA", "81|", c.szRecord);
	OtherWrites("VLSA", "81|https://other.invalid:8443", sOthers);
	OtherWrites("VLSAN", "81|https://other.invalid:8443", "Elsewhere");
	BeCurrent(81, eVlServerLoginType_ServerAccount, "cdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcd", "Here");
	UserAccount_AddCurrentUser();
	ASSERT_NE(OtherSees("VLSA", "81|https://game.invalid:443"), "<none>");

	UserAccount_ForgetAccount(UserAccount_Find(81), true);
	EXPECT_EQ(OtherSees("VLSA", "81|https://game.invalid:443"), "<none>");
	EXPECT_EQ(OtherSees("VLSAN", "81|https://game.invalid:443"), "<none>");
	EXPECT_EQ(OtherSees("VLSA", "81"), c.bBareRemoved ? "<none>" : sBare);
	EXPECT_EQ(OtherSees("VLSAN", "81"), c.bBareRemoved ? "<none>" : "Before");
	EXPECT_EQ(OtherSees("VLSA", "81|"), c.bBareRemoved ? "<none>" : c.szRecord);
	EXPECT_EQ(OtherSees("VLSA", "81|https://other.invalid:8443"), sOthers);
	EXPECT_EQ(OtherSees("VLSAN", "81|https://other.invalid:8443"), "Elsewhere");
}

INSTANTIATE_TEST_SUITE_P(Records, UserAccountCloudForget, ::testing::Values(
	ForgetCopyCase{"None", nullptr, true},
	ForgetCopyCase{"ThisServer", "https://game.invalid:443", true},
	ForgetCopyCase{"OtherServer", "https://other.invalid:8443", false},
	ForgetCopyCase{"Damaged", "\x01", false}),
	[](const ::testing::TestParamInfo<ForgetCopyCase>& info) { return std::string(info.param.szName); });

struct StartUpChoiceCase
{
	const char* szWhat;
	int nChoice;
	const char* szRemembered;      // the keychain's "any" user id; null: none
	bool bStoredAccount;           // entry 0 holds user 91 (social login type)
	int32_t nExpectedStatus;
	int64_t nExpectedUser;
	int32_t nExpectedType;
	int nExpectedCount;
};

class UserAccountStartUpLogin : public UserAccounts, public ::testing::WithParamInterface<StartUpChoiceCase> {};

TEST_P(UserAccountStartUpLogin, FollowsTheOptionsChoice)
{
	const StartUpChoiceCase& c = GetParam();
	if (c.szRemembered)
	{
		Keychain_SetKey("any", "VLSU", c.szRemembered);
		Keychain_SetKey("any", "VLSS", "remembered");
	}
	if (c.bStoredAccount)
	{
		Put(0, 91, eVlServerLoginType_Social, "stored", "Stored");
		g_nAccountCount = 1;
	}
	UserAccount_StartUpLogin(c.nChoice);
	EXPECT_EQ(g_eVlServerLoginStatus, c.nExpectedStatus);
	EXPECT_EQ(VlServer_nUserId, c.nExpectedUser);
	EXPECT_EQ(g_eVlServerLoginType, c.nExpectedType);
	EXPECT_EQ(g_nAccountCount, c.nExpectedCount);
	const bool bLoginSent = !transport.started.empty() && transport.Last()->request.sUrl.find("/login.php") != std::string::npos;
	EXPECT_EQ(bLoginSent, c.nExpectedStatus == eVlServerLogin_LoggingIn && c.nChoice != 1);
}

INSTANTIATE_TEST_SUITE_P(Choices, UserAccountStartUpLogin,
	::testing::Values(
		StartUpChoiceCase{"social", 1, nullptr, false, eVlServerLogin_Failed, -1, eVlServerLoginType_Social, 0},
		StartUpChoiceCase{"own_takes_the_first_stored_entry", 2, nullptr, true, eVlServerLogin_LoggingIn, 91,
			eVlServerLoginType_ServerAccount, 1},
		StartUpChoiceCase{"own_with_nothing_logs_in_as_nobody", 2, nullptr, false, eVlServerLogin_LoggingIn, -1,
			eVlServerLoginType_ServerAccount, 0},
		StartUpChoiceCase{"unchosen_with_nothing_adds_the_current_user", 0, nullptr, false, eVlServerLogin_LoggedOut, -1,
			eVlServerLoginType_None, 1},
		StartUpChoiceCase{"skipped_with_nothing_adds_the_current_user", 3, nullptr, false, eVlServerLogin_LoggedOut, -1,
			eVlServerLoginType_None, 1},
		StartUpChoiceCase{"unchosen_with_a_remembered_id_takes_its_entrys_type", 0, "91", true, eVlServerLogin_LoggingIn,
			91, eVlServerLoginType_Social, 1},
		StartUpChoiceCase{"unchosen_with_a_stored_entry", 0, nullptr, true, eVlServerLogin_LoggingIn, 91,
			eVlServerLoginType_Social, 1}),
	[](const ::testing::TestParamInfo<StartUpChoiceCase>& info) { return std::string(info.param.szWhat); });

// The first-login screen's account as the keychain has it at a later start: written whole by the
// reply, or damaged, or since kept as a login or refused.
struct NewUserCase
{
	const char* szName;
	const char* szId;           // the remembered id; null: its item is empty
	const char* szCredential;
	bool bStored;               // entry 0 holds that id already
	int64_t nForget;            // forgotten for this id before the read; 0: not
	bool bOffered;
};

class UserAccountNewUser : public UserAccounts, public ::testing::WithParamInterface<NewUserCase> {};

TEST_P(UserAccountNewUser, IsOfferedAgainOnlyWhenWholeAndNotKeptYet)
{
	const NewUserCase& c = GetParam();
	BeCurrent(std::strtoll(c.szId ? c.szId : "-1", nullptr, 10), eVlServerLoginType_None, c.szCredential, "Rider");
	UserAccount_WriteNewUser();
	if (!c.szId)
		Keychain_SetKey("any", "VLNU", "");
	if (c.bStored)
	{
		Put(0, 31, eVlServerLoginType_ServerAccount, "stored", "Stored");
		g_nAccountCount = 1;
	}
	if (c.nForget != 0)
		UserAccount_ForgetNewUser(c.nForget);
	BeCurrent(-1, eVlServerLoginType_None, "", "");

	EXPECT_EQ(UserAccount_ReadNewUser(), c.bOffered);
	EXPECT_EQ(VlServer_nUserId, c.bOffered ? 31 : -1);
	EXPECT_STREQ(VlServer_szUserShu, c.bOffered ? c.szCredential : "");
	EXPECT_STREQ(VlServer_szDisplayName, c.bOffered ? "Rider" : "");
}

INSTANTIATE_TEST_SUITE_P(Keychains, UserAccountNewUser,
	::testing::Values(NewUserCase{"Whole", "31", "c0ffee", false, 0, true},
		NewUserCase{"ForgottenForAnotherUser", "31", "c0ffee", false, 32, true},
		NewUserCase{"ForgottenOnceKept", "31", "c0ffee", false, 31, false},
		NewUserCase{"StoredAlready", "31", "c0ffee", true, 0, false},
		NewUserCase{"EmptyId", nullptr, "c0ffee", false, 0, false},
		NewUserCase{"IdZero", "0", "c0ffee", false, 0, false},
		NewUserCase{"ShortCredential", "31", "c", false, 0, false}),
	[](const ::testing::TestParamInfo<NewUserCase>& info) { return std::string(info.param.szName); });

TEST_F(UserAccounts, AUserAlreadyCurrentSkipsTheStartUpLogin)
{
	Keychain_SetKey("any", "VLSU", "12");
	VlServer_nUserId = 5;
	UserAccount_StartUpLogin(2);
	EXPECT_EQ(VlServer_nUserId, 5);
	EXPECT_TRUE(transport.started.empty());
}


// Stored logins against more than one server: the game restarted with another base address.
class UserAccountServers : public UserAccounts
{
protected:
	static constexpr const char* k_szFirstCredential = "a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1";
	static constexpr const char* k_szOtherCredential = "b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2";

	// A player from before logins were tied to a server: slot 0 and the current login, no binding.
	static void WriteLegacyLogin()
	{
		WriteSlot(0, {"11", "4", k_szFirstCredential, "Anna"});
		Keychain_SetKey("any", "VLSU", "11");
		Keychain_SetKey("any", "VLSS", k_szFirstCredential);
	}

	// A start of the game pointed at szBase: the table loaded and the own-account login sent.
	void StartAgainst(const char* szBase)
	{
		VlServer_ResetState();
		VlServer_SetBaseAddress(szBase);
		VlServer_nUserId = -1;
		VlServer_szUserShu[0] = '\0';
		ClearTable();
		transport.started.clear();
		UserAccount_LoadAll();
		UserAccount_StartUpLogin(2);
	}

	// Every address and body the transport was given since the last start.
	std::string Sent() const
	{
		std::string sAll;
		for (const FakeTransport::Started& started : transport.started)
			sAll += started.request.sUrl + " " + transport.BodyText(started) + "\n";
		return sAll;
	}

	static bool Holds(const std::string& sText, const char* szPart) { return sText.find(szPart) != std::string::npos; }

	static constexpr const char* k_szLegacySlot = "11|4|a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1|Anna";
};

TEST_F(UserAccountServers, ALegacyLoginIsAdoptedByItsServerAndNeverSentToAnother)
{
	WriteLegacyLogin();
	StartAgainst("https://game.invalid");
	ASSERT_TRUE(Holds(Sent(), "/login.php")) << Sent();
	EXPECT_TRUE(Holds(Sent(), "userId=11")) << Sent();
	EXPECT_TRUE(Holds(Sent(), k_szFirstCredential)) << "an unchanged setup logs in as before";
	EXPECT_EQ(Item("VLS", "VLSH"), "https://game.invalid:443");
	EXPECT_EQ(Item("any", "VLSH"), "https://game.invalid:443");

	StartAgainst("https://other.invalid:8443");
	EXPECT_FALSE(Holds(Sent(), k_szFirstCredential)) << Sent();
	EXPECT_FALSE(Holds(Sent(), "userId=11")) << Sent();
	EXPECT_EQ(UserAccount_Find(11), -1) << "the other server's table is its own";
	// The other server issues an account of its own, kept beside the first server's.
	BeCurrent(77, eVlServerLoginType_ServerAccount, k_szOtherCredential, "Bea");
	UserAccount_AddCurrentUser();
	UserAccount_WriteCurrentLogin();
	EXPECT_EQ(SlotText(0), k_szLegacySlot);
	EXPECT_EQ(Item("any", "VLSS"), k_szFirstCredential);

	StartAgainst("https://GAME.invalid:443/");
	EXPECT_TRUE(Holds(Sent(), k_szFirstCredential)) << "pointed back, the first login works: " << Sent();
	EXPECT_FALSE(Holds(Sent(), k_szOtherCredential)) << Sent();
	EXPECT_EQ(g_nAccountCount, 1);
	EXPECT_EQ(UserAccount_Find(77), -1);

	StartAgainst("https://other.invalid:8443");
	EXPECT_TRUE(Holds(Sent(), k_szOtherCredential)) << Sent();
	EXPECT_FALSE(Holds(Sent(), k_szFirstCredential)) << Sent();
}

// A binding that names no server the client can be pointed at now reads as "not this server": the
// items are neither sent nor rewritten.
class UserAccountDamagedBinding : public UserAccountServers, public ::testing::WithParamInterface<const char*> {};

TEST_P(UserAccountDamagedBinding, IsAnotherServersAndKeepsTheItems)
{
	WriteLegacyLogin();
	Keychain_SetKey("VLS", "VLSH", GetParam());
	Keychain_SetKey("any", "VLSH", GetParam());
	StartAgainst("https://game.invalid");
	EXPECT_FALSE(Holds(Sent(), k_szFirstCredential)) << Sent();
	EXPECT_EQ(UserAccount_Find(11), -1);
	EXPECT_EQ(SlotText(0), k_szLegacySlot);
	EXPECT_EQ(Item("any", "VLSS"), k_szFirstCredential);
	EXPECT_EQ(Item("any", "VLSU"), "11");
}

INSTANTIATE_TEST_SUITE_P(Bindings, UserAccountDamagedBinding,
	::testing::Values("", "https://game.invalid:444", "https://game.invalid:443\x01", "\x01\x02\x7f",
		"https://game.invalid:443/"));

}
