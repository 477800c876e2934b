/*
 * Keeps the runtime store rows in a fixed array and finds rows and content packs by linear search.
 * Row lookup gives an index or -1, pack lookup a pointer into the fixed table or null.
 */
#include "online/StoreItems.h"

#include "world/ParkFileLists.h"

#include <cstring>

#include "online/StorePackFiles.inc"

namespace
{
StoreItem s_aRows[k_nStoreItemRows];
}

StoreItem* g_pStoreItems = s_aRows;
int32_t g_nStoreItemCount = 0;

int32_t StoreItems_Find(const char* szIdentifier)
{
	if (szIdentifier == nullptr)
		return -1;
	// The second bound keeps the search inside the 256 rows even if the count is larger.
	for (int32_t n = 0; n < g_nStoreItemCount && n < k_nStoreItemRows; ++n)
	{
		if (std::strcmp(g_pStoreItems[n].szIdentifier, szIdentifier) == 0)
			return n;
	}
	return -1;
}

const StoreItemInfo* StoreItems_FindPack(const char* szPackName)
{
	if (szPackName == nullptr)
		return nullptr;
	for (const StoreItemInfo& info : g_storeItems)
	{
		if (std::strcmp(info.szPackName, szPackName) == 0)
			return &info;
	}
	return nullptr;
}

const StoreItemInfo* StoreItems_FindPackById(int32_t nId)
{
	if (nId < 0)
		return nullptr;
	for (const StoreItemInfo& info : g_storeItems)
	{
		if (info.nId == nId)
			return &info;
	}
	return nullptr;
}
