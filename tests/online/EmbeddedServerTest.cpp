#include "online/EmbeddedServer.h"
#include "online/VlServer.h"
#include "online/VlServerReplies.h"
#include "online/VlServerRequests.h"
#include "platform/Folders.h"
#include "platform/MainQueue.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace
{
class EmbeddedServer : public ::testing::Test
{
protected:
	void SetUp() override
	{
		char szTemplate[] = "/tmp/zembra-embedded-XXXXXX";
		sRoot = mkdtemp(szTemplate);
		sData = sRoot + "/zembra-server";
		VlServer_ResetState();
	}
	void TearDown() override
	{
		EmbeddedServer_Uninstall();
		VlServer_ResetState();
		std::error_code error;
		std::filesystem::remove_all(sRoot, error);
	}

	static int32_t Await(VlServerPostType eType)
	{
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
		while (g_postStateDataArray[eType].eState == eVlServerPostState_InProgress && std::chrono::steady_clock::now() < deadline)
		{
			MainQueue_RunTick();
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		return g_postStateDataArray[eType].eState;
	}

	std::string sRoot;
	std::string sData;
};

TEST_F(EmbeddedServer, AnswersTheClientFromItsWorkerAndKeepsItsKeysPrivate)
{
	std::filesystem::create_directories(sData);
	std::ofstream(sData + "/seed.txt") << "news|Hello|2023-11-14|From the operator\n";
	ASSERT_TRUE(EmbeddedServer_Install(sData));
	EXPECT_TRUE(EmbeddedServer_IsInstalled());
	EXPECT_TRUE(ServerConfig_AreKeysValid(EmbeddedServer_GetKeys()));
	struct stat info;
	ASSERT_EQ(stat((sData + "/keys.conf").c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 0777, 0600u);
	EXPECT_FALSE(std::filesystem::exists(sData + "/seed.txt"));

	ASSERT_TRUE(VlServer_PostGetServerStatus());
	EXPECT_EQ(Await(eVlServerPost_GetServerStatus), eVlServerPostState_Done);
	EXPECT_EQ(g_vlServerStatus.bAvailable, 1);
	ASSERT_TRUE(VlServer_PostGetNews(0));
	EXPECT_EQ(Await(eVlServerPost_GetNews), eVlServerPostState_Done);
	ASSERT_EQ(g_newsBox.nCount, 1);
	EXPECT_STREQ(g_newsBox.items[0].szTitle, "Hello");

	// A request under way when the game stops is dropped with the worker.
	ASSERT_TRUE(VlServer_PostAddUser());
	EmbeddedServer_Uninstall();
	EXPECT_EQ(VlServer_GetTransport(), nullptr);
	MainQueue_RunTick();

	// The keys survive a restart, and the seed is not added twice.
	const ServerKeys keys = EmbeddedServer_GetKeys();
	ASSERT_TRUE(EmbeddedServer_Install(sData));
	EXPECT_EQ(EmbeddedServer_GetKeys().sStorageSecret, keys.sStorageSecret);
	ASSERT_TRUE(VlServer_PostGetNews(0));
	EXPECT_EQ(Await(eVlServerPost_GetNews), eVlServerPostState_Done);
	EXPECT_EQ(g_newsBox.nCount, 1);
}

// The game's own data copied back with modes others may read (a backup, another machine): the
// folder is made private again, and so are the keys in it, which stay the same keys, where a
// refusal would leave the player with no server and every account on it out of reach.
TEST_F(EmbeddedServer, TakesItsKeysBackWhenOthersCouldReadThem)
{
	ASSERT_TRUE(EmbeddedServer_Install(sData));
	const ServerKeys keys = EmbeddedServer_GetKeys();
	EmbeddedServer_Uninstall();
	ASSERT_EQ(chmod(sData.c_str(), 0755), 0);
	ASSERT_EQ(chmod((sData + "/keys.conf").c_str(), 0644), 0);

	ASSERT_TRUE(EmbeddedServer_Install(sData));
	EXPECT_EQ(EmbeddedServer_GetKeys().sStorageSecret, keys.sStorageSecret);
	EXPECT_EQ(EmbeddedServer_GetKeys().sSocialSecret, keys.sSocialSecret);
	struct stat info;
	ASSERT_EQ(stat((sData + "/keys.conf").c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 0777, 0600u);
	ASSERT_EQ(stat(sData.c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(EmbeddedServer, KeepsItsDataBesideTheGamesOwn)
{
	Folders_Set((sRoot + "/zembra").c_str(), (sRoot + "/cache").c_str(), "");
	ASSERT_TRUE(EmbeddedServer_Install());
	EXPECT_TRUE(std::filesystem::exists(sRoot + "/zembra-server/keys.conf"));
	EmbeddedServer_Uninstall();
	Folders_Reset();
}
}
