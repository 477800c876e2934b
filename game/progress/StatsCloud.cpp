#include "game/progress/Stats.h"

#include "board/TrickTables.h"
#include "game/progress/GameCenterStats.h"
#include "game/progress/StatsCloudSeal.h"
#include "media/File.h"
#include "media/FilePaths.h"
#include "media/Keychain.h"
#include "media/LocalisationManager.h"
#include "media/WString.h"
#include "online/ICloudManager.h"
#include "online/VlCloud.h"
#include "online/VlServer.h"
#include "protocol/Sha1.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

bool s_bOldCloudKeysRemoved = false;

namespace
{

constexpr char k_szFlagWordKey[] = "MADefault";
// Bits of the flag word: some device has synchronised on this account; the oldest layout is gone.
constexpr int k_nFlagSynchronised = 1;
constexpr int k_nFlagOldKeysMigrated = 2;
// Set while the intermediate layout's accounts are being turned into stats files: the files in the
// store are then that migration's own, and the accounts still in the layout wait for their turn.
constexpr int k_nFlagIntermediateMigrating = 4;
// The account the oldest layout's keys belong to; missing means the player without an account.
constexpr char k_szOldKeysAccountKey[] = "VLS_OriginalKeyAccount";
// The oldest layout's parts were capped lower than today's balance.
constexpr int32_t k_nOldLayoutBalanceCap = 100000;
// The intermediate layout names each statistic's dictionary by its oldest key behind this.
constexpr char k_szDictionaryPrefix[] = "d_";
constexpr char k_szMigratedFile[] = "tmpStatsKey.bin";
// Key names carry whole mission, trick and grind names.
constexpr int k_nStatKeySize = 320;

constexpr char k_szMergeFile[] = "tmpStatsKeyLoad.bin";
constexpr char k_szUploadFile[] = "tmpStatsKeySave.bin";

constexpr int32_t k_nBalanceCap = Stats::k_nStarCreditsCap;

// Prefix, the device identifier and a zero.
constexpr int k_nPartKeySize = 8 + k_nStatsCloudDeviceIdMax + 1;
// "%lld" of any account id.
constexpr int k_nSubKeySize = 24;

void LittleEndian(int32_t nValue, uint8_t (&abOut)[4])
{
	const uint32_t n = uint32_t(nValue);
	for (int i = 0; i < 4; ++i)
		abOut[i] = uint8_t(n >> (8 * i));
}

int32_t FromLittleEndian(const uint8_t (&ab)[4])
{
	return int32_t(uint32_t(ab[0]) | uint32_t(ab[1]) << 8 | uint32_t(ab[2]) << 16 | uint32_t(ab[3]) << 24);
}

bool StoreUsable()
{
	return g_pCloudManager && g_pCloudManager->IsICloudAvailable() && g_pCloudManager->IsICloudEnabled();
}

const char* DeviceId()
{
	if (g_szAppUuid[0] == 0)
		GetUuid();
	return g_szAppUuid;
}

void PartKey(const char* szPrefix, char (&szOut)[k_nPartKeySize])
{
	std::snprintf(szOut, sizeof(szOut), "%s%.*s", szPrefix, k_nStatsCloudDeviceIdMax, DeviceId());
}

void AccountSubKey(char (&szOut)[k_nSubKeySize])
{
	std::snprintf(szOut, sizeof(szOut), "%" PRId64, VlServer_nUserId);
}

// Reads one device's entry and its check; a missing entry of either is created as 0, as every
// dictionary read of the store does. True with the plain value when the check matches.
// Other devices' key names may be of any length.
std::string CheckKey(const char* szKey)
{
	return std::string(1, k_cStatsCloudCheckKeyPrefix) + szKey;
}

bool ReadCheckedEntry(const char* szKey, const char* szSubKey, int32_t* pnValue)
{
	int nStored = 0;
	int nCheck = 0;
	if (!VlCloud_SyncronizeDictionaryKey(szKey, szSubKey, &nStored, 0, 0))
		return false;
	VlCloud_SyncronizeDictionaryKey(CheckKey(szKey).c_str(), szSubKey, &nCheck, 0, 0);
	const int32_t nValue = StatsCloud_Unscramble(nStored);
	if (StatsCloud_Check(nValue) != nCheck)
		return false;
	*pnValue = nValue;
	return true;
}

void WriteCheckedEntry(const char* szKey, const char* szSubKey, int32_t nValue)
{
	VlCloud_UpdateDictionaryKey(szKey, szSubKey, StatsCloud_Scramble(nValue), 0);
	VlCloud_UpdateDictionaryKey(CheckKey(szKey).c_str(), szSubKey, StatsCloud_Check(nValue), 0);
}

// This device's part from the store: a valid larger value wins and is kept.
void FetchPart(Stats& stats, const char* szPrefix, int32_t& nPart)
{
	char szKey[k_nPartKeySize];
	char szSubKey[k_nSubKeySize];
	PartKey(szPrefix, szKey);
	AccountSubKey(szSubKey);
	int32_t nValue = 0;
	if (!ReadCheckedEntry(szKey, szSubKey, &nValue) || nValue <= nPart)
		return;
	nPart = nValue;
	if (stats.nBusy == 0)
		stats.SaveToNextRevision();
}

int32_t Clamp32(int64_t n)
{
	return int32_t(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
}

// The other devices' parts never pull the total below 0.
void KeepSlowMotionTotalNonNegative(Stats& stats)
{
	if (int64_t(stats.nSlowMotionTime) + stats.nSlowMotionTimeOtherDevices < 0)
		stats.nSlowMotionTime = Clamp32(-int64_t(stats.nSlowMotionTimeOtherDevices));
}

void RemoveDocumentAndBackup(const char* szName)
{
	if (const char* szPath = GetDocumentsPath(szName))
		std::remove(szPath);
	char szBackup[64];
	std::snprintf(szBackup, sizeof(szBackup), "%s_bak", szName);
	if (const char* szPath = GetDocumentsPath(szBackup))
		std::remove(szPath);
}

bool WriteDocument(const char* szName, const std::vector<uint8_t>& bytes)
{
	File file;
	if (!file.Load(szName, File::eModeWrite, File::eLocationDocuments))
		return false;
	file.Write(bytes.data(), int(bytes.size()));
	return file.Close();
}

bool ReadDocument(const char* szName, std::vector<uint8_t>* pBytes)
{
	File file;
	if (!file.Load(szName, File::eModeRead, File::eLocationDocuments))
		return false;
	const int nSize = file.GetSize();
	if (nSize <= 0)
		return false;
	pBytes->resize(size_t(nSize));
	file.Read(pBytes->data(), nSize);
	const bool bOk = !file.HasFailed();
	file.Close();
	return bOk;
}

// The record's file as it stands, for the store under its name; the bytes stored, when wanted.
bool UploadRecord(Stats& stats, const char* szTemporary, const char* szKey, std::vector<uint8_t>* pUploaded = nullptr)
{
	std::vector<uint8_t> bytes;
	const bool bRead = stats.Save(szTemporary) && ReadDocument(szTemporary, &bytes);
	if (bRead)
		VlCloud_UpdateKey(szKey, bytes.data(), int(bytes.size()), 0);
	RemoveDocumentAndBackup(szTemporary);
	if (bRead && pUploaded)
		*pUploaded = std::move(bytes);
	return bRead;
}

void MergeStoredCopy(Stats& stats)
{
	const KeyValue* pValue = g_pCloudManager->GetKeyValue(stats.szFileName);
	const std::vector<uint8_t>* pBytes = pValue ? std::get_if<std::vector<uint8_t>>(pValue) : nullptr;
	if (!pBytes || pBytes->empty())
		return;
	if (WriteDocument(k_szMergeFile, *pBytes))
		stats.Load(k_szMergeFile, false, false, true, nullptr);
	RemoveDocumentAndBackup(k_szMergeFile);
}

// Sums the parts every other device keeps under the two key prefixes (both of one length) into
// the record's other-devices values; false, the record untouched, when the store lists no key.
template <typename ReadPart>
bool SumOtherDevicesParts(Stats& stats, const char* szCreditsKey, const char* szSlowMotionKey, ReadPart readPart)
{
	char** ppszNames = nullptr;
	int nCount = 0;
	VlCloud_GetKeyNames(ppszNames, nCount);
	if (nCount > 0)
	{
		char szOwnCredits[k_nPartKeySize];
		char szOwnSlowMotion[k_nPartKeySize];
		PartKey(szCreditsKey, szOwnCredits);
		PartKey(szSlowMotionKey, szOwnSlowMotion);
		const size_t nPrefix = std::strlen(szCreditsKey);
		int64_t nCredits = 0;
		int64_t nSlowMotion = 0;
		for (int i = 0; i < nCount; ++i)
		{
			const char* szName = ppszNames[i];
			int64_t* pnSum = nullptr;
			if (std::strncmp(szName, szCreditsKey, nPrefix) == 0 && std::strcmp(szName, szOwnCredits) != 0)
				pnSum = &nCredits;
			else if (std::strncmp(szName, szSlowMotionKey, nPrefix) == 0 && std::strcmp(szName, szOwnSlowMotion) != 0)
				pnSum = &nSlowMotion;
			int32_t nValue = 0;
			if (pnSum && readPart(szName, &nValue))
				*pnSum += nValue;
		}
		stats.nStarCreditsOtherDevices = Clamp32(nCredits);
		stats.nSlowMotionTimeOtherDevices = Clamp32(nSlowMotion);
	}
	for (int i = 0; i < nCount; ++i)
		delete[] ppszNames[i];
	delete[] ppszNames;
	return nCount > 0;
}

// Sums the valid parts of every other device for the current account.
void CollectOtherDevicesParts(Stats& stats)
{
	char szSubKey[k_nSubKeySize];
	AccountSubKey(szSubKey);
	SumOtherDevicesParts(stats, k_szStatsCloudStarCreditsKey, k_szStatsCloudSlowMotionKey,
		[&szSubKey](const char* szName, int32_t* pnValue) { return ReadCheckedEntry(szName, szSubKey, pnValue); });
}

// A mission, trick or grind name as key text.
void NameBytes(const WString& name, char (&szOut)[k_nStatKeySize / 2])
{
	WString_ToGameBytes(name.GetChars(), name.GetLength(), szOut, int(sizeof(szOut)));
}

// Visits every per-statistic key of the older layouts with the record's value it stands for: the
// mission ranks (and, with bScores, the mission scores), the achievements, the tricks and grinds,
// the grind distance and the landed gaps. szPrefix goes in front of every name ("d_" for the
// dictionaries, "" for the oldest plain keys).
template <typename Visit>
void ForEachStatKey(Stats& stats, const char* szPrefix, bool bScores, Visit&& visit)
{
	char szKey[k_nStatKeySize];
	char szName[k_nStatKeySize / 2];
	for (int w = 0; w < k_nNumWorlds; ++w)
	{
		const WorldInfo& info = g_pWorldInfo[w];
		Stats::MissionRecord* pMissions = stats.aWorld[w].pMissions;
		for (int m = 0; pMissions && m < info.nNumMissions; ++m)
		{
			NameBytes(info.pMissionList[m].name, szName);
			if (w == 0)
				std::snprintf(szKey, sizeof(szKey), "%s%s_Rank", szPrefix, szName);
			else
				std::snprintf(szKey, sizeof(szKey), "%s%d_%s_Rank", szPrefix, w, szName);
			visit(szKey, pMissions[m].nRank);
			if (!bScores)
				continue;
			if (w == 0)
				std::snprintf(szKey, sizeof(szKey), "%s%s_Score", szPrefix, szName);
			else
				std::snprintf(szKey, sizeof(szKey), "%s%d_%s_Score", szPrefix, w, szName);
			visit(szKey, pMissions[m].nScore);
		}
	}
	for (int i = 0; i < Stats::k_nNumAchievements; ++i)
	{
		std::snprintf(szKey, sizeof(szKey), "%s%s_Achievement", szPrefix, GameCenterStats::k_apszAchievementIds[i]);
		visit(szKey, stats.afAchievementProgress[i]);
	}
	for (int i = 0; i < Stats::k_nNumTricks; ++i)
	{
		NameBytes(g_localisationManager.GetText(Trick_GetNameId(i, false)), szName);
		std::snprintf(szKey, sizeof(szKey), "%s%s_Trick", szPrefix, szName);
		visit(szKey, stats.abTrickLanded[i]);
	}
	for (int i = 0; i < Stats::k_nNumGrinds; ++i)
	{
		NameBytes(g_localisationManager.GetText(Grind_GetNameId(i)), szName);
		std::snprintf(szKey, sizeof(szKey), "%s%s_Grind", szPrefix, szName);
		visit(szKey, stats.abGrindLanded[i]);
	}
	std::snprintf(szKey, sizeof(szKey), "%sGrindDistance", szPrefix);
	visit(szKey, stats.fGrindDistance);
	for (int w = 0; w < k_nNumWorlds; ++w)
	{
		const Stats::WorldRecord& world = stats.aWorld[w];
		const GapInfo* pGaps = g_pWorldInfo[w].pGapList;
		for (int i = 0; pGaps && world.pnGapLanded && i < world.nGapCount; ++i)
		{
			std::snprintf(szKey, sizeof(szKey), "%sid%d_Gap", szPrefix, pGaps[i].nId);
			visit(szKey, world.pnGapLanded[i]);
		}
	}
}

// The larger of the stored plain value and the record's.
void FoldOldKey(const char* szKey, int32_t& nValue)
{
	int n = nValue;
	VlCloud_SyncronizeKey(szKey, &n, 3, 0);
	nValue = n;
}

void FoldOldKey(const char* szKey, uint32_t& nValue)
{
	int n = int(nValue);
	VlCloud_SyncronizeKey(szKey, &n, 3, 0);
	nValue = uint32_t(n);
}

void FoldOldKey(const char* szKey, float& fValue)
{
	VlCloud_SyncronizeKey(szKey, &fValue, 3, 0);
}

void FoldOldKey(const char* szKey, uint8_t& nValue)
{
	VlCloud_SyncronizeKey(szKey, &nValue, 3, 0);
}

// The account's number in a stored dictionary, read in place: nothing is copied or written back,
// so a dictionary of many accounts costs one look-up per account. A bare number stands for the
// player without an account ("-1"); anything that is not a number leaves the record's value.
bool FindDictionaryNumber(const char* szKey, const char* szSubKey, double* pfNumber, int64_t* pnNumber)
{
	const KeyValue* pStored = g_pCloudManager ? g_pCloudManager->GetKeyValue(szKey) : nullptr;
	if (!pStored)
		return false;
	if (const KeyValueDictionary* pDictionary = std::get_if<KeyValueDictionary>(pStored))
	{
		const auto it = pDictionary->find(szSubKey);
		if (it == pDictionary->end() || !KeyValue_IsNumber(it->second))
			return false;
		*pfNumber = KeyValue_AsDouble(it->second);
		*pnNumber = KeyValue_AsInteger(it->second);
		return true;
	}
	if (std::strcmp(szSubKey, "-1") != 0 || !KeyValue_IsNumber(*pStored))
		return false;
	*pfNumber = KeyValue_AsDouble(*pStored);
	*pnNumber = KeyValue_AsInteger(*pStored);
	return true;
}

template <typename T>
void ReadDictionaryKey(const char* szKey, const char* szSubKey, T& value)
{
	double fNumber = 0.0;
	int64_t nNumber = 0;
	if (!FindDictionaryNumber(szKey, szSubKey, &fNumber, &nNumber))
		return;
	if constexpr (std::is_same_v<T, float>)
		value = float(fNumber);
	else if constexpr (std::is_same_v<T, uint32_t>)
		value = uint32_t(int32_t(nNumber));
	else
		value = T(nNumber);
}

// A plain integer of the oldest layout and its plain check; true with the value when they agree.
bool ReadOldPart(const char* szKey, int32_t* pnValue)
{
	const KeyValue* pValue = g_pCloudManager->GetKeyValue(szKey);
	if (!pValue || std::holds_alternative<KeyValueDictionary>(*pValue) || !KeyValue_IsNumber(*pValue))
		return false;
	const KeyValue* pCheck = g_pCloudManager->GetKeyValue(CheckKey(szKey).c_str());
	if (!pCheck || !KeyValue_IsNumber(*pCheck))
		return false;
	const int32_t nPlain = StatsCloud_Unscramble(int32_t(KeyValue_AsInteger(*pValue)));
	if (StatsCloud_Check(nPlain) != int32_t(KeyValue_AsInteger(*pCheck)))
		return false;
	*pnValue = nPlain;
	return true;
}

void RemoveKeyAndCheck(const char* szKey)
{
	VlCloud_RemoveKey(szKey, false);
	VlCloud_RemoveKey(CheckKey(szKey).c_str(), false);
}

// The oldest layout's parts of the other devices, with the balance capped as that layout was.
void SumOldParts(Stats& target)
{
	if (!SumOtherDevicesParts(target, k_szStatsCloudOldStarCreditsKey, k_szStatsCloudOldSlowMotionKey,
			[](const char* szName, int32_t* pnValue) { return ReadOldPart(szName, pnValue); }))
		return;
	const int64_t nTotal = int64_t(target.nStarCredits) + target.nStarCreditsOtherDevices;
	if (nTotal < 0)
		target.nStarCredits = Clamp32(-int64_t(target.nStarCreditsOtherDevices));
	else if (nTotal > k_nOldLayoutBalanceCap)
		target.nStarCredits = Clamp32(int64_t(target.nStarCredits) - (nTotal - k_nOldLayoutBalanceCap));
	KeepSlowMotionTotalNonNegative(target);
	target.UpdateCloudStarCredits();
	target.UpdateCloudSlowMotionTime();
}

// This device's own oldest part: a valid larger value replaces the record's.
void TakeOwnOldPart(Stats& target, const char* szPrefix, int32_t& nPart)
{
	char szKey[k_nPartKeySize];
	PartKey(szPrefix, szKey);
	int32_t nValue = 0;
	if (ReadOldPart(szKey, &nValue) && nValue > nPart)
	{
		nPart = nValue;
		if (target.nBusy == 0)
			target.SaveToNextRevision();
	}
}

// Accounts of the intermediate layout uploaded between two synchronisations: each upload is a
// whole stats file, and the store is checked for them before their entries go.
constexpr int k_nMigrationBatch = 64;

// "-1" or a decimal account id that fits the sub-key buffers: nothing else was ever written.
bool IsAccountSubKey(const std::string& sSubKey)
{
	if (sSubKey == "-1")
		return true;
	if (sSubKey.empty() || sSubKey.size() > 19)
		return false;
	for (char c : sSubKey)
	{
		if (c < '0' || c > '9')
			return false;
	}
	return true;
}

void LegacyFileName(int64_t nUserId, char* szOut, size_t nSize)
{
	if (nUserId < 0)
		std::snprintf(szOut, nSize, "%s", "stats.bin");
	else
		std::snprintf(szOut, nSize, "stats_%d.bin", int32_t(nUserId));
}

// The store holds exactly these bytes under the key: a write the store dropped at the last
// synchronisation (over its limits) is not there.
bool StoreHolds(const char* szKey, const std::vector<uint8_t>& bytes)
{
	const KeyValue* pValue = g_pCloudManager->GetKeyValue(szKey);
	const std::vector<uint8_t>* pBytes = pValue ? std::get_if<std::vector<uint8_t>>(pValue) : nullptr;
	return pBytes && !bytes.empty() && *pBytes == bytes;
}

// Takes the accounts' entries out of every dictionary of the intermediate layout, each dictionary
// written once; a dictionary left empty, or the bare number of the player without an account, goes.
void RemoveAccountsEntries(const std::vector<std::string>& accounts)
{
	if (accounts.empty())
		return;
	const bool bNoAccount = std::find(accounts.begin(), accounts.end(), "-1") != accounts.end();
	ForEachStatKey(g_stats, k_szDictionaryPrefix, false, [&accounts, bNoAccount](const char* szKey, auto&) {
		const KeyValue* pStored = g_pCloudManager->GetKeyValue(szKey);
		if (!pStored)
			return;
		const KeyValueDictionary* pDictionary = std::get_if<KeyValueDictionary>(pStored);
		if (!pDictionary)
		{
			if (bNoAccount)
				g_pCloudManager->RemoveKeyValue(szKey);
			return;
		}
		if (std::none_of(accounts.begin(), accounts.end(),
				[pDictionary](const std::string& sAccount) { return pDictionary->count(sAccount) != 0; }))
			return;
		KeyValueDictionary left = *pDictionary;
		for (const std::string& sAccount : accounts)
			left.erase(sAccount);
		if (left.empty())
			g_pCloudManager->RemoveKeyValue(szKey);
		else
			g_pCloudManager->SetKeyValue(szKey, left);
	});
}

// One account's values of the intermediate layout as a stats file under its name in the store; the
// bytes uploaded, empty when none could be made.
std::vector<uint8_t> UploadAccount(const std::string& sSubKey, std::string* psFileName)
{
	const char* szSubKey = sSubKey.c_str();
	Stats stats;
	stats.Initialise();
	LegacyFileName(std::strtoll(szSubKey, nullptr, 10), stats.szFileName, sizeof(stats.szFileName));
	if (std::strcmp(stats.szFileName, "stats.bin") != 0)
	{
		stats.SetToDefaults();
		stats.bFetchCloudStarCredits = 1;
		stats.bFetchCloudSlowMotionTime = 1;
	}
	ForEachStatKey(stats, k_szDictionaryPrefix, false,
		[szSubKey](const char* szKey, auto& value) { ReadDictionaryKey(szKey, szSubKey, value); });
	*psFileName = stats.szFileName;
	std::vector<uint8_t> uploaded;
	UploadRecord(stats, k_szMigratedFile, stats.szFileName, &uploaded);
	return uploaded;
}

// Uploads the accounts a batch at a time; after each batch's synchronisation the accounts whose
// file the store holds leave the layout. A batch the store did not take whole ends the migration
// for this call (the store is full): the accounts it did not take stay in the layout, unharmed,
// for a later call. The number of accounts that left.
size_t MigrateAccounts(const std::vector<std::string>& accounts)
{
	size_t nMigrated = 0;
	for (size_t nFirst = 0; nFirst < accounts.size(); nFirst += k_nMigrationBatch)
	{
		const size_t nEnd = std::min(accounts.size(), nFirst + size_t(k_nMigrationBatch));
		std::vector<std::string> names(nEnd - nFirst);
		std::vector<std::vector<uint8_t>> uploads(nEnd - nFirst);
		for (size_t a = nFirst; a < nEnd; ++a)
			uploads[a - nFirst] = UploadAccount(accounts[a], &names[a - nFirst]);
		g_pCloudManager->SyncronizeCloud();
		std::vector<std::string> taken;
		for (size_t a = nFirst; a < nEnd; ++a)
		{
			if (StoreHolds(names[a - nFirst].c_str(), uploads[a - nFirst]))
				taken.push_back(accounts[a]);
		}
		RemoveAccountsEntries(taken);
		g_pCloudManager->SyncronizeCloud();
		nMigrated += taken.size();
		if (taken.size() < nEnd - nFirst)
			break;
	}
	return nMigrated;
}

}   // namespace

int32_t StatsCloud_Scramble(int32_t nValue)
{
	uint8_t abPlain[4];
	LittleEndian(nValue, abPlain);
	uint8_t abStored[4];
	for (int i = 0; i < 4; ++i)
		abStored[3 - i] = uint8_t(abPlain[i] ^ k_anStatsCloudValueMask[i]);
	return FromLittleEndian(abStored);
}

int32_t StatsCloud_Unscramble(int32_t nStored)
{
	uint8_t abStored[4];
	LittleEndian(nStored, abStored);
	uint8_t abPlain[4];
	for (int i = 0; i < 4; ++i)
		abPlain[i] = uint8_t(abStored[3 - i] ^ k_anStatsCloudValueMask[i]);
	return FromLittleEndian(abPlain);
}

int32_t StatsCloud_Check(int32_t nValue)
{
	uint8_t abPlain[4];
	LittleEndian(nValue, abPlain);
	SHA1Context context;
	SHA1_init(&context);
	SHA1_update(&context, reinterpret_cast<const unsigned char*>(k_szStatsCloudCheckSalt),
		uint32_t(sizeof(k_szStatsCloudCheckSalt) - 1));
	SHA1_update(&context, abPlain, 4);
	unsigned char abDigest[20];
	SHA1_final(abDigest, &context);
	const uint8_t abFirst[4] = {abDigest[0], abDigest[1], abDigest[2], abDigest[3]};
	return FromLittleEndian(abFirst);
}

void StatsCloud_CheckKey(const char* szValueKey, char* szOut, size_t nSize)
{
	if (!szOut || nSize == 0)
		return;
	std::snprintf(szOut, nSize, "%c%s", k_cStatsCloudCheckKeyPrefix, szValueKey ? szValueKey : "");
}

void Stats::SyncronizeWithCloud(int nMode)
{
	if (!s_bSetToDefaultsRan || !g_pCloudManager)
		return;

	int nFlagWord = 0;
	VlCloud_SyncronizeKey(k_szFlagWordKey, &nFlagWord, 0, 0);
	if (nFlagWord & k_nFlagSynchronised)
		nCloudFlags |= k_nFlagSynchronised;
	else
		VlCloud_UpdateKey(k_szFlagWordKey, nFlagWord | k_nFlagSynchronised, 0);

	// A record not loaded yet may hold less than this device already put in the store, so its
	// parts are fetched before they are written; when the store cannot be asked now, the flags
	// stay as they were for the next call.
	const bool bUsable = StoreUsable();
	const bool bRestoreFlags = !bLoaded && !bUsable;
	const uint8_t bFetchCreditsBefore = bFetchCloudStarCredits;
	const uint8_t bFetchSlowMotionBefore = bFetchCloudSlowMotionTime;
	if (!bLoaded)
	{
		bFetchCloudStarCredits = 1;
		bFetchCloudSlowMotionTime = 1;
	}
	if (bFetchCloudStarCredits && bUsable)
	{
		GetCloudStarCredits();
		bFetchCloudStarCredits = 0;
	}
	if (bFetchCloudSlowMotionTime && bUsable)
	{
		GetCloudSlowMotionTime();
		bFetchCloudSlowMotionTime = 0;
	}

	if (nMode & 1)
		MergeStoredCopy(*this);
	if (nMode & 2)
		UploadRecord(*this, k_szUploadFile, szFileName);

	CollectOtherDevicesParts(*this);
	const int64_t nTotal = int64_t(nStarCredits) + nStarCreditsOtherDevices;
	if (nTotal < 0)
		nStarCredits = Clamp32(-int64_t(nStarCreditsOtherDevices));
	else if (nTotal > k_nBalanceCap)
		nStarCredits = Clamp32(int64_t(nStarCredits) - (nTotal - k_nBalanceCap));
	KeepSlowMotionTotalNonNegative(*this);

	if (!bFetchCloudStarCredits)
		UpdateCloudStarCredits();
	if (!bFetchCloudSlowMotionTime)
		UpdateCloudSlowMotionTime();
	if (bRestoreFlags)
	{
		bFetchCloudStarCredits = bFetchCreditsBefore;
		bFetchCloudSlowMotionTime = bFetchSlowMotionBefore;
	}
	g_pCloudManager->SyncronizeCloud();
}

void Stats::GetCloudStarCredits()
{
	FetchPart(*this, k_szStatsCloudStarCreditsKey, nStarCredits);
}

void Stats::GetCloudSlowMotionTime()
{
	FetchPart(*this, k_szStatsCloudSlowMotionKey, nSlowMotionTime);
}

namespace
{

// Writes this device's part under its key. A part still to be fetched is fetched first (the
// reference then reads the fetched value), and nothing is written while the store cannot be
// asked, so a part not fetched yet never overwrites what this device stored before.
void WriteOwnPart(Stats& stats, const char* szPrefix, uint8_t& bFetch, void (Stats::*pfnFetch)(), const int32_t& nPart)
{
	if (bFetch)
	{
		if (!StoreUsable())
			return;
		(stats.*pfnFetch)();
		bFetch = 0;
	}
	char szKey[k_nPartKeySize];
	char szSubKey[k_nSubKeySize];
	PartKey(szPrefix, szKey);
	AccountSubKey(szSubKey);
	WriteCheckedEntry(szKey, szSubKey, nPart);
}

}

void Stats::UpdateCloudStarCredits()
{
	WriteOwnPart(*this, k_szStatsCloudStarCreditsKey, bFetchCloudStarCredits, &Stats::GetCloudStarCredits, nStarCredits);
}

void Stats::UpdateCloudSlowMotionTime()
{
	KeepSlowMotionTotalNonNegative(*this);
	WriteOwnPart(*this, k_szStatsCloudSlowMotionKey, bFetchCloudSlowMotionTime, &Stats::GetCloudSlowMotionTime,
		nSlowMotionTime);
}

bool Stats_RemoveOldCloudKeys()
{
	if (!StoreUsable())
		return false;
	int nFlagWord = 0;
	VlCloud_SyncronizeKey(k_szFlagWordKey, &nFlagWord, 0, 0);
	if (!(nFlagWord & k_nFlagSynchronised))
		return false;
	if (nFlagWord & k_nFlagOldKeysMigrated)
		return true;

	int nOldAccount = -1;
	VlCloud_SyncronizeKey(k_szOldKeysAccountKey, &nOldAccount, 0, 0);
	// Every sub-key below names the old keys' account, so the current id stands in for it.
	const int64_t nCurrentUserId = VlServer_nUserId;
	VlServer_nUserId = nOldAccount;

	Stats* pOwned = nullptr;
	if (int64_t(nOldAccount) != nCurrentUserId)
	{
		pOwned = new Stats();
		pOwned->Initialise();
		LegacyFileName(nOldAccount, pOwned->szFileName, sizeof(pOwned->szFileName));
		pOwned->Load(pOwned->szFileName, false, false, false, nullptr);
	}
	Stats& target = pOwned ? *pOwned : g_stats;

	target.nCloudFlags |= k_nFlagSynchronised;
	ForEachStatKey(target, "", true, [](const char* szKey, auto& value) { FoldOldKey(szKey, value); });
	SumOldParts(target);
	TakeOwnOldPart(target, k_szStatsCloudOldStarCreditsKey, target.nStarCredits);
	TakeOwnOldPart(target, k_szStatsCloudOldSlowMotionKey, target.nSlowMotionTime);

	target.SaveToNextRevision();
	target.SyncronizeWithCloud(2);
	VlCloud_UpdateKey(k_szFlagWordKey, nFlagWord | k_nFlagOldKeysMigrated, 0);

	ForEachStatKey(target, "", true, [](const char* szKey, auto&) { VlCloud_RemoveKey(szKey, false); });
	char szKey[k_nPartKeySize];
	PartKey(k_szStatsCloudOldStarCreditsKey, szKey);
	RemoveKeyAndCheck(szKey);
	PartKey(k_szStatsCloudOldSlowMotionKey, szKey);
	RemoveKeyAndCheck(szKey);

	g_pCloudManager->SyncronizeCloud();
	VlServer_nUserId = nCurrentUserId;
	delete pOwned;
	return true;
}

void Stats_UpgradeICloudToStatFiles()
{
	if (!StoreUsable())
		return;

	char** ppszNames = nullptr;
	int nCount = 0;
	VlCloud_GetKeyNames(ppszNames, nCount);
	bool bStatsFileStored = false;
	for (int i = 0; i < nCount; ++i)
	{
		if (std::strstr(ppszNames[i], "stat") && std::strstr(ppszNames[i], ".bin"))
			bStatsFileStored = true;
		delete[] ppszNames[i];
	}
	delete[] ppszNames;

	// The first mission's rank dictionary lists every account the layout holds, and only sub-keys
	// that are account ids are accounts.
	char szName[k_nStatKeySize / 2];
	char szAccountsKey[k_nStatKeySize];
	NameBytes(g_pWorldInfo[0].pMissionList[0].name, szName);
	std::snprintf(szAccountsKey, sizeof(szAccountsKey), "%s%s_Rank", k_szDictionaryPrefix, szName);
	const int nAccounts = VlCloud_GetDictionaryKeyCount(szAccountsKey);
	std::vector<std::string> accounts;
	const KeyValue* pAccounts = nAccounts > 0 ? g_pCloudManager->GetKeyValue(szAccountsKey) : nullptr;
	if (const KeyValueDictionary* pDictionary = pAccounts ? std::get_if<KeyValueDictionary>(pAccounts) : nullptr)
	{
		for (const auto& [sSubKey, entry] : *pDictionary)
		{
			if (IsAccountSubKey(sSubKey))
				accounts.push_back(sSubKey);
		}
	}

	// Stats files in the store mean that another device has upgraded, and the layout is only
	// removed; unless they are this migration's own, from a call that the store's limits cut short.
	int nFlagWord = 0;
	VlCloud_SyncronizeKey(k_szFlagWordKey, &nFlagWord, 0, 0);
	const bool bUnderWay = (nFlagWord & k_nFlagIntermediateMigrating) != 0;
	bool bLayoutDone = nAccounts > 0 || bUnderWay;
	if (nAccounts > 0 && (!bStatsFileStored || bUnderWay))
	{
		if (!bUnderWay)
		{
			nFlagWord |= k_nFlagIntermediateMigrating;
			VlCloud_UpdateKey(k_szFlagWordKey, nFlagWord, 0);
		}
		bLayoutDone = MigrateAccounts(accounts) == accounts.size();
	}
	if (bLayoutDone)
	{
		ForEachStatKey(g_stats, k_szDictionaryPrefix, false, [](const char* szKey, auto&) { VlCloud_RemoveKey(szKey, false); });
		if (nFlagWord & k_nFlagIntermediateMigrating)
			VlCloud_UpdateKey(k_szFlagWordKey, nFlagWord & ~k_nFlagIntermediateMigrating, 0);
	}
	g_pCloudManager->SyncronizeCloud();
}
