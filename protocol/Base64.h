#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Base64 with the standard alphabet and "=" padding.
std::string Base64_Encode(const uint8_t* pData, size_t nLength);

// Strict: the length is a multiple of 4, padding only at the end, no other characters, and the
// unused bits of the last group are zero. Returns false, with *pOut emptied, otherwise.
bool Base64_Decode(std::string_view sText, std::vector<uint8_t>* pOut);
