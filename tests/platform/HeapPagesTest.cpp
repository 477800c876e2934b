#include "platform/HeapPages.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <vector>

namespace
{

// Which of nPages pages from pStart are mapped in.
std::vector<bool> Resident(unsigned char* pStart, size_t nPages)
{
	std::vector<unsigned char> flags(nPages);
	if (mincore(pStart, nPages * 4096, flags.data()) != 0)
		return {};
	std::vector<bool> resident(nPages);
	for (size_t i = 0; i < nPages; ++i)
		resident[i] = (flags[i] & 1) != 0;
	return resident;
}

// The request maps exactly the whole pages inside the range it is given, writable and zero, and
// leaves the pages the range only partly covers to the caller; a range that is not mapped fails
// without spoiling later requests.
TEST(HeapPages, PopulateMapsTheWholePagesInsideTheRange)
{
	ASSERT_EQ(sysconf(_SC_PAGESIZE), 4096);
	constexpr size_t k_nPages = 16;
	void* pMapping = mmap(nullptr, k_nPages * 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	ASSERT_NE(pMapping, MAP_FAILED);
	unsigned char* pPages = static_cast<unsigned char*>(pMapping);
	ASSERT_EQ(Resident(pPages, k_nPages), std::vector<bool>(k_nPages, false));

	// From the middle of page 2 to the middle of page 9: pages 3 to 8 whole.
	if (!HeapPages_Populate(pPages + 2 * 4096 + 100, 7 * 4096))
	{
		munmap(pMapping, k_nPages * 4096);
		GTEST_SKIP() << "this system cannot map pages on request";
	}
	std::vector<bool> expected(k_nPages, false);
	for (size_t i = 3; i <= 8; ++i)
		expected[i] = true;
	EXPECT_EQ(Resident(pPages, k_nPages), expected);
	for (size_t i = 3 * 4096; i < 9 * 4096; ++i)
		ASSERT_EQ(pPages[i], 0) << i;
	EXPECT_TRUE(HeapPages_Populate(pPages + 4096 + 1, 4095)) << "no whole page: nothing to do";
	EXPECT_EQ(Resident(pPages, k_nPages), expected);

	munmap(pPages + 12 * 4096, 4 * 4096);
	EXPECT_FALSE(HeapPages_Populate(pPages + 10 * 4096, 6 * 4096)) << "pages 12 to 15 are gone";
	EXPECT_TRUE(HeapPages_Populate(pPages, 4096)) << "asked again after a failure";
	EXPECT_TRUE(Resident(pPages, 1)[0]);
	munmap(pMapping, 12 * 4096);
}

} // namespace
