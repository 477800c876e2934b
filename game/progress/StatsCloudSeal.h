#pragma once

#include <cstddef>
#include <cstdint>

// How a device's part of the balance (and of the slow-motion time) sits in the cloud store: the
// value in a scrambled form beside a check value under a companion key. Every device must use
// exactly these constants, or it reads the others' parts as tampered and leaves them out; a test
// pins the bytes.

// Each little-endian byte of the plain value is XORed with its mask byte, and the four results are
// stored in reverse order.
constexpr uint8_t k_anStatsCloudValueMask[4] = {0xA5, 0x3C, 0x96, 0x5A};

// The check is the first four bytes (little-endian) of SHA-1 over this salt followed by the four
// plain bytes.
constexpr char k_szStatsCloudCheckSalt[] = "ZBCK";

// A companion key is the value key behind this character. No value key starts with it, so a scan
// for value prefixes ("SC_D_", "SM_D_", "SC_", "SM_") never meets a check key.
constexpr char k_cStatsCloudCheckKeyPrefix = '#';

// The per-device key prefixes of the current layout and of the oldest one.
constexpr char k_szStatsCloudStarCreditsKey[] = "SC_D_";
constexpr char k_szStatsCloudSlowMotionKey[] = "SM_D_";
constexpr char k_szStatsCloudOldStarCreditsKey[] = "SC_";
constexpr char k_szStatsCloudOldSlowMotionKey[] = "SM_";
// At most this many characters of the device identifier follow a prefix.
constexpr int k_nStatsCloudDeviceIdMax = 59;

int32_t StatsCloud_Scramble(int32_t nValue);
int32_t StatsCloud_Unscramble(int32_t nStored);
int32_t StatsCloud_Check(int32_t nValue);
// The companion key of a value key into szOut (cut to nSize - 1 characters).
void StatsCloud_CheckKey(const char* szValueKey, char* szOut, size_t nSize);
