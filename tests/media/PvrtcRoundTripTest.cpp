/*
 * Checks PVR files from the build's generated fixtures against the PNG pictures they came from.
 * Each case first proves the header and the file size, because the later steps index by them, then
 * decodes the largest level and compares it with the PNG channel by channel. The smaller levels
 * are checked only by their total size.
 */
#include "media/Image.h"
#include "media/PvrFormat.h"
#include "media/Texture.h"
#include "support/TestBuild.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

const std::string k_fixtureDir = std::string(TestBuild_BinaryDir()) + "/generated/fixtures/media/";

// A file that cannot be opened gives an empty vector, which the test reports as a missing fixture.
std::vector<unsigned char> ReadFixture(const std::string& name)
{
	std::vector<unsigned char> bytes;
	FILE* pFile = fopen((k_fixtureDir + name).c_str(), "rb");
	if (!pFile)
		return bytes;
	unsigned char buffer[4096];
	size_t n;
	while ((n = fread(buffer, 1, sizeof buffer, pFile)) > 0)
		bytes.insert(bytes.end(), buffer, buffer + n);
	fclose(pFile);
	return bytes;
}

// Little-endian whatever the host: bytes 0, 1, 0, 0 give 256. The top byte is cast first because
// shifting an int of 128 or more by 24 would reach the sign bit. There is no bounds check, so
// callers make sure of the size.
uint32_t U32(const std::vector<unsigned char>& bytes, int nOffset)
{
	return bytes[nOffset] | (bytes[nOffset + 1] << 8) | (bytes[nOffset + 2] << 16) | (static_cast<uint32_t>(bytes[nOffset + 3]) << 24);
}

struct RoundTripCase
{
	const char* szSource;
	const char* szPvr;
	bool bTwoBit;
	double fMeanError;   // mean absolute error per channel, 0 to 255
	int nMaxError;       // worst channel of any texel
};

class PvrtcRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Our encoder's files decode close to the pictures they were made from: a check of the encoder
// and the decoder together, and of the file layout the loader relies on.
TEST_P(PvrtcRoundTrip, DecodesCloseToTheSource)
{
	const RoundTripCase c = GetParam();
	const std::vector<unsigned char> png = ReadFixture(c.szSource);
	const std::vector<unsigned char> pvr = ReadFixture(c.szPvr);
	ASSERT_FALSE(png.empty()) << "missing fixture " << c.szSource;
	ASSERT_GE(pvr.size(), static_cast<size_t>(k_nPvrHeaderSize)) << "missing fixture " << c.szPvr;

	Image* pSource = Image_DecodePng(png.data(), png.size());
	ASSERT_NE(nullptr, pSource);
	const int nWidth = static_cast<int>(U32(pvr, k_nPvrOffsetWidth));
	const int nHeight = static_cast<int>(U32(pvr, k_nPvrOffsetHeight));
	// Must stop here on a mismatch, as the comparison below walks the PNG's pixels by the decoded
	// size.
	ASSERT_EQ(pSource->nWidth, nWidth);
	ASSERT_EQ(pSource->nHeight, nHeight);
	const int nBits = c.bTwoBit ? 2 : 4;
	EXPECT_EQ(c.bTwoBit ? k_nPvrFormatPvrtc2 : k_nPvrFormatPvrtc4, U32(pvr, k_nPvrOffsetFlags) & k_nPvrFormatMask);
	EXPECT_EQ(static_cast<uint32_t>(nBits), U32(pvr, k_nPvrOffsetBitsPerPixel));

	// The data size is the sum of the level sizes down to 1 x 1.
	size_t nExpectedData = 0;
	int nLevels = 0;
	// Each side halves but stays at least 1, so 4 x 1 goes to 2 x 1, then 1 x 1. The exit test
	// comes last so that the 1 x 1 level is counted.
	for (int w = nWidth, h = nHeight;; w = std::max(1, w / 2), h = std::max(1, h / 2))
	{
		nExpectedData += Pvr_LevelSize(w, h, nBits);
		++nLevels;
		if (w == 1 && h == 1)
			break;
	}
	EXPECT_EQ(nExpectedData, U32(pvr, k_nPvrOffsetDataSize));
	// The header's count leaves out the largest level: 8 x 8 has four levels and stores 3.
	EXPECT_EQ(static_cast<uint32_t>(nLevels - 1), U32(pvr, k_nPvrOffsetMipCount));
	ASSERT_EQ(k_nPvrHeaderSize + nExpectedData, pvr.size());

	// The largest level comes straight after the header, in blocks of 8 bytes, two words each.
	std::vector<AMTC_BLOCK_STRUCT> blocks(Pvr_LevelSize(nWidth, nHeight, nBits) / 8);
	for (size_t i = 0; i < blocks.size(); ++i)
	{
		blocks[i].nPackedData[0] = U32(pvr, k_nPvrHeaderSize + static_cast<int>(i) * 8);
		blocks[i].nPackedData[1] = U32(pvr, k_nPvrHeaderSize + static_cast<int>(i) * 8 + 4);
	}
	std::vector<unsigned char> decoded(static_cast<size_t>(nWidth) * nHeight * 4);
	Texture::DecompressPVRTC(blocks.data(), c.bTwoBit, nWidth, nHeight, decoded.data());

	long nTotal = 0;
	int nWorst = 0;
	for (size_t i = 0; i < decoded.size(); ++i)
	{
		const int d = std::abs(decoded[i] - pSource->pPixels[i]);
		nTotal += d;
		nWorst = std::max(nWorst, d);
	}
	const double fMean = static_cast<double>(nTotal) / decoded.size();
	// The mean catches a slight drift over the whole picture, the worst channel a single bad texel
	// that the mean would hide.
	EXPECT_LE(fMean, c.fMeanError);
	EXPECT_LE(nWorst, c.nMaxError);
	Image_Free(pSource);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PvrtcRoundTrip, ::testing::Values(
	// Translucent block colours keep only 3 or 4 bits a channel, hence the looser bounds.
	RoundTripCase{"pvrtc_gradient.png", "pvrtc_gradient_4bpp.pvr", false, 3.0, 24},
	RoundTripCase{"pvrtc_gradient.png", "pvrtc_gradient_2bpp.pvr", true, 4.0, 32},
	RoundTripCase{"pvrtc_alpha.png", "pvrtc_alpha_4bpp.pvr", false, 6.0, 32},
	RoundTripCase{"pvrtc_alpha.png", "pvrtc_alpha_2bpp.pvr", true, 7.0, 40}));

}
