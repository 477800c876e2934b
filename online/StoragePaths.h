#pragma once
// The rules every storage path and every downloaded file's name must pass before it is signed or
// written. Texts that reach these (callers' arguments, catalogue values, archive entries) may be
// hostile: a name that climbs out of the documents folder or names a save file must never be
// written, and a path that is not plain must never be signed.

// Longest remote path or local name a download record holds (its fields are 512 bytes).
constexpr int k_nStoragePathMax = 511;

// One plain segment: [A-Za-z0-9._-]+, not "." or "..". nLength -1: up to the terminator.
bool StoragePath_IsSegment(const char* szText, int nLength = -1);

// Segments joined by "/", no leading or doubled "/", at most 511 characters.
bool StoragePath_IsRemotePath(const char* szPath);

// A file the downloads may write: one segment, not starting with ".", ending in ".jpg", ".png",
// ".pvr", ".bin" or ".json", and no save file's name (the options, the stats and their keys, the
// gifts, the local catalogue, anything ".tmp").
bool StoragePath_IsLocalName(const char* szName);

// True when szName ends in szSuffix.
bool StoragePath_EndsWith(const char* szName, const char* szSuffix);
