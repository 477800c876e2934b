/*
 * Gathers the state of the board, the camera and the hand after a play step. Game_RecordStep first
 * offers it to the rewind ring, which skips a board that has hardly moved, and then hands a full
 * set of values to the replay, which gets a frame for every such step. The flags and the camera
 * heading written here are what playback later reads back.
 */
#include "game/replay/GameRecording.h"

#include <cmath>

#include "board/DynamicObjectSkateboard.h"
#include "board/Hand.h"
#include "game/camera/Camera.h"
#include "game/control/TouchPanel.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameStep.h"
#include "game/replay/RewindNode.h"
#include "world/World.h"

namespace
{

// A node is stored only once the board turned or moved this much since the newest one.
constexpr float k_fRewindMinTurn = 0.1f;
constexpr float k_fRewindMinMoveSquared = 0.01f;

// Above this spin (rad/s) the camera counts as spinning fast for playback.
constexpr float k_fFastSpin = 0.75f;

}

void Game_CaptureRewindNode(const Game& game, const VL::DynamicObjectSkateboard& body, const Camera* pCamera)
{
	// g_nCurrentRewindNode is the slot to write next, so the newest node sits one before it.
	int32_t n = g_nCurrentRewindNode;
	if (n < 0 || n >= k_nNumRewindNodes)
		n = 0;
	// In slot 0 there is no lower neighbour to compare with, so the node is stored even if the
	// board stands still.
	if (n > 0)
	{
		const RewindNode& newest = g_pRewindNodes[n - 1];
		VL::Mat33 m33Turn;
		VL::Mat33::MulByTranspose(body.frame.m33Rotation, newest.boardFrame.m33Rotation, m33Turn);
		VL::Vec3 v3Axis;
		float fTurn = 0.0f;
		m33Turn.GetRotationAxisAndMagnitude(v3Axis, fTurn);
		const VL::Vec3 v3Moved = body.frame.v3Translation - newest.boardFrame.v3Translation;
		// Both must be small to skip: a board turning on the spot is still stored. The squared
		// limit 0.01 is a distance of 0.1.
		if (std::fabs(fTurn) < k_fRewindMinTurn && v3Moved.Dot(v3Moved) < k_fRewindMinMoveSquared)
			return;
	}
	g_nCurrentRewindNode = n >= k_nNumRewindNodes - 1 ? 0 : n + 1;

	RewindNode& node = g_pRewindNodes[n];
	node.boardFrame = body.frame;
	node.v3LinearVelocity = body.v3Velocity;
	node.v3AngularVelocity = body.v3AngularVelocity;
	node.v3GroundNormal = body.v3GroundNormal;
	if (pCamera)
	{
		node.cameraFrame = pCamera->transform;
		node.v3CameraAnchor = pCamera->v3Anchor;
		node.fCameraSpin = pCamera->fSpinSpeed;
	}
	node.fOllieUpBoost = g_fOllieUpBoost;
	node.fOllieUpBoostApplied = g_fOllieUpBoostApplied;
	node.bValid = 1;
	node.nWheelsOnGround = g_nNumWheelsOnGround;
	// Slots are reused: a node holds exactly the state it was stored with.
	node.nStateFlags = game.bCrashed ? 1u : 2u;
	// The slot after the newest node is marked empty, which separates the newest state from the
	// oldest; in a full ring this gives up the oldest node.
	g_pRewindNodes[g_nCurrentRewindNode].bValid = 0;
}

ReplayNodeValues Game_GatherReplayNode(const Game& game, const VL::DynamicObjectSkateboard& body,
	const Camera* pCamera, const TouchPanel* pPanel)
{
	ReplayNodeValues values;
	values.bParkLoaded = g_pWorld && g_pWorld->nLoadState == World::k_nLoadStateLoaded;
	values.nPlayTick = game.nPlayTick;
	values.fSpeedSquared = body.v3Velocity.Dot(body.v3Velocity);
	values.fSteer = body.fSteerInput;

	uint8_t nFlags = 0;
	const Hand* pHand = game.pHand;
	if (pHand && pHand->bHolding)
	{
		// The same two bits that playback reads to choose the side of the grip; without a hold
		// both stay clear.
		nFlags |= pHand->bOtherSide ? 2 : 1;
		values.afHand[0] = pHand->v3GrabPoint.x;
		values.afHand[1] = pHand->v3GrabPoint.z;
	}
	nFlags |= game.bCrashed ? k_nReplayFlagCrashCam : k_nReplayFlagNoCrashCam;
	if (game.bShowSpinCamButton && g_bGrabMode)
		nFlags |= k_nReplayFlagGrabMode;
	if (pCamera)
	{
		values.v3CameraPosition = pCamera->transform.v3Translation;
		const VL::Vec3& v3Right = pCamera->transform.m33Rotation.row[0];
		// The angle matches the cosine for x and sine for z of playback's anchor: a right vector
		// of (1, 0, 0) gives a quarter turn, which places the anchor along z.
		values.fCameraHeading = std::atan2(v3Right.x, -v3Right.z);
		if (pCamera->fSpinSpeed > k_fFastSpin)
			nFlags |= k_nReplayFlagSpinView;
	}
	values.nFlags = nFlags;
	values.v3Position = body.frame.v3Translation;
	values.eaAngles.Initialise(body.frame.m33Rotation);
	values.pTouchPanel = pPanel;
	return values;
}

void Game_RecordStep(const Game& game, const VL::DynamicObjectSkateboard& body)
{
	Game_CaptureRewindNode(game, body, g_pCamera);
	if (game.pReplay)
		Replay::AddNode(Game_GatherReplayNode(game, body, g_pCamera, &g_touchPanel));
}
