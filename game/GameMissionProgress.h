#pragma once

class Game;

// The running mission's progress, the second stage of every play step: street-league scoring on
// for a street-league mission only, then, while the mission runs and no countdown does, the
// measure of its type (distance pushed, distance steered, tricks counted, time against the medal
// times or the limit, or the follow-the-leader gates), and its end: passed with a medal, paid and
// saved, or timed out to the mission's result screen.
void GameMissionProgress_Step(Game& game);
