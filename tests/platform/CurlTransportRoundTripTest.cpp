/*
 * Sends real requests through the curl transport to an HTTPS listener in the same process and
 * checks the events that come back. The fixture makes a CA and a server certificate, starts the
 * listener with them and gives the transport the CA file for game server requests only. Exchange
 * then posts one form and polls until the request finishes or fails, while a sink records each
 * event. The listener's answer depends on the path: a body just over a size cap, an error page, or
 * an echo of the request.
 */
#include "platform/CurlTransport.h"

#include "server/HttpsListener.h"
#include "server/LocalCa.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

// The transport against a loopback HTTPS listener with a CA made for the test: nothing here
// leaves the machine.
namespace
{
void Answer(const ServerRequest& request, ServerResponse* pResponse, void*)
{
	if (request.sPath == "/big")
	{
		pResponse->sContentType = "application/octet-stream";
		// 4 MB plus one byte, 4194305 in all: one byte over the game server cap and well under the
		// storage cap.
		pResponse->sBody.assign((4 << 20) + 1, 'b');
		return;
	}
	if (request.sPath == "/broken")
	{
		pResponse->nStatus = 500;
		pResponse->sContentType = "text/html";
		pResponse->sBody = "<html>broken</html>";
		return;
	}
	std::string sContentType;
	for (const auto& header : request.headers)
	{
		if (header.first == "Content-Type")
		{
			sContentType = header.second;
		}
	}
	pResponse->sContentType = "application/json; charset=utf-8";
	// The body is echoed without escaping, so the result is valid JSON only while the tests send
	// no quotes or backslashes.
	pResponse->sBody = "{\"method\":\"" + request.sMethod + "\",\"type\":\"" + sContentType + "\",\"body\":\"" +
		request.sBody + "\"}";
}

struct Received
{
	int nResponses = 0;
	HttpResponse response;
	std::string sData;
	int nDataBeforeResponse = 0;
	// If this and bFailed are both still false after Exchange, the request ran out of time.
	bool bFinished = false;
	bool bFailed = false;
	// Has a meaning only when bFailed is set.
	HttpFailure eFailure = HttpFailure::Transfer;
};

class CollectingSink : public HttpEventSink
{
public:
	void OnResponse(HttpRequestId, const HttpResponse& response) override
	{
		received.nResponses++;
		received.response = response;
	}
	void OnData(HttpRequestId, const uint8_t* pData, size_t nLength) override
	{
		// Data may come in several pieces, which are joined here. A piece that arrives ahead of
		// the response is counted, so a test can check the order.
		if (received.nResponses == 0)
		{
			received.nDataBeforeResponse++;
		}
		received.sData.append(reinterpret_cast<const char*>(pData), nLength);
	}
	void OnFinished(HttpRequestId) override { received.bFinished = true; }
	void OnFailed(HttpRequestId, HttpFailure eFailure) override
	{
		received.bFailed = true;
		received.eFailure = eFailure;
	}

	Received received;
};

class CurlRoundTrip : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(LocalCa_Make(LocalCaLeafSpec(), &pems));
		ASSERT_TRUE(listener.Initialise(pems.sLeafCertificate, pems.sLeafKey, HttpsListenerOptions(), Answer, nullptr));
		sCaFile = temp.sDocuments + "/ca.pem";
		ASSERT_TRUE(TempFolders::WriteFile(sCaFile, pems.sCaCertificate));
		ASSERT_TRUE(transport.Initialise());
		// The setting is kept for each kind of request; the other kinds still use the system's
		// store.
		transport.SetCaFile(HttpKind::GameServer, sCaFile);
	}

	void TearDown() override
	{
		transport.Finalise();
		listener.Finalise();
	}

	Received Exchange(const std::string& sPath, HttpKind eKind = HttpKind::GameServer)
	{
		HttpRequest request;
		// The listener chooses its port, so it has to be asked. The name localhost must match the
		// server certificate.
		request.sUrl = "https://localhost:" + std::to_string(listener.GetPort()) + sPath;
		request.headers.push_back({"Content-Type", "application/x-www-form-urlencoded"});
		const std::string sBody = "gameId=0&name=Zo%EB";
		request.body.assign(sBody.begin(), sBody.end());
		request.eKind = eKind;
		transport.Start(std::move(request));
		CollectingSink sink;
		const auto start = std::chrono::steady_clock::now();
		while (!sink.received.bFinished && !sink.received.bFailed &&
			std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
		{
			// Events reach the sink only from inside this call, on the test's own thread, so the
			// sink needs no lock.
			transport.Poll(sink);
			std::this_thread::sleep_for(std::chrono::milliseconds(2));
		}
		return sink.received;
	}

	TempFolders temp;
	LocalCaPems pems;
	HttpsListener listener;
	std::string sCaFile;
	CurlTransport transport;
};

TEST_F(CurlRoundTrip, APostComesBackAsOneResponseItsDataAndTheFinish)
{
	const Received r = Exchange("/getNews.php");
	ASSERT_TRUE(r.bFinished);
	EXPECT_FALSE(r.bFailed);
	EXPECT_EQ(r.nResponses, 1);
	EXPECT_EQ(r.nDataBeforeResponse, 0);
	EXPECT_EQ(r.response.nStatus, 200);
	EXPECT_EQ(r.response.sContentType, "application/json; charset=utf-8");
	EXPECT_EQ(r.response.nExpectedLength, static_cast<int64_t>(r.sData.size()));
	// The request names no method, so the echo shows that the transport sends a POST, and that it
	// leaves the percent escape in the body as it is.
	EXPECT_EQ(r.sData, R"({"method":"POST","type":"application/x-www-form-urlencoded","body":"gameId=0&name=Zo%EB"})");
}

TEST_F(CurlRoundTrip, AnErrorStatusIsDeliveredForTheClientToJudge)
{
	// An HTTP error is a finished request, not a failed one, and its body is delivered as well.
	const Received r = Exchange("/broken");
	ASSERT_TRUE(r.bFinished);
	EXPECT_EQ(r.response.nStatus, 500);
	EXPECT_EQ(r.sData, "<html>broken</html>");
}

TEST_F(CurlRoundTrip, AReplyOverItsKindsCapFails)
{
	const Received r = Exchange("/big");
	ASSERT_TRUE(r.bFailed);
	EXPECT_EQ(r.eFailure, HttpFailure::TooLarge);
	EXPECT_FALSE(r.bFinished);
	// Some data may have been delivered before the failure, but never more than the cap of 4194304
	// bytes.
	EXPECT_LE(r.sData.size(), size_t{4} << 20);
	// Without the CA file a storage request to this listener would fail on the certificate before
	// its size mattered.
	transport.SetCaFile(HttpKind::Storage, sCaFile);
	const Received storage = Exchange("/big", HttpKind::Storage);
	EXPECT_TRUE(storage.bFinished) << "the storage cap is 32 MB";
	EXPECT_EQ(storage.sData.size(), (size_t{4} << 20) + 1);
}

TEST_F(CurlRoundTrip, WithoutTheCaFileThePeerIsRefused)
{
	// Storage requests have no CA file set here: the system's store knows nothing of the test CA.
	const Received r = Exchange("/getNews.php", HttpKind::Storage);
	ASSERT_TRUE(r.bFailed);
	EXPECT_EQ(r.eFailure, HttpFailure::Security);
	// The certificate is checked before any HTTP is exchanged, so there can be no response.
	EXPECT_EQ(r.nResponses, 0);
}
}   // namespace
