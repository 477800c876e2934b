#pragma once
// The thread a content pack is unzipped on. It works on its own copy of the job, writes the pack's
// status word once at its end (4 installed, 5 failed) and posts the wrap-up to the main queue; the
// main thread may read the status word every frame meanwhile. One unzip at a time.
#include "online/ZipInstall.h"
#include "platform/MainQueue.h"

#include <atomic>
#include <cstdint>
#include <thread>

class UnzipWorker
{
public:
	UnzipWorker() = default;
	~UnzipWorker();
	UnzipWorker(const UnzipWorker&) = delete;
	UnzipWorker& operator=(const UnzipWorker&) = delete;

	// Starts the unzip; pfnDone(pUser) then runs on the main queue. A finished earlier unzip is
	// joined first. The status word must outlive the unzip.
	void Start(ZipInstallJob job, std::atomic<int32_t>* pStatus, MainQueueFn pfnDone, void* pUser);

	// Waits for the running unzip, if any (its wrap-up may still be queued).
	void Join();

private:
	std::thread thread;
};
