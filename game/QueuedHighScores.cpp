/*
 * Holds high scores in a ring buffer and processes them oldest first when flushed; a full ring
 * refuses new entries.
 */
#include "game/Game.h"

bool Game::QueueHighScore(const QueuedHighScoreAndReplay& entry)
{
	if (nQueuedHighScoreCapacity < 1 || nQueuedHighScoreCapacity > k_nQueuedHighScoreCapacity ||
		nQueuedHighScores >= nQueuedHighScoreCapacity)
		return false;
	// The write position follows from the first index and the count: with capacity 4, first 3 and
	// 2 queued, the entry goes to slot 5 % 4 = 1.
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
		// The slot is given up only after processing, because entry refers into the ring and a
		// score queued meanwhile could overwrite it.
		nQueuedHighScoreFirst = (nQueuedHighScoreFirst + 1) % nQueuedHighScoreCapacity;
		--nQueuedHighScores;
	}
}
