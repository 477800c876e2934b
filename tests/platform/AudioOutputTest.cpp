/*
 * Checks when the audio output calls its render function: not before Start, not after Stop or
 * Close, and again after a restart or a new Open. The render function only writes silence and
 * counts its calls, and the tests wait on that count or check that it stands still.
 */
#include "platform/AudioOutput.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
	struct Counter
	{
		// Atomic because the audio callback writes these while the test's thread reads them.
		std::atomic<int> nCalls{0};
		std::atomic<int> nFrames{0};
	};

	void CountingRender(void* pUser, int16_t* pFrames, int nFrames)
	{
		Counter* pCounter = static_cast<Counter*>(pUser);
		for (int i = 0; i < nFrames; ++i)
			pFrames[i] = 0;
		// Stored before the call is counted, so whoever has seen the new count also sees a frame
		// count.
		pCounter->nFrames = nFrames;
		pCounter->nCalls++;
	}

	// Waits for at least nCalls in total, as the counter is never reset, and gives up after five
	// seconds so that a silent device fails the test instead of hanging it.
	bool WaitForCalls(const Counter& counter, int nCalls)
	{
		const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
		while (counter.nCalls.load() < nCalls)
		{
			if (std::chrono::steady_clock::now() > end)
				return false;
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
		return true;
	}
}

// Tests run with the dummy driver, which calls back at the pace of real hardware.
TEST(AudioOutput, OpensStoppedThenStartsStopsAndCallsBack)
{
	// Declared before the output, so it is destroyed after it: the render function holds a pointer
	// to it.
	Counter counter;
	AudioOutput output;
	ASSERT_TRUE(output.Open(CountingRender, &counter));
	EXPECT_FALSE(output.IsRunning());
	std::this_thread::sleep_for(std::chrono::milliseconds(100));
	EXPECT_EQ(counter.nCalls.load(), 0);

	output.Start();
	EXPECT_TRUE(output.IsRunning());
	ASSERT_TRUE(WaitForCalls(counter, 2));
	EXPECT_EQ(counter.nFrames.load(), AudioOutput::k_nBufferFrames);

	output.Stop();
	EXPECT_FALSE(output.IsRunning());
	output.Lock();   // waits out a call in flight
	output.Unlock();
	// Read only after the lock has been taken, so a call that was running during Stop is already
	// counted.
	const int nStopped = counter.nCalls.load();
	std::this_thread::sleep_for(std::chrono::milliseconds(150));
	EXPECT_EQ(counter.nCalls.load(), nStopped);

	output.Start();
	EXPECT_TRUE(WaitForCalls(counter, nStopped + 1));
	output.Close();
	EXPECT_FALSE(output.IsOpen());
	const int nClosed = counter.nCalls.load();
	// Starting a closed output must do nothing.
	output.Start();
	std::this_thread::sleep_for(std::chrono::milliseconds(100));
	EXPECT_EQ(counter.nCalls.load(), nClosed);
}

TEST(AudioOutput, CanBeOpenedAgainAfterClosing)
{
	Counter counter;
	AudioOutput output;
	for (int i = 0; i < 2; ++i)
	{
		ASSERT_TRUE(output.Open(CountingRender, &counter));
		output.Start();
		EXPECT_TRUE(WaitForCalls(counter, i + 1));
		output.Close();
	}
	EXPECT_FALSE(output.Open(nullptr, &counter));
}
