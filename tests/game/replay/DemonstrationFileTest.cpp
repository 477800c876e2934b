/*
 * Checks the writer and the reader of the demonstration file against bytes laid out by hand. Each
 * test gets its own temporary folders from the fixture, puts files in the documents or bundle
 * folder and calls the code under test by the bare name or the full path. Results come back
 * through one read helper, which turns the returned block into a string and frees it. A table of
 * good and damaged files then fixes which contents are accepted.
 */
#include "game/replay/DemonstrationFile.h"

#include "game/replay/ReplayCompressed.h"
#include "support/SaveFileBytes.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace
{

constexpr const char* k_szName = "demo_test.bin";

// Block bytes of a given length; the reader does not decode them, it must only hand them back.
std::string BlockBytes(size_t nLength, uint8_t nSeed)
{
	// Each byte is (i * 13 + nSeed) modulo 256, so neighbouring bytes differ and a shifted or cut
	// block shows up. With seed 5 the bytes start 5, 18, 31, and byte 20 wraps from 265 to 9.
	std::string s(nLength, '\0');
	for (size_t i = 0; i < nLength; ++i)
		s[i] = char(i * 13 + nSeed);
	return s;
}

// The file as laid out by hand: the word, the block, the sum, all scrambled.
std::string FileBytes(int32_t nWord, const std::string& sBlock)
{
	return SaveFileBytes().S32(nWord).Bytes(sBlock).Scrambled(true);
}

class DemonstrationFileTest : public ::testing::Test
{
protected:
	DemonstrationReadResult Read(std::string& sBlock, bool& bFromSupport)
	{
		DemonstrationFileContent content;
		const DemonstrationReadResult eResult = DemonstrationFile_Read(k_szName, content);
		// The reader hands over an array the caller must free with delete[]; the string below is a
		// copy, so the block can go when this helper returns.
		std::unique_ptr<uint8_t[]> pOwned(content.pBlock);
		// Without a block the length is 0, so sBlock ends up empty instead of keeping the result
		// of an earlier read.
		sBlock.assign(reinterpret_cast<const char*>(content.pBlock), content.pBlock ? content.nBytes : 0);
		bFromSupport = content.bFromSupport;
		return eResult;
	}

	TempFolders folders;
};

TEST_F(DemonstrationFileTest, TheWriterLaysOutTheWordTheBlockAndTheSumScrambled)
{
	const std::string sBlock = BlockBytes(300, 5);
	const std::string sPath = folders.sDocuments + "/" + k_szName;
	// The folder exists before the write, so the result does not hang on whether the writer
	// creates it.
	std::filesystem::create_directories(folders.sDocuments);
	ASSERT_TRUE(DemonstrationFile_Write(sPath.c_str(), sBlock.data(), sBlock.size()));
	EXPECT_EQ(TempFolders::ReadFile(sPath), FileBytes(0, sBlock));
}

TEST_F(DemonstrationFileTest, TheWriterRefusesWhatCannotBeABlock)
{
	const std::string sPath = folders.sDocuments + "/" + k_szName;
	// One byte under the header and one over the largest block: the nearest lengths outside the
	// range whose two ends the read cases below accept.
	const std::string sShort = BlockBytes(sizeof(ReplayCompressedHeader) - 1, 1);
	const std::string sLong = BlockBytes(k_nReplayBlockBytes + 1, 1);
	EXPECT_FALSE(DemonstrationFile_Write(sPath.c_str(), nullptr, 300));
	EXPECT_FALSE(DemonstrationFile_Write(sPath.c_str(), sShort.data(), sShort.size()));
	EXPECT_FALSE(DemonstrationFile_Write(sPath.c_str(), sLong.data(), sLong.size()));
	EXPECT_EQ(TempFolders::ReadFile(sPath), "") << "nothing is written";
}

TEST_F(DemonstrationFileTest, TheBundlesCopyComesBeforeTheSupportFolders)
{
	// Length and seed both differ, so the returned block tells which copy was read.
	const std::string sBundled = BlockBytes(200, 1);
	const std::string sDownloaded = BlockBytes(250, 2);
	std::string sBlock;
	bool bFromSupport = true;

	// The order of the three reads matters: first no copy, then the support folder's alone, then
	// both, where the bundle's must win.
	EXPECT_EQ(Read(sBlock, bFromSupport), eDemonstrationRead_Missing);

	ASSERT_TRUE(folders.WriteDocument(k_szName, FileBytes(0, sDownloaded)));
	EXPECT_EQ(Read(sBlock, bFromSupport), eDemonstrationRead_Ok);
	EXPECT_EQ(sBlock, sDownloaded);
	EXPECT_TRUE(bFromSupport);

	ASSERT_TRUE(folders.WriteBundle(std::string("res/") + k_szName, FileBytes(0, sBundled)));
	EXPECT_EQ(Read(sBlock, bFromSupport), eDemonstrationRead_Ok);
	EXPECT_EQ(sBlock, sBundled);
	EXPECT_FALSE(bFromSupport);
}

TEST_F(DemonstrationFileTest, DeletingTouchesOnlyTheSupportFoldersCopy)
{
	ASSERT_TRUE(folders.WriteDocument(k_szName, FileBytes(0, BlockBytes(200, 1))));
	ASSERT_TRUE(folders.WriteBundle(std::string("res/") + k_szName, FileBytes(0, BlockBytes(200, 2))));
	DemonstrationFile_DeleteFromSupport(k_szName);
	EXPECT_EQ(TempFolders::ReadFile(folders.sDocuments + "/" + k_szName), "");
	EXPECT_NE(TempFolders::ReadFile(folders.sBundle + "/res/" + k_szName), "");
}

// The bytes come from a function, so a file as large as the largest block is built when its case
// runs and not when the table is set up.
struct DemonstrationCase
{
	const char* szName;
	std::string (*pfnBytes)();
	DemonstrationReadResult eResult;
};

// GoogleTest finds this by argument lookup and prints the case's name on a failure instead of the
// raw bytes of the struct.
void PrintTo(const DemonstrationCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class DemonstrationFileRead : public DemonstrationFileTest, public ::testing::WithParamInterface<DemonstrationCase>
{
};

TEST_P(DemonstrationFileRead, TakesOnlyAWholeBlockBehindAZeroWord)
{
	const DemonstrationCase& c = GetParam();
	const std::string sBytes = c.pfnBytes();
	ASSERT_TRUE(folders.WriteDocument(k_szName, sBytes));
	std::string sBlock;
	bool bFromSupport = false;
	EXPECT_EQ(Read(sBlock, bFromSupport), c.eResult);
	// Wrapping the returned block again must give the file that was read, which proves the whole
	// block came back without keeping a second copy of it in the case.
	if (c.eResult == eDemonstrationRead_Ok)
		EXPECT_EQ(FileBytes(0, sBlock), sBytes);
	else
		EXPECT_EQ(sBlock, "") << "nothing is handed back";
}

INSTANTIATE_TEST_SUITE_P(Files, DemonstrationFileRead, ::testing::Values(
	DemonstrationCase{"smallest block", [] { return FileBytes(0, BlockBytes(sizeof(ReplayCompressedHeader), 3)); },
		eDemonstrationRead_Ok},
	DemonstrationCase{"largest block", [] { return FileBytes(0, BlockBytes(k_nReplayBlockBytes, 3)); },
		eDemonstrationRead_Ok},
	DemonstrationCase{"first word 1", [] { return FileBytes(1, BlockBytes(300, 3)); }, eDemonstrationRead_NotOurs},
	DemonstrationCase{"empty", [] { return std::string(); }, eDemonstrationRead_Damaged},
	DemonstrationCase{"only the word", [] { return SaveFileBytes().S32(0).Scrambled(true); },
		eDemonstrationRead_Damaged},
	DemonstrationCase{"block under the header",
		[] { return FileBytes(0, BlockBytes(sizeof(ReplayCompressedHeader) - 1, 3)); }, eDemonstrationRead_Damaged},
	DemonstrationCase{"block over the largest", [] { return FileBytes(0, BlockBytes(k_nReplayBlockBytes + 1, 3)); },
		eDemonstrationRead_Damaged},
	DemonstrationCase{"a changed byte",
		[] {
			std::string s = FileBytes(0, BlockBytes(300, 3));
			// Flips one bit inside the 300-byte block, well behind the leading word, and keeps the
			// length, so the size cannot give the damage away.
			s[100] = char(s[100] ^ 0x10);
			return s;
		},
		eDemonstrationRead_Damaged},
	DemonstrationCase{"trailer cut short",
		[] {
			std::string s = FileBytes(0, BlockBytes(300, 3));
			s.pop_back();
			return s;
		},
		eDemonstrationRead_Damaged}));

}   // namespace
