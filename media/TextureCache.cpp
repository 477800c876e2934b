/*
 * Keeps pictures in the cells of one shared GL texture. A caller takes an entry from
 * GetUsableCacheEntry, fills in its names and flags and hands it to AddTexture, which looks for
 * the files and asks for a download when the picture is missing. OnDownloadComplete just records
 * what arrived; FrameStep later passes entries whose files are present back through AddTexture,
 * and with bUploading set and budget left that call reaches Upload. Live caches are chained from
 * s_pFirstLive, so a late download can be matched to a cache that still exists. Entries live in a
 * fixed array, so pointers to them outlast a new grid while their cells and pictures do not.
 */
#include "media/TextureCache.h"

#include "media/File.h"
#include "media/FilePaths.h"
#include "media/Image.h"
#include "media/Texture.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <vector>

// While s_pfnGetRawFile is null a missing picture makes AddTexture fail, and while
// s_pfnCancelRawFile is null waiting requests are left to run out.
TextureCache::GetRawFileFn TextureCache::s_pfnGetRawFile = nullptr;
TextureCache::CancelRawFileFn TextureCache::s_pfnCancelRawFile = nullptr;
TextureCache* TextureCache::s_pFirstLive = nullptr;

namespace
{

// The exact size does not matter, as long as it is at least 1: the first upload sets the budget to
// 0, and each frame step then adds 1.
constexpr int32_t k_nUploadBudgetAtStart = 1000;
// The zeroes a fresh texture is cleared with, a band of rows at a time.
constexpr int k_nZeroBandBytes = 128 << 10;
// Added once per refresh, so a full fade takes about 20 refreshes.
constexpr float k_fFadeStep = 0.05f;
// Frame steps unshown after which a picture fades in again from the start.
constexpr int32_t k_nFadeRestartAge = 2;
// Where a picture was found: the documents folder, or wherever the path override sends look-ups.
constexpr int k_nFoundInDocuments = File::eLocationDocuments;
// Not a location: it tells OverrideFor to leave PathOverRideWithLocation as it stands.
constexpr int k_nFoundThroughOverride = -1;

// Matches anywhere in the text, not just at its end, which lets a bare file name match a longer
// storage path.
bool Contains(const VL::String& text, const char* szPart)
{
	return std::strstr(text.GetData(), szPart) != nullptr;
}

// A folder of the same name does not count, and a null path reads as not found.
bool IsFile(const char* szPath)
{
	struct stat info;
	return szPath != nullptr && stat(szPath, &info) == 0 && S_ISREG(info.st_mode);
}

// Restores the path override however the decoding ends.
class OverrideFor
{
public:
	explicit OverrideFor(int nLocation) : nSaved(PathOverRideWithLocation)
	{
		if (nLocation != k_nFoundThroughOverride)
			PathOverRideWithLocation = nLocation;
	}
	~OverrideFor() { PathOverRideWithLocation = nSaved; }
	OverrideFor(const OverrideFor&) = delete;
	OverrideFor& operator=(const OverrideFor&) = delete;

private:
	int nSaved;
};

// Pixels are rows of bytes: no padding between them whatever their width.
class TightRows
{
public:
	// GL expects each row to start on a multiple of this alignment: at 4, a row of 15 bytes would
	// be read as 16 and the rows below would slant.
	TightRows() { glGetIntegerv(GL_UNPACK_ALIGNMENT, &nSaved); glPixelStorei(GL_UNPACK_ALIGNMENT, 1); }
	~TightRows() { glPixelStorei(GL_UNPACK_ALIGNMENT, nSaved); }
	TightRows(const TightRows&) = delete;
	TightRows& operator=(const TightRows&) = delete;

private:
	// GL's initial value, restored should the query write nothing.
	GLint nSaved = 4;
};

// No + 1, because cellRect excludes its right edge; the same sum on an uploaded entry's usedRect
// would come out one short.
int32_t CellWidth(const TextureCache::TextureCacheEntry& entry)
{
	return entry.cellRect.nRight - entry.cellRect.nLeft;
}

int32_t CellHeight(const TextureCache::TextureCacheEntry& entry)
{
	return entry.cellRect.nBottom - entry.cellRect.nTop;
}

bool Fits(const TextureCache::TextureCacheEntry& entry, int w, int h)
{
	return CellWidth(entry) >= w && CellHeight(entry) >= h;
}

// Alpha bytes of the buffer (w x h pixels of nBytes, alpha last) from the mask picture's first
// channel, the mask stretched over the picture.
void AlphaFromMask(unsigned char* pBuffer, int w, int h, int nBytes, const Image& mask)
{
	// Nearest sample, no blending: a mask 2 wide over a picture 4 wide steps by 0.5 and reads
	// columns 0, 0, 1, 1. The min calls hold the index inside the mask when the added-up float
	// steps drift upwards.
	const int nMaskBytes = mask.nBitsPerPixel / 8;
	const float sx = static_cast<float>(mask.nWidth) / static_cast<float>(w);
	const float sy = static_cast<float>(mask.nHeight) / static_cast<float>(h);
	float fy = 0.0f;
	for (int y = 0; y < h; ++y, fy += sy)
	{
		const int nRow = std::min(static_cast<int>(fy), mask.nHeight - 1);
		float fx = 0.0f;
		for (int x = 0; x < w; ++x, fx += sx)
		{
			const int nColumn = std::min(static_cast<int>(fx), mask.nWidth - 1);
			pBuffer[(static_cast<size_t>(y) * w + x) * nBytes + nBytes - 1] =
				mask.pPixels[(static_cast<size_t>(nRow) * mask.nWidth + nColumn) * nMaskBytes];
		}
	}
}

}

// Upload calls this on an entry whose request has moved to another cell; the zero stamp offers the
// cell as free again. It cancels no downloads.
void TextureCache::TextureCacheEntry::Clear()
{
	usedRect = cellRect;
	nStamp = 0;
	pTexture = nullptr;
	bLoading = bPicturePresent = bMaskPresent = bDownloadPending = bReady = false;
	name = nullptr;
	remotePath = nullptr;
	maskName = nullptr;
	maskRemotePath = nullptr;
	nFailedDownloads = 0;
	fFade = 0.0f;
	nAge = 0;
	nSourceTop = 0;
	nSourceHeight = 0;
}

TextureCache::TextureCache()
{
	for (TextureCacheEntry& entry : entries)
		entry.pOwner = this;
	pNextLive = s_pFirstLive;
	s_pFirstLive = this;
}

// Downloads are cancelled while the entries are still intact; after the unlinking, FindOwner no
// longer finds this cache and a late completion is ignored.
TextureCache::~TextureCache()
{
	Finalise();
	// Walks the links rather than the caches, so removing the head needs no case of its own.
	for (TextureCache** ppLive = &s_pFirstLive; *ppLive; ppLive = &(*ppLive)->pNextLive)
	{
		if (*ppLive == this)
		{
			*ppLive = pNextLive;
			break;
		}
	}
}

// Starting with Finalise lets a cache be initialised again at another size. No grid is made here:
// the zero entry count leaves that to the first GetUsableCacheEntry or ResizeEntries.
bool TextureCache::Initialise(int nWidthIn, int nHeightIn)
{
	Finalise();
	if (nWidthIn < 1 || nHeightIn < 1)
		return false;
	nWidth = nWidthIn;
	nHeight = nHeightIn;
	nFormat = GL_RGBA;
	nBitsPerPixel = 32;
	nStampCounter = 0;
	nUploadBudget = k_nUploadBudgetAtStart;
	bUploading = false;
	nEntryCount = 0;
	for (TextureCacheEntry& entry : entries)
		entry.pOwner = this;

	Texture::Properties properties;
	properties.nMinFilter = GL_LINEAR;
	properties.nMagFilter = GL_LINEAR;
	properties.nWrapS = GL_REPEAT;
	properties.nWrapT = GL_REPEAT;
	pTexture = new Texture;
	pTexture->CreateTexture(properties, GL_RGBA, nWidth, nHeight, nullptr);
	if (pTexture->nId == Texture::k_nNoTexture)
	{
		Finalise();
		return false;
	}
	// Zeroed a band of rows at a time: a whole picture of zeroes was as many pages again as the
	// driver's storage, all touched for the first time, and where first touches are dear that
	// doubled the call.
	const int nBandRows = int(std::clamp<int64_t>(k_nZeroBandBytes / (int64_t(nWidth) * 4), 1, nHeight));
	// At 1024 texels wide a row is 4096 bytes, so a band is 32 rows. Wider than 32768 texels the
	// division gives 0 and the clamp raises it to one row.
	const std::vector<unsigned char> zeroes(static_cast<size_t>(nWidth) * nBandRows * 4);
	glBindTexture(GL_TEXTURE_2D, pTexture->nId);
	// The last band is cut to what is left: 100 rows in bands of 32 go in as 32, 32, 32 and 4.
	for (int nTop = 0; nTop < nHeight; nTop += nBandRows)
		glTexSubImage2D(GL_TEXTURE_2D, 0, 0, nTop, nWidth, std::min(nBandRows, nHeight - nTop), GL_RGBA, GL_UNSIGNED_BYTE,
			zeroes.data());
	return true;
}

void TextureCache::Finalise()
{
	for (TextureCacheEntry& entry : entries)
	{
		// Must come before the names are emptied, since the requests are cancelled by their remote
		// paths.
		DropWaitingDownloads(entry);
		entry.name = nullptr;
		entry.remotePath = nullptr;
		entry.maskName = nullptr;
		entry.maskRemotePath = nullptr;
		entry.pTexture = nullptr;
		entry.bReady = false;
	}
	// With no entries laid out, FrameStep and OnDownloadComplete return early.
	nEntryCount = 0;
	if (pTexture)
	{
		pTexture->Release();
		delete pTexture;
		pTexture = nullptr;
	}
}

// A 1024 x 1024 texture with cells of 300 x 200 gives 3 columns and 5 rows, so 15 entries; entry 7
// is column 1, row 2, with cellRect {300, 400, 600, 600}. The strips left at the right and bottom
// stay unused. Pictures in the old grid are lost to their users, who must add them again.
void TextureCache::ResizeEntries(int nCellWidth, int nCellHeight)
{
	// Starts at 1 because a stamp of 0 marks a free entry.
	nStampCounter = 1;
	const int cw = std::min(nCellWidth, nWidth);
	const int ch = std::min(nCellHeight, nHeight);
	const int nColumns = cw > 0 ? nWidth / cw : 0;
	const int nRows = ch > 0 ? nHeight / ch : 0;
	nEntryCount = std::min(nColumns * nRows, k_nMaxEntries);
	// A cell side of 0 or less ends here with the count already 0, so no grid is laid out.
	if (nColumns == 0 || nRows == 0)
		return;
	for (int k = 0; k < nEntryCount; ++k)
	{
		TextureCacheEntry& entry = entries[k];
		const int c = k % nColumns;
		const int r = k / nColumns;
		// A download still on its way for the old picture must not land in the new grid's entry.
		DropWaitingDownloads(entry);
		entry.cellRect = Rect{c * cw, r * ch, c * cw + cw, r * ch + ch};
		entry.usedRect = entry.cellRect;
		entry.pTexture = nullptr;
		entry.nStamp = 0;
		entry.nAge = 0;
		entry.fFade = 0.0f;
		entry.bLoading = entry.bPicturePresent = entry.bMaskPresent = entry.bDownloadPending = entry.bReady = false;
		entry.name = nullptr;
		entry.remotePath = nullptr;
		entry.maskName = nullptr;
		entry.maskRemotePath = nullptr;
		entry.nSourceTop = 0;
		entry.nSourceHeight = 0;
	}
}

// Runs the search at most twice: with nothing laid out it makes a grid for this size and goes
// round again, and entry 0 is then free and fits.
TextureCache::TextureCacheEntry* TextureCache::GetUsableCacheEntry(int w, int h, bool)
{
	for (;;)
	{
		if (w > nWidth || h > nHeight)
			return nullptr;
		const bool bAnySize = w == 0 || h == 0;
		TextureCacheEntry* pChosen = nullptr;
		for (int k = 0; k < nEntryCount; ++k)
		{
			TextureCacheEntry& entry = entries[k];
			if (!bAnySize && !Fits(entry, w, h))
				continue;
			// Returning an entry does not claim it. Until it is given a stamp, the next call can
			// return the same one.
			if (entry.nStamp == 0)
				return &entry;
			if (pChosen == nullptr || entry.nAge > pChosen->nAge)
				pChosen = &entry;
		}
		if (pChosen)
		{
			// Only the requests are cancelled; the entry still carries its old names, flags and
			// picture for the caller to replace.
			if (pChosen->bDownloadPending)
				DropWaitingDownloads(*pChosen);
			return pChosen;
		}
		// A zero side gives no cell size to lay a grid out with.
		if (nEntryCount != 0 || bAnySize || w < 0 || h < 0)
			return nullptr;
		ResizeEntries(w, h);
		if (nEntryCount == 0)
			return nullptr;
	}
}

// Passes the same path, callback and entry that AddTexture asked with, as these identify the
// request. It leaves bDownloadPending alone, and must run before the paths change.
void TextureCache::DropWaitingDownloads(TextureCacheEntry& entry)
{
	if (!entry.bDownloadPending || s_pfnCancelRawFile == nullptr)
		return;
	if (!entry.remotePath.IsEmpty())
		s_pfnCancelRawFile(entry.remotePath.GetData(), OnDownloadComplete, &entry);
	if ((entry.nFlags & k_nFlagMask) && !entry.maskRemotePath.IsEmpty())
		s_pfnCancelRawFile(entry.maskRemotePath.GetData(), OnDownloadComplete, &entry);
}

bool TextureCache::AddTexture(TextureCacheEntry& entry)
{
	if (entry.name.IsEmpty())
		return false;
	// Repeated calls while waiting are harmless and ask for nothing twice.
	if (entry.bDownloadPending)
		return true;

	// The documents folder is tried before the general look-up, and the place is remembered so
	// that decoding reads the copy found here.
	entry.bPicturePresent = false;
	int nLocation = k_nFoundThroughOverride;
	bool bFound = IsFile(GetDocumentsPath(entry.name.GetData()));
	if (bFound)
		nLocation = k_nFoundInDocuments;
	else
		bFound = IsFile(FindPath(entry.name.GetData(), ""));

	if (!bFound)
	{
		if (entry.remotePath.IsEmpty() || s_pfnGetRawFile == nullptr)
			return false;
		// The stamp claims the cell for as long as the download takes. The pending flag is set
		// before the request because OnDownloadComplete skips entries that are not waiting, even
		// if it is called straight from the request.
		entry.nStamp = NextStamp();
		entry.nAge = 0;
		entry.bDownloadPending = true;
		entry.bReady = false;
		entry.usedRect = entry.cellRect;
		entry.fFade = 0.0f;
		s_pfnGetRawFile(entry.remotePath.GetData(), OnDownloadComplete, &entry, nullptr);
		if ((entry.nFlags & k_nFlagMask) && !entry.bMaskPresent && !entry.maskRemotePath.IsEmpty())
			s_pfnGetRawFile(entry.maskRemotePath.GetData(), OnDownloadComplete, &entry, nullptr);
		return true;
	}

	entry.bPicturePresent = true;
	if (entry.nFlags & k_nFlagMask)
	{
		File mask;
		const File::FileLocation eLocation =
			nLocation == k_nFoundInDocuments ? File::eLocationDocuments : File::eLocationOverride;
		// Opened just to learn whether the mask is there, in the same place as the picture; Upload
		// decodes it later.
		entry.bMaskPresent = !entry.maskName.IsEmpty() && mask.Load(entry.maskName.GetData(), File::eModeRead, eLocation);
		mask.Close();
	}

	// Outside the frame step nothing is decoded. Clearing bReady makes the next FrameStep pick the
	// entry up, which also reloads a picture already shown.
	if (!bUploading)
	{
		entry.bReady = false;
		return true;
	}
	// Another entry has used this step's upload. This one stays present but not ready, so a later
	// step tries again.
	if (nUploadBudget < 1)
		return true;
	nUploadBudget = 0;
	entry.bLoading = true;
	return Upload(entry, nLocation);
}

// Decodes the picture, cuts its band, settles on a cell, converts the pixels where needed and
// writes them. The request may end up in another entry, so after the cell is chosen work goes on
// through pTarget, not entry.
bool TextureCache::Upload(TextureCacheEntry& entry, int nLocation)
{
	Image* pImage = nullptr;
	{
		// The scope puts the path override back before anything else runs.
		const OverrideFor override(nLocation);
		if (Contains(entry.name, ".png"))
			pImage = Image_LoadFromPng(entry.name.GetData(), 0);
		else if (Contains(entry.name, ".jpg"))
			pImage = Image_LoadFromJpg(entry.name.GetData(), k_nImageFlagKeepSize);
	}
	if (pImage == nullptr || pImage->pPixels == nullptr || pImage->nWidth < 1 || pImage->nHeight < 1)
	{
		Image_Free(pImage);
		entry.bLoading = false;
		return false;
	}

	// The band of the picture that goes in; one that lies outside it is no picture at all.
	int nBandTop = 0;
	int nBandHeight = pImage->nHeight;
	// With 350 rows, a top of 300 and a height of 100, the band is the last 50 rows.
	if (entry.nSourceHeight > 0)
	{
		if (entry.nSourceTop < 0 || entry.nSourceTop >= pImage->nHeight)
		{
			Image_Free(pImage);
			entry.bLoading = false;
			return false;
		}
		nBandTop = entry.nSourceTop;
		nBandHeight = std::min(entry.nSourceHeight, pImage->nHeight - nBandTop);
	}
	// Odd sizes round down, 101 to 50, and a single row or column halves to 0, which the size test
	// below turns away.
	const bool bHalve = (entry.nFlags & k_nFlagHalve) != 0;
	const int w = bHalve ? pImage->nWidth >> 1 : pImage->nWidth;
	const int h = bHalve ? nBandHeight >> 1 : nBandHeight;

	TextureCacheEntry* pTarget = &entry;
	if (w < 1 || h < 1)
		pTarget = nullptr;
	else if (!Fits(entry, w, h))
	{
		if (entry.nFlags & k_nFlagRegrid)
		{
			// Asks for the size before halving and never less than the old cell: a 200 x 80
			// picture in a 100 x 100 cell gives cells of 200 x 100. The band and size were read
			// into locals beforehand because this resets the entries it lays out.
			ResizeEntries(std::max(CellWidth(entry), pImage->nWidth), std::max(CellHeight(entry), nBandHeight));
			// The texture itself may be too small for the picture.
			if (!Fits(entry, w, h))
				pTarget = nullptr;
		}
		else
		{
			TextureCacheEntry* pOther = GetUsableCacheEntry(w, h, false);
			if (pOther && pOther != &entry)
			{
				// The other entry takes this one's request and keeps its own cell.
				const Rect cell = pOther->cellRect;
				// Copied field by field so that cellRect can stay; a field added to
				// TextureCacheEntry needs a line here as well.
				pOther->pTexture = entry.pTexture;
				pOther->name = entry.name;
				pOther->remotePath = entry.remotePath;
				pOther->maskName = entry.maskName;
				pOther->maskRemotePath = entry.maskRemotePath;
				pOther->bLoading = entry.bLoading;
				pOther->bPicturePresent = entry.bPicturePresent;
				pOther->bMaskPresent = entry.bMaskPresent;
				pOther->bDownloadPending = entry.bDownloadPending;
				pOther->bReady = entry.bReady;
				pOther->nStamp = entry.nStamp;
				pOther->nAge = entry.nAge;
				pOther->nFlags = entry.nFlags;
				pOther->nFailedDownloads = entry.nFailedDownloads;
				pOther->fFade = entry.fFade;
				pOther->nSourceTop = entry.nSourceTop;
				pOther->nSourceHeight = entry.nSourceHeight;
				pOther->pOwner = entry.pOwner;
				pOther->cellRect = cell;
				pOther->usedRect = cell;
				// The caller's pointer now refers to an empty, free entry; the picture is found
				// under the other one.
				entry.Clear();
				pTarget = pOther;
			}
			else
			{
				// Written into its own cell it would spill over its neighbours or past the texture.
				pTarget = nullptr;
			}
		}
	}
	if (pTarget == nullptr)
	{
		Image_Free(pImage);
		entry.bLoading = false;
		entry.bReady = false;
		return false;
	}

	const int nCacheBytes = nBitsPerPixel / 8;
	const int nSourceBytes = pImage->nBitsPerPixel / 8;
	glActiveTexture(GL_TEXTURE0);
	glBindTexture(GL_TEXTURE_2D, pTexture->nId);
	const TightRows tightRows;
	const unsigned char* pBand = pImage->pPixels + static_cast<size_t>(nBandTop) * pImage->nWidth * nSourceBytes;
	// A 32-bit picture at full size goes up straight from the decoder's buffer with its own alpha,
	// and no mask is read.
	if (!bHalve && nSourceBytes == nCacheBytes)
	{
		glTexSubImage2D(GL_TEXTURE_2D, 0, pTarget->cellRect.nLeft, pTarget->cellRect.nTop, w, h, nFormat,
			GL_UNSIGNED_BYTE, pBand);
	}
	else
	{
		const int nStep = bHalve ? 2 : 1;
		// A 24-bit source gives 3 bytes a pixel and a zero fourth byte, which the alpha step below
		// fills in.
		const int nCopy = std::min(nSourceBytes, nCacheBytes);
		unsigned char* pBuffer = new unsigned char[static_cast<size_t>(w) * h * nCacheBytes];
		unsigned char* pOut = pBuffer;
		for (int y = 0; y < h; ++y)
		{
			// Worked out afresh for each row so that a leftover odd pixel is skipped: at width 5
			// halved to 2, row 0 reads pixels 0 and 2, and row 1 starts at pixel 10. Halving picks
			// pixels and does not average them.
			const unsigned char* pIn = pBand + static_cast<size_t>(y) * nStep * pImage->nWidth * nSourceBytes;
			for (int x = 0; x < w; ++x, pIn += nStep * nSourceBytes, pOut += nCacheBytes)
			{
				std::memcpy(pOut, pIn, static_cast<size_t>(nCopy));
				std::memset(pOut + nCopy, 0, static_cast<size_t>(nCacheBytes - nCopy));
			}
		}
		// Sources that bring their own fourth byte skip this and keep their alpha.
		if (nSourceBytes < nCacheBytes && nFormat == GL_RGBA)
		{
			const bool bMasked = (pTarget->nFlags & k_nFlagMask) && !pTarget->maskName.IsEmpty();
			if (!bMasked)
			{
				for (size_t n = 0, nCount = static_cast<size_t>(w) * h; n < nCount; ++n)
					pBuffer[n * nCacheBytes + nCacheBytes - 1] = 255;
			}
			else
			{
				Image* pMask = nullptr;
				{
					const OverrideFor override(nLocation);
					pMask = Image_LoadFromJpg(pTarget->maskName.GetData(), k_nImageFlagKeepSize);
				}
				// An undecodable mask leaves the picture fully transparent.
				if (pMask && pMask->pPixels && pMask->nWidth > 0 && pMask->nHeight > 0)
				{
					// The mask's rows of the same band, at the mask's own scale. In whole rows: a float
					// scale multiplied back lost the mask's last row for some heights (31 rows over 7),
					// which shifted every alpha row below the top one.
					const int64_t nMaskHeight = pMask->nHeight;
					// A band at row 128, 64 rows high, in a picture of 256 rows takes rows 32 to
					// 47 of a 64-row mask. The top stops at the last mask row, so at least one row
					// remains for the clamp below.
					const int nMaskTop = static_cast<int>(std::min<int64_t>(nBandTop * nMaskHeight / pImage->nHeight, nMaskHeight - 1));
					const int nMaskRows = static_cast<int>(std::clamp<int64_t>(nBandHeight * nMaskHeight / pImage->nHeight, 1,
						nMaskHeight - nMaskTop));
					// Borrows pixels from inside pMask's buffer, so pMask must outlive it and band
					// itself is never freed.
					Image band = *pMask;
					band.nHeight = nMaskRows;
					band.pPixels = pMask->pPixels + static_cast<size_t>(nMaskTop) * pMask->nWidth * (pMask->nBitsPerPixel / 8);
					AlphaFromMask(pBuffer, w, h, nCacheBytes, band);
				}
				Image_Free(pMask);
			}
		}
		glTexSubImage2D(GL_TEXTURE_2D, 0, pTarget->cellRect.nLeft, pTarget->cellRect.nTop, w, h, nFormat,
			GL_UNSIGNED_BYTE, pBuffer);
		delete[] pBuffer;
	}

	// For a 128 x 64 picture in a cell at 300, 400 this is {300, 400, 427, 463}.
	pTarget->usedRect = Rect{pTarget->cellRect.nLeft, pTarget->cellRect.nTop, pTarget->cellRect.nLeft + w - 1,
		pTarget->cellRect.nTop + h - 1};
	pTarget->nStamp = NextStamp();
	pTarget->nAge = 0;
	pTarget->bDownloadPending = false;
	pTarget->bReady = true;
	pTarget->fFade = 0.0f;
	pTarget->pTexture = pTexture;
	pTarget->bLoading = false;
	Image_Free(pImage);
	return true;
}

// Compares addresses and never reads through pEntry, whose cache may already be gone.
TextureCache* TextureCache::FindOwner(const void* pEntry)
{
	for (TextureCache* pCache = s_pFirstLive; pCache; pCache = pCache->pNextLive)
	{
		for (const TextureCacheEntry& entry : pCache->entries)
		{
			if (&entry == pEntry)
				return pCache;
		}
	}
	return nullptr;
}

// Nothing is decoded here; the flags set below are what FrameStep acts on.
void TextureCache::OnDownloadComplete(const char* szName, bool bOk, void* pEntry)
{
	if (szName == nullptr || pEntry == nullptr)
		return;
	TextureCache* pCache = FindOwner(pEntry);
	if (pCache == nullptr || static_cast<TextureCacheEntry*>(pEntry)->pOwner != pCache || pCache->nEntryCount < 1)
		return;
	for (int k = 0; k < pCache->nEntryCount; ++k)
	{
		TextureCacheEntry& entry = pCache->entries[k];
		if (!entry.bDownloadPending)
			continue;
		bool bMatched = false;
		if (Contains(entry.remotePath, szName))
		{
			// With a mask, whichever file comes second ends the wait: the picture leaves the entry
			// pending until bMaskPresent is set, and the mask branch checks bPicturePresent in the
			// same way.
			if (!(entry.nFlags & k_nFlagMask) || entry.bMaskPresent)
				entry.bDownloadPending = false;
			entry.bLoading = false;
			entry.bPicturePresent = bOk;
			bMatched = true;
		}
		else if (Contains(entry.maskRemotePath, szName))
		{
			if (entry.bPicturePresent)
				entry.bDownloadPending = false;
			entry.bLoading = false;
			entry.bMaskPresent = bOk;
			bMatched = true;
		}
		if (!bOk && bMatched)
		{
			// A failed file ends the wait: nothing more is coming for this request.
			entry.bDownloadPending = false;
			++entry.nFailedDownloads;
		}
	}
}

void TextureCache::FrameStep(int32_t nRefreshes)
{
	if (nEntryCount == 0)
		return;
	bUploading = true;
	// An upload may lay a new grid out, so the count is read again every time round.
	for (int k = 0; k < nEntryCount; ++k)
	{
		TextureCacheEntry& entry = entries[k];
		// A user that shows the entry zeroes nAge between steps. Left alone after an upload it is
		// seen as 0, then 1, and the fade still rises; from 2 on it is held at the first step.
		const int32_t nAgeBefore = entry.nAge++;
		const bool bMaskReady = !(entry.nFlags & k_nFlagMask) || entry.bMaskPresent;
		// Lower indexes come first, so when several pictures are waiting they go in one a step in
		// grid order.
		if (!entry.bReady && entry.bPicturePresent && bMaskReady)
			AddTexture(entry);
		else if (entry.pTexture && nAgeBefore >= k_nFadeRestartAge)
			entry.fFade = k_fFadeStep;
		else if (entry.pTexture)
			for (int32_t i = 0; i < nRefreshes; ++i)
				entry.fFade = std::min(1.0f, entry.fFade + k_fFadeStep);
	}
	// After an upload this takes the budget from 0 to 1, enough for one in the next step. Quiet
	// steps save nothing up, since an upload sets it to 0 rather than subtracting.
	bUploading = false;
	++nUploadBudget;
}
