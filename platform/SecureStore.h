#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Stand-in for the phone's keychain: generic-password items (service, account, value bytes) kept
// in one file private to the user (folder 0700, file 0600) in the support folder, and rewritten
// atomically on every change. The statuses are the keychain's own.
constexpr int k_nSecureStoreOk = 0;
constexpr int k_nSecureStoreNotFound = -25300;
constexpr int k_nSecureStoreDuplicate = -25299;
constexpr int k_nSecureStoreFailed = -25291;   // the store cannot be reached or written

// The value of the item for the pair.
int SecureStore_Find(const char* szService, const char* szAccount, std::vector<uint8_t>* pValue);

// Adds an item; Duplicate when the pair already has one.
int SecureStore_Add(const char* szService, const char* szAccount, const uint8_t* pValue, size_t nLength);

// Replaces the value of the pair's item; NotFound when it has none. An equal value leaves the
// store file untouched.
int SecureStore_Update(const char* szService, const char* szAccount, const uint8_t* pValue, size_t nLength);

// The path of the store file (for tests); "" when the support folder is unusable.
const char* SecureStore_GetPath();

// A fresh random RFC 4122 version-4 identifier: 36 characters and a zero.
bool SecureStore_CreateUuid(char szOut[37]);
