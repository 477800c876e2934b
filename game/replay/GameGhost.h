#pragma once

class Game;
namespace VL
{
class DynamicObjectSkateboard;
}

// The ghost of the missions skated against one (follow the leader, repeat the ghost): the ghost
// recording g_ghost plays beside the player at a pace that keeps it about 18 units ahead, and
// marks where its latest trick and trick start were.

// One play step of the ghost: only in a running mission of those kinds with a recording.
void GameGhost_Step(Game& game, const VL::DynamicObjectSkateboard& body);
