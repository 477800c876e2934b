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

// A name some kind of download makes, and no save file has: one segment, not starting with ".",
// that is a picture (".jpg", ".png", ".pvr"), a board's model file ("<board>_deck.bin",
// "_trucks.bin", "_wheels.bin", "_collision.bin"), a park's signage mesh ("<name>_signage.bin") or
// the downloaded deck catalogue ("deck_catalogue_download.json").
bool StoragePath_IsLocalName(const char* szName);

// The name a download from szRemotePath may create: a local name whose kind the remote folder
// makes (pictures only from the signage folder and the decks, boards and thumbnails folders of the
// brand decks; board files only from the boards folder, signage meshes only from the signage
// folder, the catalogue only from a "deck_catalogue_*.json" of its folder), each directly in it.
bool StoragePath_IsDownloadTarget(const char* szRemotePath, const char* szLocalName);

// True when szName ends in szSuffix.
bool StoragePath_EndsWith(const char* szName, const char* szSuffix);
