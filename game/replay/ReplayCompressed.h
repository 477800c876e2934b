#pragma once

#include <cstddef>
#include <cstdint>

// The one stored and sent form of a recorded run: a 144-byte header followed by the motion
// records, touch keys, trick-event bytes and state changes. All fields little-endian.
struct ReplayCompressedHeader
{
	uint32_t nVersion;              // the newest this game reads is k_nReplayCompressedVersion
	int32_t nFrameCount;
	uint32_t nMotionRecordCount;
	uint32_t nItemCount;            // four-byte items, always none
	int32_t nTouchKeyCount0;
	int32_t nTouchKeyCount1;
	int32_t nRunValue;
	uint32_t nChallengeValueA;
	uint32_t nZero;
	uint32_t nChallengeValueB;
	float fLevelTime;
	int32_t nRespawnCount;
	int32_t nScore;
	uint32_t nTrickEventBytes;
	uint16_t nScreenWidth;
	uint16_t nScreenHeight;
	uint32_t nUnused60;
	float afStartPosition[3];
	uint32_t nUnused76;
	float afStartAngles[3];
	uint32_t nUnused92;
	float afStartCameraPosition[3];
	uint32_t nUnused108;
	float afConstantsLow[3];
	float afConstantsHigh[3];
	uint8_t nStateChangeCount;
	uint8_t anUnused137[7];
};

static_assert(sizeof(ReplayCompressedHeader) == 144);
static_assert(offsetof(ReplayCompressedHeader, fLevelTime) == 40);
static_assert(offsetof(ReplayCompressedHeader, nScore) == 48);
static_assert(offsetof(ReplayCompressedHeader, nScreenWidth) == 56);
static_assert(offsetof(ReplayCompressedHeader, afStartPosition) == 64);
static_assert(offsetof(ReplayCompressedHeader, afStartAngles) == 80);
static_assert(offsetof(ReplayCompressedHeader, afStartCameraPosition) == 96);
static_assert(offsetof(ReplayCompressedHeader, afConstantsLow) == 112);
static_assert(offsetof(ReplayCompressedHeader, afConstantsHigh) == 124);
static_assert(offsetof(ReplayCompressedHeader, nStateChangeCount) == 136);

// The newest block version this game writes and reads.
constexpr uint32_t k_nReplayCompressedVersion = 4;

// The working buffer every block is made in and read from; the block is null until allocated.
struct ReplayCompressedBuffer
{
	uint32_t nCapacity = 191492;
	ReplayCompressedHeader* pBlock = nullptr;
	uint8_t* pMotionRecords = nullptr;   // the block + 144
	uint8_t* pTouchKeys = nullptr;       // scratch: 7201 three-byte keys
};

extern ReplayCompressedBuffer g_compressed;

constexpr size_t k_nReplayBlockBytes = 191636;       // the largest block: header and capacity
constexpr size_t k_nReplayTouchKeyBytes = 21603;     // 7201 three-byte keys
constexpr int32_t k_nReplayMaxStateChanges = 64;

// Sizes in bytes of the items after the header.
constexpr int32_t k_nReplayRecordBytes = 20;         // 18 in versions 0 to 2, without the heading
constexpr int32_t k_nReplayTouchKeySize = 3;
constexpr int32_t k_nReplayStateChangeSize = 6;

// Passes the last Replay::Compress made over the motion records.
extern int32_t s_nCompressPasses;

// The bytes that files, posts and challenges carry for a block: its length L, and in version 4 the
// 3 x G state-change bytes that L leaves out. 0 for a header whose counts cannot be a block.
uint64_t Replay_GetStoredLength(const ReplayCompressedHeader* pHeader);

// Half floats of the motion records: no denormals, no infinities, mantissas truncated and
// exponents beyond the range wrapped.
uint16_t Replay_FloatToHalf(float f);
float Replay_HalfToFloat(uint16_t nHalf);

// The fixed blocks of g_compressed and the compressor's scratch, through the engine's counted
// allocation; Replay_InitialiseBuffers and Replay_FinaliseBuffers call these.
bool ReplayCompressed_InitialiseBuffers();
void ReplayCompressed_FinaliseBuffers();
