#pragma once

#include <cstdint>

// The once-a-frame tasks after the fixed steps of a play frame (GameAfterFrame.cpp): random wheel
// wear, trick-path sampling, the play-session file's upkeep, the signage refresh, a waiting error
// text, a pending language change. Run by Game::UpdateAfterFrame.

// The random source of the wheel wear (std::rand in the game; tests put their own in).
extern int (*g_pfnAfterFrameRand)();

// The signage version the server reported; 0 until the server's answer is read.
extern int32_t s_nSignageServerVersion;

// One signage picture of the content storage, for one park or for every park (-1).
struct SignageAsset
{
	const char* szRemotePath;
	int32_t nPark;
};
constexpr int k_nSignageAssets = 13;
extern const SignageAsset pAssets[k_nSignageAssets];

// Applies one fetched signage picture; null until the park signage can take pictures, and then
// a download's end calls no one.
extern void (*UpdateSignageAssetCallback)(const char* szLocalName, bool bOk, void* pUser);

// A wheel wears one step at this many draws of the random source or fewer (about 1 in 64 of its
// range): random numbers above it leave the wheels as they are.
constexpr int k_nWheelWearDraw = 0x1FFFFFE;
