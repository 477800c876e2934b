#include "support/HeapWatch.h"

// The sanitizer runtime's hook (its header is not installed with the compiler here); weak, so
// that a build without a sanitizer still links and sees null.
extern "C" __attribute__((weak)) int __sanitizer_install_malloc_and_free_hooks(
	void (*pfnMalloc)(const volatile void*, size_t), void (*pfnFree)(const volatile void*));

namespace
{
thread_local HeapWatch* s_pWatch = nullptr;

void OnMalloc(const volatile void*, size_t nSize)
{
	if (s_pWatch)
	{
		++s_pWatch->nAllocations;
		if (nSize > s_pWatch->nLargest)
			s_pWatch->nLargest = nSize;
	}
}

void OnFree(const volatile void*)
{
}
}

bool HeapWatch::Available()
{
	static const bool s_bInstalled = __sanitizer_install_malloc_and_free_hooks != nullptr
		&& __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
	return s_bInstalled;
}

void HeapWatch::Start()
{
	nAllocations = 0;
	nLargest = 0;
	s_pWatch = this;
}

void HeapWatch::Stop()
{
	s_pWatch = nullptr;
}
