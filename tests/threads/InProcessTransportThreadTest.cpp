// The embedded server's hand-over between the game's main thread and the server's worker: requests
// through the locked queue, answers back through the posted completions.
#include "server/InProcessTransport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
std::mutex s_postedMutex;
std::vector<std::pair<void (*)(void*), void*>> s_posted;

void Post(void (*pfn)(void*), void* pUser)
{
	std::lock_guard<std::mutex> lock(s_postedMutex);
	s_posted.emplace_back(pfn, pUser);
}

void RunPosted()
{
	std::vector<std::pair<void (*)(void*), void*>> posted;
	{
		std::lock_guard<std::mutex> lock(s_postedMutex);
		posted.swap(s_posted);
	}
	for (auto& item : posted)
		item.first(item.second);
}

class CountingSink : public HttpEventSink
{
public:
	void OnResponse(HttpRequestId, const HttpResponse& response) override { bOk = bOk && response.nStatus == 200; }
	void OnData(HttpRequestId, const uint8_t*, size_t nLength) override { nBytes += nLength; }
	void OnFinished(HttpRequestId id) override { finished.push_back(id); }
	void OnFailed(HttpRequestId id, HttpFailure) override { finished.push_back(id); bOk = false; }

	std::vector<HttpRequestId> finished;
	size_t nBytes = 0;
	bool bOk = true;
};

TEST(EmbeddedServerThreads, RequestsAndAnswersCrossBetweenTheThreads)
{
	ServerCoreSetup setup;
	setup.keys = {"AKIAIOSFODNN7EXAMPLE", std::string(40, 'A'), std::string(32, 'a')};
	InProcessTransport transport;
	ASSERT_TRUE(transport.InitialiseThreaded(setup, Post));
	std::vector<HttpRequestId> started;
	CountingSink sink;
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	for (int i = 0; i < 1000 || sink.finished.size() < started.size(); ++i)
	{
		if (i < 1000)
		{
			HttpRequest request;
			request.sUrl = "local://game/getServerStatus.php";
			started.push_back(transport.Start(request));
		}
		RunPosted();
		transport.Poll(sink);
		if (std::chrono::steady_clock::now() > deadline)
			break;
	}
	EXPECT_EQ(sink.finished, started);
	EXPECT_TRUE(sink.bOk);
	EXPECT_EQ(sink.nBytes, 12u * 1000);
	transport.Finalise();
	RunPosted();
}
}
