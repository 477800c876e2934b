/*
 * Checks the privacy statement both alone and as a detour from the first-login screen. The
 * first-login screen is left through its privacy button, which stores the name and the social
 * choice in statics; on the way back the new form takes them up and clears them. The tests drive
 * this with taps and frames while the scripted server and social client supply the replies. The
 * user made before the detour and an open social session must both survive it.
 */
#include "screens/online/FirstLoginFixture.h"

#include "support/HeapCounter.h"

#include <gtest/gtest.h>

namespace
{

using Screen = UiFormServerFirstLogin;

class PrivacyStatement : public FirstLoginFixture
{
protected:
	// Updates until the factory's screen is the open top screen.
	UiForm* StepUntilOpen(UiFormFactory* pFactory)
	{
		// The limit of 120 frames turns a screen that does not open into a null result instead of
		// a hang. The state is checked as well as the identity, so the caller does not tap a form
		// that is still opening.
		for (int n = 0; n < 120; ++n)
		{
			Frame();
			UiForm* pTop = pManager->GetTopForm();
			if (pTop && pTop->pIdentity == pFactory && pTop->nState == UiForm::eState_Open)
				return pTop;
		}
		return nullptr;
	}
};

TEST_F(PrivacyStatement, ListsItsFifteenParagraphsInOrderAndOnlyItsBottomButtonReturns)
{
	auto* pStatement = static_cast<UiFormPrivacyStatement*>(Open(&FormFactory_PrivacyStatement));
	ASSERT_NE(pStatement, nullptr);
	EXPECT_EQ(Text(pStatement->title.text), T(1668));
	EXPECT_EQ(pStatement->backButton.pParent, nullptr) << "no back button";
	ASSERT_NE(pStatement->pPanel, nullptr);
	// -1 means that there is no paragraph above yet, so the first one's position is not compared.
	int nBottom = -1;
	for (int i = 0; i < UiFormPrivacyStatement::k_nParagraphs; ++i)
	{
		const UiControlLabel* pParagraph = pStatement->apParagraphs[i];
		ASSERT_NE(pParagraph, nullptr);
		EXPECT_EQ(pParagraph->pParent, pStatement->pPanel);
		EXPECT_EQ(Text(pParagraph->text), T(1669 + i));
		// The comparison above would also pass if both sides were empty, so a missing text has to
		// be caught here.
		EXPECT_FALSE(T(1669 + i).empty());
		EXPECT_FLOAT_EQ(pParagraph->fScaleX, 0.5f);
		EXPECT_EQ(pParagraph->nWidth, 500);
		EXPECT_TRUE(pParagraph->bWrapped);
		if (nBottom >= 0)
		{
			EXPECT_EQ(pParagraph->nY, nBottom) << "each paragraph starts where the one before ends";
		}
		nBottom = pParagraph->nY + pParagraph->nHeight;
	}
	EXPECT_GT(nBottom + 200, pStatement->pPanel->nHeight) << "longer than the panel: it scrolls";

	ASSERT_NE(pStatement->pBottomLeftButton, nullptr);
	EXPECT_EQ(Text(pStatement->pBottomLeftButton->pCaption->text), T(1));
	Tap(*pStatement->pBottomLeftButton);
	EXPECT_EQ(pManager->pPendingFactory, &FormFactory_ServerFirstLogin);
}

struct ReturnCase
{
	const char* szName;
	bool bSocial;
};

class PrivacyStatementRoundTrip : public PrivacyStatement, public ::testing::WithParamInterface<ReturnCase> {};

TEST_P(PrivacyStatementRoundTrip, ComingBackKeepsTheUserAndWithAnOpenSessionTheChoiceAndName)
{
	const ReturnCase& c = GetParam();
	Screen* pScreen = OpenScreen();
	ASSERT_NE(pScreen, nullptr);
	Frames(30);
	AnswerTo("addUser.php", R"({"userId":77,"userSuh":"0123456789abcdef0123456789abcdef","displayName":"Rider77","newUser":1})");
	Frame();
	if (c.bSocial)
	{
		// The box is ticked, the session opens, the network names the player, and the server then
		// answers that it knows that account. Each reply needs the request before it, so the order
		// is fixed.
		Tap(pScreen->socialBox);
		Frame();
		pSocial->ReportOpen();
		SocialValue me;
		ASSERT_TRUE(LocalSocialClient::ParseReply(R"({"name":"Sky Walker","id":"1234"})", &me));
		ASSERT_TRUE(pSocial->Answer(false, true, me));
		Frame();
		AnswerTo("getUserInfo.php", R"({"userId":88,"exists":1,"displayName":"Sky Server"})");
		Frame();
		ASSERT_EQ(Screen::s_nFacebookLoginState, Screen::eSocialKnownOnServer);
	}
	// Typed but not yet ended: only the field has it.
	g_textBox.text = U"Half Typed";

	Tap(pScreen->privacyButton);
	EXPECT_TRUE(Screen::s_bReuseLogin);
	EXPECT_EQ(Screen::s_bPreviousFacebookValue, c.bSocial);
	EXPECT_EQ(Text(Screen::s_strPreviousNameText), L"Half Typed");
	auto* pStatement = static_cast<UiFormPrivacyStatement*>(StepUntilOpen(&FormFactory_PrivacyStatement));
	ASSERT_NE(pStatement, nullptr);
	Tap(*pStatement->pBottomLeftButton);
	// The login form has been closed and opened again in between, so the old pointer must not be
	// used any more.
	pScreen = static_cast<Screen*>(StepUntilOpen(&FormFactory_ServerFirstLogin));
	ASSERT_NE(pScreen, nullptr);

	EXPECT_EQ(CountTo("addUser.php"), 1) << "the user made before is kept";
	EXPECT_EQ(VlServer_nUserId, 77);
	// The stored choice serves one return only; left set, it would be applied to a later,
	// unrelated opening.
	EXPECT_FALSE(Screen::s_bReuseLogin);
	EXPECT_FALSE(Screen::s_bPreviousFacebookValue);
	EXPECT_TRUE(Screen::s_strPreviousNameText.IsEmpty());
	EXPECT_EQ(Message(), nullptr);
	EXPECT_TRUE(pScreen->nameField.bShown);
	EXPECT_EQ(pScreen->socialBox.bChecked, c.bSocial);
	// The half-typed name comes back only with the social session. Without it the field shows the
	// server's display name, Rider77.
	EXPECT_EQ(FieldText(), c.bSocial ? L"Half Typed" : L"Rider77");
	EXPECT_EQ(Screen::s_nFacebookLoginState, c.bSocial ? Screen::eSocialKnownOnServer : Screen::eSocialOff);
	EXPECT_EQ(facebookManager->isSessionValid(), c.bSocial) << "the session was not dropped on the way";
	EXPECT_TRUE(StatusOf(*pScreen).empty());
}

// The names become part of the test names, so they must be unique and contain only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Choices, PrivacyStatementRoundTrip, ::testing::Values(
	ReturnCase{"OnlineOnly", false},
	ReturnCase{"WithTheSocialSession", true}),
	[](const ::testing::TestParamInfo<ReturnCase>& info) { return std::string(info.param.szName); });

TEST_F(PrivacyStatement, AWaitingUpdateAllocatesNothing)
{
	if (!HeapCounter_OwnAvailable())
		GTEST_SKIP() << "allocations cannot be counted in this build";
	UiForm* pStatement = Open(&FormFactory_PrivacyStatement);
	ASSERT_NE(pStatement, nullptr);
	// Counting starts once the screen is open, so what it allocates while building its paragraphs
	// is left out.
	HeapCounter_StartOwn();
	for (int n = 0; n < 10; ++n)
		pStatement->Update(0.016f);
	const int nOwn = HeapCounter_StopOwn();
	EXPECT_EQ(nOwn, 0) << HeapCounter_DescribeOwn(0);
}

}   // namespace
