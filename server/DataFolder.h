#pragma once
// The daemon's data folder as an operator meets it: --init makes it, or takes over only a folder
// that is plainly its own to take (an empty one of the operator's, or one an earlier --init made),
// and says what it changed; a lock keeps a second daemon off a folder one is serving.
#include <string>

// Makes sPath (0700, and any missing parents 0700) or takes the existing folder, setting it to
// 0700. Refuses what is not a folder, a folder another user owns, and a folder with files in it
// but no keys.conf. Each change is a line added to pReport; a refusal leaves its reason there and
// changes nothing.
bool DataFolder_PrepareForInit(const std::string& sPath, std::string* pReport);

// Locks the folder itself for as long as the returned descriptor stays open (the kernel lets go of
// it when the process ends, however it ends), and notes the process in <sPath>/zembra.lock. -1
// with the reason in pError when another process holds it or it cannot be locked.
int DataFolder_Lock(const std::string& sPath, std::string* pError);
void DataFolder_Unlock(int nFd);
