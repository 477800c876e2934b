/*
 * Puts a layer between SQLite and the default VFS that forwards file calls to the real one, but
 * can run out of space, fail a chosen sync, delay syncs or hold them. The constructor fills the
 * method tables and registers the layer as the default, so files opened afterwards pass through
 * Open and carry our methods. The settings and counters are static, hence shared by all those
 * files; Arm, SlowSyncs and HoldSyncs change what WriteBytes and Sync do next, and the destructor
 * restores the real default.
 */
#include "server/FaultyDiskVfs.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace
{
const char* const k_szName = "zembra-faulty-disk";

sqlite3_vfs* s_pReal = nullptr;
sqlite3_vfs s_vfs;
sqlite3_io_methods s_methods;
// Bytes that can still be written before the disk counts as full; -1 means no limit. Files draw on
// one common budget, so journal writes use it up as well as database writes.
int64_t s_nBytesLeft = -1;
// Counts down with each sync, and the sync that brings it to 0 fails. At 0 no failure is due.
int s_nSyncsToFailure = 0;
int s_nFaults = 0;
std::atomic<int> s_nSyncDelayMs{0};
std::atomic<int> s_nSyncsBegun{0};
// Kept per thread so that a caller can tell its own syncs from those of other threads.
thread_local int t_nSyncsBegun = 0;
std::mutex s_holdMutex;
std::condition_variable s_holdWake;
bool s_bSyncsHeld = false;
std::atomic<int> s_nScratchFilesOpened{0};
const int k_nScratchFlags = SQLITE_OPEN_SUBJOURNAL | SQLITE_OPEN_TEMP_JOURNAL | SQLITE_OPEN_TEMP_DB |
	SQLITE_OPEN_TRANSIENT_DB;

// Our file, with the real one's state right behind it in the same allocation.
struct FaultyFile
{
	// Must stay the first member: SQLite passes back a pointer to it, which Real casts to
	// FaultyFile.
	sqlite3_file base;
	sqlite3_file* pReal;
};

sqlite3_file* Real(sqlite3_file* pFile)
{
	return reinterpret_cast<FaultyFile*>(pFile)->pReal;
}

int Close(sqlite3_file* pFile)
{
	sqlite3_file* pReal = Real(pFile);
	return pReal->pMethods ? pReal->pMethods->xClose(pReal) : SQLITE_OK;
}

int Read(sqlite3_file* pFile, void* pData, int nAmount, sqlite3_int64 nOffset)
{
	return Real(pFile)->pMethods->xRead(Real(pFile), pData, nAmount, nOffset);
}

int WriteBytes(sqlite3_file* pFile, const void* pData, int nAmount, sqlite3_int64 nOffset)
{
	// With 100 bytes left, a write of 100 still fits, but one of 150 stores its first 100, leaves
	// 0 and reports SQLITE_FULL. Later non-empty writes then fail too, until the budget is set
	// again.
	if (s_nBytesLeft >= 0 && nAmount > s_nBytesLeft)
	{
		// A disk that fills part way through a write keeps the part that fitted.
		if (s_nBytesLeft > 0)
			Real(pFile)->pMethods->xWrite(Real(pFile), pData, static_cast<int>(s_nBytesLeft), nOffset);
		s_nBytesLeft = 0;
		++s_nFaults;
		return SQLITE_FULL;
	}
	if (s_nBytesLeft >= 0)
		s_nBytesLeft -= nAmount;
	return Real(pFile)->pMethods->xWrite(Real(pFile), pData, nAmount, nOffset);
}

int Truncate(sqlite3_file* pFile, sqlite3_int64 nSize)
{
	return Real(pFile)->pMethods->xTruncate(Real(pFile), nSize);
}

int Sync(sqlite3_file* pFile, int nFlags)
{
	// Counted before the hold and the delay, so a test can see that a sync has begun while it is
	// still blocked.
	++s_nSyncsBegun;
	++t_nSyncsBegun;
	{
		std::unique_lock<std::mutex> lock(s_holdMutex);
		// Waiting releases the mutex, which lets HoldSyncs take it to clear the flag.
		s_holdWake.wait(lock, [] { return !s_bSyncsHeld; });
	}
	if (const int nDelay = s_nSyncDelayMs.load())
		std::this_thread::sleep_for(std::chrono::milliseconds(nDelay));
	// Set to 2, the first sync passes and the second fails without reaching the real file. The
	// counter then rests at 0, so later syncs succeed.
	if (s_nSyncsToFailure > 0 && --s_nSyncsToFailure == 0)
	{
		++s_nFaults;
		return SQLITE_IOERR_FSYNC;
	}
	return Real(pFile)->pMethods->xSync(Real(pFile), nFlags);
}

int FileSize(sqlite3_file* pFile, sqlite3_int64* pSize)
{
	return Real(pFile)->pMethods->xFileSize(Real(pFile), pSize);
}

int Lock(sqlite3_file* pFile, int nLock)
{
	return Real(pFile)->pMethods->xLock(Real(pFile), nLock);
}

int Unlock(sqlite3_file* pFile, int nLock)
{
	return Real(pFile)->pMethods->xUnlock(Real(pFile), nLock);
}

int CheckReservedLock(sqlite3_file* pFile, int* pResult)
{
	return Real(pFile)->pMethods->xCheckReservedLock(Real(pFile), pResult);
}

int FileControl(sqlite3_file* pFile, int nOp, void* pArg)
{
	return Real(pFile)->pMethods->xFileControl(Real(pFile), nOp, pArg);
}

int SectorSize(sqlite3_file* pFile)
{
	return Real(pFile)->pMethods->xSectorSize(Real(pFile));
}

int DeviceCharacteristics(sqlite3_file* pFile)
{
	return Real(pFile)->pMethods->xDeviceCharacteristics(Real(pFile));
}

int ShmMap(sqlite3_file* pFile, int nRegion, int nSize, int bExtend, void volatile** pp)
{
	return Real(pFile)->pMethods->xShmMap(Real(pFile), nRegion, nSize, bExtend, pp);
}

int ShmLock(sqlite3_file* pFile, int nOffset, int n, int nFlags)
{
	return Real(pFile)->pMethods->xShmLock(Real(pFile), nOffset, n, nFlags);
}

void ShmBarrier(sqlite3_file* pFile)
{
	Real(pFile)->pMethods->xShmBarrier(Real(pFile));
}

int ShmUnmap(sqlite3_file* pFile, int bDelete)
{
	return Real(pFile)->pMethods->xShmUnmap(Real(pFile), bDelete);
}

int Fetch(sqlite3_file* pFile, sqlite3_int64 nOffset, int nAmount, void** pp)
{
	return Real(pFile)->pMethods->xFetch(Real(pFile), nOffset, nAmount, pp);
}

int Unfetch(sqlite3_file* pFile, sqlite3_int64 nOffset, void* p)
{
	return Real(pFile)->pMethods->xUnfetch(Real(pFile), nOffset, p);
}

int Open(sqlite3_vfs*, sqlite3_filename szName, sqlite3_file* pFile, int nFlags, int* pOutFlags)
{
	FaultyFile* pOurs = reinterpret_cast<FaultyFile*>(pFile);
	// The real file's state starts just past ours, in the extra room that szOsFile asks for.
	pOurs->pReal = reinterpret_cast<sqlite3_file*>(pOurs + 1);
	// SQLite calls xClose whenever pMethods is set, even after a failed open, so it stays null
	// until the real open has succeeded.
	pOurs->base.pMethods = nullptr;
	// Counted before the real open, so attempts that fail are included.
	if (nFlags & k_nScratchFlags)
		++s_nScratchFilesOpened;
	const int nResult = s_pReal->xOpen(s_pReal, szName, pOurs->pReal, nFlags, pOutFlags);
	if (nResult == SQLITE_OK && pOurs->pReal->pMethods)
	{
		// Offer no more of the interface than the real file has. Every file of the real system has the
		// same version, so only the first open writes it: later opens on other threads only read it.
		const int nVersion = pOurs->pReal->pMethods->iVersion < 3 ? pOurs->pReal->pMethods->iVersion : 3;
		if (s_methods.iVersion != nVersion)
			s_methods.iVersion = nVersion;
		pOurs->base.pMethods = &s_methods;
	}
	return nResult;
}

int Delete(sqlite3_vfs*, const char* szName, int bSyncDir)
{
	return s_pReal->xDelete(s_pReal, szName, bSyncDir);
}

int Access(sqlite3_vfs*, const char* szName, int nFlags, int* pResult)
{
	return s_pReal->xAccess(s_pReal, szName, nFlags, pResult);
}

int FullPathname(sqlite3_vfs*, const char* szName, int nOut, char* szOut)
{
	return s_pReal->xFullPathname(s_pReal, szName, nOut, szOut);
}

int Randomness(sqlite3_vfs*, int nBytes, char* pOut)
{
	return s_pReal->xRandomness(s_pReal, nBytes, pOut);
}

int Sleep(sqlite3_vfs*, int nMicroseconds)
{
	return s_pReal->xSleep(s_pReal, nMicroseconds);
}

int CurrentTime(sqlite3_vfs*, double* pTime)
{
	return s_pReal->xCurrentTime(s_pReal, pTime);
}

int GetLastError(sqlite3_vfs*, int nBytes, char* szOut)
{
	return s_pReal->xGetLastError ? s_pReal->xGetLastError(s_pReal, nBytes, szOut) : 0;
}

int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* pTime)
{
	return s_pReal->xCurrentTimeInt64(s_pReal, pTime);
}
}

FaultyDiskVfs::FaultyDiskVfs()
{
	// Must be looked up before our own registration, or the calls would be forwarded to ourselves.
	// Version 2 is the first to have xCurrentTimeInt64, which is forwarded too.
	s_pReal = sqlite3_vfs_find(nullptr);
	if (!s_pReal || s_pReal->iVersion < 2)
		return;
	std::memset(&s_vfs, 0, sizeof s_vfs);
	s_vfs.iVersion = 2;
	// SQLite allocates this many bytes for each open file, so it must cover our struct and the
	// real file's state behind it.
	s_vfs.szOsFile = static_cast<int>(sizeof(FaultyFile)) + s_pReal->szOsFile;
	s_vfs.mxPathname = s_pReal->mxPathname;
	s_vfs.zName = k_szName;
	s_vfs.xOpen = Open;
	s_vfs.xDelete = Delete;
	s_vfs.xAccess = Access;
	s_vfs.xFullPathname = FullPathname;
	s_vfs.xRandomness = Randomness;
	s_vfs.xSleep = Sleep;
	s_vfs.xCurrentTime = CurrentTime;
	s_vfs.xGetLastError = GetLastError;
	s_vfs.xCurrentTimeInt64 = CurrentTimeInt64;

	std::memset(&s_methods, 0, sizeof s_methods);
	s_methods.xClose = Close;
	s_methods.xRead = Read;
	s_methods.xWrite = WriteBytes;
	s_methods.xTruncate = Truncate;
	s_methods.xSync = Sync;
	s_methods.xFileSize = FileSize;
	s_methods.xLock = Lock;
	s_methods.xUnlock = Unlock;
	s_methods.xCheckReservedLock = CheckReservedLock;
	s_methods.xFileControl = FileControl;
	s_methods.xSectorSize = SectorSize;
	s_methods.xDeviceCharacteristics = DeviceCharacteristics;
	s_methods.xShmMap = ShmMap;
	s_methods.xShmLock = ShmLock;
	s_methods.xShmBarrier = ShmBarrier;
	s_methods.xShmUnmap = ShmUnmap;
	s_methods.xFetch = Fetch;
	s_methods.xUnfetch = Unfetch;
	// The static settings may still hold values from an earlier instance. The sync counters are
	// not reset here.
	Disarm();
	s_nScratchFilesOpened = 0;
	// The 1 makes this the default VFS, so connections that name none use it.
	bInstalled = sqlite3_vfs_register(&s_vfs, 1) == SQLITE_OK;
}

FaultyDiskVfs::~FaultyDiskVfs()
{
	// Also wakes syncs that are still held, so no thread stays blocked in Sync.
	Disarm();
	if (bInstalled)
	{
		sqlite3_vfs_unregister(&s_vfs);
		sqlite3_vfs_register(s_pReal, 1);
	}
}

// Pass -1 for no byte limit and 0 for no failing sync. Arm(4096, 0) lets 4096 bytes through in
// total; Arm(-1, 1) fails the very next sync.
void FaultyDiskVfs::Arm(int64_t nBytes, int nSync)
{
	s_nBytesLeft = nBytes;
	s_nSyncsToFailure = nSync;
	s_nFaults = 0;
}

// Leaves the fault count alone, so it can still be read afterwards.
void FaultyDiskVfs::Disarm()
{
	s_nBytesLeft = -1;
	s_nSyncsToFailure = 0;
	s_nSyncDelayMs = 0;
	HoldSyncs(false);
}

void FaultyDiskVfs::HoldSyncs(bool bHold)
{
	{
		// Changing the flag under the mutex means a sync that has just checked it can't miss the
		// wake-up.
		std::lock_guard<std::mutex> lock(s_holdMutex);
		s_bSyncsHeld = bHold;
	}
	s_holdWake.notify_all();
}

// Faults since the last Arm; a write cut short and a failed sync count one each.
int FaultyDiskVfs::Faults()
{
	return s_nFaults;
}

void FaultyDiskVfs::SlowSyncs(int nMilliseconds)
{
	s_nSyncDelayMs = nMilliseconds;
}

// Runs on for the whole process, so compare it with a value taken earlier.
int FaultyDiskVfs::SyncsBegun()
{
	return s_nSyncsBegun.load();
}

int FaultyDiskVfs::SyncsBegunOnThisThread()
{
	return t_nSyncsBegun;
}

// Unlike the sync counts, this starts from 0 with each new instance that gets as far as
// registering.
int FaultyDiskVfs::ScratchFilesOpened()
{
	return s_nScratchFilesOpened.load();
}
