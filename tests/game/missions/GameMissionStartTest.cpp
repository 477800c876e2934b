/*
 * Checks how a mission starts and how a follow is rated, by setting the globals an earlier run
 * would have left, making a call on the game and reading those globals back. The intro tests build
 * a demonstration block, write it to the support folder, sometimes damaged, and look at which
 * state the mission ends in. The run tests call StartMission directly with a hand-made start,
 * recording or ghost. The last ones rate a finished follow and hold the rating back while a trick
 * is going on. Because the state is global, the order of set-up, call and clean-up matters in
 * these tests.
 */
#include "game/frame/Game.h"

#include "game/MissionStartFixture.h"
#include "game/hud/Notifications.h"
#include "game/missions/PlayerPositionBackup.h"
#include "game/replay/ReplayPose.h"
#include "game/tricks/AchievementState.h"
#include "game/tricks/Achievements.h"
#include "screens/ScreenFactories.h"
#include "support/SaveFileBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <limits>
#include <string>

namespace
{

TEST_F(MissionStart, AnIntroWithoutADemonstrationShowsTheStartFrame)
{
	// A null demonstration file selects the branch that places the board at the mission's own
	// start frame.
	EnterFirst([](const MissionInfo& m) { return m.szDemoFile == nullptr; });
	// These four values are deliberately not zero. The intro must clear the state, the objective
	// count and the pending notifications, yet leave bFromTutorial at 1, and zeros here could not
	// show the difference.
	g_missionState.bFromTutorial = 1;
	g_missionState.nState = 5;
	g_missionState.nObjectiveCount = 3;
	g_notificationSC.nPending = 40;
	// Copied before the call because the intro moves the board; the backup is compared with this
	// place, not with the new one.
	const VL::MFrame before = pBody->frame;
	const int32_t nUpdates = camera.nUpdateCount;

	g_game.StartMissionIntro();

	const VL::MFrame& start = Running().startFrame;
	EXPECT_EQ(g_eGameType, eGameTypeMission);
	EXPECT_EQ(g_missionState.nState, 0);
	EXPECT_EQ(g_missionState.nObjectiveCount, 0);
	EXPECT_EQ(g_missionState.bFromTutorial, 1) << "who opened the intro is kept";
	EXPECT_EQ(g_notificationSC.nPending, 0);
	ExpectVec3Near(g_playerPosBackUp.boardFrame.v3Translation, before.v3Translation, "the player's place is kept");
	ExpectVec3Near(pBody->frame.v3Translation, start.v3Translation, "board at the start");
	ExpectVec3Near(pBody->frame.m33Rotation[2], start.m33Rotation[2], "board facing the start's way");
	ExpectVec3Near(pBody->v3Velocity, VL::k_v3Zero, "board standing");
	// Measured against the count taken before the call, so updates made during set-up do not
	// matter.
	EXPECT_EQ(camera.nUpdateCount, nUpdates + 2);
	EXPECT_EQ(camera.fSwingTime, 100.0f) << "the second update runs with the swing ended";
	// The dot product is positive on the side that row 2 of the start's rotation points to. With
	// that row at (0, 0, 1), a camera 5 units along +z from the start gives 5 and passes, while
	// one at -z fails.
	EXPECT_GT((camera.transform.v3Translation - start.v3Translation).Dot(start.m33Rotation[2]), 0.0f)
		<< "the camera stands behind the board";
	EXPECT_EQ(g_missionState.bHasStart, 1);
	ExpectVec3Near(g_missionState.v3StartPosition, start.v3Translation, "start position");
	// The mission keeps its start as Euler angles and the start frame holds a matrix, so the
	// expected yaw is derived from the matrix first.
	VL::EulerAngles angles;
	angles.Initialise(start.m33Rotation);
	EXPECT_FLOAT_EQ(g_missionState.eaStartAngles.y, angles.y);
	ExpectVec3Near(g_missionState.v3StartCameraPosition, camera.transform.v3Translation, "start camera");
	EXPECT_TRUE(UiFormPopupMessage::s_strMessage.GetLength() == 0) << "nothing to report";
}

// The counterpart of the plain intro: here the start position, angles and camera come from the
// demonstration's data, and nState becomes 1 where the plain intro leaves 0.
TEST_F(MissionStart, ADecodableDemonstrationPlaysFromItsHeadersStart)
{
	EnterFirst([](const MissionInfo& m) { return MissionStart_HasADemonstration(m) && m.eType == eMissionRepeatGhost; });
	const std::string sBlock = DemonstrationBlock();
	ASSERT_FALSE(sBlock.empty());
	ASSERT_TRUE(WriteDemonstration(sBlock));
	// A leftover view number, so that the 0 expected below has to come from the intro.
	camera.nViewPending = 9;

	StartIntroFromTheSupportFolder();

	EXPECT_EQ(g_missionState.nState, 1);
	EXPECT_EQ(g_missionState.bHasStart, 1);
	ExpectVec3Near(g_missionState.v3StartPosition, k_v3DemoStart, "start position");
	EXPECT_FLOAT_EQ(g_missionState.eaStartAngles.y, k_eaDemoStart.y);
	ExpectVec3Near(g_missionState.v3StartCameraPosition, k_v3DemoCamera, "start camera");
	EXPECT_EQ(camera.nViewPending, 0) << "the view goes back to the first";
	EXPECT_GT(g_buffer.nFrames, 0) << "the demonstration is in the recording";
	// The expected count is taken again from the recording, so it follows the demonstration's
	// contents. The check after it rules out that both counts agree by being zero.
	EXPECT_EQ(g_missionState.nGhostTricks, MissionState_CountGhostTricks(g_buffer, false));
	EXPECT_GT(g_missionState.nGhostTricks, 0);
	ExpectVec3Near(pBody->frame.v3Translation, k_v3DemoStart, "playback starts at the start");
	// A demonstration that decodes stays on disk; the failure cases further down expect a damaged
	// one to be removed.
	EXPECT_TRUE(std::filesystem::exists(SupportPath()));
	EXPECT_TRUE(UiFormPopupMessage::s_strMessage.GetLength() == 0);
}

TEST_F(MissionStart, ADemonstrationStartsTheLongJumpOver)
{
	// The player last touched ground far from where the demonstration will leave the board.
	const AchievementState saved = g_achievementState;
	// Stands for a jump left open at tick 290 and a streak of 2. If the intro kept them, the
	// board's landing after the demonstration would be measured from this distant take-off.
	g_achievementState.nTakeOffTick = 290;
	g_achievementState.v3TakeOffPosition = VL::Vec3(400.0f, 0.5f, -300.0f);
	g_achievementState.nKickflipStreak = 2;
	EnterFirst([](const MissionInfo& m) { return MissionStart_HasADemonstration(m) && m.eType == eMissionRepeatGhost; });
	const std::string sBlock = DemonstrationBlock();
	ASSERT_FALSE(sBlock.empty());
	ASSERT_TRUE(WriteDemonstration(sBlock));
	ASSERT_LE(Achievement_GetProgress(eAchievementLongJump), 1.0f);

	StartIntroFromTheSupportFolder();

	// The result is copied and the global put back before the remaining checks, since a failing
	// ASSERT_EQ returns from the test at once and would skip a later restore.
	const AchievementState after = g_achievementState;
	g_achievementState = saved;
	ASSERT_EQ(g_missionState.nState, 1) << "the demonstration plays";
	EXPECT_EQ(after.nTakeOffTick, -1) << "the first landing after the intro is no jump's end";
	EXPECT_EQ(after.nKickflipStreak, 0);
}

// Selects how the test below prepares the demonstration file. Each value has its own effect on the
// bytes written, and Missing writes nothing.
enum class DemoFile
{
	Missing,
	NotOurs,
	Undecodable,
	BadSum,
	StartNaN,         // another player's demonstration with a start no park has
	CameraInfinite,
};

// One prepared file and game mode with the expected outcome. bFileStays has no effect for
// DemoFile::Missing, where the test skips the check on the file.
struct DemoFailureCase
{
	const char* szName;
	DemoFile eFile;
	GameMode eMode;
	bool bPopup;
	bool bFileStays;
};

// GoogleTest finds PrintTo through the argument's namespace and uses it to show the parameter.
// Without it a failure would list the struct's raw bytes, so it has to stay beside the type.
void PrintTo(const DemoFailureCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

// WithParamInterface adds just the parameter. Using TestWithParam here would bring in a second
// testing::Test base, because MissionStart already is a test fixture.
class MissionStartFailure : public MissionStart, public ::testing::WithParamInterface<DemoFailureCase>
{
};

// Every case must end with no start, no decoded frames and nState 0; what varies is whether the
// player is told and whether the file survives.
TEST_P(MissionStartFailure, ReportsOnlyInTheMenusAndDropsADamagedDownload)
{
	const DemoFailureCase& c = GetParam();
	EnterFirst([](const MissionInfo& m) { return MissionStart_HasADemonstration(m); });
	// Not const, since several cases damage the block in place before it is written.
	std::string sBlock = DemonstrationBlock();
	ASSERT_FALSE(sBlock.empty());
	switch (c.eFile)
	{
	case DemoFile::Missing:
		break;
	case DemoFile::NotOurs:
		// Writes 1 as the first word, where the bad sum case writes 0. This file is expected to be
		// left alone: it stays on disk and raises no popup even in the menus.
		ASSERT_TRUE(temp.WriteDocument(Running().szDemoFile, SaveFileBytes().S32(1).Bytes(sBlock).Scrambled(true)));
		break;
	case DemoFile::Undecodable:
		sBlock[0] = char(99);   // a block version this game cannot read
		ASSERT_TRUE(WriteDemonstration(sBlock));
		break;
	case DemoFile::StartNaN:
	case DemoFile::CameraInfinite:
	{
		const float fValue = c.eFile == DemoFile::StartNaN ? std::numeric_limits<float>::quiet_NaN()
															: std::numeric_limits<float>::infinity();
		// The start case overwrites the four bytes from offset 68, the camera case those from 96.
		// A memcpy works whatever the alignment of the string's data, which a write through a
		// float pointer would not guarantee.
		std::memcpy(sBlock.data() + (c.eFile == DemoFile::StartNaN ? 68 : 96), &fValue, sizeof(fValue));
		ASSERT_TRUE(WriteDemonstration(sBlock));
		break;
	}
	case DemoFile::BadSum:
	{
		std::string sBytes = SaveFileBytes().S32(0).Bytes(sBlock).Scrambled(true);
		// The flip is done on the finished bytes; changing sBlock beforehand would make the change
		// part of the file's regular contents. An XOR with 0x40 always alters the byte, for
		// example 0x41 to 0x01. The index needs a file of more than 200 bytes.
		sBytes[200] = char(sBytes[200] ^ 0x40);
		ASSERT_TRUE(temp.WriteDocument(Running().szDemoFile, sBytes));
		break;
	}
	}
	// Set after EnterFirst and just before the intro, so this is the mode in which the failure is
	// met.
	g_eGameMode = c.eMode;

	StartIntroFromTheSupportFolder();

	EXPECT_EQ(g_missionState.nState, 0);
	EXPECT_EQ(g_missionState.bHasStart, 0);
	EXPECT_EQ(g_buffer.nFrames, 0) << "nothing was decoded";
	if (c.bPopup)
	{
		EXPECT_EQ(ScreenText(UiFormPopupMessage::s_strMessage), FailureText());
		EXPECT_EQ(UiFormPopupMessage::s_fFontScale, 0.65f);
		// The popup's answer is wired to MissionLoadFailed, whose effect has its own test below.
		EXPECT_EQ(UiFormPopupMessage::s_pfnOnComplete, &MissionLoadFailed);
	}
	else
	{
		EXPECT_TRUE(UiFormPopupMessage::s_strMessage.GetLength() == 0);
	}
	if (c.eFile != DemoFile::Missing)
	{
		EXPECT_EQ(std::filesystem::exists(SupportPath()), c.bFileStays);
	}
}

// The damaged files pop up in the menus and stay silent in play, and are removed in both. The file
// with first word 1 is the exception, with no popup in the menus and the file kept.
INSTANTIATE_TEST_SUITE_P(Files, MissionStartFailure, ::testing::Values(
	DemoFailureCase{"missing, in the menus", DemoFile::Missing, eGameModeMenus, true, false},
	DemoFailureCase{"missing, in play", DemoFile::Missing, eGameModePlay, false, false},
	DemoFailureCase{"first word 1", DemoFile::NotOurs, eGameModeMenus, false, true},
	DemoFailureCase{"undecodable, in the menus", DemoFile::Undecodable, eGameModeMenus, true, false},
	DemoFailureCase{"undecodable, in play", DemoFile::Undecodable, eGameModePlay, false, false},
	DemoFailureCase{"bad sum", DemoFile::BadSum, eGameModeMenus, true, false},
	DemoFailureCase{"start NaN", DemoFile::StartNaN, eGameModeMenus, true, false},
	DemoFailureCase{"camera infinite, in play", DemoFile::CameraInfinite, eGameModePlay, false, false}));

// Calls the popup's callback directly, as if the player had answered it, with a mission, a trick
// and a grind still set.
TEST_F(MissionStart, TheFailurePopupsAnswerLeavesTheMission)
{
	EnterFirst([](const MissionInfo& m) { return MissionStart_HasADemonstration(m); });
	g_eGameType = eGameTypeMission;
	g_nTrickBufferSize = 3;
	g_grindState.eGrind = 2;
	// A mission hides the rewind button; free skate shows it again.
	HudButton rewind;
	rewind.nFlags |= k_nHudButtonHidden;
	// The global now points at a local variable, so it must be set back to null before the test
	// returns. That happens right after the call, ahead of the checks, and the checks read the
	// local itself.
	g_ppHudButtons[eHudButtonRewind] = &rewind;

	MissionLoadFailed(nullptr);

	g_ppHudButtons[eHudButtonRewind] = nullptr;
	EXPECT_EQ(g_eGameType, eGameTypeFreeSkate);
	EXPECT_EQ(g_nTrickBufferSize, 0);
	EXPECT_EQ(g_grindState.eGrind, 0);
	EXPECT_EQ(rewind.nFlags & k_nHudButtonHidden, 0u) << "the buttons are set for free skate";
	EXPECT_EQ(pManager->pPendingFactory, &FormFactory_Missions);
}

// One mission type started either afresh or again, with the countdown in seconds, the number of
// HUD messages and the fate of the recording that it should produce.
struct RestartCase
{
	const char* szName;
	MissionType eType;
	bool bRestart;
	float fCountdown;
	int32_t nMessages;
	bool bRecordingEmptied;
};

void PrintTo(const RestartCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class MissionStartRun : public MissionStart, public ::testing::WithParamInterface<RestartCase>
{
};

// A start answers the player in one of two ways: a countdown with an emptied recording, or no
// countdown and, for a restart, a message.
TEST_P(MissionStartRun, CountsDownOrSaysItRestarted)
{
	const RestartCase& c = GetParam();
	EnterFirst([&c](const MissionInfo& m) { return m.eType == c.eType; });
	ReplayScene scene;
	// Fifty recorded frames must exist before the start, or an emptied recording would look the
	// same as one that never held anything.
	scene.nFrames = 50;
	ReplayScenes_Record(scene);

	g_game.StartMission(c.bRestart);

	EXPECT_FLOAT_EQ(g_fReadySetGoTime, c.fCountdown);
	EXPECT_EQ(g_hud.nMessageCount, c.nMessages);
	if (c.nMessages > 0)
	{
		// Read only when a message is expected, as slot 0 means nothing while the count is 0.
		EXPECT_EQ(std::wstring(g_hud.messages[0].szText),
			ScreenText(g_localisationManager.GetText(k_nTextMissionRestarted)));
	}
	// Comparing the two booleans tests both directions: the recording must be empty in the cases
	// that say so and must still hold frames in the others.
	EXPECT_EQ(g_buffer.nFrames == 0, c.bRecordingEmptied);
	EXPECT_EQ(g_eGameType, eGameTypeMission);
	EXPECT_EQ(g_missionState.nState, 2);
	EXPECT_FLOAT_EQ(g_missionState.fFollowRadius, 4.0f);
	EXPECT_EQ(g_nScore, 0);
	EXPECT_EQ(g_eGameMode, eGameModePlay);
	EXPECT_FLOAT_EQ(g_fLastRespawnTime, g_fLevelTime);
}

// Score missions count down for 2.25 whether or not it is a restart, so they show no message.
// Ollie missions keep the recording and differ only in the message, 1 on a restart and 0 on a
// first start.
INSTANTIATE_TEST_SUITE_P(Types, MissionStartRun, ::testing::Values(
	RestartCase{"score restart", eMissionScore, true, 2.25f, 0, true},
	RestartCase{"score start", eMissionScore, false, 2.25f, 0, true},
	RestartCase{"street league restart", eMissionStreetLeague, true, 2.25f, 0, true},
	RestartCase{"ollie restart", eMissionOllie, true, 0.0f, 1, false},
	RestartCase{"ollie start", eMissionOllie, false, 0.0f, 0, false}));

// bHasStart, bDemonstration and bRestart are the inputs of the decision, and bPlaced tells whether
// the board should be moved.
struct PlacementCase
{
	const char* szName;
	bool bHasStart;
	bool bDemonstration;
	bool bRestart;
	bool bPlaced;
};

void PrintTo(const PlacementCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class MissionStartPlacement : public MissionStart, public ::testing::WithParamInterface<PlacementCase>
{
};

TEST_P(MissionStartPlacement, PutsTheBoardAtTheStartWhenOneIsKnown)
{
	const PlacementCase& c = GetParam();
	// Comparing the two booleans picks a mission with a demonstration file when the case wants
	// one, and a mission without one otherwise.
	EnterFirst([&c](const MissionInfo& m) { return (m.szDemoFile != nullptr) == c.bDemonstration; });
	// The start is written by hand instead of through the intro, so each case controls bHasStart
	// separately. The position is filled in even when the flag is 0, which shows that the flag
	// decides.
	g_missionState.bHasStart = c.bHasStart ? 1 : 0;
	g_missionState.v3StartPosition = k_v3DemoStart;
	g_missionState.eaStartAngles = k_eaDemoStart;
	g_missionState.v3StartCameraPosition = k_v3DemoCamera;
	const VL::Vec3 v3Before = pBody->frame.v3Translation;

	g_game.StartMission(c.bRestart);

	const VL::Vec3 v3Expected = c.bPlaced ? k_v3DemoStart : v3Before;
	ExpectVec3Near(pBody->frame.v3Translation, v3Expected, "board");
	// The run's start is recorded in both outcomes: at the known start if the board was placed,
	// otherwise where the board already stood.
	ExpectVec3Near(g_missionState.v3RunStartPosition, v3Expected, "the run's start");
	if (c.bPlaced)
	{
		ExpectVec3Near(pBody->v3Velocity, VL::k_v3Zero, "board standing");
		ExpectVec3Near(pBody->frame.m33Rotation[2], ReplayPose_Rotation(k_eaDemoStart.x, k_eaDemoStart.y, k_eaDemoStart.z)[2],
			"board turned as at the start");
		// Resume has settled the camera once since, from the start camera (the camera was 60 units
		// away) towards its place behind the board.
		const VL::Vec3 v3ToBoard = pBody->frame.v3Translation - camera.transform.v3Translation;
		EXPECT_LT((camera.transform.v3Translation - k_v3DemoCamera).Length(), 8.0f) << "the camera came from the start camera";
		// Row 2 of the camera points away from what it looks at, so a perfect aim gives -1. The
		// bound of -0.9 allows roughly 26 degrees of error.
		EXPECT_LT(camera.transform.m33Rotation[2].Dot(v3ToBoard) / v3ToBoard.Length(), -0.9f) << "looking at the board";
	}
}

// The board is placed when a start is known and there is also a demonstration or a restart. The
// third row has the start alone and the fourth lacks just the start, and both leave the board in
// place.
INSTANTIATE_TEST_SUITE_P(Cases, MissionStartPlacement, ::testing::Values(
	PlacementCase{"start and demonstration", true, true, false, true},
	PlacementCase{"start and restart", true, false, true, true},
	PlacementCase{"start, neither", true, false, false, false},
	PlacementCase{"no start, restart", false, true, true, false}));

TEST_F(MissionStart, TheGhostStartsOverFromItsFirstFrame)
{
	EnterFirst([](const MissionInfo& m) { return m.eType == eMissionFollowLeader; });
	const std::string sBlock = DemonstrationBlock();
	ASSERT_FALSE(sBlock.empty());
	// Decompress takes a pointer to non-const data, so it works on a copy and sBlock stays as
	// built.
	std::string sCopy = sBlock;
	ASSERT_EQ(Replay::Decompress(reinterpret_cast<ReplayCompressedHeader*>(sCopy.data()), sCopy.size()), 1u);
	ASSERT_GT(g_ghost.nFrames, 1);
	// The ghost is made to look as if it had finished an earlier run. Each of these values differs
	// from the one a fresh start must give.
	g_ghost.nPlayIndex = 37;
	g_bGhostAtEnd = true;
	g_fGhostTime = 3.0f;
	g_bGhostNextTrickSet = true;
	g_bGhostNextTrickStartSet = true;
	// One altered byte in the matcher's table lets the memcmp at the end notice if the ghost's
	// tricks were not copied again.
	g_pnGhostTricksForFindMatchingTrick[5] = 0xEE;

	g_game.StartMission(false);

	EXPECT_EQ(g_ghost.nPlayIndex, 0);
	EXPECT_FALSE(g_bGhostAtEnd);
	EXPECT_EQ(g_fGhostTime, 0.0f);
	EXPECT_FALSE(g_bGhostNextTrickSet);
	EXPECT_FALSE(g_bGhostNextTrickStartSet);
	// The expected pose is computed from the ghost's own first frame. Both the plain and the
	// interpolated transform must match it, or the ghost would be drawn away from where it is.
	const VL::MFrame first = ReplayPose_Get(g_ghost.pFrames[0]);
	ExpectVec3Near(g_ghostTransform.v3Translation, first.v3Translation, "ghost at its first frame");
	ExpectVec3Near(g_ghostTransformInterpolated.v3Translation, first.v3Translation, "and drawn there");
	EXPECT_EQ(std::memcmp(g_pnGhostTricksForFindMatchingTrick, g_ghost.trickRing, sizeof(g_ghost.trickRing)), 0)
		<< "the matcher reads the ghost's tricks afresh";
}

TEST_F(MissionStart, AStartLeavesTheCrashView)
{
	EnterFirst([](const MissionInfo& m) { return m.eType == eMissionOllie; });
	g_game.bCrashed = 1;
	g_game.fCrashTime = 1.5f;
	// The crash is held in two places, the game's flag and time and the camera's view flag, and a
	// start has to clear both.
	camera.bCrashView = 1;

	g_game.StartMission(false);

	EXPECT_EQ(g_game.bCrashed, 0);
	EXPECT_EQ(g_game.fCrashTime, 0.0f);
	EXPECT_EQ(camera.bCrashView, 0);
}

// Inputs for the follow score and the result in points, where a perfect follow is 100 and -1 marks
// a mission type that is not rated this way.
struct FollowCase
{
	const char* szName;
	MissionType eType;
	float fError;
	float fMatched;
	int32_t nGhostTricks;
	int32_t nScore;
};

void PrintTo(const FollowCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class FollowScore : public ::testing::TestWithParam<FollowCase>
{
};

// Works on a local MissionState, so no world, board or clean-up is needed and plain TestWithParam
// is enough.
TEST_P(FollowScore, RatesFollowingAndMatching)
{
	const FollowCase& c = GetParam();
	MissionState state;
	state.fFollowError = c.fError;
	state.fMatchedTricks = c.fMatched;
	state.nGhostTricks = c.nGhostTricks;
	EXPECT_EQ(MissionState_FollowScore(c.eType, state), c.nScore);
}

// In the first row an error of 0.25 and 3 tricks of 4 both amount to 75. Without ghost tricks the
// error alone counts, which avoids a division by zero: 0.1 leaves 90. Matching 2 of 4 tricks at
// that same error brings the copy down to 60.
INSTANTIATE_TEST_SUITE_P(Types, FollowScore, ::testing::Values(
	FollowCase{"follow, 3 of 4", eMissionFollowLeader, 0.25f, 3.0f, 4, 75},
	FollowCase{"follow, no ghost tricks", eMissionFollowLeader, 0.25f, 0.0f, 0, 75},
	FollowCase{"copy, 2 of 4", eMissionRepeatGhost, 0.1f, 2.0f, 4, 60},
	FollowCase{"copy, no ghost tricks", eMissionRepeatGhost, 0.1f, 0.0f, 0, 90},
	FollowCase{"score mission", eMissionScore, 0.0f, 0.0f, 0, -1}));

// pfnInProgress is a plain function pointer; the lambdas in the case list convert to it because
// they capture nothing.
struct FinishCase
{
	const char* szName;
	void (*pfnInProgress)();
	bool bRated;
};

void PrintTo(const FinishCase& c, std::ostream* pStream)
{
	*pStream << c.szName;
}

class FollowFinish : public MissionStart, public ::testing::WithParamInterface<FinishCase>
{
};

// The end of the follow is noted at once, but the rating has to wait as long as a trick, a grind
// or a trick start is under way.
TEST_P(FollowFinish, WaitsForTheTrickInProgress)
{
	const FinishCase& c = GetParam();
	EnterFirst([](const MissionInfo& m) { return m.eType == eMissionFollowLeader; });
	g_eGameMode = eGameModePlay;
	g_missionState.nState = 2;
	// No error and no ghost tricks make the follow perfect, so a missing rating can only come from
	// what is in progress.
	g_missionState.fFollowError = 0.0f;
	g_missionState.nGhostTricks = 0;
	// Runs after the rest of the set-up and directly before the finish, so nothing in this test
	// overwrites what it sets.
	c.pfnInProgress();

	g_game.FollowTheLeaderFinished();

	// Set in both outcomes; the unrated cases differ by keeping state 2 and play mode.
	EXPECT_EQ(g_missionState.bFinished, 1);
	if (c.bRated)
	{
		EXPECT_EQ(g_missionState.nState, 3) << "a perfect follow is gold";
		EXPECT_EQ(g_stats.aWorld[g_eCurrentWorld].pMissions[g_missionState.nMission].nRank, k_nMedalGold);
		EXPECT_EQ(g_eGameMode, eGameModeMenus);
		EXPECT_EQ(pManager->pPendingFactory, &FormFactory_MissionFinished);
	}
	else
	{
		EXPECT_EQ(g_missionState.nState, 2);
		EXPECT_EQ(g_eGameMode, eGameModePlay);
	}
}

// Each of the last three rows sets a single global, which shows that any one of them is enough to
// hold the rating back.
INSTANTIATE_TEST_SUITE_P(Cases, FollowFinish, ::testing::Values(
	FinishCase{"nothing running", [] {}, true},
	FinishCase{"a trick", [] { g_nTrickBufferSize = 1; }, false},
	FinishCase{"a grind", [] { g_grindState.eGrind = 3; }, false},
	FinishCase{"a trick start", [] { g_eTrickStart = 1; }, false}));

}   // namespace
