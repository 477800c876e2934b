#pragma once

#include <cstddef>

// Counts the heap allocations one thread makes between HeapCounter_Start and HeapCounter_Stop,
// through the sanitizer runtime's allocation hook (every malloc, new and engine allocation passes
// it). Only allocations on the thread that started the count are counted, so an audio thread or a
// driver thread running beside the test does not disturb it.
//
// Without a sanitizer runtime nothing can be watched: HeapCounter_Available is false, Stop gives 0,
// and a test skips its count (the sanitizer build of scripts/test always has it).
//
// The GL driver and SDL allocate inside their own calls, so a frame that draws can never count 0
// in total. HeapCounter_StartOwn counts the program's own allocations only: each allocation's
// stack (as AddressSanitizer recorded it) is kept, and at Stop the first caller outside the
// runtime libraries (and outside the standard library's templates compiled into the program)
// decides. In the test program it is ours; in another shared object (Mesa, SDL, EGL) it is not.

// Whether allocations can be counted in this program.
bool HeapCounter_Available();

// Whether the program's own allocations can be told from the others (an AddressSanitizer build).
bool HeapCounter_OwnAvailable();

// Starts counting every allocation from 0 on the calling thread.
void HeapCounter_Start();

// Starts counting from 0 on the calling thread, keeping each allocation's stack so that
// HeapCounter_StopOwn can tell whose it is. Needs HeapCounter_OwnAvailable.
void HeapCounter_StartOwn();

// Stops counting and returns the allocations counted since Start (or StartOwn: all of them).
int HeapCounter_Stop();

// Stops an own count and returns the program's own allocations among those counted; -1 when
// more allocations were made than can be kept, so that the count cannot be trusted.
int HeapCounter_StopOwn();

// Where the n-th own allocation of the last own count was made ("function at file:line", or the
// object file and offset when no symbols are known) and its size, for a failure message. Empty
// when there is no such allocation.
const char* HeapCounter_DescribeOwn(int n);

// Bytes of the largest allocation of the last count.
std::size_t HeapCounter_Largest();
