#include "server/ServerHeap.h"

#include <malloc.h>

bool ServerHeap_KeepFreedMemory()
{
	// Setting either bound also stops the C library from moving them as it goes.
	const bool bTrim = mallopt(M_TRIM_THRESHOLD, static_cast<int>(k_nServerHeapKeptTopBytes)) == 1;
	const bool bMap = mallopt(M_MMAP_THRESHOLD, static_cast<int>(k_nServerHeapOwnMappingBytes)) == 1;
	// A heap that grows takes a megabyte at a time rather than what the one block needs.
	const bool bPad = mallopt(M_TOP_PAD, 1 << 20) == 1;
	return bTrim && bMap && bPad;
}
