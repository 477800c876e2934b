/*
 * Supplies defaulted construction and destruction, and a termination handler that does nothing.
 */
#include "game/GameBase.h"

GameBase::GameBase() = default;

GameBase::~GameBase() = default;

void GameBase::OnTermination()
{
}
