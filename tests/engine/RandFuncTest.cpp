/*
 * Checks that the random generator depends on its two global seeds alone, so that resetting them
 * repeats a sequence and advancing them skips draws.
 */
#include "engine/RandFunc.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

std::vector<float> Draw(uint32_t nSeed, uint32_t nSeed2, int nCount)
{
	VL::s_nRandFuncSeed = nSeed;
	VL::s_nRandFuncSeed2 = nSeed2;
	std::vector<float> values;
	for (int n = 0; n < nCount; ++n)
		values.push_back(VL::RandFunc());
	return values;
}

TEST(RandFunc, ResetSeedsReproduceTheSequence)
{
	std::vector<float> first = Draw(0, 0, 1000);
	EXPECT_EQ(Draw(0, 0, 1000), first);
	EXPECT_NE(Draw(1, 0, 1000), first);

	// Both table entries and both seeds enter the first draw.
	uint32_t v = 0xa447c7d9u + 0xa447c7d9u;
	// The sum wraps at 32 bits to 0x488f8fb2, which scales to about 0.567 and gives about -0.433.
	EXPECT_EQ(first[0], (float)v * (1.0f / 2147483648.0f) - 1.0f);

	float fMin = 1.0f, fMax = -1.0f;
	for (float f : first)
	{
		EXPECT_GE(f, -1.0f);
		EXPECT_LE(f, 1.0f);
		fMin = std::min(fMin, f);
		fMax = std::max(fMax, f);
	}
	EXPECT_LT(fMin, -0.9f);
	EXPECT_GT(fMax, 0.9f);
}

TEST(RandFunc, SkippingByTheStepsMatchesDrawing)
{
	std::vector<float> drawn = Draw(12345u, 0xfffffff0u, 11);
	// Ten steps on both seeds stand for ten draws, so the next value is the eleventh, drawn[10].
	VL::s_nRandFuncSeed = 12345u + 10u * VL::k_nRandFuncSeedStep;
	VL::s_nRandFuncSeed2 = 0xfffffff0u + 10u * VL::k_nRandFuncSeed2Step;
	EXPECT_EQ(VL::RandFunc(), drawn[10]);
}

} // namespace
