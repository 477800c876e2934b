#pragma once

#include "engine/Allocation.h"

#include <gtest/gtest.h>

// Base for engine test fixtures: fails the test when engine allocations made during it are not all
// freed by its end. The check runs in the destructor, after the members of a derived fixture are
// gone, so a fixture may own engine objects as members.
//   class MyTest : public EngineTestFixture {};
//   class MyTable : public EngineTestFixtureT<::testing::TestWithParam<MyCase>> {};
template <class Base = ::testing::Test> class EngineTestFixtureT : public Base
{
protected:
	~EngineTestFixtureT() override
	{
		EXPECT_EQ(VL::s_nNumAllocationsUnFreed, nAllocationsAtStart) << "engine allocations were not freed";
	}

	int32_t nAllocationsAtStart = VL::s_nNumAllocationsUnFreed;
};

using EngineTestFixture = EngineTestFixtureT<>;

// The same check for one scope inside a test.
class EngineAllocationCheck
{
public:
	~EngineAllocationCheck()
	{
		EXPECT_EQ(VL::s_nNumAllocationsUnFreed, nAllocationsAtStart) << "engine allocations were not freed";
	}

	int32_t GetUnFreedSinceStart() const { return VL::s_nNumAllocationsUnFreed - nAllocationsAtStart; }

private:
	int32_t nAllocationsAtStart = VL::s_nNumAllocationsUnFreed;
};
