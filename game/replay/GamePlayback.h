#pragma once

#include <cstdint>

class Game;
class Replay;
struct ReplayFrame;
namespace VL
{
class DynamicObjectSkateboard;
}

// A recording drives the board: replay viewing, the challenger's run of a challenge, a mission's
// demonstration. One recorded frame per step: the board is put on the previous frame's pose and
// given the velocities that carry it to this frame's, so that the physics world still sees it move.

// Whether this step plays the recording rather than reading the fingers.
bool GamePlayback_IsActive();

// One frame of g_buffer: the board, the camera, the crash state, the steering, the hand, the finger
// trail and the trick messages with their score. Nothing while Game::pReplay is null, playback is
// paused or nothing is recorded.
void GamePlayback_Step(Game& game, VL::DynamicObjectSkateboard& body);

// Hands each trick event of a frame (whose ring index is nFrameIndex) to pfnEvent, oldest first.
// The bytes past the ring's head are stale and may carry the same frame index: reading stops there.
void GamePlayback_ReadFrameEvents(const Replay& replay, const ReplayFrame& frame, int32_t nFrameIndex,
	void (*pfnEvent)(uint64_t nEvent, void* pUser), void* pUser);
