/*
 * Writes the progress record as a versioned binary stream, reads it back and compares what was
 * read with the record. The writer knows only the current layout, while the reader takes version 1
 * up to the current one, so its version gates must stand in the order in which the writer puts out
 * the fields. Mission results and gap values are read into the record's own pMissionsLoaded and
 * pnGapLandedLoaded arrays, and everything else into StatsFileContent. StatsFile_Matches needs
 * both, filled by a StatsFile_Read that returned true.
 */
#include "game/progress/StatsFile.h"

#include "media/File.h"

#include <algorithm>
#include <cstring>

namespace
{

constexpr char k_szMagic[4] = {'Z', 'B', 'S', 'T'};
constexpr uint32_t k_nScoreFormat = 5;       // scores of any other format are not comparable
constexpr int32_t k_nMaxGapsPerPark = 1000;
// The string limits leave one byte of the record's buffers for the closing zero.
constexpr int k_nImageNameMax = Stats::k_nImageNameSize - 1;
constexpr int k_nBrandedDeckMax = Stats::k_nBrandedDeckSize - 1;

// Versions that introduced each field.
constexpr uint32_t k_nVersionTricks = 2;
constexpr uint32_t k_nVersionGrindDistance = 3;
constexpr uint32_t k_nVersionBestScores = 4;
constexpr uint32_t k_nVersionStarCredits = 5;
constexpr uint32_t k_nVersionLegacyMask = 6;
constexpr uint32_t k_nVersionSlowMotion = 7;
constexpr uint32_t k_nVersionBestFlowScores = 8;
constexpr uint32_t k_nVersionOtherStarCredits = 9;
constexpr uint32_t k_nVersionOtherSlowMotion = 10;
constexpr uint32_t k_nVersionGaps = 11;
constexpr uint32_t k_nVersionCloudFlags = 12;
constexpr uint32_t k_nVersionParkCount = 13;
constexpr uint32_t k_nVersionImageNames = 14;
constexpr uint32_t k_nVersionGapsEveryPark = 15;
constexpr uint32_t k_nVersionBestScoreCount = 16;
constexpr uint32_t k_nVersionLoneWheelColour = 17;
constexpr uint32_t k_nVersionBoardSlots = 18;
constexpr uint32_t k_nVersionScoreFormat = 19;
constexpr uint32_t k_nVersionReservedValues = 20;
constexpr uint32_t k_nVersionBrandedDecks = 21;
constexpr uint32_t k_nVersionGameCenterFlags = 22;
// The highest number, yet read straight after the version: these numbers tell when a field came
// in, not where it sits in the file.
constexpr uint32_t k_nVersionRevision = 23;

// The characters of a string field as the writer stores it: image names cut to their limit,
// a branded deck identifier that does not fit stored empty.
int ImageNameLength(const char* szName)
{
	return static_cast<int>(strnlen(szName, k_nImageNameMax));
}

int BrandedDeckLength(const char* szIdentifier)
{
	// The scan covers one character more than the limit, so an identifier that is too long, or has
	// no closing zero in its buffer, gives a length above k_nBrandedDeckMax and becomes 0.
	const int nLength = static_cast<int>(strnlen(szIdentifier, Stats::k_nBrandedDeckSize));
	return nLength <= k_nBrandedDeckMax ? nLength : 0;
}

// The length comes from ImageNameLength or BrandedDeckLength, which keep it within what ReadString
// accepts for the same field.
void WriteString(File& file, const char* sz, int nLength)
{
	file.Write(sz, nLength);
	file.WriteU8(0);
}

// A zero-ended string of at most nMax characters into szOut (room for nMax + 1).
bool ReadString(File& file, char* szOut, int nMax)
{
	// The zero is tested before the limit, so a string of exactly nMax characters passes: with
	// nMax 3, "abc" ends at i = 3, while "abcd" is refused there. After a refusal szOut may have
	// no closing zero.
	for (int i = 0; ; ++i)
	{
		const uint8_t c = file.ReadU8();
		if (file.HasFailed())
			return false;
		if (c == 0)
		{
			szOut[i] = 0;
			return true;
		}
		if (i == nMax)
			return false;
		szOut[i] = static_cast<char>(c);
	}
}

// The record's string is compared at its stored length, so an image name that the writer cut still
// matches its copy.
bool StringsEqual(const char* szRead, const char* szRecord, int nRecordLength)
{
	return static_cast<int>(std::strlen(szRead)) == nRecordLength && std::memcmp(szRead, szRecord, nRecordLength) == 0;
}

// Floats compare by their bits, so that a value the record holds always matches its own copy.
bool SameFloat(float a, float b)
{
	// With == a NaN would differ from itself, and 0.0 and -0.0 would count as equal.
	return std::memcmp(&a, &b, sizeof(float)) == 0;
}

// The file names gaps by id, so the order of a park's gap list can change between versions. Gives
// the first index with that id, or -1.
int GapIndex(const GapInfo* pGapList, int nGapCount, uint32_t nId)
{
	for (int g = 0; g < nGapCount; ++g)
		if (static_cast<uint32_t>(pGapList[g].nId) == nId)
			return g;
	return -1;
}

uint32_t ReadWheelColour(File& file)
{
	const uint32_t nColour = file.ReadU32();
	// An index into the wheel colour table: one it does not have gets the default colour.
	return nColour <= Stats::k_nDefaultWheelColour ? nColour : Stats::k_nDefaultWheelColour;
}

// The slot count and current slot as the file holds them. A current slot outside the table is
// slot 0, as everywhere in the game, and the count always takes in the current slot, so the
// reader's adjustment (a current slot not below the count becomes count - 1) never moves it and
// the slot in use is always among the slots written.
struct StoredBoardSlots
{
	int32_t nCount;
	int32_t nCurrent;
};

StoredBoardSlots BoardSlotsAsStored(const Stats& stats)
{
	const int32_t nCurrent = stats.nCurrentBoardSlot >= 0 && stats.nCurrentBoardSlot < Stats::k_nNumBoardSlots
		? stats.nCurrentBoardSlot
		: 0;
	// In a table of at least five slots, a count of 2 with current slot 4 is stored as count 5,
	// current 4. A count of 0 with current slot 0 is stored as 1 and 0.
	const int32_t nCount = std::clamp<int32_t>(stats.nBoardSlotCount, 1, Stats::k_nNumBoardSlots);
	return {std::max(nCount, nCurrent + 1), nCurrent};
}

// One leaderboard at a time, because the second one came in a later version and sits further on in
// the file. The order, park by park with two scores each, is the one ReadBestScores expects.
void WriteBestScores(File& file, const Stats& stats, int nLeaderboard)
{
	for (const Stats::WorldRecord& world : stats.aWorld)
	{
		file.WriteS32(world.aLeaderboard[nLeaderboard].anBest[0]);
		file.WriteS32(world.aLeaderboard[nLeaderboard].anBest[1]);
	}
}

void ReadBestScores(File& file, StatsFileContent& content, int nLeaderboard, bool bKeepScores)
{
	// Both counts must be settled before this call. A file too old to hold them leaves the values
	// that content came in with.
	for (uint32_t w = 0; w < content.nParkCount; ++w)
		for (uint32_t nMode = 0; nMode < content.nBestScoreCount; ++nMode)
		{
			// The score is read even when it is not kept, as the next field starts right behind
			// it.
			const int32_t nScore = file.ReadS32();
			content.anBest[w][nLeaderboard][nMode] = bKeepScores ? nScore : 0;
		}
}

}   // namespace

// The order of these calls is the file format. A new field needs a higher k_nFileVersion and a
// matching gate at the same place in StatsFile_Read.
void StatsFile_Write(File& file, const Stats& stats)
{
	file.Write(k_szMagic, 4);
	file.WriteU32(Stats::k_nFileVersion);
	file.WriteU32(static_cast<uint32_t>(stats.nRevision));
	file.WriteU32(k_nScoreFormat);
	file.WriteU32(k_nNumWorlds);
	// The number of scores per park and leaderboard, as WriteBestScores puts them out.
	file.WriteU32(2);
	for (int w = 0; w < k_nNumWorlds; ++w)
	{
		const Stats::WorldRecord& world = stats.aWorld[w];
		// A park without a mission array gets a count of 0, so the count always agrees with the
		// entries behind it.
		const int nMissions = world.pMissions ? g_pWorldInfo[w].nNumMissions : 0;
		file.WriteU32(static_cast<uint32_t>(nMissions));
		for (int m = 0; m < nMissions; ++m)
		{
			file.WriteS32(world.pMissions[m].nRank);
			file.WriteS32(world.pMissions[m].nScore);
		}
	}
	file.WriteU32(Stats::k_nNumAchievements);
	for (float fProgress : stats.afAchievementProgress)
		file.WriteFloat(fProgress);
	file.WriteU32(Stats::k_nNumTricks);
	// The count serves as the byte length too, which holds only while a flag takes one byte.
	file.Write(stats.abTrickLanded, Stats::k_nNumTricks);
	file.WriteU32(Stats::k_nNumGrinds);
	file.Write(stats.abGrindLanded, Stats::k_nNumGrinds);
	for (int w = 0; w < k_nNumWorlds; ++w)
	{
		const Stats::WorldRecord& world = stats.aWorld[w];
		const int nGaps = world.pnGapLanded ? world.nGapCount : 0;
		file.WriteS32(nGaps);
		for (int g = 0; g < nGaps; ++g)
		{
			file.WriteU32(static_cast<uint32_t>(g_pWorldInfo[w].pGapList[g].nId));
			file.WriteU32(world.pnGapLanded[g]);
		}
	}
	file.WriteFloat(stats.fGrindDistance);
	WriteBestScores(file, stats, 0);
	file.WriteS32(stats.nStarCredits);
	file.WriteU32(stats.nLegacyMask);
	file.WriteS32(stats.nSlowMotionTime);
	WriteBestScores(file, stats, 1);
	file.WriteS32(stats.nStarCreditsOtherDevices);
	file.WriteS32(stats.nSlowMotionTimeOtherDevices);
	file.WriteS32(stats.nCloudFlags);
	WriteString(file, stats.szDeckImage, ImageNameLength(stats.szDeckImage));
	WriteString(file, stats.szGripImage, ImageNameLength(stats.szGripImage));
	// The adjusted count and current slot are written, not the record's raw ones, and the loop
	// below runs to that same count.
	const StoredBoardSlots slots = BoardSlotsAsStored(stats);
	file.WriteS32(slots.nCount);
	file.WriteS32(slots.nCurrent);
	for (int s = 0; s < slots.nCount; ++s)
	{
		const Stats::BoardSlot& slot = stats.aBoardSlot[s];
		file.WriteU32(slot.nWheelColour);
		file.WriteU32(slot.nCustomDeck);
		file.WriteU32(slot.nCustomGrip);
		WriteString(file, slot.szBrandedDeck, BrandedDeckLength(slot.szBrandedDeck));
	}
	for (int32_t nValue : stats.anReservedParkValue)
		file.WriteS32(nValue);
	file.WriteS32(stats.nReservedValue);
	file.WriteS32(stats.nGameCenterFlags);
	// The sum has to come last, since the reader checks it only after the final field.
	file.WriteCheckSum();
}

// Fields that the file's version lacks are left alone, so the caller's initial values in content
// stand as their defaults. On false, content and the loaded arrays may be partly filled and must
// not be used.
bool StatsFile_Read(File& file, Stats& stats, StatsFileContent& content)
{
	char aMagic[4];
	file.Read(aMagic, 4);
	if (std::memcmp(aMagic, k_szMagic, 4) != 0)
		return false;
	const uint32_t v = file.ReadU32();
	content.nVersion = v;
	if (v < 1 || v > static_cast<uint32_t>(Stats::k_nFileVersion))
		return false;
	// A revision below 0 is no revision a save writes: it reads as 0, so that a file never ranks
	// below the start's "no file yet" and is passed over while the saves write over it.
	if (v >= k_nVersionRevision)
		content.nRevision = std::max<int32_t>(file.ReadS32(), 0);
	// Files before version 19 carry no score format and count as format 0, so their scores read as
	// 0 while ranks and other progress are kept. A format above the current one refuses the file.
	const uint32_t nScoreFormat = v >= k_nVersionScoreFormat ? file.ReadU32() : 0;
	if (nScoreFormat > k_nScoreFormat)
		return false;
	const bool bKeepScores = nScoreFormat == k_nScoreFormat;
	if (v >= k_nVersionParkCount)
	{
		// Checked before use, because the count bounds the loops that index the per-park arrays
		// below.
		content.nParkCount = file.ReadU32();
		if (content.nParkCount > static_cast<uint32_t>(k_nNumWorlds))
			return false;
	}
	if (v >= k_nVersionBestScoreCount)
	{
		content.nBestScoreCount = file.ReadU32();
		if (content.nBestScoreCount > 2)
			return false;
	}
	const int nParks = static_cast<int>(content.nParkCount);

	for (int w = 0; w < nParks; ++w)
	{
		const uint32_t nMissions = file.ReadU32();
		if (stats.aWorld[w].pMissionsLoaded == nullptr || nMissions > static_cast<uint32_t>(g_pWorldInfo[w].nNumMissions))
			return false;
		// Fewer missions than the park has now are accepted. StatsFile_Matches uses this count to
		// compare only the entries that were really read.
		content.anMissionCount[w] = static_cast<int32_t>(nMissions);
		for (uint32_t m = 0; m < nMissions; ++m)
		{
			Stats::MissionRecord& mission = stats.aWorld[w].pMissionsLoaded[m];
			mission.nRank = file.ReadS32();
			const int32_t nScore = file.ReadS32();
			mission.nScore = bKeepScores ? nScore : 0;
		}
	}

	content.nAchievementCount = file.ReadU32();
	if (content.nAchievementCount > static_cast<uint32_t>(Stats::k_nNumAchievements))
		return false;
	for (uint32_t i = 0; i < content.nAchievementCount; ++i)
		content.afAchievementProgress[i] = file.ReadFloat();

	if (v >= k_nVersionTricks)
	{
		content.nTrickCount = file.ReadU32();
		if (content.nTrickCount > static_cast<uint32_t>(Stats::k_nNumTricks))
			return false;
		file.Read(content.abTrickLanded, static_cast<int>(content.nTrickCount));
		content.nGrindCount = file.ReadU32();
		if (content.nGrindCount > static_cast<uint32_t>(Stats::k_nNumGrinds))
			return false;
		file.Read(content.abGrindLanded, static_cast<int>(content.nGrindCount));
	}

	// Cleared even for versions without gaps: a gap the file does not list must read as 0 and not
	// keep a value from an earlier read.
	for (int w = 0; w < nParks; ++w)
	{
		Stats::WorldRecord& world = stats.aWorld[w];
		if (world.pnGapLandedLoaded)
			std::memset(world.pnGapLandedLoaded, 0, sizeof(uint32_t) * world.nGapCount);
	}
	if (v >= k_nVersionGaps)
	{
		// Versions 11 to 14 hold the gaps of the first park only. With three parks, version 14 has
		// one list and version 15 has three; with no parks there is none in either.
		const int nGapParks = v >= k_nVersionGapsEveryPark ? nParks : (nParks < 1 ? nParks : 1);
		for (int w = 0; w < nGapParks; ++w)
		{
			Stats::WorldRecord& world = stats.aWorld[w];
			const int32_t nGaps = file.ReadS32();
			// The ceiling only limits how long a bad count can keep the loop running. Entries are
			// placed by id, so a count above the park's own gap count is fine.
			if (nGaps < 0 || nGaps > k_nMaxGapsPerPark)
				return false;
			for (int32_t g = 0; g < nGaps; ++g)
			{
				// Id and value are both taken before the lookup, so a dropped gap still leaves the
				// stream at the next entry. If an id comes twice, the last value stays.
				const uint32_t nId = file.ReadU32();
				const uint32_t nValue = file.ReadU32();
				// A gap the park no longer has is dropped.
				const int nIndex = world.pnGapLandedLoaded ? GapIndex(g_pWorldInfo[w].pGapList, world.nGapCount, nId) : -1;
				if (nIndex >= 0)
					world.pnGapLandedLoaded[nIndex] = nValue;
			}
		}
	}

	if (v >= k_nVersionGrindDistance)
		content.fGrindDistance = file.ReadFloat();
	if (v >= k_nVersionBestScores)
		ReadBestScores(file, content, 0, bKeepScores);
	if (v >= k_nVersionStarCredits)
		content.nStarCredits = file.ReadS32();
	if (v >= k_nVersionLegacyMask)
		content.nLegacyMask = file.ReadU32();
	if (v >= k_nVersionSlowMotion)
		content.nSlowMotionTime = file.ReadS32();
	if (v >= k_nVersionBestFlowScores)
		ReadBestScores(file, content, 1, bKeepScores);
	if (v >= k_nVersionOtherStarCredits)
		content.nStarCreditsOtherDevices = file.ReadS32();
	if (v >= k_nVersionOtherSlowMotion)
		content.nSlowMotionTimeOtherDevices = file.ReadS32();
	if (v >= k_nVersionCloudFlags)
		content.nCloudFlags = file.ReadS32();
	if (v >= k_nVersionImageNames)
	{
		if (!ReadString(file, content.szDeckImage, k_nImageNameMax) || !ReadString(file, content.szGripImage, k_nImageNameMax))
			return false;
	}

	// An exact match, as only version 17 has the single colour; from version 18 on each board slot
	// holds its own.
	if (v == k_nVersionLoneWheelColour)
	{
		content.bLoneWheelColour = true;
		content.nLoneWheelColour = ReadWheelColour(file);
	}
	else if (v >= k_nVersionBoardSlots)
	{
		content.bBoardSlots = true;
		int32_t nCount = file.ReadS32();
		if (nCount < 1)
			return false;
		if (nCount > Stats::k_nNumBoardSlots)
			nCount = Stats::k_nNumBoardSlots;
		int32_t nCurrent = file.ReadS32();
		if (nCurrent < 0)
			nCurrent = 0;
		// A count of 3 with current slot 5 gives slot 2, so the current slot is always one of
		// those read below.
		if (nCurrent >= nCount)
			nCurrent = nCount - 1;
		content.nBoardSlotCount = nCount;
		content.nCurrentBoardSlot = nCurrent;
		for (int32_t s = 0; s < nCount; ++s)
		{
			Stats::BoardSlot& slot = content.aBoardSlot[s];
			slot.nWheelColour = ReadWheelColour(file);
			slot.nCustomDeck = file.ReadU32();
			slot.nCustomGrip = file.ReadU32();
			// Versions 18 to 20 have slots without this identifier, and testing the version first
			// keeps ReadString from eating the next field.
			if (v >= k_nVersionBrandedDecks && !ReadString(file, slot.szBrandedDeck, k_nBrandedDeckMax))
				return false;
		}
	}

	if (v >= k_nVersionReservedValues)
	{
		for (int w = 0; w < nParks; ++w)
			content.anReservedParkValue[w] = file.ReadS32();
		content.nReservedValue = file.ReadS32();
	}
	if (v >= k_nVersionGameCenterFlags)
		content.nGameCenterFlags = file.ReadS32();

	// Most reads above are not tested one by one, so a file that ends early may be noticed only
	// here.
	return file.ReadCheckSum() && !file.HasFailed();
}

// Reads from the start of the file and uses up the stream; nSize must be the size of the whole
// file. True needs a version above this game's and a sum that fits, so a damaged version number
// alone is not taken for a later game's file.
bool StatsFile_IsFromNewerVersion(File& file, int nSize)
{
	// Four bytes of magic and four of version; the trailer is the part left for ReadCheckSum.
	constexpr int k_nHeaderBytes = 8;
	constexpr int k_nTrailerBytes = 2;
	if (nSize < k_nHeaderBytes + k_nTrailerBytes)
		return false;
	char aMagic[4];
	file.Read(aMagic, 4);
	if (std::memcmp(aMagic, k_szMagic, 4) != 0 || file.ReadU32() <= static_cast<uint32_t>(Stats::k_nFileVersion))
		return false;
	// The fields after the version are a later game's: read through unparsed for the sum.
	uint8_t aBuffer[1024];
	// A file of 3000 bytes leaves 2990, read as 1024, 1024 and 942. One of exactly 10 bytes skips
	// the loop and goes straight to the sum.
	for (int nLeft = nSize - k_nHeaderBytes - k_nTrailerBytes; nLeft > 0;)
	{
		const int nCount = std::min<int>(nLeft, sizeof(aBuffer));
		file.Read(aBuffer, nCount);
		nLeft -= nCount;
	}
	return file.ReadCheckSum() && !file.HasFailed();
}

// Compares only as many parks, missions, scores and flags as the counts in content say, so entries
// the file did not hold cannot cause a mismatch.
bool StatsFile_Matches(const Stats& stats, const StatsFileContent& content)
{
	if (content.nRevision != stats.nRevision)
		return false;
	for (int w = 0; w < static_cast<int>(content.nParkCount); ++w)
	{
		const Stats::WorldRecord& world = stats.aWorld[w];
		for (int m = 0; m < content.anMissionCount[w]; ++m)
		{
			if (world.pMissionsLoaded[m].nRank != world.pMissions[m].nRank
				|| world.pMissionsLoaded[m].nScore != world.pMissions[m].nScore)
				return false;
		}
		// The whole gap array is compared, which works because the reader zeroes it first: a gap
		// landed in the record but absent from the file shows up as a difference.
		if (world.pnGapLanded
			&& std::memcmp(world.pnGapLanded, world.pnGapLandedLoaded, sizeof(uint32_t) * world.nGapCount) != 0)
			return false;
		if (content.anReservedParkValue[w] != stats.anReservedParkValue[w])
			return false;
		for (int nLeaderboard = 0; nLeaderboard < 2; ++nLeaderboard)
			for (uint32_t nMode = 0; nMode < content.nBestScoreCount; ++nMode)
				if (content.anBest[w][nLeaderboard][nMode] != world.aLeaderboard[nLeaderboard].anBest[nMode])
					return false;
	}
	for (uint32_t i = 0; i < content.nAchievementCount; ++i)
		if (!SameFloat(content.afAchievementProgress[i], stats.afAchievementProgress[i]))
			return false;
	if (std::memcmp(content.abTrickLanded, stats.abTrickLanded, content.nTrickCount) != 0
		|| std::memcmp(content.abGrindLanded, stats.abGrindLanded, content.nGrindCount) != 0)
		return false;
	if (!SameFloat(content.fGrindDistance, stats.fGrindDistance)
		|| content.nStarCredits != stats.nStarCredits
		|| content.nStarCreditsOtherDevices != stats.nStarCreditsOtherDevices
		|| content.nSlowMotionTime != stats.nSlowMotionTime
		|| content.nSlowMotionTimeOtherDevices != stats.nSlowMotionTimeOtherDevices
		|| content.nLegacyMask != stats.nLegacyMask
		|| content.nCloudFlags != stats.nCloudFlags
		|| !StringsEqual(content.szDeckImage, stats.szDeckImage, ImageNameLength(stats.szDeckImage))
		|| !StringsEqual(content.szGripImage, stats.szGripImage, ImageNameLength(stats.szGripImage)))
		return false;
	// The single colour of version 17 is held against the first board slot.
	if (content.bLoneWheelColour && content.nLoneWheelColour != stats.aBoardSlot[0].nWheelColour)
		return false;
	if (content.bBoardSlots)
	{
		// The record goes through the writer's own adjustment first. A current slot of -1 with a
		// count of 0 was stored as 0 and 1, and comparing the raw values would report a
		// difference.
		const StoredBoardSlots slots = BoardSlotsAsStored(stats);
		if (content.nBoardSlotCount != slots.nCount || content.nCurrentBoardSlot != slots.nCurrent)
			return false;
		for (int s = 0; s < content.nBoardSlotCount; ++s)
		{
			const Stats::BoardSlot& read = content.aBoardSlot[s];
			const Stats::BoardSlot& slot = stats.aBoardSlot[s];
			if (read.nWheelColour != slot.nWheelColour || read.nCustomDeck != slot.nCustomDeck
				|| read.nCustomGrip != slot.nCustomGrip
				|| !StringsEqual(read.szBrandedDeck, slot.szBrandedDeck, BrandedDeckLength(slot.szBrandedDeck)))
				return false;
		}
	}
	return content.nReservedValue == stats.nReservedValue && content.nGameCenterFlags == stats.nGameCenterFlags;
}
