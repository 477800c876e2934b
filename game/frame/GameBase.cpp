/*
 * Defines the two shared input and pause flags, initially clear, and the base's default
 * operations.
 */
#include "game/frame/GameBase.h"

uint8_t g_bPreventGameTouches = 0;
uint8_t g_bPauseForGameCenterAuthentication = 0;

GameBase::GameBase() = default;

GameBase::~GameBase() = default;

void GameBase::OnTermination()
{
}

bool GameBase::GetScreenFlipped()
{
	return true;
}

void GameBase::OnControllerPause()
{
}
