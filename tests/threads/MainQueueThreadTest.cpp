#include "platform/MainQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
// Several threads post while the main thread runs ticks. ThreadSanitizer reports any unordered
// access to the queue; every function must run once, on the main thread, and each thread's in
// the order it posted them.
struct Posted
{
	int nThread;
	int nIndex;
};

struct Log
{
	std::thread::id mainThread;
	std::vector<int> lastIndex;   // main thread only
	int nRuns = 0;
	bool bInOrder = true;
	bool bOnMain = true;
};
Log s_log;

void RunPosted(void* pUser)
{
	const Posted* pPosted = static_cast<const Posted*>(pUser);
	s_log.bOnMain = s_log.bOnMain && std::this_thread::get_id() == s_log.mainThread;
	s_log.bInOrder = s_log.bInOrder && pPosted->nIndex == s_log.lastIndex[size_t(pPosted->nThread)] + 1;
	s_log.lastIndex[size_t(pPosted->nThread)] = pPosted->nIndex;
	s_log.nRuns++;
}

TEST(MainQueueThreads, PostsFromManyThreadsRunOnceInOrderOnTheMainThread)
{
	constexpr int k_nThreads = 4;
	constexpr int k_nPosts = 2000;
	s_log.mainThread = std::this_thread::get_id();
	s_log.lastIndex.assign(k_nThreads, -1);
	std::vector<std::vector<Posted>> posted(k_nThreads);
	for (int t = 0; t < k_nThreads; t++)
	{
		for (int i = 0; i < k_nPosts; i++)
		{
			posted[size_t(t)].push_back({t, i});
		}
	}
	std::atomic<int> nFinished{0};
	std::vector<std::thread> threads;
	for (int t = 0; t < k_nThreads; t++)
	{
		threads.emplace_back([&, t] {
			for (Posted& p : posted[size_t(t)])
			{
				MainQueue_Post(RunPosted, &p);
			}
			nFinished++;
		});
	}
	while (nFinished.load() < k_nThreads)
	{
		MainQueue_RunTick();
	}
	for (std::thread& thread : threads)
	{
		thread.join();
	}
	MainQueue_RunTick();
	EXPECT_EQ(s_log.nRuns, k_nThreads * k_nPosts);
	EXPECT_TRUE(s_log.bInOrder);
	EXPECT_TRUE(s_log.bOnMain);
}
}   // namespace
