#pragma once

#include <cstddef>

// Watches the heap allocations the calling thread makes between Start and Stop, through the
// sanitizer runtime's malloc hook. Without a sanitizer runtime nothing can be watched: Available
// is false and the tests that need it skip.
class HeapWatch
{
public:
	// Installs the hook on first use; true when allocations can be watched.
	static bool Available();

	// Clears the counts and starts watching this thread.
	void Start();
	void Stop();

	int nAllocations = 0;    // while watched
	size_t nLargest = 0;     // bytes of the largest of them
};
