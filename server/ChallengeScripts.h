#pragma once
// The scripts of challenges: sending one with its replay to friends, the mail list, one challenge's
// replay, and its result.
#include "server/ScriptContext.h"

void ChallengeScripts_SendChallenge(ScriptContext& ctx);
void ChallengeScripts_GetChallenges(ScriptContext& ctx);
void ChallengeScripts_GetChallenge(ScriptContext& ctx);
void ChallengeScripts_SetChallengeResult(ScriptContext& ctx);
