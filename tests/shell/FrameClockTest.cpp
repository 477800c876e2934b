#include "shell/FrameClock.h"

#include <gtest/gtest.h>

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

// A refresh of a 60 Hz display counts as one step and drops the fraction carried with it: the
// display's slack is no game time.
TEST(FrameClock, ARefreshOfSixtyHertzDropsTheFraction)
{
	FrameClock clock;
	EXPECT_EQ(clock.FrameMs(8.9), 8);
	EXPECT_EQ(clock.FrameMs(16.7), FrameClock::k_nRefreshMs);
	EXPECT_EQ(clock.GetCarryMs(), 0.0);
}

}   // namespace
