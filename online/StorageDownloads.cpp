#include "online/StorageDownloads.h"

#include "online/VlServer.h"

#include <cstdio>
#include <cstring>

RawFileDownloadQueue g_vlServerRawFileDownloadQueue;
std::string (*g_pfnVlServerStorageAddress)(const char* szRemotePath) = nullptr;

namespace
{

constexpr int32_t k_nWaitingAtStart = 10;

VlServerPost& RawFileSlot()
{
	return g_postStateDataArray[eVlServerPost_RawFile];
}

bool RawFileSlotBusy()
{
	return RawFileSlot().eState == eVlServerPostState_InProgress;
}

RawFileDownloadRequest MakeRequest(const char* szRemotePath, void (*pfnCallback)(const char*, bool, void*),
	void* pUser, const char* szLocalName)
{
	RawFileDownloadRequest request;
	std::snprintf(request.szRemotePath, sizeof(request.szRemotePath), "%s", szRemotePath);
	std::snprintf(request.szLocalName, sizeof(request.szLocalName), "%s", szLocalName ? szLocalName : "");
	request.pfnCallback = pfnCallback;
	request.pUser = pUser;
	return request;
}

// The new path is found inside an older one: that download brings this file too.
bool AlreadyAsked(const char* szRemotePath, const RawFileDownloadRequest& request)
{
	return std::strstr(request.szRemotePath, szRemotePath) != nullptr;
}

bool WaitsOrRuns(const char* szRemotePath)
{
	const RawFileDownloadQueue& queue = g_vlServerRawFileDownloadQueue;
	for (int32_t n = 0; n < queue.waiting.GetCount(); ++n)
	{
		if (AlreadyAsked(szRemotePath, queue.waiting[n]))
			return true;
	}
	return AlreadyAsked(szRemotePath, queue.running);
}

void Queue(const RawFileDownloadRequest& request)
{
	g_vlServerRawFileDownloadQueue.waiting.Append() = request;
}

void Start(const RawFileDownloadRequest& request)
{
	g_vlServerRawFileDownloadQueue.running = request;
	VlServerPost& slot = RawFileSlot();
	if (g_pfnVlServerStorageAddress == nullptr)
	{
		VlServer_FailConnection(&slot);
		return;
	}
	VlServer_Get(&slot, g_pfnVlServerStorageAddress(request.szRemotePath), HttpKind::Storage);
}

}

RawFileDownloadQueue::RawFileDownloadQueue()
{
	waiting.Reserve(k_nWaitingAtStart);
}

void VlServer_GetRawFile(const char* szRemotePath, void (*pfnCallback)(const char*, bool, void*), void* pUser,
	const char* szLocalName)
{
	if (szRemotePath == nullptr)
		return;
	const RawFileDownloadRequest request = MakeRequest(szRemotePath, pfnCallback, pUser, szLocalName);
	if (!g_vlServerRawFileDownloadQueue.waiting.IsEmpty())
	{
		if (WaitsOrRuns(request.szRemotePath))
			return;
	}
	else if (RawFileSlotBusy() && AlreadyAsked(request.szRemotePath, g_vlServerRawFileDownloadQueue.running))
	{
		return;
	}
	if (RawFileSlotBusy())
		Queue(request);
	else
		Start(request);
}

void VlServer_StartNextRawFile()
{
	VL::Array<RawFileDownloadRequest>& waiting = g_vlServerRawFileDownloadQueue.waiting;
	if (RawFileSlotBusy() || waiting.IsEmpty())
		return;
	const RawFileDownloadRequest next = waiting[waiting.GetCount() - 1];
	waiting.RemoveLast();
	if (next.szRemotePath[0] != '\0')
		VlServer_GetRawFile(next.szRemotePath, next.pfnCallback, next.pUser, next.szLocalName);
}
