#pragma once

#include "game/progress/Stats.h"
#include "support/SaveFileBytes.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// The fields of one stats file, written from the format's table and its version gates, so that
// tests can make files of every version, and damaged ones, without the game's own writer.
struct StatsFileFields
{
	struct Slot
	{
		uint32_t nWheelColour = 13;
		uint32_t nCustomDeck = 0;
		uint32_t nCustomGrip = 0;
		std::string sBrandedDeck;
	};
	struct Gap
	{
		uint32_t nId;
		uint32_t nValue;
	};

	// Every park with the park table's missions and no gaps, everything else at 0, nine slots.
	StatsFileFields();
	// The values of a record as the writer stores them (identifiers that do not fit go empty).
	static StatsFileFields FromRecord(const Stats& stats);

	// The plain fields present in nVersion, without the trailer.
	SaveFileBytes Fields() const;
	// The file as stored: scrambled, with its checksum trailer.
	std::string Stored() const;

	std::string sMagic = "ZBST";
	uint32_t nVersion = 23;
	int32_t nRevision = 0;
	uint32_t nScoreFormat = 5;
	uint32_t nParkCount = k_nNumWorlds;          // written from version 13; one park before
	uint32_t nBestScoreCount = 2;
	std::vector<std::vector<Stats::MissionRecord>> missions;   // per park written
	std::vector<float> achievements;
	std::vector<uint8_t> tricks;
	std::vector<uint8_t> grinds;
	std::vector<std::vector<Gap>> gaps;          // per park written
	std::vector<int32_t> gapCountOverride;       // per park: the count field when not -2
	float fGrindDistance = 0.0f;
	int32_t anBest[k_nNumWorlds][2][2] = {};     // park, leaderboard, mode
	int32_t nStarCredits = 0;
	uint32_t nLegacyMask = 0;
	int32_t nSlowMotionTime = 0;
	int32_t nStarCreditsOtherDevices = 0;
	int32_t nSlowMotionTimeOtherDevices = 0;
	int32_t nCloudFlags = 0;
	std::string sDeckImage;
	std::string sGripImage;
	uint32_t nLoneWheelColour = 13;              // version 17 only
	int32_t nSlotCount = 9;                      // written as the count field
	int32_t nCurrentSlot = 0;
	std::vector<Slot> slots;                     // the records written
	int32_t anReservedParkValue[k_nNumWorlds] = {};
	int32_t nReservedValue = 0;
	int32_t nGameCenterFlags = 0;
};

// Fills a record with a value other than the default in every section: every mission, gap, best
// score and reserved value, part of the tricks and grinds, negative StarCredits, both image
// names, ten slots on slot 9 with branded decks, and game-service flag 1. nSeed varies the values.
void StatsFileFields_FillRecord(Stats& stats, int nSeed);

// g_stats as start-up leaves it (the game-service mirror not cleared with it), over private
// folders.
class StatsFixture : public ::testing::Test
{
protected:
	void SetUp() override;

	std::string Read(const std::string& sName) const;
	bool Exists(const std::string& sName) const;
	bool Write(const std::string& sName, const StatsFileFields& fields) const;
	// Every saved value of the record, as the file table lays them out.
	static std::string Snapshot(const Stats& stats);

	TempFolders folders;
};
