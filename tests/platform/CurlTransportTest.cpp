/*
 * Runs a CurlTransport against loopback ports and records what it tells its sink. A test starts a
 * request, which only hands back an id, then polls; the events each poll delivers are appended to
 * the sink's list in order, and the checks read that list. The server used here takes a connection
 * but gives no reply, so the tests cover failures, time limits and cancelling. The last test uses
 * no network and reads the default limits of the request kinds.
 */
#include "platform/CurlTransport.h"

#include "support/SilentTcpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

// Only loopback addresses: nothing here reaches beyond the machine.
namespace
{
struct Event
{
	char cKind;   // 'r' response, 'd' data, 'f' finished, 'x' failed
	HttpRequestId id;
	// Carries a reason only when cKind is 'x'; the other events leave it value-initialised.
	HttpFailure eFailure;
};

class RecordingSink : public HttpEventSink
{
public:
	void OnResponse(HttpRequestId id, const HttpResponse&) override { events.push_back({'r', id, {}}); }
	void OnData(HttpRequestId id, const uint8_t*, size_t) override { events.push_back({'d', id, {}}); }
	void OnFinished(HttpRequestId id) override { events.push_back({'f', id, {}}); }
	void OnFailed(HttpRequestId id, HttpFailure eFailure) override { events.push_back({'x', id, eFailure}); }

	// Either of the two closing events counts, so a failed request ends the wait just as a
	// finished one does.
	bool Ended(HttpRequestId id) const
	{
		for (const Event& e : events)
		{
			if (e.id == id && (e.cKind == 'f' || e.cKind == 'x'))
			{
				return true;
			}
		}
		return false;
	}

	std::vector<Event> events;
};

// The request kind is left at its default. The silent server test shortens the GameServer limit
// and so depends on that default.
HttpRequest Post(const std::string& sUrl)
{
	HttpRequest request;
	request.sUrl = sUrl;
	request.headers.push_back({"Content-Type", "application/x-www-form-urlencoded"});
	const std::string sBody = "gameId=0";
	request.body.assign(sBody.begin(), sBody.end());
	return request;
}

// Polls, as the frames would, until the request has ended or the wall time runs out.
double PollUntilEnded(CurlTransport& transport, RecordingSink& sink, HttpRequestId id, double fLimitSeconds)
{
	const auto start = std::chrono::steady_clock::now();
	double fSeconds = 0.0;
	while (!sink.Ended(id) && fSeconds < fLimitSeconds)
	{
		transport.Poll(sink);
		// The time is read after the pause, so the result can pass the limit by about one poll and
		// one sleep.
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
		fSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	}
	return fSeconds;
}

class CurlTransportTest : public ::testing::Test
{
protected:
	// A fatal failure here keeps the test body from running with a transport that did not start.
	void SetUp() override { ASSERT_TRUE(transport.Initialise()); }

	CurlTransport transport;
	RecordingSink sink;
};

TEST_F(CurlTransportTest, APlainHttpAddressFailsOnTheNextPollWithoutAConnection)
{
	SilentTcpServer server;
	ASSERT_TRUE(server.Initialise());
	const HttpRequestId id = transport.Start(Post("http://127.0.0.1:" + std::to_string(server.Port()) + "/login.php"));
	EXPECT_NE(id, 0u);
	// Start reports nothing itself, even for an address it will not use: the failure waits for
	// Poll, so the caller holds the id before an event names it.
	EXPECT_TRUE(sink.events.empty());
	transport.Poll(sink);
	ASSERT_EQ(sink.events.size(), 1u);
	EXPECT_EQ(sink.events[0].cKind, 'x');
	EXPECT_EQ(sink.events[0].id, id);
	EXPECT_EQ(sink.events[0].eFailure, HttpFailure::Unstartable);
	// Leaves time for a stray connection to be accepted before the count is read.
	std::this_thread::sleep_for(std::chrono::milliseconds(60));
	EXPECT_EQ(server.AcceptedCount(), 0);
}

TEST_F(CurlTransportTest, ARefusedPortFails)
{
	const int nPort = SilentTcpServer::UnusedPort();
	ASSERT_NE(nPort, 0);
	const HttpRequestId id = transport.Start(Post("https://127.0.0.1:" + std::to_string(nPort) + "/login.php"));
	PollUntilEnded(transport, sink, id, 10.0);
	ASSERT_EQ(sink.events.size(), 1u);
	EXPECT_EQ(sink.events[0].cKind, 'x');
	EXPECT_EQ(sink.events[0].eFailure, HttpFailure::Connect);
}

TEST_F(CurlTransportTest, ASilentServerFailsAtTheTotalLimitWithoutAResponse)
{
	SilentTcpServer server;
	ASSERT_TRUE(server.Initialise());
	// Changes a copy of the current limits, so the other limits of this kind stay as they were.
	CurlTransport::Limits limits = transport.GetLimits(HttpKind::GameServer);
	limits.nTotalTimeoutMs = 1000;
	transport.SetLimits(HttpKind::GameServer, limits);
	const HttpRequestId id = transport.Start(Post("https://127.0.0.1:" + std::to_string(server.Port()) + "/getNews.php"));
	const double fSeconds = PollUntilEnded(transport, sink, id, 10.0);
	// At least 0.9 shows the request waited for its 1 second limit, with a little slack for
	// timers. Below 5.0 shows it ended by itself, not because the 10 second loop gave up.
	EXPECT_GE(fSeconds, 0.9);
	EXPECT_LT(fSeconds, 5.0);
	// The connection was accepted, so the time ran out afterwards, while waiting for the server's
	// side of the TLS handshake.
	EXPECT_EQ(server.AcceptedCount(), 1);
	ASSERT_EQ(sink.events.size(), 1u);
	EXPECT_EQ(sink.events[0].cKind, 'x');
	EXPECT_EQ(sink.events[0].eFailure, HttpFailure::TimedOut);
}

TEST_F(CurlTransportTest, ACancelledRequestGivesNoEvent)
{
	SilentTcpServer server;
	ASSERT_TRUE(server.Initialise());
	const HttpRequestId idHanging = transport.Start(Post("https://127.0.0.1:" + std::to_string(server.Port()) + "/a"));
	const HttpRequestId idRefused = transport.Start(Post("http://127.0.0.1/b"));
	EXPECT_NE(idHanging, idRefused);
	transport.Poll(sink);
	// Drops the failure of the plain http request, which this poll delivered, so that only events
	// of cancelled requests could fill the list again.
	sink.events.clear();
	transport.Cancel(idHanging);
	// Cancelled before a poll has run, so an outcome already waiting for delivery must be
	// withdrawn too.
	const HttpRequestId idAgain = transport.Start(Post("ftp://127.0.0.1/c"));
	transport.Cancel(idAgain);
	for (int i = 0; i < 20; i++)
	{
		transport.Poll(sink);
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	EXPECT_TRUE(sink.events.empty());
}

TEST(CurlTransport, LimitsFollowTheKindOfRequest)
{
	CurlTransport transport;
	const CurlTransport::Limits& game = transport.GetLimits(HttpKind::GameServer);
	const CurlTransport::Limits& storage = transport.GetLimits(HttpKind::Storage);
	const CurlTransport::Limits& pack = transport.GetLimits(HttpKind::Pack);
	EXPECT_EQ(game.nTotalTimeoutMs, 60000);
	EXPECT_EQ(storage.nTotalTimeoutMs, 300000);
	EXPECT_EQ(game.nReplyCap, 4 << 20);
	EXPECT_EQ(storage.nReplyCap, 32 << 20);
	EXPECT_EQ(pack.nReplyCap, int64_t{256} << 20);
	EXPECT_EQ(pack.nMaxReceiveBytesPerSecond, 16 << 20);
	EXPECT_EQ(game.nMaxRedirects, 0);
	EXPECT_EQ(storage.nMaxRedirects, 3);
	EXPECT_EQ(pack.nMaxRedirects, 3);
	// The connect limit and the low-speed rule are the same for the three kinds, which differ in
	// total time, reply cap or redirects.
	for (const CurlTransport::Limits* p : {&game, &storage, &pack})
	{
		EXPECT_EQ(p->nConnectTimeoutMs, 15000);
		EXPECT_EQ(p->nLowSpeedBytesPerSecond, 1);
		EXPECT_EQ(p->nLowSpeedSeconds, 30);
	}
}
}   // namespace
