/*
 * Fills in the device facts, taking the two names from the system through uname and the password
 * database, and the rest from constants. Both name functions leave a null or zero-sized buffer
 * alone and otherwise empty it first, so a failed lookup reads as "".
 */
#include "platform/DeviceInfo.h"

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

void DeviceInfo_GetMachineName(char* szOut, int nSize)
{
	if (!szOut || nSize <= 0)
		return;
	szOut[0] = '\0';
	struct utsname name;
	if (uname(&name) == 0)
		snprintf(szOut, static_cast<size_t>(nSize), "%s", name.machine);
}

const char* DeviceInfo_GetSystemVersion()
{
	// Newer than every version any check of the game asks about.
	return "17.0";
}

bool DeviceInfo_IsTabletIdiom()
{
	return false;
}

bool DeviceInfo_IsMultitaskingSupported()
{
	return true;
}

void DeviceInfo_GetUserName(char* szOut, int nSize)
{
	if (!szOut || nSize <= 0)
		return;
	szOut[0] = '\0';
	long nBufferSize = sysconf(_SC_GETPW_R_SIZE_MAX);
	// sysconf gives -1 when the system states no limit, so a fixed size stands in.
	if (nBufferSize <= 0)
		nBufferSize = 16384;
	std::vector<char> buffer(static_cast<size_t>(nBufferSize));
	struct passwd entry;
	struct passwd* pFound = nullptr;
	// pw_name points into buffer, so it is copied out before buffer goes.
	if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &pFound) == 0 && pFound && pFound->pw_name)
	{
		snprintf(szOut, static_cast<size_t>(nSize), "%s", pFound->pw_name);
		return;
	}
	// Containers often run under an id the password file does not name.
	if (const char* szUser = std::getenv("USER"))
		snprintf(szOut, static_cast<size_t>(nSize), "%s", szUser);
}
