#include "game/progress/Stats.h"

#include "game/frame/ErrorMessage.h"
#include "game/hud/Notifications.h"
#include "game/progress/GameCenterStats.h"
#include "game/progress/StatsFile.h"
#include "media/File.h"
#include "media/FilePaths.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

Stats g_stats;

void (*Stats::s_pfnStarCreditsNotice)(int nAmount) = StarCreditsNotification_AddCredit;
void (*Stats::s_pfnDamagedProgressNotice)() = [] {
	// "Your saved progress could not be read ..."
	constexpr int k_nTextProgressDamaged = 1744;
	Game_ShowErrorText(k_nTextProgressDamaged);
};
void (*Stats::s_pfnNewerProgressNotice)() = [] {
	// "Your saved progress comes from a newer version ..."
	constexpr int k_nTextProgressFromNewerGame = 1745;
	Game_ShowErrorText(k_nTextProgressFromNewerGame);
};
void (*Stats::s_pfnUpdateCloudStarCredits)(Stats& stats) = [](Stats& stats) { stats.UpdateCloudStarCredits(); };
void (*Stats::s_pfnSyncronizeWithCloud)(Stats& stats, int nReason) = [](Stats& stats, int nReason) {
	stats.SyncronizeWithCloud(nReason);
};
int Stats::s_nLastSaveAttempts = 0;
bool Stats::s_bSetToDefaultsRan = false;

namespace
{

// Room for the base name and the longest suffix.
constexpr int k_nSuffixedNameSize = Stats::k_nFileNameSize + 8;

void Suffixed(char (&szOut)[k_nSuffixedNameSize], const char* szFormat, const char* szBase)
{
	std::snprintf(szOut, sizeof(szOut), szFormat, szBase);
}

bool CanOpen(const char* szName)
{
	File file;
	return file.Load(szName, File::eModeRead, File::eLocationDocuments);
}

void RemoveDocument(const char* szName)
{
	if (const char* szPath = GetDocumentsPath(szName))
		std::remove(szPath);
}

std::string DocumentPath(const char* szName)
{
	const char* szPath = GetDocumentsPath(szName);
	return szPath ? szPath : std::string();
}

// A damaged file's new name beside it: the first free one of "<name>_damaged1" to "_damaged8",
// else the last of them, so that damage found on several starts keeps a copy of each of the first.
constexpr int k_nMostDamagedCopies = 8;

void SetAside(const char* szName)
{
	const std::string sPath = DocumentPath(szName);
	if (sPath.empty())
		return;
	std::string sAside;
	for (int n = 1; n <= k_nMostDamagedCopies; ++n)
	{
		char szAside[Stats::k_nFileNameSize + 32];
		std::snprintf(szAside, sizeof(szAside), "%s_damaged%d", szName, n);
		sAside = DocumentPath(szAside);
		if (!sAside.empty() && !CanOpen(szAside))
			break;
	}
	if (!sAside.empty())
		std::rename(sPath.c_str(), sAside.c_str());
}

template <typename T>
void Take(T& recordValue, T fileValue, bool bMerge)
{
	recordValue = bMerge ? std::max(recordValue, fileValue) : fileValue;
}

// Applies a change to this device's part of the balance without wrapping: the part stays the
// new total less the other devices' parts, held within 32 bits.
void ApplyStarCreditsChange(Stats& stats, int64_t nChange)
{
	const int64_t nPart = static_cast<int64_t>(stats.nStarCredits) + nChange;
	stats.nStarCredits = static_cast<int32_t>(std::clamp<int64_t>(nPart, INT32_MIN, INT32_MAX));
}

}   // namespace

void Stats::WorldRecord::Allocate(const WorldInfo& info)
{
	Release();
	pMissions = new MissionRecord[info.nNumMissions];
	pMissionsLoaded = new MissionRecord[info.nNumMissions];
	nGapCount = WorldInfo_CountGaps(info.pGapList);
	if (info.pGapList)
	{
		pnGapLanded = new uint32_t[nGapCount]();
		pnGapLandedLoaded = new uint32_t[nGapCount]();
	}
}

void Stats::WorldRecord::Release()
{
	delete[] pMissions;
	delete[] pMissionsLoaded;
	delete[] pnGapLanded;
	delete[] pnGapLandedLoaded;
	pMissions = nullptr;
	pMissionsLoaded = nullptr;
	pnGapLanded = nullptr;
	pnGapLandedLoaded = nullptr;
	nGapCount = 0;
}

Stats::Stats() = default;

Stats::~Stats()
{
	for (WorldRecord& world : aWorld)
		world.Release();
}

void Stats::Initialise()
{
	for (int w = 0; w < k_nNumWorlds; ++w)
		aWorld[w].Allocate(g_pWorldInfo[w]);
	bFetchCloudStarCredits = 0;
	bFetchCloudSlowMotionTime = 0;
	nBusy = 0;
	bNewerFileKept = 0;
	std::snprintf(szFileName, sizeof(szFileName), "%s", "stats.bin");
	SetToDefaults();
}

void Stats::SetToDefaults()
{
	s_bSetToDefaultsRan = true;
	nRevision = 0;
	for (int w = 0; w < k_nNumWorlds; ++w)
	{
		WorldRecord& world = aWorld[w];
		if (world.pMissions)
			std::fill_n(world.pMissions, g_pWorldInfo[w].nNumMissions, MissionRecord());
		for (LeaderboardRecord& leaderboard : world.aLeaderboard)
			leaderboard = LeaderboardRecord();
		if (world.pnGapLanded)
			std::fill_n(world.pnGapLanded, world.nGapCount, 0u);
	}
	fGrindDistance = 0.0f;
	std::fill(std::begin(afAchievementProgress), std::end(afAchievementProgress), 0.0f);
	std::fill(std::begin(abTrickLanded), std::end(abTrickLanded), 0);
	std::fill(std::begin(abGrindLanded), std::end(abGrindLanded), 0);
	szDeckImage[0] = 0;
	szGripImage[0] = 0;
	nReservedValue = 0;
	std::fill(std::begin(anReservedParkValue), std::end(anReservedParkValue), 0);
	nStarCredits = 0;
	nStarCreditsOtherDevices = 0;
	nSlowMotionTime = 0;
	nSlowMotionTimeOtherDevices = 0;
	nCloudFlags = 0;
	nLegacyMask = 0;
	nGameCenterFlags = 0;
	nCurrentBoardSlot = 0;
	nBoardSlotCount = k_nDefaultBoardSlotCount;
	std::fill(std::begin(aBoardSlot), std::end(aBoardSlot), BoardSlot());
	if (g_gameCenterStats.bClearOnSync)
		g_gameCenterStats.ClearMirroredValues();
}

bool Stats::Load(const char* szName, bool bCheckOnly, bool bCompare, bool bMerge, int* pnRevision)
{
	if (nBusy != 0)
		return false;
	File file;
	if (!file.Load(szName, File::eModeRead, File::eLocationDocuments))
		return false;
	nBusy = 1;
	file.bScramble = true;
	file.bCheckSum = true;
	StatsFileContent content;
	const bool bRead = StatsFile_Read(file, *this, content);
	file.Close();
	nBusy = 0;
	if (!bRead)
		return false;

	if (bCompare && !StatsFile_Matches(*this, content))
		return false;
	if (bCheckOnly || bCompare)
		return true;
	if (pnRevision && content.nRevision < *pnRevision)
		return false;

	if (!bMerge)
	{
		SetToDefaults();
		nRevision = content.nRevision;
		if (pnRevision)
			*pnRevision = content.nRevision;
	}

	for (int w = 0; w < static_cast<int>(content.nParkCount); ++w)
	{
		WorldRecord& world = aWorld[w];
		for (int m = 0; m < content.anMissionCount[w]; ++m)
		{
			Take(world.pMissions[m].nRank, world.pMissionsLoaded[m].nRank, bMerge);
			Take(world.pMissions[m].nScore, world.pMissionsLoaded[m].nScore, bMerge);
		}
		if (world.pnGapLanded)
		{
			for (int g = 0; g < world.nGapCount; ++g)
				Take(world.pnGapLanded[g], world.pnGapLandedLoaded[g], bMerge);
		}
		for (int nLeaderboard = 0; nLeaderboard < 2; ++nLeaderboard)
			for (uint32_t nMode = 0; nMode < content.nBestScoreCount; ++nMode)
				Take(world.aLeaderboard[nLeaderboard].anBest[nMode], content.anBest[w][nLeaderboard][nMode], bMerge);
		Take(anReservedParkValue[w], content.anReservedParkValue[w], bMerge);
	}
	for (uint32_t i = 0; i < content.nAchievementCount; ++i)
		Take(afAchievementProgress[i], content.afAchievementProgress[i], bMerge);
	for (uint32_t i = 0; i < content.nTrickCount; ++i)
		Take(abTrickLanded[i], content.abTrickLanded[i], bMerge);
	for (uint32_t i = 0; i < content.nGrindCount; ++i)
		Take(abGrindLanded[i], content.abGrindLanded[i], bMerge);

	Take(fGrindDistance, content.fGrindDistance, bMerge);
	Take(nReservedValue, content.nReservedValue, bMerge);
	// The StarCredits and slow-motion values are this device's parts of balances summed over
	// devices; another device's copy holds that device's parts, which merged in would be counted
	// once as this device's and again as the other's.
	if (!bMerge)
	{
		nStarCredits = content.nStarCredits;
		nSlowMotionTime = content.nSlowMotionTime;
		std::memcpy(szDeckImage, content.szDeckImage, sizeof(szDeckImage));
		std::memcpy(szGripImage, content.szGripImage, sizeof(szGripImage));
		nLegacyMask = content.nLegacyMask;
		nStarCreditsOtherDevices = content.nStarCreditsOtherDevices;
		nSlowMotionTimeOtherDevices = content.nSlowMotionTimeOtherDevices;
		nCloudFlags = content.nCloudFlags;
		if (content.bBoardSlots)
		{
			nBoardSlotCount = content.nBoardSlotCount;
			nCurrentBoardSlot = content.nCurrentBoardSlot;
			std::copy_n(content.aBoardSlot, content.nBoardSlotCount, aBoardSlot);
		}
		else if (content.bLoneWheelColour)
			aBoardSlot[0].nWheelColour = content.nLoneWheelColour;
		nGameCenterFlags = content.nGameCenterFlags;
	}

	if (static_cast<int64_t>(nSlowMotionTime) + nSlowMotionTimeOtherDevices < 0)
		nSlowMotionTime = static_cast<int32_t>(std::min<int64_t>(-static_cast<int64_t>(nSlowMotionTimeOtherDevices), INT32_MAX));

	g_gameCenterStats.SyncronizeWithServer();

	// Files from before the missions paid StarCredits: the medals already won are paid now. Only
	// a replace can be such a first load; a merge of an old copy would pay them again.
	if (content.nVersion < 11 && !bMerge && aWorld[0].pMissions)
	{
		const WorldInfo& park = g_pWorldInfo[0];
		for (int m = 0; m < park.nNumMissions; ++m)
		{
			const int32_t nRank = aWorld[0].pMissions[m].nRank;
			if (nRank >= k_nMedalBronze && nRank <= k_nMedalGold)
				AddStarCredits(WorldInfo_GetMedalReward(park.pMissionList[m].nReward, nRank), true);
		}
		SaveToNextRevision();
	}

	bLoaded = 1;
	return true;
}

bool Stats::Load()
{
	// A busy record reads nothing, and no file may then pass for damaged.
	if (nBusy != 0)
		return false;
	char szRevision0[k_nSuffixedNameSize];
	char szRevision1[k_nSuffixedNameSize];
	Suffixed(szRevision0, "%s_rev0", szFileName);
	Suffixed(szRevision1, "%s_rev1", szFileName);
	int nRevisionLoaded = -1;
	const bool bLoaded0 = Load(szRevision0, false, false, false, &nRevisionLoaded)
		|| Load(szRevision0, false, false, false, &nRevisionLoaded);
	const bool bLoaded1 = Load(szRevision1, false, false, false, &nRevisionLoaded)
		|| Load(szRevision1, false, false, false, &nRevisionLoaded);
	// A newer game's file is no damage: it stays under its own name, where that game reads it
	// again, and the saves stay off both revision files so that neither takes its place.
	const bool bNewer0 = !bLoaded0 && IsFromNewerGame(szRevision0);
	const bool bNewer1 = !bLoaded1 && IsFromNewerGame(szRevision1);
	bNewerFileKept = (bNewer0 || bNewer1) ? 1 : 0;
	if (bNewerFileKept && s_pfnNewerProgressNotice)
		s_pfnNewerProgressNotice();
	// A revision file there that is no stats file would be written over by the next saves, and
	// with it whatever the player could still get back from it: it goes aside under a name of its
	// own. One only older than the other is no damage.
	const bool bDamaged0 = !bLoaded0 && !bNewer0 && SetAsideIfDamaged(szRevision0);
	const bool bDamaged1 = !bLoaded1 && !bNewer1 && SetAsideIfDamaged(szRevision1);
	if (bLoaded0 || bLoaded1)
		return true;

	char szLegacy[k_nSuffixedNameSize];
	char szBackup[k_nSuffixedNameSize];
	Suffixed(szLegacy, "%s", szFileName);
	Suffixed(szBackup, "%s_bck", szFileName);
	const bool bLegacy = Load(szLegacy, false, false, false, nullptr) || Load(szLegacy, false, false, false, nullptr)
		|| Load(szBackup, false, false, false, nullptr) || Load(szBackup, false, false, false, nullptr);
	// The legacy pair goes only once its content is safe in a verified revision file.
	if (bLegacy && SaveToNextRevision())
	{
		RemoveDocument(szLegacy);
		RemoveDocument(szBackup);
	}
	// The player's progress is gone from under them: they are told, once, rather than find it so.
	if (!bLegacy && (bDamaged0 || bDamaged1) && s_pfnDamagedProgressNotice)
		s_pfnDamagedProgressNotice();
	return false;
}

bool Stats::IsFromNewerGame(const char* szName)
{
	File file;
	if (!file.Load(szName, File::eModeRead, File::eLocationDocuments))
		return false;
	const int nSize = file.GetSize();
	file.bScramble = true;
	file.bCheckSum = true;
	const bool bNewer = StatsFile_IsFromNewerVersion(file, nSize);
	file.Close();
	return bNewer;
}

bool Stats::SetAsideIfDamaged(const char* szName)
{
	if (!CanOpen(szName) || Load(szName, true, false, false, nullptr) || Load(szName, true, false, false, nullptr))
		return false;
	SetAside(szName);
	return true;
}

bool Stats::Save(const char* szName)
{
	if (nBusy != 0)
		return false;
	nBusy = 2;
	g_gameCenterStats.Save();
	bool bSaved = false;
	s_nLastSaveAttempts = 0;
	while (!bSaved && s_nLastSaveAttempts < k_nSaveAttempts)
	{
		++s_nLastSaveAttempts;
		File file;
		if (!file.Load(szName, File::eModeWrite, File::eLocationDocuments))
			continue;
		file.bScramble = true;
		file.bCheckSum = true;
		StatsFile_Write(file, *this);
		// A copy that never reached the disk has nothing to read back.
		if (!file.Close())
			continue;
		nBusy = 0;
		bSaved = Load(szName, true, true, false, nullptr);
		nBusy = 2;
	}
	nBusy = 0;
	return bSaved;
}

bool Stats::SaveToNextRevision()
{
	if (bNewerFileKept)
		return false;
	// The revision never wraps: a wrapped one would be older than the file it replaces, and every
	// start would read the other file instead. At the top it stays, its file ("_rev1", the top
	// being odd) taking every later save, and still read last.
	if (nRevision < INT32_MAX)
		++nRevision;
	char szName[k_nSuffixedNameSize];
	Suffixed(szName, (nRevision & 1) ? "%s_rev1" : "%s_rev0", szFileName);
	return Save(szName);
}

bool Stats::SaveFileExistsCheckAllRevisionsAndBackups(char* szName)
{
	static const char* const k_apszFormats[] = {"%s_rev0", "%s_rev1", "%s", "%s_bck"};
	for (const char* szFormat : k_apszFormats)
	{
		char szFile[k_nSuffixedNameSize];
		Suffixed(szFile, szFormat, szName);
		if (CanOpen(szFile))
			return true;
	}
	return false;
}

int Stats::CountTricksAndGrinds()
{
	int nCount = 0;
	for (uint8_t bLanded : g_stats.abTrickLanded)
		nCount += bLanded != 0;
	for (uint8_t bLanded : g_stats.abGrindLanded)
		nCount += bLanded != 0;
	return nCount;
}

Stats::BoardSlot& Stats::GetCurrentBoardSlot()
{
	const bool bInRange = nCurrentBoardSlot >= 0 && nCurrentBoardSlot < k_nNumBoardSlots;
	return aBoardSlot[bInRange ? nCurrentBoardSlot : 0];
}

void Stats::AddStarCredits(int nAmount, bool bNotify)
{
	// In 64 bits: the parts and the amount may each be anywhere in 32 bits.
	const int64_t nTotal = static_cast<int64_t>(nStarCredits) + nStarCreditsOtherDevices;
	int64_t nChange;
	if (nTotal + nAmount <= k_nEarnedStarCreditsCap)
		nChange = nAmount;
	else if (nTotal < k_nEarnedStarCreditsCap)
		nChange = k_nEarnedStarCreditsCap - nTotal;
	else if (nTotal <= k_nStarCreditsCap)
		nChange = std::min<int64_t>(nAmount, 0);
	else
		nChange = k_nStarCreditsCap - nTotal;
	if (nTotal + nChange < 0)
		nChange = -nTotal;
	if (nChange == 0)
		return;
	ApplyStarCreditsChange(*this, nChange);
	if (nChange > 0 && bNotify && s_pfnStarCreditsNotice)
		s_pfnStarCreditsNotice(static_cast<int>(std::min<int64_t>(nChange, INT32_MAX)));
	SaveToNextRevision();
	if (nChange < 0 && s_pfnUpdateCloudStarCredits)
		s_pfnUpdateCloudStarCredits(*this);
}

void Stats::GiftStarCredits(int nAmount, bool)
{
	const int64_t nTotal = static_cast<int64_t>(g_stats.nStarCredits) + g_stats.nStarCreditsOtherDevices;
	int64_t nChange = nTotal + nAmount > k_nStarCreditsCap ? k_nStarCreditsCap - nTotal : nAmount;
	if (nTotal + nChange < 0)
		nChange = -nTotal;
	if (nChange == 0)
		return;
	ApplyStarCreditsChange(g_stats, nChange);
	if (nChange > 0 && s_pfnStarCreditsNotice)
		s_pfnStarCreditsNotice(static_cast<int>(std::min<int64_t>(nChange, INT32_MAX)));
	g_stats.SaveToNextRevision();
}
