/*
 * Exercises a key-value store that several devices share through one file. Set and Remove change a
 * store's own copy, Synchronize exchanges that copy with the file, and notices of what arrived
 * wait in the main queue until the next tick. The fixture opens two stores on the same file and
 * account, each logging into its own Heard. A typical test writes through one store, synchronises
 * it and then the other, and runs a tick before looking at what was heard. The later tests cover a
 * store destroyed before its notice, stores without an identity, and the byte encoding of values.
 */
#include "platform/KeyValueStore.h"

#include "platform/MainQueue.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{

struct Heard
{
	// Entry i here and entry i of keys belong to the same notice, because OnChange appends to both
	// on each call.
	std::vector<int> reasons;
	std::vector<std::vector<std::string>> keys;
	int nIdentity = 0;
};

void OnChange(int nReason, const std::vector<std::string>& keys, void* pUser)
{
	Heard* pHeard = static_cast<Heard*>(pUser);
	pHeard->reasons.push_back(nReason);
	pHeard->keys.push_back(keys);
}

void OnIdentity(void* pUser)
{
	++static_cast<Heard*>(pUser)->nIdentity;
}

// Two devices signed in to one account on one shared file.
class TwoDevices : public ::testing::Test
{
protected:
	void SetUp() override
	{
		sFile = folders.sRoot + "/cloud/store.db";
		ASSERT_TRUE(first.Initialise(sFile.c_str(), "player@example"));
		ASSERT_TRUE(second.Initialise(sFile.c_str(), "player@example"));
		// Each store gets the address of its own Heard, so a test can tell which device was told.
		// Only second has an identity observer, so heardFirst.nIdentity stays 0.
		first.SetChangeObserver(OnChange, &heardFirst);
		second.SetChangeObserver(OnChange, &heardSecond);
		second.SetIdentityObserver(OnIdentity, &heardSecond);
	}
	// Runs notices a test left queued while the stores and the Heard records still exist, since
	// the members are destroyed only after TearDown. Without this tick they would wait for a later
	// test's tick.
	void TearDown() override { MainQueue_RunTick(); }

	// Declared first and therefore destroyed last: the stores go while the folder that holds their
	// file is still there.
	TempFolders folders;
	std::string sFile;
	KeyValueStore first;
	KeyValueStore second;
	Heard heardFirst;
	Heard heardSecond;
};

TEST_F(TwoDevices, ChangesTravelThroughTheFileAndAreHeardOnTheMainQueue)
{
	first.Set("X", int64_t(1));
	ASSERT_TRUE(first.Synchronize());
	ASSERT_TRUE(second.Synchronize());
	// Nothing is heard inside the store call.
	EXPECT_TRUE(heardSecond.reasons.empty());
	MainQueue_RunTick();
	// The first data a store receives is reported as Initial; the later change to the same key,
	// further down, comes as Server.
	ASSERT_EQ(heardSecond.reasons, std::vector<int>{eKeyValueChange_Initial});
	EXPECT_EQ(heardSecond.keys[0], std::vector<std::string>{"X"});
	ASSERT_NE(second.Get("X"), nullptr);
	EXPECT_EQ(std::get<int64_t>(*second.Get("X")), 1);

	first.Set("X", std::string("two"));
	first.Set("Y", 2.5);
	ASSERT_TRUE(first.Synchronize());
	ASSERT_TRUE(second.Synchronize());
	MainQueue_RunTick();
	// Two changed keys make one notice, not two, so the count goes from 1 to 2. X also changes its
	// type from integer to string on the way.
	ASSERT_EQ(heardSecond.reasons.size(), 2u);
	EXPECT_EQ(heardSecond.reasons[1], eKeyValueChange_Server);
	EXPECT_EQ(heardSecond.keys[1], (std::vector<std::string>{"X", "Y"}));
	EXPECT_EQ(std::get<std::string>(*second.Get("X")), "two");

	// A synchronisation with nothing new from elsewhere says nothing; one's own writes are not news.
	second.Set("Z", true);
	ASSERT_TRUE(second.Synchronize());
	MainQueue_RunTick();
	EXPECT_EQ(heardSecond.reasons.size(), 2u);
}

TEST_F(TwoDevices, TheLastWriterWinsPerKeyAndRemovalsTravel)
{
	first.Set("A", int64_t(1));
	first.Set("B", int64_t(1));
	first.Synchronize();
	second.Synchronize();
	// Both copies start with A at 1. The order of Synchronize decides, not the order of Set: first
	// sets 3 last but pushes it first, then second pushes its 2 over it, and first picks up the 2
	// on its next Synchronize.
	second.Set("A", int64_t(2));
	first.Set("A", int64_t(3));
	first.Synchronize();
	second.Synchronize();   // the later push
	first.Synchronize();
	EXPECT_EQ(std::get<int64_t>(*first.Get("A")), 2);
	EXPECT_EQ(std::get<int64_t>(*second.Get("A")), 2);

	second.Remove("B");
	second.Synchronize();
	first.Synchronize();
	EXPECT_EQ(first.Get("B"), nullptr);
}

TEST_F(TwoDevices, AWriteBeyondTheLimitsIsDroppedAndReportedAsQuota)
{
	first.Set("small", int64_t(5));
	first.Synchronize();
	// This value alone is one byte over the limit, so the write to small is dropped as a whole.
	// The write to other goes up in the same Synchronize, which still returns true; the loss shows
	// only in the Quota notice.
	first.Set("small", std::vector<uint8_t>(k_nKeyValueStoreMaxBytes + 1, 0xAB));
	first.Set("other", int64_t(7));
	ASSERT_TRUE(first.Synchronize());
	MainQueue_RunTick();
	ASSERT_FALSE(heardFirst.reasons.empty());
	EXPECT_EQ(heardFirst.reasons.back(), eKeyValueChange_Quota);
	EXPECT_EQ(heardFirst.keys.back(), std::vector<std::string>{"small"});
	// The copy holds what the account holds; the write that fitted went in.
	EXPECT_EQ(std::get<int64_t>(*first.Get("small")), 5);
	second.Synchronize();
	EXPECT_EQ(std::get<int64_t>(*second.Get("small")), 5);
	EXPECT_EQ(std::get<int64_t>(*second.Get("other")), 7);
}

TEST_F(TwoDevices, TheKeyCountLimitHolds)
{
	// Three keys more than the limit are written before a single Synchronize. The count is read
	// from second, so it shows what reached the file and not what first holds; which keys are left
	// out is not checked.
	for (int i = 0; i < k_nKeyValueStoreMaxKeys + 3; ++i)
		first.Set("k" + std::to_string(i), int64_t(i));
	first.Synchronize();
	second.Synchronize();
	EXPECT_EQ(second.DictionaryRepresentation().size(), size_t(k_nKeyValueStoreMaxKeys));
}

TEST_F(TwoDevices, AnotherAccountSeesNothingAndASwitchIsHeard)
{
	first.Set("X", int64_t(1));
	first.Synchronize();
	second.SetAccount("someone@else");
	MainQueue_RunTick();
	EXPECT_EQ(heardSecond.nIdentity, 1);
	ASSERT_FALSE(heardSecond.reasons.empty());
	EXPECT_EQ(heardSecond.reasons.back(), eKeyValueChange_Account);
	// The file still holds X under the first account. Synchronising under the new account must not
	// bring it in.
	second.Synchronize();
	EXPECT_EQ(second.Get("X"), nullptr);
	EXPECT_STREQ(second.IdentityToken(), "someone@else");
	// A null account signs the store out: the token becomes null and Synchronize reports failure
	// from then on.
	second.SetAccount(nullptr);
	EXPECT_EQ(second.IdentityToken(), nullptr);
	EXPECT_FALSE(second.Synchronize());
}

TEST_F(TwoDevices, TheFileIsPrivate)
{
	struct stat info;
	// The test writes nothing itself, so it relies on Initialise in SetUp having created the file
	// already. The mask 0777 drops the file type bits that st_mode also carries.
	ASSERT_EQ(stat(sFile.c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 0777, 0600u);
	ASSERT_EQ(stat((folders.sRoot + "/cloud").c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(KeyValueStore, ANoticeForAStoreThatIsGoneIsDropped)
{
	TempFolders folders;
	Heard heard;
	{
		// The inner block destroys the store before the tick, while heard lives on. A notice that
		// still reached the observer would therefore show up in heard.reasons.
		KeyValueStore store;
		ASSERT_TRUE(store.Initialise((folders.sRoot + "/c.db").c_str(), "a"));
		store.SetChangeObserver(OnChange, &heard);
		store.Synchronize();
	}
	MainQueue_RunTick();
	EXPECT_TRUE(heard.reasons.empty());
}

TEST(KeyValueStore, SignedOutOrUnopenableStoresHaveNoIdentity)
{
	KeyValueStore signedOut;
	EXPECT_EQ(signedOut.IdentityToken(), nullptr);
	EXPECT_FALSE(signedOut.Synchronize());
	KeyValueStore unopenable;
	// Folders cannot be created under /proc, not even by root, so this path fails whoever runs the
	// tests.
	EXPECT_FALSE(unopenable.Initialise("/proc/no/such/place/cloud.db", "a"));
	EXPECT_EQ(unopenable.IdentityToken(), nullptr);
}

TEST(KeyValueStore, ValuesRoundTripAndDamagedBytesAreRefused)
{
	// One integer, real, boolean, string, byte array and dictionary. The explicit length 3 keeps
	// the zero byte and the x after it in the string.
	const KeyValue values[] = {int64_t(-5), 2.25, true, std::string("t\0x", 3), std::vector<uint8_t>{1, 2, 3},
		KeyValueDictionary{{"-1", int64_t(12)}, {"A", std::string("b")}, {"F", 0.5}}};
	for (const KeyValue& value : values)
	{
		std::vector<uint8_t> bytes;
		KeyValue_Encode(value, &bytes);
		KeyValue back;
		ASSERT_TRUE(KeyValue_Decode(bytes.data(), bytes.size(), &back));
		EXPECT_EQ(back, value);
		// Every cut and a trailing byte fail cleanly.
		for (size_t n = 0; n < bytes.size(); ++n)
			EXPECT_FALSE(KeyValue_Decode(bytes.data(), n, &back)) << n;
		bytes.push_back(0);
		EXPECT_FALSE(KeyValue_Decode(bytes.data(), bytes.size(), &back));
	}
	const uint8_t hugeDictionary[] = {6, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0, 1};
	KeyValue back;
	EXPECT_FALSE(KeyValue_Decode(hugeDictionary, sizeof(hugeDictionary), &back));
	const uint8_t unknownTag[] = {9, 0};
	EXPECT_FALSE(KeyValue_Decode(unknownTag, sizeof(unknownTag), &back));
}

}
