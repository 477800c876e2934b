#include "bench/support/CountingAllocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{

std::atomic<uint64_t> s_nAllocations{0};

}

uint64_t CountingAllocator_Count()
{
	return s_nAllocations.load(std::memory_order_relaxed);
}

// GCC cannot see that these replace the pair, and takes malloc and free inside them for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t nBytes)
{
	s_nAllocations.fetch_add(1, std::memory_order_relaxed);
	if (void* p = std::malloc(nBytes ? nBytes : 1))
		return p;
	throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
	std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
	std::free(p);
}
#pragma GCC diagnostic pop
