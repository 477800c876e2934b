#pragma once
// A SQLite file system over the system's own that fails on demand, as a full disk or a failing
// drive would: writes stop after a byte budget (the last one torn part way), or one sync fails.
// Installed as SQLite's default while it lives, so a store opened meanwhile goes through it.
#include <cstdint>

class FaultyDiskVfs
{
public:
	FaultyDiskVfs();
	~FaultyDiskVfs();
	FaultyDiskVfs(const FaultyDiskVfs&) = delete;
	FaultyDiskVfs& operator=(const FaultyDiskVfs&) = delete;

	bool IsInstalled() const { return bInstalled; }

	// From now on at most nBytes more are written (-1: no limit), and the nSync-th sync from now
	// fails (0: none does). The byte limit holds until the next Arm or Disarm, as a full disk does.
	static void Arm(int64_t nBytes, int nSync);
	static void Disarm();
	// How many writes and syncs were failed since the last Arm.
	static int Faults();
	// From now on every sync first waits this long, as a slow disk does (0, or a Disarm: none waits); any thread
	// may ask how many syncs have begun so far.
	static void SlowSyncs(int nMilliseconds);
	static int SyncsBegun();
	// The syncs the calling thread began, ever.
	static int SyncsBegunOnThisThread();
	// While held, every sync that begins waits (after it is counted as begun) until they are let go,
	// as a disk stalled for as long as a test needs; a Disarm lets them go too.
	static void HoldSyncs(bool bHold);
	// How many files SQLite made through this system for its own scratch (savepoint and statement
	// journals, temporary tables) since it was installed, on any thread.
	static int ScratchFilesOpened();

private:
	bool bInstalled = false;
};
