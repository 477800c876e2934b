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

// The installed catalogue's name in the documents folder, the name a download is saved under,
// and the catalogue's path in the content storage.
constexpr const char* k_szDeckCatalogueLocal = "deck_catalogue_local.json";
constexpr const char* k_szDeckCatalogueDownload = "deck_catalogue_download.json";
constexpr const char* k_szDeckCatalogueRemote = "zembra-brand-decks/deck_catalogue_0002.json";

// The latest row build: it has finished, and how many catalogue decks it found new (counted
// also when the item list had no room left for their rows).
extern bool s_bHasCreatedCatalogueStoreItems;
extern int s_nCatalogueStoreItemCount;

// The first usable catalogue (local copy, downloaded copy, then, when allowed, the shipped one):
// its descrambled text in a new[] buffer the caller frees with delete[], zero-terminated, and its
// length. False, the outputs untouched, when none opens, is empty or passes its checksum.
bool DeckCatalogue_OpenFile(char** pszText, int* pnLength, bool bAllowFallback);

// Whether the documents folder's file of that name opens, is not empty and passes its checksum.
bool DeckCatalogue_IsValid(const char* szName);

// Before each catalogue download: when the local catalogue is not usable, a usable downloaded copy
// becomes the local one (up to 5 attempts). A usable local catalogue is never overwritten here.
void DeckCatalogue_BackupBeforeDownload();

// The catalogue download's end: a good download becomes the local catalogue (up to 5 attempts),
// then every deck new to the run's item list gets a row (documents copies only, never the shipped
// one). Entries whose names or paths break the path rules are passed over, as the look-up does.
void OnCatalogDownloaded(const char* szName, bool bOk, void* pUser);

// Clears the item, then finds the first entry of the catalogue (fallback allowed) whose identifier
// equals szIdentifier, that has all its required keys and whose names and paths keep to the path
// rules (video ids that do not are left empty): 1 a deck, 2 a deck pack, filled into
// item; 0 when there is none or no usable catalogue.
int DeckCatalogue_GetItemForIdentifier(const char* szIdentifier, DeckCatalogueItem& item);
