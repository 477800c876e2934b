#pragma once

#include <map>
#include <string>

#include "board/TrickTables.h"

// Builds the names of the rotation tricks, in one language, from the trick table and a file of words.

using TrickNameWords = std::map<std::string, std::string>;

// Reads "<key><TAB><words>" lines ('#' starts a comment line); false, with a line on stderr, when
// the file cannot be read, a line is malformed, a key is given twice or a needed key is missing.
bool TrickNames_ReadRules(const char* szPath, TrickNameWords& words);

// The name of a trick described by desc, for a regular rider or, mirrored, a goofy one.
std::string TrickNames_Build(const TrickDesc& desc, bool bGoofy, const TrickNameWords& words);
