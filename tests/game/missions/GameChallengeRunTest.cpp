/*
 * Drives a challenge through start, retry, placement and exit, and checks the game state and
 * server requests left behind. The fixture logs a user in on a scripted transport, fills the
 * global challenge record and saves globals it must put back. Tests first spoil the score, clock
 * and trick buffer, so a reset that did not happen shows up. Shared checks hold the board and
 * camera against the start kept in the challenge record. The later tests follow the run clock,
 * which is backed up when a challenge takes over and returned on leaving.
 */
#include "game/missions/GameChallenge.h"

#include "board/TrickPath.h"
#include "game/PlayWithScreens.h"
#include "game/camera/StartPlacement.h"
#include "game/missions/PlayerPositionBackup.h"
#include "game/replay/ReplayCompressed.h"
#include "online/VlServer.h"
#include "online/VlServerReplies.h"
#include "support/FakeTransport.h"
#include "support/GhostRecording.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{

// Copied with strcpy into VlServer_szUserShu, so its 32 characters and the terminator have to fit
// that array.
constexpr const char* k_szCredential = "0123456789abcdef0123456789abcdef";

// A challenge in play on flat ground, logged in as user 5 on a scripted transport.
class ChallengeRun : public PlayWithScreens
{
protected:
	void SetUp() override
	{
		PlayWithScreens::SetUp();
		VlServer_ResetState();
		VlServer_SetTransport(&transport);
		g_eVlServerLoginStatus = eVlServerLogin_LoggedIn;
		g_eVlServerLoginType = eVlServerLoginType_Social;
		VlServer_nUserId = 5;
		std::strcpy(VlServer_szUserShu, k_szCredential);
		g_eGameType = eGameTypeChallenge;
		g_challenge.nChallengeId = 4242;
		g_challenge.fDuration = 10.0f;
		g_challenge.nRespawnLimit = 10;
		g_challenge.start.v3Position = VL::Vec3(3.0f, 0.6f, 4.0f);
		g_challenge.start.angles = VL::EulerAngles(0.0f, 0.8f, 0.0f);
		g_challenge.start.v3CameraPosition = VL::Vec3(3.0f, 2.6f, 10.0f);
		nNumRespawnsBefore = g_nNumRespawns;
		bHudMessagesBefore = g_game.bHudMessages;
		nCameraModeBefore = g_game.nCameraMode;
		positionBefore = g_playerPosBackUp;
	}

	void TearDown() override
	{
		// The transport is a member that dies with the fixture, so the server code must let go of
		// it before then.
		VlServer_SetTransport(nullptr);
		VlServer_ResetState();
		VlServer_nUserId = -1;
		VlServer_szUserShu[0] = '\0';
		g_nNumRespawns = nNumRespawnsBefore;
		g_game.bHudMessages = bHudMessagesBefore;
		g_game.nCameraMode = nCameraModeBefore;
		g_playerPosBackUp = positionBefore;
		Tricks_ClearPath();
		PlayWithScreens::TearDown();
	}

	// The bodies of the requests to one script, oldest first.
	std::vector<std::string> BodiesTo(const char* szScript) const
	{
		// The script name is matched anywhere in the URL, and no match gives an empty list.
		std::vector<std::string> bodies;
		for (const FakeTransport::Started& s : transport.started)
			if (s.request.sUrl.find(szScript) != std::string::npos)
				bodies.push_back(transport.BodyText(s));
		return bodies;
	}

	// The rotation is held against StartPlacement_StartFrame, so this shows that the placement
	// agrees with that function, not that the angles are converted rightly.
	void ExpectBoardAndCameraAtTheStart() const
	{
		const VL::MFrame start = StartPlacement_StartFrame(g_challenge.start);
		EXPECT_EQ(pBody->frame.v3Translation, g_challenge.start.v3Position);
		for (int r = 0; r < 3; ++r)
			for (int c = 0; c < 3; ++c)
				EXPECT_NEAR(pBody->frame.m33Rotation[r][c], start.m33Rotation[r][c], 1e-6f);
		EXPECT_EQ(pBody->v3Velocity, VL::k_v3Zero);
		EXPECT_EQ(pBody->v3AngularVelocity, VL::k_v3Zero);
		EXPECT_EQ(camera.transform.v3Translation, g_challenge.start.v3CameraPosition);
		EXPECT_EQ(camera.v3Anchor, g_challenge.start.v3CameraPosition);
	}

	// A cleared entry is not all zeros: the code is 720 and the multiplier 1, so zeroing the
	// buffer's memory would fail here.
	static void ExpectRecentTricksCleared()
	{
		for (const RecentTrickEntry& entry : g_pRecentTrickBuffer)
		{
			EXPECT_EQ(entry.nCode, 720u);
			EXPECT_EQ(entry.fTimer, 0.0f);
			EXPECT_EQ(entry.fMultiplier, 1.0f);
			EXPECT_EQ(entry.nFamily, 0);
		}
	}

	// Moves the score, countdown, clock and trick entries away from their reset values, for
	// example a countdown of 0 against 2.25. Otherwise the later checks could pass on a start that
	// resets nothing.
	static void DirtyTheRun()
	{
		g_nScore = 777;
		g_fReadySetGoTime = 0.0f;
		g_challenge.fClock = 6.5f;
		for (RecentTrickEntry& entry : g_pRecentTrickBuffer)
			entry = RecentTrickEntry{17, 12.0f, 0.25f, 2};
	}

	FakeTransport transport;
	int32_t nNumRespawnsBefore = 0;
	uint8_t bHudMessagesBefore = 0;
	int32_t nCameraModeBefore = 0;
	PlayerPositionBackup positionBefore;
};

// Starts from the menus, in free skate and with the board moving elsewhere, so type, mode, state
// and placement all have to come from Game_StartChallengePlay. The attempt goes out as result -1,
// before the run has an outcome.
TEST_F(ChallengeRun, StartingTheReceiversRunReportsAnAttemptAndRunsFromTheStart)
{
	BoardOnGround_Place(*pBody, VL::Vec3(-20.0f, 0.6f, 9.0f), VL::Vec3(5.0f, 0.0f, 1.0f));
	DirtyTheRun();
	g_nNumRespawns = 4;
	g_eGameMode = eGameModeMenus;
	g_eGameType = eGameTypeFreeSkate;
	g_challenge.eState = eChallengeFetched;

	Game_StartChallengePlay();

	const std::vector<std::string> results = BodiesTo("setChallengeResult");
	ASSERT_EQ(results.size(), 1u);
	// The ampersand after -1 closes the value, so a result such as -12 would not match.
	EXPECT_NE(results[0].find("challengeId=4242&challengeResult=-1&"), std::string::npos);
	EXPECT_EQ(g_eGameType, eGameTypeChallenge);
	EXPECT_EQ(g_eGameMode, eGameModePlay);
	EXPECT_EQ(g_challenge.eState, eChallengePlaying);
	EXPECT_EQ(g_challenge.fClock, 0.0f);
	EXPECT_EQ(g_fReadySetGoTime, 2.25f);
	EXPECT_EQ(g_nNumRespawns, 0);
	EXPECT_EQ(g_nScore, 0);
	ExpectRecentTricksCleared();
	ExpectBoardAndCameraAtTheStart();
}

// A state in which retry is pressed and what follows. The last two fields count what the one call
// adds: requests sent and respawns.
struct RetryCase
{
	const char* szName;
	int32_t eState;
	int32_t eStateAfter;
	int nAttemptsReported;
	int nRespawnsAdded;
};

// googletest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// RetryCase; failures then name the case instead of dumping its bytes.
void PrintTo(const RetryCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class ChallengeRetry : public ChallengeRun, public ::testing::WithParamInterface<RetryCase>
{
};

TEST_P(ChallengeRetry, StartsTheRunAgainFromItsStart)
{
	const RetryCase& c = GetParam();
	BoardOnGround_Place(*pBody, VL::Vec3(-20.0f, 0.6f, 9.0f), VL::Vec3(5.0f, 0.0f, 1.0f));
	DirtyTheRun();
	// With nine used and a limit of ten, the won and lost cases go to 10 and the others stay at 9.
	g_nNumRespawns = 9;
	g_challenge.eState = c.eState;
	g_game.bCrashed = 1;
	g_game.fCrashTime = 1.0f;
	// A click left on Record is planted so that the retry has to drop it; GameChallenge_Step would
	// take it as the order to record when the state is eChallengeNew.
	HudButton& record = aButtons[eHudButtonRecord];
	record.nFlags |= k_nHudButtonClicked;
	record.nTouchMask = 1;

	Game_ChallengeSendRetry();

	EXPECT_EQ(g_challenge.eState, c.eStateAfter);
	EXPECT_EQ(int(BodiesTo("setChallengeResult").size()), c.nAttemptsReported);
	EXPECT_EQ(g_nNumRespawns, 9 + c.nRespawnsAdded) << "a retry is not held to the respawn limit";
	EXPECT_EQ(g_game.bCrashed, 0) << "the crash in progress is over";
	EXPECT_EQ(record.nFlags & k_nHudButtonClicked, 0u);
	EXPECT_EQ(record.nTouchMask, 0u);
	EXPECT_EQ(g_eGameType, eGameTypeChallenge);
	EXPECT_EQ(g_challenge.fClock, 0.0f);
	EXPECT_EQ(g_fReadySetGoTime, 2.25f);
	EXPECT_EQ(g_nScore, 0);
	ExpectRecentTricksCleared();
	ExpectBoardAndCameraAtTheStart();
}

// Won and lost lead to a new counted attempt. The other three go to eChallengeRecording without a
// request, the receiver in mid-run among them.
INSTANTIATE_TEST_SUITE_P(States, ChallengeRetry, ::testing::Values(
	RetryCase{"won", eChallengeWon, eChallengePlaying, 1, 1},
	RetryCase{"lost", eChallengeLost, eChallengePlaying, 1, 1},
	RetryCase{"sender after the run", eChallengeRecorded, eChallengeRecording, 0, 0},
	RetryCase{"sender while recording", eChallengeRecording, eChallengeRecording, 0, 0},
	RetryCase{"receiver in the run", eChallengePlaying, eChallengeRecording, 0, 0}));

TEST_F(ChallengeRun, ZeroAnglesPutTheBoardUnturned)
{
	g_challenge.start.angles = VL::EulerAngles(0.0f, 0.0f, 0.0f);
	GameChallenge_PlaceAtStart();
	for (int r = 0; r < 3; ++r)
		for (int c = 0; c < 3; ++c)
			EXPECT_FLOAT_EQ(pBody->frame.m33Rotation[r][c], r == c ? 1.0f : 0.0f);
}

TEST_F(ChallengeRun, TheCameraLooksAtTheStartFromItsStartPosition)
{
	g_challenge.start.v3Position = VL::Vec3(0.0f, 0.0f, 0.0f);
	g_challenge.start.v3CameraPosition = VL::Vec3(3.0f, 4.0f, 0.0f);
	GameChallenge_PlaceAtStart();
	// f = (start - camera) / |start - camera| = (-0.6, -0.8, 0).
	const VL::Mat33& rows = camera.transform.m33Rotation;
	EXPECT_NEAR(rows[2].x, 0.6f, 1e-6f);
	EXPECT_NEAR(rows[2].y, 0.8f, 1e-6f);
	EXPECT_NEAR(rows[2].z, 0.0f, 1e-6f);
	// x row (-f.z, 0, f.x) normalised: (0, 0, -1).
	EXPECT_NEAR(rows[0].x, 0.0f, 1e-6f);
	EXPECT_NEAR(rows[0].z, -1.0f, 1e-6f);
	// The up row is fixed by the other two: (0.6, 0.8, 0) x (0, 0, -1) = (-0.8, 0.6, 0), with y
	// positive, so the view is not upside down.
	const VL::Vec3 y = rows[2].Cross(rows[0]);
	EXPECT_NEAR(rows[1].x, y.x, 1e-6f);
	EXPECT_NEAR(rows[1].y, y.y, 1e-6f);
	EXPECT_NEAR(rows[1].z, y.z, 1e-6f);
}

// Closer than the square root of 0.001 there is no direction to look in: the camera keeps its rows.
TEST_F(ChallengeRun, ACameraOnTopOfTheStartIsNotTurned)
{
	// A slanted look that does not match the positions below, so finding the same rows afterwards
	// shows they were left alone.
	const VL::Mat33 before = Camera_LookRows(VL::Vec3(0.3f, 0.2f, 0.9f), VL::k_v3UnitY);
	camera.transform.m33Rotation = before;
	g_challenge.start.v3Position = VL::Vec3(1.0f, 1.0f, 1.0f);
	// 0.03 squared is 0.0009, under the limit of 0.001; the 0.04 used further down gives 0.0016
	// and is over it.
	g_challenge.start.v3CameraPosition = VL::Vec3(1.0f, 1.0f, 1.0f + 0.03f);
	GameChallenge_PlaceAtStart();
	for (int r = 0; r < 3; ++r)
		for (int c = 0; c < 3; ++c)
			EXPECT_EQ(camera.transform.m33Rotation[r][c], before[r][c]);
	EXPECT_EQ(camera.transform.v3Translation, g_challenge.start.v3CameraPosition);

	g_challenge.start.v3CameraPosition = VL::Vec3(1.0f, 1.0f, 1.0f + 0.04f);
	GameChallenge_PlaceAtStart();
	EXPECT_NEAR(camera.transform.m33Rotation[2].z, 1.0f, 1e-6f) << "far enough to look along -z";
}

struct ExitCase
{
	const char* szName;
	bool bRestorePosition;
	bool bMessagesOption;
};

void PrintTo(const ExitCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class ChallengeExit : public ChallengeRun, public ::testing::WithParamInterface<ExitCase>
{
};

TEST_P(ChallengeExit, ReturnsToFreeSkatingWithTheTrickStateCleared)
{
	const ExitCase& c = GetParam();
	const VL::Vec3 v3Saved(30.0f, 0.6f, 30.0f), v3Now(-5.0f, 0.6f, 2.0f);
	// The backup is taken at one place and the board then moved to another, so the two ways of
	// leaving end at positions that can be told apart.
	BoardOnGround_Place(*pBody, v3Saved);
	g_game.BackupPlayerPosition();
	BoardOnGround_Place(*pBody, v3Now);
	g_game.bHudMessages = c.bMessagesOption ? 1 : 0;
	g_game.nCameraMode = 2;
	g_fReadySetGoTime = 1.5f;
	g_challenge.eState = eChallengeWon;
	g_challenge.nScoreToBeat = 1234;
	const ChallengeInfo challengeBefore = g_challenge;
	g_trickPath.nCount = 3;
	g_hud.nMessageCount = 1;
	g_hud.messages[0].nFlags = k_nHudMessagePinned;
	g_hud.messages[0].nGroup = g_hud.nMessageGroup;
	// The HUD switch starts opposite to the option, so the exit has to copy the option over.
	g_hud.bMessagesEnabled = c.bMessagesOption ? 0 : 1;

	g_game.ExitChallenge(c.bRestorePosition);

	EXPECT_EQ(g_eGameType, eGameTypeFreeSkate);
	EXPECT_EQ(g_fReadySetGoTime, 0.0f);
	EXPECT_EQ(pBody->frame.v3Translation, c.bRestorePosition ? v3Saved : v3Now);
	EXPECT_EQ(g_trickPath.nCount, 0);
	EXPECT_EQ(g_hud.messages[0].nFlags & k_nHudMessagePinned, 0u) << "held messages fade";
	EXPECT_EQ(g_hud.bMessagesEnabled, c.bMessagesOption ? 1 : 0);
	EXPECT_EQ(camera.nViewPending, 2);
	EXPECT_EQ(camera.fViewBlendTime, 0.5f);
	EXPECT_EQ(std::memcmp(&g_challenge, &challengeBefore, sizeof(ChallengeInfo)), 0) << "the record is kept";
}

INSTANTIATE_TEST_SUITE_P(Ways, ChallengeExit, ::testing::Values(
	ExitCase{"where it stands, messages on", false, true},
	ExitCase{"back to the saved position, messages off", true, false}));

// Only a run clock taken when the challenge took the board comes back, and only once.
TEST_F(ChallengeRun, LeavingRestoresOnlyAMarkedRunClock)
{
	// None marked: the clock stays.
	g_game.nPlayTick = 5000;
	g_fLevelTime = 80.0f;
	g_game.ExitChallenge(false);
	EXPECT_EQ(g_game.nPlayTick, 5000);
	EXPECT_EQ(g_fLevelTime, 80.0f);

	// Record marks it; the run moves on; leaving takes Record's clock, once.
	g_eGameType = eGameTypeChallenge;
	// The exit above changed the type to free skate, so it has to be a challenge again before a
	// click on Record counts.
	g_challenge.eState = eChallengeNew;
	aButtons[eHudButtonRecord].nFlags |= k_nHudButtonClicked;
	// This flag belongs to the backup too: false when Record is pressed, true during the run, and
	// false again after leaving.
	g_bCoapingGrindHackTail = false;
	GameChallenge_Step(g_game);
	g_game.nPlayTick += 626;
	g_fLevelTime += 10.0f;
	g_bCoapingGrindHackTail = true;
	g_game.ExitChallenge(true);
	EXPECT_EQ(g_game.nPlayTick, 5000);
	EXPECT_EQ(g_fLevelTime, 80.0f);
	EXPECT_FALSE(g_bCoapingGrindHackTail);
	// Taking the clock back uses up the backup; otherwise the exit below would throw the tick from
	// 6000 back to 5000.
	EXPECT_EQ(g_game.runClockBackup.bValid, 0);
	g_game.nPlayTick = 6000;
	g_game.ExitChallenge(false);
	EXPECT_EQ(g_game.nPlayTick, 6000) << "the mark was used";
}

TEST_F(ChallengeRun, LeavingAfterAFetchTakesTheFetchsClock)
{
	// The clock as the fetch finds it. Processing the reply backs it up, and the larger values set
	// afterwards must be dropped on leaving.
	g_game.nPlayTick = 700;
	g_fLevelTime = 11.0f;
	GhostRecording_Record(200, VL::Vec3(0.0f, 0.6f, 0.0f), VL::Vec3(0.0f, 0.0f, 0.05f));
	ReplayCompressedHeader* pHeader = Replay::Compress(0, 0);
	ASSERT_NE(pHeader, nullptr);
	// The bytes are copied out so that the block can be altered and handed over like a received
	// one, with its length taken from its header.
	std::vector<uint8_t> block(reinterpret_cast<uint8_t*>(pHeader),
		reinterpret_cast<uint8_t*>(pHeader) + Replay_GetStoredLength(pHeader));
	// A sent challenge carries its duration and a clock inside it, as the sender writes them.
	const float afChallenge[2] = {10.0f, 5.0f};
	// The two floats go in at byte 36, duration first, so the block has to be at least 44 bytes
	// long. A clock of 5 lies within the duration of 10.
	std::memcpy(block.data() + 36, afChallenge, sizeof(afChallenge));
	ASSERT_EQ(VlServer_ProcessReceivedData(eVlServerPost_GetChallenge, block.data(), int(block.size())),
		eVlServerPostState_Done);
	g_game.nPlayTick = 9999;
	g_fLevelTime = 99.0f;
	g_game.ExitChallenge(false);
	EXPECT_EQ(g_game.nPlayTick, 700);
	EXPECT_EQ(g_fLevelTime, 11.0f);
}

}   // namespace

namespace
{

// Another login's progress replaces this one's: the challenge of the old login ends where it stands.
TEST_F(ChallengeRun, AnAccountChangeLeavesTheChallenge)
{
	g_eVlServerLoginStatus = eVlServerLogin_LoggedOut;
	g_eVlServerLoginType = eVlServerLoginType_None;
	VlServer_nUserId = -1;
	const VL::Vec3 v3Now(-5.0f, 0.6f, 2.0f);
	BoardOnGround_Place(*pBody, v3Now);
	g_challenge.eState = eChallengePlaying;
	g_fReadySetGoTime = 1.5f;
	g_game.nPlayTick = 900;
	// Backs up tick 900 as a take-over would; the 1500 set next plays the part of the run's own
	// steps and must be dropped.
	g_game.BackupRunClock();
	g_game.nPlayTick = 1500;

	g_game.OnServerAccountChange();

	EXPECT_EQ(g_eGameType, eGameTypeFreeSkate);
	EXPECT_EQ(g_fReadySetGoTime, 0.0f);
	EXPECT_EQ(g_game.nPlayTick, 900) << "the run clock of the take-over";
	EXPECT_EQ(pBody->frame.v3Translation, v3Now) << "the board stays where it is";
	// The record keeps its state, and the change of game type is enough to stop the run:
	// GameChallenge_Step leaves the clock alone in free skate even with this state.
	EXPECT_EQ(g_challenge.eState, eChallengePlaying);
}

}   // namespace
