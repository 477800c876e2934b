#pragma once

#include <cstdint>

// Language files ("text/english.bin" and the others), written by tools/langpack and read by
// LocalisationManager:
//   s32  number of texts + k_nLanguageFileStartValue
//   u16  units to the end of the file, each the running sum (modulo 65536) of the characters of
//        all texts so far, every text followed by a 0 character, the sum begun at the start value.
// All little-endian, neither scrambled nor checksummed. Files only decode with the start value
// that made them.
constexpr uint16_t k_nLanguageFileStartValue = 0x2C5B;
