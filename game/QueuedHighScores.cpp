#include "game/Game.h"

void (*Game::s_pfnProcessQueuedHighScore)(QueuedHighScoreAndReplay& entry) = nullptr;

bool Game::QueueHighScore(const QueuedHighScoreAndReplay& entry)
{
	if (nQueuedHighScoreCapacity < 1 || nQueuedHighScoreCapacity > k_nQueuedHighScoreCapacity ||
		nQueuedHighScores >= nQueuedHighScoreCapacity)
		return false;
	pQueuedHighScores[(nQueuedHighScoreFirst + nQueuedHighScores) % nQueuedHighScoreCapacity] = entry;
	++nQueuedHighScores;
	return true;
}

void Game::FlushQueuedHighScores()
{
	while (nQueuedHighScores > 0 && nQueuedHighScoreCapacity > 0)
	{
		QueuedHighScoreAndReplay& entry = pQueuedHighScores[nQueuedHighScoreFirst % nQueuedHighScoreCapacity];
		ProccessQueuedHIghScoreAndReplay(entry);
		nQueuedHighScoreFirst = (nQueuedHighScoreFirst + 1) % nQueuedHighScoreCapacity;
		--nQueuedHighScores;
	}
}

void Game::ProccessQueuedHIghScoreAndReplay(QueuedHighScoreAndReplay& entry)
{
	if (s_pfnProcessQueuedHighScore)
		s_pfnProcessQueuedHighScore(entry);
}
