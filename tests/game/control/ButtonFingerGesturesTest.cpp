#include "support/scenario/TrickScenario.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/DynamicObjectSkateboard.h"
#include "game/control/BoardHooks.h"
#include "support/GLTest.h"

// A finger resting on the slow-motion (or spin-camera) button while the other pops the tail: the
// resting finger holds a finger record, yet the ollie must be the one a single finger makes, popped
// and landed upright, whether the button was pressed before the tail or after it. The HUD is a
// stand-in that says which touch rests on the button; the finger itself stays clear of the board
// and of any button a HUD left by another test could have there (a real slow-motion button would
// slow the run down).

namespace
{

// The touch slots the fake HUD says rest on the button.
uint32_t s_nRestingSlots = 0;
int s_nRestingButton = k_nHudButtonSlowMo;

struct ButtonFingerCase
{
	const char* szName;
	int nButton;
	const char* szScript;   // the tail pop of ollie.txt with a second finger held on the button
};

void PrintTo(const ButtonFingerCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

// The tail pop alone, on a board standing still, as the frame-rate gestures play it.
constexpr const char* k_szTailPop = "160 down 1 320 634\n224 move 1 320 784\n240 move 1 322 940\n1800 up 1 322 940\n";

struct PopRun
{
	std::vector<int32_t> tricks;
	ScenarioStep last;
};

bool Play(const char* szScript, int nButton, uint32_t nRestingSlots, PopRun* pRun)
{
	TrickScenario harness;
	std::string sError;
	if (!harness.Start(&sError))
	{
		ADD_FAILURE() << sError;
		return false;
	}
	s_nRestingButton = nButton;
	s_nRestingSlots = nRestingSlots;
	g_boardHooks.pfnHudButtonTouchMask = [](int n) { return n == s_nRestingButton ? s_nRestingSlots : 0u; };
	harness.scenario.PlaceBoard(Scenario::Standing(), Scenario::Rolling(0.0f));
	std::vector<TouchScriptEvent> events;
	if (!TouchScript_Parse(szScript, &events, &sError))
	{
		ADD_FAILURE() << sError;
		return false;
	}
	harness.scenario.PlayScript(events, 16, 2400.0);
	pRun->tricks = harness.log.TrickIds();
	pRun->last = harness.scenario.Steps().back();
	return true;
}

class ButtonFingerGesture : public ::testing::TestWithParam<ButtonFingerCase>
{
protected:
	void SetUp() override { ASSERT_TRUE(GLTest_MakeContextCurrent()); }
};

TEST_P(ButtonFingerGesture, LeavesTheOllieOfOneFingerPoppedAndLandedUpright)
{
	const ButtonFingerCase& c = GetParam();
	PopRun alone;
	ASSERT_TRUE(Play(k_szTailPop, c.nButton, 0, &alone));
	ASSERT_FALSE(alone.tricks.empty()) << "the tail pop alone lands a trick";
	EXPECT_GT(alone.last.frame.m33Rotation[1].y, 0.9f);

	// The script's first touch takes slot 0 and the second slot 1: the button's finger is the one
	// whose touch comes first in it.
	const bool bButtonFirst = std::string(c.szScript).rfind("50 down 2", 0) == 0;
	PopRun withButton;
	ASSERT_TRUE(Play(c.szScript, c.nButton, bButtonFirst ? 1u : 2u, &withButton));
	EXPECT_EQ(withButton.tricks, alone.tricks);
	EXPECT_GT(withButton.last.frame.m33Rotation[1].y, 0.9f) << "the board lands on its wheels";
	EXPECT_EQ(withButton.last.nWheels, 4);
}

INSTANTIATE_TEST_SUITE_P(Buttons, ButtonFingerGesture, ::testing::Values(
	ButtonFingerCase{"SlowMotionHeldBeforeThePop", k_nHudButtonSlowMo,
		"50 down 2 600 800\n160 down 1 320 634\n224 move 1 320 784\n240 move 1 322 940\n1800 up 1 322 940\n"
		"2300 up 2 600 800\n"},
	ButtonFingerCase{"SlowMotionPressedWhileTheTailIsHeld", k_nHudButtonSlowMo,
		"160 down 1 320 634\n192 down 2 600 800\n224 move 1 320 784\n240 move 1 322 940\n1800 up 1 322 940\n"
		"2300 up 2 600 800\n"},
	ButtonFingerCase{"SpinCameraHeldBeforeThePop", k_nHudButtonSpinCam,
		"50 down 2 600 800\n160 down 1 320 634\n224 move 1 320 784\n240 move 1 322 940\n1800 up 1 322 940\n"
		"2300 up 2 600 800\n"}),
	[](const ::testing::TestParamInfo<ButtonFingerCase>& info) { return std::string(info.param.szName); });

}   // namespace
