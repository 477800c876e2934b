#pragma once

#include <cstddef>

// Counts the heap allocations one thread makes between HeapCounter_Start and HeapCounter_Stop,
// through the sanitizer runtime's allocation hook (every malloc, new and engine allocation passes
// it). Only allocations on the thread that started the count are counted, so an audio thread or a
// driver thread running beside the test does not disturb it.
//
// Without a sanitizer runtime nothing can be watched: HeapCounter_Available is false, Stop gives 0,
// and a test skips its count (the sanitizer build of scripts/test always has it).

// Whether allocations can be counted in this program.
bool HeapCounter_Available();

// Starts counting from 0 on the calling thread.
void HeapCounter_Start();

// Stops counting and returns the allocations counted since Start.
int HeapCounter_Stop();

// Bytes of the largest allocation of the last count.
std::size_t HeapCounter_Largest();
