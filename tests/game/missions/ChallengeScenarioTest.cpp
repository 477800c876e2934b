// Two friends on the game's own server, in process: one records a ten-second challenge and sends
// it, the other fetches it, plays it against the ghost and wins, through the challenge screens.
#include "game/missions/GameChallenge.h"

#include "game/PlayWithScreens.h"
#include "game/missions/PlayerPositionBackup.h"
#include "online/Facebook.h"
#include "online/VlServer.h"
#include "online/VlServerReplies.h"
#include "online/VlServerRequests.h"
#include "platform/MainQueue.h"
#include "screens/ScreenFactories.h"
#include "screens/online/UiFormChallengeAccept.h"
#include "screens/online/UiFormChallengeIntro.h"
#include "screens/online/UiFormChallengeSend.h"
#include "screens/online/UiFormChallenges.h"
#include "screens/online/UiFormChallengesView.h"
#include "server/InProcessTransport.h"
#include "server/ServerCore.h"
#include "server/ServerRequestBodies.h"
#include "ui/Keyboard.h"
#include "ui/TextField.h"

#include <cstring>
#include <string>

namespace
{
using namespace ServerTest;

// What it takes to act as one of the two friends: the user id and the credential the server gave
// at login.
struct Account
{
	int64_t nUserId = -1;
	std::string sCredential;
};

// Runs the client and the server in one process. Requests go through an in-process transport to a
// ServerCore, and replies arrive as frames are run, so the tests wait by counting frames and not
// by the clock. The client keeps its login in globals, so a single client plays both friends in
// turn by way of Use.
class ChallengeScenario : public PlayWithScreens
{
protected:
	void SetUp() override
	{
		PlayWithScreens::SetUp();
		ASSERT_TRUE(InitialiseTestCore(core));
		ASSERT_TRUE(transport.InitialiseStepped(&core, 1));
		// Old client state is cleared before the transport is attached, so that nothing left by an
		// earlier test reaches this server.
		VlServer_ResetState();
		VlServer_SetBaseAddress("local://game");
		VlServer_SetTransport(&transport);
		g_eCurrentWorld = 0;
	}

	void TearDown() override
	{
		// The screens go first, while the transport and the globals they may use are still in
		// place. The transport is a member of this fixture, so the client has to let go of it
		// before the fixture is destroyed.
		pManager.reset();
		VlServer_SetTransport(nullptr);
		VlServer_ResetState();
		VlServer_nUserId = -1;
		VlServer_szUserShu[0] = '\0';
		for (WString& s : Facebook_pstrFriendNameArray)
			s = WString();
		for (WString& s : Facebook_pstrFriendIdArray)
			s = WString();
		Facebook_nNumFriends = 0;
		Keyboard_RemoveTextbox();
		g_textBox = TextField();
		g_bKeyboardAutoClose = 0;
		g_challengeMailBox = ChallengeMailBox();
		g_game.nLastWorld = nLastWorldBefore;
		g_playerPosBackUp = positionBefore;
		PlayWithScreens::TearDown();
	}

	// Registers a new user as a logged-out client and runs frames until the login that follows has
	// finished. The login leaves the id and credential in globals, which are copied here before
	// the next account overwrites them.
	Account NewAccount()
	{
		g_eVlServerLoginStatus = eVlServerLogin_LoggedOut;
		EXPECT_TRUE(VlServer_PostAddUser());
		Await(eVlServerPost_Login);
		return {VlServer_nUserId, VlServer_szUserShu};
	}

	// Switches the client to the given account without asking the server. The credential was read
	// from this same buffer by NewAccount, so it fits when copied back.
	static void Use(const Account& account)
	{
		g_eVlServerLoginStatus = eVlServerLogin_LoggedIn;
		g_eVlServerLoginType = eVlServerLoginType_Social;
		VlServer_nUserId = account.nUserId;
		std::strcpy(VlServer_szUserShu, account.sCredential.c_str());
	}

	// One frame of the shell in the menus: the transport's poll, then the screens.
	void Frame()
	{
		MainQueue_RunTick();
		pManager->Update(0.016f);
	}

	// Runs at most 40 frames while the post is in progress and returns its state. A post that is
	// not in progress returns at once with the state it has, so callers compare the result with
	// Done.
	int32_t Await(VlServerPostType eType)
	{
		for (int i = 0; i < 40 && g_postStateDataArray[eType].eState == eVlServerPostState_InProgress; ++i)
			Frame();
		return g_postStateDataArray[eType].eState;
	}

	// Waits until the top form is the one made by this factory and has finished opening, since a
	// form that is still opening is not ready for taps. The identity check is what makes the
	// callers' casts to the form's type valid. Null means it did not open within 200 frames.
	UiForm* FramesUntilOpen(UiFormFactory* pFactory)
	{
		for (int n = 0; n < 200; ++n)
		{
			Frame();
			UiForm* pTop = pManager->GetTopForm();
			if (pTop && pTop->pIdentity == pFactory && pTop->nState == UiForm::eState_Open)
				return pTop;
		}
		return nullptr;
	}

	// Play goes on when no form is left on the stack; false means one was still there after 200
	// frames.
	bool FramesUntilPlay()
	{
		for (int n = 0; n < 200 && pManager->GetTopForm() != nullptr; ++n)
			Frame();
		return pManager->GetTopForm() == nullptr;
	}

	// The challenge's steps until its run ends and a screen opens, recording a frame each step
	// as the game's step would; the countdown is the game update's and is skipped here.
	int RunUntilTheEnd(int32_t nScore)
	{
		// Without a countdown the run's time starts with the first step.
		g_fReadySetGoTime = 0.0f;
		ReplayNodeValues values;
		values.bParkLoaded = true;
		values.fSpeedSquared = 4.0f;
		for (int n = 1; n <= 700; ++n)
		{
			// The score is written again before every step, so the step that ends the run sees
			// this value.
			g_nScore = nScore;
			values.nPlayTick = n;
			values.v3Position = VL::Vec3(0.0f, 0.6f, 0.03f * float(n));
			Replay::AddNode(values);
			GameChallenge_Step(g_game);
			// The end of a run switches the game to the menus; the number of steps it took is the
			// result. -1 means 700 steps were not enough.
			if (g_eGameMode == eGameModeMenus)
				return n;
		}
		return -1;
	}

	// Declared before the transport that points to it, so it is destroyed after it.
	ServerCore core;
	InProcessTransport transport;
	// Read when the fixture is constructed, which is before SetUp and the test change these
	// globals.
	const int32_t nLastWorldBefore = g_game.nLastWorld;
	const PlayerPositionBackup positionBefore = g_playerPosBackUp;
};

TEST_F(ChallengeScenario, AFriendFetchesTheRecordedChallengeAndBeatsIt)
{
	const Account anna = NewAccount();
	const Account bob = NewAccount();
	// Both accounts get a social identity in the server's store. Bob's id there is what Anna's
	// friend list has to hold for the challenge to reach him.
	ASSERT_NE(AddSocialWithToken(core.StoreForTests(), "anna", "Anna", k_sTokenA, anna.nUserId), 0);
	const int64_t nBobSocial = AddSocialWithToken(core.StoreForTests(), "bob", "Bob", k_sTokenB, bob.nUserId);
	ASSERT_NE(nBobSocial, 0);

	// Anna records ten seconds.
	Use(anna);
	auto* pHub = static_cast<UiFormChallenges*>(Open(&FormFactory_Challenges));
	ASSERT_NE(pHub, nullptr);
	Tap(pHub->tenSecondRow.button);
	auto* pIntro = static_cast<UiFormChallengeIntro*>(FramesUntilOpen(&FormFactory_ChallengeIntro));
	ASSERT_NE(pIntro, nullptr);
	Tap(*pIntro->pBottomRightButton);
	ASSERT_TRUE(FramesUntilPlay());
	ASSERT_EQ(g_eGameType, eGameTypeChallenge);
	// Stands in for a tap on the HUD's record button; the next step sees the flag and starts the
	// recording.
	aButtons[eHudButtonRecord].nFlags |= k_nHudButtonClicked;
	GameChallenge_Step(g_game);
	ASSERT_EQ(g_challenge.eState, eChallengeRecording);
	// Ten seconds in steps of 0.016 are 625 steps, and the run ends on the one after.
	EXPECT_EQ(RunUntilTheEnd(1000), 626);

	// And sends them to Bob, her friend.
	auto* pSend = static_cast<UiFormChallengeSend*>(FramesUntilOpen(&FormFactory_ChallengeSend));
	ASSERT_NE(pSend, nullptr);
	// Fills in the friend list by hand in place of a reply from the social network. The higher
	// result id marks the list as new, and the frame after it lets the form build its rows before
	// one is tapped.
	Facebook_pstrFriendNameArray[0] = L"Bob";
	Facebook_pstrFriendIdArray[0] = WString(std::to_string(nBobSocial).c_str());
	Facebook_nNumFriends = 1;
	++Facebook_nResultId;
	Frame();
	Tap(pSend->friendRows[0].button);
	Tap(pSend->sendRow.button);
	EXPECT_EQ(Await(eVlServerPost_SendChallenge), eVlServerPostState_Done);
	ASSERT_TRUE(FramesUntilPlay());
	EXPECT_EQ(g_eGameType, eGameTypeFreeSkate);

	// Bob sees one open challenge, fetches it and accepts.
	g_challenge = ChallengeInfo();
	Replay::Reset();
	Use(bob);
	pHub = static_cast<UiFormChallenges*>(Open(&FormFactory_Challenges));
	ASSERT_NE(pHub, nullptr);
	EXPECT_EQ(Await(eVlServerPost_GetChallenges), eVlServerPostState_Done);
	Frame();
	ASSERT_EQ(g_challengeMailBox.nCount, 1);
	// Direction 0 is a challenge received and 1 is one sent, as the last loop shows; result 0 is
	// one not yet played.
	EXPECT_EQ(g_challengeMailBox.items[0].nDirection, 0);
	EXPECT_EQ(g_challengeMailBox.items[0].nResult, 0);
	Tap(pHub->viewRow.button);
	auto* pView = static_cast<UiFormChallengesView*>(FramesUntilOpen(&FormFactory_ChallengesView));
	ASSERT_NE(pView, nullptr);
	ASSERT_EQ(pView->nRowCount, 1);
	Tap(pView->rows[0].button);
	auto* pAccept = static_cast<UiFormChallengeAccept*>(FramesUntilOpen(&FormFactory_ChallengeAccept));
	ASSERT_NE(pAccept, nullptr);
	EXPECT_EQ(g_eGameType, eGameTypeChallenge);
	EXPECT_EQ(g_challenge.eState, eChallengeFetched);
	EXPECT_EQ(g_challenge.nScoreToBeat, 1000);
	EXPECT_EQ(g_challenge.nPark, 0);
	EXPECT_EQ(g_game.nLastWorld, 0) << "the park was changed to the challenge's";
	Tap(*pAccept->pBottomRightButton);
	ASSERT_TRUE(FramesUntilPlay());
	EXPECT_EQ(g_challenge.eState, eChallengePlaying);
	// Accepting already posts a result, before the run has been played. The outcome follows in a
	// second post after the run.
	EXPECT_EQ(Await(eVlServerPost_SetChallengeResult), eVlServerPostState_Done);

	// Bob scores more than Anna before the time is up.
	EXPECT_EQ(RunUntilTheEnd(1500), 626);
	EXPECT_EQ(g_challenge.eState, eChallengeWon);
	EXPECT_EQ(Await(eVlServerPost_SetChallengeResult), eVlServerPostState_Done);
	EXPECT_NE(FramesUntilOpen(&FormFactory_ChallengeSend), nullptr);

	// Each friend fetches the list again, so the values come from the server and not from what the
	// client still remembers. The result is the same 2 for winner and loser; the direction tells
	// whose side it is.
	for (const Account* pAccount : {&bob, &anna})
	{
		Use(*pAccount);
		ASSERT_TRUE(VlServer_PostGetChallenges());
		ASSERT_EQ(Await(eVlServerPost_GetChallenges), eVlServerPostState_Done);
		ASSERT_EQ(g_challengeMailBox.nCount, 1);
		EXPECT_EQ(g_challengeMailBox.items[0].nDirection, pAccount == &bob ? 0 : 1);
		EXPECT_EQ(g_challengeMailBox.items[0].nResult, 2);
	}
}

}   // namespace
