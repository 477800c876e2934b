#include "platform/HeapPages.h"

#include <malloc.h>

bool HeapPages_KeepFreed()
{
	// A sanitizer's allocator refuses the settings; its runs measure nothing.
	static const bool s_bKept = mallopt(M_MMAP_THRESHOLD, int(k_nHeapPagesKeptBlockBytes)) == 1
		&& mallopt(M_TRIM_THRESHOLD, int(k_nHeapPagesKeptBlockBytes * 2)) == 1;
	return s_bKept;
}
