#pragma once

#include "engine/String.h"

#include <cstdint>

class Texture;

// Many small downloaded pictures in one large texture, so that a scrolling list can show
// thumbnails without a GL texture each. The texture is divided into a grid of equal cells; each
// cell is one entry, which names a picture file (PNG or JPEG), optionally a JPEG whose first
// channel is the picture's alpha, and the storage paths both come from when they are not on the
// device. Entries are claimed free first, then least recently shown. A picture goes into its
// cell only inside the game's frame step, at most one a frame, and then fades in while shown.
//
// The cache knows nothing of the server client: it asks for downloads, and drops a waiting one,
// through s_pfnGetRawFile and s_pfnCancelRawFile, which the storage client points when it starts.
// Main thread only.
class TextureCache
{
public:
	static constexpr int k_nMaxEntries = 20;

	// Entry flags.
	static constexpr int32_t k_nFlagRegrid = 0x01;   // a picture too big for its cell re-divides the texture
	static constexpr int32_t k_nFlagHalve = 0x02;    // the picture goes in at half width and height
	static constexpr int32_t k_nFlagMask = 0x04;     // the picture takes its alpha from the mask picture

	// Texels {left, top, right, bottom}.
	struct Rect
	{
		int32_t nLeft = 0;
		int32_t nTop = 0;
		int32_t nRight = 0;
		int32_t nBottom = 0;
		bool operator==(const Rect&) const = default;
	};

	using DownloadCallback = void (*)(const char* szName, bool bOk, void* pUser);
	// Asks for the storage object szRemotePath; the callback hears of it with pUser (null local
	// name: the file is named after the path's last component).
	using GetRawFileFn = void (*)(const char* szRemotePath, DownloadCallback pfnCallback, void* pUser,
		const char* szLocalName);
	// Drops this caller's request while it still waits.
	using CancelRawFileFn = void (*)(const char* szRemotePath, DownloadCallback pfnCallback, void* pUser);
	static GetRawFileFn s_pfnGetRawFile;
	static CancelRawFileFn s_pfnCancelRawFile;

	struct TextureCacheEntry
	{
		// Used rectangle back to the cell, no picture, no names, nothing pending, no failures; the
		// flags stay.
		void Clear();

		Texture* pTexture = nullptr;     // the cache texture once the picture is in the cell
		VL::String name;                 // local picture file; must contain ".png" or ".jpg"
		VL::String remotePath;           // storage path of the picture; empty: cannot be downloaded
		VL::String maskName;             // local JPEG whose first channel is the alpha
		VL::String maskRemotePath;
		bool bLoading = false;           // an upload of this entry is under way
		bool bPicturePresent = false;
		bool bMaskPresent = false;
		bool bDownloadPending = false;   // downloads were asked for and have not all ended
		bool bReady = false;             // the picture is in the cell
		int32_t nStamp = 0;              // 0: free; else the stamp counter at its last claim or showing
		int32_t nAge = 0;                // frame steps since last shown; its user zeroes it when shown
		int32_t nFlags = 0;
		int32_t nFailedDownloads = 0;    // its user reads and resets it
		float fFade = 0.0f;              // 0 to 1
		// The rows of the picture that go in: a sheet of equal bands shows one band a cell. A height
		// of 0 takes the whole picture. The mask is cut at the same fraction of its own height.
		int32_t nSourceTop = 0;
		int32_t nSourceHeight = 0;
		Rect usedRect;                   // right and bottom inclusive once a picture is in
		Rect cellRect;                   // right and bottom exclusive
		TextureCache* pOwner = nullptr;
	};

	TextureCache();
	~TextureCache();
	TextureCache(const TextureCache&) = delete;
	TextureCache& operator=(const TextureCache&) = delete;

	// The cache texture, nWidth x nHeight RGBA from zeroed texels, linear filtering, repeat, no mip
	// levels; every entry owned by this cache; the upload budget at 1000. False when the size is
	// not positive or GL made no texture.
	bool Initialise(int nWidth, int nHeight);
	// Deletes the texture and empties every entry's names; safe on a half-made cache.
	void Finalise();

	// Lays a grid of cells of this size (capped at the texture's) over the texture; the first
	// min(cells, 20) become entries, reset apart from their flags and failed-download counts. The
	// stamp counter restarts at 1.
	void ResizeEntries(int nCellWidth, int nCellHeight);
	// A laid-out entry whose cell holds width x height: the first free one, else the one shown
	// longest ago (the lower index among equals); its waiting downloads are dropped. With no entry
	// laid out the grid is first made for this size. Null for a size larger than the texture, when
	// no cell is big enough, and for a zero side while nothing is laid out. The flag has no effect.
	TextureCacheEntry* GetUsableCacheEntry(int nWidth, int nHeight, bool bUnused);
	// Finds the entry's files and asks for the missing ones; inside the frame step, with the
	// budget, decodes the picture into its cell (or into a cell that fits). False for an empty
	// name, a missing picture that cannot be downloaded, a picture that cannot be decoded and one
	// that fits no cell.
	bool AddTexture(TextureCacheEntry& entry);
	// The storage download's completion; pEntry is the entry that asked. Every entry of its cache
	// waiting for that file hears of it. No file is deleted: downloads never leave partial files.
	static void OnDownloadComplete(const char* szName, bool bOk, void* pEntry);

	// The game's once-a-frame step: every laid-out entry ages by one; present pictures go in (at
	// most one upload a step); shown pictures fade in by 0.05 for each of the nRefreshes 60 Hz
	// refreshes of real time since the last step (so as fast at any frame rate), and restart at
	// 0.05 after two unshown steps.
	void FrameStep(int32_t nRefreshes = 1);

	// A new stamp from the counter.
	int32_t NextStamp() { return nStampCounter++; }

	Texture* pTexture = nullptr;
	int32_t nWidth = 0;
	int32_t nHeight = 0;
	int32_t nEntryCount = 0;          // 0 to 20
	uint32_t nFormat = 0;             // GL pixel format of the texture and of every upload
	int32_t nBitsPerPixel = 0;
	int32_t nStampCounter = 0;
	int32_t nUploadBudget = 0;        // an upload starts only while it is 1 or more
	bool bUploading = false;          // only while the frame step runs
	TextureCacheEntry entries[k_nMaxEntries];

private:
	// Whether the entry lies in a cache that still exists (a download may end after its cache).
	static TextureCache* FindOwner(const void* pEntry);
	bool Upload(TextureCacheEntry& entry, int nLocation);
	void DropWaitingDownloads(TextureCacheEntry& entry);

	TextureCache* pNextLive = nullptr;
	static TextureCache* s_pFirstLive;
};
