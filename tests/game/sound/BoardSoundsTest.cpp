/*
 * Runs the board's looping sounds on a real mixer and checks level, pitch step and voice after
 * Game::UpdateSkateboardSounds. That call reads global state (board body, wheel count, volumes,
 * world and camera) and drives the rolling, skid and ambience loops from it. The fixture therefore
 * fills those globals first and clears them before its mixer goes away. Samples have to be loaded
 * before an update, since a loop plays through the mixer slot its sound names.
 */
#include "game/sound/BoardSounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "board/DynamicObjectSkateboard.h"
#include "board/TrickState.h"
#include "game/camera/Camera.h"
#include "game/frame/Game.h"
#include "game/frame/GameStep.h"
#include "media/InAudioMixer.h"
#include "media/MixerState.h"
#include "media/Sound.h"
#include "media/SoundMgr.h"
#include "support/HeapCounter.h"
#include "support/TestBuild.h"
#include "world/World.h"

namespace
{

std::string ResPath(const char* szName)
{
	return std::string(TestBuild_BinaryDir()) + "/res/" + szName;
}

// The live mixer with the board's loops loaded as the game loads them, a board body with four
// wheels on the ground, and full volumes.
class BoardSounds : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// The loops ramp from silence: one an earlier test of the process left playing would not.
		for (LoopingSound* p : AllLoops())
			*p = LoopingSound();
		ASSERT_TRUE(mixer.Initialise());
		mix.nMasterVolume = k_nMixerUnityVolume;
		g_pSoundMgr = &soundMgr;
		// Slot 0's handle reads as no sound to a loop: something else takes it first.
		ASSERT_EQ(mixer.LoadSample(ResPath("sound/zb_go.wav").c_str(), 128, 1), 0);
		for (int i = 0; i < k_nRollingSounds; ++i)
			g_ppSoundRollingList[i] = Load(g_pszRollingSoundFiles[i]);
		g_pSkid = Load(g_pszSkidSoundFile);
		g_pSkidWood = Load(g_pszSkidWoodSoundFile);
		for (int i = 0; i < k_nScrapeSounds; ++i)
			g_pSoundScrapeList[i] = Load(g_pszScrapeSoundFiles[i]);
		g_pSoundEnvironmental1 = Load("sound/zb_atmos_park_lp.wav");
		g_pSoundEnvironmental2 = Load("sound/zb_atmos_busy_city_lp.wav");

		for (int i = 0; i < 4; ++i)
			body.wheels.Append().nFlags = VL::DynamicObjectSkateboard::k_nWheelOnGround;
		g_pDynamicObjectSkateboard = &body;
		g_nNumWheelsOnGround = 4;
		// True lets the update play the loops and false keeps them silent, as the test of
		// StopSoundLoops shows; with false here the level checks would have nothing to measure.
		g_bSoundLoopsOff = true;
		g_game.fSoundFxVolume = 1.0f;
		g_game.fAmbientVolume = 1.0f;
	}

	void TearDown() override
	{
		for (LoopingSound* p : AllLoops())
			*p = LoopingSound();
		// Back to no samples, as the process started: the slots name this test's mixer only, and a
		// later mixer's sample in the same slot would otherwise play as a board loop.
		for (Sound*& p : g_ppSoundRollingList)
			p = nullptr;
		for (Sound*& p : g_pSoundScrapeList)
			p = nullptr;
		g_pSkid = g_pSkidWood = nullptr;
		g_pSoundEnvironmental1 = g_pSoundEnvironmental2 = nullptr;
		g_pDynamicObjectSkateboard = nullptr;
		g_pWorld = nullptr;
		g_pCamera = nullptr;
		g_nNumWheelsOnGround = 0;
		g_bSoundLoopsOff = false;
		g_pSoundMgr = nullptr;
		// The mixer goes last, once no global names one of its slots any more.
		mixer.Finalise();
	}

	Sound* Load(const char* szName)
	{
		const int nSlot = mixer.LoadSample(ResPath(szName).c_str(), k_nBoardLoopPriority, k_nBoardLoopVoices);
		// ASSERT_GT would not compile here because it returns void from a function with a result.
		// Above 0 is required since slot 0 is already taken and reads as no sound.
		EXPECT_GT(nSlot, 0) << szName;
		return Sound_FromSlot(nSlot);
	}

	// The order matters: the four single loops come first, so index 4 is the first rolling loop,
	// which the stop test relies on.
	static std::vector<LoopingSound*> AllLoops()
	{
		std::vector<LoopingSound*> loops = {&g_loopingSoundSkid, &g_loopingSoundSkidWood,
			&g_loopingSoundEnvironmental1, &g_loopingSoundEnvironmental2};
		for (LoopingSound& loop : g_pLoopingSoundRollingList)
			loops.push_back(&loop);
		for (LoopingSound& loop : g_pLoopingSoundScrapeList)
			loops.push_back(&loop);
		return loops;
	}

	void SetGround(const uint32_t (&pnAttributes)[4])
	{
		for (int i = 0; i < 4; ++i)
			body.wheels[i].nGroundAttribute = pnAttributes[i];
	}

	// A handle is the voice index plus one, so call this just for a loop that has a voice; a zero
	// handle would index voice -1.
	static int Step(const LoopingSound& loop) { return mix.voices[loop.nHandle - 1].nStep.load(); }

	InAudioMixer mixer;
	SoundMgr soundMgr;
	VL::DynamicObjectSkateboard body;
};

// One ground attribute per wheel, with the level each kind of rolling loop should reach in a
// single update.
struct RollingCase
{
	const char* szName;
	uint32_t pnGround[4];
	float fSpeed;
	float fVolume;
	float pfTargets[3];   // concrete, wood, grass
};

class Rolling : public BoardSounds, public ::testing::WithParamInterface<RollingCase>
{
};

TEST_P(Rolling, EachKindRollsByItsWheels)
{
	const RollingCase& c = GetParam();
	SetGround(c.pnGround);
	g_game.fSoundFxVolume = c.fVolume;
	body.v3Velocity = VL::Vec3(0.0f, 0.0f, c.fSpeed);
	g_game.UpdateSkateboardSounds(0.0f, 0.0f, 0.0f);
	for (int i = 0; i < 3; ++i)
	{
		EXPECT_NEAR(g_pLoopingSoundRollingList[i].fLevel, c.pfTargets[i], 1e-6f) << i;
		// A loop with a zero target must not hold a voice, or silent surfaces would use up the
		// mixer's voices.
		EXPECT_EQ(g_pLoopingSoundRollingList[i].HasVoice(), c.pfTargets[i] > 0.0f) << i;
		if (c.pfTargets[i] > 0.0f)
		{
			EXPECT_EQ(Step(g_pLoopingSoundRollingList[i]), BoardSounds_RollingStep(c.fSpeed));
		}
	}
}

// At speed 10 a concrete wheel adds 0.03 and a wood wheel 0.02, so two of each give 0.06 and 0.04.
// Kinds 0 and 0x100000 both count as concrete. In GrassKinds the 0x400000 wheel is silent and the
// other three make up 0.09.
INSTANTIATE_TEST_SUITE_P(Cases, Rolling,
	::testing::Values(RollingCase{"ConcreteAndWood", {0, 0x200000, 0x100000, 0x200000}, 10.0f, 1.0f, {0.06f, 0.04f, 0}},
		RollingCase{"EffectsVolumeScales", {0, 0x200000, 0x100000, 0x200000}, 10.0f, 0.5f, {0.03f, 0.02f, 0}},
		RollingCase{"GrassKinds", {0x300000, 0x600000, 0x600000, 0x400000}, 10.0f, 1.0f, {0, 0, 0.09f}},
		RollingCase{"SilentKinds", {0x400000, 0x500000, 0x700000, 0xf00000}, 10.0f, 1.0f, {0, 0, 0}},
		RollingCase{"FullAtSpeed", {0x100000, 0x100000, 0x100000, 0x100000}, 60.0f, 1.0f, {0.6f, 0, 0}},
		RollingCase{"AtRest", {0, 0, 0, 0}, 0.0f, 1.0f, {0, 0, 0}}),
	[](const ::testing::TestParamInfo<RollingCase>& info) { return std::string(info.param.szName); });

TEST(BoardSoundSteps, RollingAndSkidStepsFollowSpeed)
{
	// The values fit 512 × (1 + 0.03 × speed), cut to an integer: speed 10 gives 665.6 and so 665,
	// while 33.3 and 33.34 fall on either side of 1024.
	const std::pair<float, int> pRolling[] = {{0.0f, 512}, {10.0f, 665}, {33.3f, 1023}, {33.34f, 1024}};
	for (const auto& [s, n] : pRolling)
		EXPECT_EQ(BoardSounds_RollingStep(s), n) << s;
	EXPECT_EQ(BoardSounds_SkidStep(16.0f), 1225);
	EXPECT_EQ(BoardSounds_SkidStep(0.0f), 870);
}

// The strength grows from a sideways speed of about 3.33 and is capped at 1. With grip it takes
// 133.33 more to reach full, so 130 gives 126.67 / 133.33 = 0.95; loose grip takes 66.67 and a
// coping slide 666.67.
struct SkidCase
{
	const char* szName;
	float fSideGrip;
	float fSideways;
	float fExpectedStrength;   // k
	bool bCopingSlide = false;
};

class Skid : public BoardSounds, public ::testing::WithParamInterface<SkidCase>
{
};

TEST_P(Skid, StrengthFollowsTheSidewaysSpeed)
{
	const SkidCase& c = GetParam();
	// Two wheels on concrete, one on wood and one on a silent kind: at 0.25 a wheel, the concrete
	// skid must come out twice as loud as the wood one.
	SetGround({0, 0x100000, 0x200000, 0x400000});
	body.fSideGrip = c.fSideGrip;
	body.v3Velocity = VL::Vec3(c.fSideways, 0.0f, 5.0f);
	g_bCoapingBoardSlideHack = c.bCopingSlide;
	g_game.UpdateSkateboardSounds(0.0f, 0.0f, 0.0f);
	// The coping flag is global and TearDown does not touch it, so it is cleared right after the
	// update that needs it.
	g_bCoapingBoardSlideHack = false;
	if (c.fExpectedStrength == 0.0f)
	{
		EXPECT_EQ(g_loopingSoundSkid.fLevel, 0.0f);
		EXPECT_EQ(g_loopingSoundSkidWood.fLevel, 0.0f);
	}
	else
	{
		// The tolerance below is wider than the quietest levels: strength 0.00005 gives 0.000025.
		// This check is what tells such a level from silence.
		EXPECT_GT(g_loopingSoundSkid.fLevel, 0.0f);
		EXPECT_NEAR(g_loopingSoundSkid.fLevel, 0.25f * c.fExpectedStrength * 2.0f, 1e-4f);
		EXPECT_NEAR(g_loopingSoundSkidWood.fLevel, 0.25f * c.fExpectedStrength, 1e-4f);
		ASSERT_TRUE(g_loopingSoundSkid.HasVoice());
		EXPECT_EQ(Step(g_loopingSoundSkid), BoardSounds_SkidStep(c.fSideways));
	}
}

INSTANTIATE_TEST_SUITE_P(Cases, Skid,
	::testing::Values(SkidCase{"GripAudible", 4.7f, 3.34f, 0.00005f}, SkidCase{"GripSilent", 4.7f, 3.33f, 0.0f},
		SkidCase{"LooseAudible", 0.5f, 3.34f, 0.0001f}, SkidCase{"LooseSilent", 0.5f, 3.33f, 0.0f},
		SkidCase{"GripFull", 4.7f, 136.7f, 1.0f}, SkidCase{"GripNearlyFull", 4.7f, 130.0f, 0.95f},
		SkidCase{"LooseFull", 0.5f, 70.0f, 1.0f}, SkidCase{"LooseHalf", 0.5f, 36.6667f, 0.5f},
		SkidCase{"Sideways16", 4.7f, 16.0f, 0.095f}, SkidCase{"CopingAudible", 4.7f, 3.34f, 0.00001f, true},
		SkidCase{"CopingSilent", 4.7f, 3.33f, 0.0f, true}, SkidCase{"CopingFull", 4.7f, 670.0f, 1.0f, true},
		SkidCase{"CopingBeforeLooseGrip", 0.5f, 335.0f, 0.4975f, true}),
	[](const ::testing::TestParamInfo<SkidCase>& info) { return std::string(info.param.szName); });

TEST_F(BoardSounds, NoWheelDownNoSkid)
{
	SetGround({0, 0, 0, 0});
	body.v3Velocity = VL::Vec3(100.0f, 0.0f, 0.0f);
	g_game.UpdateSkateboardSounds(0.0f, 0.0f, 0.0f);
	ASSERT_GT(g_loopingSoundSkid.fLevel, 0.0f);
	// The wheels' own flags still say they are on the ground, so the global count alone must
	// silence the skid, and within one update.
	g_nNumWheelsOnGround = 0;
	g_game.UpdateSkateboardSounds(0.0f, 0.0f, 0.0f);
	EXPECT_EQ(g_loopingSoundSkid.fLevel, 0.0f);
	EXPECT_EQ(g_loopingSoundSkidWood.fLevel, 0.0f);
}

struct AmbienceCase
{
	const char* szName;
	int nPark;
	float fAlong;          // units from the fade's origin along its direction
	float fAmbient;
	float pfTargets[2];
};

class Ambience : public BoardSounds, public ::testing::WithParamInterface<AmbienceCase>
{
};

// The ambience loops may move by at most 0.1 per update, unlike the rolling ones. The highest
// target, 0.5, takes five updates, so twelve leave room to settle.
TEST_P(Ambience, LoopsRampToTheParksLevels)
{
	const AmbienceCase& c = GetParam();
	World world(c.nPark);
	g_pWorld = &world;
	Camera camera;
	// The direction has length one, so fAlong is a true distance along the fade from its origin.
	camera.transform.v3Translation = VL::Vec3(-150.39288f, 17.325756f, -15.318015f)
		+ VL::Vec3(0.934f, 0.0896f, -0.346f) * c.fAlong;
	g_pCamera = &camera;
	g_game.fAmbientVolume = c.fAmbient;
	float pfLast[2] = {0.0f, 0.0f};
	for (int k = 0; k < 12; ++k)
	{
		g_game.UpdateSkateboardSounds(0.0f, 0.0f, 0.0f);
		const float pfLevels[2] = {g_loopingSoundEnvironmental1.fLevel, g_loopingSoundEnvironmental2.fLevel};
		for (int i = 0; i < 2; ++i)
			EXPECT_LE(std::fabs(pfLevels[i] - pfLast[i]), 0.1f + 1e-6f) << k;
		std::copy(pfLevels, pfLevels + 2, pfLast);
	}
	// world and camera are locals of this test, so the globals drop them before they are
	// destroyed.
	g_pWorld = nullptr;
	g_pCamera = nullptr;
	EXPECT_NEAR(pfLast[0], c.pfTargets[0], 1e-3f);
	EXPECT_NEAR(pfLast[1], c.pfTargets[1], 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Cases, Ambience,
	::testing::Values(AmbienceCase{"OtherPark", 2, 0.0f, 1.0f, {0.5f, 0.0f}},
		AmbienceCase{"OtherParkQuieter", 3, 100.0f, 0.5f, {0.25f, 0.0f}},
		AmbienceCase{"FirstParkAtTheOrigin", 0, 0.0f, 1.0f, {0.25f, 0.125f}},
		AmbienceCase{"FirstParkFurtherOn", 0, 100.0f, 1.0f, {0.375f, 0.0f}},
		AmbienceCase{"FirstParkBehind", 0, -100.0f, 0.8f, {0.1f, 0.2f}}),
	[](const ::testing::TestParamInfo<AmbienceCase>& info) { return std::string(info.param.szName); });

// Stopping must take the voices away but keep the levels, so that turning the loops on again
// resumes at the same loudness. No camera is set, and the first ambience loop still has to get a
// voice.
TEST_F(BoardSounds, StoppedLoopsStayQuietUntilTurnedOnAgain)
{
	World world(0);
	g_pWorld = &world;
	SetGround({0, 0x200000, 0, 0x200000});
	body.v3Velocity = VL::Vec3(20.0f, 0.0f, 20.0f);
	for (int k = 0; k < 3; ++k)
		g_game.UpdateSkateboardSounds(0.0f, 0.0f, 0.0f);
	// This voice is started through the manager and belongs to no LoopingSound, so the check over
	// the mixer's voices is the one that covers it.
	ASSERT_EQ(g_pSoundMgr->PlaySound(g_pSoundScrapeList[0], 65536, 1) != 0, true);
	g_pLoopingSoundScrapeList[1].Update(g_pSoundScrapeList[1], 1.0f, 1.0f, 0.5f);
	ASSERT_TRUE(g_loopingSoundSkid.HasVoice());
	ASSERT_TRUE(g_loopingSoundEnvironmental1.HasVoice());
	ASSERT_TRUE(g_pLoopingSoundScrapeList[1].HasVoice());
	std::vector<float> levels;
	for (LoopingSound* p : AllLoops())
		levels.push_back(p->fLevel);

	g_game.StopSoundLoops();
	auto ExpectQuiet = [&](const char* szWhen)
	{
		for (LoopingSound* p : AllLoops())
			EXPECT_FALSE(p->HasVoice()) << szWhen;
		// A voice that does not loop may play on; it ends by itself.
		for (const MixerVoice& voice : mix.voices)
			EXPECT_TRUE(voice.pSample.load() == nullptr || voice.nLoop == 0) << szWhen;
	};
	ExpectQuiet("stopped");
	EXPECT_FALSE(g_bSoundLoopsOff);
	g_game.UpdateSkateboardSounds(0.0f, 0.0f, 0.0f);
	ExpectQuiet("updated while off");
	std::vector<float> kept;
	for (LoopingSound* p : AllLoops())
		kept.push_back(p->fLevel);
	EXPECT_EQ(kept, levels);

	g_bSoundLoopsOff = true;
	g_game.UpdateSkateboardSounds(0.0f, 0.0f, 0.0f);
	EXPECT_TRUE(g_pLoopingSoundRollingList[0].HasVoice());
	EXPECT_TRUE(g_pLoopingSoundRollingList[1].HasVoice());
	EXPECT_TRUE(g_loopingSoundSkid.HasVoice());
	// Index 4 in AllLoops is the first rolling loop. The speed has not changed, so it returns to
	// its old level at once.
	EXPECT_NEAR(g_pLoopingSoundRollingList[0].fLevel, levels[4], 1e-6f);
	g_pWorld = nullptr;
}

TEST_F(BoardSounds, AStepAllocatesNothing)
{
	if (!HeapCounter_Available())
		GTEST_SKIP() << "no allocation hook in this build";
	SetGround({0, 0x200000, 0x600000, 0x100000});
	body.v3Velocity = VL::Vec3(12.0f, 0.0f, 20.0f);
	// This first update starts the voices and stays outside the count, so what is measured is a
	// step with its loops already running.
	g_game.UpdateSkateboardSounds(0.0f, 0.0f, 0.0f);
	HeapCounter_Start();
	g_game.UpdateSkateboardSounds(0.0f, 0.0f, 0.0f);
	EXPECT_EQ(HeapCounter_Stop(), 0);
}

// Every board loop runs on seamlessly: the jump from its last frame to its first is smaller than
// the median step between neighbouring frames.
TEST_F(BoardSounds, EveryLoopHasASeamlessJoin)
{
	std::vector<Sound*> sounds(g_ppSoundRollingList, g_ppSoundRollingList + k_nRollingSounds);
	sounds.push_back(g_pSkid);
	sounds.push_back(g_pSkidWood);
	sounds.insert(sounds.end(), g_pSoundScrapeList, g_pSoundScrapeList + k_nScrapeSounds);
	// Two skids plus the rolling and scrape lists; the count fails when a list grows, as a
	// reminder to look at the new loop too.
	ASSERT_EQ(sounds.size(), 12u);
	for (Sound* pSound : sounds)
	{
		const MixerSample& sample = mix.samples[Sound_GetSlot(pSound)];
		ASSERT_NE(sample.pData, nullptr);
		ASSERT_GT(sample.nLength, 22050);
		std::vector<int> steps;
		for (int i = 1; i < sample.nLength; ++i)
			steps.push_back(std::abs(sample.pData[i] - sample.pData[i - 1]));
		// nth_element puts just the middle value in its sorted place, which is enough for a median
		// and cheaper than sorting every step of a long sample.
		std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
		const int nMedian = steps[steps.size() / 2];
		// A silent sample would have a median of 0, and no join could then be strictly smaller
		// than it.
		EXPECT_GT(nMedian, 0);
		EXPECT_LT(std::abs(sample.pData[sample.nLength - 1] - sample.pData[0]), nMedian) << Sound_GetSlot(pSound);
	}
}

} // namespace
