#include "game/BoardHooks.h"

#include "game/Game.h"

namespace
{

// No replay records yet: the event has no frame to belong to.
void DropTrickStart()
{
}

uint32_t NoButtonTouches(int)
{
	return 0;
}

}

BoardHooks g_boardHooks = {
	DoLipGrindLockOn,
	DoCopingPull,
	BoardControl_GrindEdgeHold,
	BoardControl_KickOutOfGrind,
	[](DurorTouch* pTouch) { g_game.DoStompDown(pTouch); },
	BoardControl_Primo,
	DropTrickStart,
	NoButtonTouches,
	[] { g_game.ReSpawn(); },
};
