// The server client's logins and the social session's events, on a scripted transport and a
// scripted social network.
#include "SocialGlueFixture.h"

#include "online/VlServerLogin.h"

#include <gtest/gtest.h>

namespace
{

// Adds to the social fixture a record of the login status as it stood inside the account-change
// callback. A check made after the call could not recover it, because by then the login has moved
// on.
class VlServerLoginTest : public SocialGlueFixture
{
protected:
	void SetUp() override
	{
		SocialGlueFixture::SetUp();
		// The member is static and outlives a test, so a value noted by an earlier test would
		// otherwise still be there.
		s_nStatusAtChange = -1;
	}

	// The account-change callback that also notes the status the change saw.
	static void NoteChange()
	{
		// This callback replaces the fixture's CountAccountChange, so it has to keep the count
		// itself or the checks on s_nAccountChanges would read 0.
		s_nAccountChanges++;
		s_nStatusAtChange = g_eVlServerLoginStatus;
	}

	// With no request started this is an empty string, so a search for a path in it fails the
	// check instead of following a null pointer.
	std::string LastUrl() const { return transport.Last() != nullptr ? transport.Last()->request.sUrl : ""; }

	static inline int32_t s_nStatusAtChange = -1;
};

TEST_F(VlServerLoginTest, ALoginWhileLoggedInLogsOutFirst)
{
	OpenSession();
	LogIn(eVlServerLoginType_Social);
	ASSERT_TRUE(VlServer_PostAddUser());
	// Taken before the login, because LastId follows the newest request and would afterwards name
	// the login's own.
	const HttpRequestId nOld = LastId();
	g_pfnServerAccountChangeCallback = NoteChange;

	VlServer_Login();

	EXPECT_FALSE(facebookManager->isSessionValid()) << "the social network is logged out";
	EXPECT_TRUE(transport.WasCancelled(nOld));
	EXPECT_EQ(s_nAccountChanges, 1);
	// The callback saw LoggedOut while the status after the call is LoggingIn. The change is
	// therefore reported between the logout and the start of the new login.
	EXPECT_EQ(s_nStatusAtChange, eVlServerLogin_LoggedOut);
	EXPECT_EQ(g_eVlServerLoginStatus, eVlServerLogin_LoggingIn);
	EXPECT_EQ(g_eVlServerLoginType, eVlServerLoginType_ServerAccount);
	EXPECT_NE(LastUrl().find("/login.php"), std::string::npos);
	// The logout leaves the user id and the credential in place: the body still carries user 5
	// from LogIn.
	EXPECT_EQ(LastBody(), "userId=5&userSuh=" + std::string(k_szCredential) + "&gameId=0");
}

TEST_F(VlServerLoginTest, ANewUserLogsOutFirstAndStaysLoggedOutUntilItsReply)
{
	g_eVlServerLoginStatus = eVlServerLogin_Failed;
	VlServer_LoginWithNewUser();
	EXPECT_EQ(s_nAccountChanges, 1);
	// Unlike VlServer_Login, this path does not pass through LoggingIn; the status stays LoggedOut
	// while the request is under way.
	EXPECT_EQ(g_eVlServerLoginStatus, eVlServerLogin_LoggedOut);
	EXPECT_EQ(g_eVlServerLoginType, eVlServerLoginType_ServerAccount);
	EXPECT_NE(LastUrl().find("/addUser.php"), std::string::npos);
	EXPECT_EQ(LastBody(), "gameId=0");

	Answer(R"({"userId":77,"userSuh":"0123456789abcdef","displayName":"New","newUser":1})");
	EXPECT_EQ(g_eVlServerLoginStatus, eVlServerLogin_LoggedIn);
	EXPECT_EQ(VlServer_nUserId, 77);
	// One change came from the logout and the second from the reply that logged user 77 in.
	EXPECT_EQ(s_nAccountChanges, 2);
}

TEST_F(VlServerLoginTest, WithoutTheGlueASocialLoginFailsAtOnce)
{
	FacebookManager_Release();
	pClient = nullptr;
	VlServer_LoginWithFacebook();
	EXPECT_EQ(g_eVlServerLoginStatus, eVlServerLogin_Failed);
	EXPECT_EQ(g_eVlServerLoginType, eVlServerLoginType_Social);
	EXPECT_TRUE(transport.started.empty());
	// A login that cannot start shows its failure in the status alone. The fail callback belongs
	// to a failed reply, as AFailedLoginReplyReportsTheFailure checks.
	EXPECT_EQ(s_nLoginFails, 0);
}

TEST_F(VlServerLoginTest, WithoutAnOpenSessionTheNetworksLoginIsAskedFor)
{
	VlServer_LoginWithFacebook();
	EXPECT_EQ(pClient->nOpens, 1);
	EXPECT_EQ(g_eVlServerLoginStatus, eVlServerLogin_LoggingIn);
	EXPECT_EQ(g_eVlServerLoginType, eVlServerLoginType_Social);
	// Nothing is posted to the game server yet: the status waits at LoggingIn until the network
	// reports its session through fbDidLogin.
	EXPECT_TRUE(transport.started.empty());
}

// The session's login takes slot 2 over: the older request's events find no slot, and its
// response is cancelled.
TEST_F(VlServerLoginTest, AnOpenSessionTakesTheLoginSlotOver)
{
	OpenSession();
	ASSERT_TRUE(VlServer_PostAddUser());
	const HttpRequestId nOld = LastId();

	VlServer_LoginWithFacebook();
	const HttpRequestId nNew = LastId();
	ASSERT_NE(nNew, nOld);
	EXPECT_EQ(LastBody(), "facebookAT=token-from-login&gameId=0");
	EXPECT_EQ(Slot(eVlServerPost_Login).nConnection, nNew);

	// This reply is well-formed JSON for a request the slot no longer names, so the user id has to
	// stay -1.
	transport.Reply(nOld, 200, "application/json", R"({"userId":1,"userSuh":"stale"})");
	Frame();
	EXPECT_TRUE(transport.WasCancelled(nOld));
	EXPECT_EQ(Slot(eVlServerPost_Login).eState, eVlServerPostState_InProgress);
	EXPECT_EQ(VlServer_nUserId, -1);

	Answer(R"({"userId":88,"userSuh":"abcdef0123","displayName":"Social","newUser":1})");
	EXPECT_EQ(g_eVlServerLoginStatus, eVlServerLogin_LoggedIn);
	EXPECT_EQ(VlServer_nUserId, 88);
}

// One session event, the login type it meets, and the status and request expected after it.
struct SessionEventCase
{
	const char* szWhat;
	bool bLogin;            // fbDidLogin, else fbDidLogout
	bool bSessionOpen;
	int32_t eType;
	int32_t nExpectedStatus;
	bool bAddUserPosted;
};

class VlServerSessionEvent : public VlServerLoginTest, public ::testing::WithParamInterface<SessionEventCase> {};

TEST_P(VlServerSessionEvent, SettlesOnlyASocialLogin)
{
	const SessionEventCase& c = GetParam();
	if (c.bSessionOpen)
		OpenSession();
	g_eVlServerLoginType = c.eType;
	g_eVlServerLoginStatus = eVlServerLogin_LoggingIn;
	// The handlers are called directly on a client of the test's own, so the outcome depends on
	// the globals set above and on the session.
	VlServer_iOS client;
	if (c.bLogin)
		client.fbDidLogin();
	else
		client.fbDidLogout();
	EXPECT_EQ(g_eVlServerLoginStatus, c.nExpectedStatus);
	// Rows with an open session and no expected post also show that OpenSession itself starts
	// nothing on this transport.
	EXPECT_EQ(!transport.started.empty(), c.bAddUserPosted);
	if (c.bAddUserPosted)
	{
		EXPECT_NE(LastUrl().find("/addUser.php"), std::string::npos);
	}
	EXPECT_EQ(s_nAccountChanges, 0);
	EXPECT_EQ(s_nLoginFails, 0);
}

INSTANTIATE_TEST_SUITE_P(Events, VlServerSessionEvent,
	::testing::Values(
		SessionEventCase{"LoginWithAnOpenSession", true, true, eVlServerLoginType_Social, eVlServerLogin_LoggingIn, true},
		SessionEventCase{"LoginWithoutASession", true, false, eVlServerLoginType_Social, eVlServerLogin_Failed, false},
		SessionEventCase{"Logout", false, true, eVlServerLoginType_Social, eVlServerLogin_LoggedOut, false},
		SessionEventCase{"LoginOfAnOwnAccount", true, true, eVlServerLoginType_ServerAccount, eVlServerLogin_LoggingIn,
			false},
		SessionEventCase{"LogoutOfAnOwnAccount", false, true, eVlServerLoginType_ServerAccount,
			eVlServerLogin_LoggingIn, false}),
	[](const ::testing::TestParamInfo<SessionEventCase>& info) { return std::string(info.param.szWhat); });

// The glue hears of the session first: it asks for the user and the friends.
TEST_F(VlServerLoginTest, TheSessionsLoginReachesTheGlueFirst)
{
	OpenSession();
	VlServer_iOS client;
	client.fbDidLogin();
	EXPECT_EQ(pClient->Count(false), 1);
	EXPECT_EQ(pClient->Count(true), 1);
}

TEST_F(VlServerLoginTest, TheTwoSocialRequestsCarryTheTokenWhateverTheLogin)
{
	OpenSession();
	// The status must be LoggedOut here, or the test would not show that the token comes from the
	// session and not from the login.
	ASSERT_EQ(g_eVlServerLoginStatus, eVlServerLogin_LoggedOut);
	EXPECT_TRUE(VlServer_GetFacebookUserInfo());
	EXPECT_NE(LastUrl().find("/getUserInfo.php"), std::string::npos);
	EXPECT_EQ(LastBody(), "facebookAT=token-from-login&gameId=0");
	EXPECT_EQ(Slot(eVlServerPost_GetUserInfo).eState, eVlServerPostState_InProgress);

	// Set by hand instead of through LogIn, which would also change the status to LoggedIn.
	VlServer_nUserId = 123;
	std::strcpy(VlServer_szUserShu, "fedcba98");
	EXPECT_TRUE(VlServer_AttachFacebookAccount());
	EXPECT_NE(LastUrl().find("/updateUser.php"), std::string::npos);
	EXPECT_EQ(LastBody(), "userId=123&userSuh=fedcba98&gameId=0&facebookAT=token-from-login");
	EXPECT_EQ(Slot(eVlServerPost_UpdateUser).eState, eVlServerPostState_InProgress);
}

TEST_F(VlServerLoginTest, AFailedLoginReplyReportsTheFailure)
{
	VlServer_nUserId = 9;
	std::strcpy(VlServer_szUserShu, "cred");
	VlServer_Login();
	// The transport delivers this with status 200; the failure is judged from the body, whose user
	// id is 0 and whose credential is empty.
	Answer(R"({"userId":0,"userSuh":""})");
	EXPECT_EQ(g_eVlServerLoginStatus, eVlServerLogin_Failed);
	EXPECT_EQ(s_nLoginFails, 1);
	EXPECT_EQ(s_nAccountChanges, 0);
}

}
