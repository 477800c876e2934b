#include "server/HttpsListener.h"
#include "server/HttpsTestSite.h"
#include "server/LocalCa.h"
#include "server/SilentTlsCrowd.h"
#include "server/TlsTestClient.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include "support/CaseName.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace HttpsTest;

void EchoHandler(const ServerRequest& request, ServerResponse* pResponse, void* pUser)
{
	++*static_cast<std::atomic<int>*>(pUser);
	pResponse->nStatus = 200;
	pResponse->sContentType = "application/json";
	pResponse->sBody = "{\"path\":\"" + request.sPath + "\",\"query\":\"" + request.sQuery + "\",\"bytes\":" +
		std::to_string(request.sBody.size()) + "}";
}

struct ListenerCase
{
	const char* szName;
	LocalCaLeafSpec leaf;
	bool bTrustOtherCa;
	bool bSystemStore;
	bool bReaches;
};

LocalCaLeafSpec Leaf(long nOffset, const char* szDns)
{
	LocalCaLeafSpec spec;
	spec.nLeafStartOffsetSeconds = nOffset;
	spec.sDnsName = szDns;
	return spec;
}

class HttpsListenerTrust : public ::testing::TestWithParam<ListenerCase> {};

TEST_P(HttpsListenerTrust, ClientReachesOnlyThroughTheLocalCa)
{
	const ListenerCase& c = GetParam();
	std::atomic<int> nCalls{0};
	Site site;
	ASSERT_TRUE(site.Start(HttpsListenerOptions(), EchoHandler, &nCalls, c.leaf));
	ASSERT_GT(site.Port(), 0);

	std::string sTrusted = site.pems.sCaCertificate;
	if (c.bTrustOtherCa)
	{
		LocalCaPems other;
		ASSERT_TRUE(LocalCa_Make(LocalCaLeafSpec(), &other));
		sTrusted = other.sCaCertificate;
	}
	if (c.bSystemStore)
		sTrusted.clear();
	const std::string sBody = "a=1";
	const Result result = Fetch(site.Url("/getServerStatus.php?x=%41"), sTrusted, &sBody);
	if (c.bReaches)
	{
		EXPECT_TRUE(Answered(result, "{\"path\":\"/getServerStatus.php\",\"query\":\"x=%41\",\"bytes\":3}")) << c.szName;
		EXPECT_EQ(nCalls.load(), 1);
	}
	else
	{
		EXPECT_EQ(result.eCode, CURLE_PEER_FAILED_VERIFICATION) << c.szName << ": " << curl_easy_strerror(result.eCode);
		EXPECT_EQ(nCalls.load(), 0);
	}
	site.listener.Finalise();
}

INSTANTIATE_TEST_SUITE_P(Leaves, HttpsListenerTrust, ::testing::Values(
	ListenerCase{"the local CA", LocalCaLeafSpec(), false, false, true},
	ListenerCase{"system store", LocalCaLeafSpec(), false, true, false},
	ListenerCase{"a second local CA", LocalCaLeafSpec(), true, false, false},
	ListenerCase{"expired leaf", Leaf(-40L * 86400, "localhost"), false, false, false},
	ListenerCase{"leaf for another name", Leaf(0, "example.org"), false, false, false}), CaseName());

class HttpsListenerLimits : public ::testing::Test
{
protected:
	void SetUp() override
	{
		HttpsListenerOptions options;
		options.nTimeoutSeconds = 1;
		ASSERT_TRUE(site.Start(options, EchoHandler, &nCalls));
	}
	std::atomic<int> nCalls{0};
	Site site;
	LocalCaPems& pems = site.pems;
	HttpsListener& listener = site.listener;
};

TEST_F(HttpsListenerLimits, ListensOnLoopbackOnly)
{
	const Result viaLoopback = site.Fetch("/x.php");
	EXPECT_EQ(viaLoopback.eCode, CURLE_OK);
	EXPECT_EQ(viaLoopback.sPrimaryIp, "127.0.0.1");
	// Another loopback address reaches a socket bound to every address, never one bound to 127.0.0.1.
	const Result viaOther = Fetch(site.Url("/x.php", "127.0.0.2"), pems.sCaCertificate);
	EXPECT_EQ(viaOther.eCode, CURLE_COULDNT_CONNECT);
}

TEST_F(HttpsListenerLimits, RefusesABodyAboveOneMegabyte)
{
	// Refused from its head, before a byte of the body is read. Its client sends the head alone:
	// one that went on sending its two megabytes could meet the closed connection's reset before
	// it read the refusal (curl did so on a busy machine).
	TlsTestClient large;
	ASSERT_TRUE(large.Connect(listener.GetPort()));
	ASSERT_TRUE(large.Send("POST /postHighScore.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 2097152\r\n\r\n"));
	const std::string sReply = large.ReadUntilClosed(5000);
	EXPECT_EQ(sReply.rfind("HTTP/1.1 413", 0), 0u) << sReply;
	EXPECT_EQ(nCalls.load(), 0);
	const std::string sFits(1024 * 1024, 'a');
	EXPECT_EQ(site.Fetch("/postHighScore.php", &sFits).nStatus, 200);
}

TEST_F(HttpsListenerLimits, ClosesASilentConnectionAfterTheTimeOut)
{
	const int nSocket = socket(AF_INET, SOCK_STREAM, 0);
	ASSERT_GE(nSocket, 0);
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_port = htons(static_cast<uint16_t>(listener.GetPort()));
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	ASSERT_EQ(connect(nSocket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
	const auto start = std::chrono::steady_clock::now();
	pollfd fd{nSocket, POLLIN, 0};
	ASSERT_EQ(poll(&fd, 1, 5000), 1);
	char byte = 0;
	EXPECT_EQ(recv(nSocket, &byte, 1, 0), 0);   // closed by the server, nothing sent
	const double fSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	EXPECT_GE(fSeconds, 0.5);
	EXPECT_LT(fSeconds, 4.0);
	close(nSocket);
}

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
	return std::chrono::duration<double>(Clock::now() - start).count();
}

// A listener with short limits, and helpers to reach it.
class HttpsListenerBounds : public ::testing::Test
{
protected:
	void Start(const HttpsListenerOptions& options) { ASSERT_TRUE(site.Start(options, EchoHandler, &nCalls)); }
	Result Get(const char* szPath = "/x.php") { return site.Fetch(szPath); }
	// Waits up to ten seconds for the listener to judge the heads sent so far, that is until the
	// budget holds at least nBytes; true when it does.
	bool BudgetHolds(size_t nBytes)
	{
		const auto deadline = Clock::now() + std::chrono::seconds(10);
		while (listener.GetBodyBytesInFlight() < nBytes && Clock::now() < deadline)
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		return listener.GetBodyBytesInFlight() >= nBytes;
	}

	// Waits up to twenty seconds for bDone() to hold; true when it does.
	template <class Done>
	static bool WaitUntil(Done bDone)
	{
		const auto deadline = Clock::now() + std::chrono::seconds(20);
		while (!bDone() && Clock::now() < deadline)
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		return bDone();
	}

	std::atomic<int> nCalls{0};
	Site site;
	LocalCaPems& pems = site.pems;
	HttpsListener& listener = site.listener;
};

const char* const k_szSlowHead = "POST /slow.php HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";

// A client that sends one byte of its head every 100 ms until the server ends the connection or
// 10 s pass; returns how long the server let it go on, or a negative time when it never did.
double TrickleHead(int nPort)
{
	TlsTestClient client;
	if (!client.Connect(nPort) || !client.Send(k_szSlowHead))
		return -1.0;
	const auto start = Clock::now();
	while (SecondsSince(start) < 10.0)
	{
		if (client.WaitReadable(100))
			return SecondsSince(start);
		client.Send("a");
	}
	return -1.0;
}

TEST_F(HttpsListenerBounds, SlowClientsHoldNoOneElseAndLastNoLongerThanTheRequestTime)
{
	HttpsListenerOptions options;
	options.nWorkerThreads = 2;
	options.nTimeoutSeconds = 5;
	options.nRequestSeconds = 2;
	Start(options);
	// Twice as many slow clients as event loops: with a thread held per connection, nobody else
	// would get through until they gave up.
	std::vector<double> slowSeconds(4, 0.0);
	std::vector<std::thread> slow;
	for (size_t i = 0; i < slowSeconds.size(); ++i)
		slow.emplace_back([this, &slowSeconds, i] { slowSeconds[i] = TrickleHead(listener.GetPort()); });
	// Asked once every slow client's head has begun to arrive.
	EXPECT_TRUE(WaitUntil([this] { return listener.ReceivingForTests() >= 4; })) << listener.ReceivingForTests();
	for (int i = 0; i < 5; ++i)
	{
		const Result result = Get();
		EXPECT_EQ(result.eCode, CURLE_OK) << curl_easy_strerror(result.eCode);
		EXPECT_EQ(result.nStatus, 200);
	}
	for (std::thread& thread : slow)
		thread.join();
	for (double fSeconds : slowSeconds)
	{
		// Ended by the whole-request limit, though every byte came well inside the read time-out.
		EXPECT_GE(fSeconds, 1.5);
		EXPECT_LT(fSeconds, 4.5);
	}
	EXPECT_EQ(nCalls.load(), 5);
}

// Reads up to nLimit bytes of 'a' into curl's chunked upload, counting what it hands over.
struct ChunkedSource
{
	size_t nLimit = 0;
	size_t nSent = 0;
};

size_t ReadChunked(char* pBuffer, size_t nSize, size_t nCount, void* pUser)
{
	auto* pSource = static_cast<ChunkedSource*>(pUser);
	const size_t nBytes = std::min(nSize * nCount, pSource->nLimit - pSource->nSent);
	std::memset(pBuffer, 'a', nBytes);
	pSource->nSent += nBytes;
	return nBytes;
}

TEST_F(HttpsListenerBounds, RefusesAChunkedBodyWithoutReadingIt)
{
	Start(HttpsListenerOptions());
	ChunkedSource source;
	source.nLimit = 64 * 1024 * 1024;
	CURL* pCurl = NewHandle(pems.sCaCertificate, 20L);
	const std::string sUrl = site.Url("/postHighScore.php");
	curl_easy_setopt(pCurl, CURLOPT_URL, sUrl.c_str());
	curl_easy_setopt(pCurl, CURLOPT_POST, 1L);
	curl_easy_setopt(pCurl, CURLOPT_READFUNCTION, ReadChunked);
	curl_easy_setopt(pCurl, CURLOPT_READDATA, &source);
	curl_slist* pHeaders = curl_slist_append(nullptr, "Transfer-Encoding: chunked");
	pHeaders = curl_slist_append(pHeaders, "Expect:");
	curl_easy_setopt(pCurl, CURLOPT_HTTPHEADER, pHeaders);
	std::string sBody;
	curl_easy_setopt(pCurl, CURLOPT_WRITEDATA, &sBody);
	const CURLcode eCode = curl_easy_perform(pCurl);
	long nStatus = 0;
	curl_easy_getinfo(pCurl, CURLINFO_RESPONSE_CODE, &nStatus);
	curl_easy_cleanup(pCurl);
	curl_slist_free_all(pHeaders);
	// The refusal may reach curl while it is still sending; either way the server read little of
	// the body and never handed it on.
	EXPECT_TRUE(nStatus == 411 || eCode == CURLE_SEND_ERROR) << nStatus << " " << curl_easy_strerror(eCode);
	EXPECT_LT(source.nSent, 16u * 1024 * 1024);
	EXPECT_EQ(nCalls.load(), 0);
	EXPECT_EQ(Get().nStatus, 200);
}

// A body whose length is stated twice is refused before anything reads it, whichever length
// comes first: a reader in front that took the other one would see the rest as a second request.
TEST_F(HttpsListenerBounds, RefusesABodyWhoseLengthIsStatedTwice)
{
	Start(HttpsListenerOptions());
	for (const char* szLengths : {"Content-Length: 0\r\nContent-Length: 50\r\n", "Content-Length: 50\r\ncontent-length: 0\r\n",
			 "Content-Length: 50\r\nContent-Length: 50\r\n"})
	{
		TlsTestClient client;
		ASSERT_TRUE(client.Connect(listener.GetPort()));
		client.Send(std::string("POST /postHighScore.php HTTP/1.1\r\nHost: 127.0.0.1\r\n") + szLengths + "\r\n" +
			"GET /x.php HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" + std::string(50 - 40, 'a'));
		const std::string sReply = client.ReadUntilClosed(5000);
		EXPECT_EQ(sReply.rfind("HTTP/1.1 400", 0), 0u) << szLengths << sReply;
		EXPECT_EQ(sReply.find("HTTP/1.1 200"), std::string::npos) << szLengths << sReply;
	}
	EXPECT_EQ(nCalls.load(), 0);
	EXPECT_EQ(Get().nStatus, 200) << "one length is served as before";
}

// A head whose fields another reader could take otherwise is refused before any of it is handled:
// a name with white space before its colon (which a proxy may read as the length or the chunking
// itself), a value holding a bare CR, a NUL or another control byte, and a second host. The
// would-be second request behind it is never answered.
TEST_F(HttpsListenerBounds, RefusesHeaderFieldsAnotherReaderCouldTakeOtherwise)
{
	Start(HttpsListenerOptions());
	using namespace std::string_literals;
	for (const std::string& sField : {"Content-Length : 50\r\n"s, "Content-Length\t: 50\r\n"s, "Transfer-Encoding : chunked\r\n"s,
			 "X-Note: a\rContent-Length: 50\r\n"s, "X-Note: a\x01b\r\n"s, "X-Note: a\x7f\r\n"s, "Host: example.org\r\n"s,
			 "X-Note: a\0Content-Length: 50\r\n"s, "X-Note: a\0b\r\n"s, "X-Note: a\0\r\n"s, "X-Note: \0\r\n"s,
			 "X-Note:\0 a\r\n"s})
	{
		TlsTestClient client;
		ASSERT_TRUE(client.Connect(listener.GetPort()));
		client.Send("POST /postHighScore.php HTTP/1.1\r\nHost: 127.0.0.1\r\n" + sField + "Accept: */*\r\n\r\n" +
			"GET /x.php HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" + std::string(50 - 40, 'a'));
		const std::string sReply = client.ReadUntilClosed(5000);
		EXPECT_EQ(sReply.rfind("HTTP/1.1 400", 0), 0u) << sField << sReply;
		EXPECT_EQ(sReply.find("HTTP/1.1 200"), std::string::npos) << sField << sReply;
	}
	EXPECT_EQ(nCalls.load(), 0);
	EXPECT_EQ(Get().nStatus, 200) << "plain fields are served as before";
	// White space around a value, an empty value and line ends without their CR are no hidden bytes.
	TlsTestClient plain;
	ASSERT_TRUE(plain.Connect(listener.GetPort()));
	plain.Send("GET /x.php HTTP/1.1\nHost:127.0.0.1\nX-Empty:\r\nX-Note: \t a b \t\r\nConnection: close\n\n");
	const std::string sPlain = plain.ReadUntilClosed(5000);
	EXPECT_EQ(sPlain.rfind("HTTP/1.1 200", 0), 0u) << sPlain;
}

// How many answers a reply holds, counted by their status lines.
size_t CountAnswers(const std::string& sReply)
{
	size_t nAnswers = 0;
	for (size_t n = sReply.find("HTTP/1."); n != std::string::npos; n = sReply.find("HTTP/1.", n + 1))
		++nAnswers;
	return nAnswers;
}

struct LengthCase
{
	const char* szName;
	const char* szFields;
	const char* szBody;
	bool bHalfClose;   // the client says it has nothing more to send
};

class HttpsListenerLengths : public HttpsListenerBounds, public ::testing::WithParamInterface<LengthCase> {};

// A length the listener cannot take gets one clean refusal or a closed connection, never two heads
// run into each other, never a call to the handler, and never an answer to the request a reader
// that took another length would find behind it.
TEST_P(HttpsListenerLengths, ABadLengthGetsOneRefusalOrAClosedConnection)
{
	const LengthCase& c = GetParam();
	Start(HttpsListenerOptions());
	TlsTestClient client;
	ASSERT_TRUE(client.Connect(listener.GetPort()));
	client.Send(std::string("POST /postHighScore.php HTTP/1.1\r\nHost: 127.0.0.1\r\n") + c.szFields + "\r\n" + c.szBody);
	if (c.bHalfClose)
		shutdown(client.Socket(), SHUT_WR);
	const std::string sReply = client.ReadUntilClosed(5000);
	EXPECT_TRUE(sReply.empty() || (CountAnswers(sReply) == 1 && sReply.rfind("HTTP/1.1 400", 0) == 0 &&
		sReply.size() == sReply.find("\r\n\r\n") + 4)) << sReply;
	EXPECT_EQ(nCalls.load(), 0);
	EXPECT_EQ(Get().nStatus, 200) << "the listener serves on";
}

const char* const k_szHidden = "GET /x.php HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

INSTANTIATE_TEST_SUITE_P(Lengths, HttpsListenerLengths, ::testing::Values(
	LengthCase{"not a number", "Content-Length: abc\r\n", k_szHidden, false},
	LengthCase{"negative", "Content-Length: -40\r\n", k_szHidden, false},
	LengthCase{"signed", "Content-Length: +40\r\n", k_szHidden, false},
	LengthCase{"a list", "Content-Length: 40,40\r\n", k_szHidden, false},
	LengthCase{"empty", "Content-Length: \r\n", k_szHidden, false},
	LengthCase{"past 64 bits", "Content-Length: 99999999999999999999999\r\n", k_szHidden, false},
	LengthCase{"two that differ", "Content-Length: 0\r\nContent-Length: 40\r\n", k_szHidden, false},
	LengthCase{"longer than the body sent", "Content-Length: 50\r\n", "abc", true}), CaseName());

struct HostCase
{
	const char* szName;
	const char* szHead;
	bool bServed;
};

class HttpsListenerHosts : public HttpsListenerBounds, public ::testing::WithParamInterface<HostCase> {};

TEST_P(HttpsListenerHosts, AnHttp11RequestNeedsAHost)
{
	const HostCase& c = GetParam();
	Start(HttpsListenerOptions());
	TlsTestClient client;
	ASSERT_TRUE(client.Connect(listener.GetPort()));
	client.Send(c.szHead);
	const std::string sReply = client.ReadUntilClosed(5000);
	EXPECT_EQ(CountAnswers(sReply), 1u) << sReply;
	EXPECT_EQ(sReply.rfind(c.bServed ? "HTTP/1.1 200" : "HTTP/1.1 400", 0), 0u) << sReply;
	EXPECT_EQ(nCalls.load(), c.bServed ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Hosts, HttpsListenerHosts, ::testing::Values(
	HostCase{"HTTP 1.1 with a host", "GET /x.php HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", true},
	HostCase{"HTTP 1.1 without one", "GET /x.php HTTP/1.1\r\nConnection: close\r\n\r\n", false},
	HostCase{"a POST without one", "POST /x.php HTTP/1.1\r\nContent-Length: 2\r\nConnection: close\r\n\r\nab", false},
	HostCase{"HTTP 1.0 needs none", "GET /x.php HTTP/1.0\r\n\r\n", true}), CaseName());

struct HeadCase
{
	const char* szName;
	int nHeaders;
	size_t nValueBytes;
	bool bServed;
};

class HttpsListenerHeads : public HttpsListenerBounds, public ::testing::WithParamInterface<HeadCase> {};

TEST_P(HttpsListenerHeads, CapsTheCountAndSizeOfHeaders)
{
	const HeadCase& c = GetParam();
	Start(HttpsListenerOptions());
	TlsTestClient client;
	ASSERT_TRUE(client.Connect(listener.GetPort()));
	std::string sHead = "GET /x.php HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
	for (int i = 0; i < c.nHeaders; ++i)
		sHead += "X-Header-" + std::to_string(i) + ": " + std::string(c.nValueBytes, 'v') + "\r\n";
	sHead += "\r\n";
	// A head far past every limit may be cut off while it is still being sent.
	client.Send(sHead);
	const std::string sReply = client.ReadUntilClosed(5000);
	if (c.bServed)
	{
		EXPECT_EQ(sReply.rfind("HTTP/1.1 200", 0), 0u) << sReply;
		EXPECT_EQ(nCalls.load(), 1);
	}
	else
	{
		EXPECT_EQ(sReply.find("HTTP/1.1 200"), std::string::npos) << sReply;
		EXPECT_TRUE(sReply.empty() || sReply.rfind("HTTP/1.1 4", 0) == 0) << sReply;
		EXPECT_EQ(nCalls.load(), 0);
	}
}

INSTANTIATE_TEST_SUITE_P(Heads, HttpsListenerHeads, ::testing::Values(
	HeadCase{"forty short headers", 40, 10, true},
	HeadCase{"a hundred short headers", 100, 10, false},
	HeadCase{"one 64 KiB header", 1, 64 * 1024, false},
	HeadCase{"sixteen 4 KiB headers", 16, 4 * 1024, false},
	HeadCase{"8 MiB of headers", 2048, 4 * 1024, false}), CaseName());

TEST_F(HttpsListenerBounds, AnswersAPostWithoutALengthAtOnce)
{
	HttpsListenerOptions options;
	options.nTimeoutSeconds = 10;
	Start(options);
	TlsTestClient client;
	ASSERT_TRUE(client.Connect(listener.GetPort()));
	const auto start = Clock::now();
	ASSERT_TRUE(client.Send("POST /getServerStatus.php HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
	const std::string sReply = client.ReadUntilClosed(8000);
	// As an empty body, never after waiting out the read time-out for one.
	EXPECT_LT(SecondsSince(start), 5.0);
	EXPECT_EQ(sReply.rfind("HTTP/1.1 200", 0), 0u) << sReply;
	EXPECT_NE(sReply.find("\"bytes\":0}"), std::string::npos) << sReply;
}

TEST_F(HttpsListenerBounds, IdleKeepAliveConnectionsMakeWayForWaitingOnes)
{
	HttpsListenerOptions options;
	options.nWorkerThreads = 1;
	options.nMaxConnections = 4;
	options.nTimeoutSeconds = 30;
	Start(options);
	std::vector<CURL*> kept;
	for (int i = 0; i < options.nMaxConnections; ++i)
	{
		CURL* pCurl = NewHandle(pems.sCaCertificate);
		EXPECT_EQ(Perform(pCurl, site.Url("/x.php")).eCode, CURLE_OK);
		kept.push_back(pCurl);
	}
	// Every place is held by an idle keep-alive connection; a new client must not wait 30 s.
	const Result fresh = Get();
	EXPECT_EQ(fresh.eCode, CURLE_OK) << curl_easy_strerror(fresh.eCode);
	EXPECT_EQ(fresh.nStatus, 200);
	// The clients whose connections made way connect again on their next request.
	for (CURL* pCurl : kept)
	{
		EXPECT_EQ(Perform(pCurl, site.Url("/x.php")).eCode, CURLE_OK);
		curl_easy_cleanup(pCurl);
	}
	EXPECT_EQ(nCalls.load(), options.nMaxConnections * 2 + 1);
}

// How long an answered keep-alive client may stay silent and keep its place when others wait.
constexpr auto k_answeredSilence = std::chrono::milliseconds(1000);

// A client that comes back every 200 ms on its keep-alive connection for nMilliseconds, connecting
// again whenever an answer says the connection ends there; the number of its requests that met a
// connection ended without that word, or -1 when it could not connect. A request that comes after
// a longer silence than the listener allows (a loaded machine can hold the client's thread asleep
// that long) may find its connection made way, as any keep-alive client's may, and is not counted.
int RequestsCutOff(int nPort, int nMilliseconds)
{
	TlsTestClient client;
	bool bOpen = false;
	int nCutOff = 0;
	const auto end = Clock::now() + std::chrono::milliseconds(nMilliseconds);
	auto lastAnswer = Clock::now();
	while (Clock::now() < end)
	{
		const bool bWasOpen = bOpen;
		if (!bOpen)
		{
			client.Close();
			if (!client.Connect(nPort))
				return -1;
		}
		const bool bKeptInTime = !bWasOpen || Clock::now() - lastAnswer < k_answeredSilence;
		const std::string sAnswer = client.Send("GET /x.php HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n") ? client.ReadAnswer(10000) : "";
		nCutOff += sAnswer.empty() && bKeptInTime ? 1 : 0;
		bOpen = !sAnswer.empty() && sAnswer.find("\r\nConnection: close\r\n") == std::string::npos;
		lastAnswer = Clock::now();
		std::this_thread::sleep_for(std::chrono::milliseconds(200));
	}
	return nCutOff;
}

struct PlacesCase
{
	const char* szName;
	int nHandshakes;   // places held by handshakes that trickle in
	int nSilent;       // places held by connections that never say a word; the rest, by returning clients
};

class HttpsListenerPlaces : public HttpsListenerBounds, public ::testing::WithParamInterface<PlacesCase> {};

// At the limit, a waiting client gets a place without any other being cut off: clients in their
// handshake (however long a busy machine makes it) and clients that keep coming back are never
// closed under them; answers tell them to go instead, and they connect again in turn. Connections
// that never said a word make way.
TEST_P(HttpsListenerPlaces, AWaitingClientGetsInAndNoOtherIsCutOff)
{
	HttpsListenerOptions options;
	options.nWorkerThreads = 1;
	options.nMaxConnections = 4;
	options.nTimeoutSeconds = 30;
	Start(options);
	const int nPort = listener.GetPort();
	std::vector<TlsTestClient> silent(static_cast<size_t>(GetParam().nSilent));
	for (TlsTestClient& client : silent)
		ASSERT_TRUE(client.ConnectSilently(nPort));
	// Handshakes whose first record trickles in, a byte every 200 ms.
	std::vector<TlsTestClient> handshakes(static_cast<size_t>(GetParam().nHandshakes));
	const char aRecordHead[] = {0x16, 0x03, 0x01, 0x01, 0x00};
	for (TlsTestClient& client : handshakes)
	{
		ASSERT_TRUE(client.ConnectSilently(nPort));
		ASSERT_EQ(send(client.Socket(), aRecordHead, sizeof aRecordHead, MSG_NOSIGNAL), 5);
	}
	std::atomic<bool> bStop{false};
	std::atomic<bool> bHandshakeCut{false};
	std::thread trickle([&] {
		while (!bStop && !bHandshakeCut)
		{
			std::this_thread::sleep_for(std::chrono::milliseconds(200));
			const char cByte = 0;
			for (TlsTestClient& client : handshakes)
				bHandshakeCut = bHandshakeCut || client.WaitReadable(0) || send(client.Socket(), &cByte, 1, MSG_NOSIGNAL) != 1;
		}
	});
	std::vector<int> cutOff(static_cast<size_t>(options.nMaxConnections - GetParam().nHandshakes - GetParam().nSilent), -2);
	std::vector<std::thread> returning;
	for (size_t i = 0; i < cutOff.size(); ++i)
		returning.emplace_back([&, i] { cutOff[i] = RequestsCutOff(nPort, 4000); });
	// Asked once every place is taken.
	EXPECT_TRUE(WaitUntil([&] { return listener.ConnectionsForTests() >= options.nMaxConnections; }))
		<< listener.ConnectionsForTests() << " connections";
	const auto start = Clock::now();
	const Result waiting = Get();
	const double fWaited = SecondsSince(start);
	for (std::thread& thread : returning)
		thread.join();
	bStop = true;
	trickle.join();
	EXPECT_EQ(waiting.eCode, CURLE_OK) << curl_easy_strerror(waiting.eCode) << " after " << fWaited << " s";
	EXPECT_EQ(waiting.nStatus, 200);
	for (int nCutOff : cutOff)
		EXPECT_EQ(nCutOff, 0) << "requests that met a connection closed under them";
	EXPECT_FALSE(bHandshakeCut) << "a handshake was cut off";
}

INSTANTIATE_TEST_SUITE_P(Held, HttpsListenerPlaces, ::testing::Values(
	PlacesCase{"by returning clients", 0, 0},
	PlacesCase{"with a slow handshake", 1, 0},
	PlacesCase{"by handshakes and connections that say nothing", 2, 2}), CaseName());

struct FirstWordCase
{
	const char* szName;
	int nDelayMs;          // after the handshake, before the client sends
	std::string sBytes;    // what it sends then, if anything
	bool bAnswered;
};

class HttpsListenerFirstWords : public HttpsListenerBounds, public ::testing::WithParamInterface<FirstWordCase> {};

// After its handshake a client owes its first request at once: one that sends nothing, or nothing
// that makes a request line, is closed a few seconds later rather than holding its place for the
// whole idle time; one that asks within that time is answered.
TEST_P(HttpsListenerFirstWords, ANewConnectionMustAskSoon)
{
	const FirstWordCase& c = GetParam();
	HttpsListenerOptions options;
	options.nTimeoutSeconds = 30;
	options.nFirstRequestSeconds = 2;
	Start(options);
	TlsTestClient client;
	ASSERT_TRUE(client.Connect(listener.GetPort()));
	const auto start = Clock::now();
	std::this_thread::sleep_for(std::chrono::milliseconds(c.nDelayMs));
	if (!c.sBytes.empty())
	{
		ASSERT_TRUE(client.Send(c.sBytes));
	}
	const std::string sReply = client.ReadUntilClosed(10000);
	const double fSeconds = SecondsSince(start);
	if (c.bAnswered)
		EXPECT_EQ(sReply.rfind("HTTP/1.1 200", 0), 0u) << sReply;
	else
	{
		EXPECT_EQ(sReply, "");
		EXPECT_GE(fSeconds, options.nFirstRequestSeconds - 0.2);
		EXPECT_LT(fSeconds, 8.0) << "held for the idle time";
	}
	EXPECT_EQ(nCalls.load(), c.bAnswered ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(FirstWords, HttpsListenerFirstWords, ::testing::Values(
	FirstWordCase{"nothing", 0, "", false},
	FirstWordCase{"bytes that are no HTTP", 0, std::string("\x16\x03\x01\x00\xff\xfe garbage", 13), false},
	FirstWordCase{"empty lines", 0, "\r\n\r\n\r\n\r\n", false},
	FirstWordCase{"a request line that never ends", 0, "GET /x.php HTTP/1.1", false},
	FirstWordCase{"a request after a second", 1000, "GET /x.php HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n",
		true}), CaseName());

// One local process holding 1,500 connections whose handshakes it finished and which it never says
// a word on, opening each again as it is closed, fills every place (512 here, fewer than the crowd)
// and most of the listen backlog. A client that asks is still answered: the crowd's connections
// make way for it, the longest silent first, instead of holding their places for the whole idle
// time.
TEST_F(HttpsListenerBounds, AClientIsAnsweredWhileACrowdOfSilentConnectionsPresses)
{
	const int k_nCrowd = 1500;
	std::string sWhy;
	// Both ends of every connection are in this process.
	if (!SilentTlsCrowd::AllowOpenFiles(2 * k_nCrowd + 512, &sWhy))
	{
		GTEST_SKIP() << sWhy;
	}
	HttpsListenerOptions options;
	options.nMaxConnections = 512;
	options.nTimeoutSeconds = 30;
	options.nFirstRequestSeconds = 30;
	// The crowd's one thread finishes its handshakes slowly on a loaded or sanitized run: the bound
	// on handshakes in progress (its own test's) would cut them, and this crowd is silent after them.
	options.nMaxHandshakes = k_nCrowd;
	Start(options);
	SilentTlsCrowd crowd;
	ASSERT_TRUE(crowd.Start(listener.GetPort(), k_nCrowd));
	ASSERT_TRUE(crowd.WaitForSilent(options.nMaxConnections * 7 / 8, 20000)) << crowd.Silent() << " silent connections";
	// On a loaded machine the crowd's handshakes lag behind the places: the client asks only once
	// the crowd holds them all and the server has begun to make it give way, so that it is answered
	// beside a crowd that presses, not in a place the crowd had not reached yet. Half the idle time:
	// a listener that only ever closed idle connections would not have closed one yet.
	const auto pressStart = Clock::now();
	while (crowd.Closed() == 0 && SecondsSince(pressStart) < options.nTimeoutSeconds / 2.0)
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	ASSERT_GT(crowd.Closed(), 0) << crowd.Silent() << " silent connections, none made to give way";
	for (int i = 0; i < 3; ++i)
	{
		const auto start = Clock::now();
		const Result result = Get();
		EXPECT_EQ(result.eCode, CURLE_OK) << curl_easy_strerror(result.eCode) << " after " << SecondsSince(start) << " s";
		EXPECT_EQ(result.nStatus, 200);
	}
	crowd.Stop();
	EXPECT_EQ(nCalls.load(), 3);
}

// A local process whose 300 connections each send a ClientHello and never answer the server's part
// of the handshake: one event loop keeps no more than its bound of such handshakes, closing the
// oldest unanswered one as each new connection comes, long before any time limit would (they are
// an hour here), and a client that asks meanwhile is answered.
TEST_F(HttpsListenerBounds, AbandonedHandshakesMakeWayBeyondTheLoopsBound)
{
	const int k_nCrowd = 300;
	std::string sWhy;
	if (!SilentTlsCrowd::AllowOpenFiles(2 * k_nCrowd + 512, &sWhy))
	{
		GTEST_SKIP() << sWhy;
	}
	HttpsListenerOptions options;
	options.nWorkerThreads = 1;
	options.nMaxHandshakes = 16;
	options.nTimeoutSeconds = 3600;
	options.nFirstRequestSeconds = 3600;
	Start(options);
	SilentTlsCrowd crowd;
	ASSERT_TRUE(crowd.Start(listener.GetPort(), k_nCrowd, true));
	// Every connection the crowd holds past the bound is closed in turn: it has had to open more
	// than twice as many as it holds.
	const auto start = Clock::now();
	while (crowd.Closed() < 2 * k_nCrowd && SecondsSince(start) < 60.0)
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	EXPECT_GE(crowd.Closed(), 2 * k_nCrowd) << crowd.Silent() << " connections open";
	for (int i = 0; i < 3; ++i)
	{
		const Result result = Get();
		EXPECT_EQ(result.eCode, CURLE_OK) << curl_easy_strerror(result.eCode);
		EXPECT_EQ(result.nStatus, 200);
	}
	crowd.Stop();
	EXPECT_EQ(nCalls.load(), 3);
}

struct KeptHandshakesCase
{
	const char* szName;
	int nCrowd;   // connections that each send a ClientHello and never answer
	bool bCut;    // whether the loop closes some of them to keep its bound
};

class HttpsListenerKeptHandshakes : public HttpsListenerBounds, public ::testing::WithParamInterface<KeptHandshakesCase> {};

// Unless told otherwise, one loop keeps the handshakes their clients left up to three quarters of
// the places (96 of 128 here): a crowd that fits is kept whole, for each one closed would only come
// back at once and cost the loop its first message again; a crowd past them is cut down, and a
// client that asks meanwhile is answered either way.
TEST_P(HttpsListenerKeptHandshakes, LeftHandshakesAreKeptUpToThreeQuartersOfThePlaces)
{
	std::string sWhy;
	if (!SilentTlsCrowd::AllowOpenFiles(2 * GetParam().nCrowd + 512, &sWhy))
	{
		GTEST_SKIP() << sWhy;
	}
	HttpsListenerOptions options;
	options.nWorkerThreads = 1;
	options.nMaxConnections = 128;
	options.nTimeoutSeconds = 3600;
	options.nFirstRequestSeconds = 3600;
	Start(options);
	SilentTlsCrowd crowd;
	ASSERT_TRUE(crowd.Start(listener.GetPort(), GetParam().nCrowd, true));
	ASSERT_TRUE(crowd.WaitForSilent(GetParam().nCrowd, 20000)) << crowd.Silent() << " hellos sent";
	// Past the shortest silence that leaves a handshake (no client has answered yet to lengthen it),
	// every one of the crowd's counts as left when the client's connections come.
	std::this_thread::sleep_for(std::chrono::milliseconds(300));
	for (int i = 0; i < 3; ++i)
	{
		const Result result = Get();
		EXPECT_EQ(result.eCode, CURLE_OK) << curl_easy_strerror(result.eCode);
		EXPECT_EQ(result.nStatus, 200);
	}
	if (GetParam().bCut)
	{
		// Each one closed comes back and closes another: more than the few past the bound go.
		EXPECT_TRUE(WaitUntil([&] { return crowd.Closed() > GetParam().nCrowd - 96; })) << crowd.Closed() << " closed";
	}
	else
	{
		// A close shows at the crowd within its next look at its connections; give it a few.
		const auto start = Clock::now();
		while (crowd.Closed() == 0 && SecondsSince(start) < 0.5)
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		EXPECT_EQ(crowd.Closed(), 0);
	}
	crowd.Stop();
	EXPECT_EQ(nCalls.load(), 3);
}

INSTANTIATE_TEST_SUITE_P(Crowds, HttpsListenerKeptHandshakes, ::testing::Values(
	KeptHandshakesCase{"a crowd within three quarters of the places is kept", 90, false},
	KeptHandshakesCase{"a crowd past them is cut down", 106, true}), CaseName());

TEST_F(HttpsListenerBounds, BodiesInFlightShareOneBudget)
{
	HttpsListenerOptions options;
	options.nMaxBodyBytesInFlight = 1024 * 1024;
	Start(options);
	// Holds most of the budget with a body it never finishes.
	TlsTestClient holder;
	ASSERT_TRUE(holder.Connect(listener.GetPort()));
	ASSERT_TRUE(holder.Send("POST /x.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1048576\r\n\r\n"));
	ASSERT_TRUE(holder.Send(std::string(800 * 1024, 'h')));
	ASSERT_TRUE(BudgetHolds(1024 * 1024)) << listener.GetBodyBytesInFlight() << " bytes held";
	// Refused from its head alone, before a byte of its body is sent.
	TlsTestClient refused;
	ASSERT_TRUE(refused.Connect(listener.GetPort()));
	ASSERT_TRUE(refused.Send("POST /x.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 819200\r\n\r\n"));
	const std::string sReply = refused.ReadUntilClosed(5000);
	EXPECT_EQ(sReply.rfind("HTTP/1.1 503", 0), 0u) << sReply;
	holder.Close();
	const std::string sBody(800 * 1024, 'b');
	// The budget comes back with the connection that held it, once the listener has seen it close,
	// which a loaded machine can put off: until then the body is refused, never taken. A client still
	// sending its body when the refusal closes the connection sees no status at all (0).
	int nStatus = 0;
	const auto deadline = Clock::now() + std::chrono::seconds(10);
	do
	{
		std::this_thread::sleep_for(std::chrono::milliseconds(300));
		nStatus = site.Fetch("/x.php", &sBody).nStatus;
	} while ((nStatus == 503 || nStatus == 0) && Clock::now() < deadline);
	EXPECT_EQ(nStatus, 200);
	EXPECT_EQ(nCalls.load(), 1);
}

// Clients that announce large bodies and send nothing hold the budget for the large ones only:
// a login's or a form's small body is still taken and answered.
TEST_F(HttpsListenerBounds, SmallBodiesAreTakenWhileAnnouncedLargeOnesHoldTheBudget)
{
	HttpsListenerOptions options;
	options.nMaxBodyBytesInFlight = 1024 * 1024;
	Start(options);
	std::vector<std::unique_ptr<TlsTestClient>> holders;
	for (int i = 0; i < 4; ++i)
	{
		holders.push_back(std::make_unique<TlsTestClient>());
		ASSERT_TRUE(holders.back()->Connect(listener.GetPort()));
		ASSERT_TRUE(holders.back()->Send("POST /x.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1048576\r\n\r\n"));
	}
	ASSERT_TRUE(BudgetHolds(1024 * 1024)) << listener.GetBodyBytesInFlight() << " bytes held";
	const std::string sSmall = "userId=1&userSuh=" + std::string(32, 'a') + "&gameId=0";
	EXPECT_EQ(site.Fetch("/x.php", &sSmall).nStatus, 200);
	// A large body is still refused from its head. Its client sends the head alone: one that went on
	// sending could meet the closed connection before it read the refusal.
	TlsTestClient large;
	ASSERT_TRUE(large.Connect(listener.GetPort()));
	ASSERT_TRUE(large.Send("POST /x.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 204800\r\n\r\n"));
	const std::string sReply = large.ReadUntilClosed(5000);
	EXPECT_EQ(sReply.rfind("HTTP/1.1 503", 0), 0u) << sReply;
	EXPECT_EQ(nCalls.load(), 1);
}

TEST_F(HttpsListenerBounds, FinaliseClosesEveryConnectionWhateverItsClientDoes)
{
	HttpsListenerOptions options;
	options.nTimeoutSeconds = 60;
	options.nRequestSeconds = 60;
	Start(options);
	const int nPort = listener.GetPort();
	TlsTestClient silent, slowHead, slowBody, idle;
	ASSERT_TRUE(silent.ConnectSilently(nPort));
	ASSERT_TRUE(slowHead.Connect(nPort));
	ASSERT_TRUE(slowHead.Send(k_szSlowHead));
	ASSERT_TRUE(slowBody.Connect(nPort));
	ASSERT_TRUE(slowBody.Send("POST /x.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1000\r\n\r\n0123456789"));
	ASSERT_TRUE(idle.Connect(nPort));
	ASSERT_TRUE(idle.Send("GET /x.php HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
	// Stopped once the idle client has its answer and the slow ones' heads are arriving.
	EXPECT_TRUE(WaitUntil([this] { return nCalls.load() == 1 && listener.ReceivingForTests() >= 2; }));
	const auto start = Clock::now();
	listener.Finalise();
	// A generous bound for a loaded machine; the clients would hold on for a minute.
	EXPECT_LT(SecondsSince(start), 3.0);
	for (TlsTestClient* pClient : {&silent, &slowHead, &slowBody, &idle})
		EXPECT_TRUE(pClient->WaitReadable(1000));
	EXPECT_EQ(nCalls.load(), 1);
}

// The kernel's own view of this process's listening socket on nPort: its backlog, or -1.
int ListenBacklogOf(int nPort)
{
	for (int nFd = 0; nFd < 4096; ++nFd)
	{
		sockaddr_in address{};
		socklen_t nSize = sizeof address;
		int nListening = 0;
		socklen_t nFlagSize = sizeof nListening;
		if (getsockname(nFd, reinterpret_cast<sockaddr*>(&address), &nSize) != 0 || address.sin_family != AF_INET ||
			ntohs(address.sin_port) != nPort || getsockopt(nFd, SOL_SOCKET, SO_ACCEPTCONN, &nListening, &nFlagSize) != 0 || !nListening)
			continue;
		tcp_info info{};
		nSize = sizeof info;
		// For a listening socket the kernel reports its backlog here.
		return getsockopt(nFd, IPPROTO_TCP, TCP_INFO, &info, &nSize) == 0 ? static_cast<int>(info.tcpi_sacked) : -1;
	}
	return -1;
}

int SomaxConn()
{
	std::FILE* pFile = std::fopen("/proc/sys/net/core/somaxconn", "r");
	int nValue = 4096;
	if (pFile)
	{
		if (std::fscanf(pFile, "%d", &nValue) != 1)
			nValue = 4096;
		std::fclose(pFile);
	}
	return nValue;
}

TEST_F(HttpsListenerBounds, ListensWithABacklogForBursts)
{
	Start(HttpsListenerOptions());
	// A backlog of a handful makes a burst of new connections wait out SYN retries of a second and more.
	EXPECT_EQ(ListenBacklogOf(listener.GetPort()), std::min(HttpsListenerOptions().nListenBacklog, SomaxConn()));
}

TEST(HttpsListener, RefusesAKeyThatIsNotTheCertificates)
{
	LocalCaPems a, b;
	ASSERT_TRUE(LocalCa_Make(LocalCaLeafSpec(), &a));
	ASSERT_TRUE(LocalCa_Make(LocalCaLeafSpec(), &b));
	std::atomic<int> nCalls{0};
	HttpsListener listener;
	EXPECT_FALSE(listener.Initialise(a.sLeafCertificate, b.sLeafKey, HttpsListenerOptions(), EchoHandler, &nCalls));
	EXPECT_FALSE(listener.Initialise("not a certificate", a.sLeafKey, HttpsListenerOptions(), EchoHandler, &nCalls));
	EXPECT_EQ(listener.GetPort(), 0);
}
}

namespace
{
// A handler whose "/slow.php" waits, for at most five seconds, until the test lets it go.
struct HeldHandler
{
	std::atomic<int> nHeld{0};
	std::atomic<bool> bRelease{false};
};

void HoldingHandler(const ServerRequest& request, ServerResponse* pResponse, void* pUser)
{
	auto* pHeld = static_cast<HeldHandler*>(pUser);
	if (request.sPath == "/slow.php")
	{
		++pHeld->nHeld;
		const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
		while (!pHeld->bRelease && std::chrono::steady_clock::now() < limit)
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		--pHeld->nHeld;
	}
	pResponse->nStatus = 200;
	pResponse->sContentType = "application/json";
	pResponse->sBody = "{\"path\":\"" + request.sPath + "\"}";
}

// A request whose answer waits (on the disk, say) holds up neither the other requests nor the
// other connections of its event loop: with one event loop, a second client is answered while the
// first one's handler still runs.
TEST(HttpsListenerHandlers, AnAnswerThatWaitsHoldsUpNoOtherRequest)
{
	HeldHandler held;
	HttpsListenerOptions options;
	options.nWorkerThreads = 1;
	Site site;
	ASSERT_TRUE(site.Start(options, HoldingHandler, &held));
	Result slow;
	std::thread slowClient([&] { slow = site.Fetch("/slow.php"); });
	WaitFor(held.nHeld, 1);
	ASSERT_EQ(held.nHeld.load(), 1);
	for (int i = 0; i < 3; ++i)
	{
		const Result fast = site.Fetch("/fast.php");
		EXPECT_TRUE(Answered(fast, "{\"path\":\"/fast.php\"}"));
	}
	EXPECT_EQ(held.nHeld.load(), 1);
	held.bRelease = true;
	slowClient.join();
	EXPECT_TRUE(Answered(slow, "{\"path\":\"/slow.php\"}"));
}

bool IsSlowPath(const ServerRequest& request, void*)
{
	return request.sPath == "/slow.php";
}

// Requests the slow lane names wait on handlers of their own: with every handler of that lane
// held (and one more such request queued behind them), quick requests are still answered at once.
TEST(HttpsListenerHandlers, RequestsThatWaitLeaveTheQuickOnesAHandler)
{
	HeldHandler held;
	HttpsListenerOptions options;
	options.nHandlerThreads = 2;
	options.pfnSlow = IsSlowPath;
	Site site;
	ASSERT_TRUE(site.Start(options, HoldingHandler, &held));
	std::vector<Result> slow(3);
	std::vector<std::thread> slowClients;
	for (Result& result : slow)
		slowClients.emplace_back([&, pResult = &result] { *pResult = site.Fetch("/slow.php"); });
	WaitFor(held.nHeld, 2);
	ASSERT_EQ(held.nHeld.load(), 2);
	for (int i = 0; i < 4; ++i)
	{
		const Result fast = site.Fetch("/fast.php");
		EXPECT_TRUE(Answered(fast, "{\"path\":\"/fast.php\"}"));
	}
	// Still held: the quick ones did not wait for them.
	EXPECT_EQ(held.nHeld.load(), 2);
	held.bRelease = true;
	for (std::thread& client : slowClients)
		client.join();
	for (const Result& result : slow)
		EXPECT_EQ(result.nStatus, 200);
}

// Where each path was classified (on its event loop) and handled, by thread.
struct ThreadsSeen
{
	std::mutex mutex;
	std::map<std::string, std::thread::id> classified, handled;
	HeldHandler held;
};

bool SlowPathSeen(const ServerRequest& request, void* pUser)
{
	auto* pSeen = static_cast<ThreadsSeen*>(pUser);
	std::lock_guard<std::mutex> lock(pSeen->mutex);
	pSeen->classified[request.sPath] = std::this_thread::get_id();
	return request.sPath == "/slow.php";
}

void HandlerSeen(const ServerRequest& request, ServerResponse* pResponse, void* pUser)
{
	auto* pSeen = static_cast<ThreadsSeen*>(pUser);
	{
		std::lock_guard<std::mutex> lock(pSeen->mutex);
		pSeen->handled[request.sPath] = std::this_thread::get_id();
	}
	HoldingHandler(request, pResponse, &pSeen->held);
}

// With quick requests answered at once, a quick request is handled on the event loop that read it,
// not handed to a thread and back; the slow lane still has threads of its own, and a quick request
// is answered while every one of them is held.
TEST(HttpsListenerHandlers, QuickRequestsAreAnsweredOnTheirEventLoop)
{
	ThreadsSeen seen;
	HttpsListenerOptions options;
	options.nWorkerThreads = 1;
	options.nHandlerThreads = 1;
	options.pfnSlow = SlowPathSeen;
	options.bQuickAtOnce = true;
	Site site;
	ASSERT_TRUE(site.Start(options, HandlerSeen, &seen));
	Result slow;
	std::thread slowClient([&] { slow = site.Fetch("/slow.php"); });
	WaitFor(seen.held.nHeld, 1);
	ASSERT_EQ(seen.held.nHeld.load(), 1);
	const Result fast = site.Fetch("/fast.php");
	EXPECT_TRUE(Answered(fast, "{\"path\":\"/fast.php\"}"));
	EXPECT_EQ(seen.held.nHeld.load(), 1);
	seen.held.bRelease = true;
	slowClient.join();
	EXPECT_EQ(slow.nStatus, 200);
	site.listener.Finalise();
	std::lock_guard<std::mutex> lock(seen.mutex);
	ASSERT_EQ(seen.handled.count("/fast.php"), 1u);
	ASSERT_EQ(seen.handled.count("/slow.php"), 1u);
	EXPECT_EQ(seen.handled["/fast.php"], seen.classified["/fast.php"]);
	EXPECT_NE(seen.handled["/slow.php"], seen.classified["/slow.php"]);
}

// Without it, every request is handed to a handler thread (the listener's default).
TEST(HttpsListenerHandlers, ByDefaultEveryRequestIsHandedToAHandlerThread)
{
	ThreadsSeen seen;
	seen.held.bRelease = true;
	HttpsListenerOptions options;
	options.pfnSlow = SlowPathSeen;
	Site site;
	ASSERT_TRUE(site.Start(options, HandlerSeen, &seen));
	for (const char* szPath : {"/fast.php", "/slow.php"})
		EXPECT_EQ(site.Fetch(szPath).nStatus, 200);
	site.listener.Finalise();
	std::lock_guard<std::mutex> lock(seen.mutex);
	for (const char* szPath : {"/fast.php", "/slow.php"})
	{
		ASSERT_EQ(seen.handled.count(szPath), 1u) << szPath;
		EXPECT_NE(seen.handled[szPath], seen.classified[szPath]) << szPath;
	}
}

// Stopping waits for the handler calls under way, which still answer, and ends promptly after.
TEST(HttpsListenerHandlers, StoppingLetsTheHandlerCallsUnderWayEnd)
{
	HeldHandler held;
	Site site;
	ASSERT_TRUE(site.Start(HttpsListenerOptions(), HoldingHandler, &held));
	std::vector<std::thread> clients;
	for (int i = 0; i < 3; ++i)
		clients.emplace_back([&] { site.Fetch("/slow.php"); });
	WaitFor(held.nHeld, 3);
	ASSERT_EQ(held.nHeld.load(), 3);
	std::thread releaser([&] {
		std::this_thread::sleep_for(std::chrono::milliseconds(200));
		held.bRelease = true;
	});
	const auto start = std::chrono::steady_clock::now();
	site.listener.Finalise();
	const double fSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	EXPECT_EQ(held.nHeld.load(), 0);
	EXPECT_LT(fSeconds, 3.0);
	releaser.join();
	for (std::thread& client : clients)
		client.join();
}
}
