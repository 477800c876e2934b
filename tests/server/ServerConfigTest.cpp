#include "server/ServerConfig.h"
#include "server/ServerRandom.h"

#include "server/ServerTempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

namespace
{
int Mode(const std::string& sPath)
{
	struct stat info;
	return stat(sPath.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 0777) : -1;
}

TEST(ServerConfig, MakesPrivateKeysOnceAndKeepsThem)
{
	ServerTempDir temp;
	const std::string sData = temp.Path() + "/data/zembra-server";
	ASSERT_TRUE(ServerConfig_MakePrivateFolder(sData));
	EXPECT_EQ(Mode(sData), 0700);

	ServerKeys keys;
	ASSERT_TRUE(ServerConfig_LoadOrMakeKeys(sData, &keys));
	EXPECT_TRUE(ServerConfig_AreKeysValid(keys));
	EXPECT_EQ(Mode(sData + "/keys.conf"), 0600);

	ServerKeys again;
	ASSERT_TRUE(ServerConfig_LoadOrMakeKeys(sData, &again));
	EXPECT_EQ(again.sStorageKeyId, keys.sStorageKeyId);
	EXPECT_EQ(again.sStorageSecret, keys.sStorageSecret);
	EXPECT_EQ(again.sSocialSecret, keys.sSocialSecret);

	// A damaged file is refused and left as it is.
	ASSERT_TRUE(ServerConfig_WritePrivateFile(sData + "/keys.conf", "storage_key_id = short\n"));
	EXPECT_FALSE(ServerConfig_LoadOrMakeKeys(sData, &again));
	ServerConfigLines lines;
	ASSERT_TRUE(ServerConfig_ReadLines(sData + "/keys.conf", &lines));
	EXPECT_EQ(*ServerConfig_Find(lines, "storage_key_id"), "short");
}

TEST(ServerConfig, ReadsKeyValueLines)
{
	ServerTempDir temp;
	const std::string sPath = temp.Path() + "/a.conf";
	ASSERT_TRUE(ServerConfig_WritePrivateFile(sPath, "# comment\n\n  server =  https://127.0.0.1:5 \nempty=\n"));
	ServerConfigLines lines;
	ASSERT_TRUE(ServerConfig_ReadLines(sPath, &lines));
	ASSERT_EQ(lines.size(), 2u);
	EXPECT_EQ(*ServerConfig_Find(lines, "server"), "https://127.0.0.1:5");
	EXPECT_EQ(*ServerConfig_Find(lines, "empty"), "");
	EXPECT_EQ(ServerConfig_Find(lines, "missing"), nullptr);
	ASSERT_TRUE(ServerConfig_WritePrivateFile(sPath, "server\n"));
	EXPECT_FALSE(ServerConfig_ReadLines(sPath, &lines));
	EXPECT_FALSE(ServerConfig_ReadLines(temp.Path() + "/none.conf", &lines));
}

TEST(ServerConfig, ClientConfNamesTheLoopbackServer)
{
	ServerKeys keys{"AKIAIOSFODNN7EXAMPLE", std::string(40, 'A'), std::string(32, 'a')};
	ServerTempDir temp;
	const std::string sPath = temp.Path() + "/client.conf";
	ASSERT_TRUE(ServerConfig_WritePrivateFile(sPath, ServerConfig_ClientConf(4433, "/d/tls/ca.pem", keys)));
	ServerConfigLines lines;
	ASSERT_TRUE(ServerConfig_ReadLines(sPath, &lines));
	EXPECT_EQ(*ServerConfig_Find(lines, "server"), "https://127.0.0.1:4433");
	EXPECT_EQ(*ServerConfig_Find(lines, "server_ca"), "/d/tls/ca.pem");
	EXPECT_EQ(*ServerConfig_Find(lines, "storage"), "https://127.0.0.1:4433/storage");
	EXPECT_EQ(*ServerConfig_Find(lines, "storage_key_id"), keys.sStorageKeyId);
	EXPECT_EQ(*ServerConfig_Find(lines, "storage_secret"), keys.sStorageSecret);
	EXPECT_EQ(*ServerConfig_Find(lines, "social_secret"), keys.sSocialSecret);
	EXPECT_EQ(Mode(sPath), 0600);
}

TEST(ServerRandom, DrawsFromTheAlphabetAndNeverRepeats)
{
	std::string a, b;
	ASSERT_TRUE(ServerRandom_Hex(16, &a));
	ASSERT_TRUE(ServerRandom_Hex(16, &b));
	EXPECT_EQ(a.size(), 32u);
	EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
	EXPECT_NE(a, b);
	std::string sDrawn;
	ASSERT_TRUE(ServerRandom_FromAlphabet("XYZ", 3000, &sDrawn));
	for (char c : {'X', 'Y', 'Z'})
	{
		const auto nCount = std::count(sDrawn.begin(), sDrawn.end(), c);
		EXPECT_GT(nCount, 850);   // about 1000 each
		EXPECT_LT(nCount, 1150);
	}
	EXPECT_FALSE(ServerRandom_FromAlphabet("", 3, &sDrawn));
}
}
