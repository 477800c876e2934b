#pragma once

#include "media/WString.h"

// The social-network login's shared records: the configuration texts that start-up sets before any
// glue object exists, and the signed-in user's details the login screens read. Main thread only.

// The platform glue around the social network's session; made once the social-network login exists.
class FacebookManager;

struct FacebookUserInformation
{
	WString name;
	WString id;
};

// The game's application id at the social network (configuration). None is registered, so it is
// empty, and no session can be asked for with it.
constexpr char k_szFacebookAppIdConfig[] = "";
// The URL-scheme suffix under which a social-network login returns to the game.
constexpr char k_szFacebookSchemeSuffixConfig[] = "zembra";

extern const char* g_szFacebookAppId;          // null until start-up sets it
extern const char* g_szFacebookSchemeSuffix;   // null until start-up sets it
extern FacebookManager* facebookManager;       // null: no social-network session on this platform
extern bool Facebook_bUserInformationAvailable;   // Facebook_userInfo was filled by a reply
extern FacebookUserInformation Facebook_userInfo;
