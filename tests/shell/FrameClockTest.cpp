#include "shell/FrameClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace
{

// What a display refreshing nPerSecond times a second for fSeconds hands the game, frame by frame:
// the ticks' times are sums of the period, as the shell's media clock gives them.
std::vector<int> FrameTimesAtRate(FrameClock& clock, int nPerSecond, double fSeconds)
{
	std::vector<int> frameMs;
	const double fPeriodMs = 1000.0 / double(nPerSecond);
	double fLastMs = 0.0;
	for (int k = 1; double(k) * fPeriodMs <= fSeconds * 1000.0 + 1e-6; ++k)
	{
		const double fNowMs = double(k) * fPeriodMs;
		frameMs.push_back(clock.FrameMs(fNowMs - fLastMs));
		fLastMs = fNowMs;
	}
	return frameMs;
}

int SumOf(const std::vector<int>& frameMs)
{
	int nSum = 0;
	for (int n : frameMs)
		nSum += n;
	return nSum;
}

struct RefreshRateCase
{
	int nPerSecond;
};

void PrintTo(const RefreshRateCase& c, std::ostream* pOut)
{
	*pOut << c.nPerSecond << " Hz";
}

class FrameClockRate : public ::testing::TestWithParam<RefreshRateCase>
{
};

// A display faster or slower than 60 Hz, or a run without vsync: over ten seconds the game is handed
// the ten seconds, less the fraction of a millisecond still carried.
TEST_P(FrameClockRate, HandsTheGameTheRealTime)
{
	FrameClock clock;
	const std::vector<int> frameMs = FrameTimesAtRate(clock, GetParam().nPerSecond, 10.0);
	const int nHanded = SumOf(frameMs);
	EXPECT_LE(nHanded, 10000);
	EXPECT_GE(nHanded, 9999);
	EXPECT_GE(clock.GetCarryMs(), 0.0);
	EXPECT_LT(clock.GetCarryMs(), 1.0);
}

INSTANTIATE_TEST_SUITE_P(Displays, FrameClockRate,
	::testing::Values(RefreshRateCase{75}, RefreshRateCase{120}, RefreshRateCase{144}, RefreshRateCase{240},
		RefreshRateCase{500}, RefreshRateCase{1000}, RefreshRateCase{30}, RefreshRateCase{12}),
	[](const ::testing::TestParamInfo<RefreshRateCase>& info) { return std::to_string(info.param.nPerSecond) + "Hz"; });

// At 60 Hz every frame is one step, exactly as before, so the runs recorded at 60 Hz replay step for
// step; the 0.67 ms a frame beyond the step is never handed over.
TEST(FrameClock, SixtyHertzCountsOneStepEveryFrame)
{
	FrameClock clock;
	const std::vector<int> frameMs = FrameTimesAtRate(clock, 60, 10.0);
	ASSERT_EQ(frameMs.size(), 600u);
	EXPECT_EQ(frameMs, std::vector<int>(600, FrameClock::k_nRefreshMs));
}

// A real 60 Hz display's ticks come early or late, each by up to 0.8 ms, so that its frames take
// 15.1 to 18.3 ms: still one step a frame, with no frame that runs none (a stutter) or two.
TEST(FrameClock, SixtyHertzTicksEarlyOrLateStillCountOneStep)
{
	FrameClock clock;
	std::mt19937 random(93);
	std::uniform_real_distribution<double> jitter(-0.8, 0.8);
	double fLastMs = 0.0;
	for (int k = 1; k <= 600; ++k)
	{
		const double fNowMs = double(k) * 1000.0 / 60.0 + jitter(random);
		ASSERT_EQ(clock.FrameMs(fNowMs - fLastMs), FrameClock::k_nRefreshMs) << "frame " << k;
		fLastMs = fNowMs;
	}
}

// At 120 Hz the steps run every second frame, not every frame: 8.33 ms frames hand over 8, 8 and 9.
TEST(FrameClock, CarriesTheFractionToTheNextFrame)
{
	FrameClock clock;
	EXPECT_EQ(FrameTimesAtRate(clock, 120, 0.05), (std::vector<int>{8, 8, 9, 8, 8, 9}));
}

TEST(FrameClock, ARestartForgetsTheFractionCarried)
{
	FrameClock clock;
	EXPECT_EQ(clock.FrameMs(8.75), 8);
	clock.Restart();
	EXPECT_EQ(clock.FrameMs(8.75), 8) << "the 0.75 ms before the restart is not handed over";
	EXPECT_EQ(clock.FrameMs(8.75), 9);
}

// Before the display is known, a frame of 15 to 18 ms among shorter ones is taken for a 60 Hz
// refresh and counts one step; the next frame of the other display makes good what it was handed
// short of or beyond the real time, so no fraction is thrown away.
TEST(FrameClock, AFrameTakenForSixtyHertzAmongOthersKeepsTheFraction)
{
	FrameClock clock;
	EXPECT_EQ(clock.FrameMs(8.9), 8);
	EXPECT_EQ(clock.FrameMs(16.7), FrameClock::k_nRefreshMs);
	EXPECT_EQ(clock.FrameMs(8.9), 10) << "0.9 ms carried, 0.7 ms of the refresh and this frame's 8.9";
	EXPECT_NEAR(clock.GetCarryMs(), 0.5, 1e-9);
}

// A display refreshing nPerSecond times a second whose ticks come early or late: tick k at
// k / nPerSecond seconds, moved by a jitter drawn for it alone (uniform within +-2 ms, or Gaussian
// with a standard deviation of 1 ms, so mostly within +-2 ms), as a display link's times are.
struct JitterCase
{
	int nPerSecond;
	bool bGaussian;
};

void PrintTo(const JitterCase& c, std::ostream* pOut)
{
	*pOut << c.nPerSecond << " Hz, " << (c.bGaussian ? "Gaussian" : "uniform") << " jitter";
}

class FrameClockJitter : public ::testing::TestWithParam<JitterCase>
{
};

// Over 60,000 frames the game's 16 ms steps (run as Game::Update runs them, from the milliseconds
// handed over) never lose or gain one: at 60 Hz every frame runs exactly one, and at any other rate
// the steps run so far are at every frame those the real time so far holds, once the clock has
// told the display by its first frames.
TEST_P(FrameClockJitter, NoStepIsDroppedOrDoubled)
{
	const JitterCase& c = GetParam();
	constexpr int k_nFrames = 60000;
	FrameClock clock;
	std::mt19937 random(uint32_t(c.nPerSecond * 2 + (c.bGaussian ? 1 : 0)));
	std::uniform_real_distribution<double> uniform(-2.0, 2.0);
	std::normal_distribution<double> gaussian(0.0, 1.0);
	const double fPeriodMs = 1000.0 / double(c.nPerSecond);
	double fLastMs = 0.0;
	double fRealMs = 0.0;
	int64_t nHandedMs = 0;
	int64_t nSteps = 0;
	int nDropped = 0;
	int nDoubled = 0;
	int nOffRealTime = 0;
	for (int k = 1; k <= k_nFrames; ++k)
	{
		const double fNowMs = double(k) * fPeriodMs + (c.bGaussian ? gaussian(random) : uniform(random));
		const double fElapsedMs = fNowMs - fLastMs;
		fLastMs = fNowMs;
		fRealMs += fElapsedMs;
		const int nMs = clock.FrameMs(fElapsedMs);
		ASSERT_GE(nMs, 0);
		nHandedMs += nMs;
		const int64_t nStepsBefore = nSteps;
		nSteps = nHandedMs / FrameClock::k_nRefreshMs;
		const int64_t nRun = nSteps - nStepsBefore;
		if (c.nPerSecond == 60)
		{
			nDropped += nRun < 1 ? 1 : 0;
			nDoubled += nRun > 1 ? 1 : 0;
		}
		else if (k >= FrameClock::k_nRateFrames)
		{
			const int64_t nRealSteps = int64_t(std::floor(fRealMs / double(FrameClock::k_nRefreshMs)));
			nDropped += nSteps < nRealSteps ? 1 : 0;
			nDoubled += nSteps > nRealSteps ? 1 : 0;
			nOffRealTime += std::fabs(double(nHandedMs) - fRealMs) >= 1.0 ? 1 : 0;
		}
	}
	EXPECT_EQ(nDropped, 0) << "frames that ran a step too few";
	EXPECT_EQ(nDoubled, 0) << "frames that ran a step too many";
	EXPECT_EQ(nOffRealTime, 0) << "frames after which the game's time was a millisecond off the real time";
	if (c.nPerSecond == 60)
		EXPECT_EQ(nSteps, k_nFrames);
	else
		EXPECT_NEAR(double(nHandedMs), fRealMs, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Displays, FrameClockJitter,
	::testing::Values(JitterCase{60, false}, JitterCase{60, true}, JitterCase{75, false}, JitterCase{75, true},
		JitterCase{120, false}, JitterCase{120, true}, JitterCase{144, false}, JitterCase{144, true}),
	[](const ::testing::TestParamInfo<JitterCase>& info) {
		return std::to_string(info.param.nPerSecond) + "Hz" + (info.param.bGaussian ? "Gaussian" : "Uniform");
	});

// A 60 Hz display that misses a refresh now and then (the frame takes two periods): that frame runs
// two steps, as the refreshes it spans, and the others one each.
TEST(FrameClock, AMissedSixtyHertzRefreshRunsTwoSteps)
{
	FrameClock clock;
	double fLastMs = 0.0;
	for (int k = 1; k <= 600; ++k)
	{
		const int nRefreshes = k % 50 == 0 ? 2 : 1;
		const double fNowMs = fLastMs + double(nRefreshes) * 1000.0 / 60.0;
		ASSERT_EQ(clock.FrameMs(fNowMs - fLastMs), nRefreshes * FrameClock::k_nRefreshMs) << "frame " << k;
		fLastMs = fNowMs;
	}
}

}   // namespace
