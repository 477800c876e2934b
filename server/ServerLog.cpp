/*
 * Stamps each line written through a stdio stream with the UTC time, and builds the one-line
 * record of a request. Stderr can be swapped for such a stream, so that later prints through it
 * are stamped too. The stream's cookie remembers between writes whether the next byte opens a
 * line.
 */
#include "server/ServerLog.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>

namespace
{
const size_t k_nMaxShownPath = 160;

struct StampedLines
{
	int nFd = -1;
	bool bLineStart = true;
};

bool WriteAll(int nFd, const char* pData, size_t nBytes)
{
	while (nBytes > 0)
	{
		// May take fewer bytes than asked, so the loop goes on from where it stopped; a signal's
		// interruption is simply retried.
		const ssize_t nWritten = write(nFd, pData, nBytes);
		if (nWritten < 0 && errno == EINTR)
			continue;
		if (nWritten <= 0)
			return false;
		pData += nWritten;
		nBytes -= static_cast<size_t>(nWritten);
	}
	return true;
}

int64_t NowMilliseconds()
{
	return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Called by the stream with its lock held, so lines from different threads never mix.
ssize_t WriteStamped(void* pCookie, const char* pData, size_t nBytes)
{
	auto* pLines = static_cast<StampedLines*>(pCookie);
	std::string sOut;
	sOut.reserve(nBytes + 32);
	for (size_t i = 0; i < nBytes; ++i)
	{
		// The stamp waits for a line's first byte, so a final newline leaves no stray stamp, and a
		// line that arrives in two writes gets only one.
		if (pLines->bLineStart)
		{
			sOut += ServerLog_Stamp(NowMilliseconds());
			sOut += ' ';
			pLines->bLineStart = false;
		}
		sOut += pData[i];
		pLines->bLineStart = pData[i] == '\n';
	}
	// On success stdio must hear its own byte count, not the longer stamped one.
	return WriteAll(pLines->nFd, sOut.data(), sOut.size()) ? static_cast<ssize_t>(nBytes) : -1;
}

int CloseStamped(void* pCookie)
{
	// Frees the line state only; the descriptor stays open.
	delete static_cast<StampedLines*>(pCookie);
	return 0;
}

// What stderr writes through once ServerLog_StampLines has run, held here for the rest of the
// process: the stream keeps its own copy of the pointer where no leak check looks.
StampedLines* s_pStderrLines = nullptr;

FILE* OpenStamped(int nFd, StampedLines** ppLines)
{
	auto* pLines = new StampedLines;
	pLines->nFd = nFd;
	cookie_io_functions_t functions{};
	functions.write = WriteStamped;
	functions.close = CloseStamped;
	FILE* pStream = fopencookie(pLines, "w", functions);
	if (!pStream)
	{
		delete pLines;
		return nullptr;
	}
	setvbuf(pStream, nullptr, _IOLBF, 4096);
	*ppLines = pLines;
	return pStream;
}
}

std::string ServerLog_Stamp(int64_t nMilliseconds)
{
	// 1500 gives second 1 and a remainder of 500, shown as 1970-01-01T00:00:01.500Z.
	const std::time_t t = static_cast<std::time_t>(nMilliseconds / 1000);
	std::tm tm{};
	gmtime_r(&t, &tm);
	char sz[80];
	std::snprintf(sz, sizeof sz, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
		tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(nMilliseconds % 1000));
	return sz;
}

FILE* ServerLog_StampedStream(int nFd)
{
	StampedLines* pLines = nullptr;
	return OpenStamped(nFd, &pLines);
}

bool ServerLog_StampLines()
{
	// Text still buffered in the old stream goes out before the new one takes over.
	std::fflush(stderr);
	FILE* pStream = OpenStamped(STDERR_FILENO, &s_pStderrLines);
	if (!pStream)
		return false;
	stderr = pStream;
	return true;
}

std::string ServerLog_AccessLine(const std::string& sMethod, const std::string& sTarget, int nStatus, double fMilliseconds)
{
	std::string sPath = sTarget.substr(0, sTarget.find('?'));
	// Noted before the resize, which would hide it: a 200-byte path shows 160 bytes and "...".
	const bool bCut = sPath.size() > k_nMaxShownPath;
	sPath.resize(std::min(sPath.size(), k_nMaxShownPath));
	for (char& c : sPath)
	{
		// Spaces, control bytes and each byte of a non-ASCII character become "?", so the record
		// stays one line with its fields apart.
		if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F)
			c = '?';
	}
	std::string sShownMethod = sMethod.substr(0, 16);
	for (char& c : sShownMethod)
	{
		if (c < 'A' || c > 'Z')
			c = '?';
	}
	char szTail[64];
	std::snprintf(szTail, sizeof szTail, " %d %.1f ms", nStatus, fMilliseconds);
	return "zembra-server: " + sShownMethod + " " + sPath + (bCut ? "..." : "") + szTail;
}

void ServerLog_Access(const std::string& sMethod, const std::string& sTarget, int nStatus, double fMilliseconds)
{
	std::fprintf(stderr, "%s\n", ServerLog_AccessLine(sMethod, sTarget, nStatus, fMilliseconds).c_str());
}
