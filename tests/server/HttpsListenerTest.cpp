#include "server/HttpsListener.h"
#include "server/LocalCa.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace
{
void EchoHandler(const ServerRequest& request, ServerResponse* pResponse, void* pUser)
{
	++*static_cast<int*>(pUser);
	pResponse->nStatus = 200;
	pResponse->sContentType = "application/json";
	pResponse->sBody = "{\"path\":\"" + request.sPath + "\",\"query\":\"" + request.sQuery + "\",\"bytes\":" +
		std::to_string(request.sBody.size()) + "}";
}

size_t Collect(char* pData, size_t nSize, size_t nCount, void* pUser)
{
	static_cast<std::string*>(pUser)->append(pData, nSize * nCount);
	return nSize * nCount;
}

struct CurlResult
{
	CURLcode eCode = CURLE_OK;
	long nStatus = 0;
	std::string sBody;
	std::string sPrimaryIp;
};

// One verified HTTPS request; an empty sCaPem leaves curl on the system's trust store.
CurlResult Fetch(const std::string& sUrl, const std::string& sCaPem, const std::string* pBody = nullptr)
{
	CurlResult result;
	CURL* pCurl = curl_easy_init();
	curl_easy_setopt(pCurl, CURLOPT_URL, sUrl.c_str());
	curl_easy_setopt(pCurl, CURLOPT_NOSIGNAL, 1L);
	curl_easy_setopt(pCurl, CURLOPT_SSL_VERIFYPEER, 1L);
	curl_easy_setopt(pCurl, CURLOPT_SSL_VERIFYHOST, 2L);
	curl_easy_setopt(pCurl, CURLOPT_NOPROXY, "*");
	curl_easy_setopt(pCurl, CURLOPT_TIMEOUT, 10L);
	curl_blob blob{const_cast<char*>(sCaPem.data()), sCaPem.size(), CURL_BLOB_COPY};
	if (!sCaPem.empty())
		curl_easy_setopt(pCurl, CURLOPT_CAINFO_BLOB, &blob);
	curl_slist* pHeaders = nullptr;
	if (pBody)
	{
		// As the binary scripts are sent; the HTTP library caps form bodies far lower on its own.
		pHeaders = curl_slist_append(pHeaders, "Content-Type: application/octet-stream");
		curl_easy_setopt(pCurl, CURLOPT_HTTPHEADER, pHeaders);
		curl_easy_setopt(pCurl, CURLOPT_POSTFIELDS, pBody->data());
		curl_easy_setopt(pCurl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(pBody->size()));
	}
	curl_easy_setopt(pCurl, CURLOPT_WRITEFUNCTION, Collect);
	curl_easy_setopt(pCurl, CURLOPT_WRITEDATA, &result.sBody);
	result.eCode = curl_easy_perform(pCurl);
	curl_easy_getinfo(pCurl, CURLINFO_RESPONSE_CODE, &result.nStatus);
	char* szIp = nullptr;
	if (curl_easy_getinfo(pCurl, CURLINFO_PRIMARY_IP, &szIp) == CURLE_OK && szIp)
		result.sPrimaryIp = szIp;
	curl_easy_cleanup(pCurl);
	curl_slist_free_all(pHeaders);
	return result;
}

std::string BaseUrl(const HttpsListener& listener, const char* szHost = "127.0.0.1")
{
	return std::string("https://") + szHost + ":" + std::to_string(listener.GetPort());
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
	LocalCaPems pems;
	ASSERT_TRUE(LocalCa_Make(c.leaf, &pems));
	int nCalls = 0;
	HttpsListener listener;
	ASSERT_TRUE(listener.Initialise(pems.sLeafCertificate, pems.sLeafKey, HttpsListenerOptions(), EchoHandler, &nCalls));
	ASSERT_GT(listener.GetPort(), 0);

	std::string sTrusted = pems.sCaCertificate;
	if (c.bTrustOtherCa)
	{
		LocalCaPems other;
		ASSERT_TRUE(LocalCa_Make(LocalCaLeafSpec(), &other));
		sTrusted = other.sCaCertificate;
	}
	if (c.bSystemStore)
		sTrusted.clear();
	const std::string sBody = "a=1";
	const CurlResult result = Fetch(BaseUrl(listener) + "/getServerStatus.php?x=%41", sTrusted, &sBody);
	if (c.bReaches)
	{
		EXPECT_EQ(result.eCode, CURLE_OK) << c.szName;
		EXPECT_EQ(result.nStatus, 200);
		EXPECT_EQ(result.sBody, "{\"path\":\"/getServerStatus.php\",\"query\":\"x=%41\",\"bytes\":3}");
		EXPECT_EQ(nCalls, 1);
	}
	else
	{
		EXPECT_EQ(result.eCode, CURLE_PEER_FAILED_VERIFICATION) << c.szName << ": " << curl_easy_strerror(result.eCode);
		EXPECT_EQ(nCalls, 0);
	}
	listener.Finalise();
}

INSTANTIATE_TEST_SUITE_P(Leaves, HttpsListenerTrust, ::testing::Values(
	ListenerCase{"the local CA", LocalCaLeafSpec(), false, false, true},
	ListenerCase{"system store", LocalCaLeafSpec(), false, true, false},
	ListenerCase{"a second local CA", LocalCaLeafSpec(), true, false, false},
	ListenerCase{"expired leaf", Leaf(-40L * 86400, "localhost"), false, false, false},
	ListenerCase{"leaf for another name", Leaf(0, "example.org"), false, false, false}));

class HttpsListenerLimits : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(LocalCa_Make(LocalCaLeafSpec(), &pems));
		HttpsListenerOptions options;
		options.nTimeoutSeconds = 1;
		ASSERT_TRUE(listener.Initialise(pems.sLeafCertificate, pems.sLeafKey, options, EchoHandler, &nCalls));
	}
	LocalCaPems pems;
	HttpsListener listener;
	int nCalls = 0;
};

TEST_F(HttpsListenerLimits, ListensOnLoopbackOnly)
{
	const CurlResult viaLoopback = Fetch(BaseUrl(listener) + "/x.php", pems.sCaCertificate);
	EXPECT_EQ(viaLoopback.eCode, CURLE_OK);
	EXPECT_EQ(viaLoopback.sPrimaryIp, "127.0.0.1");
	// Another loopback address reaches a socket bound to every address, never one bound to 127.0.0.1.
	const CurlResult viaOther = Fetch(BaseUrl(listener, "127.0.0.2") + "/x.php", pems.sCaCertificate);
	EXPECT_EQ(viaOther.eCode, CURLE_COULDNT_CONNECT);
}

TEST_F(HttpsListenerLimits, RefusesABodyAboveOneMegabyte)
{
	const std::string sBody(2 * 1024 * 1024, 'a');
	const CurlResult result = Fetch(BaseUrl(listener) + "/postHighScore.php", pems.sCaCertificate, &sBody);
	EXPECT_EQ(result.nStatus, 413);
	EXPECT_EQ(nCalls, 0);
	const std::string sFits(1024 * 1024, 'a');
	EXPECT_EQ(Fetch(BaseUrl(listener) + "/postHighScore.php", pems.sCaCertificate, &sFits).nStatus, 200);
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

TEST(HttpsListener, RefusesAKeyThatIsNotTheCertificates)
{
	LocalCaPems a, b;
	ASSERT_TRUE(LocalCa_Make(LocalCaLeafSpec(), &a));
	ASSERT_TRUE(LocalCa_Make(LocalCaLeafSpec(), &b));
	int nCalls = 0;
	HttpsListener listener;
	EXPECT_FALSE(listener.Initialise(a.sLeafCertificate, b.sLeafKey, HttpsListenerOptions(), EchoHandler, &nCalls));
	EXPECT_FALSE(listener.Initialise("not a certificate", a.sLeafKey, HttpsListenerOptions(), EchoHandler, &nCalls));
	EXPECT_EQ(listener.GetPort(), 0);
}
}
