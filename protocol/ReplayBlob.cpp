#include "protocol/ReplayBlob.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace
{
uint16_t Get16(const uint8_t* p)
{
	return uint16_t(p[0] | (p[1] << 8));
}

uint32_t Get32(const uint8_t* p)
{
	return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

float GetFloat(const uint8_t* p)
{
	const uint32_t nBits = Get32(p);
	float f = 0.0f;
	std::memcpy(&f, &nBits, sizeof(f));
	return f;
}

// Three floats at p, each finite and within fExtent of 0 (NaN fails the compare).
bool Vec3Within(const uint8_t* p, float fExtent)
{
	for (int i = 0; i < 3; ++i)
	{
		const float f = GetFloat(p + 4 * i);
		if (!(std::fabs(f) <= fExtent))
			return false;
	}
	return true;
}

// The start a block places the board and camera at: the start position, the start angles and the
// camera position, at their header offsets.
bool StartInRange(const uint8_t* pHeader)
{
	return Vec3Within(pHeader + 64, k_fReplayBlobStartExtent) && Vec3Within(pHeader + 80, k_fReplayBlobStartAngleExtent)
		&& Vec3Within(pHeader + 96, k_fReplayBlobStartExtent);
}
}

bool ReplayBlob_ReadLayout(const uint8_t* pBlock, size_t nBytes, ReplayBlobLayout& layout)
{
	if (!pBlock || nBytes < k_nReplayBlobHeaderBytes)
		return false;
	layout.nVersion = Get32(pBlock + 0);
	if (layout.nVersion > k_nReplayBlobNewestVersion)
		return false;
	int32_t nFrames = int32_t(Get32(pBlock + 4));
	if (nFrames == INT_MIN)
		return false;
	if (nFrames < 0)
		nFrames = -nFrames;
	const uint32_t nRecords = Get32(pBlock + 8);
	const uint32_t nItems = Get32(pBlock + 12);
	const int32_t anKeys[2] = {int32_t(Get32(pBlock + 16)), int32_t(Get32(pBlock + 20))};
	const uint32_t nTrickBytes = Get32(pBlock + 52);
	// A block of no frame holds no run to play.
	if (nFrames < 1 || nFrames > k_nReplayBlobMaxFrames || nRecords < 1 || nRecords > uint32_t(k_nReplayBlobMaxFrames) || nItems != 0)
		return false;
	for (int t = 0; t < 2; ++t)
	{
		if (anKeys[t] < 1 || anKeys[t] > nFrames)
			return false;
	}
	if (nTrickBytes > uint32_t(k_nReplayBlobTrickBytes) || !StartInRange(pBlock))
		return false;
	uint32_t nChanges = 0;
	if (layout.nVersion >= 4)
	{
		nChanges = pBlock[136];
		if (nChanges > uint32_t(k_nReplayBlobMaxStateChanges))
			return false;
	}

	layout.nWidth = Get16(pBlock + 56);
	layout.nHeight = Get16(pBlock + 58);
	if (layout.nVersion == 0)
	{
		layout.nWidth = 640;
		layout.nHeight = 960;
	}
	if (layout.nWidth == 0 || layout.nHeight == 0 || layout.nWidth / layout.nHeight > 3 || layout.nHeight / layout.nWidth > 3)
		return false;

	layout.nFrames = nFrames;
	layout.nRecords = int32_t(nRecords);
	layout.anKeys[0] = anKeys[0];
	layout.anKeys[1] = anKeys[1];
	layout.nTrickBytes = int32_t(nTrickBytes);
	layout.nChanges = int32_t(nChanges);
	layout.nRecordBytes = layout.nVersion <= 2 ? k_nReplayBlobRecordBytes - 2 : k_nReplayBlobRecordBytes;
	layout.nRecordsAt = k_nReplayBlobHeaderBytes;
	layout.anKeysAt[0] = layout.nRecordsAt + size_t(layout.nRecordBytes) * nRecords;
	layout.anKeysAt[1] = layout.anKeysAt[0] + size_t(k_nReplayBlobTouchKeySize) * size_t(anKeys[0]);
	layout.nTricksAt = layout.anKeysAt[1] + size_t(k_nReplayBlobTouchKeySize) * size_t(anKeys[1]);
	layout.nChangesAt = layout.nTricksAt + nTrickBytes;
	layout.nLength = uint64_t(layout.nChangesAt) + uint64_t(k_nReplayBlobTouchKeySize) * nChanges;
	if (layout.nLength > nBytes || layout.nLength > k_nReplayBlobMaxBytes)
		return false;
	// The length counts 3 of each change's 6 bytes: the changes held whole are the ones used.
	const size_t nChangeBytesHeld = nBytes - layout.nChangesAt;
	layout.nChangesHeld = int32_t(std::min<size_t>(nChanges, nChangeBytesHeld / k_nReplayBlobStateChangeSize));
	layout.nCopyBytes = layout.nChangesAt + size_t(k_nReplayBlobStateChangeSize) * size_t(layout.nChangesHeld);
	return true;
}

uint64_t ReplayBlob_GetStoredLength(const uint8_t* pHeader)
{
	ReplayBlobLayout layout;
	// The counts alone decide the length: the bytes held are taken as the largest block.
	if (!ReplayBlob_ReadLayout(pHeader, k_nReplayBlobMaxBytes + k_nReplayBlobStateChangeSize * k_nReplayBlobMaxStateChanges, layout))
		return 0;
	return layout.nLength + uint64_t(k_nReplayBlobTouchKeySize) * uint64_t(layout.nChanges);
}

bool ReplayBlob_IsWhole(const uint8_t* pBlock, size_t nBytes)
{
	return pBlock && nBytes >= k_nReplayBlobHeaderBytes && nBytes <= k_nReplayBlobMaxBytes &&
		ReplayBlob_GetStoredLength(pBlock) == nBytes;
}

bool ReplayBlob_ChallengeInRange(const uint8_t* pHeader)
{
	if (!pHeader)
		return false;
	const float fDuration = GetFloat(pHeader + 36);
	const float fClock = GetFloat(pHeader + 40);
	const int32_t nRespawnLimit = int32_t(Get32(pHeader + 44));
	const int32_t nScore = int32_t(Get32(pHeader + 48));
	// Written as "not out of range" so that NaN, which fails every compare, is refused.
	return fDuration >= 0.0f && fDuration <= k_fReplayBlobMaxChallengeSeconds && fClock >= 0.0f
		&& fClock <= fDuration + k_fReplayBlobChallengeClockOverrun && nRespawnLimit >= 0
		&& nRespawnLimit <= k_nReplayBlobMaxRespawnLimit && nScore >= 0;
}
