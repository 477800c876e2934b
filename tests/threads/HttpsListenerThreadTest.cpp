// The HTTPS listener's hand-over between its event loops and its handler threads, checked by
// ThreadSanitizer: many clients at once, each request handed to a handler thread and its answer
// handed back to the connection's own event loop, then a stop while handler calls are under way;
// and its watchdog closing silent and slow connections, and making way for waiting clients, while
// their event loops finish handshakes and read requests.
#include "server/HttpsListener.h"
#include "server/HttpsTestSite.h"
#include "server/LocalCa.h"
#include "server/SilentTlsCrowd.h"
#include "server/TlsTestClient.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace HttpsTest;

struct Calls
{
	std::atomic<int> nCalls{0};
	std::atomic<int> nAtOnce{0};
	std::atomic<int> nMostAtOnce{0};
};

// Answers with the path and body it was given, after a short wait that lets calls overlap.
void EchoAfterAWhile(const ServerRequest& request, ServerResponse* pResponse, void* pUser)
{
	auto* pCalls = static_cast<Calls*>(pUser);
	++pCalls->nCalls;
	const int nAtOnce = ++pCalls->nAtOnce;
	int nMost = pCalls->nMostAtOnce;
	while (nAtOnce > nMost && !pCalls->nMostAtOnce.compare_exchange_weak(nMost, nAtOnce))
	{
	}
	std::this_thread::sleep_for(std::chrono::milliseconds(2));
	--pCalls->nAtOnce;
	pResponse->nStatus = 200;
	pResponse->sContentType = "text/plain";
	pResponse->sBody = request.sPath + ":" + request.sBody;
}

// One client on one keep-alive connection to sBase; the number of answers that came back right.
// The address is passed in, read before the clients start: the listener forgets its port when it
// stops, which a test may do while its clients still send.
int RunClient(const std::string& sBase, const std::string& sCaPem, int nClient, int nRequests)
{
	CURL* pCurl = NewHandle(sCaPem, 30L);
	int nRight = 0;
	for (int i = 0; i < nRequests; ++i)
	{
		const std::string sPath = "/c" + std::to_string(nClient) + ".php";
		const std::string sBody = "n=" + std::to_string(i);
		if (Answered(Perform(pCurl, sBase + sPath, &sBody, Body::Form), sPath + ":" + sBody))
			++nRight;
	}
	curl_easy_cleanup(pCurl);
	return nRight;
}

// Every client at once, each on its own connection; the number of answers that came back right.
int RunClients(const Site& site, int nClients, int nRequests)
{
	const std::string sBase = site.Url("");
	std::atomic<int> nRight{0};
	std::vector<std::thread> clients;
	for (int i = 0; i < nClients; ++i)
		clients.emplace_back([&, i] { nRight += RunClient(sBase, site.pems.sCaCertificate, i, nRequests); });
	for (std::thread& client : clients)
		client.join();
	return nRight;
}

TEST(HttpsListenerThreads, ManyClientsEachGetTheirOwnAnswers)
{
	Calls calls;
	HttpsListenerOptions options;
	options.nWorkerThreads = 2;
	options.nHandlerThreads = 4;
	Site site;
	ASSERT_TRUE(site.Start(options, EchoAfterAWhile, &calls));
	const int k_nClients = 8, k_nRequests = 10;
	EXPECT_EQ(RunClients(site, k_nClients, k_nRequests), k_nClients * k_nRequests);
	site.listener.Finalise();
	EXPECT_EQ(calls.nCalls.load(), k_nClients * k_nRequests);
	EXPECT_LE(calls.nMostAtOnce.load(), options.nHandlerThreads);
	EXPECT_GT(calls.nMostAtOnce.load(), 1);
}

// The same for a batch, one request after another.
void EchoEachAfterAWhile(const ServerRequest* const* ppRequests, ServerResponse* const* ppResponses, size_t nCount,
	void* pUser)
{
	for (size_t i = 0; i < nCount; ++i)
		EchoAfterAWhile(*ppRequests[i], ppResponses[i], pUser);
}

// The odd clients' requests go to the slow lane.
bool OddClientsAreSlow(const ServerRequest& request, void*)
{
	const size_t nDot = request.sPath.find('.');
	return nDot != std::string::npos && nDot > 0 && (request.sPath[nDot - 1] - '0') % 2 == 1;
}

// Two lanes of requests, each answer still reaching its own client: handed to the two lanes'
// handler threads, or with the quick ones answered on the event loops beside the slow lane's
// threads or its one thread of batches. The most calls at once say where the requests ran.
struct LaneCase
{
	const char* szName;
	bool bQuickAtOnce;
	bool bSlowInBatches;
	int nMostAtOnce;   // two event loops, two handler threads a lane or one for the batches
};

class HttpsListenerLanes : public ::testing::TestWithParam<LaneCase>
{
};

TEST_P(HttpsListenerLanes, EachAnswerReachesItsOwnClient)
{
	const LaneCase& c = GetParam();
	Calls calls;
	HttpsListenerOptions options;
	options.nWorkerThreads = 2;
	options.nHandlerThreads = 2;
	options.pfnSlow = OddClientsAreSlow;
	options.bQuickAtOnce = c.bQuickAtOnce;
	options.pfnSlowBatch = c.bSlowInBatches ? EchoEachAfterAWhile : nullptr;
	Site site;
	ASSERT_TRUE(site.Start(options, EchoAfterAWhile, &calls));
	const int k_nClients = 8, k_nRequests = 10;
	EXPECT_EQ(RunClients(site, k_nClients, k_nRequests), k_nClients * k_nRequests);
	site.listener.Finalise();
	EXPECT_EQ(calls.nCalls.load(), k_nClients * k_nRequests);
	EXPECT_LE(calls.nMostAtOnce.load(), c.nMostAtOnce);
}

INSTANTIATE_TEST_SUITE_P(HttpsListenerThreads, HttpsListenerLanes,
	::testing::Values(LaneCase{"TwoLanesOfHandlerThreads", false, false, 4},
		LaneCase{"QuickRequestsAtOnceBesideTheSlowLane", true, false, 4},
		LaneCase{"QuickRequestsAtOnceBesideSlowOnesInBatches", true, true, 3}),
	[](const ::testing::TestParamInfo<LaneCase>& info) { return std::string(info.param.szName); });

// A crowd of silent connections fills every place and waits in the backlog, opening each connection
// again as it is closed, while slow clients trickle their heads and ordinary clients ask: the
// watchdog closes the silent ones past their first request's time and makes way for the waiting
// ones, the handshake hook marks connections on their event loops, and every ordinary client is
// answered.
TEST(HttpsListenerThreads, SilentAndSlowConnectionsGiveWayWhileClientsAreAnswered)
{
	std::string sWhy;
	if (!SilentTlsCrowd::AllowOpenFiles(1024, &sWhy))
	{
		GTEST_SKIP() << sWhy;
	}
	Calls calls;
	HttpsListenerOptions options;
	options.nWorkerThreads = 2;
	options.nMaxConnections = 16;
	options.nTimeoutSeconds = 30;
	options.nRequestSeconds = 2;
	options.nFirstRequestSeconds = 1;
	Site site;
	ASSERT_TRUE(site.Start(options, EchoAfterAWhile, &calls));
	SilentTlsCrowd crowd;
	ASSERT_TRUE(crowd.Start(site.Port(), 48));
	ASSERT_TRUE(crowd.WaitForSilent(options.nMaxConnections * 7 / 8, 20000));
	std::atomic<bool> bStop{false};
	std::vector<std::thread> slow;
	for (int i = 0; i < 2; ++i)
		slow.emplace_back([&] {
			while (!bStop)
			{
				TlsTestClient client;
				if (!client.Connect(site.Port()) || !client.Send("POST /slow.php HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: "))
					continue;
				while (!bStop && !client.WaitReadable(100))
					client.Send("a");
			}
		});
	EXPECT_EQ(RunClients(site, 3, 4), 12);
	bStop = true;
	for (std::thread& thread : slow)
		thread.join();
	EXPECT_GT(crowd.Closed(), 0);
	crowd.Stop();
	site.listener.Finalise();
	EXPECT_EQ(calls.nCalls.load(), 12);
}

TEST(HttpsListenerThreads, StopsWhileClientsAreStillSending)
{
	Calls calls;
	Site site;
	ASSERT_TRUE(site.Start(HttpsListenerOptions(), EchoAfterAWhile, &calls));
	const std::string sBase = site.Url("");
	std::vector<std::thread> clients;
	for (int i = 0; i < 6; ++i)
		clients.emplace_back([&, i] { RunClient(sBase, site.pems.sCaCertificate, i, 50); });
	for (int i = 0; i < 2000 && calls.nCalls < 12; ++i)
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	site.listener.Finalise();
	for (std::thread& client : clients)
		client.join();
	EXPECT_GE(calls.nCalls.load(), 12);
	EXPECT_EQ(calls.nAtOnce.load(), 0);
}
}
