#pragma once
// The game's display names are bytes: Latin-1 with 0x80 as the euro sign. The server keeps only
// names the game can draw and its key finder can read back.
#include <string>
#include <string_view>

constexpr size_t k_nDisplayNameMaxBytes = 255;

// 1 to 255 bytes, none below 0x20, none of 0x7F and 0x81-0x9F, and no '"'.
bool DisplayName_IsValid(std::string_view sName);

// A social network's UTF-8 name in the game's bytes: what Latin-1 (or the euro sign) cannot hold,
// and every byte a valid name may not contain, becomes '?'; cut to 255 bytes; "Player" when
// nothing is left.
std::string DisplayName_FromUtf8(std::string_view sUtf8);
