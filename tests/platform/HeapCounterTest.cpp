#include "support/GLTest.h"
#include "support/HeapCounter.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <string>
#include <vector>

// The own count must see through the allocator and the standard library to the caller: the driver
// and SDL allocating inside their calls are theirs, a container made here is ours.
namespace
{

void DriverTexture()
{
	GLuint nTexture = 0;
	glGenTextures(1, &nTexture);
	glBindTexture(GL_TEXTURE_2D, nTexture);
	glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 256, 256, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
	glBindTexture(GL_TEXTURE_2D, 0);
	glDeleteTextures(1, &nTexture);
}

void SdlSurface()
{
	SDL_FreeSurface(SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32));
}

// Two blocks: the vector and its 100 ints.
__attribute__((noinline)) void OwnVector()
{
	std::vector<int>* pVector = new std::vector<int>(100);
	// The compiler may not drop the pair: the blocks are handed to the optimiser's blind spot.
	asm volatile("" : : "r"(pVector) : "memory");
	delete pVector;
}

void DriverTextureAndOwnVector()
{
	DriverTexture();
	OwnVector();
	SdlSurface();
}

struct OwnCase
{
	const char* szName;
	void (*pfnAllocate)();
	int nOwn;
	bool bOthers;   // allocations of the driver or SDL happen too
};

class HeapCounterOwn : public ::testing::TestWithParam<OwnCase>
{
protected:
	void SetUp() override
	{
		if (!HeapCounter_OwnAvailable())
			GTEST_SKIP() << "no AddressSanitizer allocation stacks in this build: own allocations cannot be told apart";
		ASSERT_TRUE(GLTest_MakeContextCurrent());
		// SDL's and the driver's first-use set-up is not what the cases count.
		DriverTexture();
		SdlSurface();
	}
};

TEST_P(HeapCounterOwn, CountsOnlyTheProgramsOwnAllocations)
{
	const OwnCase& c = GetParam();
	HeapCounter_StartOwn();
	c.pfnAllocate();
	const int nOwn = HeapCounter_StopOwn();
	const int nAll = HeapCounter_Stop();
	EXPECT_EQ(nOwn, c.nOwn) << HeapCounter_DescribeOwn(0);
	if (c.bOthers)
		EXPECT_GT(nAll, nOwn) << "the case must make allocations that are not ours";
	else
		EXPECT_EQ(nAll, nOwn);
	for (int i = 0; i < nOwn; ++i)
		EXPECT_NE(std::string(HeapCounter_DescribeOwn(i)).find("OwnVector"), std::string::npos)
			<< HeapCounter_DescribeOwn(i);
}

INSTANTIATE_TEST_SUITE_P(Allocations, HeapCounterOwn,
	::testing::Values(OwnCase{"DriverTexture", DriverTexture, 0, true}, OwnCase{"SdlSurface", SdlSurface, 0, true},
		OwnCase{"OwnVector", OwnVector, 2, false}, OwnCase{"Mixed", DriverTextureAndOwnVector, 2, true}),
	[](const ::testing::TestParamInfo<OwnCase>& info) { return std::string(info.param.szName); });

TEST(HeapCounterOwnLimits, MoreAllocationsThanCanBeKeptGiveNoCount)
{
	if (!HeapCounter_OwnAvailable())
		GTEST_SKIP() << "no AddressSanitizer allocation stacks in this build";
	HeapCounter_StartOwn();
	for (int i = 0; i < 70000; ++i)
		delete new int(i);
	EXPECT_EQ(HeapCounter_StopOwn(), -1);
	EXPECT_STREQ(HeapCounter_DescribeOwn(0), "");
}

}   // namespace
