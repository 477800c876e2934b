#pragma once

#include "engine/Array.h"

#include <string>

// Downloads of single files from the content storage into the documents folder. One runs at a
// time, in request slot 29 of the server client; the others wait and the game's frame starts the
// newest waiting one when the slot is free, one a frame. These are the only requests that wait
// instead of being dropped. Main thread only.

// One download, as its caller asked for it.
struct RawFileDownloadRequest
{
	char szRemotePath[512] = {};        // the object's path in the storage, bucket first
	char szLocalName[512] = {};         // the file to write; empty: the path's last component
	void (*pfnCallback)(const char* szLocalName, bool bOk, void* pUser) = nullptr;
	void* pUser = nullptr;
};

struct RawFileDownloadQueue
{
	RawFileDownloadQueue();
	// The download started last; it keeps its values after it has ended, until the next start.
	RawFileDownloadRequest running;
	// Oldest first; room for 10 at start, doubling when full.
	VL::Array<RawFileDownloadRequest> waiting;
};
extern RawFileDownloadQueue g_vlServerRawFileDownloadQueue;

// The signed storage address of a remote path; null until the storage is configured, and then
// every download start fails at once as a failed connection would.
extern std::string (*g_pfnVlServerStorageAddress)(const char* szRemotePath);

// Starts the download of szRemotePath now when slot 29 is free, else queues it. A path that is
// part of a waiting path or of the running one is already on its way and is neither started nor
// queued. A null path does nothing; a null local name means none. Paths and names longer than
// 511 characters are cut.
void VlServer_GetRawFile(const char* szRemotePath, void (*pfnCallback)(const char*, bool, void*), void* pUser,
	const char* szLocalName);

// The frame's part: when slot 29 is free, the newest waiting download is taken off the queue and
// started (one with an empty path is dropped). At most one a call.
void VlServer_StartNextRawFile();
