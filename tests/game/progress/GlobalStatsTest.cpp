/*
 * Checks GlobalStats::Load() and Save() against images of globalStats.bin built field by field
 * with SaveFileBytes. The current form is a version byte, an entry count, the entries with their
 * lengths, a news id and a reserved byte, scrambled and closed by a two-byte trailer. Each test
 * has its own TempFolders, so files do not carry over. Older versions load with fewer fields,
 * while a missing or damaged file makes Load() return false and leaves the start values.
 */
#include "game/progress/GlobalStats.h"

#include "support/HeapCounter.h"
#include "support/SaveFileBytes.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace
{

class GlobalStatsTest : public ::testing::Test
{
protected:
	// Returns the file as it lies on disk, still scrambled; an empty string also stands for a file
	// that was not written.
	std::string Stored() const
	{
		return TempFolders::ReadFile(folders.sDocuments + "/globalStats.bin");
	}

	static void ExpectStartValues(const GlobalStats& stats)
	{
		EXPECT_EQ(stats.nLastNewsId, -1);
		EXPECT_EQ(stats.nVersion, -1);
		EXPECT_EQ(stats.nEntryCount, 0u);
		EXPECT_EQ(stats.ppszEntries, nullptr);
		EXPECT_EQ(stats.bReserved, 0);
	}

	TempFolders folders;
};

TEST_F(GlobalStatsTest, SavingNoEntriesWritesTwelveBytes)
{
	GlobalStats stats;
	stats.nLastNewsId = 0x01020304;
	stats.bReserved = 7;
	stats.Save();
	// Save() itself moves the version from its start value of -1 to 5.
	EXPECT_EQ(stats.nVersion, 5);
	SaveFileBytes expected;
	// 1 + 4 + 4 + 1 = 10 bytes of fields, and the trailer makes 12.
	expected.U8(5).U32(0).S32(0x01020304).U8(7);
	EXPECT_EQ(Stored(), expected.Scrambled(true));
	EXPECT_EQ(Stored().size(), 12u);
}

TEST_F(GlobalStatsTest, EntriesRoundTripByteForByte)
{
	{
		SaveFileBytes file;
		// The explicit length keeps the zero inside the string; without it the text would end
		// after "a".
		const std::string sWithZero("a\0b", 3);
		file.U8(5).U32(2).S32(3).Bytes(sWithZero).S32(0).S32(41).U8(1);
		ASSERT_TRUE(folders.WriteDocument("globalStats.bin", file.Scrambled(true)));
	}
	const std::string sBefore = Stored();
	GlobalStats stats;
	ASSERT_TRUE(stats.Load());
	EXPECT_EQ(stats.nVersion, 5);
	ASSERT_EQ(stats.nEntryCount, 2u);
	EXPECT_EQ(stats.pnEntryLengths[0], 3);
	// Compares four bytes for an entry of three: Load() adds a terminating zero that is not part
	// of the stored length.
	EXPECT_EQ(std::memcmp(stats.ppszEntries[0], "a\0b", 4), 0);
	EXPECT_EQ(stats.pnEntryLengths[1], 0);
	EXPECT_EQ(stats.nLastNewsId, 41);
	EXPECT_EQ(stats.bReserved, 1);
	stats.Save();
	// The entry with the inner zero and the empty one must both be written by their stored length
	// for this to match.
	EXPECT_EQ(Stored(), sBefore);
}

struct VersionCase
{
	int nVersion;
	// A plain function pointer, which the lambdas below convert to because they capture nothing.
	std::string (*pfnFields)();
	int32_t nNewsId;
	uint8_t bReserved;
};

class GlobalStatsVersions : public GlobalStatsTest, public ::testing::WithParamInterface<VersionCase>
{
};

TEST_P(GlobalStatsVersions, ReadTheirFields)
{
	const VersionCase& c = GetParam();
	SaveFileBytes file;
	file.Bytes(c.pfnFields());
	ASSERT_TRUE(folders.WriteDocument("globalStats.bin", file.Scrambled(true)));
	GlobalStats stats;
	ASSERT_TRUE(stats.Load());
	EXPECT_EQ(stats.nVersion, c.nVersion);
	EXPECT_EQ(stats.nLastNewsId, c.nNewsId);
	EXPECT_EQ(stats.bReserved, c.bReserved);
	// Versions 1 and 3 store 0xCAFEF00D in the place of the count; zero here shows that it was not
	// taken for one.
	EXPECT_EQ(stats.nEntryCount, 0u);
}

INSTANTIATE_TEST_SUITE_P(Versions, GlobalStatsVersions, ::testing::Values(
	// Below version 4 the second field is one opaque word; the news id comes from version 2.
	VersionCase{1, [] { return SaveFileBytes().U8(1).U32(0xCAFEF00D).Plain(); }, -1, 0},
	VersionCase{3, [] { return SaveFileBytes().U8(3).U32(0xCAFEF00D).S32(12).Plain(); }, 12, 0},
	VersionCase{4, [] { return SaveFileBytes().U8(4).U32(0).S32(13).Plain(); }, 13, 0},
	VersionCase{5, [] { return SaveFileBytes().U8(5).U32(0).S32(14).U8(9).Plain(); }, 14, 9}));

TEST_F(GlobalStatsTest, AMissingFileKeepsTheStartValues)
{
	GlobalStats stats;
	EXPECT_FALSE(stats.Load());
	ExpectStartValues(stats);
}

struct DamagedCase
{
	const char* szName;
	std::string (*pfnFile)();
};

void PrintTo(const DamagedCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class GlobalStatsDamaged : public GlobalStatsTest, public ::testing::WithParamInterface<DamagedCase>
{
};

TEST_P(GlobalStatsDamaged, RestoreTheStartValuesWithoutALargeAllocation)
{
	ASSERT_TRUE(folders.WriteDocument("globalStats.bin", GetParam().pfnFile()));
	GlobalStats stats;
	// Start from other values, so the check below passes only if a failed load really resets the
	// object.
	stats.nLastNewsId = 5;
	stats.nVersion = 5;
	stats.bReserved = 1;
	HeapCounter_Start();
	EXPECT_FALSE(stats.Load());
	HeapCounter_Stop();
	ExpectStartValues(stats);
	// The file's own buffer is the largest block a load needs.
	if (HeapCounter_Available())
	{
		// A count or length taken from the file must be held against the bytes left before memory
		// is reserved for it, or the 0xFFFFFFFF and 0x7FFFFFFF cases would go far past this limit.
		EXPECT_LE(HeapCounter_Largest(), 65536u);
	}
}

// All cases but the first and the empty one carry a matching trailer, so Load() has to refuse them
// by their fields. In "length_beyond_the_file", for example, an entry claims 6 bytes and only 3
// follow. The names use underscores because they become part of the test names, where GoogleTest
// does not allow spaces.
INSTANTIATE_TEST_SUITE_P(Files, GlobalStatsDamaged, ::testing::Values(
	DamagedCase{"bad_trailer", [] {
		std::string s = SaveFileBytes().U8(5).U32(1).S32(2).Bytes("hi").S32(3).U8(0).Scrambled(true);
		s.back() = static_cast<char>(s.back() + 1);
		return s;
	}},
	DamagedCase{"count_FFFFFFFF", [] { return SaveFileBytes().U8(5).U32(0xFFFFFFFFu).S32(3).U8(0).Scrambled(true); }},
	DamagedCase{"length_7FFFFFFF", [] { return SaveFileBytes().U8(5).U32(1).S32(0x7FFFFFFF).S32(3).U8(0).Scrambled(true); }},
	DamagedCase{"negative_length", [] { return SaveFileBytes().U8(5).U32(1).S32(-4).S32(3).U8(0).Scrambled(true); }},
	DamagedCase{"length_beyond_the_file", [] { return SaveFileBytes().U8(5).U32(1).S32(6).Bytes("abc").Scrambled(true); }},
	DamagedCase{"version_6", [] { return SaveFileBytes().U8(6).U32(0).S32(3).U8(0).Scrambled(true); }},
	DamagedCase{"cut_short", [] { return SaveFileBytes().U8(5).U32(0).Scrambled(true); }},
	DamagedCase{"empty", [] { return std::string(); }}),
	[](const ::testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.szName); });

TEST_F(GlobalStatsTest, AnUnwritableFileIsSkipped)
{
	// A folder takes the name of the temporary file that Save() writes first, so the write fails
	// and globalStats.bin is never created.
	std::filesystem::create_directories(folders.sDocuments + "/globalStats.bin.tmp");
	GlobalStats stats;
	stats.Save();
	EXPECT_TRUE(Stored().empty());
}

}   // namespace
