/*
 * Builds stats files field by field, apart from the game's own writer, so that tests can compare,
 * age or damage them. A record becomes a set of fields, the fields become plain bytes according to
 * the version number, and those bytes are scrambled for the disk. The same path without the
 * scrambling gives the snapshot by which two records are compared. The fixture resets the global
 * record before each test and reaches its files through private folders.
 */
#include "StatsFileFields.h"

#include "game/progress/GameCenterStats.h"

#include <cstring>
#include <filesystem>

// A gap count override of -2 means "write the real number of gaps", which leaves -1, 0 and other
// wrong counts free for damaged files. The nine slots match the default of nSlotCount.
StatsFileFields::StatsFileFields()
	: achievements(Stats::k_nNumAchievements, 0.0f), tricks(Stats::k_nNumTricks, 0), grinds(Stats::k_nNumGrinds, 0),
	  gaps(k_nNumWorlds), gapCountOverride(k_nNumWorlds, -2), slots(9)
{
	for (int w = 0; w < k_nNumWorlds; ++w)
		missions.emplace_back(g_pWorldInfo[w].nNumMissions);
}

// The record must have been initialised, since the mission arrays are null before that. nVersion
// keeps its default, so the result describes a file of the newest version here.
StatsFileFields StatsFileFields::FromRecord(const Stats& stats)
{
	StatsFileFields fields;
	fields.nRevision = stats.nRevision;
	for (int w = 0; w < k_nNumWorlds; ++w)
	{
		const Stats::WorldRecord& world = stats.aWorld[w];
		// Today's score is set to 0 because the file has no field for it; only rank and score are
		// written.
		for (int m = 0; m < g_pWorldInfo[w].nNumMissions; ++m)
			fields.missions[w][m] = Stats::MissionRecord{world.pMissions[m].nRank, world.pMissions[m].nScore, 0};
		// A gap's identifier comes from the park table and its value from the record, matched by
		// index, so the record's gap count must not exceed the table's list.
		for (int g = 0; g < world.nGapCount; ++g)
			fields.gaps[w].push_back(Gap{static_cast<uint32_t>(g_pWorldInfo[w].pGapList[g].nId), world.pnGapLanded[g]});
		for (int l = 0; l < 2; ++l)
			for (int nMode = 0; nMode < 2; ++nMode)
				fields.anBest[w][l][nMode] = world.aLeaderboard[l].anBest[nMode];
		fields.anReservedParkValue[w] = stats.anReservedParkValue[w];
	}
	fields.achievements.assign(stats.afAchievementProgress, stats.afAchievementProgress + Stats::k_nNumAchievements);
	fields.tricks.assign(stats.abTrickLanded, stats.abTrickLanded + Stats::k_nNumTricks);
	fields.grinds.assign(stats.abGrindLanded, stats.abGrindLanded + Stats::k_nNumGrinds);
	fields.fGrindDistance = stats.fGrindDistance;
	fields.nStarCredits = stats.nStarCredits;
	fields.nLegacyMask = stats.nLegacyMask;
	fields.nSlowMotionTime = stats.nSlowMotionTime;
	fields.nStarCreditsOtherDevices = stats.nStarCreditsOtherDevices;
	fields.nSlowMotionTimeOtherDevices = stats.nSlowMotionTimeOtherDevices;
	fields.nCloudFlags = stats.nCloudFlags;
	// At most 127 characters are taken, so a buffer without a terminator is not read past its end.
	fields.sDeckImage.assign(stats.szDeckImage, strnlen(stats.szDeckImage, 127));
	fields.sGripImage.assign(stats.szGripImage, strnlen(stats.szGripImage, 127));
	fields.nSlotCount = stats.nBoardSlotCount;
	fields.nCurrentSlot = stats.nCurrentBoardSlot;
	// The nine default slots must go first, or the record's slots would be added behind them.
	fields.slots.clear();
	for (int s = 0; s < stats.nBoardSlotCount; ++s)
	{
		const Stats::BoardSlot& slot = stats.aBoardSlot[s];
		// A name that fills the whole buffer without a terminator is stored as empty, not cut
		// short.
		const size_t nLength = strnlen(slot.szBrandedDeck, sizeof(slot.szBrandedDeck));
		fields.slots.push_back(Slot{slot.nWheelColour, slot.nCustomDeck, slot.nCustomGrip,
			nLength < sizeof(slot.szBrandedDeck) ? std::string(slot.szBrandedDeck, nLength) : std::string()});
	}
	fields.nReservedValue = stats.nReservedValue;
	fields.nGameCenterFlags = stats.nGameCenterFlags;
	return fields;
}

// The order of the fields is fixed, and the version only decides which are present. The order is
// not that of their introduction: the revision came with version 23 yet stands right after the
// version number. A new field therefore needs both its gate and its exact place.
SaveFileBytes StatsFileFields::Fields() const
{
	const uint32_t v = nVersion;
	SaveFileBytes b;
	b.Bytes(sMagic).U32(v);
	if (v >= 23)
		b.S32(nRevision);
	if (v >= 19)
		b.U32(nScoreFormat);
	// Before version 13 there is no park count and exactly one park follows; before version 16
	// there is no mode count and one best score per park.
	const uint32_t nParks = v >= 13 ? nParkCount : 1;
	if (v >= 13)
		b.U32(nParkCount);
	const uint32_t nModes = v >= 16 ? nBestScoreCount : 1;
	if (v >= 16)
		b.U32(nBestScoreCount);
	// A park count beyond the table is written with the table's parks only: readers stop at it.
	const uint32_t nParksWritten = nParks < k_nNumWorlds ? nParks : k_nNumWorlds;
	for (uint32_t w = 0; w < nParksWritten; ++w)
	{
		const std::vector<Stats::MissionRecord>& park = missions[w];
		// The count is the size of the vector, so a test that resizes a park's missions changes
		// count and records together.
		b.U32(static_cast<uint32_t>(park.size()));
		for (const Stats::MissionRecord& mission : park)
			b.S32(mission.nRank).S32(mission.nScore);
	}
	b.U32(static_cast<uint32_t>(achievements.size()));
	for (float f : achievements)
		b.Float(f);
	if (v >= 2)
	{
		b.U32(static_cast<uint32_t>(tricks.size())).Bytes(std::string(tricks.begin(), tricks.end()));
		b.U32(static_cast<uint32_t>(grinds.size())).Bytes(std::string(grinds.begin(), grinds.end()));
	}
	if (v >= 11)
	{
		// Gaps reached the other parks only with version 15, so versions 13 and 14 carry several
		// parks of missions but the gaps of the first park alone.
		const uint32_t nGapParks = v >= 15 ? nParksWritten : 1;
		for (uint32_t w = 0; w < nGapParks; ++w)
		{
			// An override replaces the count alone; the real gaps still follow, which makes a file
			// whose count and contents disagree.
			b.S32(gapCountOverride[w] != -2 ? gapCountOverride[w] : static_cast<int32_t>(gaps[w].size()));
			for (const Gap& gap : gaps[w])
				b.U32(gap.nId).U32(gap.nValue);
		}
	}
	if (v >= 3)
		b.Float(fGrindDistance);
	// Writes one leaderboard's best scores, park by park. The second limit on nMode keeps a
	// damaged nBestScoreCount, say 1000, from reading past the two modes held per park. It is
	// called twice because leaderboard 1 came four versions later and stands further back.
	const auto Best = [&](int nLeaderboard) {
		for (uint32_t w = 0; w < nParksWritten; ++w)
			for (uint32_t nMode = 0; nMode < nModes && nMode < 2; ++nMode)
				b.S32(anBest[w][nLeaderboard][nMode]);
	};
	if (v >= 4)
		Best(0);
	if (v >= 5)
		b.S32(nStarCredits);
	if (v >= 6)
		b.U32(nLegacyMask);
	if (v >= 7)
		b.S32(nSlowMotionTime);
	if (v >= 8)
		Best(1);
	if (v >= 9)
		b.S32(nStarCreditsOtherDevices);
	if (v >= 10)
		b.S32(nSlowMotionTimeOtherDevices);
	if (v >= 12)
		b.S32(nCloudFlags);
	if (v >= 14)
		b.String(sDeckImage).String(sGripImage);
	// Version 17 alone has a single wheel colour; from version 18 each slot holds its own.
	if (v == 17)
		b.U32(nLoneWheelColour);
	if (v >= 18)
	{
		// nSlotCount is written as it stands and not taken from the vector, so a test can claim
		// more or fewer slots than follow.
		b.S32(nSlotCount).S32(nCurrentSlot);
		for (const Slot& slot : slots)
		{
			b.U32(slot.nWheelColour).U32(slot.nCustomDeck).U32(slot.nCustomGrip);
			if (v >= 21)
				b.String(slot.sBrandedDeck);
		}
	}
	if (v >= 20)
	{
		for (uint32_t w = 0; w < nParksWritten; ++w)
			b.S32(anReservedParkValue[w]);
		b.S32(nReservedValue);
	}
	if (v >= 22)
		b.S32(nGameCenterFlags);
	return b;
}

std::string StatsFileFields::Stored() const
{
	return Fields().Scrambled(true);
}

// The record must be initialised first, because the missions and gaps are written through its
// arrays. Ranks run from 1 to 6, so no mission is left at the unranked 0.
void StatsFileFields_FillRecord(Stats& stats, int nSeed)
{
	stats.nRevision = 40 + nSeed;
	for (int w = 0; w < k_nNumWorlds; ++w)
	{
		Stats::WorldRecord& world = stats.aWorld[w];
		for (int m = 0; m < g_pWorldInfo[w].nNumMissions; ++m)
			world.pMissions[m] = Stats::MissionRecord{1 + (w + m + nSeed) % 6, 1000 * w + 10 * m + nSeed, 5};
		// Every third gap stays at 0: with seed 0, gaps 0 to 3 get 0, 2, 3 and 0.
		for (int g = 0; g < world.nGapCount; ++g)
			world.pnGapLanded[g] = (g + nSeed) % 3 == 0 ? 0u : 1u + g;
		for (int l = 0; l < 2; ++l)
			for (int nMode = 0; nMode < 2; ++nMode)
				world.aLeaderboard[l].anBest[nMode] = 500 * w + 100 * l + 10 * nMode + nSeed;
		stats.anReservedParkValue[w] = -w - nSeed;
	}
	for (int i = 0; i < Stats::k_nNumAchievements; ++i)
		stats.afAchievementProgress[i] = 0.125f * i + 0.01f * nSeed;
	for (int i = 0; i < Stats::k_nNumTricks; ++i)
		stats.abTrickLanded[i] = (i + nSeed) % 4 == 0;
	for (int i = 0; i < Stats::k_nNumGrinds; ++i)
		stats.abGrindLanded[i] = (i + nSeed) % 2;
	stats.fGrindDistance = 1234.5f + nSeed;
	stats.nStarCredits = -250 - nSeed;
	stats.nStarCreditsOtherDevices = 7000 + nSeed;
	stats.nSlowMotionTime = 33 + nSeed;
	stats.nSlowMotionTimeOtherDevices = 44 + nSeed;
	stats.nCloudFlags = 1;
	stats.nLegacyMask = 0xDEADBEEFu + nSeed;
	// The longest name that fits, 127 characters and the terminator, to test the limit of the
	// string field.
	std::memset(stats.szDeckImage, 'd', 127);
	stats.szDeckImage[127] = 0;
	std::snprintf(stats.szGripImage, sizeof(stats.szGripImage), "grip%d", nSeed);
	stats.nBoardSlotCount = 10;
	stats.nCurrentBoardSlot = 9;
	for (int s = 0; s < Stats::k_nNumBoardSlots; ++s)
	{
		Stats::BoardSlot& slot = stats.aBoardSlot[s];
		slot.nWheelColour = static_cast<uint32_t>((s + nSeed) % 14);
		slot.nCustomDeck = s % 2;
		slot.nCustomGrip = (s + 1) % 2;
		std::snprintf(slot.szBrandedDeck, sizeof(slot.szBrandedDeck), "brand.deck.%d", s + nSeed);
	}
	// Slot 9, the last of the ten and the current one, gets the longest branded name: 63
	// characters and the terminator.
	std::memset(stats.aBoardSlot[9].szBrandedDeck, 'b', 63);
	stats.aBoardSlot[9].szBrandedDeck[63] = 0;
	stats.nReservedValue = 77 + nSeed;
	stats.nGameCenterFlags = 1;
}

void StatsFixture::SetUp()
{
	g_gameCenterStats.bClearOnSync = 0;
	g_stats.Initialise();
	g_stats.bLoaded = 0;
}

std::string StatsFixture::Read(const std::string& sName) const
{
	return TempFolders::ReadFile(folders.sDocuments + "/" + sName);
}

bool StatsFixture::Exists(const std::string& sName) const
{
	return std::filesystem::exists(folders.sDocuments + "/" + sName);
}

bool StatsFixture::Write(const std::string& sName, const StatsFileFields& fields) const
{
	return folders.WriteDocument(sName, fields.Stored());
}

// Goes through the file fields, so whatever is not saved, such as today's scores or the busy
// state, cannot make two records differ.
std::string StatsFixture::Snapshot(const Stats& stats)
{
	return StatsFileFields::FromRecord(stats).Fields().Plain();
}
