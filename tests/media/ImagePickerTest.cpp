/*
 * Exercises picking a picture from a folder: the resample to a small size, decoding by content,
 * loading by address, and the chooser's start, finish and cancel. The results meet in the global
 * g_imagePicker, which holds the picture not yet taken, the busy mark and the address of the last
 * delivered pick. A chooser pick has to be started before it is finished or cancelled, whereas
 * loading by address runs to its end within one call. The fixture gives each of its tests its own
 * folder and resets the global state and the presenter afterwards.
 */
#include "media/ImagePicker.h"

#include "media/Image.h"
#include "platform/PictureFolder.h"
#include "support/GLTest.h"
#include "support/JpegBytes.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>
#include <lodepng.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

std::string EncodeFlatJpeg(int nWidth, int nHeight, unsigned char r, unsigned char g, unsigned char b)
{
	const std::string bytes = JpegBytes(nWidth, nHeight, [=](int, int) { return Rgba{r, g, b, 255}; });
	// EXPECT is used because googletest's ASSERT macros return without a value and so do not
	// compile in a function that returns a string.
	EXPECT_FALSE(bytes.empty());
	return bytes;
}

// pixels must hold width x height entries of eType at 8 bits per channel. The encoder may by
// default store them in a smaller colour type that loses nothing, so eType describes the input
// rather than the type found in the file.
std::string EncodePng(const std::vector<unsigned char>& pixels, int nWidth, int nHeight, LodePNGColorType eType)
{
	std::vector<unsigned char> png;
	EXPECT_EQ(lodepng::encode(png, pixels, unsigned(nWidth), unsigned(nHeight), eType, 8), 0u);
	return std::string(png.begin(), png.end());
}

// One flat picture of the given bytes per pixel.
Image* NewFlatImage(int nWidth, int nHeight, int nBits, const unsigned char* pPixel)
{
	// The caller owns the result and releases it with Image_Free. Rows are packed without padding,
	// so pixel i starts at i * nChannels; nBits is 24 or 32 in these tests.
	Image* pImage = new Image;
	pImage->nWidth = nWidth;
	pImage->nHeight = nHeight;
	pImage->nBitsPerPixel = nBits;
	const size_t nChannels = size_t(nBits / 8);
	const size_t nPixels = size_t(nWidth) * size_t(nHeight);
	pImage->pPixels = new unsigned char[nPixels * nChannels];
	for (size_t i = 0; i < nPixels; ++i)
		memcpy(pImage->pPixels + i * nChannels, pPixel, nChannels);
	return pImage;
}

bool s_bPresenterAnswer = true;
int s_nPresented = 0;

// A plain function carries no state of its own, so its answer and its call count live in the two
// statics above, which SetUp resets for each test.
bool CountingPresenter()
{
	++s_nPresented;
	return s_bPresenterAnswer;
}

// A private pictures folder and a clean picker state, both put back afterwards.
class ImagePicker : public ::testing::Test
{
protected:
	void SetUp() override
	{
		PictureFolder_Set(sFolder.c_str());
		s_nPresented = 0;
		s_bPresenterAnswer = true;
	}
	void TearDown() override
	{
		// The picture is freed before the state is replaced, since the assignment would drop the
		// pointer to it. Tests may end with no picture, so this also runs with null.
		Image_Free(g_imagePicker.pPickedImage);
		g_imagePicker = ImagePickerState();
		ImagePicker_SetPresenter(nullptr);
		PictureFolder_Set(nullptr);
	}

	void Write(const std::string& sRelative, const std::string& sBytes) const
	{
		// A failed ASSERT returns from this helper alone; the calling test is marked as failed but
		// carries on.
		ASSERT_TRUE(TempFolders::WriteFile(sFolder + "/" + sRelative, sBytes));
	}

	// Must stay declared before sFolder: members are initialised in declaration order and sFolder
	// reads temp.sRoot.
	TempFolders temp;
	const std::string sFolder = temp.sRoot + "/Pictures";
};

struct SizeCase
{
	int nWidth;
	int nHeight;
	int nPickedWidth;
	int nPickedHeight;
};

class PickedSize : public ImagePicker, public ::testing::WithParamInterface<SizeCase>
{
};

TEST_P(PickedSize, LongerSideAtMost512AndWidthAMultipleOfFour)
{
	const SizeCase& c = GetParam();
	const unsigned char aPixel[3] = {10, 20, 30};
	Image* pSource = NewFlatImage(c.nWidth, c.nHeight, 24, aPixel);
	// The picker makes a picture of its own, so the source stays with the caller and is freed
	// straight away.
	CopyImageToImagePicker(pSource);
	Image_Free(pSource);
	ASSERT_NE(g_imagePicker.pPickedImage, nullptr);
	EXPECT_EQ(g_imagePicker.pPickedImage->nWidth, c.nPickedWidth);
	EXPECT_EQ(g_imagePicker.pPickedImage->nHeight, c.nPickedHeight);
	EXPECT_EQ(g_imagePicker.pPickedImage->nBitsPerPixel, 24);
}

// 4000 x 1000 scales by 512/4000 to 512 x 128. 300 x 2000 gives a width of 76.8, which becomes 76,
// the multiple of four below. 513 x 100 gives a height of 99.8, cut to 99. 3 x 3 keeps its height
// but widens to 4, and 1 x 1000 would be half a pixel wide, so the least width of 4 applies.
INSTANTIATE_TEST_SUITE_P(Cases, PickedSize, ::testing::Values(SizeCase{4000, 1000, 512, 128},
	SizeCase{300, 2000, 76, 512}, SizeCase{3, 3, 4, 3}, SizeCase{513, 100, 512, 99}, SizeCase{3264, 2448, 512, 384},
	SizeCase{1 , 1000, 4, 512}));

TEST(ImagePickerSize, EveryPickedWidthIsAMultipleOfFourAndNoSideAbove512)
{
	// The step of 7 is odd, so the widths run through all remainders modulo 4. The ranges start at
	// sides far below the limit and end at more than four times 512.
	for (int nWidth = 1; nWidth <= 2100; nWidth += 7)
	{
		for (int nHeight = 1; nHeight <= 2100; nHeight += 11)
		{
			int w = 0;
			int h = 0;
			ImagePicker_PickedSize(nWidth, nHeight, &w, &h);
			ASSERT_EQ(w % 4, 0) << nWidth << "x" << nHeight;
			// Needed besides the remainder check, because a width of 0 is also a multiple of four.
			ASSERT_GE(w, 4);
			ASSERT_GE(h, 1);
			ASSERT_LE(w, 512);
			ASSERT_LE(h, 512);
		}
	}
}

// A flat colour stays flat through the area average, up and down; straight alpha keeps a
// half-transparent colour as it was instead of darkening it.
TEST_F(ImagePicker, TheResampleKeepsAFlatColourAndStraightAlpha)
{
	const struct
	{
		int nWidth;
		int nHeight;
		int nBits;
		// For the 24-bit cases the fourth byte is a filler: nChannels is 3 there, so it is neither
		// copied nor compared.
		unsigned char aPixel[4];
	} cases[] = {{1000, 750, 24, {200, 100, 50, 0}}, {3, 3, 24, {7, 250, 128, 0}}, {777, 123, 32, {90, 180, 240, 128}},
		{1, 1000, 32, {255, 0, 10, 3}}};
	for (const auto& c : cases)
	{
		Image* pSource = NewFlatImage(c.nWidth, c.nHeight, c.nBits, c.aPixel);
		CopyImageToImagePicker(pSource);
		Image_Free(pSource);
		const Image* pPicked = g_imagePicker.pPickedImage;
		ASSERT_NE(pPicked, nullptr);
		ASSERT_EQ(pPicked->nBitsPerPixel, c.nBits);
		const int nChannels = c.nBits / 8;
		for (int i = 0; i < pPicked->nWidth * pPicked->nHeight; ++i)
			for (int k = 0; k < nChannels; ++k)
				ASSERT_NEAR(pPicked->pPixels[i * nChannels + k], c.aPixel[k], 1) << c.nWidth << "x" << c.nHeight;
	}
}

// Halving a row of transparent red and opaque blue pixels: the transparent red lends no colour,
// so each picked pixel is the blue at half coverage.
TEST_F(ImagePicker, TransparentPixelsLendNoColour)
{
	std::vector<unsigned char> row(1024 * 4, 0);
	for (int x = 0; x < 1024; ++x)
	{
		unsigned char* p = row.data() + x * 4;
		// Even columns are red with alpha 0, odd columns are blue 200 with alpha 255; the other
		// bytes keep the zeros of the vector.
		if (x % 2 == 0)
			p[0] = 255, p[3] = 0;
		else
			p[2] = 200, p[3] = 255;
	}
	Image source;
	source.nWidth = 1024;
	source.nHeight = 1;
	source.nBitsPerPixel = 32;
	// The image merely borrows the vector's memory. The pointer is cleared after the copy so that
	// the vector stays the one owner of the bytes.
	source.pPixels = row.data();
	CopyImageToImagePicker(&source);
	source.pPixels = nullptr;
	const Image* pPicked = g_imagePicker.pPickedImage;
	ASSERT_NE(pPicked, nullptr);
	ASSERT_EQ(pPicked->nWidth, 512);
	ASSERT_EQ(pPicked->nHeight, 1);
	for (int x = 0; x < 512; x += 51)
	{
		const unsigned char* p = pPicked->pPixels + x * 4;
		// A picked pixel covers one red and one blue source pixel. Weighted by alpha, red is (255
		// * 0 + 0 * 255) / 255 = 0 and blue is 200 * 255 / 255 = 200, while alpha averages to
		// 127.5. A plain mean would give red 127 and blue 100.
		EXPECT_EQ(p[0], 0) << x;
		EXPECT_EQ(p[2], 200) << x;
		EXPECT_NEAR(p[3], 128, 1) << x;
	}
}

TEST_F(ImagePicker, ABigJpegDecodesScaledDownAndPicks512By384)
{
	Write("big.jpg", EncodeFlatJpeg(4000, 3000, 60, 160, 90));
	Image* pDecoded = ImagePicker_DecodeFile((sFolder + "/big.jpg").c_str());
	ASSERT_NE(pDecoded, nullptr);
	// The picked size is 512 x 384, and the decoder may shrink only as far as both sides stay at
	// least that. A quarter gives 1000 x 750; an eighth would give 500 x 375, which is too small.
	EXPECT_EQ(pDecoded->nWidth, 1000);
	EXPECT_EQ(pDecoded->nHeight, 750);
	Image_Free(pDecoded);

	// The same file again, now by address: the prefix stands for the pictures folder, and no
	// presenter is needed.
	ASSERT_EQ(Image_LoadFromAssetPath("pictures:big.jpg"), 1);
	const Image* pPicked = g_imagePicker.pPickedImage;
	ASSERT_NE(pPicked, nullptr);
	EXPECT_EQ(pPicked->nWidth, 512);
	EXPECT_EQ(pPicked->nHeight, 384);
	EXPECT_EQ(pPicked->nBitsPerPixel, 24);
	// The stride of 997 shares no factor with the width of 512, so the roughly 200 samples fall in
	// different columns as well as rows.
	for (int i = 0; i < pPicked->nWidth * pPicked->nHeight; i += 997)
	{
		EXPECT_NEAR(pPicked->pPixels[i * 3 + 0], 60, 2);
		EXPECT_NEAR(pPicked->pPixels[i * 3 + 1], 160, 2);
		EXPECT_NEAR(pPicked->pPixels[i * 3 + 2], 90, 2);
	}
}

// Transparency decides the bits: an alpha channel or a transparency chunk gives 32 bits with the
// alpha, anything else 24; the first bytes decide the decoder, not the name.
TEST_F(ImagePicker, PngWithAlphaGivesThirtyTwoBitsAndEverythingElseTwentyFour)
{
	const std::vector<unsigned char> rgba(16 * 8 * 4, 77);
	const std::vector<unsigned char> rgb(16 * 8 * 3, 99);
	Write("alpha.png", EncodePng(rgba, 16, 8, LCT_RGBA));
	Write("plain.png", EncodePng(rgb, 16, 8, LCT_RGB));
	Write("grey.png", EncodePng(std::vector<unsigned char>(16 * 8, 50), 16, 8, LCT_GREY));
	Write("photo.jpeg", EncodeFlatJpeg(16, 8, 1, 2, 3));
	// PNG bytes under a JPEG name, expected to decode just like alpha.png.
	Write("named-wrong.jpg", EncodePng(rgba, 16, 8, LCT_RGBA));
	Write("notes.png", "just some text, long enough to look at");
	Write("empty.jpg", "");
	const struct
	{
		const char* szName;
		int nBits;   // 0: nothing decodes
		// The expected first byte. Grey 50 must come back repeated over three channels, since such
		// a file is expected as 24 bits.
		unsigned char nFirst;
	} cases[] = {{"alpha.png", 32, 77}, {"plain.png", 24, 99}, {"grey.png", 24, 50}, {"photo.jpeg", 24, 1},
		{"named-wrong.jpg", 32, 77}, {"notes.png", 0, 0}, {"empty.jpg", 0, 0}, {"missing.png", 0, 0}};
	for (const auto& c : cases)
	{
		Image* pImage = ImagePicker_DecodeFile((sFolder + "/" + c.szName).c_str());
		if (c.nBits == 0)
		{
			EXPECT_EQ(pImage, nullptr) << c.szName;
			continue;
		}
		ASSERT_NE(pImage, nullptr) << c.szName;
		EXPECT_EQ(pImage->nBitsPerPixel, c.nBits) << c.szName;
		EXPECT_NEAR(pImage->pPixels[0], c.nFirst, 2) << c.szName;
		if (c.nBits == 32)
		{
			// PNG is lossless, so the alpha has to match exactly; the tolerance above is there for
			// the JPEG.
			EXPECT_EQ(pImage->pPixels[3], 77) << c.szName;
		}
		Image_Free(pImage);
	}
}

struct AddressCase
{
	const char* szName;
	const char* szAddress;
	// The return value: 1 when the address is accepted, even if its file is missing, and 0 when
	// the address itself is refused.
	int nResult;
	// Whether a picture is waiting afterwards. It is consulted only for accepted addresses.
	bool bPicture;
};

class LoadByAddress : public ImagePicker, public ::testing::WithParamInterface<AddressCase>
{
};

// Only an address inside the pictures folder loads; a well-formed address whose file is gone
// starts, ends at once and delivers nothing.
TEST_P(LoadByAddress, OnlyPathsInsideThePicturesFolder)
{
	const AddressCase& c = GetParam();
	Write("sub/c.jpg", EncodeFlatJpeg(8, 8, 10, 20, 30));
	// This file makes sub/../x.png lead to something that exists, so its refusal comes from the
	// path's form and not from a missing file.
	Write("x.png", EncodePng(std::vector<unsigned char>(8 * 8 * 4, 1), 8, 8, LCT_RGBA));
	const unsigned char aPixel[3] = {1, 1, 1};
	// A 4 x 4 picture stands in as the untaken one; its width tells it from the 8 x 8 files on
	// disk.
	g_imagePicker.pPickedImage = NewFlatImage(4, 4, 24, aPixel);
	EXPECT_EQ(Image_LoadFromAssetPath(c.szAddress), c.nResult);
	EXPECT_EQ(g_imagePicker.bBusy, 0);
	if (c.nResult == 0)
	{
		// Nothing changed: the untaken picture is still there.
		ASSERT_NE(g_imagePicker.pPickedImage, nullptr);
		EXPECT_EQ(g_imagePicker.pPickedImage->nWidth, 4);
		return;
	}
	// An accepted address drops the untaken picture even when nothing replaces it: the missing
	// file must leave null here, not the 4 x 4 picture.
	EXPECT_EQ(g_imagePicker.pPickedImage != nullptr, c.bPicture);
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadByAddress,
	::testing::Values(AddressCase{"InASubfolder", "pictures:sub/c.jpg", 1, true},
		AddressCase{"Missing", "pictures:sub/gone.jpg", 1, false},
		AddressCase{"Parent", "pictures:../x.png", 0, false},
		AddressCase{"ParentInside", "pictures:sub/../x.png", 0, false},
		AddressCase{"Absolute", "/etc/x.png", 0, false},
		AddressCase{"AbsoluteAfterPrefix", "pictures:/etc/x.png", 0, false},
		AddressCase{"Empty", "", 0, false},
		AddressCase{"PrefixOnly", "pictures:", 0, false},
		AddressCase{"Null", nullptr, 0, false},
		AddressCase{"PhoneLibrary", "assets-library://asset/asset.JPG?id=1", 0, false},
		AddressCase{"DoubleSlash", "pictures:sub//c.jpg", 0, false}),
	[](const ::testing::TestParamInfo<AddressCase>& info) { return std::string(info.param.szName); });

TEST_F(ImagePicker, AnAddressTooLongForItsFieldIsRefused)
{
	// The address is 9 + 200 + 4 = 213 characters and otherwise well formed. A missing file alone
	// would give 1, so the 0 comes from the length.
	const std::string sAddress = std::string("pictures:") + std::string(200, 'a') + ".png";
	EXPECT_EQ(Image_LoadFromAssetPath(sAddress.c_str()), 0);
}

TEST_F(ImagePicker, TheChooserOpensOnlyWithAFolderAndAPresenter)
{
	const unsigned char aPixel[3] = {1, 1, 1};
	// No pictures folder: nothing is asked of the presenter, and an untaken picture is freed all the same.
	ImagePicker_SetPresenter(CountingPresenter);
	g_imagePicker.pPickedImage = NewFlatImage(4, 4, 24, aPixel);
	EXPECT_EQ(Image_StartLoadFromFilePicker(), 0);
	EXPECT_EQ(g_imagePicker.pPickedImage, nullptr);
	EXPECT_EQ(s_nPresented, 0);

	// Writing the first file brings the folder into being, so from here on the presenter decides
	// the outcome.
	Write("a.png", EncodePng(std::vector<unsigned char>(4 * 4 * 3, 5), 4, 4, LCT_RGB));
	ImagePicker_SetPresenter(nullptr);
	EXPECT_EQ(Image_StartLoadFromFilePicker(), 0);
	EXPECT_EQ(g_imagePicker.bBusy, 0);

	ImagePicker_SetPresenter(CountingPresenter);
	s_bPresenterAnswer = false;
	// The presenter was asked, as the count of 1 shows, but declined, so the busy mark must not
	// remain set.
	EXPECT_EQ(Image_StartLoadFromFilePicker(), 0);
	EXPECT_EQ(g_imagePicker.bBusy, 0);
	EXPECT_EQ(s_nPresented, 1);

	s_bPresenterAnswer = true;
	// The number is only required to change with a successful start, not to grow by a given step.
	const uint32_t nPickBefore = ImagePicker_GetPickNumber();
	EXPECT_EQ(Image_StartLoadFromFilePicker(), 1);
	EXPECT_EQ(g_imagePicker.bBusy, 1);
	EXPECT_NE(ImagePicker_GetPickNumber(), nPickBefore);
}

TEST_F(ImagePicker, APickDeliversThePictureAndItsAddressAndEndsBusy)
{
	// 40 x 20 is below 512 and its width is already a multiple of four, so the picture should keep
	// its size.
	Write("sub/c.jpg", EncodeFlatJpeg(40, 20, 10, 20, 30));
	// The signature is right but no chunks follow, so the content is taken for a PNG and then
	// fails to decode.
	Write("broken.png", "\x89PNG\r\n\x1a\n not really");
	ImagePicker_SetPresenter(CountingPresenter);

	// A finish while nothing is picked is ignored.
	EXPECT_FALSE(ImagePicker_FinishPick("sub/c.jpg"));
	EXPECT_EQ(g_imagePicker.pPickedImage, nullptr);

	ASSERT_EQ(Image_StartLoadFromFilePicker(), 1);
	EXPECT_TRUE(ImagePicker_FinishPick("sub/c.jpg"));
	EXPECT_EQ(g_imagePicker.bBusy, 0);
	ASSERT_NE(g_imagePicker.pPickedImage, nullptr);
	EXPECT_EQ(g_imagePicker.pPickedImage->nWidth, 40);
	EXPECT_STREQ(g_imagePicker.szAssetAddress, "pictures:sub/c.jpg");

	// A second pick while the first picture is untaken frees it (the leak check sees to that).
	ASSERT_EQ(Image_StartLoadFromFilePicker(), 1);
	// The untaken picture is released by the start itself, before it is known whether the new pick
	// will deliver anything.
	EXPECT_EQ(g_imagePicker.pPickedImage, nullptr);
	EXPECT_FALSE(ImagePicker_FinishPick("broken.png"));
	EXPECT_EQ(g_imagePicker.bBusy, 0);
	EXPECT_EQ(g_imagePicker.pPickedImage, nullptr);
	// A failed pick leaves the address of the last successful one in place.
	EXPECT_STREQ(g_imagePicker.szAssetAddress, "pictures:sub/c.jpg");

	ASSERT_EQ(Image_StartLoadFromFilePicker(), 1);
	ImagePicker_FinishCancel();
	EXPECT_EQ(g_imagePicker.bBusy, 0);
	EXPECT_EQ(g_imagePicker.pPickedImage, nullptr);
	// A finish that arrives after the cancel is ignored, just like one with no pick begun.
	EXPECT_FALSE(ImagePicker_FinishPick("sub/c.jpg"));
	EXPECT_EQ(g_imagePicker.pPickedImage, nullptr);
}

}
