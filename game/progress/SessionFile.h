#pragma once

#include <cstdint>
#include <ctime>

// The play sessions waiting for upload, "st.bin" in the documents folder: pairs of 32-bit unsigned
// Unix seconds (start, end), scrambled from the first byte, with the two-byte checksum trailer and
// no header. A file holds at least one session, and its values never go down.

constexpr const char* k_szSessionFile = "st.bin";

// An upload of one day's sessions is under way: set by the upload's start, cleared by the
// after-frame upkeep when the upload failed.
extern bool g_bFinishedSendingSessionData;

// Reads "st.bin": *ppValues gets its values (new[], the caller frees them; null when none) and
// *pnBytes their byte count (8 a session). Returns the first session's start, or -1 with nothing
// given back when the file is missing, has a size other than 8 n + 2 with n >= 1, values that go
// down (compared unsigned), or a bad checksum. A start is 0 to 2^32 - 1, so -1 is never one.
int64_t GetExistingSessionData(uint32_t** ppValues, int* pnBytes);

// The same read for callers that keep the answer in the other order: returns the values (new[],
// the caller frees them) or null; nBytes gets their byte count (0 when none) and nOldestStart the
// first session's start (-1 when none). The values are the same 32 bits; read them unsigned.
int* GetExistingSessionData(int& nBytes, long& nOldestStart);

// Writes nCount values (two a session) as a new "st.bin"; false, with the old file kept, when it
// cannot be written.
bool SessionFile_Write(const uint32_t* pValues, int nCount);

// Adds the session {nStart, nEnd} after the valid sessions of "st.bin" (a damaged file counts as
// none) and writes the file anew; false, with the old file kept, when it cannot be written or
// when the session would put the values out of order (ending before its start, or starting before
// the last session kept ended).
bool SessionFile_AppendSession(uint32_t nStart, uint32_t nEnd);

// Removes "st.bin".
void SessionFile_Delete();

// Whether two Unix times fall on the same local calendar day (year and day of the year, by the C
// library's local time).
bool SessionFile_SameLocalDay(time_t nA, time_t nB);
