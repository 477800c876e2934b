/*
 * Runs the sound engine's mixing callback and its device handling against real sample files.
 * Samples are loaded into a mixer, which is then handed to an engine; voices started through the
 * sound manager live in the global mix, which the callback renders. Some tests call the callback
 * directly and compare samples, while others let an SDL dummy or disk driver call it from its own
 * thread. The driver is chosen through environment variables, so these must be set before
 * InitAudio. Loading must come before Attach, which gives the mixer away.
 */
#include "MixerFixture.h"

#include "media/LoopingSound.h"
#include "media/SoundEngine.h"
#include "support/HeapCounter.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <thread>

namespace
{
	// Restores an environment variable when the test ends.
	class ScopedEnv
	{
	public:
		// The old value is copied before setenv, which may invalidate the pointer that getenv
		// returned. bHadValue keeps a variable that was unset apart from one that was empty, so
		// the destructor can unset it again.
		ScopedEnv(const char* szName, const char* szValue) : sName(szName)
		{
			const char* szOld = std::getenv(szName);
			bHadValue = szOld != nullptr;
			if (bHadValue)
				sOld = szOld;
			setenv(szName, szValue, 1);
		}
		~ScopedEnv()
		{
			if (bHadValue)
				setenv(sName.c_str(), sOld.c_str(), 1);
			else
				unsetenv(sName.c_str());
		}

	private:
		std::string sName;
		std::string sOld;
		bool bHadValue = false;
	};

	// Plays the audio device's part on the calling thread. The length passed is a count of 16-bit
	// samples, not of bytes.
	void Render(SoundEngine& engine, std::vector<int16_t>& out)
	{
		playbackCallback(&engine, out.data(), (int)out.size());
	}

	// Polls every 5 ms and gives up after 5 seconds. The condition is tested first, so one that
	// already holds costs no sleep.
	bool WaitFor(const std::function<bool()>& condition)
	{
		const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
		while (!condition())
		{
			if (std::chrono::steady_clock::now() > end)
				return false;
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
		return true;
	}
}

class SoundEngineTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		g_pSoundMgr = &soundMgr;
		g_bHasFocus = true;
		pMixer = new InAudioMixer();
		ASSERT_TRUE(pMixer->Initialise());
		// The mix is global and outlives a test, so a master volume changed by one test has to be
		// put back for the next.
		mix.nMasterVolume = k_nMixerUnityVolume;
	}

	void TearDown() override
	{
		// The engine was a local of the test body and is gone by now, so the global pointer to it
		// must not stay behind.
		player = nullptr;
		g_bHasFocus = true;
		g_pSoundMgr = nullptr;
		// Null after Attach, where deleting does nothing; otherwise the fixture still owns the
		// mixer.
		delete pMixer;
	}

	// Gives the fixture's mixer to the engine, which destroys it.
	void Attach(SoundEngine& engine)
	{
		engine.SetInAudioMixer(pMixer);
		pMixer = nullptr;
	}

	// Writes the frames to a freshly numbered WAV file and returns the sample slot. Call it before
	// Attach, since pMixer is null afterwards.
	int Load(const std::vector<int16_t>& frames, int nPriority = 128, int nMaxVoices = 4)
	{
		const std::string sPath = folder.Write(("s" + std::to_string(nFiles++) + ".wav").c_str(), WavBytes_MakeMono16(frames));
		return pMixer->LoadSample(sPath.c_str(), nPriority, nMaxVoices);
	}

	SoundMgr soundMgr;
	InAudioMixer* pMixer = nullptr;
	WavTempFolder folder;
	int nFiles = 0;
};

TEST_F(SoundEngineTest, RenderBeforeTheMixerIsAttachedWritesSilence)
{
	SoundEngine engine;
	// Filled with 777 so that a callback which writes nothing is told apart from one that writes
	// silence.
	std::vector<int16_t> out(512, 777);
	Render(engine, out);
	for (int16_t n : out)
		ASSERT_EQ(n, 0);
}

TEST_F(SoundEngineTest, LosingFocusFadesOnlyLoopingVoicesAndTheLoopsComeBack)
{
	ASSERT_EQ(Load(std::vector<int16_t>(10, 1)), 0);   // slot 0's handle is null: never a loop's
	const int nSlot = Load(std::vector<int16_t>(4000, 1000));
	SoundEngine engine;
	Attach(engine);

	LoopingSound loop;
	loop.fLevel = 1.0f;
	loop.Update(Sound_FromSlot(nSlot), 0.0f, 0.0f, 1.0f);
	// Handle 1 belongs to voices[0], the loop, and handle 2 below to voices[1], the one-shot.
	ASSERT_EQ(loop.nHandle, 1);
	ASSERT_EQ(soundMgr.PlaySound(Sound_FromSlot(nSlot), 65536, 0), 2);

	g_bHasFocus = false;
	std::vector<int16_t> out(16);
	// The volumes fit a step of n * 200 / 256, cut to a whole number: 256 gives 200, then 200
	// gives 156.25, so 156. Carried on, the 18th buffer leaves 1 and the 19th leaves 0.
	const int anExpected[] = {200, 156, 121, 94, 73};
	for (int nVolume : anExpected)
	{
		Render(engine, out);
		EXPECT_EQ(mix.voices[0].nVolume.load(), nVolume);
	}
	for (int i = 5; i < 18; ++i)
		Render(engine, out);
	EXPECT_GT(mix.voices[0].nVolume.load(), 0);
	Render(engine, out);
	EXPECT_EQ(mix.voices[0].nVolume.load(), 0) << "silent after 19 buffers without focus";
	EXPECT_EQ(mix.voices[1].nVolume.load(), 256);
	for (int16_t n : out)
		EXPECT_EQ(n, 1000) << "the one-shot plays on alone";

	g_bHasFocus = true;
	// The loop's own Update raises the volume again; regaining focus alone is not what is tested
	// here. Both voices then add up to 1000 + 1000.
	loop.Update(Sound_FromSlot(nSlot), 0.0f, 0.0f, 1.0f);
	EXPECT_EQ(mix.voices[0].nVolume.load(), 256);
	Render(engine, out);
	EXPECT_EQ(mix.voices[0].nVolume.load(), 256);
	EXPECT_EQ(out[0], 2000);
}

TEST_F(SoundEngineTest, DummyDeviceStartsStopsAndCallsBack)
{
	ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
	const int nSlot = Load(std::vector<int16_t>(100, 1));
	SoundEngine engine;
	Attach(engine);
	// The interruption listener gets no engine from its caller here and acts on this global one.
	player = &engine;
	ASSERT_EQ(soundMgr.PlaySound(Sound_FromSlot(nSlot), 65536, 1), 1);

	engine.InitAudio();
	ASSERT_TRUE(engine.IsOutputOpen());
	EXPECT_TRUE(engine.IsOutputRunning());
	// The looping voice's position moves only while buffers are being mixed.
	auto Position = [] { MixerEdit edit; return mix.voices[0].nPosition; };
	// A looping voice does not run out, so its position keeps changing for as long as the device
	// asks for buffers.
	ASSERT_TRUE(WaitFor([&] { return Position() != 0; }));

	rioInterruptionListener(nullptr, 1);
	EXPECT_FALSE(engine.IsOutputRunning());
	std::this_thread::sleep_for(std::chrono::milliseconds(60));   // a buffer in flight may finish
	const int nStopped = Position();
	std::this_thread::sleep_for(std::chrono::milliseconds(150));
	EXPECT_EQ(Position(), nStopped);

	// Code 1 stops output and 0 starts it; another value such as 7 must leave it as it is.
	rioInterruptionListener(nullptr, 7);
	EXPECT_FALSE(engine.IsOutputRunning());
	g_bHasFocus = false;
	rioInterruptionListener(nullptr, 0);
	EXPECT_TRUE(engine.IsOutputRunning()) << "an interruption's end restarts output even without focus";
	EXPECT_TRUE(WaitFor([&] { return Position() != nStopped; }));

	engine.StopAudio();
	EXPECT_FALSE(engine.IsOutputRunning());
	engine.StartAudio();
	EXPECT_TRUE(engine.IsOutputRunning());
	engine.DeInitAudio();
	EXPECT_FALSE(engine.IsOutputOpen());
	// Starting after DeInitAudio has no device to run, so output stays stopped.
	engine.StartAudio();
	EXPECT_FALSE(engine.IsOutputRunning());
}

TEST_F(SoundEngineTest, WithoutADeviceTheGameRunsSilent)
{
	ScopedEnv driver("SDL_AUDIODRIVER", "no_such_driver");
	SoundEngine engine;
	Attach(engine);
	player = &engine;
	// Opening fails for an unknown driver. The engine stays closed, and each later call has to
	// cope with that.
	engine.InitAudio();
	EXPECT_FALSE(engine.IsOutputOpen());
	rioInterruptionListener(nullptr, 1);
	rioInterruptionListener(nullptr, 0);
	engine.StartAudio();
	EXPECT_FALSE(engine.IsOutputRunning());
	engine.StopAudio();
	engine.DeInitAudio();
}

TEST_F(SoundEngineTest, InterruptionsWithoutThePlayerDoNothing)
{
	ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
	SoundEngine engine;
	Attach(engine);
	engine.InitAudio();
	ASSERT_TRUE(engine.IsOutputRunning());

	// An engine that is not (or no longer) the player is left as it is.
	player = nullptr;
	rioInterruptionListener(nullptr, 1);
	EXPECT_TRUE(engine.IsOutputRunning());
	// Stopped by hand, so that an end of interruption would show if it wrongly started an engine
	// that is not the player.
	engine.StopAudio();
	rioInterruptionListener(nullptr, 0);
	EXPECT_FALSE(engine.IsOutputRunning());
	engine.DeInitAudio();
}

TEST_F(SoundEngineTest, DiskDeviceWritesExactlyWhatTheMixerMakes)
{
	const std::string sOutput = folder.GetPath() + "/out.raw";
	ScopedEnv driver("SDL_AUDIODRIVER", "disk");
	ScopedEnv file("SDL_DISKAUDIOFILE", sOutput.c_str());
	ScopedEnv delay("SDL_DISKAUDIODELAY", "5");

	// Never 0, so leading silence the device may write before it starts is told apart.
	std::vector<int16_t> frames(1500);
	// Values stay between -29999 and 29999, inside 16 bits. Frame 0 is -29999, which is still well
	// away from 0 after both volumes, so the first sample that is not 0 marks the start.
	for (size_t i = 0; i < frames.size(); ++i)
		frames[i] = (int16_t)(((int)(i * 7919 % 60000) - 30000) | 1);
	const int nSlot = Load(frames);
	SoundEngine engine;
	Attach(engine);
	// Half a voice at a master of three quarters: the device's samples are the mixer's, not the file's.
	ASSERT_EQ(soundMgr.PlaySound(Sound_FromSlot(nSlot), 32768, 1), 1);
	mix.nMasterVolume = 192;

	engine.InitAudio();
	ASSERT_TRUE(engine.IsOutputOpen());
	// Watched through the file only: an edit of the mixer would make a buffer silent.
	const uintmax_t nWanted = frames.size() * 2 * 4;
	// Waits for 12000 bytes, four passes over the 1500 frames. Until the device has created the
	// file, file_size reports an error and the wait goes on.
	ASSERT_TRUE(WaitFor([&] {
		std::error_code error;
		const uintmax_t nSize = std::filesystem::file_size(sOutput, error);
		return !error && nSize >= nWanted;
	}));
	// Closed before reading, so that the file no longer grows under the reader.
	engine.DeInitAudio();

	std::ifstream in(sOutput, std::ios::binary);
	const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	// An odd length would make the copy below one byte larger than its target.
	ASSERT_EQ(bytes.size() % 2, 0u);
	std::vector<int16_t> written(bytes.size() / 2);
	std::memcpy(written.data(), bytes.data(), bytes.size());

	size_t nStart = 0;
	while (nStart < written.size() && written[nStart] == 0)
		++nStart;
	ASSERT_EQ(nStart % 1024, 0u) << "only whole buffers of silence before the start";
	ASSERT_GE(written.size() - nStart, frames.size() * 2);
	for (size_t i = nStart; i < written.size(); ++i)
	{
		// The index wraps because the voice loops. Each volume is applied and cut on its own, in
		// this order: -29999 * 128 >> 8 is -15000, and that * 192 >> 8 is -11250.
		const int32_t nVoice = frames[(i - nStart) % frames.size()] * 128;
		const int16_t nExpected = (int16_t)(((nVoice >> 8) * 192) >> 8);
		ASSERT_EQ(written[i], nExpected) << "frame " << i - nStart;
	}
}

TEST_F(SoundEngineTest, TheRenderPathNeverAllocates)
{
	if (!HeapCounter_Available())
		GTEST_SKIP() << "needs a sanitizer build to watch allocations";

	const int nOneShot = Load(MixerFixture::Ramp(3000), 100, 8);
	const int nLoop = Load(MixerFixture::Ramp(777), 100, 8);
	for (int i = 0; i < 8; ++i)
	{
		ASSERT_NE(soundMgr.PlaySound(Sound_FromSlot(nOneShot), 65536, 0), 0);
		ASSERT_NE(soundMgr.PlaySound(Sound_FromSlot(nLoop), 65536, 1), 0);
		// Odd voices are the loops, because each pass starts a one-shot first. Steps from 700 to
		// 2800 make each loop run at its own speed.
		mix.voices[2 * i + 1].nStep = 700 + 300 * i;
	}
	SoundEngine engine;
	Attach(engine);
	// Allocated before counting starts, or the buffer itself would be counted.
	std::vector<int16_t> out(5000);

	// Counted on this thread only, as the audio thread runs it: with and without focus, with
	// voices ending, beyond the accumulator's size, and while the mixer is busy.
	HeapCounter_Start();
	// Three buffers of 1024 make 3072 frames, enough to finish the 3000-frame one-shots; the
	// fourth call asks for 5000 at once.
	for (int i = 0; i < 4; ++i)
	{
		g_bHasFocus = (i % 2) == 0;
		playbackCallback(&engine, out.data(), i == 3 ? 5000 : 1024);
	}
	mix.BeginEdit();
	playbackCallback(&engine, out.data(), 1024);
	mix.EndEdit();
	// Counting ends before the checks, which may allocate themselves.
	const int nAllocations = HeapCounter_Stop();
	g_bHasFocus = true;

	EXPECT_EQ(nAllocations, 0);
	EXPECT_EQ(mix.samples[nOneShot].nVoicesPlaying, 0u) << "the one-shots ended inside the counted calls";
}
