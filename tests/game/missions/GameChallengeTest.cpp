/*
 * Steps a ten-second challenge and checks when its clock runs, when it stands and what its end
 * does. The fixture sets the challenge up for a logged-in user on a scripted transport, so the
 * report of a win can be counted and read. GameChallenge_Step does most of the work: it takes a
 * click on Record, holds the clock during the countdown, adds to it and closes the run. The last
 * tests cover the Record press, which sets the start, hides two buttons and backs up the run
 * clock.
 */
#include "game/missions/GameChallenge.h"

#include "game/PlayWithScreens.h"
#include "online/VlServer.h"
#include "screens/ScreenFactories.h"
#include "support/FakeTransport.h"

#include <cstring>
#include <string>

namespace
{

class ChallengeClock : public PlayWithScreens
{
protected:
	void SetUp() override
	{
		PlayWithScreens::SetUp();
		g_eGameType = eGameTypeChallenge;
		g_challenge.nChallengeId = 4242;
		g_challenge.fDuration = 10.0f;
		// The reset comes before the transport and login, or it could wipe what is set here.
		VlServer_ResetState();
		VlServer_SetTransport(&transport);
		g_eVlServerLoginStatus = eVlServerLogin_LoggedIn;
		VlServer_nUserId = 5;
		std::strcpy(VlServer_szUserShu, "0123456789abcdef0123456789abcdef");
	}

	void TearDown() override
	{
		// The transport goes with the fixture, so the server code must not keep pointing at it.
		VlServer_SetTransport(nullptr);
		VlServer_ResetState();
		VlServer_nUserId = -1;
		PlayWithScreens::TearDown();
	}

	// Steps until the run has ended (a screen opened); the steps it took, or -1.
	int StepsUntilTheEnd(int nMost)
	{
		// Counting from one makes the result the number of steps taken. The game must not be in
		// the menus beforehand, or the first step would already count as the end.
		for (int n = 1; n <= nMost; ++n)
		{
			GameChallenge_Step(g_game);
			if (g_eGameMode == eGameModeMenus)
				return n;
		}
		return -1;
	}

	int ResultsSent() const
	{
		int nSent = 0;
		for (const FakeTransport::Started& s : transport.started)
			if (s.request.sUrl.find("setChallengeResult") != std::string::npos)
				++nSent;
		return nSent;
	}

	FakeTransport transport;
};

// A run's score against the score to beat, with the state and number of reports expected once the
// clock has run out.
struct RunEndCase
{
	const char* szName;
	int32_t eState;
	int32_t nScore;
	int32_t nScoreToBeat;
	int32_t eStateAfter;
	int nResultsSent;
};

void PrintTo(const RunEndCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class ChallengeRunEnd : public ChallengeClock, public ::testing::WithParamInterface<RunEndCase>
{
};

// The clock counts fixed steps in single precision and ends only past the duration: 626 steps
// for ten seconds.
TEST_P(ChallengeRunEnd, EndsAtThe626thStepOfTenSecondsAndOpensTheChallengeScreen)
{
	const RunEndCase& c = GetParam();
	g_challenge.eState = c.eState;
	g_challenge.nScoreToBeat = c.nScoreToBeat;
	g_nScore = c.nScore;

	// At 0.016 s a step, 625 steps come to about 10.0, which is not past the duration, and the
	// 626th to about 10.016. The limit of 700 keeps a run that does not end from hanging the test.
	EXPECT_EQ(StepsUntilTheEnd(700), 626);
	EXPECT_GT(g_challenge.fClock, 10.0f);
	EXPECT_EQ(g_challenge.eState, c.eStateAfter);
	EXPECT_EQ(OpenedScreen(), &FormFactory_ChallengeSend);
	EXPECT_EQ(ResultsSent(), c.nResultsSent);
	// Last() is dereferenced, so the body is read only where a request is expected.
	if (c.nResultsSent == 1)
	{
		EXPECT_NE(transport.BodyText(*transport.Last()).find("challengeId=4242&challengeResult=1&"), std::string::npos);
	}
}

// A tie is lost: 501 against 500 wins, 500 against 500 does not. Of these cases only the win sends
// a report, with result 1.
INSTANTIATE_TEST_SUITE_P(Runs, ChallengeRunEnd, ::testing::Values(
	RunEndCase{"recording", eChallengeRecording, 500, 0, eChallengeRecorded, 0},
	RunEndCase{"reply that wins", eChallengePlaying, 501, 500, eChallengeWon, 1},
	RunEndCase{"reply that ties", eChallengePlaying, 500, 500, eChallengeLost, 0},
	RunEndCase{"reply that loses", eChallengePlaying, 20, 500, eChallengeLost, 0}));

struct StandStillCase
{
	const char* szName;
	GameType eType;
	int32_t eState;
	float fCountdown;
};

void PrintTo(const StandStillCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class ChallengeClockStands : public ChallengeClock, public ::testing::WithParamInterface<StandStillCase>
{
};

TEST_P(ChallengeClockStands, WithoutARunningChallengeOrWhileTheCountdownRuns)
{
	const StandStillCase& c = GetParam();
	g_eGameType = c.eType;
	g_challenge.eState = c.eState;
	// One running step of 0.016 would carry 9.999 past ten and end the run, so a clock that moves
	// at all is noticed.
	g_challenge.fClock = 9.999f;
	g_fReadySetGoTime = c.fCountdown;
	aButtons[eHudButtonRecord].nFlags |= k_nHudButtonClicked;

	// The countdown stays above zero for all ten steps because GameChallenge_Step does not count
	// it down; otherwise the 0.016 case would start its clock after the first.
	for (int n = 0; n < 10; ++n)
		GameChallenge_Step(g_game);
	EXPECT_EQ(g_challenge.fClock, 9.999f);
	EXPECT_EQ(g_challenge.eState, c.eState);
	EXPECT_EQ(g_eGameMode, eGameModePlay);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChallengeClockStands, ::testing::Values(
	StandStillCase{"recording in the countdown", eGameTypeChallenge, eChallengeRecording, 0.5f},
	StandStillCase{"reply in the countdown", eGameTypeChallenge, eChallengePlaying, 0.016f},
	StandStillCase{"record pressed in the countdown", eGameTypeChallenge, eChallengeNew, 1.0f},
	StandStillCase{"recorded", eGameTypeChallenge, eChallengeRecorded, 0.0f},
	StandStillCase{"fetched", eGameTypeChallenge, eChallengeFetched, 0.0f},
	StandStillCase{"won", eGameTypeChallenge, eChallengeWon, 0.0f},
	StandStillCase{"free skate", eGameTypeFreeSkate, eChallengePlaying, 0.0f},
	StandStillCase{"mission", eGameTypeMission, eChallengeRecording, 0.0f}));

TEST_F(ChallengeClock, RecordStartsTheRunWhereTheBoardStands)
{
	const VL::Vec3 v3Start(12.0f, 0.6f, -7.0f);
	// The board moves and, with the line after this, spins when Record is pressed, so the
	// standstill checked below must come from the press.
	BoardOnGround_Place(*pBody, v3Start, VL::Vec3(4.0f, 0.0f, 3.0f));
	pBody->v3AngularVelocity = VL::Vec3(0.0f, 1.5f, 0.0f);
	VL::MFrame turned = pBody->frame;
	turned.m33Rotation.SetRotation(VL::Vec3(0.0f, 1.0f, 0.0f), 0.7f);
	pBody->SetFrame(turned);
	camera.transform.v3Translation = VL::Vec3(12.0f, 4.0f, -12.0f);
	g_nScore = 900;
	g_game.nPlayTick = 3000;
	g_fLevelTime = 48.0f;
	g_challenge.fClock = 3.0f;
	for (RecentTrickEntry& entry : g_pRecentTrickBuffer)
		entry = RecentTrickEntry{17, 12.0f, 0.25f, 2};
	g_buffer.nFrames = 40;
	HudButton& record = aButtons[eHudButtonRecord];

	// Nothing until the button is clicked.
	GameChallenge_Step(g_game);
	EXPECT_EQ(g_challenge.eState, eChallengeNew);
	EXPECT_EQ(g_nScore, 900);

	record.nFlags |= k_nHudButtonClicked;
	record.nTouchMask = 1;
	GameChallenge_Step(g_game);
	EXPECT_EQ(g_challenge.eState, eChallengeRecording);
	EXPECT_EQ(record.nFlags & k_nHudButtonClicked, 0u) << "the click is taken";
	EXPECT_EQ(record.nTouchMask, 0u);
	EXPECT_EQ(g_challenge.fClock, 0.0f);
	EXPECT_EQ(g_buffer.nFrames, 0) << "the recording starts here";
	EXPECT_EQ(pBody->v3Velocity, VL::k_v3Zero);
	EXPECT_EQ(pBody->v3AngularVelocity, VL::k_v3Zero);
	EXPECT_EQ(pBody->frame.v3Translation, v3Start) << "the board stays where it is";
	EXPECT_EQ(g_challenge.start.v3Position, v3Start);
	// Angles are compared through the rotation they make. For a turn about y alone, x and z of
	// this row settle the heading, and the tolerance allows for the trip through angles.
	EXPECT_NEAR(g_challenge.start.angles.GetRotation().row[2].x, turned.m33Rotation.row[2].x, 1e-5f);
	EXPECT_NEAR(g_challenge.start.angles.GetRotation().row[2].z, turned.m33Rotation.row[2].z, 1e-5f);
	EXPECT_EQ(g_challenge.start.v3CameraPosition, camera.transform.v3Translation);
	EXPECT_EQ(g_fReadySetGoTime, 2.25f);
	EXPECT_EQ(g_nScore, 0);
	for (const RecentTrickEntry& entry : g_pRecentTrickBuffer)
	{
		EXPECT_EQ(entry.nCode, 720u);
		EXPECT_EQ(entry.fTimer, 0.0f);
		EXPECT_EQ(entry.fMultiplier, 1.0f);
		EXPECT_EQ(entry.nFamily, 0);
	}
	EXPECT_EQ(g_eGameMode, eGameModePlay);

	// The clock waits for the countdown.
	GameChallenge_Step(g_game);
	EXPECT_EQ(g_challenge.fClock, 0.0f);
}

// The Record and Reset buttons are the wait for Record's: once the run records, a touch where
// Record was must not reach a button, nor may Reset be held in the middle of the run.
TEST_F(ChallengeClock, RecordHidesTheRecordAndResetButtonsForTheRun)
{
	// Brings the buttons to their waiting state first; without this the hidden flags found later
	// might not come from the press.
	g_game.SetButtonVisibility();
	HudButton& record = aButtons[eHudButtonRecord];
	HudButton& reset = aButtons[eHudButtonReset];
	ASSERT_EQ(record.nFlags & k_nHudButtonHidden, 0u);
	ASSERT_EQ(reset.nFlags & k_nHudButtonHidden, 0u);

	record.nFlags |= k_nHudButtonClicked;
	GameChallenge_Step(g_game);
	ASSERT_EQ(g_challenge.eState, eChallengeRecording);
	EXPECT_NE(record.nFlags & k_nHudButtonHidden, 0u);
	EXPECT_NE(reset.nFlags & k_nHudButtonHidden, 0u);
}

// Leaving the recorded challenge must not carry its ten seconds of steps into free skate: the clock
// of the Record press is kept for the way back.
TEST_F(ChallengeClock, RecordKeepsTheRunClockOfItsStartForTheWayBack)
{
	g_game.nPlayTick = 3000;
	g_fLevelTime = 48.0f;
	aButtons[eHudButtonRecord].nFlags |= k_nHudButtonClicked;
	GameChallenge_Step(g_game);
	EXPECT_EQ(g_game.runClockBackup.bValid, 1);
	EXPECT_EQ(g_game.runClockBackup.nPlayTick, 3000);
	EXPECT_EQ(g_game.runClockBackup.fLevelTime, 48.0f);

	g_game.nPlayTick += 626;
	g_fLevelTime += 10.016f;
	// The way out here is ExitReplay, which returns the clock as ExitChallenge does: the 626 steps
	// are dropped and the tick is 3000 again.
	g_game.ExitReplay();
	EXPECT_EQ(g_game.nPlayTick, 3000);
	EXPECT_EQ(g_fLevelTime, 48.0f);
}

}   // namespace
