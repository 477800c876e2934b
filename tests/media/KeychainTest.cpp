/*
 * Checks the keychain calls and the installation identifier, reading the secure store directly as
 * well, so that both the returned text and the stored bytes are compared. The store takes the two
 * names in the opposite order to Keychain_SetKey, the four-letter one first. The identifier is
 * cached in the global g_szAppUuid, so it has to be emptied between tests and wherever a test
 * plays a new run or another device.
 */
#include "media/Keychain.h"
#include "platform/SecureStore.h"
#include "platform/Folders.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// The RFC 4122 text form of a version-4 identifier: lower-case groups of 8-4-4-4-12 digits.
bool IsVersion4Uuid(const std::string& s)
{
	// The length is tested first because the two index reads need it. Index 14 starts the third
	// group and holds the version, index 19 starts the fourth and holds the variant, one of 8, 9,
	// a or b.
	if (s.size() != 36 || s[14] != '4' || std::string("89ab").find(s[19]) == std::string::npos)
	{
		return false;
	}
	for (size_t i = 0; i < s.size(); i++)
	{
		const bool bDash = i == 8 || i == 13 || i == 18 || i == 23;
		// Fails both ways: a dash in a digit position, or a digit where a dash belongs.
		if (bDash != (s[i] == '-') || (!bDash && std::string("0123456789abcdef").find(s[i]) == std::string::npos))
		{
			return false;
		}
	}
	return true;
}

class KeychainTest : public ::testing::Test
{
protected:
	void SetUp() override { g_szAppUuid[0] = '\0'; }
	void TearDown() override { g_szAppUuid[0] = '\0'; }

	TempFolders folders;
};

TEST_F(KeychainTest, ValueRoundTripsAndIsStoredMasked)
{
	Keychain_SetKey("VLS_0", "VLSD", "Rider One");
	char szOut[64];
	// Filled with non-zero bytes, so the terminator that EXPECT_STREQ relies on must come from
	// Keychain_GetKey.
	std::memset(szOut, 'x', sizeof(szOut));
	ASSERT_EQ(Keychain_GetKey("VLS_0", "VLSD", szOut, sizeof(szOut)), 1);
	EXPECT_STREQ(szOut, "Rider One");

	std::vector<uint8_t> stored;
	ASSERT_EQ(SecureStore_Find("VLSD", "VLS_0", &stored), k_nSecureStoreOk);
	// Nine bytes for nine characters: the terminator is not stored.
	ASSERT_EQ(stored.size(), 9u);
	for (size_t i = 0; i < stored.size(); i++)
	{
		EXPECT_EQ(stored[i], static_cast<uint8_t>("Rider One"[i] ^ k_nKeychainMask));
	}
}

TEST_F(KeychainTest, ShortBufferGetsTheFirstBytesAndAZero)
{
	Keychain_SetKey("any", "VLSU", "0123456789");
	// Eight bytes leave room for seven characters and the zero. Cutting the value still counts as
	// success, even below, where one byte holds the zero alone.
	char szOut[8];
	ASSERT_EQ(Keychain_GetKey("any", "VLSU", szOut, sizeof(szOut)), 1);
	EXPECT_STREQ(szOut, "0123456");
	char szOne[1] = {'x'};
	ASSERT_EQ(Keychain_GetKey("any", "VLSU", szOne, 1), 1);
	EXPECT_EQ(szOne[0], '\0');
}

TEST_F(KeychainTest, SecondValueReplacesTheFirst)
{
	Keychain_SetKey("any", "VLST", "first value");
	Keychain_SetKey("any", "VLST", "2nd");
	Keychain_SetKey("VLS_1", "VLST", "other account");
	char szOut[32];
	ASSERT_EQ(Keychain_GetKey("any", "VLST", szOut, sizeof(szOut)), 1);
	EXPECT_STREQ(szOut, "2nd");
	ASSERT_EQ(Keychain_GetKey("VLS_1", "VLST", szOut, sizeof(szOut)), 1);
	EXPECT_STREQ(szOut, "other account");
	// One item for the pair: adding it again is refused as a duplicate.
	const uint8_t nByte = 1;
	EXPECT_EQ(SecureStore_Add("VLST", "any", &nByte, 1), k_nSecureStoreDuplicate);
}

TEST_F(KeychainTest, MissingItemLeavesTheBufferAlone)
{
	char szOut[8] = "keepme";
	EXPECT_EQ(Keychain_GetKey("nobody", "VLSS", szOut, sizeof(szOut)), 0);
	EXPECT_STREQ(szOut, "keepme");
	EXPECT_EQ(Keychain_GetKey(nullptr, "VLSS", szOut, sizeof(szOut)), 0);
	EXPECT_EQ(Keychain_GetKey("nobody", "VLSS", szOut, 0), 0);
	EXPECT_STREQ(szOut, "keepme");
}

TEST_F(KeychainTest, EmptyValueReadsBackEmpty)
{
	Keychain_SetKey("any", "VLSS", "");
	// Starts with two bytes, so the lookup has to clear the vector for the check to hold.
	std::vector<uint8_t> stored{1, 2};
	ASSERT_EQ(SecureStore_Find("VLSS", "any", &stored), k_nSecureStoreOk);
	EXPECT_TRUE(stored.empty());
	char szOut[4] = "abc";
	ASSERT_EQ(Keychain_GetKey("any", "VLSS", szOut, sizeof(szOut)), 1);
	EXPECT_STREQ(szOut, "");
}

TEST_F(KeychainTest, InstallationIdentifierIsMadeOnceAndKept)
{
	GetUuid();
	const std::string sFirst = g_szAppUuid;
	EXPECT_TRUE(IsVersion4Uuid(sFirst)) << sFirst;
	GetUuid();
	EXPECT_EQ(std::string(g_szAppUuid), sFirst);

	// A new run starts with an empty cache and finds the same identifier.
	g_szAppUuid[0] = '\0';
	GetUuid();
	EXPECT_EQ(std::string(g_szAppUuid), sFirst);

	// Its item holds the plain text.
	std::vector<uint8_t> stored;
	ASSERT_EQ(SecureStore_Find("app_uuid", "any", &stored), k_nSecureStoreOk);
	EXPECT_EQ(std::string(stored.begin(), stored.end()), sFirst);
}

// Whatever the item holds, the cache takes at most 40 bytes with the terminator.
TEST_F(KeychainTest, StoredIdentifierIsCachedUpToFortyBytesWithItsTerminator)
{
	// 48 characters, of which 39 fit before the terminator. They go into the store unmasked, the
	// way GetUuid keeps its item.
	const std::string sStored = "0123456789abcdef0123456789abcdef0123456789abcdef";
	ASSERT_EQ(SecureStore_Add("app_uuid", "any", reinterpret_cast<const uint8_t*>(sStored.data()), sStored.size()),
		k_nSecureStoreOk);
	GetUuid();
	EXPECT_EQ(std::string(g_szAppUuid), sStored.substr(0, 39));
}

TEST_F(KeychainTest, IdentifiersDifferBetweenInstallations)
{
	GetUuid();
	const std::string sFirst = g_szAppUuid;
	TempFolders otherDevice;
	// With the first identifier still cached, GetUuid would not consult the new folders.
	g_szAppUuid[0] = '\0';
	GetUuid();
	EXPECT_EQ(std::strlen(g_szAppUuid), 36u);
	EXPECT_NE(std::string(g_szAppUuid), sFirst);
}

TEST_F(KeychainTest, UnusableStoreLeavesTheIdentifierEmpty)
{
	// /dev/null is not a directory, so nothing can be created below it. The failed write shows in
	// the read that follows, which returns 0.
	Folders_Set("/dev/null/documents", "", "");
	GetUuid();
	EXPECT_STREQ(g_szAppUuid, "");
	Keychain_SetKey("any", "VLSU", "x");
	char szOut[4] = "abc";
	EXPECT_EQ(Keychain_GetKey("any", "VLSU", szOut, sizeof(szOut)), 0);
}
}   // namespace
