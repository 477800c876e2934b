#pragma once

#include "media/WString.h"
#include "online/Facebook.h"
#include "online/SocialClient.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

// Reads a current-user reply into Facebook_userInfo.
class FBUserInfo
{
public:
	// A dictionary, or the first element of its non-empty "data" list, gives "name" and "id";
	// anything else changes nothing. The result id rises in every case.
	void updateData(const SocialValue& reply);

	std::string userName;   // UTF-8, as the reply had it
	std::string userId;
};

// Reads a friend reply into the friend arrays.
class FBFriendInfo
{
public:
	// The "data" list's dictionaries, in reply order, at most 10, each whose name holds the filter
	// (null or empty: every one) ignoring case. A reply without a "data" list keeps the count. The
	// result id rises in every case.
	void updateData(const SocialValue& reply, const WString* pFilter);
};

extern FBUserInfo g_fbUserInfo;
extern FBFriendInfo g_fbFriendInfo;

// The glue around the social network's session: login and logout, the access token, the
// requests the game sends, and the token cache, which is a keychain item (account "any",
// service "FBATK") so the token is never kept in a plain settings file. One instance,
// facebookManager. Main thread only.
class FacebookManager : public VlFbSessionDelegate
{
public:
	explicit FacebookManager(std::unique_ptr<ISocialClient> pClient);
	~FacebookManager() override;
	FacebookManager(const FacebookManager&) = delete;
	FacebookManager& operator=(const FacebookManager&) = delete;

	// Makes the session with the cached token and the delegate, reopens a session whose token was
	// cached, asks for the user and the friends; true when the session was open at once (an open
	// under way counts as not open).
	bool facebookInitialise(VlFbSessionDelegate* pDelegate);
	// The token cache made when absent (and emptied unless bKeepToken), then the session and the
	// request object when absent.
	void createSession(bool bKeepToken);
	bool isSessionValid() const;
	std::string getAccessToken() const;
	// Always a fresh session without the cached token, so the network's login is asked again;
	// true only when the session is open at once. The outcome reaches the delegate.
	bool facebookLogin();
	// Closes and forgets the session; the cached token stays for the next start.
	void facebookLogout();
	bool handleOpenUrl(const char* szUrl);

	// The session opened: ask for the user's profile and the friends (no filter).
	void fbDidLogin() override;

	// The friend request on the current session with the filter (empty: none).
	void RequestFriends(const WString& filter);

	ISocialClient* GetClient() const { return pClient.get(); }
	VlFbSessionDelegate* delegate = nullptr;   // not owned

private:
	static void OnStateStep(SocialSessionState eState, void* pUser);
	static void OnSilentOpenStep(SocialSessionState eState, void* pUser);
	static void OnUserReply(bool bOk, const SocialValue& reply, void* pUser);
	static void OnFriendsReply(bool bOk, const SocialValue& reply, void* pUser);
	void KeepTokenInCache() const;

	std::unique_ptr<ISocialClient> pClient;
	bool bTokenCache = false;          // fbTokenCachingStrategy made
	bool bSession = false;             // fbSession made (and not released)
	bool bSessionHadCachedToken = false;
	bool bRequest = false;             // fbRequest made
	// The filters of the friend requests under way by request number; a reply carries its number
	// and finds its filter on facebookManager, so a reply of a closed session finds none.
	std::map<uint32_t, WString> pendingFilters;
	uint32_t nLastFriendRequest = 0;
};

// facebookManager's friend request; nothing without a manager. The integer is not used.
void Facebook_GetFriends(int nUnused, const WString& filter);

// The keychain item of the token cache.
constexpr char k_szFacebookTokenAccount[] = "any";
constexpr char k_szFacebookTokenService[] = "FBATK";

// Deletes facebookManager (shut-down); safe without one.
void FacebookManager_Release();

// Lower case for the friend filter: A-Z and À-Þ (but ×) fold, every other character stays.
wchar_t Facebook_FoldCase(wchar_t c);
// The UTF-8 text as wide characters (bytes that are not UTF-8 stand for themselves), without
// the control characters a name or id from the network may carry.
WString Facebook_WideFromUtf8(const std::string& sText);
