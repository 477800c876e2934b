#pragma once

#include <cstdint>

// Heap allocations made through the global operator new (and so new[]) since the program started,
// on every thread. The counting operator new lives in CountingAllocator.cpp, which the build adds
// to each benchmark that counts: a program replaces the global operator new once.
uint64_t CountingAllocator_Count();
