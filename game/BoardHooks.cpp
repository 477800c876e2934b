#include "game/BoardHooks.h"

#include "game/Game.h"
#include "game/Replay.h"

namespace
{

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
	Replay::AddTrickStart,
	NoButtonTouches,
	[] { g_game.ReSpawn(); },
};
