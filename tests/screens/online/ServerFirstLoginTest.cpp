#include "screens/online/FirstLoginFixture.h"

#include "game/frame/OptionsFile.h"
#include "media/LanguageFilter.h"
#include "online/VlServerPostCompleteCallback.h"
#include "server/InProcessTransport.h"
#include "server/ServerCore.h"
#include "server/ServerRequestBodies.h"
#include "support/HeapCounter.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <utility>

#include <gtest/gtest.h>

namespace
{

using Screen = UiFormServerFirstLogin;

class ServerFirstLogin : public FirstLoginFixture
{
protected:
	// Built, and the server's new user shown in the field.
	Screen* OpenWithNewUser(int64_t nId = 77, const char* szName = "Rider77")
	{
		Screen* pScreen = OpenScreen();
		EXPECT_NE(pScreen, nullptr);
		if (!pScreen)
			return nullptr;
		Frames(30);
		AnswerTo("addUser.php", Account(nId, szName));
		Frame();
		return pScreen;
	}

	// The choice as the options file has it now.
	static int SavedChoice()
	{
		g_game.nServerLoginState = 99;
		EXPECT_TRUE(OptionsFile_Read());
		return g_game.nServerLoginState;
	}

	// Both stored accounts still in the table and their keychain items all there.
	static void ExpectStoredAccountsKept()
	{
		ASSERT_EQ(g_nAccountCount, 2);
		EXPECT_EQ(g_pAccountDetails[0].nUserId, 40);
		EXPECT_EQ(g_pAccountDetails[1].nUserId, 41);
		EXPECT_EQ(Item("VLS_0", "VLSU"), "40");
		EXPECT_EQ(Item("VLS_1", "VLSU"), "41");
		EXPECT_EQ(Item("VLS_1", "VLSS"), k_szCredential);
		EXPECT_EQ(Item("VLS_1", "VLSD"), "Kept Two");
	}
};

TEST_F(ServerFirstLogin, AsksForANewUserAndShowsItsNameWhenTheServerAnswers)
{
	Screen* pScreen = OpenScreen();
	ASSERT_NE(pScreen, nullptr);
	ASSERT_EQ(CountTo("addUser.php"), 1);
	EXPECT_EQ(BodyTo("addUser.php"), "&gameId=0");
	EXPECT_EQ(Slot(eVlServerPost_AddUser).eState, eVlServerPostState_InProgress);
	EXPECT_FALSE(pScreen->nameField.bShown);
	EXPECT_FALSE(g_textBox.bInView);
	EXPECT_EQ(pScreen->hintLabel.pParent, nullptr);
	EXPECT_EQ(Text(pScreen->title.text), L"LOGIN AS");

	// One dot a second, back to none after the fourth.
	const std::wstring creating = T(1464);
	const std::wstring aExpected[] = {creating, creating + L".", creating + L"..", creating + L"...", creating};
	for (const std::wstring& expected : aExpected)
	{
		Frame(0.0f);
		EXPECT_EQ(StatusOf(*pScreen), expected);
		Frames(1, 1.0f);
	}

	AnswerTo("addUser.php", Account(77, "Rider77"));
	Frame();
	EXPECT_TRUE(pScreen->nameField.bShown);
	EXPECT_TRUE(g_textBox.bInView);
	EXPECT_EQ(FieldText(), L"Rider77");
	EXPECT_EQ(g_textBox.nAlignment, TextField::eAlign_Centre);
	EXPECT_EQ(pScreen->hintLabel.pParent, pScreen);
	EXPECT_EQ(Text(pScreen->hintLabel.text), T(1466));
	EXPECT_TRUE(StatusOf(*pScreen).empty());
	EXPECT_EQ(VlServer_nUserId, 77);
	EXPECT_EQ(g_eVlServerLoginStatus, eVlServerLogin_LoggedOut);
	EXPECT_EQ(g_eVlServerLoginType, eVlServerLoginType_None);
	EXPECT_EQ(Message(), nullptr);
}

struct FinishCase
{
	const char* szName;
	bool bBackToMenu;          // else back to play
	bool bGameServiceBox;
};

class ServerFirstLoginFinish : public ServerFirstLogin, public ::testing::WithParamInterface<FinishCase> {};

TEST_P(ServerFirstLoginFinish, ContinueLogsInSendsTheNameStoresTheLoginAndLeaves)
{
	const FinishCase& c = GetParam();
	UiFormServerFirstLogin::m_pBackForm = c.bBackToMenu ? &FormFactory_Empty : nullptr;
	Screen* pScreen = OpenWithNewUser();
	ASSERT_NE(pScreen, nullptr);
	ASSERT_TRUE(pScreen->bGameCenterShown);
	if (c.bGameServiceBox)
		Tap(pScreen->gameCenterBox);
	EXPECT_EQ(pScreen->gameCenterBox.bChecked, c.bGameServiceBox);
	g_textBox.text = U"My Name";

	Tap(*pScreen->pBottomRightButton);
	EXPECT_EQ(Screen::s_nFirstLoginState, Screen::eLoginStart);
	Frame(0.0f);
	EXPECT_EQ(Screen::s_nFirstLoginState, Screen::eLoginWaiting);
	ASSERT_EQ(CountTo("login.php"), 1);
	EXPECT_NE(BodyTo("login.php").find("userId=77"), std::string::npos);
	EXPECT_EQ(StatusOf(*pScreen), T(1459));

	AnswerTo("login.php", Account(77, "Rider77"));
	Frame();
	EXPECT_EQ(Screen::s_nFirstLoginState, Screen::eLoginApply);
	Frame();
	EXPECT_EQ(Screen::s_nFirstLoginState, Screen::eLoginIdle);
	ASSERT_EQ(CountTo("updateUser.php"), 1);
	EXPECT_NE(BodyTo("updateUser.php").find("displayName=My"), std::string::npos);
	EXPECT_EQ(std::string(VlServer_szDisplayName), "My Name");
	EXPECT_EQ(g_stats.nGameCenterFlags & 1, c.bGameServiceBox ? 1 : 0);
	EXPECT_EQ(GameCenterManager_GetManager() != nullptr, c.bGameServiceBox) << "signed in only when chosen";
	EXPECT_EQ(g_eVlServerLoginType, eVlServerLoginType_ServerAccount);
	EXPECT_EQ(Item("any", "VLSU"), "77");
	EXPECT_EQ(Item("any", "VLSS"), k_szCredential);
	if (c.bBackToMenu)
	{
		EXPECT_EQ(pManager->pPendingFactory, &FormFactory_Empty);
		EXPECT_EQ(pManager->pfnTransition, nullptr);
	}
	else
	{
		EXPECT_EQ(pManager->pPendingFactory, &FormFactory_Invalid);
		EXPECT_EQ(pManager->pfnTransition, &Game_Resume);
	}
	EXPECT_EQ(g_game.nServerLoginState, 2);
	EXPECT_EQ(SavedChoice(), 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, ServerFirstLoginFinish, ::testing::Values(
	FinishCase{"BackToTheMenu", true, false},
	FinishCase{"BackToPlayWithTheGameService", false, true}),
	[](const ::testing::TestParamInfo<FinishCase>& info) { return std::string(info.param.szName); });

TEST_F(ServerFirstLogin, ContinueActsOnlyWhenIdleOrFinishingAndWaitsForTheSocialStep)
{
	Screen* pScreen = OpenWithNewUser();
	ASSERT_NE(pScreen, nullptr);
	Screen::OnContinue(nullptr);
	Frame();
	Screen::OnContinue(nullptr);
	EXPECT_EQ(Screen::s_nFirstLoginState, Screen::eLoginWaiting) << "a second press changes nothing";
	Frame();
	EXPECT_EQ(CountTo("login.php"), 1);

	// Once the login is under way, no state but idle and finishing takes a press.
	for (int32_t eState : {2, 3, 5, 6})
	{
		Screen::s_nFirstLoginState = eState;
		Screen::OnContinue(nullptr);
		EXPECT_EQ(Screen::s_nFirstLoginState, eState);
	}
	Screen::s_nFirstLoginState = Screen::eLoginFinish;
	Screen::OnContinue(nullptr);
	EXPECT_EQ(Screen::s_nFirstLoginState, Screen::eLoginStart);

	// While the social network is asked, Continue waits.
	Screen::s_nFirstLoginState = Screen::eLoginIdle;
	transport.started.clear();
	for (int32_t eSocial : {Screen::eSocialWaitUser, Screen::eSocialWaitServer})
	{
		Screen::s_nFacebookLoginState = eSocial;
		Screen::s_nFirstLoginState = Screen::eLoginStart;
		Frames(3);
		EXPECT_EQ(Screen::s_nFirstLoginState, Screen::eLoginStart);
		EXPECT_EQ(CountTo("login.php"), 0);
	}
}

// How the player leaves without an account, and what that leaves behind.
struct LeaveCase
{
	const char* szName;
	int nWay;              // 0 Continue unchecked, 1 Skip, 2 the no-connection message closed
	int nChoice;
};

class ServerFirstLoginLeaving : public ServerFirstLogin, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(ServerFirstLoginLeaving, KeepsTheStoredAccountsAndRecordsTheChoice)
{
	const LeaveCase& c = GetParam();
	StoreTwoAccounts();
	Screen* pScreen = OpenScreen();
	ASSERT_NE(pScreen, nullptr);
	EXPECT_EQ(CountTo("login.php"), 1) << "the first stored account was logged into first";
	EXPECT_EQ(CountTo("addUser.php"), 1);
	const int nChangesBefore = s_nAccountChanges;
	if (c.nWay == 2)
	{
		FailTo("addUser.php");
		Frame();
		ASSERT_EQ(MessageText(), T(1474));
		Frames(30);
		Tap(Message()->okButton);
		Frame();
	}
	else if (c.nWay == 1)
	{
		// Skip takes the touch while the new user is still awaited, which is given up.
		Frames(30);
		Tap(pScreen->skipButton);
		EXPECT_TRUE(transport.WasCancelled(LastTo("addUser.php")->id));
	}
	else
	{
		AnswerTo("addUser.php", Account(77, "Rider77"));
		Frame();
		Frames(30);
		Tap(pScreen->onlineBox);
		EXPECT_FALSE(pScreen->onlineBox.bChecked);
		Tap(*pScreen->pBottomRightButton);
		Frame();
		EXPECT_EQ(Message(), nullptr) << "no message on the way out";
	}
	EXPECT_EQ(pManager->pPendingFactory, &FormFactory_Empty);
	EXPECT_EQ(VlServer_nUserId, -1);
	EXPECT_STREQ(VlServer_szUserShu, "");
	EXPECT_STREQ(VlServer_szDisplayName, "");
	EXPECT_EQ(g_eVlServerLoginStatus, eVlServerLogin_LoggedOut);
	EXPECT_GT(s_nAccountChanges, nChangesBefore);
	EXPECT_NE(Slot(eVlServerPost_Login).eState, eVlServerPostState_InProgress);
	EXPECT_EQ(g_game.nServerLoginState, c.nChoice);
	EXPECT_EQ(SavedChoice(), c.nChoice);
	ExpectStoredAccountsKept();
	Frames(10, 1.0f);
	EXPECT_EQ(Message(), nullptr) << "nothing comes up after leaving";
}

INSTANTIATE_TEST_SUITE_P(Ways, ServerFirstLoginLeaving, ::testing::Values(
	LeaveCase{"ContinueWithoutTheOnlineChoice", 0, 3},
	LeaveCase{"Skip", 1, 0},
	LeaveCase{"NoConnection", 2, 3}),
	[](const ::testing::TestParamInfo<LeaveCase>& info) { return std::string(info.param.szName); });

// The ways the wait for the new user ends without one.
struct NoUserCase
{
	const char* szName;
	int nWay;    // 0 no reply in time, 1 a failed request, 2 opened logged in, 3 the same with an old done slot
};

class ServerFirstLoginNoUser : public ServerFirstLogin, public ::testing::WithParamInterface<NoUserCase> {};

TEST_P(ServerFirstLoginNoUser, EndsWithTheNoConnectionMessage)
{
	const NoUserCase& c = GetParam();
	if (c.nWay >= 2)
	{
		g_eVlServerLoginStatus = eVlServerLogin_LoggedIn;
		g_eVlServerLoginType = eVlServerLoginType_ServerAccount;
		VlServer_nUserId = 5;
		std::strcpy(VlServer_szUserShu, k_szCredential);
		std::strcpy(VlServer_szDisplayName, "Me");
	}
	if (c.nWay == 3)
		Slot(eVlServerPost_AddUser).eState = eVlServerPostState_Done;
	Screen* pScreen = OpenScreen();
	ASSERT_NE(pScreen, nullptr);
	EXPECT_EQ(CountTo("addUser.php"), c.nWay >= 2 ? 0 : 1);
	if (c.nWay == 0)
	{
		Frames(int(Screen::k_fNewUserTimeout / 0.5f), 0.5f);
		EXPECT_EQ(Message(), nullptr) << "5 s are not over yet";
		Frame(0.1f);
		EXPECT_TRUE(transport.WasCancelled(LastTo("addUser.php")->id));
	}
	else if (c.nWay == 1)
	{
		FailTo("addUser.php");
		Frame();
	}
	else
	{
		Frame();
	}
	EXPECT_EQ(MessageText(), T(1474));
	EXPECT_FALSE(pScreen->nameField.bShown) << "no user was taken from the slot";
	EXPECT_TRUE(StatusOf(*pScreen).empty());
	if (c.nWay >= 2)
	{
		EXPECT_EQ(VlServer_nUserId, 5) << "the login stays until the player leaves";
	}

	// Closing the message leaves without an account, and nothing goes out for the dropped user.
	Frames(30);
	ASSERT_NE(Message(), nullptr);
	Tap(Message()->okButton);
	Frame();
	EXPECT_EQ(VlServer_nUserId, -1);
	EXPECT_EQ(g_eVlServerLoginStatus, eVlServerLogin_LoggedOut);
	EXPECT_EQ(CountTo("updateUser.php"), 0);
	EXPECT_EQ(g_game.nServerLoginState, 3);
	EXPECT_EQ(pManager->pPendingFactory, &FormFactory_Empty);
}

INSTANTIATE_TEST_SUITE_P(Ways, ServerFirstLoginNoUser, ::testing::Values(
	NoUserCase{"NoReplyWithinFiveSeconds", 0},
	NoUserCase{"FailedRequest", 1},
	NoUserCase{"OpenedLoggedIn", 2},
	NoUserCase{"OpenedLoggedInWithAnOldDoneSlot", 3}),
	[](const ::testing::TestParamInfo<NoUserCase>& info) { return std::string(info.param.szName); });

TEST_F(ServerFirstLogin, AFailedLoginShowsItsMessageAndStillFinishes)
{
	Screen* pScreen = OpenWithNewUser();
	ASSERT_NE(pScreen, nullptr);
	Tap(*pScreen->pBottomRightButton);
	Frame();
	FailTo("login.php");
	Frame();
	EXPECT_EQ(MessageText(), T(1476));
	EXPECT_EQ(Screen::s_nFirstLoginState, Screen::eLoginWaitUpdate);
	Frame();
	EXPECT_EQ(Screen::s_nFirstLoginState, Screen::eLoginApply) << "slot 12 is idle";
	Frame();
	EXPECT_EQ(Screen::s_nFirstLoginState, Screen::eLoginIdle);
	EXPECT_EQ(pManager->pPendingFactory, &FormFactory_Empty);
	EXPECT_EQ(g_game.nServerLoginState, 0) << "no login to remember";
}

TEST_F(ServerFirstLogin, ClosingTheLoginFailureFirstFinishes)
{
	Screen* pScreen = OpenWithNewUser();
	ASSERT_NE(pScreen, nullptr);
	Tap(*pScreen->pBottomRightButton);
	Frame();
	// A renaming still in flight holds the machine in state 5.
	g_eVlServerLoginStatus = eVlServerLogin_LoggedIn;
	ASSERT_TRUE(VlServer_SetDisplayName("Held"));
	g_eVlServerLoginStatus = eVlServerLogin_LoggingIn;
	FailTo("login.php");
	Frame();
	ASSERT_EQ(MessageText(), T(1476));
	EXPECT_EQ(Screen::s_nFirstLoginState, Screen::eLoginWaitUpdate);
	Frames(30);
	EXPECT_EQ(Screen::s_nFirstLoginState, Screen::eLoginWaitUpdate);
	Tap(Message()->okButton);
	EXPECT_EQ(Screen::s_nFirstLoginState, Screen::eLoginFinish);
	Frame();
	EXPECT_EQ(Screen::s_nFirstLoginState, Screen::eLoginIdle);
	EXPECT_EQ(pManager->pPendingFactory, &FormFactory_Empty);
}

// The account an earlier opening had the server make, remembered as its reply was read: offered
// at once, with no new user asked for, and a login that finds no connection keeps it for the next
// opening.
TEST_F(ServerFirstLogin, ARememberedAccountIsOfferedWithoutANewUser)
{
	VlServer_nUserId = 77;
	std::strcpy(VlServer_szUserShu, k_szCredential);
	std::strcpy(VlServer_szDisplayName, "Rider77");
	UserAccount_WriteNewUser();
	VlServer_nUserId = -1;
	VlServer_szUserShu[0] = '\0';
	VlServer_szDisplayName[0] = '\0';

	Screen* pScreen = OpenScreen();
	ASSERT_NE(pScreen, nullptr);
	Frames(30);
	EXPECT_EQ(CountTo("addUser.php"), 0) << "no new user is asked for";
	EXPECT_EQ(FieldText(), L"Rider77");
	EXPECT_TRUE(StatusOf(*pScreen).empty());
	Tap(*pScreen->pBottomRightButton);
	Frame();
	EXPECT_NE(BodyTo("login.php").find("userId=77"), std::string::npos) << BodyTo("login.php");
	FailTo("login.php");
	Frame();
	EXPECT_EQ(Screen::s_nFirstLoginState, Screen::eLoginWaitUpdate) << "the login failed";

	VlServer_nUserId = -1;
	EXPECT_TRUE(UserAccount_ReadNewUser());
	EXPECT_EQ(VlServer_nUserId, 77);
}

TEST_F(ServerFirstLogin, ARefusedNameShowsTheServersNameAndBlackListedWordsBecomeDashes)
{
	WString aBlack[] = {WString(L"darn")};
	WString* pBlackBefore = LanguageFilter_pstrBlackList;
	const int nBlackBefore = LanguageFilter_nBlackListCount;
	LanguageFilter_pstrBlackList = aBlack;
	LanguageFilter_nBlackListCount = 1;

	Screen* pScreen = OpenWithNewUser();
	ASSERT_NE(pScreen, nullptr);
	// Typed before any login: kept, nothing sent, nothing awaited.
	Type(U"Darn Kid");
	EXPECT_EQ(FieldText(), L"---- Kid");
	EXPECT_STREQ(VlServer_szDisplayName, "---- Kid");
	EXPECT_EQ(CountTo("updateUser.php"), 0);
	EXPECT_FALSE(pScreen->bNameUpdate);

	// An earlier renaming's refusal left in slot 12 is not this one's.
	Slot(eVlServerPost_UpdateUser).eState = eVlServerPostState_Done;
	g_nVlServerUserUpdateStatus = 1;
	Type(U"Fine Kid");
	EXPECT_EQ(Message(), nullptr);

	g_eVlServerLoginStatus = eVlServerLogin_LoggedIn;
	Type(U"Bad Kid");
	ASSERT_EQ(CountTo("updateUser.php"), 1);
	EXPECT_TRUE(pScreen->bNameUpdate);
	AnswerTo("updateUser.php", R"({"userId":77,"displayName":"Server Kid","hasFacebook":0,"hasTwitter":0,"errors":1})");
	Frame();
	EXPECT_EQ(MessageText(), T(1475));
	EXPECT_EQ(FieldText(), L"Server Kid");
	EXPECT_FALSE(pScreen->bNameUpdate);

	LanguageFilter_pstrBlackList = pBlackBefore;
	LanguageFilter_nBlackListCount = nBlackBefore;
}

struct LayoutCase
{
	const char* szName;
	bool bGameService;
	int nUiHeight;
	int y1, y2, y3;
};

class ServerFirstLoginLayout : public ServerFirstLogin, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(ServerFirstLoginLayout, PlacesTheChoicesByScreenHeightAndGameService)
{
	const LayoutCase& c = GetParam();
	if (!c.bGameService)
		WithoutGameService();
	pManager = std::make_unique<UiManager>(640, c.nUiHeight, pFont.get());
	Screen* pScreen = OpenScreen();
	ASSERT_NE(pScreen, nullptr);
	Frames(30);
	EXPECT_EQ(pScreen->onlineLabel.nY, c.y1);
	EXPECT_EQ(pScreen->socialHeading.nY, c.y2);
	EXPECT_EQ(pScreen->socialLabel.nY, c.y2 + 50);
	EXPECT_EQ(pScreen->gameCenterBox.pParent != nullptr, c.bGameService);
	EXPECT_EQ(pScreen->gameCenterHeading.pParent != nullptr, c.bGameService);
	EXPECT_EQ(pScreen->gameCenterLabel.pParent != nullptr, c.bGameService);
	if (c.bGameService)
	{
		EXPECT_EQ(pScreen->gameCenterHeading.nY, c.y3);
	}
	EXPECT_TRUE(pScreen->onlineBox.bChecked);
	EXPECT_FALSE(pScreen->socialBox.bChecked);
	// Each box sits at the right edge, its bottom on its label's bottom.
	const UiControlLabel& label = pScreen->onlineLabel;
	EXPECT_EQ(pScreen->onlineBox.nX + pScreen->onlineBox.nWidth, 640 - 40);
	EXPECT_EQ(pScreen->onlineBox.nY + pScreen->onlineBox.nHeight, label.nY + label.nHeight);
	EXPECT_EQ(pScreen->statusLabel.nY, c.nUiHeight - 250);
	EXPECT_EQ(pScreen->privacyButton.nY, c.nUiHeight - 100);
	EXPECT_EQ(pScreen->skipButton.nY, c.nUiHeight - 160);
	EXPECT_EQ(pScreen->skipButton.nWidth, 320);
	EXPECT_EQ(pScreen->backButton.pParent, nullptr) << "there is no back button";
}

INSTANTIATE_TEST_SUITE_P(Heights, ServerFirstLoginLayout, ::testing::Values(
	LayoutCase{"WithoutGameService", false, 960, 310, 510, 0},
	LayoutCase{"GameServiceShort", true, 960, 250, 380, 580},
	LayoutCase{"GameServiceTall", true, 1138, 300, 470, 720}),
	[](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.szName); });

// What the player can see of a control: its rectangle on the screen, cut to the scrolling panel
// it lies in; empty when it is not on the screen at all.
UiRectangle VisiblePart(const UiControl& control, int nUiHeight)
{
	UiRectangle rect = control.GetAbsoluteRectangle();
	UiRectangle clip{0, 0, 640, nUiHeight};
	for (const UiControl* pParent = control.pParent; pParent; pParent = pParent->pParent)
		if (pParent->pParent)
			clip = pParent->GetAbsoluteRectangle();
	const int x0 = std::max(rect.x, clip.x), y0 = std::max(rect.y, clip.y);
	const int x1 = std::min(rect.x + rect.width, clip.x + clip.width);
	const int y1 = std::min(rect.y + rect.height, clip.y + clip.height);
	return x1 > x0 && y1 > y0 ? UiRectangle{x0, y0, x1 - x0, y1 - y0} : UiRectangle{};
}

bool Overlap(const UiRectangle& a, const UiRectangle& b)
{
	return a.width > 0 && b.width > 0 && a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
		b.y < a.y + a.height;
}

class ServerFirstLoginFits : public ServerFirstLogin, public ::testing::WithParamInterface<int> {};

// On a screen shorter than a phone's (a tablet upright, any screen on its side) the rows at their
// places above were drawn over one another and below the screen's edge: there no two of the
// choices, the status line, the two buttons under them, the name field and its hint may share a
// point, the scrolling list they lie in stays clear of Continue, and every one of them can be
// brought into view.
TEST_P(ServerFirstLoginFits, NoTwoPartsOfTheScreenOverlapAndAllCanBeReached)
{
	const int nUiHeight = GetParam();
	pManager = std::make_unique<UiManager>(640, nUiHeight, pFont.get());
	Screen* pScreen = OpenWithNewUser();
	ASSERT_NE(pScreen, nullptr);
	pScreen->statusLabel.text = L"Logging in...";
	Frames(30);

	const std::pair<const char*, const UiControl*> aParts[] = {{"name field", &pScreen->nameField},
		{"hint", &pScreen->hintLabel}, {"online text", &pScreen->onlineLabel}, {"online box", &pScreen->onlineBox},
		{"social heading", &pScreen->socialHeading}, {"social text", &pScreen->socialLabel},
		{"social box", &pScreen->socialBox}, {"game service heading", &pScreen->gameCenterHeading},
		{"game service text", &pScreen->gameCenterLabel}, {"game service box", &pScreen->gameCenterBox},
		{"status", &pScreen->statusLabel}, {"skip", &pScreen->skipButton}, {"privacy", &pScreen->privacyButton}};
	for (const auto& [szName, pControl] : aParts)
	{
		ASSERT_NE(pControl->pParent, nullptr) << szName << " is not on the screen";
		const UiRectangle rect = pControl->GetAbsoluteRectangle();
		EXPECT_GE(rect.y, 0) << szName;
		if (pControl->pParent == pScreen)
			EXPECT_LE(rect.y + rect.height, nUiHeight) << szName << " runs off the bottom";
		else
			EXPECT_EQ(pControl->pParent, pScreen->pPanel) << szName;
	}
	for (size_t i = 0; i < std::size(aParts); ++i)
		for (size_t j = i + 1; j < std::size(aParts); ++j)
			EXPECT_FALSE(Overlap(VisiblePart(*aParts[i].second, nUiHeight), VisiblePart(*aParts[j].second, nUiHeight)))
				<< aParts[i].first << " and " << aParts[j].first;
	if (UiControlPanel* pPanel = pScreen->pPanel)
	{
		const UiRectangle panel = pPanel->GetAbsoluteRectangle();
		EXPECT_GT(panel.height, 0);
		EXPECT_FALSE(Overlap(panel, pScreen->pBottomRightButton->GetAbsoluteRectangle()));
		EXPECT_FALSE(Overlap(panel, pScreen->nameField.GetAbsoluteRectangle()));
		// The list scrolls far enough to show the lowest button whole.
		const UiControl& lowest = pScreen->privacyButton;
		EXPECT_GE(pPanel->scrollMaximumOffset.y, lowest.nY + lowest.nHeight - panel.height);
	}
}

// A tablet upright, a screen on its side, and the shortest that still shows a line of the list.
INSTANTIATE_TEST_SUITE_P(Heights, ServerFirstLoginFits, ::testing::Values(853, 426, 360));

// The same screen against the game's own server, run in process and stepped by the frames.
class ServerFirstLoginOwnServer : public ServerFirstLogin
{
protected:
	void SetUp() override
	{
		const char* szTz = std::getenv("TZ");
		bHadTz = szTz != nullptr;
		sTzBefore = szTz ? szTz : "";
		ServerFirstLogin::SetUp();
		ASSERT_TRUE(ServerTest::InitialiseTestCore(core));
		ASSERT_TRUE(ownServer.InitialiseStepped(&core, 1));
		VlServer_SetBaseAddress("local://game");
		VlServer_SetTransport(&ownServer);
	}

	void TearDown() override
	{
		ServerFirstLogin::TearDown();
		ownServer.Finalise();
		if (bHadTz)
			setenv("TZ", sTzBefore.c_str(), 1);
		else
			unsetenv("TZ");
		tzset();
	}

	// Frames until the slot's request has ended.
	int32_t Await(VlServerPostType eType)
	{
		for (int n = 0; n < 40 && Slot(eType).eState == eVlServerPostState_InProgress; ++n)
			Frame();
		return Slot(eType).eState;
	}

	ServerCore core;
	InProcessTransport ownServer;
	bool bHadTz = false;
	std::string sTzBefore;
};

TEST_F(ServerFirstLoginOwnServer, MakesTheUserLogsInAndKeepsTheTypedName)
{
	Screen* pScreen = OpenScreen();
	ASSERT_NE(pScreen, nullptr);
	Frames(30);
	ASSERT_EQ(Await(eVlServerPost_AddUser), eVlServerPostState_Done);
	Frame();
	EXPECT_EQ(VlServer_nUserId, 1);
	EXPECT_EQ(FieldText(), L"Player");
	EXPECT_EQ(g_eVlServerLoginStatus, eVlServerLogin_LoggedOut);

	Type(U"Nina");
	Tap(*pScreen->pBottomRightButton);
	Frame();
	ASSERT_EQ(Await(eVlServerPost_Login), eVlServerPostState_Done);
	Frames(2);
	EXPECT_EQ(Screen::s_nFirstLoginState, Screen::eLoginIdle);
	EXPECT_EQ(g_eVlServerLoginStatus, eVlServerLogin_LoggedIn);
	ASSERT_EQ(Await(eVlServerPost_UpdateUser), eVlServerPostState_Done);
	EXPECT_EQ(g_nVlServerUserUpdateStatus, 0) << "the server took the name";
	EXPECT_STREQ(VlServer_szDisplayName, "Nina");
	EXPECT_EQ(Item("any", "VLSU"), "1");
	EXPECT_EQ(Item("any", "VLSS"), std::string(VlServer_szUserShu));
	EXPECT_EQ(g_game.nServerLoginState, 2);
	EXPECT_EQ(pManager->pPendingFactory, &FormFactory_Empty);
}

// How the runs of a fresh home end before the one whose player continues: each opened the screen
// at its start, and either ran on after the new user's reply (its player never continued) or was
// stopped right as the reply had been read, before any step of the screen.
struct EarlierRunsCase
{
	const char* szName;
	int nRuns;
	bool bStoppedAtTheReply;
};

class ServerFirstLoginRuns : public ServerFirstLoginOwnServer, public ::testing::WithParamInterface<EarlierRunsCase>
{
protected:
	// A new run of the game: nothing of the last one in memory, only its keychain and files; the
	// start-up's hearing of replies, stored accounts and login by the saved choice.
	void Restart()
	{
		pManager.reset();
		Keyboard_RemoveTextbox();
		g_textBox = TextField();
		ResetScreenRecords();
		VlServer_ResetState();
		VlServer_SetBaseAddress("local://game");
		VlServer_SetTransport(&ownServer);
		g_vlServerPostCompleteCallback = VlServerPostCompleteCallback;
		VlServer_nUserId = -1;
		VlServer_szUserShu[0] = '\0';
		VlServer_szDisplayName[0] = '\0';
		g_eVlServerLoginStatus = eVlServerLogin_LoggedOut;
		g_eVlServerLoginType = eVlServerLoginType_None;
		ClearAccounts();
		UserAccount_LoadAll();
		g_game.nServerLoginState = 0;
		OptionsFile_Read();
		UserAccount_StartUpLogin(g_game.nServerLoginState);
		pManager = std::make_unique<UiManager>(640, 960, pFont.get());
	}

	// The accounts the server has made so far: the next one it makes takes the next id.
	int64_t AccountsOnTheServer() { return core.StoreForTests().AddUser("probe", ServerTest::k_nNow) - 1; }
};

TEST_P(ServerFirstLoginRuns, AFreshHomeEndsWithOneAccountAndItsPlayerLoggedIn)
{
	const EarlierRunsCase& c = GetParam();
	for (int nRun = 0; nRun < c.nRuns; ++nRun)
	{
		Restart();
		ASSERT_EQ(VlServer_nUserId, -1) << "run " << nRun << ": the game's prompt opens the screen only without a user";
		ASSERT_NE(OpenScreen(), nullptr);
		if (c.bStoppedAtTheReply && nRun == 0)
		{
			for (int n = 0; n < 40 && Slot(eVlServerPost_AddUser).eState == eVlServerPostState_InProgress; ++n)
				MainQueue_RunTick();
			ASSERT_EQ(Slot(eVlServerPost_AddUser).eState, eVlServerPostState_Done);
			continue;
		}
		Frames(30);
		EXPECT_EQ(FieldText(), L"Player") << "run " << nRun;
	}

	Restart();
	ASSERT_EQ(VlServer_nUserId, -1);
	Screen* pScreen = OpenScreen();
	ASSERT_NE(pScreen, nullptr);
	Frames(30);
	EXPECT_EQ(FieldText(), L"Player");
	Tap(*pScreen->pBottomRightButton);
	Frame();
	ASSERT_EQ(Await(eVlServerPost_Login), eVlServerPostState_Done);
	Frames(2);
	EXPECT_EQ(g_eVlServerLoginStatus, eVlServerLogin_LoggedIn);
	EXPECT_EQ(VlServer_nUserId, 1);
	EXPECT_EQ(Item("any", "VLSU"), "1");
	EXPECT_EQ(g_game.nServerLoginState, 2);

	// The next start logs in with it and asks no more.
	Restart();
	EXPECT_EQ(VlServer_nUserId, 1);
	EXPECT_EQ(Await(eVlServerPost_Login), eVlServerPostState_Done);
	EXPECT_EQ(g_eVlServerLoginStatus, eVlServerLogin_LoggedIn);
	EXPECT_EQ(AccountsOnTheServer(), 1);
}

INSTANTIATE_TEST_SUITE_P(Runs, ServerFirstLoginRuns,
	::testing::Values(EarlierRunsCase{"OnePlainRun", 1, false}, EarlierRunsCase{"TwoPlainRuns", 2, false},
		EarlierRunsCase{"StoppedAtTheReply", 1, true}, EarlierRunsCase{"StoppedAtTheReplyThenAPlainRun", 2, true}),
	[](const ::testing::TestParamInfo<EarlierRunsCase>& info) { return std::string(info.param.szName); });

// A frame that only waits costs nothing: the status text changes once a second at most.
TEST_F(ServerFirstLogin, AWaitingUpdateAllocatesNothing)
{
	if (!HeapCounter_OwnAvailable())
		GTEST_SKIP() << "allocations cannot be counted in this build";
	Screen* pScreen = OpenScreen();
	ASSERT_NE(pScreen, nullptr);
	Frames(30);
	ASSERT_EQ(Slot(eVlServerPost_AddUser).eState, eVlServerPostState_InProgress);
	HeapCounter_StartOwn();
	for (int n = 0; n < 10; ++n)
		pScreen->Update(0.016f);
	const int nOwn = HeapCounter_StopOwn();
	EXPECT_EQ(nOwn, 0) << HeapCounter_DescribeOwn(0);
	EXPECT_FALSE(StatusOf(*pScreen).empty()) << "it was waiting";
}

}   // namespace
