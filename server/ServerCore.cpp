#include "server/ServerCore.h"

#include "server/ClientAddress.h"
#include "server/ScriptContext.h"
#include "server/ScriptTable.h"
#include "server/ServerSeed.h"
#include "server/StoreRoom.h"

#include "protocol/FormBody.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace
{
const char* const k_szStoragePrefix = "/storage/";
const char* const k_szSocialPrefix = "/social/";
const char* const k_szHealthPath = "/health";

void PlainError(ServerResponse* pResponse, int nStatus)
{
	pResponse->nStatus = nStatus;
	pResponse->sContentType = "text/plain";
	pResponse->sBody.clear();
}

bool StartsWith(const std::string& s, const char* szPrefix)
{
	return s.rfind(szPrefix, 0) == 0;
}

// What a reply that was to say a write was kept says instead when the write was lost after all:
// the failure each script's client takes for any status outside 2xx.
void WriteLost(ServerResponse* pResponse)
{
	pResponse->nStatus = 500;
	pResponse->sBody = pResponse->sContentType == k_szScriptJson ? "{\"error\":1}" : "";
}
}

ServerCore::ServerCore() = default;

ServerCore::~ServerCore()
{
	Finalise();
}

bool ServerCore::Initialise(const ServerCoreSetup& setup)
{
	Finalise();
	pLedger = std::make_unique<AccountLedger>();
	limits = setup.limits;
	sStoreFolder.clear();
	if (ServerStore::IsDatabaseAddress(setup.sStorePath))
		sStoreFolder = setup.sDataFolder;
	else if (setup.sStorePath != ":memory:")
	{
		const size_t nSlash = setup.sStorePath.rfind('/');
		sStoreFolder = nSlash == std::string::npos ? "." : setup.sStorePath.substr(0, std::max<size_t>(nSlash, 1));
	}
	if (!sStoreFolder.empty())
	{
		std::string sBadKey;
		if (!ServerLimits_Load(sStoreFolder, &limits, &sBadKey))
		{
			std::fprintf(stderr, "zembra-server: limits.conf: bad %s\n", sBadKey.c_str());
			return false;
		}
	}
	sStorePath = setup.sStorePath;
	trustedProxies = setup.trustedProxies;
	sSocialSecret = setup.keys.sSocialSecret;
	if (!store.Initialise(setup.sStorePath) ||
		!storage.Initialise(setup.keys.sStorageKeyId, setup.keys.sStorageSecret, setup.storageRoots) ||
		!social.Initialise(&store, setup.keys.sSocialSecret))
	{
		Finalise();
		return false;
	}
	// The log is copied back into the file beside the writes, not by the commit that grows it past
	// its size while the writes behind it wait; with no connection for that, SQLite does it as usual.
	// A PostgreSQL store has no such log.
	if (sStorePath != ":memory:" && !ServerStore::IsDatabaseAddress(sStorePath) && checkpointStore.Initialise(sStorePath) &&
		store.HandOverCheckpoints(LogGrown, this))
	{
		bCheckpointStop = false;
		nLogPages = 0;
		nLogCopied = 0;
		nLogTried = 0;
		checkpointThread = std::thread(Checkpoints, this);
	}
	bInitialised = true;
	return true;
}

void ServerCore::LogGrown(void* pCore, int nPages)
{
	auto* pSelf = static_cast<ServerCore*>(pCore);
	std::lock_guard<std::mutex> lock(pSelf->checkpointMutex);
	// A log shorter than before was started again: none of it is in the file yet.
	if (nPages < pSelf->nLogPages)
		pSelf->nLogCopied = pSelf->nLogTried = 0;
	pSelf->nLogPages = nPages;
	if (pSelf->CheckpointDue())
		pSelf->checkpointWake.notify_one();
}

// The pages not yet copied, not all the log holds: a log that readers kept from being started
// again stays past its size, and counting all of it would copy (and sync) after every commit.
//
// A pass that left pages uncopied (a reader outside the server still reads them, or the disk is
// full) is not tried again until the log has grown: trying at once would find the same and spin.
bool ServerCore::CheckpointDue() const
{
	return nLogPages - std::min(nLogCopied, nLogPages) >= k_nCheckpointPages && nLogPages != nLogTried;
}

void ServerCore::Checkpoints(ServerCore* pSelf)
{
	std::unique_lock<std::mutex> lock(pSelf->checkpointMutex);
	int nLogBefore = 0, nCopiedBefore = 0;   // as the last pass found them
	while (true)
	{
		pSelf->checkpointWake.wait(lock, [pSelf] { return pSelf->bCheckpointStop || pSelf->CheckpointDue(); });
		if (pSelf->bCheckpointStop)
			return;
		pSelf->nLogTried = pSelf->nLogPages;
		pSelf->bCheckpointPass = true;
		lock.unlock();
		// A checkpoint that fails (a full disk) leaves the log as it was: every commit in it stays
		// kept, and the next one tries again.
		int nLog = 0, nCopied = 0;
		bool bCopied = pSelf->checkpointStore.Checkpoint(ServerStore::CheckpointMode::Beside, &nLog, &nCopied);
		// The log is started again only by a write that begins once all of it is copied, and under
		// a steady load the next write always begins before the copy is done: the log would grow
		// for as long as writes go on, counted against the store's size, and every commit would
		// lengthen the file, whose sync then waits for the file system's journal. So a long log is
		// finished off while the writes wait for a moment: little is left to copy by then. They
		// wait here, between two groups, rather than in SQLite's own wait for the writing lock,
		// which polls at growing intervals: under a steady load it found the lock taken for as long
		// as the load lasted while the log grew uncopied, and a write kept out by it slept on for up
		// to 25 ms after the lock was free.
		// Starting the log again waits for every reader to leave it, an operator's sqlite3 session
		// or backup outside the server too, for as long as it reads, while every write waits. The
		// server's own readers leave within a request, so a copy they cut short stops at a later
		// page each pass; one that stops at the same page again is held by a reader that stays.
		if (nLog < nLogBefore)
			nCopiedBefore = 0;   // started again meanwhile
		const bool bNoReaderStays = nCopied >= nLog || nCopied > nCopiedBefore;
		if (bCopied)
		{
			nLogBefore = nLog;
			nCopiedBefore = nCopied;
		}
		if (bCopied && nLog >= k_nRestartPages && bNoReaderStays)
		{
			int nRestartLog = 0, nRestartCopied = 0;
			pSelf->HoldWrites(true);
			const bool bRestarted =
				pSelf->checkpointStore.Checkpoint(ServerStore::CheckpointMode::StartAgain, &nRestartLog, &nRestartCopied);
			pSelf->HoldWrites(false);
			if (bRestarted)
			{
				nLog = nLogBefore = nRestartLog;
				nCopied = nCopiedBefore = nRestartCopied;
			}
		}
		lock.lock();
		// Unless the log was started again meanwhile (and LogGrown counted it as not copied).
		if (bCopied && pSelf->nLogPages >= nLog)
			pSelf->nLogCopied = nCopied;
		pSelf->bCheckpointPass = false;
	}
}

// Held: once the group under way (if any) is done, no other begins until it is let go.
void ServerCore::HoldWrites(bool bHold)
{
	std::unique_lock<std::mutex> lock(writesMutex);
	bWritesHeld = bHold;
	nWriteHolds += bHold ? 1 : 0;
	if (bHold)
		writesDone.wait(lock, [this] { return !bWriting; });
	else
		writesDone.notify_all();
}

void ServerCore::Finalise()
{
	if (checkpointThread.joinable())
	{
		{
			std::lock_guard<std::mutex> lock(checkpointMutex);
			bCheckpointStop = true;
		}
		checkpointWake.notify_all();
		checkpointThread.join();
	}
	checkpointStore.Finalise();
	idleReaders.clear();
	if (bInitialised)
		WriteLogins();
	store.Finalise();
	bInitialised = false;
}

bool ServerCore::CheckpointsIdleForTests()
{
	std::lock_guard<std::mutex> lock(checkpointMutex);
	return !bCheckpointPass && !CheckpointDue();
}

int ServerCore::WriteHoldsForTests()
{
	std::lock_guard<std::mutex> lock(writesMutex);
	return nWriteHolds;
}

int ServerCore::PendingWritesForTests()
{
	std::lock_guard<std::mutex> lock(writesMutex);
	return static_cast<int>(pendingWrites.size());
}

int64_t ServerCore::Now() const
{
	return nFixedNow ? nFixedNow : static_cast<int64_t>(std::time(nullptr));
}

void ServerCore::HandleRequest(const ServerRequest& request, ServerResponse* pResponse, void* pCore)
{
	static_cast<ServerCore*>(pCore)->Handle(request, pResponse);
}

void ServerCore::HandleRequests(const ServerRequest* const* ppRequests, ServerResponse* const* ppResponses, size_t nCount,
	void* pCore)
{
	static_cast<ServerCore*>(pCore)->Handle(ppRequests, ppResponses, nCount);
}

bool ServerCore::TakesWriter(const ServerRequest& request, void* pCore)
{
	return !static_cast<ServerCore*>(pCore)->ReadsOnly(request);
}

// Storage downloads, the health check and the scripts that only read; with a store in memory,
// whose rows no read connection sees, only the downloads and the health check.
bool ServerCore::ReadsOnly(const ServerRequest& request) const
{
	if (StartsWith(request.sPath, k_szStoragePrefix) || request.sPath == k_szHealthPath)
		return true;
	return ScriptReadsOnly(ScriptTable_Find(request.sPath));
}

bool ServerCore::ScriptReadsOnly(int nScript) const
{
	return nScript >= 0 && ScriptTable_At(nScript).eAccess == ScriptAccess::Read && sStorePath != ":memory:";
}

struct ServerCore::Reader
{
	ServerStore store;
	SocialProvider social;
};

struct ServerCore::PendingWrite
{
	const ServerRequest* pRequest = nullptr;
	int nScript = -1;   // as Handle found it
	ServerResponse* pResponse = nullptr;
	bool bDone = false;
};

void ServerCore::Handle(const ServerRequest& request, ServerResponse* pResponse)
{
	const ServerRequest* pRequest = &request;
	Handle(&pRequest, &pResponse, 1);
}

void ServerCore::Handle(const ServerRequest* const* ppRequests, ServerResponse* const* ppResponses, size_t nCount)
{
	std::vector<PendingWrite> writes;
	for (size_t i = 0; i < nCount; ++i)
	{
		const ServerRequest& request = *ppRequests[i];
		ServerResponse* pResponse = ppResponses[i];
		*pResponse = ServerResponse();
		if (!bInitialised)
		{
			PlainError(pResponse, 503);
			continue;
		}
		const std::string& sPath = request.sPath;
		if (sPath == k_szHealthPath)
		{
			AnswerHealth(pResponse);
			continue;
		}
		if (StartsWith(sPath, k_szStoragePrefix))
		{
			storage.Handle(request, sPath.substr(std::string(k_szStoragePrefix).size()), Now(), pResponse);
			continue;
		}
		// Found once, here: the route and any write waiting for the writer take it from this.
		const int nScript = ScriptTable_Find(sPath);
		if (ScriptReadsOnly(nScript))
		{
			if (std::unique_ptr<Reader> pReader = TakeReader())
			{
				Route(request, nScript, pResponse, pReader->store, pReader->social);
				ReturnReader(std::move(pReader));
				continue;
			}
		}
		PendingWrite& write = writes.emplace_back();
		write.pRequest = &request;
		write.nScript = nScript;
		write.pResponse = pResponse;
	}
	if (!writes.empty())
		HandleWrites(writes);
}

// The first thread to find the writing connection free runs every write waiting for it, its own
// among them; the others wait for their answers.
void ServerCore::HandleWrites(std::vector<PendingWrite>& writes)
{
	std::unique_lock<std::mutex> lock(writesMutex);
	for (PendingWrite& write : writes)
		pendingWrites.push_back(&write);
	auto allDone = [&writes] {
		return std::all_of(writes.begin(), writes.end(), [](const PendingWrite& write) { return write.bDone; });
	};
	while (!allDone())
	{
		if (bWriting || bWritesHeld)
		{
			writesDone.wait(lock);
			continue;
		}
		bWriting = true;
		std::vector<PendingWrite*> batch;
		batch.swap(pendingWrites);
		lock.unlock();
		RunWrites(batch);
		lock.lock();
		for (PendingWrite* pWrite : batch)
			pWrite->bDone = true;
		bWriting = false;
		writesDone.notify_all();
	}
}

void ServerCore::WriteLogins()
{
	pLedger->WriteLogins(store);
}

void ServerCore::RunWrites(const std::vector<PendingWrite*>& batch)
{
	// The logins noted since the last writes go to the disk with these, in the same sync.
	const bool bLogins = pLedger->HasLogins();
	// Daemons sharing a database check a limit (an address's accounts, an account's posts) and keep
	// what it allows in one transaction, under the database's write lock, so that two of them cannot
	// both give the last place; a daemon alone on its file has no other writer to race.
	const bool bShared = ServerStore::IsDatabaseAddress(sStorePath);
	if (batch.size() == 1 && !bLogins && !bShared)
	{
		Route(*batch[0]->pRequest, batch[0]->nScript, batch[0]->pResponse, store, social);
		return;
	}
	ServerStore::Group group(store);
	WriteLogins();
	for (PendingWrite* pWrite : batch)
		Route(*pWrite->pRequest, pWrite->nScript, pWrite->pResponse, store, social);
	if (group.Commit())
		return;
	for (PendingWrite* pWrite : batch)
	{
		if (pWrite->pResponse->nStatus == 200)
			WriteLost(pWrite->pResponse);
	}
}

// The store answers a read on a read connection of its own: 200 with whether new rows are answered
// busy, 503 when it does not. A store in memory (only the embedded server's) has no other
// connection than the writer's, and answers while the core is up.
void ServerCore::AnswerHealth(ServerResponse* pResponse)
{
	std::unique_ptr<Reader> pReader = TakeReader();
	bool bAnswered = false;
	if (pReader)
	{
		bAnswered = pReader->store.SizeBytes() > 0;
		ReturnReader(std::move(pReader));
	}
	else
		bAnswered = sStorePath == ":memory:";
	if (!bAnswered)
	{
		PlainError(pResponse, 503);
		return;
	}
	pResponse->nStatus = 200;
	pResponse->sContentType = k_szScriptJson;
	pResponse->sBody = std::string("{\"store\":\"ok\",\"busy\":") + (bStoreFull ? "1" : "0") + "}";
}

std::unique_ptr<ServerCore::Reader> ServerCore::TakeReader()
{
	if (sStorePath == ":memory:")
		return nullptr;
	{
		std::lock_guard<std::mutex> lock(readersMutex);
		if (!idleReaders.empty())
		{
			std::unique_ptr<Reader> pReader = std::move(idleReaders.back());
			idleReaders.pop_back();
			return pReader;
		}
	}
	auto pReader = std::make_unique<Reader>();
	if (!pReader->store.InitialiseReader(sStorePath) || !pReader->social.Initialise(&pReader->store, sSocialSecret))
		return nullptr;
	return pReader;
}

void ServerCore::ReturnReader(std::unique_ptr<Reader> pReader)
{
	std::lock_guard<std::mutex> lock(readersMutex);
	idleReaders.push_back(std::move(pReader));
}

void ServerCore::Route(const ServerRequest& request, int nScript, ServerResponse* pResponse, ServerStore& routeStore,
	SocialProvider& routeSocial)
{
	const std::string& sPath = request.sPath;
	const std::string sClient = ClientAddress_Of(request, trustedProxies);
	if (StartsWith(sPath, k_szSocialPrefix))
	{
		std::vector<FormField> fields, queryFields;
		if (request.sBody.size() > k_nMaxFormBodyBytes)
		{
			PlainError(pResponse, 413);
			return;
		}
		if (!FormBody_Decode(request.sBody, &fields) || !FormBody_Decode(request.sQuery, &queryFields))
		{
			PlainError(pResponse, 400);
			return;
		}
		fields.insert(fields.end(), queryFields.begin(), queryFields.end());
		const std::string sRoute = sPath.substr(std::string(k_szSocialPrefix).size());
		// A new identity is an account too: a few a minute from each address, and only while the
		// store has room for newcomers.
		const int64_t nNow = Now();
		int nNewRefused = 0;
		if (sRoute == "login" && !AccountLedger::MayMakeAccount(routeStore, sClient, limits, nNow))
			nNewRefused = 429;
		else if (sRoute == "login" && !StoreRoom_HasRoom(routeStore, limits, sStoreFolder, bStoreFull, *pLedger, nNow, true))
			nNewRefused = 503;
		if (routeSocial.Handle(sRoute, fields, nNow, pResponse, nNewRefused))
			AccountLedger::NoteAccountMade(routeStore, sClient, nNow);
		return;
	}
	if (nScript < 0)
	{
		PlainError(pResponse, 404);
		return;
	}
	const Script* pScript = &ScriptTable_At(nScript);
	ScriptContext ctx{request, pResponse, routeStore, routeSocial, Now(), pScript->szReplyType, {}, limits, sStoreFolder, bStoreFull,
		*pLedger, sClient};
	if (request.sMethod != "POST")
	{
		ctx.Error(405);
		return;
	}
	const size_t nLimit = pScript->eBody == ScriptBody::Form ? k_nMaxFormBodyBytes : k_nMaxBinaryBodyBytes;
	if (request.sBody.size() > nLimit)
	{
		ctx.Error(413);
		return;
	}
	if (pScript->eBody == ScriptBody::Form && !FormBody_Decode(request.sBody, &ctx.fields))
	{
		ctx.Malformed();
		return;
	}
	pScript->pfnHandle(ctx);
}

bool ServerCore::Seed(const std::string& sLines, std::string* pError, std::string* pAdded)
{
	return ServerSeed_Add(store, sLines, Now(), pError, pAdded);
}
