#include "online/UserAccounts.h"

UserAccountDetails g_pAccountDetails[k_nMaxAccounts];
int32_t g_nAccountCount = 0;
