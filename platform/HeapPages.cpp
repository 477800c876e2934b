#include "platform/HeapPages.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

bool HeapPages_KeepFreed()
{
	// A sanitizer's allocator refuses the settings; its runs measure nothing.
	static const bool s_bKept = mallopt(M_MMAP_THRESHOLD, int(k_nHeapPagesKeptBlockBytes)) == 1
		&& mallopt(M_TRIM_THRESHOLD, int(k_nHeapPagesKeptBlockBytes * 2)) == 1;
	return s_bKept;
}

size_t HeapPages_PageBytes()
{
	static const size_t s_nPageBytes = [] {
		const long nBytes = sysconf(_SC_PAGESIZE);
		// A power of two, as every system's is; 4 KiB where the system does not say.
		return nBytes > 0 && (nBytes & (nBytes - 1)) == 0 ? size_t(nBytes) : size_t(4096);
	}();
	return s_nPageBytes;
}

bool HeapPages_Populate(void* pStart, size_t nBytes)
{
#ifdef MADV_POPULATE_WRITE
	// Kernels before 5.14 refuse the request: once refused, it is not asked again.
	static bool s_bRefused = false;
	if (s_bRefused)
		return false;
	// An address the request is given must start a page: a range rounded to smaller pages than the
	// system's would be refused, and then never asked again.
	const uintptr_t nPageMask = uintptr_t(HeapPages_PageBytes()) - 1;
	const uintptr_t nFirst = (reinterpret_cast<uintptr_t>(pStart) + nPageMask) & ~nPageMask;
	const uintptr_t nEnd = (reinterpret_cast<uintptr_t>(pStart) + nBytes) & ~nPageMask;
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
