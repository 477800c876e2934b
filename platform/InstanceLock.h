#pragma once

#include <string>

// One game at a time on one data folder: a second copy would play on the same files and whichever
// ended last would write its options and progress over the other's, and its start-up could tidy
// away the first one's download in progress. The lock is an advisory lock on a file in the folder,
// held for the rest of the process and let go by the system when it ends, however it ends.

enum class InstanceLockResult
{
	Held,            // this process holds it now
	HeldByAnother,   // another process holds it; *pnOtherPid names it when it wrote its id
	Unavailable      // the lock file cannot be opened (a folder that cannot be written): no lock
};

// Takes the lock of szFolder ("<szFolder>/zembra.lock"). *psReason says why on Unavailable.
InstanceLockResult InstanceLock_Acquire(const char* szFolder, long* pnOtherPid, std::string* psReason);
