/*
 * Makes the replay rings once per process, and plays a block only when its decoding returns 1.
 */
#include "ReplayPlayback.h"

#include "game/replay/Replay.h"
#include "game/replay/ReplayCompressed.h"

void FuzzReplay_Play(uint8_t* pBlock, size_t nBytes)
{
	static const bool s_bBuffers = Replay_InitialiseBuffers();
	if (!s_bBuffers || pBlock == nullptr)
		return;
	if (Replay::Decompress(reinterpret_cast<ReplayCompressedHeader*>(pBlock), nBytes) != 1)
		return;
	Replay::Restart();
	Replay::CalculateScoreFromReplay();
}
