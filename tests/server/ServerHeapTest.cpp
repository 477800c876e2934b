#include "server/ServerHeap.h"
#include "support/TestBuild.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The settings change the whole process, so each case runs in a child of its own and the other
// tests keep the C library's defaults. A sanitized tree's allocator replaces the C library's, whose
// settings these are: the tree says so (test_build), since the tests' own code is compiled alike in
// every tree.

// Each child is a fresh run of the program that runs only its own case: a child forked from this
// process would start with the heap the earlier tests left, whose free blocks serve a megabyte
// without any mapping whatever the bounds say, and with bounds they moved.
class ServerHeap : public ::testing::Test
{
protected:
	void SetUp() override
	{
		sStyle = GTEST_FLAG_GET(death_test_style);
		GTEST_FLAG_SET(death_test_style, "threadsafe");
	}
	void TearDown() override { GTEST_FLAG_SET(death_test_style, sStyle); }

	std::string sStyle;
};

// A request's worth of blocks taken and freed on a thread of its own (a heap of its own), as a
// read connection's pages are; what the process holds from the kernel afterwards, less before.
long long KeptAfterARequest()
{
	const size_t nBefore = mallinfo2().arena;
	std::thread([] {
		std::vector<char*> blocks;
		for (int i = 0; i < 1024; ++i)
		{
			char* volatile pBlock = static_cast<char*>(std::malloc(4096));
			pBlock[0] = 1;
			blocks.push_back(static_cast<char*>(pBlock));
		}
		for (char* p : blocks)
			std::free(p);
	}).join();
	return static_cast<long long>(mallinfo2().arena) - static_cast<long long>(nBefore);
}

// Whether a body of a megabyte, the largest the listener takes, is mapped on its own.
bool MapsAMegabyteOnItsOwn()
{
	const size_t nBefore = mallinfo2().hblks;
	// Written through, so the compiler cannot drop the pair of calls.
	char* volatile p = static_cast<char*>(std::malloc(1u << 20));
	p[0] = 1;
	const bool bOwn = mallinfo2().hblks > nBefore;
	std::free(p);
	return bOwn;
}

TEST_F(ServerHeap, FreedRequestMemoryStaysForTheNextRequests)
{
	if (TestBuild_Sanitized())
		GTEST_SKIP() << "the sanitizer's allocator replaces the C library's";
	// Without the settings, the C library hands the thread's freed heap back at once.
	EXPECT_EXIT(std::exit(KeptAfterARequest() < (1 << 20) ? 0 : 1), ::testing::ExitedWithCode(0), "");
	EXPECT_EXIT(std::exit(ServerHeap_KeepFreedMemory() && KeptAfterARequest() >= (3 << 20) ? 0 : 1),
		::testing::ExitedWithCode(0), "");
}

TEST_F(ServerHeap, BodiesComeFromTheHeapsNotMappingsOfTheirOwn)
{
	if (TestBuild_Sanitized())
		GTEST_SKIP() << "the sanitizer's allocator replaces the C library's";
	EXPECT_EXIT(std::exit(MapsAMegabyteOnItsOwn() ? 0 : 1), ::testing::ExitedWithCode(0), "");
	EXPECT_EXIT(std::exit(ServerHeap_KeepFreedMemory() && !MapsAMegabyteOnItsOwn() ? 0 : 1),
		::testing::ExitedWithCode(0), "");
}
}
