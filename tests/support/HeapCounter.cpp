#include "support/HeapCounter.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>

// The sanitizer runtime's entry points. Weak, so that a build without a sanitizer links and simply
// has none of them.
extern "C" __attribute__((weak)) int __sanitizer_install_malloc_and_free_hooks(
	void (*pfnMalloc)(const volatile void*, std::size_t), void (*pfnFree)(const volatile void*));
extern "C" __attribute__((weak)) std::size_t __asan_get_alloc_stack(
	void* pAddress, void** ppTrace, std::size_t nSize, int* pnThreadId);
extern "C" __attribute__((weak)) void __sanitizer_symbolize_pc(
	void* pPc, const char* szFormat, char* szOut, std::size_t nOutSize);

namespace
{
// Enough frames to get past the allocator, the standard library and a few template layers.
constexpr int k_nFrames = 16;
// A frame of play makes a few hundred driver allocations on the drawing thread; a count over a
// hundred frames fits with room to spare.
constexpr int k_nMaxRecords = 1 << 16;
// Own allocations remembered for the failure message.
constexpr int k_nMaxDescribed = 8;

// One counted allocation of an own count: its stack as the sanitizer recorded it at allocation
// time, copied at once so that a block freed and reused before the check cannot lend it another's.
struct Record
{
	void* ppFrames[k_nFrames];
	int nFrames;
	std::size_t nSize;
};

// Set while a count runs; only the counting thread ever changes the count.
std::atomic<bool> s_bCounting{false};
pthread_t s_countingThread;
bool s_bOwnCount = false;
int s_nAllocations = 0;
std::size_t s_nLargest = 0;

Record s_pRecords[k_nMaxRecords];
int s_nRecords = 0;
int s_pnOwn[k_nMaxDescribed];
int s_nOwnDescribed = 0;
char s_szDescription[1024];

void OnMalloc(const volatile void* pBlock, std::size_t nSize)
{
	if (!s_bCounting.load(std::memory_order_acquire) || !pthread_equal(pthread_self(), s_countingThread))
		return;
	++s_nAllocations;
	if (nSize > s_nLargest)
		s_nLargest = nSize;
	if (s_bOwnCount && s_nRecords < k_nMaxRecords)
	{
		Record& record = s_pRecords[s_nRecords++];
		int nThread = 0;
		record.nFrames = int(__asan_get_alloc_stack(const_cast<void*>(pBlock), record.ppFrames, k_nFrames, &nThread));
		record.nSize = nSize;
	}
}

void OnFree(const volatile void*) {}

bool StartsWith(const char* sz, const char* szPrefix)
{
	return std::strncmp(sz, szPrefix, std::strlen(szPrefix)) == 0;
}

// The allocator, the C and C++ runtimes and the loader: they allocate for whoever called them.
bool IsRuntimeLibrary(const char* szPath)
{
	const char* szSlash = std::strrchr(szPath, '/');
	const char* szName = szSlash ? szSlash + 1 : szPath;
	for (const char* szPrefix : {"libasan", "libubsan", "libstdc++", "libc.so", "libgcc_s", "libm.so", "ld-linux"})
		if (StartsWith(szName, szPrefix))
			return true;
	return false;
}

// A standard-library template compiled into the program allocates for whoever called it.
bool IsStandardTemplate(void* pPc, const char* szSymbol)
{
	if (szSymbol)
	{
		for (const char* szPrefix : {"_ZNSt", "_ZSt", "_ZNKSt", "_ZN9__gnu_cxx", "_ZNK9__gnu_cxx"})
			if (StartsWith(szSymbol, szPrefix))
				return true;
		return false;
	}
	// The program exports no symbols: ask the sanitizer's symboliser for the demangled name. It
	// writes the functions inlined at the address first, innermost first, each ended by a zero: the
	// last one is the function the code really belongs to.
	if (!__sanitizer_symbolize_pc)
		return false;
	char szNames[1024] = {};
	__sanitizer_symbolize_pc(static_cast<char*>(pPc) + 1, "%f", szNames, sizeof(szNames) - 1);
	const char* szOuter = szNames;
	for (const char* sz = szNames; *sz != '\0' && sz < szNames + sizeof(szNames) - 1; sz += std::strlen(sz) + 1)
		szOuter = sz;
	return StartsWith(szOuter, "std::") || StartsWith(szOuter, "__gnu_cxx::");
}

const void* ProgramBase()
{
	Dl_info info = {};
	return dladdr(reinterpret_cast<void*>(&HeapCounter_Available), &info) ? info.dli_fbase : nullptr;
}

// The frame that decides whose allocation this is; -1 when the stack says nothing (then it is
// counted as ours, so that a doubtful case shows up rather than hides). nFirstCaller is the first
// frame outside the runtime libraries.
int DecidingFrame(const Record& record, const void* pProgram, bool& bOwn, int& nFirstCaller)
{
	nFirstCaller = -1;
	for (int i = 0; i < record.nFrames; ++i)
	{
		// Return addresses point past the call; the call itself belongs to the caller's function.
		void* pPc = static_cast<char*>(record.ppFrames[i]) - 1;
		Dl_info info = {};
		if (!dladdr(pPc, &info) || !info.dli_fname)
			continue;
		if (IsRuntimeLibrary(info.dli_fname))
			continue;
		if (nFirstCaller < 0)
			nFirstCaller = i;
		if (info.dli_fbase != pProgram)
		{
			bOwn = false;
			return i;
		}
		if (IsStandardTemplate(pPc, info.dli_sname))
			continue;
		bOwn = true;
		return i;
	}
	bOwn = true;
	return -1;
}

// Appends one frame as "function at file:line" (with the functions inlined there, innermost
// first), or as object+offset when nothing is known of it, to sz.
void AppendFrame(void* pReturn, char* sz, std::size_t nSize)
{
	void* pPc = static_cast<char*>(pReturn) - 1;
	char szFrames[1024] = {};
	if (__sanitizer_symbolize_pc)
		__sanitizer_symbolize_pc(pReturn, "%f at %s:%l", szFrames, sizeof(szFrames) - 1);
	Dl_info info = {};
	if (szFrames[0] == '\0' && dladdr(pPc, &info) && info.dli_fname)
		std::snprintf(szFrames, sizeof(szFrames) - 1, "%s+0x%zx", info.dli_fname,
			std::size_t(static_cast<char*>(pPc) - static_cast<char*>(info.dli_fbase)));
	if (szFrames[0] == '\0')
		std::strcpy(szFrames, "?");
	for (const char* szFrame = szFrames; *szFrame != '\0' && szFrame < szFrames + sizeof(szFrames) - 1;
		 szFrame += std::strlen(szFrame) + 1)
	{
		const std::size_t nUsed = std::strlen(sz);
		std::snprintf(sz + nUsed, nSize - nUsed, "%s%s", nUsed > 0 ? " < " : "", szFrame);
	}
}
}

bool HeapCounter_Available()
{
	static const bool s_bInstalled = __sanitizer_install_malloc_and_free_hooks != nullptr &&
		__sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
	return s_bInstalled;
}

bool HeapCounter_OwnAvailable()
{
	return HeapCounter_Available() && __asan_get_alloc_stack != nullptr;
}

void HeapCounter_Start()
{
	HeapCounter_Available();
	s_countingThread = pthread_self();
	s_bOwnCount = false;
	s_nAllocations = 0;
	s_nLargest = 0;
	s_bCounting.store(true, std::memory_order_release);
}

void HeapCounter_StartOwn()
{
	HeapCounter_Start();
	s_bCounting.store(false, std::memory_order_release);
	s_bOwnCount = HeapCounter_OwnAvailable();
	s_nRecords = 0;
	s_nOwnDescribed = 0;
	s_bCounting.store(true, std::memory_order_release);
}

int HeapCounter_Stop()
{
	s_bCounting.store(false, std::memory_order_release);
	return s_nAllocations;
}

int HeapCounter_StopOwn()
{
	HeapCounter_Stop();
	if (!s_bOwnCount)
		return 0;
	s_bOwnCount = false;
	if (s_nAllocations > s_nRecords)
		return -1;
	const void* pProgram = ProgramBase();
	int nOwn = 0;
	for (int i = 0; i < s_nRecords; ++i)
	{
		bool bOwn = false;
		int nFirstCaller = -1;
		DecidingFrame(s_pRecords[i], pProgram, bOwn, nFirstCaller);
		if (!bOwn)
			continue;
		if (nOwn < k_nMaxDescribed)
			s_pnOwn[nOwn] = i;
		++nOwn;
	}
	s_nOwnDescribed = nOwn < k_nMaxDescribed ? nOwn : k_nMaxDescribed;
	return nOwn;
}

const char* HeapCounter_DescribeOwn(int n)
{
	s_szDescription[0] = '\0';
	if (n < 0 || n >= s_nOwnDescribed)
		return s_szDescription;
	const Record& record = s_pRecords[s_pnOwn[n]];
	bool bOwn = false;
	int nFirstCaller = -1;
	const int nDeciding = DecidingFrame(record, ProgramBase(), bOwn, nFirstCaller);
	// From the first caller past the runtime to two callers beyond the deciding frame.
	const int nFirst = nFirstCaller < 0 ? 0 : nFirstCaller;
	const int nLast = (nDeciding < nFirst ? nFirst : nDeciding) + 2;
	for (int i = nFirst; i < record.nFrames && i <= nLast; ++i)
		AppendFrame(record.ppFrames[i], s_szDescription, sizeof(s_szDescription));
	const std::size_t nUsed = std::strlen(s_szDescription);
	std::snprintf(s_szDescription + nUsed, sizeof(s_szDescription) - nUsed, " (%zu bytes)", record.nSize);
	return s_szDescription;
}

std::size_t HeapCounter_Largest()
{
	return s_nLargest;
}
