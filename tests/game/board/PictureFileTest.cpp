/*
 * Checks how custom deck and grip pictures are named, stored and read back, and how the game
 * records that a board slot has one. A stored picture is three 32-bit words for width, height and
 * bits per pixel, then the pixels, then one check byte. That byte is the XOR of all pixel bytes,
 * begun from a value that depends on the picture kind. The tests write files through the game's
 * own writer or byte by byte, and a file that breaks a rule must read as null.
 */
#include "game/board/PictureFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "board/Skateboard.h"
#include "game/frame/Game.h"
#include "game/progress/Stats.h"
#include "media/Image.h"
#include "online/VlServer.h"
#include "platform/Folders.h"
#include "support/SaveFileBytes.h"
#include "support/TempFolders.h"
#include "support/TestBuild.h"

namespace
{

struct NameCase
{
	PictureKind eKind;
	int64_t nUser;
	int nSlot;
	const char* szExpected;
};

class PictureNames : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(PictureNames, FollowTheAccountAndSlot)
{
	const NameCase& c = GetParam();
	char szName[k_nPictureFileNameSize];
	PictureFile_Name(c.eKind, c.nUser, c.nSlot, szName);
	EXPECT_STREQ(szName, c.szExpected);
}

// Slots 3 and 9 add a suffix to the name, while 0 and 12 leave just the account. With account -1
// the slot is dropped too, so slot 5 still gives deckimg.bin.
INSTANTIATE_TEST_SUITE_P(Cases, PictureNames,
	::testing::Values(NameCase{ePictureDeck, 123456789012, 0, "deckimg_123456789012.bin"},
		NameCase{ePictureDeck, 123456789012, 3, "deckimg_123456789012_3.bin"},
		NameCase{ePictureDeck, 123456789012, 12, "deckimg_123456789012.bin"},
		NameCase{ePictureGrip, 123456789012, 9, "gripimg_123456789012_9.bin"},
		NameCase{ePictureDeck, -1, 0, "deckimg.bin"}, NameCase{ePictureDeck, -1, 5, "deckimg.bin"},
		NameCase{ePictureGrip, -1, 12, "gripimg.bin"}));

class PictureFiles : public ::testing::Test
{
protected:
	void SetUp() override
	{
		std::filesystem::create_directories(temp.sDocuments);
		Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), TestBuild_BinaryDir());
	}
	void TearDown() override { Folders_Reset(); }

	// The image only points into the caller's vector, which must outlive it and not be resized.
	// The bytes run 7, 38, 69 and so on, wrapping past 255, so shifted or swapped pixels would be
	// noticed.
	static Image MakeImage(int w, int h, int nBits, std::vector<unsigned char>& pixels)
	{
		pixels.resize(static_cast<size_t>(w * h * nBits / 8));
		for (size_t i = 0; i < pixels.size(); ++i)
			pixels[i] = static_cast<unsigned char>(i * 31 + 7);
		Image image;
		image.nWidth = w;
		image.nHeight = h;
		image.nBitsPerPixel = nBits;
		image.pPixels = pixels.data();
		return image;
	}

	std::string Path(const char* szName) const { return temp.sDocuments + "/" + szName; }

	TempFolders temp;
};

TEST_F(PictureFiles, RoundTripsAtBothDepths)
{
	for (int nBits : {24, 32})
	{
		for (PictureKind eKind : {ePictureDeck, ePictureGrip})
		{
			std::vector<unsigned char> pixels;
			const Image image = MakeImage(5, 3, nBits, pixels);
			ASSERT_TRUE(PictureFile_Write("p.bin", eKind, image));
			// For 5 by 3 pixels this is 12 + 45 + 1 = 58 bytes at 24 bits and 12 + 60 + 1 = 73 at
			// 32 bits.
			EXPECT_EQ(TempFolders::ReadFile(Path("p.bin")).size(), 12u + pixels.size() + 1u);
			Image* pRead = PictureFile_Read("p.bin", eKind);
			ASSERT_NE(pRead, nullptr) << nBits;
			EXPECT_EQ(pRead->nWidth, 5);
			EXPECT_EQ(pRead->nHeight, 3);
			EXPECT_EQ(pRead->nBitsPerPixel, nBits);
			EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), pRead->pPixels));
			// The reader hands over ownership of the image, so each successful read needs its own
			// free.
			Image_Free(pRead);
			// The other kind's start value does not match.
			EXPECT_EQ(PictureFile_Read("p.bin", eKind == ePictureDeck ? ePictureGrip : ePictureDeck), nullptr);
		}
	}
}

struct DamagedCase
{
	const char* szName;
	uint32_t nWidth;
	uint32_t nHeight;
	uint32_t nBits;
	int nExtraBytes;      // bytes more (or fewer) than the picture needs
	bool bBreakCheck;
};

class DamagedPictureFile : public PictureFiles, public ::testing::WithParamInterface<DamagedCase>
{
};

TEST_P(DamagedPictureFile, IsTreatedAsMissing)
{
	const DamagedCase& c = GetParam();
	const uint64_t nBytes = static_cast<uint64_t>(c.nWidth) * c.nHeight * (c.nBits / 8);
	// The cap keeps HugeAnnounced small on disk: its header promises 67,108,864 bytes but 4096
	// follow. OneByteShort needs 4 * 4 * 3 = 48 bytes and gets 47; the -1 wraps in the unsigned
	// sum and so takes one away.
	const size_t nPixels = static_cast<size_t>(std::min<uint64_t>(nBytes, 4096) + std::max(c.nExtraBytes, -1));
	std::string sPixels(nPixels, '\x11');
	// The deck's start value. The check byte is computed over the bytes really written, so it also
	// matches in the cases with a wrong length.
	uint8_t nCheck = 0x5D;
	for (char ch : sPixels)
		nCheck ^= static_cast<uint8_t>(ch);
	// Flipping one bit is enough: the 64 equal bytes of WrongCheckByte cancel out in pairs,
	// leaving 0x5D, and 0x5C is stored.
	if (c.bBreakCheck)
		nCheck ^= 1;
	SaveFileBytes bytes;
	bytes.U32(c.nWidth).U32(c.nHeight).U32(c.nBits).Bytes(sPixels).U8(nCheck);
	ASSERT_TRUE(TempFolders::WriteFile(Path("d.bin"), bytes.Plain()));
	EXPECT_EQ(PictureFile_Read("d.bin", ePictureDeck), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedPictureFile,
	::testing::Values(DamagedCase{"WrongCheckByte", 4, 4, 32, 0, true}, DamagedCase{"SixteenBits", 4, 4, 16, 0, false},
		DamagedCase{"ZeroWidth", 0, 4, 32, 0, false}, DamagedCase{"TooWide", 4097, 1, 24, 0, false},
		DamagedCase{"HugeAnnounced", 4096, 4096, 32, 0, false}, DamagedCase{"OneByteShort", 4, 4, 24, -1, false},
		DamagedCase{"OneByteLong", 4, 4, 24, 1, false}),
	[](const ::testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.szName); });

TEST_F(PictureFiles, AGoodFileOfTheSameShapeIsRead)
{
	// The damaged cases above fail for their fault alone: the same file made right is read.
	std::string sPixels(48, '\x11');
	uint8_t nCheck = 0x5D;
	for (char ch : sPixels)
		nCheck ^= static_cast<uint8_t>(ch);
	SaveFileBytes bytes;
	bytes.U32(4).U32(4).U32(24).Bytes(sPixels).U8(nCheck);
	ASSERT_TRUE(TempFolders::WriteFile(Path("d.bin"), bytes.Plain()));
	Image* pImage = PictureFile_Read("d.bin", ePictureDeck);
	ASSERT_NE(pImage, nullptr);
	Image_Free(pImage);
}

// The slot's mark and the file are separate results: the return value tells whether the file was
// written, while the mark is set either way.
TEST_F(PictureFiles, SavingMarksTheSlotEvenWhenTheFileCannotBeWritten)
{
	const int64_t nUserBefore = VlServer_nUserId;
	const int32_t nSlotBefore = g_stats.nCurrentBoardSlot;
	// Account 77 and slot 4 together give the file name deckimg_77_4.bin looked for below.
	VlServer_nUserId = 77;
	g_stats.nCurrentBoardSlot = 4;
	g_stats.aBoardSlot[4].nCustomDeck = 0;
	g_stats.aBoardSlot[4].nCustomGrip = 0;
	std::vector<unsigned char> pixels;
	Image image = MakeImage(3, 2, 24, pixels);
	EXPECT_TRUE(g_game.SaveDeckImage(&image));
	EXPECT_TRUE(std::filesystem::exists(Path("deckimg_77_4.bin")));
	EXPECT_EQ(g_stats.aBoardSlot[4].nCustomDeck, 1u);
	// Saving a deck must leave the grip's mark alone.
	EXPECT_EQ(g_stats.aBoardSlot[4].nCustomGrip, 0u);

	// A folder of the file's name cannot be replaced by a file.
	std::filesystem::create_directories(Path("gripimg_77_4.bin"));
	EXPECT_FALSE(g_game.SaveGripImage(&image));
	EXPECT_EQ(g_stats.aBoardSlot[4].nCustomGrip, 1u);
	// Stats and account are globals, so the marks are cleared and the account and slot put back
	// for the tests that follow.
	g_stats.aBoardSlot[4].nCustomDeck = 0;
	g_stats.aBoardSlot[4].nCustomGrip = 0;
	VlServer_nUserId = nUserBefore;
	g_stats.nCurrentBoardSlot = nSlotBefore;
}

} // namespace
