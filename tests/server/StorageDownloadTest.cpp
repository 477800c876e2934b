// Downloads through the daemon's listener: an object goes out of its file as the client takes it,
// so clients that ask for large objects and read slowly hold no copy of them in the server.
#include "server/HttpsTestSite.h"
#include "server/ServerCore.h"
#include "server/ServerRequestBodies.h"
#include "server/ServerTempDir.h"
#include "server/TlsTestClient.h"

#include "protocol/StorageSignature.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace
{
using namespace ServerTest;

const std::string k_sBig = "zembra-dlc/big_pack.zip";
const std::string k_sSmall = "zembra-dlc/small_pack.zip";
const int64_t k_nBigBytes = 128LL << 20;

int64_t ResidentBytes()
{
	std::ifstream status("/proc/self/status");
	std::string sLine;
	while (std::getline(status, sLine))
	{
		if (sLine.rfind("VmRSS:", 0) == 0)
			return std::stoll(sLine.substr(6)) * 1024;
	}
	return -1;
}

class StorageDownload : public ::testing::Test
{
protected:
	void SetUp() override
	{
		const std::string sRoot = temp.Path() + "/storage";
		std::filesystem::create_directories(sRoot + "/zembra-dlc");
		// Sparse: the object takes no disk, but a server that read it whole would hold every byte.
		const int nFd = open((sRoot + "/" + k_sBig).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
		ASSERT_GE(nFd, 0);
		ASSERT_EQ(ftruncate(nFd, k_nBigBytes), 0);
		close(nFd);
		for (int i = 0; i < 300000; ++i)
			sSmallBytes += static_cast<char>((static_cast<uint32_t>(i) * 7919u) >> 3);
		std::ofstream(sRoot + "/" + k_sSmall, std::ios::binary) << sSmallBytes;
		ASSERT_TRUE(InitialiseTestCore(core, {sRoot}));
		HttpsListenerOptions options;
		options.pfnSlow = ServerCore::TakesWriter;
		options.bQuickAtOnce = true;
		ASSERT_TRUE(site.Start(options, ServerCore::HandleRequest, &core));
	}

	static std::string Target(const std::string& sObject)
	{
		return StorageSignature_Url("/storage", k_sStorageKeyId, k_sStorageSecret, sObject, k_nNow + 7);
	}

	ServerTempDir temp;
	ServerCore core;
	HttpsTest::Site site;
	std::string sSmallBytes;
};

TEST_F(StorageDownload, ClientsThatDoNotReadALargeObjectHoldNoCopyOfIt)
{
	const int64_t nBefore = ResidentBytes();
	ASSERT_GT(nBefore, 0);
	std::vector<std::unique_ptr<TlsTestClient>> clients;
	for (int i = 0; i < 4; ++i)
	{
		clients.push_back(std::make_unique<TlsTestClient>());
		ASSERT_TRUE(clients.back()->Connect(site.Port()));
		ASSERT_TRUE(clients.back()->Send("GET " + Target(k_sBig) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
	}
	// Each has its answer under way (its first bytes arrived) and reads no further.
	for (auto& pClient : clients)
		ASSERT_TRUE(pClient->WaitReadable(10000));
	std::this_thread::sleep_for(std::chrono::milliseconds(300));
	const int64_t nGrowth = ResidentBytes() - nBefore;
	EXPECT_LT(nGrowth, 64LL << 20) << "4 answers of " << (k_nBigBytes >> 20) << " MiB under way";
	// Meanwhile another client downloads an object whole and exactly.
	EXPECT_TRUE(HttpsTest::Answered(site.Fetch(Target(k_sSmall)), sSmallBytes));
}

TEST_F(StorageDownload, AnObjectOfManyPiecesArrivesWhole)
{
	// Mostly a hole, with marks at the start, across a piece boundary and at the very end, which a
	// piece sent from the wrong place would miss.
	const std::string sPath = temp.Path() + "/storage/zembra-dlc/pieces_pack.zip";
	const int64_t nBytes = (12LL << 20) + 3;
	const int nFd = open(sPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
	ASSERT_GE(nFd, 0);
	ASSERT_EQ(ftruncate(nFd, nBytes), 0);
	const std::vector<std::pair<int64_t, std::string>> marks = {{0, "start"}, {(1 << 20) - 2, "across"}, {nBytes - 3, "end"}};
	for (const auto& mark : marks)
		ASSERT_EQ(pwrite(nFd, mark.second.data(), mark.second.size(), mark.first), static_cast<ssize_t>(mark.second.size()));
	close(nFd);
	CURL* pCurl = HttpsTest::NewHandle(site.pems.sCaCertificate, 60);
	const HttpsTest::Result result = HttpsTest::Perform(pCurl, site.Url(Target("zembra-dlc/pieces_pack.zip")));
	curl_easy_cleanup(pCurl);
	ASSERT_EQ(result.eCode, CURLE_OK) << curl_easy_strerror(result.eCode);
	EXPECT_EQ(result.nStatus, 200);
	ASSERT_EQ(static_cast<int64_t>(result.sBody.size()), nBytes);
	size_t nMarked = 0;
	for (const auto& mark : marks)
	{
		EXPECT_EQ(result.sBody.substr(static_cast<size_t>(mark.first), mark.second.size()), mark.second);
		nMarked += mark.second.size();
	}
	EXPECT_EQ(static_cast<size_t>(std::count(result.sBody.begin(), result.sBody.end(), '\0')), result.sBody.size() - nMarked);
}

TEST_F(StorageDownload, AMissingObjectIsStillAMissingObject)
{
	const HttpsTest::Result result = site.Fetch(Target("zembra-dlc/none.zip"));
	EXPECT_EQ(result.eCode, CURLE_OK);
	EXPECT_EQ(result.nStatus, 404);
	EXPECT_NE(result.sBody.find("NoSuchKey"), std::string::npos);
}
}
