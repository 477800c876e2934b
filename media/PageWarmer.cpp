#include "media/PageWarmer.h"

#include "platform/HeapPages.h"

#include <chrono>
#include <cstdlib>

namespace
{

// Touched between looks at the clock: at the dearest first touches measured (about 25 ms a MiB), a
// stretch overruns the time by at most a millisecond and a half. Large pages (madvise) took a quarter fewer
// calls, but one fault clears 2 MiB at once and, where the kernel must first gather free memory,
// took 10-50 ms: more than a frame in a single touch.
constexpr size_t k_nBytesPerClockLook = size_t(64) << 10;

}

int PageWarmer::s_nMicrosecondsPerCall = 8000;

PageWarmer::~PageWarmer()
{
	Finalise();
}

bool PageWarmer::Warm(size_t nBytes, size_t nBytesPerCall)
{
	return Warm(nBytes, nBytesPerCall, s_nMicrosecondsPerCall);
}

bool PageWarmer::Warm(size_t nBytes, size_t nBytesPerCall, int nMicroseconds)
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
	// Written through volatile: stores into a block freed unread could otherwise be dropped.
	volatile unsigned char* pTouch = pBlock;
	// Timed, the block goes in stretches until the time is up; else in the caller's one share.
	const bool bTimed = s_nMicrosecondsPerCall > 0;
	const size_t nPageBytes = HeapPages_PageBytes();
	const size_t nStretch = bTimed ? k_nBytesPerClockLook : (nBytesPerCall < nPageBytes ? nPageBytes : nBytesPerCall);
	const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(bTimed && nMicroseconds > 0 ? nMicroseconds : 0);
	do
	{
		const size_t nStretchEnd = nSize - nTouched > nStretch ? nTouched + nStretch : nSize;
		// Mapped by the system in one request, the pages are still each written once here: where
		// the host maps a guest's pages for it a page at a time, the first write from the program
		// is a trap of its own, and it belongs in these calls rather than in the allocation's.
		HeapPages_Populate(pBlock + nTouched, nStretchEnd - nTouched);
		for (size_t n = nTouched; n < nStretchEnd; n += nPageBytes)
			pTouch[n] = 0;
		pTouch[nStretchEnd - 1] = 0;
		nTouched = nStretchEnd;
	} while (bTimed && nTouched < nSize && std::chrono::steady_clock::now() < end);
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
