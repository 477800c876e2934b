#include "support/scenario/Scenario.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "board/DynamicObjectSkateboard.h"
#include "game/frame/Game.h"
#include "game/hud/Hud.h"
#include "game/sound/BoardSounds.h"
#include "game/sound/StartUpSamples.h"
#include "media/Sound.h"
#include "support/GLTest.h"
#include "support/HeapCounter.h"
#include "ui/UiRenderer.h"

// Whole runs of the game in play on the real physics, the board rolling on level ground: what the
// fingers do to it, and the harness's own promises (repeatable traces, no allocation per step).
namespace
{

using Touches = std::vector<ScenarioTouch>;

constexpr ScenarioAction k_press = ScenarioAction::ePress;
constexpr ScenarioAction k_move = ScenarioAction::eMove;
constexpr ScenarioAction k_release = ScenarioAction::eRelease;

// Press an end, hold it three frames, swipe 300 pixels towards that end (down the screen for the
// tail, which is nearer the camera; up for the nose).
Touches Ollie(const VL::Vec3& v3End, float fSwipe, float fSideways = 0.0f)
{
	return {{10, 0, k_press, ScenarioTarget::Board(v3End)},
		{13, 0, k_move, ScenarioTarget::Here()},
		{15, 0, k_move, ScenarioTarget::Board(v3End, VL::Vec2(fSideways, fSwipe))},
		{70, 0, k_release, ScenarioTarget::Here()}};
}

class Scenarios : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(GLTest_MakeContextCurrent());
		ASSERT_TRUE(scenario.Start());
		scenario.PlaceBoard(Scenario::Standing(), Scenario::Rolling(20.0f));
	}

	// Kinds of the first finger as they changed, from the press on.
	std::vector<int32_t> KindChanges() const
	{
		std::vector<int32_t> kinds;
		for (const ScenarioStep& step : scenario.Steps())
			if (step.first.nTouch >= 0 && (kinds.empty() || kinds.back() != step.first.eKind))
				kinds.push_back(step.first.eKind);
		return kinds;
	}

	// Starts the run again as SetUp does and plays the script for nFrames: every step must be the
	// earlier run's, bit for bit.
	void ExpectTheSameRunAgain(const Touches& script, int nFrames, const std::vector<ScenarioStep>& first)
	{
		ASSERT_TRUE(scenario.Start());
		scenario.PlaceBoard(Scenario::Standing(), Scenario::Rolling(20.0f));
		scenario.Run(script, nFrames);
		const std::vector<ScenarioStep>& second = scenario.Steps();
		ASSERT_EQ(first.size(), second.size());
		for (size_t i = 0; i < first.size(); ++i)
		{
			ASSERT_EQ(std::memcmp(&first[i].frame, &second[i].frame, sizeof(VL::MFrame)), 0) << "step " << i;
			ASSERT_EQ(std::memcmp(&first[i].v3Velocity, &second[i].v3Velocity, sizeof(VL::Vec3)), 0) << "step " << i;
			ASSERT_EQ(std::memcmp(&first[i].v3AngularVelocity, &second[i].v3AngularVelocity, sizeof(VL::Vec3)), 0)
				<< "step " << i;
			ASSERT_EQ(first[i].nWheelMask, second[i].nWheelMask) << "step " << i;
			ASSERT_EQ(first[i].first.eKind, second[i].first.eKind) << "step " << i;
		}
	}

	int Sum(ScenarioHook eHook) const
	{
		int n = 0;
		for (const ScenarioStep& step : scenario.Steps())
			n += step.anHookCalls[eHook];
		return n;
	}

	Scenario scenario;
};

struct OllieCase
{
	const char* szName;
	bool bFakie;   // rolling tail first, the nose nearer the camera
	VL::Vec3 v3End;
	float fSwipe;
	int32_t eHold;
	int32_t ePop;
	int32_t eTrickStart;
};

void PrintTo(const OllieCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class Ollies : public Scenarios, public ::testing::WithParamInterface<OllieCase>
{
};

TEST_P(Ollies, PopTheBoardOffTheGroundAndLandItOnFourWheels)
{
	const OllieCase& c = GetParam();
	VL::MFrame frame = Scenario::Standing();
	if (c.bFakie)
		frame.m33Rotation = VL::Mat33(VL::Vec3(1.0f, 0.0f, 0.0f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(0.0f, 0.0f, 1.0f));
	scenario.PlaceBoard(frame, Scenario::Rolling(20.0f));
	scenario.Run(Ollie(c.v3End, c.fSwipe), 120);
	const std::vector<ScenarioStep>& steps = scenario.Steps();

	EXPECT_EQ(KindChanges(), (std::vector<int32_t>{c.eHold, c.ePop, c.eHold, 4}));
	// The end hold pops in the very step the swipe arrives.
	int nPop = -1;
	for (size_t i = 0; i < steps.size() && nPop < 0; ++i)
		if (steps[i].first.eKind == c.ePop)
			nPop = int(i);
	ASSERT_GE(nPop, 0);
	EXPECT_EQ(steps[size_t(nPop)].first.nFrames, 0);
	// The pop starts the trick; the trick detector ends it with the landing.
	EXPECT_EQ(steps[size_t(nPop)].eTrickStart, c.eTrickStart);
	EXPECT_EQ(steps.back().eTrickStart, 0);
	EXPECT_EQ(Sum(eHookAddTrickStart), 1);
	EXPECT_EQ(steps.back().nOllieVoices, 1);

	int nTakeOff = -1;
	int nLanding = -1;
	for (size_t i = size_t(nPop); i < steps.size(); ++i)
	{
		if (nTakeOff < 0 && steps[i].nWheels == 0)
			nTakeOff = int(i);
		if (nTakeOff >= 0 && nLanding < 0 && steps[i].nWheels > 0)
			nLanding = int(i);
	}
	ASSERT_GE(nTakeOff, 0);
	EXPECT_LE(nTakeOff - nPop, 3);
	ASSERT_GT(nLanding, 0) << "the board never came down";
	EXPECT_GT(nLanding - nTakeOff, 16);
	const ScenarioStep& rest = steps.back();
	EXPECT_EQ(rest.nWheels, 4);
	EXPECT_GT(rest.frame.m33Rotation[1].y, 0.95f);
	for (const ScenarioStep& step : scenario.Steps())
		EXPECT_EQ(step.nStepsInFrame, 1);
}

INSTANTIATE_TEST_SUITE_P(Ends, Ollies,
	::testing::Values(OllieCase{"Tail", false, k_v3Tail, 300.0f, 5, 1, 1}, OllieCase{"Nose", true, k_v3Nose, 300.0f, 6, 2, 1}));

TEST_F(Scenarios, ASidewaysSwipeSpinsThePoppedBoardOneWayOrTheOther)
{
	float afSpin[2] = {};
	for (int nSide = 0; nSide < 2; ++nSide)
	{
		ASSERT_TRUE(scenario.Start());
		scenario.PlaceBoard(Scenario::Standing(), Scenario::Rolling(20.0f));
		scenario.Run(Ollie(k_v3Tail, 300.0f, nSide == 0 ? 200.0f : -200.0f), 30);
		for (const ScenarioStep& step : scenario.Steps())
			if (step.first.eKind == 1)
			{
				const float wy = step.v3AngularVelocity.Dot(step.frame.m33Rotation[1]);
				if (std::fabs(wy) > std::fabs(afSpin[nSide]))
					afSpin[nSide] = wy;
			}
	}
	EXPECT_GE(std::fabs(afSpin[0]), 3.0f);
	EXPECT_GE(std::fabs(afSpin[1]), 3.0f);
	EXPECT_LT(afSpin[0] * afSpin[1], 0.0f);
}

TEST_F(Scenarios, AFingerBesideTheBoardPushesWhenSwipedAndBrakesWhenStill)
{
	// Beside the board, swiped down the screen (towards the camera) three times, then held still.
	const Touches script = {{10, 0, k_press, ScenarioTarget::Hud(560.0f, 700.0f)},
		{12, 0, k_move, ScenarioTarget::Hud(560.0f, 900.0f)}, {13, 0, k_release, ScenarioTarget::Here()},
		{20, 0, k_press, ScenarioTarget::Hud(560.0f, 700.0f)}, {22, 0, k_move, ScenarioTarget::Hud(560.0f, 900.0f)}};
	scenario.Run(script, 24);
	const std::vector<ScenarioStep>& steps = scenario.Steps();
	const float fBefore = -steps[9].v3Velocity.z;
	const float fPushed = -steps[23].v3Velocity.z;
	EXPECT_EQ(steps[11].first.eKind, 0);
	EXPECT_GT(fPushed, fBefore + 5.0f);
	scenario.Run(script, 200);
	EXPECT_LT(scenario.Body().v3Velocity.Length(), 0.5f) << "held still, the finger brakes the board to a stop";
}

TEST_F(Scenarios, TwoFingersOnTheDeckTurnTheBoard)
{
	const Touches script = {{10, 0, k_press, ScenarioTarget::Board(VL::Vec3(0.0f, -0.4f, 0.8f))},
		{10, 1, k_press, ScenarioTarget::Board(VL::Vec3(0.0f, -0.4f, -0.8f))},
		{18, 1, k_move, ScenarioTarget::Board(VL::Vec3(0.0f, -0.4f, -0.8f), VL::Vec2(-150.0f, 0.0f))}};
	scenario.Run(script, 50);
	const std::vector<ScenarioStep>& steps = scenario.Steps();
	EXPECT_EQ(steps[12].first.eKind, 3);
	EXPECT_EQ(steps[12].second.eKind, 3);
	const VL::Vec3 z0 = steps[9].frame.m33Rotation[2];
	const VL::Vec3 z1 = steps.back().frame.m33Rotation[2];
	EXPECT_GT(std::fabs(z0.Cross(z1).y), 0.1f) << "the heading turned";
}

TEST_F(Scenarios, TheSameScriptGivesTheSameTraceAndAllocatesNothingPerStep)
{
	const Touches script = Ollie(k_v3Tail, 300.0f, 60.0f);
	scenario.Run(script, 5);
	HeapCounter_Start();
	scenario.Run(script, 75);
	const int nAllocations = HeapCounter_Stop();
	if (HeapCounter_Available())
	{
		EXPECT_EQ(nAllocations, 0);
	}
	const std::vector<ScenarioStep> first = scenario.Steps();
	ExpectTheSameRunAgain(script, 80, first);
}

}

namespace
{

// A finger pressed before a run's first step reads what the last step saw of the board's contacts
// and of the coping assist: a new run must find them as a fresh process has them, not as the last
// run left them.
TEST_F(Scenarios, ARunFindsTheStateAFreshProcessHasWhateverTheLastRunLeft)
{
	const Touches script = {{0, 0, k_press, ScenarioTarget::Board(k_v3Tail)},
		{20, 0, k_release, ScenarioTarget::Here()}};
	scenario.Run(script, 40);
	const std::vector<ScenarioStep> first = scenario.Steps();
	ExpectTheSameRunAgain(script, 40, first);
}

// A start-up's shut-down leaves the game's sample handles naming slots of the mixer it deleted, and
// a countdown leaves its calls queued on the HUD with their sounds; a run's own mixer holds its
// ollies and footsteps in those slots. The run hears its own pop and nothing else.
TEST_F(Scenarios, ANewRunHearsNoHandleOrMessageAnEarlierMixerLeft)
{
	scenario.Stop();
	for (int32_t i = 0; i < k_nStartUpSampleCount; ++i)
		*g_aStartUpSamples[i].ppHandle = Sound_FromSlot(i);
	g_hud.AddMessage(L"Ready", 0, Sound_FromSlot(7), 0.0f);
	ASSERT_TRUE(scenario.Start());
	// The run loads its ollies and footsteps; every other handle names no sample.
	Sound** const appOwn[] = {&g_pSoundOllie1, &g_pSoundOllie2, &g_pSoundOllie3, &g_ppSoundFootStepsConcrete[0],
		&g_ppSoundFootStepsConcrete[1], &g_ppSoundFootStepsConcrete[2], &g_ppSoundFootStepsWood[0],
		&g_ppSoundFootStepsWood[1], &g_ppSoundFootStepsWood[2], &g_ppSoundFootStepsGrass[0], &g_ppSoundFootStepsGrass[1],
		&g_ppSoundFootStepsGrass[2]};
	for (const StartUpSample& row : g_aStartUpSamples)
	{
		const Sound* pSound = *row.ppHandle;
		if (std::find(std::begin(appOwn), std::end(appOwn), row.ppHandle) == std::end(appOwn))
		{
			EXPECT_TRUE(pSound == nullptr || !Sound_IsLoaded(pSound)) << row.szFile;
		}
	}
	scenario.PlaceBoard(Scenario::Standing(), Scenario::Rolling(20.0f));
	scenario.Run(Ollie(k_v3Tail, 300.0f), 120);
	for (const ScenarioStep& step : scenario.Steps())
	{
		ASSERT_LE(step.nOllieVoices, 1) << "tick " << step.nPlayTick;
		for (int i = 0; i < 3; ++i)
			ASSERT_EQ(step.anFootstepVoices[i], 0) << "set " << i << ", tick " << step.nPlayTick;
	}
	EXPECT_EQ(scenario.Steps().back().nOllieVoices, 1);
}

// A start-up lays out the HUD with the spin-camera and slow-motion buttons at the screen's side,
// and they take any finger that lands within twice their width. A run plays with those buttons
// off, as a fresh process has them: a push beside the board there is a push, whatever ran before.
TEST_F(Scenarios, AFingerNearWhereAnEarlierHudPutItsSideButtonsStillPushes)
{
	scenario.Stop();
	// The HUD this test lays out would take the fingers of the tests after it, even when it stops at
	// a failed assertion.
	struct HudLeftAsItWas
	{
		UiRenderer& renderer = UiRenderer::GetInstance();
		const int nOldUiWidth = renderer.nUiWidth;
		const int nOldUiHeight = renderer.nUiHeight;
		~HudLeftAsItWas()
		{
			g_hud = Hud();
			for (HudButton*& pButton : g_ppHudButtons)
				pButton = nullptr;
			renderer.nUiWidth = nOldUiWidth;
			renderer.nUiHeight = nOldUiHeight;
		}
	} restore;
	restore.renderer.nUiWidth = 640;
	restore.renderer.nUiHeight = 960;
	g_hud = Hud();
	g_hud.fWidth = 640.0f;
	g_hud.fHeight = 960.0f;
	g_hud.fButtonScale = 1.0f;
	ASSERT_TRUE(Hud_CreateGameButtons(g_hud, false));
	g_game.bShowSpinCamButton = 1;
	g_game.bShowSlowMoButton = 1;
	g_game.SetGrabAndSpinButtonPos();
	ASSERT_TRUE(scenario.Start());
	scenario.PlaceBoard(Scenario::Standing(), Scenario::Rolling(20.0f));
	const Touches script = {{10, 0, k_press, ScenarioTarget::Hud(90.0f, 560.0f)},
		{12, 0, k_move, ScenarioTarget::Hud(90.0f, 720.0f)}};
	scenario.Run(script, 24);
	const std::vector<ScenarioStep>& steps = scenario.Steps();
	EXPECT_EQ(Hud_GetButtonTouchMask(eHudButtonSpinCam) | Hud_GetButtonTouchMask(eHudButtonSlowMo) |
			Hud_GetButtonTouchMask(eHudButtonJoint),
		0u);
	EXPECT_GT(-steps[23].v3Velocity.z, -steps[9].v3Velocity.z + 5.0f) << "the finger pushed the board";
}

}
