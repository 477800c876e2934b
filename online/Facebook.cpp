#include "online/Facebook.h"

const char* g_szFacebookAppId = nullptr;
const char* g_szFacebookSchemeSuffix = nullptr;
FacebookManager* facebookManager = nullptr;
bool Facebook_bUserInformationAvailable = false;
FacebookUserInformation Facebook_userInfo;
