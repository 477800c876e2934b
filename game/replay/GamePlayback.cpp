/*
 * Turns recorded frames back into a moving board, camera, hand, finger trail and HUD messages.
 * GamePlayback_Step takes the frame at the play index of g_buffer, advances the physics world,
 * places the board through PlaceOrBlend, then replays the hand, the touches and the events, and
 * moves the index on last. Trick events reach PlayEvent through GamePlayback_ReadFrameEvents,
 * which decodes the event ring and also takes another caller's callback. The combo score builds up
 * in g_nCurrentTrickScore from event to event, so their order decides the total shown at a combo's
 * end.
 */
#include "game/replay/GamePlayback.h"

#include <cmath>
#include <cstdio>
#include <cwchar>

#include "board/DynamicObjectSkateboard.h"
#include "board/Hand.h"
#include "board/TrickState.h"
#include "board/TrickTables.h"
#include "engine/Physics.h"
#include "game/camera/Camera.h"
#include "game/camera/GameStepCamera.h"
#include "game/control/TouchPanel.h"
#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameStep.h"
#include "game/frame/OptionsFile.h"
#include "game/hud/Hud.h"
#include "game/hud/TouchEffect.h"
#include "game/missions/MissionState.h"
#include "game/replay/Replay.h"
#include "game/replay/ReplayCompressed.h"
#include "game/replay/ReplayPose.h"
#include "media/LocalisationManager.h"
#include "online/ChallengeInfo.h"
#include "world/WorldInfo.h"

namespace
{

// One recorded step, as the level clock counts it.
constexpr float k_fFrameSeconds = 0.0166666675f;
// Two recorded poses this far apart are a respawn inside the recording, not motion.
constexpr float k_fJumpDistance = 10.0f;
// How far the camera's anchor trails behind the board along the recorded heading.
constexpr float k_fAnchorDistance = 100.0f;
// The recorded grip point moved this much: the hand takes the board again.
constexpr float k_fRegrabDistance = 0.05f;
// Street-league tricks are worth this much more, but for the two ids without a rotation.
constexpr int32_t k_nStreetLeagueTrickBonus = 600;
constexpr int32_t k_nComboTextId = 252;
constexpr int32_t k_nComboLostTextId = 265;
// The longest HUD message.
constexpr int k_nMessageChars = 64;
// Messages of combo ends are held in their line and pinned below it.
constexpr int k_nComboMessageFlags = k_nHudMessageSticky | k_nHudMessagePinned;

// Bits of the recorded frame's flags read here.
constexpr uint8_t k_nGrabFirst = 0x01;
constexpr uint8_t k_nGrabSecond = 0x02;

// The board, the camera and the hand are not driven while a mission of the first kind shows its
// demonstration: only the trail and the messages play.
bool PlaysOnlyTrailAndMessages()
{
	if (g_eGameType != eGameTypeMission)
		return false;
	const MissionInfo* pMission = MissionState_RunningMission();
	return pMission && pMission->eType == eMissionPush;
}

// The camera starts following afresh from where the board is placed.
void ResetCameraFollow(Camera& camera)
{
	camera.v3Up = VL::Vec3(0.0f, 1.0f, 0.0f);
	camera.fGrabBlend = 0.0f;
	camera.fGrabAlign = 1.0f;
	camera.fGrabPull = 0.0f;
	camera.fGrabSide = 0.0f;
	camera.fGrabSpinSide = 0.0f;
	camera.eGrabState = 0;
	camera.fSpinSpeed = 0.0f;
	camera.fPrevVelocityY = 0.0f;
	camera.fDipAccum = 0.0f;
	camera.fDipRise = 0.0f;
	camera.fDip = 0.0f;
	camera.fRoll = 0.0f;
	camera.fRollTarget = 0.0f;
	camera.bGrabView = 0;
	camera.bGrabStarted = 0;
	camera.bSpinView = 0;
	camera.bCrashView = 0;
	// Taken from the camera's present rotation, so that the heading agrees with the transform the
	// next Update starts from.
	camera.v3Heading = camera.transform.m33Rotation.row[2];
}

float HeadingRadians(int16_t nHeading)
{
	// The cast makes the angle run over one unsigned range: a stored -1 counts as 65535, not as a
	// small negative angle.
	return float(uint16_t(nHeading)) * k_fReplayAngleUnit;
}

// Puts the board directly on the target where there is no usable frame before it, and otherwise on
// the previous pose with velocities towards the target. Starting from the recorded pose each time
// keeps small integration errors from adding up.
void PlaceOrBlend(Game& game, VL::DynamicObjectSkateboard& body, const Replay& replay, int32_t nStart,
	const ReplayFrame& frame, const VL::MFrame& target)
{
	const int32_t nPlay = replay.nPlayIndex;
	// At the oldest frame the slot before it belongs to the other end of the recording, and a key
	// frame does not continue the motion before it; blending from either would fling the board
	// across the park.
	if (nPlay == replay.nWriteIndex || nPlay == nStart || (frame.nFlags & k_nReplayFlagKey))
	{
		body.v3Velocity.SetZero();
		body.v3AngularVelocity.SetZero();
		body.SetFrame(target);
		if (Camera* pCamera = g_pCamera)
		{
			ResetCameraFollow(*pCamera);
			const VL::Vec3 v3Up = target.m33Rotation.row[1];
			pCamera->Update(k_fStepSeconds, &body, v3Up, v3Up, false);
		}
		return;
	}

	// The frames form a ring, so the one before slot 0 is the last slot.
	const int32_t nPrevious = nPlay == 0 ? replay.nFrames - 1 : nPlay - 1;
	const ReplayFrame previous = replay.pFrames[nPrevious];
	const VL::MFrame pose = ReplayPose_Get(previous);
	body.SetFrame(pose);
	const VL::Vec3 v3Move = target.v3Translation - pose.v3Translation;
	// Both sides are squared, which spares a root: a move of 10 units or more gives 100 or more
	// and gets no velocity.
	if (v3Move.Dot(v3Move) >= k_fJumpDistance * k_fJumpDistance)
	{
		body.v3Velocity.SetZero();
		body.v3AngularVelocity.SetZero();
	}
	else
	{
		body.SetVelocitiesToMoveToFrame(target, k_fStepSeconds);
	}
	Camera* pCamera = g_pCamera;
	if (g_bHasRotation && pCamera)
	{
		// The heading comes from the previous frame because the board now stands on that frame's
		// pose. A heading of 0 puts the anchor 100 units along x from the board, with z unchanged.
		const float h = HeadingRadians(previous.nCameraHeading);
		pCamera->v3Anchor.x = body.frame.v3Translation.x + k_fAnchorDistance * std::cos(h);
		pCamera->v3Anchor.z = body.frame.v3Translation.z + k_fAnchorDistance * std::sin(h);
		if (previous.nFlags & k_nReplayFlagSpinView)
			pCamera->bSpinView = 1;
	}
	(void)game;
}

void PlayHand(Game& game, const ReplayFrame& frame)
{
	Hand* pHand = game.pHand;
	if (!pHand)
		return;
	// Neither grab bit means that no hand was on the board, so a hold left from earlier frames
	// ends here.
	if (!(frame.nFlags & (k_nGrabFirst | k_nGrabSecond)))
	{
		pHand->bHolding = 0;
		return;
	}
	const int16_t nX = frame.anHand[0];
	const int16_t nZ = frame.anHand[1];
	// Grip points are stored in 2048ths of a unit: a recorded 1024 becomes 0.5. The height is not
	// recorded and stays 0.
	const VL::Vec3 v3Grip(float(nX) / 2048.0f, 0.0f, float(nZ) / 2048.0f);
	// Either way: a grip that moved back must be taken again as well.
	if (!pHand->bHolding || std::fabs(pHand->v3GrabPoint.x - v3Grip.x) > k_fRegrabDistance
		|| std::fabs(pHand->v3GrabPoint.z - v3Grip.z) > k_fRegrabDistance)
	{
		pHand->GrabBoard(v3Grip, (frame.nFlags & k_nGrabSecond) != 0);
		pHand->bHolding = 1;
		pHand->nHoldTick = game.nPlayTick;
	}
}

// The recorded fingers, scaled back to this screen; a recording made on a screen of another shape
// is letter-boxed vertically. The recorder scaled to 0..254.
void PlayTouchTrail(TouchEffect& effect, const ReplayFrame& frame)
{
	const TouchPanel& panel = g_touchPanel;
	const int32_t W = panel.nWidth;
	const int32_t H = panel.nHeight;
	int32_t nRecordedWidth = W;
	int32_t nRecordedHeight = H;
	if (const ReplayCompressedHeader* pHeader = g_compressed.pBlock)
	{
		if (pHeader->nScreenWidth != 0)
			nRecordedWidth = pHeader->nScreenWidth;
		if (pHeader->nScreenHeight != 0)
			nRecordedHeight = pHeader->nScreenHeight;
	}
	// The recorded height is scaled by the ratio of the widths and centred. A 320 x 568 recording
	// on a 320 x 480 panel gives a height of 568 and y0 = -44; a touch at 127 lands at 127 * 568 /
	// 254 - 44 = 240, the middle of the panel.
	const int32_t nHeight = nRecordedWidth > 0 ? nRecordedHeight * W / nRecordedWidth : H;
	const int32_t y0 = (H - nHeight) >> 1;

	// One index serves all the trails, so a point is written to every trail below, even an empty
	// one; a trail left out would show its old point from the last time round.
	effect.nRingIndex = effect.nRingIndex > TouchEffect::k_nTrailPoints - 2 ? 0 : effect.nRingIndex + 1;
	const int i = effect.nRingIndex;
	for (int t = 0; t < 2; ++t)
	{
		TouchEffect::Point& point = effect.trails[t][i];
		const uint8_t nX = frame.aTouch[t][1];
		const uint8_t nY = frame.aTouch[t][2];
		// 255 stands for no finger, which is why positions end at 254; 254 maps exactly to the
		// panel's width.
		if (nX != 255)
		{
			point.fX = float(int32_t(nX) * W / 254);
			point.fY = float(int32_t(nY) * nHeight / 254 + y0);
			point.bActive = 1;
		}
		else
		{
			point = TouchEffect::Point();
		}
	}
	for (int t = 2; t < TouchEffect::k_nTrails; ++t)
		effect.trails[t][i] = TouchEffect::Point();
}

const wchar_t* Text(int32_t nId)
{
	return g_localisationManager.GetText(nId).GetChars();
}

// A text in the HUD's inline colour: its escape, the four colour values, the text, the end.
void AppendColoured(wchar_t* szOut, size_t nSize, const wchar_t* szText, const uint8_t (&anColour)[4])
{
	// szOut must already be terminated, as the text is added at its end. The colour values must
	// not be 0: a zero character would end the string for whoever reads it.
	const size_t nUsed = std::wcslen(szOut);
	std::swprintf(szOut + nUsed, nSize - nUsed, L"\x01%lc%lc%lc%lc%ls\x02", wint_t(anColour[0]), wint_t(anColour[1]),
		wint_t(anColour[2]), wint_t(anColour[3]), szText);
}

void ShowComboEnd(const Replay& replay)
{
	static constexpr uint8_t k_anComboColour[4] = {255, 128, 255, 128};
	wchar_t szValue[32];
	if (replay.nShowMultiplier == 1)
	{
		// The multiplier starts at 1 for no score and approaches 10. A score of 1000 gives 1 + 9 *
		// (1 - exp(-1.5)), about 7.99, shown as 7.9 because the digits are cut off, not rounded.
		const double m = 1.0 + 9.0 * (1.0 - std::exp(-0.0015 * double(g_nCurrentTrickScore)));
		const int32_t i = int32_t(m);
		const int32_t d = int32_t((m - double(i)) * 10.0);
		std::swprintf(szValue, 32, L"%d.%d", i, d);
	}
	else
	{
		std::swprintf(szValue, 32, L"%d", g_nCurrentTrickScore);
	}
	wchar_t szMessage[k_nMessageChars + 1] = {};
	std::swprintf(szMessage, k_nMessageChars + 1, L"%ls: ", Text(k_nComboTextId));
	AppendColoured(szMessage, k_nMessageChars + 1, szValue, k_anComboColour);
	g_hud.AddMessage(szMessage, k_nComboMessageFlags, nullptr, 0.0f);
}

void PlayEvent(const Replay& replay, uint64_t nEvent)
{
	const int32_t nId = ReplayEvent_Id(nEvent);
	const uint32_t nQuality = ReplayEvent_Quality(nEvent);
	switch (ReplayEvent_Kind(nEvent))
	{
	case k_nReplayEventTrick:
		// The id indexes the score table, so an id outside it is passed over without score or
		// message.
		if (nId >= 0 && nId < k_nNumTricks)
		{
			int32_t nScore = g_pnTrickScores[nId];
			if (g_slsScoring.bEnabled && nId != 126 && nId != 127)
				nScore += k_nStreetLeagueTrickBonus;
			// Multiplied before dividing to keep the fraction: 1000 points at quality 204 give
			// 800, and quality 255 gives the full score.
			g_nCurrentTrickScore += nScore * int32_t(nQuality) / 255;
			g_hud.AddMessage(Text(Trick_GetNameId(nId, g_bIsGoofy)), k_nHudMessageSticky, nullptr, 0.0f);
		}
		break;
	case k_nReplayEventGrind:
		if (nId >= 0 && nId < k_nNumGrinds)
		{
			g_hud.AddMessage(Text(Grind_GetNameId(nId)), k_nHudMessageSticky, nullptr, 0.0f);
			// The shift divides by 256, not 255, so even the best quality falls just short: 100
			// units at 255 give 99.
			g_nCurrentTrickScore += (Grind_GetUnit(nId) * int32_t(nQuality)) >> 8;
		}
		break;
	case k_nReplayEventMarker:
		// The combo's end is shown before the new group starts, so that it stays with the tricks
		// it sums up. A marker without any score shows nothing.
		if (g_nCurrentTrickScore >= 1)
		{
			ShowComboEnd(replay);
			g_hud.NewMessageGroup();
			g_nCurrentTrickScore = 0;
		}
		break;
	case k_nReplayEventStart:
		if (ReplayEvent_Code(nEvent) == k_nReplayComboLost)
		{
			// The message appears only if there was something to lose; the group and the score are
			// reset either way.
			if (g_nCurrentTrickScore >= 1)
			{
				static constexpr uint8_t k_anLostColour[4] = {255, 128, 128, 255};
				wchar_t szMessage[k_nMessageChars + 1] = {};
				AppendColoured(szMessage, k_nMessageChars + 1, Text(k_nComboLostTextId), k_anLostColour);
				g_hud.AddMessage(szMessage, k_nComboMessageFlags, nullptr, 0.0f);
			}
			g_hud.NewMessageGroup();
			g_nCurrentTrickScore = 0;
		}
		break;
	default:
		break;
	}
}

void PlayEventOf(uint64_t nEvent, void* pReplay)
{
	PlayEvent(*static_cast<const Replay*>(pReplay), nEvent);
}

}

bool GamePlayback_IsActive()
{
	switch (g_eGameType)
	{
	case eGameTypeReplay:
		return true;
	case eGameTypeChallenge:
		return g_challenge.eState == eChallengeRecorded || g_challenge.eState == eChallengeFetched;
	case eGameTypeMission:
		// The ghost runs in mission state 2, so a demonstration and a ghost do not play in the
		// same step.
		return g_missionState.nState == 1;
	default:
		return false;
	}
}

void GamePlayback_Step(Game& game, VL::DynamicObjectSkateboard& body)
{
	Replay& replay = g_buffer;
	if (!game.pReplay || g_bPauseReplay || !replay.pFrames || replay.nFrames <= 0)
		return;
	// Reaching the write index means that the recording has been played out: it either holds there
	// or starts again with a fresh message group.
	if (replay.nPlayIndex == replay.nWriteIndex)
	{
		if (game.pReplay->nHoldAtEnd == 1)
			return;
		g_hud.NewMessageGroup();
		Replay::Restart();
	}
	if (replay.nPlayIndex >= replay.nFrames || replay.nPlayIndex < 0)
		replay.nPlayIndex = 0;

	// The slot of the oldest frame. With 500 frames and a write index of 500 it is 0; with a ring
	// of 600 that has wrapped to write index 100 it is 100, the slot that would be overwritten
	// next.
	const int32_t nStart = replay.nWriteIndex - replay.nFrames >= 0 ? replay.nWriteIndex - replay.nFrames : replay.nWriteIndex;
	int32_t nPlayed = (replay.nPlayIndex - nStart) % replay.nFrames;
	// The remainder is negative once playback has wrapped: with a start of 100 and 600 frames,
	// index 50 gives -50, then 550, about 9.17 seconds.
	if (nPlayed < 0)
		nPlayed += replay.nFrames;
	g_fLevelTime = float(nPlayed) * k_fFrameSeconds;

	// The world moves before the new frame is applied, so the velocities set by PlaceOrBlend take
	// effect in the next step's update.
	if (VL::Physics* pWorld = VL::Physics::s_pPhysics)
		pWorld->Update(k_fStepSeconds);
	if (Camera* pCamera = g_pCamera)
	{
		pCamera->fSpinSpeed = 0.0f;
		// Cleared in every playing step, so the spin view lasts only as long as the recorded
		// frames ask for it.
		pCamera->bSpinView = 0;
	}

	const ReplayFrame frame = replay.pFrames[replay.nPlayIndex];
	if (!PlaysOnlyTrailAndMessages())
	{
		g_bGrabMode = (frame.nFlags & k_nReplayFlagGrabMode) != 0;
		const VL::MFrame target = ReplayPose_Get(frame);
		if (frame.nFlags & k_nReplayFlagBroken)
		{
			if (body.bInWorld && VL::Physics::s_pPhysics)
				VL::Physics::s_pPhysics->SetDynamicObjectAtRest(&body);
		}
		else
		{
			Game_KeepBoardAwake(body);
		}

		// The crash camera changes only on a transition, so a run of flagged frames does not
		// restart it. A frame with neither flag leaves the state as it is.
		if ((frame.nFlags & k_nReplayFlagCrashCam) && !game.bCrashed && game.bCrashCam)
			GameStepCamera_StartCrash(game);
		else if ((frame.nFlags & k_nReplayFlagNoCrashCam) && game.bCrashed)
			GameStepCamera_ClearCrash(game);

		PlaceOrBlend(game, body, replay, nStart, frame, target);
		Game_StepSkateboardRenderHack();
		// The steering is stored in 127ths: 127 becomes full steering, 1.
		Game_HandSteeringToBody(body, float(frame.nSteer) * (1.0f / 127.0f), 1.0f);
		PlayHand(game, frame);
	}

	if (game.pTouchEffect)
		PlayTouchTrail(*game.pTouchEffect, frame);
	// Must come before the index moves on, as the ring's entries are matched against the index of
	// the frame being played.
	GamePlayback_ReadFrameEvents(replay, frame, replay.nPlayIndex, PlayEventOf, &replay);
	++replay.nPlayIndex;
}

namespace
{

// The 16-bit frame index stored at a position of the event ring.
int32_t EventFrame(const Replay& replay, int32_t nPosition)
{
	// The low byte comes first: 0x2C, 0x01 is frame 300. Each byte is masked by itself because an
	// entry may straddle the ring's end; the mask needs a ring size that is a power of two.
	const uint8_t nLow = replay.trickRing[nPosition & (k_nReplayTrickRingBytes - 1)];
	const uint8_t nHigh = replay.trickRing[(nPosition + 1) & (k_nReplayTrickRingBytes - 1)];
	return int32_t(nLow) | (int32_t(nHigh) << 8);
}

}

void GamePlayback_ReadFrameEvents(const Replay& replay, const ReplayFrame& frame, int32_t nFrameIndex,
	void (*pfnEvent)(uint64_t nEvent, void* pUser), void* pUser)
{
	// An offset outside the ring, such as a negative one, means that the frame has no events.
	const int16_t nOffset = frame.nTrickOffset;
	if (nOffset < 0 || nOffset >= k_nReplayTrickRingBytes)
		return;
	int nPosition = nOffset;
	// Each event takes at least three bytes: a ring's worth of reads is more than it can hold.
	int nGuard = k_nReplayTrickRingBytes;
	// Reading ends at the write position or at the first entry that carries another frame's index.
	while (nPosition != replay.nTrickWrite && EventFrame(replay, nPosition) == nFrameIndex && nGuard-- > 0)
	{
		// Steps over the two index bytes to the event itself.
		nPosition = (nPosition + 2) & (k_nReplayTrickRingBytes - 1);
		const uint64_t nEvent = Replay::GetTrickDataFromBuffer(replay.trickRing, nPosition);
		// Brought back into the ring, or the comparison with the write position could miss.
		nPosition &= k_nReplayTrickRingBytes - 1;
		pfnEvent(nEvent, pUser);
	}
}
