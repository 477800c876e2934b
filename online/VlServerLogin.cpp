/*
 * Starts and ends the player's logins, tracked by the global login status and login type. A login
 * logs out an earlier one, sets type and status and posts on slot 2; the reply settles it later.
 * The social path takes two passes: without an open session it asks the glue for one, and
 * fbDidLogin then calls VlServer_LoginWithFacebook again to post the token.
 */
#include "online/VlServerLogin.h"

#include "online/FacebookManager.h"
#include "online/VlServer.h"
#include "online/VlServerRequests.h"

#include <string>
#include <vector>

namespace
{
VlServerPost& LoginSlot()
{
	return g_postStateDataArray[eVlServerPost_Login];
}

std::string AccessToken()
{
	return facebookManager != nullptr ? facebookManager->getAccessToken() : std::string();
}
}   // namespace

void VlServer_Logout()
{
	if (facebookManager != nullptr)
		facebookManager->facebookLogout();
	// Takes slot 2 out of progress, so that a login posted next is not dropped.
	VlServer_CancelPost(&LoginSlot());
	g_eVlServerLoginStatus = eVlServerLogin_LoggedOut;
	if (g_pfnServerAccountChangeCallback != nullptr)
		g_pfnServerAccountChangeCallback();
}

void VlServer_Login()
{
	if (g_eVlServerLoginStatus != eVlServerLogin_LoggedOut)
		VlServer_Logout();
	g_eVlServerLoginType = eVlServerLoginType_ServerAccount;
	g_eVlServerLoginStatus = eVlServerLogin_LoggingIn;
	VlServer_PostLogin();
}

void VlServer_LoginWithNewUser()
{
	if (g_eVlServerLoginStatus != eVlServerLogin_LoggedOut)
		VlServer_Logout();
	g_eVlServerLoginType = eVlServerLoginType_ServerAccount;
	VlServer_PostAddUser();
}

void VlServer_LoginWithFacebook()
{
	if (g_eVlServerLoginStatus == eVlServerLogin_LoggedIn)
		VlServer_Logout();
	g_eVlServerLoginType = eVlServerLoginType_Social;
	g_eVlServerLoginStatus = eVlServerLogin_LoggingIn;
	if (facebookManager == nullptr)
	{
		g_eVlServerLoginStatus = eVlServerLogin_Failed;
		return;
	}
	if (!facebookManager->isSessionValid())
	{
		facebookManager->facebookLogin();
		return;
	}
	// The session's login must never be dropped behind an older request: the slot is taken over,
	// and the older connection's events find no slot any more.
	VlServerPost& slot = LoginSlot();
	// Swapping with an empty vector also releases the old reply's memory. The state has to leave
	// in-progress, or the post below would be dropped.
	std::vector<uint8_t>().swap(slot.reply);
	slot.nConnection = 0;
	slot.eState = eVlServerPostState_Idle;
	VlServer_PostAddUserWithFacebook(AccessToken().c_str());
}

void VlServer_iOS::fbDidLogin()
{
	// The glue hears first, since the check below asks it about the session.
	if (facebookManager != nullptr)
		facebookManager->fbDidLogin();
	if (g_eVlServerLoginType != eVlServerLoginType_Social)
		return;
	if (facebookManager != nullptr && facebookManager->isSessionValid())
		VlServer_LoginWithFacebook();
	else
		g_eVlServerLoginStatus = eVlServerLogin_Failed;
}

void VlServer_iOS::fbDidLogout()
{
	if (facebookManager != nullptr)
		facebookManager->fbDidLogout();
	// An own-account login outlives the end of the social session.
	if (g_eVlServerLoginType == eVlServerLoginType_Social)
		g_eVlServerLoginStatus = eVlServerLogin_LoggedOut;
}

bool VlServer_GetFacebookUserInfo()
{
	return VlServer_PostGetFacebookUserInfo(AccessToken().c_str());
}

bool VlServer_AttachFacebookAccount()
{
	return VlServer_PostAttachFacebookAccount(AccessToken().c_str());
}
