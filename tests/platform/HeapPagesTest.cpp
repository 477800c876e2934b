#include "platform/HeapPages.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace
{

std::string ReadLine(const char* szPath)
{
	std::ifstream file(szPath);
	std::string sLine;
	std::getline(file, sLine);
	return sLine;
}

// The kernel's "THPeligible" for the mapping holding pAddress: 1 where a fault may map a large page,
// 0 where not, -1 when the mapping or the field is not found.
int LargePageEligible(const void* pAddress)
{
	const uintptr_t nAddress = reinterpret_cast<uintptr_t>(pAddress);
	std::ifstream smaps("/proc/self/smaps");
	std::string sLine;
	bool bInside = false;
	while (std::getline(smaps, sLine))
	{
		unsigned long nStart = 0, nEnd = 0;
		if (std::sscanf(sLine.c_str(), "%lx-%lx ", &nStart, &nEnd) == 2 && sLine.find(':') > sLine.find('-'))
		{
			bInside = nAddress >= nStart && nAddress < nEnd;
			continue;
		}
		int nEligible = 0;
		if (bInside && std::sscanf(sLine.c_str(), "THPeligible: %d", &nEligible) == 1)
			return nEligible;
	}
	return -1;
}

// Only the kernel's setting "advised only" shows the advice: "always" makes every mapping eligible
// and "never" none.
TEST(HeapPages, AdviceMakesTheBlocksSpansEligibleForLargePages)
{
	if (ReadLine("/sys/kernel/mm/transparent_hugepage/enabled").find("[madvise]") == std::string::npos)
		GTEST_SKIP() << "large pages are not taken on advice on this machine";
	const size_t nBytes = 3 * k_nHeapPagesLargePageBytes;
	void* pMapping = mmap(nullptr, nBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	ASSERT_NE(pMapping, MAP_FAILED);
	unsigned char* pMiddle = static_cast<unsigned char*>(pMapping) + k_nHeapPagesLargePageBytes;
	ASSERT_EQ(LargePageEligible(pMiddle), 0);
	// A byte in the middle span advises the whole span around it, and the spans reaching past the
	// mapping are no failure.
	EXPECT_TRUE(HeapPages_AdviseLarge(pMiddle + 1000, 1));
	EXPECT_EQ(LargePageEligible(pMiddle + 1000), 1);
	EXPECT_TRUE(HeapPages_AdviseLarge(pMapping, nBytes + 1));
	EXPECT_EQ(LargePageEligible(pMapping), 1);
	munmap(pMapping, nBytes);
}

TEST(HeapPages, NothingToAdviseIsRefused)
{
	int n = 0;
	EXPECT_FALSE(HeapPages_AdviseLarge(nullptr, 4096));
	EXPECT_FALSE(HeapPages_AdviseLarge(&n, 0));
}

} // namespace
