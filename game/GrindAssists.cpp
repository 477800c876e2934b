#include "board/DurorTouch.h"
#include "game/BoardHooks.h"
#include "game/Game.h"

// The grind and coping assists of the fingers: until the grinds are in, a finger finds no edge to
// lock on or hold, keeps the spin it has, and adds nothing.

void DoLipGrindLockOn(DurorTouch*, float)
{
}

void DoCopingPull(DurorTouch*)
{
}

bool BoardControl_GrindEdgeHold(DurorTouch&, float, float, VL::Vec3&, VL::Vec3& v3AddedSpin)
{
	v3AddedSpin = VL::Vec3();
	return false;
}

void BoardControl_KickOutOfGrind(DurorTouch&, float, float, float, float)
{
}

void BoardControl_Primo(DurorTouch&, VL::Vec3&)
{
}

void Game::DoStompDown(DurorTouch*)
{
}
