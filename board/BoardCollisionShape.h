#pragma once

#include <cstdint>

#include "engine/common/Vec3.h"

namespace VL
{
class CarTemplate;
class CollisionObjectConvex;
}

// The board's collision file ("collision.bin", or "<name>_collision.bin"), plain little-endian:
//   "SKCO", u32 version 1, u32 unused, u32 k + k u32 unused, u32 m + m points of 3 f32 (board
//   space, game units). The deck hull is always made of exactly 18 points.
inline constexpr char k_szBoardCollisionMagic[4] = {'S', 'K', 'C', 'O'};
inline constexpr uint32_t k_nBoardCollisionVersion = 1;
inline constexpr int k_nBoardCollisionPoints = 18;

// Part numbers of the board's child shapes, as the contact records index them.
inline constexpr int32_t k_nBoardPartRays = 0;
inline constexpr int32_t k_nBoardPartDeck = 1;
inline constexpr int32_t k_nBoardPartWheel0 = 2;   // wheels 0 to 3 are parts 2 to 5
inline constexpr int32_t k_nBoardPartTruck0 = 6;
inline constexpr int32_t k_nBoardPartTruck1 = 7;
inline constexpr int32_t k_nBoardPartDeckFront = 8;   // deck beyond its +z end
inline constexpr int32_t k_nBoardPartDeckBack = 9;    // deck beyond its -z end
inline constexpr int k_nBoardParts = 10;

// The points of the built-in deck, used when the board's collision file is missing or damaged.
void BoardCollisionShape_GetBuiltInPoints(VL::Vec3 (&points)[k_nBoardCollisionPoints]);

// Reads the collision file at szPath (null: no file). True when its 18 points were read; false,
// with the built-in points in their place, for a missing, short or foreign file or one whose point
// count is not 18 or whose points run past its end.
bool BoardCollisionShape_ReadPoints(const char* szPath, VL::Vec3 (&points)[k_nBoardCollisionPoints]);

// Writes a collision file of the given points (the content tool's writer); false on failure.
bool BoardCollisionShape_WritePoints(const char* szPath, const VL::Vec3* pPoints, int nCount);

// The tolerances of the deck hull's attempts: (jitter 0, merge 0.125) first; after a failure, Next
// takes the status bytes of the hull and gives the next pair, or false when the attempts end
// (neither byte set, or 20 attempts made).
struct BoardHullTolerances
{
	static constexpr int k_nMaxAttempts = 20;

	bool Next(bool bRetryWithJitter, bool bRetryWithLessMerge);

	float fJitter = 0.0f;
	float fMerge = 0.125f;
	int nAttempts = 1;
};

// The convex hull of the points, built at engine random seeds 0 so that it is the same on every
// run, retrying with the tolerances the hull's status bytes ask for (at most 20 attempts; a failure
// that asks for neither ends them). When no attempt succeeds the shape is the box of the points'
// bounds, with half extents across x and y of at least 0.04, and *pbBox (when given) is set. The
// caller holds the one reference.
VL::CollisionObjectConvex* BoardCollisionShape_CreateHull(const VL::Vec3* pPoints, int nCount, bool* pbBox = nullptr);

// The board's wheeled-vehicle template: a compound of the deck hull (part 1, resting on its centre
// line), the two truck capsules (parts 6, 7), the four wheel spheres (parts 2 to 5) and the four
// wheel rays (part 0), the four wheels (0 and 1 steered, 2 and 3 driven and braked) and mass 1500.
// Wheel centres and radii are in board space, game units. The caller holds the one reference.
VL::CarTemplate* BoardCollisionShape_CreateTemplate(const VL::Vec3 (&wheelCentres)[4], const float (&wheelRadii)[4],
	const VL::Vec3 (&points)[k_nBoardCollisionPoints]);
