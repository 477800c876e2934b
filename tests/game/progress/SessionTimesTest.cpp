/*
 * Drives the game's report of play sessions from the session file to the posted body and back.
 * SendSessionTimes reads the file, groups sessions by local day and posts the oldest finished day;
 * Finish answers that request and runs one frame's upkeep, which drops the reported day and posts
 * the next. The clock, folders, server settings and g_bFinishedSendingSessionData are globals, so
 * SetUp sets them and TearDown puts them back. Despite its name, the flag is true while a report
 * is awaiting its answer.
 */
#include "game/frame/Game.h"

#include "game/LocalZone.h"
#include "game/SessionValues.h"
#include "game/progress/SavedScoreFile.h"
#include "game/progress/SessionFile.h"
#include "online/VlServer.h"
#include "platform/Folders.h"
#include "platform/MainQueue.h"
#include "support/FakeTransport.h"
#include "support/TempFolders.h"
#include "support/TestBuild.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

constexpr int32_t k_nMidnight = LocalZone::k_nMidnight;   // 2024-03-01 00:00 local
constexpr int32_t k_nDay = 86400;
// The clock hook takes a plain function, which can carry no state, so the time that FakeNow
// returns lives in this variable.
int32_t s_nNow = 0;

int32_t FakeNow()
{
	return s_nNow;
}

// The play-session report of user 5 on a scripted transport, in a zone nine hours east of UTC,
// with today three days after 2024-03-01 (noon of 2024-03-04).
class SessionTimes : public ::testing::Test
{
protected:
	void SetUp() override
	{
		Folders_Set(folders.sDocuments.c_str(), folders.sCaches.c_str(), TestBuild_BinaryDir());
		VlServer_ResetState();
		VlServer_SetBaseAddress("https://game.invalid");
		VlServer_SetTransport(&transport);
		VlServer_nUserId = 5;
		g_bFinishedSendingSessionData = false;
		s_nNow = k_nMidnight + 3 * k_nDay + 12 * 3600;
		SavedScoreFile_SetClock(FakeNow);
	}

	void TearDown() override
	{
		SavedScoreFile_SetClock(nullptr);
		g_bFinishedSendingSessionData = false;
		// The transport is a member and is destroyed after TearDown, so the server must let go of
		// the pointer before then.
		VlServer_SetTransport(nullptr);
		VlServer_ResetState();
		VlServer_nUserId = -1;
		Folders_Reset();
	}

	static void WriteSessions(const std::vector<uint32_t>& values)
	{
		// A failed ASSERT leaves this helper but not the test that called it, which then runs on
		// with whatever file there is.
		ASSERT_TRUE(SessionFile_Write(values.data(), int(values.size())));
	}

	static std::vector<uint32_t> Sessions() { return SessionValues_Read(); }

	// The bodies of the session reports started so far, oldest first.
	std::vector<std::string> Reports() const
	{
		// transport.started keeps every request of the test, answered or not, so the count grows
		// over the test and a retried day appears twice.
		std::vector<std::string> bodies;
		for (const FakeTransport::Started& s : transport.started)
			if (s.request.sUrl.find("/postSessionTimes.php") != std::string::npos)
				bodies.push_back(transport.BodyText(s));
		return bodies;
	}

	// "sessionCount=..&sessionTime=..&date=.." of a report's body.
	static std::string Summary(const std::string& sBody)
	{
		const size_t n = sBody.find("sessionCount=");
		// Without the field the whole body is returned, so a failed comparison shows what was
		// posted instead.
		return n == std::string::npos ? sBody : sBody.substr(n);
	}

	// The newest report ends, and the frame after it does its upkeep.
	void Finish(bool bDone)
	{
		if (bDone)
			transport.Reply(transport.Last()->id, 200, "application/json", "{}");
		else
			transport.Fail(transport.Last()->id, HttpFailure::Transfer);
		// The queue runs before the upkeep, so work that the answer put on the main queue is done
		// by the time UpdateAfterFrame looks at the result.
		MainQueue_RunTick();
		g_game.UpdateAfterFrame();
	}

	LocalZone zone;
	TempFolders folders;
	FakeTransport transport;
};

}   // namespace

TEST_F(SessionTimes, EarlierDaysGoUpOneDayAPostAndTodayWaits)
{
	const int32_t m = k_nMidnight;
	const int32_t nToday = m + 3 * k_nDay;
	// The first day has two sessions of 100 seconds, the second one of 60, the third one of 300,
	// and today one of 60 that must stay in the file.
	WriteSessions({m + 60, m + 160, m + 3600, m + 3700, m + k_nDay + 10, m + k_nDay + 70,
		m + 2 * k_nDay + 100, m + 2 * k_nDay + 400, nToday + 600, nToday + 660});
	g_game.SendSessionTimes();
	EXPECT_TRUE(g_bFinishedSendingSessionData);
	// One day is in flight at a time: the first two calls each end a report and let the next day
	// go up, and the third finds nothing left but today.
	Finish(true);
	Finish(true);
	Finish(true);
	const std::vector<std::string> reports = Reports();
	ASSERT_EQ(reports.size(), 3u);
	EXPECT_EQ(Summary(reports[0]), "sessionCount=2&sessionTime=100&date=20240301");
	EXPECT_EQ(Summary(reports[1]), "sessionCount=1&sessionTime=60&date=20240302");
	EXPECT_EQ(Summary(reports[2]), "sessionCount=1&sessionTime=300&date=20240303");
	EXPECT_EQ(reports[0].substr(0, reports[0].find("&sessionCount")), "userId=5&gameId=0&platform=0");
	EXPECT_EQ(Sessions(), (std::vector<uint32_t>{nToday + 600, nToday + 660})) << "today's sessions stay";
	EXPECT_FALSE(g_bFinishedSendingSessionData);

	g_game.SendSessionTimes();
	EXPECT_EQ(Reports().size(), 3u) << "today is not reported";
}

TEST_F(SessionTimes, TheAverageLengthInWholeSeconds)
{
	// Both sessions begin on 2024-03-01 local time, after 15:00 UTC of the day before.
	WriteSessions({k_nMidnight + 10, k_nMidnight + 110, k_nMidnight + 500, k_nMidnight + 701});
	g_game.SendSessionTimes();
	ASSERT_EQ(Reports().size(), 1u);
	// The lengths are 100 and 201 seconds; 301 / 2 is cut to 150. A date taken in UTC would read
	// 20240229.
	EXPECT_EQ(Summary(Reports()[0]), "sessionCount=2&sessionTime=150&date=20240301");
}

TEST_F(SessionTimes, ADayEndsAtLocalMidnight)
{
	// 23:59 local and 00:01 the day after: two days, reported apart.
	WriteSessions({k_nMidnight - 60, k_nMidnight - 30, k_nMidnight + 60, k_nMidnight + 90});
	g_game.SendSessionTimes();
	// The second day waits for the answer to the first, which is not given here, so a single
	// report shows that the two were split.
	ASSERT_EQ(Reports().size(), 1u);
	EXPECT_EQ(Summary(Reports()[0]), "sessionCount=1&sessionTime=30&date=20240229");
}

TEST_F(SessionTimes, AFailedPostKeepsTheSessionsForTheNextTime)
{
	const std::vector<uint32_t> values = {k_nMidnight + 10, k_nMidnight + 110};
	WriteSessions(values);
	g_game.SendSessionTimes();
	// The upkeep after a failure clears the flag but starts no new request; the sessions stay in
	// the file, and the second SendSessionTimes below posts them again.
	Finish(false);
	EXPECT_EQ(Sessions(), values);
	EXPECT_FALSE(g_bFinishedSendingSessionData);
	EXPECT_EQ(Reports().size(), 1u) << "the next try waits for a later call";

	g_game.SendSessionTimes();
	EXPECT_EQ(Reports().size(), 2u);
}

struct NothingSentCase
{
	const char* szName;
	int64_t nUserId;
	std::vector<uint32_t> sessions;   // empty: no file
	bool bAwaitedAfter;               // an earlier report stays awaited only without an account
};

void PrintTo(const NothingSentCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class SessionTimesNotSent : public SessionTimes, public ::testing::WithParamInterface<NothingSentCase>
{
};

TEST_P(SessionTimesNotSent, NothingGoesUp)
{
	const NothingSentCase& c = GetParam();
	VlServer_nUserId = c.nUserId;
	if (!c.sessions.empty())
		WriteSessions(c.sessions);
	// Set as if an earlier report were still awaited. Without an account the call leaves the flag
	// alone; with an account but nothing to report it clears it.
	g_bFinishedSendingSessionData = true;
	g_game.SendSessionTimes();
	EXPECT_TRUE(Reports().empty());
	EXPECT_EQ(g_bFinishedSendingSessionData, c.bAwaitedAfter);
	if (!c.sessions.empty())
	{
		EXPECT_EQ(Sessions(), c.sessions) << "the file is left as it is";
	}
}

INSTANTIATE_TEST_SUITE_P(Cases, SessionTimesNotSent, ::testing::Values(
	NothingSentCase{"no account", -1, {k_nMidnight + 10, k_nMidnight + 110}, true},
	NothingSentCase{"no file", 5, {}, false},
	NothingSentCase{"only today", 5, {k_nMidnight + 3 * k_nDay + 10, k_nMidnight + 3 * k_nDay + 20}, false}));

// Sessions on 19 January 2038 (local), across 2^31 seconds, with the clock two days later: the
// day goes up whole and leaves the file, and a session after it is kept after the earlier ones.
TEST_F(SessionTimes, SessionsPast2038AreKeptAndReported)
{
	constexpr uint32_t k_n2038 = 2147483648u;
	ASSERT_TRUE(SessionFile_AppendSession(k_n2038 - 3000, k_n2038 - 2900));
	ASSERT_TRUE(SessionFile_AppendSession(k_n2038 - 100, k_n2038 + 100));
	ASSERT_TRUE(SessionFile_AppendSession(k_n2038 + 200, k_n2038 + 500));
	EXPECT_EQ(Sessions(), (std::vector<uint32_t>{k_n2038 - 3000, k_n2038 - 2900, k_n2038 - 100, k_n2038 + 100,
		k_n2038 + 200, k_n2038 + 500}));
	// 2147483648 + 172800 does not fit a signed 32-bit number and becomes -2147310848. Taken as
	// signed, today would lie long before the sessions and the day would not count as over.
	s_nNow = int32_t(k_n2038 + 2 * k_nDay);   // the clock's 32 bits, read as the game's clock gives them
	g_game.SendSessionTimes();
	ASSERT_EQ(Reports().size(), 1u);
	// The lengths are 100, 200 and 300 seconds, so the average is 600 / 3 = 200. The second
	// session runs across 2^31 itself.
	EXPECT_EQ(Summary(Reports()[0]), "sessionCount=3&sessionTime=200&date=20380119");
	Finish(true);
	EXPECT_TRUE(Sessions().empty()) << "the day that went up leaves the file";
	EXPECT_EQ(Reports().size(), 1u) << "nothing of today is reported";
}

TEST_F(SessionTimes, AnOutOfOrderFileSendsNothingAndTheNextSessionStandsAlone)
{
	// SessionFile_Write stores values without checking their order, which is what lets this test
	// make such a file.
	WriteSessions({k_nMidnight + 500, k_nMidnight + 400});
	g_game.SendSessionTimes();
	EXPECT_TRUE(Reports().empty());
	// The out-of-order file reads as no sessions, so the new session has nothing to follow and
	// replaces the old contents instead of being added to them.
	ASSERT_TRUE(SessionFile_AppendSession(uint32_t(k_nMidnight + k_nDay), uint32_t(k_nMidnight + k_nDay + 50)));
	EXPECT_EQ(Sessions(), (std::vector<uint32_t>{k_nMidnight + k_nDay, k_nMidnight + k_nDay + 50}));
}

struct OutOfOrderSession
{
	const char* szName;
	int32_t nStart;
	int32_t nEnd;
};

void PrintTo(const OutOfOrderSession& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class SessionTimesClockSetBack : public SessionTimes, public ::testing::WithParamInterface<OutOfOrderSession>
{
};

TEST_P(SessionTimesClockSetBack, TheSessionIsLeftOutAndTheKeptOnesStayReadable)
{
	const std::vector<uint32_t> kept = {k_nMidnight + 100, k_nMidnight + 200};
	WriteSessions(kept);
	// Were such a session appended, the reader would reject the whole file for its order and the
	// kept sessions would be lost with it. The refusal leaves the file as it was.
	EXPECT_FALSE(SessionFile_AppendSession(uint32_t(GetParam().nStart), uint32_t(GetParam().nEnd)));
	EXPECT_EQ(Sessions(), kept);
}

INSTANTIATE_TEST_SUITE_P(Cases, SessionTimesClockSetBack, ::testing::Values(
	OutOfOrderSession{"starting before the last end", k_nMidnight + 150, k_nMidnight + 300},
	OutOfOrderSession{"ending before its start", k_nMidnight + 400, k_nMidnight + 300}));

TEST_F(SessionTimes, ASessionStartingAsTheLastEndedIsKept)
{
	WriteSessions({k_nMidnight + 100, k_nMidnight + 200});
	// Both limits are inclusive: a start may equal the last end, and an end may equal its own
	// start.
	ASSERT_TRUE(SessionFile_AppendSession(uint32_t(k_nMidnight + 200), uint32_t(k_nMidnight + 200)));
	EXPECT_EQ(Sessions(), (std::vector<uint32_t>{k_nMidnight + 100, k_nMidnight + 200, k_nMidnight + 200,
		k_nMidnight + 200}));
}
