/*
 * Exercises the cloud key functions against a real key-value store in a temporary file. Calls go
 * through the global cloud manager, whose set and sync counters show whether a call really wrote
 * or synchronised, while the tests also read and fill the store directly. A second store on the
 * same file plays another device: its changes arrive when both sides synchronise, and the game's
 * listener hears of them once the main queue has run.
 */
#include "online/ICloudManager.h"
#include "online/VlCloud.h"

#include "platform/MainQueue.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>

namespace
{

int s_nCloudSyncCalls = 0;
// Starts true and can only be cleared, so one call from a wrong thread is remembered until the
// next SetUp.
bool s_bCloudSyncOnMainThread = true;
std::thread::id s_mainThread;

// Stands in for the game's listener; it checks the thread as well as counting, because the game
// expects to be called on the main one.
void CountCloudSync()
{
	++s_nCloudSyncCalls;
	if (std::this_thread::get_id() != s_mainThread)
		s_bCloudSyncOnMainThread = false;
}

// The application's manager on one device of an account, with a second device on the same file.
class Cloud : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// The thread that runs the test also runs the main queue's ticks, so it counts as the main
		// thread.
		s_mainThread = std::this_thread::get_id();
		s_nCloudSyncCalls = 0;
		s_bCloudSyncOnMainThread = true;
		sFile = folders.sRoot + "/cloud.db";
		ICloudManager_Create(sFile.c_str(), "player");
		g_pCloudManager->EnableICloud(true);
		g_pfnCloudSync = CountCloudSync;
		ASSERT_TRUE(other.Initialise(sFile.c_str(), "player"));
	}
	void TearDown() override
	{
		// Runs notices still in the queue while the manager and the listener exist; after the
		// release they would have no manager to report to.
		MainQueue_RunTick();
		g_pfnCloudSync = nullptr;
		ICloudManager_Release();
	}

	// Writes made through this bypass the manager, so they leave nSetCount alone and can prepare a
	// test without disturbing its counts.
	KeyValueStore& Store() { return *g_pCloudManager->GetStore(); }
	const KeyValue* Stored(const char* szKey) { return Store().Get(szKey); }

	TempFolders folders;
	std::string sFile;
	// Declared after the folders, so it is destroyed before the directory that holds its file.
	KeyValueStore other;
};

TEST_F(Cloud, SignedOutEveryCallDoesNothing)
{
	ICloudManager_Create(sFile.c_str(), "");
	g_pCloudManager->EnableICloud(true);
	EXPECT_FALSE(g_pCloudManager->IsICloudAvailable());
	EXPECT_FALSE(g_pCloudManager->IsICloudEnabled());
	int n = 7;
	float f = 1.0f;
	char szText[255] = "abc";
	EXPECT_EQ(VlCloud_UpdateKey("K", 3, 0), 0);
	EXPECT_EQ(VlCloud_UpdateKey("K", "ab", 2, 0), 0);
	EXPECT_EQ(VlCloud_SyncronizeKey("K", &n, 0, 0), 0);
	EXPECT_EQ(VlCloud_SyncronizeKey("K", &f, 0, 0), 0);
	EXPECT_EQ(VlCloud_UpdateDictionaryKey("D", "A", 1, 0), 0);
	EXPECT_EQ(VlCloud_SyncronizeDictionaryKey("D", "A", &n, 0, 0), 0);
	EXPECT_EQ(VlCloud_SyncronizeDictionaryString("D", "S", szText, 1, 2, 0), 0);
	EXPECT_EQ(VlCloud_GetDictionaryKeyCount("D"), 0);
	EXPECT_EQ(VlCloud_RemoveKey("K", false), 0);
	EXPECT_EQ(VlCloud_RemoveDictionaryKey("D", "A", false), 0);
	// A non-null pointer that must never be followed: it is there to show that the call resets it
	// to null. The final check on n shows that nothing was written through it either.
	char** ppszNames = reinterpret_cast<char**>(&n);
	int nCount = 5;
	EXPECT_EQ(VlCloud_GetKeyNames(ppszNames, nCount), 0);
	EXPECT_EQ(nCount, 0);
	EXPECT_EQ(ppszNames, nullptr);
	EXPECT_EQ(g_pCloudManager->nSetCount, 0);
	EXPECT_EQ(g_pCloudManager->nSyncCount, 0);
	EXPECT_EQ(n, 7);
}

TEST_F(Cloud, TurningTheCloudOffTurnsEveryReadAndWriteOff)
{
	VlCloud_UpdateKey("K", 4, 0);
	ASSERT_NE(Stored("K"), nullptr);
	g_pCloudManager->EnableICloud(false);
	int n = 0;
	EXPECT_EQ(VlCloud_SyncronizeKey("K", &n, 0, 0), 0);
	EXPECT_EQ(n, 0);
	EXPECT_EQ(VlCloud_UpdateKey("K", 9, 0), 0);
	EXPECT_EQ(g_pCloudManager->GetKeyValue("K"), nullptr);
	EXPECT_EQ(g_pCloudManager->GetLocalRepresentation(), nullptr);
	EXPECT_FALSE(g_pCloudManager->SetKeyValue("K", int64_t(1)));
	// Read past the manager: switching off hides the stored 4 but neither erases it nor lets the 9
	// or the 1 replace it.
	EXPECT_EQ(std::get<int64_t>(*Stored("K")), 4);
}

TEST_F(Cloud, UpdateKeyStoresOnlyADifference)
{
	// A missing key compares as 0, so storing 0 there is no difference and creates nothing.
	VlCloud_UpdateKey("MADefault", 0, 0);
	EXPECT_EQ(Stored("MADefault"), nullptr);
	VlCloud_UpdateKey("MADefault", 1, 0);
	EXPECT_EQ(std::get<int64_t>(*Stored("MADefault")), 1);
	VlCloud_UpdateKey("MADefault", 1, 0);
	EXPECT_EQ(g_pCloudManager->nSetCount, 1);

	const uint8_t bytes[] = {1, 2, 3};
	// A null pointer or a length of zero is ignored, even though the key does not exist yet.
	VlCloud_UpdateKey("B", nullptr, 3, 0);
	VlCloud_UpdateKey("B", bytes, 0, 0);
	EXPECT_EQ(Stored("B"), nullptr);
	VlCloud_UpdateKey("B", bytes, 3, 0);
	VlCloud_UpdateKey("B", bytes, 3, 0);
	// One write for the number and one for the bytes; the repeated calls added none.
	EXPECT_EQ(g_pCloudManager->nSetCount, 2);
	EXPECT_EQ(std::get<std::vector<uint8_t>>(*Stored("B")), std::vector<uint8_t>(bytes, bytes + 3));
}

struct IntModeCase
{
	int nMode;
	int nExpected;
};

class SyncronizeIntKey : public Cloud, public ::testing::WithParamInterface<IntModeCase> {};

// The call returns 1 even in the modes that leave the local value as it was.
TEST_P(SyncronizeIntKey, FollowsTheModeAndNeverWrites)
{
	Store().Set("N", int64_t(5));
	int nValue = 7;
	EXPECT_EQ(VlCloud_SyncronizeKey("N", &nValue, GetParam().nMode, 0), 1);
	EXPECT_EQ(nValue, GetParam().nExpected);
	EXPECT_EQ(g_pCloudManager->nSetCount, 0);
	EXPECT_EQ(std::get<int64_t>(*Stored("N")), 5);
}

// With 7 held locally and 5 stored, modes 0 and 2 take the stored 5, while 1, 3 and 4 keep the 7.
INSTANTIATE_TEST_SUITE_P(Modes, SyncronizeIntKey,
	::testing::Values(IntModeCase{0, 5}, IntModeCase{1, 7}, IntModeCase{2, 5}, IntModeCase{3, 7}, IntModeCase{4, 7}));

TEST_F(Cloud, FloatAndByteKeysKeepTheLargerWhateverTheMode)
{
	Store().Set("F", 2.5);
	Store().Set("C", int64_t(200));
	for (int nMode = 0; nMode < 4; ++nMode)
	{
		// Fresh locals on every pass, so a value raised in one mode cannot hide a failure in the
		// next.
		float fSmaller = 1.0f;
		float fLarger = 3.0f;
		// NaN compares false with everything, so it must not win as the larger value: the stored
		// 2.5 replaces it.
		float fNaN = std::nanf("");
		unsigned char nSmaller = 100;
		unsigned char nLarger = 250;
		VlCloud_SyncronizeKey("F", &fSmaller, nMode, 0);
		VlCloud_SyncronizeKey("F", &fLarger, nMode, 0);
		VlCloud_SyncronizeKey("F", &fNaN, nMode, 0);
		VlCloud_SyncronizeKey("C", &nSmaller, nMode, 0);
		VlCloud_SyncronizeKey("C", &nLarger, nMode, 0);
		EXPECT_EQ(fSmaller, 2.5f);
		EXPECT_EQ(fLarger, 3.0f);
		EXPECT_EQ(fNaN, 2.5f);
		EXPECT_EQ(nSmaller, 200);
		EXPECT_EQ(nLarger, 250);
	}
	// A key holding no number leaves the local value alone.
	Store().Set("T", std::string("text"));
	float f = 1.0f;
	VlCloud_SyncronizeKey("T", &f, 0, 0);
	VlCloud_SyncronizeKey("missing", &f, 0, 0);
	EXPECT_EQ(f, 1.0f);
	EXPECT_EQ(g_pCloudManager->nSetCount, 0);
}

TEST_F(Cloud, ABareNumberMovesUnderMinusOneOnlyWhenAnEntryIsWritten)
{
	Store().Set("D", int64_t(12));
	int nLocal = 3;
	// Entry "A" is missing, so it has to be written, which turns the bare 12 into a dictionary.
	// The old number survives under "-1" and the local 3 is stored beside it.
	VlCloud_SyncronizeDictionaryKey("D", "A", &nLocal, 0, 0);
	EXPECT_EQ(nLocal, 3);
	EXPECT_EQ(*Stored("D"), KeyValue(KeyValueDictionary{{"-1", int64_t(12)}, {"A", int64_t(3)}}));

	Store().Set("E", int64_t(12));
	nLocal = 3;
	// Asking for "-1" reads the bare number as if it were that entry. Nothing needs writing, so
	// the key stays a plain 12 and the set count stays at 1.
	VlCloud_SyncronizeDictionaryKey("E", "-1", &nLocal, 0, 0);
	EXPECT_EQ(nLocal, 12);
	EXPECT_EQ(*Stored("E"), KeyValue(int64_t(12)));
	EXPECT_EQ(g_pCloudManager->nSetCount, 1);

	float fLocal = 0.25f;
	unsigned char nByte = 9;
	VlCloud_SyncronizeDictionaryKey("D", "F", &fLocal, 0, 0);
	VlCloud_SyncronizeDictionaryKey("D", "A", &nByte, 0, 0);
	EXPECT_EQ(nByte, 3);
	EXPECT_EQ(std::get<double>(std::get<KeyValueDictionary>(*Stored("D")).at("F")), 0.25);
	// The entries are "-1", "A" and "F"; the byte call only read "A", taking its 3 in place of 9.
	EXPECT_EQ(VlCloud_GetDictionaryKeyCount("D"), 3);
}

TEST_F(Cloud, UpdateDictionaryKeyWritesOnlyADifferentEntry)
{
	VlCloud_UpdateDictionaryKey("D", "A", 4, 0);
	VlCloud_UpdateDictionaryKey("D", "A", 4, 0);
	EXPECT_EQ(g_pCloudManager->nSetCount, 1);
	// A text entry is the wrong kind: it is overwritten.
	Store().Set("D", KeyValueDictionary{{"A", std::string("4")}});
	VlCloud_UpdateDictionaryKey("D", "A", 4, 0);
	EXPECT_EQ(*Stored("D"), KeyValue(KeyValueDictionary{{"A", int64_t(4)}}));
}

TEST_F(Cloud, DictionaryStringsExchangeUploadOrStayPut)
{
	Store().Set("S", KeyValueDictionary{{"name", std::string("cloud")}});
	char szText[255] = "local";
	// With 0 and 3 the two sides swap texts. The upload must therefore use what the buffer held
	// before the call, not the text just copied into it.
	VlCloud_SyncronizeDictionaryString("S", "name", szText, 0, 3, 0);
	EXPECT_STREQ(szText, "cloud");
	EXPECT_EQ(std::get<std::string>(std::get<KeyValueDictionary>(*Stored("S")).at("name")), "local");

	// The exchange above has already written, so the next check is made against this count rather
	// than zero.
	const int nWrites = g_pCloudManager->nSetCount;
	std::strcpy(szText, "local");
	VlCloud_SyncronizeDictionaryString("S", "name", szText, 1, 2, 0);
	EXPECT_EQ(g_pCloudManager->nSetCount, nWrites);

	// A missing entry is written whatever the mode, and the buffer keeps its text.
	std::strcpy(szText, "new");
	VlCloud_SyncronizeDictionaryString("S", "other", szText, 7, 1, 0);
	EXPECT_STREQ(szText, "new");
	EXPECT_EQ(std::get<std::string>(std::get<KeyValueDictionary>(*Stored("S")).at("other")), "new");

	// A bare text moves under "-1"; a long stored text is cut at 254 characters.
	Store().Set("T", std::string(300, 'x'));
	std::strcpy(szText, "y");
	// The bare text is read as entry "-1" and stays whole in the store, still bare. The 255-byte
	// buffer has room for 254 of its 300 characters and the terminator.
	VlCloud_SyncronizeDictionaryString("T", "-1", szText, 0, 1, 0);
	EXPECT_EQ(std::strlen(szText), 254u);
	EXPECT_EQ(*Stored("T"), KeyValue(std::string(300, 'x')));
}

TEST_F(Cloud, RemovingADictionaryEntryAlwaysSynchronisesRemovingAKeyNever)
{
	Store().Set("D", KeyValueDictionary{{"A", int64_t(1)}});
	// Nothing is removed, so nothing is set, yet the synchronisation still happens.
	VlCloud_RemoveDictionaryKey("D", "missing", false);
	EXPECT_EQ(g_pCloudManager->nSyncCount, 1);
	EXPECT_EQ(g_pCloudManager->nSetCount, 0);
	VlCloud_RemoveDictionaryKey("D", "A", false);
	EXPECT_EQ(g_pCloudManager->nSyncCount, 2);
	EXPECT_EQ(VlCloud_GetDictionaryKeyCount("D"), 0);
	// Neither call moves the sync count, whether the key exists or not, but the existing key is
	// gone at once.
	VlCloud_RemoveKey("D", false);
	VlCloud_RemoveKey("missing", false);
	EXPECT_EQ(g_pCloudManager->nSyncCount, 2);
	EXPECT_EQ(Stored("D"), nullptr);
}

TEST_F(Cloud, KeyNamesAndDictionaryNamesAreCopiedWithinTheirBuffers)
{
	char** ppszNames = nullptr;
	int nCount = -1;
	VlCloud_GetKeyNames(ppszNames, nCount);
	EXPECT_EQ(nCount, 0);
	EXPECT_EQ(ppszNames, nullptr);

	Store().Set("b", int64_t(1));
	// This name holds a two-byte UTF-8 character, and each of those bytes comes back as a question
	// mark. It is listed before "b" although it was added later.
	Store().Set("a\xC3\xA9", int64_t(1));
	VlCloud_GetKeyNames(ppszNames, nCount);
	ASSERT_EQ(nCount, 2);
	EXPECT_STREQ(ppszNames[0], "a??");
	EXPECT_STREQ(ppszNames[1], "b");
	// The caller owns the names and the array, and frees each of them with delete[].
	for (int i = 0; i < nCount; ++i)
		delete[] ppszNames[i];
	delete[] ppszNames;

	Store().Set("D", KeyValueDictionary{{"long-name", int64_t(1)}, {"z", int64_t(2)}});
	char szBuffer[6] = "-----";
	// Given a size of 6, the call copies four characters and terminates them, so a dash left from
	// the filling does not show.
	VlCloud_GetDictionaryKeyAtIndex("D", 0, szBuffer, 6);
	EXPECT_STREQ(szBuffer, "long");
	// Index 2 is past the two entries, and "b" holds a number instead of a dictionary; both calls
	// leave the buffer untouched.
	VlCloud_GetDictionaryKeyAtIndex("D", 2, szBuffer, 6);
	VlCloud_GetDictionaryKeyAtIndex("b", 0, szBuffer, 6);
	EXPECT_STREQ(szBuffer, "long");
}

TEST_F(Cloud, AnotherDevicesChangesReachTheGameOnTheMainThread)
{
	other.Set("X", int64_t(1));
	ASSERT_TRUE(other.Synchronize());
	// This picks up the other device's change but only queues the notice, so the listener has not
	// been called until the tick.
	g_pCloudManager->SyncronizeCloud();
	EXPECT_EQ(s_nCloudSyncCalls, 0);
	MainQueue_RunTick();
	EXPECT_EQ(s_nCloudSyncCalls, 1);
	EXPECT_EQ(g_pCloudManager->nLastChangeReason, eKeyValueChange_Initial);
	EXPECT_EQ(g_pCloudManager->lastChangedKeys, std::vector<std::string>{"X"});

	// The first exchange was reported as the initial one; a change found after it counts as coming
	// from the server.
	other.Set("X", int64_t(2));
	other.Synchronize();
	g_pCloudManager->SyncronizeCloud();
	MainQueue_RunTick();
	EXPECT_EQ(s_nCloudSyncCalls, 2);
	EXPECT_EQ(g_pCloudManager->nLastChangeReason, eKeyValueChange_Server);
	EXPECT_EQ(g_pCloudManager->lastChangedKeys, std::vector<std::string>{"X"});
	EXPECT_TRUE(s_bCloudSyncOnMainThread);
	// The listener is told that something changed, not the value, so the game fetches it with a
	// call like this.
	int nValue = 0;
	VlCloud_SyncronizeKey("X", &nValue, 0, 0);
	EXPECT_EQ(nValue, 2);
}

TEST_F(Cloud, QuotaAndAccountNoticesDoNotCallTheGame)
{
	// Gets the initial exchange out of the way first, so any call it causes is already in the
	// count that the end of the test compares with.
	g_pCloudManager->SyncronizeCloud();
	MainQueue_RunTick();
	const int nCalls = s_nCloudSyncCalls;
	// One byte over the limit. The temporary vector lives until the end of this statement, so its
	// data is valid for the whole call.
	VlCloud_UpdateKey("big", std::vector<uint8_t>(k_nKeyValueStoreMaxBytes + 1).data(), k_nKeyValueStoreMaxBytes + 1, 0);
	g_pCloudManager->SyncronizeCloud();
	MainQueue_RunTick();
	EXPECT_EQ(g_pCloudManager->nLastChangeReason, eKeyValueChange_Quota);
	// The oversized value is not kept on this device, and the checks below show that it does not
	// reach the other one.
	EXPECT_EQ(g_pCloudManager->GetKeyValue("big"), nullptr);
	other.Synchronize();
	EXPECT_EQ(other.Get("big"), nullptr);

	Store().SetAccount("another");
	MainQueue_RunTick();
	EXPECT_EQ(s_nCloudSyncCalls, nCalls);
	// The identity notice refreshed the token.
	EXPECT_STREQ(g_pCloudManager->GetUbiquityToken(), "another");
}

TEST_F(Cloud, NoListenerMeansNobodyIsCalled)
{
	// Cleared before the change arrives. The manager must cope with a null listener and still
	// record the reason for the change.
	g_pfnCloudSync = nullptr;
	other.Set("X", int64_t(1));
	other.Synchronize();
	g_pCloudManager->SyncronizeCloud();
	MainQueue_RunTick();
	EXPECT_EQ(s_nCloudSyncCalls, 0);
	EXPECT_EQ(g_pCloudManager->nLastChangeReason, eKeyValueChange_Initial);
}

}
