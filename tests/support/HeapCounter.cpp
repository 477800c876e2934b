#include "support/HeapCounter.h"

#include <cstddef>

// The sanitizer runtime's hook (its header is not installed with the compiler here). Weak, so that
// a build without a sanitizer links and simply has no hook.
extern "C" __attribute__((weak)) int __sanitizer_install_malloc_and_free_hooks(
	void (*pfnMalloc)(const volatile void*, std::size_t), void (*pfnFree)(const volatile void*));

namespace
{
thread_local bool s_bCounting = false;
thread_local int s_nAllocations = 0;

void OnMalloc(const volatile void*, std::size_t)
{
	if (s_bCounting)
		++s_nAllocations;
}

void OnFree(const volatile void*) {}
}

bool HeapCounter_Available()
{
	static const bool s_bInstalled = __sanitizer_install_malloc_and_free_hooks != nullptr &&
		__sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
	return s_bInstalled;
}

void HeapCounter_Start()
{
	HeapCounter_Available();
	s_nAllocations = 0;
	s_bCounting = true;
}

int HeapCounter_Stop()
{
	s_bCounting = false;
	return s_nAllocations;
}
