#include "platform/InstanceLock.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
// Open for the rest of the process: closing it would let the lock go.
int s_nLockFile = -1;
}

InstanceLockResult InstanceLock_Acquire(const char* szFolder, long* pnOtherPid, std::string* psReason)
{
	*pnOtherPid = 0;
	if (s_nLockFile >= 0)
		return InstanceLockResult::Held;
	const std::string sPath = std::string(szFolder ? szFolder : "") + "/zembra.lock";
	const int nFile = open(sPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
	if (nFile < 0)
	{
		*psReason = strerror(errno);
		return InstanceLockResult::Unavailable;
	}
	if (flock(nFile, LOCK_EX | LOCK_NB) != 0)
	{
		const int nError = errno;
		if (nError != EWOULDBLOCK)
		{
			*psReason = strerror(nError);
			close(nFile);
			return InstanceLockResult::Unavailable;
		}
		char szPid[32] = {};
		const ssize_t nRead = pread(nFile, szPid, sizeof(szPid) - 1, 0);
		if (nRead > 0)
			*pnOtherPid = strtol(szPid, nullptr, 10);
		close(nFile);
		return InstanceLockResult::HeldByAnother;
	}
	// The holder's process id, for the refusal a second copy prints; the lock itself is the flock.
	const std::string sPid = std::to_string(long(getpid())) + "\n";
	if (ftruncate(nFile, 0) != 0 || pwrite(nFile, sPid.data(), sPid.size(), 0) != ssize_t(sPid.size()))
	{
		// The id is only for the message; the lock holds without it.
	}
	s_nLockFile = nFile;
	return InstanceLockResult::Held;
}
