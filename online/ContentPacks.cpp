/*
 * Downloads content packs, unpacks them and tells whether their files are present. One pack runs
 * at a time: Download queues a record, StartNext begins the request, the delegate writes arriving
 * bytes to an archive, StartUnzip hands that to the worker, and WrapUp cleans up before Ended lets
 * the next pack start. A failed download reaches Ended through Fail. Archives left by an earlier
 * run join the same queue at the unzip step. The records in g_dlcConnectionDictionary carry the
 * progress that Store_GetDownloadStatus reports.
 */
#include "online/ContentPacks.h"

#include "game/frame/Game.h"
#include "media/FilePaths.h"
#include "online/StorageDownloads.h"
#include "online/StoreItems.h"
#include "online/UnzipWorker.h"
#include "online/VlServer.h"
#include "online/ZipInstall.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <deque>
#include <set>

// The worker holds the address of a record's nStatus while it unzips, so a record must not be
// erased before the worker is joined. The transparent std::less<> lets find take plain C strings.
std::map<std::string, std::unique_ptr<DLCConnection>, std::less<>> g_dlcConnectionDictionary;
DlcDelegate s_dlcDelegate;

namespace
{

// The download manager: the pack whose download or unzip runs, and those waiting, oldest first.
std::string s_sRunning;
std::deque<std::string> s_waiting;
UnzipWorker s_worker;
// Counts the run's resets, so a wrap-up posted before one is recognised and passed over.
uint32_t s_nGeneration = 0;

std::string SupportPath(const std::string& sName)
{
	const char* szPath = GetSupportPath(sName.c_str());
	return szPath != nullptr ? szPath : std::string();
}

std::string ArchiveName(const char* szPack)
{
	return std::string(szPack) + ".zip";
}

bool Opens(const char* szName)
{
	const char* szPath = GetSupportPath(szName);
	FILE* pFile = szPath != nullptr ? std::fopen(szPath, "rb") : nullptr;
	if (pFile == nullptr)
		return false;
	std::fclose(pFile);
	return true;
}

DLCConnection* FindRecord(const char* szPack)
{
	const auto it = g_dlcConnectionDictionary.find(szPack);
	return it != g_dlcConnectionDictionary.end() ? it->second.get() : nullptr;
}

// Records without a request hold 0, so an id of 0 must match none. A callback for a request that
// Release has dropped finds no record and is ignored.
DLCConnection* FindRecord(HttpRequestId id)
{
	for (auto& entry : g_dlcConnectionDictionary)
	{
		if (id != 0 && entry.second->nConnection == id)
			return entry.second.get();
	}
	return nullptr;
}

void CloseArchive(DLCConnection& record)
{
	if (record.pArchive != nullptr)
		std::fclose(record.pArchive);
	record.pArchive = nullptr;
}

// Drops what a download holds: request, waiting bytes and open archive. A second call has no
// effect, and nStatus is left to the caller. The swap gives the vector's memory back, which
// clear() would keep.
void Release(DLCConnection& record)
{
	if (record.nConnection != 0)
		VlServer_CancelForSink(record.nConnection);
	record.nConnection = 0;
	std::vector<uint8_t>().swap(record.pending);
	CloseArchive(record);
}

void StartNext();

// The manager hears that the pack's download (or its unzip) has ended, and moves on.
void Ended(const char* szPack)
{
	// Another pack may be the running one; its name then stays and StartNext does nothing.
	if (s_sRunning == szPack)
		s_sRunning.clear();
	StartNext();
}

// Every failure of a download ends here: the partial archive stays, to be overwritten by the next
// download of the pack.
void Fail(DLCConnection& record)
{
	record.nStatus.store(eStoreDownload_Failed);
	Release(record);
	Ended(record.szPackKey);
}

bool Start(DLCConnection& record)
{
	const std::string sUrl = VlServer_StorageAddress(("zembra-dlc/" + ArchiveName(record.szPackKey)).c_str());
	if (sUrl.empty())
		return false;
	HttpRequest request;
	request.sMethod = "GET";
	request.sUrl = sUrl;
	request.eKind = HttpKind::Pack;
	record.nConnection = VlServer_StartForSink(std::move(request), &s_dlcDelegate);
	return record.nConnection != 0;
}

void StartUnzip(DLCConnection& record);

void StartNext()
{
	while (s_sRunning.empty() && !s_waiting.empty())
	{
		const std::string sPack = s_waiting.front();
		s_waiting.pop_front();
		DLCConnection* pRecord = FindRecord(sPack.c_str());
		if (pRecord == nullptr)
			continue;
		if (pRecord->bFinishing)
		{
			// The name is set before StartUnzip, which can fail at once: Fail then calls Ended,
			// which has to find the name to clear it.
			s_sRunning = sPack;
			StartUnzip(*pRecord);
			return;
		}
		if (Start(*pRecord))
		{
			s_sRunning = sPack;
			return;
		}
		pRecord->nStatus.store(eStoreDownload_Failed);
	}
}

// Puts two numbers into the callback's pointer: the table index in the low 8 bits, the generation
// above them. Generation 2 and index 5 give 0x205, which WrapUp splits again. The index must stay
// below 256.
void* WrapUpValue(const StoreItemInfo* pInfo)
{
	const uintptr_t nIndex = static_cast<uintptr_t>(pInfo - g_storeItems);
	return reinterpret_cast<void*>((static_cast<uintptr_t>(s_nGeneration) << 8) | nIndex);
}

// On the main thread once the worker has set the status: the archive goes and the next pack may
// start.
void WrapUp(void* pValue)
{
	const uintptr_t nValue = reinterpret_cast<uintptr_t>(pValue);
	if (static_cast<uint32_t>(nValue >> 8) != s_nGeneration || (nValue & 0xFF) >= static_cast<uintptr_t>(k_nStoreItemInfoCount))
		return;
	const StoreItemInfo& info = g_storeItems[nValue & 0xFF];
	// The worker is joined before Ended, which may start the next unzip on it.
	s_worker.Join();
	DLCConnection* pRecord = FindRecord(info.szPackName);
	if (pRecord == nullptr)
		return;
	// The archive goes whether or not the unzip worked, so that Store_FinishInterruptedInstalls
	// does not take it up again.
	std::remove(SupportPath(ArchiveName(info.szPackName)).c_str());
	pRecord->bUnzipping = false;
	const bool bInstalled = pRecord->nStatus.load() == eStoreDownload_Installed;
	// An archive left by an earlier run that does not unzip is no download of this run that failed.
	if (pRecord->bFinishing && !bInstalled)
		pRecord->nStatus.store(eStoreDownload_None);
	pRecord->bFinishing = false;
	Release(*pRecord);
	Ended(info.szPackName);
	// A park that has just become the player's brings its signage pictures along.
	if (bInstalled)
		g_game.DownloadSignageAsset(info.nId);
}

void StartUnzip(DLCConnection& record)
{
	const StoreItemInfo* pInfo = StoreItems_FindPack(record.szPackKey);
	const std::string sArchive = SupportPath(ArchiveName(record.szPackKey));
	// Files are installed beside the archive: for "/a/b/P.zip" the folder is "/a/b".
	const size_t nSlash = sArchive.find_last_of('/');
	if (pInfo == nullptr || nSlash == std::string::npos)
	{
		Fail(record);
		return;
	}
	ZipInstallJob job;
	job.sArchivePath = sArchive;
	job.sFolder = sArchive.substr(0, nSlash);
	for (const char* const* p = pInfo->ppszFiles; p != nullptr && *p != nullptr; ++p)
		job.files.push_back(*p);
	// The worker may set a final status before WrapUp has run; this flag keeps the record from
	// being reused in between.
	record.bUnzipping = true;
	s_worker.Start(std::move(job), &record.nStatus, WrapUp, WrapUpValue(pInfo));
}

// Writes what waits and the chunk to the archive, opening it when needed; false on a failed write
// or a download that passes what the counters hold.
bool WriteReceived(DLCConnection& record, const uint8_t* pData, size_t nLength)
{
	// An archive that cannot be opened is no failure yet: bytes gather in pending up to
	// k_nStorePendingLimit, and the next chunk tries to open it again.
	if (record.pArchive == nullptr)
		record.pArchive = std::fopen(SupportPath(ArchiveName(record.szPackKey)).c_str(), "wb");
	if (record.pArchive == nullptr)
	{
		if (record.pending.size() + nLength > k_nStorePendingLimit)
			return false;
		record.pending.insert(record.pending.end(), pData, pData + nLength);
		return true;
	}
	const size_t nTotal = record.pending.size() + nLength;
	if (static_cast<uint64_t>(record.nReceivedBytes) + nTotal > static_cast<uint64_t>(INT32_MAX))
		return false;
	// Waiting bytes arrived first and must be written first. Both writes have to succeed before
	// the count moves: 1000 received, 200 waiting and a chunk of 300 make 1500.
	if (!record.pending.empty() &&
		std::fwrite(record.pending.data(), 1, record.pending.size(), record.pArchive) != record.pending.size())
		return false;
	if (nLength > 0 && std::fwrite(pData, 1, nLength, record.pArchive) != nLength)
		return false;
	record.nReceivedBytes += static_cast<int32_t>(nTotal);
	std::vector<uint8_t>().swap(record.pending);
	return true;
}

}

void DlcDelegate::OnResponse(HttpRequestId id, const HttpResponse& response)
{
	DLCConnection* pRecord = FindRecord(id);
	if (pRecord == nullptr)
		return;
	if (response.nStatus < 200 || response.nStatus > 299)
	{
		std::fprintf(stderr, "storage: pack %s refused (HTTP %d)\n", pRecord->szPackKey, response.nStatus);
		Fail(*pRecord);
		return;
	}
	// The next chunk starts the archive anew.
	CloseArchive(*pRecord);
	const int64_t nExpected = response.nExpectedLength;
	// A negative length means unknown and is stored as -1; one larger than the counter holds is
	// capped.
	pRecord->nExpectedBytes = nExpected < 0 ? -1 : static_cast<int32_t>(nExpected > INT32_MAX ? INT32_MAX : nExpected);
}

void DlcDelegate::OnData(HttpRequestId id, const uint8_t* pData, size_t nLength)
{
	DLCConnection* pRecord = FindRecord(id);
	if (pRecord != nullptr && !WriteReceived(*pRecord, pData, nLength))
		Fail(*pRecord);
}

void DlcDelegate::OnFinished(HttpRequestId id)
{
	DLCConnection* pRecord = FindRecord(id);
	if (pRecord == nullptr)
		return;
	// The client has forgotten the request already.
	pRecord->nConnection = 0;
	if (pRecord->nReceivedBytes == 0 && pRecord->pending.empty())
	{
		Fail(*pRecord);
		return;
	}
	// WriteReceived also returns true when the archive still cannot be opened, so pArchive is
	// checked too.
	if (!pRecord->pending.empty() && (!WriteReceived(*pRecord, nullptr, 0) || pRecord->pArchive == nullptr))
	{
		Fail(*pRecord);
		return;
	}
	pRecord->nExpectedBytes = pRecord->nReceivedBytes;
	// fclose flushes the last buffered bytes, so its failure means that the archive may be
	// incomplete and is not unzipped.
	const bool bClosed = pRecord->pArchive == nullptr || std::fclose(pRecord->pArchive) == 0;
	pRecord->pArchive = nullptr;
	if (!bClosed)
	{
		Fail(*pRecord);
		return;
	}
	StartUnzip(*pRecord);
}

void DlcDelegate::OnFailed(HttpRequestId id, HttpFailure eFailure)
{
	DLCConnection* pRecord = FindRecord(id);
	if (pRecord == nullptr)
		return;
	std::fprintf(stderr, "storage: pack %s failed (%s)\n", pRecord->szPackKey, HttpFailure_Name(eFailure));
	// Cleared first, so that Release inside Fail does not cancel a request that has already ended.
	pRecord->nConnection = 0;
	Fail(*pRecord);
}

// Tests the pack's files by opening them; the first one missing gives false. A pack without a file
// list counts as not installed.
bool Store_IsItemDLCInstalled(const char* szPack)
{
	const StoreItemInfo* pInfo = StoreItems_FindPack(szPack);
	if (pInfo == nullptr || pInfo->ppszFiles == nullptr)
		return false;
	for (const char* const* p = pInfo->ppszFiles; *p != nullptr; ++p)
	{
		if (!Opens(*p))
			return false;
	}
	return true;
}

// Looks at the first file only, so a partly installed pack can pass.
bool Store_IsItemDLCInstalledQuickTest(const char* szPack)
{
	const StoreItemInfo* pInfo = StoreItems_FindPack(szPack);
	return pInfo != nullptr && pInfo->ppszFiles != nullptr && pInfo->ppszFiles[0] != nullptr &&
		Opens(pInfo->ppszFiles[0]);
}

bool Store_HasAnyItemDLCFile(const char* szPack)
{
	const StoreItemInfo* pInfo = StoreItems_FindPack(szPack);
	if (pInfo == nullptr || pInfo->ppszFiles == nullptr)
		return false;
	for (const char* const* p = pInfo->ppszFiles; *p != nullptr; ++p)
	{
		if (Opens(*p))
			return true;
	}
	return false;
}

void Store_RemoveDLC(const char* szPack)
{
	const StoreItemInfo* pInfo = StoreItems_FindPack(szPack);
	if (pInfo == nullptr || pInfo->ppszFiles == nullptr)
		return;
	// A bundle and its members list the same files: what another installed pack needs stays.
	std::set<std::string> kept;
	// The set is complete before the first delete, because a deleted file would make other packs
	// that share it look uninstalled. Removing a pack with files a and b while an installed pack
	// lists b deletes only a.
	for (const StoreItemInfo& other : g_storeItems)
	{
		if (&other == pInfo || other.ppszFiles == nullptr || !Store_IsItemDLCInstalled(other.szPackName))
			continue;
		for (const char* const* p = other.ppszFiles; *p != nullptr; ++p)
			kept.insert(*p);
	}
	for (const char* const* p = pInfo->ppszFiles; *p != nullptr; ++p)
	{
		if (kept.count(*p) == 0)
			std::remove(SupportPath(*p).c_str());
	}
}

StoreDownloadInformation Store_GetDownloadStatus(const char* szPack)
{
	StoreDownloadInformation information;
	const DLCConnection* pRecord = szPack != nullptr ? FindRecord(szPack) : nullptr;
	if (pRecord == nullptr)
		return information;
	information.fTimeRemaining = pRecord->fTimeRemaining;
	information.nExpectedBytes = pRecord->nExpectedBytes;
	information.nReceivedBytes = pRecord->nReceivedBytes;
	information.nStatus = pRecord->nStatus.load();
	return information;
}

namespace
{

// Resets the pack's record and queues it. True means accepted, not started: a request that cannot
// start shows as eStoreDownload_Failed in the status.
bool Download(const StoreItemInfo* pInfo)
{
	if (pInfo == nullptr)
		return false;
	std::unique_ptr<DLCConnection>& pRecord = g_dlcConnectionDictionary[pInfo->szPackName];
	if (pRecord == nullptr)
		pRecord = std::make_unique<DLCConnection>();
	else if (pRecord->nStatus.load() == eStoreDownload_Downloading || pRecord->bUnzipping)
		return false;
	Release(*pRecord);
	pRecord->bFinishing = false;
	std::snprintf(pRecord->szPackKey, sizeof pRecord->szPackKey, "%s", pInfo->szPackName);
	pRecord->fTimeRemaining = 0.0f;
	pRecord->nExpectedBytes = 0;
	pRecord->nReceivedBytes = 0;
	// Set while the pack still waits, so a second call is refused and the pack is not queued
	// twice.
	pRecord->nStatus.store(eStoreDownload_Downloading);
	s_waiting.push_back(pInfo->szPackName);
	StartNext();
	return true;
}

}

bool Store_DownloadPack(const char* szPack)
{
	return !Store_IsItemDLCInstalled(szPack) && Download(StoreItems_FindPack(szPack));
}

bool Store_DownloadPackAgain(const char* szPack)
{
	return Download(StoreItems_FindPack(szPack));
}

// Treats an archive on disk as a finished download and queues it for unzipping. That includes the
// partial archive of a failed download; if it does not unzip, WrapUp sets the status back to
// eStoreDownload_None.
void Store_FinishInterruptedInstalls()
{
	for (const StoreItemInfo& info : g_storeItems)
	{
		const std::string sArchive = ArchiveName(info.szPackName);
		if (!Opens(sArchive.c_str()))
			continue;
		std::unique_ptr<DLCConnection>& pRecord = g_dlcConnectionDictionary[info.szPackName];
		if (pRecord == nullptr)
			pRecord = std::make_unique<DLCConnection>();
		else if (pRecord->nStatus.load() == eStoreDownload_Downloading || pRecord->bUnzipping)
			continue;
		// An unzip cut short leaves its files under their temporary names, some maybe not reached
		// by this one.
		for (const char* const* p = info.ppszFiles; p != nullptr && *p != nullptr; ++p)
			std::remove(SupportPath(std::string(*p) + k_szZipInstallTemporarySuffix).c_str());
		Release(*pRecord);
		std::snprintf(pRecord->szPackKey, sizeof pRecord->szPackKey, "%s", info.szPackName);
		FILE* pArchive = std::fopen(SupportPath(sArchive).c_str(), "rb");
		long nSize = 0;
		if (pArchive != nullptr && std::fseek(pArchive, 0, SEEK_END) == 0)
			nSize = std::ftell(pArchive);
		if (pArchive != nullptr)
			std::fclose(pArchive);
		// A failed ftell gives -1, which the clamp turns into 0.
		const int32_t nBytes = static_cast<int32_t>(std::clamp<long>(nSize, 0, INT32_MAX));
		pRecord->fTimeRemaining = 0.0f;
		pRecord->nExpectedBytes = nBytes;
		pRecord->nReceivedBytes = nBytes;
		// Sends StartNext to the unzip instead of a new request.
		pRecord->bFinishing = true;
		pRecord->nStatus.store(eStoreDownload_Downloading);
		s_waiting.push_back(info.szPackName);
	}
	StartNext();
}

// Joining comes first: the worker writes to a record's nStatus, which clear() destroys. Raising
// the generation makes WrapUp ignore a call already posted, such as 0x005 from generation 0 once
// the count is 1.
void Store_Finalise()
{
	s_worker.Join();
	++s_nGeneration;
	for (auto& entry : g_dlcConnectionDictionary)
		Release(*entry.second);
	g_dlcConnectionDictionary.clear();
	s_waiting.clear();
	s_sRunning.clear();
}
