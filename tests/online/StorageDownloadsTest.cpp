#include "VlServerFixture.h"

#include "online/StorageDownloads.h"

#include <string>
#include <vector>

namespace
{

std::vector<std::string> s_finished;

void RecordFinished(const char* szName, bool bOk, void* pUser)
{
	s_finished.push_back(std::string(static_cast<const char*>(pUser)) + ": " + szName + (bOk ? " ok" : " failed"));
}

std::string StorageAddress(const char* szRemotePath)
{
	return std::string("https://storage.invalid/") + szRemotePath;
}

char s_szSignage[] = "signage";
char s_szCatalogue[] = "catalogue";
char s_szDeck[] = "deck";

constexpr const char* k_szSignagePath = "zembra-raw-files/signage/signage_universal.jpg";
constexpr const char* k_szCataloguePath = "zembra-brand-decks/deck_catalogue_0002.json";
constexpr const char* k_szDeckPath = "zembra-brand-decks/boards/deck_07.png";

// The server client on the scripted transport, with a storage address for every path and an
// empty download queue.
class StorageDownloads : public VlServerFixture
{
protected:
	void SetUp() override
	{
		VlServerFixture::SetUp();
		g_pfnVlServerStorageAddress = StorageAddress;
		g_vlServerRawFileDownloadQueue.running = RawFileDownloadRequest();
		while (!Waiting().IsEmpty())
			Waiting().RemoveLast();
		s_finished.clear();
	}

	void TearDown() override
	{
		g_pfnVlServerStorageAddress = nullptr;
		while (!Waiting().IsEmpty())
			Waiting().RemoveLast();
		VlServerFixture::TearDown();
	}

	static VL::Array<RawFileDownloadRequest>& Waiting() { return g_vlServerRawFileDownloadQueue.waiting; }

	// The running download's connection fails, and the frame after it starts the next.
	void FailRunning()
	{
		transport.Fail(LastId(), HttpFailure::Connect);
		Frame();
	}

	std::string LastUrl() const { return transport.Last() ? transport.Last()->request.sUrl : ""; }
};

TEST_F(StorageDownloads, WithNoSlotBusyTheDownloadStartsAtOnce)
{
	VlServer_GetRawFile(k_szCataloguePath, RecordFinished, s_szCatalogue, "deck_catalogue_download.json");
	ASSERT_EQ(transport.started.size(), 1u);
	const HttpRequest& request = transport.Last()->request;
	EXPECT_EQ(request.sMethod, "GET");
	EXPECT_EQ(request.sUrl, StorageAddress(k_szCataloguePath));
	EXPECT_EQ(request.eKind, HttpKind::Storage);
	EXPECT_TRUE(request.body.empty());
	EXPECT_EQ(Slot(eVlServerPost_RawFile).eState, eVlServerPostState_InProgress);
	const RawFileDownloadRequest& running = g_vlServerRawFileDownloadQueue.running;
	EXPECT_STREQ(running.szRemotePath, k_szCataloguePath);
	EXPECT_STREQ(running.szLocalName, "deck_catalogue_download.json");
	EXPECT_EQ(running.pUser, s_szCatalogue);
	EXPECT_TRUE(s_finished.empty());
}

TEST_F(StorageDownloads, WithoutAStorageEveryStartFailsAtOnce)
{
	g_pfnVlServerStorageAddress = nullptr;
	VlServer_GetRawFile(k_szCataloguePath, RecordFinished, s_szCatalogue, "deck_catalogue_download.json");
	EXPECT_TRUE(transport.started.empty());
	EXPECT_EQ(Slot(eVlServerPost_RawFile).eState, eVlServerPostState_Failed);
	// A failed connection names the path's last component, whatever the local name.
	EXPECT_EQ(s_finished, std::vector<std::string>{"catalogue: deck_catalogue_0002.json failed"});
	EXPECT_TRUE(Waiting().IsEmpty());
}

// Asked while another download runs: what is on its way already is not asked for again.
struct QueueCase
{
	const char* szRunning;
	const char* szWaiting;   // null: none waits
	const char* szAsked;
	bool bQueued;
};

class StorageQueue : public StorageDownloads, public ::testing::WithParamInterface<QueueCase>
{
};

TEST_P(StorageQueue, KeepsOneRequestPerFile)
{
	const QueueCase& c = GetParam();
	VlServer_GetRawFile(c.szRunning, RecordFinished, s_szSignage, nullptr);
	if (c.szWaiting)
		VlServer_GetRawFile(c.szWaiting, RecordFinished, s_szDeck, nullptr);
	const int32_t nBefore = Waiting().GetCount();
	VlServer_GetRawFile(c.szAsked, RecordFinished, s_szCatalogue, nullptr);
	EXPECT_EQ(Waiting().GetCount(), nBefore + (c.bQueued ? 1 : 0));
	EXPECT_EQ(transport.started.size(), 1u) << "one download at a time";
}

INSTANTIATE_TEST_SUITE_P(Cases, StorageQueue,
	::testing::Values(QueueCase{k_szSignagePath, nullptr, k_szSignagePath, false},
		QueueCase{k_szSignagePath, nullptr, "signage_universal.jpg", false},
		QueueCase{k_szSignagePath, nullptr, k_szDeckPath, true},
		QueueCase{k_szSignagePath, k_szDeckPath, k_szDeckPath, false},
		QueueCase{k_szSignagePath, k_szDeckPath, "deck_07.png", false},
		QueueCase{k_szSignagePath, k_szDeckPath, k_szSignagePath, false},
		QueueCase{k_szSignagePath, k_szDeckPath, k_szCataloguePath, true}));

TEST_F(StorageDownloads, WaitingDownloadsStartNewestFirstOneAFrame)
{
	VlServer_GetRawFile(k_szSignagePath, RecordFinished, s_szSignage, nullptr);
	VlServer_GetRawFile("zembra-raw-files/signage/a.jpg", RecordFinished, s_szDeck, nullptr);
	VlServer_GetRawFile("zembra-raw-files/signage/b.jpg", RecordFinished, s_szDeck, nullptr);
	VlServer_GetRawFile(k_szCataloguePath, RecordFinished, s_szCatalogue, "deck_catalogue_download.json");
	ASSERT_EQ(Waiting().GetCount(), 3);

	// Nothing starts while one runs.
	VlServer_StartNextRawFile();
	EXPECT_EQ(transport.started.size(), 1u);

	std::vector<std::string> urls;
	for (int n = 0; n < 3; ++n)
	{
		FailRunning();
		VlServer_StartNextRawFile();
		VlServer_StartNextRawFile();
		urls.push_back(LastUrl());
	}
	const std::vector<std::string> expected = {StorageAddress(k_szCataloguePath),
		StorageAddress("zembra-raw-files/signage/b.jpg"), StorageAddress("zembra-raw-files/signage/a.jpg")};
	EXPECT_EQ(urls, expected);
	EXPECT_EQ(transport.started.size(), 4u);
	EXPECT_TRUE(Waiting().IsEmpty());
	// The catalogue kept its own local name while it waited.
	EXPECT_STREQ(g_vlServerRawFileDownloadQueue.running.szRemotePath, "zembra-raw-files/signage/a.jpg");
	FailRunning();
	EXPECT_EQ(s_finished.front(), "signage: signage_universal.jpg failed");
	EXPECT_EQ(s_finished.size(), 4u);
}

TEST_F(StorageDownloads, AQueuedRequestKeepsItsLocalName)
{
	VlServer_GetRawFile(k_szSignagePath, RecordFinished, s_szSignage, nullptr);
	VlServer_GetRawFile(k_szCataloguePath, RecordFinished, s_szCatalogue, "deck_catalogue_download.json");
	FailRunning();
	VlServer_StartNextRawFile();
	EXPECT_STREQ(g_vlServerRawFileDownloadQueue.running.szLocalName, "deck_catalogue_download.json");
	EXPECT_EQ(g_vlServerRawFileDownloadQueue.running.pUser, s_szCatalogue);
}

TEST_F(StorageDownloads, BadRequestsChangeNothingAndLongPathsAreCut)
{
	VlServer_GetRawFile(nullptr, RecordFinished, s_szSignage, nullptr);
	EXPECT_TRUE(transport.started.empty());
	EXPECT_EQ(Slot(eVlServerPost_RawFile).eState, eVlServerPostState_Idle);

	// A waiting entry with an empty path is dropped by the frame.
	VlServer_GetRawFile(k_szSignagePath, RecordFinished, s_szSignage, nullptr);
	Waiting().Append() = RawFileDownloadRequest();
	FailRunning();
	VlServer_StartNextRawFile();
	EXPECT_TRUE(Waiting().IsEmpty());
	EXPECT_EQ(transport.started.size(), 1u);

	const std::string sLong(900, 'x');
	VlServer_GetRawFile(sLong.c_str(), RecordFinished, s_szSignage, sLong.c_str());
	EXPECT_EQ(std::string(g_vlServerRawFileDownloadQueue.running.szRemotePath), sLong.substr(0, 511));
	EXPECT_EQ(std::string(g_vlServerRawFileDownloadQueue.running.szLocalName), sLong.substr(0, 511));
}

TEST_F(StorageDownloads, TheQueueGrowsPastItsFirstRoom)
{
	EXPECT_GE(Waiting().GetCapacity(), 10);
	VlServer_GetRawFile(k_szSignagePath, RecordFinished, s_szSignage, nullptr);
	for (int n = 0; n < 25; ++n)
		VlServer_GetRawFile(("zembra-raw-files/signage/p" + std::to_string(n) + "_.jpg").c_str(), RecordFinished,
			s_szDeck, nullptr);
	ASSERT_EQ(Waiting().GetCount(), 25);
	EXPECT_STREQ(Waiting()[0].szRemotePath, "zembra-raw-files/signage/p0_.jpg");
	EXPECT_STREQ(Waiting()[24].szRemotePath, "zembra-raw-files/signage/p24_.jpg");
}

}
