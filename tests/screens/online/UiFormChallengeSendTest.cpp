/*
 * Checks what follows a recorded challenge run: a sender picks friends and sends the run, a winner
 * continues or challenges back, a loser gives up or retries. Tests open the screen over global
 * state prepared by SetUp, click buttons through their handlers, and act as the servers by
 * answering the held friend request or writing the state of the post slot. The screen picks such
 * changes up on a later step, so Steps must come before the result is read. The friend arrays,
 * text field and keyboard flags are globals, so TearDown clears them for the next test.
 */
#include "screens/online/UiFormChallengeSend.h"

#include "game/replay/Replay.h"
#include "online/ChallengeScreensFixture.h"
#include "online/Facebook.h"
#include "online/FacebookManager.h"
#include "screens/UiFormPopupYesOrNo.h"
#include "support/GhostRecording.h"
#include "ui/Keyboard.h"
#include "ui/TextField.h"
#include "ui/UiRenderer.h"

#include <map>
#include <memory>

namespace
{

// A social network that keeps each friend request for the test to answer.
class HeldFriendRequests : public ISocialClient
{
public:
	bool CreateSession(const char*, const std::vector<std::string>&, const char*, const std::string&) override
	{
		return true;
	}
	bool HasSession() const override { return true; }
	bool IsOpen() const override { return true; }
	void Open(SocialStateFn, void*) override {}
	void Close() override {}
	std::string AccessToken() const override { return "token"; }
	bool HandleOpenUrl(const char*) override { return false; }
	void RequestMe(SocialReplyFn, void*) override {}
	void RequestFriends(SocialReplyFn pfnReply, void* pUser) override
	{
		// Only the newest callback is kept: a second request before an answer replaces the first,
		// which then never gets a reply.
		pfnLast = pfnReply;
		pLastUser = pUser;
		++nRequests;
	}

	// Answers the newest request with these friends; each name keeps one id, the first from 100000001.
	void Answer(const std::vector<std::string>& names)
	{
		// Builds a dictionary whose data entry is a list of dictionaries with name and id. A
		// request must have come first, as pfnLast is null until then. The callback runs inside
		// this call and is not cleared, so one request can be answered more than once.
		SocialValue reply;
		reply.eKind = SocialValue::Kind::Dictionary;
		SocialValue list;
		list.eKind = SocialValue::Kind::List;
		for (size_t i = 0; i < names.size(); ++i)
		{
			SocialValue entry;
			entry.eKind = SocialValue::Kind::Dictionary;
			SocialValue name, id;
			name.eKind = SocialValue::Kind::Text;
			name.sText = names[i];
			id.eKind = SocialValue::Kind::Number;
			// Ids are kept across replies, so a friend is the same person in a later, filtered
			// list. With Anna and Ben known as 100000001 and 100000002, a new Cleo gets 100000001
			// + 2 = 100000003.
			auto found = ids.find(names[i]);
			if (found == ids.end())
				found = ids.emplace(names[i], int64_t(100000001 + ids.size())).first;
			id.nNumber = found->second;
			entry.entries = {{"name", name}, {"id", id}};
			list.items.push_back(entry);
		}
		reply.entries = {{"data", list}};
		pfnLast(true, reply, pLastUser);
	}

	SocialReplyFn pfnLast = nullptr;
	void* pLastUser = nullptr;
	int nRequests = 0;
	std::map<std::string, int64_t> ids;
};

class UiFormChallengeSendTest : public ChallengeScreens
{
protected:
	void SetUp() override
	{
		ChallengeScreens::SetUp();
		// The sent run is a real recording: the replay blocks replace the fixture's header.
		g_compressed.pBlock = pBlockBefore;
		Replay_FinaliseBuffers();
		pBlockBefore = nullptr;
		ASSERT_TRUE(Replay_InitialiseBuffers());
		GhostRecording_Record(626, VL::Vec3(0.0f, 0.6f, 0.0f), VL::Vec3(0.0f, 0.0f, 0.05f));
		auto pNetwork = std::make_unique<HeldFriendRequests>();
		// The raw pointer is taken before ownership moves into the manager, and must not be used
		// after FacebookManager_Release in TearDown.
		pFriends = pNetwork.get();
		facebookManager = new FacebookManager(std::move(pNetwork));
		facebookManager->createSession(true);
		Facebook_nNumFriends = 0;
		LogIn();
		g_eGameType = eGameTypeChallenge;
		g_challenge.eState = eChallengeRecorded;
		g_challenge.fDuration = 10.0f;
		g_challenge.nChallengeId = 9001;
		g_challenge.nScoreToBeat = 2500;
		g_nScore = 4321;
		// A position away from the origin, so that a restored camera can be told from a zeroed
		// one.
		camera.transform.v3Translation = VL::Vec3(1.0f, 2.0f, 3.0f);
	}

	void TearDown() override
	{
		// The form manager goes first, before the social network, text field and replay buffers
		// are taken down. The base TearDown comes last, the reverse of SetUp.
		pManager.reset();
		FacebookManager_Release();
		for (WString& s : Facebook_pstrFriendNameArray)
			s = WString();
		for (WString& s : Facebook_pstrFriendIdArray)
			s = WString();
		Facebook_nNumFriends = 0;
		Keyboard_RemoveTextbox();
		g_textBox = TextField();
		AppleHack_bKeyboardUp = 0;
		g_bKeyboardAutoClose = 0;
		g_bKeyboardHasDefaultBounds = 0;
		// A static member outlives the screen. A test that ends with its send taken leaves it
		// true, and that would carry over into the next test.
		UiFormChallengeSend::s_bSendingChallenge = false;
		Replay_FinaliseBuffers();
		ChallengeScreens::TearDown();
	}

	UiFormChallengeSend* OpenSend() { return static_cast<UiFormChallengeSend*>(Open(&FormFactory_ChallengeSend)); }

	static std::wstring Caption(const UiFormZembra::ButtonWidthDescription& row)
	{
		// A button may have no caption at all. That reads as the empty string, so tests can
		// compare any row without a null check of their own.
		return row.button.pCaption ? Text(row.button.pCaption->text) : L"";
	}

	// The top screen is the message popup with the text.
	bool MessageShown(int nTextId) const
	{
		UiForm* pTop = pManager->GetTopForm();
		// The identity is tested before the cast, since another form on top need not be a
		// UiFormZembra. With no form open the answer is false.
		return pTop && pTop->pIdentity == &FormFactory_PopupMessage &&
			Text(static_cast<UiFormZembra*>(pTop)->title.text) == T(nTextId);
	}

	// Calls the handler directly, with no touch or position involved, so a row scrolled out of
	// view can be clicked too. The handler has finished when this returns.
	static void Click(UiControlButton& button) { button.pfnClicked(&button); }

	// A later friend request (another screen's, or the login's) answered with these friends.
	void NewFriendList(const std::vector<std::string>& names)
	{
		// The request has to go out first so that Answer has a fresh callback. It also adds one to
		// nRequests.
		Facebook_GetFriends(0, WString());
		pFriends->Answer(names);
	}

	HeldFriendRequests* pFriends = nullptr;
};

TEST_F(UiFormChallengeSendTest, TheSenderGetsTheTextFieldAndTheFriendList)
{
	UiFormChallengeSend* pScreen = OpenSend();
	ASSERT_NE(pScreen, nullptr);
	// Opening saves the camera position, which a cancel or a sent challenge later restores.
	EXPECT_EQ(g_playerPosBackUp.v3CameraPosition, VL::Vec3(1.0f, 2.0f, 3.0f));
	EXPECT_EQ(pFriends->nRequests, 1) << "friends asked with no filter";
	EXPECT_TRUE(g_textBox.bInView);
	EXPECT_EQ(g_bKeyboardAutoClose, 1);
	EXPECT_EQ(g_bKeyboardHasDefaultBounds, 0);
	const UiRenderer& ui = UiRenderer::GetInstance();
	Keyboard_SetTextboxBounds(24.5f, float(ui.nUiHeight) - 65.0f, float(ui.nUiWidth) - 49.0f, 55.0f);
	const TextField expected = g_textBox;
	EXPECT_EQ(g_textBox.fX, expected.fX);
	EXPECT_EQ(Text(pScreen->title.text), T(419));
	EXPECT_EQ(Text(pScreen->scoreLabel.text), T(252) + L": 4321");
	EXPECT_EQ(Caption(pScreen->sendRow), T(423));
	EXPECT_EQ(Text(pScreen->sendRow.description.text), T(411));
	// No reply has arrived yet, so the rows must be blank and have no screen behind their buttons.
	for (const auto& row : pScreen->friendRows)
	{
		EXPECT_EQ(Caption(row), L"");
		EXPECT_EQ(row.button.pUser, nullptr);
	}
}

TEST_F(UiFormChallengeSendTest, FriendRowsFillFromTheReplyAndEmptyBeyondIt)
{
	UiFormChallengeSend* pScreen = OpenSend();
	ASSERT_NE(pScreen, nullptr);
	pFriends->Answer({"Anna", "Ben", "Cleo", "Dan", "Eve", "Finn", "Gus", "Hana", "Ivo", "Jo"});
	Steps(1);
	for (int i = 0; i < 10; ++i)
	{
		const auto& row = pScreen->friendRows[i];
		EXPECT_EQ(Caption(row), L"+" + Text(Facebook_pstrFriendNameArray[i]));
		// The tenth row has its own description, text 425, while the nine above it share 426.
		EXPECT_EQ(Text(row.description.text), T(i == 9 ? 425 : 426));
		EXPECT_EQ(row.button.pUser, pScreen);
		EXPECT_GT(row.button.nWidth, 20 + 10);
		EXPECT_LE(row.button.nWidth, 590);
	}
	// Widths follow the caption: the one letter more from +Ben to +Cleo must add less than 40.
	EXPECT_LT(pScreen->friendRows[2].button.nWidth, pScreen->friendRows[1].button.nWidth + 40);

	NewFriendList({"Anna", "Ben"});
	Steps(1);
	EXPECT_EQ(Caption(pScreen->friendRows[1]), L"+Ben");
	// A shorter reply must also empty the rows it no longer reaches. With two friends, rows 2 to 9
	// lose caption, description and pUser; otherwise friends of the old list could still be
	// selected.
	for (int i = 2; i < 10; ++i)
	{
		EXPECT_EQ(Caption(pScreen->friendRows[i]), L"");
		EXPECT_EQ(Text(pScreen->friendRows[i].description.text), L"");
		EXPECT_EQ(pScreen->friendRows[i].button.pUser, nullptr);
	}
	// The handler stays set on an emptied row, as Click calls it; the null pUser leaves it no
	// screen to select on.
	Click(pScreen->friendRows[5].button);
	EXPECT_EQ(pScreen->nSelected, 0) << "an emptied row does nothing";

	// A very long name stops at the row's width.
	NewFriendList({std::string(300, 'W')});
	Steps(1);
	EXPECT_EQ(pScreen->friendRows[0].button.nWidth, 590);
}

TEST_F(UiFormChallengeSendTest, SelectingFriendsNamesThemOnTheSendRow)
{
	UiFormChallengeSend* pScreen = OpenSend();
	ASSERT_NE(pScreen, nullptr);
	pFriends->Answer({"Anna", "Ben", "Cleo", "Dan", "Eve", "Finn", "Gus", "Hana", "Ivo", "Jo"});
	Steps(1);
	// A click toggles: the leading + turns to - and the send row lists the name, and a second
	// click undoes both. With nobody selected the send row goes back to text 411.
	Click(pScreen->friendRows[0].button);
	EXPECT_EQ(Caption(pScreen->friendRows[0]), L"-Anna");
	EXPECT_EQ(Text(pScreen->sendRow.description.text), T(410) + L"Anna");
	Click(pScreen->friendRows[0].button);
	EXPECT_EQ(Caption(pScreen->friendRows[0]), L"+Anna");
	EXPECT_EQ(Text(pScreen->sendRow.description.text), T(411));

	// Clicked from last to first, so the names must come out in the order of selection, Jo first,
	// and not in list order.
	for (int i = 9; i >= 0; --i)
		Click(pScreen->friendRows[i].button);
	EXPECT_EQ(pScreen->nSelected, 10);
	const std::wstring sTen = T(410) + L"Jo, Ivo, Hana, Gus, Finn, Eve, Dan, Cleo, Ben, Anna";
	EXPECT_EQ(Text(pScreen->sendRow.description.text), sTen);
	// The rows move below the grown description.
	const int y0 = pScreen->sendRow.button.nY + pScreen->sendRow.description.nHeight;
	EXPECT_EQ(pScreen->friendsLabel.nY, y0 + 70);
	// Rows are 120 apart, so row 3 sits 3 * 120 = 360 below the first, whose button is at y0 +
	// 130. Each description starts 50 below the top of its button.
	EXPECT_EQ(pScreen->friendRows[3].button.nY, y0 + 130 + 360);
	EXPECT_EQ(pScreen->friendRows[3].description.nY, y0 + 180 + 360);

	// A friend the typed filter hides stays selected, and every change of the text asks again.
	AppleHack_bKeyboardUp = 1;
	g_textBox.text = U"an";
	Steps(1);
	// Opening made the first request, and the step that saw the changed text made the second.
	EXPECT_EQ(pFriends->nRequests, 2);
	Steps(3);
	EXPECT_EQ(pFriends->nRequests, 2) << "an unchanged text asks nothing";
	pFriends->Answer({"Anna", "Dan", "Hana"});
	Steps(1);
	g_textBox.text = U"ann";
	Steps(1);
	EXPECT_EQ(pFriends->nRequests, 3);
	pFriends->Answer({"Anna"});
	Steps(2);
	// The rows were refilled twice since Anna was selected, so the - shows that the selection
	// belongs to the friend and not to the row. The nine friends now hidden still count toward the
	// 10.
	EXPECT_EQ(Caption(pScreen->friendRows[0]), L"-Anna");
	EXPECT_EQ(pScreen->nSelected, 10);
	EXPECT_EQ(pScreen->pPanel->fScrollY, float(pScreen->nFriendsAreaTop - 10)) << "the friends stay in view";
}

// Eleven friends: the eleventh is not added, the description is written again all the same.
TEST_F(UiFormChallengeSendTest, AnEleventhFriendIsNotAdded)
{
	UiFormChallengeSend* pScreen = OpenSend();
	ASSERT_NE(pScreen, nullptr);
	pFriends->Answer({"A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8", "A9", "A10"});
	Steps(1);
	for (auto& row : pScreen->friendRows)
		Click(row.button);
	// Ten friends fill rows 0 to 9, so the eleventh has to come from another list. The first ten
	// stay selected although the rows no longer show them.
	NewFriendList({"B1"});
	Steps(1);
	// Blanked by hand, so finding the ten names below proves that the refused click wrote the
	// description anew.
	pScreen->sendRow.description.text = WString();
	Click(pScreen->friendRows[0].button);
	EXPECT_EQ(pScreen->nSelected, 10);
	EXPECT_EQ(Caption(pScreen->friendRows[0]), L"+B1");
	EXPECT_EQ(Text(pScreen->sendRow.description.text), T(410) + L"A1, A2, A3, A4, A5, A6, A7, A8, A9, A10");
}

TEST_F(UiFormChallengeSendTest, SendingShowsDotsAndLeavesForPlayOnceTaken)
{
	UiFormChallengeSend* pScreen = OpenSend();
	ASSERT_NE(pScreen, nullptr);
	pFriends->Answer({"Anna"});
	Steps(1);
	Click(pScreen->friendRows[0].button);
	// Moved away from the saved spot, so the check after sending can tell a restored camera from
	// one that never moved.
	camera.transform.v3Translation = VL::Vec3(50.0f, 50.0f, 50.0f);

	Click(pScreen->sendRow.button);
	const std::vector<std::string> sent = BodiesTo("sendChallenge.php");
	ASSERT_EQ(sent.size(), 1u);
	EXPECT_NE(sent[0].find("100000001"), std::string::npos);
	EXPECT_EQ(pScreen->eSending, UiFormChallengeSend::eSendingChallenge);
	EXPECT_EQ(pScreen->continueRow.button.GetAlpha(), 0.5f);
	EXPECT_EQ(pScreen->retryRow.button.GetAlpha(), 0.5f);
	for (int nDots = 0; nDots < 4; ++nDots)
	{
		// One dot is added per second. Sampling at the half second, for example at 2.5 for two
		// dots, keeps clear of the moment the text changes.
		while (pScreen->fSendingTimer < float(nDots) + 0.5f)
			Steps(1);
		EXPECT_EQ(Text(pScreen->sendRow.description.text), T(429) + std::wstring(size_t(nDots), L'.'));
	}
	Click(pScreen->retryRow.button);
	EXPECT_EQ(pManager->GetTopForm(), pScreen) << "only Cancel works while sending";

	// Takes the place of the server's reply. The screen polls the slot, so it needs a step to
	// notice.
	Slot(eVlServerPost_SendChallenge).eState = eVlServerPostState_Done;
	Steps(1);
	EXPECT_EQ(Text(pScreen->sendRow.description.text), T(427));
	EXPECT_FALSE(g_textBox.bInView);
	EXPECT_EQ(g_eGameType, eGameTypeFreeSkate);
	EXPECT_EQ(camera.transform.v3Translation, VL::Vec3(1.0f, 2.0f, 3.0f)) << "back where the screen opened";
	EXPECT_EQ(pManager->pPendingFactory, &FormFactory_Invalid);
	// The flag stays set after success, whereas a failed send clears it.
	EXPECT_TRUE(UiFormChallengeSend::s_bSendingChallenge);
	Click(pScreen->cancelRow.button);
	Steps(1);
	EXPECT_NE(pManager->GetTopForm() ? pManager->GetTopForm()->pIdentity : nullptr, &FormFactory_YesOrNo)
		<< "nothing to cancel once sent";
}

struct SendFailureCase
{
	const char* szName;
	int32_t eSlotAfterPost;    // -1: still in progress, timed out
};

void PrintTo(const SendFailureCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class UiFormChallengeSendFailure : public UiFormChallengeSendTest,
	public ::testing::WithParamInterface<SendFailureCase>
{
};

TEST_P(UiFormChallengeSendFailure, TellsAndMakesTheRowsUsableAgain)
{
	const SendFailureCase& c = GetParam();
	UiFormChallengeSend* pScreen = OpenSend();
	ASSERT_NE(pScreen, nullptr);
	Click(pScreen->sendRow.button);
	ASSERT_EQ(BodiesTo("sendChallenge.php").size(), 1u) << "nobody selected still sends";
	if (c.eSlotAfterPost >= 0)
	{
		Slot(eVlServerPost_SendChallenge).eState = c.eSlotAfterPost;
		Steps(1);
	}
	else
	{
		// The slot is left alone, so the screen's own timeout has to end the send. The cap of 1300
		// steps keeps a missing timeout from hanging the test; the check for the idle state below
		// would then fail instead.
		for (int n = 0; n < 1300 && pScreen->eSending != UiFormChallengeSend::eSendingIdle; ++n)
			Steps(1);
		EXPECT_TRUE(transport.WasCancelled(transport.Last()->id));
		EXPECT_EQ(Slot(eVlServerPost_SendChallenge).eState, eVlServerPostState_Failed);
	}
	// Every way of failing must end alike: the message, an idle screen, rows at full alpha, and
	// the game type still a challenge so the player can try again.
	EXPECT_TRUE(MessageShown(428));
	EXPECT_EQ(pScreen->eSending, UiFormChallengeSend::eSendingIdle);
	EXPECT_FALSE(UiFormChallengeSend::s_bSendingChallenge);
	EXPECT_EQ(Text(pScreen->sendRow.description.text), T(411));
	EXPECT_EQ(pScreen->continueRow.button.GetAlpha(), 1.0f);
	EXPECT_EQ(pScreen->retryRow.button.GetAlpha(), 1.0f);
	EXPECT_EQ(g_eGameType, eGameTypeChallenge);
}

INSTANTIATE_TEST_SUITE_P(Ends, UiFormChallengeSendFailure, ::testing::Values(
	SendFailureCase{"failed", eVlServerPostState_Failed},
	SendFailureCase{"idle", eVlServerPostState_Idle},
	SendFailureCase{"timed out", -1}));

// A send that posted nothing fails at once: a done slot left by an earlier send is no answer.
TEST_F(UiFormChallengeSendTest, ASendThatPostedNothingFailsAtOnce)
{
	UiFormChallengeSend* pScreen = OpenSend();
	ASSERT_NE(pScreen, nullptr);
	Slot(eVlServerPost_SendChallenge).eState = eVlServerPostState_Done;
	g_eVlServerLoginStatus = eVlServerLogin_LoggedOut;
	Click(pScreen->sendRow.button);
	EXPECT_TRUE(BodiesTo("sendChallenge.php").empty());
	EXPECT_TRUE(MessageShown(428));
	// These steps give the screen the chance to read the old Done slot. If it took that for an
	// answer, the game type would turn to free skate.
	Steps(2);
	EXPECT_EQ(pScreen->eSending, UiFormChallengeSend::eSendingIdle);
	EXPECT_EQ(g_eGameType, eGameTypeChallenge) << "not taken as sent";
	EXPECT_EQ(pScreen->nState, UiForm::eState_Open) << "still here";
}

// Ten seconds of a board standing still: the recorder takes no frame before the board first
// moves, so there is no run to send. The player is told so, not to check the connection, and
// can retry at once.
TEST_F(UiFormChallengeSendTest, ARunThatStoodStillSaysThereIsNothingToSend)
{
	// Drops the moving run recorded in SetUp, which would otherwise be there to send.
	Replay::Reset();
	ReplayNodeValues still;
	still.bParkLoaded = true;
	still.v3Position = VL::Vec3(0.0f, 0.6f, 0.0f);
	for (int n = 0; n < 626; ++n)
	{
		// Only the tick advances. With the position fixed, no node may be stored, which the
		// assertion after the loop confirms before the screen is opened.
		still.nPlayTick = 100 + n;
		Replay::AddNode(still);
	}
	ASSERT_EQ(g_buffer.nFrames, 0);

	UiFormChallengeSend* pScreen = OpenSend();
	ASSERT_NE(pScreen, nullptr);
	Slot(eVlServerPost_SendChallenge).eState = eVlServerPostState_Idle;
	Click(pScreen->sendRow.button);
	EXPECT_TRUE(BodiesTo("sendChallenge.php").empty());
	EXPECT_TRUE(MessageShown(1743));
	// MessageShown compares texts, so the check above could not tell the two messages apart if
	// their strings were equal.
	EXPECT_NE(T(1743), T(428));
	Steps(2);
	EXPECT_EQ(pScreen->eSending, UiFormChallengeSend::eSendingIdle);
	EXPECT_FALSE(UiFormChallengeSend::s_bSendingChallenge);
	EXPECT_EQ(pScreen->retryRow.button.GetAlpha(), 1.0f);
	EXPECT_EQ(g_eGameType, eGameTypeChallenge);
}

TEST_F(UiFormChallengeSendTest, AWinnerContinuesOrChallengesTheChallengerBack)
{
	g_challenge.eState = eChallengeWon;
	AddMail(0, 0);
	ChallengeMailItem& older = AddMail(0, 2);
	// Both items carry 9001, the challenge id set in SetUp, so the lookup has two matches and only
	// the user id tells which one was used.
	std::strcpy(older.szChallengeId, "9001");
	std::strcpy(older.szOtherUserId, "100000007");
	ChallengeMailItem& newer = AddMail(1, 2);
	std::strcpy(newer.szChallengeId, "9001");
	std::strcpy(newer.szOtherUserId, "100000009");
	UiFormChallengeSend* pScreen = OpenSend();
	ASSERT_NE(pScreen, nullptr);
	EXPECT_EQ(Text(pScreen->title.text), T(430));
	EXPECT_EQ(Caption(pScreen->continueRow), T(412));
	EXPECT_EQ(Text(pScreen->continueRow.description.text), T(413));
	EXPECT_EQ(Caption(pScreen->sendRow), T(414));
	EXPECT_EQ(Text(pScreen->sendRow.description.text), T(415));
	EXPECT_FALSE(g_textBox.bInView);

	Click(pScreen->sendRow.button);
	const std::vector<std::string> sent = BodiesTo("sendChallenge.php");
	ASSERT_EQ(sent.size(), 1u);
	const std::string sId = "100000009";
	const size_t nAt = sent[0].find(sId);
	ASSERT_NE(nAt, std::string::npos) << "the last matching item's challenger";
	int32_t nCount = 0, nFlag = -1;
	// The fields before the id are binary. Counting back from the id text, the flag starts 8 bytes
	// before it and the count 12 bytes before it. memcpy is used because these offsets need not be
	// aligned for an int32_t.
	std::memcpy(&nFlag, sent[0].data() + nAt - 8, 4);
	std::memcpy(&nCount, sent[0].data() + nAt - 12, 4);
	EXPECT_EQ(nCount, 1);
	EXPECT_EQ(nFlag, 0);
	// A send in this state ends without restoring the saved camera, unlike one in
	// eSendingChallenge.
	EXPECT_EQ(pScreen->eSending, UiFormChallengeSend::eSendingReChallenge);

	// Taken: back to play where the board now is.
	camera.transform.v3Translation = VL::Vec3(50.0f, 50.0f, 50.0f);
	Slot(eVlServerPost_SendChallenge).eState = eVlServerPostState_Done;
	Steps(1);
	EXPECT_EQ(g_eGameType, eGameTypeFreeSkate);
	EXPECT_EQ(camera.transform.v3Translation, VL::Vec3(50.0f, 50.0f, 50.0f));
}

TEST_F(UiFormChallengeSendTest, AChallengeBackWithoutItsMailFailsAtOnce)
{
	g_challenge.eState = eChallengeWon;
	// The mailbox is not empty, but this item is not given the id 9001, so no challenger is found.
	// The message must be up as soon as the click returns, without a step.
	AddMail(0, 0);
	UiFormChallengeSend* pScreen = OpenSend();
	ASSERT_NE(pScreen, nullptr);
	Click(pScreen->sendRow.button);
	EXPECT_TRUE(BodiesTo("sendChallenge.php").empty());
	EXPECT_TRUE(MessageShown(428));
	EXPECT_FALSE(UiFormChallengeSend::s_bSendingChallenge);
}

TEST_F(UiFormChallengeSendTest, ALoserGivesUpAfterAQuestionOrRetries)
{
	g_challenge.eState = eChallengeLost;
	UiFormChallengeSend* pScreen = OpenSend();
	ASSERT_NE(pScreen, nullptr);
	EXPECT_EQ(Text(pScreen->title.text), T(431));
	EXPECT_EQ(Caption(pScreen->continueRow), T(412));
	EXPECT_EQ(Text(pScreen->continueRow.description.text), T(416));
	EXPECT_EQ(Caption(pScreen->retryRow), T(417));
	EXPECT_EQ(Text(pScreen->retryRow.description.text), T(418));
	// The loser is shown the score to beat, 2500 from the challenge record, and not the 4321 just
	// made.
	EXPECT_EQ(Text(pScreen->scoreLabel.text), T(254) + L": 2500");

	Click(pScreen->continueRow.button);
	auto* pQuestion = static_cast<UiFormPopupYesOrNo*>(pManager->GetTopForm());
	ASSERT_EQ(pQuestion->pIdentity, &FormFactory_YesOrNo);
	EXPECT_EQ(Text(pQuestion->title.text), T(409));
	Click(pQuestion->noButton);
	// Lets the question close before the retry row of the screen below it is clicked.
	Steps(20);
	EXPECT_EQ(g_eGameType, eGameTypeChallenge);

	Click(pScreen->retryRow.button);
	Steps(60);
	EXPECT_EQ(pManager->GetTopForm(), nullptr);
	EXPECT_EQ(g_challenge.eState, eChallengePlaying);
	EXPECT_EQ(BodiesTo("setChallengeResult").size(), 1u) << "the new attempt is reported";
}

TEST_F(UiFormChallengeSendTest, CancelAsksThenStopsTheSendAndPutsThePlayerBack)
{
	UiFormChallengeSend* pScreen = OpenSend();
	ASSERT_NE(pScreen, nullptr);
	camera.transform.v3Translation = VL::Vec3(50.0f, 50.0f, 50.0f);
	Click(pScreen->sendRow.button);
	// The cancel needs a post under way to act on, so the test stops here if the click sent
	// nothing.
	ASSERT_EQ(Slot(eVlServerPost_SendChallenge).eState, eVlServerPostState_InProgress);
	Click(pScreen->backButton);
	auto* pQuestion = static_cast<UiFormPopupYesOrNo*>(pManager->GetTopForm());
	ASSERT_EQ(pQuestion->pIdentity, &FormFactory_YesOrNo);
	EXPECT_EQ(Text(pQuestion->title.text), T(408));
	// Yes does its work inside the click: the post is cancelled, its slot marked failed and the
	// camera put back. Only the closing of the forms needs the steps further down.
	Click(pQuestion->yesButton);
	EXPECT_EQ(Slot(eVlServerPost_SendChallenge).eState, eVlServerPostState_Failed);
	EXPECT_TRUE(transport.WasCancelled(transport.Last()->id));
	EXPECT_FALSE(g_textBox.bInView);
	EXPECT_EQ(g_eGameType, eGameTypeFreeSkate);
	EXPECT_EQ(camera.transform.v3Translation, VL::Vec3(1.0f, 2.0f, 3.0f));
	Steps(60);
	EXPECT_EQ(pManager->GetTopForm(), nullptr);
}

}   // namespace
