#pragma once

// What the shell asks of the device to choose its settings. On this platform the answers are
// those of a current system: multitasking, no tablet idiom, and a machine name that no model
// table knows.

// The `machine` field of uname ("x86_64"), at most nSize - 1 characters and a zero; "" on failure.
void DeviceInfo_GetMachineName(char* szOut, int nSize);

// The system version the shell's version checks compare against.
const char* DeviceInfo_GetSystemVersion();

// True when the device reports the tablet interface idiom.
bool DeviceInfo_IsTabletIdiom();

// True when applications keep running in the background.
bool DeviceInfo_IsMultitaskingSupported();

// The name of the user the game runs as, at most nSize - 1 characters and a zero; "" when the
// system knows none.
void DeviceInfo_GetUserName(char* szOut, int nSize);
