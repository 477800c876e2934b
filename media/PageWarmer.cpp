#include "media/PageWarmer.h"

#include "platform/HeapPages.h"

#include <cstdlib>

namespace
{

constexpr size_t k_nPageBytes = 4096;

}

PageWarmer::~PageWarmer()
{
	Finalise();
}

bool PageWarmer::Warm(size_t nBytes, size_t nBytesPerCall)
{
	if (pBlock && nBytes != nSize)
		Finalise();
	// A block the heap would map afresh, or hand back when freed, warms nothing that lasts.
	if (nBytes < k_nSmallestBytes || nBytes > k_nHeapPagesKeptBlockBytes || !HeapPages_KeepFreed())
		return true;
	if (!pBlock)
	{
		pBlock = static_cast<unsigned char*>(malloc(nBytes));
		if (!pBlock)
			return true;
		nSize = nBytes;
		nTouched = 0;
	}
	const size_t nShare = nBytesPerCall < k_nPageBytes ? k_nPageBytes : nBytesPerCall;
	const size_t nEnd = nSize - nTouched > nShare ? nTouched + nShare : nSize;
	// Written through volatile: stores into a block freed unread could otherwise be dropped.
	volatile unsigned char* pTouch = pBlock;
	for (size_t n = nTouched; n < nEnd; n += k_nPageBytes)
		pTouch[n] = 0;
	nTouched = nEnd;
	if (nTouched < nSize)
		return false;
	Finalise();
	return true;
}

void PageWarmer::Finalise()
{
	free(pBlock);
	pBlock = nullptr;
	nSize = 0;
	nTouched = 0;
}
