// The server core's request handling on a store file seeded with 1,000 users and 20,000 scores:
// each script on its own, then the mix a busy server sees (login 20 %, leaderboards 30 %, news
// 20 %, high scores with a 20 KB replay 10 %, challenge lists 10 %, 100 KB storage objects 10 %),
// its leaderboards all-time; the shorter periods are measured on their own.
// Reports requests per second and the p50 and p99 latencies. Target: the mix at 10,000/s or more.
// Then every leaderboard read on a store of 1,000,000 posts by 20,000 users over 60 days. Target:
// each under 2 ms.
// Then what a crowd of accounts makes slow if it is read by walking it: making an account among
// 100,000 (the script, synced, and the store's own part of it alone); a leaderboard read for
// players among 100,000 that share one score (posted over 60 days); and the friend list of an
// identity among 50,000. Target: the store's part of making an account under 0.2 ms, the reads
// under 2 ms (p50).
#include "bench/support/BenchTarget.h"
#include "server/ServerCore.h"
#include "server/ServerRequestBodies.h"
#include "server/ServerStore.h"

#include "protocol/StorageSignature.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

namespace
{
using namespace ServerTest;

const int k_nUsers = 1000;
const int k_nScores = 20000;
const int k_nLevels = 10;

// The benchmarks measure the store, not the posting limits: those are set out of reach.
ServerCoreSetup BenchSetup(const std::string& sFolder)
{
	ServerCoreSetup setup = TestCoreSetup({sFolder + "/storage"}, sFolder + "/zembra.sqlite");
	setup.limits.nPostsPerMinute = 1 << 30;
	setup.limits.nChallengesPerHour = 1 << 30;
	setup.limits.nStoreMaxBytes = 1LL << 40;
	setup.limits.nDiskReserveBytes = 1;
	setup.limits.nAccountsPerMinute = 1 << 30;
	setup.limits.nNewAccountBytes = 1LL << 40;
	return setup;
}

struct BenchServer
{
	std::string sFolder;
	ServerCore core;
	std::vector<std::string> credentials;

	BenchServer()
	{
		char szTemplate[] = "/tmp/zembra-bench-XXXXXX";
		sFolder = mkdtemp(szTemplate);
		std::filesystem::create_directories(sFolder + "/storage/zembra-raw-files/bench");
		std::ofstream(sFolder + "/storage/zembra-raw-files/bench/object.png", std::ios::binary) << std::string(100 * 1024, 'p');
		if (!core.Initialise(BenchSetup(sFolder)))
			std::abort();
		core.SetTimeForTests(k_nNow);
		ServerStore& store = core.StoreForTests();
		// The seed in one write: one commit to sync instead of one per row.
		ServerStore::Write seed(store);
		std::mt19937 random(7);
		for (int i = 0; i < k_nUsers; ++i)
		{
			char szCredential[33];
			std::snprintf(szCredential, sizeof szCredential, "%032x", i + 1);
			credentials.push_back(szCredential);
			AddUserWithCredential(store, "Player " + std::to_string(i + 1), szCredential);
		}
		const std::string sReplay = ReplayBlobBytes(1);
		for (int i = 0; i < k_nScores; ++i)
		{
			StoreBoardKey key;
			key.sLeaderboard = "LEADERBOARD_5";
			key.nLevelId = GameLevel(i % k_nLevels);
			store.AddScore(1 + static_cast<int64_t>(random() % k_nUsers), key, static_cast<int32_t>(random() % 100000),
				k_nNow - static_cast<int64_t>(random() % (60 * 86400)), sReplay);
		}
		for (int i = 0; i < 200; ++i)
			store.AddChallengeRecipient(store.AddChallenge(1 + i % k_nUsers, "Ten Second Challenge", "Try to beat this!", 0,
				k_nNow - i, sReplay), 1 + (i * 7) % k_nUsers);
		for (int i = 0; i < 20; ++i)
			store.AddNews("News " + std::to_string(i), "2023-11-14", std::string(400, 'n'));
		if (!seed.Commit())
			std::abort();
	}
	~BenchServer()
	{
		core.Finalise();
		std::error_code error;
		std::filesystem::remove_all(sFolder, error);
	}
};

BenchServer& Server()
{
	static BenchServer s_server;
	return s_server;
}

enum class Kind { Login, Board, BoardToday, BoardMonth, News, HighScore, Challenges, Storage };

ServerRequest MakeRequest(Kind eKind, int nUser)
{
	BenchServer& server = Server();
	const std::string sUser = "userId=" + std::to_string(nUser) + "&userSuh=" + server.credentials[nUser - 1];
	static const std::string s_sReplay = ReplayBlobBytes(760);   // about 20 KB
	ServerRequest request;
	request.sMethod = "POST";
	switch (eKind)
	{
	case Kind::Login:
		request.sPath = "/login.php";
		request.sBody = sUser + "&gameId=0";
		break;
	case Kind::Board:
	case Kind::BoardToday:
	case Kind::BoardMonth:
		request.sPath = "/getLeaderboardData.php";
		request.sBody = sUser + "&leaderboard=LEADERBOARD_5&topCount=10&friendCount=10&neighborCount=1&gameId=0&levelId=" +
			std::to_string(GameLevel(nUser % k_nLevels)) + "&mode=0&timeperiod=" +
			(eKind == Kind::Board ? "0" : eKind == Kind::BoardToday ? "3" : "1");
		break;
	case Kind::News:
		request.sPath = "/getNews.php";
		request.sBody = sUser + "&gameId=0&maxNews=5&skipId=0&platformId=0";
		break;
	case Kind::HighScore:
		request.sPath = "/postHighScore.php";
		request.sBody = HighScoreBody(std::to_string(nUser), server.credentials[nUser - 1], "LEADERBOARD_5",
			GameLevel(nUser % k_nLevels), 0, nUser * 13, s_sReplay);
		break;
	case Kind::Challenges:
		request.sPath = "/getChallenges.php";
		request.sBody = sUser + "&maxNumChallenges=15&gameId=0";
		break;
	case Kind::Storage:
	{
		request.sMethod = "GET";
		const std::string sUrl = StorageSignature_Url("/storage", k_sStorageKeyId, k_sStorageSecret,
			"zembra-raw-files/bench/object.png", k_nNow + 600);
		request.sPath = sUrl.substr(0, sUrl.find('?'));
		request.sQuery = sUrl.substr(sUrl.find('?') + 1);
		break;
	}
	}
	return request;
}

// The requests answered by the core one after another, round and round, each timed in
// microseconds; a request answered other than 200 (or nAlsoAnswered) ends the row.
std::vector<double> TimeRequests(benchmark::State& state, ServerCore& core, const std::vector<ServerRequest>& requests,
	int nAlsoAnswered = 200)
{
	std::vector<double> latencies;
	size_t nAt = 0;
	ServerResponse response;
	for (auto _ : state)
	{
		const auto start = std::chrono::steady_clock::now();
		core.Handle(requests[nAt++ % requests.size()], &response);
		latencies.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
		if (response.nStatus != 200 && response.nStatus != nAlsoAnswered)
			state.SkipWithError("a request failed");
	}
	return latencies;
}

void Percentiles(benchmark::State& state, std::vector<double> latencies, const char* szPrefix = "")
{
	std::sort(latencies.begin(), latencies.end());
	if (latencies.empty())
		return;
	state.counters[std::string(szPrefix) + "p50_us"] = latencies[latencies.size() / 2];
	state.counters[std::string(szPrefix) + "p99_us"] = latencies[latencies.size() * 99 / 100];
}

void Run(benchmark::State& state, const std::vector<Kind>& kinds)
{
	BenchServer& server = Server();
	std::vector<ServerRequest> requests;
	std::mt19937 random(11);
	for (int i = 0; i < 512; ++i)
		requests.push_back(MakeRequest(kinds[random() % kinds.size()], 1 + static_cast<int>(random() % k_nUsers)));
	Percentiles(state, TimeRequests(state, server.core, requests));
	state.counters["requests_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Login(benchmark::State& state) { Run(state, {Kind::Login}); }
void BM_LeaderboardData(benchmark::State& state) { Run(state, {Kind::Board}); }
void BM_LeaderboardDataToday(benchmark::State& state) { Run(state, {Kind::BoardToday}); }
void BM_LeaderboardDataMonth(benchmark::State& state) { Run(state, {Kind::BoardMonth}); }
void BM_News(benchmark::State& state) { Run(state, {Kind::News}); }
void BM_PostHighScore20KB(benchmark::State& state) { Run(state, {Kind::HighScore}); }
void BM_Challenges(benchmark::State& state) { Run(state, {Kind::Challenges}); }
void BM_Storage100KB(benchmark::State& state) { Run(state, {Kind::Storage}); }
void BM_Mix(benchmark::State& state)
{
	// Ten slots in the shares of the mix.
	Run(state, {Kind::Login, Kind::Login, Kind::Board, Kind::Board, Kind::Board, Kind::News, Kind::News,
		Kind::HighScore, Kind::Challenges, Kind::Storage});
}

// A core over a store file in a temporary folder of its own, on the tests' clock; stopped and its
// folder removed when it goes.
struct BenchCore
{
	std::string sFolder;
	ServerCore core;

	BenchCore()
	{
		char szTemplate[] = "/tmp/zembra-bench-XXXXXX";
		sFolder = mkdtemp(szTemplate);
		if (!core.Initialise(BenchSetup(sFolder)))
			std::abort();
		core.SetTimeForTests(k_nNow);
	}
	~BenchCore()
	{
		core.Finalise();
		std::error_code error;
		std::filesystem::remove_all(sFolder, error);
	}
};

// ---- leaderboards at a million posts --------------------------------------------------------------

const int k_nBigUsers = 20000;
const int k_nBigPosts = 1000000;

struct BigServer : BenchCore
{
	std::vector<std::string> credentials;

	BigServer()
	{
		ServerStore& store = core.StoreForTests();
		// The fill keeps the store's pages in memory (the default 2 MiB cache reads most index pages
		// back from the file for every post); the reads below are measured with the server's own
		// connection and cache, as the daemon runs.
		const auto fillStart = std::chrono::steady_clock::now();
		store.SetPageCacheBytes(2048LL << 20);
		// Committed in batches, as a server's posts arrive: one write of a million posts would keep
		// its whole journal to search on every page read.
		auto seed = std::make_unique<ServerStore::Write>(store);
		for (int i = 0; i < k_nBigUsers; ++i)
		{
			char szCredential[33];
			std::snprintf(szCredential, sizeof szCredential, "%032x", i + 1);
			credentials.push_back(szCredential);
			AddUserWithCredential(store, "Player " + std::to_string(i + 1), szCredential);
		}
		// Posts arrive in time order, as a server receives them, over the last 60 days.
		std::mt19937 random(5);
		std::vector<int64_t> times(k_nBigPosts);
		for (int64_t& nTime : times)
			nTime = k_nNow - static_cast<int64_t>(random() % (60 * 86400));
		std::sort(times.begin(), times.end());
		const std::string sReplay = ReplayBlobBytes(1);
		int nPosted = 0;
		for (int64_t nTime : times)
		{
			if (++nPosted % 20000 == 0)
			{
				if (!seed->Commit())
					std::abort();
				seed = std::make_unique<ServerStore::Write>(store);
			}
			StoreBoardKey key;
			key.sLeaderboard = "LEADERBOARD_5";
			key.nLevelId = GameLevel(static_cast<int>(random() % k_nLevels));
			store.AddScore(1 + static_cast<int64_t>(random() % k_nBigUsers), key, static_cast<int32_t>(random() % 1000000),
				nTime, sReplay);
		}
		if (!seed->Commit())
			std::abort();
		store.SetPageCacheBytes(2048LL << 10);
		fFillSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - fillStart).count();
	}
	double fFillSeconds = 0;
};

BigServer& Big()
{
	static BigServer s_server;
	return s_server;
}

// One leaderboard read (period in the argument; 4: the high-score check, 5: a replay) for
// players across the whole table, from the best to those with no score in the period.
void BM_BigLeaderboard(benchmark::State& state)
{
	BigServer& server = Big();
	const int nKind = static_cast<int>(state.range(0));
	std::vector<ServerRequest> requests;
	std::mt19937 random(3);
	for (int i = 0; i < 512; ++i)
	{
		const int nUser = 1 + static_cast<int>(random() % k_nBigUsers);
		const std::string sUser = "userId=" + std::to_string(nUser) + "&userSuh=" + server.credentials[nUser - 1];
		const std::string sLevel = std::to_string(GameLevel(nUser % k_nLevels));
		ServerRequest request;
		request.sMethod = "POST";
		if (nKind <= 3)
		{
			request.sPath = "/getLeaderboardData.php";
			request.sBody = sUser + "&leaderboard=LEADERBOARD_5&topCount=10&friendCount=10&neighborCount=1&gameId=0&levelId=" +
				sLevel + "&mode=0&timeperiod=" + std::to_string(nKind);
		}
		else if (nKind == 4)
		{
			request.sPath = "/canPostHighScore.php";
			request.sBody = sUser + "&levelId=" + sLevel + "&mode=0&score=500000&leaderboard=LEADERBOARD_5&gameId=0";
		}
		else
		{
			request.sPath = "/getLeaderboardUserData.php";
			request.sBody = "leaderboard=LEADERBOARD_5&gameId=0&scoreId=" + std::to_string(1 + random() % k_nBigPosts);
		}
		requests.push_back(request);
	}
	// Most replays of a million posts were emptied: their scores are nobody's best any more.
	const std::vector<double> latencies = TimeRequests(state, server.core, requests, nKind == 5 ? 404 : 200);
	Percentiles(state, latencies);
	if (!latencies.empty())
		state.counters["max_us"] = *std::max_element(latencies.begin(), latencies.end());
	state.counters["fill_s"] = server.fFillSeconds;
	state.SetLabel(nKind == 0 ? "all time" : nKind == 1 ? "month" : nKind == 2 ? "week" : nKind == 3 ? "day" :
		nKind == 4 ? "high-score check" : "replay");
}

// ---- a crowd of accounts ---------------------------------------------------------------------------

const int k_nCrowdAccounts = 100000;
const int k_nTiedPlayers = 100000;
const int k_nIdentities = 50000;

struct CrowdServer : BenchCore
{
	double fFillSeconds = 0;

	CrowdServer()
	{
		ServerStore& store = core.StoreForTests();
		const auto fillStart = std::chrono::steady_clock::now();
		store.SetPageCacheBytes(1024LL << 20);
		auto seed = std::make_unique<ServerStore::Write>(store);
		std::mt19937 random(13);
		for (int i = 0; i < k_nCrowdAccounts; ++i)
		{
			if (i % 20000 == 19999)
			{
				if (!seed->Commit())
					std::abort();
				seed = std::make_unique<ServerStore::Write>(store);
			}
			char szCredential[33];
			std::snprintf(szCredential, sizeof szCredential, "%032x", i + 1);
			const int64_t nUser = AddUserWithCredential(store, "Player " + std::to_string(i + 1), szCredential);
			// Every player reaches the same score, at some time of the last 60 days.
			StoreBoardKey key;
			key.sLeaderboard = "LEADERBOARD_5";
			key.nLevelId = 3072;
			if (i < k_nTiedPlayers && !store.AddScore(nUser, key, 5000, k_nNow - static_cast<int64_t>(random() % (60 * 86400)),
					ReplayBlobBytes(1)))
				std::abort();
			if (i < k_nIdentities)
			{
				char szToken[33];
				std::snprintf(szToken, sizeof szToken, "%032x", i + 7);
				if (!AddSocialWithToken(store, "player" + std::to_string(i), "Player " + std::to_string(random() % 100000), szToken,
						nUser))
					std::abort();
			}
		}
		if (!seed->Commit())
			std::abort();
		store.SetPageCacheBytes(2048LL << 10);
		fFillSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - fillStart).count();
	}
};

CrowdServer& Crowd()
{
	static CrowdServer s_server;
	return s_server;
}

// Requests of one kind on the crowd's store, each timed.
void RunOnCrowd(benchmark::State& state, const std::vector<ServerRequest>& requests)
{
	CrowdServer& server = Crowd();
	Percentiles(state, TimeRequests(state, server.core, requests));
	state.counters["fill_s"] = server.fFillSeconds;
}

// The addUser script (its write synced, as every write is), then the store's part of making an
// account alone, a thousand in one write.
void BM_AccountCreation(benchmark::State& state)
{
	CrowdServer& server = Crowd();
	ServerRequest request;
	request.sMethod = "POST";
	request.sPath = "/addUser.php";
	request.sBody = "gameId=0";
	RunOnCrowd(state, {request});
	std::vector<double> storeLatencies;
	ServerStore& store = server.core.StoreForTests();
	ServerStore::Write write(store);
	for (int i = 0; i < 1000; ++i)
	{
		const auto start = std::chrono::steady_clock::now();
		if (store.AddUser("Player", k_nNow) <= 0)
			state.SkipWithError("an account was not made");
		storeLatencies.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
	}
	write.Commit();
	Percentiles(state, storeLatencies, "store_");
}

// The all-time board read by players at every place among the ties.
void BM_TiedLeaderboard(benchmark::State& state)
{
	std::vector<ServerRequest> requests;
	std::mt19937 random(21);
	for (int i = 0; i < 512; ++i)
	{
		const int nUser = 1 + static_cast<int>(random() % k_nTiedPlayers);
		char szCredential[33];
		std::snprintf(szCredential, sizeof szCredential, "%032x", nUser);
		ServerRequest request;
		request.sMethod = "POST";
		request.sPath = "/getLeaderboardData.php";
		request.sBody = "userId=" + std::to_string(nUser) + "&userSuh=" + szCredential + "&leaderboard=LEADERBOARD_5&topCount=10"
			"&friendCount=10&neighborCount=1&gameId=0&levelId=3072&mode=0&timeperiod=" + std::to_string(state.range(0));
		requests.push_back(request);
	}
	RunOnCrowd(state, requests);
	state.SetLabel(state.range(0) == 0 ? "all time" : "month");
}

void BM_FriendList(benchmark::State& state)
{
	std::vector<ServerRequest> requests;
	std::mt19937 random(23);
	for (int i = 0; i < 512; ++i)
	{
		char szToken[33];
		std::snprintf(szToken, sizeof szToken, "%032x", static_cast<int>(random() % k_nIdentities) + 7);
		ServerRequest request;
		request.sMethod = "POST";
		request.sPath = "/social/friends";
		request.sBody = std::string("access_token=") + szToken;
		requests.push_back(request);
	}
	RunOnCrowd(state, requests);
}

BENCHMARK(BM_Login);
BENCHMARK(BM_LeaderboardData);
BENCHMARK(BM_LeaderboardDataToday);
BENCHMARK(BM_LeaderboardDataMonth);
BENCHMARK(BM_News);
BENCHMARK(BM_PostHighScore20KB)->Iterations(2000);
BENCHMARK(BM_Challenges);
BENCHMARK(BM_Storage100KB);
BENCHMARK(BM_Mix);
BENCHMARK(BM_BigLeaderboard)->DenseRange(0, 5)->Iterations(2000);
BENCHMARK(BM_AccountCreation)->Iterations(200);
BENCHMARK(BM_TiedLeaderboard)->Arg(0)->Arg(1)->Iterations(2000);
BENCHMARK(BM_FriendList)->Iterations(2000);
}

// Each row with a stated target says whether it met it.
int main(int argc, char** argv)
{
	// As the daemon's start-up does, before any store opens.
	ServerStore::ConfigureSqlite();
	return BenchTargets_Main(argc, argv,
		{{"BM_BigLeaderboard", 2000.0}},
		{{"BM_Mix", "requests_per_s", BenchRelation::AtLeast, 10000.0},
			{"BM_AccountCreation", "store_p50_us", BenchRelation::AtMost, 200.0},
			{"BM_TiedLeaderboard", "p50_us", BenchRelation::AtMost, 2000.0},
			{"BM_FriendList", "p50_us", BenchRelation::AtMost, 2000.0}});
}
