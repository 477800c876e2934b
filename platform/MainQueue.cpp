#include "platform/MainQueue.h"

#include <mutex>
#include <thread>
#include <vector>

namespace
{
struct Call
{
	MainQueueFn pfn;
	void* pUser;
};

constexpr int k_nMaxPumps = 8;

std::mutex s_mutex;
std::vector<Call> s_posted;     // guarded by s_mutex
std::vector<Call> s_running;    // main thread only; swapped with s_posted so both keep capacity
Call s_aPumps[k_nMaxPumps];
int s_nPumps = 0;
// Static initialisation runs on the process's first thread, which is the main thread.
const std::thread::id s_mainThread = std::this_thread::get_id();
}   // namespace

bool MainQueue_IsMainThread()
{
	return std::this_thread::get_id() == s_mainThread;
}

void MainQueue_Post(MainQueueFn pfn, void* pUser)
{
	if (pfn == nullptr)
	{
		return;
	}
	std::lock_guard<std::mutex> lock(s_mutex);
	s_posted.push_back({pfn, pUser});
}

bool MainQueue_AddPump(MainQueueFn pfn, void* pUser)
{
	if (pfn == nullptr)
	{
		return false;
	}
	for (int i = 0; i < s_nPumps; i++)
	{
		if (s_aPumps[i].pfn == pfn && s_aPumps[i].pUser == pUser)
		{
			return true;
		}
	}
	if (s_nPumps == k_nMaxPumps)
	{
		return false;
	}
	s_aPumps[s_nPumps++] = {pfn, pUser};
	return true;
}

void MainQueue_RemovePump(MainQueueFn pfn, void* pUser)
{
	for (int i = 0; i < s_nPumps; i++)
	{
		if (s_aPumps[i].pfn == pfn && s_aPumps[i].pUser == pUser)
		{
			for (int j = i + 1; j < s_nPumps; j++)
			{
				s_aPumps[j - 1] = s_aPumps[j];
			}
			s_nPumps--;
			return;
		}
	}
}

void MainQueue_RunTick()
{
	// A pump may remove itself or another; walk by index over what is left.
	for (int i = 0; i < s_nPumps; i++)
	{
		const Call pump = s_aPumps[i];
		pump.pfn(pump.pUser);
		if (i < s_nPumps && (s_aPumps[i].pfn != pump.pfn || s_aPumps[i].pUser != pump.pUser))
		{
			i--;
		}
	}
	{
		std::lock_guard<std::mutex> lock(s_mutex);
		if (s_posted.empty())
		{
			return;
		}
		s_running.swap(s_posted);
	}
	for (const Call& call : s_running)
	{
		call.pfn(call.pUser);
	}
	s_running.clear();
}
