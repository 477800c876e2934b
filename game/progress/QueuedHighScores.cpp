/*
 * Holds finished scores with their replays in a ring buffer until their due tick. QueueHighScore
 * adds at the back and refuses when full, UpdateQueuedHighScores hands on at most one due entry
 * per call, and FlushQueuedHighScores empties the queue without looking at ticks.
 */
#include "game/frame/Game.h"

bool Game::QueueHighScore(const QueuedHighScoreAndReplay& entry)
{
	if (nQueuedHighScoreCapacity < 1 || nQueuedHighScoreCapacity > k_nQueuedHighScoreCapacity ||
		nQueuedHighScores >= nQueuedHighScoreCapacity)
		return false;
	// With capacity 4, first 3 and 2 queued, the new entry goes to slot (3 + 2) % 4 = 1.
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

void Game::UpdateQueuedHighScores()
{
	if (nQueuedHighScores <= 0 || nQueuedHighScoreCapacity < 1 || nQueuedHighScoreCapacity > k_nQueuedHighScoreCapacity)
		return;
	// Only the oldest is looked at: one due later blocks those behind it, whatever their ticks.
	QueuedHighScoreAndReplay entry = pQueuedHighScores[nQueuedHighScoreFirst % nQueuedHighScoreCapacity];
	if (int32_t(nPlayTick) < entry.nDueTick)
		return;
	// The entry was copied, so its slot can be released before the score is processed.
	nQueuedHighScoreFirst = (nQueuedHighScoreFirst + 1) % nQueuedHighScoreCapacity;
	--nQueuedHighScores;
	ProccessQueuedHIghScoreAndReplay(entry);
}
