#pragma once
// The game's server as one function of a request: the game scripts, the stand-in social network
// and the signed storage, over one store and one clock. Every date, "today", period and expiry
// comes from the clock, so tests can set it. One instance serves one request at a time.
#include "server/ServerConfig.h"
#include "server/ServerExchange.h"
#include "server/ServerLimits.h"
#include "server/ServerStore.h"
#include "server/SocialProvider.h"
#include "server/StorageService.h"

#include <cstdint>
#include <string>
#include <vector>

struct ServerCoreSetup
{
	std::string sStorePath = ":memory:";
	ServerKeys keys;
	std::vector<std::string> storageRoots;   // searched in order
	// Overridden by the store folder's limits.conf when the store is a file.
	ServerLimits limits;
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
	// The same, as a listener's handler with the core as its user pointer.
	static void HandleRequest(const ServerRequest& request, ServerResponse* pResponse, void* pCore);

	// Adds operator content from "kind|field|..." lines; false (and the line in *pError) at the
	// first bad line, after the lines before it were added.
	bool Seed(const std::string& sLines, std::string* pError);

	// For tests only (no request and no option of the daemon reaches these): a fixed clock, and
	// the store to seed rows into.
	void SetTimeForTests(int64_t nNow) { nFixedNow = nNow; }
	ServerStore& StoreForTests() { return store; }

	int64_t Now() const;

private:
	ServerStore store;
	StorageService storage;
	SocialProvider social;
	ServerLimits limits;
	std::string sStoreFolder;   // "" for a store in memory
	int64_t nFixedNow = 0;   // 0: the system clock
	bool bInitialised = false;
};
