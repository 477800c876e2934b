/*
 * Drives a loader that brings a sample into the mixer over many calls. Start opens the file, the
 * first Step checks it, each further Step reads one piece, and only the last one takes a mixer
 * slot, which GetSlot then reports. The tests compare the finished sample with its source, count
 * the calls, and drop or restart loads midway. Failures must leave the loader idle with slot -1
 * and the mixer as it was.
 */
#include "MixerFixture.h"

#include "media/SampleLoader.h"

#include <cstring>

namespace
{

// Frames here are mono and 16-bit, so one frame is one int16_t.
constexpr int k_nFramesPerStep = (int)(SampleLoader::k_nBytesPerStep / sizeof(int16_t));

// szName is used as the test's name suffix and must keep to letters, digits and underscores.
struct LengthCase
{
	const char* szName;
	int nFrames;
};

void PrintTo(const LengthCase& c, std::ostream* pOut)
{
	*pOut << c.szName;
}

class SampleLoaderLength : public MixerFixture, public ::testing::WithParamInterface<LengthCase> {};

// Steps the load to its end; the calls it took, or -1 when it never ended.
int StepToEnd(SampleLoader& load, InAudioMixer& mixer)
{
	// The limit turns an endless load into a -1 that the callers' ASSERT_GT catches.
	for (int nCalls = 1; nCalls <= 1000; ++nCalls)
	{
		if (load.Step(mixer))
			return nCalls;
	}
	return -1;
}

TEST_P(SampleLoaderLength, ComesInAPieceACallAndOnlyTheLastCallTakesTheSlot)
{
	const LengthCase& test = GetParam();
	const std::vector<int16_t> frames = Ramp(test.nFrames);
	const std::string sPath = folder.Write("long.wav", WavBytes_MakeMono16(frames));

	SampleLoader load;
	ASSERT_TRUE(load.Start(sPath.c_str(), 220, 1));
	EXPECT_TRUE(load.IsLoading());
	int nCalls = 0;
	while (!load.Step(mixer))
	{
		++nCalls;
		ASSERT_LT(nCalls, 1000);
		EXPECT_EQ(mix.nSlotsInUse, 0u) << "nothing is in the mixer before the last call";
		EXPECT_EQ(mix.samples[0].pData, nullptr);
	}
	// The loop body counts only the calls that returned false; this adds the one that ended it.
	++nCalls;
	// One call to check the file, then a call per piece of frames.
	const int nReads = (test.nFrames + k_nFramesPerStep - 1) / k_nFramesPerStep;
	EXPECT_EQ(nCalls, 1 + nReads);
	EXPECT_FALSE(load.IsLoading());

	const int nSlot = load.GetSlot();
	ASSERT_EQ(nSlot, 0);
	const MixerSample& sample = mix.samples[nSlot];
	ASSERT_EQ(sample.nLength, test.nFrames);
	EXPECT_EQ(std::memcmp(sample.pData, frames.data(), frames.size() * sizeof(int16_t)), 0);
	// The buffer reaches past nLength by the padding, which must be silent; nLength itself does
	// not count it.
	for (int i = 0; i < k_nMixerSamplePadFrames; ++i)
		EXPECT_EQ(sample.pData[test.nFrames + i], 0) << "padding frame " << i;
	EXPECT_EQ(sample.nPriority, 220);
	EXPECT_EQ(sample.nMaxVoices, 1);
	EXPECT_TRUE(load.Step(mixer)) << "a finished load stays finished";
	EXPECT_EQ(load.GetSlot(), 0);
}

INSTANTIATE_TEST_SUITE_P(Lengths, SampleLoaderLength, ::testing::Values(
	LengthCase{"OneFrame", 1},
	LengthCase{"OnePieceOfFrames", k_nFramesPerStep},
	LengthCase{"OneFrameMore", k_nFramesPerStep + 1},
	LengthCase{"ThirtySeconds", 30 * 22050}),
	[](const ::testing::TestParamInfo<LengthCase>& info) { return std::string(info.param.szName); });

using SampleLoaderTest = MixerFixture;

TEST_F(SampleLoaderTest, ALoadDroppedHalfWayLeavesTheMixerAsItWasAndTheNextLoadWorks)
{
	const std::vector<int16_t> frames = Ramp(30 * 22050);
	const std::string sPath = folder.Write("loop.wav", WavBytes_MakeMono16(frames));
	// An unrelated sample holds slot 0 throughout, so the count must stay at 1 and the final load
	// must land in slot 1.
	const int nOther = Load(Ramp(100));
	ASSERT_EQ(nOther, 0);

	// Dropped once checked, half-read, and by a new start over an unfinished load.
	for (int nStepsBefore : {1, 3})
	{
		SampleLoader load;
		ASSERT_TRUE(load.Start(sPath.c_str(), 1, 1));
		for (int i = 0; i < nStepsBefore; ++i)
			ASSERT_FALSE(load.Step(mixer)) << "step " << i;
		load.Cancel();
		EXPECT_FALSE(load.IsLoading());
		EXPECT_EQ(load.GetSlot(), -1);
		// Step on a cancelled load reports the end at once, so a caller's loop stops, and it must
		// not bring a slot back.
		EXPECT_TRUE(load.Step(mixer));
		EXPECT_EQ(load.GetSlot(), -1);
		EXPECT_EQ(mix.nSlotsInUse, 1u) << nStepsBefore;
	}
	SampleLoader load;
	ASSERT_TRUE(load.Start(sPath.c_str(), 1, 1));
	ASSERT_FALSE(load.Step(mixer));
	// Starting again without Cancel must discard the first attempt; the comparison below shows
	// that the frames come from the start of the file, complete and in order.
	ASSERT_TRUE(load.Start(sPath.c_str(), 1, 1));
	ASSERT_GT(StepToEnd(load, mixer), 0);
	ASSERT_EQ(load.GetSlot(), 1);
	EXPECT_EQ(mix.samples[1].nLength, (int32_t)frames.size());
	EXPECT_EQ(std::memcmp(mix.samples[1].pData, frames.data(), frames.size() * sizeof(int16_t)), 0);
}

TEST_F(SampleLoaderTest, AFullMixerRefusesTheFinishedLoad)
{
	const std::string sPath = folder.Write("one.wav", WavBytes_MakeMono16(Ramp(50)));
	// Fills the slots in order with the same file, as the mixer keeps a separate slot for each
	// load.
	for (int i = 0; i < k_nMixerSlots; ++i)
		ASSERT_EQ(mixer.LoadSample(sPath.c_str(), 1, 1), i);
	SampleLoader load;
	ASSERT_TRUE(load.Start(sPath.c_str(), 1, 1));
	// The load still runs to its end; only the slot it reports tells the caller that there was no
	// room.
	ASSERT_GT(StepToEnd(load, mixer), 0);
	EXPECT_EQ(load.GetSlot(), -1);
	EXPECT_EQ(mix.nSlotsInUse, (uint32_t)k_nMixerSlots);
}

// nCutBytes may reach past the data into the header.
struct DamagedCase
{
	const char* szName;
	int nCutBytes;         // cut from the end of a good file
	int nChannels;
};

void PrintTo(const DamagedCase& c, std::ostream* pOut)
{
	*pOut << c.szName;
}

class SampleLoaderDamaged : public MixerFixture, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(SampleLoaderDamaged, FailsAsAPlainLoadDoesAndTakesNoSlot)
{
	const DamagedCase& test = GetParam();
	WavBytesFormat format;
	format.nRate = 22050;
	format.nChannels = test.nChannels;
	format.nBits = 16;
	format.nFormatTag = 1;
	// Long enough to be read over several calls if its damage went unseen.
	std::vector<uint8_t> bytes = WavBytes_Make(format, std::vector<uint8_t>(3 * SampleLoader::k_nBytesPerStep, 0x11));
	// For TruncatedHeader the cut is all the data and 20 bytes more, so only 24 bytes of a 44-byte
	// header remain.
	bytes.resize(bytes.size() - (size_t)test.nCutBytes);
	const std::string sPath = folder.Write("bad.wav", bytes);
	ASSERT_EQ(mixer.LoadSample(sPath.c_str(), 1, 1), -1) << "a plain load refuses it too";

	SampleLoader load;
	if (load.Start(sPath.c_str(), 1, 1))
	{
		// One call means the check itself failed, before a single piece was read.
		EXPECT_EQ(StepToEnd(load, mixer), 1) << "the first call sees the damage";
	}
	EXPECT_FALSE(load.IsLoading());
	EXPECT_EQ(load.GetSlot(), -1);
	EXPECT_EQ(mix.nSlotsInUse, 0u);
	EXPECT_EQ(mix.samples[0].pData, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Files, SampleLoaderDamaged, ::testing::Values(
	DamagedCase{"TruncatedData", 1000, 1},
	DamagedCase{"TruncatedHeader", 3 * (int)SampleLoader::k_nBytesPerStep + 20, 1},
	DamagedCase{"Stereo", 0, 2}),
	[](const ::testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.szName); });

TEST_F(SampleLoaderTest, SamplesTooLongForTheMixerPositionsAreRefused)
{
	// The accepted length comes first and keeps slot 0, so the count is 1 in both rounds.
	for (const int nFrames : {k_nSampleFileMaxFrames - 1, k_nSampleFileMaxFrames})
	{
		const std::string sPath = folder.Write("long.wav", WavBytes_MakeMono16(std::vector<int16_t>((size_t)nFrames, 1)));
		SampleLoader load;
		// Start does not judge the length: the too-long file passes here too and fails only by its
		// slot.
		ASSERT_TRUE(load.Start(sPath.c_str(), 1, 1));
		ASSERT_GT(StepToEnd(load, mixer), 0);
		EXPECT_EQ(load.GetSlot(), nFrames < k_nSampleFileMaxFrames ? 0 : -1) << nFrames;
		EXPECT_EQ(mix.nSlotsInUse, 1u) << nFrames;
	}
}

TEST_F(SampleLoaderTest, AMissingFileFailsAtTheStart)
{
	SampleLoader load;
	EXPECT_FALSE(load.Start((folder.GetPath() + "/none.wav").c_str(), 1, 1));
	EXPECT_FALSE(load.Start(nullptr, 1, 1));
	EXPECT_FALSE(load.IsLoading());
	EXPECT_EQ(load.GetSlot(), -1);
	// An idle loader counts as finished, so a caller that ignores Start's result does not loop for
	// ever.
	EXPECT_TRUE(load.Step(mixer));
	EXPECT_EQ(mix.nSlotsInUse, 0u);
}

}
