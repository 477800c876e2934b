#pragma once
// The daemon's heap: every request takes and frees its bodies, its answer and a read connection's
// pages, on whichever thread handles it. By default the C library gives each thread's freed top of
// heap back to the kernel past 128 KiB and maps each block from 128 KiB up on its own, so under load
// the same memory went back and forth many times a second, each return a system call that stops
// every CPU the process runs on to flush its address mappings. The daemon (and the benchmark that
// stands for it) keeps what it freed for the next requests instead, within fixed bounds. Changes the
// whole process: the game, which runs its embedded server without the listener, never calls it.
#include <cstddef>

inline constexpr size_t k_nServerHeapKeptTopBytes = 8u << 20;
inline constexpr size_t k_nServerHeapOwnMappingBytes = 2u << 20;

// Freed memory up to k_nServerHeapKeptTopBytes at the top of each heap stays with the process, and
// blocks below k_nServerHeapOwnMappingBytes come from the heaps (every body the listener takes is
// under that). False when the C library refused a setting.
bool ServerHeap_KeepFreedMemory();
