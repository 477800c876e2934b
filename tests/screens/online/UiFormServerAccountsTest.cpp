// The accounts screen driven from its factory: the cloud accounts it takes in, its rows, the name
// lookups, the two rows for another account, and the logins it starts.
#include "screens/online/LoginScreensFixture.h"

#include "online/ICloudManager.h"
#include "online/VlCloud.h"
#include "support/HeapCounter.h"

#include <string>

namespace
{

using AccountButton = UiFormServerAccounts::AccountButton;

// Adds to the login fixture a reachable server, a cloud store in a temporary folder and helpers
// that read rows and sent requests. A test sets up accounts, cloud entries, login and server
// address before it opens the screen, because the screen takes all of these in when it is created.
class ServerAccounts : public LoginScreens
{
protected:
	void SetUp() override
	{
		LoginScreens::SetUp();
		// The server counts as available by default. Tests about an unreachable server set this to
		// 0 before they open the screen.
		g_vlServerStatus.bAvailable = 1;
	}

	void TearDown() override
	{
		// The order matters: first the manager goes with its screens, then work still queued for
		// the main thread runs while the cloud manager exists, and only then is that one released.
		pManager.reset();
		MainQueue_RunTick();
		ICloudManager_Release();
		LoginScreens::TearDown();
	}

	// Has to run before PutCloud, which writes into the store created here. The database lies in
	// the test's temporary folder, so nothing is carried over to the next test.
	void UseCloud()
	{
		const std::string sFile = temp.sRoot + "/cloud.db";
		ICloudManager_Create(sFile.c_str(), "player");
		g_pCloudManager->EnableICloud(true);
	}

	// An own account another device put into the cloud: its masked credential and its name.
	static void PutCloud(const char* szKey, const char* szCredential, const char* szName)
	{
		char szMasked[256];
		// Cloud entries hold the credential in masked form, so it is masked here the way the
		// screen expects to find it. The credential and the name go into two dictionaries under
		// the same key.
		UserAccount_MaskCredential(szCredential, szMasked, sizeof(szMasked));
		VlCloud_SyncronizeDictionaryString(k_szCloudAccountsKey, szKey, szMasked, 1, 2, 0);
		char szNameCopy[256];
		std::snprintf(szNameCopy, sizeof(szNameCopy), "%s", szName);
		VlCloud_SyncronizeDictionaryString(k_szCloudAccountNamesKey, szKey, szNameCopy, 1, 2, 0);
	}

	// Every address and body the server was sent.
	std::string Sent() const
	{
		std::string sAll;
		for (const FakeTransport::Started& started : transport.started)
			sAll += started.request.sUrl + " " + transport.BodyText(started) + "\n";
		return sAll;
	}

	static bool Holds(const std::string& sText, const std::string& sPart) { return sText.find(sPart) != std::string::npos; }

	// Taps every account row, as a player trying each would (a row tapped while a login runs
	// starts nothing, so each gets a fresh idle screen state first).
	void TapEveryRow(UiFormServerAccounts& screen)
	{
		for (const auto& pRow : screen.accountRows)
		{
			screen.eMode = UiFormServerAccounts::eMode_Idle;
			screen.fLoginTimer = 0.0f;
			Tap(pRow->button);
		}
	}

	static std::wstring Caption(const AccountButton& row) { return Text(row.button.pCaption->text); }
	static std::wstring Description(const UiFormZembra::ButtonWidthDescription& row)
	{
		return Text(row.description.text);
	}

	// The caption a row shows for a name and an id: the name, the grey colour code and "#id".
	static std::wstring CaptionOf(const std::wstring& sName, long long nUserId)
	{
		// The colour code is the character 1 and four values of 160. For "Twelve" and 12 the
		// caption is the name, these five characters and "#12".
		return sName + std::wstring{0x0001, 160, 160, 160, 160} + L"#" + std::to_wstring(nUserId);
	}

	// Returns the first row with this id, or null when there is none. The screen owns the row, so
	// the pointer is good only as long as the screen and its rows exist.
	static const AccountButton* RowOf(const UiFormServerAccounts& screen, int64_t nUserId)
	{
		for (const auto& pRow : screen.accountRows)
			if (pRow->nUserId == nUserId)
				return pRow.get();
		return nullptr;
	}
};

TEST_F(ServerAccounts, TakesUnknownCloudAccountsInWhileTheTableHasRoomAndListsTheRest)
{
	UseCloud();
	// Ids 101 to 108 fill the entries 0 to 7 and leave two free. Of the cloud accounts, 103 and
	// 105 are already known, 201 and 202 take the free entries, and 203 finds the table full.
	for (int i = 0; i < 8; ++i)
		Store(101 + i, ("Stored " + std::to_string(i)).c_str());
	PutCloud("103", "cred103", "Known");
	PutCloud("105", "cred105", "Known too");
	PutCloud("201", "0123456789abcdef", "First new");
	PutCloud("202", "fedcba9876543210", "Second new");
	PutCloud("203", "00112233445566778899", "Third new");
	// Entries that cannot be accounts.
	PutCloud("0", "0123456789abcdef", "Zero");
	PutCloud("204", "x", "Too short");
	PutCloud("abc", "0123456789abcdef", "Not a number");

	UiFormServerAccounts* pScreen = OpenAccounts();
	ASSERT_NE(pScreen, nullptr);
	EXPECT_EQ(g_nAccountCount, 10);
	EXPECT_EQ(g_pAccountDetails[8].nUserId, 201);
	EXPECT_STREQ(g_pAccountDetails[8].szUserShu, "0123456789abcdef") << "unmasked";
	EXPECT_STREQ(g_pAccountDetails[8].szDisplayName, "") << "named once its lookup answers";
	EXPECT_EQ(g_pAccountDetails[9].nUserId, 202);
	EXPECT_STREQ(g_pAccountDetails[9].szUserShu, "fedcba9876543210");
	// Imported accounts live only in the table for now; their two slots in the keychain must still
	// be empty.
	for (const char* szSlot : {"VLS_8", "VLS_9"})
		EXPECT_EQ(KeychainItem(szSlot, "VLSU"), "<none>") << szSlot << ": nothing goes to the keychain";

	// Ten rows for the table and one for 203, which could not be taken in and is listed from the
	// cloud, after the stored ones.
	ASSERT_EQ(pScreen->accountRows.size(), 11u);
	const AccountButton* pCloudRow = pScreen->accountRows.back().get();
	EXPECT_EQ(pCloudRow->nUserId, 203);
	EXPECT_EQ(pCloudRow->eType, AccountButton::eAccountType_Cloud);
	// The copies from before were adopted by this server on the way: sorted keys "0", then "103",
	// "103|", "103|<server>", the same three for 105, 201 and 202, then "203", "203|" and the row's
	// "203|<server>".
	EXPECT_EQ(pCloudRow->nIndex, -15);
	EXPECT_STREQ(pCloudRow->szCredential, "00112233445566778899");
	EXPECT_STREQ(pCloudRow->szDisplayName, "Third new");
	EXPECT_EQ(Caption(*pCloudRow), CaptionOf(L"Third new", 203));
	const AccountButton* pImported = RowOf(*pScreen, 201);
	ASSERT_NE(pImported, nullptr);
	EXPECT_EQ(pImported->eType, AccountButton::eAccountType_Stored);
	EXPECT_EQ(pImported->nIndex, 8);
	// The name is still empty, so the caption starts with the colour code.
	EXPECT_EQ(Caption(*pImported), CaptionOf(L"", 201));
	EXPECT_EQ(RowOf(*pScreen, 204), nullptr);
	EXPECT_EQ(RowOf(*pScreen, 0), nullptr);
}

TEST_F(ServerAccounts, ATableWithoutAccountsTakesTheFirstCloudAccountIntoItsFirstEntry)
{
	UseCloud();
	g_nAccountCount = 1;   // the empty entry a table without accounts keeps
	PutCloud("77", "0123456789abcdef", "From the cloud");
	UiFormServerAccounts* pScreen = OpenAccounts();
	ASSERT_NE(pScreen, nullptr);
	// The empty entry is filled instead of a new one being added, so the count stays at 1.
	EXPECT_EQ(g_nAccountCount, 1);
	EXPECT_EQ(g_pAccountDetails[0].nUserId, 77);
	ASSERT_EQ(pScreen->accountRows.size(), 1u);
	EXPECT_EQ(pScreen->accountRows[0]->nIndex, 0);
}

// A login together with the rows and the selection it must lead to. nSelected is a position in the
// account table, not among the rows: with 13 logged in it is 2, although its row is the second
// one, because the social account at 1 has no row.
struct RowsCase
{
	const char* szName;
	int32_t eLoginType;
	int64_t nCurrentId;
	std::vector<int64_t> rows;   // in panel order
	int nSelected;
};

// GoogleTest finds this by the type of its argument and prints the case's name in reports. Without
// it the raw bytes of the struct would be printed, pointers included.
void PrintTo(const RowsCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class ServerAccountsRows : public ServerAccounts, public ::testing::WithParamInterface<RowsCase> {};

TEST_P(ServerAccountsRows, ListOwnAccountsAndMarkTheCurrentOne)
{
	const RowsCase& c = GetParam();
	// The order fixes the table positions: 11 at 0, 12 at 1, 13 at 2 and 14 at 3.
	Store(11, "Eleven");
	Store(12, "Twelve", eVlServerLoginType_Social);
	Store(13, "Thirteen");
	Store(14, "Fourteen");
	LogIn(c.nCurrentId, "Current", c.eLoginType);
	UiFormServerAccounts* pScreen = OpenAccounts();
	ASSERT_NE(pScreen, nullptr);
	std::vector<int64_t> rows;
	for (const auto& pRow : pScreen->accountRows)
	{
		rows.push_back(pRow->nUserId);
		// Only the row of the account logged in at the moment reads 1461; the others read 1460.
		// When the current login has no row, none is marked.
		EXPECT_EQ(Description(*pRow), T(pRow->nUserId == c.nCurrentId ? 1461 : 1460)) << pRow->nUserId;
		// The click handler gets the row through the button, so each button has to point at its
		// own row and not at a neighbour.
		EXPECT_EQ(pRow->button.pUser, pRow.get());
		EXPECT_EQ(pRow->button.pParent, pScreen->pPanel);
	}
	EXPECT_EQ(rows, c.rows);
	EXPECT_EQ(pScreen->nSelectedIndex, c.nSelected);
}

// Social accounts are left out of the list. Logged in socially as 13, even that row goes and
// nothing is selected; with 12 as the current id the selection is its table position 1, although
// no row shows it.
INSTANTIATE_TEST_SUITE_P(Logins, ServerAccountsRows, ::testing::Values(
	RowsCase{"OwnLogin", eVlServerLoginType_ServerAccount, 13, {11, 13, 14}, 2},
	RowsCase{"SocialLoginHasNoRow", eVlServerLoginType_Social, 13, {11, 14}, -1},
	RowsCase{"SocialEntryOfTheLoginIsNeverListed", eVlServerLoginType_ServerAccount, 12, {11, 13, 14}, 1},
	RowsCase{"NoLogin", eVlServerLoginType_None, -1, {11, 13, 14}, -1}),
	[](const ::testing::TestParamInfo<RowsCase>& info) { return std::string(info.param.szName); });

TEST_F(ServerAccounts, TheCurrentRowIsScrolledIntoView)
{
	// Ten rows, with the last one logged in, are more than the panel shows without scrolling.
	for (int i = 0; i < 10; ++i)
		Store(301 + i, "Rider");
	LogIn(310, "Last");
	UiFormServerAccounts* pScreen = OpenAccounts();
	ASSERT_NE(pScreen, nullptr);
	const AccountButton* pRow = RowOf(*pScreen, 310);
	ASSERT_NE(pRow, nullptr);
	const UiControlPanel& panel = *pScreen->pPanel;
	EXPECT_GT(panel.fScrollY, 0.0f);
	// The position on the panel is the row's own position less the scroll. Both the upper and the
	// lower edge have to be inside, so a row that is half visible fails.
	const float fShownY = float(pRow->button.nY) - panel.fScrollY;
	EXPECT_GE(fShownY, 0.0f);
	EXPECT_LE(fShownY + float(pRow->button.nHeight), float(panel.nHeight));
}

TEST_F(ServerAccounts, LooksNamesUpOneAtATimeInPanelOrder)
{
	Store(11, "Eleven");
	Store(12, "Twelve");
	// Larger than 32 bits can hold. Cut to 32 bits it would be 658067469, and the lookup would ask
	// for somebody else.
	Store(5000000000013LL, "Big");
	UiFormServerAccounts* pScreen = OpenAccounts();
	ASSERT_NE(pScreen, nullptr);
	ASSERT_EQ(To("getUserInfo.php").size(), 1u);
	EXPECT_EQ(LastBodyTo("getUserInfo.php"), "userId=11&gameId=0");
	// As long as the first reply is open, further updates must not send another request.
	Steps(5);
	EXPECT_EQ(To("getUserInfo.php").size(), 1u) << "one at a time";

	Answer("getUserInfo.php", R"({"userId":11,"exists":1,"displayName":"Eleven Now"})");
	Steps(1);
	EXPECT_EQ(Caption(*RowOf(*pScreen, 11)), CaptionOf(L"Eleven Now", 11));
	// A name that arrives goes to three places: the row's caption, the account table and the
	// keychain slot of that entry.
	EXPECT_STREQ(g_pAccountDetails[0].szDisplayName, "Eleven Now");
	EXPECT_EQ(KeychainItem("VLS_0", "VLSD"), "Eleven Now");
	ASSERT_EQ(To("getUserInfo.php").size(), 2u);
	EXPECT_EQ(LastBodyTo("getUserInfo.php"), "userId=12&gameId=0");

	// A failed lookup must not stop the chain: the row keeps its stored name and the next update
	// asks for the next id.
	Fail("getUserInfo.php");
	Steps(1);
	EXPECT_EQ(Caption(*RowOf(*pScreen, 12)), CaptionOf(L"Twelve", 12)) << "a failed lookup keeps the name";
	ASSERT_EQ(To("getUserInfo.php").size(), 3u);
	EXPECT_EQ(LastBodyTo("getUserInfo.php"), "userId=5000000000013&gameId=0") << "the whole id";

	Answer("getUserInfo.php", R"({"userId":5000000000013,"exists":1,"displayName":"Big Now"})");
	Steps(1);
	EXPECT_EQ(Caption(*RowOf(*pScreen, 5000000000013LL)), CaptionOf(L"Big Now", 5000000000013LL));
	EXPECT_STREQ(g_pAccountDetails[2].szDisplayName, "Big Now");
	// After the last row the lookup id takes a special value, which keeps the later updates from
	// starting over.
	EXPECT_EQ(pScreen->nLookupId, UiFormServerAccounts::k_nLookupFinished);
	Steps(5);
	EXPECT_EQ(To("getUserInfo.php").size(), 3u);
}

TEST_F(ServerAccounts, AnUnknownUserKeepsItsNameAndNoRowsAskNothing)
{
	Store(11, "Eleven");
	UiFormServerAccounts* pScreen = OpenAccounts();
	ASSERT_NE(pScreen, nullptr);
	// The reply succeeds but knows no such user and brings an empty name. Taking that name over
	// would wipe the stored one.
	Answer("getUserInfo.php", R"({"userId":11,"exists":0,"displayName":""})");
	Steps(1);
	EXPECT_EQ(Caption(*RowOf(*pScreen, 11)), CaptionOf(L"Eleven", 11));
	EXPECT_STREQ(g_pAccountDetails[0].szDisplayName, "Eleven");
	EXPECT_EQ(pScreen->nLookupId, UiFormServerAccounts::k_nLookupFinished);

	// Closes the first screen completely before the second part, so pScreen must not be used again
	// until it is assigned anew. The recorded requests are cleared as well, so that the count
	// below belongs to the second screen alone.
	pManager->TransitionToForm(&FormFactory_Invalid, nullptr, false);
	Steps(60);
	ClearAccounts();
	transport.started.clear();
	pScreen = OpenAccounts();
	ASSERT_NE(pScreen, nullptr);
	EXPECT_TRUE(pScreen->accountRows.empty());
	EXPECT_EQ(pScreen->nLookupId, UiFormServerAccounts::k_nLookupFinished);
	EXPECT_TRUE(To("getUserInfo.php").empty());
}

// A number of stored accounts and a kind of login, with the answer to whether a new account must
// be refused.
struct LimitCase
{
	const char* szName;
	int nStored;
	int32_t eLoginType;
	bool bAtLimit;
};

void PrintTo(const LimitCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class ServerAccountsLimit : public ServerAccounts, public ::testing::WithParamInterface<LimitCase> {};

// Own logins reach the limit at nine accounts and social logins at ten. At the limit the row is
// drawn at half alpha and a tap brings the message 1452 without asking the server.
TEST_P(ServerAccountsLimit, TheNewAccountRowRefusesAtTheLimitWhateverTheMode)
{
	const LimitCase& c = GetParam();
	for (int i = 0; i < c.nStored; ++i)
		Store(401 + i, "Rider");
	LogIn(401, "Rider", c.eLoginType);
	UiFormServerAccounts* pScreen = OpenAccounts();
	ASSERT_NE(pScreen, nullptr);
	EXPECT_FLOAT_EQ(Alpha(pScreen->newAccountRow.button), c.bAtLimit ? 0.5f : 1.0f);
	EXPECT_FLOAT_EQ(Alpha(pScreen->facebookRow.button), 1.0f);
	if (!c.bAtLimit)
		return;
	// Other rows ignore taps while a login runs, but the refusal at the limit comes first and must
	// still be shown.
	pScreen->eMode = UiFormServerAccounts::eMode_LoggingIn;
	Tap(pScreen->newAccountRow.button);
	EXPECT_EQ(Message(), T(1452));
	EXPECT_TRUE(To("addUser.php").empty());
	Dismiss();

	// A status reply may show the row at full alpha; it still refuses.
	g_vlServerStatus.bAvailable = 0;
	pScreen->eMode = UiFormServerAccounts::eMode_Idle;
	pManager->TransitionToForm(&FormFactory_Invalid, nullptr, false);
	Steps(60);
	pScreen = OpenAccounts();
	ASSERT_NE(pScreen, nullptr);
	Answer("getServerStatus.php", R"({"exists":1})");
	Steps(1);
	EXPECT_FLOAT_EQ(Alpha(pScreen->newAccountRow.button), 1.0f);
	Tap(pScreen->newAccountRow.button);
	EXPECT_EQ(Message(), T(1452));
	EXPECT_TRUE(To("addUser.php").empty());
}

// Eight and nine sit on both sides of the limit for an own login, nine and ten on both sides for a
// social one.
INSTANTIATE_TEST_SUITE_P(Counts, ServerAccountsLimit, ::testing::Values(
	LimitCase{"EightOwn", 8, eVlServerLoginType_ServerAccount, false},
	LimitCase{"NineOwn", 9, eVlServerLoginType_ServerAccount, true},
	LimitCase{"NineWithASocialLogin", 9, eVlServerLoginType_Social, false},
	LimitCase{"TenWithASocialLogin", 10, eVlServerLoginType_Social, true}),
	[](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.szName); });

TEST_F(ServerAccounts, WithoutTheServerBothRowsOnlyExplainAndAskAgain)
{
	Store(11, "Eleven");
	Store(12, "Twelve");
	LogIn(11, "Eleven");
	g_vlServerStatus.bAvailable = 0;
	UiFormServerAccounts* pScreen = OpenAccounts();
	ASSERT_NE(pScreen, nullptr);
	ASSERT_EQ(To("getServerStatus.php").size(), 1u);
	Answer("getServerStatus.php", R"({"exists":0})");
	Steps(1);
	// A negative reply ends the waiting too. Both rows and their descriptions then go to half
	// alpha.
	EXPECT_FALSE(pScreen->bStatusPending);
	for (const UiFormZembra::ButtonWidthDescription* pRow : {&pScreen->facebookRow, &pScreen->newAccountRow})
	{
		EXPECT_FLOAT_EQ(Alpha(pRow->button), 0.5f);
		EXPECT_FLOAT_EQ(pRow->description.fAlpha, 0.5f);
	}
	// The row is dimmed but still takes the tap: it explains with 1451 and uses the chance to ask
	// for the status again. The social client must not be opened.
	Tap(pScreen->facebookRow.button);
	EXPECT_EQ(Message(), T(1451));
	EXPECT_EQ(To("getServerStatus.php").size(), 2u);
	EXPECT_EQ(pClient->nOpens, 0);
	Dismiss();
	// Answers the request that the last tap started, so that none is open when the next tap has to
	// send the third one.
	Answer("getServerStatus.php", R"({"exists":0})");
	Tap(pScreen->newAccountRow.button);
	EXPECT_EQ(Message(), T(1451));
	EXPECT_EQ(To("getServerStatus.php").size(), 3u);
	EXPECT_TRUE(To("addUser.php").empty());
	Dismiss();

	// Only the two rows for another account depend on the status. A stored account sends its login
	// even when the server is said to be away.
	Tap(RowOf(*pScreen, 12)->button);
	EXPECT_EQ(pScreen->eMode, UiFormServerAccounts::eMode_LoggingIn) << "account rows stay usable";
	EXPECT_NE(LastBodyTo("login.php").find("userId=12&userSuh=cred12"), std::string::npos);
}

TEST_F(ServerAccounts, AStoredRowLogsInAndReturnsToTheLoginScreen)
{
	Store(11, "Eleven");
	Store(12, "Twelve");
	LogIn(11, "Eleven");
	UiFormServerAccounts* pScreen = OpenAccounts();
	ASSERT_NE(pScreen, nullptr);
	Tap(RowOf(*pScreen, 12)->button);
	EXPECT_EQ(pScreen->eMode, UiFormServerAccounts::eMode_LoggingIn);
	// The login gets five seconds. The timer starts with the tap, before any reply can come.
	EXPECT_FLOAT_EQ(pScreen->fLoginTimer, 5.0f);
	EXPECT_EQ(pScreen->nSelectedIndex, 1);
	EXPECT_NE(LastBodyTo("login.php").find("userId=12&userSuh=cred12"), std::string::npos);
	// The descriptions follow in the next update, not in the tap. The chosen row then reads 1459,
	// and the account that was logged in before loses its mark.
	Steps(1);
	EXPECT_EQ(Description(*RowOf(*pScreen, 12)), T(1459));
	EXPECT_EQ(Description(*RowOf(*pScreen, 11)), T(1460));
	// A second login now would compete with the first for the same reply, so the tap is dropped
	// and the number of requests stays at one.
	Tap(RowOf(*pScreen, 11)->button);
	EXPECT_EQ(To("login.php").size(), 1u) << "clicks wait while a login runs";

	Answer("login.php", R"({"userId":12,"userSuh":"cred12","displayName":"Twelve","newUser":0})");
	Steps(1);
	// The reply only starts the way out: the next screen is pending and the mode keeps further
	// clicks from acting.
	EXPECT_EQ(pScreen->eMode, UiFormServerAccounts::eMode_Leaving);
	EXPECT_EQ(pManager->pPendingFactory, &FormFactory_ServerLogin);
}

struct TimeoutCase
{
	const char* szName;
	bool bSocial;
};

class ServerAccountsLoginTimeout : public ServerAccounts, public ::testing::WithParamInterface<TimeoutCase> {};

// Both logins run out of time without a reply, with different results: an own account is already
// set and the screen leaves with it, while a social login has produced no account, so the screen
// stays and goes back to one it has.
TEST_P(ServerAccountsLoginTimeout, AnOwnLoginLeavesAnywayAndASocialOneLogsTheFirstAccountInAgain)
{
	Store(11, "Eleven");
	Store(12, "Twelve");
	LogIn(11, "Eleven");
	UiFormServerAccounts* pScreen = OpenAccounts();
	ASSERT_NE(pScreen, nullptr);
	Tap(GetParam().bSocial ? pScreen->facebookRow.button : RowOf(*pScreen, 12)->button);
	ASSERT_EQ(pScreen->eMode, UiFormServerAccounts::eMode_LoggingIn);
	// Taken after the tap, so that the comparison below counts only the request caused by the
	// timeout.
	const size_t nStatus = To("getServerStatus.php").size();
	// At 0.016 seconds an update, 300 updates are 4.8 seconds and inside the limit of five; the
	// next 20 reach 5.12 and run it out.
	Steps(300);
	EXPECT_EQ(pScreen->eMode, UiFormServerAccounts::eMode_LoggingIn);
	Steps(20);
	if (!GetParam().bSocial)
	{
		EXPECT_EQ(pScreen->eMode, UiFormServerAccounts::eMode_Leaving);
		EXPECT_EQ(pManager->pPendingFactory, &FormFactory_ServerLogin);
		return;
	}
	EXPECT_EQ(pScreen->eMode, UiFormServerAccounts::eMode_Idle);
	EXPECT_EQ(Message(), T(1462));
	EXPECT_EQ(To("getServerStatus.php").size(), nStatus + 1);
	// The user is 11 again, with a login request of its own and the mark on its row, so the player
	// is not left without an account.
	EXPECT_EQ(VlServer_nUserId, 11);
	EXPECT_NE(LastBodyTo("login.php").find("userId=11&userSuh=cred11"), std::string::npos);
	EXPECT_EQ(Description(*RowOf(*pScreen, 11)), T(1461));
}

INSTANTIATE_TEST_SUITE_P(Logins, ServerAccountsLoginTimeout,
	::testing::Values(TimeoutCase{"OwnAccount", false}, TimeoutCase{"SocialNetwork", true}),
	[](const ::testing::TestParamInfo<TimeoutCase>& info) { return std::string(info.param.szName); });

TEST_F(ServerAccounts, ASocialLoginIsTakenOffTheStoredAccountsBeforeAnotherLogin)
{
	// The social account takes position 0 and the own one position 1, so removing the first moves
	// the second.
	Store(21, "Social", eVlServerLoginType_Social);
	Store(22, "Own");
	LogIn(21, "Social", eVlServerLoginType_Social);
	UiFormServerAccounts* pScreen = OpenAccounts();
	ASSERT_NE(pScreen, nullptr);
	const AccountButton* pRow = RowOf(*pScreen, 22);
	ASSERT_NE(pRow, nullptr);
	EXPECT_EQ(pRow->nIndex, 1);
	Tap(pRow->button);
	// The social account leaves the table before the login starts. The entry of 22 moves from 1 to
	// 0, and the position stored in the row is out of date from then on; the selection has to
	// follow the move.
	EXPECT_EQ(UserAccount_Find(21), -1);
	EXPECT_EQ(pScreen->nSelectedIndex, 0) << "the entry moved up";
	EXPECT_EQ(VlServer_nUserId, 22);
	const auto logins = To("login.php");
	// Removing an account could log the next one in by itself. There must be just one request, the
	// one for the tapped row.
	ASSERT_EQ(logins.size(), 1u) << "the removal started no login of its own";
	EXPECT_NE(LastBodyTo("login.php").find("userId=22&userSuh=cred22"), std::string::npos);
}

TEST_F(ServerAccounts, ACloudRowLogsInWithItsOwnCredentialAndRenamesNothing)
{
	UseCloud();
	// Ten accounts fill the table, so 777 cannot be taken in and stays a cloud row.
	for (int i = 0; i < 10; ++i)
		Store(501 + i, "Rider");
	LogIn(501, "Rider");
	PutCloud("777", "0123456789abcdef", "");
	UiFormServerAccounts* pScreen = OpenAccounts();
	ASSERT_NE(pScreen, nullptr);
	const AccountButton* pRow = RowOf(*pScreen, 777);
	ASSERT_NE(pRow, nullptr);
	ASSERT_EQ(pRow->eType, AccountButton::eAccountType_Cloud);
	Tap(pRow->button);
	EXPECT_EQ(VlServer_nUserId, 777);
	// The credential comes from the row itself, unmasked, since the table has no entry for this
	// account.
	EXPECT_STREQ(VlServer_szUserShu, "0123456789abcdef");
	EXPECT_NE(LastBodyTo("login.php").find("userId=777&userSuh=0123456789abcdef"), std::string::npos);
	// The cloud holds an empty name for this account. Sending it on as an update would clear the
	// name the server knows.
	EXPECT_TRUE(To("updateUser.php").empty()) << "an empty cloud name never reaches the server";
	EXPECT_EQ(pScreen->eMode, UiFormServerAccounts::eMode_LoggingIn);
}

struct NewAccountCase
{
	const char* szName;
	bool bMade;
};

class ServerAccountsNew : public ServerAccounts, public ::testing::WithParamInterface<NewAccountCase> {};

// Taps the row for a new account and lets the request succeed or fail. Success leaves for the
// login screen; failure returns to idle, shows 1463 and asks for the server's status once more.
TEST_P(ServerAccountsNew, ANewAccountReturnsToTheLoginScreenOrExplains)
{
	Store(11, "Eleven");
	LogIn(11, "Eleven");
	UiFormServerAccounts* pScreen = OpenAccounts();
	ASSERT_NE(pScreen, nullptr);
	Tap(pScreen->newAccountRow.button);
	EXPECT_EQ(g_game.nServerLoginState, 2);
	EXPECT_TRUE(pScreen->bNewAccountPending);
	EXPECT_EQ(pScreen->eMode, UiFormServerAccounts::eMode_LoggingIn);
	// Making an account has no time limit. A timer of 0 must not be taken for one that has run
	// out, which the three updates below would show; only the reply ends the waiting.
	EXPECT_FLOAT_EQ(pScreen->fLoginTimer, 0.0f);
	ASSERT_EQ(To("addUser.php").size(), 1u);
	Steps(3);
	EXPECT_TRUE(pScreen->bNewAccountPending);
	// Counted just before the reply, so that the one request the failure adds stands out.
	const size_t nStatus = To("getServerStatus.php").size();
	if (GetParam().bMade)
		Answer("addUser.php", R"({"userId":99,"userSuh":"cred99","displayName":"New","newUser":1})");
	else
		Fail("addUser.php");
	Steps(1);
	EXPECT_FALSE(pScreen->bNewAccountPending);
	if (GetParam().bMade)
	{
		EXPECT_EQ(pScreen->eMode, UiFormServerAccounts::eMode_Leaving);
		EXPECT_EQ(pManager->pPendingFactory, &FormFactory_ServerLogin);
		return;
	}
	EXPECT_EQ(pScreen->eMode, UiFormServerAccounts::eMode_Idle);
	EXPECT_EQ(Message(), T(1463));
	EXPECT_EQ(To("getServerStatus.php").size(), nStatus + 1);
}

INSTANTIATE_TEST_SUITE_P(Replies, ServerAccountsNew,
	::testing::Values(NewAccountCase{"Made", true}, NewAccountCase{"Failed", false}),
	[](const ::testing::TestParamInfo<NewAccountCase>& info) { return std::string(info.param.szName); });

// Runs without accounts and without a login, when the way back has to work as well.
TEST_F(ServerAccounts, TheBackButtonsReturnToTheLoginScreen)
{
	UiFormServerAccounts* pScreen = OpenAccounts();
	ASSERT_NE(pScreen, nullptr);
	Tap(*pScreen->pBottomLeftButton);
	EXPECT_EQ(pManager->pPendingFactory, &FormFactory_ServerLogin);
}

TEST_F(ServerAccounts, AWaitingUpdateAllocatesNothing)
{
	if (!HeapCounter_OwnAvailable())
		GTEST_SKIP() << "allocations cannot be counted in this build";
	for (int i = 0; i < 6; ++i)
		Store(601 + i, "Rider");
	LogIn(601, "Rider");
	// Makes the screen ask for the status. The request is left unanswered, so the wait for it
	// lasts through the measurement.
	g_vlServerStatus.bAvailable = 0;
	UiFormServerAccounts* pScreen = OpenAccounts();
	ASSERT_NE(pScreen, nullptr);
	Steps(40);
	// Waiting on the first lookup, the status reply and a login.
	Tap(RowOf(*pScreen, 602)->button);
	// The first update after the tap still changes the descriptions and may allocate for them, so
	// it stays out of the count.
	pScreen->Update(0.016f);

	// Only the updates stand between start and stop. An assertion in the loop could allocate
	// memory itself and spoil the count.
	HeapCounter_StartOwn();
	for (int n = 0; n < 10; ++n)
		pScreen->Update(0.016f);
	const int nOwn = HeapCounter_StopOwn();
	EXPECT_EQ(nOwn, 0) << HeapCounter_DescribeOwn(0);
}

// One device, pointed at the first server, logs in and mirrors its account; the player's other
// device, pointed at another server, opens its accounts screen and tries every row.
TEST_F(ServerAccounts, AnAccountMirroredForOneServerIsNeverSentToAnother)
{
	const char* szCredential = "d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4d4";
	UseCloud();
	LogIn(81, "Dana");
	// Replaces the credential from LogIn with a distinctive one, so that finding it in the sent
	// text cannot be a coincidence. It has to be in place before the next line mirrors the
	// account.
	std::snprintf(VlServer_szUserShu, sizeof(VlServer_szUserShu), "%s", szCredential);
	UserAccount_AddCurrentUser();
	// Empties the table, so that from here on 81 exists only in the cloud, as it would on a second
	// device.
	ClearAccounts();
	LogIn(90, "Other");
	// The address changes after the mirroring, which still belonged to the first server, and
	// before the screen opens and picks the copies for its server.
	VlServer_SetBaseAddress("https://other.invalid:8443");
	UiFormServerAccounts* pScreen = OpenAccounts();
	ASSERT_NE(pScreen, nullptr);
	EXPECT_EQ(RowOf(*pScreen, 81), nullptr);
	EXPECT_EQ(UserAccount_Find(81), -1);
	TapEveryRow(*pScreen);
	Steps(5);
	EXPECT_FALSE(Holds(Sent(), szCredential)) << Sent();
	// The trailing "&" closes the number; without it a longer id that begins with 81 would match
	// as well.
	EXPECT_FALSE(Holds(Sent(), "userId=81&")) << Sent();
}

// Two servers' accounts in the player's cloud: 81 issued by the first server, 82 by another. Each
// device offers, looks up and logs in only the copies of the server it is pointed at.
struct ServerCopiesCase
{
	const char* szName;
	const char* szBase;
	std::vector<int64_t> rows;
};

void PrintTo(const ServerCopiesCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class ServerAccountsCopies : public ServerAccounts, public ::testing::WithParamInterface<ServerCopiesCase>
{
protected:
	// Two credentials with no part in common, so a search in the sent text shows whose account
	// went out.
	static constexpr const char* k_szFirstCredential = "a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1";
	static constexpr const char* k_szOtherCredential = "b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2";
};

TEST_P(ServerAccountsCopies, ACloudCopyIsOfferedAndSentOnlyToItsOwnServer)
{
	const ServerCopiesCase& c = GetParam();
	UseCloud();
	// The key is the id, a bar and the server's address with scheme, host and port. The port is
	// written out even when it is the usual 443.
	PutCloud("81|https://game.invalid:443", k_szFirstCredential, "Anna");
	PutCloud("82|https://other.invalid:8443", k_szOtherCredential, "Bea");
	VlServer_SetBaseAddress(c.szBase);
	UiFormServerAccounts* pScreen = OpenAccounts();
	ASSERT_NE(pScreen, nullptr);
	std::vector<int64_t> rows;
	for (const auto& pRow : pScreen->accountRows)
		rows.push_back(pRow->nUserId);
	EXPECT_EQ(rows, c.rows);
	TapEveryRow(*pScreen);
	Steps(5);

	const std::string sSent = Sent();
	// The expectations follow from the row list: {81} expects only the first account in the
	// traffic, {82} only the other, and an empty list neither of them.
	const bool bFirst = !c.rows.empty() && c.rows[0] == 81;
	const bool bOther = !c.rows.empty() && c.rows[0] == 82;
	EXPECT_EQ(Holds(sSent, "userId=81&"), bFirst) << sSent;
	EXPECT_EQ(Holds(sSent, k_szFirstCredential), bFirst) << sSent;
	EXPECT_EQ(Holds(sSent, "userId=82&"), bOther) << sSent;
	EXPECT_EQ(Holds(sSent, k_szOtherCredential), bOther) << sSent;
	EXPECT_EQ(UserAccount_Find(81) >= 0, bFirst) << "taken into the table only by its own server";
	EXPECT_EQ(UserAccount_Find(82) >= 0, bOther);
	if (bFirst)
	{
		EXPECT_TRUE(Holds(sSent, std::string("login.php userId=81&userSuh=") + k_szFirstCredential)) << sSent;
	}
	if (bOther)
	{
		// Checks the full address together with the body, so the credential is shown to have gone
		// to the other host and port and not merely to have been sent.
		EXPECT_TRUE(Holds(sSent, std::string("https://other.invalid:8443/login.php userId=82&userSuh=") +
			k_szOtherCredential)) << sSent;
	}
}

// Addresses are compared in normal form: a missing port means 443 for https, and capitals in the
// host or a slash at the end make no difference. Another port on the same host is another server,
// and an empty address matches no copy.
INSTANTIATE_TEST_SUITE_P(Servers, ServerAccountsCopies, ::testing::Values(
	ServerCopiesCase{"FirstServer", "https://game.invalid", {81}},
	ServerCopiesCase{"FirstServerWrittenOtherwise", "https://GAME.invalid:443/", {81}},
	ServerCopiesCase{"OtherServer", "https://other.invalid:8443", {82}},
	ServerCopiesCase{"OtherPortOfTheFirstHost", "https://game.invalid:8443", {}},
	ServerCopiesCase{"NoServer", "", {}}),
	[](const ::testing::TestParamInfo<ServerCopiesCase>& info) { return std::string(info.param.szName); });

// A copy from before copies named their server: the record beside it says which server adopted it.
// Only a copy nobody adopted yet, or one this server adopted, is offered; the others are left as
// they are.
struct LegacyCopyCase
{
	const char* szName;
	const char* szRecord;       // null: none
	bool bOffered;
};

void PrintTo(const LegacyCopyCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class ServerAccountsLegacyCopy : public ServerAccounts, public ::testing::WithParamInterface<LegacyCopyCase>
{
protected:
	// The other device's view of one entry of the credentials' dictionary: its text or "<none>".
	static std::string Entry(const char* szSubKey)
	{
		const KeyValue* pValue = g_pCloudManager->GetKeyValue(k_szCloudAccountsKey);
		const KeyValueDictionary* pDictionary = pValue ? std::get_if<KeyValueDictionary>(pValue) : nullptr;
		if (pDictionary == nullptr || pDictionary->count(szSubKey) == 0)
			return "<none>";
		const std::string* psText = std::get_if<std::string>(&pDictionary->at(szSubKey));
		return psText ? *psText : "<not a text>";
	}
};

TEST_P(ServerAccountsLegacyCopy, IsOfferedOnlyWhenThisServerAdoptsIt)
{
	const LegacyCopyCase& c = GetParam();
	const char* szCredential = "c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3";
	UseCloud();
	PutCloud("81", szCredential, "Cleo");
	// Null and empty are different cases here: null writes no record at all, while an empty text
	// is a record that names no server and blocks the offer.
	if (c.szRecord)
	{
		char szRecord[256];
		std::snprintf(szRecord, sizeof(szRecord), "%s", c.szRecord);
		VlCloud_SyncronizeDictionaryString(k_szCloudAccountsKey, "81|", szRecord, 1, 2, 0);
	}
	// The entry as stored, with its credential masked, kept to compare with after the screen has
	// run.
	const std::string sBare = Entry("81");

	UiFormServerAccounts* pScreen = OpenAccounts();
	ASSERT_NE(pScreen, nullptr);
	EXPECT_EQ(RowOf(*pScreen, 81) != nullptr, c.bOffered);
	TapEveryRow(*pScreen);
	Steps(5);
	const std::string sSent = Sent();
	EXPECT_EQ(Holds(sSent, szCredential), c.bOffered) << sSent;
	EXPECT_EQ(Holds(sSent, "userId=81&"), c.bOffered) << sSent;

	EXPECT_EQ(Entry("81"), sBare) << "the copy older games read stays as it was";
	// Without a record the screen writes its own server's address and so adopts the copy. A record
	// that exists is left as it is, even when it is empty or damaged.
	EXPECT_EQ(Entry("81|"), c.szRecord ? c.szRecord : "https://game.invalid:443");
	EXPECT_EQ(Entry("81|https://game.invalid:443") == sBare, c.bOffered);
}

INSTANTIATE_TEST_SUITE_P(Records, ServerAccountsLegacyCopy, ::testing::Values(
	LegacyCopyCase{"None", nullptr, true},
	LegacyCopyCase{"ThisServer", "https://game.invalid:443", true},
	LegacyCopyCase{"OtherServer", "https://other.invalid:8443", false},
	LegacyCopyCase{"Empty", "", false},
	LegacyCopyCase{"Unnormalised", "https://game.invalid", false},
	LegacyCopyCase{"Damaged", "\x01\x02\x7f", false}),
	[](const ::testing::TestParamInfo<LegacyCopyCase>& info) { return std::string(info.param.szName); });

}   // namespace
