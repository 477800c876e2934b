/*
 * Checks the queue that MainQueue_RunTick works off: it runs the pumps first and then the posted
 * functions, on the thread that calls it. The tests hand the queue pointers to records on their
 * own stack and read what the callbacks wrote there. A test must therefore run enough ticks, and
 * remove its pumps, before those records go out of scope.
 */
#include "platform/MainQueue.h"

#include "support/HeapCounter.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
struct Record
{
	std::vector<int> order;
	std::vector<std::thread::id> threads;
};

struct Posted
{
	Record* pRecord;
	int nValue;
};

void RecordCall(void* pUser)
{
	Posted* pPosted = static_cast<Posted*>(pUser);
	pPosted->pRecord->order.push_back(pPosted->nValue);
	pPosted->pRecord->threads.push_back(std::this_thread::get_id());
}

TEST(MainQueue, FunctionsPostedFromAnotherThreadRunInOrderInTheNextTickOnTheMainThread)
{
	Record record;
	Posted aPosted[5];
	for (int i = 0; i < 5; i++)
	{
		aPosted[i] = {&record, i};
	}
	std::thread poster([&] {
		for (Posted& posted : aPosted)
		{
			MainQueue_Post(RecordCall, &posted);
		}
	});
	// After the join all five posts have been made, so the empty order shows that posting by
	// itself runs nothing.
	poster.join();
	EXPECT_TRUE(record.order.empty());
	MainQueue_RunTick();
	EXPECT_EQ(record.order, (std::vector<int>{0, 1, 2, 3, 4}));
	for (std::thread::id id : record.threads)
	{
		EXPECT_EQ(id, std::this_thread::get_id());
	}
	// A second tick adds nothing: a posted function runs once.
	MainQueue_RunTick();
	EXPECT_EQ(record.order.size(), 5u);
}

struct Repost
{
	int nRuns = 0;
};

void PostAgain(void* pUser)
{
	Repost* pRepost = static_cast<Repost*>(pUser);
	// Runs 1 and 2 post again and run 3 does not, so the fourth tick of the test finds nothing and
	// the count stays at 3.
	if (++pRepost->nRuns < 3)
	{
		MainQueue_Post(PostAgain, pRepost);
	}
}

TEST(MainQueue, AFunctionPostedDuringATickWaitsForTheNext)
{
	Repost repost;
	MainQueue_Post(PostAgain, &repost);
	MainQueue_RunTick();
	EXPECT_EQ(repost.nRuns, 1);
	MainQueue_RunTick();
	EXPECT_EQ(repost.nRuns, 2);
	MainQueue_RunTick();
	MainQueue_RunTick();
	EXPECT_EQ(repost.nRuns, 3);
}

struct PumpLog
{
	std::vector<char> calls;
};

void PumpA(void* pUser)
{
	static_cast<PumpLog*>(pUser)->calls.push_back('a');
}

void PumpB(void* pUser)
{
	PumpLog* pLog = static_cast<PumpLog*>(pUser);
	pLog->calls.push_back('b');
	// A pump may leave during its own run; the pumps after it still run in this tick.
	MainQueue_RemovePump(PumpB, pUser);
}

void PostedC(void* pUser)
{
	static_cast<PumpLog*>(pUser)->calls.push_back('c');
}

TEST(MainQueue, PumpsRunEveryTickBeforeThePostedFunctions)
{
	PumpLog log;
	ASSERT_TRUE(MainQueue_AddPump(PumpB, &log));
	ASSERT_TRUE(MainQueue_AddPump(PumpA, &log));
	ASSERT_TRUE(MainQueue_AddPump(PumpA, &log));   // already there: not twice
	MainQueue_Post(PostedC, &log);
	MainQueue_RunTick();
	MainQueue_RunTick();
	MainQueue_RemovePump(PumpA, &log);
	MainQueue_RunTick();
	// The first tick gives b, a, c. PumpB removed itself in it and PostedC ran once, so the second
	// gives only a, and the third gives nothing because PumpA is gone too.
	EXPECT_EQ(log.calls, (std::vector<char>{'b', 'a', 'c', 'a'}));
}

TEST(MainQueue, ATickWithNothingPostedAllocatesNothing)
{
	if (!HeapCounter_Available())
	{
		GTEST_SKIP() << "no allocation hook in this build";
	}
	Record record;
	Posted posted = {&record, 1};
	MainQueue_Post(RecordCall, &posted);
	MainQueue_RunTick();   // the queues have their capacity now
	HeapCounter_Start();
	MainQueue_RunTick();
	MainQueue_RunTick();
	EXPECT_EQ(HeapCounter_Stop(), 0);
}
}   // namespace
