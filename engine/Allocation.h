#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace VL
{

// Number of live engine allocations: every counted allocation adds one, every counted free takes
// one away. Nothing in the engine reads it; hosts and tests use it as a leak check.
extern int32_t s_nNumAllocationsUnFreed;

// Every engine allocation goes through this pair. Free only non-null pointers.
void* Allocate(size_t nBytes);
void Free(void* p);

// An engine object in counted memory, for records that are not reference counted.
template <class T, class... Args> T* New(Args&&... args)
{
	return new (Allocate(sizeof(T))) T(std::forward<Args>(args)...);
}

template <class T> void Delete(T* p)
{
	if (p == nullptr)
		return;
	p->~T();
	Free(p);
}

} // namespace VL
