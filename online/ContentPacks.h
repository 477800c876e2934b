#pragma once
// Content packs: parks that come as downloads, each a set of files kept flat in the support
// folder. The tests whether a pack is there, its removal, and its install: the archive is fetched
// from the storage ("zembra-dlc/<pack>.zip", signed) one pack at a time, written to
// "<pack>.zip" in the support folder as it arrives, and unzipped on a worker thread. Everything
// but the unzip runs on the main thread.
#include "protocol/HttpTransport.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

enum StoreDownloadStatus : int32_t
{
	eStoreDownload_None = 0,          // no download of the pack in this run
	eStoreDownload_Downloading = 2,   // downloading or unzipping
	eStoreDownload_Installed = 4,
	eStoreDownload_Failed = 5,
};

// A pack download's state as screens read it.
struct StoreDownloadInformation
{
	float fTimeRemaining = 0.0f;   // seconds; pack downloads leave it at 0
	int32_t nExpectedBytes = 0;    // -1 when the server sent no length
	int32_t nReceivedBytes = 0;
	int32_t nStatus = eStoreDownload_None;
};

// One pack's download. Made by its first request and reused by the next one for the same pack.
struct DLCConnection
{
	HttpRequestId nConnection = 0;      // the transport's request, 0 when none runs
	std::vector<uint8_t> pending;       // bytes received while the archive could not be opened
	char szPackKey[64] = {};
	FILE* pArchive = nullptr;
	float fTimeRemaining = 0.0f;
	int32_t nExpectedBytes = 0;
	int32_t nReceivedBytes = 0;
	// Written by the unzip worker once, at its end, while the main thread reads it every frame.
	std::atomic<int32_t> nStatus{eStoreDownload_None};
	bool bUnzipping = false;            // main thread: a worker has the archive
	bool bFinishing = false;            // an archive an earlier run left, unzipped without a download
};

// Looked up by the pack's name as it stands (no string is made), as screens read it every frame.
extern std::map<std::string, std::unique_ptr<DLCConnection>, std::less<>> g_dlcConnectionDictionary;

// Receives the events of every pack download from the server client.
class DlcDelegate : public HttpEventSink
{
public:
	void OnResponse(HttpRequestId id, const HttpResponse& response) override;
	void OnData(HttpRequestId id, const uint8_t* pData, size_t nLength) override;
	void OnFinished(HttpRequestId id) override;
	void OnFailed(HttpRequestId id, HttpFailure eFailure) override;
};
extern DlcDelegate s_dlcDelegate;

// Pending bytes kept while the archive cannot be opened; beyond this the download fails.
constexpr size_t k_nStorePendingLimit = 8u * 1024 * 1024;

// False for a name that is no pack's. An empty list counts as installed; otherwise every listed
// file (QuickTest: the first) must open in the support folder.
bool Store_IsItemDLCInstalled(const char* szPack);
bool Store_IsItemDLCInstalledQuickTest(const char* szPack);
// Whether any file of the pack's list opens in the support folder: a park none of whose files
// is on the device has never been fetched (or was removed), rather than damaged. False for a name
// that is no pack's.
bool Store_HasAnyItemDLCFile(const char* szPack);

// Deletes the pack's files from the support folder, passing over missing ones and keeping any
// that another installed pack lists too.
void Store_RemoveDLC(const char* szPack);

// The pack's current or latest download of this run; all zero when it has had none.
StoreDownloadInformation Store_GetDownloadStatus(const char* szPack);

// Asks for the pack's download: refused (false) for a name that is no pack's, a pack installed,
// downloading or unzipping. Otherwise its record is made or reset, its status becomes 2, and it
// starts now or after the packs asked for before it, one at a time.
bool Store_DownloadPack(const char* szPack);

// The same for a pack whose files may all be there: a repair. A damaged file that another
// installed pack also lists outlives Store_RemoveDLC, so the pack still counts as installed, and
// only its download puts the file right again.
bool Store_DownloadPackAgain(const char* szPack);

// Start-up: the installs an earlier run left unfinished (it ended while a pack downloaded or
// unzipped, leaving the pack's archive in the support folder) are finished or cleaned. Each such
// archive is unzipped, after any download asked for before it and one pack at a time, its pack
// showing as downloading meanwhile; one that does not unzip whole (a download cut short) goes with
// what its unzip left, and its pack then shows as never downloaded, not as failed.
void Store_FinishInterruptedInstalls();

// Waits for a running unzip, cancels the download and forgets every record and waiting request
// (shutdown and tests). Main thread.
void Store_Finalise();
