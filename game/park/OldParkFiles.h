#pragma once

#include <cstdint>

// Downloaded park files that older versions kept in a folder among the caches (which the system may
// empty) move once into the support folder.

// For every name of the null-ended list that exists in the old folder and not as the same file in
// the support folder: copies it byte for byte to a temporary name beside its new place, renames the
// copy once it is complete and only then removes the old file, so that a copy cut short never costs
// the only one. Returns how many files moved. Nothing happens when both folders are one.
int32_t OldParkFiles_Move(const char* const* pszNames);
