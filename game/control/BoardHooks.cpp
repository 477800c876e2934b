/*
 * Fills the hook table by position, so the entries must keep the order of the members in
 * BoardHooks.
 */
#include "game/control/BoardHooks.h"

#include "game/frame/Game.h"
#include "game/hud/Hud.h"
#include "game/replay/Replay.h"

BoardHooks g_boardHooks = {
	DoLipGrindLockOn,
	DoCopingPull,
	BoardControl_GrindEdgeHold,
	BoardControl_KickOutOfGrind,
	[](DurorTouch* pTouch) { g_game.DoStompDown(pTouch); },
	BoardControl_Primo,
	Replay::AddTrickStart,
	Hud_GetButtonTouchMask,
	[] { g_game.ReSpawn(); },
};
