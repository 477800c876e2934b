/*
 * Checks how a recording is played back one frame per step: into the board, the camera, the crash
 * state, the trick score and messages, the touch trail and the hand. Most tests fill the ring
 * through the recorder with hand-made values, step the playback and read the global state and a
 * board body that no physics moves. The last test instead records a real run in a scenario and
 * watches it through the same step. Because the game, the ring and the score are globals, each
 * fixture sets them up and puts them back.
 */
#include "game/replay/GamePlayback.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "board/DynamicObjectSkateboard.h"
#include "board/Hand.h"
#include "board/TrickState.h"
#include "board/TrickTables.h"
#include "game/camera/Camera.h"
#include "game/camera/GameStepCamera.h"
#include "game/control/TouchPanel.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameStep.h"
#include "game/hud/Hud.h"
#include "game/hud/TouchEffect.h"
#include "game/missions/MissionState.h"
#include "game/replay/Replay.h"
#include "game/replay/ReplayCompressed.h"
#include "game/replay/ReplayPose.h"
#include "media/LocalisationManager.h"
#include "support/GLTest.h"
#include "support/scenario/TrickScenario.h"
#include "world/WorldInfo.h"

namespace
{

using VL::Vec3;

// One HUD message as the listener got it; the text is copied, so it can be examined after the step
// has ended.
struct Message
{
	std::wstring sText;
	int nFlags;
};

void Listen(const wchar_t* szText, int nFlags, void* pUser)
{
	// pUser is the fixture's messages vector, as registered in SetUp.
	static_cast<std::vector<Message>*>(pUser)->push_back({szText, nFlags});
}

// Replay viewing of recordings made through the recorder's own step, played into a board body that
// stands outside any physics world.
class GamePlayback : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// The buffers have to exist before the ring is reset and frames are added.
		ASSERT_TRUE(Replay_InitialiseBuffers());
		Replay::Reset();
		values.bParkLoaded = true;
		// The round trip at the end shows that the first 16 ticks are not recorded; 100 lies well
		// past them.
		values.nPlayTick = 100;
		values.fSpeedSquared = 1.0f;
		g_eGameType = eGameTypeReplay;
		g_game.pReplay = &g_buffer;
		g_game.bCrashed = 0;
		g_game.bCrashCam = 0;
		g_nCurrentTrickScore = 0;
		g_slsScoring = StreetLeagueScoring();
		g_fLevelTime = 0.0f;
		Hud_SetMessageListener(Listen, &messages);
	}
	void TearDown() override
	{
		// The listener holds a pointer to the fixture's messages, so it is taken off before the
		// fixture is destroyed.
		Hud_SetMessageListener(nullptr, nullptr);
		g_game.pReplay = nullptr;
		g_game.bCrashed = 0;
		g_game.bCrashCam = 0;
		g_eGameType = eGameTypeFreeSkate;
		g_nCurrentTrickScore = 0;
		g_slsScoring = StreetLeagueScoring();
		g_fLevelTime = 0.0f;
		Replay_FinaliseBuffers();
	}

	// One frame at a place along x.
	void Record(float fX, uint8_t nFlags = k_nReplayFlagNoCrashCam)
	{
		// values keeps whatever a test set earlier, such as a heading or a steering value, so it
		// carries on into later frames until changed. Position and flags are overwritten on each
		// call.
		values.v3Position = Vec3(fX, 0.0f, 0.0f);
		values.nFlags = nFlags;
		Replay::AddNode(values);
	}
	void Play(int nSteps = 1)
	{
		for (int n = 0; n < nSteps; ++n)
			GamePlayback_Step(g_game, body);
	}

	ReplayNodeValues values;
	VL::DynamicObjectSkateboard body;
	std::vector<Message> messages;
};

}

// Without frames the step must leave the clock alone too; the odd start value 1.5 would reveal a
// write of 0.
TEST_F(GamePlayback, AnEmptyRingPlaysNothing)
{
	g_fLevelTime = 1.5f;
	Play(3);
	EXPECT_EQ(g_buffer.nPlayIndex, 0);
	EXPECT_EQ(g_fLevelTime, 1.5f);
}

TEST_F(GamePlayback, TheClockFollowsThePlayIndexAndTheRingStartsOverAtItsNewestFrame)
{
	for (int i = 0; i < 5; ++i)
		Record(float(i));
	for (int i = 0; i < 5; ++i)
	{
		Play();
		// The clock is worked out from the index of the frame played, at a sixtieth of a second
		// each: frame 3 gives 0.05. The index then already points to the next frame.
		EXPECT_EQ(g_fLevelTime, float(i) * 0.0166666675f) << i;
		EXPECT_EQ(g_buffer.nPlayIndex, i + 1);
	}
	const int32_t nGroup = g_hud.nMessageGroup;
	// The index stands at 5, behind the last of five frames, so this step goes back to frame 0 and
	// plays it at once. That leaves the index at 1 and opens a new message group.
	Play();
	EXPECT_EQ(g_buffer.nPlayIndex, 1) << "started over at the oldest frame";
	EXPECT_EQ(g_fLevelTime, 0.0f);
	EXPECT_EQ(g_hud.nMessageGroup, nGroup + 1);

	// Held at the end: the newest frame stays.
	Play(4);
	// One frame of the second round has been played and four more bring the index to 5 again. With
	// the hold set, the three further steps must not wrap.
	g_buffer.nHoldAtEnd = 1;
	Play(3);
	EXPECT_EQ(g_buffer.nPlayIndex, 5);
	EXPECT_NEAR(body.frame.v3Translation.x, 3.0f, 1e-5f) << "the board rests on the pose it blended from";
	g_buffer.nHoldAtEnd = 0;
}

TEST_F(GamePlayback, KeyFramesArePlacedOtherFramesBlendAndARespawnIsNotFlung)
{
	Record(0.0f);
	Record(0.2f);
	Record(30.0f);
	Play();
	EXPECT_EQ(body.frame.v3Translation.x, 0.0f);
	EXPECT_EQ(body.v3Velocity.x, 0.0f) << "the oldest frame is placed";

	Play();
	EXPECT_EQ(body.frame.v3Translation.x, 0.0f) << "blends from the frame before";
	EXPECT_NEAR(body.v3Velocity.x, 0.2f / 0.016f, 1e-2f);

	Play();
	EXPECT_NEAR(body.frame.v3Translation.x, 0.2f, 1e-6f);
	EXPECT_EQ(body.v3Velocity.x, 0.0f) << "30 units in one step is a respawn";
}

TEST_F(GamePlayback, APlacedFrameStartsTheCameraAfreshAndABlendedOneAimsItsAnchor)
{
	Camera camera;
	g_pCamera = &camera;
	// What a grab, a spin, a dip and a crash left in the follow state.
	camera.v3Up = Vec3(0.6f, 0.8f, 0.0f);
	// These fields get values other than their rest state, so that a field the fresh start misses
	// keeps its old value and fails below.
	camera.fGrabBlend = 0.7f;
	camera.fGrabAlign = 0.2f;
	camera.fGrabPull = 0.5f;
	camera.fGrabSide = -1.0f;
	camera.fGrabSpinSide = 1.0f;
	camera.eGrabState = 3;
	camera.fSpinSpeed = 2.0f;
	camera.fPrevVelocityY = -9.0f;
	camera.fDipAccum = 0.4f;
	camera.fDipRise = 0.3f;
	camera.fDip = 0.6f;
	camera.fRoll = 0.5f;
	camera.fRollTarget = 0.4f;
	camera.bGrabView = 1;
	camera.bGrabStarted = 1;
	camera.bSpinView = 1;
	camera.bCrashView = 1;
	camera.transform.v3Translation = Vec3(0.0f, 3.0f, 8.0f);
	const int32_t nUpdates = camera.nUpdateCount;

	// Frame 0 has heading 0.5 and the spin view; frames 1 and 2 have heading 2.0 without it. The
	// differing pairs show which frame a blended step takes its aim from.
	values.fCameraHeading = 0.5f;
	Record(0.0f, k_nReplayFlagNoCrashCam | k_nReplayFlagSpinView);
	values.fCameraHeading = 2.0f;
	Record(0.2f);
	Record(0.4f);

	Play();
	EXPECT_EQ(camera.nUpdateCount, nUpdates + 1) << "the camera follows the placed board at once";
	EXPECT_EQ(camera.fGrabBlend, 0.0f);
	EXPECT_EQ(camera.fGrabPull, 0.0f);
	EXPECT_EQ(camera.fGrabSide, 0.0f);
	EXPECT_EQ(camera.fGrabSpinSide, 0.0f);
	EXPECT_EQ(camera.fSpinSpeed, 0.0f);
	EXPECT_EQ(camera.fRoll, 0.0f);
	EXPECT_EQ(camera.fRollTarget, 0.0f);
	EXPECT_EQ(camera.bGrabView, 0);
	EXPECT_EQ(camera.bGrabStarted, 0);
	EXPECT_EQ(camera.bSpinView, 0);
	EXPECT_EQ(camera.bCrashView, 0);
	// Bounds rather than exact values, since the camera has already had one update after its fresh
	// start.
	EXPECT_LT(camera.fDip, 0.1f);
	EXPECT_GT(camera.v3Up.y, 0.99f);

	// Blended from the first frame: the anchor 100 along that frame's heading, its spin view kept.
	Play();
	// The expected heading is read back from the stored 16-bit units and not taken as 0.5. An
	// error of 0.001 in the angle moves an anchor 100 units away by 0.1, far more than the
	// tolerance below.
	const float h = float(uint16_t(g_buffer.pFrames[0].nCameraHeading)) * k_fReplayAngleUnit;
	EXPECT_NEAR(h, 0.5f, 1e-3f);
	EXPECT_NEAR(camera.v3Anchor.x, body.frame.v3Translation.x + 100.0f * std::cos(h), 1e-3f);
	EXPECT_NEAR(camera.v3Anchor.z, body.frame.v3Translation.z + 100.0f * std::sin(h), 1e-3f);
	EXPECT_EQ(camera.bSpinView, 1);
	EXPECT_EQ(camera.nUpdateCount, nUpdates + 1) << "a blended frame leaves the camera to the step";

	// This step blends from frame 1, so the anchor swings to heading 2.0 and the spin view ends,
	// one step after that frame was itself played.
	Play();
	EXPECT_EQ(camera.bSpinView, 0);
	const float h2 = float(uint16_t(g_buffer.pFrames[1].nCameraHeading)) * k_fReplayAngleUnit;
	EXPECT_NEAR(h2, 2.0f, 1e-3f);
	EXPECT_NEAR(camera.v3Anchor.x, body.frame.v3Translation.x + 100.0f * std::cos(h2), 1e-3f);
	EXPECT_NEAR(camera.v3Anchor.z, body.frame.v3Translation.z + 100.0f * std::sin(h2), 1e-3f);
	// The camera is a local, so the global pointer must be cleared before the test returns. Keep
	// the checks above as EXPECTs: a failing ASSERT would return early and skip this.
	g_pCamera = nullptr;
}

TEST_F(GamePlayback, TheSteeringByteDrivesTheBody)
{
	values.fSteer = 1.0f;
	Record(0.0f);
	Play();
	EXPECT_EQ(body.fSteerInput, 1.0f);
	// Full steering comes back from the recording as exactly 1 and is handed on in the last of the
	// five drive words; the other four stay 0.
	const float afWords[5] = {0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
	for (int i = 0; i < 5; ++i)
		EXPECT_EQ(body.pfDriveInput[i], afWords[i]) << i;
	EXPECT_EQ(body.nControlMode, -1);
}

// bCrashOption goes into the game's bCrashCam, and the two crashed fields are the game's state
// before and after one step.
struct CrashCase
{
	const char* szName;
	uint8_t nFlags;
	bool bCrashedBefore;
	bool bCrashOption;
	bool bCrashedAfter;
};

class GamePlaybackCrash : public GamePlayback, public ::testing::WithParamInterface<CrashCase>
{
};

TEST_P(GamePlaybackCrash, FollowsTheRecordedCrashBits)
{
	const CrashCase& c = GetParam();
	Record(0.0f, c.nFlags);
	g_game.bCrashed = c.bCrashedBefore;
	g_game.bCrashCam = c.bCrashOption;
	Play();
	EXPECT_EQ(bool(g_game.bCrashed), c.bCrashedAfter);
}

// The crash bit takes effect just with the option on, while its counterpart ends a crash even
// then. With neither bit set the state stays as it was.
INSTANTIATE_TEST_SUITE_P(Cases, GamePlaybackCrash,
	::testing::Values(CrashCase{"CrashWithTheOption", k_nReplayFlagCrashCam, false, true, true},
		CrashCase{"CrashWithoutTheOption", k_nReplayFlagCrashCam, false, false, false},
		CrashCase{"LeavesTheCrash", k_nReplayFlagNoCrashCam, true, true, false},
		CrashCase{"NeitherBit", 0, true, true, true}),
	[](const ::testing::TestParamInfo<CrashCase>& info) { return std::string(info.param.szName); });

struct TrickScoreCase
{
	const char* szName;
	bool bStreetLeague;
	int32_t nExpected;
};

class GamePlaybackTrickScore : public GamePlayback, public ::testing::WithParamInterface<TrickScoreCase>
{
};

TEST_P(GamePlaybackTrickScore, ATrickAddsItsScoreByQuality)
{
	const TrickScoreCase& c = GetParam();
	g_slsScoring.bEnabled = c.bStreetLeague;
	// The expected scores are worked out from this table entry, so a changed table stops the test
	// here and not with a puzzling sum.
	ASSERT_EQ(g_pnTrickScores[0], 100);
	Record(0.0f);
	Replay::AddTrick(0, 200);
	Play();
	EXPECT_EQ(g_nCurrentTrickScore, c.nExpected);
	ASSERT_EQ(messages.size(), 1u);
	EXPECT_EQ(messages[0].nFlags, k_nHudMessageSticky);
}

// The quality is 200 of 255: 100 * 200 / 255 = 78.4, cut to 78. The street league value matches a
// base seven times as large: 700 * 200 / 255 = 549.02, cut to 549.
INSTANTIATE_TEST_SUITE_P(Cases, GamePlaybackTrickScore,
	::testing::Values(TrickScoreCase{"Plain", false, 78}, TrickScoreCase{"StreetLeague", true, 549}),
	[](const ::testing::TestParamInfo<TrickScoreCase>& info) { return std::string(info.param.szName); });

TEST_F(GamePlayback, AGrindAddsItsUnitByQuality)
{
	const int32_t nKind = 5;
	Record(0.0f);
	Replay::AddGrind(nKind, 300);
	Play();
	// An eighth of the table score is one unit, weighted by the quality over 256. A table score of
	// 80 would give 10 * 300 >> 8 = 11, so a quality above 256 adds more than the unit.
	EXPECT_EQ(g_nCurrentTrickScore, ((Grind_GetTableScore(nKind, false) >> 3) * 300) >> 8);
	EXPECT_EQ(messages.size(), 1u);
}

// nScore is the running trick score when the combo ends. The multiplier flag chooses between
// showing that score as it is and showing a multiplier made from it.
struct ComboEndCase
{
	const char* szName;
	uint8_t nMarker;
	int32_t nScore;
	int32_t nShowMultiplier;
	const wchar_t* szShown;     // the coloured value; null when nothing is shown
	int32_t nScoreAfter;
};

class GamePlaybackComboEnd : public GamePlayback, public ::testing::WithParamInterface<ComboEndCase>
{
};

TEST_P(GamePlaybackComboEnd, ShowsTheScoreOrTheLossAndClears)
{
	const ComboEndCase& c = GetParam();
	g_buffer.nShowMultiplier = c.nShowMultiplier;
	Record(0.0f);
	Replay::AddComboEnd(c.nMarker);
	// Set after the recording and right before the step, because the combo end works on the score
	// that is running at playback and the recorded event carries just the marker.
	g_nCurrentTrickScore = c.nScore;
	Play();
	EXPECT_EQ(g_nCurrentTrickScore, c.nScoreAfter);
	if (!c.szShown)
	{
		EXPECT_TRUE(messages.empty());
		return;
	}
	ASSERT_EQ(messages.size(), 1u);
	EXPECT_EQ(messages[0].nFlags, 5);
	const std::wstring& sText = messages[0].sText;
	// A lost combo shows the loss text itself, as the text table holds it.
	const std::wstring sShown = c.nMarker == k_nReplayComboLost ? g_localisationManager.GetText(265).GetChars() : c.szShown;
	// The value sits at the end of the message as \x01, four colour characters, the value and
	// \x02, so it takes its own length plus 6. For "1234" that is the last ten characters.
	ASSERT_GE(sText.size(), sShown.size() + 6);
	EXPECT_EQ(sText.substr(sText.size() - sShown.size() - 1), sShown + L"\x02");
	// Counts back from the end, so the words before the value can have any length.
	const size_t nEscape = sText.size() - sShown.size() - 6;
	EXPECT_EQ(sText[nEscape], L'\x01');
	if (c.nMarker == k_nReplayComboLanded)
	{
		EXPECT_EQ(sText.substr(nEscape - 2, 2), L": ");
		EXPECT_EQ(sText.substr(nEscape + 1, 4), std::wstring({wchar_t(255), wchar_t(128), wchar_t(255), wchar_t(128)}));
	}
	else
	{
		EXPECT_EQ(sText.substr(nEscape + 1, 4), std::wstring({wchar_t(255), wchar_t(128), wchar_t(128), wchar_t(255)}));
	}
	// The early return above skips this, which does no harm as the cases that show nothing leave
	// the flag at 0.
	g_buffer.nShowMultiplier = 0;
}

// An empty szShown still means that a message is expected; for a lost combo the text comes from
// the text table. A score of 0 shows nothing in either case, and a negative one is neither shown
// nor cleared.
INSTANTIATE_TEST_SUITE_P(Cases, GamePlaybackComboEnd,
	::testing::Values(ComboEndCase{"Score", k_nReplayComboLanded, 1234, 0, L"1234", 0},
		ComboEndCase{"Multiplier1000", k_nReplayComboLanded, 1000, 1, L"7.9", 0},
		ComboEndCase{"Multiplier100", k_nReplayComboLanded, 100, 1, L"2.2", 0},
		ComboEndCase{"NothingScored", k_nReplayComboLanded, 0, 0, nullptr, 0},
		ComboEndCase{"NegativeKept", k_nReplayComboLanded, -5, 0, nullptr, -5},
		ComboEndCase{"Lost", k_nReplayComboLost, 50, 0, L"", 0},
		ComboEndCase{"LostWithNothing", k_nReplayComboLost, 0, 0, nullptr, 0}),
	[](const ::testing::TestParamInfo<ComboEndCase>& info) { return std::string(info.param.szName); });

namespace
{

struct TrailCase
{
	const char* szName;
	uint16_t nRecordedWidth;    // 0: the recording's screen is this one
	uint16_t nRecordedHeight;
	float fX;
	float fY;
};

class GamePlaybackTrail : public GamePlayback, public ::testing::WithParamInterface<TrailCase>
{
protected:
	void TearDown() override
	{
		g_game.pTouchEffect = nullptr;
		// The screen size lives in the compressed block, so it is put back before the base class
		// releases the buffers. The null check covers a setup that failed before there was a
		// block.
		if (g_compressed.pBlock)
		{
			g_compressed.pBlock->nScreenWidth = 0;
			g_compressed.pBlock->nScreenHeight = 0;
		}
		g_touchPanel = TouchPanel();
		GamePlayback::TearDown();
	}
	TouchEffect effect;
};

}

TEST_P(GamePlaybackTrail, DrawsTheRecordedFingersWhereTheyWere)
{
	const TrailCase& c = GetParam();
	g_touchPanel = TouchPanel();
	g_touchPanel.nWidth = 640;
	g_touchPanel.nHeight = 960;
	// x = 320 on a screen 640 wide is stored as 320 / 640 * 254 = 127, and 127 / 254 * 640 gives
	// exactly 320 again at playback.
	g_touchPanel.entries[0].nPressed = 1;
	g_touchPanel.entries[0].nX = 320;
	g_touchPanel.entries[0].nY = 0;
	// The recorder reads the panel through this pointer while adding the frame, so the panel is
	// filled in before Record.
	values.pTouchPanel = &g_touchPanel;
	Record(0.0f);
	ASSERT_TRUE(g_compressed.pBlock);
	// Changed after recording, so the same stored finger is read as if it came from a screen of
	// another shape. A height of 480 on this 960-high screen leaves (960 - 480) / 2 = 240 above
	// it; 1136 gives (960 - 1136) / 2 = -88, off the top.
	g_compressed.pBlock->nScreenWidth = c.nRecordedWidth;
	g_compressed.pBlock->nScreenHeight = c.nRecordedHeight;
	g_game.pTouchEffect = &effect;
	// A stale point in the slot this step will write; it must be switched off because the
	// recording has no third finger.
	effect.trails[2][1].bActive = 1;
	Play();
	ASSERT_EQ(effect.nRingIndex, 1);
	const TouchEffect::Point& first = effect.trails[0][1];
	EXPECT_EQ(first.bActive, 1);
	EXPECT_EQ(first.fX, c.fX);
	EXPECT_EQ(first.fY, c.fY);
	EXPECT_EQ(effect.trails[1][1].bActive, 0) << "255 shows no finger";
	EXPECT_EQ(effect.trails[2][1].bActive, 0);
}

// A finger at the top middle (bytes 127, 0 of 254); a recording of another shape is letter-boxed.
INSTANTIATE_TEST_SUITE_P(Cases, GamePlaybackTrail,
	::testing::Values(TrailCase{"SameScreen", 0, 0, 320.0f, 0.0f}, TrailCase{"WideRecording", 640, 480, 320.0f, 240.0f},
		TrailCase{"TallRecording", 640, 1136, 320.0f, -88.0f}),
	[](const ::testing::TestParamInfo<TrailCase>& info) { return std::string(info.param.szName); });

struct RegrabCase
{
	const char* szName;
	bool bHolding;
	float fHeldX;
	float fRecordedX;
	bool bRegrab;
};

class GamePlaybackHand : public GamePlayback, public ::testing::WithParamInterface<RegrabCase>
{
protected:
	void TearDown() override
	{
		// The hand is a member of this fixture, so the game has to let go of it before it is
		// destroyed.
		g_game.pHand = nullptr;
		g_game.nPlayTick = 0;
		GamePlayback::TearDown();
	}
	Hand hand;
};

TEST_P(GamePlaybackHand, TakesTheBoardAgainWhenTheGripMovedEitherWay)
{
	const RegrabCase& c = GetParam();
	values.afHand[0] = c.fRecordedX;
	Record(0.0f, k_nReplayFlagNoCrashCam | 0x02);
	hand.bHolding = c.bHolding;
	hand.v3GrabPoint = Vec3(c.fHeldX, 0.0f, 0.0f);
	// No tick has this value, so finding it unchanged proves that the hold was not started again,
	// while a new grip stamps the current tick, 77.
	hand.nHoldTick = -5;
	g_game.pHand = &hand;
	g_game.nPlayTick = 77;
	Play();
	EXPECT_EQ(hand.nHoldTick, c.bRegrab ? 77 : -5);
	EXPECT_EQ(hand.bHolding, 1);
	if (c.bRegrab)
	{
		EXPECT_TRUE(hand.bOtherSide);
	}
}

// A difference of 0.2 counts as a moved grip in both directions and one of 0.02 does not, so the
// size of the move matters and not its sign. An empty hand takes hold even when the grip point
// matches.
INSTANTIATE_TEST_SUITE_P(Cases, GamePlaybackHand,
	::testing::Values(RegrabCase{"NotHolding", false, 0.1f, 0.1f, true}, RegrabCase{"Moved", true, 0.3f, 0.1f, true},
		RegrabCase{"MovedTheOtherWay", true, 0.1f, 0.3f, true}, RegrabCase{"Still", true, 0.1f, 0.12f, false}),
	[](const ::testing::TestParamInfo<RegrabCase>& info) { return std::string(info.param.szName); });

TEST_F(GamePlayback, AFirstKindMissionPlaysOnlyTheTrailAndTheMessages)
{
	int32_t nWorld = -1;
	int32_t nMission = -1;
	// Both loop conditions test nWorld, so the search stops at the first mission of this kind and
	// nMission belongs to that world.
	for (int32_t w = 0; w < k_nNumWorlds && nWorld < 0; ++w)
		for (int32_t m = 0; m < g_pWorldInfo[w].nNumMissions && nWorld < 0; ++m)
			if (g_pWorldInfo[w].pMissionList[m].eType == eMissionPush)
			{
				nWorld = w;
				nMission = m;
			}
	ASSERT_GE(nWorld, 0);
	const int32_t nWorldBefore = g_eCurrentWorld;
	g_eCurrentWorld = nWorld;
	g_missionState.nMission = nMission;
	g_missionState.nState = 1;
	g_eGameType = eGameTypeMission;
	ASSERT_TRUE(GamePlayback_IsActive());

	Record(5.0f);
	Replay::AddTrick(0, 255);
	// Far from the recorded x = 5, so a playback that drove the board would show.
	body.frame.v3Translation = Vec3(-3.0f, 0.0f, 0.0f);
	Play();
	EXPECT_EQ(body.frame.v3Translation.x, -3.0f) << "the board is not driven";
	// The top quality, 255, gives the full table score of 100.
	EXPECT_EQ(g_nCurrentTrickScore, 100);
	EXPECT_EQ(messages.size(), 1u);
	// The base TearDown does not restore the world or the mission state, so the test does it.
	g_eCurrentWorld = nWorldBefore;
	g_missionState = MissionState();
}

namespace
{

struct RoundTripCase
{
	const char* szName;
	bool bMarkedRespawn;    // the respawn marks its frame as one to place, as the game's respawn does
};

std::vector<ScenarioTouch> ReadScript(const char* szScript, int nFirstFrame)
{
	std::vector<ScenarioTouch> touches;
	std::string sError;
	// An EXPECT, because an ASSERT cannot be used in a function that returns a value.
	EXPECT_TRUE(Scenario_ReadTouchScript(std::string(ZEMBRA_SOURCE_DIR "/tests/game/touches/") + szScript, &touches, &sError))
		<< sError;
	// Scripts count from frame 0; the shift lets one start in the middle of a run.
	for (ScenarioTouch& touch : touches)
		touch.nFrame += nFirstFrame;
	return touches;
}

// A free-skate run recorded by the real step on the harness's park and then watched as a replay
// through the same step: the recording drives the board and the trick messages.
class PlaybackRoundTrip : public ::testing::TestWithParam<RoundTripCase>
{
protected:
	void SetUp() override
	{
		// The scenario is started with a current GL context, and the replay buffers follow once it
		// is up.
		ASSERT_TRUE(GLTest_MakeContextCurrent());
		std::string sError;
		ASSERT_TRUE(run.Start(&sError)) << sError;
		ASSERT_TRUE(Replay_InitialiseBuffers());
		g_game.pReplay = &g_buffer;
	}
	void TearDown() override
	{
		g_game.pReplay = nullptr;
		g_eGameType = eGameTypeFreeSkate;
		g_nCurrentTrickScore = 0;
		g_bReplayJustRespawned = false;
		run.scenario.Stop();
		Replay_FinaliseBuffers();
	}

	// The names the HUD was asked to hold while the run played (the tricks' own messages).
	std::vector<std::wstring> HeldNames() const
	{
		// The prefix test drops held messages that begin with "Score", which leaves the trick
		// names in the order they were shown.
		std::vector<std::wstring> names;
		for (size_t i = 0; i < run.log.texts.size(); ++i)
			if (run.log.flags[i] == int(k_nHudMessageSticky) && run.log.texts[i].rfind(L"Score", 0) != 0)
				names.push_back(run.log.texts[i]);
		return names;
	}

	TrickScenario run;
};

}

TEST_P(PlaybackRoundTrip, TheBoardFollowsTheRecordingAndTheTricksShowAgain)
{
	const RoundTripCase& c = GetParam();
	Scenario& scenario = run.scenario;
	const std::vector<ScenarioTouch> ollie = ReadScript("ollie.txt", 0);
	scenario.PlaceBoard(Scenario::Standing(), Scenario::Rolling(20.0f));
	// Empties the ring after the board is placed, so the recording begins with the run itself.
	Replay::Reset();
	run.Run(ollie, 150);

	// Back at the start, far from where the board rolled to, as a respawn puts it; the second trick
	// once the respawn's pause of the tricks has passed.
	const int nRespawnFrame = scenario.FrameCount();
	scenario.PlaceBoard(Scenario::Standing(), Scenario::Rolling(20.0f));
	scenario.PlaceCamera();
	g_game.ClearVariablesOnStartOrRestartOrRespawn();
	// Set after the game's variables are cleared and before the next step, so that the first frame
	// after the jump is the one it marks.
	g_bReplayJustRespawned = c.bMarkedRespawn;
	run.Run({}, 70);
	// The script is shifted to the current frame count, so its first touch falls after the 70 idle
	// frames.
	run.Run(ReadScript("kickflip.txt", scenario.FrameCount()), 150);

	const std::vector<std::wstring> names = {L"Ollie", L"Kickflip"};
	ASSERT_EQ(HeldNames(), names) << "the run itself";
	const int32_t nFrames = g_buffer.nFrames;
	const std::vector<ScenarioStep> live = scenario.Steps();
	ASSERT_EQ(size_t(nFrames), live.size() - 16) << "every step from tick 17 on is recorded";
	// Frame k of the recording is the step of tick 17 + k.
	const auto Recorded = [&live](int32_t k) { return live[size_t(k) + 16].frame.v3Translation; };
	// The frame count at the respawn is also the index of the next step in live. Taking off the 16
	// unrecorded steps gives its index in the recording: step 150 would be frame 134.
	const int32_t nRespawn = nRespawnFrame - 16;
	// Makes sure the run really has a jump to test; a board that had barely rolled would let a
	// blended respawn pass.
	ASSERT_GT((Recorded(nRespawn) - Recorded(nRespawn - 1)).Length(), 10.0f);

	// Drops the live run's messages, so the names compared at the end can come just from the
	// playback.
	run.log.Clear();
	g_eGameType = eGameTypeReplay;
	g_nCurrentTrickScore = 0;
	Replay::Restart();
	for (int32_t k = 0; k < nFrames; ++k)
	{
		// No touches are passed in, so the tricks can come from nothing but the recording.
		scenario.Frame({});
		const VL::DynamicObjectSkateboard& body = scenario.Body();
		// A placed frame puts the board on its own pose; every other one on the pose before, with the
		// velocities that carry it on to its own in the next physics update (those of its centre of
		// mass, which a turning board carries on a curve).
		const bool bPlaced = k == 0 || (k == nRespawn && c.bMarkedRespawn);
		// At an unmarked respawn the board stays on the pose before the jump with no velocity, and
		// the next step puts it on the respawn pose. It arrives one frame later than with the
		// mark.
		const VL::Vec3 v3Expected = Recorded(bPlaced ? k : k - 1);
		ASSERT_LT((body.frame.v3Translation - v3Expected).Length(), 0.05f) << "frame " << k;
		EXPECT_LT(body.v3Velocity.Length(), 60.0f) << "frame " << k << ": not flung";
		EXPECT_TRUE(k != nRespawn || body.v3Velocity.Length() == 0.0f) << "the respawn is not blended into";
	}
	// One step was made per frame, so the ring has played through exactly once and has not started
	// over, which would have shown the names again.
	EXPECT_EQ(g_buffer.nPlayIndex, nFrames);
	EXPECT_EQ(HeldNames(), names) << "played back";
}

INSTANTIATE_TEST_SUITE_P(Respawns, PlaybackRoundTrip,
	::testing::Values(RoundTripCase{"MarkedAsTheGameDoes", true}, RoundTripCase{"Unmarked", false}),
	[](const ::testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.szName); });
