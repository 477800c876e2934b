#pragma once
// The scripts of scores: posting one with its replay, asking whether one would count, reading a
// board and a score's replay.
#include "server/ScriptContext.h"

void ScoreScripts_PostHighScore(ScriptContext& ctx);
void ScoreScripts_CanPostHighScore(ScriptContext& ctx);
void ScoreScripts_GetLeaderboardData(ScriptContext& ctx);
void ScoreScripts_GetLeaderboardUserData(ScriptContext& ctx);
