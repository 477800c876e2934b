#pragma once

#include <cstddef>

// A process's first touch of a page is dear on the machines we run on (a fault each, tens of
// milliseconds for the megabytes a large texture or vertex buffer takes). The C library gives large
// blocks fresh mappings and hands freed heap tops back; kept instead, a page touched once serves
// every later block that reuses it, the GL driver's storage included.

// Keeps blocks of up to k_nHeapPagesKeptBlockBytes on the heap and freed pages mapped. Once per
// process; later calls do nothing. False where the C library does not take the settings.
bool HeapPages_KeepFreed();

// Maps the whole pages inside nBytes at pStart writable, as first writes would, in one request to
// the system: in a virtual machine each fault is a trap to the host, and a fault a page cost about
// twenty times the request's time a page. False where the system cannot (then touch them instead).
bool HeapPages_Populate(void* pStart, size_t nBytes);

// The system's page size (4 KiB on most machines, 16 or 64 KiB on some), asked once.
size_t HeapPages_PageBytes();

constexpr size_t k_nHeapPagesKeptBlockBytes = size_t(32) << 20;
