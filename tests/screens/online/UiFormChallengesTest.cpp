/*
 * Checks the screen that sums up a player's challenge mail and starts ten second challenges. The
 * tests set the global login state, the mail items and the slot of the getChallenges post by hand,
 * acting as the server, and the screen picks a changed slot up on the next step. An alpha of 0.5
 * marks a row as unusable, and tapping such a row must give a message. Starting a challenge
 * rewrites part of the global record and leads to the intro screen.
 */
#include "screens/online/UiFormChallenges.h"

#include "online/ChallengeScreensFixture.h"

namespace
{

class UiFormChallengesTest : public ChallengeScreens
{
protected:
	UiFormChallenges* OpenChallenges()
	{
		return static_cast<UiFormChallenges*>(Open(&FormFactory_Challenges));
	}
};

TEST_F(UiFormChallengesTest, OpeningDuringAChallengeEndsIt)
{
	g_eGameType = eGameTypeChallenge;
	g_fReadySetGoTime = 1.0f;
	g_challenge.eState = eChallengeFetched;
	ASSERT_NE(OpenChallenges(), nullptr);
	EXPECT_EQ(g_eGameType, eGameTypeFreeSkate);
	EXPECT_EQ(g_fReadySetGoTime, 0.0f);
	EXPECT_EQ(g_challenge.eState, eChallengeFetched) << "the record is kept";
	EXPECT_TRUE(BodiesTo("getChallenges").empty()) << "logged out";
}

// A second opening while the first request runs asks nothing new and shows the first one's answer.
TEST_F(UiFormChallengesTest, TheMailIsAskedOnceAndItsCountsShown)
{
	LogIn();
	UiFormChallenges* pScreen = OpenChallenges();
	ASSERT_NE(pScreen, nullptr);
	ASSERT_EQ(BodiesTo("getChallenges").size(), 1u);
	EXPECT_NE(BodiesTo("getChallenges")[0].find("userId=5&userSuh=0123456789abcdef0123456789abcdef"
		"&maxNumChallenges=15&gameId=0"), std::string::npos);
	EXPECT_EQ(Text(pScreen->viewRow.description.text), T(399));

	pScreen = OpenChallenges();
	ASSERT_NE(pScreen, nullptr);
	EXPECT_EQ(BodiesTo("getChallenges").size(), 1u);
	// Seven items are added, five with a first argument of 0 and two with 1, yet both counts shown
	// are 2. The text therefore does not simply count items by that argument; the result matters
	// too.
	for (int nResult : {3, 2, 1, 0, -2})
		AddMail(0, nResult);
	AddMail(1, 0);
	AddMail(1, 5);
	// The mail is in place before the slot turns Done, because the screen counts it in the step
	// that sees this state.
	Slot(eVlServerPost_GetChallenges).eState = eVlServerPostState_Done;
	Steps(1);
	EXPECT_EQ(Text(pScreen->viewRow.description.text), T(403) + L" = 2, " + T(404) + L" = 2");
	EXPECT_FALSE(pScreen->bWaiting);
	EXPECT_EQ(pScreen->viewRow.button.GetAlpha(), 1.0f);
}

TEST_F(UiFormChallengesTest, AFailedRequestSaysSo)
{
	LogIn();
	AddMail(0, 0);
	UiFormChallenges* pScreen = OpenChallenges();
	ASSERT_NE(pScreen, nullptr);
	Slot(eVlServerPost_GetChallenges).eState = eVlServerPostState_Failed;
	Steps(1);
	EXPECT_EQ(Text(pScreen->viewRow.description.text), T(405));
	// The failure changes the text but does not block the row: with an item already in the
	// mailbox, a tap still opens the view.
	Tap(pScreen->viewRow.button);
	Steps(60);
	EXPECT_EQ(pManager->GetTopForm()->pIdentity, &FormFactory_ChallengesView) << "the earlier mail is still there";
}

TEST_F(UiFormChallengesTest, AnEmptyMailboxDimsTheViewRowUnlessARequestRuns)
{
	LogIn();
	UiFormChallenges* pScreen = OpenChallenges();
	ASSERT_NE(pScreen, nullptr);
	EXPECT_EQ(pScreen->viewRow.button.GetAlpha(), 1.0f) << "the request runs";

	Slot(eVlServerPost_GetChallenges).eState = eVlServerPostState_Idle;
	// The alpha is raised by hand before each step, so 0.5 afterwards proves that the step dimmed
	// the row and did not just find it dim.
	pScreen->viewRow.button.SetAlpha(1.0f);
	Steps(1);
	EXPECT_EQ(pScreen->viewRow.button.GetAlpha(), 0.5f);
	EXPECT_EQ(pScreen->viewRow.description.fAlpha, 0.5f);
	pScreen->viewRow.button.SetAlpha(1.0f);
	Steps(1);
	EXPECT_EQ(pScreen->viewRow.button.GetAlpha(), 0.5f) << "every frame while waiting";

	Tap(pScreen->viewRow.button);
	UiForm* pTop = pManager->GetTopForm();
	ASSERT_EQ(pTop->pIdentity, &FormFactory_PopupMessage);
	EXPECT_EQ(Text(static_cast<UiFormZembra*>(pTop)->title.text), T(396));
}

struct TenSecondCase
{
	const char* szName;
	int32_t eStatus;
	int32_t eType;
	bool bStarts;
};

void PrintTo(const TenSecondCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class UiFormChallengesTenSeconds : public UiFormChallengesTest, public ::testing::WithParamInterface<TenSecondCase>
{
};

TEST_P(UiFormChallengesTenSeconds, NeedsASocialLogin)
{
	const TenSecondCase& c = GetParam();
	g_eVlServerLoginStatus = c.eStatus;
	g_eVlServerLoginType = c.eType;
	// The first five fields get values a new challenge does not use, so each reset shows: a
	// duration of 3 must become 10, a score of 77 must become 0. nPark is the one that must
	// survive, and keeps its 6.
	g_challenge.eKind = 2;
	g_challenge.eState = eChallengeLost;
	g_challenge.fDuration = 3.0f;
	g_challenge.nScoreToBeat = 77;
	g_challenge.nRespawnLimit = 1;
	g_challenge.nPark = 6;
	const ChallengeInfo before = g_challenge;
	UiFormChallenges* pScreen = OpenChallenges();
	ASSERT_NE(pScreen, nullptr);
	EXPECT_EQ(pScreen->tenSecondRow.button.GetAlpha(), c.bStarts ? 1.0f : 0.5f);
	EXPECT_EQ(pScreen->tenSecondRow.description.fAlpha, c.bStarts ? 1.0f : 0.5f);

	Tap(pScreen->tenSecondRow.button);
	if (!c.bStarts)
	{
		UiForm* pTop = pManager->GetTopForm();
		ASSERT_EQ(pTop->pIdentity, &FormFactory_PopupMessage);
		EXPECT_EQ(Text(static_cast<UiFormZembra*>(pTop)->title.text), T(395));
		// Comparing the whole record by bytes catches a write to any field, not just to those set
		// above.
		EXPECT_EQ(std::memcmp(&g_challenge, &before, sizeof(ChallengeInfo)), 0);
		return;
	}
	EXPECT_EQ(g_challenge.eKind, 0);
	EXPECT_EQ(g_challenge.eState, eChallengeNew);
	EXPECT_EQ(g_challenge.fDuration, 10.0f);
	EXPECT_EQ(g_challenge.nScoreToBeat, 0);
	EXPECT_EQ(g_challenge.nRespawnLimit, 10);
	EXPECT_EQ(g_challenge.nPark, 6) << "the other fields keep their values";
	EXPECT_EQ(g_eGameType, eGameTypeFreeSkate) << "the game type waits for Start";
	EXPECT_NE(UpdateUntilOpen(&FormFactory_ChallengeIntro), nullptr);
}

// Status and type must both fit: the server account is refused for its type, the unfinished login
// for its status.
INSTANTIATE_TEST_SUITE_P(Logins, UiFormChallengesTenSeconds, ::testing::Values(
	TenSecondCase{"logged out", eVlServerLogin_LoggedOut, eVlServerLoginType_None, false},
	TenSecondCase{"server account", eVlServerLogin_LoggedIn, eVlServerLoginType_ServerAccount, false},
	TenSecondCase{"social login not finished", eVlServerLogin_LoggingIn, eVlServerLoginType_Social, false},
	TenSecondCase{"social login", eVlServerLogin_LoggedIn, eVlServerLoginType_Social, true}));

}   // namespace
