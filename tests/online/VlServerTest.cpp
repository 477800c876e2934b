/*
 * Drives requests through their whole life, from the start call over response, data and end to the
 * slot state, the login and server status and the callbacks. A test posts a request, feeds events
 * to the fixture's transport under that request's id and lets Frame() deliver them; Answer() does
 * this in one step for the latest request. Events count only while their id is the slot's current
 * connection, which the cancel and restart tests rely on. Results are read from globals and from
 * two recording callbacks, whose lists have to be cleared before use.
 */
#include "VlServerFixture.h"

#include "platform/CurlTransport.h"
#include "protocol/WireWriter.h"
#include "support/HeapCounter.h"

#include <cstdio>

namespace
{
// One call of the post-complete callback, kept so that a test can check it after the frame.
struct Completion
{
	VlServerPostType eType;
	VlServerPostState eState;
	// Read from the slot while the callback runs, to compare with the state passed as an argument.
	int32_t eSlotStateDuringCallback;
};
// At file scope because the callback is a plain function and cannot capture a test's own list.
std::vector<Completion> s_completions;

void RecordCompletion(VlServerPostType eType, VlServerPostState eState, void*)
{
	s_completions.push_back({eType, eState, g_postStateDataArray[eType].eState});
}

class VlServerTest : public VlServerFixture
{
protected:
	void SetUp() override
	{
		// The base class sets up first. The list outlives each test, so without the clear below
		// the size checks would count completions of earlier tests.
		VlServerFixture::SetUp();
		s_completions.clear();
	}
};

// Builds a news reply with a single item: the item count, then id, title, date and text. The count
// comes back as g_newsBox.nCount.
std::vector<uint8_t> NewsReply(int32_t nId, const char* szTitle)
{
	WireWriter writer;
	writer.WriteI32(1);
	writer.WriteI32(nId);
	writer.WriteTerminatedText(szTitle);
	writer.WriteTerminatedText("2026-12-12");
	writer.WriteTerminatedText("text");
	return writer.Bytes();
}

TEST_F(VlServerTest, ASecondRequestOfTheSameTypeInOneFrameIsDropped)
{
	EXPECT_TRUE(VlServer_PostGetNews(0));
	const HttpRequestId idFirst = LastId();
	// False here does not mean failure: the slot stays InProgress on the first connection, and the
	// request with skip id 7 is never started.
	EXPECT_FALSE(VlServer_PostGetNews(7));
	EXPECT_EQ(transport.started.size(), 1u);
	EXPECT_EQ(Slot(eVlServerPost_GetNews).eState, eVlServerPostState_InProgress);
	EXPECT_EQ(Slot(eVlServerPost_GetNews).nConnection, idFirst);
	const HttpRequest& request = transport.Last()->request;
	EXPECT_EQ(request.sMethod, "POST");
	EXPECT_EQ(request.sUrl, "https://game.invalid/getNews.php");
	ASSERT_EQ(request.headers.size(), 2u);
	EXPECT_EQ(request.headers[0].sValue, "application/x-www-form-urlencoded");
	EXPECT_EQ(request.headers[1].sName, "charset");
	EXPECT_EQ(request.headers[1].sValue, "iso-8859-1");

	Answer(NewsReply(42, "first"));
	EXPECT_EQ(Slot(eVlServerPost_GetNews).eState, eVlServerPostState_Done);
	// Connection 0 means that no request is attached; the slot lets go of its id when the request
	// ends.
	EXPECT_EQ(Slot(eVlServerPost_GetNews).nConnection, 0u);
	EXPECT_EQ(g_newsBox.nCount, 1);
	EXPECT_EQ(g_newsBox.items[0].nId, 42);
	EXPECT_STREQ(g_newsBox.items[0].szTitle, "first");
}

TEST_F(VlServerTest, AFireAndForgetRequestIsCancelledAtItsResponseAndTouchesNoSlot)
{
	LogIn();
	ASSERT_TRUE(VlServer_PostDau());
	ASSERT_EQ(transport.started.size(), 1u);
	EXPECT_EQ(transport.Last()->request.sUrl, "https://game.invalid/dau.php");
	EXPECT_EQ(LastBody(), "userId=5&gameId=0&platform=0");
	for (const VlServerPost& slot : g_postStateDataArray)
	{
		EXPECT_EQ(slot.eState, eVlServerPostState_Idle);
	}
	// Set after the post, so the list staying empty shows that the response itself reported no
	// completion.
	g_vlServerPostCompleteCallback = RecordCompletion;
	Answer("{\"ok\":1}");
	EXPECT_TRUE(s_completions.empty()) << "no reply is read";
	EXPECT_TRUE(transport.WasCancelled(LastId()));
	for (const VlServerPost& slot : g_postStateDataArray)
	{
		EXPECT_EQ(slot.eState, eVlServerPostState_Idle);
		EXPECT_TRUE(slot.reply.empty());
	}
	// The first ping has already ended, so it is not a running request that blocks this one.
	EXPECT_FALSE(VlServer_PostDau()) << "one ping per day and user";
}
TEST_F(VlServerTest, AContentTypeIsComparedIgnoringCaseAndParameters)
{
	// Every pass reuses the same slot, which works because a slot that is Done accepts a new
	// request. TEXT/HTML is accepted too, and its body is still read as JSON.
	for (const char* szType : {"Application/JSON", "application/json; charset=utf-8", "TEXT/HTML"})
	{
		ASSERT_TRUE(VlServer_PostGetServerStatus()) << szType;
		Answer("{\"exists\":1}", szType);
		EXPECT_EQ(Slot(eVlServerPost_GetServerStatus).eState, eVlServerPostState_Done) << szType;
		EXPECT_EQ(g_vlServerStatus.bAvailable, 1) << szType;
	}
}

// A refused reply takes the failed path of its type.
struct RefusedCase
{
	// One reply that must be turned down before its body is read, because of either the HTTP
	// status or the content type.
	const char* szLabel;
	VlServerPostType eType;
	int nStatus;
	const char* szContentType;
};

void PrintTo(const RefusedCase& c, std::ostream* pStream)
{
	*pStream << c.szLabel;
}

// Each entry is the file name followed by the outcome, such as "deck_07.png false".
std::vector<std::string> s_downloadCalls;

void RecordDownload(const char* szName, bool bOk, void*)
{
	s_downloadCalls.push_back(std::string(szName) + (bOk ? " true" : " false"));
}

class RefusedReplies : public VlServerTest, public ::testing::WithParamInterface<RefusedCase>
{
protected:
	// Starts a request of the case's type the way its caller would.
	void StartRequest(VlServerPostType eType)
	{
		// An ASSERT that fails in here leaves only this helper, not the test that called it.
		switch (eType)
		{
		case eVlServerPost_Login:
			// The login has to be under way first, as it is before every login post here; the test
			// then expects the failure to turn this into Failed.
			g_eVlServerLoginStatus = eVlServerLogin_LoggingIn;
			ASSERT_TRUE(VlServer_PostLogin());
			break;
		case eVlServerPost_GetServerStatus:
			ASSERT_TRUE(VlServer_PostGetServerStatus());
			break;
		default:
		{
			RawFileDownloadRequest& running = g_vlServerRawFileDownloadQueue.running;
			// Reset first so that nothing from an earlier case remains, and filled before the post
			// because the failure path takes the callback and the name from this entry. The
			// callback gets only the part after the last slash, deck_07.png.
			running = RawFileDownloadRequest();
			std::snprintf(running.szRemotePath, sizeof(running.szRemotePath), "%s", "zembra-brand-decks\\sub/deck_07.png");
			running.pfnCallback = RecordDownload;
			// C++ has no arrays of length zero, so one unused byte stands behind a body length of
			// 0.
			const uint8_t aNone[1] = {};
			ASSERT_TRUE(VlServer_PostRaw(eType, "https://storage.invalid/deck_07.png", aNone, 0, 0));
			break;
		}
		}
	}
};

TEST_P(RefusedReplies, FailTheSlotAndTellThoseWaiting)
{
	const RefusedCase& c = GetParam();
	s_downloadCalls.clear();
	g_vlServerPostCompleteCallback = RecordCompletion;
	StartRequest(c.eType);
	const HttpRequestId id = LastId();
	// Only the server status request sets the pending flag. That it is 1 here gives the later
	// check for 0 its meaning.
	EXPECT_EQ(g_vlServerStatus.bPending, c.eType == eVlServerPost_GetServerStatus ? 1 : 0);
	// The body has the fields of both a good login and a good server status, so only the HTTP
	// status or the content type can be the cause of the failure.
	Answer("{\"exists\":1,\"userId\":5,\"userSuh\":\"ab\",\"displayName\":\"x\",\"newUser\":0}", c.szContentType,
		c.nStatus);
	EXPECT_EQ(Slot(c.eType).eState, eVlServerPostState_Failed);
	EXPECT_EQ(Slot(c.eType).nConnection, 0u);
	EXPECT_TRUE(transport.WasCancelled(id));
	EXPECT_TRUE(s_completions.empty()) << "the reader is not called";
	switch (c.eType)
	{
	case eVlServerPost_Login:
		EXPECT_EQ(g_eVlServerLoginStatus, eVlServerLogin_Failed);
		EXPECT_EQ(s_nLoginFails, 1);
		// The body offered user id 5; still being -1 shows that nothing was taken from it.
		EXPECT_EQ(VlServer_nUserId, -1);
		break;
	case eVlServerPost_GetServerStatus:
		EXPECT_EQ(g_vlServerStatus.bAvailable, 0);
		EXPECT_EQ(g_vlServerStatus.bPending, 0);
		break;
	default:
		// Comparing the whole list also proves that the callback ran exactly once.
		EXPECT_EQ(s_downloadCalls, (std::vector<std::string>{"deck_07.png false"}));
		break;
	}
}

// The rows with status 500 or 302 use content types accepted in the test above, and the 200 rows
// use xml or none, so each row has a single reason to be refused.
INSTANTIATE_TEST_SUITE_P(Cases, RefusedReplies, ::testing::Values(
	RefusedCase{"xml on the login", eVlServerPost_Login, 200, "application/xml"},
	RefusedCase{"xml on the server status", eVlServerPost_GetServerStatus, 200, "application/xml"},
	RefusedCase{"xml on a storage download", eVlServerPost_RawFile, 200, "application/xml"},
	RefusedCase{"no content type", eVlServerPost_GetServerStatus, 200, ""},
	RefusedCase{"HTTP 500 with good JSON on the login", eVlServerPost_Login, 500, "application/json"},
	RefusedCase{"HTTP 500 with good JSON on the server status", eVlServerPost_GetServerStatus, 500,
		"application/json"},
	RefusedCase{"HTTP 302 on a storage download", eVlServerPost_RawFile, 302, "text/html"}));

TEST_F(VlServerTest, OnlyTheDataAfterTheLastResponseIsRead)
{
	ASSERT_TRUE(VlServer_PostGetServerStatus());
	const HttpRequestId id = LastId();
	transport.Respond(id, 200, "application/json");
	transport.Data(id, "{\"exists\":0}garbage");
	// A new response discards the data collected so far, including the reply with exists 0. The
	// two pieces that follow join into {"exists":1}, which is the 12 bytes announced here,
	// although a frame passes between them.
	transport.Respond(id, 200, "application/json", 12);
	transport.Data(id, "{\"exists\"");
	Frame();
	EXPECT_EQ(Slot(eVlServerPost_GetServerStatus).nExpectedLength, 12);
	transport.Data(id, ":1}");
	transport.Finish(id);
	Frame();
	EXPECT_EQ(Slot(eVlServerPost_GetServerStatus).eState, eVlServerPostState_Done);
	EXPECT_EQ(g_vlServerStatus.bAvailable, 1);
}

TEST_F(VlServerTest, AnEmptyReplyIsReadAsAnEmptyText)
{
	ASSERT_TRUE(VlServer_PostGetServerStatus());
	g_vlServerPostCompleteCallback = RecordCompletion;
	// Accepted by status and type, so unlike a refused reply it does reach the reader, which then
	// fails on the empty text.
	Answer("");
	EXPECT_EQ(Slot(eVlServerPost_GetServerStatus).eState, eVlServerPostState_Failed);
	EXPECT_EQ(g_vlServerStatus.bAvailable, 0);
	EXPECT_EQ(g_vlServerStatus.bPending, 0);
	ASSERT_EQ(s_completions.size(), 1u) << "the reader was called";
}

TEST_F(VlServerTest, ThePostCompleteCallbackSeesTheNewStateWhileTheSlotStillShowsInProgress)
{
	ASSERT_TRUE(VlServer_PostGetServerStatus());
	g_vlServerPostCompleteCallback = RecordCompletion;
	Answer("{\"exists\":1}");
	ASSERT_EQ(s_completions.size(), 1u);
	EXPECT_EQ(s_completions[0].eType, eVlServerPost_GetServerStatus);
	EXPECT_EQ(s_completions[0].eState, eVlServerPostState_Done);
	// The slot is updated only after the callback returns, so code inside a callback has to use
	// the state it is given and not the one in the slot.
	EXPECT_EQ(s_completions[0].eSlotStateDuringCallback, eVlServerPostState_InProgress);
	EXPECT_EQ(Slot(eVlServerPost_GetServerStatus).eState, eVlServerPostState_Done);
}

TEST_F(VlServerTest, ARequestAScreenCancelledHearsNothingMore)
{
	// Starts from an empty cache, so that nTime still being 0 at the end proves that the late
	// reply stored nothing.
	g_leaderboardCache = LeaderboardCache();
	LogIn();
	ASSERT_TRUE(VlServer_PostGetLeaderboardData("LEADERBOARD_5", 3074, 1, 3, nullptr));
	const HttpRequestId id = LastId();
	VlServer_CancelPost(&Slot(eVlServerPost_GetLeaderboardData));
	EXPECT_EQ(Slot(eVlServerPost_GetLeaderboardData).eState, eVlServerPostState_Failed);
	EXPECT_TRUE(transport.WasCancelled(id));
	// Installed after the cancel, so only the two late events could add an entry.
	g_vlServerPostCompleteCallback = RecordCompletion;
	// The length is passed explicitly because the bytes contain zeros, which would end a plain C
	// string early. They are 1000 as a little-endian integer.
	transport.Reply(id, 200, "application/octet-stream", std::string_view("\xE8\x03\0\0", 4));
	transport.Fail(id, HttpFailure::Transfer);
	Frame();
	EXPECT_EQ(Slot(eVlServerPost_GetLeaderboardData).eState, eVlServerPostState_Failed);
	EXPECT_TRUE(s_completions.empty());
	EXPECT_EQ(g_leaderboardCache.slots[0].nTime, 0);
}

TEST_F(VlServerTest, ARestartedSlotIgnoresTheEventsOfItsOldRequest)
{
	ASSERT_TRUE(VlServer_PostGetServerStatus());
	const HttpRequestId idOld = LastId();
	transport.Fail(idOld, HttpFailure::Connect);
	Frame();
	ASSERT_TRUE(VlServer_PostGetServerStatus());
	// The slot is InProgress again, so its state alone would let this reply through; only the old
	// id tells it apart from the new request.
	transport.Reply(idOld, 200, "application/json", "{\"exists\":1}");
	Frame();
	EXPECT_EQ(Slot(eVlServerPost_GetServerStatus).eState, eVlServerPostState_InProgress);
	EXPECT_EQ(g_vlServerStatus.bPending, 1);
}

TEST_F(VlServerTest, AReplyOverTheCapFailsTheSlot)
{
	g_eVlServerLoginStatus = eVlServerLogin_LoggingIn;
	ASSERT_TRUE(VlServer_PostLogin());
	transport.Respond(LastId(), 200, "application/json");
	transport.Data(LastId(), std::string(1000, 'x'));
	// The transport gives up after part of the body has arrived. Those 1000 bytes must not be read
	// as a reply, and the login counts as failed.
	transport.Fail(LastId(), HttpFailure::TooLarge);
	Frame();
	EXPECT_EQ(Slot(eVlServerPost_Login).eState, eVlServerPostState_Failed);
	EXPECT_EQ(g_eVlServerLoginStatus, eVlServerLogin_Failed);
	EXPECT_EQ(s_nLoginFails, 1);
}

// The login rows of the status table that the client owns.
TEST_F(VlServerTest, LoginStatusFollowsTheLoginReplies)
{
	// The counters run on through the whole test: one account change from the first reply, then
	// one failure each from the incomplete reply and the lost connection.
	g_eVlServerLoginStatus = eVlServerLogin_LoggingIn;
	ASSERT_TRUE(VlServer_PostLogin());
	Answer("{\"userId\":77,\"userSuh\":\"secret\",\"displayName\":\"Zo\",\"newUser\":0}");
	EXPECT_EQ(g_eVlServerLoginStatus, eVlServerLogin_LoggedIn);
	EXPECT_EQ(s_nAccountChanges, 1);
	EXPECT_EQ(s_nLoginFails, 0);

	g_eVlServerLoginStatus = eVlServerLogin_LoggingIn;
	ASSERT_TRUE(VlServer_PostLogin());
	Answer("{\"userId\":77}");
	EXPECT_EQ(g_eVlServerLoginStatus, eVlServerLogin_Failed);
	EXPECT_EQ(s_nLoginFails, 1);

	g_eVlServerLoginStatus = eVlServerLogin_LoggingIn;
	ASSERT_TRUE(VlServer_PostLogin());
	transport.Fail(LastId(), HttpFailure::Connect);
	Frame();
	EXPECT_EQ(g_eVlServerLoginStatus, eVlServerLogin_Failed);
	EXPECT_EQ(s_nLoginFails, 2);

	g_eVlServerLoginStatus = eVlServerLogin_LoggingIn;
	g_eVlServerLoginType = eVlServerLoginType_ServerAccount;
	ASSERT_TRUE(VlServer_PostFirstLoginAddUser());
	Answer("{\"userId\":78,\"userSuh\":\"other\",\"displayName\":\"New\",\"newUser\":1}");
	EXPECT_EQ(Slot(eVlServerPost_AddUser).eState, eVlServerPostState_Done);
	// A successful first addUser stores the new id and credential but ends LoggedOut with no login
	// type, and neither counter moves.
	EXPECT_EQ(g_eVlServerLoginStatus, eVlServerLogin_LoggedOut);
	EXPECT_EQ(g_eVlServerLoginType, eVlServerLoginType_None);
	EXPECT_EQ(VlServer_nUserId, 78);
	EXPECT_STREQ(VlServer_szUserShu, "other");
	EXPECT_EQ(s_nAccountChanges, 1);
	EXPECT_EQ(s_nLoginFails, 2);
}

TEST_F(VlServerTest, StartUpLeavesOnlyTheStatusAndNewsSlotsInProgress)
{
	ASSERT_TRUE(VlServer_PostGetServerStatus());
	ASSERT_TRUE(VlServer_PostGetNews(0));
	for (int32_t n = 0; n < eVlServerPost_Count; n++)
	{
		const bool bStarted = n == eVlServerPost_GetServerStatus || n == eVlServerPost_GetNews;
		// Slots are looked up by using the type as the index, so every slot must hold its own
		// position as its type.
		EXPECT_EQ(g_postStateDataArray[n].eType, n);
		EXPECT_EQ(g_postStateDataArray[n].eState, bStarted ? eVlServerPostState_InProgress : eVlServerPostState_Idle)
			<< "slot " << n;
	}
	EXPECT_EQ(g_vlServerStatus.bAvailable, 0);
	EXPECT_EQ(g_vlServerStatus.bPending, 1);
	Frame();
	EXPECT_EQ(g_vlServerStatus.bPending, 1) << "pending until the request ends";
	// started[0] is the status request because it was posted first; LastId() would be the one for
	// news.
	transport.Reply(transport.started[0].id, 200, "application/json", "{\"exists\":1}");
	Frame();
	EXPECT_EQ(g_vlServerStatus.bAvailable, 1);
	EXPECT_EQ(g_vlServerStatus.bPending, 0);
}

TEST_F(VlServerTest, WithoutATransportEveryStartFailsAtOnce)
{
	// No Frame() follows in this test: the failure has to be complete when each call returns,
	// including the pending flag and the login status.
	VlServer_SetTransport(nullptr);
	EXPECT_FALSE(VlServer_PostGetServerStatus());
	EXPECT_FALSE(VlServer_PostGetNews(0));
	EXPECT_EQ(Slot(eVlServerPost_GetServerStatus).eState, eVlServerPostState_Failed);
	EXPECT_EQ(Slot(eVlServerPost_GetNews).eState, eVlServerPostState_Failed);
	EXPECT_EQ(g_vlServerStatus.bAvailable, 0);
	EXPECT_EQ(g_vlServerStatus.bPending, 0);
	g_eVlServerLoginStatus = eVlServerLogin_LoggingIn;
	EXPECT_FALSE(VlServer_PostLogin());
	EXPECT_EQ(g_eVlServerLoginStatus, eVlServerLogin_Failed);
	EXPECT_EQ(s_nLoginFails, 1);
	EXPECT_TRUE(transport.started.empty());
}

TEST_F(VlServerTest, ATickWithNoRequestInFlightAllocatesNothing)
{
	if (!HeapCounter_Available())
	{
		GTEST_SKIP() << "no allocation hook in this build";
	}
	CurlTransport curl;
	ASSERT_TRUE(curl.Initialise());
	VlServer_SetTransport(&curl);
	// One frame before counting starts, so that anything allocated on first use is not counted.
	Frame();
	HeapCounter_Start();
	Frame();
	Frame();
	EXPECT_EQ(HeapCounter_Stop(), 0);
	// The client holds a pointer to the local curl object, so it has to be detached before curl is
	// destroyed. The check above is an EXPECT, so this line runs even if it fails.
	VlServer_SetTransport(nullptr);
}
}   // namespace
