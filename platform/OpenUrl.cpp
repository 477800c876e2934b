/*
 * Checks an https address, then either notes it in a list or starts xdg-open with it as a separate
 * process. OpenUrl_Open runs the check first in both modes, so the recorder holds only addresses
 * that would have been handed on.
 */
#include "platform/OpenUrl.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace
{

constexpr const char* k_szOpener = "xdg-open";
constexpr const char* k_szScheme = "https://";

bool s_bRecording = false;
std::vector<std::string> s_recorded;

}

bool OpenUrl_IsUsableAddress(const char* szAddress)
{
	if (szAddress == nullptr || std::strncmp(szAddress, k_szScheme, std::strlen(k_szScheme)) != 0)
		return false;
	int nLength = 0;
	for (const char* p = szAddress; *p; ++p)
	{
		const unsigned char c = static_cast<unsigned char>(*p);
		// The count includes the 8 characters of the scheme, so the limit covers the whole
		// address. Bytes from 0x7f up, UTF-8 text included, are refused.
		if (c <= ' ' || c >= 0x7f || ++nLength > k_nOpenUrlMaxLength)
			return false;
	}
	// The bare scheme, exactly 8 characters, names no page.
	return nLength > int(std::strlen(k_szScheme));
}

bool OpenUrl_Open(const char* szAddress)
{
	if (!OpenUrl_IsUsableAddress(szAddress))
	{
		std::fprintf(stderr, "OpenUrl: not a usable https address, nothing opened\n");
		return false;
	}
	if (s_bRecording)
	{
		s_recorded.emplace_back(szAddress);
		return true;
	}
	char* apszArgs[] = {const_cast<char*>(k_szOpener), const_cast<char*>(szAddress), nullptr};
	pid_t nChild = 0;
	const int nError = posix_spawnp(&nChild, k_szOpener, nullptr, nullptr, apszArgs, environ);
	if (nError != 0)
	{
		std::fprintf(stderr, "OpenUrl: cannot start %s (%s); the page was not shown\n", k_szOpener,
			std::strerror(nError));
		return false;
	}
	// The opener may take its time (a browser starting): a thread of its own waits for it, so the
	// game never blocks and no finished child is left behind as a zombie.
	std::thread([nChild]() {
		int nStatus = 0;
		// A signal can interrupt the wait before the child has ended; only then is it repeated.
		while (waitpid(nChild, &nStatus, 0) == -1 && errno == EINTR)
		{
		}
	}).detach();
	// True means that the opener started, not that a page appeared.
	return true;
}

void OpenUrl_SetRecording(bool bRecord)
{
	s_bRecording = bRecord;
}

bool OpenUrl_IsRecording()
{
	return s_bRecording;
}

const std::vector<std::string>& OpenUrl_GetRecorded()
{
	return s_recorded;
}

void OpenUrl_ClearRecorded()
{
	s_recorded.clear();
}
