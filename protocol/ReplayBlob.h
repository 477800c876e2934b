#pragma once
// The layout rule of a compressed replay block as it is stored, posted and sent: what its 144-byte
// header says about the parts that follow, checked, and so the block's length. The game decodes
// blocks with it and the server checks the blocks clients send with it, without the game.
#include <cstddef>
#include <cstdint>

constexpr size_t k_nReplayBlobHeaderBytes = 144;
constexpr uint32_t k_nReplayBlobNewestVersion = 4;
constexpr size_t k_nReplayBlobMaxBytes = 191636;        // header and the largest body
constexpr int32_t k_nReplayBlobMaxFrames = 7200;
constexpr int32_t k_nReplayBlobTrickBytes = 2048;
constexpr int32_t k_nReplayBlobRecordBytes = 20;        // 18 in versions 0 to 2, without the heading
constexpr int32_t k_nReplayBlobTouchKeySize = 3;
constexpr int32_t k_nReplayBlobStateChangeSize = 6;
constexpr int32_t k_nReplayBlobMaxStateChanges = 64;
// Where a block may start: every coordinate of the start and camera positions within this of the
// origin (the parks span a few hundred units), every start angle within this many radians.
constexpr float k_fReplayBlobStartExtent = 100000.0f;
constexpr float k_fReplayBlobStartAngleExtent = 16.0f;
// The longest challenge run the header may ask for, in seconds, and the furthest the challenger's
// clock may have run past it (a bail ends the run a second on).
constexpr float k_fReplayBlobMaxChallengeSeconds = 120.0f;
constexpr float k_fReplayBlobChallengeClockOverrun = 2.0f;
constexpr int32_t k_nReplayBlobMaxRespawnLimit = 1000;

// What the header says, checked: every count within its range and the length within the bytes held.
struct ReplayBlobLayout
{
	uint32_t nVersion = 0;
	int32_t nFrames = 0;
	int32_t nRecords = 0;
	int32_t anKeys[2] = {};
	int32_t nTrickBytes = 0;
	int32_t nChanges = 0;           // state changes counted in the length
	int32_t nChangesHeld = 0;       // of those, the ones whose 6 bytes are held
	int32_t nRecordBytes = 0;
	uint64_t nLength = 0;           // L
	size_t nCopyBytes = 0;          // what the working buffer takes
	size_t nRecordsAt = 0;
	size_t anKeysAt[2] = {};
	size_t nTricksAt = 0;
	size_t nChangesAt = 0;
	uint16_t nWidth = 0;
	uint16_t nHeight = 0;
};

// Reads and checks the header of the nBytes at pBlock; false when it cannot head a block there,
// which includes a start (position, angles, camera position) that is not finite or lies out of
// every park.
bool ReplayBlob_ReadLayout(const uint8_t* pBlock, size_t nBytes, ReplayBlobLayout& layout);

// The bytes that files, posts and challenges carry for a block: its length L, and in version 4 the
// 3 x G state-change bytes that L leaves out. 0 for a header whose counts cannot be a block.
// pHeader must hold the 144 header bytes.
uint64_t ReplayBlob_GetStoredLength(const uint8_t* pHeader);

// A block as a client may send it: a header of a known version whose stored length is exactly
// nBytes, no more than k_nReplayBlobMaxBytes.
bool ReplayBlob_IsWhole(const uint8_t* pBlock, size_t nBytes);

// The challenge values a sent run's header carries: a duration a run can last (from 0), the challenger's
// clock within it, a respawn limit and a score to beat that a run can make. pHeader must hold the
// 144 header bytes.
bool ReplayBlob_ChallengeInRange(const uint8_t* pHeader);
