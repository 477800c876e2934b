#include "online/ICloudManager.h"
#include "platform/KeyValueStore.h"
#include "platform/MainQueue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace
{
// Another device's change, made by a store on another thread, reaches the game's cloud handler
// only from the main queue: once, on the main thread, in the tick after this device's store heard
// of it. ThreadSanitizer checks the hand-over.
int s_nCalls = 0;
bool s_bOnMain = true;
bool s_bInsideSync = false;
bool s_bCalledInsideSync = false;
int64_t s_nSeen = -1;

void OnCloudSync()
{
	++s_nCalls;
	s_bOnMain = s_bOnMain && MainQueue_IsMainThread();
	s_bCalledInsideSync = s_bCalledInsideSync || s_bInsideSync;
	const KeyValue* pValue = g_pCloudManager->GetKeyValue("stats.bin");
	s_nSeen = pValue && KeyValue_IsNumber(*pValue) ? KeyValue_AsInteger(*pValue) : -1;
}

void Synchronise()
{
	s_bInsideSync = true;
	g_pCloudManager->SyncronizeCloud();
	s_bInsideSync = false;
}

TEST(CloudStoreThreads, AnotherDevicesChangeReachesTheGameThroughTheMainQueueOnce)
{
	char szRoot[] = "/tmp/zembra_cloud_XXXXXX";
	ASSERT_NE(mkdtemp(szRoot), nullptr);
	const std::string sFile = std::string(szRoot) + "/cloud.db";
	ICloudManager_Create(sFile.c_str(), "player");
	g_pCloudManager->EnableICloud(true);
	g_pfnCloudSync = OnCloudSync;
	Synchronise();
	MainQueue_RunTick();
	s_nCalls = 0;

	for (int64_t nValue = 1; nValue <= 3; ++nValue)
	{
		std::thread other([&sFile, nValue] {
			KeyValueStore device;
			if (!device.Initialise(sFile.c_str(), "player"))
				return;
			device.Set("stats.bin", nValue);
			device.Synchronize();
		});
		other.join();
		Synchronise();
		EXPECT_EQ(s_nCalls, int(nValue - 1)) << "nothing runs inside the store's call";
		MainQueue_RunTick();
		EXPECT_EQ(s_nCalls, int(nValue));
		EXPECT_EQ(s_nSeen, nValue);
		MainQueue_RunTick();
		EXPECT_EQ(s_nCalls, int(nValue)) << "one notice, one call";
	}
	EXPECT_TRUE(s_bOnMain);
	EXPECT_FALSE(s_bCalledInsideSync);

	g_pfnCloudSync = nullptr;
	ICloudManager_Release();
	std::filesystem::remove_all(szRoot);
}
}   // namespace
