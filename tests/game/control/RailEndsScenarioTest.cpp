#include "game/FirstParkRide.h"

#include "engine/Collision.h"
#include "game/GameTouchScripts.h"
#include "game/camera/Camera.h"
#include "game/frame/Game.h"
#include "support/GLTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

// A board rolling into the end of a rail, as it did from two of the first park's starts when a light
// push let the ollie come down short of the rail: its nose meets the rail's end post at rolling speed.
// With the bail option on, as a fresh game has it, the rider is thrown off and the board put back;
// with it off, or pushed into the post from standing with no ollie, the board is bumped round the
// post once it has stopped there. Either way it is gone from the post within a second of stopping:
// a board left on a post reads as stuck.
// Each ride is the one the starts' check rode from there, played through the game's own touch path at 60 and
// at 144 frames a second: two pushes swiped down to 700 (or a mouse drawn down 400 pixels over the
// push's 336 ms), the tail flicked down at the line's frame and 5 and 10 frames either side, then a
// finger held on the deck; or the pushes alone.

namespace
{

struct RailEndCase
{
	const char* szName;
	StartPosition place;  // as a start row: where the board sets off and the camera behind it
	int nPushes;
	int nLineFrame;       // the start's line pops here
	VL::Vec3 v3Post;      // the rail's end post the board rolls into
	VL::Vec3 v3Towards;   // the way the board rolls into it
};

struct RailEndRow
{
	RailEndCase c;
	bool bPops;            // the ollie at the line's frame moved by nPopShift; else the pushes alone
	int nPopShift;
	bool bDragged;
	bool bCrashOption;
	double fFramePeriodMs;
};

void PrintTo(const RailEndRow& row, std::ostream* pStream)
{
	*pStream << row.c.szName << (row.bPops ? ", pop " + std::to_string(row.nPopShift) : std::string(", no pop"))
			 << (row.bDragged ? ", dragged push" : ", swiped push") << (row.bCrashOption ? ", crash option on" : ", crash option off")
			 << ", frames of " << row.fFramePeriodMs << " ms";
}

TouchScriptEvent Event(int nFrame, TouchScriptEvent::Kind eKind, uint64_t nId, float x, float y)
{
	return GameTouchScripts_Event(16.0 * nFrame, eKind, nId, x, y);
}

// The check's ride at 60 frames a second, on the frames' own times: pushes swiped from 500 to 700
// beside the board at once before the finger is let go, or drawn down 400 pixels at an even pace;
// then, with bPops, the ollie at nPop and a finger held on the deck's middle.
std::vector<TouchScriptEvent> Ride(int nPushes, bool bPops, int nPop, bool bDragged)
{
	constexpr int k_anPress[] = {5, 45};
	constexpr int k_anRelease[] = {26, 66};
	std::vector<TouchScriptEvent> events;
	for (int i = 0; i < nPushes; ++i)
	{
		const uint64_t nId = uint64_t(10 + i);
		events.push_back(Event(k_anPress[i], TouchScriptEvent::eDown, nId, 560.0f, 500.0f));
		const int nMoves = k_anRelease[i] - 1 - k_anPress[i];
		const float fTo = bDragged ? 900.0f : 700.0f;
		for (int nMove = bDragged ? 1 : nMoves; nMove <= nMoves; ++nMove)
			events.push_back(Event(k_anPress[i] + nMove, TouchScriptEvent::eMove, nId, 560.0f,
				500.0f + (fTo - 500.0f) * float(nMove) / float(nMoves)));
		events.push_back(Event(k_anRelease[i], TouchScriptEvent::eUp, nId, 560.0f, fTo));
	}
	if (!bPops)
		return events;
	events.push_back(Event(nPop, TouchScriptEvent::eDown, 1, 320.0f, 634.0f));
	events.push_back(Event(nPop + 4, TouchScriptEvent::eMove, 1, 320.0f, 784.0f));
	events.push_back(Event(nPop + 5, TouchScriptEvent::eMove, 1, 322.0f, 940.0f));
	events.push_back(Event(nPop + 10, TouchScriptEvent::eUp, 1, 322.0f, 940.0f));
	events.push_back(Event(nPop + 12, TouchScriptEvent::eDown, 2, 320.0f, 600.0f));
	events.push_back(Event(nPop + 200, TouchScriptEvent::eUp, 2, 320.0f, 600.0f));
	return events;
}

// The game's steps in a second.
constexpr int32_t k_nASecond = 60;

// Where two of the first park's starts stood while the rails here were their lines: the board rolls
// along the low rail's line into its post, or beside the ledge into the post of the short rail
// beyond it.
constexpr StartPosition k_lowRails = {{-115.0f, 0.95f, -24.0f}, {0.0f, -1.570796f, 0.0f}, {-119.98f, 6.5206f, -24.0f}};
constexpr StartPosition k_ledge = {{-140.0f, 0.95f, -14.0f}, {0.0f, -1.570796f, 0.0f}, {-144.98f, 6.5206f, -14.0f}};

class RailEndRide : public ::testing::Test, protected FirstParkRide
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(GLTest_MakeContextCurrent());
		ASSERT_TRUE(scenario.Start(1, k_nFirstParkRide));
		g_game.bCrashCam = 1;
	}
	void TearDown() override { g_game.bCrashCam = 0; }

	// At the post: standing still, up to a board's length before it and beside it by less than the
	// board is wide.
	bool AtThePost(const ScenarioStep& step) const
	{
		const VL::Vec3 p = step.frame.v3Translation;
		const float fBefore = -Along(p);
		const float fSpeed = VL::Vec3(step.v3Velocity.x, 0.0f, step.v3Velocity.z).Length();
		return fSpeed < 1.0f && fBefore > 0.0f && fBefore < 6.0f && std::fabs(Across(p)) < 1.5f;
	}

	// The longest the board stood at the post, in the game's steps (60 a second), before it rolled
	// away, was put back at a start or its rider was thrown; a stand the ride ends in counts to the
	// ride's end.
	int32_t LongestStand() const
	{
		int32_t nLongest = 0;
		int32_t nStoodFrom = -1;
		const std::vector<ScenarioStep>& steps = scenario.Steps();
		for (size_t i = 0; i < steps.size(); ++i)
		{
			const ScenarioStep& step = steps[i];
			const bool bPutBack = i > 0 && (step.frame.v3Translation - steps[i - 1].frame.v3Translation).Length() > 5.0f;
			if (!AtThePost(step) || step.bCrashed || bPutBack)
			{
				nStoodFrom = -1;
				continue;
			}
			if (nStoodFrom < 0)
				nStoodFrom = step.nPlayTick;
			nLongest = std::max(nLongest, step.nPlayTick - nStoodFrom);
		}
		return nLongest;
	}
};

class RailEnds : public RailEndRide, public ::testing::WithParamInterface<RailEndRow>
{
};

TEST_P(RailEnds, ABoardRollingIntoARailsEndNeverStandsAgainstIt)
{
	const RailEndRow& row = GetParam();
	const RailEndCase& c = row.c;
	g_game.bCrashCam = row.bCrashOption ? 1 : 0;
	PlaceAt(c.place, c.v3Post, c.v3Post + c.v3Towards);
	const int nPop = c.nLineFrame + row.nPopShift;
	scenario.PlayScript(Ride(c.nPushes, row.bPops, nPop, row.bDragged), row.fFramePeriodMs, 16.0 * (nPop + 420));

	const int32_t nStood = LongestStand();
	const std::vector<ScenarioStep>& steps = scenario.Steps();
	// Thrown off: the crash ran, or the board was put back at a start.
	bool bBailed = false;
	float fNearest = 1e9f;
	for (size_t i = 0; i < steps.size(); ++i)
	{
		bBailed = bBailed || steps[i].bCrashed || (i > 0 && (steps[i].frame.v3Translation - steps[i - 1].frame.v3Translation).Length() > 5.0f);
		if (std::fabs(Across(steps[i].frame.v3Translation)) < 1.5f)
			fNearest = std::min(fNearest, -Along(steps[i].frame.v3Translation));
	}
	// Pushed alone, nothing turns the board off its line: a ride that never meets the post tests
	// nothing (these rows once rode from starts that had moved away).
	if (!row.bPops)
	{
		EXPECT_LT(fNearest, 6.0f) << c.szName << ": pushed alone, the board never reaches the post (nearest " << fNearest << ")";
	}
	const VL::Vec3 p = steps.back().frame.v3Translation;
	std::printf("%s: %s, stood at the post %d steps at most, ends %.1f before the post and %.1f beside it\n", c.szName,
		bBailed ? "bailed" : "rode on", int(nStood), double(-Along(p)), double(Across(p)));
	EXPECT_LT(nStood, k_nASecond) << c.szName << ": the board stands with its nose against the rail's end post for " << nStood
								 << " steps; it ends " << -Along(p) << " before it and " << Across(p) << " beside it";
}

std::vector<RailEndRow> Rows()
{
	const RailEndCase cases[] = {
		// The low rail's post stands a unit in from its end.
		{"LowRailsOwnPost", k_lowRails, 2, 129, VL::Vec3(-56.7f, 0.0f, -24.0f), VL::Vec3(1.0f, 0.0f, 0.0f)},
		{"ShortRailPastTheLedge", k_ledge, 1, 129, VL::Vec3(-103.7f, 0.0f, -13.9f), VL::Vec3(1.0f, 0.0f, 0.0f)},
	};
	std::vector<RailEndRow> rows;
	for (const RailEndCase& c : cases)
		for (bool bCrashOption : {true, false})
			for (bool bDragged : {false, true})
				for (double fPeriodMs : {16.0, 1000.0 / 144.0})
				{
					for (int nShift : {-10, -5, 0, 5, 10})
						rows.push_back({c, true, nShift, bDragged, bCrashOption, fPeriodMs});
					rows.push_back({c, false, 0, bDragged, bCrashOption, fPeriodMs});
				}
	return rows;
}

INSTANTIATE_TEST_SUITE_P(FirstPark, RailEnds, ::testing::ValuesIn(Rows()),
	[](const ::testing::TestParamInfo<RailEndRow>& info) {
		const RailEndRow& row = info.param;
		const int nShift = row.nPopShift;
		const std::string sPop = row.bPops ? "Pop" + std::string(nShift < 0 ? "Early" : "Late") + std::to_string(std::abs(nShift))
										   : std::string("NoPop");
		return std::string(row.c.szName) + sPop + (row.bDragged ? "Dragged" : "Swiped") +
			(row.bCrashOption ? "" : "CrashOptionOff") + (row.fFramePeriodMs < 10.0 ? "At144Hz" : "At60Hz");
	});

// What the knock keeps of the board's last flight belongs to the run it flew in. The board is
// dropped where the low rail's start stood and, still in the air a quarter of a second later, the
// game resets: a respawn, or the run's reset. Then it rolls at the rail's end post at 15 from 12
// before it, with no flight since: it is bumped round the post as any board rolling in is, not
// thrown off as one come down from the air.
enum class ResetBy
{
	eRespawn,
	eRunReset,
};

struct ResetRow
{
	const char* szName;
	ResetBy eBy;
	double fFramePeriodMs;
};

void PrintTo(const ResetRow& row, std::ostream* pStream)
{
	*pStream << row.szName;
}

class RailEndAfterAReset : public RailEndRide, public ::testing::WithParamInterface<ResetRow>
{
};

TEST_P(RailEndAfterAReset, ForgetsTheLastRunsFlight)
{
	const ResetRow& row = GetParam();
	const VL::Vec3 v3Post(-56.7f, 0.0f, -24.0f);
	const VL::Vec3 v3Towards(1.0f, 0.0f, 0.0f);
	PlaceAt(k_lowRails, v3Post, v3Post + v3Towards);
	VL::MFrame frame = scenario.Body().frame;
	const float fStandingY = frame.v3Translation.y;
	frame.v3Translation.y += 6.0f;
	scenario.PlaceBoard(frame);
	scenario.PlayScript({}, row.fFramePeriodMs, 240.0);
	ASSERT_EQ(scenario.Steps().back().nWheels, 0) << "in the air";
	if (row.eBy == ResetBy::eRespawn)
		g_game.ReSpawn(false);
	else
		g_game.ClearVariables();

	VL::Vec3 p = v3Post - v3Towards * 12.0f;
	VL::Collision ground;
	ASSERT_TRUE(Camera_TestLineDown(VL::Vec3(p.x, fStandingY + 3.0f, p.z), 10.0f, ground)) << "the ground before the post";
	p.y = ground.v3Position.y + 1.0f;
	const VL::Vec3 Y(0.0f, 1.0f, 0.0f);
	scenario.PlaceBoard(VL::MFrame(VL::Mat33(Y.Cross(v3Towards), Y, v3Towards), p), v3Towards * 15.0f);
	scenario.PlaceCamera();
	scenario.PlayScript({}, row.fFramePeriodMs, 6000.0);

	float fNearest = 1000.0f;
	for (const ScenarioStep& step : scenario.Steps())
		fNearest = std::min(fNearest, -Along(step.frame.v3Translation));
	EXPECT_LT(fNearest, 5.0f) << "the board reaches the post";
	EXPECT_EQ(g_game.bCrashed, 0) << "the rider is not thrown";
	EXPECT_LT(LongestStand(), k_nASecond) << "the board stands against the post";
}

INSTANTIATE_TEST_SUITE_P(FirstPark, RailEndAfterAReset,
	::testing::Values(ResetRow{"RespawnAt60Hz", ResetBy::eRespawn, 16.0},
		ResetRow{"RespawnAt144Hz", ResetBy::eRespawn, 1000.0 / 144.0},
		ResetRow{"RunResetAt60Hz", ResetBy::eRunReset, 16.0},
		ResetRow{"RunResetAt144Hz", ResetBy::eRunReset, 1000.0 / 144.0}),
	[](const ::testing::TestParamInfo<ResetRow>& info) { return std::string(info.param.szName); });

}   // namespace
