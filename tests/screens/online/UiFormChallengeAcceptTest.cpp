/*
 * Exercises two screens a challenge passes through before it is played, each opened through its
 * factory and driven with taps and steps over the global challenge record. The intro must leave
 * that record in its new state, while accepting a fetched challenge must move it to playing and
 * post a result of -1. The parameterised cases fix which title and label each kind shows. Going
 * back must end the challenge game type and lead to the screen of challenges.
 */
#include "screens/online/UiFormChallengeAccept.h"

#include "online/ChallengeScreensFixture.h"
#include "screens/online/UiFormChallengeIntro.h"

namespace
{

class ChallengeIntroAndAccept : public ChallengeScreens
{
};

TEST_F(ChallengeIntroAndAccept, TheIntroExplainsAndStartWaitsForRecord)
{
	g_challenge.eState = eChallengeNew;
	g_eGameMode = eGameModeMenus;
	auto* pIntro = static_cast<UiFormChallengeIntro*>(Open(&FormFactory_ChallengeIntro));
	ASSERT_NE(pIntro, nullptr);
	EXPECT_EQ(Text(pIntro->title.text), T(245));
	ASSERT_NE(pIntro->pLabel, nullptr);
	EXPECT_EQ(Text(pIntro->pLabel->text), T(394));
	EXPECT_TRUE(pIntro->pLabel->bWrapped);
	EXPECT_GT(pIntro->pLabel->nHeight, 92) << "fitted to the wrapped text";

	Tap(*pIntro->pBottomRightButton);
	EXPECT_EQ(g_eGameType, eGameTypeChallenge);
	// The tap sets the game type at once, but the form leaves over the following frames, which
	// these 60 steps cover.
	Steps(60);
	EXPECT_EQ(pManager->GetTopForm(), nullptr);
	EXPECT_EQ(g_eGameMode, eGameModePlay);
	EXPECT_EQ(g_challenge.eState, eChallengeNew);
}

struct AcceptCase
{
	const char* szName;
	int32_t eKind;
	float fDuration;
	int nTitle;                 // 0: none
	bool bScoreLabel;
	int nLabel;                 // 0: empty, unless the score label
};

// GoogleTest finds this by argument-dependent lookup and prints the name of a case in place of its
// raw bytes, so it must stay in the namespace of AcceptCase.
void PrintTo(const AcceptCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class ChallengeAcceptKinds : public ChallengeIntroAndAccept, public ::testing::WithParamInterface<AcceptCase>
{
};

TEST_P(ChallengeAcceptKinds, TitleAndLabelFollowTheKindAndAcceptStartsTheRun)
{
	const AcceptCase& c = GetParam();
	LogIn();
	g_challenge.eKind = c.eKind;
	g_challenge.eState = eChallengeFetched;
	g_challenge.nChallengeId = 31;
	g_challenge.nScoreToBeat = 1500;
	g_challenge.fDuration = c.fDuration;
	g_eGameMode = eGameModeMenus;
	auto* pAccept = static_cast<UiFormChallengeAccept*>(Open(&FormFactory_ChallengeAccept));
	ASSERT_NE(pAccept, nullptr);
	EXPECT_TRUE(g_bSoundLoopsOff);
	EXPECT_EQ(Text(pAccept->title.text), c.nTitle ? T(c.nTitle) : L"");
	ASSERT_NE(pAccept->pLabel, nullptr);
	// The 10 is literal text: a duration of 12.0 must still read 10, while the 1500 comes from the
	// record.
	const std::wstring sLabel = c.bScoreLabel
		? T(254) + L":  1500 \n\n" + T(389) + L": 10 " + T(390)
		: (c.nLabel ? T(c.nLabel) : L"");
	EXPECT_EQ(Text(pAccept->pLabel->text), sLabel);

	Tap(*pAccept->pBottomRightButton);
	EXPECT_EQ(g_eGameType, eGameTypeChallenge);
	Steps(60);
	EXPECT_EQ(pManager->GetTopForm(), nullptr);
	EXPECT_EQ(g_challenge.eState, eChallengePlaying);
	EXPECT_EQ(g_fReadySetGoTime, 2.25f);
	const std::vector<std::string> results = BodiesTo("setChallengeResult");
	ASSERT_EQ(results.size(), 1u);
	// The run has only just started, yet exactly one result of -1 must already have been posted
	// for challenge 31.
	EXPECT_NE(results[0].find("challengeId=31&challengeResult=-1&"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ChallengeAcceptKinds, ::testing::Values(
	AcceptCase{"ten seconds", 0, 10.0f, 245, true, 0},
	AcceptCase{"twelve seconds still read ten", 0, 12.0f, 245, true, 0},
	AcceptCase{"kind 1", 1, 10.0f, 391, false, 393},
	AcceptCase{"kind 2", 2, 10.0f, 392, false, 393},
	AcceptCase{"unknown kind", 7, 10.0f, 0, false, 0}));

TEST_F(ChallengeIntroAndAccept, BackLeavesTheChallengeForTheChallengesScreen)
{
	g_eGameType = eGameTypeChallenge;
	g_challenge.eState = eChallengeFetched;
	g_challenge.nPark = 4;
	g_eCurrentWorld = 4;
	auto* pAccept = static_cast<UiFormChallengeAccept*>(Open(&FormFactory_ChallengeAccept));
	ASSERT_NE(pAccept, nullptr);
	Tap(*pAccept->pBottomLeftButton);
	ASSERT_NE(UpdateUntilOpen(&FormFactory_Challenges), nullptr);
	EXPECT_EQ(g_eGameType, eGameTypeFreeSkate);
	EXPECT_EQ(g_eCurrentWorld, 4) << "the park stays the challenge's";
	EXPECT_FALSE(g_bSoundLoopsOff) << "the loops stopped with the screen";
}

}   // namespace
