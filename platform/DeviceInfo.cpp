#include "platform/DeviceInfo.h"

#include <sys/utsname.h>

#include <cstdio>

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
