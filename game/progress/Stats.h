#pragma once

#include <cstdint>

#include "world/WorldInfo.h"

// The player's progress: mission results, best scores, landed gaps, tricks and grinds, achievement
// progress, the StarCredits balance, the slow-motion time and the board slots. One instance,
// g_stats. The balance shown and spent is always nStarCredits + nStarCreditsOtherDevices, and the
// slow-motion time nSlowMotionTime + nSlowMotionTimeOtherDevices.
class Stats
{
public:
	static constexpr int k_nNumAchievements = 8;
	static constexpr int k_nNumTricks = 360;
	static constexpr int k_nNumGrinds = 27;
	static constexpr int k_nNumBoardSlots = 10;
	static constexpr int k_nDefaultBoardSlotCount = 9;   // the slots the board-slot screen offers
	static constexpr uint32_t k_nDefaultWheelColour = 13;
	static constexpr int k_nImageNameSize = 128;
	static constexpr int k_nBrandedDeckSize = 64;
	static constexpr int k_nFileNameSize = 66;
	static constexpr int k_nFileVersion = 23;
	static constexpr int k_nSaveAttempts = 5;
	static constexpr int32_t k_nEarnedStarCreditsCap = 100000;   // earning stops here
	static constexpr int32_t k_nStarCreditsCap = 130000;         // gifts stop here; above it every change lowers

	// Mission rank: 0 locked, 1 unlocked and new, 2 intro seen, 3 played without a medal, 4 bronze,
	// 5 silver, 6 gold.
	struct MissionRecord
	{
		int32_t nRank = 0;
		int32_t nScore = 0;
		int32_t nTodayScore = 0;   // best since the last wake-up; never saved
	};

	// One park leaderboard, by mode (0 normal, 1 realistic).
	struct LeaderboardRecord
	{
		int32_t anBest[2] = {};
		int32_t anToday[2] = {};   // never saved
	};

	struct WorldRecord
	{
		// Sizes the four arrays for a row of the park table, every value 0; the gap arrays only
		// when the park has a gap list.
		void Allocate(const WorldInfo& info);
		void Release();

		MissionRecord* pMissions = nullptr;        // one per mission of the park table
		MissionRecord* pMissionsLoaded = nullptr;  // a file's values before they are committed
		LeaderboardRecord aLeaderboard[2];         // by LeaderboardId 0 and 1
		int32_t nGapCount = 0;                     // 0 when the park has no gap list
		uint32_t* pnGapLanded = nullptr;           // in gap-list order: 1 once landed
		uint32_t* pnGapLandedLoaded = nullptr;
	};

	struct BoardSlot
	{
		uint32_t nWheelColour = k_nDefaultWheelColour;   // 0 to 13
		uint32_t nCustomDeck = 0;                        // the player's own deck image
		uint32_t nCustomGrip = 0;
		char szBrandedDeck[k_nBrandedDeckSize] = {};    // deck catalogue identifier; empty = default deck
	};

	Stats();
	~Stats();
	Stats(const Stats&) = delete;
	Stats& operator=(const Stats&) = delete;

	// Allocates the per-park arrays from the park table, then names the file "stats.bin" and sets
	// the defaults. Once, at start-up.
	void Initialise();
	// Every saved value to its default and every "today" value cleared. The file name, the fetch
	// flags, nBusy and bLoaded stay.
	void SetToDefaults();

	// Reads one file of the documents folder. Check only or compare (the first difference from
	// this record fails) never change the record; otherwise the file replaces the record (merge
	// false) or its larger values are kept (merge true). With pnRevision, a file of a lower
	// revision than *pnRevision is not taken, and a replace sets *pnRevision to the file's.
	bool Load(const char* szName, bool bCheckOnly, bool bCompare, bool bMerge, int* pnRevision);
	// Loads the newer of the two revision files, else migrates a legacy file to a revision file
	// (then false: the next call finds the revision file). A revision file that is there but no
	// stats file is renamed "<file>_damaged<n>" rather than left for the saves to write over; when
	// nothing could be loaded because of it, s_pfnDamagedProgressNotice tells the player. A
	// revision file of a newer game stays as it is, the saves leave it alone (bNewerFileKept) and
	// s_pfnNewerProgressNotice tells the player.
	bool Load();
	// Writes the record to a file of the documents folder and reads it back; true when a copy that
	// compares equal was written within k_nSaveAttempts attempts.
	bool Save(const char* szName);
	// The one way progress is persisted: the revision counter grows and the record goes to
	// "_rev1" when the counter is odd, "_rev0" when it is even, so the other file keeps the
	// previous revision whatever happens to this write.
	bool SaveToNextRevision();

	// True when any of the base name's revision files, the name itself or its "_bck" file can be
	// opened for reading in the documents folder.
	static bool SaveFileExistsCheckAllRevisionsAndBackups(char* szName);

	// Landed tricks plus landed grinds of g_stats, 0 to 387.
	static int CountTricksAndGrinds();

	// Changes the balance by an earned (positive) or spent (negative) amount: earning stops at
	// k_nEarnedStarCreditsCap, the balance never goes below 0, and a balance above
	// k_nStarCreditsCap comes down to it. A change is saved; spending also updates the cloud.
	void AddStarCredits(int nAmount, bool bNotify);
	// Credits gifted currency to g_stats, up to k_nStarCreditsCap; the flag is not used.
	static void GiftStarCredits(int nAmount, bool bUnused);

	// Keeps the record and the cloud store's copy in step. Mode bit 0 merges the stored copy of
	// the stats file into the record (the larger value wins); bit 1 uploads the record as the new
	// copy. Every call also reconciles this device's part of the balance and of the slow-motion
	// time with the parts of the other devices (StatsCloud.cpp). Main thread only.
	void SyncronizeWithCloud(int nMode);
	// This device's part from the store: a valid stored value larger than the record's wins and
	// is saved.
	void GetCloudStarCredits();
	// Writes this device's part to the store, fetching it first while bFetchCloudStarCredits is set.
	void UpdateCloudStarCredits();
	void GetCloudSlowMotionTime();
	void UpdateCloudSlowMotionTime();

	// Shows the currency notice for a positive change; null shows nothing.
	static void (*s_pfnStarCreditsNotice)(int nAmount);
	// Tells the player that their saved progress was damaged and set aside (Load); null tells no one.
	static void (*s_pfnDamagedProgressNotice)();
	// Tells the player that their saved progress comes from a newer game and is kept as it is,
	// unsaved over (Load); null tells no one.
	static void (*s_pfnNewerProgressNotice)();
	// Writes this device's part of the balance to the cloud after spending (UpdateCloudStarCredits;
	// tests put their own in); null does nothing.
	static void (*s_pfnUpdateCloudStarCredits)(Stats& stats);
	// Merges the statistics with the cloud's copy for a reason (3: play is left for a screen or
	// the park's intro ended): SyncronizeWithCloud, which tests replace; null merges nothing.
	static void (*s_pfnSyncronizeWithCloud)(Stats& stats, int nReason);
	// Attempts the last Save made (diagnostics).
	static int s_nLastSaveAttempts;
	// Set by the first SetToDefaults of the run: before it there is no record worth merging.
	static bool s_bSetToDefaultsRan;

	// True, the file renamed aside, when the documents folder holds the file and it is no stats
	// file this reader takes.
	bool SetAsideIfDamaged(const char* szName);
	// True when the documents folder holds the file and it is a whole stats file of a later version.
	static bool IsFromNewerGame(const char* szName);

	// The board slot in use; a current slot above 9 counts as slot 0.
	BoardSlot& GetCurrentBoardSlot();

	WorldRecord aWorld[k_nNumWorlds];
	int32_t nRevision = 0;
	float fGrindDistance = 0.0f;
	float afAchievementProgress[k_nNumAchievements] = {};   // 0 to 1, in achievement table order
	uint8_t abTrickLanded[k_nNumTricks] = {};
	uint8_t abGrindLanded[k_nNumGrinds] = {};
	char szDeckImage[k_nImageNameSize] = {};
	char szGripImage[k_nImageNameSize] = {};
	int32_t nReservedValue = 0;
	int32_t anReservedParkValue[k_nNumWorlds] = {};
	int32_t nStarCredits = 0;               // this device's part; may be negative
	int32_t nStarCreditsOtherDevices = 0;   // the other devices' parts, from the cloud
	int32_t nSlowMotionTime = 0;
	int32_t nSlowMotionTimeOtherDevices = 0;
	int32_t nCloudFlags = 0;
	uint32_t nLegacyMask = 0;
	int32_t nCurrentBoardSlot = 0;
	int32_t nBoardSlotCount = k_nDefaultBoardSlotCount;
	BoardSlot aBoardSlot[k_nNumBoardSlots];
	uint8_t bFetchCloudStarCredits = 0;      // fetch this device's part from the cloud before writing it
	uint8_t bFetchCloudSlowMotionTime = 0;
	char szFileName[k_nFileNameSize] = {};   // "stats.bin" or "stats_%d.bin"
	int32_t nGameCenterFlags = 0;            // bit 0: the player uses the game service
	int32_t nBusy = 0;                       // 0 idle, 1 reading a file, 2 writing one
	uint8_t bLoaded = 0;                     // a replace or merge load has succeeded
	// Load found a revision file of a newer game: it stays where that game looks for it, and no
	// save goes to a revision file (either could be the one it reads next) until the next Load.
	uint8_t bNewerFileKept = 0;
};

extern Stats g_stats;

// Folds the oldest layout of per-statistic cloud keys into the stats file of the account they
// belong to and removes them; true once that layout is known to be gone from the store.
bool Stats_RemoveOldCloudKeys();
// Turns the later per-account dictionaries of the store into whole stats files, one per account.
void Stats_UpgradeICloudToStatFiles();
// True once Stats_RemoveOldCloudKeys has answered true in this run.
extern bool s_bOldCloudKeysRemoved;
