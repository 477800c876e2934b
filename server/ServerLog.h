#pragma once
// The daemon's log is its standard error, one line an event, for systemd's journal or a file.
// Every line starts with its UTC time to the millisecond, and each request the listener answers
// or refuses gets one access line: method, path (never its query, which may carry a signature),
// status and time taken. Nothing a client sends beyond its path reaches the log, so no credential
// does, and the path is cut short and shown without control bytes.
#include <cstdint>
#include <cstdio>
#include <string>

// A stream that writes to nFd, stamping each line with the time it begins; null when it cannot
// be made.
FILE* ServerLog_StampedStream(int nFd);
// Points stderr at a stamped stream over descriptor 2; false when it cannot, leaving stderr as it was.
bool ServerLog_StampLines();
// "2026-12-17T11:30:00.123Z": nMilliseconds since 1970, in UTC.
std::string ServerLog_Stamp(int64_t nMilliseconds);

// The access line of one request, without its stamp or line end.
std::string ServerLog_AccessLine(const std::string& sMethod, const std::string& sTarget, int nStatus, double fMilliseconds);
// Writes it to stderr.
void ServerLog_Access(const std::string& sMethod, const std::string& sTarget, int nStatus, double fMilliseconds);
