#include "support/scenario/TrickScenario.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/TrickTables.h"
#include "game/GameTouchScripts.h"
#include "game/frame/GameFrame.h"
#include "media/LocalisationManager.h"
#include "support/GLTest.h"

// The play tips name gestures; each is made as its words say, from standstill and rolling, and
// makes the trick it names.

namespace
{

constexpr int32_t k_nTextNollieTip = 222;

TouchScriptEvent Event(double fTimeMs, TouchScriptEvent::Kind eKind, float x, float y)
{
	return GameTouchScripts_Event(fTimeMs, eKind, 1, x, y);
}

class TipGesture : public ::testing::TestWithParam<float>
{
protected:
	void SetUp() override { ASSERT_TRUE(GLTest_MakeContextCurrent()); }
};

// The nollie tip: the nose, the board's far end on the screen, flicked up towards its end and let go.
// (Flicked down the screen, as the tip once said, the nose pops nothing.)
TEST_P(TipGesture, TheNollieTipsFlickPopsANollie)
{
	TrickScenario harness;
	std::string sError;
	ASSERT_TRUE(harness.Start(&sError)) << sError;
	const std::wstring sTip = g_localisationManager.GetText(k_nTextNollieTip).GetChars();
	ASSERT_NE(sTip.find(L"nose up, towards its end"), std::wstring::npos);

	harness.scenario.PlaceBoard(Scenario::Standing(), Scenario::Rolling(GetParam()));
	const VL::Vec2 nose = harness.scenario.Pixel(ScenarioTarget::Board(k_v3Nose));
	const VL::Vec2 middle = harness.scenario.Pixel(ScenarioTarget::Board(k_v3DeckCentre));
	ASSERT_LT(nose.y, middle.y) << "the nose is the far end, up the screen";
	harness.scenario.PlayScript({Event(160.0, TouchScriptEvent::eDown, nose.x, nose.y),
									Event(224.0, TouchScriptEvent::eMove, nose.x, nose.y - 150.0f),
									Event(240.0, TouchScriptEvent::eMove, nose.x, nose.y - 300.0f),
									Event(320.0, TouchScriptEvent::eUp, nose.x, nose.y - 300.0f)},
		16, 2600.0);
	EXPECT_EQ(harness.log.TrickIds(), std::vector<int32_t>{k_nTrickNollie});
	EXPECT_GT(g_nScore, 0);
}

INSTANTIATE_TEST_SUITE_P(Speeds, TipGesture, ::testing::Values(0.0f, 20.0f),
	[](const ::testing::TestParamInfo<float>& info) { return std::string(info.param > 0.0f ? "Rolling" : "Standing"); });

}   // namespace
