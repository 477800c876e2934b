#pragma once

// The first login screen on the game's UI manager: the server client on a scripted transport, the
// social glue on a scripted network, the game service as configured, an empty account table, and
// the screen's own records as a fresh run leaves them. Everything the screen changes goes back.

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
#include "online/VlServerReplies.h"
#include "online/VlServerRequests.h"
#include "platform/GameService.h"
#include "platform/MainQueue.h"
#include "screens/PopupSupport.h"
#include "screens/ScreenFactories.h"
#include "screens/UiFormEmpty.h"
#include "screens/UiFormPopupMessage.h"
#include "screens/online/UiFormPrivacyStatement.h"
#include "screens/online/UiFormServerFirstLogin.h"
#include "support/FakeSocialClient.h"
#include "support/FakeTransport.h"
#include "ui/Keyboard.h"
#include "ui/TextField.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

class FirstLoginFixture : public ScreenFixture
{
protected:
	void SetUp() override
	{
		ScreenFixture::SetUp();
		g_szFacebookAppId = "";
		g_szFacebookSchemeSuffix = "zembra";
		auto pOwned = std::make_unique<FakeSocialClient>();
		pSocial = pOwned.get();
		facebookManager = new FacebookManager(std::move(pOwned));
		// The client becomes the session's delegate, as at start-up.
		VlServer_ResetState();
		VlServer_ResetDailyPing();
		VlServer_SetBaseAddress("https://game.invalid");
		VlServer_SetTransport(&transport);
		VlServer_nUserId = -1;
		VlServer_szUserShu[0] = '\0';
		VlServer_szDisplayName[0] = '\0';
		g_nVlServerUserUpdateStatus = 0;
		g_requestedUserInfo = RequestedUserInfo();
		s_nAccountChanges = 0;
		g_pfnServerAccountChangeCallback = CountAccountChange;
		// A game started by an earlier test leaves its own failure hook, which rewrites the login choice.
		g_pfnServerLoginFailCallback = nullptr;
		ClearAccounts();
		ClearSocialRecords();
		GameService_Reset();
		ResetScreenRecords();
		UiFormServerFirstLogin::m_pBackForm = &FormFactory_Empty;
		g_game.nServerLoginState = 0;
		AppleHack_bKeyboardUp = 0;
	}

	void TearDown() override
	{
		pManager.reset();
		pSocial = nullptr;
		LoginGlobals_Restore();
		ResetScreenRecords();
		UiFormServerFirstLogin::m_pBackForm = pBackFormBefore;
		g_game.nServerLoginState = nLoginChoiceBefore;
		g_pfnServerLoginFailCallback = pfnLoginFailBefore;
		UiFormPopupMessage::s_strMessage = messageBefore;
		UiFormPopupMessage::s_pfnOnComplete = pfnMessageDoneBefore;
		UiFormPopupMessage::s_pUserData = pMessageUserBefore;
		UiFormPopupMessage::s_fFontScale = fMessageScaleBefore;
		ScreenFixture::TearDown();
	}

	static void ResetScreenRecords()
	{
		UiFormServerFirstLogin::s_nFirstLoginState = 0;
		UiFormServerFirstLogin::s_nFacebookLoginState = 0;
		UiFormServerFirstLogin::s_bInitUsername = false;
		UiFormServerFirstLogin::s_nEnteringUsername = false;
		UiFormServerFirstLogin::s_bReuseLogin = false;
		UiFormServerFirstLogin::s_bPreviousFacebookValue = false;
		UiFormServerFirstLogin::s_strPreviousNameText = WString();
		UiFormServerFirstLogin::s_bNewUserPosted = false;
		UiFormServerFirstLogin::s_bNewUserKept = false;
	}

	static void ClearAccounts() { LoginGlobals_ClearAccounts(); }
	static void ClearSocialRecords() { LoginGlobals_ClearSocialRecords(); }

	// Two own accounts stored on this machine, in the table and in the keychain.
	static void StoreTwoAccounts()
	{
		const char* const aszNames[] = {"Kept One", "Kept Two"};
		for (int i = 0; i < 2; ++i)
		{
			UserAccountDetails& account = g_pAccountDetails[i];
			account.nUserId = 40 + i;
			account.eLoginType = eVlServerLoginType_ServerAccount;
			std::snprintf(account.szUserShu, sizeof(account.szUserShu), "%s", k_szCredential);
			std::snprintf(account.szDisplayName, sizeof(account.szDisplayName), "%s", aszNames[i]);
			UserAccount_SaveUser(i);
		}
		g_nAccountCount = 2;
	}

	static std::string Item(const char* szAccount, const char* szService)
	{
		char szValue[300] = {};
		if (Keychain_GetKey(szAccount, szService, szValue, sizeof(szValue)) != 1)
			return "<missing>";
		return szValue;
	}

	// One frame of the game: the transport's poll, then a menu step.
	void Frame(float fDt = 0.016f)
	{
		MainQueue_RunTick();
		pManager->Update(fDt);
	}

	void Frames(int nCount, float fDt = 0.016f)
	{
		for (int n = 0; n < nCount; ++n)
			Frame(fDt);
	}

	// The screen built from its factory, as the menu or play opens it, and slid in (a message it
	// opened at once may sit over it).
	UiFormServerFirstLogin* OpenScreen()
	{
		pManager->TransitionToForm(&FormFactory_ServerFirstLogin, nullptr, false);
		for (int n = 0; n < 60; ++n)
		{
			pManager->Update(0.0f);
			for (int i = 0; i < pManager->formStack.GetCount(); ++i)
			{
				UiForm* pForm = pManager->formStack[i];
				if (pForm->pIdentity == &FormFactory_ServerFirstLogin)
					return static_cast<UiFormServerFirstLogin*>(pForm);
			}
		}
		return nullptr;
	}

	static VlServerPost& Slot(VlServerPostType eType) { return g_postStateDataArray[eType]; }

	// The newest request to a script and its body ("" when none went there).
	const FakeTransport::Started* LastTo(const char* szScript) const
	{
		for (auto it = transport.started.rbegin(); it != transport.started.rend(); ++it)
			if (it->request.sUrl.find(szScript) != std::string::npos)
				return &*it;
		return nullptr;
	}
	int CountTo(const char* szScript) const
	{
		int n = 0;
		for (const FakeTransport::Started& s : transport.started)
			n += s.request.sUrl.find(szScript) != std::string::npos ? 1 : 0;
		return n;
	}
	std::string BodyTo(const char* szScript) const
	{
		const FakeTransport::Started* p = LastTo(szScript);
		return p ? transport.BodyText(*p) : "";
	}

	// Answers the newest request to the script and lets a frame's poll deliver it.
	void AnswerTo(const char* szScript, const std::string& sJson, int nStatus = 200)
	{
		const FakeTransport::Started* p = LastTo(szScript);
		ASSERT_NE(p, nullptr) << szScript;
		transport.Reply(p->id, nStatus, "application/json", sJson);
		MainQueue_RunTick();
	}
	void FailTo(const char* szScript)
	{
		const FakeTransport::Started* p = LastTo(szScript);
		ASSERT_NE(p, nullptr) << szScript;
		transport.Fail(p->id, HttpFailure::Connect);
		MainQueue_RunTick();
	}

	static std::string Account(int64_t nId, const char* szName)
	{
		char sz[256];
		std::snprintf(sz, sizeof(sz), R"({"userId":%lld,"userSuh":"%s","displayName":"%s","newUser":1})",
			static_cast<long long>(nId), k_szCredential, szName);
		return sz;
	}

	static std::wstring FieldText() { return std::wstring(g_textBox.text.begin(), g_textBox.text.end()); }
	static std::wstring StatusOf(const UiFormServerFirstLogin& screen) { return Text(screen.statusLabel.text); }
	static std::wstring T(int nTextId) { return Text(g_localisationManager.GetText(nTextId)); }

	// The message popup on top, or null.
	UiFormPopupMessage* Message() const
	{
		UiForm* pTop = pManager->GetTopForm();
		return pTop && pTop->pIdentity == &FormFactory_PopupMessage ? static_cast<UiFormPopupMessage*>(pTop) : nullptr;
	}
	std::wstring MessageText() const
	{
		return Message() ? Text(UiFormPopupMessage::s_strMessage) : L"";
	}

	// The game service switched off for this test.
	static void WithoutGameService()
	{
		GameServiceConfig config;
		config.eSignIn = GameServiceSignIn::Off;
		GameService_Configure(config);
	}

	// The typed name as the player ends an edit.
	void Type(const char32_t* szText)
	{
		AppleHack_bKeyboardUp = 1;
		g_textBox.text = szText;
		Frame();
		AppleHack_bKeyboardUp = 0;
		Frame();
	}

	static constexpr const char* k_szCredential = "0123456789abcdef0123456789abcdef";
	static void CountAccountChange() { s_nAccountChanges++; }
	static inline int s_nAccountChanges = 0;

	FakeTransport transport;
	FakeSocialClient* pSocial = nullptr;
	UiFormFactory* const pBackFormBefore = UiFormServerFirstLogin::m_pBackForm;
	const uint8_t nLoginChoiceBefore = g_game.nServerLoginState;
	void (*const pfnLoginFailBefore)() = g_pfnServerLoginFailCallback;
	const WString messageBefore = UiFormPopupMessage::s_strMessage;
	void (*const pfnMessageDoneBefore)(void*) = UiFormPopupMessage::s_pfnOnComplete;
	void* const pMessageUserBefore = UiFormPopupMessage::s_pUserData;
	const float fMessageScaleBefore = UiFormPopupMessage::s_fFontScale;
};
