#include "online/UnzipWorker.h"

#include "tools/storagegen/ZipWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace
{
// The main thread reads the pack's status every frame while the worker installs, as the park list
// does; the wrap-up then runs on the main thread. ThreadSanitizer reports any unordered access.
struct Frames
{
	std::thread::id mainThread;
	bool bWrappedUp = false;
	bool bOnMain = false;
	int32_t nStatusAtWrapUp = 0;
	std::atomic<int32_t>* pStatus = nullptr;
};

void WrapUp(void* pUser)
{
	Frames* pFrames = static_cast<Frames*>(pUser);
	pFrames->bOnMain = std::this_thread::get_id() == pFrames->mainThread;
	pFrames->nStatusAtWrapUp = pFrames->pStatus->load();
	pFrames->bWrappedUp = true;
}

struct WorkerCase
{
	bool bDamaged;
	int32_t nStatus;
};

class UnzipWorkerThreads : public ::testing::TestWithParam<WorkerCase>
{
};

TEST_P(UnzipWorkerThreads, StatusIsReadEveryFrameWhileTheWorkerInstalls)
{
	char szTemplate[] = "/tmp/zembra-unzip-XXXXXX";
	const std::string sRoot = mkdtemp(szTemplate);
	std::vector<ZipEntry> entries;
	ZipInstallJob job;
	for (int n = 0; n < 8; ++n)
	{
		const std::string sName = "file" + std::to_string(n) + ".bin";
		entries.push_back(ZipEntry{"pack/" + sName, std::string(256 * 1024, static_cast<char>('a' + n)), uint16_t(n % 2 ? 8 : 0)});
		job.files.push_back(sName);
	}
	if (GetParam().bDamaged)
		entries[5].nCrc32 = 1;
	job.sArchivePath = sRoot + "/pack.zip";
	job.sFolder = sRoot;
	const std::string sArchive = Zip_Build(entries);
	std::ofstream(job.sArchivePath, std::ios::binary).write(sArchive.data(), std::streamsize(sArchive.size()));

	std::atomic<int32_t> nStatus{2};
	Frames frames;
	frames.mainThread = std::this_thread::get_id();
	frames.pStatus = &nStatus;
	UnzipWorker worker;
	worker.Start(job, &nStatus, WrapUp, &frames);
	int nFramesSeen = 0;
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	while (!frames.bWrappedUp && std::chrono::steady_clock::now() < deadline)
	{
		const int32_t nSeen = nStatus.load();
		EXPECT_TRUE(nSeen == 2 || nSeen == GetParam().nStatus);
		MainQueue_RunTick();
		++nFramesSeen;
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	worker.Join();
	EXPECT_TRUE(frames.bWrappedUp);
	EXPECT_TRUE(frames.bOnMain);
	EXPECT_EQ(frames.nStatusAtWrapUp, GetParam().nStatus);
	EXPECT_GT(nFramesSeen, 0);
	EXPECT_EQ(std::filesystem::exists(sRoot + "/file7.bin"), !GetParam().bDamaged);
	std::filesystem::remove_all(sRoot);
}

INSTANTIATE_TEST_SUITE_P(Archives, UnzipWorkerThreads, ::testing::Values(WorkerCase{false, 4}, WorkerCase{true, 5}));
}
