#pragma once

#include "media/WString.h"

// The social-network login's shared records: the configuration texts that start-up sets before any
// glue object exists, the signed-in user's details the login screens read and the friend list the
// challenge screens read. Main thread only.

// The platform glue around the social network's session (FacebookManager.h).
class FacebookManager;

// Told when the social session opens or closes: the server client is the one delegate.
class VlFbSessionDelegate
{
public:
	virtual ~VlFbSessionDelegate() = default;
	virtual void fbDidLogin() {}
	// Also a failed or cancelled login.
	virtual void fbDidLogout() {}
};

struct FacebookUserInformation
{
	WString name;
	WString id;
};

// The game's application id at the social network (configuration). The local stand-in network
// needs none, so it is empty.
constexpr char k_szFacebookAppIdConfig[] = "";
// The URL-scheme suffix under which a social-network login returns to the game.
constexpr char k_szFacebookSchemeSuffixConfig[] = "zembra";

// A friend reply fills at most this many entries.
constexpr int k_nFacebookMaxFriends = 10;

extern const char* g_szFacebookAppId;          // null until start-up sets it
extern const char* g_szFacebookSchemeSuffix;   // null until start-up sets it
extern FacebookManager* facebookManager;       // made by start-up, released at shut-down
extern bool Facebook_bUserInformationAvailable;   // Facebook_userInfo was filled by a reply
extern FacebookUserInformation Facebook_userInfo;
// The last friend reply: Facebook_nNumFriends entries in use; entries past it keep older texts.
extern WString Facebook_pstrFriendNameArray[k_nFacebookMaxFriends];
extern WString Facebook_pstrFriendIdArray[k_nFacebookMaxFriends];
extern int Facebook_nNumFriends;
// Rises after every user reply and every friend reply (not after a failed request): a screen
// remembers it when it asks and waits for it to change.
extern int Facebook_nResultId;
