/*
 * Posts requests to the server core in process and compares status, content type and body with
 * expected answers, on SQLite and on PostgreSQL. The tables do most of the work: a row holds a
 * request and its whole answer, SCRIPT_TABLE turns the rows of one script into a test suite, and
 * ScriptTable seeds the store before each row and then checks the answer. Expected ids, ranks and
 * dates therefore depend on what SetUp adds and in which order, so a change there reaches many
 * tables. The two suites at the end use the plainer engine fixture for routing and body limits,
 * and for which challenges are delivered and kept.
 */
#include "server/ServerCoreFixture.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <tuple>

namespace
{
using namespace ServerTest;

const char* const k_szJson = "application/json";
const char* const k_szBinary = "application/octet-stream";
// The JSON scripts in the tables refuse with this same body whatever the status, so only the
// status tells the reasons apart. The binary scripts refuse with an empty body instead.
const std::string k_sRefused = "{\"error\":1}";
const std::string k_sReplayA = ReplayBlobBytes(2, 0, 0, 0x11);
const std::string k_sReplayB = ReplayBlobBytes(1, 0, 0, 0x22);
const std::string k_sChallengeReplay = ReplayBlobBytes(3, 4, 1, 0x33);

// A block with one 4-byte header value replaced, as a hostile sender may send it.
template <class T> std::string WithHeaderValue(std::string sBlock, size_t nOffset, T value)
{
	// The value's type is deduced, so a plain double such as 3.0e38 stops the build here instead
	// of overwriting eight bytes; rows write 3.0e38f or int32_t(-1). The offset is not checked:
	// nOffset + 4 must lie within the block. The block is taken by value, so the shared replay
	// constants stay as they were.
	static_assert(sizeof(T) == 4);
	std::memcpy(sBlock.data() + nOffset, &value, sizeof(value));
	return sBlock;
}

// One request and everything of its answer. Bytes in [nMaskAt, nMaskAt + nMaskLength) are fresh
// random hex (a credential, a nonce) and are only checked to be lower-case hex.
struct HandlerCase
{
	// Shown in failure messages and, joined with the engine's name, used as the test's name, so it
	// should be unique within its table.
	const char* szName;
	std::string sBody;
	int nStatus;
	const char* szContentType;
	std::string sExpected;
	// An index into the body, counted from zero. In addUser's answer the text
	// {"userId":3,"userSuh":" is 23 characters long, so the credential starts at 23 and runs for
	// 32. A user id of two digits would move it to 24. With the default length of 0 nothing is
	// masked and the whole body must match.
	size_t nMaskAt = 0;
	size_t nMaskLength = 0;
};

// The user is fixed to 1 whichever credential is passed; that is how k_sWrongA pairs Anna's id
// with Bob's credential, one that is well formed and real but belongs to another account.
std::string Form(const std::string& sCredentialA)
{
	return "userId=1&userSuh=" + sCredentialA;
}

const std::string k_sA = Form(k_sCredentialA);
const std::string k_sWrongA = Form(k_sCredentialB);
const std::string k_sB = "userId=2&userSuh=" + k_sCredentialB;

// Each row runs on each store engine.
using EngineCase = std::tuple<HandlerCase, StoreEngine>;

// Googletest accepts only letters, digits and underscores in a test name and wants each name once
// per suite. Row names hold spaces and apostrophes, so they go through CaseName, and the engine's
// name at the end keeps the two runs of one row apart.
struct EngineCaseName
{
	std::string operator()(const ::testing::TestParamInfo<EngineCase>& info) const
	{
		const HandlerCase& c = std::get<0>(info.param);
		return CaseName()(::testing::TestParamInfo<HandlerCase>(c, info.index)) + "_" +
			StoreEngineName(::testing::TestParamInfo<StoreEngine>(std::get<1>(info.param), info.index));
	}
};

// The parameter supplies both halves of a run: the engine, which the base fixture asks for through
// Engine(), and the row, which Check() reads. Googletest builds a new fixture for each parameter,
// so a row cannot rely on what an earlier row posted.
class ScriptTable : public ServerCoreFixture, public ::testing::WithParamInterface<EngineCase>
{
protected:
	StoreEngine Engine() const override { return std::get<1>(GetParam()); }

	void SetUp() override
	{
		ServerCoreFixture::SetUp();
		// A return from the base SetUp does not end this one, so a skip or a fatal failure there
		// has to be looked for before the store is touched.
		if (IsSkipped() || HasFatalFailure())
			return;
		ServerStore& store = core.StoreForTests();
		StoreBoardKey key;
		key.sLeaderboard = "LEADERBOARD_5";
		key.nLevelId = 3074;
		// The ids are asserted because the tables spell them out: score 1 is Anna's 700 and score
		// 2 is Bob's 600. Anna's score is an hour old, which canPostHighScore reports as 21:13:20
		// against a current time of 22:13:20.
		ASSERT_EQ(store.AddScore(nUserA, key, 700, k_nNow - 3600, k_sReplayA), 1);
		ASSERT_EQ(store.AddScore(nUserB, key, 600, k_nNow - 1800, k_sReplayB), 2);
		// This takes challenge id 1, so a challenge sent by a sendChallenge row gets id 2. It is
		// dated one minute before now, which Bob's mail shows as 22:12.
		const int64_t nChallenge = store.AddChallenge(nUserA, "Ten Second Challenge", "Try to beat this!", 3, k_nNow - 60,
			k_sChallengeReplay);
		ASSERT_EQ(store.AddChallengeRecipient(nChallenge, nUserB), 1);
		store.AddNews("First", "2023-11-01", "Hello");
		store.AddNews("Second", "2023-11-10", "Again");
		store.AddGift(0, 0, 100, k_nNow);
		StoreVideo video;
		video.nLevel = 2;
		// Index 1 is left unset on purpose of the expected answer, where Videos() has a 0 between
		// 12345 and -500; the negative value checks that the sign survives the trip.
		video.anThousandths[0] = 12345;
		video.anThousandths[2] = -500;
		video.anThousandths[3] = 90000;
		video.sTitle = "Bowl";
		video.sTag = "tag";
		video.sVideoId = "vid123";
		store.AddVideo(video);
	}

	void Check(const char* szScript)
	{
		const HandlerCase& c = std::get<0>(GetParam());
		const ServerResponse response = Post(szScript, c.sBody);
		EXPECT_EQ(response.nStatus, c.nStatus) << c.szName;
		EXPECT_EQ(response.sContentType, c.szContentType) << c.szName;
		// Fatal, unlike the checks above it: the loop below indexes both the answer and the
		// expected body by the mask, which is only in range once the sizes are equal.
		ASSERT_EQ(response.sBody.size(), c.sExpected.size()) << c.szName << ": " << response.sBody;
		std::string sBody = response.sBody;
		for (size_t i = c.nMaskAt; i < c.nMaskAt + c.nMaskLength; ++i)
		{
			// The cast matters because passing a negative char to isxdigit or isupper is
			// undefined. Each masked character is then replaced by its placeholder, so that one
			// comparison below covers the rest of the body.
			EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(sBody[i])) && !std::isupper(static_cast<unsigned char>(sBody[i])));
			sBody[i] = c.sExpected[i];
		}
		EXPECT_EQ(sBody, c.sExpected) << c.szName;
	}
};

// The field order is the wire order of a leaderboard entry. The user id goes out as text while the
// score id is a number, so the two must not be exchanged.
WireWriter& Entry(WireWriter& writer, int32_t nRank, int32_t nScore, int32_t nScoreId, const char* szUser, const char* szName)
{
	writer.WriteI32(nRank);
	writer.WriteI32(nScore);
	writer.WriteI32(nScoreId);
	writer.WriteTerminatedText(szUser);
	writer.WriteTerminatedText(szName);
	return writer;
}

// Each script gets a class of its own, because the class name is the suite name. The rows arrive
// through __VA_ARGS__ since the preprocessor splits the braces of HandlerCase at their commas;
// passing them all on puts them together again. Combine crosses rows with engines, so the four
// addUser rows become eight tests.
#define SCRIPT_TABLE(Name, Script, ...) \
	class Name : public ScriptTable {}; \
	TEST_P(Name, Answers) { Check(Script); } \
	INSTANTIATE_TEST_SUITE_P(Rows, Name, ::testing::Combine(::testing::Values(__VA_ARGS__), \
		::testing::Values(StoreEngine::Sqlite, StoreEngine::Postgres)), EngineCaseName())

// A new player gets id 3, after Anna and Bob. A token already linked to an account answers with
// that account and newUser 0 instead of making another. The escape %G0 is refused because G is not
// a hex digit.
SCRIPT_TABLE(AddUserScript, "addUser",
	HandlerCase{"new", "gameId=0", 200, k_szJson,
		"{\"userId\":3,\"userSuh\":\"" + std::string(32, '0') + "\",\"displayName\":\"Player\",\"newUser\":1}", 23, 32},
	HandlerCase{"linked token", "facebookAT=" + k_sTokenB + "&gameId=0", 200, k_szJson,
		"{\"userId\":2,\"userSuh\":\"" + std::string(32, '0') + "\",\"displayName\":\"Bob\",\"newUser\":0}", 23, 32},
	HandlerCase{"bad token", "facebookAT=" + std::string(32, '9') + "&gameId=0", 403, k_szJson, k_sRefused},
	HandlerCase{"bad escape", "gameId=%G0", 400, k_szJson, k_sRefused});

// The good row has no mask: login must give back the very credential that was sent. A credential
// that does not match is 403, one that is absent is 400, and the other tables keep to the same
// split.
SCRIPT_TABLE(LoginScript, "login",
	HandlerCase{"good", k_sA + "&gameId=0", 200, k_szJson,
		"{\"userId\":1,\"userSuh\":\"" + k_sCredentialA + "\",\"displayName\":\"Anna\",\"newUser\":0}"},
	HandlerCase{"wrong credential", k_sWrongA + "&gameId=0", 403, k_szJson, k_sRefused},
	HandlerCase{"missing credential", "userId=1&gameId=0", 400, k_szJson, k_sRefused});

// Refusing a single field does not fail the request: the status stays 200, the old value is
// returned, and errors is 1 for the name and 2 for the social link. The accepted name comes back
// as the raw single bytes EB and 80, not as UTF-8.
SCRIPT_TABLE(UpdateUserScript, "updateUser",
	HandlerCase{"good", k_sA + "&gameId=0&displayName=Zo%EB%20%80", 200, k_szJson,
		"{\"userId\":1,\"displayName\":\"Zo\xEB \x80\",\"hasFacebook\":1,\"hasTwitter\":0,\"errors\":0}"},
	HandlerCase{"quote in name", k_sA + "&gameId=0&displayName=A%22B", 200, k_szJson,
		"{\"userId\":1,\"displayName\":\"Anna\",\"hasFacebook\":1,\"hasTwitter\":0,\"errors\":1}"},
	HandlerCase{"another's social link", k_sA + "&gameId=0&facebookAT=" + k_sTokenB, 200, k_szJson,
		"{\"userId\":1,\"displayName\":\"Anna\",\"hasFacebook\":1,\"hasTwitter\":0,\"errors\":2}"},
	HandlerCase{"wrong credential", k_sWrongA + "&gameId=0&displayName=Eve", 403, k_szJson, k_sRefused},
	HandlerCase{"nothing to update", k_sA + "&gameId=0", 400, k_szJson, k_sRefused});

// An unknown id is an ordinary answer here, 200 with userId -1 and exists 0, not a 404. Only a
// request with neither id nor token is refused.
SCRIPT_TABLE(GetUserInfoScript, "getUserInfo",
	HandlerCase{"by id", "userId=2&gameId=0", 200, k_szJson, "{\"userId\":2,\"exists\":1,\"displayName\":\"Bob\"}"},
	HandlerCase{"by token", "facebookAT=" + k_sTokenA + "&gameId=0", 200, k_szJson,
		"{\"userId\":1,\"exists\":1,\"displayName\":\"Anna\"}"},
	HandlerCase{"unknown id", "userId=99&gameId=0", 200, k_szJson, "{\"userId\":-1,\"exists\":0,\"displayName\":\"\"}"},
	HandlerCase{"neither", "gameId=0", 400, k_szJson, k_sRefused});

// Token C is used because token B already leads to Bob's account, and updateUser reports an error
// for linking that one to Anna.
SCRIPT_TABLE(ChangeFacebookScript, "changeFacebook",
	HandlerCase{"good", "facebookAT=" + k_sTokenC + "&gameId=0&" + k_sA + "&platform=0", 200, k_szJson, "{\"success\":1}"},
	HandlerCase{"wrong credential", "facebookAT=" + k_sTokenC + "&gameId=0&" + k_sWrongA + "&platform=0", 403, k_szJson, k_sRefused},
	HandlerCase{"missing token", "gameId=0&" + k_sA + "&platform=0", 400, k_szJson, k_sRefused});

// An empty body is a valid form. The long row is one byte over 64 KiB, 65537 bytes, and is turned
// away for its size with 413.
SCRIPT_TABLE(GetServerStatusScript, "getServerStatus",
	HandlerCase{"good", "", 200, k_szJson, "{\"exists\":1}"},
	HandlerCase{"bad escape", "a=%", 400, k_szJson, k_sRefused},
	HandlerCase{"too long", std::string(64 * 1024 + 1, 'a'), 413, k_szJson, k_sRefused});

// A score of 800 passes Anna's own 700 and Bob's 600, hence rank 1. The magic 1000 is wrong here
// although sendChallenge accepts it. The header rows change one value of an otherwise good replay,
// so each fails for that value alone; 3.0e38f is still a finite float, so it needs a range check
// and would pass a test for NaN and infinity.
SCRIPT_TABLE(PostHighScoreScript, "postHighScore",
	HandlerCase{"good", HighScoreBody("1", k_sCredentialA, "LEADERBOARD_5", 3074, 0, 800, k_sReplayA), 200, k_szJson,
		"{\"rank\":1}"},
	HandlerCase{"wrong credential", HighScoreBody("1", k_sCredentialB, "LEADERBOARD_5", 3074, 0, 800, k_sReplayA), 403,
		k_szJson, k_sRefused},
	HandlerCase{"bad magic", HighScoreBody("1", k_sCredentialA, "LEADERBOARD_5", 3074, 0, 800, k_sReplayA, 1000), 400,
		k_szJson, k_sRefused},
	HandlerCase{"text longer than the body",
		HighScoreBody("1", k_sCredentialA, "LEADERBOARD_5", 3074, 0, 800, "").substr(0, 30), 400, k_szJson, k_sRefused},
	HandlerCase{"replay cut short", HighScoreBody("1", k_sCredentialA, "LEADERBOARD_5", 3074, 0, 800,
		k_sReplayA.substr(0, k_sReplayA.size() - 1)), 400, k_szJson, k_sRefused},
	HandlerCase{"replay start NaN", HighScoreBody("1", k_sCredentialA, "LEADERBOARD_5", 3074, 0, 800,
		WithHeaderValue(k_sReplayA, 64, NAN)), 400, k_szJson, k_sRefused},
	HandlerCase{"replay angle infinite", HighScoreBody("1", k_sCredentialA, "LEADERBOARD_5", 3074, 0, 800,
		WithHeaderValue(k_sReplayA, 88, -INFINITY)), 400, k_szJson, k_sRefused},
	HandlerCase{"replay camera out of every park", HighScoreBody("1", k_sCredentialA, "LEADERBOARD_5", 3074, 0, 800,
		WithHeaderValue(k_sReplayA, 96, 3.0e38f)), 400, k_szJson, k_sRefused});

// The score asked about, 650, is below Anna's 700, so canUpdate is 0. Her only score is an hour
// old and from the same day, so topScore and todayScore are both 700.
SCRIPT_TABLE(CanPostHighScoreScript, "canPostHighScore",
	HandlerCase{"good", "gameId=0&levelId=3074&mode=0&" + k_sA + "&leaderboard=LEADERBOARD_5&score=650", 200, k_szJson,
		"{\"canUpdate\":0,\"lastPostDate\":\"2023-11-14 21:13:20\",\"currentDate\":\"2023-11-14 22:13:20\","
		"\"topScore\":700,\"todayScore\":700,\"levelId\":3074}"},
	HandlerCase{"wrong credential", "gameId=0&levelId=3074&mode=0&" + k_sWrongA + "&leaderboard=LEADERBOARD_5&score=650",
		403, k_szJson, k_sRefused},
	HandlerCase{"missing score", "gameId=0&levelId=3074&mode=0&" + k_sA + "&leaderboard=LEADERBOARD_5", 400, k_szJson,
		k_sRefused});

// The 2 that ends the first six integers matches the two entries after it, and the 1 written later
// matches Bob's entry that follows it. Anna's 700 ranks above Bob's 600.
std::string BoardOfA()
{
	WireWriter writer;
	for (int32_t n : {1000, 2, 1, 700, 1, 2})
		writer.WriteI32(n);
	Entry(writer, 1, 700, 1, "1", "Anna");
	Entry(writer, 2, 600, 2, "2", "Bob");
	writer.WriteI32(1);
	Entry(writer, 2, 600, 2, "2", "Bob");
	return Bytes(writer);
}

// Holds what all the rows share. Level, mode and period are added by each row, so that the last
// one can ask for period 4, which is refused, where the good row asks for 0.
const std::string k_sBoardQuery = "&leaderboard=LEADERBOARD_5&topCount=10&friendCount=10&neighborCount=1&gameId=0";

SCRIPT_TABLE(GetLeaderboardDataScript, "getLeaderboardData",
	HandlerCase{"good", k_sA + k_sBoardQuery + "&facebookAT=" + k_sTokenA + "&levelId=3074&mode=0&timeperiod=0", 200,
		k_szBinary, BoardOfA()},
	HandlerCase{"wrong credential", k_sWrongA + k_sBoardQuery + "&levelId=3074&mode=0&timeperiod=0", 403, k_szBinary, ""},
	HandlerCase{"unknown period", k_sA + k_sBoardQuery + "&levelId=3074&mode=0&timeperiod=4", 400, k_szBinary, ""});

// No credential is sent: a score id is enough, and the replay must come back byte for byte as it
// was stored. An id with no score is 404, a missing id 400.
SCRIPT_TABLE(GetLeaderboardUserDataScript, "getLeaderboardUserData",
	HandlerCase{"good", "leaderboard=LEADERBOARD_5&gameId=0&scoreId=1", 200, k_szBinary, k_sReplayA},
	HandlerCase{"unknown score", "leaderboard=LEADERBOARD_5&gameId=0&scoreId=77", 404, k_szBinary, ""},
	HandlerCase{"missing score id", "leaderboard=LEADERBOARD_5&gameId=0", 400, k_szBinary, ""});

// One addressee who can be reached is enough, so the unknown player 99 in the good row does no
// harm. Many 400 and 403 rows name nobody, which alone would give 404, so they also fix the order:
// credential and contents are judged before the addressees. Literals such as "D\xE9" "fi" are
// split because a hex escape takes every hex digit after it, and f would join it. The duration
// 1.0e30f is finite, so only an upper limit refuses it.
SCRIPT_TABLE(SendChallengeScript, "sendChallenge",
	HandlerCase{"good", ChallengeBody("1", k_sCredentialA, {{1, std::to_string(ServerStore::k_nFirstSocialId + 1)}, {0, "99"}},
		2, k_sChallengeReplay), 200, k_szJson, "{\"challengeId\":2}"},
	HandlerCase{"wrong credential", ChallengeBody("1", k_sCredentialB, {}, 2, k_sChallengeReplay), 403, k_szJson, k_sRefused},
	HandlerCase{"bad magic", ChallengeBody("1", k_sCredentialA, {}, 2, k_sChallengeReplay, 1001), 400, k_szJson, k_sRefused},
	HandlerCase{"text longer than the body", ChallengeBody("1", k_sCredentialA, {}, 2, "").substr(0, 20), 400, k_szJson,
		k_sRefused},
	HandlerCase{"duration NaN", ChallengeBody("1", k_sCredentialA, {}, 2, WithHeaderValue(k_sChallengeReplay, 36, NAN)), 400,
		k_szJson, k_sRefused},
	HandlerCase{"duration infinite", ChallengeBody("1", k_sCredentialA, {}, 2, WithHeaderValue(k_sChallengeReplay, 36, INFINITY)),
		400, k_szJson, k_sRefused},
	HandlerCase{"duration negative", ChallengeBody("1", k_sCredentialA, {}, 2, WithHeaderValue(k_sChallengeReplay, 36, -5.0f)),
		400, k_szJson, k_sRefused},
	HandlerCase{"duration huge", ChallengeBody("1", k_sCredentialA, {}, 2, WithHeaderValue(k_sChallengeReplay, 36, 1.0e30f)),
		400, k_szJson, k_sRefused},
	HandlerCase{"clock NaN", ChallengeBody("1", k_sCredentialA, {}, 2, WithHeaderValue(k_sChallengeReplay, 40, NAN)), 400,
		k_szJson, k_sRefused},
	HandlerCase{"respawn limit negative",
		ChallengeBody("1", k_sCredentialA, {}, 2, WithHeaderValue(k_sChallengeReplay, 44, int32_t(-1))), 400, k_szJson,
		k_sRefused},
	HandlerCase{"score negative",
		ChallengeBody("1", k_sCredentialA, {}, 2, WithHeaderValue(k_sChallengeReplay, 48, int32_t(-7))), 400, k_szJson,
		k_sRefused},
	HandlerCase{"start NaN", ChallengeBody("1", k_sCredentialA, {}, 2, WithHeaderValue(k_sChallengeReplay, 68, NAN)), 400,
		k_szJson, k_sRefused},
	HandlerCase{"ten seconds", ChallengeBody("1", k_sCredentialA, {{0, "2"}}, 2, WithHeaderValue(k_sChallengeReplay, 36, 10.0f)),
		200, k_szJson, "{\"challengeId\":2}"},
	// Titles and messages follow the display-name rules.
	HandlerCase{"Latin-1 and euro texts", ChallengeBody("1", k_sCredentialA, {{0, "2"}}, 2, k_sChallengeReplay, 1000,
		"D\xE9" "fi \x80", "\xC0 toi!"), 200, k_szJson, "{\"challengeId\":2}"},
	// A challenge that reaches nobody is not kept (see ServerCoreChallenges).
	HandlerCase{"naming nobody", ChallengeBody("1", k_sCredentialA, {}, 2, k_sChallengeReplay), 404, k_szJson, k_sRefused},
	HandlerCase{"naming nobody who plays here", ChallengeBody("1", k_sCredentialA,
		{{0, "99"}, {1, std::to_string(ServerStore::k_nFirstSocialId + 2)}, {0, "x"}}, 2, k_sChallengeReplay), 404,
		k_szJson, k_sRefused},
	HandlerCase{"terminal escape in the title", ChallengeBody("1", k_sCredentialA, {}, 2, k_sChallengeReplay, 1000,
		"\x1B[2JBeat me"), 400, k_szJson, k_sRefused},
	HandlerCase{"line break in the message", ChallengeBody("1", k_sCredentialA, {}, 2, k_sChallengeReplay, 1000,
		"Ten Second Challenge", "Try\nthis"), 400, k_szJson, k_sRefused},
	HandlerCase{"C1 control in the message", ChallengeBody("1", k_sCredentialA, {}, 2, k_sChallengeReplay, 1000,
		"Ten Second Challenge", "Try\x9B" "2J"), 400, k_szJson, k_sRefused},
	HandlerCase{"empty title", ChallengeBody("1", k_sCredentialA, {}, 2, k_sChallengeReplay, 1000, ""), 400, k_szJson,
		k_sRefused});

// The date is given to the minute: the challenge was added at 22:12:20 and shows as 22:12. Title
// and message are the ones from SetUp.
std::string MailOfB()
{
	WireWriter writer;
	for (int32_t n : {1000, 0, 0, 1, 0})
		writer.WriteI32(n);
	for (const char* sz : {"1", "Anna", "1", "1", "Ten Second Challenge", "Try to beat this!", "", "2023-11-14 22:12"})
		writer.WriteTerminatedText(sz);
	writer.WriteI32(0);
	writer.WriteI32(3);
	return Bytes(writer);
}

// Bob is the reader because SetUp made him the recipient. The wrong-credential row uses Anna's id,
// for which Bob's credential does not hold.
SCRIPT_TABLE(GetChallengesScript, "getChallenges",
	HandlerCase{"good", k_sB + "&maxNumChallenges=15&gameId=0", 200, k_szBinary, MailOfB()},
	HandlerCase{"wrong credential", k_sWrongA + "&maxNumChallenges=15&gameId=0", 403, k_szBinary, ""},
	HandlerCase{"missing count", k_sB + "&gameId=0", 400, k_szBinary, ""});

SCRIPT_TABLE(GetChallengeScript, "getChallenge",
	HandlerCase{"good", k_sB + "&challengeId=1&gameId=0", 200, k_szBinary, k_sChallengeReplay},
	HandlerCase{"wrong credential", k_sWrongA + "&challengeId=1&gameId=0", 403, k_szBinary, ""},
	HandlerCase{"missing id", k_sB + "&gameId=0", 400, k_szBinary, ""});

// A result of -1 is valid and is echoed, so it must not be mistaken for a missing value, which
// gives 400. Anna sent the challenge and is not a recipient, so her otherwise good request is 404.
SCRIPT_TABLE(SetChallengeResultScript, "setChallengeResult",
	HandlerCase{"good", k_sB + "&challengeId=1&challengeResult=-1&gameId=0&unlimitedAttempts=1", 200, k_szJson,
		"{\"result\":-1}"},
	HandlerCase{"wrong credential", k_sWrongA + "&challengeId=1&challengeResult=-1&gameId=0&unlimitedAttempts=1", 403,
		k_szJson, k_sRefused},
	HandlerCase{"not a recipient", k_sA + "&challengeId=1&challengeResult=1&gameId=0&unlimitedAttempts=1", 404, k_szJson,
		k_sRefused},
	HandlerCase{"missing result", k_sB + "&challengeId=1&gameId=0&unlimitedAttempts=1", 400, k_szJson, k_sRefused});

// A count of two, then for each item its id and three texts. The item added last and dated later
// comes first, so id 2 precedes id 1.
std::string News()
{
	WireWriter writer;
	writer.WriteI32(2);
	writer.WriteI32(2);
	for (const char* sz : {"Second", "2023-11-10", "Again"})
		writer.WriteTerminatedText(sz);
	writer.WriteI32(1);
	for (const char* sz : {"First", "2023-11-01", "Hello"})
		writer.WriteTerminatedText(sz);
	return Bytes(writer);
}

// User -1 with an empty credential stands for a player without an account and still gets the news.
// A real user id with the wrong credential does not fall back to that and is 403.
SCRIPT_TABLE(GetNewsScript, "getNews",
	HandlerCase{"good", k_sA + "&gameId=0&maxNews=5&skipId=0&platformId=0", 200, k_szBinary, News()},
	HandlerCase{"without an account", "userId=-1&userSuh=&gameId=0&maxNews=5&skipId=0&platformId=0", 200, k_szBinary, News()},
	HandlerCase{"wrong credential", k_sWrongA + "&gameId=0&maxNews=5&skipId=0&platformId=0", 403, k_szBinary, ""},
	HandlerCase{"missing count", k_sA + "&gameId=0&skipId=0&platformId=0", 400, k_szBinary, ""});

// The sixteen zeros stand in for random hex. The mask in the table starts at 12: two integers take
// 8 bytes and 4 more precede the characters of the text. An integer added before the text would
// move it to 16. The closing 100 is the value SetUp gave the gift.
std::string GiftsOfA()
{
	WireWriter writer;
	writer.WriteI32(1);
	writer.WriteI32(1);
	writer.WriteTerminatedText(std::string(16, '0'));
	for (int32_t n : {1, 1, 0, 4, 100})
		writer.WriteI32(n);
	return Bytes(writer);
}

SCRIPT_TABLE(GetAllGiftsScript, "getAllGifts",
	HandlerCase{"good", "gameId=0&platformId=0&" + k_sA, 200, k_szBinary, GiftsOfA(), 12, 16},
	HandlerCase{"wrong credential", "gameId=0&platformId=0&" + k_sWrongA, 403, k_szBinary, ""},
	HandlerCase{"missing credential", "gameId=0&platformId=0&userId=1", 400, k_szBinary, ""});

SCRIPT_TABLE(RevokeGiftScript, "revokeGift",
	HandlerCase{"good", "gameId=0&platformId=0&" + k_sA + "&response=0123456789abcdef&giftId=1&global=1", 200, k_szJson,
		"{\"ok\":1}"},
	HandlerCase{"wrong credential", "gameId=0&platformId=0&" + k_sWrongA + "&response=0123456789abcdef&giftId=1&global=1",
		403, k_szJson, k_sRefused},
	HandlerCase{"missing response", "gameId=0&platformId=0&" + k_sA + "&giftId=1&global=1", 400, k_szJson, k_sRefused});

// SetUp stores no asset, so this is the answer the server gives for signage_texture without one.
// Another unknown name has no such answer and is 404.
std::string DefaultAsset()
{
	WireWriter writer;
	writer.WriteI32(0);
	writer.WriteTerminatedText("signage_texture");
	writer.WriteI32(0);
	writer.WriteTerminatedText("signage_universal.jpg");
	return Bytes(writer);
}

SCRIPT_TABLE(GetAssetInfoScript, "getAssetInfo",
	HandlerCase{"good", "gameId=0&platformId=0&" + k_sA + "&asset=signage_texture", 200, k_szBinary, DefaultAsset()},
	HandlerCase{"wrong credential", "gameId=0&platformId=0&" + k_sWrongA + "&asset=signage_texture", 403, k_szBinary, ""},
	HandlerCase{"unknown asset", "gameId=0&platformId=0&" + k_sA + "&asset=other", 404, k_szBinary, ""},
	HandlerCase{"missing asset", "gameId=0&platformId=0&" + k_sA, 400, k_szBinary, ""});

// The second integer is the number of videos, as the row for another level shows with 0 in that
// place. The level and the four values from SetUp follow, then the three texts.
std::string Videos()
{
	WireWriter writer;
	for (int32_t n : {1, 1, 2, 12345, 0, -500, 90000})
		writer.WriteI32(n);
	for (const char* sz : {"Bowl", "tag", "vid123"})
		writer.WriteTerminatedText(sz);
	return Bytes(writer);
}

// A level without videos is a valid empty list, not a 404. Its eight bytes are built with an
// explicit length, because a string made from the literal alone would end at the first zero byte
// and hold just one.
SCRIPT_TABLE(GetVideoChallengesScript, "getVideoChallenges",
	HandlerCase{"good", "gameId=0&level=2&platformId=0", 200, k_szBinary, Videos()},
	HandlerCase{"other level", "gameId=0&level=3&platformId=0", 200, k_szBinary, std::string("\1\0\0\0\0\0\0\0", 8)},
	HandlerCase{"missing level", "gameId=0&platformId=0", 400, k_szBinary, ""});

// No credential is part of this request or of dau below; the rows check instead that a field is
// present and that a number is one, and either fault gives 400.
SCRIPT_TABLE(PostSessionTimesScript, "postSessionTimes",
	HandlerCase{"good", "userId=1&gameId=0&platform=0&sessionCount=3&sessionTime=600&date=2023-11-14", 200, k_szJson,
		"{\"ok\":1}"},
	HandlerCase{"not a number", "userId=1&gameId=0&platform=0&sessionCount=x&sessionTime=600&date=2023-11-14", 400,
		k_szJson, k_sRefused},
	HandlerCase{"missing date", "userId=1&gameId=0&platform=0&sessionCount=3&sessionTime=600", 400, k_szJson, k_sRefused});

SCRIPT_TABLE(DauScript, "dau",
	HandlerCase{"good", "userId=1&gameId=0&platform=0", 200, k_szJson, "{\"ok\":1}"},
	HandlerCase{"not a number", "userId=one&gameId=0&platform=0", 400, k_szJson, k_sRefused},
	HandlerCase{"missing platform", "userId=1&gameId=0", 400, k_szJson, k_sRefused});

SCRIPT_TABLE(VideoViewedScript, "videoViewed",
	HandlerCase{"good", "gameId=0&platformId=0&" + k_sA + "&videoId=vid123", 200, k_szJson, "{\"ok\":1}"},
	HandlerCase{"wrong credential", "gameId=0&platformId=0&" + k_sWrongA + "&videoId=vid123", 403, k_szJson, k_sRefused},
	HandlerCase{"missing video", "gameId=0&platformId=0&" + k_sA, 400, k_szJson, k_sRefused});

class ServerCoreRoutes : public ServerCoreEngineFixture {};
INSTANTIATE_OVER_STORE_ENGINES(ServerCoreRoutes);

TEST_P(ServerCoreRoutes, UnknownScriptsAndMethods)
{
	EXPECT_EQ(Post("unknown", "").nStatus, 404);
	// A name with a path in it is treated as unknown, even though it ends in a script that exists.
	EXPECT_EQ(Post("../login", "").nStatus, 404);
	const ServerResponse viaGet = Get("/login.php");
	EXPECT_EQ(viaGet.nStatus, 405);
	EXPECT_EQ(viaGet.sContentType, k_szJson);
	// Binary bodies may be larger than form bodies, up to a megabyte.
	EXPECT_EQ(Post("postHighScore", std::string(64 * 1024 + 1, '\0')).nStatus, 400);
	// The pair of sizes brackets the limit: 65537 zero bytes pass the size check and fail as
	// contents with 400, while one byte over a mebibyte, 1048577, is stopped by size with 413.
	EXPECT_EQ(Post("postHighScore", std::string(1024 * 1024 + 1, '\0')).nStatus, 413);
}
}

namespace
{
using namespace ServerTest;

// Has the players of the fixture but not the challenge ScriptTable seeds, so the first challenge
// kept here gets id 1.
class ServerCoreChallenges : public ServerCoreEngineFixture {};
INSTANTIATE_OVER_STORE_ENGINES(ServerCoreChallenges);

// A player named several times in one challenge, by the same id spelt otherwise or by a social
// identity, gets it once: a sender could otherwise fill another's mail with copies of one challenge.
TEST_P(ServerCoreChallenges, APlayerNamedSeveralTimesGetsTheChallengeOnce)
{
	// All five addressees below are Bob: his id twice, the id as 02, his social identity, and that
	// identity with a leading zero. Comparing the texts would find four different ones, so they
	// have to be resolved to an account first.
	const std::string sSocialB = std::to_string(nSocialB);
	const ServerResponse sent = Post("sendChallenge", ChallengeBody(std::to_string(nUserA), k_sCredentialA,
		{{0, "2"}, {0, "2"}, {0, "02"}, {1, sSocialB}, {1, "0" + sSocialB}}, 2, k_sChallengeReplay));
	ASSERT_EQ(sent.nStatus, 200) << sent.sBody;
	EXPECT_EQ(core.StoreForTests().ListMail(nUserB, 30).size(), 1u);
	// The sender's own mail lists the challenge too, and also once; the next test relies on this
	// when it expects Anna's mail to be empty.
	EXPECT_EQ(core.StoreForTests().ListMail(nUserA, 30).size(), 1u);
}

// A challenge that names nobody who plays here (nobody at all, unknown ids, an identity linked to
// no account) reaches nobody: it is refused and nothing of it, its replay least of all, is kept.
TEST_P(ServerCoreChallenges, AChallengeThatReachesNobodyIsNotKept)
{
	// Taken before anything is sent, as the figure to return to. The lambda uses EXPECT_TRUE
	// because ASSERT_TRUE contains a plain return, which does not compile in a function that
	// returns a value.
	const int64_t nHeldBefore = [&] {
		StoreAccount account;
		EXPECT_TRUE(core.StoreForTests().GetAccount(nUserA, &account));
		return account.nHeldBytes;
	}();
	for (const std::vector<Addressee>& nobody : {std::vector<Addressee>{},
			 std::vector<Addressee>{{0, "99"}, {1, std::to_string(nSocialC)}, {1, "12"}}})
	{
		const ServerResponse refused = Post("sendChallenge", ChallengeBody(std::to_string(nUserA), k_sCredentialA, nobody,
			2, k_sChallengeReplay));
		EXPECT_EQ(refused.nStatus, 404) << refused.sBody;
	}
	EXPECT_TRUE(core.StoreForTests().ListMail(nUserA, 30).empty());
	EXPECT_EQ(core.StoreForTests().CountChallengesSince(nUserA, 0), 0);
	StoreAccount account;
	ASSERT_TRUE(core.StoreForTests().GetAccount(nUserA, &account));
	EXPECT_EQ(account.nHeldBytes, nHeldBefore) << "no replay kept";
	// The same sender and replay with one real addressee go through, so the refusals above were
	// about the addressees. Id 1 shows that the refused challenges used up no id.
	const ServerResponse sent = Post("sendChallenge", ChallengeBody(std::to_string(nUserA), k_sCredentialA, {{0, "2"}}, 2,
		k_sChallengeReplay));
	EXPECT_EQ(sent.sBody, "{\"challengeId\":1}");
}
}
