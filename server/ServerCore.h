#pragma once
// The game's server as one function of a request: the game scripts, the stand-in social network
// and the signed storage, over one store and one clock. Every date, "today", period and expiry
// comes from the clock, so tests can set it.
//
// Handle may be called from many threads at once. With a store file, requests that only read are
// served side by side, each on a read connection of its own, while writes go one at a time through
// the one writing connection; the writes that arrive while one is being synced are kept together
// and synced once, and none of them is answered before that sync. A caller holding many requests
// at once (a listener's slow lane) hands them over together, so that they need no thread each to
// wait in and all of them share the next sync.
#include "server/AccountLedger.h"
#include "server/ServerConfig.h"
#include "server/ServerExchange.h"
#include "server/ServerLimits.h"
#include "server/ServerStore.h"
#include "server/SocialProvider.h"
#include "server/StorageService.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct ServerCoreSetup
{
	// A SQLite file, ":memory:", or the address of a PostgreSQL database several daemons share.
	std::string sStorePath = ":memory:";
	// Where limits.conf is read from when the store is no file (a PostgreSQL database).
	std::string sDataFolder;
	ServerKeys keys;
	std::vector<std::string> storageRoots;   // searched in order
	// Overridden by the store folder's limits.conf when the store is a file.
	ServerLimits limits;
	// The reverse proxies in front, by address: their requests' X-Forwarded-For names the client.
	std::vector<std::string> trustedProxies;
};

class ServerCore
{
public:
	static constexpr size_t k_nMaxFormBodyBytes = 64 * 1024;
	static constexpr size_t k_nMaxBinaryBodyBytes = 1024 * 1024;

	ServerCore();
	~ServerCore();
	ServerCore(const ServerCore&) = delete;
	ServerCore& operator=(const ServerCore&) = delete;

	bool Initialise(const ServerCoreSetup& setup);
	void Finalise();

	void Handle(const ServerRequest& request, ServerResponse* pResponse);
	// Each request answered as Handle would, the writes among them in one sync (with whatever other
	// writes wait for the writer too).
	void Handle(const ServerRequest* const* ppRequests, ServerResponse* const* ppResponses, size_t nCount);
	// The same, as a listener's handlers with the core as their user pointer.
	static void HandleRequest(const ServerRequest& request, ServerResponse* pResponse, void* pCore);
	static void HandleRequests(const ServerRequest* const* ppRequests, ServerResponse* const* ppResponses, size_t nCount,
		void* pCore);
	// True for a request that goes through the writing connection, whose answer may wait for the
	// disk: the listener's slow lane, with the core as its user pointer.
	static bool TakesWriter(const ServerRequest& request, void* pCore);

	// Adds operator content from "kind|field|..." lines; false at the first bad line, after the
	// lines before it were added, with *pError naming it (its number, and its start as text).
	// *pAdded says what was added, kind by kind.
	bool Seed(const std::string& sLines, std::string* pError, std::string* pAdded = nullptr);

	// For tests only (no request and no option of the daemon reaches these): a fixed clock, and
	// the store to seed rows into, while no request is being handled.
	void SetTimeForTests(int64_t nNow) { nFixedNow = nNow; }
	ServerStore& StoreForTests() { return store; }
	// No copy of the log under way and none due; and how often writes were held to start it again.
	bool CheckpointsIdleForTests();
	int WriteHoldsForTests();
	// The writes waiting for the writing connection now, the one under way not counted.
	int PendingWritesForTests();

	int64_t Now() const;

private:
	// A read connection and the social network over it, for one request at a time.
	struct Reader;
	// One request waiting for the writing connection.
	struct PendingWrite;

	// A script is named by its place in the core's table, -1 for none.
	bool ReadsOnly(const ServerRequest& request) const;
	bool ScriptReadsOnly(int nScript) const;
	void Route(const ServerRequest& request, int nScript, ServerResponse* pResponse, ServerStore& routeStore,
		SocialProvider& routeSocial);
	void HandleWrites(std::vector<PendingWrite>& writes);
	// Writes the logins noted since the last writes, on the writing connection.
	void WriteLogins();
	void RunWrites(const std::vector<PendingWrite*>& batch);
	std::unique_ptr<Reader> TakeReader();
	// GET /health: whether the store answers a read.
	void AnswerHealth(ServerResponse* pResponse);
	void ReturnReader(std::unique_ptr<Reader> pReader);
	static void LogGrown(void* pCore, int nPages);
	static void Checkpoints(ServerCore* pSelf);
	void HoldWrites(bool bHold);
	bool CheckpointDue() const;   // with checkpointMutex held

	ServerStore store;
	StorageService storage;
	SocialProvider social;
	ServerLimits limits;
	std::string sStoreFolder;   // "" for a store in memory
	std::string sStorePath;
	std::string sSocialSecret;
	std::vector<std::string> trustedProxies;
	int64_t nFixedNow = 0;   // 0: the system clock
	std::atomic<bool> bStoreFull{false};   // the log last said new rows are answered busy
	std::unique_ptr<AccountLedger> pLedger;
	bool bInitialised = false;

	std::mutex readersMutex;
	std::vector<std::unique_ptr<Reader>> idleReaders;

	std::mutex writesMutex;
	std::condition_variable writesDone;
	std::vector<PendingWrite*> pendingWrites;
	bool bWriting = false;   // a thread is running the pending writes
	bool bWritesHeld = false;   // no new group may begin: the log is being started again
	int nWriteHolds = 0;

	// The write-ahead log's copy back into the file, on a thread and connection of its own, once
	// the log holds k_nCheckpointPages (SQLite's own default).
	static constexpr int k_nCheckpointPages = 1000;
	ServerStore checkpointStore;
	std::thread checkpointThread;
	std::mutex checkpointMutex;
	std::condition_variable checkpointWake;
	int nLogPages = 0;
	int nLogCopied = 0;   // of nLogPages, as the last checkpoint left them
	int nLogTried = 0;    // nLogPages when the last checkpoint began
	bool bCheckpointPass = false;   // the thread is copying
	bool bCheckpointStop = false;
	// A log this long is started again (about 16 MiB).
	static constexpr int k_nRestartPages = 4 * k_nCheckpointPages;
};
