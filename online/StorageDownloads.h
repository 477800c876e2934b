#pragma once

#include "engine/Array.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Downloads of single files from the content storage into the documents folder. One runs at a
// time, in request slot 29 of the server client; the others wait and the game's frame starts the
// newest waiting one when the slot is free, one a frame. These are the only requests that wait
// instead of being dropped. Main thread only.

using RawFileCallback = void (*)(const char* szLocalName, bool bOk, void* pUser);

// One download, as its caller asked for it.
struct RawFileDownloadRequest
{
	char szRemotePath[512] = {};        // the object's path in the storage, bucket first
	char szLocalName[512] = {};         // the file to write; empty: the path's last component
	void* pUser = nullptr;
	RawFileCallback pfnCallback = nullptr;
};

// A later caller of a path already waiting or running: it hears the same result, after the
// request's own caller and the callers attached before it.
struct RawFileDownloadCaller
{
	char szRemotePath[512] = {};
	void* pUser = nullptr;
	RawFileCallback pfnCallback = nullptr;
};

struct RawFileDownloadQueue
{
	RawFileDownloadQueue();
	// The download started last; it keeps its values after it has ended, until the next start.
	RawFileDownloadRequest running;
	// Oldest first; room for 10 at start, doubling when full.
	VL::Array<RawFileDownloadRequest> waiting;
	// Later callers of waiting or running paths, in the order they asked.
	VL::Array<RawFileDownloadCaller> attached;
	// Requests refused by the path rules; each hears of its failure on the next frame.
	VL::Array<RawFileDownloadRequest> refused;
	// The running request is under way: its path takes later callers of the same path.
	bool bRunning = false;
};
extern RawFileDownloadQueue g_vlServerRawFileDownloadQueue;

// Where downloads are signed for: the storage's HTTPS address (no trailing slash) and the key
// pair. An empty endpoint means no storage: every download start fails at once as a failed
// connection would. The secret is kept for signing only and never printed. The picture cache asks
// for its downloads here while a storage is set.
struct StorageCredentials
{
	std::string sEndpoint;
	std::string sKeyId;
	std::string sSecret;
};
void VlServer_SetStorage(const StorageCredentials& credentials);

// The signed address of a storage object, expiring 600 s from the clock; "" without a storage.
std::string VlServer_StorageAddress(const char* szRemotePath);

// The clock the expiry of a signed address is counted from (seconds since 1970); tests set it.
extern int64_t (*g_pfnVlServerStorageClock)();

// Starts the download of szRemotePath now when slot 29 is free, else queues it. A path that is
// waiting, or running and not yet ended, gets the caller attached instead. A null path does
// nothing; a null local name means none. A path or local name that breaks the path rules is
// neither requested nor written: its callback runs with (name, false, user) on the next frame.
void VlServer_GetRawFile(const char* szRemotePath, RawFileCallback pfnCallback, void* pUser, const char* szLocalName);

// Detaches one waiting caller of szRemotePath (the request's own or an attached one). A waiting
// request left without callers is removed and the later ones move up. A running download is not
// touched, nor are its callers.
void VlServer_CancelRawFile(const char* szRemotePath, RawFileCallback pfnCallback, void* pUser);

// The frame's part: refused requests hear of it; when slot 29 is free, the newest waiting
// download is taken off the queue and started (one with an empty path is dropped). At most one
// start a call.
void VlServer_StartNextRawFile();

// The server client's parts. The reply reader writes an accepted body under the local name and
// reports the result; the end of a download that brought no reply reports the path's last
// component.
bool VlServer_ReadRawFile(const uint8_t* pReply, size_t nLength);
void VlServer_EndRawFile(const char* szName, bool bOk);

// The file name a download's callers hear of: the local name, else the path's last component.
const char* VlServer_RawFileName(const RawFileDownloadRequest& request);
