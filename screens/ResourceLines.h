#pragma once

#include <string>
#include <vector>

// The lines of a small text file of the game's resources (the bundle only, never the documents
// folder), without their line ends ("\n" or "\r\n"). False, with no lines, when the file is
// missing, unreadable or larger than nMostBytes.
bool ResourceLines_Read(const char* szName, int nMostBytes, std::vector<std::string>& lines);
