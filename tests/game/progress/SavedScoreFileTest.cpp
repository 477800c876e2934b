/*
 * Builds saved-score files byte by byte in a temporary documents folder and checks how they are
 * named, written, read, refused and deleted. FileFields lays out the plain fields and
 * Scrambled(true) gives them their form on disk. A test compares that with what
 * SavedScoreFile_Write left, or stores it with Put and reads it back under the name from Name. The
 * clock is global state, so the test that replaces it also puts it back.
 */
#include "game/progress/SavedScoreFile.h"

#include "game/replay/ReplayCompressed.h"
#include "support/SaveFileBytes.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

// Replay bytes whose header carries nScore; the rest is a pattern the reader must keep.
std::string ReplayBytes(int32_t nScore, size_t nLength)
{
	std::string s(nLength, '\0');
	for (size_t i = 0; i < nLength; ++i)
		s[i] = char(i * 7 + 3);
	// The pattern is laid first and the score written over it, so nLength must reach past the
	// header's nScore.
	std::memcpy(&s[offsetof(ReplayCompressedHeader, nScore)], &nScore, sizeof(nScore));
	return s;
}

// A file as the table lays it out, from its version on; fields a version does not have are left
// out.
SaveFileBytes FileFields(uint8_t nVersion, int32_t nScore, const std::string& sReplay, int32_t nTable = 5,
	int32_t nVariant = 1)
{
	SaveFileBytes bytes;
	bytes.U8(nVersion).S32(7).S32(1).S32(-1).S32(nScore).S32(1700000000).S32(-1);
	bytes.S32(int32_t(sReplay.size())).Bytes(sReplay);
	// Version 1 ends at the replay, version 2 adds the table and version 3 the variant too.
	// Versions 0 and 4 therefore get the fields of 1 and 3 and differ from them in the version
	// byte alone.
	if (nVersion >= 2)
		bytes.S32(nTable);
	if (nVersion >= 3)
		bytes.S32(nVariant);
	return bytes;
}

class SavedScoreFileTest : public ::testing::Test
{
protected:
	bool Put(const std::string& sName, const std::string& sBytes) { return folders.WriteDocument(sName, sBytes); }
	std::string Name(int nWorld, int nLevel, int nVariant)
	{
		char sz[k_nSavedScoreNameSize];
		EXPECT_TRUE(SavedScoreFile_RelativeName(-1, nWorld, nLevel, nVariant, sz, sizeof(sz)));
		return sz;
	}

	TempFolders folders;
};

TEST_F(SavedScoreFileTest, NamesAreTheKeyedNumbersOfTheAccountAndTheLevel)
{
	char sz[k_nSavedScoreNameSize];
	ASSERT_TRUE(SavedScoreFile_FolderName(-1, sz, sizeof(sz)));
	EXPECT_STREQ(sz, "rd2766325096");
	ASSERT_TRUE(SavedScoreFile_FileName(3, 1, 1, sz, sizeof(sz)));
	EXPECT_STREQ(sz, "711247088.bin");
	ASSERT_TRUE(SavedScoreFile_FileName(0, 0, 0, sz, sizeof(sz)));
	EXPECT_STREQ(sz, "778356977.bin");
	ASSERT_TRUE(SavedScoreFile_RelativeName(-1, 3, 1, 1, sz, sizeof(sz)));
	EXPECT_STREQ(sz, "rd2766325096/711247088.bin");
	// The folder name has 12 characters and needs 13 bytes with its terminator, so 8 bytes cannot
	// hold it.
	EXPECT_FALSE(SavedScoreFile_FolderName(-1, sz, 8)) << "a name cut short is refused";
}

TEST_F(SavedScoreFileTest, OnlyDigitsThenBinNameASavedScore)
{
	for (const char* szName : {"0.bin", "711247088.bin"})
		EXPECT_TRUE(SavedScoreFile_IsFileName(szName)) << szName;
	for (const char* szName : {"", ".bin", "12.bin.tmp", "12.BIN", "a12.bin", "12a.bin", "12.bins", "notes.txt"})
		EXPECT_FALSE(SavedScoreFile_IsFileName(szName)) << szName;
}

TEST_F(SavedScoreFileTest, VersionThreeIsWrittenAsTheTableLaysItOutAndReadBack)
{
	const std::string sReplay = ReplayBytes(4321, 200);
	SavedScoreFileContent content;
	content.nWorld = 7;
	content.nLevel = 1;
	content.nMode = -1;
	content.nScore = 4321;
	content.nTime = 1700000000;
	content.nVariant = 1;
	content.nReplayLength = int32_t(sReplay.size());
	// content borrows sReplay's bytes, so the string must outlive the write. The buffer that a
	// read hands out is different: the caller owns it and frees it with delete[].
	content.pReplay = reinterpret_cast<uint8_t*>(const_cast<char*>(sReplay.data()));
	ASSERT_TRUE(SavedScoreFile_Write(-1, content));

	const std::string sName = Name(7, 1, 1);
	// The version, user id and table are not set in content, yet the file has to hold 3, -1 and 5
	// for them.
	EXPECT_EQ(TempFolders::ReadFile(folders.sDocuments + "/" + sName), FileFields(3, 4321, sReplay).Scrambled(true));

	SavedScoreFileContent read;
	ASSERT_EQ(SavedScoreFile_Read(sName.c_str(), true, read), eSavedScoreRead_Ok);
	EXPECT_EQ(read.nVersion, 3);
	EXPECT_EQ(read.nWorld, 7);
	EXPECT_EQ(read.nLevel, 1);
	EXPECT_EQ(read.nMode, -1);
	EXPECT_EQ(read.nScore, 4321);
	EXPECT_EQ(read.nTime, 1700000000);
	EXPECT_EQ(read.nUserId, -1);
	EXPECT_EQ(read.nLeaderboard, 5);
	EXPECT_EQ(read.nVariant, 1);
	ASSERT_EQ(read.nReplayLength, 200);
	ASSERT_NE(read.pReplay, nullptr);
	EXPECT_EQ(std::string(reinterpret_cast<char*>(read.pReplay), 200), sReplay);
	delete[] read.pReplay;
}

struct ReadCase
{
	const char* szName;
	std::string sFile;
	SavedScoreReadResult eResult;
	int32_t nTable;
	int32_t nVariant;
};

void PrintTo(const ReadCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class SavedScoreFileRead : public SavedScoreFileTest, public ::testing::WithParamInterface<ReadCase>
{
};

TEST_P(SavedScoreFileRead, GivesTheVersionsDefaultsOrRefusesTheFile)
{
	const ReadCase& c = GetParam();
	// The name is made for world 0 while FileFields writes world 7 inside, so a case that reads as
	// Ok shows that the two need not agree.
	const std::string sName = Name(0, 1, 0);
	ASSERT_TRUE(Put(sName, c.sFile));
	SavedScoreFileContent read;
	EXPECT_EQ(SavedScoreFile_Read(sName.c_str(), false, read), c.eResult);
	EXPECT_EQ(read.pReplay, nullptr);
	if (c.eResult == eSavedScoreRead_Ok)
	{
		EXPECT_EQ(read.nScore, 900);
		EXPECT_EQ(read.nLeaderboard, c.nTable);
		EXPECT_EQ(read.nVariant, c.nVariant);
	}
}

std::string Truncated(std::string s, size_t nLess)
{
	s.resize(s.size() - nLess);
	return s;
}

std::string WithLength(int32_t nLength)
{
	SaveFileBytes bytes;
	// The stated length is independent of the 150 replay bytes that follow, and the scrambling
	// with its trailer comes last, so the length alone is wrong: 400 asks for more than is left in
	// the file.
	bytes.U8(3).S32(0).S32(1).S32(-1).S32(900).S32(1).S32(-1).S32(nLength).Bytes(ReplayBytes(900, 150));
	bytes.S32(5).S32(0);
	return bytes.Scrambled(true);
}

std::string BadSum()
{
	std::string s = FileFields(3, 900, ReplayBytes(900, 150)).Scrambled(true);
	// XOR with a non-zero value is sure to change the byte, and the last byte belongs to the
	// trailer, so the fields stay intact.
	s.back() = char(s.back() ^ 0x5A);
	return s;
}

// Skipped stands for an empty file or a version outside 1 to 3, Damaged for a known version whose
// contents do not hold together. Version 1 must give table 2 although FileFields has 5 as its
// default, because that field is not written for it. A replay of 143 bytes is refused where 150
// pass.
INSTANTIATE_TEST_SUITE_P(Files, SavedScoreFileRead, ::testing::Values(
	ReadCase{"version 3", FileFields(3, 900, ReplayBytes(900, 150), 4, 1).Scrambled(true), eSavedScoreRead_Ok, 4, 1},
	ReadCase{"version 2: its own table, variant 0", FileFields(2, 900, ReplayBytes(900, 150), 4).Scrambled(true),
		eSavedScoreRead_Ok, 4, 0},
	ReadCase{"version 1: table 2, variant 0", FileFields(1, 900, ReplayBytes(900, 150)).Scrambled(true),
		eSavedScoreRead_Ok, 2, 0},
	ReadCase{"version 0 is skipped", FileFields(0, 900, ReplayBytes(900, 150)).Scrambled(true),
		eSavedScoreRead_Skipped, 0, 0},
	ReadCase{"version 4 is skipped", FileFields(4, 900, ReplayBytes(900, 150)).Scrambled(true),
		eSavedScoreRead_Skipped, 0, 0},
	ReadCase{"bad checksum", BadSum(), eSavedScoreRead_Damaged, 0, 0},
	ReadCase{"replay under its header", FileFields(3, 900, ReplayBytes(900, 143)).Scrambled(true),
		eSavedScoreRead_Damaged, 0, 0},
	ReadCase{"replay longer than the file", WithLength(400), eSavedScoreRead_Damaged, 0, 0},
	ReadCase{"replay above the largest block", WithLength(191637), eSavedScoreRead_Damaged, 0, 0},
	ReadCase{"negative length", WithLength(-1), eSavedScoreRead_Damaged, 0, 0},
	ReadCase{"trailer missing", Truncated(FileFields(3, 900, ReplayBytes(900, 150)).Scrambled(true), 2),
		eSavedScoreRead_Damaged, 0, 0},
	ReadCase{"empty file", std::string(), eSavedScoreRead_Skipped, 0, 0}));

TEST_F(SavedScoreFileTest, AMissingFileIsToldApartAndDeletingRemovesOne)
{
	const std::string sName = Name(0, 0, 0);
	SavedScoreFileContent read;
	EXPECT_EQ(SavedScoreFile_Read(sName.c_str(), true, read), eSavedScoreRead_Missing);
	ASSERT_TRUE(Put(sName, FileFields(3, 900, ReplayBytes(900, 150)).Scrambled(true)));
	SavedScoreFile_Delete(sName.c_str());
	EXPECT_EQ(SavedScoreFile_Read(sName.c_str(), true, read), eSavedScoreRead_Missing);
}

int32_t FixedNow()
{
	return 12345;
}

TEST_F(SavedScoreFileTest, TheClockCanBeReplacedAndPutBack)
{
	SavedScoreFile_SetClock(FixedNow);
	EXPECT_EQ(SavedScoreFile_Now(), 12345);
	// nullptr brings back the real clock; without this, later tests in the same process would
	// still read 12345.
	SavedScoreFile_SetClock(nullptr);
	EXPECT_GT(SavedScoreFile_Now(), 1600000000);
}

}   // namespace
