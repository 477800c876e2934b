// The server login screen driven from its factory: its texts from the login words, renaming, the
// social connection and the move of a social login, the game-service row, forgetting, and the
// logins it waits for.
#include "screens/online/LoginScreensFixture.h"

#include "media/LanguageFilter.h"
#include "support/HeapCounter.h"
#include "support/ScriptedGameService.h"

#include <filesystem>
#include <fstream>

namespace
{

// Most of the state these tests read or preset is static or global, such as the connect timer, the
// login status and the account list, so it exists apart from the screen object. A test can
// therefore prepare it before the screen opens or change it under an open screen.
class ServerLogin : public LoginScreens
{
protected:
	// The screen open with its server status answered.
	UiFormServerLogin* OpenAnswered()
	{
		// A gtest ASSERT can only stand in a function returning void, so this helper checks with
		// EXPECT and may still return null. That is why the callers repeat ASSERT_NE before they
		// touch the screen.
		UiFormServerLogin* pScreen = OpenLogin();
		EXPECT_NE(pScreen, nullptr);
		// The answer is given only if the request was really sent, so a screen that asked nothing
		// does not add a second failure here.
		if (pScreen && !To("getServerStatus.php").empty())
			Answer("getServerStatus.php", R"({"exists":1})");
		return pScreen;
	}

	static std::wstring IdLabel(const UiFormServerLogin& screen) { return Text(screen.userIdLabel.text); }
	static std::wstring Description(const UiFormZembra::ButtonWidthDescription& row)
	{
		return Text(row.description.text);
	}
};

// One row of the table for the name field and the id label: who is logged in, which single account
// is stored, and what the screen must then show.
struct ShownCase
{
	const char* szName;
	int32_t eStatus;
	int64_t nLoginId;           // -1: none
	int64_t nStoredId;          // the one stored account, -1: none
	const wchar_t* szField;     // null: text 1505
	const wchar_t* szIdLabel;
};

// gtest finds this function by the argument's type and prints the case name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const ShownCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class ServerLoginShows : public ServerLogin, public ::testing::WithParamInterface<ShownCase> {};

// The field and the id label follow the login, else the stored account of the current id.
TEST_P(ServerLoginShows, TheNameAndIdOfTheLogin)
{
	// The three steps are ordered: the stored account, then the login, then the status. The status
	// comes last, so the case decides it whatever the login left there, as for a logged-out player
	// who still has a current id.
	const ShownCase& c = GetParam();
	if (c.nStoredId != -1)
		Store(c.nStoredId, "Stored Rider");
	if (c.nLoginId != -1)
		LogIn(c.nLoginId, "Current Rider");
	g_eVlServerLoginStatus = c.eStatus;
	UiFormServerLogin* pScreen = OpenAnswered();
	ASSERT_NE(pScreen, nullptr);
	// A null field in the table stands for the screen's own text when there is no name to show, so
	// the wording stays in the text table and not in the cases.
	EXPECT_EQ(Field(), c.szField ? std::wstring(c.szField) : T(1505));
	EXPECT_EQ(IdLabel(*pScreen), c.szIdLabel);
	EXPECT_EQ(g_textBox.nAlignment, TextField::eAlign_Centre);
}

// The last case guards the width of the id. 5000000000123 minus 1164 times 4294967296 leaves
// 658067579, so a comparison cut to 32 bits would take the stored account for the current one and
// show its name. Compared in full they differ, and the field stays without a name.
INSTANTIATE_TEST_SUITE_P(Logins, ServerLoginShows, ::testing::Values(
	ShownCase{"NoLoginNoAccount", eVlServerLogin_LoggedOut, -1, -1, nullptr, L""},
	ShownCase{"LoggedInAsFive", eVlServerLogin_LoggedIn, 5, -1, L"Current Rider", L"#5"},
	ShownCase{"LoggedOutWithItsStoredAccount", eVlServerLogin_LoggedOut, 7, 7, L"Stored Rider", L"#7"},
	ShownCase{"LoggedOutWithAnotherStoredAccount", eVlServerLogin_LoggedOut, 7, 8, nullptr, L""},
	ShownCase{"AFullSixtyFourBitId", eVlServerLogin_LoggedIn, 5000000000123LL, -1, L"Current Rider", L"#5000000000123"},
	ShownCase{"AStoredIdEqualToTheLow32BitsIsNoMatch", eVlServerLogin_LoggedOut, 5000000000123LL, 658067579, nullptr,
		L""}),
	[](const ::testing::TestParamInfo<ShownCase>& info) { return std::string(info.param.szName); });

TEST_F(ServerLogin, LaysTheFieldTheIdAndTheRowsOutUnderTheTitle)
{
	UiFormServerLogin* pScreen = OpenAnswered();
	ASSERT_NE(pScreen, nullptr);
	EXPECT_EQ(Rect(pScreen->nameInput).x, 50);
	EXPECT_EQ(Rect(pScreen->nameInput).y, 178);
	EXPECT_EQ(pScreen->nameInput.nWidth, 480);
	EXPECT_EQ(pScreen->nameInput.nHeight, 55);
	EXPECT_EQ(pScreen->userIdLabel.nY, 220);
	EXPECT_FLOAT_EQ(pScreen->userIdLabel.fScaleX, 0.8f);
	// The rows stand 120 apart, at 285, 405 and 525. The test without the game service relies on
	// the same step.
	EXPECT_EQ(pScreen->facebookRow.button.nY, 285);
	EXPECT_EQ(pScreen->gameCenterRow.button.nY, 405);
	EXPECT_EQ(pScreen->forgetRow.button.nY, 525);
	// Both callbacks are plain global function pointers that the open screen has set to its own
	// static functions. Other tests reach them through the keyboard or by calling the pointer.
	EXPECT_EQ(g_pfnKeyboardOnEndEditingCallback, &UiFormServerLogin::OnTextFinishedEditingStub);
	EXPECT_EQ(g_pfnGameCenterUiFailedCallback, &UiFormServerLogin::OnGameCenterUiFailed);
	EXPECT_EQ(Text(pScreen->pBottomRightButton->pCaption->text), T(1486));
	EXPECT_EQ(To("getServerStatus.php").size(), 1u);
	EXPECT_EQ(UiFormServerLogin::s_pCurrentServerLoginForm, pScreen);

	// From here the screen is on its way out. Once the accounts screen is open pScreen points to a
	// destroyed form, so only the static pointer is checked afterwards.
	Tap(*pScreen->pBottomRightButton);
	EXPECT_NE(UpdateUntilOpen(&FormFactory_ServerAccounts), nullptr);
	EXPECT_EQ(UiFormServerLogin::s_pCurrentServerLoginForm, nullptr) << "the destructor forgets the screen";
}

TEST_F(ServerLogin, AConnectionLeftByAnEarlierScreenNoLongerHoldsTheServiceLoginBack)
{
	// These values are set before the screen opens, as if an earlier one had closed in the middle
	// of a connection with three seconds left. Building the new screen has to reset them, because
	// nothing else would end that wait.
	UiFormServerLogin::s_fFacebookConnectTimeout = 3.0f;
	UiFormServerLogin::s_nFacebookConnectState = 2;
	bPreventLoginUi = true;
	UiFormServerLogin* pScreen = OpenAnswered();
	ASSERT_NE(pScreen, nullptr);
	EXPECT_FALSE(bPreventLoginUi);
	EXPECT_FLOAT_EQ(UiFormServerLogin::s_fFacebookConnectTimeout, 0.0f);
	EXPECT_EQ(pManager->GetTopForm(), pScreen) << "and tells of no time-out";
}

TEST_F(ServerLogin, WithoutTheGameServiceThereIsNoRowForIt)
{
	// The service is switched off before the build, because the build decides whether the row
	// exists. Switching it off later keeps the row and only changes its texts and its answer to a
	// tap.
	GameService_SetAvailable(false);
	UiFormServerLogin* pScreen = OpenAnswered();
	ASSERT_NE(pScreen, nullptr);
	// The row is a member of the screen and so exists in any case; having no parent is what shows
	// that it was not added. The forget row then moves up from 525 to 405, the place the missing
	// row would have had.
	EXPECT_EQ(pScreen->gameCenterRow.button.pParent, nullptr);
	EXPECT_EQ(pScreen->forgetRow.button.nY, 405);
	EXPECT_EQ(FindButton(1489), nullptr);
}

// The inputs that choose the two row descriptions: the login type for the social row, and
// availability, sign-in and the manager's switch for the service row.
struct DescriptionCase
{
	const char* szName;
	int32_t eLoginType;
	bool bServiceAvailable;   // after the build
	bool bSignedIn;
	int nManager;             // 0 none, 1 switched off, 2 switched on
	int nSocialText;
	int nServiceText;
};

void PrintTo(const DescriptionCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class ServerLoginDescriptions : public ServerLogin, public ::testing::WithParamInterface<DescriptionCase> {};

TEST_P(ServerLoginDescriptions, FollowTheSocialLoginAndTheGameService)
{
	const DescriptionCase& c = GetParam();
	ScriptedGameService service;
	LogIn(5, "Rider", c.eLoginType);
	UiFormServerLogin* pScreen = OpenAnswered();
	ASSERT_NE(pScreen, nullptr);
	if (c.bSignedIn)
		GameService_SignIn();
	// The login call creates the manager, which is why it can be used on the next line without a
	// check. With nManager at 0 the call is left out, and the screen has to cope with having no
	// manager.
	if (c.nManager > 0)
	{
		GameCenterManager_Login();
		GameCenterManager_GetManager()->setIsUserEnabled(c.nManager == 2);
	}
	// The service goes only after the build, so the row is there and its description has to tell
	// of the loss.
	GameService_SetAvailable(c.bServiceAvailable);
	// The flag asks the screen to refresh its texts in its next update. The update also clears it,
	// so one request gives one refresh.
	UiFormServerLogin::s_bUpdateItemText = true;
	Steps(1);
	EXPECT_FALSE(UiFormServerLogin::s_bUpdateItemText);
	EXPECT_EQ(Description(pScreen->facebookRow), T(c.nSocialText));
	EXPECT_EQ(Description(pScreen->gameCenterRow), T(c.nServiceText));
}

// The cases fix the order of the checks for the service row. A missing service gives 1509 even
// when signed in and switched on, and a missing sign-in gives 1506 even with the manager on. Only
// then does the switch count: on gives 1507, while off and no manager both give 1508.
INSTANTIATE_TEST_SUITE_P(Logins, ServerLoginDescriptions, ::testing::Values(
	DescriptionCase{"SocialLogin", eVlServerLoginType_Social, true, true, 2, 1499, 1507},
	DescriptionCase{"OwnAccount", eVlServerLoginType_ServerAccount, true, true, 1, 1498, 1508},
	DescriptionCase{"ServiceGone", eVlServerLoginType_ServerAccount, false, true, 2, 1498, 1509},
	DescriptionCase{"NotSignedIn", eVlServerLoginType_ServerAccount, true, false, 2, 1498, 1506},
	DescriptionCase{"SignedInWithoutManager", eVlServerLoginType_ServerAccount, true, true, 0, 1498, 1508}),
	[](const ::testing::TestParamInfo<DescriptionCase>& info) { return std::string(info.param.szName); });

// Dimming is only a look: the button still takes the tap and answers with a message. The limit
// follows the number of stored accounts, so a second one brings the row back to full strength at
// the next refresh.
TEST_F(ServerLogin, WithOneAccountTheForgetRowIsDimmedAndOnlyExplains)
{
	Store(5, "Only");
	LogIn(5, "Only");
	UiFormServerLogin* pScreen = OpenAnswered();
	ASSERT_NE(pScreen, nullptr);
	EXPECT_FLOAT_EQ(Alpha(pScreen->forgetRow.button), 0.5f);
	EXPECT_FLOAT_EQ(pScreen->forgetRow.description.fAlpha, 0.5f);
	Tap(pScreen->forgetRow.button);
	EXPECT_EQ(Message(), T(1484));
	EXPECT_EQ(g_pAccountDetails[0].nUserId, 5) << "nothing was forgotten";

	Dismiss();
	// The second account is stored while the screen is open, so the refresh flag is raised to have
	// the row's alpha worked out again from two accounts.
	Store(6, "Second");
	UiFormServerLogin::s_bUpdateItemText = true;
	Steps(1);
	EXPECT_FLOAT_EQ(Alpha(pScreen->forgetRow.button), 1.0f);
}

// The word lists loaded from the documents for one test.
struct FilterLists
{
	// The constructor and destructor pair the two calls, so the lists are released even when an
	// ASSERT leaves the test early.
	FilterLists() { LanguageFilter_Initialise(); }
	~FilterLists() { LanguageFilter_Finalise(); }
};

// The player types a name into the field and the keyboard goes down.
void TypeName(const std::u32string& sName)
{
	// The text is cleared after editing has begun, so the field holds just the typed name and not
	// the old one with the new behind it. Ending the editing runs the screen's callback at once:
	// the tests see the cleaned name and the request without a frame in between.
	Keyboard_BeginEditing();
	g_textBox.text.clear();
	Keyboard_OnText(sName.data(), int(sName.size()));
	Keyboard_EndEditing();
}

TEST_F(ServerLogin, ARenameIsCleanedStoredAndSentAndTheServersNameWins)
{
	// Both files have to be in the documents folder before the lists object is built, since its
	// constructor loads them.
	ASSERT_TRUE(temp.WriteDocument("badwords.txt", "crud\n"));
	ASSERT_TRUE(temp.WriteDocument("goodwords.txt", ""));
	const FilterLists lists;
	// Another account is stored first, so the renamed one has index 1 and keychain slot VLS_1. A
	// rename that always wrote to the first entry would show up here.
	Store(4, "Other");
	Store(5, "Old Name");
	LogIn(5, "Old Name");
	UiFormServerLogin* pScreen = OpenAnswered();
	ASSERT_NE(pScreen, nullptr);

	// Each letter of the listed word becomes a dash, four for "crud", so the name keeps its
	// length. The cleaned name is what reaches the field, the account list, the keychain and the
	// request, where its spaces are sent as %20.
	TypeName(U"Big crud rider");
	EXPECT_EQ(Field(), L"Big ---- rider") << "the black-listed word is gone before anything is sent";
	EXPECT_STREQ(g_pAccountDetails[1].szDisplayName, "Big ---- rider");
	EXPECT_EQ(KeychainItem("VLS_1", "VLSD"), "Big ---- rider");
	EXPECT_EQ(KeychainItem("VLS_1", "VLSU"), "<none>") << "only the name item is written";
	ASSERT_EQ(To("updateUser.php").size(), 1u);
	EXPECT_NE(LastBodyTo("updateUser.php").find("displayName=Big%20----%20rider"), std::string::npos);
	EXPECT_TRUE(pScreen->bNameUpdatePending);
	Steps(2);
	EXPECT_EQ(To("updateUser.php").size(), 1u) << "the keyboard going down sends nothing more";

	// The reply carries both an error and a name. The error brings up the message, and the
	// server's name still replaces the local one in all the places the rename had written to.
	Answer("updateUser.php", R"({"userId":5,"displayName":"Big rider","hasFacebook":0,"hasTwitter":0,"errors":1})");
	Steps(1);
	EXPECT_FALSE(pScreen->bNameUpdatePending);
	EXPECT_EQ(Message(), T(1475));
	EXPECT_EQ(Field(), L"Big rider");
	EXPECT_STREQ(g_pAccountDetails[1].szDisplayName, "Big rider");
	EXPECT_EQ(KeychainItem("VLS_1", "VLSD"), "Big rider");
	EXPECT_STREQ(g_pAccountDetails[0].szDisplayName, "Other");
}

// Two renames on one screen: the first reply has no errors and passes silently, the second fails.
// After the failure the typed name stays in the field, and only the pending mark is cleared.
TEST_F(ServerLogin, AnAcceptedRenameShowsNoMessageAndAFailedReplyOnlyEndsTheWait)
{
	Store(5, "Old");
	LogIn(5, "Old");
	UiFormServerLogin* pScreen = OpenAnswered();
	ASSERT_NE(pScreen, nullptr);
	TypeName(U"Fine");
	Answer("updateUser.php", R"({"userId":5,"displayName":"Fine","hasFacebook":0,"hasTwitter":0,"errors":0})");
	Steps(1);
	EXPECT_EQ(pManager->GetTopForm(), pScreen);
	EXPECT_EQ(Field(), L"Fine");

	TypeName(U"Second");
	// The pending mark is checked before the failure, so that finding it cleared afterwards proves
	// the failed reply ended the wait.
	ASSERT_TRUE(pScreen->bNameUpdatePending);
	Fail("updateUser.php");
	Steps(1);
	EXPECT_FALSE(pScreen->bNameUpdatePending);
	EXPECT_EQ(pManager->GetTopForm(), pScreen);
	EXPECT_EQ(Field(), L"Second");
}

// Logged out, the name is kept for the next login's requests; a done state an earlier rename
// left in its slot is not taken as this rename's reply.
TEST_F(ServerLogin, ARenameWhileLoggedOutWaitsForNoReply)
{
	Store(5, "Old");
	// The id is set directly and not through a login, so the screen has a current account while
	// nobody is logged in.
	VlServer_nUserId = 5;
	// The slot and the status together look like a refused rename that has just been answered. A
	// screen that read them without having sent a request would show the refusal message.
	Slot(eVlServerPost_UpdateUser).eState = eVlServerPostState_Done;
	g_nVlServerUserUpdateStatus = 1;
	UiFormServerLogin* pScreen = OpenAnswered();
	ASSERT_NE(pScreen, nullptr);
	TypeName(U"Offline");
	Steps(2);
	EXPECT_TRUE(To("updateUser.php").empty());
	EXPECT_FALSE(pScreen->bNameUpdatePending);
	EXPECT_STREQ(VlServer_szDisplayName, "Offline");
	EXPECT_STREQ(g_pAccountDetails[0].szDisplayName, "Offline");
	EXPECT_EQ(pManager->GetTopForm(), pScreen) << "no refusal from an old reply";
}

// A tap on the row while the login is already social must not start anything: no session is
// opened, the timer stays at zero and the service login is not held back.
TEST_F(ServerLogin, ConnectingWhileLoggedInSociallyDoesNothing)
{
	LogIn(5, "Rider", eVlServerLoginType_Social);
	UiFormServerLogin* pScreen = OpenAnswered();
	ASSERT_NE(pScreen, nullptr);
	Tap(pScreen->facebookRow.button);
	EXPECT_EQ(pClient->nOpens, 0);
	EXPECT_FLOAT_EQ(UiFormServerLogin::s_fFacebookConnectTimeout, 0.0f);
	EXPECT_FALSE(bPreventLoginUi);
}

TEST_F(ServerLogin, AnOpenSessionIsClosedBeforeTheNetworkIsAskedAgain)
{
	LogIn(5, "Rider");
	OpenSession();
	Facebook_bUserInformationAvailable = true;
	Facebook_userInfo.name = L"Old Social";
	// Opening the session for the setup may already have counted as an open, so the count is taken
	// here and only the difference is compared.
	const int nOpens = pClient->nOpens;
	UiFormServerLogin* pScreen = OpenAnswered();
	ASSERT_NE(pScreen, nullptr);
	Tap(pScreen->facebookRow.button);
	// State 1 is the extra step for a session that is still open: it is closed first, and the new
	// login is asked for in the next frame, in state 2. Without an open session the tap leads
	// straight to state 2, as the connect tests show.
	EXPECT_EQ(UiFormServerLogin::s_nFacebookConnectState, 1);
	EXPECT_EQ(pClient->nCloses, 1);
	EXPECT_EQ(pClient->nOpens, nOpens) << "no login while the session is open";
	// The stored user information belongs to the closed session. Clearing it keeps the old name
	// from being taken for that of the account about to connect.
	EXPECT_FALSE(Facebook_bUserInformationAvailable);
	EXPECT_TRUE(Text(Facebook_userInfo.name).empty());
	EXPECT_TRUE(bPreventLoginUi);
	Steps(1);
	EXPECT_EQ(UiFormServerLogin::s_nFacebookConnectState, 2);
	EXPECT_EQ(pClient->nOpens, nOpens + 1);
}

// The three answers the server can give about a social account that has just opened.
class ServerLoginConnect : public ServerLogin
{
protected:
	// Brings the screen to state 3, where the network has opened the session and the server has
	// been asked who owns the social account. The tests built on it differ only in the answer they
	// give to getUserInfo.php.
	UiFormServerLogin* ConnectUntilTheServerIsAsked()
	{
		Store(5, "Rider");
		Store(6, "Second");
		LogIn(5, "Rider");
		UiFormServerLogin* pScreen = OpenAnswered();
		if (pScreen == nullptr)
			return nullptr;
		Tap(pScreen->facebookRow.button);
		EXPECT_EQ(UiFormServerLogin::s_nFacebookConnectState, 2);
		EXPECT_FLOAT_EQ(UiFormServerLogin::s_fFacebookConnectTimeout, 5.0f);
		// The session's opening is only reported here; the screen notices it in its next update
		// and then sends the new session's token to the server.
		pClient->ReportOpen();
		Steps(1);
		EXPECT_EQ(UiFormServerLogin::s_nFacebookConnectState, 3);
		EXPECT_EQ(Description(pScreen->facebookRow), T(1497));
		EXPECT_EQ(To("getUserInfo.php").size(), 1u);
		EXPECT_NE(LastBodyTo("getUserInfo.php").find("facebookAT=token-from-login"), std::string::npos);
		return pScreen;
	}
};

TEST_F(ServerLoginConnect, AnAccountTheServerDoesNotKnowIsAttached)
{
	UiFormServerLogin* pScreen = ConnectUntilTheServerIsAsked();
	ASSERT_NE(pScreen, nullptr);
	// The server knows no user for this social account, so it can be attached to the current
	// login. The screen does so with an updateUser.php request carrying the token and waits for
	// the reply in state 4.
	Answer("getUserInfo.php", R"({"userId":0,"exists":0,"displayName":""})");
	Steps(1);
	EXPECT_EQ(UiFormServerLogin::s_nFacebookConnectState, 4);
	EXPECT_EQ(g_eVlServerLoginType, eVlServerLoginType_Social);
	EXPECT_EQ(g_game.nServerLoginState, 1);
	EXPECT_EQ(Description(pScreen->facebookRow), T(1499));
	ASSERT_EQ(To("updateUser.php").size(), 1u);
	EXPECT_NE(LastBodyTo("updateUser.php").find("facebookAT=token-from-login"), std::string::npos);
	// The service login stays held back until the update is answered, not just until the server
	// has said who owns the account.
	EXPECT_TRUE(bPreventLoginUi);

	Answer("updateUser.php", R"({"userId":5,"displayName":"Social Rider","hasFacebook":1,"hasTwitter":0,"errors":0})");
	Steps(1);
	EXPECT_FLOAT_EQ(UiFormServerLogin::s_fFacebookConnectTimeout, 0.0f);
	EXPECT_EQ(Field(), L"Social Rider");
	EXPECT_FALSE(bPreventLoginUi);
	EXPECT_EQ(pManager->GetTopForm(), pScreen) << "no message";
}

TEST_F(ServerLoginConnect, AnAccountAlreadyOnThisLoginOnlyStoresTheChoice)
{
	UiFormServerLogin* pScreen = ConnectUntilTheServerIsAsked();
	ASSERT_NE(pScreen, nullptr);
	// Counted before the answer, so that any request the answer causes would raise the number.
	const size_t nRequests = transport.started.size();
	// The id in the answer is 5, the same as the current login. The social account is already
	// where it belongs, so the screen only notes the choice, stores the credentials in the
	// keychain and ends the wait.
	Answer("getUserInfo.php", R"({"userId":5,"exists":1,"displayName":"Rider"})");
	Steps(1);
	EXPECT_EQ(transport.started.size(), nRequests) << "no request";
	EXPECT_EQ(Description(pScreen->facebookRow), T(1461));
	EXPECT_EQ(g_eVlServerLoginType, eVlServerLoginType_Social);
	EXPECT_EQ(g_game.nServerLoginState, 1);
	EXPECT_EQ(KeychainItem("any", "VLSU"), "5");
	EXPECT_EQ(KeychainItem("any", "VLSS"), "cred5");
	EXPECT_FLOAT_EQ(UiFormServerLogin::s_fFacebookConnectTimeout, 0.0f);
	EXPECT_FALSE(bPreventLoginUi);
}

// The parameter is the index of the popup's button: 0 switches, 1 reattaches, 2 cancels.
class ServerLoginReattachChoice : public ServerLoginConnect, public ::testing::WithParamInterface<int> {};

// Whatever the player picks in the reattach popup, the field comes back once the screen is on
// top again.
TEST_P(ServerLoginReattachChoice, HidesTheFieldUntilTheScreenIsOnTopAgain)
{
	UiFormServerLogin* pScreen = ConnectUntilTheServerIsAsked();
	ASSERT_NE(pScreen, nullptr);
	// User 9 holds the social account while 5 is logged in. The screen cannot decide between them,
	// so it opens the popup and gives it OnModifyAccount as callback, with itself as the user
	// pointer.
	Answer("getUserInfo.php", R"({"userId":9,"exists":1,"displayName":"Elsewhere"})");
	Steps(1);
	auto* pPopup = dynamic_cast<UiFormPopupReattachFacebook*>(pManager->GetTopForm());
	ASSERT_NE(pPopup, nullptr);
	EXPECT_EQ(UiFormPopupReattachFacebook::s_pfnOnSelection, &UiFormServerLogin::OnModifyAccount);
	EXPECT_EQ(UiFormPopupReattachFacebook::s_pSelectionUser, pScreen);
	EXPECT_FALSE(pScreen->nameInput.bShown);
	EXPECT_FALSE(g_textBox.bInView);
	EXPECT_EQ(Description(pScreen->facebookRow), T(1498));
	EXPECT_FALSE(g_bCheckForGameCenterLogin) << "not while the popup asks";
	// The popup gets time to finish opening before a button is tapped. After the tap the longer
	// run of forty frames lets it close completely.
	Steps(20);
	UiControlButton* apButtons[] = {&pPopup->switchRow.button, &pPopup->reattachRow.button, &pPopup->cancelRow.button};
	Tap(*apButtons[GetParam()]);
	EXPECT_FALSE(pScreen->nameInput.bShown) << "the popup is still closing";
	Steps(40);
	ASSERT_EQ(pManager->GetTopForm()->pIdentity, &FormFactory_ServerLogin);
	EXPECT_TRUE(pScreen->nameInput.bShown);
	EXPECT_TRUE(g_textBox.bInView);
	// The field shows the name of the current login again, not the one the server sent with the
	// other account.
	EXPECT_EQ(Field(), L"Rider");
}

INSTANTIATE_TEST_SUITE_P(Choices, ServerLoginReattachChoice, ::testing::Values(0, 1, 2));

struct ConnectTimeoutCase
{
	const char* szName;
	bool bOpenSession;   // the network opens, the server never answers
};

class ServerLoginConnectTimeout : public ServerLogin, public ::testing::WithParamInterface<ConnectTimeoutCase> {};

// Two waits share the timer: for the network in state 2 and for the server in state 3. A report of
// the open session with no answer to getUserInfo.php leaves the screen in the second one.
TEST_P(ServerLoginConnectTimeout, EachStepEndsAfterFiveSecondsWithAMessage)
{
	LogIn(5, "Rider");
	UiFormServerLogin* pScreen = OpenAnswered();
	ASSERT_NE(pScreen, nullptr);
	Tap(pScreen->facebookRow.button);
	if (GetParam().bOpenSession)
	{
		pClient->ReportOpen();
		Steps(1);
		ASSERT_EQ(UiFormServerLogin::s_nFacebookConnectState, 3);
	}
	// At 0.016 seconds a frame, 300 frames make 4.8 seconds, just short of the limit of five. The
	// next 20 bring it to 5.12, so the message has to appear within them.
	Steps(300);   // 4.8 s
	EXPECT_EQ(pManager->GetTopForm(), pScreen);
	EXPECT_GT(UiFormServerLogin::s_fFacebookConnectTimeout, 0.0f);
	Steps(20);
	EXPECT_EQ(Message(), T(1496));
	EXPECT_LE(UiFormServerLogin::s_fFacebookConnectTimeout, 0.0f);
	// A timed-out connection also gives the game service its turn: the login is no longer held
	// back and the check for it is asked for.
	EXPECT_FALSE(bPreventLoginUi);
	EXPECT_TRUE(g_bCheckForGameCenterLogin);
}

INSTANTIATE_TEST_SUITE_P(Steps, ServerLoginConnectTimeout,
	::testing::Values(ConnectTimeoutCase{"NetworkNeverOpens", false}, ConnectTimeoutCase{"ServerNeverAnswers", true}),
	[](const ::testing::TestParamInfo<ConnectTimeoutCase>& info) { return std::string(info.param.szName); });

// The move of a social login from account 9, which holds it, to this account 5.
class ServerLoginReattach : public ServerLogin
{
protected:
	// Stores account 5 at index 0 and the holder 9 at index 1, then starts the move as the popup's
	// reattach choice would. The first frame passes from state 1 to state 2, where the social
	// login has been asked for.
	UiFormServerLogin* StartMove()
	{
		Store(5, "Rider");
		Store(9, "Holder", eVlServerLoginType_Social);
		LogIn(5, "Rider");
		UiFormServerLogin* pScreen = OpenAnswered();
		if (pScreen == nullptr)
			return nullptr;
		UiFormServerLogin::OnModifyAccount(UiFormPopupReattachFacebook::k_nReattach, pScreen);
		EXPECT_EQ(UiFormServerLogin::s_eFacebookAttachmentChangeState, 1);
		Steps(1);
		EXPECT_EQ(UiFormServerLogin::s_eFacebookAttachmentChangeState, 2);
		// The id and credentials of account 5 are kept aside, because the social login is about to
		// make 9 the current user. The move needs them later to log back in, and also to restore
		// the login when it fails.
		EXPECT_EQ(UiFormServerLogin::s_nAttachmentUserId, 5);
		EXPECT_STREQ(UiFormServerLogin::s_szAttachmentUserShu, "cred5");
		EXPECT_EQ(Description(pScreen->facebookRow), T(1501));
		EXPECT_EQ(g_eVlServerLoginType, eVlServerLoginType_Social);
		return pScreen;
	}

	// The social login reaches the server, which logs in the account that holds it.
	void SocialLoginReachesAccountNine()
	{
		// Reporting the open session sends addUser.php at once, without a frame. An ASSERT in this
		// helper leaves only the helper, so the calling test goes on and checks the state itself.
		pClient->ReportOpen();
		ASSERT_EQ(To("addUser.php").size(), 1u);
		Answer("addUser.php", R"({"userId":9,"userSuh":"cred9","displayName":"Holder","newUser":0})");
	}

	static int32_t State() { return UiFormServerLogin::s_eFacebookAttachmentChangeState; }
};

// The move runs one state per frame where nothing has to be waited for. States 2, 5 and 6 wait for
// the social login, the login of account 5 and the server's change; 3 and 4 lead from the social
// login back to the own account.
TEST_F(ServerLoginReattach, MovesTheSocialLoginStateByState)
{
	UiFormServerLogin* pScreen = StartMove();
	ASSERT_NE(pScreen, nullptr);
	Steps(3);
	EXPECT_EQ(State(), 2) << "waits for the social login";
	SocialLoginReachesAccountNine();
	Steps(1);
	EXPECT_EQ(State(), 3);
	Steps(1);
	EXPECT_EQ(State(), 4);
	// The login type goes back to the own account before the next login. Otherwise that login
	// would again be a social one and lead to account 9.
	EXPECT_EQ(g_eVlServerLoginType, eVlServerLoginType_ServerAccount);
	EXPECT_EQ(g_pAccountDetails[1].eLoginType, eVlServerLoginType_ServerAccount) << "the holder's entry is an own account now";
	Steps(1);
	EXPECT_EQ(State(), 5);
	EXPECT_EQ(Description(pScreen->facebookRow), T(1502));
	// The kept id and credentials are back in use, and login.php is sent with them. Only after
	// this login can the server attach the social account to user 5.
	EXPECT_EQ(VlServer_nUserId, 5);
	ASSERT_EQ(To("login.php").size(), 1u);
	EXPECT_NE(LastBodyTo("login.php").find("userId=5&userSuh=cred5"), std::string::npos);
	Steps(2);
	EXPECT_EQ(State(), 5) << "waits for the login";
	Answer("login.php", R"({"userId":5,"userSuh":"cred5","displayName":"Rider","newUser":0})");
	Steps(1);
	EXPECT_EQ(State(), 6);
	EXPECT_EQ(Description(pScreen->facebookRow), T(1503));
	// The change request carries the token of the session opened in state 2, which is why that
	// session stays open through the login of account 5.
	ASSERT_EQ(To("changeFacebook.php").size(), 1u);
	EXPECT_NE(LastBodyTo("changeFacebook.php").find("token-from-login"), std::string::npos);
	Answer("changeFacebook.php", R"({"success":1})");
	Steps(1);
	EXPECT_EQ(State(), 0);
	EXPECT_EQ(g_eVlServerLoginType, eVlServerLoginType_Social);
	EXPECT_EQ(g_game.nServerLoginState, 1);
	// The roles are now exchanged in the account list: entry 0 is the social login, and entry 1
	// became an own account in state 4.
	EXPECT_EQ(g_pAccountDetails[0].eLoginType, eVlServerLoginType_Social);
	EXPECT_EQ(Description(pScreen->facebookRow), T(1499)) << "the texts are refreshed at the end";
	EXPECT_EQ(pManager->GetTopForm(), pScreen);
}

// The login slot may still hold the done state of an older login while the network opens its
// session: only the social login's own outcome moves the machine on.
TEST_F(ServerLoginReattach, AnOlderLoginsDoneStateIsNotTakenForTheSocialLogin)
{
	UiFormServerLogin* pScreen = StartMove();
	ASSERT_NE(pScreen, nullptr);
	Slot(eVlServerPost_Login).eState = eVlServerPostState_Done;
	Steps(3);
	EXPECT_EQ(State(), 2);
	EXPECT_EQ(g_eVlServerLoginType, eVlServerLoginType_Social) << "nothing of the next state ran";
	SocialLoginReachesAccountNine();
	Steps(1);
	EXPECT_EQ(State(), 3);
}

enum class MoveFault
{
	SocialLoginFails,
	StuckWaitingForTheLogin,
	ChangeRefused,
};

// A fault and whether the old login has to be sent again after it. That is not needed when the
// server refuses the change, since account 5 is already logged in by then.
struct MoveFaultCase
{
	const char* szName;
	MoveFault eFault;
	bool bOldLoginPostedAgain;
};

class ServerLoginReattachFault : public ServerLoginReattach, public ::testing::WithParamInterface<MoveFaultCase> {};

TEST_P(ServerLoginReattachFault, EndsInTheFailureStateAndTellsOnceOnTop)
{
	const MoveFaultCase& c = GetParam();
	UiFormServerLogin* pScreen = StartMove();
	ASSERT_NE(pScreen, nullptr);
	// Zero is right for a failed social login: the move sends its own login.php only in state 5,
	// so a request found afterwards can only come from the recovery.
	size_t nLogins = 0;
	if (c.eFault == MoveFault::SocialLoginFails)
	{
		pClient->Report(SocialSessionState::Failed);
		Steps(1);
	}
	else
	{
		SocialLoginReachesAccountNine();
		// Three frames go through states 3 and 4 to 5, where login.php has been sent. The count is
		// taken after that, so only a second login request is seen as the old login posted again.
		Steps(3);
		ASSERT_EQ(State(), 5);
		nLogins = To("login.php").size();
		if (c.eFault == MoveFault::StuckWaitingForTheLogin)
		{
			// The current user is set to the wrong account, so the later check for 5 proves that
			// the failure restores the kept login. The 640 frames are 10.24 seconds, long enough
			// to pass the limit a state is given.
			VlServer_nUserId = 9;   // the login went wrong somewhere on the way
			Steps(640);
		}
		else
		{
			Answer("login.php", R"({"userId":5,"userSuh":"cred5","displayName":"Rider","newUser":0})");
			Steps(1);
			ASSERT_EQ(State(), 6);
			Answer("changeFacebook.php", R"({"success":0})");
			Steps(1);
		}
	}
	// The frame in which a failure is found may only enter the failure state; this further one
	// lets the screen tell of it and return to state 0.
	Steps(1);
	EXPECT_EQ(State(), 0) << "the screen is on top: the failure is told at once";
	EXPECT_EQ(Message(), T(1504));
	EXPECT_EQ(VlServer_nUserId, 5);
	EXPECT_STREQ(VlServer_szUserShu, "cred5");
	EXPECT_EQ(To("login.php").size() > nLogins, c.bOldLoginPostedAgain);
	if (c.bOldLoginPostedAgain)
	{
		EXPECT_NE(LastBodyTo("login.php").find("userId=5&userSuh=cred5"), std::string::npos);
	}
}

INSTANTIATE_TEST_SUITE_P(Faults, ServerLoginReattachFault, ::testing::Values(
	MoveFaultCase{"SocialLoginFails", MoveFault::SocialLoginFails, true},
	MoveFaultCase{"AStateLastsTooLong", MoveFault::StuckWaitingForTheLogin, true},
	MoveFaultCase{"TheServerRefusesTheChange", MoveFault::ChangeRefused, false}),
	[](const ::testing::TestParamInfo<MoveFaultCase>& info) { return std::string(info.param.szName); });

TEST_F(ServerLoginReattach, AFailedMoveWaitsForTheScreenToBeOnTop)
{
	UiFormServerLogin* pScreen = StartMove();
	ASSERT_NE(pScreen, nullptr);
	// A message covers the screen before the fault comes. The failure state then has to keep the
	// news, as a second message would otherwise open over the first.
	g_pUiManager->DoPopupMessage(L"Something else", nullptr, nullptr);
	pClient->Report(SocialSessionState::Failed);
	Steps(1);
	EXPECT_EQ(State(), 7);
	const size_t nLogins = To("login.php").size();
	// 700 frames are 11.2 seconds, longer than the run that ends a stuck state in the test above.
	// The failure state has no such limit: it would fail into itself and send the login again.
	Steps(700);
	EXPECT_EQ(State(), 7) << "still covered";
	EXPECT_EQ(To("login.php").size(), nLogins) << "the failure state posts nothing more";
	Dismiss();
	EXPECT_EQ(State(), 0);
	EXPECT_EQ(Message(), T(1504));
}

struct ModifyCase
{
	const char* szName;
	int nSelection;
};

class ServerLoginModify : public ServerLogin, public ::testing::WithParamInterface<ModifyCase> {};

// Calls the popup's callback directly with each selection. The choice to reattach is left out
// because it starts the move tested above; a value outside the popup's choices is treated like
// cancel.
TEST_P(ServerLoginModify, SwitchingLogsInSociallyAndAnythingElseButReattachLogsOut)
{
	LogIn(5, "Rider");
	OpenSession();
	Facebook_bUserInformationAvailable = true;
	Facebook_userInfo.name = L"Social";
	UiFormServerLogin* pScreen = OpenAnswered();
	ASSERT_NE(pScreen, nullptr);
	UiFormServerLogin::OnModifyAccount(GetParam().nSelection, pScreen);
	if (GetParam().nSelection == 0)
	{
		// Switching keeps the session and uses it to log in socially. The waiting mark makes the
		// screen watch for the outcome, which the wait tests below follow to its end.
		EXPECT_TRUE(UiFormServerLogin::s_bWaitingForLogin);
		EXPECT_TRUE(g_bCheckForGameCenterLogin);
		EXPECT_EQ(g_eVlServerLoginType, eVlServerLoginType_Social);
		EXPECT_EQ(g_eVlServerLoginStatus, eVlServerLogin_LoggingIn);
		EXPECT_EQ(To("addUser.php").size(), 1u) << "the open session logs in at once";
		EXPECT_TRUE(facebookManager->isSessionValid());
	}
	else
	{
		EXPECT_FALSE(UiFormServerLogin::s_bWaitingForLogin);
		// Every other selection in this table gives the social account up again: the session is
		// closed, its user information cleared, and no request is sent.
		EXPECT_FALSE(facebookManager->isSessionValid());
		EXPECT_FALSE(Facebook_bUserInformationAvailable);
		EXPECT_TRUE(Text(Facebook_userInfo.name).empty());
		EXPECT_EQ(UiFormServerLogin::s_eFacebookAttachmentChangeState, 0);
		EXPECT_TRUE(To("addUser.php").empty());
	}
}

INSTANTIATE_TEST_SUITE_P(Selections, ServerLoginModify,
	::testing::Values(ModifyCase{"Switch", 0}, ModifyCase{"Cancel", 2}, ModifyCase{"Unknown", 7},
		ModifyCase{"Negative", -1}),
	[](const ::testing::TestParamInfo<ModifyCase>& info) { return std::string(info.param.szName); });

// One outcome of a login the screen waits for. The expected choice is 1 after a social login and 2
// after one with an own account.
struct WaitCase
{
	const char* szName;
	int32_t eStatus;
	int32_t eType;
	int nChoice;        // the stored choice afterwards
	bool bMessage;
};

void PrintTo(const WaitCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class ServerLoginWait : public ServerLogin, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(ServerLoginWait, ALoginStartedHereSettlesTheChoiceOrTellsOfTheFailure)
{
	const WaitCase& c = GetParam();
	UiFormServerLogin* pScreen = OpenAnswered();
	ASSERT_NE(pScreen, nullptr);
	// The choice starts at 3, which no successful login stores, so a 3 afterwards shows that the
	// outcome left it alone.
	g_game.nServerLoginState = 3;
	UiFormServerLogin::s_bWaitingForLogin = true;
	// While the login is running the wait must go on, so a few frames pass before the outcome is
	// set.
	g_eVlServerLoginStatus = eVlServerLogin_LoggingIn;
	Steps(3);
	EXPECT_TRUE(UiFormServerLogin::s_bWaitingForLogin);
	// The login fills in the user and the type; the status is written after it, so that the failed
	// and logged-out cases are not overwritten.
	LogIn(42, "Waited", c.eType);
	g_eVlServerLoginStatus = c.eStatus;
	Steps(1);
	EXPECT_FALSE(UiFormServerLogin::s_bWaitingForLogin);
	EXPECT_EQ(g_game.nServerLoginState, c.nChoice);
	EXPECT_EQ(Message(), c.bMessage ? T(1495) : L"");
	if (c.eStatus == eVlServerLogin_LoggedIn)
	{
		EXPECT_EQ(IdLabel(*pScreen), L"#42") << "the texts follow the wait";
	}
}

// Only a failure is told to the player. Being logged out also ends the wait, but without a message
// and without a change of the choice.
INSTANTIATE_TEST_SUITE_P(Outcomes, ServerLoginWait, ::testing::Values(
	WaitCase{"OwnAccount", eVlServerLogin_LoggedIn, eVlServerLoginType_ServerAccount, 2, false},
	WaitCase{"Social", eVlServerLogin_LoggedIn, eVlServerLoginType_Social, 1, false},
	WaitCase{"Failed", eVlServerLogin_Failed, eVlServerLoginType_ServerAccount, 3, true},
	WaitCase{"LoggedOut", eVlServerLogin_LoggedOut, eVlServerLoginType_ServerAccount, 3, false}),
	[](const ::testing::TestParamInfo<WaitCase>& info) { return std::string(info.param.szName); });

TEST_F(ServerLogin, AFailedLoginIsToldOnlyOnceTheScreenIsOnTop)
{
	UiFormServerLogin* pScreen = OpenAnswered();
	ASSERT_NE(pScreen, nullptr);
	// The popup is on top before the failure arrives. The screen ends its wait but keeps the error
	// in s_bShowLoginError, and shows it once the popup is gone.
	g_pUiManager->DoPopupMessage(L"Covering", nullptr, nullptr);
	UiFormServerLogin::s_bWaitingForLogin = true;
	g_eVlServerLoginStatus = eVlServerLogin_Failed;
	Steps(2);
	EXPECT_TRUE(UiFormServerLogin::s_bShowLoginError);
	EXPECT_EQ(Message(), L"Covering");
	Dismiss();
	EXPECT_EQ(Message(), T(1495));
	EXPECT_FALSE(UiFormServerLogin::s_bShowLoginError);
}

// The progress record's file names of the revisions under the documents folder.
std::string RevisionPath(const TempFolders& temp, int nRevision)
{
	return temp.sDocuments + "/" + g_stats.szFileName + (nRevision & 1 ? "_rev1" : "_rev0");
}

struct SwitchCase
{
	const char* szName;
	bool bSignedIn;
	bool bManagerOn;
	bool bExpectOn;
};

void PrintTo(const SwitchCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class ServerLoginGameService : public ServerLogin, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(ServerLoginGameService, TheRowSwitchesTheServiceAndSavesTheRecord)
{
	const SwitchCase& c = GetParam();
	ScriptedGameService service;
	LogIn(5, "Rider");
	UiFormServerLogin* pScreen = OpenAnswered();
	ASSERT_NE(pScreen, nullptr);
	// Without a sign-in no manager is created here, so the tap has to provide it. The check for a
	// non-null manager below depends on that.
	if (c.bSignedIn)
	{
		GameService_SignIn();
		GameCenterManager_Login();
		GameCenterManager_GetManager()->setIsUserEnabled(c.bManagerOn);
	}
	// The bit starts as the opposite of what is expected, so only the tap can bring it to the
	// right value.
	g_stats.nGameCenterFlags = c.bExpectOn ? 0 : 1;
	const int32_t nRevision = g_stats.nRevision;
	Tap(pScreen->gameCenterRow.button);
	EXPECT_EQ(g_stats.nGameCenterFlags & 1, c.bExpectOn ? 1 : 0);
	ASSERT_NE(GameCenterManager_GetManager(), nullptr);
	EXPECT_EQ(GameCenterManager_GetManager()->isUserEnabled(), c.bExpectOn);
	// The sign-in made for the setup is not counted by the service, so a signed-in case expects 0
	// starts and the other one the single start from the tap.
	EXPECT_EQ(service.nStarts, c.bSignedIn ? 0 : 1) << "a sign-in only when not signed in";
	EXPECT_EQ(g_stats.nRevision, nRevision + 1);
	EXPECT_TRUE(std::filesystem::exists(RevisionPath(temp, g_stats.nRevision)));
	// The case without a sign-in shows 1506 and not 1507: the switch is on, but the sign-in has
	// only been started.
	EXPECT_EQ(Description(pScreen->gameCenterRow), T(c.bExpectOn ? (c.bSignedIn ? 1507 : 1506) : 1508));
}

INSTANTIATE_TEST_SUITE_P(States, ServerLoginGameService, ::testing::Values(
	SwitchCase{"SignedInAndOnSwitchesOff", true, true, false},
	SwitchCase{"SignedInAndOffSwitchesOn", true, false, true},
	SwitchCase{"NotSignedInSignsInAndSwitchesOn", false, false, true}),
	[](const ::testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.szName); });

TEST_F(ServerLogin, AFailedSaveOfTheSwitchTriesTheOtherRevisionOnce)
{
	UiFormServerLogin* pScreen = OpenAnswered();
	ASSERT_NE(pScreen, nullptr);
	// From revision 0 the save goes to 1, whose file cannot be written, and then to 2, which lands
	// in _rev0. The failed number is used up, so the record ends at 2 and not at 1.
	g_stats.nRevision = 0;
	// The next revision's file cannot be written: a folder stands in its place.
	std::filesystem::create_directories(RevisionPath(temp, 1));
	Tap(pScreen->gameCenterRow.button);
	EXPECT_EQ(g_stats.nGameCenterFlags & 1, 1) << "the switch stays in the record";
	EXPECT_EQ(g_stats.nRevision, 2);
	EXPECT_TRUE(std::filesystem::is_regular_file(RevisionPath(temp, 2)));
}

// The row was built while the service was there, so it can still be tapped. The tap then only
// shows a message: neither the switch in the record nor its revision changes.
TEST_F(ServerLogin, TheServiceGoneAfterTheBuildOnlyExplains)
{
	UiFormServerLogin* pScreen = OpenAnswered();
	ASSERT_NE(pScreen, nullptr);
	GameService_SetAvailable(false);
	const int32_t nRevision = g_stats.nRevision;
	Tap(pScreen->gameCenterRow.button);
	EXPECT_EQ(Message(), T(1481));
	EXPECT_EQ(g_stats.nGameCenterFlags, 0);
	EXPECT_EQ(g_stats.nRevision, nRevision);
	// The callback finds its screen through the button's user pointer. With that cleared it has to
	// return without a message, which is checked after the first message has been dismissed.
	pScreen->gameCenterRow.button.pUser = nullptr;
	Dismiss();
	UiFormServerLogin::OnGameCenterLogin(&pScreen->gameCenterRow.button);
	EXPECT_EQ(pManager->GetTopForm(), pScreen) << "nothing without the button's screen";
}

TEST_F(ServerLogin, ACancelledServiceLoginAsksToOpenTheService)
{
	UiFormServerLogin* pScreen = OpenAnswered();
	ASSERT_NE(pScreen, nullptr);
	ASSERT_NE(g_pfnGameCenterUiFailedCallback, nullptr);
	// Called as the game service would after the player cancels its login. The screen answers with
	// a question, and nothing is forced until that question is answered.
	g_pfnGameCenterUiFailedCallback();
	ASSERT_EQ(pManager->GetTopForm()->pIdentity, &FormFactory_YesOrNo);
	EXPECT_EQ(Text(UiFormPopupYesOrNo::s_strQuestion), T(1482));
	EXPECT_FALSE(GameCenterManager_GetIgnoreNextAuthentication());
	// Dismissing this popup answers it with yes; the forget test uses the same way to confirm.
	Dismiss();
	EXPECT_TRUE(GameCenterManager_GetIgnoreNextAuthentication()) << "yes forces the service's own view";
}

// The conditions for the pending game service check and their result. bFlagAfter tells whether the
// check is only put off: a running login or a covering popup keeps the flag for a later frame,
// while a missing bit clears it for good.
struct CheckCase
{
	const char* szName;
	bool bBit;
	bool bLoginRunning;
	bool bCovered;
	bool bFlagAfter;
	bool bSignInAsked;
};

void PrintTo(const CheckCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class ServerLoginServiceCheck : public ServerLogin, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(ServerLoginServiceCheck, RunsOnTopWithoutALoginUnderWay)
{
	const CheckCase& c = GetParam();
	ScriptedGameService service;
	UiFormServerLogin* pScreen = OpenAnswered();
	ASSERT_NE(pScreen, nullptr);
	g_stats.nGameCenterFlags = c.bBit ? 1 : 0;
	if (c.bLoginRunning)
		Slot(eVlServerPost_Login).eState = eVlServerPostState_InProgress;
	if (c.bCovered)
		g_pUiManager->DoPopupMessage(L"Covering", nullptr, nullptr);
	// The flag is raised after the other conditions are in place, so the one frame that follows
	// sees them all together.
	g_bCheckForGameCenterLogin = true;
	Steps(1);
	EXPECT_EQ(g_bCheckForGameCenterLogin, c.bFlagAfter);
	EXPECT_EQ(service.nStarts, c.bSignInAsked ? 1 : 0);
	// The slot is global. It is set back so that nothing after this test takes the login for one
	// still running.
	Slot(eVlServerPost_Login).eState = eVlServerPostState_Idle;
}

INSTANTIATE_TEST_SUITE_P(Conditions, ServerLoginServiceCheck, ::testing::Values(
	CheckCase{"SignsInWithTheBit", true, false, false, false, true},
	CheckCase{"ClearsWithoutTheBit", false, false, false, false, false},
	CheckCase{"WaitsForTheLogin", true, true, false, true, false},
	CheckCase{"WaitsUntilOnTop", true, false, true, true, false}),
	[](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.szName); });

// Progress files of a user, as the account change writes them.
void WriteProgressOf(const TempFolders& temp, int64_t nUserId)
{
	for (const char* szSuffix : {"_rev0", "_rev1"})
		ASSERT_TRUE(temp.WriteDocument("stats_" + std::to_string(nUserId) + ".bin" + szSuffix, "progress"));
}

TEST_F(ServerLogin, ForgettingOneOfTwoAccountsLogsIntoTheOtherAndKeepsItsProgress)
{
	Store(5, "First");
	Store(6, "Second");
	// The progress files exist before the account is forgotten, so that finding both revisions
	// afterwards shows that forgetting removes the account but not its progress.
	WriteProgressOf(temp, 5);
	LogIn(5, "First");
	UiFormServerLogin* pScreen = OpenAnswered();
	ASSERT_NE(pScreen, nullptr);
	Tap(pScreen->forgetRow.button);
	ASSERT_EQ(pManager->GetTopForm()->pIdentity, &FormFactory_YesOrNo);
	EXPECT_EQ(Text(UiFormPopupYesOrNo::s_strQuestion), T(1483));
	// Taken just before the confirmation, so only changes caused by forgetting are counted.
	const int nChanges = s_nAccountChanges;
	Dismiss();

	EXPECT_EQ(UserAccount_Find(5), -1);
	EXPECT_EQ(g_pAccountDetails[0].nUserId, 6);
	EXPECT_EQ(KeychainItem("VLS_0", "VLSU"), "6") << "the slots are written again";
	for (const char* szSuffix : {"_rev0", "_rev1"})
		EXPECT_TRUE(std::filesystem::exists(temp.sDocuments + "/stats_5.bin" + szSuffix)) << szSuffix;
	EXPECT_GT(s_nAccountChanges, nChanges);
	// The choice is 3 while the login into the remaining account is under way, and becomes 2 when
	// that login succeeds. If it fails, no choice made with the forgotten account is left behind.
	EXPECT_EQ(g_game.nServerLoginState, 3);
	EXPECT_TRUE(UiFormServerLogin::s_bWaitingForLogin);
	EXPECT_EQ(g_eVlServerLoginStatus, eVlServerLogin_LoggingIn);
	EXPECT_EQ(VlServer_nUserId, 6);
	ASSERT_FALSE(To("login.php").empty());
	EXPECT_NE(LastBodyTo("login.php").find("userId=6&userSuh=cred6"), std::string::npos);
	EXPECT_EQ(pManager->GetTopForm(), pScreen);

	Answer("login.php", R"({"userId":6,"userSuh":"cred6","displayName":"Second","newUser":0})");
	// The answered login ends the wait, and the same frame refreshes the texts. With one account
	// left the forget row is dimmed again.
	Steps(1);
	EXPECT_FALSE(UiFormServerLogin::s_bWaitingForLogin);
	EXPECT_EQ(g_game.nServerLoginState, 2);
	EXPECT_EQ(Field(), L"Second");
	EXPECT_FLOAT_EQ(Alpha(pScreen->forgetRow.button), 0.5f);
}

TEST_F(ServerLogin, ForgettingTheLastAccountInUseOpensTheFirstLogin)
{
	Store(5, "Only");
	LogIn(5, "Only");
	UiFormServerLogin* pScreen = OpenAnswered();
	ASSERT_NE(pScreen, nullptr);
	// With a single account the row itself only explains, so the callback is called directly with
	// a yes. With no account left to log into, the current user becomes -1 and no login is sent.
	UiFormServerLogin::OnForget(true, nullptr);
	EXPECT_EQ(VlServer_nUserId, -1);
	EXPECT_EQ(g_eVlServerLoginStatus, eVlServerLogin_LoggedOut);
	EXPECT_EQ(g_game.nServerLoginState, 3);
	// The change of screen is only pending here, as no frame has run since the callback.
	EXPECT_EQ(pManager->pPendingFactory, &FormFactory_ServerFirstLogin);
	EXPECT_TRUE(To("login.php").empty());

	UiFormServerLogin::OnForget(false, nullptr);
	EXPECT_EQ(g_game.nServerLoginState, 3);
}

TEST_F(ServerLogin, TheBackButtonsReturnToTheMenu)
{
	UiFormServerLogin* pScreen = OpenAnswered();
	ASSERT_NE(pScreen, nullptr);
	Tap(*pScreen->pBottomLeftButton);
	EXPECT_EQ(pManager->pPendingFactory, &FormFactory_Main);
}

// A screen that only waits costs nothing per frame.
TEST_F(ServerLogin, AWaitingUpdateAllocatesNothing)
{
	if (!HeapCounter_OwnAvailable())
		GTEST_SKIP() << "allocations cannot be counted in this build";
	Store(5, "Rider");
	Store(6, "Second");
	LogIn(5, "Rider");
	// Opened without answering the status request, so that the update is measured while it waits
	// for that reply as well.
	UiFormServerLogin* pScreen = OpenLogin();
	ASSERT_NE(pScreen, nullptr);
	Steps(40);
	// Waiting on the status request and on a login started here.
	UiFormServerLogin::s_bWaitingForLogin = true;
	g_eVlServerLoginStatus = eVlServerLogin_LoggingIn;
	// One update runs before the counting, so anything done once on entering the wait is not
	// counted as a cost of each frame.
	pScreen->Update(0.016f);

	HeapCounter_StartOwn();
	// The screen is updated directly and not through the manager, so the count covers its own
	// update and not that of the forms around it.
	for (int n = 0; n < 10; ++n)
		pScreen->Update(0.016f);
	// Counting stops before the check, because building the message text may allocate by itself.
	const int nOwn = HeapCounter_StopOwn();
	EXPECT_EQ(nOwn, 0) << HeapCounter_DescribeOwn(0);
}

}   // namespace
