#pragma once

// Small values that must stay on this device (the server accounts' items and the installation
// identifier), kept as generic-password items of the platform's secure store.

// Mask applied to every byte stored by Keychain_SetKey. Items already stored only read back with
// the value that wrote them. It hides values from a casual look, nothing more: the store itself is
// what keeps them private.
constexpr unsigned char k_nKeychainMask = 0xA7;

// Stores the value (masked) under the account and service, replacing an existing one. Reports
// nothing: a refused write leaves the store as it was.
void Keychain_SetKey(const char* szAccount, const char* szService, const char* szValue);

// Copies the item's value into szOut (at most nOutSize - 1 bytes and a zero) and returns 1; returns
// 0 and leaves szOut untouched when there is no such item or the store cannot be read.
int Keychain_GetKey(const char* szAccount, const char* szService, char* szOut, int nOutSize);

// Makes sure g_szAppUuid holds the installation identifier: read from its item, or created once
// and stored. Left empty when the store can neither provide nor keep one; a later call retries.
void GetUuid();

// The cached installation identifier, 36 characters, or empty.
extern char g_szAppUuid[41];
