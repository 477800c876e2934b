#include "platform/HeapPages.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstdint>

bool HeapPages_KeepFreed()
{
	// A sanitizer's allocator refuses the settings; its runs measure nothing.
	static const bool s_bKept = mallopt(M_MMAP_THRESHOLD, int(k_nHeapPagesKeptBlockBytes)) == 1
		&& mallopt(M_TRIM_THRESHOLD, int(k_nHeapPagesKeptBlockBytes * 2)) == 1;
	return s_bKept;
}

bool HeapPages_Populate(void* pStart, size_t nBytes)
{
#ifdef MADV_POPULATE_WRITE
	// Kernels before 5.14 refuse the request: once refused, it is not asked again.
	static bool s_bRefused = false;
	if (s_bRefused)
		return false;
	constexpr uintptr_t k_nPageMask = 4095;
	const uintptr_t nFirst = (reinterpret_cast<uintptr_t>(pStart) + k_nPageMask) & ~k_nPageMask;
	const uintptr_t nEnd = (reinterpret_cast<uintptr_t>(pStart) + nBytes) & ~k_nPageMask;
	if (nEnd <= nFirst)
		return true;
	if (madvise(reinterpret_cast<void*>(nFirst), nEnd - nFirst, MADV_POPULATE_WRITE) == 0)
		return true;
	s_bRefused = errno == EINVAL;
	return false;
#else
	(void)pStart;
	(void)nBytes;
	return false;
#endif
}
