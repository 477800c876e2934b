/*
 * Checks the board's contact sounds by what the mixer ends up playing: a test sets globals and a
 * body, calls the function under test, then reads voice volumes or loop levels back. The
 * ContactSounds fixture loads the samples into a live mixer and notes each slot in a group, so
 * tests ask which kind of sound plays, not which sample of that kind. The bucket table at the end
 * needs no mixer and tests ContactScan_AddToBuckets alone. Handles, timers and flags are process
 * globals, so SetUp gives them start values and TearDown clears the handles and loops.
 */
#include "game/sound/GameContactSounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "board/DynamicObjectSkateboard.h"
#include "board/TrickState.h"
#include "game/control/ContactScan.h"
#include "game/frame/Game.h"
#include "game/frame/GameStep.h"
#include "game/sound/BoardSounds.h"
#include "media/InAudioMixer.h"
#include "media/LoopingSound.h"
#include "media/MixerState.h"
#include "media/Sound.h"
#include "media/SoundMgr.h"
#include "support/TestBuild.h"

namespace
{

std::string ResPath(const char* szName)
{
	return std::string(TestBuild_BinaryDir()) + "/res/" + szName;
}

// The live mixer with the contact sounds loaded, a board body outside any world (so the scan finds
// no contact), the board sounds on and full volume.
class ContactSounds : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(mixer.Initialise());
		mix.nMasterVolume = k_nMixerUnityVolume;
		g_pSoundMgr = &soundMgr;
		// Slot 0's handle reads as no sound to a loop: something else takes it first.
		ASSERT_EQ(mixer.LoadSample(ResPath("sound/zb_go.wav").c_str(), 128, 1), 0);
		// Both arrays run in step: handle i gets file i. Entries 0 to 2 form the first set and 3
		// to 5 the second, which lets the landing cases tell a single landing sound from a layered
		// pair.
		Sound** apLandings[6] = {&g_pSoundLanding1, &g_pSoundLanding2, &g_pSoundLanding3, &g_pSoundLanding1b,
			&g_pSoundLanding2b, &g_pSoundLanding3b};
		const char* aszLandings[6] = {"sound/sb_ollie_land_a_v1.wav", "sound/sb_ollie_land_a_v2.wav",
			"sound/sb_ollie_land_a_v3.wav", "sound/sb_ollie_land_b_v1.wav", "sound/sb_ollie_land_b_v2.wav",
			"sound/sb_ollie_land_b_v3.wav"};
		for (int i = 0; i < 6; ++i)
			*apLandings[i] = Load(aszLandings[i], i < 3 ? nFirstSet : nSecondSet);
		const char* aszConcrete[3] = {"sound/stack1.wav", "sound/stack2.wav", "sound/stack3.wav"};
		for (int i = 0; i < 3; ++i)
			g_ppSoundImpactsConcrete[i] = Load(aszConcrete[i], nConcrete);
		const char* aszWood[5] = {"sound/sb_wood_stack_v2.wav", "sound/sb_wood_stack_v3.wav", "sound/sb_wood_stack_v4.wav",
			"sound/sb_wood_stack_v5.wav", "sound/sb_wood_stack_v7.wav"};
		for (int i = 0; i < 5; ++i)
			g_ppSoundImpactsWood[i] = Load(aszWood[i], nWood);
		const char* aszGrass[3] = {"sound/sb_stack_grass_v2.wav", "sound/sb_stack_grass_v8.wav", "sound/sb_stack_grass_v9.wav"};
		for (int i = 0; i < 3; ++i)
			g_ppSoundImpactsGrass[i] = Load(aszGrass[i], nGrass);
		for (int i = 0; i < k_nScrapeSounds; ++i)
			g_pSoundScrapeList[i] = Load(g_pszScrapeSoundFiles[i], nScrape);
		// All three take-off handles share one slot, so the take-off test finds the sound
		// whichever handle is played.
		g_pSoundOllie1 = g_pSoundOllie2 = g_pSoundOllie3 = Load("sound/sb_ollie_hit_v1.wav", nTakeOff);

		std::srand(7);
		g_pDynamicObjectSkateboard = nullptr;
		// In spite of its name, true is the setting under which GameContactSounds_Step scans; with
		// false, the end of WithoutContactsTheNormalPointsDown sees no scan at all.
		g_bSoundLoopsOff = true;
		g_game.fSoundFxVolume = 1.0f;
		g_fLevelTime = 10.0f;
		g_fTimeLastOnGround = 0.0f;
		g_fTimeLastOnGround2 = 0.0f;
		g_fTimeofLastCollisionSound = 0.0f;
		// With a last velocity of zero, the velocity a test gives the body is also its change
		// since the last step.
		g_v3LastLinearVelocity = VL::Vec3();
	}

	void TearDown() override
	{
		// The loops are globals and outlive this mixer, so a handle left in one would name a voice
		// of the next test's mixer.
		for (LoopingSound& loop : g_pLoopingSoundScrapeList)
			loop = LoopingSound();
		Sound** apAll[] = {&g_pSoundLanding1, &g_pSoundLanding2, &g_pSoundLanding3, &g_pSoundLanding1b,
			&g_pSoundLanding2b, &g_pSoundLanding3b, &g_pSoundOllie1, &g_pSoundOllie2, &g_pSoundOllie3};
		// Back to the start values: the handle of a failed load; the scrape samples none.
		for (Sound** pp : apAll)
			*pp = Sound_FromSlot(-1);
		for (Sound*& p : g_ppSoundImpactsConcrete)
			p = Sound_FromSlot(-1);
		for (Sound*& p : g_ppSoundImpactsWood)
			p = Sound_FromSlot(-1);
		for (Sound*& p : g_ppSoundImpactsGrass)
			p = Sound_FromSlot(-1);
		for (Sound*& p : g_pSoundScrapeList)
			p = nullptr;
		g_bSoundLoopsOff = false;
		g_nNumWheelsOnGround = 0;
		g_fLevelTime = 0.0f;
		g_v3LastLinearVelocity = VL::Vec3();
		g_bCoapingGrindHackTail = false;
		g_bCoapingBoardSlideHack = false;
		g_pSoundMgr = nullptr;
		mixer.Finalise();
	}

	// Loads a sample and notes its slot in a group.
	Sound* Load(const char* szName, std::vector<int>& group)
	{
		const int nSlot = mixer.LoadSample(ResPath(szName).c_str(), 128, 4);
		EXPECT_GT(nSlot, 0) << szName;
		group.push_back(nSlot);
		return Sound_FromSlot(nSlot);
	}

	// The volumes (mixer units, 256 = unity) of the voices playing a sample of the group.
	static std::vector<int> Playing(const std::vector<int>& group)
	{
		// A voice is in use while its sample pointer is set. Looping voices are skipped so that a
		// scrape loop cannot pass for a one-shot sound. The list has one entry per voice, in voice
		// order: empty means nothing of the group plays, two entries mean two sounds at once.
		std::vector<int> volumes;
		for (const MixerVoice& voice : mix.voices)
			if (voice.pSample.load() && !voice.nLoop)
				for (int nSlot : group)
					if (voice.nSoundIndex == nSlot)
						volumes.push_back(voice.nVolume.load());
		return volumes;
	}

	InAudioMixer mixer;
	SoundMgr soundMgr;
	VL::DynamicObjectSkateboard body;
	std::vector<int> nFirstSet, nSecondSet, nConcrete, nWood, nGrass, nScrape, nTakeOff;
};

struct LandingCase
{
	const char* szName;
	float fAirTime;
	int32_t nWheels;
	float fChangeAlongUp;
	std::vector<int> first;     // voice volumes: the int volume >> 8
	std::vector<int> second;
};

class ContactSoundsLanding : public ContactSounds, public ::testing::WithParamInterface<LandingCase>
{
};

}

TEST_P(ContactSoundsLanding, PlaysByAirTimeAndTheChangeAlongTheBoardsUp)
{
	const LandingCase& c = GetParam();
	g_fTimeLastOnGround = g_fLevelTime - c.fAirTime;
	g_fTimeLastOnGround2 = g_fLevelTime - c.fAirTime;
	g_nNumWheelsOnGround = c.nWheels;
	body.v3Velocity = VL::Vec3(0.0f, c.fChangeAlongUp, 0.0f);
	GameContactSounds_Step(g_game, body);
	EXPECT_EQ(Playing(nFirstSet), c.first);
	EXPECT_EQ(Playing(nSecondSet), c.second);
	EXPECT_EQ(g_fTimeLastOnGround, g_fLevelTime);
	// The first timer restarts with a single wheel down, the second needs three: after
	// OneWheelAfterAir they read 10 and 9.7.
	EXPECT_EQ(g_fTimeLastOnGround2, c.nWheels >= 3 ? g_fLevelTime : g_fLevelTime - c.fAirTime);
}

// 0.1 at full effects volume is 6553 (25 in the voice); 0.9 is 58982 (230).
INSTANTIATE_TEST_SUITE_P(Cases, ContactSoundsLanding,
	::testing::Values(LandingCase{"OneWheelAfterAir", 0.3f, 1, -0.3f, {6553 >> 8}, {}},
		LandingCase{"ShortAir", 0.15f, 4, -0.3f, {}, {}},
		LandingCase{"ThreeWheelsHard", 0.3f, 3, -0.3f, {6553 >> 8}, {}},
		LandingCase{"ThreeWheelsUp", 0.3f, 3, 0.2f, {65536 >> 8}, {58982 >> 8}}),
	[](const ::testing::TestParamInfo<LandingCase>& info) { return std::string(info.param.szName); });

struct ImpactCase
{
	const char* szName;
	float fImpulseSum;
	uint32_t nMaterial;
	int nGroup;     // 0 concrete, 1 wood, 2 grass; -1 none
};

class ContactSoundsImpact : public ContactSounds, public ::testing::WithParamInterface<ImpactCase>
{
};

TEST_P(ContactSoundsImpact, SoundsByTheLargestContactsMaterial)
{
	const ImpactCase& c = GetParam();
	// The scan is filled by hand, so only the choice and loudness of the sound are tested, not the
	// search for contacts. An impulse sum of 5000 gives a volume of 0.632, and 0.632 * 65536 is
	// about 41426; 3000 is too weak to sound.
	ContactScanResult scan;
	scan.fImpulseSum = c.fImpulseSum;
	scan.nImpactMaterial = c.nMaterial;
	GameContactSounds_Play(g_game, body, scan);
	const std::vector<int>* apGroups[3] = {&nConcrete, &nWood, &nGrass};
	for (int g = 0; g < 3; ++g)
	{
		// 1 - e^-1 at full effects volume is 41426 (161 in the voice).
		const std::vector<int> expected = g == c.nGroup ? std::vector<int>{41426 >> 8} : std::vector<int>{};
		EXPECT_EQ(Playing(*apGroups[g]), expected) << g;
	}
	if (c.nGroup < 0)
		return;
	EXPECT_EQ(g_fTimeofLastCollisionSound, g_fLevelTime);
	// A second within 0.1 s stays silent.
	g_fLevelTime += 0.05f;
	GameContactSounds_Play(g_game, body, scan);
	EXPECT_EQ(Playing(*apGroups[c.nGroup]).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, ContactSoundsImpact,
	::testing::Values(ImpactCase{"Concrete", 5000.0f, 0, 0}, ImpactCase{"Hard", 5000.0f, 0x100000, 0},
		ImpactCase{"Wood", 5000.0f, 0x200000, 1}, ImpactCase{"Grass", 5000.0f, 0x300000, 2},
		ImpactCase{"GrassToo", 5000.0f, 0x600000, 2}, ImpactCase{"Weak", 3000.0f, 0x200000, -1}),
	[](const ::testing::TestParamInfo<ImpactCase>& info) { return std::string(info.param.szName); });

TEST_F(ContactSounds, AScrapeLoopPlaysByBucketAndSpeedUpToItsRamp)
{
	ContactScanResult scan;
	// The level is impulse * 5e-6 + speed * 0.025, rising by at most 0.3 in one call. At speed 4,
	// bucket 2 gets 0.000055 + 0.1 = 0.100055, while bucket 5 would get 0.5 + 0.1 = 0.6 and stops
	// at 0.3. Bucket 0 has no impulse, and the speed term alone does not start its loop.
	scan.afScrape[2] = 11.0f;
	scan.afScrape[5] = 100000.0f;
	body.v3Velocity = VL::Vec3(4.0f, 0.0f, 0.0f);
	GameContactSounds_Play(g_game, body, scan);
	EXPECT_NEAR(g_pLoopingSoundScrapeList[2].fLevel, 11.0f * 5e-6f + 0.025f * 4.0f, 1e-6f);
	EXPECT_NEAR(g_pLoopingSoundScrapeList[5].fLevel, 0.3f, 1e-6f) << "the level starts from 0 every step";
	EXPECT_EQ(g_pLoopingSoundScrapeList[0].fLevel, 0.0f);

	// Too slow: every loop silent.
	body.v3Velocity = VL::Vec3(0.7f, 0.0f, 0.0f);
	// The scan is the same as before, so the low speed alone silences the loops, and they drop to
	// 0 within this one call instead of ramping down.
	GameContactSounds_Play(g_game, body, scan);
	for (const LoopingSound& loop : g_pLoopingSoundScrapeList)
		EXPECT_EQ(loop.fLevel, 0.0f);
}

TEST_F(ContactSounds, TheCopingHacksAddToTheirBuckets)
{
	// The empty scan leaves the two flags as the only source of impulse: together they put 50 into
	// bucket 1 and 100 into bucket 3. At speed 2 the levels are 0.00025 + 0.05 and 0.0005 + 0.05,
	// so the tolerance of 1e-6 is fine enough to show the impulse part.
	g_bCoapingGrindHackTail = true;
	g_bCoapingBoardSlideHack = true;
	body.v3Velocity = VL::Vec3(0.0f, 0.0f, 2.0f);
	GameContactSounds_Play(g_game, body, ContactScanResult());
	EXPECT_NEAR(g_pLoopingSoundScrapeList[1].fLevel, 50.0f * 5e-6f + 0.05f, 1e-6f);
	EXPECT_NEAR(g_pLoopingSoundScrapeList[3].fLevel, 100.0f * 5e-6f + 0.05f, 1e-6f);
}

TEST_F(ContactSounds, WithoutContactsTheNormalPointsDown)
{
	g_v3MostUpFacingNormal = VL::Vec3(0.0f, 1.0f, 0.0f);
	EXPECT_FALSE(GameContactSounds_Step(g_game, body));
	EXPECT_EQ(g_v3MostUpFacingNormal.y, -1.0f);
	g_bSoundLoopsOff = false;
	g_v3MostUpFacingNormal = VL::Vec3(0.0f, 1.0f, 0.0f);
	GameContactSounds_Step(g_game, body);
	EXPECT_EQ(g_v3MostUpFacingNormal.y, 1.0f) << "with the sounds off the scan does not run";
}

struct TakeOffCase
{
	const char* szName;
	int32_t nWheelsBefore;
	int32_t nWheelsNow;
	float fAlongNormal;
	VL::Vec3 v3Spin;
	bool bPlays;
};

class ContactSoundsTakeOff : public ContactSounds, public ::testing::WithParamInterface<TakeOffCase>
{
};

TEST_P(ContactSoundsTakeOff, PlaysOnceWhenTheRecordedBoardPops)
{
	const TakeOffCase& c = GetParam();
	// The earlier wheel count goes in as an argument, the present one through the global. The
	// sound needs the change from some wheels to none, so 1 to 1 and 0 to 0 stay silent.
	g_nNumWheelsOnGround = c.nWheelsNow;
	body.v3GroundNormal = VL::Vec3(0.0f, 1.0f, 0.0f);
	body.v3Velocity = VL::Vec3(1.0f, c.fAlongNormal, 0.0f);
	body.v3AngularVelocity = c.v3Spin;
	GameContactSounds_PlaybackTakeOff(g_game, body, c.nWheelsBefore);
	EXPECT_EQ(Playing(nTakeOff), c.bPlays ? std::vector<int>{256} : std::vector<int>{});
}

INSTANTIATE_TEST_SUITE_P(Cases, ContactSoundsTakeOff,
	::testing::Values(TakeOffCase{"Pop", 1, 0, 12.0f, VL::Vec3(3.0f, 0.0f, 0.0f), true},
		TakeOffCase{"SpinAboutUp", 1, 0, 12.0f, VL::Vec3(0.0f, 3.0f, 0.0f), true},
		TakeOffCase{"SpinAlong", 1, 0, 12.0f, VL::Vec3(0.0f, 0.0f, 3.0f), false},
		TakeOffCase{"Slow", 1, 0, 9.0f, VL::Vec3(3.0f, 0.0f, 0.0f), false},
		TakeOffCase{"StillDown", 1, 1, 12.0f, VL::Vec3(3.0f, 0.0f, 0.0f), false},
		TakeOffCase{"AlreadyUp", 0, 0, 12.0f, VL::Vec3(3.0f, 0.0f, 0.0f), false}),
	[](const ::testing::TestParamInfo<TakeOffCase>& info) { return std::string(info.param.szName); });

struct BucketCase
{
	const char* szName;
	int nPart;
	uint32_t nMaterial;
	// Decides between buckets for the deck on hard material: 0.8 goes to bucket 3 and 0.77 to
	// bucket 4, so the limit lies between them.
	float fUpDot;
	// The buckets that take the impulse. Each gets the whole 7, not a share, as DeckOther shows
	// with 2 and 5; an empty list means the impulse is dropped, as for a truck on wood.
	std::vector<int> buckets;
};

class ContactScrapeBuckets : public ::testing::TestWithParam<BucketCase>
{
};

TEST_P(ContactScrapeBuckets, TakeTheImpulseByPartAndMaterial)
{
	const BucketCase& c = GetParam();
	float afScrape[k_nContactScrapeBuckets] = {};
	ContactScan_AddToBuckets(afScrape, c.nPart, c.nMaterial, c.fUpDot, 7.0f);
	for (int k = 0; k < k_nContactScrapeBuckets; ++k)
	{
		const bool bIn = std::find(c.buckets.begin(), c.buckets.end(), k) != c.buckets.end();
		EXPECT_EQ(afScrape[k], bIn ? 7.0f : 0.0f) << k;
	}
}

INSTANTIATE_TEST_SUITE_P(Cases, ContactScrapeBuckets,
	::testing::Values(BucketCase{"TruckOrdinary", 6, 0, 1.0f, {0}}, BucketCase{"TruckHard", 7, 0x100000, 1.0f, {1}},
		BucketCase{"TruckWood", 6, 0x200000, 1.0f, {}}, BucketCase{"DeckOrdinary", 1, 0, 1.0f, {2}},
		BucketCase{"DeckHardFacingUp", 1, 0x100000, 0.8f, {3}}, BucketCase{"DeckHardOnItsSide", 1, 0x100000, 0.77f, {4}},
		BucketCase{"DeckWood", 1, 0x200000, 1.0f, {5}}, BucketCase{"DeckGrass", 1, 0x300000, 1.0f, {6}},
		BucketCase{"DeckGrassToo", 1, 0x600000, 1.0f, {6}}, BucketCase{"DeckOther", 1, 0x900000, 1.0f, {2, 5}}),
	[](const ::testing::TestParamInfo<BucketCase>& info) { return std::string(info.param.szName); });
