/*
 * Runs one zip install at a time on its own thread, reporting through an atomic status and a
 * queued callback.
 */
#include "online/UnzipWorker.h"

#include <utility>

namespace
{
constexpr int32_t k_nInstalled = 4;
constexpr int32_t k_nFailed = 5;

void Run(ZipInstallJob job, std::atomic<int32_t>* pStatus, MainQueueFn pfnDone, void* pUser)
{
	// Stored before the post, so the callback finds the final status.
	pStatus->store(ZipInstall_Run(job) ? k_nInstalled : k_nFailed);
	MainQueue_Post(pfnDone, pUser);
}
}

UnzipWorker::~UnzipWorker()
{
	Join();
}

void UnzipWorker::Start(ZipInstallJob job, std::atomic<int32_t>* pStatus, MainQueueFn pfnDone, void* pUser)
{
	// Assigning over a joinable std::thread would terminate the program.
	Join();
	thread = std::thread(Run, std::move(job), pStatus, pfnDone, pUser);
}

void UnzipWorker::Join()
{
	if (thread.joinable())
		thread.join();
}
