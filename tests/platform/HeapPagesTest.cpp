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
	if (mincore(pStart, nPages * HeapPages_PageBytes(), flags.data()) != 0)
		return {};
	std::vector<bool> resident(nPages);
	for (size_t i = 0; i < nPages; ++i)
		resident[i] = (flags[i] & 1) != 0;
	return resident;
}

// The pages the request works in are the system's, whatever their size: 4 KiB here, 16 or 64 KiB
// on some machines, where a range rounded to 4 KiB would not start a page and the request would be
// refused for good.
TEST(HeapPages, ThePageSizeIsTheSystems)
{
	EXPECT_EQ(HeapPages_PageBytes(), size_t(sysconf(_SC_PAGESIZE)));
}

// The request maps exactly the whole pages inside the range it is given, writable and zero, and
// leaves the pages the range only partly covers to the caller; a range that is not mapped fails
// without spoiling later requests.
TEST(HeapPages, PopulateMapsTheWholePagesInsideTheRange)
{
	const size_t P = HeapPages_PageBytes();
	constexpr size_t k_nPages = 16;
	void* pMapping = mmap(nullptr, k_nPages * P, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	ASSERT_NE(pMapping, MAP_FAILED);
	unsigned char* pPages = static_cast<unsigned char*>(pMapping);
	ASSERT_EQ(Resident(pPages, k_nPages), std::vector<bool>(k_nPages, false));

	// From the middle of page 2 to the middle of page 9: pages 3 to 8 whole.
	if (!HeapPages_Populate(pPages + 2 * P + 100, 7 * P))
	{
		munmap(pMapping, k_nPages * P);
		GTEST_SKIP() << "this system cannot map pages on request";
	}
	std::vector<bool> expected(k_nPages, false);
	for (size_t i = 3; i <= 8; ++i)
		expected[i] = true;
	EXPECT_EQ(Resident(pPages, k_nPages), expected);
	for (size_t i = 3 * P; i < 9 * P; ++i)
		ASSERT_EQ(pPages[i], 0) << i;
	EXPECT_TRUE(HeapPages_Populate(pPages + P + 1, P - 1)) << "no whole page: nothing to do";
	EXPECT_EQ(Resident(pPages, k_nPages), expected);

	munmap(pPages + 12 * P, 4 * P);
	EXPECT_FALSE(HeapPages_Populate(pPages + 10 * P, 6 * P)) << "pages 12 to 15 are gone";
	EXPECT_TRUE(HeapPages_Populate(pPages, P)) << "asked again after a failure";
	EXPECT_TRUE(Resident(pPages, 1)[0]);
	munmap(pMapping, 12 * P);
}

} // namespace
