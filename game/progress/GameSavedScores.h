#pragma once

#include <cstdint>

class Game;

// Game::SaveScoreAndReplay for a score skated in park nWorld, which need not be the park loaded
// now: a score held for the server's check is saved only once the answer is in, and the player may
// have changed parks meanwhile.
bool GameSavedScores_Save(Game& game, int nWorld, int nLevel, int nVariant, int nMode, int nScore, const void* pReplay);

// The same for a score skated under the account nUserId. The current account's score goes the
// usual way; another account's is written to that account's folder (unless a higher score of the
// same park, level and variant is kept there) and takes no slot: the slots belong to the current
// account, and the other account's folder is read again once it is current. The file is the same
// as that account would have written.
bool GameSavedScores_SaveForAccount(Game& game, int64_t nUserId, int nWorld, int nLevel, int nVariant, int nMode,
	int nScore, const void* pReplay);

// Scores held for the server's answer that were skated under nFromUserId become nToUserId's: the
// progress made without an account moves to the first account it is logged into.
void GameSavedScores_GiveDelayedScores(Game& game, int64_t nFromUserId, int64_t nToUserId);
