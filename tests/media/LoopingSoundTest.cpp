#include "MixerFixture.h"

#include "media/LoopingSound.h"

namespace
{
	constexpr int k_nCallsPerMinute = 3600;   // one call per 1/60 s step
}

class LoopingSoundTest : public MixerFixture
{
protected:
	void SetUp() override
	{
		MixerFixture::SetUp();
		// Slot 0 is never a loop's: its handle is a null pointer.
		ASSERT_EQ(Load(Ramp(40)), 0);
		nLoop = Load(Ramp(400), 50, 1);
		ASSERT_EQ(nLoop, 1);
		g_fSoundFade = 1.0f;
	}

	// The fade is the whole program's: a test that dims it must not leave the next test dimmed.
	void TearDown() override
	{
		g_fSoundFade = 1.0f;
		MixerFixture::TearDown();
	}

	int VoiceOf(const LoopingSound& loop) const { return (int)loop.nHandle - 1; }

	int nLoop = -1;
};

TEST_F(LoopingSoundTest, RampsTowardsTheTargetAndSetsTheVoiceVolume)
{
	LoopingSound loop;
	loop.Update(Sound_FromSlot(nLoop), 0.25f, 0.5f, 1.0f);
	ASSERT_EQ(loop.nHandle, 1);
	EXPECT_FLOAT_EQ(loop.fLevel, 0.25f);
	EXPECT_EQ(mix.voices[0].nVolume.load(), 64);
	EXPECT_EQ(mix.voices[0].nLoop, 1);

	for (int i = 0; i < 5; ++i)
		loop.Update(Sound_FromSlot(nLoop), 0.25f, 0.5f, 1.0f);
	EXPECT_FLOAT_EQ(loop.fLevel, 1.0f);
	EXPECT_EQ(mix.voices[0].nVolume.load(), 256);

	loop.Update(Sound_FromSlot(nLoop), 0.25f, 0.3f, 0.5f);
	EXPECT_FLOAT_EQ(loop.fLevel, 0.7f);
	loop.Update(Sound_FromSlot(nLoop), 0.25f, 0.3f, 0.5f);
	EXPECT_FLOAT_EQ(loop.fLevel, 0.5f);

	g_fSoundFade = 0.5f;
	loop.Update(Sound_FromSlot(nLoop), 0.25f, 0.3f, 0.5f);
	EXPECT_EQ(mix.voices[0].nVolume.load(), 64);
}

TEST_F(LoopingSoundTest, ALevelAtItsTargetIgnoresTheRamps)
{
	LoopingSound loop;
	loop.fLevel = 0.6f;
	loop.Update(Sound_FromSlot(nLoop), 5.0f, 5.0f, 0.6f);
	EXPECT_FLOAT_EQ(loop.fLevel, 0.6f);
}

TEST_F(LoopingSoundTest, SilentLoopKeepsItsVoiceForAMinute)
{
	LoopingSound loop;
	loop.Update(Sound_FromSlot(nLoop), 1.0f, 1.0f, 1.0f);
	ASSERT_EQ(loop.nHandle, 1);

	for (int i = 0; i < k_nCallsPerMinute - 10; ++i)
		loop.Update(Sound_FromSlot(nLoop), 1.0f, 1.0f, 0.0f);
	EXPECT_EQ(loop.nHandle, 1);
	EXPECT_EQ(mix.voices[0].nVolume.load(), 0);
	EXPECT_NE(mix.voices[0].pSample.load(), nullptr);

	// Coming back inside the minute reuses the same voice.
	loop.Update(Sound_FromSlot(nLoop), 1.0f, 1.0f, 1.0f);
	EXPECT_EQ(loop.nHandle, 1);
	EXPECT_FLOAT_EQ(loop.fSilentSeconds, 0.0f);

	for (int i = 0; i < k_nCallsPerMinute + 10; ++i)
		loop.Update(Sound_FromSlot(nLoop), 1.0f, 1.0f, 0.0f);
	EXPECT_EQ(loop.nHandle, 0);
	EXPECT_EQ(mix.voices[0].pSample.load(), nullptr);
	EXPECT_EQ(mix.samples[nLoop].nVoicesPlaying, 0u);
}

TEST_F(LoopingSoundTest, NullSoundStopsTheLoop)
{
	LoopingSound loop;
	loop.Update(Sound_FromSlot(nLoop), 1.0f, 1.0f, 1.0f);
	ASSERT_EQ(loop.nHandle, 1);
	loop.Update(nullptr, 1.0f, 1.0f, 1.0f);
	EXPECT_EQ(loop.nHandle, 0);
	EXPECT_EQ(mix.voices[0].pSample.load(), nullptr);
	EXPECT_EQ(mix.samples[nLoop].nVoicesPlaying, 0u);
}

TEST_F(LoopingSoundTest, WithoutAFreeVoiceItRetriesAtTheNextCall)
{
	const int nBlocker = Load(Ramp(400), 2000, 16);
	for (int i = 0; i < k_nMixerVoices; ++i)
		ASSERT_NE(soundMgr.PlaySound(Sound_FromSlot(nBlocker), 65536, 1), 0);
	LoopingSound loop;
	loop.Update(Sound_FromSlot(nLoop), 1.0f, 1.0f, 1.0f);
	EXPECT_EQ(loop.nHandle, 0);

	mix.StopVoice(9);
	loop.Update(Sound_FromSlot(nLoop), 1.0f, 1.0f, 1.0f);
	EXPECT_EQ(loop.nHandle, 10);
}

TEST_F(LoopingSoundTest, ALoopWhoseVoiceWasTakenOverLeavesTheNewSoundAlone)
{
	const int nFiller = Load(Ramp(400), 500, 16);
	const int nOneShot = Load(Ramp(400), 900, 1);
	LoopingSound loop;
	loop.Update(Sound_FromSlot(nLoop), 1.0f, 1.0f, 1.0f);
	ASSERT_EQ(loop.nHandle, 1);
	for (int i = 1; i < k_nMixerVoices; ++i)
		ASSERT_NE(soundMgr.PlaySound(Sound_FromSlot(nFiller), 65536, 1), 0);

	// The loop has the lowest priority: its voice goes to the one-shot, played at a quarter.
	ASSERT_EQ(soundMgr.PlaySound(Sound_FromSlot(nOneShot), 16384, 0), 1);
	EXPECT_FALSE(loop.HasVoice());

	loop.Update(Sound_FromSlot(nLoop), 1.0f, 1.0f, 1.0f);
	EXPECT_EQ(loop.nHandle, 0);
	EXPECT_EQ(mix.voices[0].nVolume.load(), 64);
	loop.Update(nullptr, 1.0f, 1.0f, 1.0f);
	EXPECT_EQ(mix.voices[0].pSample.load(), &mix.samples[nOneShot]);

	// Once the one-shot has ended, the same voice number playing the loop again is its own.
	Render(401);   // a one-shot ends at the first frame asked for past its last
	ASSERT_EQ(mix.voices[0].pSample.load(), nullptr);
	loop.Update(Sound_FromSlot(nLoop), 1.0f, 1.0f, 1.0f);
	EXPECT_EQ(loop.nHandle, 1);
	EXPECT_TRUE(loop.HasVoice());
}
