// The daemon's front, its listener's lanes over the core as the daemon sets them up, while the disk
// stalls in a sync: reads and logins are answered meanwhile, and however many posts arrive during
// the stall, they all share the next sync, all kept and answered so or, when that sync fails, all
// refused and none kept.
#include "server/FaultyDiskVfs.h"
#include "server/HttpsTestSite.h"
#include "server/ServerCore.h"
#include "server/ServerRequestBodies.h"
#include "server/ServerTempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace ServerTest;
using HttpsTest::Body;
using HttpsTest::Result;

// The core behind the listener, and how many requests the listener has sorted into its lanes: a
// request is sorted once it has arrived whole, and queued for its lane at once.
struct Front
{
	ServerCore core;
	std::atomic<int> nArrived{0};
};

bool SortRequest(const ServerRequest& request, void* pFront)
{
	auto* pSelf = static_cast<Front*>(pFront);
	++pSelf->nArrived;
	return ServerCore::TakesWriter(request, &pSelf->core);
}

void HandleOne(const ServerRequest& request, ServerResponse* pResponse, void* pFront)
{
	ServerCore::HandleRequest(request, pResponse, &static_cast<Front*>(pFront)->core);
}

void HandleMany(const ServerRequest* const* ppRequests, ServerResponse* const* ppResponses, size_t nCount, void* pFront)
{
	ServerCore::HandleRequests(ppRequests, ppResponses, nCount, &static_cast<Front*>(pFront)->core);
}

bool WaitUntil(const std::atomic<int>& n, int nAtLeast)
{
	for (int i = 0; i < 2000 && n.load() < nAtLeast; ++i)
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	return n.load() >= nAtLeast;
}

bool WaitForSyncs(int nAtLeast)
{
	for (int i = 0; i < 2000 && FaultyDiskVfs::SyncsBegun() < nAtLeast; ++i)
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	return FaultyDiskVfs::SyncsBegun() >= nAtLeast;
}

struct StallCase
{
	const char* szName;
	bool bNextSyncFails;
};

class ServerStalledDisk : public ::testing::TestWithParam<StallCase>
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(vfs.IsInstalled());
		sStore = temp.Path() + "/zembra.sqlite";
		ServerCoreSetup setup = TestCoreSetup({}, sStore);
		setup.limits.nDiskReserveBytes = 1;
		ASSERT_TRUE(front.core.Initialise(setup));
		front.core.SetTimeForTests(k_nNow);
		ServerStore::Write seed(front.core.StoreForTests());
		for (int i = 1; i <= 1 + k_nPosters; ++i)
			ASSERT_EQ(AddUserWithCredential(front.core.StoreForTests(), "Player " + std::to_string(i), Credential(i)), i);
		ASSERT_TRUE(seed.Commit());
		HttpsListenerOptions options;
		options.pfnSlow = SortRequest;
		options.pfnSlowBatch = HandleMany;
		options.bQuickAtOnce = true;
		ASSERT_TRUE(site.Start(options, HandleOne, &front));
	}
	void TearDown() override
	{
		FaultyDiskVfs::Disarm();
		for (CURL* pCurl : handles)
			curl_easy_cleanup(pCurl);
	}

	// A keep-alive connection, its handshake done before the disk stalls.
	CURL* Connect()
	{
		CURL* pCurl = HttpsTest::NewHandle(site.pems.sCaCertificate, 30L);
		handles.push_back(pCurl);
		const std::string sBody = "gameId=0";
		EXPECT_EQ(HttpsTest::Perform(pCurl, site.Url("/getServerStatus.php"), &sBody, Body::Form).nStatus, 200);
		return pCurl;
	}
	Result Post(CURL* pCurl, int nUser, int32_t nScore)
	{
		static const std::string s_sReplay = ReplayBlobBytes(6);
		const std::string sBody = HighScoreBody(std::to_string(nUser), Credential(nUser), "LEADERBOARD_5", 3074, 0, nScore,
			s_sReplay);
		return HttpsTest::Perform(pCurl, site.Url("/postHighScore.php"), &sBody, Body::Binary);
	}
	Result Read(CURL* pCurl, const char* szScript, const std::string& sFields)
	{
		return HttpsTest::Perform(pCurl, site.Url(std::string("/") + szScript + ".php"), &sFields, Body::Form);
	}

	// Three times the threads a lane of handler threads would have had to wait in.
	static constexpr int k_nPosters = 24;
	FaultyDiskVfs vfs;
	ServerTempDir temp;
	std::string sStore;
	Front front;
	HttpsTest::Site site;
	std::vector<CURL*> handles;
};

TEST_P(ServerStalledDisk, ReadsGoOnAndThePostsThatArriveMeanwhileShareTheNextSync)
{
	const StallCase& stall = GetParam();
	CURL* pFirst = Connect();
	CURL* pReader = Connect();
	std::vector<CURL*> posters;
	for (int i = 0; i < k_nPosters; ++i)
		posters.push_back(Connect());
	// The log's own first sync is behind us.
	ASSERT_EQ(Post(pFirst, 1, 100).nStatus, 200);

	FaultyDiskVfs::HoldSyncs(true);
	const int nSyncs = FaultyDiskVfs::SyncsBegun();
	Result first;
	std::thread firstPost([&] { first = Post(pFirst, 1, 200); });
	const bool bStalled = WaitForSyncs(nSyncs + 1);
	EXPECT_TRUE(bStalled);
	const int nArrived = front.nArrived;
	std::vector<Result> results(k_nPosters);
	std::vector<std::thread> postThreads;
	for (int i = 0; i < k_nPosters; ++i)
		postThreads.emplace_back([&, i] { results[i] = Post(posters[i], 2 + i, 300 + i); });
	EXPECT_TRUE(WaitUntil(front.nArrived, nArrived + k_nPosters));
	// A request is queued a moment after it is sorted, by the event loop that sorted it.
	std::this_thread::sleep_for(std::chrono::milliseconds(100));
	// With every post waiting for the disk, the reads are still answered from the last commit.
	EXPECT_EQ(Read(pReader, "login", UserFields(1) + "&gameId=0").nStatus, 200);
	EXPECT_EQ(Read(pReader, "getLeaderboardData", UserFields(1) + "&leaderboard=LEADERBOARD_5&topCount=10"
		"&friendCount=10&neighborCount=1&gameId=0&levelId=3074&mode=0&timeperiod=0").nStatus, 200);
	EXPECT_EQ(FaultyDiskVfs::SyncsBegun(), nSyncs + 1);
	// The stalled sync itself succeeds; the next one, when it fails, fails for every post in it.
	if (stall.bNextSyncFails)
		FaultyDiskVfs::Arm(-1, 2);
	FaultyDiskVfs::HoldSyncs(false);
	firstPost.join();
	for (std::thread& thread : postThreads)
		thread.join();

	EXPECT_EQ(first.nStatus, 200);
	for (int i = 0; i < k_nPosters; ++i)
		EXPECT_EQ(results[i].nStatus, stall.bNextSyncFails ? 500 : 200) << i;
	// The stalled sync, and one for all the posts that arrived during it.
	EXPECT_EQ(FaultyDiskVfs::SyncsBegun() - nSyncs, 2);

	site.listener.Finalise();
	front.core.Finalise();
	ServerStore store;
	ASSERT_TRUE(store.Initialise(sStore));
	EXPECT_EQ(store.CountPostsSince(1, 0), 2);
	for (int i = 0; i < k_nPosters; ++i)
		EXPECT_EQ(store.CountPostsSince(2 + i, 0), stall.bNextSyncFails ? 0 : 1) << i;
}

INSTANTIATE_TEST_SUITE_P(Stalls, ServerStalledDisk,
	::testing::Values(StallCase{"ThenSyncs", false}, StallCase{"ThenFails", true}),
	[](const ::testing::TestParamInfo<StallCase>& info) { return std::string(info.param.szName); });
}
