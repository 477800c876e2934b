// The social glue on a scripted network: the session and its token cache, and the two reply
// readers that fill the records the screens read.
#include "SocialGlueFixture.h"

#include "media/Keychain.h"
#include "online/VlServerLogin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

// Adds the token and friend helpers to the shared fixture. In pClient's Answer and Count the first
// argument picks the request: true is the friend list, false the user.
class FacebookManagerTest : public SocialGlueFixture
{
protected:
	static std::string CachedToken()
	{
		char szToken[256];
		std::memset(szToken, 0, sizeof(szToken));
		// "<missing>" keeps an absent entry apart from one that is there but empty, which is what
		// a new login leaves.
		if (Keychain_GetKey("any", "FBATK", szToken, sizeof(szToken)) != 1)
			return "<missing>";
		return szToken;
	}

	// A friend list of the names, ids 1000 upwards.
	static std::string Friends(std::initializer_list<const char*> names)
	{
		// Friends({"Anna", "Bob"}) gives
		// {"data":[{"name":"Anna","id":1000},{"name":"Bob","id":1001}]}. The ids are bare numbers,
		// and names go in unescaped, so they must hold no quote or backslash.
		std::string sJson = R"({"data":[)";
		int nId = 1000;
		for (const char* szName : names)
		{
			// The id doubles as the test for the first entry: it is 1000 only before any friend
			// was added.
			if (nId > 1000)
				sJson += ",";
			sJson += R"({"name":")" + std::string(szName) + R"(","id":)" + std::to_string(nId++) + "}";
		}
		return sJson + "]}";
	}

	std::wstring FriendName(int i) const { return Wide(Facebook_pstrFriendNameArray[i]); }

	// Only starts the request; the friend arrays are filled when the test delivers a reply through
	// pClient->Answer.
	void AskFriends(const wchar_t* szFilter)
	{
		WString filter;
		filter = szFilter;
		Facebook_GetFriends(0, filter);
	}
};

TEST_F(FacebookManagerTest, TheSessionIsMadeForTheGamesReadPermissions)
{
	facebookManager->createSession(true);
	EXPECT_EQ(pClient->nCreates, 1);
	EXPECT_EQ(pClient->lastPermissions, (std::vector<std::string>{"public_profile", "user_friends"}));
	EXPECT_EQ(pClient->sLastSuffix, "zembra");
	facebookManager->createSession(true);
	EXPECT_TRUE(pClient->bSession);
	// Creating a session and opening it are separate steps, and the token can be read only after
	// the second.
	EXPECT_FALSE(facebookManager->isSessionValid()) << "made, not open";
	EXPECT_EQ(facebookManager->getAccessToken(), "");
}

TEST_F(FacebookManagerTest, TheTokenOutlivesALogoutButNotTheNextLogin)
{
	OpenSession();
	EXPECT_TRUE(facebookManager->isSessionValid());
	EXPECT_EQ(facebookManager->getAccessToken(), "token-from-login");
	EXPECT_EQ(CachedToken(), "token-from-login") << "an open session's token is cached";

	facebookManager->facebookLogout();
	EXPECT_FALSE(facebookManager->isSessionValid());
	EXPECT_EQ(facebookManager->getAccessToken(), "");
	EXPECT_EQ(CachedToken(), "token-from-login") << "kept for the next start";

	pClient->sNextToken = "second-token";
	// False does not mean failure here: the fake completes the login only at ReportOpen.
	EXPECT_FALSE(facebookManager->facebookLogin()) << "the login completes later";
	// Empty rather than "<missing>": the entry stays but its token is wiped before the session is
	// created, so the old token cannot be used for the new login.
	EXPECT_EQ(CachedToken(), "") << "a login always asks the network again";
	EXPECT_EQ(pClient->sCreatedWithToken, "");
	pClient->ReportOpen();
	EXPECT_EQ(CachedToken(), "second-token");
}

TEST_F(FacebookManagerTest, StartUpReopensASessionWhoseTokenWasCached)
{
	Keychain_SetKey("any", "FBATK", "cached-token");
	VlServer_iOS client;
	// Completes the open inside the call, which is what lets facebookInitialise return true.
	pClient->bOpenAtOnce = true;
	EXPECT_TRUE(facebookManager->facebookInitialise(&client));
	EXPECT_EQ(pClient->sCreatedWithToken, "cached-token");
	EXPECT_EQ(pClient->nOpens, 1);
	EXPECT_EQ(facebookManager->delegate, &client);
	EXPECT_EQ(pClient->Count(false), 1) << "the user is asked for";
	EXPECT_EQ(pClient->Count(true), 1) << "and the friends";
	EXPECT_EQ(g_eVlServerLoginStatus, eVlServerLogin_LoggedOut) << "the reopen reports nothing";
}

TEST_F(FacebookManagerTest, StartUpWithAnOpenUnderWayOrNoTokenReportsNotOpen)
{
	VlServer_iOS client;
	EXPECT_FALSE(facebookManager->facebookInitialise(&client));
	EXPECT_EQ(pClient->nOpens, 0) << "no token, nothing to reopen";

	facebookManager->facebookLogout();
	// The cached token makes the next call start an open, yet it still returns false because the
	// open has not completed.
	Keychain_SetKey("any", "FBATK", "cached-token");
	EXPECT_FALSE(facebookManager->facebookInitialise(&client));
	EXPECT_EQ(pClient->nOpens, 1);
	// With a social login chosen, a delegate told of the open session would go on to the server,
	// so an empty transport shows it was not told.
	g_eVlServerLoginType = eVlServerLoginType_Social;
	pClient->ReportOpen();
	EXPECT_TRUE(transport.started.empty()) << "the silent reopen tells the delegate nothing";

	pClient->bRefuseSession = true;
	facebookManager->facebookLogout();
	EXPECT_FALSE(facebookManager->facebookInitialise(&client));
	EXPECT_EQ(pClient->Count(false), 0) << "no session: nothing is asked";
}

struct StateCase
{
	SocialSessionState eState;
	int32_t nExpectedStatus;
};

class FacebookLoginOutcome : public FacebookManagerTest, public ::testing::WithParamInterface<StateCase> {};

// The network's answer reaches the server client, which settles a social login.
TEST_P(FacebookLoginOutcome, ReachesTheDelegate)
{
	VlServer_LoginWithFacebook();
	ASSERT_EQ(pClient->nOpens, 1);
	// Set after the login has started and before the network reports, as the report is what
	// reaches the delegate.
	facebookManager->delegate = new VlServer_iOS;
	if (GetParam().eState == SocialSessionState::Open)
		pClient->ReportOpen();
	else
		pClient->Report(GetParam().eState);
	EXPECT_EQ(g_eVlServerLoginStatus, GetParam().nExpectedStatus);
	delete facebookManager->delegate;
	// Cleared with the delete, so that nothing run later through the manager reaches the freed
	// delegate.
	facebookManager->delegate = nullptr;
}

// An open session only moves the login on to LoggingIn; a failed and a closed one both settle it
// as LoggedOut.
INSTANTIATE_TEST_SUITE_P(States, FacebookLoginOutcome,
	::testing::Values(StateCase{SocialSessionState::Open, eVlServerLogin_LoggingIn},
		StateCase{SocialSessionState::Failed, eVlServerLogin_LoggedOut},
		StateCase{SocialSessionState::Closed, eVlServerLogin_LoggedOut}));

TEST_F(FacebookManagerTest, AFriendReplyFillsAtMostTenEntriesInReplyOrder)
{
	OpenSession();
	AskFriends(L"");
	std::vector<std::string> names;
	for (int i = 0; i < 25; ++i)
		names.push_back("Friend" + std::to_string(i));
	std::string sJson = R"({"data":[)";
	for (int i = 0; i < 25; ++i)
		sJson += (i ? "," : "") + std::string(R"({"name":")") + names[size_t(i)] + R"(","id":)" + std::to_string(500 + i) + "}";
	ASSERT_TRUE(pClient->Answer(true, true, Reply(sJson + "]}")));
	// The reply holds 25 friends but the reader stops at ten: entry 9 is Friend9 with id 509, and
	// Friend10 onwards are dropped.
	EXPECT_EQ(Facebook_nNumFriends, 10);
	for (int i = 0; i < 10; ++i)
	{
		EXPECT_EQ(FriendName(i), L"Friend" + std::to_wstring(i));
		EXPECT_EQ(Wide(Facebook_pstrFriendIdArray[i]), std::to_wstring(500 + i)) << "a numeric id as text";
	}
	EXPECT_EQ(Facebook_nResultId, 1);
}

TEST_F(FacebookManagerTest, TheFilterMatchesAnywhereIgnoringCaseAndLeavesTheRestAlone)
{
	OpenSession();
	// Marks every entry, to show afterwards which ones the reply wrote.
	for (int i = 0; i < 10; ++i)
		Facebook_pstrFriendNameArray[i] = L"old";
	AskFriends(L"an");
	ASSERT_TRUE(pClient->Answer(true, true, Reply(Friends({"Anna", "Bob", "Dan", "ÁNGEL", "Ann-Marie"}))));
	// "an" is found in Anna, Dan and Ann-Marie. ÁNGEL folds to ángel, whose first letter is still
	// not a plain a, so accents count in the match.
	EXPECT_EQ(Facebook_nNumFriends, 3);
	EXPECT_EQ(FriendName(0), L"Anna");
	EXPECT_EQ(FriendName(1), L"Dan");
	EXPECT_EQ(FriendName(2), L"Ann-Marie");
	// The id follows the friend, not the slot: Dan is second in the array but third in the reply,
	// hence 1002.
	EXPECT_EQ(Wide(Facebook_pstrFriendIdArray[1]), L"1002");
	// Entries past the count are not cleared, so a reader must stop at Facebook_nNumFriends.
	for (int i = 3; i < 10; ++i)
		EXPECT_EQ(FriendName(i), L"old") << i;

	AskFriends(L"ángel");
	ASSERT_TRUE(pClient->Answer(true, true, Reply(Friends({"Anna", "ÁNGEL"}))));
	EXPECT_EQ(Facebook_nNumFriends, 1) << "Latin-1 capitals fold as well";
	EXPECT_EQ(FriendName(0), L"\u00c1NGEL");
}

TEST_F(FacebookManagerTest, FriendsNamesReachTheScreenWithoutControlCharacters)
{
	OpenSession();
	AskFriends(L"");
	// A colour code, a line break, a delete and a C1 control: a name from the network may hold any.
	ASSERT_TRUE(pClient->Answer(true, true,
		Reply(R"({"data":[{"name":"Bo\u0001b","id":"7\u0001"},{"name":"\u0001","id":2},{"name":"A\nB\u007fC\u0085D\t","id":3}]})")));
	// A name made only of control characters becomes empty, but its friend still takes an entry.
	ASSERT_EQ(Facebook_nNumFriends, 3);
	EXPECT_EQ(FriendName(0), L"Bob");
	// Ids are cleaned like names: the trailing control character is gone.
	EXPECT_EQ(Wide(Facebook_pstrFriendIdArray[0]), L"7");
	EXPECT_EQ(FriendName(1), L"");
	EXPECT_EQ(FriendName(2), L"ABCD");
}

TEST_F(FacebookManagerTest, RepliesWithoutAListOrThatFailedChangeNoFriends)
{
	OpenSession();
	// A marker, so that a reply which wrongly resets the count would show.
	Facebook_nNumFriends = 4;
	AskFriends(L"");
	ASSERT_TRUE(pClient->Answer(true, true, Reply(R"({"paging":{}})")));
	EXPECT_EQ(Facebook_nNumFriends, 4);
	EXPECT_EQ(Facebook_nResultId, 1) << "an answer without data still counts";

	AskFriends(L"");
	ASSERT_TRUE(pClient->Answer(true, true, Reply(R"(["not a dictionary"])")));
	// The result id goes up for any successful answer, even one of the wrong shape; only a
	// dictionary with a data list changes the count.
	EXPECT_EQ(Facebook_nNumFriends, 4);
	EXPECT_EQ(Facebook_nResultId, 2);

	AskFriends(L"");
	ASSERT_TRUE(pClient->Answer(true, false, SocialValue()));
	EXPECT_EQ(Facebook_nNumFriends, 4);
	EXPECT_EQ(Facebook_nResultId, 2) << "a failed request is no result";

	AskFriends(L"");
	ASSERT_TRUE(pClient->Answer(true, true, Reply(R"({"data":[]})")));
	// An empty list is a real answer and sets the count to 0, unlike a missing one, which leaves
	// it alone.
	EXPECT_EQ(Facebook_nNumFriends, 0);
}

TEST_F(FacebookManagerTest, AReplyOfAClosedSessionFindsNoFilter)
{
	OpenSession();
	AskFriends(L"zz");
	// A copy, so its callback and user pointer can still be called once the logout has closed the
	// session.
	const FakeSocialClient::Request stale = pClient->requests.back();
	facebookManager->facebookLogout();
	stale.pfnReply(true, Reply(Friends({"Anna"})), stale.pUser);
	// This is the telling check: Anna does not match "zz", so the friend count would be 0 even if
	// the reply had been read.
	EXPECT_EQ(Facebook_nResultId, 0);
	EXPECT_EQ(Facebook_nNumFriends, 0);
}

// One user reply and the record it should give.
struct UserReplyCase
{
	const char* szJson;
	const wchar_t* szName;       // null: the user information stays unset
	const wchar_t* szId;
};

class FacebookUserReply : public FacebookManagerTest, public ::testing::WithParamInterface<UserReplyCase> {};

TEST_P(FacebookUserReply, FillsTheUserFromTheRightDictionary)
{
	OpenSession();
	facebookManager->fbDidLogin();
	ASSERT_TRUE(pClient->Answer(false, true, Reply(GetParam().szJson)));
	// Counted as a result in every case, including those that leave the user unset.
	EXPECT_EQ(Facebook_nResultId, 1);
	if (GetParam().szName == nullptr)
	{
		EXPECT_FALSE(Facebook_bUserInformationAvailable);
		EXPECT_TRUE(Facebook_userInfo.name.IsEmpty());
		// Leaves before the comparisons below, which need a name and an id to compare with.
		return;
	}
	EXPECT_TRUE(Facebook_bUserInformationAvailable);
	EXPECT_EQ(Wide(Facebook_userInfo.name), GetParam().szName);
	EXPECT_EQ(Wide(Facebook_userInfo.id), GetParam().szId);
}

// The first dictionary in data wins over the outer one, and an empty data list falls back to the
// outer. A data list that starts with something else gives no user, even with a name outside it,
// and so does a reply that is itself a list. A missing id becomes empty text.
INSTANTIATE_TEST_SUITE_P(Replies, FacebookUserReply,
	::testing::Values(UserReplyCase{R"({"data":[{"name":"Inner","id":"7"}],"name":"Outer","id":"1"})", L"Inner", L"7"},
		UserReplyCase{R"({"data":[],"name":"Outer","id":9})", L"Outer", L"9"},
		UserReplyCase{R"({"name":"Zoë"})", L"Zo\u00eb", L""},
		UserReplyCase{R"({"data":["text"],"name":"Outer"})", nullptr, nullptr},
		UserReplyCase{R"([{"name":"Listed"}])", nullptr, nullptr}));

TEST_F(FacebookManagerTest, AFailedUserRequestIsNoResult)
{
	OpenSession();
	facebookManager->fbDidLogin();
	ASSERT_TRUE(pClient->Answer(false, false, SocialValue()));
	EXPECT_EQ(Facebook_nResultId, 0);
	EXPECT_FALSE(Facebook_bUserInformationAvailable);
}

TEST(FacebookText, FoldsLatinCapitalsButNotTheMultiplicationSign)
{
	EXPECT_EQ(Facebook_FoldCase(L'A'), L'a');
	EXPECT_EQ(Facebook_FoldCase(L'z'), L'z');
	// Capitals from 0xC0 to 0xDE lie 0x20 below their small letters. 0xD7 sits in that range but
	// is the multiplication sign; adding 0x20 would turn it into the division sign 0xF7. 0x0100 is
	// past Latin-1 and stays.
	EXPECT_EQ(Facebook_FoldCase(0xC0), wchar_t(0xE0));
	EXPECT_EQ(Facebook_FoldCase(0xDE), wchar_t(0xFE));
	EXPECT_EQ(Facebook_FoldCase(0xD7), wchar_t(0xD7));
	EXPECT_EQ(Facebook_FoldCase(0x0100), wchar_t(0x0100));
}

TEST(FacebookText, Utf8BecomesWideAndStrayBytesStandForThemselves)
{
	// Sequences of two, three and four bytes come first. After the bar, 0xE9 would open a
	// three-byte sequence but 0xC3 does not continue it, and 0xC3 has nothing after it, so each
	// stands for its own value.
	const WString text = Facebook_WideFromUtf8("a\xc3\xa9\xe2\x82\xac\xf0\x9f\x9b\xb9|\xe9\xc3");
	const std::wstring wide(text.GetChars(), text.GetLength());
	// The four-byte character is expected as one wchar_t, which needs a 32-bit wchar_t as on Linux
	// and macOS.
	EXPECT_EQ(wide, std::wstring(L"a\u00e9\u20ac") + wchar_t(0x1F6F9) + L"|\u00e9\u00c3");
}

struct ControlCase
{
	// Becomes the suffix of the test's name, so it must be unique and hold only letters, digits
	// and underscores.
	const char* szName;
	std::string sUtf8;
	std::wstring sExpected;
};

class FacebookTextControls : public ::testing::TestWithParam<ControlCase>
{
};

TEST_P(FacebookTextControls, AreDropped)
{
	const WString text = Facebook_WideFromUtf8(GetParam().sUtf8);
	EXPECT_EQ(std::wstring(text.GetChars(), text.GetLength()), GetParam().sExpected);
}

// C1 controls go whether encoded (C2 81 is U+0081) or as a stray byte (0x85 stands for U+0085). C2
// A0 is U+00A0, the first value past that range, and stays.
INSTANTIATE_TEST_SUITE_P(FacebookText, FacebookTextControls,
	::testing::Values(ControlCase{"ColourCodeAtTheEnd", "Bob\x01", L"Bob"}, ControlCase{"OnlyControls", "\x01\x02\x1f", L""},
		ControlCase{"LineBreakAndTab", "a\nb\tc\r", L"abc"}, ControlCase{"Delete", "x\x7fy", L"xy"},
		ControlCase{"EncodedC1", "x\xc2\x81y\xc2\x9f", L"xy"}, ControlCase{"StrayC1Byte", "x\x85y", L"xy"},
		ControlCase{"SpaceAndNbspStay", "a b\xc2\xa0", L"a b\u00a0"}),
	[](const ::testing::TestParamInfo<ControlCase>& info) { return std::string(info.param.szName); });

}
