/*
 * Exercises VL::Array from its bare state through reserving, growing and destroying. The
 * parameterised suite compares capacity after each append with a listed sequence, while the other
 * tests watch element lifetimes and outstanding allocations. Each test makes its own array, but
 * the live-object counter is static, so it must return to zero when the array goes.
 */
#include "engine/Array.h"

#include "support/EngineTestFixture.h"

#include <vector>

namespace
{

struct GrowthCase
{
	int32_t nGrowStep;
	std::vector<int32_t> expectedCapacities;   // after each of the first appends
};

class ArrayGrowth : public EngineTestFixtureT<::testing::TestWithParam<GrowthCase>>
{
};

TEST_P(ArrayGrowth, CapacityFollowsTheGrowStep)
{
	VL::Array<int32_t> array;
	// Room for one element is reserved first, so growth starts at the second append: step 10 gives
	// 1, then 11 for appends 2 to 11, then 21.
	array.Reserve(1, GetParam().nGrowStep);
	std::vector<int32_t> capacities;
	for (size_t n = 0; n < GetParam().expectedCapacities.size(); ++n)
	{
		array.Append((int32_t)n * 7);
		capacities.push_back(array.GetCapacity());
	}
	EXPECT_EQ(capacities, GetParam().expectedCapacities);
	// The elements survive every move of the storage.
	for (int32_t n = 0; n < array.GetCount(); ++n)
		EXPECT_EQ(array[n], n * 7);
}

INSTANTIATE_TEST_SUITE_P(Steps, ArrayGrowth,
	::testing::Values(GrowthCase{-1, {1, 2, 4, 4, 8, 8, 8, 8, 16}},
		GrowthCase{10, {1, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 21}},
		// A zero step still makes room, one element at a time.
		GrowthCase{0, {1, 2, 3, 4}}));

class ArrayTest : public EngineTestFixture
{
};

TEST_F(ArrayTest, ReserveStartsEmptyWithDoubling)
{
	VL::Array<float> array;
	EXPECT_EQ(array.GetCount(), 0);
	EXPECT_EQ(array.GetCapacity(), 0);
	EXPECT_EQ(array.GetGrowStep(), 0);
	EXPECT_EQ(array.GetData(), nullptr);

	array.Reserve(0);
	EXPECT_EQ(array.GetCapacity(), 1);
	EXPECT_EQ(array.GetGrowStep(), -1);
	array.Append(1.0f);
	// Reserving again discards the element appended above: the count returns to 0.
	array.Reserve(50);
	EXPECT_EQ(array.GetCount(), 0);
	EXPECT_EQ(array.GetCapacity(), 50);

	array.Destroy();
	EXPECT_EQ(array.GetCapacity(), 0);
	EXPECT_EQ(array.GetGrowStep(), 0);
	EXPECT_EQ(array.GetData(), nullptr);
}

TEST_F(ArrayTest, AppendToANeverReservedArrayMakesRoom)
{
	for (int32_t nGrowStep : {0, -1, -5})
	{
		VL::Array<int32_t> array;
		// Without a Reserve the capacity is still 0, which doubling alone would leave at 0.
		array.SetGrowStep(nGrowStep);
		for (int32_t n = 0; n < 5; ++n)
			array.Append(n);
		ASSERT_EQ(array.GetCount(), 5);
		EXPECT_GE(array.GetCapacity(), 5);
		for (int32_t n = 0; n < 5; ++n)
			EXPECT_EQ(array[n], n);
	}
}

// Copies count as live too, so elements copied into new storage must be balanced by destroying the
// old ones. Assignment creates no object and leaves the count alone.
struct Tracked
{
	static int s_nLive;
	int nValue = 42;
	Tracked() { ++s_nLive; }
	Tracked(Tracked const& o) : nValue(o.nValue) { ++s_nLive; }
	Tracked& operator=(Tracked const&) = default;
	~Tracked() { --s_nLive; }
};
int Tracked::s_nLive = 0;

TEST_F(ArrayTest, ConstructedElementsGetDefaultsAndAreDestroyed)
{
	{
		VL::Array<Tracked, true> array;
		array.Reserve(3);
		EXPECT_EQ(Tracked::s_nLive, 3);
		EXPECT_EQ(array[2].nValue, 42);
		array.Append().nValue = 1;
		array.Append().nValue = 2;
		array.Append().nValue = 3;
		// The fourth append outgrows 3 slots and doubles them to 6. All six are constructed, so
		// the unused slot 4 already reads 42.
		array.Append().nValue = 4;
		EXPECT_EQ(array.GetCapacity(), 6);
		EXPECT_EQ(Tracked::s_nLive, 6);
		EXPECT_EQ(array[3].nValue, 4);
		EXPECT_EQ(array[4].nValue, 42);
	}
	EXPECT_EQ(Tracked::s_nLive, 0);
}

TEST_F(ArrayTest, StorageIsCounted)
{
	EngineAllocationCheck check;
	VL::Array<int32_t> array;
	array.Reserve(1);
	EXPECT_EQ(check.GetUnFreedSinceStart(), 1);
	array.Append(1);
	array.Append(2);
	// Growing swaps one block for another, so a count of 2 would mean the old block was kept.
	EXPECT_EQ(check.GetUnFreedSinceStart(), 1);
	array.Destroy();
	EXPECT_EQ(check.GetUnFreedSinceStart(), 0);
}

} // namespace
