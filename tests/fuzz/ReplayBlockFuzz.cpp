// Compressed replay blocks, as saved scores, demonstrations and the server bring them: decoded
// into the rings, and a block that decodes is compressed again from what it gave.
#include "game/Replay.h"
#include "game/ReplayCompressed.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
	static const bool s_bBuffers = Replay_InitialiseBuffers();
	if (!s_bBuffers)
		return 0;
	// The decoder may write the frame count back into the caller's block.
	std::vector<uint8_t> block(pData, pData + nSize);
	if (Replay::Decompress(reinterpret_cast<ReplayCompressedHeader*>(block.data()), block.size()))
		Replay::Compress(0, 0);
	return 0;
}
