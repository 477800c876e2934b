#pragma once

// What the login screens change in the game beyond their own records: the table of stored
// accounts, the social glue's user records, the text field and keyboard, the social session, the
// game service and the server client's login. Their test fixtures put it back the same way.

#include "online/Facebook.h"
#include "online/FacebookManager.h"
#include "online/GameCenterManager.h"
#include "online/UserAccounts.h"
#include "online/VlServer.h"
#include "online/VlServerLogin.h"
#include "online/VlServerReplies.h"
#include "platform/GameService.h"
#include "platform/MainQueue.h"
#include "ui/Keyboard.h"
#include "ui/TextField.h"

inline void LoginGlobals_ClearAccounts()
{
	for (UserAccountDetails& account : g_pAccountDetails)
		account = UserAccountDetails();
	g_nAccountCount = 0;
}

inline void LoginGlobals_ClearSocialRecords()
{
	Facebook_bUserInformationAvailable = false;
	Facebook_userInfo.name = L"";
	Facebook_userInfo.id = L"";
	Facebook_nResultId = 0;
	g_fbUserInfo = FBUserInfo();
}

// After the screens are gone: no text field, no social session or game service, no login, no
// stored account, and nothing left waiting on the main queue or the transport.
inline void LoginGlobals_Restore()
{
	Keyboard_RemoveTextbox();
	g_textBox = TextField();
	g_bKeyboardAutoClose = 0;
	g_bKeyboardHasDefaultBounds = 0;
	AppleHack_bKeyboardUp = 0;
	FacebookManager_Release();
	LoginGlobals_ClearSocialRecords();
	g_szFacebookAppId = nullptr;
	g_szFacebookSchemeSuffix = nullptr;
	GameCenterManager_Release();
	GameService_Reset();
	MainQueue_RunTick();
	VlServer_SetTransport(nullptr);
	VlServer_ResetState();
	VlServer_nUserId = -1;
	VlServer_szUserShu[0] = '\0';
	VlServer_szDisplayName[0] = '\0';
	g_nVlServerUserUpdateStatus = 0;
	g_requestedUserInfo = RequestedUserInfo();
	g_pfnServerAccountChangeCallback = nullptr;
	g_pfnServerLoginFailCallback = nullptr;
	LoginGlobals_ClearAccounts();
}
