#include "VlServerFixture.h"

#include "online/EmbeddedServer.h"
#include "online/OnlineConfig.h"
#include "support/HeapCounter.h"

#include "online/StorageDownloads.h"
#include "support/TempFolders.h"
#include "support/TestBuild.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace
{

std::vector<std::string> s_finished;

void RecordFinished(const char* szName, bool bOk, void* pUser)
{
	s_finished.push_back(std::string(static_cast<const char*>(pUser)) + ": " + szName + (bOk ? " ok" : " failed"));
}

// The address a download asks for, up to its signed query.
std::string StorageAddress(const char* szRemotePath)
{
	return std::string("https://storage.invalid/") + szRemotePath;
}

const StorageCredentials k_testStorage = {
	"https://storage.invalid", "AKIAIOSFODNN7EXAMPLE", "TESTSECRETTESTSECRETTESTSECRETTESTSECRET"};

int64_t FixedClock()
{
	return 1699999407;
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
		VlServer_SetStorage(k_testStorage);
		g_pfnVlServerStorageClock = FixedClock;
		ClearQueue();
		s_finished.clear();
	}

	void TearDown() override
	{
		VlServer_SetStorage(StorageCredentials());
		g_pfnVlServerStorageClock = s_pfnSystemClock;
		ClearQueue();
		VlServerFixture::TearDown();
	}

	static VL::Array<RawFileDownloadRequest>& Waiting() { return g_vlServerRawFileDownloadQueue.waiting; }

	static void ClearQueue()
	{
		RawFileDownloadQueue& queue = g_vlServerRawFileDownloadQueue;
		queue.running = RawFileDownloadRequest();
		queue.bRunning = false;
		queue.waiting.Clear();
		queue.attached.Clear();
		queue.refused.Clear();
	}

	static inline int64_t (*s_pfnSystemClock)() = g_pfnVlServerStorageClock;

	// The running download's connection fails, and the frame after it starts the next.
	void FailRunning()
	{
		transport.Fail(LastId(), HttpFailure::Connect);
		Frame();
	}

	// The newest request's address without its signed query.
	std::string LastUrl() const
	{
		const std::string sUrl = transport.Last() ? transport.Last()->request.sUrl : "";
		return sUrl.substr(0, sUrl.find('?'));
	}
};

TEST_F(StorageDownloads, WithNoSlotBusyTheDownloadStartsAtOnce)
{
	VlServer_GetRawFile(k_szCataloguePath, RecordFinished, s_szCatalogue, "deck_catalogue_download.json");
	ASSERT_EQ(transport.started.size(), 1u);
	const HttpRequest& request = transport.Last()->request;
	EXPECT_EQ(request.sMethod, "GET");
	EXPECT_EQ(LastUrl(), StorageAddress(k_szCataloguePath));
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
	VlServer_SetStorage(StorageCredentials());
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
	// A path on its way already takes the caller along instead.
	EXPECT_EQ(g_vlServerRawFileDownloadQueue.attached.GetCount(), c.bQueued ? 0 : 1);
	EXPECT_EQ(transport.started.size(), 1u) << "one download at a time";
}

INSTANTIATE_TEST_SUITE_P(Cases, StorageQueue,
	::testing::Values(QueueCase{k_szSignagePath, nullptr, k_szSignagePath, false},
		// Only the exact path is the same download: the same name in another folder is its own.
		QueueCase{k_szSignagePath, nullptr, "zembra-brand-decks/thumbs/signage_universal.jpg", true},
		QueueCase{k_szSignagePath, nullptr, k_szDeckPath, true},
		QueueCase{k_szSignagePath, k_szDeckPath, k_szDeckPath, false},
		QueueCase{k_szSignagePath, k_szDeckPath, "zembra-brand-decks/decks/deck_07.png", true},
		QueueCase{k_szSignagePath, k_szDeckPath, k_szSignagePath, false},
		QueueCase{k_szSignagePath, k_szDeckPath, "zembra-brand-decks/thumbs/deck_07.jpg", true}));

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

	// Too long to keep whole: refused rather than cut into another name.
	const std::string sLong = "b/" + std::string(900, 'x') + ".jpg";
	VlServer_GetRawFile(sLong.c_str(), RecordFinished, s_szSignage, nullptr);
	VlServer_StartNextRawFile();
	EXPECT_EQ(transport.started.size(), 1u);
	ASSERT_FALSE(s_finished.empty());
	EXPECT_EQ(s_finished.back().substr(s_finished.back().size() - 7), " failed");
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


// Downloads that write into a documents folder of their own.
class StorageFiles : public StorageDownloads
{
protected:
	void SetUp() override
	{
		StorageDownloads::SetUp();
		std::filesystem::create_directories(folders.sDocuments);
	}

	std::string Document(const std::string& sName) const { return TempFolders::ReadFile(folders.sDocuments + "/" + sName); }
	bool DocumentExists(const std::string& sName) const
	{
		return std::filesystem::exists(folders.sDocuments + "/" + sName);
	}

	// Where the storage keeps a file of that name: the catalogue beside the decks, a picture
	// among them.
	static std::string RemotePathOf(const std::string& sName)
	{
		return sName.rfind("deck_catalogue_", 0) == 0 ? "zembra-brand-decks/" + sName : "zembra-brand-decks/decks/" + sName;
	}

	TempFolders folders;
};

TEST_F(StorageDownloads, SignsWithTheConfiguredKeyAndOneExpiry)
{
	VlServer_GetRawFile(k_szSignagePath, RecordFinished, s_szSignage, nullptr);
	ASSERT_NE(transport.Last(), nullptr);
	EXPECT_EQ(transport.Last()->request.sUrl,
		"https://storage.invalid/zembra-raw-files/signage/signage_universal.jpg?AWSAccessKeyId=AKIAIOSFODNN7EXAMPLE"
		"&Signature=HlayIwsI92%2Bo/a6DvlBTAPcL%2BkU%3D&Expires=1700000007");
}

TEST_F(StorageDownloads, TheExpiryIsCountedInSixtyFourBits)
{
	g_pfnVlServerStorageClock = [] { return int64_t(4102444800); };   // 2100-01-01
	VlServer_GetRawFile(k_szSignagePath, RecordFinished, s_szSignage, nullptr);
	ASSERT_NE(transport.Last(), nullptr);
	const std::string& sUrl = transport.Last()->request.sUrl;
	EXPECT_EQ(sUrl.substr(sUrl.rfind('&')), "&Expires=4102445400");
}

TEST_F(StorageFiles, OnePathAskedTwiceWhileAnotherRunsIsFetchedOnceForBoth)
{
	VlServer_GetRawFile(k_szSignagePath, RecordFinished, s_szSignage, nullptr);
	VlServer_GetRawFile(k_szDeckPath, RecordFinished, s_szDeck, nullptr);
	VlServer_GetRawFile(k_szDeckPath, RecordFinished, s_szCatalogue, nullptr);
	EXPECT_EQ(Waiting().GetCount(), 1);

	FailRunning();
	VlServer_StartNextRawFile();
	ASSERT_EQ(LastUrl(), StorageAddress(k_szDeckPath));
	s_finished.clear();
	Answer("\x89PNG\r\n\x1a\n", "image/png");
	const std::vector<std::string> expected = {"deck: deck_07.png ok", "catalogue: deck_07.png ok"};
	EXPECT_EQ(s_finished, expected);
	EXPECT_EQ(Document("deck_07.png"), "\x89PNG\r\n\x1a\n");

	// Once it has ended, the same path is a new download.
	VlServer_GetRawFile(k_szDeckPath, RecordFinished, s_szDeck, nullptr);
	EXPECT_EQ(transport.started.size(), 3u);
	EXPECT_EQ(LastUrl(), StorageAddress(k_szDeckPath));
}

TEST_F(StorageFiles, ACallerAskingFromItsCallbackGetsANewDownload)
{
	static int s_nAsked = 0;
	s_nAsked = 0;
	auto askAgain = [](const char*, bool, void*) {
		if (s_nAsked++ == 0)
			VlServer_GetRawFile(k_szDeckPath, RecordFinished, s_szDeck, nullptr);
	};
	VlServer_GetRawFile(k_szDeckPath, askAgain, nullptr, nullptr);
	Answer("\x89PNG", "image/png");
	EXPECT_EQ(Waiting().GetCount(), 1) << "queued: the slot still shows the ended download";
	VlServer_StartNextRawFile();
	EXPECT_EQ(transport.started.size(), 2u);
}

TEST_F(StorageDownloads, CancelDetachesExactlyTheNamedWaitingCaller)
{
	VlServer_GetRawFile(k_szSignagePath, RecordFinished, s_szSignage, nullptr);
	VlServer_GetRawFile("zembra-raw-files/signage/a.jpg", RecordFinished, s_szDeck, nullptr);
	VlServer_GetRawFile("zembra-raw-files/signage/b.jpg", RecordFinished, s_szDeck, nullptr);
	VlServer_GetRawFile("zembra-raw-files/signage/c.jpg", RecordFinished, s_szDeck, nullptr);

	VlServer_CancelRawFile("zembra-raw-files/signage/b.jpg", RecordFinished, s_szDeck);
	ASSERT_EQ(Waiting().GetCount(), 2);
	EXPECT_STREQ(Waiting()[0].szRemotePath, "zembra-raw-files/signage/a.jpg");
	EXPECT_STREQ(Waiting()[1].szRemotePath, "zembra-raw-files/signage/c.jpg");
	EXPECT_TRUE(s_finished.empty());

	// A caller that is not the named one, and the running download, stay as they are.
	VlServer_CancelRawFile("zembra-raw-files/signage/a.jpg", RecordFinished, s_szCatalogue);
	VlServer_CancelRawFile(k_szSignagePath, RecordFinished, s_szSignage);
	EXPECT_EQ(Waiting().GetCount(), 2);
	EXPECT_EQ(Slot(eVlServerPost_RawFile).eState, eVlServerPostState_InProgress);

	// Of two callers, only the named one leaves; the request stays for the other.
	VlServer_GetRawFile("zembra-raw-files/signage/a.jpg", RecordFinished, s_szCatalogue, nullptr);
	VlServer_CancelRawFile("zembra-raw-files/signage/a.jpg", RecordFinished, s_szDeck);
	ASSERT_EQ(Waiting().GetCount(), 2);
	EXPECT_EQ(Waiting()[0].pUser, s_szCatalogue);
	EXPECT_TRUE(g_vlServerRawFileDownloadQueue.attached.IsEmpty());

	FailRunning();
	VlServer_StartNextRawFile();
	FailRunning();
	VlServer_StartNextRawFile();
	FailRunning();
	const std::vector<std::string> expected = {"signage: signage_universal.jpg failed", "deck: c.jpg failed",
		"catalogue: a.jpg failed"};
	EXPECT_EQ(s_finished, expected);
}

// Requests the path rules refuse: nothing is asked for, and the caller hears of it on the next
// frame.
struct RefusedRequestCase
{
	const char* szRemotePath;
	const char* szLocalName;
};

class StorageRefusedRequests : public StorageFiles, public ::testing::WithParamInterface<RefusedRequestCase>
{
};

TEST_P(StorageRefusedRequests, AreNeverRequestedAndReportFalseNextFrame)
{
	const RefusedRequestCase& c = GetParam();
	VlServer_GetRawFile(c.szRemotePath, RecordFinished, s_szDeck, c.szLocalName);
	EXPECT_TRUE(transport.started.empty());
	EXPECT_TRUE(s_finished.empty()) << "not from inside the request";
	VlServer_StartNextRawFile();
	ASSERT_EQ(s_finished.size(), 1u);
	EXPECT_EQ(s_finished[0].substr(s_finished[0].size() - 7), " failed");
	EXPECT_TRUE(transport.started.empty());
	EXPECT_TRUE(std::filesystem::is_empty(folders.sDocuments));
}

INSTANTIATE_TEST_SUITE_P(Cases, StorageRefusedRequests,
	::testing::Values(RefusedRequestCase{k_szDeckPath, "../x.jpg"}, RefusedRequestCase{k_szDeckPath, "options.bin"},
		RefusedRequestCase{k_szDeckPath, "stats_5.bin_rev0"}, RefusedRequestCase{k_szDeckPath, ".x.png"},
		RefusedRequestCase{k_szDeckPath, "a.exe"}, RefusedRequestCase{k_szDeckPath, "gifts_1.json"},
		RefusedRequestCase{k_szDeckPath, "deck_catalogue_local.json"},
		// The player's own files a hostile catalogue may name: wear, pictures, any other data.
		RefusedRequestCase{k_szDeckPath, "bw_12_7.bin"}, RefusedRequestCase{k_szDeckPath, "deckimg_5_3.bin"},
		RefusedRequestCase{k_szDeckPath, "gripimg.bin"}, RefusedRequestCase{k_szDeckPath, "notes.json"},
		RefusedRequestCase{"zembra-brand-decks/boards/bw_1_2.bin", nullptr},
		RefusedRequestCase{"zembra-brand-decks/deckimg_7.bin", nullptr},
		RefusedRequestCase{"zembra-raw-files/signage/x_deck.bin", nullptr},
		RefusedRequestCase{"zembra-brand-decks/../options.bin", nullptr},
		RefusedRequestCase{"zembra-brand-decks/deck.png?x=1", nullptr},
		RefusedRequestCase{"zembra-brand-decks/my deck.png", nullptr},
		RefusedRequestCase{"/zembra-brand-decks/deck.png", nullptr},
		RefusedRequestCase{"zembra-brand-decks//deck.png", nullptr},
		RefusedRequestCase{"zembra-brand-decks/st.bin", nullptr},
		RefusedRequestCase{"", nullptr}));

// Replies that must not become the file: each reports false and leaves the old file.
struct RefusedReplyCase
{
	const char* szName;
	int nStatus;
	const char* szType;
	const char* szBody;
};

class StorageRefusedReplies : public StorageFiles, public ::testing::WithParamInterface<RefusedReplyCase>
{
};

TEST_P(StorageRefusedReplies, ReportFalseAndLeaveTheOldFile)
{
	const RefusedReplyCase& c = GetParam();
	ASSERT_TRUE(folders.WriteDocument(c.szName, "old"));
	VlServer_GetRawFile(RemotePathOf(c.szName).c_str(), RecordFinished, s_szDeck, nullptr);
	Answer(c.szBody, c.szType, c.nStatus);
	EXPECT_EQ(s_finished, std::vector<std::string>{std::string("deck: ") + c.szName + " failed"});
	EXPECT_EQ(Document(c.szName), "old");
	EXPECT_FALSE(DocumentExists(std::string(c.szName) + ".tmp"));
	EXPECT_EQ(Slot(eVlServerPost_RawFile).eState, eVlServerPostState_Failed);
}

INSTANTIATE_TEST_SUITE_P(Cases, StorageRefusedReplies,
	::testing::Values(
		RefusedReplyCase{"deck.png", 403, "application/xml",
			"<?xml version=\"1.0\"?><Error><Code>SignatureDoesNotMatch</Code></Error>"},
		RefusedReplyCase{"deck.pvr", 404, "application/octet-stream", "missing"},
		RefusedReplyCase{"deck_catalogue_download.json", 200, "text/html", "<html><!DOCTYPE html><body>sign in</body>"},
		RefusedReplyCase{"deck_catalogue_download.json", 200, "application/json", ""}));

// Every type the server client accepts is accepted for every kind of download: a picture sent as
// plain bytes is written like one sent as a picture, and its decoder judges its bytes.
struct AcceptedTypeCase
{
	const char* szName;
	const char* szType;
};

class StorageAcceptedTypes : public StorageFiles, public ::testing::WithParamInterface<AcceptedTypeCase>
{
};

TEST_P(StorageAcceptedTypes, AreWrittenForEveryFile)
{
	const AcceptedTypeCase& c = GetParam();
	const std::string sBody("\xff\xd8\xff\xe0\0picture", 12);
	VlServer_GetRawFile(RemotePathOf(c.szName).c_str(), RecordFinished, s_szDeck, nullptr);
	Answer(sBody, c.szType);
	EXPECT_EQ(s_finished, std::vector<std::string>{std::string("deck: ") + c.szName + " ok"});
	EXPECT_EQ(Document(c.szName), sBody);
}

INSTANTIATE_TEST_SUITE_P(Cases, StorageAcceptedTypes,
	::testing::Values(AcceptedTypeCase{"deck.jpg", "application/octet-stream"}, AcceptedTypeCase{"deck.png", "application/octet-stream"},
		AcceptedTypeCase{"deck.pvr", "application/octet-stream"}, AcceptedTypeCase{"deck.png", "image/jpeg"},
		AcceptedTypeCase{"deck.jpg", "application/json"}, AcceptedTypeCase{"deck.pvr", "text/html"},
		AcceptedTypeCase{"deck.jpg", "IMAGE/JPEG"}));

TEST_F(StorageFiles, AGoodReplyIsWrittenWholeUnderItsName)
{
	const std::string sPicture("\xff\xd8\xff\xe0\0<!DOCTYPE after the zero byte", 35);
	VlServer_GetRawFile(k_szSignagePath, RecordFinished, s_szSignage, nullptr);
	transport.Reply(LastId(), 200, "image/jpeg; charset=binary", sPicture);
	Frame();
	EXPECT_EQ(s_finished, std::vector<std::string>{"signage: signage_universal.jpg ok"});
	EXPECT_EQ(Document("signage_universal.jpg"), sPicture);
	EXPECT_EQ(Slot(eVlServerPost_RawFile).eState, eVlServerPostState_Done);

	ASSERT_TRUE(folders.WriteDocument("deck_catalogue_download.json", "old"));
	VlServer_GetRawFile(k_szCataloguePath, RecordFinished, s_szCatalogue, "deck_catalogue_download.json");
	Answer("{\"decks\":[]}", "application/json");
	EXPECT_EQ(Document("deck_catalogue_download.json"), "{\"decks\":[]}");
	EXPECT_FALSE(DocumentExists("deck_catalogue_0002.json"));
}

TEST_F(StorageDownloads, AnIdleQueueAllocatesNothingPerFrame)
{
	if (!HeapCounter_Available())
		GTEST_SKIP() << "allocations cannot be counted in this build";
	HeapCounter_Start();
	for (int n = 0; n < 100; ++n)
		VlServer_StartNextRawFile();
	EXPECT_EQ(HeapCounter_Stop(), 0);
}

// The whole way: the game's signer, the embedded server's verifier and its storage folder.
TEST(StorageDownloadsEndToEnd, ASeededObjectArrivesByteForByte)
{
	TempFolders folders;
	std::filesystem::create_directories(folders.sDocuments);
	VlServer_ResetState();
	OnlineConfig config;
	config.eServer = OnlineServerMode::Embedded;
	OnlineConfig_Install(config);
	ASSERT_TRUE(EmbeddedServer_IsInstalled());
	std::string sObject;
	for (int n = 0; n < 70000; ++n)
		sObject.push_back(static_cast<char>((n * 7919) >> 3));
	const std::string sStorage = folders.sRoot + "/zembra-server/storage/zembra-brand-decks/boards";
	std::filesystem::create_directories(sStorage);
	ASSERT_TRUE(TempFolders::WriteFile(sStorage + "/deck_e2e.pvr", sObject));

	s_finished.clear();
	VlServer_GetRawFile("zembra-brand-decks/boards/deck_e2e.pvr", RecordFinished, s_szDeck, nullptr);
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
	while (g_postStateDataArray[eVlServerPost_RawFile].eState == eVlServerPostState_InProgress &&
		std::chrono::steady_clock::now() < deadline)
	{
		MainQueue_RunTick();
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	OnlineConfig_Uninstall();
	VlServer_ResetState();
	EXPECT_EQ(s_finished, std::vector<std::string>{"deck: deck_e2e.pvr ok"});
	EXPECT_EQ(TempFolders::ReadFile(folders.sDocuments + "/deck_e2e.pvr"), sObject);
}


// The catalogue decks' pictures and thumbnail sheets the build puts in the bundle's storage come
// from the embedded server as they are, the sheet through the picture type check.
TEST(StorageDownloadsEndToEnd, TheBuiltDeckPicturesArriveFromTheBundlesStorage)
{
	TempFolders folders;
	std::filesystem::create_directories(folders.sDocuments);
	// The test bundle's storage is the build's own.
	std::filesystem::create_directories(folders.sBundle + "/res");
	std::filesystem::create_directory_symlink(
		std::string(TestBuild_BinaryDir()) + "/res/storage", folders.sBundle + "/res/storage");
	VlServer_ResetState();
	OnlineConfig config;
	config.eServer = OnlineServerMode::Embedded;
	OnlineConfig_Install(config);
	ASSERT_TRUE(EmbeddedServer_IsInstalled());
	s_finished.clear();
	const char* const apszPaths[] = {
		"zembra-brand-decks/boards/tidewater_kelp.pvr", "zembra-brand-decks/thumbs/tidewater_sheet.jpg"};
	for (const char* szPath : apszPaths)
		VlServer_GetRawFile(szPath, RecordFinished, s_szDeck, nullptr);
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
	while (s_finished.size() < 2 && std::chrono::steady_clock::now() < deadline)
	{
		// As the game's frame does: the queue's next download starts a frame after the last ends.
		VlServer_StartNextRawFile();
		MainQueue_RunTick();
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	OnlineConfig_Uninstall();
	VlServer_ResetState();
	EXPECT_EQ(s_finished, (std::vector<std::string>{"deck: tidewater_kelp.pvr ok", "deck: tidewater_sheet.jpg ok"}));
	for (const char* szPath : apszPaths)
	{
		const std::string sBuilt = TempFolders::ReadFile(std::string(TestBuild_BinaryDir()) + "/res/storage/" + szPath);
		EXPECT_FALSE(sBuilt.empty()) << szPath;
		EXPECT_EQ(TempFolders::ReadFile(folders.sDocuments + "/" + std::filesystem::path(szPath).filename().string()), sBuilt)
			<< szPath;
	}
}

}
