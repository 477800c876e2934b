/*
 * Turns SIGTERM and SIGINT into a flag for the frame loop to poll, with SIGALRM as the deadline.
 * OnQuitSignal sets the flag and starts the alarm only between QuitSignal_FramesStarting and
 * QuitSignal_FramesEnded; if the alarm fires, OnGraceOver ends the process without any clean-up.
 */
#include "platform/QuitSignal.h"

#include <csignal>
#include <unistd.h>

namespace
{

volatile sig_atomic_t s_nQuitSignal = 0;
volatile sig_atomic_t s_bFramesRunning = 0;
struct sigaction s_aBefore[3];
const int k_anSignals[3] = {SIGALRM, SIGTERM, SIGINT};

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
	// The exit status follows the shell's convention of 128 plus the signal number: SIGTERM, 15,
	// gives 143.
	_exit(128 + (s_nQuitSignal != 0 ? int(s_nQuitSignal) : SIGTERM));
}

void OnQuitSignal(int nSignal)
{
	// The second signal need not be the same one: SIGINT after SIGTERM also leaves at once.
	if (s_nQuitSignal != 0)
		_exit(128 + nSignal);
	s_nQuitSignal = nSignal;
	if (s_bFramesRunning)
		alarm(k_nQuitSignalGraceSeconds);
}

void Handle(int nIndex, void (*pfnHandler)(int))
{
	struct sigaction action = {};
	action.sa_handler = pfnHandler;
	sigemptyset(&action.sa_mask);
	sigaction(k_anSignals[nIndex], &action, &s_aBefore[nIndex]);
}

}

void QuitSignal_Install()
{
	s_nQuitSignal = 0;
	s_bFramesRunning = 0;
	Handle(0, OnGraceOver);
	Handle(1, OnQuitSignal);
	Handle(2, OnQuitSignal);
}

void QuitSignal_Uninstall()
{
	alarm(0);
	for (int i = 2; i >= 0; --i)
		sigaction(k_anSignals[i], &s_aBefore[i], nullptr);
	s_nQuitSignal = 0;
	s_bFramesRunning = 0;
}

void QuitSignal_FramesStarting()
{
	s_bFramesRunning = 1;
}

void QuitSignal_FramesEnded()
{
	s_bFramesRunning = 0;
	// Cancels a grace already counting, which would otherwise cut the ordinary end short.
	alarm(0);
}

bool QuitSignal_Requested()
{
	return s_nQuitSignal != 0;
}
