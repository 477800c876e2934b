/*
 * Holds the storage for the login's shared state, which starts out null, false, empty or zero
 * until other code fills it.
 */
#include "online/Facebook.h"

const char* g_szFacebookAppId = nullptr;
const char* g_szFacebookSchemeSuffix = nullptr;
FacebookManager* facebookManager = nullptr;
bool Facebook_bUserInformationAvailable = false;
FacebookUserInformation Facebook_userInfo;
WString Facebook_pstrFriendNameArray[k_nFacebookMaxFriends];
WString Facebook_pstrFriendIdArray[k_nFacebookMaxFriends];
int Facebook_nNumFriends = 0;
int Facebook_nResultId = 0;
