#include "media/PageWarmer.h"
#include "platform/HeapPages.h"

#include <gtest/gtest.h>

namespace
{

constexpr size_t k_nMiB = size_t(1) << 20;

// A call's share set for the scope: the byte share (0) or a time in microseconds.
struct WarmTime
{
	explicit WarmTime(int nMicroseconds) { PageWarmer::s_nMicrosecondsPerCall = nMicroseconds; }
	~WarmTime() { PageWarmer::s_nMicrosecondsPerCall = nSaved; }
	const int nSaved = PageWarmer::s_nMicrosecondsPerCall;
};

// Calls until Warm answers true, at most nLimit.
int CallsToWarm(PageWarmer& warmer, size_t nBytes, size_t nPerCall, int nLimit = 10000)
{
	int nCalls = 1;
	while (!warmer.Warm(nBytes, nPerCall) && nCalls < nLimit)
		++nCalls;
	return nCalls;
}

struct WarmCase
{
	const char* szName;
	size_t nBytes;
	size_t nPerCall;
	int nSteppedCalls; // where the heap keeps freed pages; one call where it cannot
};

class PageWarmerCalls : public ::testing::TestWithParam<WarmCase> {};

// A block takes a call per share, rounded up; a share below a page is a page; blocks too small to
// matter or too large for the heap to keep take no calls of their own.
TEST_P(PageWarmerCalls, TakeACallPerShare)
{
	const WarmCase& c = GetParam();
	const WarmTime byteShares(0);
	const int nExpected = HeapPages_KeepFreed() ? c.nSteppedCalls : 1;
	PageWarmer warmer;
	EXPECT_EQ(CallsToWarm(warmer, c.nBytes, c.nPerCall), nExpected);
	EXPECT_EQ(warmer.nTouched, 0u) << "the block went back to the heap";
	// Warmed once, the same size starts again from nothing.
	EXPECT_EQ(CallsToWarm(warmer, c.nBytes, c.nPerCall), nExpected);
}

INSTANTIATE_TEST_SUITE_P(Table, PageWarmerCalls, ::testing::Values(
	WarmCase{"Empty", 0, k_nMiB, 1},
	WarmCase{"UnderTheSmallest", PageWarmer::k_nSmallestBytes - 1, 4096, 1},
	WarmCase{"OneShare", 2 * k_nMiB, 2 * k_nMiB, 1},
	WarmCase{"ALittleOverAShare", 2 * k_nMiB + 1, 2 * k_nMiB, 2},
	WarmCase{"TextureChain", 5 * k_nMiB + 600 * 1024, k_nMiB, 6},
	WarmCase{"ShareUnderAPage", k_nMiB, 1, 256},
	WarmCase{"LargerThanTheHeapKeeps", k_nHeapPagesKeptBlockBytes + 1, k_nMiB, 1}),
	[](const auto& info) { return std::string(info.param.szName); });

// A warmer dropped half way, or asked for another size, frees its block and starts over; one
// destroyed half way frees it too (the leak checker would tell).
TEST(PageWarmer, HalfWayBlocksAreFreedAndStartOver)
{
	if (!HeapPages_KeepFreed())
		GTEST_SKIP() << "this heap cannot keep freed pages: nothing is warmed in steps";
	const WarmTime byteShares(0);
	PageWarmer warmer;
	EXPECT_FALSE(warmer.Warm(4 * k_nMiB, k_nMiB));
	EXPECT_EQ(warmer.nTouched, k_nMiB);
	warmer.Finalise();
	EXPECT_EQ(warmer.nTouched, 0u);
	EXPECT_EQ(CallsToWarm(warmer, 4 * k_nMiB, k_nMiB), 4);

	EXPECT_FALSE(warmer.Warm(4 * k_nMiB, k_nMiB));
	EXPECT_FALSE(warmer.Warm(3 * k_nMiB, k_nMiB)) << "another size begins again";
	EXPECT_EQ(warmer.nTouched, k_nMiB);
	EXPECT_EQ(CallsToWarm(warmer, 3 * k_nMiB, k_nMiB), 2);

	PageWarmer dropped;
	EXPECT_FALSE(dropped.Warm(4 * k_nMiB, k_nMiB));
}

// Timed, a call touches until its time is up whatever the caller's byte share: at least one stretch,
// so that the slowest machine still gets on, and all of a block when the time is long.
TEST(PageWarmer, ATimedCallTouchesUntilItsTimeIsUp)
{
	if (!HeapPages_KeepFreed())
		GTEST_SKIP() << "this heap cannot keep freed pages: nothing is warmed in steps";
	const size_t nBytes = 8 * k_nMiB;
	PageWarmer warmer;
	{
		const WarmTime longTime(60 * 1000 * 1000);
		EXPECT_EQ(CallsToWarm(warmer, nBytes, k_nMiB), 1);
	}
	const WarmTime shortTime(1);
	EXPECT_FALSE(warmer.Warm(nBytes, nBytes)) << "the byte share does not count";
	EXPECT_GE(warmer.nTouched, size_t(64) << 10);
	size_t nBefore = warmer.nTouched;
	int nCalls = 1;
	while (!warmer.Warm(nBytes, nBytes) && nCalls < 10000)
	{
		EXPECT_GT(warmer.nTouched, nBefore) << "call " << nCalls;
		nBefore = warmer.nTouched;
		++nCalls;
	}
	EXPECT_LT(nCalls, 10000);
	EXPECT_EQ(warmer.nTouched, 0u) << "the block went back to the heap";
}

// A call given what its caller has left of its time takes that, not a whole share on top of the
// caller's other work: nothing left is one stretch, enough is all of it. Counted in bytes, the time
// given changes nothing, so counts of calls stay the same on every machine.
TEST(PageWarmer, ATimedCallTakesOnlyTheTimeItIsGiven)
{
	if (!HeapPages_KeepFreed())
		GTEST_SKIP() << "this heap cannot keep freed pages: nothing is warmed in steps";
	const size_t nBytes = 8 * k_nMiB;
	PageWarmer warmer;
	{
		const WarmTime longTime(60 * 1000 * 1000);
		EXPECT_FALSE(warmer.Warm(nBytes, nBytes, 0));
		const size_t nStretch = warmer.nTouched;
		EXPECT_GT(nStretch, 0u);
		EXPECT_LT(nStretch, nBytes);
		EXPECT_FALSE(warmer.Warm(nBytes, nBytes, -1000)) << "a call already over its time";
		EXPECT_EQ(warmer.nTouched, 2 * nStretch);
		EXPECT_TRUE(warmer.Warm(nBytes, nBytes, 60 * 1000 * 1000));
		EXPECT_EQ(warmer.nTouched, 0u);
	}
	const WarmTime byteShares(0);
	EXPECT_FALSE(warmer.Warm(nBytes, k_nMiB, 60 * 1000 * 1000));
	EXPECT_EQ(warmer.nTouched, k_nMiB);
	EXPECT_FALSE(warmer.Warm(nBytes, k_nMiB, 0));
	EXPECT_EQ(warmer.nTouched, 2 * k_nMiB);
}

} // namespace
