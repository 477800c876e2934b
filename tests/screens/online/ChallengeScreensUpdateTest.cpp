/*
 * Checks that the challenge screens allocate nothing in frames where nothing changes. Each case
 * sets a challenge state, opens a screen from its factory and lets it settle, then counts heap
 * allocations over ten direct updates.
 */
#include "online/ChallengeScreensFixture.h"
#include "screens/online/UiFormChallengeSend.h"
#include "support/HeapCounter.h"
#include "ui/Keyboard.h"
#include "ui/TextField.h"

namespace
{

struct QuietFrameCase
{
	const char* szName;
	UiFormFactory* pFactory;
	int32_t eChallengeState;
};

void PrintTo(const QuietFrameCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class ChallengeScreensQuietFrame : public ChallengeScreens, public ::testing::WithParamInterface<QuietFrameCase>
{
protected:
	void TearDown() override
	{
		// The manager goes first, so its screens are destroyed before the text box they may use is
		// replaced.
		pManager.reset();
		Keyboard_RemoveTextbox();
		g_textBox = TextField();
		g_bKeyboardAutoClose = 0;
		g_bKeyboardHasDefaultBounds = 0;
		ChallengeScreens::TearDown();
	}
};

// A screen that only waits costs nothing per frame: every text it shows was made when it changed.
TEST_P(ChallengeScreensQuietFrame, AnUpdateWhereNothingChangesAllocatesNothing)
{
	const QuietFrameCase& c = GetParam();
	// Without a working counter a count of zero would prove nothing, so the test is skipped, not
	// passed.
	if (!HeapCounter_OwnAvailable())
		GTEST_SKIP() << "allocations cannot be counted in this build";
	LogIn();
	// The two arguments run through all six pairs of 0 or 1 with -1, 0 or 1, each pair twice.
	for (int i = 0; i < 12; ++i)
		AddMail(i % 2, i % 3 - 1);
	g_challenge.eState = c.eChallengeState;
	UiForm* pScreen = Open(c.pFactory);
	ASSERT_NE(pScreen, nullptr);
	Slot(eVlServerPost_GetChallenges).eState = eVlServerPostState_Done;
	Steps(40);
	ASSERT_EQ(pManager->GetTopForm(), pScreen);

	HeapCounter_StartOwn();
	for (int n = 0; n < 10; ++n)
		pScreen->Update(0.016f);
	// The count is taken before the check, whose own message may allocate.
	const int nOwn = HeapCounter_StopOwn();
	EXPECT_EQ(nOwn, 0) << HeapCounter_DescribeOwn(0);
}

INSTANTIATE_TEST_SUITE_P(Screens, ChallengeScreensQuietFrame, ::testing::Values(
	QuietFrameCase{"challenges", &FormFactory_Challenges, eChallengeNew},
	QuietFrameCase{"received challenges", &FormFactory_ChallengesView, eChallengeNew},
	QuietFrameCase{"intro", &FormFactory_ChallengeIntro, eChallengeNew},
	QuietFrameCase{"accept", &FormFactory_ChallengeAccept, eChallengeFetched},
	QuietFrameCase{"send", &FormFactory_ChallengeSend, eChallengeRecorded},
	QuietFrameCase{"won", &FormFactory_ChallengeSend, eChallengeWon}));

}   // namespace
