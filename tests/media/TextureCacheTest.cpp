/*
 * Checks how a cache packs pictures into the cells of one 512 x 1024 texture, from laying out the
 * grid to fading a picture in. An entry is claimed and named, then AddTexture either finds its
 * files in the documents folder or asks for a download. FrameStep later uploads what is present,
 * and the texture is read back to compare texels. Downloads go through two static function
 * pointers, which the fixture replaces with recorders; tests report a download's end themselves
 * through OnDownloadComplete. A picture can thus be followed through each state without a network.
 */
#include "media/TextureCache.h"

#include "media/Texture.h"
#include "support/GLTest.h"
#include "support/JpegBytes.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>
#include <lodepng.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

using Entry = TextureCache::TextureCacheEntry;
using Rect = TextureCache::Rect;

// One recorded request. pUser is the entry it was made for, which lets a test check who asked.
struct DownloadCall
{
	std::string sPath;
	void* pUser;
};

// Kept outside the fixture because the plain functions that fill them have no object to reach.
// SetUp empties them for each test.
std::vector<DownloadCall> s_asked;
std::vector<DownloadCall> s_cancelled;

// Only notes the request: nothing is fetched and the callback is not called, so a download stays
// pending until a test ends it.
void RecordAsk(const char* szPath, TextureCache::DownloadCallback, void* pUser, const char*)
{
	s_asked.push_back({szPath, pUser});
}

void RecordCancel(const char* szPath, TextureCache::DownloadCallback, void* pUser)
{
	s_cancelled.push_back({szPath, pUser});
}

// A picture of one colour. JPEG is lossy, so texels made from it are compared with a small
// tolerance.
std::string FlatJpeg(int w, int h, Rgba c)
{
	return JpegBytes(w, h, [c](int, int) { return c; });
}

// The cache on the shared context with its own documents folder and recorded downloads.
class TextureCacheTest : public GLTest
{
protected:
	void SetUp() override
	{
		GLTest::SetUp();
		s_asked.clear();
		s_cancelled.clear();
		// The hooks are static and shared by every cache, so the old ones are saved here and put
		// back in TearDown.
		pfnAskBefore = TextureCache::s_pfnGetRawFile;
		pfnCancelBefore = TextureCache::s_pfnCancelRawFile;
		TextureCache::s_pfnGetRawFile = RecordAsk;
		TextureCache::s_pfnCancelRawFile = RecordCancel;
		ASSERT_TRUE(cache.Initialise(512, 1024));
	}

	void TearDown() override
	{
		// Finalised while the recorders are still in place, so a cancel made on the way out would
		// not reach the real function.
		cache.Finalise();
		TextureCache::s_pfnGetRawFile = pfnAskBefore;
		TextureCache::s_pfnCancelRawFile = pfnCancelBefore;
		GLTest::TearDown();
	}

	// A claimed entry naming a picture (and a mask) with their storage paths.
	Entry& Claim(int k, const char* szName, int32_t nFlags = 0, const char* szMask = "")
	{
		Entry& entry = cache.entries[k];
		// Cleared first, as the entry may hold an earlier picture's state. The stamp must then not
		// be 0, because 0 marks an entry as free.
		entry.Clear();
		entry.nStamp = cache.NextStamp();
		entry.nFlags = nFlags;
		entry.name = szName;
		entry.remotePath = (std::string("zembra-brand-decks/thumbs/") + szName).c_str();
		entry.maskName = szMask;
		// Without a mask name the path stays empty too, instead of naming the bare folder.
		entry.maskRemotePath = szMask[0] ? (std::string("zembra-brand-decks/thumbs/") + szMask).c_str() : "";
		return entry;
	}

	// Present and uploaded in one frame step.
	Entry& Upload(int k, const char* szName, int32_t nFlags = 0, const char* szMask = "")
	{
		Entry& entry = Claim(k, szName, nFlags, szMask);
		// EXPECT rather than ASSERT, because ASSERT can only be used in functions that return
		// nothing. One FrameStep suffices only while no other entry is waiting for its upload.
		EXPECT_TRUE(cache.AddTexture(entry));
		cache.FrameStep();
		return entry;
	}

	// The cache texture's texel at (x, y), y from the texture's first row.
	Rgba Texel(int x, int y) const
	{
		// Reads the whole texture back for a single texel, which is slow but shows what GL really
		// holds.
		const std::vector<Rgba> texels = GLTest_ReadTexture(cache.pTexture->nId, cache.nWidth, cache.nHeight);
		return texels.empty() ? Rgba{} : texels[static_cast<size_t>(y) * cache.nWidth + x];
	}

	TempFolders temp;
	TextureCache cache;
	TextureCache::GetRawFileFn pfnAskBefore = nullptr;
	TextureCache::CancelRawFileFn pfnCancelBefore = nullptr;
};

// A cell size and the grid it should give. In the rectangle of the last cell, right and bottom lie
// one past the cell's texels.
struct GridCase
{
	int nCellWidth;
	int nCellHeight;
	int nEntries;
	Rect last;
};

class TextureCacheGrid : public TextureCacheTest, public ::testing::WithParamInterface<GridCase>
{
};

TEST_P(TextureCacheGrid, LaysCellsOutRowByRowFromTheTopLeft)
{
	const GridCase& c = GetParam();
	cache.ResizeEntries(c.nCellWidth, c.nCellHeight);
	ASSERT_EQ(cache.nEntryCount, c.nEntries);
	EXPECT_EQ(cache.nStampCounter, 1);
	// With no entries there is no last one, and the index below would be -1.
	if (c.nEntries == 0)
		return;
	EXPECT_EQ(cache.entries[0].cellRect.nLeft, 0);
	EXPECT_EQ(cache.entries[0].cellRect.nTop, 0);
	EXPECT_EQ(cache.entries[c.nEntries - 1].cellRect, c.last);
	EXPECT_EQ(cache.entries[c.nEntries - 1].usedRect, c.last);
}

// Whole cells only: 1024 / 204 gives 5 rows, the last from 816 to 1020, and the 4 rows left over
// are unused. The grid of 50 shows the limit of 20 entries; entry 19 is row 3, column 4.
INSTANTIATE_TEST_SUITE_P(Sizes, TextureCacheGrid,
	::testing::Values(GridCase{512, 204, 5, {0, 816, 512, 1020}},
		// 50 cells; only the first four rows of five become entries.
		GridCase{100, 100, 20, {400, 300, 500, 400}},
		// A cell larger than the texture is the whole texture.
		GridCase{600, 2000, 1, {0, 0, 512, 1024}}, GridCase{0, 100, 0, {}}, GridCase{256, 0, 0, {}}));

TEST_F(TextureCacheTest, ANewGridResetsEntriesButKeepsFlagsAndFailures)
{
	cache.ResizeEntries(512, 162);
	Entry& entry = Claim(1, "a.jpg", TextureCache::k_nFlagHalve | TextureCache::k_nFlagMask, "a_mask.jpg");
	entry.nFailedDownloads = 3;
	entry.bPicturePresent = true;
	entry.fFade = 0.5f;
	// The reference stays usable, since the entries keep their places and only their contents are
	// reset.
	cache.ResizeEntries(256, 81);
	EXPECT_EQ(entry.nFlags, TextureCache::k_nFlagHalve | TextureCache::k_nFlagMask);
	EXPECT_EQ(entry.nFailedDownloads, 3);
	EXPECT_TRUE(entry.name.IsEmpty());
	EXPECT_TRUE(entry.maskRemotePath.IsEmpty());
	EXPECT_FALSE(entry.bPicturePresent);
	EXPECT_EQ(entry.nStamp, 0);
	EXPECT_EQ(entry.fFade, 0.0f);
	// In the new grid of two columns, entry 1 is the right-hand cell of the top row.
	EXPECT_EQ(entry.cellRect, (Rect{256, 0, 512, 81}));
}

TEST_F(TextureCacheTest, ClaimsAFreeEntryFirstThenTheOneShownLongestAgo)
{
	cache.ResizeEntries(512, 204);
	// Stamp 0 makes entry 3 the free one, which is taken before ages are looked at.
	for (int k = 0; k < 5; ++k)
		cache.entries[k].nStamp = k == 3 ? 0 : 7;
	EXPECT_EQ(cache.GetUsableCacheEntry(512, 200, false), &cache.entries[3]);

	cache.entries[3].nStamp = 7;
	// Entries 1 and 3 share the highest age, 9, so the result also shows how a tie is settled.
	const int anAges[5] = {4, 9, 2, 9, 1};
	for (int k = 0; k < 5; ++k)
		cache.entries[k].nAge = anAges[k];
	EXPECT_EQ(cache.GetUsableCacheEntry(512, 200, false), &cache.entries[1]) << "the lower index of equal ages";
	// A zero side takes any cell.
	EXPECT_EQ(cache.GetUsableCacheEntry(0, 0, false), &cache.entries[1]);
}

// A request for a cell, with or without a grid already laid out, and what should come of it. The
// entry count afterwards tells whether the request laid out a grid.
struct ClaimCase
{
	int nGridWidth;    // 0: nothing laid out
	int nGridHeight;
	int nWidth;
	int nHeight;
	bool bEntry;
	int nEntriesAfter;
};

class TextureCacheClaim : public TextureCacheTest, public ::testing::WithParamInterface<ClaimCase>
{
};

TEST_P(TextureCacheClaim, FindsACellThatHoldsTheSize)
{
	const ClaimCase& c = GetParam();
	if (c.nGridWidth > 0)
		cache.ResizeEntries(c.nGridWidth, c.nGridHeight);
	Entry* pEntry = cache.GetUsableCacheEntry(c.nWidth, c.nHeight, false);
	EXPECT_EQ(pEntry != nullptr, c.bEntry);
	EXPECT_EQ(cache.nEntryCount, c.nEntriesAfter);
	if (pEntry)
	{
		EXPECT_GE(pEntry->cellRect.nRight - pEntry->cellRect.nLeft, c.nWidth);
		EXPECT_GE(pEntry->cellRect.nBottom - pEntry->cellRect.nTop, c.nHeight);
	}
}

// A side above 512 x 1024 fits no cell and changes nothing. A grid already laid out is kept even
// when its cells are too small. A request of 256 x 81 makes 2 columns of 12 rows, cut to 20
// entries; 512 x 300 makes 3.
INSTANTIATE_TEST_SUITE_P(Sizes, TextureCacheClaim,
	::testing::Values(ClaimCase{512, 204, 513, 10, false, 5}, ClaimCase{512, 204, 10, 1025, false, 5},
		ClaimCase{0, 0, 513, 10, false, 0},
		// No laid-out cell is big enough.
		ClaimCase{256, 81, 512, 162, false, 20},
		// Nothing laid out: the grid is made for the request.
		ClaimCase{0, 0, 256, 81, true, 20}, ClaimCase{0, 0, 512, 300, true, 3},
		// A zero side gives nothing to divide the texture by.
		ClaimCase{0, 0, 0, 81, false, 0}, ClaimCase{0, 0, 256, 0, false, 0}));

TEST_F(TextureCacheTest, ClaimingAnEntryStillWaitingDropsItsDownloads)
{
	cache.ResizeEntries(512, 512);
	Entry& waiting = Claim(0, "w.jpg", TextureCache::k_nFlagMask, "w_mask.jpg");
	// Neither file exists, so this one call asks for both the picture and the mask.
	ASSERT_TRUE(cache.AddTexture(waiting));
	ASSERT_TRUE(waiting.bDownloadPending);
	Entry& other = Claim(1, "o.jpg");
	other.nAge = 0;
	// Two cells of 512 x 512 fill the texture and both are claimed, so the higher age decides and
	// the waiting entry has to give way.
	waiting.nAge = 5;
	EXPECT_EQ(cache.GetUsableCacheEntry(512, 512, false), &waiting);
	// One cancel for each file of the waiting entry; the other entry never asked for anything.
	ASSERT_EQ(s_cancelled.size(), 2u);
	EXPECT_EQ(s_cancelled[0].sPath, "zembra-brand-decks/thumbs/w.jpg");
	EXPECT_EQ(s_cancelled[0].pUser, &waiting);
	EXPECT_EQ(s_cancelled[1].sPath, "zembra-brand-decks/thumbs/w_mask.jpg");
}

TEST_F(TextureCacheTest, OutsideTheFrameStepNothingIsUploaded)
{
	cache.ResizeEntries(512, 162);
	ASSERT_TRUE(temp.WriteDocument("here.jpg", FlatJpeg(64, 32, {200, 10, 10, 255})));
	Entry& present = Claim(0, "here.jpg");
	EXPECT_TRUE(cache.AddTexture(present));
	// The file is found at once, but writing to the texture is left to the frame step, so the
	// texel below is still empty.
	EXPECT_TRUE(present.bPicturePresent);
	EXPECT_FALSE(present.bReady);
	EXPECT_EQ(Texel(10, 10), (Rgba{0, 0, 0, 0}));
	EXPECT_TRUE(s_asked.empty());

	Entry& missing = Claim(1, "away.jpg", TextureCache::k_nFlagMask, "away_mask.jpg");
	const int32_t nStamp = cache.nStampCounter;
	EXPECT_TRUE(cache.AddTexture(missing));
	EXPECT_TRUE(missing.bDownloadPending);
	EXPECT_FALSE(missing.bPicturePresent);
	EXPECT_EQ(missing.nStamp, nStamp);
	ASSERT_EQ(s_asked.size(), 2u);
	EXPECT_EQ(s_asked[0].sPath, "zembra-brand-decks/thumbs/away.jpg");
	EXPECT_EQ(s_asked[0].pUser, &missing);
	EXPECT_EQ(s_asked[1].sPath, "zembra-brand-decks/thumbs/away_mask.jpg");
	// While it waits nothing more is asked for.
	EXPECT_TRUE(cache.AddTexture(missing));
	// The pending flag holds back repeats, so calling AddTexture again while waiting is harmless.
	EXPECT_EQ(s_asked.size(), 2u);

	// Without a storage, or without a path, a missing picture is simply not there.
	Entry& unreachable = Claim(2, "gone.jpg");
	unreachable.remotePath = "";
	EXPECT_FALSE(cache.AddTexture(unreachable));
	TextureCache::s_pfnGetRawFile = nullptr;
	// With no function to fetch files, the call fails and must not leave the entry pending, or it
	// would wait for an answer that cannot come.
	Entry& noStorage = Claim(3, "gone2.jpg");
	EXPECT_FALSE(cache.AddTexture(noStorage));
	EXPECT_FALSE(noStorage.bDownloadPending);
	Entry& unnamed = Claim(3, "");
	EXPECT_FALSE(cache.AddTexture(unnamed));
}

TEST_F(TextureCacheTest, OneFrameStepUploadsOnePictureAtMost)
{
	cache.ResizeEntries(512, 162);
	for (int k = 0; k < 3; ++k)
	{
		const std::string sName = "p" + std::to_string(k) + ".jpg";
		ASSERT_TRUE(temp.WriteDocument(sName, FlatJpeg(32, 16, {10, 200, 10, 255})));
		Entry& entry = Claim(k, sName.c_str());
		ASSERT_TRUE(cache.AddTexture(entry));
	}
	// Counts the finished entries, to show that each step adds exactly one.
	auto Ready = [this] {
		int n = 0;
		for (int k = 0; k < cache.nEntryCount; ++k)
			n += cache.entries[k].bReady ? 1 : 0;
		return n;
	};
	cache.FrameStep();
	EXPECT_EQ(Ready(), 1);
	// The lowest index goes first.
	EXPECT_TRUE(cache.entries[0].bReady);
	cache.FrameStep();
	EXPECT_EQ(Ready(), 2);
	cache.FrameStep();
	EXPECT_EQ(Ready(), 3);
	EXPECT_FALSE(cache.bUploading);
	EXPECT_EQ(cache.entries[0].pTexture, cache.pTexture);
}

TEST_F(TextureCacheTest, AnRgbPictureIsOpaqueUnlessItsMaskCannotBeRead)
{
	cache.ResizeEntries(512, 162);
	ASSERT_TRUE(temp.WriteDocument("rgb.jpg", FlatJpeg(40, 20, {250, 250, 250, 255})));
	// Starts like a JPEG and then breaks off into text, so the file exists but cannot be decoded.
	ASSERT_TRUE(temp.WriteDocument("broken_mask.jpg", "\xFF\xD8 not a picture"));
	Upload(0, "rgb.jpg");
	EXPECT_TRUE(PixelNear(Texel(5, 5), Rgba{250, 250, 250, 255}, 2));
	Entry& masked = Upload(1, "rgb.jpg", TextureCache::k_nFlagMask, "broken_mask.jpg");
	ASSERT_TRUE(masked.bReady);
	// Entry 1 begins at row 162. An unreadable mask leaves the colours in place with alpha 0: the
	// entry counts as ready but is invisible.
	EXPECT_TRUE(PixelNear(Texel(5, 162 + 5), Rgba{250, 250, 250, 0}, 2));
}

TEST_F(TextureCacheTest, AMaskOfHalfTheSizeIsStretchedOverThePicture)
{
	cache.ResizeEntries(512, 162);
	ASSERT_TRUE(temp.WriteDocument("pic.jpg", FlatJpeg(64, 32, {0, 0, 250, 255})));
	// Columns of 8 mask pixels alternate dark and light: picture columns of 16.
	ASSERT_TRUE(temp.WriteDocument("pic_mask.jpg", JpegBytes(32, 16, [](int x, int) {
		const uint8_t v = (x / 8) % 2 ? 250 : 0;
		return Rgba{v, v, v, 255};
	})));
	Entry& entry = Upload(0, "pic.jpg", TextureCache::k_nFlagMask, "pic_mask.jpg");
	ASSERT_TRUE(entry.bReady);
	for (int x : {4, 12, 20, 28, 36, 44, 52, 60})
	{
		// Column 20 reads mask column 10, which lies in the second stripe and is light; column 12
		// reads mask column 6 and is dark.
		const uint8_t nExpected = (x / 16) % 2 ? 250 : 0;
		EXPECT_NEAR(Texel(x, 10).a, nExpected, 3) << "column " << x;
	}
}

// Row y of the picture takes its alpha from mask row trunc(y x mask height / picture height), the
// scale taken from the whole mask: 31 mask rows over 7 picture rows step 4.43 rows at a time.
TEST_F(TextureCacheTest, EveryMaskRowCountsInItsScale)
{
	cache.ResizeEntries(512, 162);
	ASSERT_TRUE(temp.WriteDocument("tall.jpg", FlatJpeg(8, 7, {0, 250, 0, 255})));
	ASSERT_TRUE(temp.WriteDocument("tall_mask.jpg", JpegBytes(8, 31, [](int, int y) {
		const uint8_t v = static_cast<uint8_t>(y * 8);
		return Rgba{v, v, v, 255};
	})));
	Entry& entry = Upload(0, "tall.jpg", TextureCache::k_nFlagMask, "tall_mask.jpg");
	ASSERT_TRUE(entry.bReady);
	// Row 3 lies at 13.29 and takes mask row 13, alpha 104. A scale from only 30 rows would give
	// 12.86, hence row 12 and alpha 96, outside the tolerance of 3.
	const float fStep = 31.0f / 7.0f;
	float fRow = 0.0f;
	for (int y = 0; y < 7; ++y, fRow += fStep)
		EXPECT_NEAR(Texel(3, y).a, static_cast<int>(fRow) * 8, 3) << "row " << y;
}

TEST_F(TextureCacheTest, HalvingTakesTheTopLeftPixelOfEachBlock)
{
	cache.ResizeEntries(256, 128);
	// Of every 2 x 2 block only the top-left pixel is red; a mean would be brown.
	std::vector<unsigned char> rgba(64 * 32 * 4);
	for (int y = 0; y < 32; ++y)
		for (int x = 0; x < 64; ++x)
		{
			unsigned char* p = &rgba[(static_cast<size_t>(y) * 64 + x) * 4];
			// Red only where both coordinates are even; odd columns add green and odd rows add
			// blue, so each wrong choice shows its own colour. PNG loses nothing, which allows
			// exact checks.
			p[0] = x % 2 == 0 && y % 2 == 0 ? 250 : 0;
			p[1] = x % 2 == 1 ? 250 : 0;
			p[2] = y % 2 == 1 ? 250 : 0;
			p[3] = 255;
		}
	unsigned char* pPng = nullptr;
	size_t nPng = 0;
	ASSERT_EQ(lodepng_encode32(&pPng, &nPng, rgba.data(), 64, 32), 0u);
	ASSERT_TRUE(temp.WriteDocument("blocks.png", std::string(reinterpret_cast<char*>(pPng), nPng)));
	// The encoder's C interface allocates this buffer and leaves freeing it to the caller.
	free(pPng);
	Entry& entry = Upload(1, "blocks.png", TextureCache::k_nFlagHalve);
	ASSERT_TRUE(entry.bReady);
	// After an upload, right and bottom name the last texel used, unlike the cell's own edges: 32
	// x 16 texels from 256 end at 287 and 15.
	EXPECT_EQ(entry.usedRect, (Rect{256, 0, 256 + 31, 15}));
	for (int x : {256, 257, 270, 287})
		EXPECT_EQ(Texel(x, 7), (Rgba{250, 0, 0, 255})) << "texel " << x;
	EXPECT_EQ(Texel(288, 7), (Rgba{0, 0, 0, 0})) << "past the half-size picture";
}

TEST_F(TextureCacheTest, APictureThatFitsNoCellIsNotWritten)
{
	cache.ResizeEntries(256, 81);
	// Claims every entry, so there is no free cell to fall back on.
	for (int k = 0; k < cache.nEntryCount; ++k)
		Claim(k, "other.jpg");
	ASSERT_TRUE(temp.WriteDocument("wide.jpg", FlatJpeg(512, 81, {250, 250, 250, 255})));
	Entry& entry = Claim(0, "wide.jpg");
	ASSERT_TRUE(cache.AddTexture(entry));
	// Sets by hand what the frame step sets, so that the result of the upload attempt itself can
	// be checked.
	cache.bUploading = true;
	EXPECT_FALSE(cache.AddTexture(entry));
	cache.bUploading = false;
	EXPECT_FALSE(entry.bReady);
	EXPECT_EQ(entry.pTexture, nullptr);
	// Column 300 belongs to entry 1, whose cell begins at 256; a write that was not cut off would
	// have reached it.
	EXPECT_EQ(Texel(300, 10), (Rgba{0, 0, 0, 0})) << "the neighbour's cell is untouched";

	// With the regrid flag the texture is divided again for it.
	Entry& regrid = Claim(0, "wide.jpg", TextureCache::k_nFlagRegrid);
	ASSERT_TRUE(cache.AddTexture(regrid));
	cache.FrameStep();   // the failed attempt above spent this frame's upload
	cache.FrameStep();
	// Cells of 512 x 81 make one column of 12 rows, so column 300 now belongs to entry 0.
	EXPECT_EQ(cache.nEntryCount, 12);
	EXPECT_TRUE(cache.entries[0].bReady);
	EXPECT_TRUE(PixelNear(Texel(300, 10), Rgba{250, 250, 250, 255}, 2));
}

TEST_F(TextureCacheTest, AFailedDownloadMarksEveryEntryWaitingForItAndDeletesNothing)
{
	cache.ResizeEntries(512, 162);
	Entry& first = Claim(0, "shared.jpg");
	Entry& second = Claim(2, "shared.jpg");
	Entry& unrelated = Claim(3, "else.jpg");
	for (Entry* pEntry : {&first, &second, &unrelated})
		ASSERT_TRUE(cache.AddTexture(*pEntry));
	// An older good copy arrived meanwhile by another way: a failure must not destroy it.
	ASSERT_TRUE(temp.WriteDocument("shared.jpg", FlatJpeg(8, 8, {1, 2, 3, 255})));
	// The name decides which entries are marked: the second one is told too, although only the
	// first is passed along.
	TextureCache::OnDownloadComplete("shared.jpg", false, &first);
	for (Entry* pEntry : {&first, &second})
	{
		EXPECT_EQ(pEntry->nFailedDownloads, 1);
		EXPECT_FALSE(pEntry->bDownloadPending);
		// The picture counts as absent even though a file of that name exists by now; a failure
		// does not look at the disk.
		EXPECT_FALSE(pEntry->bPicturePresent);
	}
	EXPECT_TRUE(unrelated.bDownloadPending);
	EXPECT_EQ(unrelated.nFailedDownloads, 0);
	EXPECT_TRUE(std::filesystem::exists(temp.sDocuments + "/shared.jpg"));

	// Here the entry passed along has another name, and still the one named else.jpg is updated.
	// No such file was written, so the reported success is taken at its word.
	TextureCache::OnDownloadComplete("else.jpg", true, &first);
	EXPECT_TRUE(unrelated.bPicturePresent);
	EXPECT_FALSE(unrelated.bDownloadPending);
}

TEST_F(TextureCacheTest, AMaskedEntryWaitsForBothFiles)
{
	cache.ResizeEntries(512, 162);
	Entry& entry = Claim(0, "both.jpg", TextureCache::k_nFlagMask, "both_mask.jpg");
	ASSERT_TRUE(cache.AddTexture(entry));
	TextureCache::OnDownloadComplete("both.jpg", true, &entry);
	// One of two files has arrived, so the entry must go on waiting. Clearing the pending flag
	// here would let the picture be used without its mask.
	EXPECT_TRUE(entry.bPicturePresent);
	EXPECT_TRUE(entry.bDownloadPending);
	TextureCache::OnDownloadComplete("both_mask.jpg", true, &entry);
	EXPECT_TRUE(entry.bMaskPresent);
	EXPECT_FALSE(entry.bDownloadPending);
}

TEST_F(TextureCacheTest, ADownloadEndingAfterItsCacheIsIgnored)
{
	const void* pGone = nullptr;
	{
		TextureCache other;
		other.ResizeEntries(0, 0);
		// Only the address is kept. Once the cache is gone, OnDownloadComplete has to reject it
		// without reading through it.
		pGone = &other.entries[0];
	}
	TextureCache::OnDownloadComplete("x.jpg", true, const_cast<void*>(pGone));
	TextureCache::OnDownloadComplete(nullptr, true, &cache.entries[0]);
	TextureCache::OnDownloadComplete("x.jpg", true, nullptr);
	// Nothing can be compared here; reaching this line without a crash is the result.
	SUCCEED();
}

TEST_F(TextureCacheTest, ShownPicturesFadeInAndRestartAfterTwoUnshownSteps)
{
	cache.ResizeEntries(512, 162);
	ASSERT_TRUE(temp.WriteDocument("fade.jpg", FlatJpeg(16, 16, {9, 9, 9, 255})));
	Entry& entry = Upload(0, "fade.jpg");
	ASSERT_TRUE(entry.bReady);
	EXPECT_EQ(entry.fFade, 0.0f);
	for (int n = 1; n <= 25; ++n)
	{
		// Age 0 is the state of an entry that was just shown. Each frame step raises it by one, so
		// it is set again before every step.
		entry.nAge = 0;
		cache.FrameStep();
		// Full after 20 steps of 0.05; the five further steps check that it stops at 1.
		EXPECT_NEAR(entry.fFade, std::min(1.0f, 0.05f * n), 1e-4f) << "step " << n;
	}
	cache.FrameStep();   // age 1 before: still shown recently
	EXPECT_FLOAT_EQ(entry.fFade, 1.0f);
	cache.FrameStep();   // age 2 before
	// The fade drops to 0 and takes its first step in the same call, hence 0.05 and not 0.
	EXPECT_FLOAT_EQ(entry.fFade, 0.05f);
	EXPECT_EQ(entry.nAge, 3);
}

// The fade takes the same real time at any frame rate: a step per 60 Hz refresh of real time, none
// in a 120 Hz frame that holds none, two in a 30 Hz frame.
TEST_F(TextureCacheTest, ShownPicturesFadeInAsFastAtAnyFrameRate)
{
	cache.ResizeEntries(512, 162);
	ASSERT_TRUE(temp.WriteDocument("fade.jpg", FlatJpeg(16, 16, {9, 9, 9, 255})));
	Entry& entry = Upload(0, "fade.jpg");
	ASSERT_TRUE(entry.bReady);
	for (int n = 0; n < 10; ++n)
	{
		entry.nAge = 0;
		// The argument is the number of refreshes the frame covers, here 0 and 1 in turn: five in
		// ten frames, so 5 * 0.05 = 0.25.
		cache.FrameStep(n % 2);
	}
	EXPECT_NEAR(entry.fFade, 0.25f, 1e-4f) << "ten frames of 120 Hz fade as five of 60 Hz";
	for (int n = 0; n < 5; ++n)
	{
		entry.nAge = 0;
		// Ten more refreshes in five frames add 0.5 to the 0.25 reached before.
		cache.FrameStep(2);
	}
	EXPECT_NEAR(entry.fFade, 0.75f, 1e-4f) << "five frames of 30 Hz fade as ten of 60 Hz";
	entry.nAge = 2;
	cache.FrameStep(0);
	EXPECT_FLOAT_EQ(entry.fFade, 0.05f) << "unshown for two frames: the fade restarts, refresh or not";
}

TEST_F(TextureCacheTest, ABandOfASheetGoesInAlone)
{
	cache.ResizeEntries(512, 162);
	ASSERT_TRUE(temp.WriteDocument("sheet.jpg", JpegBytes(512, 486, [](int, int y) {
		return y < 162 ? Rgba{250, 0, 0, 255} : y < 324 ? Rgba{0, 250, 0, 255} : Rgba{0, 0, 250, 255};
	})));
	Entry& entry = Claim(1, "sheet.jpg");
	// Picks the middle third of the sheet, rows 162 to 323. Only these rows have to fit the cell;
	// the whole sheet, 486 rows high, would not.
	entry.nSourceTop = 162;
	entry.nSourceHeight = 162;
	ASSERT_TRUE(cache.AddTexture(entry));
	cache.FrameStep();
	ASSERT_TRUE(entry.bReady);
	EXPECT_EQ(entry.usedRect, (Rect{0, 162, 511, 323}));
	// Row 80 is mid-band, far from the edges, where JPEG blocks mix the colours of neighbouring
	// bands.
	EXPECT_TRUE(PixelNear(Texel(100, 162 + 80), Rgba{0, 250, 0, 255}, 3));
	// A band past the sheet's end is no picture.
	Entry& beyond = Claim(2, "sheet.jpg");
	beyond.nSourceTop = 486;
	beyond.nSourceHeight = 162;
	// Succeeds because the file is there. That the band begins at row 486, where the sheet has
	// already ended, comes out only at the upload.
	ASSERT_TRUE(cache.AddTexture(beyond));
	cache.FrameStep();
	EXPECT_FALSE(beyond.bReady);
}

}
