// The stand-in social network against the game's own server through the stepped in-process
// transport: logins of two identities, their server accounts and their friends.
#include "media/Keychain.h"
#include "online/Facebook.h"
#include "online/FacebookManager.h"
#include "online/LocalSocialClient.h"
#include "online/VlServer.h"
#include "online/VlServerLogin.h"
#include "platform/MainQueue.h"
#include "server/InProcessTransport.h"
#include "server/ServerCore.h"
#include "server/ServerRequestBodies.h"
#include "support/FakeTransport.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
using namespace ServerTest;

struct StateLog
{
	int nOpen = 0;
	int nFailed = 0;
};

void LogState(SocialSessionState eState, void* pUser)
{
	StateLog* pLog = static_cast<StateLog*>(pUser);
	(eState == SocialSessionState::Open ? pLog->nOpen : pLog->nFailed)++;
}

struct ReplyLog
{
	int nCalls = 0;
	bool bOk = false;
	SocialValue reply;
};

void LogReply(bool bOk, const SocialValue& reply, void* pUser)
{
	ReplyLog* pLog = static_cast<ReplyLog*>(pUser);
	pLog->nCalls++;
	pLog->bOk = bOk;
	pLog->reply = reply;
}

class LocalSocial : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(InitialiseTestCore(core));
		ASSERT_TRUE(transport.InitialiseStepped(&core, 1));
		VlServer_ResetState();
		VlServer_SetBaseAddress("local://game");
		VlServer_SetTransport(&transport);
		g_pfnServerAccountChangeCallback = CountChange;
		s_nChanges = 0;
		ClearRecords();
	}

	void TearDown() override
	{
		FacebookManager_Release();
		VlServer_SetTransport(nullptr);
		VlServer_ResetState();
		VlServer_nUserId = -1;
		VlServer_szUserShu[0] = '\0';
		VlServer_szDisplayName[0] = '\0';
		g_pfnServerAccountChangeCallback = nullptr;
		ClearRecords();
	}

	static void ClearRecords()
	{
		Facebook_bUserInformationAvailable = false;
		Facebook_userInfo.name = L"";
		Facebook_userInfo.id = L"";
		Facebook_nNumFriends = 0;
		Facebook_nResultId = 0;
	}

	static void CountChange() { s_nChanges++; }

	static void Frames(int nCount)
	{
		for (int i = 0; i < nCount; ++i)
			MainQueue_RunTick();
	}

	// The glue of one player on the stand-in network, as start-up makes it.
	void UseIdentity(const char* szIdentity, const std::string& sSecret = k_sSocialSecret)
	{
		FacebookManager_Release();
		facebookManager = new FacebookManager(std::make_unique<LocalSocialClient>(szIdentity, sSecret));
		VlServer_ResetState();
		g_eVlServerLoginStatus = eVlServerLogin_LoggedOut;
	}

	// A social login to the game's server, settled; the user it brought.
	int64_t LogInSocially()
	{
		VlServer_nUserId = -1;
		VlServer_LoginWithFacebook();
		for (int i = 0; i < 30 && g_eVlServerLoginStatus == eVlServerLogin_LoggingIn; ++i)
			MainQueue_RunTick();
		return g_eVlServerLoginStatus == eVlServerLogin_LoggedIn ? VlServer_nUserId : -1;
	}

	static inline int s_nChanges = 0;
	TempFolders temp;
	ServerCore core;
	InProcessTransport transport;
};

TEST_F(LocalSocial, TwoIdentitiesGetTheirOwnAccountsAndSeeEachOtherAsFriends)
{
	UseIdentity("anna");
	const int64_t nAnna = LogInSocially();
	ASSERT_GT(nAnna, 0);
	EXPECT_EQ(g_eVlServerLoginType, eVlServerLoginType_Social);
	Frames(5);
	EXPECT_TRUE(Facebook_bUserInformationAvailable);
	EXPECT_EQ(std::wstring(Facebook_userInfo.name.GetChars()), L"anna");

	UseIdentity("bob.b");
	const int64_t nBob = LogInSocially();
	ASSERT_GT(nBob, 0);
	EXPECT_NE(nBob, nAnna);

	const int nResult = Facebook_nResultId;
	WString noFilter;
	Facebook_GetFriends(0, noFilter);
	for (int i = 0; i < 10 && Facebook_nResultId == nResult; ++i)
		MainQueue_RunTick();
	ASSERT_EQ(Facebook_nNumFriends, 1);
	EXPECT_EQ(std::wstring(Facebook_pstrFriendNameArray[0].GetChars()), L"anna");

	UseIdentity("anna");
	EXPECT_EQ(LogInSocially(), nAnna) << "the same identity finds its account again";
}

// The shared secret registers an identity once; from then on only the secret the player's game
// keeps logs it in, so another holder of the shared secret cannot take the identity over.
TEST_F(LocalSocial, TheIdentitysOwnSecretIsKeptAndTheSharedOneCannotTakeItOver)
{
	UseIdentity("gina");
	const int64_t nGina = LogInSocially();
	ASSERT_GT(nGina, 0);
	char szOwn[40] = {};
	ASSERT_EQ(Keychain_GetKey("gina", "VLSI", szOwn, sizeof(szOwn)), 1);
	const std::string sOwn = szOwn;
	EXPECT_EQ(sOwn.size(), 32u);
	EXPECT_NE(sOwn, k_sSocialSecret);

	// Another game with only the shared secret.
	Keychain_SetKey("gina", "VLSI", "");
	UseIdentity("gina");
	EXPECT_EQ(LogInSocially(), -1);

	// A secret the server does not know is forgotten, so a server made afresh registers the
	// identity again at the next open.
	Keychain_SetKey("gina", "VLSI", std::string(32, 'a').c_str());
	UseIdentity("gina");
	EXPECT_EQ(LogInSocially(), -1);
	char szAfter[40] = {};
	Keychain_GetKey("gina", "VLSI", szAfter, sizeof(szAfter));
	EXPECT_STREQ(szAfter, "");

	Keychain_SetKey("gina", "VLSI", sOwn.c_str());
	UseIdentity("gina");
	EXPECT_EQ(LogInSocially(), nGina);
}

// An identity the server knew before identities had secrets of their own: the shared secret alone
// no longer logs in as it, so the owner's game proves it is the owner by the credential of the
// account the identity is linked to (the current login, read at start-up before the social one),
// and keeps the secret it is given; from then on that secret alone logs it in.
TEST_F(LocalSocial, AnIdentityFromBeforeSecretsTakesOneThroughItsOwnersLogin)
{
	const int64_t nHana = AddUserWithCredential(core.StoreForTests(), "Hana", k_sCredentialA);
	const int64_t nOther = AddUserWithCredential(core.StoreForTests(), "Ivo", k_sCredentialB);
	ASSERT_GT(AddSocialWithToken(core.StoreForTests(), "hana", "Hana", k_sTokenA, nHana), 0);
	const auto logInAs = [this](int64_t nUserId, const std::string& sCredential) {
		UseIdentity("hana");
		VlServer_nUserId = nUserId;
		VlServer_CopyText(VlServer_szUserShu, sCredential.c_str());
		VlServer_LoginWithFacebook();
		for (int i = 0; i < 30 && g_eVlServerLoginStatus == eVlServerLogin_LoggingIn; ++i)
			MainQueue_RunTick();
		return g_eVlServerLoginStatus == eVlServerLogin_LoggedIn ? VlServer_nUserId : -1;
	};
	EXPECT_EQ(logInAs(-1, ""), -1) << "the shared secret alone";
	EXPECT_EQ(logInAs(nOther, k_sCredentialB), -1) << "another player's login";
	char szOwn[40] = {};
	Keychain_GetKey("hana", "VLSI", szOwn, sizeof(szOwn));
	EXPECT_STREQ(szOwn, "") << "nothing given";

	EXPECT_EQ(logInAs(nHana, k_sCredentialA), nHana);
	ASSERT_EQ(Keychain_GetKey("hana", "VLSI", szOwn, sizeof(szOwn)), 1);
	EXPECT_EQ(std::string(szOwn).size(), 32u);
	EXPECT_EQ(logInAs(-1, ""), nHana) << "its own secret alone";
}

TEST_F(LocalSocial, ACachedTokenReopensTheSessionWithoutALogin)
{
	UseIdentity("carla");
	ASSERT_GT(LogInSocially(), 0);
	const std::string sToken = facebookManager->getAccessToken();
	ASSERT_FALSE(sToken.empty());

	// The next start: a fresh glue, the token from the keychain.
	FacebookManager_Release();
	facebookManager = new FacebookManager(std::make_unique<LocalSocialClient>("carla", k_sSocialSecret));
	VlServer_ResetState();
	EXPECT_FALSE(facebookManager->isSessionValid()) << "the reopen completes later";
	Frames(5);
	EXPECT_TRUE(facebookManager->isSessionValid());
	EXPECT_EQ(facebookManager->getAccessToken(), sToken);
}

TEST_F(LocalSocial, AWrongSecretOrAnUnknownTokenFailsTheOpen)
{
	LocalSocialClient client("dora", "not-the-secret");
	client.CreateSession("", {}, "", "");
	StateLog log;
	client.Open(LogState, &log);
	Frames(5);
	EXPECT_EQ(log.nFailed, 1);
	EXPECT_FALSE(client.IsOpen());
	EXPECT_EQ(client.AccessToken(), "");

	LocalSocialClient stale("dora", k_sSocialSecret);
	stale.CreateSession("", {}, "", "0123456789abcdef0123456789abcdef0123456789a");
	StateLog staleLog;
	stale.Open(LogState, &staleLog);
	Frames(5);
	EXPECT_EQ(staleLog.nFailed, 1);
	EXPECT_FALSE(stale.IsOpen());
}

TEST_F(LocalSocial, WithoutATransportEveryCallFailsOnALaterTick)
{
	VlServer_SetTransport(nullptr);
	LocalSocialClient client("erin", k_sSocialSecret);
	client.CreateSession("", {}, "", "some-token");
	StateLog log;
	ReplyLog me;
	client.Open(LogState, &log);
	client.RequestMe(LogReply, &me);
	EXPECT_EQ(log.nFailed + me.nCalls, 0) << "never inside the call";
	Frames(1);
	EXPECT_EQ(log.nFailed, 1);
	EXPECT_EQ(me.nCalls, 1);
	EXPECT_FALSE(me.bOk);
	EXPECT_FALSE(client.HandleOpenUrl("zembra://back"));
}

TEST_F(LocalSocial, ClosingDropsWhatIsUnderWay)
{
	LocalSocialClient client("fay", k_sSocialSecret);
	client.CreateSession("", {}, "", "");
	StateLog log;
	ReplyLog friends;
	client.Open(LogState, &log);
	client.RequestFriends(LogReply, &friends);
	client.Close();
	Frames(5);
	EXPECT_EQ(log.nOpen + log.nFailed, 0);
	EXPECT_EQ(friends.nCalls, 0);
	EXPECT_FALSE(client.HasSession());
}

TEST(LocalSocialClientText, IdentitiesKeepOnlyWhatTheServerTakes)
{
	EXPECT_EQ(LocalSocialClient::CleanIdentity("jo smith"), "jo_smith");
	EXPECT_EQ(LocalSocialClient::CleanIdentity(""), "player");
	EXPECT_EQ(LocalSocialClient::CleanIdentity(std::string(100, 'a')).size(), 64u);
	EXPECT_EQ(LocalSocialClient::CleanIdentity("a.b@c-d_e"), "a.b@c-d_e");
}

TEST(LocalSocialClientText, RepliesThatAreNoJsonOrNestTooDeepAreRefused)
{
	SocialValue value;
	EXPECT_FALSE(LocalSocialClient::ParseReply("{\"data\":[", &value));
	EXPECT_FALSE(LocalSocialClient::ParseReply("", &value));
	EXPECT_FALSE(LocalSocialClient::ParseReply(std::string(5000, '[') + std::string(5000, ']'), &value));
	EXPECT_FALSE(LocalSocialClient::ParseReply("{\"name\":\"\xff\"}", &value)) << "not UTF-8";
	ASSERT_TRUE(LocalSocialClient::ParseReply(R"({"id":12345678901,"n":1.5,"ok":true,"x":null})", &value));
	ASSERT_TRUE(value.IsDictionary());
	EXPECT_EQ(value.Find("id")->AsText(), "12345678901");
	EXPECT_EQ(value.Find("n")->eKind, SocialValue::Kind::None);
	EXPECT_EQ(value.Find("ok")->nNumber, 1);
	EXPECT_EQ(value.Find("x")->AsText(), "");
	EXPECT_EQ(value.Find("missing"), nullptr);
}


// One identity against servers at different addresses, on a scripted transport that shows the
// bytes each would receive.
class LocalSocialServers : public ::testing::Test
{
protected:
	void SetUp() override
	{
		VlServer_ResetState();
		VlServer_SetBaseAddress("https://a.invalid");
		VlServer_SetTransport(&fake);
	}

	void TearDown() override
	{
		client.reset();
		VlServer_SetTransport(nullptr);
		VlServer_ResetState();
	}

	// A fresh start's open of "gina" with the cached token: the address and body it sent.
	std::string Open(const char* szBase, const std::string& sCachedToken = std::string())
	{
		client.reset();
		VlServer_SetBaseAddress(szBase);
		client = std::make_unique<LocalSocialClient>("gina", "shared-secret");
		client->CreateSession("", {}, "", sCachedToken);
		const size_t nBefore = fake.started.size();
		client->Open(LogState, &log);
		return fake.started.size() > nBefore ? fake.Last()->request.sUrl + " " + fake.BodyText(*fake.Last()) : "";
	}

	static std::string Item(const char* szAccount, const char* szService)
	{
		char szValue[64] = {};
		return Keychain_GetKey(szAccount, szService, szValue, sizeof(szValue)) == 1 ? szValue : "<missing>";
	}

	static bool Holds(const std::string& sText, const std::string& sPart) { return sText.find(sPart) != std::string::npos; }

	const std::string sFirstSecret = std::string(32, 'a');
	const std::string sOtherSecret = std::string(32, 'b');
	TempFolders temp;
	FakeTransport fake;
	StateLog log;
	std::unique_ptr<LocalSocialClient> client;
};

TEST_F(LocalSocialServers, TheIdentitysSecretGoesOnlyToTheServerThatIssuedIt)
{
	Keychain_SetKey("gina", "VLSI", sFirstSecret.c_str());
	EXPECT_TRUE(Holds(Open("https://a.invalid"), "secret=" + sFirstSecret)) << "a secret from before is adopted";

	const std::string sOther = Open("https://b.invalid");
	EXPECT_TRUE(Holds(sOther, "https://b.invalid/social/login")) << sOther;
	EXPECT_FALSE(Holds(sOther, sFirstSecret)) << sOther;
	EXPECT_TRUE(Holds(sOther, "secret=shared-secret")) << "the other server registers the identity afresh";
	fake.Reply(fake.Last()->id, 200, "application/json",
		R"({"id":"7","access_token":"token-b","secret":")" + sOtherSecret + R"("})");
	MainQueue_RunTick();
	EXPECT_TRUE(client->IsOpen());
	EXPECT_EQ(Item("gina", "VLSI"), sFirstSecret) << "the first server's secret stays";

	const std::string sBack = Open("https://a.invalid:443/");
	EXPECT_TRUE(Holds(sBack, "secret=" + sFirstSecret)) << sBack;
	EXPECT_FALSE(Holds(sBack, sOtherSecret)) << sBack;
	EXPECT_TRUE(Holds(Open("https://b.invalid"), "secret=" + sOtherSecret));
}

struct IdentityBindingCase
{
	const char* szWhat;
	const char* szBinding;   // null: none, as stored before bindings
	bool bOwnSecretSent;
};

class LocalSocialIdentityBinding : public LocalSocialServers, public ::testing::WithParamInterface<IdentityBindingCase> {};

// Whatever the binding holds, the secret is sent only when it names this server, and stays stored.
TEST_P(LocalSocialIdentityBinding, SendsTheSecretOnlyToTheServerItNames)
{
	const IdentityBindingCase& c = GetParam();
	Keychain_SetKey("gina", "VLSI", sFirstSecret.c_str());
	if (c.szBinding != nullptr)
		Keychain_SetKey("gina", "VLSIH", c.szBinding);
	const std::string sSent = Open("https://a.invalid");
	EXPECT_EQ(Holds(sSent, sFirstSecret), c.bOwnSecretSent) << sSent;
	EXPECT_EQ(Holds(sSent, "secret=shared-secret"), !c.bOwnSecretSent) << sSent;
	EXPECT_EQ(Item("gina", "VLSI"), sFirstSecret);
}

INSTANTIATE_TEST_SUITE_P(Bindings, LocalSocialIdentityBinding,
	::testing::Values(IdentityBindingCase{"none", nullptr, true},
		IdentityBindingCase{"this_server", "https://a.invalid:443", true},
		IdentityBindingCase{"empty", "", false},
		IdentityBindingCase{"other_port", "https://a.invalid:8443", false},
		IdentityBindingCase{"other_host", "https://b.invalid:443", false},
		IdentityBindingCase{"damaged", "\x01\x02 https://a.invalid:443", false}),
	[](const ::testing::TestParamInfo<IdentityBindingCase>& info) { return std::string(info.param.szWhat); });

TEST_F(LocalSocialServers, ACachedTokenGoesOnlyToTheServerThatIssuedIt)
{
	const std::string sFirst = Open("https://a.invalid", "token-a");
	EXPECT_TRUE(Holds(sFirst, "/social/me")) << "a token from before is adopted: " << sFirst;
	EXPECT_TRUE(Holds(sFirst, "access_token=token-a")) << sFirst;

	const std::string sOther = Open("https://b.invalid", "token-a");
	EXPECT_TRUE(Holds(sOther, "/social/login")) << sOther;
	EXPECT_FALSE(Holds(sOther, "token-a")) << sOther;
	fake.Reply(fake.Last()->id, 200, "application/json", R"({"id":"7","access_token":"token-b"})");
	MainQueue_RunTick();
	ASSERT_TRUE(client->IsOpen());
	EXPECT_EQ(client->AccessToken(), "token-b");
	EXPECT_TRUE(Holds(Open("https://b.invalid", "token-b"), "access_token=token-b"));
	EXPECT_FALSE(Holds(Open("https://a.invalid", "token-b"), "token-b")) << "a token of the other server";
}

}
