#include "online/OnlineConfig.h"

#include "online/VlServer.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
struct ConfigCase
{
	const char* szLabel;
	const char* szText;
	OnlineServerMode eServer;
	const char* szBase;
	const char* szCa;
};

void PrintTo(const ConfigCase& c, std::ostream* pStream)
{
	*pStream << c.szLabel;
}

class ConfigLines : public ::testing::TestWithParam<ConfigCase>
{
};

TEST_P(ConfigLines, ChooseTheServer)
{
	const ConfigCase& c = GetParam();
	OnlineConfig config;
	OnlineConfig_Parse(c.szText, &config);
	EXPECT_EQ(config.eServer, c.eServer);
	EXPECT_EQ(config.sServerBase, c.szBase);
	EXPECT_EQ(config.sServerCa, c.szCa);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigLines, ::testing::Values(
	ConfigCase{"nothing: the embedded server", "", OnlineServerMode::Embedded, "", ""},
	ConfigCase{"off", "server = off\n", OnlineServerMode::Off, "", ""},
	ConfigCase{"embedded", "server=embedded", OnlineServerMode::Embedded, "", ""},
	ConfigCase{"https with its CA", "# mine\nserver = https://skate.example:8443/\r\nserver_ca = /tmp/ca.pem\n",
		OnlineServerMode::Remote, "https://skate.example:8443", "/tmp/ca.pem"},
	ConfigCase{"plain http counts as off", "server = http://skate.example", OnlineServerMode::Off, "", ""},
	ConfigCase{"a word counts as off", "server = https", OnlineServerMode::Off, "", ""},
	ConfigCase{"local address", "server = local://game", OnlineServerMode::Embedded, "local://game", ""},
	ConfigCase{"the last line wins", "server = https://a.example\nserver = off", OnlineServerMode::Off, "", ""},
	ConfigCase{"comments and unknown keys", "#server = https://a.example\nother = 1\nno equals sign\n",
		OnlineServerMode::Embedded, "", ""}));

TEST(OnlineConfig, AFileIsReadEvenWhenOthersMayReadIt)
{
	TempFolders temp;
	const std::string sPath = temp.sDocuments + "/online.conf";
	OnlineConfig config;
	EXPECT_FALSE(OnlineConfig_Read(sPath.c_str(), &config));
	EXPECT_EQ(config.eServer, OnlineServerMode::Embedded);
	ASSERT_TRUE(TempFolders::WriteFile(sPath, "server = https://skate.example\n"));
	ASSERT_EQ(chmod(sPath.c_str(), 0644), 0);
	ASSERT_TRUE(OnlineConfig_Read(sPath.c_str(), &config));
	EXPECT_EQ(config.eServer, OnlineServerMode::Remote);
	EXPECT_EQ(config.sServerBase, "https://skate.example");
}

TEST(OnlineConfig, ALocalServersClientFileIsReadThroughUse)
{
	TempFolders temp;
	const std::string sClient = temp.sDocuments + "/client.conf";
	const std::string sPath = temp.sDocuments + "/online.conf";
	ASSERT_TRUE(TempFolders::WriteFile(sClient, "server = https://127.0.0.1:4433\nserver_ca = /d/tls/ca.pem\n"
		"storage_key_id = AKIAIOSFODNN7EXAMPLE\nuse = " + sPath + "\n"));
	ASSERT_TRUE(TempFolders::WriteFile(sPath, "server = off\nuse = " + sClient + "\n"));
	OnlineConfig config;
	ASSERT_TRUE(OnlineConfig_Read(sPath.c_str(), &config));
	EXPECT_EQ(config.eServer, OnlineServerMode::Remote);
	EXPECT_EQ(config.sServerBase, "https://127.0.0.1:4433");
	EXPECT_EQ(config.sServerCa, "/d/tls/ca.pem");
	EXPECT_EQ(config.sUse, sClient);
}

// A client file that cannot be read (missing, or a folder where the file should be) leaves the
// game offline, never on the embedded server, which would make the player an account there; the
// line names the file and the reason.
struct UnreadableUseCase
{
	const char* szLabel;
	bool bMakeFolder;   // a folder stands where the file is named; otherwise nothing does
	const char* szReason;
};

void PrintTo(const UnreadableUseCase& c, std::ostream* pStream)
{
	*pStream << c.szLabel;
}

class UnreadableUse : public ::testing::TestWithParam<UnreadableUseCase>
{
};

TEST_P(UnreadableUse, KeepsTheGameOfflineAndNamesTheFile)
{
	TempFolders temp;
	const std::string sClient = temp.sDocuments + "/server/client.conf";
	if (GetParam().bMakeFolder)
	{
		ASSERT_TRUE(TempFolders::WriteFile(sClient + "/inside", "x"));
	}
	const std::string sPath = temp.sDocuments + "/online.conf";
	ASSERT_TRUE(TempFolders::WriteFile(sPath, "use = " + sClient + "\n"));
	OnlineConfig config;
	::testing::internal::CaptureStderr();
	ASSERT_TRUE(OnlineConfig_Read(sPath.c_str(), &config));
	const std::string sErrors = ::testing::internal::GetCapturedStderr();
	EXPECT_EQ(config.eServer, OnlineServerMode::Off);
	EXPECT_NE(sErrors.find(sClient), std::string::npos) << sErrors;
	EXPECT_NE(sErrors.find(GetParam().szReason), std::string::npos) << sErrors;
	EXPECT_NE(sErrors.find("offline"), std::string::npos) << sErrors;
}

INSTANTIATE_TEST_SUITE_P(Cases, UnreadableUse, ::testing::Values(
	UnreadableUseCase{"Missing", false, "No such file or directory"},
	UnreadableUseCase{"AFolder", true, "Is a directory"}));

TEST(OnlineConfig, EmbeddedInstallsTheGamesOwnServer)
{
	TempFolders temp;
	OnlineConfig config;
	OnlineConfig_Install(config);
	EXPECT_NE(VlServer_GetTransport(), nullptr);
	EXPECT_EQ(VlServer_ScriptAddress("getNews.php"), "local://game/getNews.php");
	OnlineConfig_Uninstall();
	EXPECT_EQ(VlServer_GetTransport(), nullptr);
}

TEST(OnlineConfig, OnlyARemoteServerInstallsATransport)
{
	OnlineConfig config;
	OnlineConfig_Parse("server = https://skate.invalid", &config);
	OnlineConfig_Install(config);
	EXPECT_NE(VlServer_GetTransport(), nullptr);
	EXPECT_EQ(VlServer_ScriptAddress("getNews.php"), "https://skate.invalid/getNews.php");
	for (const char* szText : {"server = off", "server = http://skate.invalid"})
	{
		OnlineConfig other;
		OnlineConfig_Parse(szText, &other);
		OnlineConfig_Install(other);
		EXPECT_EQ(VlServer_GetTransport(), nullptr) << szText;
	}
	VlServer_ResetState();
	EXPECT_FALSE(VlServer_Post(&g_postStateDataArray[eVlServerPost_GetNews], "https://skate.invalid/getNews.php", ""));
	EXPECT_EQ(g_postStateDataArray[eVlServerPost_GetNews].eState, eVlServerPostState_Failed);
	OnlineConfig_Uninstall();
	VlServer_ResetState();
}
}   // namespace
