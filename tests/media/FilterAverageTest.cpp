#include "media/FilterAverage.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// The average a window of w samples gives over a history (newest last), written out directly.
float DirectAverage(const std::vector<float>& history, float fWindow)
{
	const int nWhole = int(fWindow);
	const float fFraction = fWindow - float(nWhole);
	float fSum = 0.0f;
	const int nCount = int(history.size());
	for (int i = 0; i < nWhole && i < nCount; ++i)
		fSum += history[nCount - 1 - i];
	if (nWhole < nCount)
		fSum += fFraction * history[nCount - 1 - nWhole];
	return fSum / fWindow;
}

struct WindowCase
{
	float fWindow;
	int nWhole;
	float fFraction;
	float fReciprocal;
};

class FilterAverageWindow : public ::testing::TestWithParam<WindowCase>
{
};

}

TEST_P(FilterAverageWindow, SplitsTheWindowAndAveragesOverIt)
{
	const WindowCase& c = GetParam();
	FilterAverage filter;
	filter.SetWindow(c.fWindow);
	EXPECT_EQ(filter.nWhole, c.nWhole);
	EXPECT_FLOAT_EQ(filter.fFraction, c.fFraction);
	EXPECT_FLOAT_EQ(filter.fWindow, c.fWindow);
	EXPECT_FLOAT_EQ(filter.fReciprocal, c.fReciprocal);
	EXPECT_EQ(filter.fSum, 0.0f);

	// Longer than the ring, so the index wraps several times and the running sum must stay exact.
	std::vector<float> history;
	for (int i = 0; i < 50; ++i)
	{
		const float fSample = float((i * 7) % 11) - 3.0f;
		history.push_back(fSample);
		ASSERT_NEAR(filter.Add(fSample), DirectAverage(history, c.fWindow), 1e-4f) << "sample " << i;
	}
}

// The three stages the motion filters use, a window that fills the ring, and a plain pass-through.
INSTANTIATE_TEST_SUITE_P(Windows, FilterAverageWindow,
	::testing::Values(WindowCase{4.0f, 4, 0.0f, 0.25f}, WindowCase{1.32f, 1, 0.32f, 0.75757575f},
		WindowCase{0.4356f, 0, 0.4356f, 2.2956839f}, WindowCase{15.0f, 15, 0.0f, 1.0f / 15.0f},
		WindowCase{1.0f, 1, 0.0f, 1.0f}));

TEST(FilterAverage, ANewWindowTakesItsSumFromTheNewestSamples)
{
	FilterAverage filter;
	filter.SetWindow(2.0f);
	for (float fSample : {1.0f, 2.0f, 4.0f, 8.0f})
		filter.Add(fSample);

	filter.SetWindow(3.5f);
	EXPECT_FLOAT_EQ(filter.fSum, 14.0f) << "8 + 4 + 2";
	EXPECT_FLOAT_EQ(filter.Add(16.0f), (16.0f + 8.0f + 4.0f + 0.5f * 2.0f) / 3.5f);

	filter.SetWindow(0.5f);
	EXPECT_EQ(filter.fSum, 0.0f);
	EXPECT_FLOAT_EQ(filter.Add(-3.0f), -3.0f);
}

TEST(FilterAverage, WindowsOutsideTheRingAreLimited)
{
	FilterAverage filter;
	filter.SetWindow(100.0f);
	EXPECT_EQ(filter.nWhole, FilterAverage::k_nRingSize - 1);
	EXPECT_FLOAT_EQ(filter.fWindow, FilterAverage::k_fMaxWindow);

	filter.SetWindow(-2.0f);
	EXPECT_EQ(filter.nWhole, 0);
	EXPECT_EQ(filter.fReciprocal, 0.0f);
	EXPECT_FLOAT_EQ(filter.Add(5.0f), 5.0f) << "an empty window passes samples through";
}
