/*
 * Checks the scrolling tip box: which tip is drawn, where it enters, how fast it moves and when it
 * ends. Reset clears the tip and works out the speed, StartRandomTip places a new tip beyond the
 * right edge, and Update moves it until it has left on the left. The speed comes from the step
 * time when there is no UI manager and from the framebuffer width when there is one, so the tests
 * come in two fixtures. The width is a game global, which both fixtures set back to 0.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "game/frame/Game.h"
#include "game/hud/Tips.h"
#include "support/GLTest.h"
#include "ui/UiTestManager.h"

namespace
{

class TipsBox : public ::testing::Test
{
protected:
	void SetUp() override { g_game.nFramebufferWidth = 750; }
	void TearDown() override { g_game.nFramebufferWidth = 0; }

	Tips tips;
};

// The tips' texts follow one another in the language files.
TEST(TipsTexts, EachTipHasItsOwnTextInTipOrder)
{
	for (int32_t i = 0; i < Tips::k_nNumTips; ++i)
		EXPECT_EQ(g_szTipsId[i], 220 + i) << i;
}

// The rows fit 2 units for each sixtieth of a second, rounded to whole sixtieths: 0.02 is 1.2 of
// them and gives 2, 0.05 is 3 and gives 6.
TEST_F(TipsBox, ResetEndsTheTipAndScrollsByTheStepTimeWithoutAUiManager)
{
	struct Case { float fStepTime; float fSpeed; };
	for (const Case& c : {Case{0.016f, 2.0f}, Case{0.02f, 2.0f}, Case{0.0333f, 4.0f}, Case{0.05f, 6.0f}})
	{
		tips.nTip = 7;
		tips.fX = 123.0f;
		tips.fStepTime = c.fStepTime;
		tips.Reset();
		EXPECT_EQ(tips.nTip, Tips::k_nNoTip) << c.fStepTime;
		EXPECT_EQ(tips.fX, 0.0f) << c.fStepTime;
		EXPECT_EQ(tips.fSpeed, c.fSpeed) << c.fStepTime;
	}
}

TEST_F(TipsBox, ATipNeverRepeatsTheLastOneAndEntersBeyondTheRightEdge)
{
	// A fixed seed gives the same draws on every run with the same C library.
	srand(27);
	bool abSeen[Tips::k_nNumTips] = {};
	for (int i = 0; i < 200; ++i)
	{
		const int32_t nLast = tips.nLastTip;
		// StartRandomTip does nothing while a tip shows, so the one before has to be ended first.
		// Reset leaves nLastTip alone, which is what rules out a repeat.
		tips.Reset();
		tips.StartRandomTip();
		ASSERT_NE(tips.nTip, nLast) << "draw " << i;
		ASSERT_GE(tips.nTip, 0);
		ASSERT_LT(tips.nTip, Tips::k_nNumTips);
		EXPECT_EQ(tips.nLastTip, tips.nTip);
		// A tip enters 30 units beyond the right edge: 750 + 30.
		EXPECT_EQ(tips.fX, 780.0f);
		abSeen[tips.nTip] = true;
	}
	for (int i = 0; i < Tips::k_nNumTips; ++i)
		EXPECT_TRUE(abSeen[i]) << "tip " << i << " never drawn";
}

TEST_F(TipsBox, NoTipStartsWhileOneShowsOrWhileTipsAreOff)
{
	tips.nTip = 5;
	tips.nLastTip = 5;
	tips.fX = 40.0f;
	tips.StartRandomTip();
	EXPECT_EQ(tips.nTip, 5);
	EXPECT_EQ(tips.nLastTip, 5);
	EXPECT_EQ(tips.fX, 40.0f);

	// Switching tips off does not stop Reset from clearing the box; it stops a new tip from
	// starting, so nLastTip keeps its 5.
	tips.bEnabled = 0;
	tips.Reset();
	tips.StartRandomTip();
	EXPECT_EQ(tips.nTip, Tips::k_nNoTip);
	EXPECT_EQ(tips.nLastTip, 5);
	EXPECT_EQ(tips.fX, 0.0f);
}

// With the UI manager the step follows the framebuffer's width against the UI's 640 units.
class TipsBoxWithUi : public GLTest
{
protected:
	void TearDown() override
	{
		g_game.nFramebufferWidth = 0;
		GLTest::TearDown();
	}
};

TEST_F(TipsBoxWithUi, ResetScrollsInProportionToTheFramebuffer)
{
	UiTestManager manager;
	Tips tips;
	struct Case { int nWidth; float fSpeed; };
	// The speed is 2 for each whole 640 units of width: 1536 / 640 is 2.4, which counts as 2 and
	// gives 4.
	for (const Case& c : {Case{640, 2.0f}, Case{1280, 4.0f}, Case{750, 2.0f}, Case{1536, 4.0f}, Case{2048, 6.0f}})
	{
		g_game.nFramebufferWidth = c.nWidth;
		tips.Reset();
		EXPECT_EQ(tips.fSpeed, c.fSpeed) << c.nWidth;
	}
}

TEST_F(TipsBox, NineUpdatesMeasureTheStepThenATipScrollsOffTheLeftEdge)
{
	g_game.nFramebufferWidth = 640;
	// The 7 is a marker no calculation here yields. It survives eight updates, and the ninth
	// stores the step time and replaces it.
	tips.fSpeed = 7.0f;
	for (int i = 0; i < 8; ++i)
		tips.Update();
	EXPECT_EQ(tips.fSpeed, 7.0f);
	tips.Update();
	EXPECT_EQ(tips.nUpdates, 9);
	EXPECT_NEAR(tips.fStepTime, 0.016f, 1e-6f);
	EXPECT_EQ(tips.fSpeed, 2.0f);

	srand(3);
	tips.StartRandomTip();
	ASSERT_NE(tips.nTip, Tips::k_nNoTip);
	EXPECT_EQ(tips.fX, 670.0f);
	// Set by hand so that the end is known: the text is gone once fX is below -(300 + 10).
	tips.nTextWidth = 300;
	tips.Update();
	EXPECT_EQ(tips.fX, 668.0f);
	// 670 to -310 is 490 steps of 2; the step that goes below -310 ends it.
	int nSteps = 1;
	while (tips.nTip != Tips::k_nNoTip && nSteps < 1000)
	{
		tips.Update();
		++nSteps;
	}
	EXPECT_EQ(nSteps, 491);
	EXPECT_EQ(tips.fX, 0.0f);
	EXPECT_EQ(tips.fSpeed, 2.0f);

	// Tips off: a tip on screen stands still.
	tips.StartRandomTip();
	tips.bEnabled = 0;
	const float fX = tips.fX;
	tips.Update();
	EXPECT_EQ(tips.fX, fX);
}

TEST_F(TipsBoxWithUi, TheMeasuredStepScrollsExactlyTwoPixelsOnAFramebufferAsWideAsTheUi)
{
	UiTestManager manager;
	struct Case { int nWidth; float fSpeed; };
	for (const Case& c : {Case{640, 2.0f}, Case{1280, 4.0f}, Case{1536, 4.0f}})
	{
		Tips tips;
		g_game.nFramebufferWidth = c.nWidth;
		for (int i = 0; i < 9; ++i)
			tips.Update();
		EXPECT_EQ(tips.fSpeed, c.fSpeed) << c.nWidth;
		// Further updates leave the measure alone.
		tips.Update();
		EXPECT_EQ(tips.nUpdates, 9);
	}
}

} // namespace
