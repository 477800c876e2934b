#pragma once

// The frame after start-up has finished, in free skate, with no load screen showing, for tests
// that drive the game's own frame.

#include "game/frame/Game.h"
#include "game/frame/GameFrame.h"
#include "game/hud/LoadScreen.h"

inline void FirstPlayFrame_Reset()
{
	g_nFirstUpdate = 0;
	g_gameFrameTimes = GameFrameTimes();
	g_eGameMode = eGameModePlay;
	g_eGameType = eGameTypeFreeSkate;
	g_loadScreen.fAlpha = 0.0f;
	g_game.nTick = 0;
	g_game.nPlayTick = 0;
	g_game.pTouchEffect = nullptr;
}
