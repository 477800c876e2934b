/*
 * Fills the table through which board code calls grind, trick, replay, HUD and respawn functions.
 */
#include "game/BoardHooks.h"

#include "game/Game.h"
#include "game/Hud.h"
#include "game/Replay.h"

// Entries match the members of BoardHooks by position, so both orders must change together.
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
