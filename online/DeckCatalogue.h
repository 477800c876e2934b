#pragma once

#include <cstdint>

// The deck catalogue: the branded decks and deck packs the board can wear, kept as a JSON-like
// text in save-file form (scrambled, checksum trailer) in "deck_catalogue_local.json" and
// "deck_catalogue_download.json" of the documents folder, with "deck_catalogue_fallback.json"
// shipped in the bundle. Every look-up reads and walks the file again; nothing is cached.

// One looked-up entry; texts zero-terminated, everything zero before it is filled.
struct DeckCatalogueItem
{
	char szName[32];
	char szDescription[128];
	char szBrand[32];
	char szFile[64];                    // "itemFile" + ".pvr": the deck picture's local name
	char szPackIdentifier[64];
	char szThumbnail[64];               // "itemThumbnail" + ".jpg"
	char szIdentifier[64];
	char szDownload[128];               // "itemDownload" + ".pvr"
	char szThumbnailDownload[128];      // "itemThumbnailDownload" + ".jpg"
	char szShape[32];                   // the board that carries the deck; "" the built-in board
	char szPreviewVideo[32];
	char szRewardVideo[32];
	char szVideoThumbnailDownload[128]; // "videoThumbnailDownload" + ".jpg"
	char szVideoThumbnail[128];         // "videoThumbnail" + ".jpg"
	char szThumbnailMask[64];           // "itemThumbnailMask" + ".jpg"
	char szThumbnailMaskDownload[128];  // "itemThumbnailMaskDownload" + ".jpg"
	int32_t nCost;
	int32_t nThumbnailNumber;
	int32_t nVideoThumbnailNumber;
	int32_t nVersion;
};

// Results of DeckCatalogue_GetItemForIdentifier.
constexpr int k_nDeckCatalogueNotFound = 0;
constexpr int k_nDeckCatalogueDeck = 1;
constexpr int k_nDeckCataloguePack = 2;

// The installed catalogue's name in the documents folder.
constexpr const char* k_szDeckCatalogueLocal = "deck_catalogue_local.json";

// The first usable catalogue (local copy, downloaded copy, then, when allowed, the shipped one):
// its descrambled text in a new[] buffer the caller frees with delete[], zero-terminated, and its
// length. False, the outputs untouched, when none opens, is empty or passes its checksum.
bool DeckCatalogue_OpenFile(char** pszText, int* pnLength, bool bAllowFallback);

// Clears the item, then finds the first entry of the catalogue (fallback allowed) whose identifier
// equals szIdentifier and that has all its required keys: 1 a deck, 2 a deck pack, filled into
// item; 0 when there is none or no usable catalogue.
int DeckCatalogue_GetItemForIdentifier(const char* szIdentifier, DeckCatalogueItem& item);
