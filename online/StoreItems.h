#pragma once

#include "media/WString.h"

#include <cstdint>

// The items the game offers: the runtime rows the deck picker lists (the catalogue's decks, added
// as the catalogue arrives and kept for the whole run) and the fixed table of content packs.

// One row of the runtime item list.
struct StoreItem
{
	float fCost = 0.0f;
	uint32_t nFlags = 0;                   // bit 0: priced in StarCredits
	char szIdentifier[64] = {};
	char szName[64] = {};
	wchar_t wszDescription[256] = {};
	char szPackIdentifier[256] = {};
	char szBrand[256] = {};
	WString priceText;
	uint32_t nState = 0;                   // 2: unlocked with StarCredits
	const char* const* ppszFiles = nullptr;
	const char* szPackName = nullptr;
};

constexpr uint32_t k_nStoreItemPricedInCredits = 1;
constexpr uint32_t k_nStoreItemStatePurchased = 2;

// Room for this many rows; g_nStoreItemCount of them are in use.
constexpr int32_t k_nStoreItemRows = 256;
extern StoreItem* g_pStoreItems;
extern int32_t g_nStoreItemCount;

// The row whose identifier is szIdentifier; -1 when none is.
int32_t StoreItems_Find(const char* szIdentifier);

// One content pack: a set of files kept flat in the support folder, installed from the storage's
// "zembra-dlc/<pack name>.zip".
struct StoreItemInfo
{
	int32_t nId;                       // the park table's content-pack id
	char szTitle[64];
	const char* const* ppszFiles;      // null-ended; a name may occur twice
	const char* szPackName;            // the pack's key everywhere
	uint32_t nDownloadSize;            // bytes
	uint32_t nKind;                    // 1 course, 2 and 8 park, 17 bundle of courses, 18 bundle of parks
};

constexpr int32_t k_nStoreItemInfoCount = 27;
extern StoreItemInfo g_storeItems[k_nStoreItemInfoCount];

// The pack of that name, or of that id (-1, a park built into the game, has none); null for none.
const StoreItemInfo* StoreItems_FindPack(const char* szPackName);
const StoreItemInfo* StoreItems_FindPackById(int32_t nId);
