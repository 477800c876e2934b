#include "engine/Allocation.h"

#include <cstdlib>

namespace VL
{

int32_t s_nNumAllocationsUnFreed = 0;

void* Allocate(size_t nBytes)
{
	++s_nNumAllocationsUnFreed;
	// A zero-byte request still gets its own block so that every counted allocation has a matching
	// counted free.
	return std::malloc(nBytes == 0 ? 1 : nBytes);
}

void Free(void* p)
{
	--s_nNumAllocationsUnFreed;
	std::free(p);
}

} // namespace VL
