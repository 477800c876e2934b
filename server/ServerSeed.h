#pragma once
// Operator content from "kind|field|..." lines: news, gifts, assets and video challenges.
#include "server/StoreOperations.h"

#include <cstdint>
#include <string>

// Adds the lines' content; false at the first bad line, after the lines before it were added, with
// *pError naming it (its number, and its start as text). *pAdded says what was added, kind by kind
// ("2 news items, 1 gift, 0 assets, 0 video challenges"), whether or not a line was refused.
bool ServerSeed_Add(StoreOperations& store, const std::string& sLines, int64_t nNow, std::string* pError,
	std::string* pAdded = nullptr);
