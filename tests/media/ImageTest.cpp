/*
 * Tests decoding JPEG and PNG into 24-bit or 32-bit pixels, from memory and from files. Most tests
 * encode a picture with known samples, damage or patch the bytes where needed, decode them and
 * compare size, depth and pixels; a refusal is a null image. Pictures that decode are handed to
 * Image_Free at the end of a test. The file tests put pictures into temporary bundle and document
 * folders and share the global path override, which their fixture resets. The last part covers
 * JPEGs shrunk while decoding and sizes read from the header alone.
 */
#include "media/Image.h"

#include <gtest/gtest.h>
#include <lodepng.h>

#include "support/JpegBytes.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

extern "C" {
#include <jpeglib.h>
}

namespace
{

// rgb must hold width x height x 3 bytes in packed rows.
std::vector<unsigned char> EncodeJpeg(const std::vector<unsigned char>& rgb, int nWidth, int nHeight)
{
	const std::string bytes = JpegBytes_FromRgb(rgb.data(), nWidth, nHeight);
	EXPECT_FALSE(bytes.empty());
	return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

// A JPEG of one flat colour, at the best quality so colours survive within a step or two.
std::vector<unsigned char> EncodeFlatJpeg(int nWidth, int nHeight, unsigned char r, unsigned char g, unsigned char b)
{
	// Widening the width first makes the whole product a size_t, so it cannot overflow int.
	std::vector<unsigned char> rgb(static_cast<size_t>(nWidth) * nHeight * 3);
	for (size_t i = 0; i < rgb.size(); i += 3)
	{
		rgb[i] = r;
		rgb[i + 1] = g;
		rgb[i + 2] = b;
	}
	return EncodeJpeg(rgb, nWidth, nHeight);
}

// Noise, so that most of the file is entropy-coded scan data.
std::vector<unsigned char> EncodeNoiseJpeg(int nWidth, int nHeight)
{
	std::vector<unsigned char> rgb(static_cast<size_t>(nWidth) * nHeight * 3);
	unsigned nSeed = 12345;
	for (unsigned char& c : rgb)
	{
		// The fixed seed gives the same file on each run. The top byte is used because the low
		// bits of such a generator repeat after short periods.
		nSeed = nSeed * 1103515245u + 12345u;
		c = static_cast<unsigned char>(nSeed >> 24);
	}
	return EncodeJpeg(rgb, nWidth, nHeight);
}

// Single interleaves the components in one scan, Progressive refines the picture over several, and
// OneScanPerComponent stores the components one after another at full precision.
enum class ScanPlan { Single, Progressive, OneScanPerComponent };

// A JPEG through libjpeg's own encoder, for what the compact encoder cannot write: inks, several
// scans. Every component is sampled at full size; quality 100, so a flat 8 x 8 block decodes to
// exactly the values it was given.
std::vector<unsigned char> EncodeLibjpeg(const std::vector<unsigned char>& samples, int nWidth, int nHeight,
	J_COLOR_SPACE eInput, J_COLOR_SPACE eStored, ScanPlan ePlan)
{
	jpeg_compress_struct info;
	jpeg_error_mgr error;
	// The error manager has to be in place before jpeg_create_compress, which may already report
	// through it. The standard one ends the process on a fatal error, so a mistake in the set-up
	// stops the whole test program.
	info.err = jpeg_std_error(&error);
	jpeg_create_compress(&info);
	unsigned char* pOut = nullptr;
	unsigned long nOutSize = 0;
	// Starting from a null buffer, libjpeg allocates the output with malloc and sets pointer and
	// size by the time compression finishes. The bytes are then copied and the buffer released
	// with free.
	jpeg_mem_dest(&info, &pOut, &nOutSize);
	info.image_width = static_cast<JDIMENSION>(nWidth);
	info.image_height = static_cast<JDIMENSION>(nHeight);
	info.in_color_space = eInput;
	info.input_components = eInput == JCS_CMYK ? 4 : 3;
	// The order matters: the defaults depend on the input colour space, and jpeg_set_colorspace
	// then sets up the components again, with sampling factors of its own. The loop that sets
	// these to 1 therefore has to come last.
	jpeg_set_defaults(&info);
	jpeg_set_colorspace(&info, eStored);
	jpeg_set_quality(&info, 100, TRUE);
	for (int c = 0; c < info.num_components; ++c)
		info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
	// Stays at function scope because info keeps only a pointer to it while compressing. Four
	// entries suffice for the four components of an ink picture.
	jpeg_scan_info scans[4] = {};
	if (ePlan == ScanPlan::Progressive)
		jpeg_simple_progression(&info);
	else if (ePlan == ScanPlan::OneScanPerComponent)
	{
		for (int c = 0; c < info.num_components; ++c)
		{
			scans[c].comps_in_scan = 1;
			scans[c].component_index[0] = c;
			// Se is the last coefficient of the scan. With the zeros from the initialiser for the
			// other fields, each scan carries coefficients 0 to 63 at full precision.
			scans[c].Se = 63;
		}
		info.scan_info = scans;
		info.num_scans = info.num_components;
	}
	jpeg_start_compress(&info, TRUE);
	const size_t nRowBytes = static_cast<size_t>(nWidth) * info.input_components;
	while (info.next_scanline < info.image_height)
	{
		// next_scanline is advanced by jpeg_write_scanlines, which also moves the loop on. The
		// cast is needed because libjpeg's row type is not const, although the encoder only reads
		// the samples.
		JSAMPROW pRow = const_cast<unsigned char*>(samples.data()) + nRowBytes * info.next_scanline;
		jpeg_write_scanlines(&info, &pRow, 1);
	}
	jpeg_finish_compress(&info);
	jpeg_destroy_compress(&info);
	std::vector<unsigned char> result(pOut, pOut + nOutSize);
	free(pOut);
	return result;
}

struct InksCase
{
	const char* szName;
	J_COLOR_SPACE eStored;
	int nFlags;
	int nTolerance;   // YCCK passes the inks through a colour transform and back
};

class JpegInks : public ::testing::TestWithParam<InksCase> {};

// Inks per 8 x 8 block, spread so that rounding and truncation of the mix differ in many blocks.
void BlockInks(int x, int y, unsigned char inks[4])
{
	// Integer division makes all pixels of an 8 x 8 block alike. Sums above 255 wrap: in the block
	// at (12, 7) the third ink is 852 + 119 + 10 = 981, stored as 213.
	const int bx = x / 8, by = y / 8;
	inks[0] = static_cast<unsigned char>(bx * 37 + by * 11 + 40);
	inks[1] = static_cast<unsigned char>(bx * 53 + by * 29 + 90);
	inks[2] = static_cast<unsigned char>(bx * 71 + by * 17 + 10);
	inks[3] = static_cast<unsigned char>(bx * 13 + by * 31 + 128);
}

TEST_P(JpegInks, MixInvertedInksIntoTheLayoutOfAnyJpeg)
{
	const InksCase c = GetParam();
	// Neither side is a power of two or a multiple of 8, so padding and partly filled blocks at
	// the edges are both covered.
	const int nWidth = 100, nHeight = 60;
	std::vector<unsigned char> inks(static_cast<size_t>(nWidth) * nHeight * 4);
	for (int y = 0; y < nHeight; ++y)
		for (int x = 0; x < nWidth; ++x)
			BlockInks(x, y, &inks[(static_cast<size_t>(y) * nWidth + x) * 4]);
	const std::vector<unsigned char> jpeg = EncodeLibjpeg(inks, nWidth, nHeight, JCS_CMYK, c.eStored, ScanPlan::Single);

	Image* pImage = Image_DecodeJpg(jpeg.data(), jpeg.size(), c.nFlags);
	ASSERT_NE(nullptr, pImage);
	const bool bKeep = (c.nFlags & k_nImageFlagKeepSize) != 0;
	const bool bAlpha = (c.nFlags & k_nImageFlagAlphaFromColour) != 0;
	EXPECT_EQ(bKeep ? nWidth : 128, pImage->nWidth);
	EXPECT_EQ(bKeep ? nHeight : 64, pImage->nHeight);
	const int nBytes = bAlpha ? 4 : 3;
	ASSERT_EQ(nBytes * 8, pImage->nBitsPerPixel);

	int nRoundedAwayFromTruncation = 0;
	for (int y = 0; y < pImage->nHeight; ++y)
	{
		for (int x = 0; x < pImage->nWidth; ++x)
		{
			const unsigned char* p = pImage->pPixels + (static_cast<size_t>(y) * pImage->nWidth + x) * nBytes;
			// Beyond the picture all channels must be zero, alpha included. This area exists only
			// when the size is not kept.
			if (x >= nWidth || y >= nHeight)
			{
				for (int k = 0; k < nBytes; ++k)
					ASSERT_EQ(0, p[k]) << x << "," << y;
				continue;
			}
			unsigned char ink[4];
			BlockInks(x, y, ink);
			for (int k = 0; k < 3; ++k)
			{
				// Inks are stored inverted, so 255 means none and the product with the fourth is
				// the colour. Block (1, 0) has a first ink of 77 and a fourth of 141: 77 * 141 /
				// 255 = 42.58 rounds to 43, where truncation would give 42.
				const int nExpected = static_cast<int>(ink[k] * ink[3] / 255.0 + 0.5);
				nRoundedAwayFromTruncation += nExpected != ink[k] * ink[3] / 255;
				ASSERT_NEAR(nExpected, p[k], c.nTolerance) << x << "," << y << " channel " << k;
			}
			if (bAlpha)
			{
				// Alpha is compared with the mean of the decoded channels, not of the expected
				// ones, so colour tolerance does not enter.
				ASSERT_EQ((p[0] + p[1] + p[2]) / 3, p[3]) << x << "," << y;
			}
		}
	}
	// Guards the test data: if rounding and truncation agreed nearly everywhere, the cases with
	// tolerance 0 could not tell one from the other.
	EXPECT_GT(nRoundedAwayFromTruncation, 100);
	Image_Free(pImage);
}

INSTANTIATE_TEST_SUITE_P(Cases, JpegInks, ::testing::Values(
	InksCase{"Cmyk", JCS_CMYK, 0, 0},
	InksCase{"CmykKeptSize", JCS_CMYK, k_nImageFlagKeepSize, 0},
	InksCase{"CmykAlpha", JCS_CMYK, k_nImageFlagAlphaFromColour, 0},
	InksCase{"CmykAlphaKeptSize", JCS_CMYK, k_nImageFlagAlphaFromColour | k_nImageFlagKeepSize, 0},
	InksCase{"Ycck", JCS_YCCK, 0, 2},
	InksCase{"YcckKeptSize", JCS_YCCK, k_nImageFlagKeepSize, 2},
	InksCase{"YcckAlpha", JCS_YCCK, k_nImageFlagAlphaFromColour, 2},
	InksCase{"YcckAlphaKeptSize", JCS_YCCK, k_nImageFlagAlphaFromColour | k_nImageFlagKeepSize, 2}),
	[](const ::testing::TestParamInfo<InksCase>& info) { return std::string(info.param.szName); });

struct EndingCase
{
	const char* szName;
	ScanPlan ePlan;
	int nCut;           // bytes cut from the end; -1: a third of the file; -2: from the last scan on
	bool bDecodes;
};

class JpegEnding : public ::testing::TestWithParam<EndingCase> {};

// Only the end marker may be missing: then the picture is the complete file's, pixel for pixel.
// Where coded data or a whole scan is missing the file is refused.
TEST_P(JpegEnding, OnlyTheEndMarkerMayBeMissing)
{
	const EndingCase c = GetParam();
	std::vector<unsigned char> rgb(64 * 64 * 3);
	unsigned nSeed = 777;
	for (unsigned char& v : rgb)
	{
		nSeed = nSeed * 1103515245u + 12345u;
		v = static_cast<unsigned char>(nSeed >> 24);
	}
	const std::vector<unsigned char> jpeg = EncodeLibjpeg(rgb, 64, 64, JCS_RGB, JCS_YCbCr, c.ePlan);
	// The cuts below count on the file ending in the two-byte end marker 0xFF 0xD9.
	ASSERT_EQ(0xD9, jpeg.back());

	// For the codes -1 and -2 the subtraction gives a length past the end of the data; the
	// branches below replace it before it is used.
	size_t nKeep = jpeg.size() - c.nCut;
	if (c.nCut == -1)
		nKeep = jpeg.size() * 2 / 3;
	else if (c.nCut == -2)
	{
		// Inside coded data a 0xFF is always followed by 0, so this is the last scan's header.
		nKeep = 0;
		// Walks backwards, so the first match is the last scan. The marker itself falls outside
		// the kept length, and nKeep doubles as the loop's stop signal.
		for (size_t i = jpeg.size() - 2; i > 0 && nKeep == 0; --i)
			if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA)
				nKeep = i;
		ASSERT_GT(nKeep, 0u);
	}

	// The complete file must decode first; it also supplies the pixels for comparison.
	Image* pWhole = Image_DecodeJpg(jpeg.data(), jpeg.size(), k_nImageFlagKeepSize);
	ASSERT_NE(nullptr, pWhole);
	Image* pCut = Image_DecodeJpg(jpeg.data(), nKeep, k_nImageFlagKeepSize);
	if (c.bDecodes)
	{
		ASSERT_NE(nullptr, pCut);
		ASSERT_EQ(pWhole->nWidth, pCut->nWidth);
		ASSERT_EQ(pWhole->nHeight, pCut->nHeight);
		EXPECT_EQ(0, memcmp(pWhole->pPixels, pCut->pPixels, static_cast<size_t>(pWhole->nWidth) * pWhole->nHeight * 3));
	}
	else
		EXPECT_EQ(nullptr, pCut);
	// Null in the cases where the file was refused, which Image_Free has to accept.
	Image_Free(pCut);
	Image_Free(pWhole);
}

// Cutting 2 bytes removes the end marker, cutting 1 leaves its lone 0xFF, and cutting 3 also takes
// the last byte of coded data, the point from which the file must be refused.
INSTANTIATE_TEST_SUITE_P(Cases, JpegEnding, ::testing::Values(
	EndingCase{"SingleScanWithoutEnd", ScanPlan::Single, 2, true},
	EndingCase{"SingleScanWithHalfTheEnd", ScanPlan::Single, 1, true},
	EndingCase{"SingleScanCutInItsData", ScanPlan::Single, 3, false},
	EndingCase{"SingleScanCutByAThird", ScanPlan::Single, -1, false},
	EndingCase{"ProgressiveWithoutEnd", ScanPlan::Progressive, 2, true},
	EndingCase{"ProgressiveCutByAThird", ScanPlan::Progressive, -1, false},
	EndingCase{"ProgressiveWithoutItsLastScan", ScanPlan::Progressive, -2, false},
	EndingCase{"ScanPerComponentWithoutItsLastScan", ScanPlan::OneScanPerComponent, -2, false}),
	[](const ::testing::TestParamInfo<EndingCase>& info) { return std::string(info.param.szName); });

struct JpegSizeCase
{
	int nWidth, nHeight, nFlags;
	int nExpectedWidth, nExpectedHeight;
};

class JpegSize : public ::testing::TestWithParam<JpegSizeCase> {};

TEST_P(JpegSize, PadsToPowersOfTwoUnlessKeptAndZeroesThePadding)
{
	const JpegSizeCase c = GetParam();
	// All three channels are well above the tolerance, so picture pixels cannot be mistaken for
	// zeroed padding.
	const std::vector<unsigned char> jpeg = EncodeFlatJpeg(c.nWidth, c.nHeight, 200, 120, 40);
	Image* pImage = Image_DecodeJpg(jpeg.data(), jpeg.size(), c.nFlags);
	ASSERT_NE(nullptr, pImage);
	EXPECT_EQ(c.nExpectedWidth, pImage->nWidth);
	EXPECT_EQ(c.nExpectedHeight, pImage->nHeight);
	const int nBytes = (c.nFlags & k_nImageFlagAlphaFromColour) ? 4 : 3;
	EXPECT_EQ(nBytes * 8, pImage->nBitsPerPixel);

	for (int y = 0; y < pImage->nHeight; ++y)
	{
		for (int x = 0; x < pImage->nWidth; ++x)
		{
			const unsigned char* p = pImage->pPixels + (static_cast<size_t>(y) * pImage->nWidth + x) * nBytes;
			if (x < c.nWidth && y < c.nHeight)
			{
				ASSERT_NEAR(200, p[0], 3) << x << "," << y;
				ASSERT_NEAR(120, p[1], 3) << x << "," << y;
				ASSERT_NEAR(40, p[2], 3) << x << "," << y;
			}
			else
			{
				for (int k = 0; k < nBytes; ++k)
					ASSERT_EQ(0, p[k]) << x << "," << y;
			}
		}
	}
	Image_Free(pImage);
}

// 100 x 60 pads to 128 x 64. A side that is already a power of two stays, except that a height of
// 1 becomes 2: 5 x 1 gives 8 x 2 and 1 x 1 gives 1 x 2. The flag for keeping the size turns both
// rules off.
INSTANTIATE_TEST_SUITE_P(Cases, JpegSize, ::testing::Values(
	JpegSizeCase{100, 60, 0, 128, 64},
	JpegSizeCase{100, 60, k_nImageFlagKeepSize, 100, 60},
	JpegSizeCase{100, 60, k_nImageFlagAlphaFromColour, 128, 64},
	JpegSizeCase{5, 1, 0, 8, 2},
	JpegSizeCase{1, 1, 0, 1, 2},
	JpegSizeCase{1, 1, k_nImageFlagKeepSize, 1, 1},
	JpegSizeCase{64, 32, 0, 64, 32}));

TEST(Jpeg, AlphaFromColourIsTheMeanOfTheChannels)
{
	struct { unsigned char r, g, b; int nAlpha; } cases[] = {
		{255, 255, 255, 255},
		{255, 0, 0, 85},
		{0, 0, 0, 0},
	};
	for (const auto& c : cases)
	{
		const std::vector<unsigned char> jpeg = EncodeFlatJpeg(16, 16, c.r, c.g, c.b);
		Image* pImage = Image_DecodeJpg(jpeg.data(), jpeg.size(), k_nImageFlagAlphaFromColour);
		ASSERT_NE(nullptr, pImage);
		ASSERT_EQ(32, pImage->nBitsPerPixel);
		// The pixel at column 8, row 8. 16 is a power of two, so the decoded row is as wide as the
		// source.
		const unsigned char* p = pImage->pPixels + (8 * 16 + 8) * 4;
		// The alpha must equal the truncated mean of the decoded channels exactly; the next check
		// allows 2 steps from the ideal value because JPEG shifts the channels a little. Pure red
		// gives 255 / 3 = 85.
		EXPECT_EQ((p[0] + p[1] + p[2]) / 3, p[3]);
		EXPECT_NEAR(c.nAlpha, p[3], 2);
		Image_Free(pImage);
	}
}

TEST(Jpeg, DamagedFilesGiveNull)
{
	const std::vector<unsigned char> jpeg = EncodeNoiseJpeg(64, 64);
	// Proves that the undamaged file decodes, so that the refusals below can be put down to the
	// damage.
	Image* pWhole = Image_DecodeJpg(jpeg.data(), jpeg.size(), 0);
	ASSERT_NE(nullptr, pWhole);
	Image_Free(pWhole);

	const unsigned char notAJpeg[] = "this is not a picture at all";
	EXPECT_EQ(nullptr, Image_DecodeJpg(notAJpeg, sizeof notAJpeg, 0));
	EXPECT_EQ(nullptr, Image_DecodeJpg(nullptr, 0, 0));
	// Two bytes hold just the start marker.
	EXPECT_EQ(nullptr, Image_DecodeJpg(jpeg.data(), 2, 0));

	// Cut in the middle of the scan: libjpeg only warns and pads with grey; we refuse it.
	EXPECT_EQ(nullptr, Image_DecodeJpg(jpeg.data(), jpeg.size() / 2, 0));

	// Header only, scan missing.
	std::vector<unsigned char> headerOnly(jpeg.begin(), jpeg.begin() + 300);
	EXPECT_EQ(nullptr, Image_DecodeJpg(headerOnly.data(), headerOnly.size(), 0));

	// Garbage in the entropy-coded data must not crash (the result may or may not decode).
	std::vector<unsigned char> scrambled = jpeg;
	// Flips bits in every third byte from the middle on, sparing the last two bytes so that the
	// end marker stays intact.
	for (size_t i = scrambled.size() / 2; i < scrambled.size() - 2; i += 3)
		scrambled[i] ^= 0x5A;
	Image_Free(Image_DecodeJpg(scrambled.data(), scrambled.size(), 0));
}

TEST(Jpeg, PicturesAboveTheSizeLimitAreRefused)
{
	// Patch the frame header of a small JPEG to claim a size above the limit: the decoder must
	// refuse it from the header alone, before it allocates anything for the pixels.
	std::vector<unsigned char> jpeg = EncodeFlatJpeg(16, 16, 1, 2, 3);
	size_t nSof = 0;
	// Starts behind the start marker and stops early enough for the size bytes to lie within the
	// file. nSof keeps 0 when no frame header is found, which the assertion after the loop
	// catches.
	for (size_t i = 2; i + 9 < jpeg.size(); ++i)
	{
		if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0)
		{
			nSof = i;
			break;
		}
	}
	ASSERT_NE(0u, nSof);
	const int sides[][2] = {{4097, 16}, {16, 4097}, {65535, 65535}};
	for (const auto& side : sides)
	{
		std::vector<unsigned char> big = jpeg;
		// Both sides are stored high byte first, the height before the width, hence side[1] before
		// side[0]. 4097 is 0x1001 and becomes 0x10, 0x01.
		big[nSof + 5] = static_cast<unsigned char>(side[1] >> 8);
		big[nSof + 6] = static_cast<unsigned char>(side[1]);
		big[nSof + 7] = static_cast<unsigned char>(side[0] >> 8);
		big[nSof + 8] = static_cast<unsigned char>(side[0]);
		EXPECT_EQ(nullptr, Image_DecodeJpg(big.data(), big.size(), k_nImageFlagKeepSize)) << side[0] << "x" << side[1];
	}
}

// A grey progressive JPEG of nSide x nSide: its DC scan, then nRefinements empty DC refinement
// scans, each of which makes the decoder pass over every block again.
std::vector<unsigned char> MakeManyScanJpeg(int nSide, int nRefinements)
{
	std::vector<unsigned char> out = {0xFF, 0xD8, 0xFF, 0xDB, 0, 67, 0};
	out.insert(out.end(), 64, 1);
	// The side is split into two bytes, high first: 512 becomes 2 and 0. It should be a multiple
	// of 8, because the data size further down counts whole blocks.
	const unsigned char h = static_cast<unsigned char>(nSide >> 8), l = static_cast<unsigned char>(nSide);
	const unsigned char frame[] = {0xFF, 0xC2, 0, 11, 8, h, l, h, l, 1, 1, 0x11, 0};
	// One DC code of one bit, for the difference category 0.
	const unsigned char table[] = {0xFF, 0xC4, 0, 20, 0x00, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
	out.insert(out.end(), std::begin(frame), std::end(frame));
	out.insert(out.end(), std::begin(table), std::end(table));
	const unsigned char first[] = {0xFF, 0xDA, 0, 8, 1, 1, 0x00, 0, 0, 0x01};
	out.insert(out.end(), std::begin(first), std::end(first));
	// Each block costs one zero bit. For a side of 512 that is 64 * 64 = 4096 blocks or 512 bytes,
	// plus one to spare.
	out.insert(out.end(), static_cast<size_t>(nSide / 8) * (nSide / 8) / 8 + 1, 0);
	const unsigned char refinement[] = {0xFF, 0xDA, 0, 8, 1, 1, 0x00, 0, 0, 0x10};
	for (int i = 0; i < nRefinements; ++i)
		out.insert(out.end(), std::begin(refinement), std::end(refinement));
	out.push_back(0xFF);
	out.push_back(0xD9);
	return out;
}

TEST(Jpeg, FilesOfManyScansAreRefusedAndProgressiveOnesDecode)
{
	// At 10 bytes a scan, about 10 KB would ask for 1000 further passes over 4096 blocks. The
	// small size gives no hint of that work, so the scans must be limited; 40 refinements still
	// have to pass.
	const std::vector<unsigned char> many = MakeManyScanJpeg(512, 1000);
	EXPECT_EQ(nullptr, Image_DecodeJpg(many.data(), many.size(), 0));
	const std::vector<unsigned char> some = MakeManyScanJpeg(512, 40);
	Image* pSome = Image_DecodeJpg(some.data(), some.size(), 0);
	ASSERT_NE(nullptr, pSome);
	EXPECT_EQ(512, pSome->nWidth);
	Image_Free(pSome);

	std::vector<unsigned char> rgb(64 * 32 * 3);
	for (size_t i = 0; i < rgb.size(); i += 3)
	{
		// Pixel i / 3 lies in column i / 3 % 64 and row i / 3 / 64, so red grows by 4 per column
		// and green by 8 per row.
		rgb[i] = static_cast<unsigned char>(i / 3 % 64 * 4);
		rgb[i + 1] = static_cast<unsigned char>(i / 3 / 64 * 8);
		rgb[i + 2] = 128;
	}
	tjhandle handle = tjInitCompress();
	unsigned char* pJpeg = nullptr;
	unsigned long nSize = 0;
	// With a null buffer and size 0 TurboJPEG allocates the output, which is why tjFree releases
	// it. The pitch of 0 means tightly packed rows.
	ASSERT_EQ(0, tjCompress2(handle, rgb.data(), 64, 0, 32, TJPF_RGB, &pJpeg, &nSize, TJSAMP_444, 100, TJFLAG_PROGRESSIVE));
	Image* pProgressive = Image_DecodeJpg(pJpeg, nSize, k_nImageFlagKeepSize);
	tjFree(pJpeg);
	tjDestroy(handle);
	ASSERT_NE(nullptr, pProgressive);
	EXPECT_EQ(64, pProgressive->nWidth);
	EXPECT_EQ(32, pProgressive->nHeight);
	// Checks column 9, row 5, where green is 5 * 8 = 40. Swapped axes would give 9 * 8 = 72,
	// outside the tolerance.
	EXPECT_NEAR(rgb[(5 * 64 + 9) * 3 + 1], pProgressive->pPixels[(5 * 64 + 9) * 3 + 1], 4);
	Image_Free(pProgressive);
}

// Whole, valid pictures one pixel past the limit: only the size check can refuse them.
TEST(ImageLimit, PicturesOnePixelPastTheLimitAreRefusedAndThoseAtItDecode)
{
	// Each side goes past the limit on its own, so a check of only one of them would be noticed.
	for (const auto& side : {std::pair<int, int>{k_nImageMaxSide + 1, 8}, std::pair<int, int>{8, k_nImageMaxSide + 1}})
	{
		const std::vector<unsigned char> jpeg = EncodeFlatJpeg(side.first, side.second, 9, 9, 9);
		EXPECT_EQ(nullptr, Image_DecodeJpg(jpeg.data(), jpeg.size(), k_nImageFlagKeepSize)) << side.first << "x" << side.second;
		const std::vector<unsigned char> rgba(static_cast<size_t>(side.first) * side.second * 4, 7);
		std::vector<unsigned char> png;
		ASSERT_EQ(0u, lodepng::encode(png, rgba, side.first, side.second));
		EXPECT_EQ(nullptr, Image_DecodePng(png.data(), png.size())) << side.first << "x" << side.second;
	}

	// No flags are passed, so sides are padded to powers of two. The unchanged width therefore
	// also relies on k_nImageMaxSide being a power of two.
	const std::vector<unsigned char> jpeg = EncodeFlatJpeg(k_nImageMaxSide, 8, 9, 9, 9);
	Image* pJpeg = Image_DecodeJpg(jpeg.data(), jpeg.size(), 0);
	ASSERT_NE(nullptr, pJpeg);
	EXPECT_EQ(k_nImageMaxSide, pJpeg->nWidth);
	Image_Free(pJpeg);
	const std::vector<unsigned char> rgba(static_cast<size_t>(k_nImageMaxSide) * 4, 7);
	std::vector<unsigned char> png;
	ASSERT_EQ(0u, lodepng::encode(png, rgba, k_nImageMaxSide, 1));
	Image* pPng = Image_DecodePng(png.data(), png.size());
	ASSERT_NE(nullptr, pPng);
	EXPECT_EQ(k_nImageMaxSide, pPng->nWidth);
	Image_Free(pPng);
}

TEST(Png, GreyAndPaletteComeOutAsRgba)
{
	const unsigned nWidth = 3, nHeight = 2;

	// Grey with alpha, 8 bits.
	const unsigned char grey[] = {0, 255, 100, 128, 255, 0, 7, 1, 50, 2, 200, 3};
	std::vector<unsigned char> png;
	ASSERT_EQ(0u, lodepng::encode(png, grey, nWidth, nHeight, LCT_GREY_ALPHA, 8));
	Image* pImage = Image_DecodePng(png.data(), png.size());
	ASSERT_NE(nullptr, pImage);
	EXPECT_EQ(3, pImage->nWidth);
	EXPECT_EQ(2, pImage->nHeight);
	EXPECT_EQ(32, pImage->nBitsPerPixel);
	for (unsigned i = 0; i < nWidth * nHeight; ++i)
	{
		const unsigned char* p = pImage->pPixels + i * 4;
		EXPECT_EQ(grey[i * 2], p[0]);
		EXPECT_EQ(grey[i * 2], p[1]);
		EXPECT_EQ(grey[i * 2], p[2]);
		EXPECT_EQ(grey[i * 2 + 1], p[3]);
	}
	Image_Free(pImage);

	// A palette PNG of two colours, one of them translucent.
	const unsigned char palette[2][4] = {{10, 20, 30, 255}, {200, 100, 50, 64}};
	const unsigned char indices[] = {0, 1, 1, 0, 1, 0};
	lodepng::State state;
	state.info_raw.colortype = LCT_PALETTE;
	state.info_raw.bitdepth = 8;
	state.info_png.color.colortype = LCT_PALETTE;
	state.info_png.color.bitdepth = 8;
	// Without this the encoder could choose another colour type for so small a picture, and the
	// decoder's palette path would not be tested.
	state.encoder.auto_convert = 0;
	for (const auto& c : palette)
	{
		// The palette goes into both colour modes: the raw one gives the input indices their
		// meaning, the other is what gets written to the file.
		lodepng_palette_add(&state.info_raw, c[0], c[1], c[2], c[3]);
		lodepng_palette_add(&state.info_png.color, c[0], c[1], c[2], c[3]);
	}
	// lodepng::encode appends to its output vector, so the earlier file has to be removed first.
	png.clear();
	ASSERT_EQ(0u, lodepng::encode(png, indices, nWidth, nHeight, state));
	pImage = Image_DecodePng(png.data(), png.size());
	ASSERT_NE(nullptr, pImage);
	EXPECT_EQ(32, pImage->nBitsPerPixel);
	for (unsigned i = 0; i < nWidth * nHeight; ++i)
		for (int k = 0; k < 4; ++k)
			EXPECT_EQ(palette[indices[i]][k], pImage->pPixels[i * 4 + k]);
	Image_Free(pImage);
}

TEST(Png, DamagedAndOversizedFilesGiveNull)
{
	const unsigned char rgba[2 * 2 * 4] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
	std::vector<unsigned char> png;
	ASSERT_EQ(0u, lodepng::encode(png, rgba, 2, 2));

	EXPECT_EQ(nullptr, Image_DecodePng(nullptr, 0));
	// 20 bytes end inside the header chunk, after the signature, the chunk's length and type, and
	// the width.
	EXPECT_EQ(nullptr, Image_DecodePng(png.data(), 20));
	// The closing chunk takes 12 bytes, so removing 16 also cuts off the check value of the chunk
	// before it.
	EXPECT_EQ(nullptr, Image_DecodePng(png.data(), png.size() - 16));
	std::vector<unsigned char> badCrc = png;
	badCrc[png.size() / 2] ^= 0xFF;
	EXPECT_EQ(nullptr, Image_DecodePng(badCrc.data(), badCrc.size()));

	// The header claims 5000 x 2: refused before decoding. (The header's CRC is fixed up, so
	// the size check is what refuses it.)
	std::vector<unsigned char> wide = png;
	// The width sits at bytes 16 to 19, high byte first: 5000 is 0x1388 and becomes 0, 0, 0x13,
	// 0x88.
	wide[16] = 0; wide[17] = 0; wide[18] = 5000 >> 8; wide[19] = 5000 & 0xFF;
	// The chunk starts at byte 8, right after the signature.
	lodepng_chunk_generate_crc(wide.data() + 8);
	EXPECT_EQ(nullptr, Image_DecodePng(wide.data(), wide.size()));
}

}

#include "media/File.h"
#include "media/FilePaths.h"
#include "support/TempFolders.h"

#include <filesystem>
#include <zlib.h>

namespace
{

class ImageFiles : public ::testing::Test
{
protected:
	// The override is a global, so a test that sets it would otherwise redirect the file lookups
	// of later ones.
	void TearDown() override { PathOverRideWithLocation = 0; }

	// A single opaque pixel whose red value serves as a label: the tests read it back to learn
	// which of several files was loaded.
	std::string Png(unsigned char nRed) const
	{
		const unsigned char rgba[4] = {nRed, 0, 0, 255};
		std::vector<unsigned char> png;
		lodepng::encode(png, rgba, 1, 1);
		return std::string(png.begin(), png.end());
	}

	TempFolders folders;
};

// The pixels of the large picture: every byte tells where it sits.
void BigPictureRow(int y, int nSide, unsigned char* pRow)
{
	for (int x = 0; x < nSide; ++x, pRow += 4)
	{
		pRow[0] = static_cast<unsigned char>(x);
		pRow[1] = static_cast<unsigned char>(y);
		// The high bits of x and y share a byte, four bits each, so positions stay distinct for
		// sides up to 4096. At x = 300, y = 513 the four bytes are 44, 1, 33 and 65.
		pRow[2] = static_cast<unsigned char>((x >> 8) | ((y >> 8) << 4));
		pRow[3] = static_cast<unsigned char>(x * 7 + y * 13);
	}
}

// Returns the position after the four bytes, so that calls can be chained to write consecutive
// values.
unsigned char* PutBigEndian(unsigned char* p, uint32_t n)
{
	for (int shift = 24; shift >= 0; shift -= 8)
		*p++ = static_cast<unsigned char>(n >> shift);
	return p;
}

// Writes a chunk whose data already sits in pChunk after 8 bytes left free for its length and
// type, with 4 bytes free after the data for its check.
bool WriteChunk(FILE* pFile, const char* szType, unsigned char* pChunk, size_t nDataBytes)
{
	// The length counts the data alone, whereas the check covers type and data, hence its start at
	// pChunk + 4 and its size of nDataBytes + 4. On disk that makes 12 bytes more than the data.
	PutBigEndian(pChunk, static_cast<uint32_t>(nDataBytes));
	memcpy(pChunk + 4, szType, 4);
	PutBigEndian(pChunk + 8 + nDataBytes, static_cast<uint32_t>(crc32(0, pChunk + 4, static_cast<uInt>(nDataBytes + 4))));
	return fwrite(pChunk, 1, nDataBytes + 12, pFile) == nDataBytes + 12;
}

// A side x side RGBA PNG stored without compression (level 0), written row by row so that no
// encoded copy of it is ever held: each row is one stored block in a chunk of its own, the first
// led by the stream's header and the last followed by its check.
bool WriteStoredPng(const std::string& sPath, int nSide)
{
	FILE* pFile = fopen(sPath.c_str(), "wb");
	if (!pFile)
		return false;
	static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
	bool bOk = fwrite(signature, 1, 8, pFile) == 8;

	// One filter byte precedes the pixels of each row. The row must fit the 16-bit length of a
	// stored block, which limits nSide to 16383: 1 + 16383 * 4 = 65533.
	const size_t nRowBytes = 1 + static_cast<size_t>(nSide) * 4;
	// Room for the largest chunk: 8 bytes of length and type, 2 of stream header, 5 of block
	// header, the row, 4 for the stream's check and 4 for the chunk's.
	std::vector<unsigned char> chunk(8 + 2 + 5 + nRowBytes + 4 + 4);
	unsigned char* pData = chunk.data() + 8;
	// The inner call writes the width and returns the place for the height.
	PutBigEndian(PutBigEndian(pData, static_cast<uint32_t>(nSide)), static_cast<uint32_t>(nSide));
	const unsigned char format[5] = {8, 6, 0, 0, 0};   // 8-bit RGBA, not interlaced
	memcpy(pData + 8, format, 5);
	bOk = bOk && WriteChunk(pFile, "IHDR", chunk.data(), 13);

	// Called with a null buffer, adler32 returns the starting value for the running sum.
	uLong nAdler = adler32(0, nullptr, 0);
	for (int y = 0; y < nSide && bOk; ++y)
	{
		unsigned char* p = pData;
		if (y == 0)
		{
			*p++ = 0x78;
			*p++ = 0x01;
		}
		// The final block carries a 1 in its first byte. Then come the row length, low byte first,
		// and its complement, which a decoder compares.
		const bool bLast = y == nSide - 1;
		*p++ = bLast ? 1 : 0;
		*p++ = static_cast<unsigned char>(nRowBytes);
		*p++ = static_cast<unsigned char>(nRowBytes >> 8);
		*p++ = static_cast<unsigned char>(~nRowBytes);
		*p++ = static_cast<unsigned char>(~nRowBytes >> 8);
		*p = 0;   // no filter
		BigPictureRow(y, nSide, p + 1);
		// The stream's check covers the uncompressed bytes, filter byte included but block headers
		// not, so it is taken while p still points at the start of the row.
		nAdler = adler32(nAdler, p, static_cast<uInt>(nRowBytes));
		p += nRowBytes;
		if (bLast)
			p = PutBigEndian(p, static_cast<uint32_t>(nAdler));
		// The size is measured from p because the first and last chunks are longer than the
		// others.
		bOk = WriteChunk(pFile, "IDAT", chunk.data(), static_cast<size_t>(p - pData));
	}
	bOk = bOk && WriteChunk(pFile, "IEND", chunk.data(), 0);
	// fclose stands first so that the file is closed even after an earlier failure; its result
	// counts because buffered data may fail to be written only then.
	return fclose(pFile) == 0 && bOk;
}

TEST_F(ImageFiles, TheLargestPictureWithinTheSideLimitLoads)
{
	// Puts an empty file in place through the helper; WriteStoredPng then opens that path and
	// overwrites it.
	ASSERT_TRUE(folders.WriteBundle("res/big.png", ""));
	const std::string sPath = folders.sBundle + "/res/big.png";
	ASSERT_TRUE(WriteStoredPng(sPath, k_nImageMaxSide));
	ASSERT_GT(std::filesystem::file_size(sPath), 64u << 20) << "stored plainly, a picture this size is over 64 MiB";

	Image* pImage = Image_LoadFromPng("big.png", 0);
	ASSERT_NE(nullptr, pImage);
	ASSERT_EQ(k_nImageMaxSide, pImage->nWidth);
	ASSERT_EQ(k_nImageMaxSide, pImage->nHeight);
	ASSERT_EQ(32, pImage->nBitsPerPixel);
	const size_t nRowBytes = static_cast<size_t>(k_nImageMaxSide) * 4;
	std::vector<unsigned char> row(nRowBytes);
	int nWrongRows = 0;
	int nFirstWrongRow = -1;
	for (int y = 0; y < k_nImageMaxSide; ++y)
	{
		BigPictureRow(y, k_nImageMaxSide, row.data());
		// Wrong rows are counted instead of asserted one by one, so a broken decoder yields a
		// single message. The increment runs only on a mismatch, and its old value of 0 marks the
		// first.
		if (memcmp(row.data(), pImage->pPixels + nRowBytes * y, nRowBytes) != 0 && nWrongRows++ == 0)
			nFirstWrongRow = y;
	}
	EXPECT_EQ(0, nWrongRows) << "first wrong row " << nFirstWrongRow;
	Image_Free(pImage);
}

// A small PNG followed by padding, which the decoder never reaches: padded to a megabyte it loads,
// padded to one byte past the longest file a picture within the side limit needs it is refused
// (without being read: the padding is a hole in the file, not data).
TEST_F(ImageFiles, FilesLongerThanAnyPictureWithinTheSideLimitAreRefused)
{
	ASSERT_TRUE(folders.WriteBundle("res/a.png", Png(40)));
	ASSERT_TRUE(folders.WriteBundle("res/b.png", Png(50)));
	// resize_file extends a file with zero bytes, so the picture at the front stays as it was.
	std::filesystem::resize_file(folders.sBundle + "/res/a.png", 1u << 20);
	// The 1ull makes the sum 64 bits wide. Since a.png loads with padding as well, the length is
	// what must refuse this one.
	std::filesystem::resize_file(folders.sBundle + "/res/b.png", k_nImageMaxFileBytes + 1ull);

	Image* pImage = Image_LoadFromPng("a.png", 0);
	ASSERT_NE(nullptr, pImage);
	EXPECT_EQ(40, pImage->pPixels[0]);
	Image_Free(pImage);
	EXPECT_EQ(nullptr, Image_LoadFromPng("b.png", 0));
}

TEST_F(ImageFiles, PlainFilesFollowThePathOverride)
{
	// Both places hold a file of the same name, with red 10 in the bundle and 20 in the documents,
	// so the pixel shows which one was read.
	ASSERT_TRUE(folders.WriteBundle("res/p.png", Png(10)));
	ASSERT_TRUE(folders.WriteDocument("p.png", Png(20)));

	Image* pBundle = Image_LoadFromPng("p.png", 0);
	ASSERT_NE(nullptr, pBundle);
	EXPECT_EQ(10, pBundle->pPixels[0]);
	Image_Free(pBundle);

	PathOverRideWithLocation = 1;
	Image* pDocuments = Image_LoadFromPng("p.png", 0);
	ASSERT_NE(nullptr, pDocuments);
	EXPECT_EQ(20, pDocuments->pPixels[0]);
	Image_Free(pDocuments);

	PathOverRideWithLocation = 0;
	EXPECT_EQ(nullptr, Image_LoadFromPng("absent.png", 0));
	EXPECT_EQ(nullptr, Image_LoadFromJpg("absent.jpg", 0));
	EXPECT_EQ(nullptr, Image_LoadFromPng(nullptr, 0));
	// A path that climbs out of its folder with .. is refused, although the plain name exists.
	EXPECT_EQ(nullptr, Image_LoadFromPng("../p.png", 0));
}

TEST_F(ImageFiles, PackedFilesNeedTheirNameAndTrailer)
{
	const std::string packed = folders.PackedFile("k.png", Png(30));
	ASSERT_TRUE(folders.WriteBundle("res/k.png", packed));
	std::string damaged = folders.PackedFile("d.png", Png(30));
	// Changes one bit in the last byte, so the trailer no longer matches while name and contents
	// are untouched.
	damaged.back() ^= 1;
	ASSERT_TRUE(folders.WriteBundle("res/d.png", damaged));
	// Packed under the name other.png but stored as n.png; the loader must notice that the names
	// differ.
	ASSERT_TRUE(folders.WriteBundle("res/n.png", folders.PackedFile("other.png", Png(30))));

	Image* pImage = Image_LoadFromPng("k.png", k_nImageFlagPacked);
	ASSERT_NE(nullptr, pImage);
	EXPECT_EQ(30, pImage->pPixels[0]);
	Image_Free(pImage);

	EXPECT_EQ(nullptr, Image_LoadFromPng("d.png", k_nImageFlagPacked));
	EXPECT_EQ(nullptr, Image_LoadFromPng("n.png", k_nImageFlagPacked));
	EXPECT_EQ(nullptr, Image_LoadFromPng("k.png", 0)) << "a packed file is no PNG by itself";
}

}

namespace
{

struct ScaledCase
{
	int nWidth;
	int nHeight;
	// The smallest sides the caller can accept. Both have to be met by the scaled picture.
	int nLeastWidth;
	int nLeastHeight;
	int nExpectedWidth;    // libjpeg rounds the scaled sides up
	int nExpectedHeight;
};

class JpegScaled : public ::testing::TestWithParam<ScaledCase>
{
};

// The largest of 1, 2, 4 and 8 whose scaled sides both stay at least the least sides.
TEST_P(JpegScaled, DividesByTheLargestDenominatorThatKeepsTheLeastSides)
{
	const ScaledCase& c = GetParam();
	const std::vector<unsigned char> jpeg = EncodeFlatJpeg(c.nWidth, c.nHeight, 30, 140, 220);
	Image* pImage = Image_DecodeJpgScaled(jpeg.data(), jpeg.size(), c.nLeastWidth, c.nLeastHeight);
	ASSERT_NE(pImage, nullptr);
	EXPECT_EQ(pImage->nWidth, c.nExpectedWidth);
	EXPECT_EQ(pImage->nHeight, c.nExpectedHeight);
	EXPECT_EQ(pImage->nBitsPerPixel, 24);
	// The centre pixel lies well inside the flat area. The row offset is formed in size_t, and
	// three bytes per pixel follow from the 24 bits.
	const unsigned char* pCentre = pImage->pPixels + (size_t(pImage->nHeight / 2) * pImage->nWidth + pImage->nWidth / 2) * 3;
	EXPECT_NEAR(pCentre[0], 30, 2);
	EXPECT_NEAR(pCentre[1], 140, 2);
	EXPECT_NEAR(pCentre[2], 220, 2);
	Image_Free(pImage);
}

// 1023 x 767 halves to 511.5 x 383.5, and rounding up meets 512 x 384 exactly. 1000 x 750 would
// halve to 500 x 375 and stays whole. 300 x 2000 stops at 2, since 300 / 4 = 75 is below 76. 17 x
// 9 takes 4 and gives 5 x 3, because 8 would leave a width of 3, below 4.
INSTANTIATE_TEST_SUITE_P(Cases, JpegScaled, ::testing::Values(
	ScaledCase{4000, 3000, 512, 384, 1000, 750},
	ScaledCase{1024, 768, 512, 384, 512, 384},
	ScaledCase{1023, 767, 512, 384, 512, 384},
	ScaledCase{1000, 750, 512, 384, 1000, 750},
	ScaledCase{4100, 200, 512, 24, 513, 25},
	ScaledCase{300, 2000, 76, 512, 150, 1000},
	ScaledCase{17, 9, 4, 1, 5, 3}));

TEST(JpegScaled, TheHeaderAloneGivesTheSidesAndPicturesAboveTheScaledLimitAreRefused)
{
	std::vector<unsigned char> jpeg = EncodeFlatJpeg(16, 16, 1, 2, 3);
	int nWidth = 0;
	int nHeight = 0;
	ASSERT_TRUE(Image_ReadJpgSize(jpeg.data(), jpeg.size(), &nWidth, &nHeight));
	EXPECT_EQ(nWidth, 16);
	EXPECT_EQ(nHeight, 16);
	size_t nSof = 0;
	// The condition on nSof ends the loop at the first frame header, whose position is then used
	// for patching the width.
	for (size_t i = 2; i + 9 < jpeg.size() && nSof == 0; ++i)
		nSof = jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0 ? i : 0;
	ASSERT_NE(0u, nSof);
	// 40000 wide: above what scaling by 8 brings within the full-size limit.
	jpeg[nSof + 7] = static_cast<unsigned char>(40000 >> 8);
	// 40000 is 0x9C40, so the two width bytes become 0x9C and 0x40. An eighth of it is still 5000.
	jpeg[nSof + 8] = static_cast<unsigned char>(40000 & 0xFF);
	// Reading the size reports what the header claims, with no limit applied; the refusal is left
	// to the scaled decode.
	ASSERT_TRUE(Image_ReadJpgSize(jpeg.data(), jpeg.size(), &nWidth, &nHeight));
	EXPECT_EQ(nWidth, 40000);
	EXPECT_EQ(Image_DecodeJpgScaled(jpeg.data(), jpeg.size(), 512, 1), nullptr);
	const unsigned char aNotJpeg[] = {1, 2, 3, 4};
	EXPECT_FALSE(Image_ReadJpgSize(aNotJpeg, sizeof aNotJpeg, &nWidth, &nHeight));
	EXPECT_FALSE(Image_ReadJpgSize(nullptr, 0, &nWidth, &nHeight));
	EXPECT_EQ(Image_DecodeJpgScaled(nullptr, 0, 1, 1), nullptr);
}

}
