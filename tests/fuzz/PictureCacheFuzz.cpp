// Downloaded pictures as the picture cache puts them into its texture: decoded, halved, given the
// alpha of their mask picture, moved to a cell that holds them or laid on a new grid. The target
// brings a headless GL context of its own; a GL error is a write outside the cache texture.
// First byte: the entry's flags (regrid, halve, mask) and, with 0x08, a PNG picture rather than
// a JPEG; second: the grid's cell size, 32 to 512 texels each way; third: the side of the square
// the entry is claimed for, in fours of texels (0: a whole cell); fourth: the band of a sheet the
// entry shows (0: the whole picture; else from row 4 x the low four bits, 4 x (the high four bits
// + 1) rows); fifth and sixth: the mask's length, least significant first; then the mask,
// then the picture.
#include "FuzzFiles.h"
#include "FuzzGLContext.h"

#include "media/TextureCache.h"
#include "media/Texture.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdlib>

namespace
{

constexpr uint8_t k_nFlagBits = TextureCache::k_nFlagRegrid | TextureCache::k_nFlagHalve | TextureCache::k_nFlagMask;
constexpr uint8_t k_nPng = 0x08;
constexpr int k_nCacheWidth = 512;
constexpr int k_nCacheHeight = 1024;

// Made once: zeroing the texture for every input would be most of each run.
TextureCache& Cache()
{
	static TextureCache* s_pCache = [] {
		TextureCache* pCache = new TextureCache;
		if (!pCache->Initialise(k_nCacheWidth, k_nCacheHeight))
			std::abort();
		return pCache;
	}();
	return *s_pCache;
}

bool InsideTheTexture(const TextureCache::Rect& used)
{
	return used.nLeft >= 0 && used.nTop >= 0 && used.nLeft <= used.nRight && used.nTop <= used.nBottom &&
		used.nRight < k_nCacheWidth && used.nBottom < k_nCacheHeight;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
	constexpr size_t k_nHeader = 6;
	if (nSize < k_nHeader)
		return 0;
	FuzzGLContext_MakeCurrent();
	const uint8_t nHow = pData[0];
	const int nCellWidth = ((pData[1] & 0x0F) + 1) * 32;
	const int nCellHeight = ((pData[1] >> 4) + 1) * 32;
	const int nClaimSide = pData[2] * 4;
	const uint8_t nBand = pData[3];
	const size_t nMaskLength = std::min<size_t>(size_t(pData[4]) | size_t(pData[5]) << 8, nSize - k_nHeader);
	const uint8_t* pMask = pData + k_nHeader;
	const uint8_t* pPicture = pMask + nMaskLength;
	const char* szName = (nHow & k_nPng) ? "fuzz.png" : "fuzz.jpg";
	FuzzFiles_Write(szName, pPicture, nSize - k_nHeader - nMaskLength);
	FuzzFiles_Write("fuzz_mask.jpg", pMask, nMaskLength);

	TextureCache& cache = Cache();
	cache.ResizeEntries(nCellWidth, nCellHeight);
	// Every entry but one in use, shown just now, so that a picture too big for its cell has
	// somewhere to go only when the grid has a second cell that holds it.
	for (int k = 0; k < cache.nEntryCount; ++k)
	{
		cache.entries[k].nStamp = cache.NextStamp();
		cache.entries[k].nFlags = 0;
	}
	TextureCache::TextureCacheEntry* pEntry =
		cache.GetUsableCacheEntry(nClaimSide ? nClaimSide : nCellWidth, nClaimSide ? nClaimSide : nCellHeight, false);
	if (pEntry == nullptr)
		return 0;
	pEntry->Clear();
	pEntry->nStamp = cache.NextStamp();
	pEntry->nFlags = nHow & k_nFlagBits;
	pEntry->name = szName;
	pEntry->maskName = "fuzz_mask.jpg";
	if (nBand != 0)
	{
		pEntry->nSourceTop = (nBand & 0x0F) * 4;
		pEntry->nSourceHeight = ((nBand >> 4) + 1) * 4;
	}
	cache.AddTexture(*pEntry);
	cache.FrameStep();

	if (glGetError() != GL_NO_ERROR)
		std::abort();
	for (int k = 0; k < cache.nEntryCount; ++k)
	{
		const TextureCache::TextureCacheEntry& entry = cache.entries[k];
		if (entry.bReady && (entry.pTexture != cache.pTexture || !InsideTheTexture(entry.usedRect)))
			std::abort();
	}
	glBindTexture(GL_TEXTURE_2D, 0);
	return 0;
}
