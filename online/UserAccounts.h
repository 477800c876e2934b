#pragma once

#include <cstdint>

// The server accounts stored on this machine.
struct UserAccountDetails
{
	int64_t nUserId = -1;               // -1: the entry is empty
	char szUserShu[256] = {};           // the server's per-user credential
	char szDisplayName[256] = {};
	int32_t eLoginType = 0;             // a VlServerLoginType
};

constexpr int32_t k_nMaxAccounts = 10;

// Used from index 0 upwards without gaps; g_nAccountCount entries are in use.
extern UserAccountDetails g_pAccountDetails[k_nMaxAccounts];
extern int32_t g_nAccountCount;
