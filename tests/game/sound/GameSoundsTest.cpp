/*
 * Checks how a park's ambience loops are loaded, swapped and dropped, using a real mixer and, but
 * for one test, the built sound files. LoadWorldSounds frees the old park's samples and queues the
 * new ones; GameSounds_StepAmbience then does a piece of the work per call and returns true while
 * more is left. A handle is null while there is no sample or it is not yet in, Sound_FromSlot(-1)
 * after a failed load, and a slot's handle once loaded. The tests make the steps in place of the
 * game's frames and judge by sample contents, voices and slots in use.
 */
#include "game/sound/GameSounds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/frame/Game.h"
#include "game/sound/BoardSounds.h"
#include "media/FilePaths.h"
#include "media/InAudioMixer.h"
#include "media/MixerState.h"
#include "media/Sound.h"
#include "media/SoundEngine.h"
#include "media/SoundMgr.h"
#include "platform/Folders.h"
#include "support/TempFolders.h"
#include "support/TestBuild.h"
#include "support/WavBytes.h"
#include "world/WorldInfo.h"

namespace
{

constexpr const char* k_szCity = "sound/zb_atmos_busy_city_lp.wav";
constexpr const char* k_szPark = "sound/zb_atmos_park_lp.wav";
constexpr const char* k_szIndoor = "sound/atmos_zb_indoor_30s.wav";

// The sound engine with a mixer of its own and the build's resources, an interface sound in slot 0
// as start-up leaves it, and no park ambience yet.
class WorldSounds : public ::testing::Test
{
protected:
	void SetUp() override
	{
		Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), TestBuild_BinaryDir());
		pMixer = new InAudioMixer();
		ASSERT_TRUE(pMixer->Initialise());
		engine.SetInAudioMixer(pMixer);
		player = &engine;
		g_pSoundMgr = &soundMgr;
		ASSERT_EQ(Sound_GetSlot(GameSounds_Load("sound/zb_go.wav", 128, 1)), 0);
		// Pending loads go before the handles are cleared, since a later step could otherwise
		// still write to them.
		GameSounds_DropAmbienceLoads();
		g_pSoundEnvironmental1 = nullptr;
		g_pSoundEnvironmental2 = nullptr;
		g_loopingSoundEnvironmental1 = LoopingSound();
		g_loopingSoundEnvironmental2 = LoopingSound();
		nParkBefore = g_eCurrentWorld;
	}

	void TearDown() override
	{
		GameSounds_DropAmbienceLoads();
		g_loopingSoundEnvironmental1 = LoopingSound();
		g_loopingSoundEnvironmental2 = LoopingSound();
		g_pSoundEnvironmental1 = nullptr;
		g_pSoundEnvironmental2 = nullptr;
		g_eCurrentWorld = nParkBefore;
		g_pSoundMgr = nullptr;
		player = nullptr;
		Folders_Reset();
	}

	// The slot holds the named file, frame for frame.
	bool Holds(Sound* pSound, const char* szName)
	{
		if (!Sound_IsLoaded(pSound) || pSound == nullptr)
			return false;
		// Loads a second copy to compare with, which needs a free slot: with a full mixer the
		// answer is false even for the right sound, so AFailedLoadStaysFailedAndIsNeverFreed
		// compares slot numbers instead. The copy is freed again below and does not show in
		// LoadedSlots.
		const int nReference = pMixer->LoadSample(GetResPath(szName), 1, 1);
		if (nReference < 0)
			return false;
		const MixerSample& a = mix.samples[Sound_GetSlot(pSound)];
		const MixerSample& b = mix.samples[nReference];
		const bool bSame = a.nLength == b.nLength && a.nLength > 0
			&& std::memcmp(a.pData, b.pData, size_t(a.nLength) * sizeof(int16_t)) == 0;
		pMixer->FreeSample(nReference);
		return bSame;
	}

	// The park's ambience loaded as the frames load it; the frames it took (-1: it never ended).
	static int LoadWorldSoundsToEnd()
	{
		g_game.LoadWorldSounds();
		return StepToEnd();
	}

	static int StepToEnd()
	{
		// Counts the calls that reported more work: 0 when nothing was queued, -1 after 1001 calls
		// without an end. Callers that ask for more than 0 thus reject both a load that hangs and
		// one that took no frame at all.
		for (int nFrames = 0; nFrames <= 1000; ++nFrames)
		{
			if (!GameSounds_StepAmbience())
				return nFrames;
		}
		return -1;
	}

	static int LoadedSlots()
	{
		// Slot 0 holds the interface sound and is counted too, so a park with two loops gives 3
		// and a park with one gives 2.
		int nLoaded = 0;
		for (const MixerSample& sample : mix.samples)
			nLoaded += sample.pData != nullptr ? 1 : 0;
		return nLoaded;
	}

	TempFolders temp;
	SoundEngine engine;
	InAudioMixer* pMixer = nullptr;
	SoundMgr soundMgr;
	int32_t nParkBefore = 0;
};

TEST_F(WorldSounds, TheFirstParkHasTheCityAndTheParkAmbience)
{
	g_eCurrentWorld = 0;
	ASSERT_GT(LoadWorldSoundsToEnd(), 0);
	EXPECT_TRUE(Holds(g_pSoundEnvironmental1, k_szCity));
	EXPECT_TRUE(Holds(g_pSoundEnvironmental2, k_szPark));
	for (Sound* pSound : {g_pSoundEnvironmental1, g_pSoundEnvironmental2})
	{
		const MixerSample& sample = mix.samples[Sound_GetSlot(pSound)];
		EXPECT_EQ(sample.nPriority, 220);
		EXPECT_EQ(sample.nMaxVoices, 1);
	}
	EXPECT_EQ(LoadedSlots(), 3);
}

TEST_F(WorldSounds, AnotherParkFreesBothAndLoadsOnlyTheHall)
{
	g_eCurrentWorld = 0;
	ASSERT_GT(LoadWorldSoundsToEnd(), 0);
	g_loopingSoundEnvironmental1.Update(g_pSoundEnvironmental1, 1.0f, 1.0f, 1.0f);
	ASSERT_TRUE(g_loopingSoundEnvironmental1.HasVoice());
	// nHandle is the voice index plus one, with 0 for no voice. The index is taken now because the
	// park change sets the handle to 0.
	const intptr_t nVoice = g_loopingSoundEnvironmental1.nHandle - 1;

	g_eCurrentWorld = 3;
	ASSERT_GT(LoadWorldSoundsToEnd(), 0);
	EXPECT_EQ(g_loopingSoundEnvironmental1.nHandle, 0) << "the loop is silent";
	EXPECT_EQ(mix.voices[nVoice].pSample.load(), nullptr) << "its voice is free";
	EXPECT_TRUE(Holds(g_pSoundEnvironmental1, k_szIndoor));
	EXPECT_EQ(g_pSoundEnvironmental2, nullptr);
	EXPECT_EQ(LoadedSlots(), 2);

	// The same park again frees and loads the same file again.
	ASSERT_GT(LoadWorldSoundsToEnd(), 0);
	EXPECT_TRUE(Holds(g_pSoundEnvironmental1, k_szIndoor));
	EXPECT_EQ(LoadedSlots(), 2);
}

TEST_F(WorldSounds, AFailedLoadStaysFailedAndIsNeverFreed)
{
	// Every slot taken: nothing more loads.
	while (LoadedSlots() < k_nMixerSlots)
		ASSERT_GE(pMixer->LoadSample(GetResPath("sound/zb_go.wav"), 1, 1), 0);
	g_eCurrentWorld = 0;
	ASSERT_GT(LoadWorldSoundsToEnd(), 0);
	EXPECT_EQ(g_pSoundEnvironmental1, Sound_FromSlot(-1));
	EXPECT_EQ(g_pSoundEnvironmental2, Sound_FromSlot(-1));
	// Both handles are -1 now, and this load must pass over them when it frees the old park's
	// sounds; the slot count would drop otherwise.
	ASSERT_GT(LoadWorldSoundsToEnd(), 0);
	EXPECT_EQ(LoadedSlots(), k_nMixerSlots) << "nothing of anybody else's was freed";

	// One slot free again: the first ambience takes it.
	pMixer->FreeSample(17);
	ASSERT_GT(LoadWorldSoundsToEnd(), 0);
	// The first ambience is loaded before the second, so the only free slot goes to it and the
	// second fails again.
	EXPECT_EQ(Sound_GetSlot(g_pSoundEnvironmental1), 17);
	EXPECT_EQ(g_pSoundEnvironmental2, Sound_FromSlot(-1));
}

struct AmbienceCase
{
	const char* szName;
	int32_t nPark;
	const char* szFirst;
	const char* szSecond;   // null: the park has one ambience
};

// Without this, GoogleTest prints a case as raw bytes, pointers included, which can differ from
// run to run.
void PrintTo(const AmbienceCase& c, std::ostream* pOut)
{
	*pOut << c.szName;
}

class WorldSoundsOverFrames : public WorldSounds, public ::testing::WithParamInterface<AmbienceCase> {};

TEST_P(WorldSoundsOverFrames, TheAmbienceComesInOverSeveralFramesAndItsLoopStartsOnceItIsIn)
{
	const AmbienceCase& test = GetParam();
	g_eCurrentWorld = test.nPark;
	g_game.LoadWorldSounds();
	EXPECT_EQ(g_pSoundEnvironmental1, nullptr);
	EXPECT_EQ(g_pSoundEnvironmental2, nullptr);
	EXPECT_EQ(LoadedSlots(), 1) << "nothing is in the mixer when the park change's call returns";

	int nFrames = 0;
	while (g_pSoundEnvironmental1 == nullptr)
	{
		// Meanwhile the loop stays silent and takes no voice.
		g_loopingSoundEnvironmental1.Update(g_pSoundEnvironmental1, 1.0f, 1.0f, 1.0f);
		EXPECT_FALSE(g_loopingSoundEnvironmental1.HasVoice());
		EXPECT_EQ(LoadedSlots(), 1);
		ASSERT_TRUE(GameSounds_StepAmbience());
		ASSERT_LT(++nFrames, 1000);
	}
	EXPECT_GT(nFrames, 2) << "a long loop takes several frames";
	EXPECT_TRUE(Holds(g_pSoundEnvironmental1, test.szFirst));
	g_loopingSoundEnvironmental1.Update(g_pSoundEnvironmental1, 1.0f, 1.0f, 1.0f);
	EXPECT_TRUE(g_loopingSoundEnvironmental1.HasVoice()) << "the loop starts once its sample is in";

	// The hall may have nothing left to load here, so 0 is fine and only -1, a load without end,
	// fails.
	ASSERT_GE(StepToEnd(), 0);
	if (test.szSecond != nullptr)
		EXPECT_TRUE(Holds(g_pSoundEnvironmental2, test.szSecond));
	else
		EXPECT_EQ(g_pSoundEnvironmental2, nullptr);
	EXPECT_EQ(LoadedSlots(), test.szSecond != nullptr ? 3 : 2);
	EXPECT_FALSE(GameSounds_StepAmbience()) << "nothing more to load";
}

INSTANTIATE_TEST_SUITE_P(Parks, WorldSoundsOverFrames, ::testing::Values(
	AmbienceCase{"City", 0, k_szCity, k_szPark},
	AmbienceCase{"Hall", 3, k_szIndoor, nullptr}),
	[](const ::testing::TestParamInfo<AmbienceCase>& info) { return std::string(info.param.szName); });

TEST_F(WorldSounds, AParkChangeInTheMiddleOfALoadDropsTheHalfLoadedSample)
{
	// Changed while the first sample is read, and while the second is read with the first playing.
	for (const bool bFirstIn : {false, true})
	{
		g_eCurrentWorld = 0;
		g_game.LoadWorldSounds();
		ASSERT_TRUE(GameSounds_StepAmbience());
		ASSERT_TRUE(GameSounds_StepAmbience());
		intptr_t nVoice = -1;
		if (bFirstIn)
		{
			while (g_pSoundEnvironmental1 == nullptr)
				ASSERT_TRUE(GameSounds_StepAmbience());
			// One more step puts the load inside the second file, so the park changes with one
			// sample playing and one half read.
			ASSERT_TRUE(GameSounds_StepAmbience());
			ASSERT_EQ(g_pSoundEnvironmental2, nullptr) << "the second is still being read";
			g_loopingSoundEnvironmental1.Update(g_pSoundEnvironmental1, 1.0f, 1.0f, 1.0f);
			ASSERT_TRUE(g_loopingSoundEnvironmental1.HasVoice());
			nVoice = g_loopingSoundEnvironmental1.nHandle - 1;
		}
		// A half-read sample takes no slot, so two steps into the first file the count is still 1.
		// The second round starts with the hall of the first round loaded, so its count of 2,
		// interface sound and city, also shows that the hall was freed.
		EXPECT_EQ(LoadedSlots(), bFirstIn ? 2 : 1) << bFirstIn;

		g_eCurrentWorld = 3;
		ASSERT_GT(LoadWorldSoundsToEnd(), 0);
		EXPECT_TRUE(Holds(g_pSoundEnvironmental1, k_szIndoor)) << bFirstIn;
		EXPECT_EQ(g_pSoundEnvironmental2, nullptr) << bFirstIn;
		EXPECT_EQ(LoadedSlots(), 2) << "nothing of the first park's samples is left " << bFirstIn;
		if (nVoice >= 0)
		{
			EXPECT_EQ(g_loopingSoundEnvironmental1.nHandle, 0);
			EXPECT_EQ(mix.voices[nVoice].pSample.load(), nullptr) << "the voice let go of the freed sample";
		}
		g_loopingSoundEnvironmental1 = LoopingSound();
	}
}

TEST_F(WorldSounds, ADamagedOrMissingAmbienceFileFailsAsBefore)
{
	// A bundle of our own: the city's loop cut short, the park's loop missing.
	Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), temp.sBundle.c_str());
	// Twenty seconds of 16-bit mono make 441000 samples, or 882000 bytes of sound. Cutting the
	// last 1000 bytes leaves a header that claims 500 frames more than the file holds.
	std::vector<uint8_t> bytes = WavBytes_MakeMono16(std::vector<int16_t>(22050 * 20, 1000));
	bytes.resize(bytes.size() - 1000);
	ASSERT_TRUE(temp.WriteBundle(std::string("res/") + k_szCity, std::string(bytes.begin(), bytes.end())));

	g_eCurrentWorld = 0;
	g_game.LoadWorldSounds();
	EXPECT_EQ(g_pSoundEnvironmental2, Sound_FromSlot(-1)) << "a missing file fails at once";
	EXPECT_GT(StepToEnd(), 0) << "the damage shows when the file is looked at";
	EXPECT_EQ(g_pSoundEnvironmental1, Sound_FromSlot(-1));
	EXPECT_EQ(LoadedSlots(), 1);
	// A failed handle is not null, so the loop has to tell it from a loaded one and take no voice.
	g_loopingSoundEnvironmental1.Update(g_pSoundEnvironmental1, 1.0f, 1.0f, 1.0f);
	EXPECT_FALSE(g_loopingSoundEnvironmental1.HasVoice());
	g_game.LoadWorldSounds();
	EXPECT_EQ(LoadedSlots(), 1) << "a failed handle frees nothing";
}

TEST(GameSoundsLoad, WithoutASoundEngineOrAFileTheLoadFails)
{
	SoundEngine* const pBefore = player;
	// The player pointer is shared by the whole process. EXPECT carries on after a failure, so the
	// old value comes back in either case.
	player = nullptr;
	EXPECT_EQ(GameSounds_Load("sound/zb_go.wav", 128, 1), Sound_FromSlot(-1));
	player = pBefore;
	EXPECT_EQ(GameSounds_Load(nullptr, 128, 1), Sound_FromSlot(-1));
}

}
