#pragma once

#include <cstddef>

// Touches the pages of a block a share a call, then gives the block back to the heap, so that the
// next allocation of that size (a GL driver's storage, made and cleared whole in one call) finds its
// pages already mapped: the cost of first touches is spread over several calls instead of one.
class PageWarmer
{
public:
	PageWarmer() = default;
	~PageWarmer();
	PageWarmer(const PageWarmer&) = delete;
	PageWarmer& operator=(const PageWarmer&) = delete;

	// Touches more of a block of nBytes: for s_nMicrosecondsPerCall, or nBytesPerCall when that is
	// 0; true once all of it is touched and freed (at once for a block under k_nSmallestBytes, or
	// when the heap cannot keep freed pages, as under a sanitizer). A call for another size starts
	// over.
	bool Warm(size_t nBytes, size_t nBytesPerCall);
	// The same with the time the caller's call has left for it, nMicroseconds in place of
	// s_nMicrosecondsPerCall when timed (a call that has done other work first should not take a
	// whole share on top); at least one stretch is touched however little is left, so that every
	// call gets on.
	bool Warm(size_t nBytes, size_t nBytesPerCall, int nMicroseconds);
	// Frees a block warmed part of the way.
	void Finalise();

	// A smaller block's first touches cost a few milliseconds: not worth calls of their own.
	static constexpr size_t k_nSmallestBytes = size_t(1) << 20;
	// The wall time a call may spend touching: a machine whose faults are cheap warms a texture's
	// storage in one call, a slow one takes more calls, and the driver's own work in the call still
	// leaves it well inside a frame. 0 takes each caller's byte share, a count of calls
	// that does not depend on the machine (the tests' setting).
	static int s_nMicrosecondsPerCall;

	size_t nTouched = 0;

private:
	unsigned char* pBlock = nullptr;
	size_t nSize = 0;
};
