#pragma once

// The server login and accounts screens on the game's UI manager: the server client on a
// scripted transport, the social glue on a scripted network (its session events reach the server
// client as in the game), the game-service stand-in fresh, the keychain and the progress files in
// the temporary documents, and an empty table of stored accounts. Everything the screens change
// in the game goes back afterwards.

#include "screens/ScreenFixture.h"
#include "game/frame/Game.h"
#include "game/progress/Stats.h"
#include "media/Keychain.h"
#include "online/Facebook.h"
#include "online/FacebookManager.h"
#include "online/GameCenterManager.h"
#include "online/LocalSocialClient.h"
#include "online/LoginGlobals.h"
#include "online/UserAccounts.h"
#include "online/VlServer.h"
#include "online/VlServerLogin.h"
#include "online/VlServerReplies.h"
#include "online/VlServerRequests.h"
#include "platform/GameService.h"
#include "platform/MainQueue.h"
#include "screens/ScreenFactories.h"
#include "screens/UiFormPopupMessage.h"
#include "screens/UiFormPopupYesOrNo.h"
#include "screens/online/UiFormPopupReattachFacebook.h"
#include "screens/online/UiFormServerAccounts.h"
#include "screens/online/UiFormServerLogin.h"
#include "support/FakeSocialClient.h"
#include "support/FakeTransport.h"
#include "ui/Keyboard.h"
#include "ui/TextField.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

class LoginScreens : public ScreenFixture
{
protected:
	void SetUp() override
	{
		ScreenFixture::SetUp();
		VlServer_ResetState();
		VlServer_SetBaseAddress("https://game.invalid");
		VlServer_SetTransport(&transport);
		VlServer_nUserId = -1;
		VlServer_szUserShu[0] = '\0';
		VlServer_szDisplayName[0] = '\0';
		g_nVlServerUserUpdateStatus = 0;
		g_pfnServerAccountChangeCallback = CountAccountChange;
		g_pfnServerLoginFailCallback = nullptr;
		s_nAccountChanges = 0;
		ClearAccounts();
		ClearSocialRecords();
		g_szFacebookAppId = "";
		g_szFacebookSchemeSuffix = "zembra";
		auto pOwned = std::make_unique<FakeSocialClient>();
		pClient = pOwned.get();
		facebookManager = new FacebookManager(std::move(pOwned));
		facebookManager->delegate = &serverClient;
		GameCenterManager_Release();
		GameService_Reset();
		ResetScreenStatics();
		g_game.nServerLoginState = 0;
		g_stats.nGameCenterFlags = 0;
	}

	void TearDown() override
	{
		pManager.reset();
		pClient = nullptr;
		LoginGlobals_Restore();
		ResetScreenStatics();
		g_game.nServerLoginState = nLoginChoiceBefore;
		g_stats.nRevision = nRevisionBefore;
		UiFormPopupMessage::s_strMessage = messageBefore;
		ScreenFixture::TearDown();
	}

	static void ResetScreenStatics()
	{
		UiFormServerLogin::s_bUpdateItemText = false;
		UiFormServerLogin::s_pCurrentServerLoginForm = nullptr;
		UiFormServerLogin::s_bWaitingForLogin = false;
		UiFormServerLogin::s_bShowLoginError = false;
		UiFormServerLogin::s_nEnteringUsername = false;
		UiFormServerLogin::s_fFacebookConnectTimeout = 0.0f;
		UiFormServerLogin::s_nFacebookConnectState = 0;
		UiFormServerLogin::s_eFacebookAttachmentChangeState = 0;
		UiFormServerLogin::s_fAttachmentStateTime = 0.0f;
		UiFormServerLogin::s_nAttachmentUserId = -1;
		UiFormServerLogin::s_szAttachmentUserShu[0] = '\0';
		g_bCheckForGameCenterLogin = false;
		bPreventLoginUi = false;
		g_pfnGameCenterUiFailedCallback = nullptr;
		UiFormPopupReattachFacebook::s_pfnOnSelection = nullptr;
		UiFormPopupReattachFacebook::s_pSelectionUser = nullptr;
	}

	static void ClearAccounts() { LoginGlobals_ClearAccounts(); }
	static void ClearSocialRecords() { LoginGlobals_ClearSocialRecords(); }

	// A stored account in the next entry of the table (memory only).
	static UserAccountDetails& Store(int64_t nUserId, const char* szName, int32_t eType = eVlServerLoginType_ServerAccount)
	{
		UserAccountDetails& account = g_pAccountDetails[g_nAccountCount++];
		account.nUserId = nUserId;
		std::snprintf(account.szUserShu, sizeof(account.szUserShu), "cred%lld", static_cast<long long>(nUserId));
		std::snprintf(account.szDisplayName, sizeof(account.szDisplayName), "%s", szName);
		account.eLoginType = eType;
		return account;
	}

	static void LogIn(int64_t nUserId, const char* szName, int32_t eType = eVlServerLoginType_ServerAccount)
	{
		g_eVlServerLoginStatus = eVlServerLogin_LoggedIn;
		g_eVlServerLoginType = eType;
		VlServer_nUserId = nUserId;
		std::snprintf(VlServer_szUserShu, sizeof(VlServer_szUserShu), "cred%lld", static_cast<long long>(nUserId));
		std::snprintf(VlServer_szDisplayName, sizeof(VlServer_szDisplayName), "%s", szName);
	}

	// A social session the network has opened, as after a login.
	void OpenSession()
	{
		pClient->bOpenAtOnce = true;
		ASSERT_TRUE(facebookManager->facebookLogin());
		pClient->bOpenAtOnce = false;
		pClient->requests.clear();
	}

	static VlServerPost& Slot(VlServerPostType eType) { return g_postStateDataArray[eType]; }

	// The requests started to one script, oldest first.
	std::vector<const FakeTransport::Started*> To(const char* szScript) const
	{
		std::vector<const FakeTransport::Started*> found;
		for (const FakeTransport::Started& s : transport.started)
			if (s.request.sUrl.find(szScript) != std::string::npos)
				found.push_back(&s);
		return found;
	}
	std::string LastBodyTo(const char* szScript) const
	{
		const auto found = To(szScript);
		return found.empty() ? std::string("<none>") : transport.BodyText(*found.back());
	}

	// Answers the newest request to the script and lets a frame of the shell deliver it.
	void Answer(const char* szScript, std::string_view sJson, int nStatus = 200)
	{
		const auto found = To(szScript);
		ASSERT_FALSE(found.empty()) << szScript;
		transport.Reply(found.back()->id, nStatus, "application/json", sJson);
		MainQueue_RunTick();
	}
	void Fail(const char* szScript)
	{
		const auto found = To(szScript);
		ASSERT_FALSE(found.empty()) << szScript;
		transport.Fail(found.back()->id, HttpFailure::Transfer);
		MainQueue_RunTick();
	}

	// The text of the message popup on top; empty without one.
	std::wstring Message() const
	{
		UiForm* pTop = pManager->GetTopForm();
		if (pTop == nullptr || pTop->pIdentity != &FormFactory_PopupMessage)
			return L"";
		return Text(UiFormPopupMessage::s_strMessage);
	}

	// Closes the popup on top with its first button (OK, or yes).
	void Dismiss()
	{
		Steps(20);
		UiForm* pTop = pManager->GetTopForm();
		if (auto* pMessage = dynamic_cast<UiFormPopupMessage*>(pTop))
			Tap(pMessage->okButton);
		else if (auto* pQuestion = dynamic_cast<UiFormPopupYesOrNo*>(pTop))
			Tap(pQuestion->yesButton);
		Steps(40);
	}

	static std::wstring T(int nTextId) { return Text(g_localisationManager.GetText(nTextId)); }

	// What the text field shows.
	static std::wstring Field() { return std::wstring(g_textBox.text.begin(), g_textBox.text.end()); }

	static std::string KeychainItem(const char* szAccount, const char* szService)
	{
		char szValue[256] = {};
		if (Keychain_GetKey(szAccount, szService, szValue, sizeof(szValue)) != 1)
			return "<none>";
		return szValue;
	}

	UiFormServerLogin* OpenLogin()
	{
		return static_cast<UiFormServerLogin*>(Open(&FormFactory_ServerLogin));
	}
	UiFormServerAccounts* OpenAccounts()
	{
		return static_cast<UiFormServerAccounts*>(Open(&FormFactory_ServerAccounts));
	}

	static void CountAccountChange() { s_nAccountChanges++; }
	static inline int s_nAccountChanges = 0;

	FakeTransport transport;
	VlServer_iOS serverClient;
	FakeSocialClient* pClient = nullptr;
	const uint8_t nLoginChoiceBefore = g_game.nServerLoginState;
	const int32_t nRevisionBefore = g_stats.nRevision;
	const WString messageBefore = UiFormPopupMessage::s_strMessage;
};
