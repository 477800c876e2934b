#pragma once

#include "VlServerFixture.h"

#include "online/Facebook.h"
#include "online/FacebookManager.h"
#include "online/LocalSocialClient.h"
#include "support/FakeSocialClient.h"
#include "support/TempFolders.h"

#include <memory>
#include <string>

// The server client on a scripted transport with the social glue on a scripted network, the
// keychain in a temporary folder, and the glue's records as start-up leaves them.
class SocialGlueFixture : public VlServerFixture
{
protected:
	void SetUp() override
	{
		VlServerFixture::SetUp();
		ClearRecords();
		g_szFacebookAppId = "";
		g_szFacebookSchemeSuffix = "zembra";
		auto pOwned = std::make_unique<FakeSocialClient>();
		pClient = pOwned.get();
		facebookManager = new FacebookManager(std::move(pOwned));
	}

	void TearDown() override
	{
		FacebookManager_Release();
		pClient = nullptr;
		ClearRecords();
		g_szFacebookAppId = nullptr;
		g_szFacebookSchemeSuffix = nullptr;
		g_eVlServerLoginType = eVlServerLoginType_None;
		VlServerFixture::TearDown();
	}

	static void ClearRecords()
	{
		Facebook_bUserInformationAvailable = false;
		Facebook_userInfo.name = L"";
		Facebook_userInfo.id = L"";
		for (int i = 0; i < k_nFacebookMaxFriends; ++i)
		{
			Facebook_pstrFriendNameArray[i] = L"";
			Facebook_pstrFriendIdArray[i] = L"";
		}
		Facebook_nNumFriends = 0;
		Facebook_nResultId = 0;
		g_fbUserInfo = FBUserInfo();
	}

	// A reply as the network would send it, from its JSON.
	static SocialValue Reply(const std::string& sJson)
	{
		SocialValue value;
		EXPECT_TRUE(LocalSocialClient::ParseReply(sJson, &value)) << sJson;
		return value;
	}

	static std::wstring Wide(const WString& text) { return std::wstring(text.GetChars(), text.GetLength()); }

	// A session the network has opened, as after a login.
	void OpenSession()
	{
		pClient->bOpenAtOnce = true;
		ASSERT_TRUE(facebookManager->facebookLogin());
		pClient->bOpenAtOnce = false;
		pClient->requests.clear();
	}

	TempFolders temp;
	FakeSocialClient* pClient = nullptr;
};
