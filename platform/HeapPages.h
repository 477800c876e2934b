#pragma once

#include <cstddef>

// A process's first touch of a page is dear on the machines we run on (a fault each, tens of
// milliseconds for the megabytes a large texture or vertex buffer takes). The C library gives large
// blocks fresh mappings and hands freed heap tops back; kept instead, a page touched once serves
// every later block that reuses it, the GL driver's storage included.

// Keeps blocks of up to k_nHeapPagesKeptBlockBytes on the heap and freed pages mapped. Once per
// process; later calls do nothing. False where the C library does not take the settings.
bool HeapPages_KeepFreed();

// Asks the kernel to back the heap over [pBlock, pBlock + nBytes) with large pages, the large-page
// spans that reach into the memory around it included: one fault then maps 2 MiB instead of 4 KiB,
// a few hundredths of the cost. Only spans wholly inside the mapping can take a large page, so a
// caller that wants all of a block covered advises k_nHeapPagesLargePageBytes more than it uses.
// False where the kernel does not take the advice (large pages off); the heap then works as before.
bool HeapPages_AdviseLarge(const void* pBlock, size_t nBytes);

constexpr size_t k_nHeapPagesKeptBlockBytes = size_t(32) << 20;
constexpr size_t k_nHeapPagesLargePageBytes = size_t(2) << 20;
