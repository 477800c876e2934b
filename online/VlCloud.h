#pragma once

#include <cstdint>

// Set while the cloud layer waits for the player's cloud identity (looked up off the main thread)
// and cleared once it is known or the player has answered the cloud-use question. While it is set
// the shell's frame tick runs neither the update nor the render and shows the last image again.
extern uint8_t VlCloud_bPauseWhileWaitingForApproval;

// Merges of one value, or of one entry of a dictionary kept under a key, between a local variable
// and the cloud store, each by a fixed rule. Every one does nothing and returns 0 while there is
// no cloud manager or the store is not enabled; otherwise it returns 1. None synchronises the
// store unless said. The trailing int and bool arguments are not used.

// Stores the number when the stored number (0 when the key holds none) differs.
int VlCloud_UpdateKey(const char* szKey, int nValue, int nUnused);
// Stores the bytes unless the key holds equal bytes; nothing for no bytes.
int VlCloud_UpdateKey(const char* szKey, const void* pBytes, int nLength, int nUnused);
// Nothing when the key holds no number. Mode 0: the stored number; 1: the local value; 2: the
// smaller; 3: the larger; other modes: nothing. Never writes.
int VlCloud_SyncronizeKey(const char* szKey, int* pnValue, int nMode, int nUnused);
// The larger of the two whatever the mode (a NaN local takes the stored value). Never writes.
int VlCloud_SyncronizeKey(const char* szKey, float* pfValue, int nMode, int nUnused);
int VlCloud_SyncronizeKey(const char* szKey, unsigned char* pnValue, int nMode, int nUnused);

// The dictionary functions take a copy of the dictionary under the key; a bare number under the
// key moves into it under the sub-key "-1" (a bare text, for the text function).
// Sets the entry when it is not a number equal to the value, and stores the dictionary.
int VlCloud_UpdateDictionaryKey(const char* szKey, const char* szSubKey, int nValue, int nUnused);
// An entry that is a number becomes the local value (nothing is written); otherwise the local
// value becomes the entry and the dictionary is stored.
int VlCloud_SyncronizeDictionaryKey(const char* szKey, const char* szSubKey, int* pnValue, int nMode, int nUnused);
int VlCloud_SyncronizeDictionaryKey(const char* szKey, const char* szSubKey, unsigned char* pnValue, int nMode, int nUnused);
int VlCloud_SyncronizeDictionaryKey(const char* szKey, const char* szSubKey, float* pfValue, int nMode, int nUnused);
// A missing entry (or one that is not a text) becomes the text, whatever the mode. An entry that
// is a text: mode 1 with an equal text does nothing; mode 0, or mode 1 with a different text:
// flag 2 stores the text, flag 1 copies the entry as it was into the buffer (at most 254
// characters and a zero, so the buffer holds at least 255 bytes). Other modes: nothing.
int VlCloud_SyncronizeDictionaryString(const char* szKey, const char* szSubKey, char* szText, int nMode, int nFlags, int nUnused);

// Entries of the dictionary under the key; 0 when it holds none.
int VlCloud_GetDictionaryKeyCount(const char* szKey);
// The index-th entry's name, at most nSize - 2 characters and a zero; nothing for a key without a
// dictionary or an index out of range.
int VlCloud_GetDictionaryKeyAtIndex(const char* szKey, int nIndex, char* szBuffer, int nSize);
// Every key's name: count 0 and null while disabled or empty; otherwise a new[] array of new[]
// texts that the caller deletes.
int VlCloud_GetKeyNames(char**& ppszNames, int& nCount);
// Removes the key when it is stored; never synchronises.
int VlCloud_RemoveKey(const char* szKey, bool bUnused);
// Removes the dictionary's entry when there is one, then always synchronises.
int VlCloud_RemoveDictionaryKey(const char* szKey, const char* szSubKey, bool bUnused);
