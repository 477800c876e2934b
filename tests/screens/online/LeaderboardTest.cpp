/*
 * Drives the leaderboard screen through a transport whose requests stay open until a test answers,
 * fails or cancels them. A typical test logs in, opens the board, reads back the request body that
 * was sent, delivers a table and then compares captions, click handlers, row positions and the
 * next screen. Login, slot states, the delivered table, the reply cache and the realism flag are
 * globals, so tests set them before the call that reads them. Request counts are running totals
 * within a test. The last part measures where the letters land and checks that no two texts cross.
 */
#include "screens/online/UiFormLeaderboard.h"

#include "LeaderboardFixture.h"
#include "game/frame/Game.h"
#include "online/FacebookManager.h"
#include "screens/UiFormPopupMessage.h"
#include "support/FakeSocialClient.h"
#include "support/HeapCounter.h"
#include "ui/UiControlPanel.h"
#include "ui/UiFont.h"
#include "ui/UiRenderer.h"

#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

class LeaderboardTest : public LeaderboardScreens
{
protected:
	// Logged in as user 5, "Me", with a social session whose token is "tok".
	void LogInWithToken(int32_t eType)
	{
		LogIn(eType);
		std::strcpy(VlServer_szDisplayName, "Me");
		auto pClient = std::make_unique<FakeSocialClient>();
		// The raw pointer is taken before the move empties pClient. The token is set through it
		// once the session has been created.
		FakeSocialClient* pFake = pClient.get();
		facebookManager = new FacebookManager(std::move(pClient));
		facebookManager->createSession(true);
		pFake->sToken = "tok";
	}

	// A running total for the test, with cancelled requests included, so checks after a second
	// request expect 2 and not 1.
	size_t TableRequests() const { return BodiesTo("getLeaderboardData").size(); }

	// A row counts as shown when it is marked in use and both its button and its description hang
	// in this screen's panel. A row that still holds old text but was taken out of the panel does
	// not pass.
	static bool InPanel(const UiFormLeaderboard& screen, const UiFormLeaderboard::Row& row)
	{
		return row.bInUse && row.row.button.pParent == screen.pPanel && row.row.description.pParent == screen.pPanel;
	}

	// The friends section's captions, in row order.
	static std::vector<std::wstring> FriendCaptions(const UiFormLeaderboard& screen)
	{
		std::vector<std::wstring> captions;
		for (int r = 0; r < UiFormLeaderboard::k_nSectionRows; ++r)
		{
			// The rows array holds the everyone section first and the friends section after it, so
			// friends start at k_nSectionRows. The friends test reaches the same rows as rows[10 +
			// n].
			const UiFormLeaderboard::Row& row = screen.rows[UiFormLeaderboard::k_nSectionRows + r];
			if (InPanel(screen, row))
				captions.push_back(CaptionOf(row));
		}
		return captions;
	}

	static std::wstring ScoreLine(const std::wstring& score) { return T(252) + L": " + score; }
};

// ---- The table request

struct RequestCase
{
	const char* szName;
	int32_t eLoginType;
	uint8_t bRealistic;
	int32_t ePeriod;
	// Compared with the end of the body, so a case spells out just the fields it is about.
	const char* szExpectedTail;
};

// GoogleTest finds this by the type's namespace and prints the case name in a failure instead of
// the raw bytes of the struct.
void PrintTo(const RequestCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class LeaderboardRequest : public LeaderboardTest, public ::testing::WithParamInterface<RequestCase>
{
};

TEST_P(LeaderboardRequest, NamesTheBoardThePeriodAndTheToken)
{
	const RequestCase& c = GetParam();
	LogInWithToken(c.eLoginType);
	g_realism.bRealistic = c.bRealistic;
	UiFormLeaderboard* pScreen = OpenBoard();
	ASSERT_NE(pScreen, nullptr);
	// Opening the board has already asked for period 0. The cases use periods 1 to 3, so this call
	// sends a second request, and the last body is the one to examine.
	pScreen->SetState(UiFormLeaderboard::State(c.ePeriod), false);
	const std::vector<std::string> bodies = BodiesTo("getLeaderboardData.php");
	ASSERT_FALSE(bodies.empty());
	const std::string& sBody = bodies.back();
	// Without this check a body shorter than the tail would make the start position wrap around to
	// a huge number, and substr would throw instead of the test failing plainly.
	ASSERT_GE(sBody.size(), std::strlen(c.szExpectedTail));
	EXPECT_EQ(sBody.substr(sBody.size() - std::strlen(c.szExpectedTail)), c.szExpectedTail);
	// With a start position of 0, rfind can match nowhere but at the beginning, so this is a test
	// for the prefix.
	EXPECT_EQ(sBody.rfind("userId=5&userSuh=0123456789abcdef0123456789abcdef&", 0), 0u);
}

// The social session with its token exists in these cases too when the login is a server account,
// yet the expected tail then runs from gameId straight to levelId. The token belongs in the body
// for a social login, between those two fields. The realistic flag shows up as mode=1.
INSTANTIATE_TEST_SUITE_P(Logins, LeaderboardRequest, ::testing::Values(
	RequestCase{"ServerAccountWeek", eVlServerLoginType_ServerAccount, 0, 2,
		"&leaderboard=LEADERBOARD_5&topCount=10&friendCount=10&neighborCount=1&gameId=0&levelId=3075&mode=0"
		"&timeperiod=2"},
	RequestCase{"SocialTokenBeforeTheLevel", eVlServerLoginType_Social, 0, 1,
		"&gameId=0&facebookAT=tok&levelId=3075&mode=0&timeperiod=1"},
	RequestCase{"RealisticToday", eVlServerLoginType_ServerAccount, 1, 3, "&gameId=0&levelId=3075&mode=1&timeperiod=3"}));

TEST_F(LeaderboardTest, TheShownPeriodIsNotAskedAgainButANewVersionIs)
{
	LogIn(eVlServerLoginType_ServerAccount);
	UiFormLeaderboard* pScreen = OpenBoard();
	ASSERT_NE(pScreen, nullptr);
	ASSERT_EQ(TableRequests(), 1u);
	EXPECT_NE(BodiesTo("getLeaderboardData")[0].find("&timeperiod=0"), std::string::npos);

	// Period 0 is what the opening asked for, so this tap must leave the count alone, even though
	// that request is still unanswered.
	Tap(pScreen->periodButtons[0]);
	EXPECT_EQ(TableRequests(), 1u) << "the period already shown";
	Tap(pScreen->periodButtons[2]);
	ASSERT_EQ(TableRequests(), 2u);
	EXPECT_EQ(pScreen->eState, UiFormLeaderboard::ePeriod_Week);
	EXPECT_EQ(pScreen->periodButtons[2].GetAlpha(), 1.0f);
	// The chosen period's button is fully opaque and the one left behind is dimmed, which is how
	// the player sees which table is shown.
	EXPECT_EQ(pScreen->periodButtons[0].GetAlpha(), 0.65f);
	EXPECT_EQ(transport.cancelled.size(), 1u) << "the first request was still running";

	// Ends the week's request, so the version change starts from a screen that is showing a table.
	Deliver(LeaderboardData());
	UiFormLeaderboard::OnNextVersion(&pScreen->nextVersion);
	ASSERT_EQ(TableRequests(), 3u);
	const std::string sBody = BodiesTo("getLeaderboardData").back();
	// The board opens at version 5, so the next one wraps to 0, whose id has no number. The
	// closing & in the search text matters: without it LEADERBOARD_5 would match as well.
	EXPECT_NE(sBody.find("&leaderboard=LEADERBOARD&"), std::string::npos);
	EXPECT_NE(sBody.find("&timeperiod=2"), std::string::npos) << "the same period";
}

// ---- Waiting, failing and the mended login check

TEST_F(LeaderboardTest, WhileWaitingRowZeroCountsDots)
{
	LogIn(eVlServerLoginType_ServerAccount);
	UiFormLeaderboard* pScreen = OpenBoard();
	ASSERT_NE(pScreen, nullptr);
	ASSERT_EQ(pScreen->nRequestStatus, UiFormLeaderboard::eRequest_Waiting);
	struct DotsCase
	{
		float fTimer;
		const wchar_t* szDots;
	};
	// The dots are the whole seconds of the timer, starting over at four: 3.5 gives three dots and
	// 4.5 gives none again.
	for (const DotsCase& c : {DotsCase{0.2f, L""}, DotsCase{1.5f, L"."}, DotsCase{2.5f, L".."},
			 DotsCase{3.5f, L"..."}, DotsCase{4.5f, L""}})
	{
		// The timer is set by hand and the text rebuilt directly, so the result does not depend on
		// frame lengths.
		pScreen->fLoadingTimer = c.fTimer;
		pScreen->SetButtonText();
		EXPECT_EQ(CaptionOf(pScreen->rows[0]), T(503) + c.szDots) << c.fTimer;
	}
	EXPECT_TRUE(InPanel(*pScreen, pScreen->rows[0]));
	// The maximum offset plus the panel's height is the length of the scrolled content. A lone
	// status line takes one row of 120, with no room kept for a header.
	EXPECT_EQ(pScreen->pPanel->scrollMaximumOffset.y + pScreen->pPanel->nHeight, 120);
	EXPECT_TRUE(pScreen->everyoneHeader.text.IsEmpty());
}

TEST_F(LeaderboardTest, AFailedTableSaysSoAndAPeriodTriesAgain)
{
	LogIn(eVlServerLoginType_ServerAccount);
	UiFormLeaderboard* pScreen = OpenBoard();
	ASSERT_NE(pScreen, nullptr);
	transport.Fail(transport.Last()->id, HttpFailure::Transfer);
	Pump();
	EXPECT_EQ(pScreen->nRequestStatus, UiFormLeaderboard::eRequest_Failed);
	EXPECT_EQ(CaptionOf(pScreen->rows[0]), T(504));
	// Row 0 doubles as the status line, so its click handler has to be gone, or a tap on the
	// message would ask for a replay.
	EXPECT_EQ(pScreen->rows[0].row.button.pfnClicked, nullptr);
	EXPECT_EQ(pScreen->pPanel->scrollMinimum.y, 0);
	EXPECT_EQ(pScreen->pPanel->scrollMaximumOffset.y + pScreen->pPanel->nHeight, 120);
	EXPECT_TRUE(Text(pScreen->ownRow.row.button.pCaption->text).empty());

	// Another period starts a new request after a failure, and the screen goes back to waiting.
	Tap(pScreen->periodButtons[1]);
	EXPECT_EQ(TableRequests(), 2u);
	EXPECT_EQ(pScreen->nRequestStatus, UiFormLeaderboard::eRequest_Waiting);
}

// A table left in the records by an earlier request (another account's, say) is never shown.
TEST_F(LeaderboardTest, WithoutALoginNothingIsAskedAndNoOldTableShows)
{
	LeaderboardData old;
	old.nPlayerRank = 3;
	old.nTotalEntries = 9;
	old.top[0] = Entry(1, 900, 41, 77, "Someone");
	g_leaderboard = old;
	// Marks the slot as finished, as an earlier request would leave it. The screen must not take
	// this for the answer to a request of its own, since without a login it sends none.
	Slot(eVlServerPost_GetLeaderboardData).eState = eVlServerPostState_Done;
	UiFormLeaderboard* pScreen = OpenBoard();
	ASSERT_NE(pScreen, nullptr);
	EXPECT_EQ(TableRequests(), 0u);
	EXPECT_EQ(pScreen->nRequestStatus, UiFormLeaderboard::eRequest_Failed);
	EXPECT_EQ(CaptionOf(pScreen->rows[0]), T(504));
	EXPECT_TRUE(Text(pScreen->ownRow.row.button.pCaption->text).empty());
	// Later frames look at the slot again, so the old table must stay hidden after the opening as
	// well.
	Steps(3);
	EXPECT_EQ(CaptionOf(pScreen->rows[0]), T(504));
}

// ---- The own row

struct OwnRowCase
{
	const char* szName;
	int32_t nRank;
	int32_t nTotal;
	int32_t nListedRank;     // the rank of the player's own entry in the top list; 0 none
	int nCaptionText;
	const wchar_t* szAfter;
	bool bPlayable;
};

void PrintTo(const OwnRowCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class LeaderboardOwnRow : public LeaderboardTest, public ::testing::WithParamInterface<OwnRowCase>
{
};

// The own row names a rank or a share of the field. It takes its rank from the player's own entry
// when the top list holds one, and otherwise from the table's player rank.
TEST_P(LeaderboardOwnRow, ShowsRankOrShare)
{
	const OwnRowCase& c = GetParam();
	LogIn(eVlServerLoginType_ServerAccount);
	UiFormLeaderboard* pScreen = OpenBoard();
	ASSERT_NE(pScreen, nullptr);
	LeaderboardData table;
	table.nPlayerRank = c.nRank;
	table.nTotalEntries = c.nTotal;
	table.nPlayerScore = 4321;
	table.nPlayerScoreId = 808;
	// This entry belongs to user 77, while the login is user 5, so it must not be taken for the
	// player's own.
	table.top[0] = Entry(1, 9000, 11, 77, "Top");
	if (c.nListedRank)
		table.top[1] = Entry(c.nListedRank, 4321, 808, 5, "Me");
	Deliver(table);
	ASSERT_EQ(pScreen->nRequestStatus, UiFormLeaderboard::eRequest_Shown);
	const UiFormLeaderboard::Row& own = pScreen->ownRow;
	EXPECT_EQ(CaptionOf(own), T(c.nCaptionText) + c.szAfter);
	EXPECT_EQ(own.row.button.pfnClicked != nullptr, c.bPlayable);
	// An unranked player gets a fixed text in place of the score, along with no click handler. The
	// score id is set on the row either way.
	EXPECT_EQ(Text(own.row.description.text), c.bPlayable ? ScoreLine(L"4321") : T(495));
	EXPECT_EQ(own.GetScoreId(), 808);
}

// Rank 100 is still shown as a number and 101 becomes a share. Rank 150 of 1000 is 15 percent and
// shows as 16%, while the last of 1000 stays at 100%. A total of 0 must not divide, and INT32_MAX
// times 100 does not fit in 32 bits, yet both cases show 100%. With rank 2 in the top list, the
// table's 150 is ignored.
INSTANTIATE_TEST_SUITE_P(Ranks, LeaderboardOwnRow, ::testing::Values(
	OwnRowCase{"Rank150Of1000", 150, 1000, 0, 505, L"16%", true},
	OwnRowCase{"Rank100", 100, 1000, 0, 506, L"100", true},
	OwnRowCase{"Rank101OfNone", 101, 0, 0, 505, L"100%", true},
	OwnRowCase{"LastOfAll", 1000, 1000, 0, 505, L"100%", true},
	OwnRowCase{"FarBeyondTheTotal", INT32_MAX, 1, 0, 505, L"100%", true},
	OwnRowCase{"TheTopListWins", 150, 1000, 2, 506, L"2", true},
	OwnRowCase{"NotRanked", -1, 1000, 0, 494, L"", false}));

// ---- Friends

struct FriendsCase
{
	const char* szName;
	std::vector<int32_t> friendScores;
	int32_t nPlayerScore;
	int32_t nPlayerRank;
	int32_t eLoginType;
	std::vector<std::string> expected;   // names in row order; "Me" is the player
};

void PrintTo(const FriendsCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class LeaderboardFriends : public LeaderboardTest, public ::testing::WithParamInterface<FriendsCase>
{
};

// Each friend is named after the score, such as F900, and gets user id 200 plus the index, so the
// expected captions can be worked out from the names alone. Scores must therefore differ within a
// case, or two friends would share a name.
TEST_P(LeaderboardFriends, PlaceThePlayerByScore)
{
	const FriendsCase& c = GetParam();
	LogInWithToken(c.eLoginType);
	UiFormLeaderboard* pScreen = OpenBoard();
	ASSERT_NE(pScreen, nullptr);
	LeaderboardData table;
	table.nPlayerRank = c.nPlayerRank;
	table.nTotalEntries = 50;
	table.nPlayerScore = c.nPlayerScore;
	table.nPlayerScoreId = 555;
	table.top[0] = Entry(1, 9999, 1, 70, "Top");
	table.nTopCount = 1;
	table.nFriendCount = int32_t(c.friendScores.size());
	for (size_t i = 0; i < c.friendScores.size(); ++i)
		table.friends[i] = Entry(int32_t(10 + i), c.friendScores[i], int32_t(100 + i), int64_t(200 + i),
			("F" + std::to_string(c.friendScores[i])).c_str());
	Deliver(table);

	std::vector<std::wstring> expected;
	for (size_t n = 0; n < c.expected.size(); ++n)
	{
		const std::string& sName = c.expected[n];
		// The player's own id. For other names the loop below finds the friend with that score:
		// F500 in the first case is index 1, so id 201.
		int64_t nUserId = 5;
		if (sName != "Me")
			for (size_t i = 0; i < c.friendScores.size(); ++i)
				if ("F" + std::to_string(c.friendScores[i]) == sName)
					nUserId = int64_t(200 + i);
		expected.push_back(Caption(int(n + 1), std::wstring(sName.begin(), sName.end()), nUserId));
	}
	EXPECT_EQ(FriendCaptions(*pScreen), expected);
	EXPECT_EQ(pScreen->nFriendRows, int(c.expected.size()));
	EXPECT_EQ(Text(pScreen->friendsHeader.text), c.expected.empty() ? std::wstring() : T(424));
	// The first row goes below the header's letters (how far depends on the font), the rest follow
	// at the row pitch, and the everyone section one row and a gap after the last.
	const int nFirstY = pScreen->rows[10].row.button.nY;
	if (!c.expected.empty())
	{
		EXPECT_GE(nFirstY, 70);
	}
	// With no friends section the everyone header moves up to 50. With one it follows the last
	// row: four rows starting at 70 would put it at 70 + 100 + 480 = 650.
	EXPECT_EQ(pScreen->everyoneHeader.nY, c.expected.empty() ? 50 : nFirstY + 100 + 120 * int(c.expected.size()));
	for (size_t n = 0; n < c.expected.size(); ++n)
	{
		const UiFormLeaderboard::Row& row = pScreen->rows[10 + n];
		EXPECT_EQ(row.row.button.nY, nFirstY + 120 * int(n));
		EXPECT_EQ(row.row.description.nY, nFirstY + 50 + 120 * int(n));
		if (c.expected[n] == "Me")
		{
			// The player's row is built from the table's player fields, since the friends list has
			// no entry for it. Its score id must be the player's, or a tap would fetch another
			// replay.
			EXPECT_EQ(row.GetScoreId(), 555);
		}
	}
}

// The player goes before the first friend whose score is not higher, so 500 lands ahead of an
// equal 500. The section holds ten rows: nine better friends leave the tenth to the player and
// push out F100, while ten better friends leave no place for the player. A player below everyone
// is added at the end when ranked and left out at rank -1. A server account gets no section,
// although the table lists friends.
INSTANTIATE_TEST_SUITE_P(Sections, LeaderboardFriends, ::testing::Values(
	FriendsCase{"ThePlayerBeforeAnEqualScore", {900, 500, 100}, 500, 7, eVlServerLoginType_Social,
		{"F900", "Me", "F500", "F100"}},
	FriendsCase{"ARankedPlayerBelowEveryoneIsLast", {900, 500}, 50, 40, eVlServerLoginType_Social,
		{"F900", "F500", "Me"}},
	FriendsCase{"AnUnrankedPlayerBelowEveryoneIsLeftOut", {900, 500}, 0, -1, eVlServerLoginType_Social,
		{"F900", "F500"}},
	FriendsCase{"TenFriendsAbove", {990, 980, 970, 960, 950, 940, 930, 920, 910, 901}, 5, 40,
		eVlServerLoginType_Social, {"F990", "F980", "F970", "F960", "F950", "F940", "F930", "F920", "F910", "F901"}},
	FriendsCase{"ThePlayerTakesTheLastRow", {990, 980, 970, 960, 950, 940, 930, 920, 910, 100}, 500, 40,
		eVlServerLoginType_Social, {"F990", "F980", "F970", "F960", "F950", "F940", "F930", "F920", "F910", "Me"}},
	FriendsCase{"OnlyForASocialLogin", {900, 500, 100}, 500, 7, eVlServerLoginType_ServerAccount, {}}));

TEST_F(LeaderboardTest, AnEmptyTableSaysSoUnderTheEveryoneHeader)
{
	LogIn(eVlServerLoginType_Social);
	UiFormLeaderboard* pScreen = OpenBoard();
	ASSERT_NE(pScreen, nullptr);
	LeaderboardData table;
	// A rank and a score without any entry in the lists: the own row must stay blank in spite of
	// them.
	table.nPlayerRank = 4;
	table.nPlayerScore = 10;
	Deliver(table);
	EXPECT_EQ(CaptionOf(pScreen->rows[0]), T(507));
	EXPECT_EQ(pScreen->rows[0].row.button.pfnClicked, nullptr);
	EXPECT_TRUE(Text(pScreen->ownRow.row.button.pCaption->text).empty());
	EXPECT_TRUE(Text(pScreen->ownRow.row.description.text).empty());
	EXPECT_EQ(pScreen->ownRow.row.button.pfnClicked, nullptr);
	EXPECT_EQ(pScreen->nFriendRows, 0);
	EXPECT_EQ(Text(pScreen->everyoneHeader.text), L"EVERYONE");
	EXPECT_EQ(pScreen->everyoneHeader.nY, 50);
	// Starts at 1 because row 0 holds the message. The friends rows are part of this range too.
	for (int i = 1; i < UiFormLeaderboard::k_nListRows; ++i)
		EXPECT_FALSE(InPanel(*pScreen, pScreen->rows[i])) << i;
}

// ---- Captions and score lines

struct CaptionCase
{
	const char* szName;
	const char* szServerName;
	const wchar_t* szShownName;
	int32_t nScoreType;
	const wchar_t* szScore;
};

void PrintTo(const CaptionCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class LeaderboardCaptions : public LeaderboardTest, public ::testing::WithParamInterface<CaptionCase>
{
};

TEST_P(LeaderboardCaptions, ShowRankNameIdAndScore)
{
	const CaptionCase& c = GetParam();
	LogIn(eVlServerLoginType_ServerAccount);
	// The board and its score type are chosen before the screen opens, as the request and the
	// score format depend on them.
	ChooseBoard(k_nLevelId, c.nScoreType);
	UiFormLeaderboard* pScreen = OpenBoard();
	ASSERT_NE(pScreen, nullptr);
	LeaderboardData table;
	table.nTotalEntries = 40;
	// The id is too large for 32 bits, so a caption that narrowed it would show another number.
	// Rank 3 in the first row tells the server's rank from the row's position.
	table.top[0] = Entry(3, 12345, 31, 123456789012LL, c.szServerName);
	table.top[1] = Entry(17, 99, 32, 8, "Second");
	Deliver(table);
	EXPECT_EQ(CaptionOf(pScreen->rows[0]), Caption(3, c.szShownName, 123456789012LL)) << "the server's rank";
	EXPECT_EQ(Text(pScreen->rows[0].row.description.text), ScoreLine(c.szScore));
	// Below the header by at least its own drop, further when the header's letters need it; the
	// list lengthens by as much.
	const int nFirstY = pScreen->rows[0].row.button.nY;
	EXPECT_EQ(pScreen->everyoneHeader.nY, 50);
	EXPECT_GE(nFirstY, 70);
	EXPECT_EQ(pScreen->rows[0].row.description.nY, nFirstY + 50);
	EXPECT_EQ(CaptionOf(pScreen->rows[1]), Caption(17, L"Second", 8));
	EXPECT_EQ(pScreen->rows[1].row.button.nY, nFirstY + 120);
	EXPECT_EQ(pScreen->rows[1].GetScoreId(), 32);
	// Rows share one click handler, which has to work out the row from the button it is given.
	EXPECT_EQ(pScreen->rows[1].row.button.pfnClicked, pScreen->rows[0].row.button.pfnClicked);
	EXPECT_NE(pScreen->rows[1].row.button.pfnClicked, nullptr);
	// Two rows of 120 and a fixed 480 make 720 when the first row sits at 70. Each unit the
	// header's letters push the row down adds one to the length.
	EXPECT_EQ(pScreen->pPanel->scrollMaximumOffset.y + pScreen->pPanel->nHeight, 120 * 2 + 480 + nFirstY - 70);
}

// Score type 1 shows 12345 as 12.3, a thousandth of it with one decimal. The server's names are
// single bytes, and 0x80 has to come out as the euro sign. The space after \x80 also ends the
// escape, which would otherwise swallow following hex digits.
INSTANTIATE_TEST_SUITE_P(Rows, LeaderboardCaptions, ::testing::Values(
	CaptionCase{"Points", "Anna", L"Anna", 0, L"12345"},
	CaptionCase{"StreetLeague", "Anna", L"Anna", 1, L"12.3"},
	CaptionCase{"EuroSign", "Caf\x80 Crew", L"Caf\u20AC Crew", 0, L"12345"}));

// ---- Versions

TEST_F(LeaderboardTest, VersionArrowsWrapEmptyTheCacheAndRetitle)
{
	LogIn(eVlServerLoginType_ServerAccount);
	UiFormLeaderboard* pScreen = OpenBoard();
	ASSERT_NE(pScreen, nullptr);
	Deliver(LeaderboardData());
	EXPECT_EQ(Text(pScreen->versionLabel.text), T(496));
	EXPECT_EQ(Text(pScreen->title.text), L"THIRTY SECOND RUN");

	struct Step
	{
		void (*pfnArrow)(UiControlButton*);
		int nVersion;
		const char* szBoard;
	};
	// From version 5 the steps go to 0, 1, back to 0 and back to 5, so the wrap is crossed in both
	// directions.
	for (const Step& step : {Step{UiFormLeaderboard::OnNextVersion, 0, "LEADERBOARD"},
			 Step{UiFormLeaderboard::OnNextVersion, 1, "LEADERBOARD_1"},
			 Step{UiFormLeaderboard::OnPreviousVersion, 0, "LEADERBOARD"},
			 Step{UiFormLeaderboard::OnPreviousVersion, 5, "LEADERBOARD_5"}})
	{
		// Stamps the slots as fresh, so that the zeros found after the arrow can come from nothing
		// but the arrow's own clearing.
		for (LeaderboardCacheSlot& slot : g_leaderboardCache.slots)
			slot.nTime = int32_t(time(nullptr));
		// The handler reaches its screen through the button's pUser, so it is given the screen's
		// real button.
		step.pfnArrow(step.pfnArrow == UiFormLeaderboard::OnNextVersion ? &pScreen->nextVersion : &pScreen->previousVersion);
		EXPECT_EQ(UiFormLeaderboard::s_nLeaderboardVersion, step.nVersion);
		EXPECT_STREQ(UiFormLeaderboard::s_szLeaderboardId, step.szBoard);
		for (const LeaderboardCacheSlot& slot : g_leaderboardCache.slots)
			EXPECT_EQ(slot.nTime, 0) << step.nVersion;
		Deliver(LeaderboardData());
		if (step.nVersion == 5)
		{
			EXPECT_EQ(Text(pScreen->versionLabel.text), T(496));
			EXPECT_EQ(Text(pScreen->title.text), L"THIRTY SECOND RUN");
		}
		else
		{
			// Versions count from 0 in the code and from 1 on the screen: version 1 reads as 2.
			// Version 5 has its own label and leaves the title without a number.
			const std::wstring number = std::to_wstring(step.nVersion + 1);
			EXPECT_EQ(Text(pScreen->versionLabel.text), T(497) + L" " + number);
			EXPECT_EQ(Text(pScreen->title.text), L"THIRTY SECOND RUN (" + T(497) + L" " + number + L")");
		}
	}
	EXPECT_EQ(UiFormLeaderboard::s_nLevelId, k_nLevelId) << "the board stays";
	// Numbers on either side of 0 to 5 give an empty name instead of reading outside the range.
	EXPECT_EQ(UiFormLeaderboard::GetVersionName(6), std::string());
	EXPECT_EQ(UiFormLeaderboard::GetVersionName(-1), std::string());
	UiFormLeaderboard::OnNextVersion(nullptr);
	pScreen->nextVersion.pUser = nullptr;
	UiFormLeaderboard::OnNextVersion(&pScreen->nextVersion);
	EXPECT_EQ(UiFormLeaderboard::s_nLeaderboardVersion, 5) << "no screen behind the button";
}

// ---- The reply cache

TEST_F(LeaderboardTest, ARecentTableComesFromTheCache)
{
	LogIn(eVlServerLoginType_ServerAccount);
	UiFormLeaderboard* pScreen = OpenBoard();
	ASSERT_NE(pScreen, nullptr);
	ASSERT_EQ(TableRequests(), 1u);
	// The reply fills the entry the request took.
	LeaderboardData table;
	table.nTotalEntries = 1;
	table.nPlayerRank = 1;
	table.top[0] = Entry(1, 700, 9, 5, "Me");
	// The reference keeps naming the all-time entry, while nIndex moves on with later requests.
	LeaderboardCacheSlot& entry = g_leaderboardCache.slots[g_leaderboardCache.nIndex];
	EXPECT_EQ(entry.nLevelId, k_nLevelId);
	EXPECT_EQ(entry.nPeriod, 0);
	// A time of 0 marks an entry as not valid. It stays so while its request runs, so a cancelled
	// request cannot leave a usable entry behind.
	EXPECT_EQ(entry.nTime, 0);
	entry.data = table;
	// 100 seconds old is inside the two minutes an entry lasts. The 121 used further down is just
	// past them.
	entry.nTime = int32_t(time(nullptr)) - 100;
	Deliver(table);

	// The board opened again within two minutes: no request, the slot done at once.
	Slot(eVlServerPost_GetLeaderboardData).eState = eVlServerPostState_Idle;
	pScreen = OpenBoard();
	ASSERT_NE(pScreen, nullptr);
	EXPECT_EQ(TableRequests(), 1u);
	EXPECT_EQ(Slot(eVlServerPost_GetLeaderboardData).eState, eVlServerPostState_Done);
	EXPECT_EQ(CaptionOf(pScreen->rows[0]), Caption(1, L"Me", 5));

	// A week's request cancelled by the return to all time keeps its entry invalid.
	Tap(pScreen->periodButtons[2]);
	ASSERT_EQ(TableRequests(), 2u);
	// Noted before the next tap, so the check below looks at the entry the week's request took.
	const int nWeekEntry = g_leaderboardCache.nIndex;
	Tap(pScreen->periodButtons[0]);
	EXPECT_EQ(TableRequests(), 2u) << "all time is cached";
	EXPECT_EQ(g_leaderboardCache.slots[nWeekEntry].nTime, 0);
	EXPECT_EQ(Slot(eVlServerPost_GetLeaderboardData).eState, eVlServerPostState_Done);
	Steps(1);
	EXPECT_EQ(CaptionOf(pScreen->rows[0]), Caption(1, L"Me", 5));

	// Too old, another mode, or after play: asked again.
	entry.nTime = int32_t(time(nullptr)) - 121;
	// The month sends the third request. Coming back to all time finds its entry one second too
	// old and sends the fourth.
	Tap(pScreen->periodButtons[1]);
	Tap(pScreen->periodButtons[0]);
	EXPECT_EQ(TableRequests(), 4u);

	const int nCount = g_leaderboardCache.nIndex;
	// The entry the fourth request has just taken. Stamping it by hand makes it count as answered,
	// so the next calls have a fresh all-time table to find.
	LeaderboardCacheSlot& fresh = g_leaderboardCache.slots[nCount];
	fresh.nTime = int32_t(time(nullptr));
	g_realism.bRealistic = 1;
	// True makes the screen ask for the period it already shows; a tap on that button would do
	// nothing. The fresh entry was made for mode 0, so mode 1 sends the fifth request.
	pScreen->SetState(UiFormLeaderboard::ePeriod_AllTime, true);
	EXPECT_EQ(TableRequests(), 5u) << "realistic mode is another table";
	g_realism.bRealistic = 0;
	// Back in mode 0 the stamped entry matches again, which shows that the other mode's request
	// did not replace it.
	pScreen->SetState(UiFormLeaderboard::ePeriod_AllTime, true);
	EXPECT_EQ(TableRequests(), 5u);
	g_game.GoToMenuFromGame(&FormFactory_Leaderboard);
	pScreen->SetState(UiFormLeaderboard::ePeriod_AllTime, true);
	EXPECT_EQ(TableRequests(), 6u) << "leaving play empties the cache";
}

// Each new request moves the index on by one before it takes an entry: from 4 to 5, then from 5
// round to 0, so the ring has six entries. An index of 17 is brought back to 0 instead of moving
// to 18, and the week's period is found there.
TEST_F(LeaderboardTest, TheCacheRingWrapsAndMendsABadIndex)
{
	LogIn(eVlServerLoginType_ServerAccount);
	g_leaderboardCache.nIndex = 4;
	UiFormLeaderboard* pScreen = OpenBoard();
	ASSERT_NE(pScreen, nullptr);
	EXPECT_EQ(g_leaderboardCache.nIndex, 5);
	pScreen->SetState(UiFormLeaderboard::ePeriod_Month, false);
	EXPECT_EQ(g_leaderboardCache.nIndex, 0);
	g_leaderboardCache.nIndex = 17;
	pScreen->SetState(UiFormLeaderboard::ePeriod_Week, false);
	EXPECT_EQ(g_leaderboardCache.nIndex, 0);
	EXPECT_EQ(g_leaderboardCache.slots[0].nPeriod, 2);
}

// ---- Replay fetches

class LeaderboardReplayFetch : public LeaderboardTest
{
protected:
	UiFormLeaderboard* OpenWithTable()
	{
		LogIn(eVlServerLoginType_ServerAccount);
		UiFormLeaderboard* pScreen = OpenBoard();
		// ASSERT macros need a function returning void, so a failed opening is passed back as null
		// for the caller to assert on.
		if (!pScreen)
			return nullptr;
		LeaderboardData table;
		table.nTotalEntries = 30;
		// An unranked player has no replay behind the own row, which leaves the two listed rows as
		// the ones to tap.
		table.nPlayerRank = -1;
		table.top[0] = Entry(1, 2500, 901, 44, "Ace");
		table.top[1] = Entry(2, 1200, 902, 45, "Bea");
		Deliver(table);
		return pScreen;
	}

	std::vector<std::string> ReplayBodies() const { return BodiesTo("getLeaderboardUserData.php"); }

	// Answers the latest request sent, so the replay fetch has to be the last thing the test asked
	// for.
	void ReplyWith(const std::vector<uint8_t>& bytes)
	{
		transport.Reply(transport.Last()->id, 200, "application/octet-stream", bytes);
		Pump();
	}
};

TEST_F(LeaderboardReplayFetch, ATapFetchesTheRowsReplayAndOpensTheScoreScreen)
{
	UiFormLeaderboard* pScreen = OpenWithTable();
	ASSERT_NE(pScreen, nullptr);
	Tap(pScreen->rows[1].row.button);
	ASSERT_EQ(ReplayBodies().size(), 1u);
	// The score id is the second entry's, 902, and this request carries no user id.
	EXPECT_EQ(ReplayBodies()[0], "leaderboard=LEADERBOARD_5&gameId=0&scoreId=902");
	Steps(1);
	EXPECT_EQ(Text(pScreen->rows[1].row.description.text), T(498));
	// Setting the timer by hand skips the wait. After 2.5 seconds there are two dots, and 4.0
	// brings the count back to none.
	pScreen->rows[1].fFetchTimer = 2.5f;
	Steps(1);
	EXPECT_EQ(Text(pScreen->rows[1].row.description.text), T(498) + L"..");
	pScreen->rows[1].fFetchTimer = 4.0f;
	Steps(1);
	EXPECT_EQ(Text(pScreen->rows[1].row.description.text), T(498)) << "the dots start over after four";

	Tap(pScreen->rows[0].row.button);
	EXPECT_EQ(ReplayBodies().size(), 1u) << "one fetch at a time";

	ReplyWith(RecordedBlock());
	EXPECT_EQ(g_slsScoring.bEnabled, 0);
	// The score screen takes over what the tapped row showed, caption and score alike, so these
	// values must come from the second entry and not from the row tapped while the fetch ran.
	EXPECT_EQ(UiFormReplayScore::s_nScore, 1200);
	EXPECT_EQ(Text(UiFormReplayScore::s_strName), Caption(2, L"Bea", 45));
	EXPECT_EQ(Text(UiFormReplayScore::s_strLeaderboard), L"THIRTY SECOND RUN");
	EXPECT_EQ(UiFormReplayScore::s_nScoreType, 0);
	EXPECT_EQ(pManager->pPendingFactory, &FormFactory_ReplayScore);
	EXPECT_EQ(Text(pScreen->rows[1].row.description.text), T(501));
	ASSERT_NE(UpdateUntilOpen(&FormFactory_ReplayScore), nullptr);
	EXPECT_EQ(g_eGameType, eGameTypeReplay);
}

struct FetchEndCase
{
	const char* szName;
	int32_t nLevelId;
	std::vector<uint8_t> reply;      // empty: the request fails
	// The text under the row once the fetch has ended: 501 when the replay opens, 500 for a
	// version that cannot be played and 502 for a failed or too short reply.
	int nRowText;
	bool bPopup;
	bool bOpens;
	uint8_t bStreetLeague;
};

void PrintTo(const FetchEndCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class LeaderboardFetchEnds : public LeaderboardReplayFetch, public ::testing::WithParamInterface<FetchEndCase>
{
};

TEST_P(LeaderboardFetchEnds, ByTheReplysVersion)
{
	const FetchEndCase& c = GetParam();
	ChooseBoard(c.nLevelId, 0);
	// Starts at the opposite of the expected value, so the check after opening cannot pass unless
	// the reply's handling sets it.
	g_slsScoring.bEnabled = 1 - c.bStreetLeague;
	UiFormLeaderboard* pScreen = OpenWithTable();
	ASSERT_NE(pScreen, nullptr);
	Tap(pScreen->rows[0].row.button);
	ASSERT_EQ(ReplayBodies().size(), 1u);
	if (c.reply.empty())
	{
		transport.Fail(transport.Last()->id, HttpFailure::Transfer);
		Pump();
	}
	else
	{
		ReplyWith(c.reply);
	}
	EXPECT_EQ(Text(pScreen->rows[0].row.description.text), T(c.nRowText));
	EXPECT_EQ(pManager->pPendingFactory == &FormFactory_ReplayScore, c.bOpens);
	UiForm* pTop = pManager->GetTopForm();
	ASSERT_NE(pTop, nullptr);
	EXPECT_EQ(pTop->pIdentity == &FormFactory_PopupMessage, c.bPopup);
	if (c.bPopup)
	{
		EXPECT_EQ(Text(static_cast<UiFormZembra*>(pTop)->title.text), T(499));
	}
	if (c.bOpens)
	{
		EXPECT_EQ(g_slsScoring.bEnabled, c.bStreetLeague);
	}
	else
	{
		// Straight to the row: the popup, when there is one, holds the taps.
		pScreen->rows[1].row.button.pfnClicked(&pScreen->rows[1].row.button);
		// A second request shows that the ended fetch no longer blocks the rows, whichever way it
		// failed.
		EXPECT_EQ(ReplayBodies().size(), 2u) << "the table stays usable";
	}
}

// Builds a reply whose first four bytes are the version, lowest byte first, and the rest zeros.
// Version 5 gives 05 00 00 00. A length of 3 cuts the version short, which is why the loop also
// stops at nLength.
std::vector<uint8_t> Word(uint32_t nVersion, size_t nLength = 4)
{
	std::vector<uint8_t> bytes(nLength, 0);
	for (size_t i = 0; i < 4 && i < nLength; ++i)
		bytes[i] = uint8_t(nVersion >> (8 * i));
	return bytes;
}

// Version 4 opens and 5 brings the popup. Three bytes cannot hold a version, so that reply counts
// as a failure without a popup. The board (3 << 10) | 5 is 3077 and turns the scoring flag on,
// while 3075 turns it off.
INSTANTIATE_TEST_SUITE_P(Replies, LeaderboardFetchEnds, ::testing::Values(
	FetchEndCase{"Version4", 3075, Word(4, 160), 501, false, true, 0},
	FetchEndCase{"StreetLeagueBoard", (3 << 10) | 5, Word(4, 160), 501, false, true, 1},
	FetchEndCase{"Version5", 3075, Word(5, 160), 500, true, false, 0},
	FetchEndCase{"ThreeBytes", 3075, Word(4, 3), 502, false, false, 0},
	FetchEndCase{"Failed", 3075, {}, 502, false, false, 0}));

TEST_F(LeaderboardReplayFetch, WithoutALoginNothingIsFetchedAndNoOldReplayPlays)
{
	UiFormLeaderboard* pScreen = OpenWithTable();
	ASSERT_NE(pScreen, nullptr);
	g_eVlServerLoginStatus = eVlServerLogin_LoggedOut;
	// A replay of a version that opens, left in a slot marked as finished. If the screen trusted
	// the slot's state after a request that was never sent, it would play this one.
	g_leaderboardUserData = Word(4, 160);
	Slot(eVlServerPost_GetLeaderboardUserData).eState = eVlServerPostState_Done;
	Tap(pScreen->rows[0].row.button);
	EXPECT_TRUE(ReplayBodies().empty());
	EXPECT_EQ(Text(pScreen->rows[0].row.description.text), T(502));
	Steps(2);
	EXPECT_EQ(pManager->pPendingFactory, &FormFactory_Invalid);
	EXPECT_EQ(pManager->GetTopForm(), pScreen);
}

TEST_F(LeaderboardReplayFetch, TapsWhileTheScreenSlidesAreIgnored)
{
	LogIn(eVlServerLoginType_ServerAccount);
	pManager->TransitionToForm(&FormFactory_Leaderboard, nullptr, false);
	Steps(1);
	auto* pScreen = static_cast<UiFormLeaderboard*>(pManager->GetTopForm());
	ASSERT_NE(pScreen, nullptr);
	ASSERT_TRUE(pScreen->IsAnimating());
	LeaderboardData table;
	// The player is ranked here, so the own row is filled as well as row 0.
	table.nPlayerRank = 3;
	table.nPlayerScoreId = 12;
	table.top[0] = Entry(1, 2500, 901, 44, "Ace");
	g_leaderboard = table;
	// Table and status are set by hand because delivering a reply could run frames and let the
	// slide finish.
	pScreen->nRequestStatus = UiFormLeaderboard::eRequest_Shown;
	pScreen->SetButtonText();
	// The handler is in place, so the missing request below is due to the animation and not to an
	// inactive row.
	ASSERT_NE(pScreen->rows[0].row.button.pfnClicked, nullptr);
	pScreen->rows[0].row.button.pfnClicked(&pScreen->rows[0].row.button);
	EXPECT_TRUE(ReplayBodies().empty());
}

TEST_F(LeaderboardReplayFetch, LeavingEndsTheViewingAndGoingCancelsTheFetch)
{
	UiFormLeaderboard* pScreen = OpenWithTable();
	ASSERT_NE(pScreen, nullptr);
	Tap(pScreen->rows[0].row.button);
	ASSERT_EQ(Slot(eVlServerPost_GetLeaderboardUserData).eState, eVlServerPostState_InProgress);
	g_eGameType = eGameTypeReplay;
	// The clock is marked before the tick is changed. The 999 stands for what a replay would
	// leave, and the back button has to bring back the marked value and the free skate game type.
	g_game.BackupRunClock();
	g_game.nPlayTick = 999;
	Tap(pScreen->backButton);
	EXPECT_EQ(g_eGameType, eGameTypeFreeSkate);
	EXPECT_EQ(g_game.nPlayTick, nPlayTickBefore) << "the run clock marked before the replay";
	ASSERT_NE(UpdateUntilOpen(&FormFactory_LeaderboardList), nullptr);
	// The fetch is still unanswered when the screen closes. Cancelling it ends the slot as Failed,
	// so a later screen does not find it in progress.
	EXPECT_EQ(Slot(eVlServerPost_GetLeaderboardUserData).eState, eVlServerPostState_Failed);
	EXPECT_EQ(transport.cancelled.size(), 1u);
}

// ---- Allocations

TEST_F(LeaderboardTest, WaitingFramesAndRelabelsAfterTheFirstAllocateNothing)
{
	if (!HeapCounter_Available())
		GTEST_SKIP() << "no allocation counter in this build";
	LogInWithToken(eVlServerLoginType_Social);
	UiFormLeaderboard* pScreen = OpenBoard();
	ASSERT_NE(pScreen, nullptr);
	// Shows none to three dots once each, so the texts are built and their storage is in place
	// before counting starts.
	for (float fTimer : {0.5f, 1.5f, 2.5f, 3.5f})
	{
		pScreen->fLoadingTimer = fTimer;
		pScreen->SetButtonText();
	}
	HeapCounter_Start();
	for (int n = 0; n < 300; ++n)
		Steps(1);
	EXPECT_EQ(HeapCounter_Stop(), 0) << "waiting frames";

	LeaderboardData table;
	table.nTotalEntries = 5000;
	table.nPlayerRank = 150;
	table.nPlayerScore = 480;
	for (int i = 0; i < 10; ++i)
	{
		table.top[i] = Entry(i + 1, 10000 - i, 100 + i, 1000 + i, ("Rider " + std::to_string(i)).c_str());
		// Friends' scores fall from 900 to 450 in steps of 50. The player's 480 comes after nine
		// of them and takes the tenth row, so both sections are full. Rank 150 also makes the own
		// row build a share.
		table.friends[i] = Entry(40 + i, 900 - 50 * i, 200 + i, 2000 + i, ("Friend " + std::to_string(i)).c_str());
	}
	table.nTopCount = table.nFriendCount = 10;
	Deliver(table);
	ASSERT_EQ(pScreen->nFriendRows, 10);
	HeapCounter_Start();
	// Delivering has already labelled the rows once, so repeating it must reuse what is there.
	pScreen->SetButtonText();
	pScreen->SetButtonText();
	EXPECT_EQ(HeapCounter_Stop(), 0) << "relabelling the same table";
}

}   // namespace

// ---- Layout

namespace
{

// Where a label's letters land on the screen, as its drawing places them (unwrapped, unshrunk).
UiRectangle TextBox(UiControlLabel& label)
{
	UiFont* pFont = label.GetFont();
	// An empty label gets a box of no width, which Overlap never counts as a crossing.
	if (!pFont || label.text.GetLength() == 0)
		return UiRectangle{0, 0, 0, 0};
	pFont->fScaleX = label.fScaleX;
	pFont->fScaleY = label.fScaleY;
	const Font::Rect r = pFont->GetTextRectangle(label.text.GetChars(), -1);
	// Measuring uses the scale held in the font, so the label's scale is put there for the call
	// and set back to 1 before anything else measures or draws with that font.
	pFont->fScaleX = pFont->fScaleY = 1.0f;
	const UiRectangle at = label.GetAbsoluteRectangle();
	int x = at.x + label.nPaddingX;
	// Centring leaves the left padding out of the free space: a label 200 wide with padding 10 and
	// text 90 wide starts at 50.
	if (label.bCentred)
		x = at.x + int(float(label.nWidth - label.nPaddingX - r.width) * 0.5f);
	return UiRectangle{x + r.x, at.y + label.nPaddingY + r.y, r.width, r.height};
}

// The comparisons are strict, so boxes that merely touch do not cross: one from 0 to 100 and
// another starting at 100 pass.
bool Overlap(const UiRectangle& a, const UiRectangle& b)
{
	return a.width > 0 && b.width > 0 && a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
		b.y < a.y + a.height;
}

std::string Describe(const UiRectangle& r)
{
	return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) + " x " +
		std::to_string(r.height) + ")";
}

}   // namespace

// The period captions, the section headers, the rows and the version switcher's label and arrows
// are each readable: no two of their letters' boxes cross, and the period captions stay inside the
// screen's side margins, with and without a friends section.
TEST_F(LeaderboardTest, NoTextCoversAnotherOnTheBoard)
{
	LogInWithToken(eVlServerLoginType_Social);
	UiFormLeaderboard* pScreen = OpenBoard();
	ASSERT_NE(pScreen, nullptr);
	// Lets the opening slide finish, so the boxes are measured where the controls come to rest.
	UpdateUntilOpen(&FormFactory_Leaderboard);
	LeaderboardData table;
	table.nTotalEntries = 40;
	table.nPlayerRank = 3;
	table.nPlayerScore = 500;
	table.top[0] = Entry(1, 900, 31, 7, "Anna");
	table.top[1] = Entry(2, 800, 32, 8, "Bert");
	for (bool bFriends : {false, true})
	{
		table.nFriendCount = bFriends ? 1 : 0;
		table.friends[0] = bFriends ? Entry(1, 900, 31, 7, "Anna") : LeaderboardEntry();
		// The period is the one already shown, so the second argument has to be true for the
		// second round to ask again.
		pScreen->SetState(UiFormLeaderboard::ePeriod_AllTime, true);
		Deliver(table);
		// One friend gives two rows, as the ranked player is added below with 500 against 900.
		ASSERT_EQ(pScreen->nFriendRows, bFriends ? 2 : 0);
		std::vector<std::pair<std::string, UiRectangle>> boxes;
		static const char* const k_apszPeriods[4] = {"all time", "month", "week", "today"};
		for (int i = 0; i < 4; ++i)
		{
			ASSERT_NE(pScreen->periodButtons[i].pCaption, nullptr);
			const UiRectangle box = TextBox(*pScreen->periodButtons[i].pCaption);
			EXPECT_GE(box.x, 0) << k_apszPeriods[i];
			// Inside the margin the screens keep at their sides, as the first caption is.
			EXPECT_LE(box.x + box.width, UiRenderer::GetInstance().nUiWidth - 30) << k_apszPeriods[i];
			boxes.emplace_back(k_apszPeriods[i], box);
		}
		boxes.emplace_back("everyone header", TextBox(pScreen->everyoneHeader));
		boxes.emplace_back("friends header", TextBox(pScreen->friendsHeader));
		boxes.emplace_back("version label", TextBox(pScreen->versionLabel));
		// The arrows are pictures, so their whole rectangles are used instead of letter boxes.
		boxes.emplace_back("previous arrow", pScreen->previousArrow.GetAbsoluteRectangle());
		boxes.emplace_back("next arrow", pScreen->nextArrow.GetAbsoluteRectangle());
		for (int r = 0; r < UiFormLeaderboard::k_nListRows; ++r)
		{
			UiFormLeaderboard::Row& row = pScreen->rows[r];
			// Rows outside the panel are not on the screen and could still hold old text and
			// positions.
			if (!InPanel(*pScreen, row))
				continue;
			boxes.emplace_back("row " + std::to_string(r), TextBox(*row.row.button.pCaption));
			boxes.emplace_back("row " + std::to_string(r) + " score", TextBox(row.row.description));
		}
		// Starting b after a compares each pair once and never a box with itself.
		for (size_t a = 0; a < boxes.size(); ++a)
			for (size_t b = a + 1; b < boxes.size(); ++b)
				EXPECT_FALSE(Overlap(boxes[a].second, boxes[b].second))
					<< (bFriends ? "with friends: " : "") << boxes[a].first << " " << Describe(boxes[a].second)
					<< " and " << boxes[b].first << " " << Describe(boxes[b].second);
	}
}
