/*
 * Drives the first-login screen through its Facebook choice: checking the box, waiting for the
 * network's user, waiting for the server's word on that user, then Continue, a failure or
 * unchecking. The helpers build on each other in order: OpenWithNewUser answers the first
 * addUser.php, ConnectSocial leaves a getUserInfo.php request open, and the test then answers or
 * fails it. Replies are fed in by hand, and a Frame has to run before the screen shows their
 * effect. The two login states are statics of the screen class, not members of the opened screen.
 */
#include "screens/online/FirstLoginFixture.h"

#include <gtest/gtest.h>

namespace
{

using Screen = UiFormServerFirstLogin;

class ServerFirstLoginSocial : public FirstLoginFixture
{
protected:
	// Built with the server's new user 77 in the field, every control slid in.
	Screen* OpenWithNewUser()
	{
		Screen* pScreen = OpenScreen();
		// EXPECT with an early return, because ASSERT_NE only compiles in a void function. The
		// calling test has to check the returned pointer itself.
		EXPECT_NE(pScreen, nullptr);
		if (!pScreen)
			return nullptr;
		Frames(30);
		AnswerTo("addUser.php", Account(77, "Rider77"));
		Frame();
		return pScreen;
	}

	// The social box checked, and the network's session opened with its user's details.
	void ConnectSocial(Screen& screen)
	{
		Tap(screen.socialBox);
		Frame();
		pSocial->ReportOpen();
		SocialValue me;
		// A failed ASSERT here leaves only this helper; the calling test runs on.
		ASSERT_TRUE(LocalSocialClient::ParseReply(R"({"name":"Sky Walker","id":"1234"})", &me));
		ASSERT_TRUE(pSocial->Answer(false, true, me));
		Frame();
	}

	// An unknown user comes back as id 0 with an empty name, so the field has to show the
	// network's "Sky Walker" instead of "Sky Server".
	static std::string UserInfo(bool bExists)
	{
		return bExists ? R"({"userId":88,"exists":1,"displayName":"Sky Server"})" : R"({"userId":0,"exists":0,"displayName":""})";
	}

	// A locked box ignores taps and is drawn at half alpha; both must change together.
	static void ExpectUsable(const UiControlCheckBox& box, bool bUsable)
	{
		EXPECT_EQ(box.bToggles, bUsable);
		EXPECT_FLOAT_EQ(box.GetAlpha(), bUsable ? 1.0f : 0.5f);
	}
};

TEST_F(ServerFirstLoginSocial, CheckingTheBoxConnectsAndAsksTheServerAboutTheUser)
{
	Screen* pScreen = OpenWithNewUser();
	ASSERT_NE(pScreen, nullptr);
	Tap(pScreen->socialBox);
	Frame();
	EXPECT_EQ(pSocial->nOpens, 1);
	EXPECT_EQ(Screen::s_nFacebookLoginState, Screen::eSocialWaitUser);
	EXPECT_EQ(StatusOf(*pScreen), T(1478));
	EXPECT_TRUE(pScreen->onlineBox.bChecked);
	ExpectUsable(pScreen->onlineBox, false);
	ExpectUsable(pScreen->socialBox, false);
	Tap(pScreen->onlineBox);
	EXPECT_TRUE(pScreen->onlineBox.bChecked) << "locked while the social choice is on";

	// ConnectSocial's steps written out, as the state between the tap and the network's answer is
	// checked above.
	pSocial->ReportOpen();
	SocialValue me;
	ASSERT_TRUE(LocalSocialClient::ParseReply(R"({"name":"Sky Walker","id":"1234"})", &me));
	ASSERT_TRUE(pSocial->Answer(false, true, me));
	Frame();
	EXPECT_EQ(Screen::s_nFacebookLoginState, Screen::eSocialWaitServer);
	EXPECT_EQ(CountTo("getUserInfo.php"), 1);
	EXPECT_EQ(StatusOf(*pScreen), T(1479));
	// The wait for the server starts with its full time; the frame that sends the request uses up
	// none of it.
	EXPECT_FLOAT_EQ(pScreen->fSocialTimeout, Screen::k_fSocialServerTimeout);
}

struct SocialLoginCase
{
	const char* szName;
	bool bExistsOnServer;
	const wchar_t* szField;
	const char* szLoginScript;   // the login Continue starts
	int nAttaches;               // attach requests (updateUser.php) sent
};

class ServerFirstLoginSocialLogin : public ServerFirstLoginSocial, public ::testing::WithParamInterface<SocialLoginCase> {};

TEST_P(ServerFirstLoginSocialLogin, ContinueLogsInBySocialNetworkOrAttachesIt)
{
	const SocialLoginCase& c = GetParam();
	Screen* pScreen = OpenWithNewUser();
	ASSERT_NE(pScreen, nullptr);
	ConnectSocial(*pScreen);
	AnswerTo("getUserInfo.php", UserInfo(c.bExistsOnServer));
	Frame();
	EXPECT_EQ(Screen::s_nFacebookLoginState, c.bExistsOnServer ? Screen::eSocialKnownOnServer : Screen::eSocialNewOnServer);
	EXPECT_EQ(FieldText(), c.szField);
	EXPECT_TRUE(StatusOf(*pScreen).empty());
	EXPECT_TRUE(pScreen->socialBox.bChecked);
	ExpectUsable(pScreen->socialBox, true);

	// Opening the screen already sent one addUser.php, so the social login is counted relative to
	// that. No login.php has gone out yet, so the other branch can expect exactly 1.
	const int nAddUsersBefore = CountTo("addUser.php");
	Tap(*pScreen->pBottomRightButton);
	Frame();
	EXPECT_EQ(Screen::s_nFirstLoginState, Screen::eLoginWaiting);
	if (c.bExistsOnServer)
	{
		EXPECT_EQ(CountTo("addUser.php"), nAddUsersBefore + 1) << "the social login goes out as addUser with the token";
	}
	else
	{
		EXPECT_EQ(CountTo("login.php"), 1);
	}
	// The known user logs in as 88, the id from the getUserInfo.php reply; the unknown one keeps
	// the new user 77 and has the network attached to it.
	AnswerTo(c.szLoginScript, Account(c.bExistsOnServer ? 88 : 77, "Whoever"));
	Frames(2);
	if (!c.bExistsOnServer)
	{
		EXPECT_EQ(Screen::s_nFirstLoginState, Screen::eLoginWaitUpdate);
		EXPECT_EQ(Screen::s_nFacebookLoginState, Screen::eSocialSettled);
		EXPECT_EQ(StatusOf(*pScreen), T(1477));
		AnswerTo("updateUser.php", R"({"userId":77,"displayName":"Sky Walker","hasFacebook":1,"hasTwitter":0,"errors":0})");
		Frames(2);
	}
	EXPECT_EQ(Screen::s_nFirstLoginState, Screen::eLoginIdle);
	// The attach and the final name both go to updateUser.php: 0 + 1 = 1 request for the known
	// user, 1 + 1 = 2 for the new one.
	EXPECT_EQ(CountTo("updateUser.php"), c.nAttaches + 1) << "and the name once at the end";
	EXPECT_EQ(g_eVlServerLoginStatus, eVlServerLogin_LoggedIn);
	EXPECT_EQ(g_eVlServerLoginType, eVlServerLoginType_Social);
	EXPECT_EQ(g_game.nServerLoginState, 1);
	EXPECT_EQ(pManager->pPendingFactory, &FormFactory_Empty);
}

// szName becomes the end of the test's name, so it must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Users, ServerFirstLoginSocialLogin, ::testing::Values(
	SocialLoginCase{"KnownToTheServer", true, L"Sky Server", "addUser.php", 0},
	SocialLoginCase{"NewToTheServer", false, L"Sky Walker", "login.php", 1}),
	[](const ::testing::TestParamInfo<SocialLoginCase>& info) { return std::string(info.param.szName); });

struct SocialFailureCase
{
	const char* szName;
	int nWay;   // 0 no user information, 1 no server answer, 2 a failed server answer
};

class ServerFirstLoginSocialFailure : public ServerFirstLoginSocial, public ::testing::WithParamInterface<SocialFailureCase> {};

TEST_P(ServerFirstLoginSocialFailure, GivesUpWithAMessageAndUnchecksTheSocialChoice)
{
	const SocialFailureCase& c = GetParam();
	Screen* pScreen = OpenWithNewUser();
	ASSERT_NE(pScreen, nullptr);
	if (c.nWay == 0)
	{
		Tap(pScreen->socialBox);
		Frame();
		// Set by hand, as no login has run yet; the None expected below then shows that giving up
		// resets the type.
		g_eVlServerLoginType = eVlServerLoginType_Social;
		// For 5 s this is 10 - 1 = 9 frames of half a second, 4.5 s without a message; the single
		// frame after them reaches the limit.
		Frames(int(Screen::k_fSocialUserTimeout / 0.5f) - 1, 0.5f);
		EXPECT_EQ(Message(), nullptr) << "5 s are not over yet";
		Frame(0.5f);
	}
	else
	{
		ConnectSocial(*pScreen);
		g_eVlServerLoginType = eVlServerLoginType_Social;
		if (c.nWay == 1)
		{
			// The same count for 20 s: 39 frames make 19.5 s, and the fortieth ends the wait.
			Frames(int(Screen::k_fSocialServerTimeout / 0.5f) - 1, 0.5f);
			EXPECT_EQ(Message(), nullptr) << "20 s are not over yet";
			Frame(0.5f);
		}
		else
		{
			FailTo("getUserInfo.php");
			Frame();
		}
	}
	EXPECT_EQ(MessageText(), T(1480));
	EXPECT_FALSE(pScreen->socialBox.bChecked);
	ExpectUsable(pScreen->socialBox, true);
	EXPECT_EQ(g_eVlServerLoginType, eVlServerLoginType_None);
	EXPECT_TRUE(StatusOf(*pScreen).empty());
	EXPECT_EQ(Screen::s_nFacebookLoginState, Screen::eSocialOff);

	// The next frame takes it as the player's unchecking.
	Frame();
	EXPECT_FALSE(facebookManager->isSessionValid());
	EXPECT_FALSE(Facebook_bUserInformationAvailable);
	// Giving up on the network only unlocks the online choice; it must not uncheck it.
	EXPECT_TRUE(pScreen->onlineBox.bChecked);
	ExpectUsable(pScreen->onlineBox, true);
}

INSTANTIATE_TEST_SUITE_P(Ways, ServerFirstLoginSocialFailure, ::testing::Values(
	SocialFailureCase{"NoUserInformation", 0},
	SocialFailureCase{"NoServerAnswer", 1},
	SocialFailureCase{"FailedServerAnswer", 2}),
	[](const ::testing::TestParamInfo<SocialFailureCase>& info) { return std::string(info.param.szName); });

TEST_F(ServerFirstLoginSocial, UncheckingLogsOutAndUnlocksTheOnlineChoiceLeavingItChecked)
{
	Screen* pScreen = OpenWithNewUser();
	ASSERT_NE(pScreen, nullptr);
	ConnectSocial(*pScreen);
	AnswerTo("getUserInfo.php", UserInfo(true));
	Frame();
	ASSERT_EQ(Screen::s_nFacebookLoginState, Screen::eSocialKnownOnServer);
	// The tap flips the box; the logout is checked only after the next frame.
	Tap(pScreen->socialBox);
	Frame();
	EXPECT_FALSE(pScreen->socialBox.bChecked);
	EXPECT_EQ(Screen::s_nFacebookLoginState, Screen::eSocialOff);
	EXPECT_FALSE(facebookManager->isSessionValid());
	EXPECT_FALSE(Facebook_bUserInformationAvailable);
	EXPECT_TRUE(Text(Facebook_userInfo.name).empty());
	EXPECT_TRUE(pScreen->onlineBox.bChecked);
	ExpectUsable(pScreen->onlineBox, true);
	Tap(pScreen->onlineBox);
	EXPECT_FALSE(pScreen->onlineBox.bChecked) << "usable again";
}

}   // namespace
