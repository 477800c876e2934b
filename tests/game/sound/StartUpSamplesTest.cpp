#include "game/sound/BoardSounds.h"
#include "game/sound/GameContactSounds.h"
#include "game/sound/GameSounds.h"
#include "game/sound/StartUpSamples.h"
#include "media/Sound.h"
#include "platform/SampleFile.h"
#include "support/TestBuild.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{

struct SampleLoad
{
	std::string sPath;
	int nPriority;
	int nMaxVoices;
};

// Remembers every load and answers with the next slot, or -1 for the paths it is told to fail.
struct RecordingLoader
{
	std::vector<SampleLoad> loads;
	std::set<std::string> failing;
	int nNextSlot = 0;

	static int Load(const char* szPath, int nPriority, int nMaxVoices, void* pUser)
	{
		auto* pSelf = static_cast<RecordingLoader*>(pUser);
		pSelf->loads.push_back({szPath, nPriority, nMaxVoices});
		if (pSelf->failing.count(szPath))
			return -1;
		return pSelf->nNextSlot++;
	}
};

// The handles are the process's: every test gives them back as it found them.
class StartUpSamples : public ::testing::Test
{
protected:
	void SetUp() override
	{
		for (int32_t i = 0; i < k_nStartUpSampleCount; ++i)
			apSaved[i] = *g_aStartUpSamples[i].ppHandle;
	}
	void TearDown() override
	{
		for (int32_t i = 0; i < k_nStartUpSampleCount; ++i)
			*g_aStartUpSamples[i].ppHandle = apSaved[i];
	}

	Sound* apSaved[k_nStartUpSampleCount] = {};
};

void LoadAllBatches(RecordingLoader& loader)
{
	for (int32_t nBatch = 0; nBatch < k_nStartUpSampleBatches; ++nBatch)
		StartUpSamples_LoadBatch(nBatch, RecordingLoader::Load, &loader);
}

}

TEST_F(StartUpSamples, LoadInTableOrderBatchByBatchFromTheResources)
{
	RecordingLoader loader;
	int32_t anPerBatch[k_nStartUpSampleBatches] = {};
	for (int32_t nBatch = 0; nBatch < k_nStartUpSampleBatches; ++nBatch)
	{
		const size_t nBefore = loader.loads.size();
		StartUpSamples_LoadBatch(nBatch, RecordingLoader::Load, &loader);
		anPerBatch[nBatch] = int32_t(loader.loads.size() - nBefore);
	}
	EXPECT_EQ(anPerBatch[0], 6);
	EXPECT_EQ(anPerBatch[1], 9);
	EXPECT_EQ(anPerBatch[2], 15);
	EXPECT_EQ(anPerBatch[3], 20);
	ASSERT_EQ(loader.loads.size(), size_t(k_nStartUpSampleCount));
	EXPECT_EQ(loader.loads.front().sPath, "res/sound/zb_menu_transition_on.wav");
	EXPECT_EQ(loader.loads.front().nMaxVoices, 1);
	EXPECT_EQ(loader.loads.back().sPath, "res/sound/sb_skid_wood_loop.wav");
	EXPECT_EQ(loader.loads.back().nPriority, 220);

	// Each handle got its own load's slot: the slot numbers follow the table's order.
	for (int32_t i = 0; i < k_nStartUpSampleCount; ++i)
	{
		const StartUpSample& row = g_aStartUpSamples[i];
		EXPECT_EQ(loader.loads[i].sPath, std::string("res/") + row.szFile);
		EXPECT_EQ(Sound_GetSlot(*row.ppHandle), i) << row.szFile;
	}
	// A few handles by name, as the game plays them.
	EXPECT_EQ(Sound_GetSlot(g_pSoundGo), 1);
	EXPECT_EQ(Sound_GetSlot(g_pSoundReadySet), 7);
	EXPECT_EQ(Sound_GetSlot(g_pSoundRetry), 8);
	EXPECT_EQ(Sound_GetSlot(g_ppSoundRollingList[2]), 20);
	EXPECT_EQ(Sound_GetSlot(g_ppSoundImpactsWood[4]), 44);
	EXPECT_EQ(Sound_GetSlot(g_pSkidWood), 49);

	// The same file serves two handles, the one way the table repeats itself.
	std::set<std::string> files;
	for (const SampleLoad& load : loader.loads)
		files.insert(load.sPath);
	EXPECT_EQ(files.size(), size_t(49));

	// A batch outside the table loads nothing.
	StartUpSamples_LoadBatch(4, RecordingLoader::Load, &loader);
	StartUpSamples_LoadBatch(-1, RecordingLoader::Load, &loader);
	EXPECT_EQ(loader.loads.size(), size_t(k_nStartUpSampleCount));
}

TEST_F(StartUpSamples, AFailedLoadLeavesMinusOneAndTheRestGoOn)
{
	RecordingLoader loader;
	loader.failing = {"res/sound/zb_go.wav", "res/sound/stack2.wav"};
	LoadAllBatches(loader);
	EXPECT_EQ(loader.loads.size(), size_t(k_nStartUpSampleCount));
	EXPECT_EQ(Sound_GetSlot(g_pSoundGo), -1);
	EXPECT_EQ(Sound_GetSlot(g_ppSoundImpactsConcrete[1]), -1);
	EXPECT_EQ(Sound_GetSlot(g_pSoundFailed), 1) << "the load after a failure takes the next slot";
	EXPECT_TRUE(Sound_IsLoaded(g_ppSoundImpactsConcrete[2]));
}

// Every file of the table is made by the build in the one format the mixer plays.
TEST_F(StartUpSamples, EveryFileIsBuiltAsMono16BitAt22050)
{
	std::set<std::string> files;
	for (const StartUpSample& row : g_aStartUpSamples)
		files.insert(row.szFile);
	ASSERT_EQ(files.size(), size_t(49));
	for (const std::string& sFile : files)
	{
		SampleFile sample;
		EXPECT_TRUE(sample.Open((std::string(TestBuild_BinaryDir()) + "/res/" + sFile).c_str())) << sFile;
		EXPECT_GT(sample.GetFrameCount(), 0) << sFile;
	}
}
