#include "support/scenario/TrickScenario.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/DynamicObjectSkateboard.h"
#include "game/GameTouchScripts.h"
#include "game/control/TouchSteps.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "support/GLTest.h"

// One gesture, played as the shell plays a touch script, in frames of 16 ms (one step each) and of
// 30, 12, 75, 120, 144 and 240 frames a second: game time keeps to the touch clock, each frame's
// touches reach the fixed steps their times fall in, so the gesture makes the same tricks for the
// same points and the board takes the same path whatever the frame rate. The scripts' times are
// on the 16 ms steps; played a few milliseconds later they fall between steps, and between the
// frames of any rate.

namespace
{

struct GestureCase
{
	const char* szName;
	const char* szScript;      // in tests/game/touches
	float fRollingSpeed;       // the board rolls nose first at this speed when the script starts
	double fDurationMs;
	bool bTricks;              // the gesture lands at least one trick
	float fMostApart;          // the board's centre at the same step, at most this far from the 60 Hz run's
	double fLaterMs;           // the script plays this much later than its times
};

void PrintTo(const GestureCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

struct GestureRun
{
	std::vector<int32_t> tricks;
	std::vector<std::wstring> names;   // the HUD's trick names, without the combo's score
	std::vector<ScenarioStep> frames;
	int32_t nScore = 0;
	double fRealMs = 0.0;   // the touch clock's time over the frames played
	double fGameMs = 0.0;   // the game time they ran: the steps and what is left towards the next
};

bool Play(const GestureCase& c, double fFramePeriodMs, GestureRun* pRun)
{
	TrickScenario harness;
	std::string sError;
	if (!harness.Start(&sError))
	{
		ADD_FAILURE() << sError;
		return false;
	}
	harness.scenario.PlaceBoard(Scenario::Standing(), Scenario::Rolling(c.fRollingSpeed));
	const uint32_t nTickAtStart = g_game.nPlayTick;
	const float fLeftAtStart = g_gameFrameTimes.fTotalDt;
	std::vector<TouchScriptEvent> events = GameTouchScripts_Read(c.szScript);
	for (TouchScriptEvent& event : events)
		event.fTimeMs += c.fLaterMs;
	harness.scenario.PlayScript(events, fFramePeriodMs, c.fDurationMs);
	pRun->fRealMs = double(harness.scenario.FrameCount()) * fFramePeriodMs;
	pRun->fGameMs = double(g_game.nPlayTick - nTickAtStart) * double(k_fStepSeconds) * 1000.0 +
		double(g_gameFrameTimes.fTotalDt - fLeftAtStart) * 1000.0;
	pRun->tricks = harness.log.TrickIds();
	for (const std::wstring& sText : harness.log.texts)
		if (sText.rfind(L"Score: ", 0) != 0)
			pRun->names.push_back(sText);
	pRun->frames = harness.scenario.Steps();
	pRun->nScore = g_nScore;
	return true;
}

std::string Narrow(const std::vector<std::wstring>& names)
{
	std::string s;
	for (const std::wstring& sName : names)
	{
		for (wchar_t c : sName)
			s += char(c);
		s += "; ";
	}
	return s;
}

class FrameRateGesture : public ::testing::TestWithParam<GestureCase>
{
protected:
	void SetUp() override { ASSERT_TRUE(GLTest_MakeContextCurrent()); }
};

TEST_P(FrameRateGesture, MakesTheSameTricksAndPathAtAnyFrameRate)
{
	const GestureCase& c = GetParam();
	GestureRun at60;
	ASSERT_TRUE(Play(c, 16.0, &at60));
	if (c.bTricks)
		ASSERT_FALSE(at60.tricks.empty()) << "the gesture lands a trick at 60 frames a second";
	else
		ASSERT_TRUE(at60.tricks.empty());
	EXPECT_NEAR(at60.fGameMs, at60.fRealMs, 0.5) << "a 16 ms frame runs one step";

	// Frames of 30 and 12 a second in whole milliseconds, and the fast displays' as they come.
	for (double fFramePeriodMs : {33.0, 83.0, 1000.0 / 75.0, 1000.0 / 120.0, 1000.0 / 144.0, 1000.0 / 240.0})
	{
		SCOPED_TRACE(std::to_string(fFramePeriodMs) + " ms frames");
		GestureRun run;
		ASSERT_TRUE(Play(c, fFramePeriodMs, &run));
		EXPECT_EQ(run.tricks, at60.tricks) << Narrow(run.names) << " against " << Narrow(at60.names);
		EXPECT_EQ(run.names, at60.names) << Narrow(run.names);
		EXPECT_NEAR(run.nScore, at60.nScore, 0.05 * at60.nScore) << "the same points, within a few percent";
		EXPECT_NEAR(run.fGameMs, run.fRealMs, 0.01 * run.fRealMs) << "game time keeps to real time";
		ASSERT_FALSE(run.frames.empty());

		// The board at the step each frame ended on, against the 60 Hz run at that step.
		size_t nCompared = 0;
		float fFarthest = 0.0f;
		int32_t nFarthestTick = 0;
		for (const ScenarioStep& frame : run.frames)
		{
			for (const ScenarioStep& reference : at60.frames)
			{
				if (reference.nPlayTick != frame.nPlayTick)
					continue;
				const float fApart = (frame.frame.v3Translation - reference.frame.v3Translation).Length();
				if (fApart > fFarthest)
				{
					fFarthest = fApart;
					nFarthestTick = frame.nPlayTick;
				}
				++nCompared;
				break;
			}
		}
		EXPECT_GT(nCompared * 2, run.frames.size()) << "most frames end on a step the 60 Hz run ended on too";
		EXPECT_LE(fFarthest, c.fMostApart) << "at step " << nFarthestTick;

		const VL::Vec3 v3Start = at60.frames.front().frame.v3Translation;
		const float fTravel60 = (at60.frames.back().frame.v3Translation - v3Start).Length();
		const float fTravel = (run.frames.back().frame.v3Translation - v3Start).Length();
		EXPECT_NEAR(fTravel, fTravel60, 0.1f * fTravel60 + 0.2f) << "the board travels as far";
	}
}

INSTANTIATE_TEST_SUITE_P(Gestures, FrameRateGesture, ::testing::Values(
	GestureCase{"Ollie", "ollie.txt", 20.0f, 2000.0, true, 0.5f, 0.0},
	GestureCase{"Kickflip", "kickflip.txt", 20.0f, 2200.0, true, 0.5f, 0.0},
	GestureCase{"PopShoveIt", "pop-shove-it.txt", 20.0f, 2000.0, true, 0.5f, 0.0},
	GestureCase{"PushesFromStandstill", "pushes.txt", 0.0f, 2400.0, false, 0.5f, 0.0},
	GestureCase{"OllieBetweenSteps", "ollie.txt", 20.0f, 2000.0, true, 0.5f, 7.0},
	GestureCase{"KickflipBetweenSteps", "kickflip.txt", 20.0f, 2200.0, true, 0.5f, 5.0},
	GestureCase{"PopShoveItBetweenSteps", "pop-shove-it.txt", 20.0f, 2000.0, true, 0.5f, 11.0},
	GestureCase{"PushesBetweenSteps", "pushes.txt", 0.0f, 2400.0, false, 0.5f, 3.0}),
	[](const ::testing::TestParamInfo<GestureCase>& info) { return std::string(info.param.szName); });

}   // namespace
