#pragma once

#include <cstdint>

#include "board/TrickPath.h"
#include "board/TrickState.h"

// The two memories that keep scoring from rewarding repetition: the tricks and grinds landed in
// the last 30 seconds of game time (each repeat within that time scores a quarter of the one
// before), and the path of the line (a trick near an earlier stretch of it scores half).

// Codes that mark an empty entry: trick 360 and grind 27, one past each table.
constexpr uint32_t k_nRecentTrickEmpty = 720;
constexpr uint32_t k_nRecentGrindEmpty = 55;
constexpr int32_t k_nRecentTrickEntries = 16;
// Seconds an entry stays.
constexpr float k_fRecentTrickSeconds = 30.0f;

struct RecentTrickEntry
{
	uint32_t nCode = k_nRecentTrickEmpty;   // as TrickBufferElement codes them
	float fTimer = 0.0f;                    // seconds left
	float fMultiplier = 1.0f;               // for the next landing of this code
	int32_t nFamily = 0;                    // grind family of a grind entry, else 0
};

extern RecentTrickEntry g_pRecentTrickBuffer[k_nRecentTrickEntries];

// Remembers a landed trick or grind: a code already held is renewed and its multiplier quartered;
// a new one takes an empty entry, or else the one nearest expiry.
void Tricks_AddTrickToRecentBuffer(const TrickBufferElement& element);
// One 0.016 s step of ageing: entries run down and empty at 0.
void Tricks_AgeRecentBuffer();
// Empties every entry.
void Tricks_ClearRecentBuffer();
// The multiplier the next landing of a code scores with: 1 when it is not held.
float Tricks_GetRecentMultiplier(uint32_t nCode);

// Whether a point lies within 8 units of the path's segments, taken in storage order. While a
// line is recorded and its first trick has not closed, the line's own stretch from its start
// point to its next closing point is left out, so a trick on the approach is not halved.
bool Tricks_IsPointCloseToPath(const TrickPath& path, const VL::Vec3& v3Point);
// The same for the board body's position against g_trickPath; false without a body. The value
// is not used.
bool Tricks_IsCloseToPath(float fUnused);
