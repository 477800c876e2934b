/*
 * Pins down what the server calls put on the wire: script URL, body and the request slot they
 * occupy. A test sets the login globals, mostly through LogIn(), calls a VlServer_ function and
 * then inspects what the fixture's transport recorded. Form bodies are compared as whole strings,
 * so field order and escaping count as much as the values, while the binary high score body is
 * read back with WireReader. Other tests cover calls that return false and what they leave in the
 * slot: Idle when a login is missing, Failed when the body is too big, InProgress when an earlier
 * request is still running.
 */
#include "VlServerFixture.h"

#include "protocol/WireReader.h"

#include <functional>

namespace
{
using VlServerRequestsTest = VlServerFixture;

// One row of the catalogue. The std::function takes either a plain function or a lambda that
// supplies the arguments, so calls with different signatures fit one table.
struct BodyCase
{
	const char* szLabel;
	VlServerPostType eSlot;   // eVlServerPost_Count: fire-and-forget
	const char* szScript;
	std::function<bool()> post;
	// The exact body expected, already percent-encoded. Empty for a request that sends no fields.
	std::string sBody;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of BodyCase. Without it a failing row would be shown as raw bytes instead of its label.
void PrintTo(const BodyCase& c, std::ostream* pStream)
{
	*pStream << c.szLabel;
}

// The length matters as well as the text: the 70 and 86 bytes in the size checks further down both
// include these 32 characters.
const std::string C = "0123456789abcdef0123456789abcdef";
// Must stay below C, since objects in one source file are initialised in the order of their
// definitions.
const std::string k_sUser = "userId=5&userSuh=" + C;

class GoldenBodies : public VlServerFixture, public ::testing::WithParamInterface<BodyCase>
{
};

TEST_P(GoldenBodies, AreWrittenInTheCatalogueOrder)
{
	const BodyCase& c = GetParam();
	// Comes before post() because several calls refuse to start without a login, and because some
	// rows then override the login type.
	LogIn();
	ASSERT_TRUE(c.post());
	// Exactly one start, so Last() below can only be the request of this row.
	ASSERT_EQ(transport.started.size(), 1u);
	EXPECT_EQ(transport.Last()->request.sUrl, std::string("https://game.invalid/") + c.szScript);
	EXPECT_EQ(LastBody(), c.sBody);
	// eVlServerPost_Count is one past the last slot and must not be used as an index, so these
	// rows are checked for URL and body only.
	if (c.eSlot != eVlServerPost_Count)
	{
		EXPECT_EQ(Slot(c.eSlot).eState, eVlServerPostState_InProgress);
		EXPECT_EQ(Slot(c.eSlot).nConnection, LastId());
	}
}

// The id 5000000000 does not fit in 32 bits, so narrowing it anywhere would change the body.
// addUser occupies the Login slot, while the first-login call to the same script occupies AddUser.
// In the display name, \xEB is a single byte that becomes %EB, which is Latin-1 and not the two
// bytes UTF-8 would need.
INSTANTIATE_TEST_SUITE_P(Catalogue, GoldenBodies, ::testing::Values(
	BodyCase{"login", eVlServerPost_Login, "login.php", VlServer_PostLogin, k_sUser + "&gameId=0"},
	BodyCase{"addUser", eVlServerPost_Login, "addUser.php", VlServer_PostAddUser, "gameId=0"},
	BodyCase{"addUser with a token", eVlServerPost_Login, "addUser.php",
		[] { return VlServer_PostAddUserWithFacebook("to&ken"); }, "facebookAT=to%26ken&gameId=0"},
	BodyCase{"first login", eVlServerPost_AddUser, "addUser.php", VlServer_PostFirstLoginAddUser, "&gameId=0"},
	BodyCase{"getChallenges", eVlServerPost_GetChallenges, "getChallenges.php", VlServer_PostGetChallenges,
		k_sUser + "&maxNumChallenges=15&gameId=0"},
	BodyCase{"getChallenge", eVlServerPost_GetChallenge, "getChallenge.php",
		[] { return VlServer_PostGetChallenge(5000000000); }, k_sUser + "&challengeId=5000000000&gameId=0"},
	BodyCase{"getLeaderboardData, own account", eVlServerPost_GetLeaderboardData, "getLeaderboardData.php",
		[] { return VlServer_PostGetLeaderboardData("LEADERBOARD_5", 3074, 1, 3, "token"); },
		k_sUser + "&leaderboard=LEADERBOARD_5&topCount=10&friendCount=10&neighborCount=1&gameId=0&levelId=3074"
			"&mode=1&timeperiod=3"},
	BodyCase{"getLeaderboardData, social login without a token, level -1", eVlServerPost_GetLeaderboardData,
		"getLeaderboardData.php",
		[] {
			// Set inside the lambda because that runs after LogIn(). Without a token the body has
			// no facebookAT, and level -1 leaves levelId out instead of sending -1.
			g_eVlServerLoginType = eVlServerLoginType_Social;
			return VlServer_PostGetLeaderboardData("LEADERBOARD_5", -1, 0, 0, nullptr);
		},
		k_sUser + "&leaderboard=LEADERBOARD_5&topCount=10&friendCount=10&neighborCount=1&gameId=0&mode=0&timeperiod=0"},
	BodyCase{"getLeaderboardData, social login with a token", eVlServerPost_GetLeaderboardData,
		"getLeaderboardData.php",
		[] {
			// With this login type the token "a b" is sent as a%20b, ahead of levelId. The
			// own-account row passes a token too, yet its body has none, so the login type
			// decides.
			g_eVlServerLoginType = eVlServerLoginType_Social;
			return VlServer_PostGetLeaderboardData("LEADERBOARD_5", 2, 0, 1, "a b");
		},
		k_sUser + "&leaderboard=LEADERBOARD_5&topCount=10&friendCount=10&neighborCount=1&gameId=0&facebookAT=a%20b"
			"&levelId=2&mode=0&timeperiod=1"},
	BodyCase{"setChallengeResult", eVlServerPost_SetChallengeResult, "setChallengeResult.php",
		[] { return VlServer_SendChallengeResult(9, -1); },
		k_sUser + "&challengeId=9&challengeResult=-1&gameId=0&unlimitedAttempts=1"},
	BodyCase{"getLeaderboardUserData", eVlServerPost_GetLeaderboardUserData, "getLeaderboardUserData.php",
		[] { return VlServer_PostGetLeaderboardUserData("LEADERBOARD_5", 77); },
		"leaderboard=LEADERBOARD_5&gameId=0&scoreId=77"},
	BodyCase{"updateUser with a name", eVlServerPost_UpdateUser, "updateUser.php",
		[] { return VlServer_SetDisplayName("Zo\xEB & Co=1%"); },
		k_sUser + "&gameId=0&displayName=Zo%EB%20%26%20Co%3D1%25"},
	BodyCase{"updateUser with a token", eVlServerPost_UpdateUser, "updateUser.php",
		[] { return VlServer_PostAttachFacebookAccount("tok"); }, k_sUser + "&gameId=0&facebookAT=tok"},
	BodyCase{"getServerStatus", eVlServerPost_GetServerStatus, "getServerStatus.php", VlServer_PostGetServerStatus,
		""},
	BodyCase{"getUserInfo by token", eVlServerPost_GetUserInfo, "getUserInfo.php",
		[] { return VlServer_PostGetFacebookUserInfo("tok"); }, "facebookAT=tok&gameId=0"},
	BodyCase{"getUserInfo by id", eVlServerPost_GetUserInfo, "getUserInfo.php",
		[] { return VlServer_PostGetUserInfo(5000000000); }, "userId=5000000000&gameId=0"},
	BodyCase{"canPostHighScore", eVlServerPost_CanPostHighScore, "canPostHighScore.php",
		[] { return VlServer_PostCanPostHighScore(3074, 0, "LEADERBOARD_5", 1234); },
		"gameId=0&levelId=3074&mode=0&" + k_sUser + "&leaderboard=LEADERBOARD_5&score=1234"},
	BodyCase{"getNews", eVlServerPost_GetNews, "getNews.php", [] { return VlServer_PostGetNews(0); },
		k_sUser + "&gameId=0&maxNews=5&skipId=0&platformId=0"},
	BodyCase{"postSessionTimes", eVlServerPost_PostSessionTimes, "postSessionTimes.php",
		[] { return VlServer_PostSessionTimes(3, 600, "2026-12-12"); },
		"userId=5&gameId=0&platform=0&sessionCount=3&sessionTime=600&date=2026-12-12"},
	BodyCase{"getAllGifts", eVlServerPost_GetAllGifts, "getAllGifts.php", VlServer_PostGetAllGifts,
		"gameId=0&platformId=0&" + k_sUser},
	BodyCase{"videoViewed", eVlServerPost_VideoViewed, "videoViewed.php",
		[] { return VlServer_PostVideoViewed("abc/12"); }, "gameId=0&platformId=0&" + k_sUser + "&videoId=abc%2F12"},
	BodyCase{"changeFacebook", eVlServerPost_ChangeFacebook, "changeFacebook.php",
		[] { return VlServer_PostChangeFacebook("tok"); }, "facebookAT=tok&gameId=0&" + k_sUser + "&platform=0"},
	BodyCase{"getAssetInfo", eVlServerPost_GetAssetInfo, "getAssetInfo.php", VlServer_GetAssetInfo,
		"gameId=0&platformId=0&" + k_sUser + "&asset=signage_texture"},
	BodyCase{"getVideoChallenges", eVlServerPost_GetVideoChallenges, "getVideoChallenges.php",
		[] { return VlServer_PostGetVideoChallenges(7); }, "gameId=0&level=7&platformId=0"},
	BodyCase{"dau", eVlServerPost_Count, "dau.php", VlServer_PostDau, "userId=5&gameId=0&platform=0"},
	BodyCase{"revokeGift", eVlServerPost_Count, "revokeGift.php",
		[] { return VlServer_PostRevokeGift("ok", 12, 1); },
		"gameId=0&platformId=0&" + k_sUser + "&response=ok&giftId=12&global=1"}));

TEST_F(VlServerRequestsTest, WithoutALoginTheUserIdIsMinusOne)
{
	// A failed login does not block news. The body then carries -1 and an empty userSuh, with both
	// fields still present.
	g_eVlServerLoginStatus = eVlServerLogin_Failed;
	ASSERT_TRUE(VlServer_PostGetNews(3));
	EXPECT_EQ(LastBody(), "userId=-1&userSuh=&gameId=0&maxNews=5&skipId=3&platformId=0");
}

TEST_F(VlServerRequestsTest, RequestsThatNeedALoginAreNotSentWhileLoggedOut)
{
	const std::function<bool()> aPosts[] = {
		VlServer_PostGetChallenges,
		[] { return VlServer_PostGetChallenge(1); },
		[] { return VlServer_PostGetLeaderboardData("LEADERBOARD_5", 1, 0, 0, nullptr); },
		[] { return VlServer_SendChallengeResult(1, 1); },
		[] { return VlServer_PostGetLeaderboardUserData("LEADERBOARD_5", 1); },
		[] { return VlServer_PostCanPostHighScore(1, 0, "LEADERBOARD_5", 1); },
		VlServer_PostDau,
	};
	for (const std::function<bool()>& post : aPosts)
	{
		EXPECT_FALSE(post());
	}
	EXPECT_TRUE(transport.started.empty());
	// Idle and not Failed: the missing login is noticed before the slot is touched, so nothing
	// looks like a request that went wrong.
	for (const VlServerPost& slot : g_postStateDataArray)
	{
		EXPECT_EQ(slot.eState, eVlServerPostState_Idle);
	}
}

TEST_F(VlServerRequestsTest, SetDisplayNameWhileLoggedOutKeepsTheNameAndSendsNothing)
{
	// Longer than the 255 characters that are kept, so the check also covers the cut and the
	// terminator after it.
	const std::string sLong(300, 'n');
	EXPECT_FALSE(VlServer_SetDisplayName(sLong.c_str()));
	EXPECT_EQ(std::string(VlServer_szDisplayName), std::string(255, 'n'));
	EXPECT_TRUE(transport.started.empty());
	EXPECT_EQ(Slot(eVlServerPost_UpdateUser).eState, eVlServerPostState_Idle);
}

TEST_F(VlServerRequestsTest, AFormBodyOverTheLimitIsNotSent)
{
	LogIn();
	// 3000 bytes that each take three once encoded.
	const std::string sName(3000, '\xEB');
	// The encoded name takes 9000 bytes. The 255 bytes that are kept would need only 765 and would
	// fit, so the body is built from the full argument and not from the stored copy.
	EXPECT_FALSE(VlServer_SetDisplayName(sName.c_str()));
	EXPECT_EQ(Slot(eVlServerPost_UpdateUser).eState, eVlServerPostState_Failed);
	EXPECT_EQ(std::string(VlServer_szDisplayName), std::string(255, '\xEB')) << "kept here all the same";
	// 1400 bytes as passed, but 4200 once each ampersand has become %26: the encoded length is
	// what counts.
	const std::string sToken(1400, '&');
	EXPECT_FALSE(VlServer_PostAttachFacebookAccount(sToken.c_str()));
	EXPECT_TRUE(transport.started.empty());
	// Just under the limit still goes.
	EXPECT_TRUE(VlServer_PostAttachFacebookAccount(std::string(4096 - 70, 'a').c_str()));
	// The fixed part is 70 bytes: 49 for k_sUser, 9 for "&gameId=0" and 12 for "&facebookAT=". The
	// 4026 letters need no escaping and bring the body to 4096.
	EXPECT_EQ(LastBody().size(), 4096u);
}

TEST_F(VlServerRequestsTest, GetAssetInfoInProgressKeepsTheRecord)
{
	LogIn();
	// Has to be set before the call, which puts this pointer into the record. The lambda captures
	// nothing, so it converts to a plain function pointer.
	g_pfnVlServerAssetInfoCallback = [](int, const char*, int, const char*, bool, void*) {};
	ASSERT_TRUE(VlServer_GetAssetInfo());
	EXPECT_STREQ(g_vlServerAssetInfoData.szAssetName, "signage_texture");
	EXPECT_EQ(g_vlServerAssetInfoData.pfnCallback, g_pfnVlServerAssetInfoCallback);
	// A marker: if the second call filled the record again, the name would be back to
	// signage_texture.
	std::strcpy(g_vlServerAssetInfoData.szAssetName, "kept");
	EXPECT_FALSE(VlServer_GetAssetInfo());
	EXPECT_STREQ(g_vlServerAssetInfoData.szAssetName, "kept");
	EXPECT_EQ(transport.started.size(), 1u);
}

TEST_F(VlServerRequestsTest, RequestsThatReplaceTheirPredecessorCancelIt)
{
	LogIn();
	ASSERT_TRUE(VlServer_PostGetAllGifts());
	const HttpRequestId idFirst = LastId();
	ASSERT_TRUE(VlServer_PostGetAllGifts());
	// Gifts differ from news, where a second call is dropped while the first is running. Here the
	// newer call wins and the slot moves on to its connection.
	EXPECT_TRUE(transport.WasCancelled(idFirst));
	EXPECT_EQ(Slot(eVlServerPost_GetAllGifts).nConnection, LastId());
	EXPECT_NE(LastId(), idFirst);
}

// The postHighScore body, read back field by field.
struct HighScoreBody
{
	// The integers ahead of the texts. The third is the level passed to the post, 3074 in the test
	// below.
	int32_t anHead[4];
	std::string sUserId;
	std::string sCredential;
	std::string sBoard;
	int32_t nScore;
	int32_t nZero;
	int32_t nReplayLength;
	std::string sReplay;
	// Reader position just before the replay, so it covers everything except the replay bytes.
	size_t nHeadBytes;
};

// Splits the body in the order it was written and returns false if a text or the replay cannot be
// read or if bytes are left over. On false, pOut may be partly filled.
bool ReadHighScoreBody(const std::vector<uint8_t>& body, HighScoreBody* pOut)
{
	WireReader reader(body.data(), body.size());
	for (int32_t& n : pOut->anHead)
	{
		n = reader.ReadI32();
	}
	std::string_view aTexts[3];
	for (std::string_view& s : aTexts)
	{
		if (!reader.ReadText(&s))
		{
			return false;
		}
	}
	// Assigning to std::string copies the characters, so the result does not depend on the views.
	pOut->sUserId = aTexts[0];
	pOut->sCredential = aTexts[1];
	pOut->sBoard = aTexts[2];
	pOut->nScore = reader.ReadI32();
	pOut->nZero = reader.ReadI32();
	pOut->nReplayLength = reader.ReadI32();
	pOut->nHeadBytes = reader.Position();
	const uint8_t* p = nullptr;
	// The sign is tested first because a negative length cast to size_t would become a huge count.
	if (pOut->nReplayLength < 0 || !reader.ReadBytes(static_cast<size_t>(pOut->nReplayLength), &p))
	{
		return false;
	}
	pOut->sReplay.assign(reinterpret_cast<const char*>(p), static_cast<size_t>(pOut->nReplayLength));
	// A leftover byte would mean that a length is wrong or that the layout has gained a field.
	return reader.Remaining() == 0;
}

TEST_F(VlServerRequestsTest, PostHighScoreSendsTheBinaryBody)
{
	LogIn();
	const std::string sReplay = "replay bytes";
	ASSERT_TRUE(VlServer_PostHighScoreForLevel("LEADERBOARD_5", 1234, 3074, 0, sReplay.data(),
		static_cast<int>(sReplay.size()), true, 0));
	const HttpRequest& request = transport.Last()->request;
	EXPECT_EQ(request.sUrl, "https://game.invalid/postHighScore.php");
	// Form posts send a second header for the charset; the binary body has only its content type.
	ASSERT_EQ(request.headers.size(), 1u);
	EXPECT_EQ(request.headers[0].sValue, "application/octet-stream");
	HighScoreBody body;
	ASSERT_TRUE(ReadHighScoreBody(request.body, &body));
	EXPECT_EQ(body.anHead[0], 1001);
	EXPECT_EQ(body.anHead[1], 0);
	EXPECT_EQ(body.anHead[2], 3074);
	EXPECT_EQ(body.anHead[3], 0);
	EXPECT_EQ(body.sUserId, "5");
	EXPECT_EQ(body.sCredential, C);
	EXPECT_EQ(body.sBoard, "LEADERBOARD_5");
	EXPECT_EQ(body.nScore, 1234);
	EXPECT_EQ(body.nZero, 0);
	EXPECT_EQ(body.nReplayLength, static_cast<int32_t>(sReplay.size()));
	EXPECT_EQ(body.sReplay, sReplay);
	// 16 bytes for the first four integers, 12 for the three after the texts, 46 characters of
	// text (1 + 32 + 13) and 4 more bytes for each of the three texts: 16 + 12 + 46 + 12 = 86.
	EXPECT_EQ(body.nHeadBytes, 86u);
	EXPECT_EQ(Slot(eVlServerPost_PostHighScore).eState, eVlServerPostState_InProgress);
	Answer("{\"rank\":12}");
	EXPECT_EQ(Slot(eVlServerPost_PostHighScore).eState, eVlServerPostState_Done);
}

TEST_F(VlServerRequestsTest, PostHighScoreGuardsAndFireAndForget)
{
	const char aReplay[4] = {1, 2, 3, 4};
	EXPECT_FALSE(VlServer_PostHighScoreForLevel("LEADERBOARD_5", 1, 1, 0, aReplay, 4, true, 0)) << "logged out";
	LogIn();
	// Logged in from here on, so the null board and, in the next call, the false flag are what
	// cause the refusal.
	EXPECT_FALSE(VlServer_PostHighScoreForLevel(nullptr, 1, 1, 0, aReplay, 4, true, 0));
	EXPECT_FALSE(VlServer_PostHighScoreForLevel("LEADERBOARD_5", 1, 1, 0, aReplay, 4, false, 0));
	EXPECT_TRUE(transport.started.empty());

	g_eVlServerLoginStatus = eVlServerLogin_Failed;
	VlServer_nUserId = -1;
	// The last argument is now 1: the request goes out, with user id -1 as text, but no slot
	// follows it.
	ASSERT_TRUE(VlServer_PostHighScoreForLevel("LEADERBOARD_5", 1, 1, 0, aReplay, 4, true, 1));
	HighScoreBody body;
	ASSERT_TRUE(ReadHighScoreBody(transport.Last()->request.body, &body));
	EXPECT_EQ(body.sUserId, "-1");
	EXPECT_EQ(Slot(eVlServerPost_PostHighScore).eState, eVlServerPostState_Idle) << "fire-and-forget";

	// The board alone nearly fills the head. With 28 bytes of integers, 12 for the three texts and
	// 2 for "-1", it reaches 1042 even before any credential.
	const std::string sBoard(1000, 'L');
	EXPECT_FALSE(VlServer_PostHighScoreForLevel(sBoard.c_str(), 1, 1, 0, aReplay, 4, true, 0));
	EXPECT_EQ(Slot(eVlServerPost_PostHighScore).eState, eVlServerPostState_Failed) << "head over 1024 bytes";
	EXPECT_EQ(transport.started.size(), 1u);
}
}   // namespace
