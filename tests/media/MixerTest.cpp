/*
 * Plays generated samples through the mixer and compares the rendered frames, voice fields and
 * slot counts with exact values. A test loads frames into a slot, starts them with
 * soundMgr.PlaySound, which returns the voice number plus one or 0 for failure, and then calls
 * Render to advance the voices. Both the sound manager and the mixer work on the shared state in
 * mix, which tests also read and change directly. Covered are volume and clipping, looping, voice
 * limits and priorities, and the life of slots and voices.
 */
#include "MixerFixture.h"

#include <cstdlib>

namespace
{
	// This scale is 256 times finer than the one in a voice's nVolume, where 256 is unity.
	constexpr int k_nUnityVolume = 65536;   // PlaySound's unity
}

using Mixer = MixerFixture;

// With voice and master at unity the mix must return each frame bit for bit, without rounding
// loss.
TEST_F(Mixer, OneVoiceAtUnityPlaysTheSampleUnchanged)
{
	const std::vector<int16_t> frames = Ramp(300);
	const int nSlot = Load(frames);
	ASSERT_EQ(nSlot, 0);
	ASSERT_EQ(soundMgr.PlaySound(Sound_FromSlot(nSlot), k_nUnityVolume, 0), 1);

	const std::vector<int16_t> out = Render(300);
	EXPECT_EQ(out, frames);
}

TEST_F(Mixer, MasterAndVoiceVolumesScaleTheOutput)
{
	const std::vector<int16_t> frames(64, 10000);
	const int nSlot = Load(frames);
	ASSERT_EQ(soundMgr.PlaySound(Sound_FromSlot(nSlot), k_nUnityVolume / 2, 0), 1);
	// Half from the voice and half from the master: 10000 x 1/2 x 1/2 = 2500.
	mix.nMasterVolume = 128;
	const std::vector<int16_t> out = Render(8);
	for (int16_t n : out)
		EXPECT_EQ(n, 2500);
}

// The same constant frame is played by nVoices voices at once, so the unclipped sum is simply
// nFrame x nVoices.
struct ClampCase
{
	int16_t nFrame;
	int nVoices;
	int16_t nExpected;
};

static void PrintTo(const ClampCase& c, std::ostream* pOut)
{
	*pOut << "frame " << c.nFrame << " x" << c.nVoices;
}


class MixerClamp : public MixerFixture, public ::testing::WithParamInterface<ClampCase> {};

TEST_P(MixerClamp, HoldsTheOutputWithinPlusMinus32767)
{
	const ClampCase& test = GetParam();
	const int nSlot = Load(std::vector<int16_t>(32, test.nFrame));
	for (int i = 0; i < test.nVoices; ++i)
		ASSERT_NE(soundMgr.PlaySound(Sound_FromSlot(nSlot), k_nUnityVolume, 0), 0);
	for (int16_t n : Render(16))
		EXPECT_EQ(n, test.nExpected);
}

// The limits are symmetric, so -32768 is clipped even for a single voice. Two voices of 16000 add
// up to 32000 and stay untouched, while sixteen of 32767 add up to 524272 and are clipped.
INSTANTIATE_TEST_SUITE_P(Sums, MixerClamp, ::testing::Values(
	ClampCase{-32768, 1, -32767},     // the one value a 16-bit frame can hold that output never does
	ClampCase{32767, 1, 32767},
	ClampCase{20000, 2, 32767},
	ClampCase{-20000, 2, -32767},
	ClampCase{32767, 16, 32767},
	ClampCase{-32768, 16, -32767},
	ClampCase{16000, 2, 32000}));

// Voice volumes are plain stores by the voice's owner and may be far above unity: the frame times
// the volume still reaches the output by the mix formula, and a sum past the 32-bit range clips
// rather than wrapping round to the other sign.
struct LoudCase
{
	int16_t nFrame;
	int32_t nVolume;   // 256 = unity
	int nVoices;
	int16_t nExpected;
};

static void PrintTo(const LoudCase& c, std::ostream* pOut)
{
	*pOut << "frame " << c.nFrame << " volume " << c.nVolume << " x" << c.nVoices;
}

class MixerLoudVoices : public MixerFixture, public ::testing::WithParamInterface<LoudCase> {};

TEST_P(MixerLoudVoices, FollowTheMixFormula)
{
	const LoudCase& test = GetParam();
	const int nSlot = Load(std::vector<int16_t>(32, test.nFrame));
	for (int i = 0; i < test.nVoices; ++i)
	{
		const int nHandle = soundMgr.PlaySound(Sound_FromSlot(nSlot), k_nUnityVolume, 0);
		ASSERT_NE(nHandle, 0);
		// Written straight into the voice, because the test wants volumes that do not come from
		// PlaySound. The handle is one above the voice index.
		mix.voices[nHandle - 1].nVolume = test.nVolume;
	}
	for (int16_t n : Render(16))
		EXPECT_EQ(n, test.nExpected);
}

// The shift comes after the sum: two voices of 3 x 1000000 give 6000000 >> 8 = 23437, whereas
// shifting each voice first would give 23436. In the clipped cases a single product, about 6.5e10,
// already exceeds 32 bits. A negative volume inverts the frame, so the last case clips at the
// lower limit.
INSTANTIATE_TEST_SUITE_P(Volumes, MixerLoudVoices, ::testing::Values(
	LoudCase{100, 5000, 1, 1953},          // (100 x 5000) >> 8
	LoudCase{-100, 5000, 1, -1954},        // arithmetic shifts round toward minus infinity
	LoudCase{10, 100000, 1, 3906},
	LoudCase{3, 1000000, 2, 23437},        // 2 x 3 x 1000000 >> 8
	LoudCase{32767, 2000000, 16, 32767},   // far past 32 bits: clipped, not wrapped
	LoudCase{-32768, 2000000, 16, -32767},
	LoudCase{32767, -2000000, 3, -32767}));

TEST_F(Mixer, OneShotEndingInsideABufferFreesItsVoice)
{
	const std::vector<int16_t> frames = Ramp(100);
	const int nSlot = Load(frames, 128, 1);
	ASSERT_EQ(soundMgr.PlaySound(Sound_FromSlot(nSlot), k_nUnityVolume, 0), 1);

	const std::vector<int16_t> out = Render(256);
	for (int i = 0; i < 100; ++i)
		ASSERT_EQ(out[(size_t)i], frames[(size_t)i]) << i;
	// The rest of the buffer must be silence and not whatever it held before; Render fills it with
	// 12345 first.
	for (int i = 100; i < 256; ++i)
		ASSERT_EQ(out[(size_t)i], 0) << i;
	EXPECT_EQ(mix.voices[0].pSample.load(), nullptr);
	EXPECT_EQ(mix.samples[nSlot].nVoicesPlaying, 0u);

	// The slot allows one voice: it may play again only because the ended one was given back.
	EXPECT_EQ(soundMgr.PlaySound(Sound_FromSlot(nSlot), k_nUnityVolume, 0), 1);
}

// A step of 1024 moves one sample frame per output frame, since the low 10 bits are the fraction;
// 1536 moves one and a half.
struct LoopCase
{
	int nLength;
	int nStep;        // 22.10
	int nPerBuffer;   // frames per render call
};

static void PrintTo(const LoopCase& c, std::ostream* pOut)
{
	*pOut << "length " << c.nLength << " step " << c.nStep << " buffer " << c.nPerBuffer;
}


class MixerLoop : public MixerFixture, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(MixerLoop, WrapsAndCarriesThePositionOver)
{
	const LoopCase& test = GetParam();
	const std::vector<int16_t> frames = Ramp(test.nLength, 37);
	const int nSlot = Load(frames);
	const int nHandle = soundMgr.PlaySound(Sound_FromSlot(nSlot), k_nUnityVolume, 1);
	ASSERT_EQ(nHandle, 1);
	mix.voices[nHandle - 1].nStep = test.nStep;

	// A separate model of the playback position, in 64 bits so that large steps cannot overflow
	// it. The remainder carries over what lies past the end: with length 10 and a step of 25
	// frames, the frames read are 0, 5, 0, 5.
	int64_t nPosition = 0;
	const int64_t nEnd = (int64_t)test.nLength << 10;
	for (int nBuffer = 0; nBuffer < 4; ++nBuffer)
	{
		const std::vector<int16_t> out = Render(test.nPerBuffer);
		for (int i = 0; i < test.nPerBuffer; ++i)
		{
			ASSERT_EQ(out[(size_t)i], frames[(size_t)(nPosition >> 10)]) << "buffer " << nBuffer << " frame " << i;
			nPosition = (nPosition + test.nStep) % nEnd;
		}
		// Between buffers the stored position must already be wrapped into the sample, because the
		// next buffer starts reading there.
		EXPECT_GE(mix.voices[0].nPosition, 0);
		EXPECT_LT(mix.voices[0].nPosition, nEnd);
	}
	// A loop keeps its voice however often it wraps.
	EXPECT_EQ(mix.voices[0].pSample.load(), &mix.samples[nSlot]);
}

INSTANTIATE_TEST_SUITE_P(Steps, MixerLoop, ::testing::Values(
	LoopCase{100, 1024, 64},        // own pitch, wraps inside the second buffer
	LoopCase{100, 1536, 50},        // one and a half times the pitch
	LoopCase{333, 700, 128},        // slower than its own pitch
	LoopCase{10, 25 * 1024, 16},    // each step jumps more than the whole sample
	LoopCase{7, 1024 * 1000 + 3, 32},
	LoopCase{50, 1024, 10000}));    // more frames than the accumulator holds, mixed in parts

TEST_F(Mixer, RequestsLongerThanTheAccumulatorAreMixedWhole)
{
	// The sample is shorter than the request, so the frames must join without a gap or repeat
	// where the mixer splits the work, and the last 1000 must be silent.
	const std::vector<int16_t> frames = Ramp(9000, 3);
	const int nSlot = Load(frames);
	ASSERT_EQ(soundMgr.PlaySound(Sound_FromSlot(nSlot), k_nUnityVolume, 0), 1);
	const std::vector<int16_t> out = Render(10000);
	for (int i = 0; i < 9000; ++i)
		ASSERT_EQ(out[(size_t)i], frames[(size_t)i]) << i;
	for (int i = 9000; i < 10000; ++i)
		ASSERT_EQ(out[(size_t)i], 0) << i;
}

TEST_F(Mixer, ABusyMixerRendersSilenceAndHoldsEveryPosition)
{
	const std::vector<int16_t> frames = Ramp(200);
	const int nSlot = Load(frames);
	ASSERT_EQ(soundMgr.PlaySound(Sound_FromSlot(nSlot), k_nUnityVolume, 0), 1);
	ASSERT_EQ(soundMgr.PlaySound(Sound_FromSlot(nSlot), k_nUnityVolume, 1), 2);
	// Muted so that only the one-shot is heard at the end. Its position still has to advance with
	// the others, which the check for 40 << 10 shows.
	mix.voices[1].nVolume = 0;

	Render(40);
	{
		// While this object lives the mixer counts as being edited: Mix writes zeros and moves no
		// voice. The braces end its life before the next Render, which carries on at frame 40.
		MixerEdit edit;
		for (int16_t n : Render(64))
			ASSERT_EQ(n, 0);
		EXPECT_EQ(mix.voices[0].nPosition, 40 << 10);
		EXPECT_EQ(mix.voices[1].nPosition, 40 << 10);
	}
	const std::vector<int16_t> out = Render(10);
	for (int i = 0; i < 10; ++i)
		EXPECT_EQ(out[(size_t)i], frames[(size_t)(40 + i)]);
}

TEST_F(Mixer, VoiceLimitOfASlotHoldsEvenWithFreeVoices)
{
	const int nSlot = Load(Ramp(50), 128, 2);
	EXPECT_EQ(soundMgr.PlaySound(Sound_FromSlot(nSlot), k_nUnityVolume, 0), 1);
	EXPECT_EQ(soundMgr.PlaySound(Sound_FromSlot(nSlot), k_nUnityVolume, 0), 2);
	// The third start fails on the slot's own limit of two, although voice 2 is free.
	EXPECT_EQ(soundMgr.PlaySound(Sound_FromSlot(nSlot), k_nUnityVolume, 0), 0);
	EXPECT_EQ(mix.voices[2].pSample.load(), nullptr);
	EXPECT_EQ(mix.samples[nSlot].nVoicesPlaying, 2u);
}

TEST_F(Mixer, FullVoicesAreTakenOverByPriority)
{
	const int nCommon = Load(Ramp(50), 100, 16);
	const int nLow = Load(Ramp(50), 50, 2);
	const int nMid = Load(Ramp(50), 60, 16);
	const int nHigh = Load(Ramp(50), 999, 16);
	for (int i = 0; i < 16; ++i)
	{
		const int nSlot = (i == 5 || i == 6) ? nLow : nCommon;
		// Free voices are handed out from the lowest number up, so indices 5 and 6 are known to
		// hold the sample of priority 50.
		ASSERT_EQ(soundMgr.PlaySound(Sound_FromSlot(nSlot), k_nUnityVolume, 1), i + 1);
	}

	// Voices 5 and 6 hold the lowest priority: the lower number goes first.
	EXPECT_EQ(soundMgr.PlaySound(Sound_FromSlot(nMid), k_nUnityVolume, 0), 6);
	// The sample that lost its voice must have its count lowered, or its voice limit would stay
	// partly used up.
	EXPECT_EQ(mix.samples[nLow].nVoicesPlaying, 1u);
	EXPECT_EQ(mix.voices[5].pSample.load(), &mix.samples[nMid]);
	EXPECT_EQ(mix.voices[5].nSoundIndex, nMid);
	EXPECT_EQ(soundMgr.PlaySound(Sound_FromSlot(nMid), k_nUnityVolume, 0), 7);
	EXPECT_EQ(mix.samples[nLow].nVoicesPlaying, 0u);

	// Now the lowest is 60 itself: a sample of exactly that priority takes nothing.
	EXPECT_EQ(soundMgr.PlaySound(Sound_FromSlot(nMid), k_nUnityVolume, 0), 0);
	EXPECT_EQ(mix.samples[nMid].nVoicesPlaying, 2u);
	// 999 beats 60, and of the two voices at 60 the lower index, 5, is taken, which is handle 6.
	EXPECT_EQ(soundMgr.PlaySound(Sound_FromSlot(nHigh), k_nUnityVolume, 0), 6);
}

// The requested priority does not matter here: even 1000000 gets nothing from voices at 1000, and
// neither sample's count changes.
TEST_F(Mixer, VoicesOfPriority1000OrMoreAreNeverTakenOver)
{
	const int nFixed = Load(Ramp(50), 1000, 16);
	const int nTop = Load(Ramp(50), 1000000, 16);
	for (int i = 0; i < 16; ++i)
		ASSERT_EQ(soundMgr.PlaySound(Sound_FromSlot(nFixed), k_nUnityVolume, 1), i + 1);
	EXPECT_EQ(soundMgr.PlaySound(Sound_FromSlot(nTop), k_nUnityVolume, 0), 0);
	EXPECT_EQ(mix.samples[nFixed].nVoicesPlaying, 16u);
	EXPECT_EQ(mix.samples[nTop].nVoicesPlaying, 0u);
}

TEST_F(Mixer, BadHandlesStartNothing)
{
	Load(Ramp(50));
	EXPECT_EQ(soundMgr.PlaySound(Sound_FromSlot(-1), k_nUnityVolume, 0), 0);
	EXPECT_EQ(soundMgr.PlaySound(Sound_FromSlot(1), k_nUnityVolume, 0), 0);    // never loaded
	EXPECT_EQ(soundMgr.PlaySound(Sound_FromSlot(64), k_nUnityVolume, 0), 0);
	// A refused start must not leave a voice half set up.
	for (const MixerVoice& voice : mix.voices)
		EXPECT_EQ(voice.pSample.load(), nullptr);
}

// nSlotsInUse is the highest occupied slot plus one, not the number of loaded samples. Freeing
// slot 1 below slot 2 leaves it at 3, while freeing slot 2 lowers it to 2. A new sample goes into
// the lowest free slot.
TEST_F(Mixer, FreedSlotsAreReusedAndTheCountShrinksOnlyFromTheTop)
{
	ASSERT_EQ(Load(Ramp(20)), 0);
	ASSERT_EQ(Load(Ramp(20)), 1);
	ASSERT_EQ(Load(Ramp(20)), 2);
	ASSERT_EQ(soundMgr.PlaySound(Sound_FromSlot(1), k_nUnityVolume, 1), 1);

	mixer.FreeSample(1);
	// Freeing a sample also stops the voice that plays it, so no voice keeps pointing at released
	// data.
	EXPECT_EQ(mix.voices[0].pSample.load(), nullptr);
	EXPECT_EQ(mix.samples[1].pData, nullptr);
	EXPECT_EQ(mix.nSlotsInUse, 3u);
	EXPECT_EQ(Load(Ramp(20)), 1);

	mixer.FreeSample(2);
	EXPECT_EQ(mix.nSlotsInUse, 2u);
	EXPECT_EQ(Load(Ramp(20)), 2);
}

TEST_F(Mixer, LoadingIntoAFullTableFails)
{
	const std::string sPath = folder.Write("one.wav", WavBytes_MakeMono16(Ramp(16)));
	// Loading the same path again takes a new slot each time, so one file is enough to fill the
	// table.
	for (int i = 0; i < k_nMixerSlots; ++i)
		ASSERT_EQ(mixer.LoadSample(sPath.c_str(), 1, 1), i);
	EXPECT_EQ(mixer.LoadSample(sPath.c_str(), 1, 1), -1);
	EXPECT_EQ(mix.nSlotsInUse, (uint32_t)k_nMixerSlots);
}

TEST_F(Mixer, SampleDataIsAlignedAndPaddedWithSilence)
{
	const int nSlot = Load(Ramp(33));
	const MixerSample& sample = mix.samples[nSlot];
	EXPECT_EQ(reinterpret_cast<uintptr_t>(sample.pData) % k_nMixerSampleAlignment, 0u);
	EXPECT_EQ(sample.nLength, 33);
	// The silent frames lie after nLength and are not counted in it, so reading a little past the
	// end yields zeros.
	for (int i = 0; i < k_nMixerSamplePadFrames; ++i)
		EXPECT_EQ(sample.pData[33 + i], 0);
}

TEST_F(Mixer, StoppingAndDeletingFreeEveryVoice)
{
	const int nSlot = Load(Ramp(50));
	soundMgr.PlaySound(Sound_FromSlot(nSlot), k_nUnityVolume, 1);
	soundMgr.PlaySound(Sound_FromSlot(nSlot), k_nUnityVolume, 0);
	// Stopping frees the voices but keeps the samples loaded, so the same slot can be played again
	// below. DeleteSamples frees both.
	mixer.StopMixer();
	EXPECT_EQ(mix.samples[nSlot].nVoicesPlaying, 0u);
	for (int16_t n : Render(32))
		EXPECT_EQ(n, 0);

	soundMgr.PlaySound(Sound_FromSlot(nSlot), k_nUnityVolume, 1);
	mixer.DeleteSamples();
	EXPECT_EQ(mix.nSlotsInUse, 0u);
	EXPECT_EQ(mix.samples[nSlot].pData, nullptr);
	EXPECT_EQ(mix.voices[0].pSample.load(), nullptr);
}

TEST_F(Mixer, DirectStopFreesTheVoiceOnlyOnce)
{
	const int nSlot = Load(Ramp(50), 128, 4);
	soundMgr.PlaySound(Sound_FromSlot(nSlot), k_nUnityVolume, 1);
	soundMgr.PlaySound(Sound_FromSlot(nSlot), k_nUnityVolume, 1);
	mix.StopVoice(0);
	// The voice is already free, so the second call must not lower the count again: it goes from 2
	// to 1 and stays there for the voice that is still playing.
	mix.StopVoice(0);
	EXPECT_EQ(mix.samples[nSlot].nVoicesPlaying, 1u);
	EXPECT_EQ(mix.voices[0].pSample.load(), nullptr);
	EXPECT_NE(mix.voices[1].pSample.load(), nullptr);
}
