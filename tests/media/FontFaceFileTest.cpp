#include "FontFixture.h"

#include "support/TestBuild.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{

// Bytes this thread has read from files so far (the kernel's count, whatever the reader).
int64_t ThreadBytesRead()
{
	std::FILE* pIo = std::fopen("/proc/thread-self/io", "r");
	if (pIo == nullptr)
		return -1;
	long long nRead = -1;
	if (std::fscanf(pIo, "rchar: %lld", &nRead) != 1)
		nRead = -1;
	std::fclose(pIo);
	return nRead;
}

std::vector<uint8_t> WholeFile(const std::filesystem::path& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A glyph as FreeType renders it at the font's size: its metrics and its coverage bytes, or the
// load's error.
struct Rendered
{
	FT_Error nError = 0;
	long nWidth = 0, nHeight = 0, nBearingX = 0, nBearingY = 0, nAdvance = 0;
	std::vector<uint8_t> coverage;

	bool operator==(const Rendered&) const = default;
};

Rendered Render(FT_Face pFace, unsigned int nCode)
{
	Rendered out;
	out.nError = FT_Load_Glyph(pFace, FT_Get_Char_Index(pFace, nCode), FT_LOAD_DEFAULT);
	if (out.nError == 0)
		out.nError = FT_Render_Glyph(pFace->glyph, FT_RENDER_MODE_NORMAL);
	if (out.nError != 0)
		return out;
	const FT_Glyph_Metrics& m = pFace->glyph->metrics;
	out.nWidth = m.width, out.nHeight = m.height, out.nBearingX = m.horiBearingX, out.nBearingY = m.horiBearingY;
	out.nAdvance = m.horiAdvance;
	const FT_Bitmap& bitmap = pFace->glyph->bitmap;
	for (unsigned int r = 0; r < bitmap.rows; ++r)
	{
		const uint8_t* pRow = bitmap.buffer + ptrdiff_t(r) * bitmap.pitch;
		out.coverage.insert(out.coverage.end(), pRow, pRow + bitmap.width);
	}
	return out;
}

// The face FreeType makes from the whole file in memory, at the game's size.
class MemoryFace
{
public:
	explicit MemoryFace(const std::filesystem::path& path) : bytes(WholeFile(path))
	{
		if (FT_New_Memory_Face(Font::m_pLibrary, bytes.data(), FT_Long(bytes.size()), 0, &pFace) != 0)
			pFace = nullptr;
		else
			FT_Set_Pixel_Sizes(pFace, 50, 50);
	}
	~MemoryFace()
	{
		if (pFace)
			FT_Done_Face(pFace);
	}
	MemoryFace(const MemoryFace&) = delete;
	MemoryFace& operator=(const MemoryFace&) = delete;

	std::vector<uint8_t> bytes;
	FT_Face pFace = nullptr;
};

// Codes spread over the CJK ideographs, whose outlines lie all along the fallback face's file.
std::vector<unsigned int> SpreadIdeographs()
{
	std::vector<unsigned int> codes;
	for (unsigned int nCode = 0x4E00; nCode < 0x9FA5; nCode += 797)
		codes.push_back(nCode);
	return codes;
}

std::filesystem::path ResourcePath(const char* szName)
{
	return std::filesystem::path(TestBuild_BinaryDir()) / "res" / szName;
}

struct FaceCase
{
	const char* szFile;
	std::vector<unsigned int> codes;
};

class FontFaceRead : public FontTest, public ::testing::WithParamInterface<FaceCase>
{
};

}

// The face is read from its file as FreeType asks: every glyph, asked for in any order (the reads
// seek back and forth), is the glyph of the face read whole.
TEST_P(FontFaceRead, GivesTheGlyphsOfTheWholeFileInAnyOrder)
{
	const FaceCase& c = GetParam();
	auto pFont = Make(c.szFile, "font_01.png");
	ASSERT_TRUE(pFont->IsLoaded());
	const MemoryFace whole(ResourcePath(c.szFile));
	ASSERT_NE(whole.pFace, nullptr);
	std::vector<unsigned int> order = c.codes;
	order.insert(order.end(), c.codes.rbegin(), c.codes.rend());
	for (const unsigned int nCode : order)
	{
		const Rendered got = Render(pFont->pFace, nCode);
		ASSERT_EQ(got.nError, 0) << std::hex << nCode;
		EXPECT_FALSE(got.coverage.empty()) << std::hex << nCode;
		EXPECT_TRUE(got == Render(whole.pFace, nCode)) << c.szFile << " U+" << std::hex << nCode;
	}
}

INSTANTIATE_TEST_SUITE_P(Faces, FontFaceRead,
	::testing::Values(FaceCase{"LiberationSansRegular.ttf", {'A', 'g', 'W', '0', '@', 0xE9, 0xDF}},
		FaceCase{"DroidSansFallback.ttf", SpreadIdeographs()}));

// The CJK fallback face is 4 MB: opening it, and drawing a few glyphs from it, reads a small part of
// the file (read whole it was one long call of the start-up).
TEST_F(FontTest, TheLargeFaceIsReadOnlyAsFarAsItsGlyphsNeed)
{
	const int64_t nFileBytes = int64_t(std::filesystem::file_size(ResourcePath("DroidSansFallback.ttf")));
	ASSERT_GT(nFileBytes, int64_t(3) << 20);
	Font font("font_01.png", Font::eFontTexture_LuminanceAlpha);
	const int64_t nBefore = ThreadBytesRead();
	ASSERT_GE(nBefore, 0) << "no read count for this thread";
	ASSERT_TRUE(font.LoadFontFile("DroidSansFallback.ttf", 50));
	const int64_t nOpening = ThreadBytesRead() - nBefore;
	for (const unsigned int nCode : SpreadIdeographs())
		font.ProcessHash(true, nCode);
	font.UpdateCache();
	const int64_t nWithGlyphs = ThreadBytesRead() - nBefore;
	EXPECT_LT(nOpening, nFileBytes / 8);
	EXPECT_LT(nWithGlyphs, nFileBytes / 8);
	EXPECT_EQ(font.CountPending(), 0);
}

// A face file cut short while the game has it open: the glyphs still in the file are drawn as
// before, those past the cut fail to load (and are drawn empty); nothing is read past the end.
TEST_F(FontTest, AFaceFileCutShortUnderTheGameKeepsTheGlyphsItStillHas)
{
	namespace fs = std::filesystem;
	fs::create_directories(temp.sDocuments);
	const fs::path copy = fs::path(temp.sDocuments) / "DroidSansFallback.ttf";
	fs::copy_file(ResourcePath("DroidSansFallback.ttf"), copy, fs::copy_options::overwrite_existing);
	const MemoryFace whole(copy);
	ASSERT_NE(whole.pFace, nullptr);
	auto pFont = Make("DroidSansFallback.ttf", "font_01.png");
	ASSERT_TRUE(pFont->IsLoaded());
	fs::resize_file(copy, 1 << 20);

	int nKept = 0, nFailed = 0;
	for (const unsigned int nCode : SpreadIdeographs())
	{
		const Rendered got = Render(pFont->pFace, nCode);
		if (got.nError != 0)
		{
			++nFailed;
			continue;
		}
		++nKept;
		EXPECT_TRUE(got == Render(whole.pFace, nCode)) << "U+" << std::hex << nCode;
	}
	EXPECT_GT(nKept, 0);
	EXPECT_GT(nFailed, 0);

	// Drawn through the atlas, the lost glyphs take empty cells.
	for (const unsigned int nCode : SpreadIdeographs())
		pFont->ProcessHash(true, nCode);
	pFont->UpdateCache();
	EXPECT_EQ(pFont->CountPending(), 0);
}
