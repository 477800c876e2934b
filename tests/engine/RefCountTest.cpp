/*
 * Checks reference counting and the allocation counter together: each allocation raises the
 * counter, and it must return to its starting value.
 */
#include "engine/Allocation.h"
#include "engine/RefCount.h"

#include "support/EngineTestFixture.h"

namespace
{

struct Owner : public VL::RefCount
{
	explicit Owner(int* pDestroyed) : pDestroyed(pDestroyed) { pBuffer = VL::Allocate(64); }
	~Owner() override
	{
		VL::Free(pBuffer);
		++*pDestroyed;
	}
	int* pDestroyed;
	void* pBuffer;
};

class RefCountTest : public EngineTestFixture
{
};

TEST_F(RefCountTest, LastReleaseDestroysAndFreesEverything)
{
	int nDestroyed = 0;
	// Tests compare against this start value, so allocations made earlier do not matter.
	int32_t nStart = VL::s_nNumAllocationsUnFreed;
	Owner* pOwner = new Owner(&nDestroyed);
	// Two allocations: the object itself and its 64-byte buffer.
	EXPECT_EQ(VL::s_nNumAllocationsUnFreed, nStart + 2);
	EXPECT_EQ(pOwner->GetRefCount(), 1);

	pOwner->AddRef();
	pOwner->Release();
	EXPECT_EQ(nDestroyed, 0);
	EXPECT_EQ(pOwner->GetRefCount(), 1);

	pOwner->Release();
	EXPECT_EQ(nDestroyed, 1);
	EXPECT_EQ(VL::s_nNumAllocationsUnFreed, nStart);
}

TEST_F(RefCountTest, NewAndDeleteOfPlainRecordsAreCounted)
{
	struct Record
	{
		int n = 7;
	};
	int32_t nStart = VL::s_nNumAllocationsUnFreed;
	Record* pRecord = VL::New<Record>();
	EXPECT_EQ(pRecord->n, 7);
	EXPECT_EQ(VL::s_nNumAllocationsUnFreed, nStart + 1);
	VL::Delete(pRecord);
	// Deleting null must leave the counter alone, or it would end below the start.
	VL::Delete<Record>(nullptr);
	EXPECT_EQ(VL::s_nNumAllocationsUnFreed, nStart);
}

} // namespace
