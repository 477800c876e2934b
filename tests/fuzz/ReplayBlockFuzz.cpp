// Compressed replay blocks, as saved scores, demonstrations and the server bring them: decoded
// into the rings. A block that decodes is compressed again from what it gave, and that block must
// decode in its turn.
#include "game/frame/GameStep.h"
#include "game/replay/Replay.h"
#include "game/replay/ReplayCompressed.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
	static const bool s_bBuffers = Replay_InitialiseBuffers();
	if (!s_bBuffers)
		return 0;
	// The decoder may write the frame count back into the caller's block.
	std::vector<uint8_t> block(pData, pData + nSize);
	if (!Replay::Decompress(reinterpret_cast<ReplayCompressedHeader*>(block.data()), block.size()))
		return 0;
	g_fLevelTime = 1.0f;
	ReplayCompressedHeader* pHeader = Replay::Compress(0, 0);
	if (!pHeader)
		std::abort();
	const uint8_t* pBytes = reinterpret_cast<const uint8_t*>(pHeader);
	std::vector<uint8_t> again(pBytes, pBytes + Replay_GetStoredLength(pHeader));
	if (again.empty() || !Replay::Decompress(reinterpret_cast<ReplayCompressedHeader*>(again.data()), again.size()))
		std::abort();
	return 0;
}
