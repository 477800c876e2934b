/*
 * Drives the currency notice and the flow notice one Notifications_Update at a time and checks
 * their state, position and counters after chosen steps. Both are globals fed by other globals:
 * credits come in through StarCreditsNotification_AddCredit, the running line through g_trickFlow,
 * and the game mode, game type and switches decide whether the notices may show. The currency
 * notice enters from the right edge, the flow notice from the left, and the currency waits while
 * the flow notice is up.
 */
#include "game/hud/Notifications.h"

#include <gtest/gtest.h>

#include <vector>

#include "board/TrickState.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/frame/OptionsFile.h"
#include "game/hud/Hud.h"
#include "game/progress/Stats.h"
#include "support/GLTest.h"
#include "support/GameUiFont.h"

// The currency and flow notices' state machines, in free skate on a 640-unit HUD, with the game's
// font for their widths.
namespace
{

// The numbers in nState mean the same for both notices: 0 idle, 1 sliding in, 3 holding at the
// target, 4 counting and then holding the result, 2 sliding out. A full showing runs 0, 1, 3, 4,
// 2, 0.
class Notices : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// Made without a context, the font's shader would fail to compile, and the program's shader
		// cache would keep that failure for every later test.
		ASSERT_TRUE(GLTest_MakeContextCurrent());
		pFont = GameUiFont_Make(temp);
		ASSERT_TRUE(pFont);
		g_pUiFont = pFont.get();
		g_hud = Hud();
		// Both notices, the flow they follow and the switches that send them away start as a
		// fresh process has them, whatever ran before in this process.
		g_notificationSC = StarCreditsNotification();
		g_notificationFlow = FlowNotification();
		g_trickFlow = TrickFlow();
		g_bNotificationsEnabled = false;
		g_bUserSlowMo = false;
		g_bIsSlowMo = false;
		g_eGameMode = eGameModePlay;
		g_eGameType = eGameTypeFreeSkate;
		// The notice shows the sum of the two counts, hence the 120 in the text measured below.
		g_stats.nStarCredits = 100;
		g_stats.nStarCreditsOtherDevices = 20;
	}
	void TearDown() override
	{
		// The global goes first so that it never points at a destroyed font, and the font goes
		// before FreeType shuts down. The test without a font at the end also relies on this being
		// null.
		g_pUiFont = nullptr;
		pFont.reset();
		Font::DeinitialiseFreeType();
		g_notificationSC = StarCreditsNotification();
		g_notificationFlow = FlowNotification();
		g_trickFlow = TrickFlow();
		g_stats.nStarCredits = 0;
		g_stats.nStarCreditsOtherDevices = 0;
		g_eGameMode = eGameModeStartUp;
		g_bNotificationsEnabled = false;
		g_bUserSlowMo = false;
		g_bIsSlowMo = false;
	}
	int32_t Width(const wchar_t* szText) const { return Hud_MeasureText(pFont.get(), 0.6f, szText).width; }
	// Steps until the currency notice's state is not nState (at most nLimit); the steps taken.
	static int StepWhileCurrencyIs(int32_t nState, int nLimit = 1000)
	{
		int n = 0;
		// The limit turns a notice that is stuck in a state into a failed check instead of an
		// endless loop.
		while (g_notificationSC.nState == nState && n < nLimit)
		{
			Notifications_Update();
			++n;
		}
		return n;
	}
	// Sets what the flow notice needs in order to show; bActive without a combo count leaves it
	// idle, as a later test checks.
	void StartLine(float fMultiplier, int32_t nScore)
	{
		g_trickFlow.bActive = 1;
		g_trickFlow.nComboCount = 2;
		g_trickFlow.fMultiplier = fMultiplier;
		g_trickFlow.nFlowScore = nScore;
	}

	TempFolders temp;
	std::unique_ptr<UiFont> pFont;
};

TEST_F(Notices, FiveCreditsSlideInHoldCountInOneByOneHoldAndSlideOut)
{
	StarCreditsNotification_AddCredit(5);
	const StarCreditsNotification& notice = g_notificationSC;
	EXPECT_EQ(notice.fX, 640.0f);
	EXPECT_EQ(notice.nTargetX, 640 - 50 - Width(L"SC 120 + 5"));
	EXPECT_EQ(notice.nState, 0);

	// The first update only changes the state; the second is the first to move the notice, by 16
	// units.
	Notifications_Update();
	EXPECT_EQ(notice.nState, 1);
	Notifications_Update();
	EXPECT_EQ(notice.fX, 624.0f);
	const int nSlide = StepWhileCurrencyIs(1);
	// One step is already taken. For a distance of 200, the remaining 184 need 12 steps, the last
	// one cut short at the target, and 200 / 16 is also 12 in whole numbers.
	EXPECT_EQ(nSlide, (640 - notice.nTargetX) / 16);
	EXPECT_EQ(notice.fX, float(notice.nTargetX));
	// The hold ends once a second has passed: 62 steps of 0.016 s make 0.992 s, 63 make 1.008 s.
	EXPECT_EQ(StepWhileCurrencyIs(3), 63);

	std::vector<int32_t> pending;
	while (notice.nState == 4 && notice.nPending > 0)
	{
		Notifications_Update();
		pending.push_back(notice.nPending);
	}
	ASSERT_FALSE(pending.empty()) << "the notice never counted";
	ASSERT_EQ(pending.back(), 0);
	for (size_t i = 1; i < pending.size(); ++i)
		EXPECT_LE(pending[i - 1] - pending[i], 1) << i;
	// Five credits at one per update would give exactly five entries, so a longer list means some
	// values repeat.
	EXPECT_GT(pending.size(), 5u) << "some steps count nothing";
	EXPECT_LT(pending.size(), 10u);

	EXPECT_GE(StepWhileCurrencyIs(4), 62);
	EXPECT_EQ(notice.nState, 2);
	StepWhileCurrencyIs(2);
	EXPECT_EQ(notice.nState, 0);
	EXPECT_GT(notice.fX, 640.0f);
	Notifications_Update();
	EXPECT_EQ(notice.nState, 0) << "nothing pending: it stays idle";
}

TEST_F(Notices, ALargeAmountCountsDownFast)
{
	StarCreditsNotification_AddCredit(500);
	StepWhileCurrencyIs(0);
	StepWhileCurrencyIs(1);
	StepWhileCurrencyIs(3);
	Notifications_Update();
	// Eight credits went in a single update, where a pending amount of five never lost more than
	// one.
	EXPECT_EQ(g_notificationSC.nPending, 492);
	// More credits while it shows slide it in again from where it is.
	StarCreditsNotification_AddCredit(10);
	EXPECT_EQ(g_notificationSC.nState, 1);
	EXPECT_EQ(g_notificationSC.nPending, 502);
	// A negative or empty amount changes nothing.
	StarCreditsNotification_AddCredit(-3);
	StarCreditsNotification_AddCredit(0);
	EXPECT_EQ(g_notificationSC.nPending, 502);
}

TEST_F(Notices, StatsShowsItsEarnedCreditsThroughTheNotice)
{
	// The fixture does not set this pointer, so it has to be bound already when the test starts.
	EXPECT_EQ(Stats::s_pfnStarCreditsNotice, &StarCreditsNotification_AddCredit);
}

TEST_F(Notices, TheCurrencyWaitsWhileTheFlowNoticeShows)
{
	StartLine(2.0f, 300);
	Notifications_Update();
	ASSERT_EQ(g_notificationFlow.nState, 1);
	StarCreditsNotification_AddCredit(5);
	for (int i = 0; i < 20; ++i)
		Notifications_Update();
	EXPECT_EQ(g_notificationSC.nState, 0);
	EXPECT_EQ(g_notificationSC.nPending, 5);

	// The line is gone and the flow notice has left: the currency comes.
	g_trickFlow = TrickFlow();
	// With the line gone, this update takes the flow notice back to idle; the currency is checked
	// only after the next one.
	Notifications_Update();
	ASSERT_EQ(g_notificationFlow.nState, 0);
	Notifications_Update();
	EXPECT_EQ(g_notificationSC.nState, 1);
}

struct AwayCase
{
	const char* szName;
	GameMode eMode;
	GameType eType;
	// Written to g_bNotificationsEnabled, where true sends the notices away, whatever its name
	// suggests.
	bool bSwitchedOff;
	// A mission or a challenge drops the pending credits; the menus and the switch keep them.
	int32_t nPendingAfter;
};

void PrintTo(const AwayCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class NoticesAway : public Notices, public ::testing::WithParamInterface<AwayCase>
{
};

TEST_P(NoticesAway, SlideOutOfTheWay)
{
	const AwayCase& c = GetParam();
	StartLine(3.0f, 500);
	Notifications_Update();
	Notifications_Update();
	// The state is set by hand because the currency would not leave idle while the flow notice
	// shows.
	g_notificationSC.nState = 3;
	g_notificationSC.nPending = 7;
	g_notificationSC.fX = 500.0f;
	const float fFlowX = g_notificationFlow.fX;

	g_eGameMode = c.eMode;
	g_eGameType = c.eType;
	g_bNotificationsEnabled = c.bSwitchedOff;
	Notifications_Update();
	EXPECT_EQ(g_notificationSC.nState, 2);
	EXPECT_EQ(g_notificationSC.fX, 516.0f);
	EXPECT_EQ(g_notificationSC.nPending, c.nPendingAfter);
	EXPECT_EQ(g_notificationFlow.nState, 2);
	// The same update changes the state and moves the notice, the flow to the left and the
	// currency to the right.
	EXPECT_EQ(g_notificationFlow.fX, fFlowX - 16.0f);
	// 100 steps of 16 units are more than enough to leave the screen. The line is still running,
	// so staying idle shows that the rule goes on holding the flow notice back.
	for (int i = 0; i < 100; ++i)
		Notifications_Update();
	EXPECT_EQ(g_notificationSC.nState, 0);
	EXPECT_EQ(g_notificationFlow.nState, 0) << "and stay away";
}

INSTANTIATE_TEST_SUITE_P(Rules, NoticesAway,
	::testing::Values(AwayCase{"Menus", eGameModeMenus, eGameTypeFreeSkate, false, 7},
		AwayCase{"Mission", eGameModePlay, eGameTypeMission, false, 0},
		AwayCase{"Challenge", eGameModePlay, eGameTypeChallenge, false, 0},
		AwayCase{"SwitchedOff", eGameModePlay, eGameTypeFreeSkate, true, 7}));

TEST_F(Notices, ThePlayersSlowMotionSendsTheFlowNoticeAwayAndKeepsItAway)
{
	StartLine(2.0f, 100);
	// Few enough updates that the notice is still sliding in when slow motion starts.
	for (int i = 0; i < 4; ++i)
		Notifications_Update();
	ASSERT_EQ(g_notificationFlow.nState, 1);
	const float fX = g_notificationFlow.fX;
	g_bUserSlowMo = true;
	g_bIsSlowMo = true;
	Notifications_Update();
	EXPECT_EQ(g_notificationFlow.nState, 2);
	EXPECT_EQ(g_notificationFlow.fX, fX - 16.0f);
	for (int i = 0; i < 100; ++i)
		Notifications_Update();
	EXPECT_EQ(g_notificationFlow.nState, 0);
	// Slow motion that is not the player's own does not.
	g_bUserSlowMo = false;
	// g_bIsSlowMo is still true here; clearing the player's flag alone lets the running line bring
	// the notice back.
	Notifications_Update();
	EXPECT_EQ(g_notificationFlow.nState, 1);
}

TEST_F(Notices, AFinishedLineCountsItsMultiplierDownThenHoldsTheTotal)
{
	StartLine(5.7f, 1000);
	Notifications_Update();
	const FlowNotification& notice = g_notificationFlow;
	// The multiplier is cut to a whole number, 5.7 to 5 and later 6.2 to 6.
	EXPECT_EQ(notice.nMultiplier, 5);
	EXPECT_EQ(notice.nScore, 1000);
	EXPECT_EQ(notice.nTargetX, 50);
	EXPECT_EQ(notice.nTextWidth, Width(L"1000 \x00D7 5"));
	EXPECT_EQ(notice.fX, float(-notice.nTextWidth));
	for (int i = 0; i < 100 && notice.nState == 1; ++i)
		Notifications_Update();
	ASSERT_EQ(notice.nState, 3);
	EXPECT_EQ(notice.fX, 50.0f);
	// The line goes on: the notice follows it.
	g_trickFlow.nFlowScore = 1500;
	g_trickFlow.fMultiplier = 6.2f;
	Notifications_Update();
	EXPECT_EQ(notice.nScore, 1500);
	EXPECT_EQ(notice.nMultiplier, 6);

	// The line ends: the flow pays the multiplied score.
	g_trickFlow.bActive = 0;
	// The score arrives already multiplied, 7500, so the countdown changes only the multiplier and
	// leaves the total alone.
	g_trickFlow.nFlowScore = 1500 * 5;
	g_trickFlow.fMultiplier = 5.0f;
	Notifications_Update();
	EXPECT_EQ(notice.bLineEnded, 1);
	EXPECT_EQ(notice.nState, 4);
	EXPECT_EQ(notice.nScore, 7500);
	std::vector<int> counts;
	for (int i = 1; i <= 20; ++i)
	{
		const int32_t nBefore = notice.nMultiplier;
		Notifications_Update();
		if (notice.nMultiplier != nBefore)
			counts.push_back(i);
	}
	// Each entry is the update where the multiplier drops by one: 5 to 4 at the fourth, then every
	// third update until it reaches 1 at the thirteenth.
	EXPECT_EQ(counts, (std::vector<int>{4, 7, 10, 13}));
	EXPECT_EQ(notice.nMultiplier, 1);
	int nHold = 0;
	while (notice.nState == 4 && nHold < 1000)
	{
		Notifications_Update();
		++nHold;
	}
	// Three seconds are 187.5 steps. The loop above ran seven updates past the last drop, so about
	// eight steps of the hold are already used.
	EXPECT_NEAR(nHold, 3.0 / 0.016 - 8, 3);
	EXPECT_EQ(notice.nState, 2);
	for (int i = 0; i < 100 && notice.nState == 2; ++i)
		Notifications_Update();
	EXPECT_EQ(notice.nState, 0);
}

TEST_F(Notices, WithoutATrickOrAnEndedLineTheFlowNoticeIsIdle)
{
	// A showing notice with no combo and no ended line goes straight to idle, without sliding out.
	g_notificationFlow.nState = 3;
	g_trickFlow.bActive = 1;
	Notifications_Update();
	EXPECT_EQ(g_notificationFlow.nState, 0);
	// An active run with no line of its own does not show either.
	Notifications_Update();
	EXPECT_EQ(g_notificationFlow.nState, 0);
}

TEST(NoticesWithoutFont, MeasureNothingBeforeTheFontExists)
{
	ASSERT_EQ(g_pUiFont, nullptr);
	StarCreditsNotification_AddCredit(3);
	// With no font the text counts as zero wide, leaving 640 - 50 = 590.
	EXPECT_EQ(g_notificationSC.nTargetX, 590);
	// This test has no fixture to clean up, so it resets the global notice itself.
	g_notificationSC = StarCreditsNotification();
}

}
