#pragma once

#include <cstdint>

#include "engine/common/Vec3.h"

// What the board's contacts of the last physics step say, scanned once per play step while the
// board sounds run: the most up-facing contact normal and whether anything pushed the board.

// The contact normal (towards the board) with the largest y of the step; (0, -1, 0) when none.
extern VL::Vec3 g_v3MostUpFacingNormal;

// The surface material of a park polygon: bits 20 to 23 of its attribute word.
constexpr uint32_t k_nMaterialMask = 0xf00000;
constexpr uint32_t k_nMaterialHard = 0x100000;
constexpr uint32_t k_nMaterialWood = 0x200000;
constexpr uint32_t k_nMaterialGrass = 0x300000;
constexpr uint32_t k_nMaterialGrassToo = 0x600000;

// Scrape buckets of the board's sliding contacts, one per scrape loop: the trucks on ordinary and on
// hard ground, the deck on ordinary ground, on hard ground facing up and not, on wood and on grass.
constexpr int k_nContactScrapeBuckets = 7;

// What the scan adds up over the contacts that are not a wheel's.
struct ContactScanResult
{
	float fImpulseSum = 0.0f;
	uint32_t nImpactMaterial = 0;   // material bits (0xf00000) of the contact with the largest impulse
	float afScrape[k_nContactScrapeBuckets] = {};   // impulses of the sliding contacts
};

// Scans the board body's contacts; true when a contact other than a wheel's carried an impulse.
// pResult, when given, receives the sums the board's contact sounds use.
bool ContactScan_Scan(ContactScanResult* pResult = nullptr);

// Adds a sliding contact's impulse to its scrape buckets by the board part that touched (its shape's
// part number) and the material touched. The trucks (parts 6 and 7) grind on ordinary and hard
// ground only; the deck slides on every material, an unknown one sounding as ordinary ground and
// wood at once. fUpDot: the board's up row against the contact normal.
void ContactScan_AddToBuckets(float (&afScrape)[k_nContactScrapeBuckets], int nPart, uint32_t nMaterial, float fUpDot,
	float fImpulse);
