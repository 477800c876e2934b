#pragma once

#include "engine/common/Matrix.h"
#include "engine/common/Vec3.h"

class Game;
struct CamPathNode;

// The park intro: while the game is in mode 2 with a camera path, each frame flies the camera
// along the park's path instead of playing. The camera rides a Catmull-Rom spline through the
// nodes, slowly at first (and, in the first park, around two scripted looks), looking at the
// park's look-at point or, in the first park, along its scripted sequence, and hands over to the
// follow camera behind the board before play starts.

// A point of the path between node nNode (t = 0) and node nNode + 1 (t = 1); the end nodes stand in
// for the missing neighbours.
VL::Vec3 GameIntro_PathPosition(const CamPathNode* pNodes, int nNodes, int nNode, float t);
// The three angles there, each first unwrapped to within half a turn of the node before it, so that
// the camera turns the short way.
VL::EulerAngles GameIntro_PathAngles(const CamPathNode* pNodes, int nNodes, int nNode, float t);
// How fast the camera moves along the path at s = node + t: slow at the start, and in the first
// park slower again around its two scripted looks.
float GameIntro_SpeedFactor(float s, bool bFirstPark);

// Whether the current frame is an intro frame: mode 2 with the park's path.
bool GameIntro_IsRunning();
// One intro frame: Skip, the HUD steps, the camera placed on the path and moved along it; the last
// node ends the intro. bPromptFirstRun: this frame carries the first-run server prompt.
void GameIntro_RunFrame(Game& game, bool bPromptFirstRun);
// The end of the intro: play with the chosen camera view blending in, and the first park's next
// tutorial asked for (at once when the first tutorial is unfinished, else through a fade, except in
// the frame that prompts for the server login).
void GameIntro_End(Game& game, bool bPromptFirstRun);
