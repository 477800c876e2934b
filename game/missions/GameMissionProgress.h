#pragma once

#include <cstdint>

class Game;

// The running mission's progress, the second stage of every play step: street-league scoring on
// for a street-league mission only, then, while the mission runs and no countdown does, the
// measure of its type (distance pushed, distance steered, tricks counted, time against the medal
// times or the limit, or the follow-the-leader gates), and its end: passed with a medal, paid and
// saved, or timed out to the mission's result screen.
void GameMissionProgress_Step(Game& game);

// The colour word of the current follow gate at warning level w (0..1): red in the low byte, then
// green and blue, going from white through orange to red as the player falls behind.
uint32_t GameMissionProgress_GateColour(float fWarning);
