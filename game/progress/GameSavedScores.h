#pragma once

class Game;

// Game::SaveScoreAndReplay for a score skated in park nWorld, which need not be the park loaded
// now: a score held for the server's check is saved only once the answer is in, and the player may
// have changed parks meanwhile.
bool GameSavedScores_Save(Game& game, int nWorld, int nLevel, int nVariant, int nMode, int nScore, const void* pReplay);
