/*
 * Drives InProcessTransport in its stepped and its threaded form and reads the results back as
 * short event strings. In the stepped tests the transport works on the fixture's core and hands
 * events to the sink during Poll, so exact checks can follow each poll. The threaded test passes a
 * post function instead, and its loop must both run the posted calls and poll. Each form has to be
 * initialised before Start, and the ids Start returns are the keys of the sink's maps.
 */
#include "server/InProcessTransport.h"
#include "server/ServerCoreFixture.h"
#include "server/ServerTempDir.h"

#include "protocol/StorageSignature.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>

namespace
{
using namespace ServerTest;

// Every event as a short line, per request in the order they came.
class RecordingSink : public HttpEventSink
{
public:
	// Gives, say, "R200 application/json 12"; the last number is the announced length, not the
	// bytes received, and is -1 when none was announced.
	void OnResponse(HttpRequestId id, const HttpResponse& response) override
	{
		Add(id, "R" + std::to_string(response.nStatus) + " " + response.sContentType + " " +
			std::to_string(response.nExpectedLength));
	}
	void OnData(HttpRequestId id, const uint8_t* pData, size_t nLength) override
	{
		Add(id, "D" + std::to_string(nLength));
		bodies[id].append(reinterpret_cast<const char*>(pData), nLength);
	}
	void OnFinished(HttpRequestId id) override
	{
		Add(id, "F");
		finished.push_back(id);
	}
	void OnFailed(HttpRequestId id, HttpFailure eFailure) override
	{
		Add(id, std::string("X ") + HttpFailure_Name(eFailure));
		// Failures count as finished too, so a loop waiting on the size of finished ends for them
		// as well.
		finished.push_back(id);
	}

	std::map<HttpRequestId, std::string> events;
	std::map<HttpRequestId, std::string> bodies;
	std::vector<HttpRequestId> finished;

private:
	void Add(HttpRequestId id, const std::string& sEvent)
	{
		// operator[] makes an empty entry for a new id, and that emptiness keeps the first event
		// free of a leading bar.
		std::string& s = events[id];
		s += s.empty() ? sEvent : "|" + sEvent;
	}
};

HttpRequest GameRequest(const std::string& sScript, const std::string& sBody = "")
{
	HttpRequest request;
	request.sUrl = "local://game/" + sScript + ".php";
	request.body.assign(sBody.begin(), sBody.end());
	return request;
}

TEST(InProcessTransportAddresses, MapOntoTheServersPaths)
{
	ServerRequest request;
	std::string sScript;
	HttpRequest http = GameRequest("getNews", "a=1");
	ASSERT_TRUE(InProcessTransport::ToServerRequest(http, &request, &sScript));
	EXPECT_EQ(request.sPath, "/getNews.php");
	EXPECT_EQ(request.sBody, "a=1");
	EXPECT_EQ(sScript, "getNews");
	http.sUrl = "local://storage/zembra-raw-files/signage/a.jpg?Expires=1";
	http.sMethod = "GET";
	ASSERT_TRUE(InProcessTransport::ToServerRequest(http, &request, &sScript));
	EXPECT_EQ(request.sPath, "/storage/zembra-raw-files/signage/a.jpg");
	EXPECT_EQ(request.sQuery, "Expires=1");
	EXPECT_EQ(request.sMethod, "GET");
	// Near misses: another scheme, a host that merely begins with game, no path after the host,
	// and an empty URL.
	for (const char* szUrl : {"https://127.0.0.1/getNews.php", "local://gamex/getNews.php", "local://game", ""})
	{
		http.sUrl = szUrl;
		EXPECT_FALSE(InProcessTransport::ToServerRequest(http, &request, &sScript)) << szUrl;
	}
}

class SteppedTransport : public ServerCoreFixture
{
protected:
	InProcessTransport transport;
	RecordingSink sink;
};

TEST_F(SteppedTransport, DeliversEventsTheChosenNumberOfPollsLater)
{
	// With 2 chosen, two polls pass silently and the third delivers the answer's events together.
	ASSERT_TRUE(transport.InitialiseStepped(&core, 2));
	const HttpRequestId id = transport.Start(GameRequest("getServerStatus"));
	const HttpRequestId cancelled = transport.Start(GameRequest("getServerStatus"));
	transport.Cancel(cancelled);
	transport.Poll(sink);
	transport.Poll(sink);
	EXPECT_TRUE(sink.events.empty());
	transport.Poll(sink);
	EXPECT_EQ(sink.events[id], "R200 application/json 12|D12|F");
	EXPECT_EQ(sink.bodies[id], "{\"exists\":1}");
	// count is used because operator[] would add the very entry whose absence is checked.
	EXPECT_EQ(sink.events.count(cancelled), 0u);
	EXPECT_EQ(transport.CountInFlight(), 0u);

	// An unknown script still gets an answer, a 404 after the usual wait, while a URL that cannot
	// be mapped fails on the very next poll.
	const HttpRequestId bad = transport.Start(GameRequest("x"));
	HttpRequest elsewhere = GameRequest("getServerStatus");
	elsewhere.sUrl = "https://127.0.0.1:1/getServerStatus.php";
	const HttpRequestId refused = transport.Start(elsewhere);
	transport.Poll(sink);
	EXPECT_EQ(sink.events[refused], "X unstartable");
	transport.Poll(sink);
	transport.Poll(sink);
	EXPECT_EQ(sink.events[bad], "R404 text/plain 0|F");
}

struct FaultCase
{
	const char* szName;
	InProcessFault eFault;
	const char* szEvents;
};

class SteppedFaults : public SteppedTransport, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(SteppedFaults, ShapeTheEvents)
{
	ASSERT_TRUE(transport.InitialiseStepped(&core));
	// The fault is set for one script by name, before Start; the getUserInfo request beside it
	// shows that other scripts stay untouched.
	transport.SetFault("getServerStatus", GetParam().eFault);
	const HttpRequestId id = transport.Start(GameRequest("getServerStatus"));
	const HttpRequestId other = transport.Start(GameRequest("getUserInfo", "userId=1"));
	transport.Poll(sink);
	EXPECT_EQ(sink.events[other], "R200 application/json 44|D44|F");
	EXPECT_EQ(sink.events[id], GetParam().szEvents);
	transport.ReleaseDelayed();
	transport.Poll(sink);
	if (GetParam().eFault == InProcessFault::Delay)
	{
		EXPECT_EQ(sink.events[id], "R200 application/json 12|D12|F");
	}
}

// The plain body {"exists":1} is 12 bytes. TruncatedBody announces those 12 but sends 6,
// NoContentLength sends all 12 but announces -1, and DroppedConnection fails without a response
// event.
INSTANTIATE_TEST_SUITE_P(Faults, SteppedFaults, ::testing::Values(
	FaultCase{"None", InProcessFault::None, "R200 application/json 12|D12|F"},
	FaultCase{"Delay", InProcessFault::Delay, ""},
	FaultCase{"DroppedConnection", InProcessFault::DroppedConnection, "X transfer"},
	FaultCase{"Http500", InProcessFault::Http500, "R500 application/json 12|D12|F"},
	FaultCase{"WrongContentType", InProcessFault::WrongContentType, "R200 text/plain 12|D12|F"},
	FaultCase{"HtmlPage", InProcessFault::HtmlPage, "R200 text/html 65|D65|F"},
	FaultCase{"TruncatedBody", InProcessFault::TruncatedBody, "R200 application/json 12|D6|F"},
	FaultCase{"MalformedBody", InProcessFault::MalformedBody, "R200 application/json 17|D17|F"},
	FaultCase{"NoContentLength", InProcessFault::NoContentLength, "R200 application/json -1|D12|F"}), CaseName());

class SteppedStorage : public SteppedTransport
{
protected:
	std::vector<std::string> StorageRoots() override
	{
		const std::string sPath = temp.Path() + "/zembra-packs/park.zip";
		std::filesystem::create_directories(temp.Path() + "/zembra-packs");
		// The temporary stream closes at the end of this statement, so the file is complete before
		// its root is handed back.
		std::ofstream(sPath, std::ios::binary) << std::string(600 * 1024, 'z');
		return {temp.Path()};
	}
	ServerTempDir temp;
};

TEST_F(SteppedStorage, LargeObjectsArriveInChunksSoProgressShows)
{
	ASSERT_TRUE(transport.InitialiseStepped(&core));
	HttpRequest request;
	request.sMethod = "GET";
	request.sUrl = StorageSignature_Url("local://storage", k_sStorageKeyId, k_sStorageSecret, "zembra-packs/park.zip",
		k_nNow + 600);
	request.eKind = HttpKind::Pack;
	const HttpRequestId id = transport.Start(request);
	transport.Poll(sink);
	// 600 * 1024 is 614400 bytes: two pieces of 262144 make 524288, and the remaining 90112 come
	// last, all within one poll.
	EXPECT_EQ(sink.events[id], "R200 application/zip 614400|D262144|D262144|D90112|F");
}

// Stands in for the game's main-thread queue: the worker posts, the test's loop runs them.
class TestMainQueue
{
public:
	static void Post(void (*pfn)(void*), void* pUser)
	{
		std::lock_guard<std::mutex> lock(s_mutex);
		s_posted.emplace_back(pfn, pUser);
	}
	static void Run()
	{
		// Swapped out under the lock and run after its release, so a callback may Post again
		// without deadlocking on s_mutex; what it posts waits for the next Run.
		std::vector<std::pair<void (*)(void*), void*>> posted;
		{
			std::lock_guard<std::mutex> lock(s_mutex);
			posted.swap(s_posted);
		}
		for (auto& item : posted)
			item.first(item.second);
	}

private:
	static std::mutex s_mutex;
	static std::vector<std::pair<void (*)(void*), void*>> s_posted;
};
std::mutex TestMainQueue::s_mutex;
std::vector<std::pair<void (*)(void*), void*>> TestMainQueue::s_posted;

TEST(ThreadedTransport, AnswersAThousandRequestsInOrderAndJoinsItsWorker)
{
	InProcessTransport transport;
	ASSERT_TRUE(transport.InitialiseThreaded(TestCoreSetup(), TestMainQueue::Post));
	// Even places ask for getUserInfo and odd ones for getServerStatus, so started[0] and
	// started[1] must end with different bodies.
	std::vector<HttpRequestId> started;
	for (int i = 0; i < 1000; ++i)
		started.push_back(transport.Start(GameRequest(i % 2 ? "getServerStatus" : "getUserInfo", "userId=7")));
	RecordingSink sink;
	// A lost answer ends the loop after 60 seconds and fails the comparison below instead of
	// hanging the run.
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	while (sink.finished.size() < started.size() && std::chrono::steady_clock::now() < deadline)
	{
		TestMainQueue::Run();
		transport.Poll(sink);
		std::this_thread::yield();
	}
	EXPECT_EQ(sink.finished, started);
	EXPECT_EQ(sink.bodies[started[0]], "{\"userId\":-1,\"exists\":0,\"displayName\":\"\"}");
	EXPECT_EQ(sink.bodies[started[1]], "{\"exists\":1}");

	// Requests still under way when the game stops are dropped, and no late answer reaches it.
	transport.Start(GameRequest("getServerStatus"));
	// Finalise comes before Run, so calls still queued by then are run only after the transport
	// has stopped.
	transport.Finalise();
	TestMainQueue::Run();
	RecordingSink after;
	transport.Poll(after);
	EXPECT_TRUE(after.events.empty());
}
}
