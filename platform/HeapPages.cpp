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

bool HeapPages_AdviseLarge(const void* pBlock, size_t nBytes)
{
	if (!pBlock || nBytes == 0)
		return false;
	const uintptr_t nMask = k_nHeapPagesLargePageBytes - 1;
	const uintptr_t nStart = reinterpret_cast<uintptr_t>(pBlock) & ~nMask;
	const uintptr_t nEnd = (reinterpret_cast<uintptr_t>(pBlock) + nBytes + nMask) & ~nMask;
#ifdef MADV_HUGEPAGE
	// The spans reaching past the block may reach past the heap's mapping: the kernel advises what is
	// mapped and answers ENOMEM for the rest, which is no failure here.
	return madvise(reinterpret_cast<void*>(nStart), nEnd - nStart, MADV_HUGEPAGE) == 0 || errno == ENOMEM;
#else
	(void)nStart;
	(void)nEnd;
	return false;
#endif
}
