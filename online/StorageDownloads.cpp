/*
 * Fetches storage files one after another through a single request slot. A new request is checked
 * against the path rules and then refused, attached to a download of the same path, queued or
 * started. The frame's call reports the refusals and starts the newest waiting request; the reply
 * reader writes the body and ends the download, which tells its callers. All of this works on
 * g_vlServerRawFileDownloadQueue, and callbacks may come back into these functions, so records are
 * copied before a callback runs.
 */
#include "online/StorageDownloads.h"

#include "media/File.h"
#include "media/TextureCache.h"
#include "online/StoragePaths.h"
#include "online/VlServer.h"
#include "protocol/StorageSignature.h"

#include <cstdio>
#include <cstring>
#include <ctime>

RawFileDownloadQueue g_vlServerRawFileDownloadQueue;

namespace
{

constexpr int32_t k_nWaitingAtStart = 10;

// An empty endpoint is the sign that there is no storage.
StorageCredentials s_storage;

int64_t SystemClock()
{
	return static_cast<int64_t>(std::time(nullptr));
}

VlServerPost& RawFileSlot()
{
	return g_postStateDataArray[eVlServerPost_RawFile];
}

bool RawFileSlotBusy()
{
	return RawFileSlot().eState == eVlServerPostState_InProgress;
}

RawFileDownloadRequest MakeRequest(const char* szRemotePath, RawFileCallback pfnCallback, void* pUser,
	const char* szLocalName)
{
	RawFileDownloadRequest request;
	std::snprintf(request.szRemotePath, sizeof(request.szRemotePath), "%s", szRemotePath);
	std::snprintf(request.szLocalName, sizeof(request.szLocalName), "%s", szLocalName ? szLocalName : "");
	request.pfnCallback = pfnCallback;
	request.pUser = pUser;
	return request;
}

// The request breaks no rule: its path is plain and its file one the downloads may write. Texts
// longer than the record's fields are refused, not cut, so a cut name never lands somewhere else.
bool IsAllowed(const char* szRemotePath, const char* szLocalName)
{
	if (!StoragePath_IsRemotePath(szRemotePath))
		return false;
	if (szLocalName != nullptr && szLocalName[0] != '\0')
		return StoragePath_IsDownloadTarget(szRemotePath, szLocalName);
	// Without a local name the file is written under the path's last component, so that is the
	// name to judge.
	return StoragePath_IsDownloadTarget(szRemotePath, VlServer_LastPathComponent(szRemotePath));
}

// A path is queued only when it is not waiting yet, so the first match is the only one.
int32_t FindWaiting(const char* szRemotePath)
{
	const VL::Array<RawFileDownloadRequest>& waiting = g_vlServerRawFileDownloadQueue.waiting;
	for (int32_t n = 0; n < waiting.GetCount(); ++n)
	{
		if (std::strcmp(waiting[n].szRemotePath, szRemotePath) == 0)
			return n;
	}
	return -1;
}

bool IsRunning(const char* szRemotePath)
{
	const RawFileDownloadQueue& queue = g_vlServerRawFileDownloadQueue;
	// The path alone is not enough: the running record keeps its values after its download has
	// ended.
	return queue.bRunning && RawFileSlotBusy() && std::strcmp(queue.running.szRemotePath, szRemotePath) == 0;
}

// Moves the later entries down and so keeps their order: taking index 1 from a, b, c leaves a, c.
// The index must be a valid one, as the last entry is dropped in any case.
template <typename T>
void RemoveAt(VL::Array<T>& array, int32_t nIndex)
{
	for (int32_t n = nIndex; n + 1 < array.GetCount(); ++n)
		array[n] = array[n + 1];
	array.RemoveLast();
}

// With bAnyCaller the callback and user are ignored, and the caller that has been attached longest
// is found.
int32_t FindAttached(const char* szRemotePath, RawFileCallback pfnCallback, void* pUser, bool bAnyCaller)
{
	const VL::Array<RawFileDownloadCaller>& attached = g_vlServerRawFileDownloadQueue.attached;
	for (int32_t n = 0; n < attached.GetCount(); ++n)
	{
		const RawFileDownloadCaller& caller = attached[n];
		if (std::strcmp(caller.szRemotePath, szRemotePath) == 0 &&
			(bAnyCaller || (caller.pfnCallback == pfnCallback && caller.pUser == pUser)))
			return n;
	}
	return -1;
}

void Attach(const char* szRemotePath, RawFileCallback pfnCallback, void* pUser)
{
	RawFileDownloadCaller& caller = g_vlServerRawFileDownloadQueue.attached.Append();
	std::snprintf(caller.szRemotePath, sizeof(caller.szRemotePath), "%s", szRemotePath);
	caller.pfnCallback = pfnCallback;
	caller.pUser = pUser;
}

void Start(const RawFileDownloadRequest& request)
{
	RawFileDownloadQueue& queue = g_vlServerRawFileDownloadQueue;
	// Filled in before the request goes out, because ending a download reads its path, name and
	// callback from here.
	queue.running = request;
	queue.bRunning = true;
	VlServerPost& slot = RawFileSlot();
	if (s_storage.sEndpoint.empty())
	{
		VlServer_FailConnection(&slot);
		return;
	}
	// Signed at the start and not when queued, so time spent waiting does not use up the address's
	// lifetime.
	VlServer_Get(&slot, VlServer_StorageAddress(request.szRemotePath), HttpKind::Storage);
}

// Text before the first zero byte (all of it when there is none) contains szNeedle.
bool TextContains(const uint8_t* pData, size_t nLength, const char* szNeedle)
{
	const void* pZero = std::memchr(pData, 0, nLength);
	const size_t nText = pZero ? static_cast<size_t>(static_cast<const uint8_t*>(pZero) - pData) : nLength;
	const size_t nNeedle = std::strlen(szNeedle);
	// Adding on the left avoids an unsigned subtraction that would wrap: a text of 3 bytes and a
	// needle of 9 give 9 <= 3, and the loop never runs.
	for (size_t n = 0; n + nNeedle <= nText; ++n)
	{
		if (std::memcmp(pData + n, szNeedle, nNeedle) == 0)
			return true;
	}
	return false;
}

}

int64_t (*g_pfnVlServerStorageClock)() = SystemClock;

RawFileDownloadQueue::RawFileDownloadQueue()
{
	waiting.Reserve(k_nWaitingAtStart);
}

std::string VlServer_StorageAddress(const char* szRemotePath)
{
	if (s_storage.sEndpoint.empty() || szRemotePath == nullptr)
		return std::string();
	const int64_t nExpires = g_pfnVlServerStorageClock() + k_nStorageSignatureLifetime;
	return StorageSignature_Url(s_storage.sEndpoint, s_storage.sKeyId, s_storage.sSecret, szRemotePath, nExpires);
}

void VlServer_SetStorage(const StorageCredentials& credentials)
{
	s_storage = credentials;
	// The picture cache fetches its missing pictures from the storage while there is one; without
	// one, a missing picture is simply not available.
	const bool bStorage = !s_storage.sEndpoint.empty();
	TextureCache::s_pfnGetRawFile = bStorage ? VlServer_GetRawFile : nullptr;
	TextureCache::s_pfnCancelRawFile = bStorage ? VlServer_CancelRawFile : nullptr;
}

const char* VlServer_RawFileName(const RawFileDownloadRequest& request)
{
	return request.szLocalName[0] != '\0' ? request.szLocalName : VlServer_LastPathComponent(request.szRemotePath);
}

void VlServer_GetRawFile(const char* szRemotePath, RawFileCallback pfnCallback, void* pUser, const char* szLocalName)
{
	if (szRemotePath == nullptr)
		return;
	RawFileDownloadQueue& queue = g_vlServerRawFileDownloadQueue;
	// Made before the check so that a refusal also has a record to report from. The check reads
	// the caller's own texts, not the record's possibly cut ones.
	const RawFileDownloadRequest request = MakeRequest(szRemotePath, pfnCallback, pUser, szLocalName);
	if (!IsAllowed(szRemotePath, szLocalName))
	{
		std::fprintf(stderr, "storage: a download with an unusable path or file name was refused\n");
		queue.refused.Append() = request;
		return;
	}
	if (FindWaiting(szRemotePath) >= 0 || IsRunning(szRemotePath))
	{
		// Only the path, callback and user are kept: the file goes under the first request's local
		// name, and that is the name this caller hears.
		Attach(szRemotePath, pfnCallback, pUser);
		return;
	}
	// A free slot takes this request at once, ahead of those already waiting.
	if (RawFileSlotBusy())
		queue.waiting.Append() = request;
	else
		Start(request);
}

void VlServer_CancelRawFile(const char* szRemotePath, RawFileCallback pfnCallback, void* pUser)
{
	if (szRemotePath == nullptr)
		return;
	RawFileDownloadQueue& queue = g_vlServerRawFileDownloadQueue;
	const int32_t nWaiting = FindWaiting(szRemotePath);
	if (nWaiting < 0)
		return;
	RawFileDownloadRequest& request = queue.waiting[nWaiting];
	// Callback and user together identify a caller; if either differs, it can only be one of the
	// attached.
	if (request.pfnCallback != pfnCallback || request.pUser != pUser)
	{
		const int32_t nAttached = FindAttached(szRemotePath, pfnCallback, pUser, false);
		if (nAttached >= 0)
			RemoveAt(queue.attached, nAttached);
		return;
	}
	// The request's own caller leaves: the first attached caller takes its place.
	const int32_t nNext = FindAttached(szRemotePath, nullptr, nullptr, true);
	if (nNext < 0)
	{
		RemoveAt(queue.waiting, nWaiting);
		return;
	}
	// The request keeps its place in the queue and its local name; only the one who hears of it
	// changes.
	request.pfnCallback = queue.attached[nNext].pfnCallback;
	request.pUser = queue.attached[nNext].pUser;
	RemoveAt(queue.attached, nNext);
}

void VlServer_StartNextRawFile()
{
	RawFileDownloadQueue& queue = g_vlServerRawFileDownloadQueue;
	while (!queue.refused.IsEmpty())
	{
		// Copied and taken off first, since the callback may append to this same array.
		const RawFileDownloadRequest refused = queue.refused[0];
		RemoveAt(queue.refused, 0);
		if (refused.pfnCallback != nullptr)
			refused.pfnCallback(VlServer_RawFileName(refused), false, refused.pUser);
	}
	VL::Array<RawFileDownloadRequest>& waiting = queue.waiting;
	// Tested after the refusals, because one of their callbacks may have started a download.
	if (RawFileSlotBusy() || waiting.IsEmpty())
		return;
	// The last entry is the newest: with a, b, c waiting, c starts first. It is a copy, as the
	// entry itself is removed before the start.
	const RawFileDownloadRequest next = waiting[waiting.GetCount() - 1];
	waiting.RemoveLast();
	if (next.szRemotePath[0] == '\0')
		return;
	// Its later callers stay attached: they hear of it when it ends.
	Start(next);
}

bool VlServer_ReadRawFile(const uint8_t* pReply, size_t nLength)
{
	const RawFileDownloadRequest& running = g_vlServerRawFileDownloadQueue.running;
	const char* szName = VlServer_RawFileName(running);
	bool bDone = false;
	// The upper limit keeps the length within the int that File::Write is given. A body with
	// "<!DOCTYPE" in its text is taken for a web page sent in place of the file and is not
	// written.
	if (pReply != nullptr && nLength > 0 && nLength <= static_cast<size_t>(INT32_MAX) &&
		!TextContains(pReply, nLength, "<!DOCTYPE"))
	{
		File file;
		if (file.Load(szName, File::eModeWrite, File::eLocationDocuments))
		{
			file.Write(pReply, static_cast<int>(nLength));
			bDone = file.Close();
		}
	}
	// Reached with a rejected body as well, so the callers hear of a failure too.
	VlServer_EndRawFile(szName, bDone);
	return bDone;
}

void VlServer_EndRawFile(const char* szName, bool bOk)
{
	RawFileDownloadQueue& queue = g_vlServerRawFileDownloadQueue;
	// Cleared before the callbacks: one that asks for the same path again must not be attached to
	// this ended download and be given its result.
	queue.bRunning = false;
	// Copies: a callback may start or queue downloads, which changes the records.
	char szNameCopy[512];
	std::snprintf(szNameCopy, sizeof(szNameCopy), "%s", szName);
	char szPath[sizeof(queue.running.szRemotePath)];
	std::memcpy(szPath, queue.running.szRemotePath, sizeof(szPath));
	if (queue.running.pfnCallback != nullptr)
		queue.running.pfnCallback(szNameCopy, bOk, queue.running.pUser);
	// Searches afresh each round, because a callback may add or remove attached callers and an
	// index kept across it could point at another entry.
	for (int32_t n = FindAttached(szPath, nullptr, nullptr, true); n >= 0;
		n = FindAttached(szPath, nullptr, nullptr, true))
	{
		const RawFileDownloadCaller caller = queue.attached[n];
		RemoveAt(queue.attached, n);
		if (caller.pfnCallback != nullptr)
			caller.pfnCallback(szNameCopy, bOk, caller.pUser);
	}
}
