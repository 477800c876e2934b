// The bounded load test of the daemon's front: the HTTPS listener on 127.0.0.1 (port 0, a fresh
// local CA, a store file in a temporary folder), four client threads with one keep-alive curl
// handle each sending exactly 4,000 requests of the mix between them, stopped after 20 s whatever
// happens; then two threads opening a new connection per request to count TLS handshakes.
// Reports requests per second, p50/p99 latency and the process's thread count under load.
// Target on 2 cores: 1,000 requests per second or more, p99 under 20 ms. Nothing here reaches any
// address but 127.0.0.1.
#include "server/HttpsListener.h"
#include "server/LocalCa.h"
#include "server/ServerCore.h"
#include "server/ServerRequestBodies.h"

#include "protocol/StorageSignature.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

namespace
{
using namespace ServerTest;
using Clock = std::chrono::steady_clock;

const int k_nUsers = 200;
const int k_nRequests = 4000;
const int k_nClients = 4;
const int k_nHandshakesPerThread = 100;
const auto k_maxDuration = std::chrono::seconds(20);

struct Load
{
	std::string sBase;
	std::string sCa;
	std::vector<std::string> credentials;
	Clock::time_point deadline;
	std::atomic<int> nNext{0};
	std::atomic<int> nFailed{0};
	std::mutex mutex;
	std::vector<double> latenciesMs;
	int nPeakThreads = 0;
};

size_t Discard(char*, size_t nSize, size_t nCount, void*)
{
	return nSize * nCount;
}

int CountThreads()
{
	int nThreads = 0;
	std::error_code error;
	for (auto it = std::filesystem::directory_iterator("/proc/self/task", error); !error && it != std::filesystem::directory_iterator(); it.increment(error))
		++nThreads;
	return nThreads;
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
	CURL* pCurl = NewHandle(*pLoad);
	std::vector<double> latencies;
	for (int n = pLoad->nNext++; n < k_nRequests && Clock::now() < pLoad->deadline; n = pLoad->nNext++)
	{
		std::string sBody;
		curl_slist* pHeaders = nullptr;
		Prepare(pCurl, *pLoad, n, &sBody, &pHeaders);
		const auto start = Clock::now();
		long nStatus = 0;
		if (curl_easy_perform(pCurl) != CURLE_OK ||
			curl_easy_getinfo(pCurl, CURLINFO_RESPONSE_CODE, &nStatus) != CURLE_OK || nStatus != 200)
			++pLoad->nFailed;
		latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
		curl_slist_free_all(pHeaders);
		if (n % 500 == 0)
		{
			std::lock_guard<std::mutex> lock(pLoad->mutex);
			pLoad->nPeakThreads = std::max(pLoad->nPeakThreads, CountThreads());
		}
	}
	curl_easy_cleanup(pCurl);
	std::lock_guard<std::mutex> lock(pLoad->mutex);
	pLoad->latenciesMs.insert(pLoad->latenciesMs.end(), latencies.begin(), latencies.end());
}

int Handshakes(Load* pLoad)
{
	int nDone = 0;
	for (int i = 0; i < k_nHandshakesPerThread && Clock::now() < pLoad->deadline; ++i)
	{
		CURL* pCurl = NewHandle(*pLoad);
		const std::string sUrl = pLoad->sBase + "/getServerStatus.php";
		curl_easy_setopt(pCurl, CURLOPT_URL, sUrl.c_str());
		curl_easy_setopt(pCurl, CURLOPT_POSTFIELDS, "");
		if (curl_easy_perform(pCurl) == CURLE_OK)
			++nDone;
		curl_easy_cleanup(pCurl);
	}
	return nDone;
}

void BM_LoopbackLoad(benchmark::State& state)
{
	char szTemplate[] = "/tmp/zembra-loopback-XXXXXX";
	const std::string sFolder = mkdtemp(szTemplate);
	std::filesystem::create_directories(sFolder + "/storage/zembra-raw-files/bench");
	std::ofstream(sFolder + "/storage/zembra-raw-files/bench/object.png", std::ios::binary) << std::string(100 * 1024, 'p');
	ServerCore core;
	LocalCaPems pems;
	HttpsListener listener;
	Load load;
	if (!core.Initialise(TestCoreSetup({sFolder + "/storage"}, sFolder + "/zembra.sqlite")) || !LocalCa_Make(LocalCaLeafSpec(), &pems) ||
		!listener.Initialise(pems.sLeafCertificate, pems.sLeafKey, HttpsListenerOptions(), ServerCore::HandleRequest, &core))
	{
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
	load.sCa = pems.sCaCertificate;

	for (auto _ : state)
	{
		load.deadline = Clock::now() + k_maxDuration;
		const auto start = Clock::now();
		std::vector<std::thread> clients;
		for (int i = 0; i < k_nClients; ++i)
			clients.emplace_back(Client, &load);
		for (std::thread& client : clients)
			client.join();
		const double fSeconds = std::chrono::duration<double>(Clock::now() - start).count();

		const auto handshakeStart = Clock::now();
		load.deadline = handshakeStart + k_maxDuration;
		std::atomic<int> nDone{0};
		std::thread a([&] { nDone += Handshakes(&load); });
		std::thread b([&] { nDone += Handshakes(&load); });
		a.join();
		b.join();
		const int nHandshakes = nDone;
		const double fHandshakeSeconds = std::chrono::duration<double>(Clock::now() - handshakeStart).count();

		std::sort(load.latenciesMs.begin(), load.latenciesMs.end());
		const size_t nCount = load.latenciesMs.size();
		state.counters["requests"] = static_cast<double>(nCount);
		state.counters["failed"] = load.nFailed.load();
		state.counters["requests_per_s"] = fSeconds > 0 ? nCount / fSeconds : 0;
		state.counters["p50_ms"] = nCount ? load.latenciesMs[nCount / 2] : 0;
		state.counters["p99_ms"] = nCount ? load.latenciesMs[nCount * 99 / 100] : 0;
		state.counters["handshakes_per_s"] = fHandshakeSeconds > 0 ? nHandshakes / fHandshakeSeconds : 0;
		state.counters["threads"] = load.nPeakThreads;
	}
	listener.Finalise();
	core.Finalise();
	std::error_code error;
	std::filesystem::remove_all(sFolder, error);
}

BENCHMARK(BM_LoopbackLoad)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
