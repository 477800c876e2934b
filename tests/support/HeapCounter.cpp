#include "support/HeapCounter.h"

#include <pthread.h>

#include <atomic>
#include <cstddef>

// The sanitizer runtime's hook (its header is not installed with the compiler here). Weak, so that
// a build without a sanitizer links and simply has no hook.
extern "C" __attribute__((weak)) int __sanitizer_install_malloc_and_free_hooks(
	void (*pfnMalloc)(const volatile void*, std::size_t), void (*pfnFree)(const volatile void*));

namespace
{
// Set while a count runs; only the counting thread ever changes the count.
std::atomic<bool> s_bCounting{false};
pthread_t s_countingThread;
int s_nAllocations = 0;
std::size_t s_nLargest = 0;

void OnMalloc(const volatile void*, std::size_t nSize)
{
	if (s_bCounting.load(std::memory_order_acquire) && pthread_equal(pthread_self(), s_countingThread))
	{
		++s_nAllocations;
		if (nSize > s_nLargest)
			s_nLargest = nSize;
	}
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
	s_countingThread = pthread_self();
	s_nAllocations = 0;
	s_nLargest = 0;
	s_bCounting.store(true, std::memory_order_release);
}

int HeapCounter_Stop()
{
	s_bCounting.store(false, std::memory_order_release);
	return s_nAllocations;
}

std::size_t HeapCounter_Largest()
{
	return s_nLargest;
}
