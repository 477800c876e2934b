#pragma once

#include <cstdint>

#include "game/replay/Replay.h"

class Camera;
class Game;
struct TouchPanel;
namespace VL
{
class DynamicObjectSkateboard;
}

// What every play step keeps of the board once the run's clock runs: a node of the rewind ring
// (g_pRewindNodes), then a frame of the recording (g_buffer), in that order.

// Stores the board, its velocities and the camera into the rewind ring, unless the board turned
// less than 0.1 rad and moved less than 0.1 since the newest node.
void Game_CaptureRewindNode(const Game& game, const VL::DynamicObjectSkateboard& body, const Camera* pCamera);

// The values one recorded frame is made of: the board as the physics left it in this step, the
// steering the body was given, the hand's grip, the crash and camera state and the first two
// fingers of pPanel.
ReplayNodeValues Game_GatherReplayNode(const Game& game, const VL::DynamicObjectSkateboard& body,
	const Camera* pCamera, const TouchPanel* pPanel);

// The capture, then the recorded frame when the game has a recording.
void Game_RecordStep(const Game& game, const VL::DynamicObjectSkateboard& body);
