#include "platform/QuitSignal.h"

#include <csignal>
#include <unistd.h>

namespace
{

volatile sig_atomic_t s_nQuitSignal = 0;

void WriteMessage(const char* szText, size_t nLength)
{
	// Only async-signal-safe calls here.
	const ssize_t nIgnored = write(STDERR_FILENO, szText, nLength);
	(void)nIgnored;
}

void OnGraceOver(int)
{
	static const char k_szMessage[] = "zembra: the frame did not end after the quit signal; leaving at once\n";
	WriteMessage(k_szMessage, sizeof(k_szMessage) - 1);
	_exit(128 + (s_nQuitSignal != 0 ? int(s_nQuitSignal) : SIGTERM));
}

void OnQuitSignal(int nSignal)
{
	if (s_nQuitSignal != 0)
		_exit(128 + nSignal);
	s_nQuitSignal = nSignal;
	alarm(k_nQuitSignalGraceSeconds);
}

void Handle(int nSignal, void (*pfnHandler)(int))
{
	struct sigaction action = {};
	action.sa_handler = pfnHandler;
	sigemptyset(&action.sa_mask);
	sigaction(nSignal, &action, nullptr);
}

}

void QuitSignal_Install()
{
	Handle(SIGALRM, OnGraceOver);
	Handle(SIGTERM, OnQuitSignal);
	Handle(SIGINT, OnQuitSignal);
}

bool QuitSignal_Requested()
{
	return s_nQuitSignal != 0;
}
