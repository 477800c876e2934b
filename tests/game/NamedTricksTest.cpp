#include "support/scenario/Scenario.h"

#include <gtest/gtest.h>


#include "board/TrickState.h"
#include "board/TrickTables.h"
#include "game/GameFrame.h"
#include "game/TrickDetector.h"
#include "media/LocalisationManager.h"
#include "support/GLTest.h"
#include "support/TrickLog.h"

namespace
{
using Touches = std::vector<ScenarioTouch>;

constexpr ScenarioAction k_press = ScenarioAction::ePress;
constexpr ScenarioAction k_move = ScenarioAction::eMove;
constexpr ScenarioAction k_release = ScenarioAction::eRelease;

// The replay's code of a trick's start.
constexpr uint8_t k_nTrickStartCode = 194;

// Press an end, hold it, swipe towards that end (and sideways by fSideways pixels), let go later.
Touches Pop(const VL::Vec3& v3End, float fSwipe, float fSideways = 0.0f)
{
	return {{10, 0, k_press, ScenarioTarget::Board(v3End)},
		{13, 0, k_move, ScenarioTarget::Here()},
		{15, 0, k_move, ScenarioTarget::Board(v3End, VL::Vec2(fSideways, fSwipe))},
		{70, 0, k_release, ScenarioTarget::Here()}};
}

// The scenario harness with the trick records reset and the trick log listening.
class NamedTricks : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(GLTest_MakeContextCurrent());
	}
	void Start()
	{
		ASSERT_TRUE(scenario.Start());
		// The names as the game shows them (the harness has made the build tree the bundle).
		g_localisationManager.SetFileName(LocalisationManager::eLanguageEnglish, "text/english.bin");
		g_localisationManager.SetLanguage(LocalisationManager::eLanguageEnglish);
		TrickState_Reset();
		LandedTrickLog_Clear();
		g_nScore = 0;
		log.Clear();
		log.Install();
		scenario.PlaceBoard(Scenario::Standing(), Scenario::Rolling(20.0f));
	}

	Scenario scenario;
	TrickLog log;
};

struct NamedTrickCase
{
	const char* szName;
	Touches script;
	int32_t nTrick;
	const wchar_t* szShown;
};

void PrintTo(const NamedTrickCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class NamedTrick : public NamedTricks, public ::testing::WithParamInterface<NamedTrickCase>
{
};

// A gesture as a player makes it on a board rolling at 20 on level ground, seen from behind: the
// pop's start, the trick, the name the HUD was asked to show and the landed points.
TEST_P(NamedTrick, IsRecognisedFromTheGesture)
{
	const NamedTrickCase& c = GetParam();
	Start();
	scenario.Run(c.script, 150);
	ASSERT_FALSE(log.events.empty());
	EXPECT_EQ(ReplayEvent_Code(log.events[0]), k_nTrickStartCode);
	EXPECT_EQ(log.TrickIds(), std::vector<int32_t>{c.nTrick});
	// The trick's name, then the combo's running score.
	ASSERT_EQ(log.texts.size(), 2u);
	EXPECT_EQ(log.texts[0], c.szShown);
	EXPECT_EQ(log.texts[1].rfind(L"Score: ", 0), 0u) << "the combo's score";
	ASSERT_EQ(g_landedTrickLog.nLanded, 1);
	EXPECT_EQ(g_nScore, g_landedTrickLog.aLanded[0].nPoints);
	// Near the table value: the board lands close to its line of travel.
	const int32_t nTable = g_pnTrickScores[c.nTrick];
	EXPECT_LE(g_nScore, nTable);
	EXPECT_GE(g_nScore, nTable * 7 / 10);
	EXPECT_EQ(g_eTrickStart, 0);
	EXPECT_EQ(s_nTrickTime, 0);
}

INSTANTIATE_TEST_SUITE_P(Gestures, NamedTrick, ::testing::Values(
	NamedTrickCase{"TailPop", Pop(k_v3Tail, 300.0f), 16, L"Ollie"},
	NamedTrickCase{"TailPopSwipedRight", Pop(k_v3Tail, 300.0f, 400.0f), 8, L"Pop Shove-it"},
	NamedTrickCase{"TailPopSwipedLeft", Pop(k_v3Tail, 300.0f, -600.0f), 9, L"Frontside Pop Shove-it"}));
}   // namespace
