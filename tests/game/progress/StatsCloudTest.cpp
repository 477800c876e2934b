/*
 * Exercises the synchronising of a Stats record with a cloud key-value store, using two devices
 * that share one store file. A balance is kept as one part per device, scrambled and paired with a
 * check under a "#" key, and the balance shown is the sum of the parts; the rest of the progress
 * travels as a whole stats file per account. Act chooses the device whose turn it is by setting
 * the global manager, identifier and documents folder, so it must come before a call meant for
 * that device. Later tests cover the migration of two older key layouts.
 */
#include "game/progress/Stats.h"

#include "board/TrickTables.h"
#include "game/StatsFileFields.h"
#include "game/progress/StatsCloudSeal.h"
#include "media/Keychain.h"
#include "media/WString.h"
#include "online/ICloudManager.h"
#include "online/VlCloud.h"
#include "online/VlServer.h"
#include "platform/Folders.h"
#include "platform/MainQueue.h"
#include "support/EnglishTexts.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

TEST(StatsCloudSeal, ThreeHundredOfDeviceDev1IsStoredAsEveryDeviceExpects)
{
	// Pinned: every device reads the others' parts with these exact bytes.
	EXPECT_EQ(StatsCloud_Scramble(300), int32_t(0x893D965A));
	EXPECT_EQ(StatsCloud_Check(300), int32_t(0x98937F24));
	char szCheckKey[32];
	StatsCloud_CheckKey("SC_D_dev1", szCheckKey, sizeof(szCheckKey));
	EXPECT_STREQ(szCheckKey, "#SC_D_dev1");
	// Parts can be negative, since a device may spend what another one earned, so the scramble has
	// to be undone exactly over the whole signed range, its two ends included.
	for (int32_t n : {0, 1, -1, 300, -100, 130000, INT32_MIN, INT32_MAX})
		EXPECT_EQ(StatsCloud_Unscramble(StatsCloud_Scramble(n)), n) << n;
	EXPECT_NE(StatsCloud_Check(300), StatsCloud_Check(301));
}

namespace
{

// One device of the cloud account: its own manager on the shared store file, its installation
// identifier and its own documents folder.
struct Device
{
	std::unique_ptr<ICloudManager> pManager;
	std::string sId;
	std::string sDocuments;
};

// g_stats on device "dev1"; a second device "dev2" shares the store file and the account. Each
// device synchronises its store only when a test says so, as two phones would between their
// turns.
class StatsCloud : public StatsFixture
{
protected:
	void SetUp() override
	{
		// The base fixture goes first, because the folders used below come from it.
		StatsFixture::SetUp();
		// Trick and grind keys carry the names of the English texts.
		EnglishTexts_Load(folders);
		std::memcpy(szSavedUuid, g_szAppUuid, sizeof(szSavedUuid));
		nSavedUserId = VlServer_nUserId;
		pfnSavedCloudSync = g_pfnCloudSync;
		bSavedOldKeysRemoved = s_bOldCloudKeysRemoved;
		pSavedManager = g_pCloudManager;
		// With no hook set, the code under test cannot start a synchronisation that the test did
		// not ask for.
		g_pfnCloudSync = nullptr;
		// -1 means no account: parts then go under the sub-key "-1" and the stats file under
		// "stats.bin".
		VlServer_nUserId = -1;
		sStoreFile = folders.sRoot + "/cloud.db";
		MakeDevice(a, "dev1", folders.sDocuments);
		MakeDevice(b, "dev2", folders.sRoot + "/dev2");
		Act(a);
	}

	void TearDown() override
	{
		// Work still queued runs now, while the managers it may use are alive.
		MainQueue_RunTick();
		// The global is a bare pointer into a device, so it is put back before the devices give up
		// their managers.
		g_pCloudManager = pSavedManager;
		a.pManager.reset();
		b.pManager.reset();
		std::memcpy(g_szAppUuid, szSavedUuid, sizeof(szSavedUuid));
		VlServer_nUserId = nSavedUserId;
		g_pfnCloudSync = pfnSavedCloudSync;
		s_bOldCloudKeysRemoved = bSavedOldKeysRemoved;
		Folders_Set(folders.sDocuments.c_str(), folders.sCaches.c_str(), folders.sBundle.c_str());
	}

	void MakeDevice(Device& device, const char* szId, const std::string& sDocuments)
	{
		std::filesystem::create_directories(sDocuments);
		auto pStore = std::make_unique<KeyValueStore>();
		// Both devices open the same file under the same account name, which is what makes them
		// share a store. A failure here leaves this helper and not SetUp.
		ASSERT_TRUE(pStore->Initialise(sStoreFile.c_str(), "player"));
		device.pManager = std::make_unique<ICloudManager>();
		device.pManager->init(std::move(pStore));
		device.pManager->EnableICloud(true);
		device.sId = szId;
		device.sDocuments = sDocuments;
	}

	// The device whose turn it is: the application's manager, identifier and documents.
	static void Act(Device& device)
	{
		// The device keeps ownership. Nothing is synchronised here, so the device sees the store
		// as it last knew it until Synchronize is called.
		g_pCloudManager = device.pManager.get();
		std::snprintf(g_szAppUuid, sizeof(g_szAppUuid), "%s", device.sId.c_str());
		Folders_Set(device.sDocuments.c_str(), Folders_GetCaches(), Folders_GetBundle());
	}

	static void Synchronize(Device& device) { device.pManager->GetStore()->Synchronize(); }
	static KeyValueStore& Store() { return *g_pCloudManager->GetStore(); }
	static const KeyValue* Stored(const std::string& sKey) { return Store().Get(sKey); }

	// A device's part as that device writes it.
	static void PutPart(const std::string& sKey, const char* szSubKey, int32_t nValue)
	{
		VlCloud_UpdateDictionaryKey(sKey.c_str(), szSubKey, StatsCloud_Scramble(nValue), 0);
		// The check goes under the same sub-key of the "#" dictionary. A part and its check must
		// be written together, because a part whose check does not hold is ignored.
		VlCloud_UpdateDictionaryKey(("#" + sKey).c_str(), szSubKey, StatsCloud_Check(nValue), 0);
	}

	// An entry of a stored dictionary, or -1 when missing.
	static int64_t Entry(const std::string& sKey, const char* szSubKey)
	{
		// A missing key, a value that is no dictionary and a missing sub-key all give -1, so a
		// stored -1 cannot be told from these.
		const KeyValue* p = Stored(sKey);
		const KeyValueDictionary* pDictionary = p ? std::get_if<KeyValueDictionary>(p) : nullptr;
		if (!pDictionary || !pDictionary->count(szSubKey))
			return -1;
		return KeyValue_AsInteger(pDictionary->at(szSubKey));
	}

	// This device's part as the store holds it, unscrambled, when its check holds.
	static bool StoredPart(const std::string& sKey, const char* szSubKey, int32_t* pnValue)
	{
		const int64_t nStored = Entry(sKey, szSubKey);
		const int64_t nCheck = Entry("#" + sKey, szSubKey);
		*pnValue = StatsCloud_Unscramble(int32_t(nStored));
		// Both numbers are compared as 32 bits, the width in which they were made. *pnValue is
		// written even when this returns false and means nothing then.
		return nStored != -1 && StatsCloud_Check(*pnValue) == int32_t(nCheck);
	}

	// A record's file as the store would carry it.
	std::vector<uint8_t> FileBytes(Stats& stats)
	{
		// Save writes into the documents folder of the device whose turn it is, so the copy is
		// read and removed there before another Act.
		EXPECT_TRUE(stats.Save("copy.bin"));
		const std::string s = TempFolders::ReadFile(std::string(Folders_GetDocuments()) + "/copy.bin");
		std::filesystem::remove(std::string(Folders_GetDocuments()) + "/copy.bin");
		return std::vector<uint8_t>(s.begin(), s.end());
	}

	// A stored stats file read back into a record of its own.
	std::unique_ptr<Stats> Decode(const std::string& sKey)
	{
		const KeyValue* p = Stored(sKey);
		const auto* pBytes = p ? std::get_if<std::vector<uint8_t>>(p) : nullptr;
		if (!pBytes)
			return nullptr;
		// The file goes into the first device's documents folder, so this is meant to be called
		// during that device's turn. A missing key, a value of another type or a file that Load
		// refuses gives nullptr.
		folders.WriteDocument("decoded.bin", std::string(pBytes->begin(), pBytes->end()));
		auto pStats = std::make_unique<Stats>();
		pStats->Initialise();
		if (!pStats->Load("decoded.bin", false, false, false, nullptr))
			return nullptr;
		return pStats;
	}

	// The shared flag word, 0 when the store holds none.
	static int64_t FlagWord()
	{
		const KeyValue* p = Stored("MADefault");
		// 0 also stands for a missing word; a test that must tell the two apart looks at
		// Stored("MADefault").
		return p ? KeyValue_AsInteger(*p) : 0;
	}

	std::vector<std::string> TemporaryFiles() const
	{
		std::vector<std::string> names;
		// rfind with position 0 can match at the start alone, which makes it a test for the
		// prefix.
		for (const auto& entry : std::filesystem::directory_iterator(Folders_GetDocuments()))
			if (entry.path().filename().string().rfind("tmpStatsKey", 0) == 0)
				names.push_back(entry.path().filename().string());
		return names;
	}

	static std::string MissionKey(int nPark, int nMission, const char* szPrefix, const char* szSuffix)
	{
		const WString& name = g_pWorldInfo[nPark].pMissionList[nMission].name;
		char szName[160];
		WString_ToGameBytes(name.GetChars(), name.GetLength(), szName, int(sizeof(szName)));
		// The first park has no number in its keys. With the prefix "d_" and the suffix "_Rank", a
		// mission of park 0 gives "d_<name>_Rank" and one of park 2 gives "d_2_<name>_Rank".
		return nPark == 0 ? std::string(szPrefix) + szName + szSuffix
						  : std::string(szPrefix) + std::to_string(nPark) + "_" + szName + szSuffix;
	}

	Device a;
	Device b;
	std::string sStoreFile;
	char szSavedUuid[sizeof(g_szAppUuid)] = {};
	int64_t nSavedUserId = -1;
	void (*pfnSavedCloudSync)() = nullptr;
	bool bSavedOldKeysRemoved = false;
	ICloudManager* pSavedManager = nullptr;
};

TEST_F(StatsCloud, AnUpdateWritesThePartAndItsCheckUnderTheAccount)
{
	g_stats.nStarCredits = 300;
	g_stats.UpdateCloudStarCredits();
	EXPECT_EQ(Entry("SC_D_dev1", "-1"), int32_t(0x893D965A));
	EXPECT_EQ(Entry("#SC_D_dev1", "-1"), int32_t(0x98937F24));
	// The manager counts the values set through it, so an equal count after a second update proves
	// that no write took place, which the stored value alone could not show.
	const int nSets = g_pCloudManager->nSetCount;
	g_stats.UpdateCloudStarCredits();
	EXPECT_EQ(g_pCloudManager->nSetCount, nSets) << "an unchanged part is not written again";
}

TEST_F(StatsCloud, TwoDevicesOnOneAccountShowOneBalance)
{
	Stats other;
	other.Initialise();
	// A record marked as loaded writes its own part over the stored one instead of fetching it
	// first.
	other.bLoaded = 1;
	g_stats.bLoaded = 1;

	// Parts only: no stats file travels between the two here.
	g_stats.nStarCredits = 300;
	g_stats.SyncronizeWithCloud(1);
	Act(b);
	Synchronize(b);
	other.SyncronizeWithCloud(1);
	EXPECT_EQ(other.nStarCreditsOtherDevices, 300);
	// The spending device has earned nothing, so its own part goes to -100. The sum is still
	// right: 300 - 100 = 200 on both sides, and neither device has touched the other's part.
	other.nStarCredits -= 100;
	other.SyncronizeWithCloud(1);
	Act(a);
	Synchronize(a);
	g_stats.SyncronizeWithCloud(1);

	EXPECT_EQ(g_stats.nStarCredits + g_stats.nStarCreditsOtherDevices, 200);
	EXPECT_EQ(other.nStarCredits + other.nStarCreditsOtherDevices, 200);
	EXPECT_EQ(g_stats.nStarCredits, 300) << "each device keeps its own part";
	EXPECT_EQ(other.nStarCredits, -100);
}

// nOwn is this device's part before the call and others are the parts of further devices. The
// expected total is the own part plus those others after the call.
struct PartsCase
{
	const char* szName;
	bool bSlowMotion;
	int nMode;
	int32_t nOwn;
	std::vector<int32_t> others;
	int32_t nExpectedOwn;
	int32_t nExpectedTotal;
};

class StatsCloudParts : public StatsCloud, public ::testing::WithParamInterface<PartsCase>
{
};

TEST_P(StatsCloudParts, EveryModeReconcilesThisDevicesPart)
{
	const PartsCase& c = GetParam();
	const std::string sPrefix = c.bSlowMotion ? "SM_D_" : "SC_D_";
	for (size_t i = 0; i < c.others.size(); ++i)
		PutPart(sPrefix + "other" + std::to_string(i), "-1", c.others[i]);
	// Another account's part of the same device never counts here.
	PutPart(sPrefix + "other0", "77", 50000);
	// One test body serves both balances: these references choose the fields and sPrefix the keys
	// that belong to them.
	int32_t& nOwn = c.bSlowMotion ? g_stats.nSlowMotionTime : g_stats.nStarCredits;
	int32_t& nOthers = c.bSlowMotion ? g_stats.nSlowMotionTimeOtherDevices : g_stats.nStarCreditsOtherDevices;
	g_stats.bLoaded = 1;
	nOwn = c.nOwn;

	g_stats.SyncronizeWithCloud(c.nMode);
	EXPECT_EQ(nOwn, c.nExpectedOwn);
	EXPECT_EQ(nOwn + nOthers, c.nExpectedTotal);
	int32_t nStored = 0;
	// A part that was raised or lowered must also reach the store, or the other devices would go
	// on adding up the old one.
	ASSERT_TRUE(StoredPart(sPrefix + "dev1", "-1", &nStored));
	EXPECT_EQ(nStored, c.nExpectedOwn);
}

// The own part is the one that gives way. With others at -80, an own 50 would make -30, so it is
// raised to 80 and the total is 0. With 40000 elsewhere, an own 100000 would pass the limit of
// 130000, so it is lowered to 90000. A total exactly at the limit stays.
INSTANTIATE_TEST_SUITE_P(Balances, StatsCloudParts,
	::testing::Values(PartsCase{"OwnRaisedToMakeZero", false, 1, 50, {-30, -50}, 80, 0},
		PartsCase{"OwnLoweredToTheCap", false, 2, 100000, {40000}, 90000, 130000},
		PartsCase{"AtTheCapNothingMoves", false, 3, 90000, {40000}, 90000, 130000},
		PartsCase{"NoOtherDevices", false, 0, 25, {}, 25, 25},
		PartsCase{"SlowMotionRaisedToMakeZero", true, 3, 5, {-15}, 15, 0},
		PartsCase{"SlowMotionAboveZeroStays", true, 1, 5, {10}, 5, 15}),
	[](const ::testing::TestParamInfo<PartsCase>& info) { return std::string(info.param.szName); });

TEST_F(StatsCloud, APartWhoseCheckWasAlteredIsLeftOut)
{
	PutPart("SC_D_good", "-1", 100);
	PutPart("SC_D_bad", "-1", 5000);
	// One flipped bit in the check is enough to drop the 5000, while the 100 with a sound check
	// still counts.
	VlCloud_UpdateDictionaryKey("#SC_D_bad", "-1", StatsCloud_Check(5000) ^ 1, 0);
	PutPart("SC_D_dev1", "-1", 7000);
	VlCloud_UpdateDictionaryKey("#SC_D_dev1", "-1", 12345, 0);
	g_stats.nStarCredits = 10;
	g_stats.SyncronizeWithCloud(1);
	EXPECT_EQ(g_stats.nStarCreditsOtherDevices, 100);
	EXPECT_EQ(g_stats.nStarCredits, 10) << "a forged part of this device is not taken either";
}

TEST_F(StatsCloud, AMergeKeepsTheHigherRankOfEachMissionButNotTheBoardOrPictures)
{
	Stats copy;
	copy.Initialise();
	copy.aWorld[0].pMissions[3].nRank = 6;
	copy.aWorld[0].pMissions[5].nRank = 2;
	copy.aBoardSlot[0].nWheelColour = 2;
	std::strcpy(copy.szDeckImage, "cloud.png");
	// Put in place as another device's upload. Ranks 6 and 2 meet 4 and 5 here, so the merge has
	// to take one from each side and cannot pass by copying either record whole.
	g_pCloudManager->SetKeyValue("stats.bin", FileBytes(copy));
	g_stats.aWorld[0].pMissions[3].nRank = 4;
	g_stats.aWorld[0].pMissions[5].nRank = 5;

	g_stats.SyncronizeWithCloud(1);
	EXPECT_EQ(g_stats.aWorld[0].pMissions[3].nRank, 6);
	EXPECT_EQ(g_stats.aWorld[0].pMissions[5].nRank, 5);
	// The board and the deck picture are this device's own choice, so they keep their defaults
	// although the cloud copy differs.
	EXPECT_EQ(g_stats.aBoardSlot[0].nWheelColour, Stats::k_nDefaultWheelColour);
	EXPECT_STREQ(g_stats.szDeckImage, "");
	EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(StatsCloud, ModesMergeUploadOrBoth)
{
	g_stats.aWorld[0].pMissions[1].nRank = 3;
	g_stats.SyncronizeWithCloud(1);
	EXPECT_EQ(Stored("stats.bin"), nullptr) << "mode 1 uploads nothing";

	// Mode 1 merges the stored file into the record, mode 2 uploads the record, and mode 3 merges
	// first and then uploads, so the upload carries the progress of both.
	g_stats.SyncronizeWithCloud(2);
	std::unique_ptr<Stats> pUploaded = Decode("stats.bin");
	ASSERT_NE(pUploaded, nullptr);
	EXPECT_EQ(pUploaded->aWorld[0].pMissions[1].nRank, 3);
	const int nSets = g_pCloudManager->nSetCount;
	g_stats.SyncronizeWithCloud(2);
	EXPECT_EQ(g_pCloudManager->nSetCount, nSets) << "the same file is not written again";

	// Another device uploads a better rank; mode 2 alone does not take it.
	Stats copy;
	copy.Initialise();
	copy.aWorld[0].pMissions[1].nRank = 6;
	g_pCloudManager->SetKeyValue("stats.bin", FileBytes(copy));
	g_stats.SyncronizeWithCloud(2);
	EXPECT_EQ(g_stats.aWorld[0].pMissions[1].nRank, 3);

	// The copy is set again so that the merge finds rank 6 whatever the mode 2 call before it left
	// under the key. Mission 2 has a rank on this device alone, which shows that the upload holds
	// both sides.
	g_pCloudManager->SetKeyValue("stats.bin", FileBytes(copy));
	g_stats.aWorld[0].pMissions[2].nRank = 4;
	g_stats.SyncronizeWithCloud(3);
	pUploaded = Decode("stats.bin");
	ASSERT_NE(pUploaded, nullptr);
	EXPECT_EQ(pUploaded->aWorld[0].pMissions[1].nRank, 6) << "merged, then uploaded";
	EXPECT_EQ(pUploaded->aWorld[0].pMissions[2].nRank, 4);
	EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(StatsCloud, ADamagedCloudCopyIsNotMerged)
{
	// The word and the record's copy of its bit are set beforehand. A first synchronisation would
	// otherwise change them, and the snapshots could not be compared for equality.
	Store().Set("MADefault", int64_t(1));
	g_stats.nCloudFlags = 1;
	g_stats.aWorld[0].pMissions[1].nRank = 3;
	const std::string sBefore = Snapshot(g_stats);
	g_pCloudManager->SetKeyValue("stats.bin", std::vector<uint8_t>{'Z', 'B', 'S', 'T', 1, 2, 3});
	g_stats.SyncronizeWithCloud(1);
	// The first value has the right type but is no whole stats file; this one has the wrong type.
	// They fail at different steps and must both leave the record as it was.
	g_pCloudManager->SetKeyValue("stats.bin", std::string("not data"));
	g_stats.SyncronizeWithCloud(1);
	// Compared as a bool so that a failure does not print the raw bytes of two whole records.
	EXPECT_TRUE(Snapshot(g_stats) == sBefore) << "the record changed";
	EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(StatsCloud, TheFlagWordMarksTheFirstSynchronisationAndTheMigrationOnce)
{
	// The migration waits for bit 0 of the word, which a first synchronisation sets. Until then it
	// returns false and writes nothing.
	EXPECT_FALSE(Stats_RemoveOldCloudKeys()) << "no device has synchronised yet";
	EXPECT_EQ(Stored("MADefault"), nullptr);

	g_stats.SyncronizeWithCloud(1);
	ASSERT_NE(Stored("MADefault"), nullptr);
	EXPECT_EQ(KeyValue_AsInteger(*Stored("MADefault")), 1);
	EXPECT_EQ(g_stats.nCloudFlags & 1, 0) << "this device set the bit itself";

	const int32_t nRevision = g_stats.nRevision;
	// The migration adds bit 1, so the word goes from 1 to 3. It also saves the record under the
	// next revision and uploads it.
	EXPECT_TRUE(Stats_RemoveOldCloudKeys());
	EXPECT_EQ(g_stats.nRevision, nRevision + 1);
	EXPECT_NE(Stored("stats.bin"), nullptr);
	EXPECT_EQ(KeyValue_AsInteger(*Stored("MADefault")), 3);
	EXPECT_EQ(VlServer_nUserId, -1);

	const int nSets = g_pCloudManager->nSetCount;
	// Bit 1 is already set, so the call reports success without saving or writing again. A
	// migration that ran twice would raise the revision a second time.
	EXPECT_TRUE(Stats_RemoveOldCloudKeys());
	EXPECT_EQ(g_stats.nRevision, nRevision + 1);
	EXPECT_EQ(g_pCloudManager->nSetCount, nSets);

	// The record's bit is cleared to show where it comes from: it is set when the word was already
	// in the store before the call, unlike the first synchronisation above.
	g_stats.nCloudFlags = 0;
	g_stats.SyncronizeWithCloud(1);
	EXPECT_EQ(g_stats.nCloudFlags & 1, 1) << "the word was set before this call";
	EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(StatsCloud, TheOldestLayoutFoldsInAndIsRemoved)
{
	int nGapPark = 0;
	// Not every park needs to have gaps, so the first that has one is searched for. Its first gap
	// gives the id for the key, and index 0 of pnGapLanded is checked for it later.
	while (nGapPark < k_nNumWorlds && g_stats.aWorld[nGapPark].nGapCount == 0)
		++nGapPark;
	ASSERT_LT(nGapPark, k_nNumWorlds);
	const int nGapId = g_pWorldInfo[nGapPark].pGapList[0].nId;
	const std::string sRank = MissionKey(0, 0, "", "_Rank");
	const std::string sScore = MissionKey(0, 0, "", "_Score");
	const std::string sOtherParkRank = MissionKey(1, 0, "", "_Rank");
	char szTrick[160];
	// The key is built from the trick's text, as the migration does it, so it follows the loaded
	// language; an empty text would make the key useless.
	const WString& trick = g_localisationManager.GetText(Trick_GetNameId(5, false));
	WString_ToGameBytes(trick.GetChars(), trick.GetLength(), szTrick, int(sizeof(szTrick)));
	ASSERT_GT(std::strlen(szTrick), 0u);
	const std::string sTrick = std::string(szTrick) + "_Trick";
	const std::string sGap = "id" + std::to_string(nGapId) + "_Gap";

	KeyValueStore& store = Store();
	// Bit 0 without bit 1: synchronised before but not yet migrated, the state in which the old
	// keys are folded in.
	store.Set("MADefault", int64_t(1));
	store.Set(sRank, int64_t(5));
	store.Set(sScore, int64_t(100));
	store.Set(sOtherParkRank, int64_t(1));
	store.Set("KICKFLIP_Achievement", 0.5);
	store.Set("GRINDER_Achievement", 0.1);
	store.Set(sTrick, int64_t(1));
	store.Set("GrindDistance", 123.0);
	store.Set(sGap, int64_t(1));
	// Two other devices' oldest parts, one of them forged, and this device's own.
	store.Set("SC_old1", int64_t(StatsCloud_Scramble(70000)));
	store.Set("#SC_old1", int64_t(StatsCloud_Check(70000)));
	store.Set("SC_old2", int64_t(StatsCloud_Scramble(9000)));
	store.Set("#SC_old2", int64_t(StatsCloud_Check(1)));
	store.Set("SC_dev1", int64_t(StatsCloud_Scramble(20000)));
	store.Set("#SC_dev1", int64_t(StatsCloud_Check(20000)));
	store.Set("SM_dev1", int64_t(StatsCloud_Scramble(90)));
	store.Set("#SM_dev1", int64_t(StatsCloud_Check(90)));
	// These values make each comparison go a known way: rank 2 loses to the stored 5 and rank 4
	// beats 1, score 500 beats 100, achievement 0.25 beats 0.1, and slow motion 30 loses to 90. A
	// merge that simply took one side would fail.
	g_stats.aWorld[0].pMissions[0].nRank = 2;
	g_stats.aWorld[0].pMissions[0].nScore = 500;
	g_stats.aWorld[1].pMissions[0].nRank = 4;
	g_stats.afAchievementProgress[3] = 0.25f;
	g_stats.nStarCredits = 40000;
	g_stats.nSlowMotionTime = 30;

	ASSERT_TRUE(Stats_RemoveOldCloudKeys());
	EXPECT_EQ(g_stats.aWorld[0].pMissions[0].nRank, 5);
	EXPECT_EQ(g_stats.aWorld[0].pMissions[0].nScore, 500);
	EXPECT_EQ(g_stats.aWorld[1].pMissions[0].nRank, 4);
	EXPECT_FLOAT_EQ(g_stats.afAchievementProgress[1], 0.5f);
	EXPECT_FLOAT_EQ(g_stats.afAchievementProgress[3], 0.25f);
	EXPECT_EQ(g_stats.abTrickLanded[5], 1);
	EXPECT_FLOAT_EQ(g_stats.fGrindDistance, 123.0f);
	EXPECT_EQ(g_stats.aWorld[nGapPark].pnGapLanded[0], 1u);
	// 40000 + 70000 is lowered to a total of 100000 (with the forged 9000 it would be 21000), and
	// this device's own oldest 20000 is less than that.
	EXPECT_EQ(g_stats.nStarCredits, 30000);
	EXPECT_EQ(g_stats.nSlowMotionTime, 90) << "this device's own oldest part is larger";
	EXPECT_EQ(g_stats.nCloudFlags & 1, 1);
	int32_t nPart = 0;
	ASSERT_TRUE(StoredPart("SC_D_dev1", "-1", &nPart));
	EXPECT_EQ(nPart, 30000);
	std::unique_ptr<Stats> pUploaded = Decode("stats.bin");
	ASSERT_NE(pUploaded, nullptr);
	EXPECT_EQ(pUploaded->aWorld[0].pMissions[0].nRank, 5);
	EXPECT_EQ(KeyValue_AsInteger(*Stored("MADefault")), 3);
	// The keys of this device go even where their value lost the comparison, such as the score and
	// the second rank.
	for (const std::string& sKey : {sRank, sScore, sOtherParkRank, std::string("KICKFLIP_Achievement"),
			 std::string("GRINDER_Achievement"), sTrick, std::string("GrindDistance"), sGap, std::string("SC_dev1"),
			 std::string("#SC_dev1"), std::string("SM_dev1"), std::string("#SM_dev1")})
		EXPECT_EQ(Stored(sKey), nullptr) << sKey;
	EXPECT_NE(Stored("SC_old1"), nullptr) << "other devices' keys are theirs to remove";
	EXPECT_EQ(VlServer_nUserId, -1);
	EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(StatsCloud, OldKeysOfAnotherAccountGoToThatAccountsFile)
{
	Store().Set("MADefault", int64_t(1));
	// This key names the account that the old keys belong to. It differs from the current account
	// 55, so the progress must not reach g_stats.
	Store().Set("VLS_OriginalKeyAccount", int64_t(1234));
	Store().Set(MissionKey(0, 0, "", "_Rank"), int64_t(6));
	VlServer_nUserId = 55;

	ASSERT_TRUE(Stats_RemoveOldCloudKeys());
	EXPECT_EQ(g_stats.aWorld[0].pMissions[0].nRank, 0) << "not this account's progress";
	// The migration writes under account 1234 for a while, so the account in use before it has to
	// be back afterwards.
	EXPECT_EQ(VlServer_nUserId, 55);
	std::unique_ptr<Stats> pUploaded = Decode("stats_1234.bin");
	ASSERT_NE(pUploaded, nullptr);
	EXPECT_EQ(pUploaded->aWorld[0].pMissions[0].nRank, 6);
	EXPECT_TRUE(Exists("stats_1234.bin_rev1")) << "the account's file is saved beside its upload";
	EXPECT_NE(Entry("SC_D_dev1", "1234"), -1) << "its parts are written under its own account";
	EXPECT_EQ(Entry("SC_D_dev1", "55"), -1);
}

TEST_F(StatsCloud, TheIntermediateLayoutBecomesOneStatsFilePerAccount)
{
	const std::string sRank = MissionKey(0, 0, "d_", "_Rank");
	const std::string sOtherRank = MissionKey(2, 1, "d_", "_Rank");
	// In this layout a key holds a dictionary with one value per account. "-1" becomes stats.bin
	// and "1234" becomes stats_1234.bin, while the empty sub-key names no account, so its 6 must
	// turn up in neither file.
	Store().Set(sRank, KeyValueDictionary{{"-1", int64_t(3)}, {"1234", int64_t(5)}, {"", int64_t(6)}});
	Store().Set(sOtherRank, KeyValueDictionary{{"1234", int64_t(4)}});
	Store().Set("d_KICKFLIP_Achievement", KeyValueDictionary{{"1234", 0.75}});
	Store().Set("d_GrindDistance", KeyValueDictionary{{"-1", 12.5}});

	Stats_UpgradeICloudToStatFiles();
	std::unique_ptr<Stats> pNoAccount = Decode("stats.bin");
	std::unique_ptr<Stats> pAccount = Decode("stats_1234.bin");
	ASSERT_NE(pNoAccount, nullptr);
	ASSERT_NE(pAccount, nullptr);
	EXPECT_EQ(pNoAccount->aWorld[0].pMissions[0].nRank, 3);
	EXPECT_FLOAT_EQ(pNoAccount->fGrindDistance, 12.5f);
	EXPECT_EQ(pAccount->aWorld[0].pMissions[0].nRank, 5);
	EXPECT_EQ(pAccount->aWorld[2].pMissions[1].nRank, 4);
	EXPECT_FLOAT_EQ(pAccount->afAchievementProgress[1], 0.75f);
	for (const auto& [sKey, value] : Store().DictionaryRepresentation())
		EXPECT_NE(sKey.rfind("d_", 0), 0u) << sKey << " is left";
	EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(StatsCloud, EveryAccountMigratesABatchAtATime)
{
	// More accounts in the first rank dictionary than one batch holds, one of them elsewhere too, and
	// sub-keys that are no account.
	const std::string sRank = MissionKey(0, 0, "d_", "_Rank");
	KeyValueDictionary accounts;
	// Ranks run through 0 to 6 so that neighbouring accounts differ and a value given to the wrong
	// account shows: 100003 gets 3 and 100089 gets 89 % 7 = 5.
	for (int n = 0; n < 90; ++n)
		accounts[std::to_string(100000 + n)] = int64_t(n % 7);
	accounts["not an id"] = int64_t(1);
	// Forty nines are all digits but far beyond 64 bits, so a check for digits alone would not
	// keep this sub-key out.
	accounts[std::string(40, '9')] = int64_t(1);
	Store().Set(sRank, accounts);
	// The two accounts also have a value under a second key. Both values must end in the same
	// file, although the accounts lie far apart in the first dictionary.
	Store().Set("d_GrindDistance", KeyValueDictionary{{"100003", 4.5}, {"100089", 2.0}});

	Stats_UpgradeICloudToStatFiles();
	int nFiles = 0;
	for (const auto& [sKey, value] : Store().DictionaryRepresentation())
	{
		nFiles += sKey.rfind("stats_", 0) == 0 ? 1 : 0;
		EXPECT_NE(sKey.rfind("d_", 0), 0u) << sKey << " is left";
	}
	// Exactly 90 also means that the two sub-keys that are no account got no file.
	EXPECT_EQ(nFiles, 90) << "every account has its file";
	for (int n : {3, 89})
	{
		std::unique_ptr<Stats> pAccount = Decode("stats_" + std::to_string(100000 + n) + ".bin");
		ASSERT_NE(pAccount, nullptr) << n;
		EXPECT_EQ(pAccount->aWorld[0].pMissions[0].nRank, n % 7);
		EXPECT_FLOAT_EQ(pAccount->fGrindDistance, n == 3 ? 4.5f : 2.0f);
	}
	EXPECT_EQ(FlagWord(), 0) << "no flag is left behind";
	EXPECT_TRUE(TemporaryFiles().empty());
}

// A store can hold fewer stats files than the layout has accounts: the accounts whose files it
// took leave the layout, the others stay in it whole until a later call finds room.
TEST_F(StatsCloud, AccountsAStoreCannotTakeStayInTheLayout)
{
	Stats sample;
	sample.Initialise();
	// The size of a fresh record's file serves as the measure for how much room the filler below
	// has to leave.
	const size_t nFileBytes = FileBytes(sample).size();
	const std::string sRank = MissionKey(0, 0, "d_", "_Rank");
	KeyValueDictionary accounts;
	KeyValueDictionary achievements;
	for (int n = 0; n < 6; ++n)
	{
		accounts[std::to_string(200 + n)] = int64_t(4);
		achievements[std::to_string(200 + n)] = 0.5;
	}
	Store().Set(sRank, accounts);
	Store().Set("d_KICKFLIP_Achievement", achievements);
	Synchronize(a);
	// Filler that leaves room for two files and a half.
	int64_t nUsed = 0;
	// Adds up the bytes in use as key length plus encoded value, so that the filler can be sized
	// against the store's limit.
	std::vector<uint8_t> encoded;
	for (const auto& [sKey, value] : Store().DictionaryRepresentation())
	{
		KeyValue_Encode(value, &encoded);
		nUsed += int64_t(sKey.size() + encoded.size());
	}
	// For a file of 1000 bytes this leaves 2500 bytes and 64 more for the filler's own key and
	// overhead: two files fit and a third does not. The checks below ask only that some accounts
	// were taken and some left, not how many.
	const int64_t nFiller = k_nKeyValueStoreMaxBytes - nUsed - int64_t(nFileBytes * 5 / 2) - 64;
	ASSERT_GT(nFiller, 0);
	Store().Set("filler", std::vector<uint8_t>(size_t(nFiller), 7));
	Synchronize(a);
	// Had the store refused the filler, there would be room for all six files and the test would
	// prove nothing.
	ASSERT_NE(Stored("filler"), nullptr);

	Stats_UpgradeICloudToStatFiles();
	std::vector<std::string> taken;
	std::vector<std::string> left;
	for (int n = 0; n < 6; ++n)
	{
		const std::string sAccount = std::to_string(200 + n);
		(Stored("stats_" + sAccount + ".bin") ? taken : left).push_back(sAccount);
	}
	ASSERT_FALSE(taken.empty());
	ASSERT_FALSE(left.empty()) << "the store had room for every file";
	for (const std::string& sAccount : taken)
		EXPECT_EQ(Entry(sRank, sAccount.c_str()), -1) << sAccount << " has left the layout";
	for (const std::string& sAccount : left)
	{
		// An account that got no file must keep its old values, since they are the only copy of
		// its progress.
		EXPECT_EQ(Entry(sRank, sAccount.c_str()), 4) << sAccount << " keeps its rank";
		ASSERT_NE(Stored("d_KICKFLIP_Achievement"), nullptr);
	}

	// Room again: a later call, which finds this migration's own files, goes on with the rest.
	Store().Remove("filler");
	// Makes the freed space count before the next call tries to store the remaining files.
	Synchronize(a);
	Stats_UpgradeICloudToStatFiles();
	for (int n = 0; n < 6; ++n)
	{
		std::unique_ptr<Stats> pAccount = Decode("stats_" + std::to_string(200 + n) + ".bin");
		ASSERT_NE(pAccount, nullptr) << n;
		EXPECT_EQ(pAccount->aWorld[0].pMissions[0].nRank, 4);
		EXPECT_FLOAT_EQ(pAccount->afAchievementProgress[1], 0.5f);
	}
	// With its last account gone, the dictionary itself must be removed and not stay behind empty.
	EXPECT_EQ(Stored(sRank), nullptr);
	EXPECT_EQ(Stored("d_KICKFLIP_Achievement"), nullptr);
	EXPECT_EQ(FlagWord(), 0) << "the migration's flag is cleared";
	EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(StatsCloud, WithAStatsFileStoredTheDictionariesAreOnlyRemoved)
{
	const std::string sRank = MissionKey(0, 0, "d_", "_Rank");
	// Its presence under a stats file name is what counts, not its three bytes. It shows that the
	// account already uses stats files, so the older dictionaries are dropped without being
	// converted. A half-done migration, as in the test before, also finds stats files but has to
	// go on.
	Store().Set("stats_9.bin", std::vector<uint8_t>{1, 2, 3});
	Store().Set(sRank, KeyValueDictionary{{"-1", int64_t(3)}, {"1234", int64_t(5)}});
	Store().Set("d_KICKFLIP_Achievement", KeyValueDictionary{{"1234", 0.75}});

	Stats_UpgradeICloudToStatFiles();
	EXPECT_EQ(Stored(sRank), nullptr);
	EXPECT_EQ(Stored("d_KICKFLIP_Achievement"), nullptr);
	EXPECT_EQ(Stored("stats.bin"), nullptr);
	EXPECT_EQ(Stored("stats_1234.bin"), nullptr);
	EXPECT_NE(Stored("stats_9.bin"), nullptr);
}

TEST_F(StatsCloud, WithoutAManagerNothingIsReadOrWritten)
{
	g_pCloudManager = nullptr;
	g_stats.nStarCredits = 7;
	// The two fetch flags start out different, so a call that sets or clears both would be
	// noticed.
	g_stats.bFetchCloudSlowMotionTime = 1;
	const std::string sBefore = Snapshot(g_stats);
	g_stats.SyncronizeWithCloud(3);
	g_stats.UpdateCloudStarCredits();
	Stats_UpgradeICloudToStatFiles();
	EXPECT_FALSE(Stats_RemoveOldCloudKeys());
	EXPECT_TRUE(Snapshot(g_stats) == sBefore) << "the record changed";
	EXPECT_EQ(g_stats.bFetchCloudStarCredits, 0);
	EXPECT_EQ(g_stats.bFetchCloudSlowMotionTime, 1);
	EXPECT_TRUE(TemporaryFiles().empty());
	// Store() goes through g_pCloudManager, so the manager has to be back before the store can be
	// looked at.
	Act(a);
	EXPECT_TRUE(Store().DictionaryRepresentation().empty());
}

TEST_F(StatsCloud, AStoreNotEnabledLeavesThePartsAndTheFetchFlags)
{
	Stats copy;
	copy.Initialise();
	copy.aWorld[0].pMissions[1].nRank = 6;
	// The store is filled before it is disabled: there is a better rank and another device's part
	// to take, and the call must take neither.
	Store().Set("stats.bin", FileBytes(copy));
	PutPart("SC_D_other", "-1", 500);
	g_pCloudManager->EnableICloud(false);
	g_stats.nStarCredits = 40;
	g_stats.nStarCreditsOtherDevices = 5;
	// One flag down and one up, so that keeping them can be told from setting both or clearing
	// both.
	g_stats.bFetchCloudStarCredits = 0;
	g_stats.bFetchCloudSlowMotionTime = 1;
	const int nSets = g_pCloudManager->nSetCount;

	g_stats.SyncronizeWithCloud(3);
	EXPECT_EQ(g_stats.nStarCredits, 40);
	EXPECT_EQ(g_stats.nStarCreditsOtherDevices, 5);
	EXPECT_EQ(g_stats.aWorld[0].pMissions[1].nRank, 0);
	EXPECT_EQ(g_pCloudManager->nSetCount, nSets);
	EXPECT_EQ(g_stats.bFetchCloudStarCredits, 0) << "back as they were: the record was never loaded";
	EXPECT_EQ(g_stats.bFetchCloudSlowMotionTime, 1);
	EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(StatsCloud, ARecordNotLoadedFetchesItsPartFirst)
{
	// The stored 500 stands for what this device wrote earlier, for instance before it was
	// installed afresh. A record that was not loaded must take it over before writing, or its 100
	// would replace it.
	PutPart("SC_D_dev1", "-1", 500);
	g_stats.nStarCredits = 100;
	g_stats.bLoaded = 0;
	g_stats.SyncronizeWithCloud(1);
	EXPECT_EQ(g_stats.nStarCredits, 500) << "what this device already put in the store comes back";
	EXPECT_EQ(g_stats.bFetchCloudStarCredits, 0);
	EXPECT_EQ(g_stats.bFetchCloudSlowMotionTime, 0);

	// A loaded record with nothing to fetch writes its own part over the stored one.
	PutPart("SC_D_dev1", "-1", 900);
	// Now the record is the authority: its 500 goes over the stored 900, and nothing is fetched.
	g_stats.bLoaded = 1;
	g_stats.SyncronizeWithCloud(1);
	EXPECT_EQ(g_stats.nStarCredits, 500);
	int32_t nPart = 0;
	ASSERT_TRUE(StoredPart("SC_D_dev1", "-1", &nPart));
	EXPECT_EQ(nPart, 500);
}

TEST_F(StatsCloud, SpendingUpdatesThisDevicesPart)
{
	g_stats.bLoaded = 1;
	g_stats.nStarCredits = 300;
	// No synchronisation is called here; AddStarCredits itself writes the new part, 300 - 120 =
	// 180.
	g_stats.AddStarCredits(-120, false);
	int32_t nPart = 0;
	ASSERT_TRUE(StoredPart("SC_D_dev1", "-1", &nPart));
	EXPECT_EQ(nPart, 180);
}

// Two devices each with its own record, syncing whole files (mode 3) as well as the parts:
// lowercase is a device's sync, uppercase a device's restart (its record read back from its own
// files, then the start-up sync).
struct SyncOrderCase
{
	const char* szName;
	const char* szSteps;
};

class StatsCloudSyncOrder : public StatsCloud, public ::testing::WithParamInterface<SyncOrderCase>
{
protected:
	void SetUp() override
	{
		StatsCloud::SetUp();
		pfnSavedNotice = Stats::s_pfnStarCreditsNotice;
		// Without the hook a change of the balance raises no notice while the test runs.
		Stats::s_pfnStarCreditsNotice = nullptr;
		Start(a, pa);
		Start(b, pb);
	}

	void TearDown() override
	{
		Stats::s_pfnStarCreditsNotice = pfnSavedNotice;
		StatsCloud::TearDown();
	}

	void Start(Device& device, std::unique_ptr<Stats>& pRecord)
	{
		Act(device);
		Synchronize(device);
		// The old record is dropped unsaved, as in a restart, so what it held survives through its
		// files and the store alone.
		pRecord = std::make_unique<Stats>();
		pRecord->Initialise();
		const bool bLoaded = pRecord->Load();
		// A first start finds no file and merges without uploading, so an empty record does not
		// take the place of the stored file. After a successful load both directions run.
		pRecord->SyncronizeWithCloud(bLoaded ? 3 : 1);
		Synchronize(device);
	}

	void Sync(Device& device, Stats& record)
	{
		Act(device);
		// The first Synchronize brings in what the other device wrote, and the last one passes on
		// what this call changed.
		Synchronize(device);
		record.SyncronizeWithCloud(3);
		Synchronize(device);
	}

	void Step(char c)
	{
		switch (c)
		{
		case 'a': Sync(a, *pa); break;
		case 'b': Sync(b, *pb); break;
		case 'A': Start(a, pa); break;
		case 'B': Start(b, pb); break;
		default: FAIL() << "unknown step " << c;
		}
	}

	// Added in 64 bits, so that the sum of two 32-bit parts cannot overflow.
	static int64_t Balance(const Stats& record) { return int64_t(record.nStarCredits) + record.nStarCreditsOtherDevices; }

	std::unique_ptr<Stats> pa;
	std::unique_ptr<Stats> pb;
	void (*pfnSavedNotice)(int) = nullptr;
};

TEST_P(StatsCloudSyncOrder, TheBalanceIsTheSumOfThePartsWhateverTheOrder)
{
	// A earns 300 and syncs; B, having seen it, spends 100 and syncs.
	Act(a);
	pa->AddStarCredits(300, false);
	Sync(a, *pa);
	Sync(b, *pb);
	ASSERT_EQ(Balance(*pb), 300);
	Act(b);
	pb->AddStarCredits(-100, false);
	Sync(b, *pb);

	for (const char* p = GetParam().szSteps; *p; ++p)
	{
		// A device that has not yet seen the spending shows 300 and one that has shows 200. More
		// than 300 would mean a part counted twice, less than 200 one that was lost.
		Step(*p);
		// Whatever either device has seen so far, neither ever holds more than was earned.
		EXPECT_LE(Balance(*pa), 300) << "after step " << *p;
		EXPECT_LE(Balance(*pb), 300) << "after step " << *p;
		EXPECT_GE(Balance(*pa), 200) << "after step " << *p;
		EXPECT_GE(Balance(*pb), 200) << "after step " << *p;
	}
	// Then both sync again, each seeing the other's last word.
	Step('a');
	Step('b');
	// The first device goes once more because the second may have written after its last look.
	Step('a');
	EXPECT_EQ(Balance(*pa), 200);
	EXPECT_EQ(Balance(*pb), 200);
	EXPECT_EQ(pa->nStarCredits, 300) << "each device keeps its own part";
	EXPECT_EQ(pb->nStarCredits, -100);
}

// The empty string skips the loop, so that case relies on the three closing steps alone; "ABBAab"
// restarts each device twice before any plain sync.
INSTANTIATE_TEST_SUITE_P(Orders, StatsCloudSyncOrder,
	::testing::Values(SyncOrderCase{"BothOnce", "ab"}, SyncOrderCase{"BFirst", "ba"},
		SyncOrderCase{"RepeatedSyncs", "aabbabab"}, SyncOrderCase{"ARestarts", "AbA"},
		SyncOrderCase{"BRestarts", "BaBb"}, SyncOrderCase{"BothRestart", "ABBAab"},
		SyncOrderCase{"NoMoreSyncs", ""}),
	[](const ::testing::TestParamInfo<SyncOrderCase>& info) { return std::string(info.param.szName); });

TEST_F(StatsCloud, BeforeAnyDefaultsNothingIsSynchronised)
{
	Stats::s_bSetToDefaultsRan = false;
	g_stats.SyncronizeWithCloud(3);
	// The flag is static and shared by the tests that follow, so it is set again before the check.
	Stats::s_bSetToDefaultsRan = true;
	EXPECT_TRUE(Store().DictionaryRepresentation().empty());
}

}   // namespace
