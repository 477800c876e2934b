// The server's two stores side by side: one daemon's core on a SQLite file, and one and two
// daemons' cores on one PostgreSQL database, each served by 64 clients at once (half to each of two
// daemons). Writes are high-score posts with a 20 KB replay, each client its own account; reads
// are all-time leaderboards of a table of 1,000 players. Reports requests per second and p50/p99
// in microseconds. The requests go to the cores directly: what is measured is the store and the
// request handling, not TLS, which grows with the daemons anyway.
// The PostgreSQL rows need a cluster: ZEMBRA_BENCH_POSTGRES (or ZEMBRA_TEST_POSTGRES) names one
// this user may make databases in (scripts/postgres start prints such an address); without one
// they are skipped.
#include "server/ServerCore.h"
#include "server/ServerRequestBodies.h"
#include "server/ServerStore.h"

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace ServerTest;

const int k_nClients = 64;
const int k_nPlayers = 1000;
const double k_fSeconds = 5.0;

std::string PostgresCluster()
{
	for (const char* szName : {"ZEMBRA_BENCH_POSTGRES", "ZEMBRA_TEST_POSTGRES"})
	{
		if (const char* sz = std::getenv(szName))
			return sz;
	}
	return std::string();
}

// A fresh database in the cluster, its address with it in place of the cluster's own; "" when
// it cannot be made. The name is ours, never outside input.
std::string MakeDatabase(const std::string& sCluster, const std::string& sName)
{
	PGconn* pConn = PQconnectdb(sCluster.c_str());
	bool bOk = PQstatus(pConn) == CONNECTION_OK;
	for (const std::string& sSql : {"DROP DATABASE IF EXISTS " + sName + " WITH (FORCE)", "CREATE DATABASE " + sName})
	{
		PGresult* pResult = bOk ? PQexec(pConn, sSql.c_str()) : nullptr;
		bOk = bOk && PQresultStatus(pResult) == PGRES_COMMAND_OK;
		PQclear(pResult);
	}
	PQfinish(pConn);
	if (!bOk)
		return std::string();
	const size_t nSlash = sCluster.find('/', sCluster.find("://") + 3);
	const size_t nQuery = sCluster.find('?');
	return sCluster.substr(0, nSlash + 1) + sName + (nQuery == std::string::npos ? "" : sCluster.substr(nQuery));
}

// The benchmarks measure the stores, not the posting limits: those are set out of reach.
ServerCoreSetup BenchSetup(const std::string& sStore)
{
	ServerCoreSetup setup = TestCoreSetup({}, sStore);
	setup.limits.nPostsPerMinute = 1 << 30;
	setup.limits.nChallengesPerHour = 1 << 30;
	setup.limits.nStoreMaxBytes = 1LL << 40;
	setup.limits.nDiskReserveBytes = 1;
	setup.limits.nAccountsPerMinute = 1 << 30;
	setup.limits.nNewAccountBytes = 1LL << 40;
	setup.limits.nAccountMaxBytes = 1LL << 40;
	return setup;
}

struct Daemons
{
	std::string sFolder;
	std::vector<std::unique_ptr<ServerCore>> cores;

	// nDaemons cores over one store: a SQLite file when bPostgres is false.
	bool Start(bool bPostgres, int nDaemons)
	{
		char szTemplate[] = "/tmp/zembra-bench-XXXXXX";
		sFolder = mkdtemp(szTemplate);
		std::string sStore = sFolder + "/zembra.sqlite";
		if (bPostgres)
		{
			const std::string sCluster = PostgresCluster();
			sStore = sCluster.empty() ? std::string() : MakeDatabase(sCluster, "zembra_bench_" + std::to_string(getpid()));
			if (sStore.empty())
				return false;
		}
		for (int i = 0; i < nDaemons; ++i)
		{
			cores.push_back(std::make_unique<ServerCore>());
			if (!cores.back()->Initialise(BenchSetup(sStore)))
				return false;
			cores.back()->SetTimeForTests(k_nNow);
		}
		ServerStore& store = cores[0]->StoreForTests();
		ServerStore::Group seed(store);
		const std::string sReplay = ReplayBlobBytes(1);
		for (int i = 0; i < k_nPlayers; ++i)
		{
			const int64_t nUser = AddUserWithCredential(store, "Player " + std::to_string(i + 1), Credential(i + 1));
			StoreBoardKey key;
			key.sLeaderboard = "LEADERBOARD_5";
			key.nLevelId = 3072;
			store.AddScore(nUser, key, (i * 7919) % 100000, k_nNow - i, sReplay);
		}
		return seed.Commit();
	}

	~Daemons()
	{
		cores.clear();
		std::error_code error;
		std::filesystem::remove_all(sFolder, error);
	}
};

ServerRequest Request(bool bWrite, int nUser, int nRound)
{
	static const std::string s_sReplay = ReplayBlobBytes(760);   // about 20 KB
	ServerRequest request;
	request.sMethod = "POST";
	if (bWrite)
	{
		request.sPath = "/postHighScore.php";
		// Eight of the game's boards besides the one read (a made-up board is refused).
		request.sBody = HighScoreBody(std::to_string(nUser), Credential(nUser), "LEADERBOARD_5", GameLevel(19 + nRound % 8),
			0, nRound, s_sReplay);
	}
	else
	{
		request.sPath = "/getLeaderboardData.php";
		request.sBody = "userId=" + std::to_string(nUser) + "&userSuh=" + Credential(nUser) +
			"&leaderboard=LEADERBOARD_5&topCount=10&friendCount=10&neighborCount=1&gameId=0&levelId=3072&mode=0&timeperiod=0";
	}
	return request;
}

// range(0): 0 SQLite, 1 PostgreSQL; range(1): daemons; range(2): 1 writes, 0 reads.
void BM_Stores(benchmark::State& state)
{
	const bool bPostgres = state.range(0) == 1;
	const int nDaemons = static_cast<int>(state.range(1));
	const bool bWrite = state.range(2) == 1;
	Daemons daemons;
	if (!daemons.Start(bPostgres, nDaemons))
	{
		state.SkipWithError(bPostgres ? "no PostgreSQL cluster (set ZEMBRA_BENCH_POSTGRES)" : "the store would not open");
		return;
	}
	std::vector<std::vector<double>> latencies(k_nClients);
	std::atomic<int> nFailed{0};
	double fElapsed = 0.0;
	for (auto _ : state)
	{
		const auto start = std::chrono::steady_clock::now();
		const auto end = start + std::chrono::duration<double>(k_fSeconds);
		std::vector<std::thread> clients;
		for (int nClient = 0; nClient < k_nClients; ++nClient)
		{
			clients.emplace_back([&, nClient] {
				ServerCore& core = *daemons.cores[static_cast<size_t>(nClient % nDaemons)];
				ServerResponse response;
				for (int nRound = 1; std::chrono::steady_clock::now() < end; ++nRound)
				{
					const ServerRequest request = Request(bWrite, 1 + nClient, nRound);
					const auto sent = std::chrono::steady_clock::now();
					core.Handle(request, &response);
					latencies[static_cast<size_t>(nClient)].push_back(
						std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - sent).count());
					if (response.nStatus != 200)
						++nFailed;
				}
			});
		}
		for (std::thread& client : clients)
			client.join();
		fElapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	}
	std::vector<double> all;
	for (const std::vector<double>& some : latencies)
		all.insert(all.end(), some.begin(), some.end());
	std::sort(all.begin(), all.end());
	if (all.empty() || nFailed > 0)
	{
		state.SkipWithError("requests failed");
		return;
	}
	state.counters["requests_per_s"] = static_cast<double>(all.size()) / fElapsed;
	state.counters["p50_us"] = all[all.size() / 2];
	state.counters["p99_us"] = all[all.size() * 99 / 100];
}

BENCHMARK(BM_Stores)->ArgNames({"postgres", "daemons", "writes"})
	->Args({0, 1, 1})->Args({1, 1, 1})->Args({1, 2, 1})
	->Args({0, 1, 0})->Args({1, 1, 0})->Args({1, 2, 0})
	->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
}

BENCHMARK_MAIN();
