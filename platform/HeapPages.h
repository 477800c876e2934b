#pragma once

#include <cstddef>

// A process's first touch of a page is dear on the machines we run on (a fault each, tens of
// milliseconds for the megabytes a large texture or vertex buffer takes). The C library gives large
// blocks fresh mappings and hands freed heap tops back; kept instead, a page touched once serves
// every later block that reuses it, the GL driver's storage included.

// Keeps blocks of up to k_nHeapPagesKeptBlockBytes on the heap and freed pages mapped. Once per
// process; later calls do nothing. False where the C library does not take the settings.
bool HeapPages_KeepFreed();

constexpr size_t k_nHeapPagesKeptBlockBytes = size_t(32) << 20;
