/*
 * Checks what a play step leaves behind in two global stores, the ring of rewind nodes and the
 * replay buffer. The first tests call Game_CaptureRewindNode directly on a bare body and look at
 * the slots and at g_nCurrentRewindNode. The later ones run Game::StepAfterBoardControl on a board
 * with a camera and a hand, and compare the newest replay frame with the state it was taken from.
 * The stores and g_game outlive a test, so the fixtures set the globals they use in SetUp and put
 * them back in TearDown.
 */
#include "game/replay/GameRecording.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "board/DynamicObjectSkateboard.h"
#include "board/Hand.h"
#include "board/Skateboard.h"
#include "game/BoardWithReplay.h"
#include "game/camera/Camera.h"
#include "game/control/TouchPanel.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameStep.h"
#include "game/replay/Replay.h"
#include "game/replay/ReplayPose.h"
#include "game/replay/RewindNode.h"
#include "world/World.h"

namespace
{

using VL::Vec3;

// The board turned by fAngle about the vertical and placed at v3Position.
void PlaceBody(VL::DynamicObjectSkateboard& body, const Vec3& v3Position, float fAngle = 0.0f)
{
	body.frame.m33Rotation = VL::EulerAngles(0.0f, fAngle, 0.0f).GetRotation();
	body.frame.v3Translation = v3Position;
}

class RewindCapture : public ::testing::Test
{
protected:
	void SetUp() override
	{
		BoardWithReplay_ClearRewindRing();
		g_game.bCrashed = 0;
	}
	void TearDown() override
	{
		BoardWithReplay_ClearRewindRing();
		g_game.bCrashed = 0;
		g_nNumWheelsOnGround = 0;
		g_fOllieUpBoost = 0.0f;
		g_fOllieUpBoostApplied = 0.0f;
	}
	VL::DynamicObjectSkateboard body;
};

}

TEST_F(RewindCapture, StoresEveryFieldOfTheBoardAndTheCamera)
{
	PlaceBody(body, Vec3(1.0f, 2.0f, 3.0f), 0.5f);
	body.v3Velocity = Vec3(4.0f, 0.0f, -1.0f);
	body.v3AngularVelocity = Vec3(0.0f, 2.0f, 0.0f);
	body.v3GroundNormal = Vec3(0.0f, 0.8f, 0.6f);
	Camera camera;
	camera.transform.v3Translation = Vec3(5.0f, 6.0f, 7.0f);
	camera.v3Anchor = Vec3(1.5f, 2.5f, 3.5f);
	camera.fSpinSpeed = 1.25f;
	g_fOllieUpBoost = 3.0f;
	g_fOllieUpBoostApplied = 1.5f;
	g_nNumWheelsOnGround = 3;

	Game_CaptureRewindNode(g_game, body, &camera);
	// The index names the slot to be written next, not the newest node, so one capture leaves it
	// at 1.
	ASSERT_EQ(g_nCurrentRewindNode, 1);
	const RewindNode& node = g_pRewindNodes[0];
	EXPECT_EQ(node.boardFrame.v3Translation.z, 3.0f);
	EXPECT_EQ(node.boardFrame.m33Rotation.row[0].x, body.frame.m33Rotation.row[0].x);
	EXPECT_EQ(node.cameraFrame.v3Translation.y, 6.0f);
	EXPECT_EQ(node.v3LinearVelocity.x, 4.0f);
	EXPECT_EQ(node.v3AngularVelocity.y, 2.0f);
	EXPECT_EQ(node.v3CameraAnchor.z, 3.5f);
	EXPECT_EQ(node.v3GroundNormal.z, 0.6f);
	EXPECT_EQ(node.fOllieUpBoost, 3.0f);
	EXPECT_EQ(node.fOllieUpBoostApplied, 1.5f);
	EXPECT_EQ(node.fCameraSpin, 1.25f);
	EXPECT_EQ(node.nWheelsOnGround, 3);
	EXPECT_EQ(node.bValid, 1);
	EXPECT_EQ(node.nStateFlags, 2u);
	// The capture also takes the valid mark off the slot after the newest, which is what parts the
	// newest node from the oldest once the ring is full.
	EXPECT_EQ(g_pRewindNodes[1].bValid, 0);
}

// One change of pose between two captures: v3Move and fTurn are relative to the first pose, and
// bStored tells whether the second capture takes a slot.
struct CaptureCase
{
	const char* szName;
	Vec3 v3Move;
	float fTurn;
	bool bStored;
};

class RewindCaptureMotion : public RewindCapture, public ::testing::WithParamInterface<CaptureCase>
{
};

TEST_P(RewindCaptureMotion, StoresOnlyWhenTheBoardTurnedOrMovedEnough)
{
	const CaptureCase& c = GetParam();
	const Vec3 v3Start(10.0f, 0.0f, 10.0f);
	PlaceBody(body, v3Start, 1.0f);
	// Stored in slot 0 without a comparison, so the index is 1 before the second capture. A stored
	// second node makes it 2, a skipped one leaves it at 1.
	Game_CaptureRewindNode(g_game, body, nullptr);
	PlaceBody(body, v3Start + c.v3Move, 1.0f + c.fTurn);
	Game_CaptureRewindNode(g_game, body, nullptr);
	EXPECT_EQ(g_nCurrentRewindNode, c.bStored ? 2 : 1);
}

// The cases lie on both sides of 0.1, for the distance and for the angle: 0.09 is skipped, 0.11 is
// stored. The two are judged apart, since 0.09 of each together is still skipped, and the sign of
// the turn makes no difference.
INSTANTIATE_TEST_SUITE_P(Cases, RewindCaptureMotion,
	::testing::Values(CaptureCase{"Still", Vec3(), 0.0f, false},
		CaptureCase{"SmallMoveAndTurn", Vec3(0.09f, 0.0f, 0.0f), 0.09f, false},
		CaptureCase{"Moved", Vec3(0.0f, 0.0f, 0.11f), 0.0f, true},
		CaptureCase{"Turned", Vec3(), 0.11f, true},
		CaptureCase{"TurnedBack", Vec3(), -0.11f, true}),
	[](const ::testing::TestParamInfo<CaptureCase>& info) { return std::string(info.param.szName); });

TEST_F(RewindCapture, TheRingWrapsAndTheNodeAfterTheNewestIsNotValid)
{
	// Each pass moves the board by 1, well over the 0.1 needed, so no capture is skipped. With 600
	// slots, passes 0 to 599 fill the ring and passes 600 to 604 overwrite slots 0 to 4.
	for (int i = 0; i < k_nNumRewindNodes + 5; ++i)
	{
		PlaceBody(body, Vec3(float(i), 0.0f, 0.0f));
		Game_CaptureRewindNode(g_game, body, nullptr);
	}
	EXPECT_EQ(g_nCurrentRewindNode, 5);
	EXPECT_EQ(g_pRewindNodes[5].bValid, 0);
	EXPECT_EQ(g_pRewindNodes[4].boardFrame.v3Translation.x, float(k_nNumRewindNodes + 4));
	EXPECT_EQ(g_pRewindNodes[599].boardFrame.v3Translation.x, 599.0f);
	EXPECT_EQ(g_pRewindNodes[6].bValid, 1);

	// At index 0 there is no newer node to compare with: a board standing still is stored.
	g_nCurrentRewindNode = 0;
	Game_CaptureRewindNode(g_game, body, nullptr);
	EXPECT_EQ(g_nCurrentRewindNode, 1);
}

TEST_F(RewindCapture, AReusedSlotHoldsExactlyTheStateItWasStoredWith)
{
	g_game.bCrashed = 1;
	PlaceBody(body, Vec3());
	Game_CaptureRewindNode(g_game, body, nullptr);
	EXPECT_EQ(g_pRewindNodes[0].nStateFlags, 1u);

	// Back to index 0, so that the unmoved board is stored in the same slot again. The flags must
	// then be exactly 2, for not crashed; adding that bit to the old 1 would give 3.
	g_nCurrentRewindNode = 0;
	g_game.bCrashed = 0;
	Game_CaptureRewindNode(g_game, body, nullptr);
	EXPECT_EQ(g_pRewindNodes[0].nStateFlags, 2u);
}

namespace
{

// The real board on flat ground in a loaded park, with a recording, a camera, a hand and two
// fingers down, stepping as play does.
class RecordedStep : public BoardWithReplay
{
protected:
	void SetUp() override
	{
		BoardWithReplay::SetUp();
		world.nLoadState = World::k_nLoadStateLoaded;
		g_pWorld = &world;
		g_eGameMode = eGameModePlay;
		g_eGameType = eGameTypeFreeSkate;
		g_game.pReplay = &g_buffer;
		g_game.pHand = &hand;
		g_game.bCrashed = 0;
		// Late enough for the replay to record: RecordedStepGate shows that nothing is recorded at
		// tick 16.
		g_game.nPlayTick = 20;
		g_fReadySetGoTime = 0.0f;
		g_fLevelTime = 0.0f;
		g_touchPanel = TouchPanel();
	}
	void TearDown() override
	{
		g_game.pReplay = nullptr;
		// The hand is a member of the fixture and ends with it, so the global game must not keep a
		// pointer to it.
		g_game.pHand = nullptr;
		g_game.bShowSpinCamButton = 0;
		g_game.nPlayTick = 0;
		g_bGrabMode = false;
		g_pWorld = nullptr;
		g_touchPanel = TouchPanel();
		g_fReadySetGoTime = 0.0f;
		g_fLevelTime = 0.0f;
		BoardWithReplay::TearDown();
	}

	const ReplayFrame& Newest() const
	{
		// nWriteIndex is the slot to be written next. Adding k_nReplayFrames - 1 before the modulo
		// goes back one slot without turning negative: a write index of 0 gives the last slot.
		return g_buffer.pFrames[(g_buffer.nWriteIndex + k_nReplayFrames - 1) % k_nReplayFrames];
	}

	Hand hand;
};

}

TEST_F(RecordedStep, TheFrameHoldsTheBoardAfterThePhysicsOfItsStep)
{
	BoardOnGround_Place(*pBody, Vec3(0.0f, 1.2f, 0.0f), Vec3(0.0f, 0.0f, -6.0f));
	camera.transform.m33Rotation = VL::EulerAngles(0.0f, 0.7f, 0.0f).GetRotation();
	camera.transform.v3Translation = Vec3(1.0f, 3.0f, 8.0f);
	camera.fSpinSpeed = 1.0f;
	hand.bHolding = 1;
	hand.bOtherSide = true;
	hand.nHoldTick = 20;
	hand.v3GrabPoint = Vec3(0.25f, 0.4f, -0.5f);
	g_game.bShowSpinCamButton = 1;
	g_bGrabMode = true;
	g_touchPanel.nWidth = 640;
	g_touchPanel.nHeight = 960;
	g_touchPanel.entries[0].nPressed = 1;
	g_touchPanel.entries[0].nX = 320;
	g_touchPanel.entries[0].nY = 240;

	// The camera follows the board after the frame is recorded.
	const VL::MFrame cameraRecorded = camera.transform;
	g_game.StepAfterBoardControl(0.5f);
	ASSERT_EQ(g_buffer.nFrames, 1);
	const ReplayFrame frame = Newest();
	const VL::MFrame pose = ReplayPose_Get(frame);
	for (int i = 0; i < 3; ++i)
	{
		// The frame is packed: its floats are read out by value.
		const float fPosition = frame.v3Position[i];
		const float fCameraPosition = frame.v3CameraPosition[i];
		// Positions are kept as floats and must match exactly; the rotation is rebuilt from the
		// packed frame and may be off by up to 0.001.
		EXPECT_EQ(fPosition, pBody->frame.v3Translation[i]) << i;
		EXPECT_EQ(fCameraPosition, cameraRecorded.v3Translation[i]) << i;
		for (int j = 0; j < 3; ++j)
			EXPECT_NEAR(pose.m33Rotation.row[i][j], pBody->frame.m33Rotation.row[i][j], 1e-3f) << i << j;
	}
	const Vec3& v3Right = cameraRecorded.m33Rotation.row[0];
	// 10430.3867 is about 32768 / pi, so the heading is a signed 16-bit angle in which half a turn
	// is 32768.
	EXPECT_EQ(int16_t(frame.nCameraHeading), int16_t(std::atan2(v3Right.x, -v3Right.z) * 10430.3867f));
	// 0.5 times 127 is 63.5, cut to 63. The cast hands EXPECT_EQ a copy, because it takes
	// references and a packed field may lie unaligned.
	EXPECT_EQ(int(frame.nSteer), 63);
	EXPECT_EQ(int(frame.nFlags), k_nReplayFlagKey | 0x02 | k_nReplayFlagNoCrashCam | k_nReplayFlagGrabMode | k_nReplayFlagSpinView);
	// The grab point is held in units of 1/2048: 0.25 gives 512 and -0.5 gives -1024.
	EXPECT_EQ(int16_t(frame.anHand[0]), 512);
	EXPECT_EQ(int16_t(frame.anHand[1]), -1024);
	// A touch is scaled to 255 over the panel: 320 of 640 gives 127.5, cut to 127, and 240 of 960
	// gives 63.75, cut to 63. The entry without a finger reads 255.
	EXPECT_EQ(frame.aTouch[0][1], 127);
	EXPECT_EQ(frame.aTouch[0][2], 63);
	EXPECT_EQ(frame.aTouch[1][1], 255);
	EXPECT_EQ(g_nCurrentRewindNode, 1);
	EXPECT_EQ(g_pRewindNodes[0].boardFrame.v3Translation.z, pBody->frame.v3Translation.z);

	// A crashed board without the grab mode records the crash bit and neither grab bit.
	g_game.bCrashed = 1;
	g_bGrabMode = false;
	hand.bHolding = 0;
	camera.fSpinSpeed = 0.0f;
	++g_game.nPlayTick;
	g_game.StepAfterBoardControl(0.0f);
	ASSERT_EQ(g_buffer.nFrames, 2);
	EXPECT_EQ(int(Newest().nFlags), k_nReplayFlagCrashCam);
	EXPECT_EQ(int16_t(Newest().anHand[0]), 0);
}

struct NotRecordedCase
{
	const char* szName;
	float fReadySetGo;
	int32_t nPlayTick;
};

class RecordedStepGate : public RecordedStep, public ::testing::WithParamInterface<NotRecordedCase>
{
};

// The two stores have different gates: a countdown stops both, while a low play tick stops only
// the replay.
TEST_P(RecordedStepGate, NothingIsRecorded)
{
	const NotRecordedCase& c = GetParam();
	BoardOnGround_Place(*pBody, Vec3(0.0f, 1.2f, 0.0f), Vec3(0.0f, 0.0f, -6.0f));
	g_fReadySetGoTime = c.fReadySetGo;
	g_game.nPlayTick = c.nPlayTick;
	g_game.StepAfterBoardControl(0.0f);
	EXPECT_EQ(g_buffer.nFrames, 0);
	EXPECT_EQ(g_nCurrentRewindNode, c.fReadySetGo > 0.1f ? 0 : 1) << "the rewind ring runs with the run's clock";
}

// Each case closes one gate only: tick 100 is late enough to record, and the other case has no
// countdown.
INSTANTIATE_TEST_SUITE_P(Cases, RecordedStepGate,
	::testing::Values(NotRecordedCase{"DuringTheCountdown", 1.0f, 100}, NotRecordedCase{"BeforeTick17", 0.0f, 16}),
	[](const ::testing::TestParamInfo<NotRecordedCase>& info) { return std::string(info.param.szName); });
