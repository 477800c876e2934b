// The bounded load test of the daemon's front: the HTTPS listener with the daemon's own limits on
// 127.0.0.1 (port 0, a fresh local CA, a store file in a temporary folder), and 16, 64 or 256
// client threads at once, each one connection:
// - reused: one keep-alive curl handle per thread, its first request (the handshake) left out of
//   the latencies;
// - fresh: a new handle, so a full TLS handshake, for every request.
// Each run sends a fixed number of requests of the mix and stops after 60 s whatever happens. A
// reused run sends 20,000: its p99 is then the 200 slowest, which one stall of the disk does not
// decide on its own.
// Reports requests per second, p50/p99 latency, failures and time-outs, and the handlers' CPU time
// per read and per write (what the server's code costs, whatever else the machine runs). Target at 64 reused
// connections: p99 under 50 ms and no time-outs; the run says whether it was met. Nothing here
// reaches any address but 127.0.0.1.
// The clients stand for other machines: the CPUs this program may use are split in two, the server's
// threads on the first half and the client threads on the rest, so that the clients' TLS work does
// not queue the server's threads behind them (the CPUs are still shared with whatever else the
// machine runs: each row gives the load average it was measured at, and its CPU sets).
// Then one well-behaved client beside a hostile local process that holds 1,500 connections whose
// handshakes it finished and on which it says nothing, opening each again as it is closed (and,
// for reference, beside none), with the daemon's places and with fewer places than the crowd, whose
// connections must then make way: each of its requests on a new connection, as a game that has just
// started makes it. Reports the answers' p50 and slowest latency and the requests that failed.
// Target: every answer within 1 s.
// Then the same client beside a flood of 2,600 connections that each send one ClientHello and never
// continue, opened again as the server closes them: the server does its part of every handshake
// and waits. Each of the client's requests on a new connection; at most 100 of them and 60 s.
// Reports the answers' p50 and p99. Target: p50 under 100 ms.
#include "server/HttpsListener.h"
#include "server/LocalCa.h"
#include "server/ServerHeap.h"
#include "server/ServerCore.h"
#include "server/ServerRequestBodies.h"
#include "server/ServerStore.h"
#include "server/SilentTlsCrowd.h"

#include "protocol/StorageSignature.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sched.h>
#include <time.h>
#include <thread>

namespace
{
using namespace ServerTest;
using Clock = std::chrono::steady_clock;

const int k_nUsers = 200;
const int k_nReusedRequestsPerConnection = 40;
const int k_nMinReusedRequests = 20000;
const int k_nFreshRequests = 1500;
const auto k_maxDuration = std::chrono::seconds(60);
const double k_fTargetP99Ms = 50.0;
const int k_nTargetConnections = 64;

struct Load
{
	std::string sBase;
	std::string sCa;
	std::vector<std::string> credentials;
	Clock::time_point deadline;
	int nRequests = 0;
	bool bReuse = true;
	std::atomic<int> nNext{0};
	std::atomic<int> nFailed{0};
	std::atomic<int> nTimedOut{0};
	std::mutex mutex;
	std::vector<double> latenciesMs;
	std::vector<double> kindLatenciesMs[10];   // by n % 10, the slot of the mix
};

// The time the server's handler took for each request, from its call to its return (a tenth of a
// millisecond a slot, the last slot for everything longer), reads and writes apart: what the
// clients see less the listener, the network and the clients themselves.
struct HandlerTimes
{
	static constexpr int k_nSlots = 20000;
	ServerCore* pCore = nullptr;
	std::atomic<int> anSlots[2][k_nSlots] = {};   // reads, writes
	// The CPU time the handlers' threads used, reads and writes apart, in microseconds. The writes
	// are handled a batch a call on the slow lane's one thread, so the writes' total is the
	// writer's CPU time: unlike the latencies, it barely moves with the machine's load.
	std::atomic<long long> anCpuUs[2] = {};
	std::atomic<int> anCalls[2] = {};

	void Clear()
	{
		for (auto& slots : anSlots)
			for (std::atomic<int>& n : slots)
				n = 0;
		for (int i = 0; i < 2; ++i)
		{
			anCpuUs[i] = 0;
			anCalls[i] = 0;
		}
	}
	double CpuMsPerCall(int nKind) const
	{
		return anCalls[nKind] > 0 ? static_cast<double>(anCpuUs[nKind]) / 1000.0 / anCalls[nKind] : 0.0;
	}
	double PercentileMs(int nKind, double fShare) const
	{
		long long nTotal = 0;
		for (const std::atomic<int>& n : anSlots[nKind])
			nTotal += n;
		long long nSeen = 0;
		for (int i = 0; i < k_nSlots; ++i)
		{
			nSeen += anSlots[nKind][i];
			if (nTotal > 0 && nSeen > static_cast<long long>(fShare * static_cast<double>(nTotal)))
				return (i + 1) * 0.1;
		}
		return 0.0;
	}
};

long long ThreadCpuUs()
{
	timespec now{};
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
	return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

void TimedHandler(const ServerRequest& request, ServerResponse* pResponse, void* pUser)
{
	auto* pTimes = static_cast<HandlerTimes*>(pUser);
	const auto start = Clock::now();
	const long long nCpuStart = ThreadCpuUs();
	ServerCore::HandleRequest(request, pResponse, pTimes->pCore);
	const long long nCpuUs = ThreadCpuUs() - nCpuStart;
	const double fMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
	const int nKind = ServerCore::TakesWriter(request, pTimes->pCore) ? 1 : 0;
	++pTimes->anSlots[nKind][std::min(HandlerTimes::k_nSlots - 1, static_cast<int>(fMs * 10.0))];
	pTimes->anCpuUs[nKind] += nCpuUs;
	++pTimes->anCalls[nKind];
}

// The slow lane's batches: each request of a batch is timed as the whole call, which it waited
// for, and the call's CPU time is shared among them.
void TimedBatch(const ServerRequest* const* ppRequests, ServerResponse* const* ppResponses, size_t nCount, void* pUser)
{
	auto* pTimes = static_cast<HandlerTimes*>(pUser);
	const auto start = Clock::now();
	const long long nCpuStart = ThreadCpuUs();
	ServerCore::HandleRequests(ppRequests, ppResponses, nCount, pTimes->pCore);
	const long long nCpuUs = ThreadCpuUs() - nCpuStart;
	const double fMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
	for (size_t i = 0; i < nCount; ++i)
	{
		const int nKind = ServerCore::TakesWriter(*ppRequests[i], pTimes->pCore) ? 1 : 0;
		++pTimes->anSlots[nKind][std::min(HandlerTimes::k_nSlots - 1, static_cast<int>(fMs * 10.0))];
		++pTimes->anCalls[nKind];
	}
	pTimes->anCpuUs[1] += nCpuUs;
}

bool TimedTakesWriter(const ServerRequest& request, void* pUser)
{
	return ServerCore::TakesWriter(request, static_cast<HandlerTimes*>(pUser)->pCore);
}

size_t Discard(char*, size_t nSize, size_t nCount, void*)
{
	return nSize * nCount;
}

CURL* NewHandle(const Load& load)
{
	CURL* pCurl = curl_easy_init();
	curl_blob blob{const_cast<char*>(load.sCa.data()), load.sCa.size(), CURL_BLOB_COPY};
	curl_easy_setopt(pCurl, CURLOPT_CAINFO_BLOB, &blob);
	curl_easy_setopt(pCurl, CURLOPT_NOSIGNAL, 1L);
	curl_easy_setopt(pCurl, CURLOPT_NOPROXY, "*");
	curl_easy_setopt(pCurl, CURLOPT_PROTOCOLS_STR, "https");
	curl_easy_setopt(pCurl, CURLOPT_TIMEOUT, 10L);
	curl_easy_setopt(pCurl, CURLOPT_WRITEFUNCTION, Discard);
	return pCurl;
}

// Request number n of the mix: login 20 %, leaderboard 30 %, news 20 %, a high score with a 20 KB
// replay 10 %, challenge list 10 %, a 100 KB storage object 10 %.
void Prepare(CURL* pCurl, const Load& load, int n, std::string* pBody, curl_slist** ppHeaders)
{
	static const std::string s_sReplay = ReplayBlobBytes(760);
	const int nUser = 1 + n % k_nUsers;
	const std::string sUser = "userId=" + std::to_string(nUser) + "&userSuh=" + load.credentials[nUser - 1];
	std::string sUrl = load.sBase;
	*ppHeaders = nullptr;
	switch (n % 10)
	{
	case 0: case 1:
		sUrl += "/login.php";
		*pBody = sUser + "&gameId=0";
		break;
	case 2: case 3: case 4:
		sUrl += "/getLeaderboardData.php";
		*pBody = sUser + "&leaderboard=LEADERBOARD_5&topCount=10&friendCount=10&neighborCount=1&gameId=0&levelId=3074&mode=0&timeperiod=0";
		break;
	case 5: case 6:
		sUrl += "/getNews.php";
		*pBody = sUser + "&gameId=0&maxNews=5&skipId=0&platformId=0";
		break;
	case 7:
		sUrl += "/postHighScore.php";
		*pBody = HighScoreBody(std::to_string(nUser), load.credentials[nUser - 1], "LEADERBOARD_5", 3074, 0, n, s_sReplay);
		*ppHeaders = curl_slist_append(nullptr, "Content-Type: application/octet-stream");
		break;
	case 8:
		sUrl += "/getChallenges.php";
		*pBody = sUser + "&maxNumChallenges=15&gameId=0";
		break;
	default:
		sUrl = StorageSignature_Url(load.sBase + "/storage", k_sStorageKeyId, k_sStorageSecret, "zembra-raw-files/bench/object.png",
			static_cast<int64_t>(std::time(nullptr)) + 600);
		pBody->clear();
		break;
	}
	curl_easy_setopt(pCurl, CURLOPT_URL, sUrl.c_str());
	if (n % 10 == 9)
		curl_easy_setopt(pCurl, CURLOPT_HTTPGET, 1L);
	else
	{
		curl_easy_setopt(pCurl, CURLOPT_POSTFIELDS, pBody->data());
		curl_easy_setopt(pCurl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(pBody->size()));
	}
	curl_easy_setopt(pCurl, CURLOPT_HTTPHEADER, *ppHeaders);
}

void Client(Load* pLoad)
{
	CURL* pCurl = pLoad->bReuse ? NewHandle(*pLoad) : nullptr;
	std::vector<double> latencies;
	std::vector<std::pair<int, double>> kinds;
	bool bFirst = true;
	for (int n = pLoad->nNext++; n < pLoad->nRequests && Clock::now() < pLoad->deadline; n = pLoad->nNext++)
	{
		if (!pLoad->bReuse)
			pCurl = NewHandle(*pLoad);
		std::string sBody;
		curl_slist* pHeaders = nullptr;
		Prepare(pCurl, *pLoad, n, &sBody, &pHeaders);
		const auto start = Clock::now();
		long nStatus = 0;
		const CURLcode eCode = curl_easy_perform(pCurl);
		if (eCode == CURLE_OPERATION_TIMEDOUT)
			++pLoad->nTimedOut;
		if (eCode != CURLE_OK || curl_easy_getinfo(pCurl, CURLINFO_RESPONSE_CODE, &nStatus) != CURLE_OK || nStatus != 200)
			++pLoad->nFailed;
		// A reused connection's first request pays for its handshake, which the fresh runs measure.
		if (!pLoad->bReuse || !bFirst)
		{
			latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
			kinds.emplace_back(n % 10, latencies.back());
		}
		bFirst = false;
		curl_slist_free_all(pHeaders);
		if (!pLoad->bReuse)
			curl_easy_cleanup(pCurl);
	}
	if (pLoad->bReuse)
		curl_easy_cleanup(pCurl);
	std::lock_guard<std::mutex> lock(pLoad->mutex);
	pLoad->latenciesMs.insert(pLoad->latenciesMs.end(), latencies.begin(), latencies.end());
	for (const auto& kind : kinds)
		pLoad->kindLatenciesMs[kind.first].push_back(kind.second);
}

// The daemon's own: writes, which wait for the disk, handed to the core together on a thread of
// their own; the rest answered on their event loops.
HttpsListenerOptions ListenerOptions()
{
	HttpsListenerOptions options;
	options.pfnSlow = TimedTakesWriter;
	options.pfnSlowBatch = TimedBatch;
	options.bQuickAtOnce = true;
	return options;
}

double LoadAverage()
{
	double fLoad = 0.0;
	if (FILE* pFile = std::fopen("/proc/loadavg", "r"))
	{
		if (std::fscanf(pFile, "%lf", &fLoad) != 1)
			fLoad = 0.0;
		std::fclose(pFile);
	}
	return fLoad;
}

// The CPUs the calling thread may run on; the threads it starts afterwards inherit them.
struct CpuSplit
{
	cpu_set_t all{}, server{}, clients{};
	int nServer = 0, nClients = 0;
	int nFirstServer = -1, nFirstClient = -1;
};

CpuSplit SplitCpus()
{
	CpuSplit split;
	CPU_ZERO(&split.all);
	if (sched_getaffinity(0, sizeof split.all, &split.all) != 0)
		return split;
	std::vector<int> cpus;
	for (int i = 0; i < CPU_SETSIZE; ++i)
		if (CPU_ISSET(i, &split.all))
			cpus.push_back(i);
	CPU_ZERO(&split.server);
	CPU_ZERO(&split.clients);
	// One CPU only: both sides share it.
	const size_t nServer = cpus.size() < 2 ? cpus.size() : cpus.size() / 2;
	for (size_t i = 0; i < cpus.size(); ++i)
		CPU_SET(cpus[i], i < nServer || cpus.size() < 2 ? &split.server : &split.clients);
	if (cpus.size() < 2)
		split.clients = split.server;
	split.nServer = CPU_COUNT(&split.server);
	split.nClients = CPU_COUNT(&split.clients);
	split.nFirstServer = cpus.empty() ? -1 : cpus.front();
	split.nFirstClient = cpus.empty() ? -1 : cpus[nServer < cpus.size() ? nServer : 0];
	return split;
}

void RunOn(const cpu_set_t& cpus)
{
	if (CPU_COUNT(&cpus) > 0)
		sched_setaffinity(0, sizeof cpus, &cpus);
}

// The daemon's front and core over a store file in a temporary folder of its own, behind a local
// CA of its own; stopped and its folder removed when it goes.
struct LoopbackServer
{
	std::string sFolder;
	ServerCore core;
	LocalCaPems pems;
	std::unique_ptr<HandlerTimes> pTimes = std::make_unique<HandlerTimes>();
	HttpsListener listener;

	LoopbackServer()
	{
		char szTemplate[] = "/tmp/zembra-loopback-XXXXXX";
		sFolder = mkdtemp(szTemplate);
		pTimes->pCore = &core;
	}
	~LoopbackServer()
	{
		listener.Finalise();
		core.Finalise();
		std::error_code error;
		std::filesystem::remove_all(sFolder, error);
	}
	bool Start(const ServerCoreSetup& setup, const HttpsListenerOptions& options = ListenerOptions())
	{
		return core.Initialise(setup) && LocalCa_Make(LocalCaLeafSpec(), &pems) &&
			listener.Initialise(pems.sLeafCertificate, pems.sLeafKey, options, TimedHandler, pTimes.get());
	}
};

// Arguments: the number of connections at once, and 1 to reuse them or 0 for a new one per request.
void BM_LoopbackLoad(benchmark::State& state)
{
	const int nConnections = static_cast<int>(state.range(0));
	const bool bReuse = state.range(1) != 0;
	// The heap as the daemon keeps it.
	ServerHeap_KeepFreedMemory();
	const CpuSplit cpus = SplitCpus();
	RunOn(cpus.server);
	LoopbackServer server;
	const std::string& sFolder = server.sFolder;
	std::filesystem::create_directories(sFolder + "/storage/zembra-raw-files/bench");
	std::ofstream(sFolder + "/storage/zembra-raw-files/bench/object.png", std::ios::binary) << std::string(100 * 1024, 'p');
	ServerCore& core = server.core;
	HandlerTimes* pTimes = server.pTimes.get();
	HttpsListener& listener = server.listener;
	Load load;
	// The load measures the server, not the posting limits: twenty users post all the scores.
	ServerCoreSetup setup = TestCoreSetup({sFolder + "/storage"}, sFolder + "/zembra.sqlite");
	setup.limits.nPostsPerMinute = 1 << 30;
	setup.limits.nChallengesPerHour = 1 << 30;
	setup.limits.nStoreMaxBytes = 1LL << 40;
	setup.limits.nDiskReserveBytes = 1;
	if (!server.Start(setup))
	{
		RunOn(cpus.all);
		state.SkipWithError("the server did not start");
		return;
	}
	for (int i = 0; i < k_nUsers; ++i)
	{
		char szCredential[33];
		std::snprintf(szCredential, sizeof szCredential, "%032x", i + 1);
		load.credentials.push_back(szCredential);
		AddUserWithCredential(core.StoreForTests(), "Player " + std::to_string(i + 1), szCredential);
	}
	load.sBase = "https://127.0.0.1:" + std::to_string(listener.GetPort());
	load.sCa = server.pems.sCaCertificate;
	load.bReuse = bReuse;
	load.nRequests = bReuse ? std::max(k_nMinReusedRequests, nConnections * k_nReusedRequestsPerConnection) : k_nFreshRequests;

	for (auto _ : state)
	{
		load.nNext = 0;
		load.nFailed = 0;
		load.nTimedOut = 0;
		load.latenciesMs.clear();
		for (std::vector<double>& kind : load.kindLatenciesMs)
			kind.clear();
		pTimes->Clear();
		load.deadline = Clock::now() + k_maxDuration;
		const double fLoadAtStart = LoadAverage();
		const auto start = Clock::now();
		RunOn(cpus.clients);
		std::vector<std::thread> clients;
		for (int i = 0; i < nConnections; ++i)
			clients.emplace_back(Client, &load);
		for (std::thread& client : clients)
			client.join();
		const double fSeconds = std::chrono::duration<double>(Clock::now() - start).count();
		RunOn(cpus.server);

		std::sort(load.latenciesMs.begin(), load.latenciesMs.end());
		const size_t nCount = load.latenciesMs.size();
		const double fP99 = nCount ? load.latenciesMs[nCount * 99 / 100] : 0;
		const int nDone = std::min(load.nNext.load(), load.nRequests);
		state.counters["requests"] = nDone;
		state.counters["failed"] = load.nFailed.load();
		state.counters["timeouts"] = load.nTimedOut.load();
		state.counters["requests_per_s"] = fSeconds > 0 ? nDone / fSeconds : 0;
		state.counters["p50_ms"] = nCount ? load.latenciesMs[nCount / 2] : 0;
		state.counters["p99_ms"] = fP99;
		state.counters["handler_p99_read_ms"] = pTimes->PercentileMs(0, 0.99);
		state.counters["handler_p50_write_ms"] = pTimes->PercentileMs(1, 0.5);
		state.counters["handler_p99_write_ms"] = pTimes->PercentileMs(1, 0.99);
		state.counters["cpu_ms_per_read"] = pTimes->CpuMsPerCall(0);
		state.counters["cpu_ms_per_write"] = pTimes->CpuMsPerCall(1);
		state.counters["load_avg_start"] = fLoadAtStart;
		state.counters["load_avg"] = LoadAverage();
		state.counters["server_cpus"] = cpus.nServer;
		state.counters["server_cpu0"] = cpus.nFirstServer;
		state.counters["client_cpus"] = cpus.nClients;
		state.counters["client_cpu0"] = cpus.nFirstClient;
		// Where the tail comes from: each kind of request's own p99.
		const struct { const char* szName; int nFirst, nLast; } k_aKinds[] = {{"p99_login_ms", 0, 1},
			{"p99_board_ms", 2, 4}, {"p99_news_ms", 5, 6}, {"p99_post_ms", 7, 7}, {"p99_mail_ms", 8, 8},
			{"p99_storage_ms", 9, 9}};
		for (const auto& kind : k_aKinds)
		{
			std::vector<double> kindMs;
			for (int i = kind.nFirst; i <= kind.nLast; ++i)
				kindMs.insert(kindMs.end(), load.kindLatenciesMs[i].begin(), load.kindLatenciesMs[i].end());
			std::sort(kindMs.begin(), kindMs.end());
			state.counters[kind.szName] = kindMs.empty() ? 0 : kindMs[kindMs.size() * 99 / 100];
		}
		if (bReuse && nConnections == k_nTargetConnections)
		{
			const bool bMet = fP99 < k_fTargetP99Ms && load.nTimedOut == 0 && nDone == load.nRequests;
			state.SetLabel(bMet ? "target met (p99 < 50 ms, no time-outs)" : "target missed (p99 < 50 ms, no time-outs)");
		}
	}
	RunOn(cpus.all);
}

BENCHMARK(BM_LoopbackLoad)->ArgNames({"connections", "reuse"})
	->Args({16, 1})->Args({64, 1})->Args({256, 1})->Args({16, 0})->Args({64, 0})->Args({256, 0})
	->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

const int k_nCrowdRequests = 40;
const auto k_crowdRequestGap = std::chrono::milliseconds(250);
const double k_fTargetCrowdMs = 1000.0;

// Arguments: the hostile process's silent connections, and the server's places (0: its default).
void BM_AnswersBesideASilentCrowd(benchmark::State& state)
{
	const int nCrowd = static_cast<int>(state.range(0));
	HttpsListenerOptions options = ListenerOptions();
	if (state.range(1) > 0)
		options.nMaxConnections = static_cast<int>(state.range(1));
	std::string sWhy;
	// Both ends of every connection are in this process.
	if (!SilentTlsCrowd::AllowOpenFiles(static_cast<rlim_t>(2 * nCrowd + 1024), &sWhy))
	{
		state.SkipWithError(sWhy.c_str());
		return;
	}
	const CpuSplit cpus = SplitCpus();
	RunOn(cpus.server);
	LoopbackServer server;
	if (!server.Start(TestCoreSetup({}, server.sFolder + "/zembra.sqlite"), options))
	{
		RunOn(cpus.all);
		state.SkipWithError("the server did not start");
		return;
	}
	const int nPort = server.listener.GetPort();
	Load load;
	load.sCa = server.pems.sCaCertificate;
	const std::string sUrl = "https://127.0.0.1:" + std::to_string(nPort) + "/getServerStatus.php";
	for (auto _ : state)
	{
		const double fLoadAtStart = LoadAverage();
		RunOn(cpus.clients);
		SilentTlsCrowd crowd;
		crowd.Start(nPort, nCrowd);
		// Every place the crowd can take is taken before the client asks.
		const bool bHeld = crowd.WaitForSilent(std::min(nCrowd, options.nMaxConnections * 7 / 8), 60000);
		std::vector<double> latenciesMs;
		int nFailed = 0;
		for (int i = 0; i < k_nCrowdRequests; ++i)
		{
			CURL* pCurl = NewHandle(load);
			curl_easy_setopt(pCurl, CURLOPT_URL, sUrl.c_str());
			curl_easy_setopt(pCurl, CURLOPT_POSTFIELDS, "gameId=0");
			curl_easy_setopt(pCurl, CURLOPT_TIMEOUT, 15L);
			const auto start = Clock::now();
			long nStatus = 0;
			if (curl_easy_perform(pCurl) != CURLE_OK || curl_easy_getinfo(pCurl, CURLINFO_RESPONSE_CODE, &nStatus) != CURLE_OK ||
				nStatus != 200)
				++nFailed;
			latenciesMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
			curl_easy_cleanup(pCurl);
			std::this_thread::sleep_for(k_crowdRequestGap);
		}
		const int nCrowdClosed = crowd.Closed();
		crowd.Stop();
		RunOn(cpus.server);
		std::sort(latenciesMs.begin(), latenciesMs.end());
		state.counters["held"] = bHeld ? 1 : 0;
		state.counters["p50_ms"] = latenciesMs[latenciesMs.size() / 2];
		state.counters["max_ms"] = latenciesMs.back();
		state.counters["failed"] = nFailed;
		state.counters["crowd_closed"] = nCrowdClosed;
		state.counters["load_avg_start"] = fLoadAtStart;
		state.counters["load_avg"] = LoadAverage();
		const bool bMet = nFailed == 0 && latenciesMs.back() < k_fTargetCrowdMs;
		state.SetLabel(bMet ? "target met (every answer within 1 s)" : "target missed (every answer within 1 s)");
	}
	RunOn(cpus.all);
}

const int k_nFloodRequests = 100;
const auto k_floodRequestGap = std::chrono::milliseconds(50);
const auto k_floodDuration = std::chrono::seconds(60);
const double k_fTargetFloodP50Ms = 100.0;

// Argument: the flood's connections.
void BM_AnswersBesideAHelloFlood(benchmark::State& state)
{
	const int nFlood = static_cast<int>(state.range(0));
	const HttpsListenerOptions options = ListenerOptions();
	std::string sWhy;
	if (!SilentTlsCrowd::AllowOpenFiles(static_cast<rlim_t>(2 * nFlood + 1024), &sWhy))
	{
		state.SkipWithError(sWhy.c_str());
		return;
	}
	const CpuSplit cpus = SplitCpus();
	RunOn(cpus.server);
	LoopbackServer server;
	if (!server.Start(TestCoreSetup({}, server.sFolder + "/zembra.sqlite"), options))
	{
		RunOn(cpus.all);
		state.SkipWithError("the server did not start");
		return;
	}
	const int nPort = server.listener.GetPort();
	Load load;
	load.sCa = server.pems.sCaCertificate;
	const std::string sUrl = "https://127.0.0.1:" + std::to_string(nPort) + "/getServerStatus.php";
	for (auto _ : state)
	{
		const double fLoadAtStart = LoadAverage();
		RunOn(cpus.clients);
		SilentTlsCrowd flood;
		flood.Start(nPort, nFlood, true);
		// The flood presses for a moment before the client asks: its connections fill the places.
		flood.WaitForSilent(nFlood, 3000);
		std::vector<double> latenciesMs;
		int nFailed = 0;
		const auto end = Clock::now() + k_floodDuration;
		for (int i = 0; i < k_nFloodRequests && Clock::now() < end; ++i)
		{
			CURL* pCurl = NewHandle(load);
			curl_easy_setopt(pCurl, CURLOPT_URL, sUrl.c_str());
			curl_easy_setopt(pCurl, CURLOPT_POSTFIELDS, "gameId=0");
			curl_easy_setopt(pCurl, CURLOPT_TIMEOUT, 10L);
			const auto start = Clock::now();
			long nStatus = 0;
			if (curl_easy_perform(pCurl) != CURLE_OK || curl_easy_getinfo(pCurl, CURLINFO_RESPONSE_CODE, &nStatus) != CURLE_OK ||
				nStatus != 200)
				++nFailed;
			latenciesMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
			curl_easy_cleanup(pCurl);
			std::this_thread::sleep_for(k_floodRequestGap);
		}
		const int nFloodClosed = flood.Closed();
		flood.Stop();
		RunOn(cpus.server);
		std::sort(latenciesMs.begin(), latenciesMs.end());
		const double fP50 = latenciesMs[latenciesMs.size() / 2];
		state.counters["p50_ms"] = fP50;
		state.counters["p99_ms"] = latenciesMs[std::min(latenciesMs.size() - 1, latenciesMs.size() * 99 / 100)];
		state.counters["requests"] = static_cast<double>(latenciesMs.size());
		state.counters["failed"] = nFailed;
		state.counters["flood_closed"] = nFloodClosed;
		state.counters["load_avg_start"] = fLoadAtStart;
		state.counters["load_avg"] = LoadAverage();
		const bool bMet = nFailed == 0 && fP50 < k_fTargetFloodP50Ms;
		state.SetLabel(bMet ? "target met (p50 under 100 ms)" : "target missed (p50 under 100 ms)");
	}
	RunOn(cpus.all);
}

BENCHMARK(BM_AnswersBesideAHelloFlood)->ArgNames({"hellos"})->Args({0})->Args({2600})
	->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK(BM_AnswersBesideASilentCrowd)->ArgNames({"silent", "places"})->Args({0, 0})->Args({1500, 0})->Args({1500, 512})
	->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
	// As the daemon's start-up does, before any store opens.
	ServerStore::ConfigureSqlite();
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
		return 1;
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
