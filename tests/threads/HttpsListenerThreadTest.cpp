// The HTTPS listener's hand-over between its event loops and its handler threads, checked by
// ThreadSanitizer: many clients at once, each request handed to a handler thread and its answer
// handed back to the connection's own event loop, then a stop while handler calls are under way.
#include "server/HttpsListener.h"
#include "server/LocalCa.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace
{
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

size_t Collect(char* pData, size_t nSize, size_t nCount, void* pUser)
{
	static_cast<std::string*>(pUser)->append(pData, nSize * nCount);
	return nSize * nCount;
}

// One client on one keep-alive connection; the number of answers that came back right.
int RunClient(int nPort, const std::string& sCa, int nClient, int nRequests)
{
	CURL* pCurl = curl_easy_init();
	curl_blob blob{const_cast<char*>(sCa.data()), sCa.size(), CURL_BLOB_COPY};
	curl_easy_setopt(pCurl, CURLOPT_CAINFO_BLOB, &blob);
	curl_easy_setopt(pCurl, CURLOPT_NOSIGNAL, 1L);
	curl_easy_setopt(pCurl, CURLOPT_NOPROXY, "*");
	curl_easy_setopt(pCurl, CURLOPT_TIMEOUT, 30L);
	curl_easy_setopt(pCurl, CURLOPT_WRITEFUNCTION, Collect);
	int nRight = 0;
	for (int i = 0; i < nRequests; ++i)
	{
		const std::string sPath = "/c" + std::to_string(nClient) + ".php";
		const std::string sBody = "n=" + std::to_string(i);
		const std::string sUrl = "https://127.0.0.1:" + std::to_string(nPort) + sPath;
		std::string sAnswer;
		curl_easy_setopt(pCurl, CURLOPT_URL, sUrl.c_str());
		curl_easy_setopt(pCurl, CURLOPT_POSTFIELDS, sBody.c_str());
		curl_easy_setopt(pCurl, CURLOPT_WRITEDATA, &sAnswer);
		long nStatus = 0;
		if (curl_easy_perform(pCurl) == CURLE_OK && curl_easy_getinfo(pCurl, CURLINFO_RESPONSE_CODE, &nStatus) == CURLE_OK &&
			nStatus == 200 && sAnswer == sPath + ":" + sBody)
			++nRight;
	}
	curl_easy_cleanup(pCurl);
	return nRight;
}

TEST(HttpsListenerThreads, ManyClientsEachGetTheirOwnAnswers)
{
	LocalCaPems pems;
	ASSERT_TRUE(LocalCa_Make(LocalCaLeafSpec(), &pems));
	Calls calls;
	HttpsListener listener;
	HttpsListenerOptions options;
	options.nWorkerThreads = 2;
	options.nHandlerThreads = 4;
	ASSERT_TRUE(listener.Initialise(pems.sLeafCertificate, pems.sLeafKey, options, EchoAfterAWhile, &calls));
	const int k_nClients = 8, k_nRequests = 10;
	std::atomic<int> nRight{0};
	std::vector<std::thread> clients;
	for (int i = 0; i < k_nClients; ++i)
		clients.emplace_back([&, i] { nRight += RunClient(listener.GetPort(), pems.sCaCertificate, i, k_nRequests); });
	for (std::thread& client : clients)
		client.join();
	listener.Finalise();
	EXPECT_EQ(nRight.load(), k_nClients * k_nRequests);
	EXPECT_EQ(calls.nCalls.load(), k_nClients * k_nRequests);
	EXPECT_LE(calls.nMostAtOnce.load(), options.nHandlerThreads);
	EXPECT_GT(calls.nMostAtOnce.load(), 1);
}

// The odd clients' requests go to the slow lane.
bool OddClientsAreSlow(const ServerRequest& request, void*)
{
	const size_t nDot = request.sPath.find('.');
	return nDot != std::string::npos && nDot > 0 && (request.sPath[nDot - 1] - '0') % 2 == 1;
}

// Two lanes of handlers take their requests from the event loops at once, and each answer still
// reaches its own client.
TEST(HttpsListenerThreads, TwoLanesEachAnswerTheirOwnClients)
{
	LocalCaPems pems;
	ASSERT_TRUE(LocalCa_Make(LocalCaLeafSpec(), &pems));
	Calls calls;
	HttpsListener listener;
	HttpsListenerOptions options;
	options.nWorkerThreads = 2;
	options.nHandlerThreads = 2;
	options.pfnSlow = OddClientsAreSlow;
	ASSERT_TRUE(listener.Initialise(pems.sLeafCertificate, pems.sLeafKey, options, EchoAfterAWhile, &calls));
	const int k_nClients = 8, k_nRequests = 10;
	std::atomic<int> nRight{0};
	std::vector<std::thread> clients;
	for (int i = 0; i < k_nClients; ++i)
		clients.emplace_back([&, i] { nRight += RunClient(listener.GetPort(), pems.sCaCertificate, i, k_nRequests); });
	for (std::thread& client : clients)
		client.join();
	listener.Finalise();
	EXPECT_EQ(nRight.load(), k_nClients * k_nRequests);
	EXPECT_EQ(calls.nCalls.load(), k_nClients * k_nRequests);
	EXPECT_LE(calls.nMostAtOnce.load(), 2 * options.nHandlerThreads);
}

// The quick requests answered on the event loops while the slow lane's threads answer theirs:
// each answer still reaches its own client, and the slow lane alone is ever handed over.
TEST(HttpsListenerThreads, QuickRequestsAtOnceBesideTheSlowLane)
{
	LocalCaPems pems;
	ASSERT_TRUE(LocalCa_Make(LocalCaLeafSpec(), &pems));
	Calls calls;
	HttpsListener listener;
	HttpsListenerOptions options;
	options.nWorkerThreads = 2;
	options.nHandlerThreads = 2;
	options.pfnSlow = OddClientsAreSlow;
	options.bQuickAtOnce = true;
	ASSERT_TRUE(listener.Initialise(pems.sLeafCertificate, pems.sLeafKey, options, EchoAfterAWhile, &calls));
	const int k_nClients = 8, k_nRequests = 10;
	std::atomic<int> nRight{0};
	std::vector<std::thread> clients;
	for (int i = 0; i < k_nClients; ++i)
		clients.emplace_back([&, i] { nRight += RunClient(listener.GetPort(), pems.sCaCertificate, i, k_nRequests); });
	for (std::thread& client : clients)
		client.join();
	listener.Finalise();
	EXPECT_EQ(nRight.load(), k_nClients * k_nRequests);
	EXPECT_EQ(calls.nCalls.load(), k_nClients * k_nRequests);
	// Two event loops and two slow handlers.
	EXPECT_LE(calls.nMostAtOnce.load(), options.nWorkerThreads + options.nHandlerThreads);
}

TEST(HttpsListenerThreads, StopsWhileClientsAreStillSending)
{
	LocalCaPems pems;
	ASSERT_TRUE(LocalCa_Make(LocalCaLeafSpec(), &pems));
	Calls calls;
	HttpsListener listener;
	ASSERT_TRUE(listener.Initialise(pems.sLeafCertificate, pems.sLeafKey, HttpsListenerOptions(), EchoAfterAWhile, &calls));
	const int nPort = listener.GetPort();
	std::vector<std::thread> clients;
	for (int i = 0; i < 6; ++i)
		clients.emplace_back([&, i] { RunClient(nPort, pems.sCaCertificate, i, 50); });
	for (int i = 0; i < 2000 && calls.nCalls < 12; ++i)
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	listener.Finalise();
	for (std::thread& client : clients)
		client.join();
	EXPECT_GE(calls.nCalls.load(), 12);
	EXPECT_EQ(calls.nAtOnce.load(), 0);
}
}
