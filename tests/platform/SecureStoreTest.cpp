/*
 * Tests a store of secrets, each addressed by a service and an account, kept in one file at
 * SecureStore_GetPath. Add refuses a pair that exists and Update one that does not. Later tests
 * replace the file itself, to separate a damaged store, which counts as empty, from an unreadable
 * one, which is an error.
 */
#include "platform/SecureStore.h"
#include "platform/Folders.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
class SecureStoreTest : public ::testing::Test
{
protected:
	static int Add(const char* szService, const char* szAccount, const std::string& sValue)
	{
		return SecureStore_Add(szService, szAccount, reinterpret_cast<const uint8_t*>(sValue.data()), sValue.size());
	}

	static std::string Find(const char* szService, const char* szAccount)
	{
		std::vector<uint8_t> value;
		const int nStatus = SecureStore_Find(szService, szAccount, &value);
		// A failure comes back as its status in angle brackets, such as "<-25300>", so one
		// comparison covers both the status and the value.
		return nStatus == k_nSecureStoreOk ? std::string(value.begin(), value.end()) : "<" + std::to_string(nStatus) + ">";
	}

	TempFolders folders;
};

TEST_F(SecureStoreTest, AddFindUpdateWithTheKeychainStatuses)
{
	EXPECT_EQ(Find("svc", "acc"), "<-25300>");
	EXPECT_EQ(SecureStore_Update("svc", "acc", reinterpret_cast<const uint8_t*>("x"), 1), k_nSecureStoreNotFound);
	EXPECT_EQ(Add("svc", "acc", std::string("a\0b", 3)), k_nSecureStoreOk);
	EXPECT_EQ(Add("svc", "other", "second"), k_nSecureStoreOk);
	EXPECT_EQ(Add("svc", "acc", "again"), k_nSecureStoreDuplicate);
	// The refused duplicate left the first value as it was, including its zero byte.
	EXPECT_EQ(Find("svc", "acc"), std::string("a\0b", 3));
	EXPECT_EQ(SecureStore_Update("svc", "acc", reinterpret_cast<const uint8_t*>("new"), 3), k_nSecureStoreOk);
	EXPECT_EQ(Find("svc", "acc"), "new");
	EXPECT_EQ(Find("svc", "other"), "second");
	// The pair is ordered: the same two names swapped find nothing.
	EXPECT_EQ(Find("acc", "svc"), "<-25300>");
}

TEST_F(SecureStoreTest, StoreIsPrivateToTheUser)
{
	ASSERT_EQ(Add("svc", "acc", "secret"), k_nSecureStoreOk);
	const std::string sPath = SecureStore_GetPath();
	struct stat info;
	ASSERT_EQ(stat(sPath.c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 0777, 0600u);
	ASSERT_EQ(stat(sPath.substr(0, sPath.rfind('/')).c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 0777, 0700u);
	EXPECT_FALSE(Folders_Exists((sPath + ".tmp").c_str()));
}

TEST_F(SecureStoreTest, DamagedStoreIsTreatedAsEmpty)
{
	ASSERT_EQ(Add("svc", "acc", "value"), k_nSecureStoreOk);
	ASSERT_EQ(Add("svc", "acc2", "value2"), k_nSecureStoreOk);
	const std::string sPath = SecureStore_GetPath();
	const std::string sGood = TempFolders::ReadFile(sPath);
	std::string sHugeCount = sGood;
	sHugeCount[8] = '\xFF';
	sHugeCount[11] = '\x7F';
	std::string sHugeField = sGood;
	sHugeField[12] = '\xFF';
	sHugeField[15] = '\xFF';
	// In turn: the last byte missing, only five bytes, an empty file, the two altered copies, one
	// byte too many, and the first four bytes replaced. With the extra byte the good content is
	// still complete, yet the whole file is refused. The Add after the loop succeeds instead of
	// reporting a duplicate, so the old entries really count as gone.
	for (const std::string& sBytes : {sGood.substr(0, sGood.size() - 1), sGood.substr(0, 5), std::string(),
			 sHugeCount, sHugeField, sGood + "x", "XXXX" + sGood.substr(4)})
	{
		ASSERT_TRUE(TempFolders::WriteFile(sPath, sBytes));
		EXPECT_EQ(Find("svc", "acc"), "<-25300>") << sBytes.size();
	}
	// And it can be written again.
	EXPECT_EQ(Add("svc", "acc", "fresh"), k_nSecureStoreOk);
	EXPECT_EQ(Find("svc", "acc"), "fresh");
}

// A store that is there but cannot be read (here one whose every read fails) is a keychain error,
// not an empty keychain: nothing is found in it and nothing written over it.
TEST_F(SecureStoreTest, AStoreThatCannotBeReadIsNeitherFoundInNorWrittenOver)
{
	const std::string sPath = SecureStore_GetPath();
	// Opening this file works, but reading from its start fails because address zero is not
	// mapped. Unlike missing read permission, that holds for root too.
	ASSERT_EQ(symlink("/proc/self/mem", sPath.c_str()), 0);
	EXPECT_EQ(Find("svc", "acc"), "<" + std::to_string(k_nSecureStoreFailed) + ">");
	EXPECT_EQ(Add("svc", "acc", "value"), k_nSecureStoreFailed);
	EXPECT_EQ(SecureStore_Update("svc", "acc", reinterpret_cast<const uint8_t*>("v"), 1), k_nSecureStoreFailed);
	struct stat info;
	// lstat looks at the link itself. A store that wrote a new file and renamed it into place
	// would have replaced the link.
	ASSERT_EQ(lstat(sPath.c_str(), &info), 0);
	EXPECT_TRUE(S_ISLNK(info.st_mode));
}

TEST(SecureStoreUuid, IsVersion4)
{
	char szFirst[37];
	char szSecond[37];
	ASSERT_TRUE(SecureStore_CreateUuid(szFirst));
	ASSERT_TRUE(SecureStore_CreateUuid(szSecond));
	EXPECT_EQ(std::string(szFirst).size(), 36u);
	// Index 14 is the version digit. Index 19 holds the variant, whose fixed top bits leave only
	// 8, 9, a or b.
	EXPECT_EQ(szFirst[14], '4');
	EXPECT_NE(std::string("89ab").find(szFirst[19]), std::string::npos);
	EXPECT_STRNE(szFirst, szSecond);
}
}   // namespace
