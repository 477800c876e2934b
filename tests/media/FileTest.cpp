/*
 * Checks the binary file layer from single bytes up to whole formats: scrambling and checksums,
 * short reads, committing on Close, padded strings, packed data files and ".tex" images. Most
 * tests write a file in an inner block, so that leaving the block closes and commits it, and then
 * read it back through a second File. The scramble and checksum flags have to be set after Load,
 * which clears them, and before the first byte, and reader and writer must agree on them. The
 * packed format builds on both flags, and a packed image is a packed file whose payload holds the
 * image's header and pixels.
 */
#include "media/File.h"
#include "media/TexFile.h"
#include "platform/Folders.h"
#include "support/SaveFileBytes.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
struct FlagsCase
{
	bool bScramble;
	bool bCheckSum;
};

// GoogleTest prints the case through this overload, so a failure names the flags instead of
// showing raw bytes.
void PrintTo(const FlagsCase& c, std::ostream* pStream)
{
	*pStream << (c.bScramble ? "scramble" : "plain") << (c.bCheckSum ? "+checksum" : "");
}

class FileFlags : public ::testing::TestWithParam<FlagsCase>
{
protected:
	TempFolders folders;
};

TEST_P(FileFlags, FieldsRoundTripWithEachFlagOnItsOwn)
{
	const FlagsCase c = GetParam();
	const uint8_t aBytes[5] = {0, 1, 0x80, 0xFE, 0xFF};
	{
		File file;
		ASSERT_TRUE(file.Load("fields.bin", File::eModeWrite, File::eLocationDocuments));
		// Set after Load and before the first write: Load resets both flags, and the counter and
		// the sums must cover the file from byte 0.
		file.bScramble = c.bScramble;
		file.bCheckSum = c.bCheckSum;
		file.WriteU32(0x12345678u);
		file.WriteS32(-5);
		file.WriteFloat(1.5f);
		file.WriteU8(0xAB);
		file.Write(aBytes, 5);
		if (c.bCheckSum)
		{
			file.WriteCheckSum();
		}
		ASSERT_TRUE(file.Close());
	}
	const std::string sStored = TempFolders::ReadFile(folders.sDocuments + "/fields.bin");
	// Neither flag changes the length of the fields. 4 + 4 + 4 + 1 + 5 = 18 bytes are stored, and
	// only an explicit WriteCheckSum adds the two trailer bytes.
	ASSERT_EQ(sStored.size(), 4u + 4 + 4 + 1 + 5 + (c.bCheckSum ? 2 : 0));

	// The stored bytes are the plain little-endian bytes, scrambled with the running counter.
	const uint8_t aPlain[18] = {0x78, 0x56, 0x34, 0x12, 0xFB, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xC0, 0x3F,
		0xAB, 0, 1, 0x80, 0xFE, 0xFF};
	// The sums are worked out here again by hand: nSumA is the XOR of the bytes, nSumB adds up
	// nSumA after each byte and wraps at 256. Both take the plain bytes, so they come out the same
	// with and without scrambling.
	uint8_t nSumA = 0;
	uint8_t nSumB = 0;
	for (size_t i = 0; i < sizeof(aPlain); i++)
	{
		// The counter starts at 0 and moves one step per byte, not per field, so byte 12, the lone
		// WriteU8 value, uses 12 steps.
		const uint32_t nCounter = static_cast<uint32_t>(i) * File::k_nScrambleStep;
		const uint8_t nExpected = c.bScramble ? SaveFileBytes_ScrambleByte(aPlain[i], nCounter) : aPlain[i];
		EXPECT_EQ(static_cast<uint8_t>(sStored[i]), nExpected) << "byte " << i;
		nSumA ^= aPlain[i];
		nSumB = static_cast<uint8_t>(nSumB + nSumA);
	}
	if (c.bCheckSum)
	{
		// The trailer is scrambled like the data and carries the counter on: nSumA is byte 18,
		// right after the 18 data bytes.
		const uint32_t nCounter = 18 * File::k_nScrambleStep;
		EXPECT_EQ(static_cast<uint8_t>(sStored[18]), c.bScramble ? SaveFileBytes_ScrambleByte(nSumA, nCounter) : nSumA);
	}

	File file;
	ASSERT_TRUE(file.Load("fields.bin", File::eModeRead, File::eLocationDocuments));
	file.bScramble = c.bScramble;
	file.bCheckSum = c.bCheckSum;
	EXPECT_EQ(file.ReadU32(), 0x12345678u);
	EXPECT_EQ(file.ReadS32(), -5);
	EXPECT_EQ(file.ReadFloat(), 1.5f);
	EXPECT_EQ(file.ReadU8(), 0xAB);
	uint8_t aBack[5];
	file.Read(aBack, 5);
	EXPECT_EQ(std::memcmp(aBack, aBytes, 5), 0);
	if (c.bCheckSum)
	{
		// Compared before ReadCheckSum, while the sums still cover just the 18 data bytes.
		EXPECT_EQ(file.nSumA, nSumA);
		EXPECT_EQ(file.nSumB, nSumB);
		EXPECT_TRUE(file.ReadCheckSum());
	}
	EXPECT_FALSE(file.HasFailed());
}

// A read that runs past the end gives the bytes there were, then zeros; the scramble counter still
// moves for every byte asked for, and the sums take only the bytes read.
TEST_P(FileFlags, ReadPastTheEndGivesZerosAndKeepsTheCounterInStep)
{
	const FlagsCase c = GetParam();
	const uint8_t aPlain[10] = {9, 8, 7, 0x80, 0xFF, 0, 1, 2, 0x7F, 0x55};
	{
		File file;
		ASSERT_TRUE(file.Load("short.bin", File::eModeWrite, File::eLocationDocuments));
		file.bScramble = c.bScramble;
		file.Write(aPlain, 10);
		ASSERT_TRUE(file.Close());
	}
	uint8_t nSumA = 0;
	uint8_t nSumB = 0;
	for (const uint8_t nByte : aPlain)
	{
		nSumA ^= nByte;
		nSumB = static_cast<uint8_t>(nSumB + nSumA);
	}
	File file;
	ASSERT_TRUE(file.Load("short.bin", File::eModeRead, File::eLocationDocuments));
	file.bScramble = c.bScramble;
	file.bCheckSum = c.bCheckSum;
	uint8_t aBack[4 + 300];
	file.Read(aBack, 4);
	// Four of the ten bytes are gone, so this read gets the last six and then 294 zeros.
	file.Read(aBack + 4, 300);
	EXPECT_TRUE(file.HasFailed());
	EXPECT_EQ(std::memcmp(aBack, aPlain, 10), 0);
	for (size_t i = 10; i < sizeof(aBack); i++)
	{
		ASSERT_EQ(aBack[i], 0) << "byte " << i;
	}
	// 4 + 300 = 304 steps although only ten bytes existed. With the flag off the counter does not
	// move at all.
	EXPECT_EQ(file.nScrambleCounter, c.bScramble ? 304 * File::k_nScrambleStep : 0u);
	// The zeros that fill up the buffer are left out of the sums, which therefore match those of
	// the ten stored bytes.
	EXPECT_EQ(file.nSumA, c.bCheckSum ? nSumA : 0);
	EXPECT_EQ(file.nSumB, c.bCheckSum ? nSumB : 0);
}

INSTANTIATE_TEST_SUITE_P(Flags, FileFlags,
	::testing::Values(FlagsCase{false, false}, FlagsCase{true, false}, FlagsCase{false, true}, FlagsCase{true, true}));

class FileTest : public ::testing::Test
{
protected:
	TempFolders folders;
};

TEST_F(FileTest, ChecksumOfAbcMatchesTheFormat)
{
	File file;
	ASSERT_TRUE(file.Load("abc.bin", File::eModeWrite, File::eLocationDocuments));
	file.bCheckSum = true;
	// By hand: 'a' is 0x61, so both sums are 0x61; 'b' makes them 0x03 and 0x64; 'c' makes them
	// 0x60 and 0xC4.
	file.Write("abc", 3);
	EXPECT_EQ(file.nSumA, 0x60);
	EXPECT_EQ(file.nSumB, 0xC4);
}

TEST_F(FileTest, LoadStartsCounterAndSumsAfresh)
{
	File file;
	ASSERT_TRUE(file.Load("a.bin", File::eModeWrite, File::eLocationDocuments));
	file.bScramble = true;
	file.bCheckSum = true;
	file.WriteU32(77);
	// The same File is loaded again while a.bin is still open for writing. Load has to finish the
	// old file and then drop its flags, counter and sums, or b.bin would start in the middle of a
	// scramble sequence.
	ASSERT_TRUE(file.Load("b.bin", File::eModeWrite, File::eLocationDocuments));
	EXPECT_FALSE(file.bScramble);
	EXPECT_FALSE(file.bCheckSum);
	EXPECT_EQ(file.nScrambleCounter, 0u);
	EXPECT_EQ(file.nSumA, 0);
	EXPECT_EQ(file.nSumB, 0);
	file.Close();
	// The first file was committed by the second Load.
	EXPECT_EQ(TempFolders::ReadFile(folders.sDocuments + "/a.bin").size(), 4u);
}

TEST_F(FileTest, FileWithoutTrailerReadsBackWhenTheTrailerIsNotAsked)
{
	{
		File file;
		ASSERT_TRUE(file.Load("plain.bin", File::eModeWrite, File::eLocationDocuments));
		file.bScramble = true;
		// The flag only keeps the sums running. No trailer is added on closing, so the file ends
		// after its eight data bytes.
		file.bCheckSum = true;
		file.WriteS32(123456);
		file.WriteFloat(-2.25f);
	}
	File file;
	ASSERT_TRUE(file.Load("plain.bin", File::eModeRead, File::eLocationDocuments));
	file.bScramble = true;
	file.bCheckSum = true;
	EXPECT_EQ(file.ReadS32(), 123456);
	EXPECT_EQ(file.ReadFloat(), -2.25f);
	// A missing trailer is no error by itself; it is looked at only when ReadCheckSum is called.
	EXPECT_FALSE(file.HasFailed());
}

// A saved file whose bytes were damaged or cut off must fail its trailer check.
TEST_F(FileTest, DamagedOrShortFileFailsTheTrailer)
{
	{
		File file;
		ASSERT_TRUE(file.Load("save.bin", File::eModeWrite, File::eLocationDocuments));
		file.bScramble = true;
		file.bCheckSum = true;
		for (uint32_t i = 0; i < 16; i++)
		{
			file.WriteU32(i * 1000003u);
		}
		file.WriteCheckSum();
	}
	const std::string sGood = TempFolders::ReadFile(folders.sDocuments + "/save.bin");
	std::string sFlipped = sGood;
	// One changed bit in a scrambled byte changes the byte that is read, and with it the sums.
	sFlipped[20] = static_cast<char>(sFlipped[20] ^ 0x10);
	// The good file has 16 x 4 + 2 = 66 bytes. The second variant lacks the last trailer byte, and
	// the third ends at byte 30, halfway through the eighth number.
	const std::string sVariants[] = {sFlipped, sGood.substr(0, sGood.size() - 1), sGood.substr(0, 30)};
	for (const std::string& sBytes : sVariants)
	{
		ASSERT_TRUE(folders.WriteDocument("save.bin", sBytes));
		File file;
		ASSERT_TRUE(file.Load("save.bin", File::eModeRead, File::eLocationDocuments));
		file.bScramble = true;
		file.bCheckSum = true;
		// The results are ignored on purpose: reads past the end give zeros and mark the file
		// failed, and it is the trailer check that has to report the damage.
		for (int i = 0; i < 16; i++)
		{
			file.ReadU32();
		}
		EXPECT_FALSE(file.ReadCheckSum()) << sBytes.size();
	}
}

TEST_F(FileTest, WritingNeverDestroysThePreviousCopy)
{
	ASSERT_TRUE(folders.WriteDocument("options.bin", "good"));
	{
		File file;
		ASSERT_TRUE(file.Load("options.bin", File::eModeWrite, File::eLocationDocuments));
		file.WriteU32(1);
		file.WriteU32(2);
		// Mid-write (as at a crash) the real name still holds the previous copy.
		EXPECT_EQ(TempFolders::ReadFile(folders.sDocuments + "/options.bin"), "good");
		// Close puts the new content under the real name; up to this point a reader sees the old
		// copy.
		EXPECT_TRUE(file.Close());
	}
	EXPECT_EQ(TempFolders::ReadFile(folders.sDocuments + "/options.bin").size(), 8u);
	EXPECT_FALSE(Folders_Exists((folders.sDocuments + "/options.bin.tmp").c_str()));

	// A write that failed is not committed.
	File file;
	ASSERT_TRUE(file.Load("options.bin", File::eModeWrite, File::eLocationDocuments));
	file.WriteU32(3);
	file.ReadU32();   // not possible on a file being written: marks it failed
	EXPECT_TRUE(file.HasFailed());
	// A failed file must leave the eight bytes of the last good write in place and take its
	// temporary file away, so the caller has to look at the result of Close.
	EXPECT_FALSE(file.Close());
	EXPECT_EQ(TempFolders::ReadFile(folders.sDocuments + "/options.bin").size(), 8u);
	EXPECT_FALSE(Folders_Exists((folders.sDocuments + "/options.bin.tmp").c_str()));
}

struct StringCase
{
	int nLength;
	// The position after the string: four bytes of length plus the text rounded up to four. Length
	// 5 gives 4 + 8 = 12.
	long nConsumed;
};

void PrintTo(const StringCase& c, std::ostream* pStream)
{
	*pStream << "length " << c.nLength;
}

class FileString : public ::testing::TestWithParam<StringCase>
{
protected:
	TempFolders folders;
};

TEST_P(FileString, IsPaddedToFourBytes)
{
	const StringCase c = GetParam();
	const std::string sText(static_cast<size_t>(c.nLength), 'x');
	{
		File file;
		ASSERT_TRUE(file.Load("s.bin", File::eModeWrite, File::eLocationDocuments));
		file.bScramble = true;
		file.bCheckSum = true;
		file.WriteS32(c.nLength);
		file.Write(sText.data(), c.nLength);
		const uint8_t aPad[3] = {};
		// The outer remainder turns a padding of 4 into 0 when the length is already a multiple of
		// four; length 5 gives 3.
		file.Write(aPad, (4 - c.nLength % 4) % 4);
		// A known value right behind the padding shows that the reader stopped at the correct
		// byte.
		file.WriteU32(0xC0FFEEu);
		file.WriteCheckSum();
	}
	File file;
	ASSERT_TRUE(file.Load("s.bin", File::eModeRead, File::eLocationDocuments));
	file.bScramble = true;
	file.bCheckSum = true;
	char* szText = file.ReadString32BitAligned();
	ASSERT_NE(szText, nullptr);
	EXPECT_EQ(std::string(szText), sText);
	// The string comes from new[] and belongs to the caller.
	delete[] szText;
	EXPECT_EQ(file.Tell(), c.nConsumed);
	EXPECT_EQ(file.ReadU32(), 0xC0FFEEu);
	// The padding has to run through the sums too. A zero byte leaves nSumA alone but still adds
	// it to nSumB, so skipping the padding would break the trailer.
	EXPECT_TRUE(file.ReadCheckSum());
}

INSTANTIATE_TEST_SUITE_P(Lengths, FileString,
	::testing::Values(StringCase{0, 4}, StringCase{1, 8}, StringCase{4, 8}, StringCase{5, 12}));

TEST_F(FileTest, StringWithBadLengthGivesNull)
{
	// Two negative lengths, one byte more than the eight that follow, and the largest int, which
	// cannot be rounded up to a multiple of four without overflowing. The smallest int is written
	// as a subtraction because 2147483648 does not fit an int literal.
	for (int32_t nLength : {-1, -2147483647 - 1, 9, 0x7FFFFFFF})
	{
		{
			File file;
			ASSERT_TRUE(file.Load("s.bin", File::eModeWrite, File::eLocationDocuments));
			file.WriteS32(nLength);
			file.Write("abcdefgh", 8);
		}
		File file;
		ASSERT_TRUE(file.Load("s.bin", File::eModeRead, File::eLocationDocuments));
		EXPECT_EQ(file.ReadString32BitAligned(), nullptr) << nLength;
	}
}

// Packed data files: the whole file scrambled and checksummed from its first byte.
std::string PackedFile(const TempFolders& folders, uint32_t nVersion, int32_t nNameLength, const std::string& sName,
	const std::string& sPayload, bool bDamageTrailer = false)
{
	// Each call writes to the same path. That works because the bytes are returned as a copy and
	// the next call starts the file afresh.
	const std::string sPath = folders.sRoot + "/packed";
	{
		File file;
		file.LoadFromPath(sPath.c_str(), File::eModeWrite);
		file.bScramble = true;
		file.bCheckSum = true;
		file.WriteU32(nVersion);
		// The length is passed apart from the name, so a case can store one that does not match.
		// Unlike the strings above, the name is not padded.
		file.WriteS32(nNameLength);
		file.Write(sName.data(), static_cast<int>(sName.size()));
		file.Write(sPayload.data(), static_cast<int>(sPayload.size()));
		if (bDamageTrailer)
		{
			// Changing the running sum just before it is written gives a wrong trailer, while
			// header, name and payload stay correct.
			file.nSumB = static_cast<uint8_t>(file.nSumB + 1);
		}
		file.WriteCheckSum();
	}
	return TempFolders::ReadFile(sPath);
}

struct PackedCase
{
	const char* szLabel;
	uint32_t nVersion;
	int nNameLength;        // -1: the name's own length
	std::string sAskedName;
	std::string sStoredName;
	std::string sPayload;
	bool bDamageTrailer;
	bool bReadable;
};

void PrintTo(const PackedCase& c, std::ostream* pStream)
{
	*pStream << c.szLabel;
}

class PackedDataFile : public ::testing::TestWithParam<PackedCase>
{
protected:
	TempFolders folders;
};

TEST_P(PackedDataFile, FollowsTheHeaderRules)
{
	const PackedCase& c = GetParam();
	const std::string& sAskedName = c.sAskedName;
	const int nNameLength = c.nNameLength >= 0 ? c.nNameLength : static_cast<int>(c.sStoredName.size());
	// The file is stored under the name that will be asked for, while the name inside it may
	// differ; the reader has to compare the two.
	ASSERT_TRUE(folders.WriteBundle("res/" + sAskedName,
		PackedFile(folders, c.nVersion, nNameLength, c.sStoredName, c.sPayload, c.bDamageTrailer)));
	unsigned char* pData = nullptr;
	int nSize = -1;
	const bool bRead = File::DecrypteFileCreatedWithEncryptionTool(sAskedName.c_str(), &pData, &nSize);
	EXPECT_EQ(bRead, c.bReadable) << c.szLabel;
	if (bRead)
	{
		ASSERT_EQ(nSize, static_cast<int>(c.sPayload.size()));
		EXPECT_EQ(std::string(reinterpret_cast<char*>(pData), static_cast<size_t>(nSize)), c.sPayload);
		// On success the buffer belongs to the caller and is freed with delete[]; a refused file
		// must leave the pointer null.
		delete[] pData;
	}
	else
	{
		EXPECT_EQ(pData, nullptr);
	}
}

// 250 + 1 + 250 + 10 = 511 characters, the longest name the cases expect to be read. It is split
// into folders because common file systems limit a single name to 255 bytes.
const std::string k_sName511 = std::string(250, 'n') + "/" + std::string(250, 'm') + "/abcdefghi";

// A readable file needs version 1, a stored name equal to the one asked for, at least one payload
// byte and a matching trailer. In most of the refused cases just one of these is wrong.
INSTANTIATE_TEST_SUITE_P(Cases, PackedDataFile, ::testing::Values(
	PackedCase{"one-byte payload", 1, -1, "pic.dat", "pic.dat", "Z", false, true},
	PackedCase{"long payload", 1, -1, "pic.dat", "pic.dat", std::string(3000, 'q'), false, true},
	PackedCase{"no payload", 1, -1, "pic.dat", "pic.dat", "", false, false},
	PackedCase{"version 2", 2, -1, "pic.dat", "pic.dat", "payload", false, false},
	PackedCase{"name of 511", 1, -1, k_sName511, k_sName511, "payload", false, true},
	PackedCase{"name length 512", 1, 512, "pic.dat", "pic.dat", "payload", false, false},
	PackedCase{"other name", 1, -1, "pic.dat", "other.dat", "payload", false, false},
	PackedCase{"damaged trailer", 1, -1, "pic.dat", "pic.dat", "payload", true, false},
	PackedCase{"negative name length", 1, -7, "pic.dat", "", "payload", false, false}));

TEST_F(FileTest, PackedDataFileInDocumentsOverridesTheBundle)
{
	// 7 is the length of "pic.dat". Both copies are valid packed files, so the choice rests on the
	// folder alone.
	ASSERT_TRUE(folders.WriteBundle("res/pic.dat", PackedFile(folders, 1, 7, "pic.dat", "bundle")));
	ASSERT_TRUE(folders.WriteDocument("pic.dat", PackedFile(folders, 1, 7, "pic.dat", "documents")));
	unsigned char* pData = nullptr;
	int nSize = 0;
	ASSERT_TRUE(File::DecrypteFileCreatedWithEncryptionTool("pic.dat", &pData, &nSize));
	EXPECT_EQ(std::string(reinterpret_cast<char*>(pData), static_cast<size_t>(nSize)), "documents");
	delete[] pData;
}

TEST_F(FileTest, ShortPackedFilesAreRefused)
{
	const std::string sGood = PackedFile(folders, 1, 7, "pic.dat", "payload");
	// The good file has 4 + 4 + 7 + 7 + 2 = 24 bytes. The cuts fall before the version, inside it,
	// inside the name length, twice inside the name, and at 16, where one byte behind the 15-byte
	// header cannot hold a trailer.
	for (size_t nLength : {0, 3, 6, 10, 14, 16})
	{
		ASSERT_TRUE(folders.WriteBundle("res/pic.dat", sGood.substr(0, nLength)));
		unsigned char* pData = nullptr;
		int nSize = 0;
		EXPECT_FALSE(File::DecrypteFileCreatedWithEncryptionTool("pic.dat", &pData, &nSize)) << nLength;
	}
}

// ".tex" files
std::string TexBytes(uint32_t nFormat, uint32_t nWidth, uint32_t nHeight, int nPixelBytes, uint8_t nTrailer0,
	uint8_t nTrailer1)
{
	std::string s;
	// Three little-endian 32-bit fields make a header of 12 bytes, with the lowest byte first.
	for (uint32_t n : {nFormat, nWidth, nHeight})
	{
		for (int i = 0; i < 4; i++)
		{
			s += static_cast<char>((n >> (8 * i)) & 0xFF);
		}
	}
	for (int i = 0; i < nPixelBytes; i++)
	{
		// Neighbouring pixel bytes differ, so a shifted read shows up: byte 5 is 5 x 7 = 35.
		s += static_cast<char>(i * 7);
	}
	s += static_cast<char>(nTrailer0);
	s += static_cast<char>(nTrailer1);
	return s;
}

struct TexCase
{
	const char* szLabel;
	std::string sBytes;
	bool bReadable;
};

void PrintTo(const TexCase& c, std::ostream* pStream)
{
	*pStream << c.szLabel;
}

class PlainTexFile : public ::testing::TestWithParam<TexCase>
{
protected:
	TempFolders folders;
};

TEST_P(PlainTexFile, NeedsSizesThatFitAndAZeroTrailer)
{
	const TexCase& c = GetParam();
	ASSERT_TRUE(folders.WriteBundle("res/t.tex", c.sBytes));
	File file;
	ASSERT_TRUE(file.Load("t.tex", File::eModeRead, File::eLocationDocumentsThenResources));
	TexFileImage image;
	EXPECT_EQ(TexFile_Read(file, "t.tex", false, &image), c.bReadable) << c.szLabel;
	if (c.bReadable)
	{
		EXPECT_EQ(image.nWidth, 2u);
		EXPECT_EQ(image.nHeight, 3u);
		EXPECT_EQ(image.pPixels[5], static_cast<unsigned char>(35));
	}
	// delete[] on a null pointer does nothing, so readable and refused cases can share this line.
	delete[] image.pPixels;
}

// A 2 x 3 image needs 18 bytes in the first format and 24 in the second, so 20 are too few. A zero
// width needs no pixels and would fit, but is refused all the same. The last case is cut to 8
// bytes and ends before the height.
INSTANTIATE_TEST_SUITE_P(Cases, PlainTexFile, ::testing::Values(
	TexCase{"rgb", TexBytes(0x1907, 2, 3, 18, 0, 0), true},
	TexCase{"rgba", TexBytes(0x1908, 2, 3, 24, 0, 0), true},
	TexCase{"trailer not zero", TexBytes(0x1908, 2, 3, 24, 0, 1), false},
	TexCase{"pixels cut off", TexBytes(0x1908, 2, 3, 20, 0, 0), false},
	TexCase{"huge size", TexBytes(0x1908, 0xFFFFFFFFu, 0xFFFFFFFFu, 24, 0, 0), false},
	// 2^31 x 2^31 texels of 4 bytes are 2^64 bytes: a product taken in 64 bits wraps to 0.
	TexCase{"size whose byte count wraps to zero", TexBytes(0x1908, 0x80000000u, 0x80000000u, 0, 0, 0), false},
	TexCase{"one side larger than the file", TexBytes(0x1907, 0x40000000u, 1, 24, 0, 0), false},
	TexCase{"zero width", TexBytes(0x1908, 0, 3, 0, 0, 0), false},
	TexCase{"header only", TexBytes(0x1908, 2, 3, 0, 0, 0).substr(0, 8), false}));

TEST_F(FileTest, PackedTexFileIsDescrambledAndChecked)
{
	const std::string sFields = TexBytes(0x1907, 2, 3, 18, 0, 0);
	// The two trailer bytes are cut off because PackedFile writes a checksum trailer of its own
	// behind the payload.
	const std::string sPayload = sFields.substr(0, sFields.size() - 2);
	ASSERT_TRUE(folders.WriteBundle("res/p.tex", PackedFile(folders, 1, 5, "p.tex", sPayload)));
	File file;
	ASSERT_TRUE(file.Load("p.tex", File::eModeRead, File::eLocationDocumentsThenResources));
	TexFileImage image;
	ASSERT_TRUE(TexFile_Read(file, "p.tex", true, &image));
	EXPECT_EQ(image.nBytesPerPixel, 3);
	// The pixels start at byte 12 of the payload, after format, width and height.
	EXPECT_EQ(std::string(reinterpret_cast<char*>(image.pPixels), 18), sPayload.substr(12));
	delete[] image.pPixels;

	// The same fields with only the trailer damaged: the pixels are complete, yet the image must
	// be refused and no buffer handed out.
	ASSERT_TRUE(folders.WriteBundle("res/p.tex", PackedFile(folders, 1, 5, "p.tex", sPayload, true)));
	ASSERT_TRUE(file.Load("p.tex", File::eModeRead, File::eLocationDocumentsThenResources));
	TexFileImage damaged;
	EXPECT_FALSE(TexFile_Read(file, "p.tex", true, &damaged));
	EXPECT_EQ(damaged.pPixels, nullptr);
}
}   // namespace
