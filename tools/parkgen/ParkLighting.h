#pragma once

#include "ParkGeometry.h"
#include "ParkScene.h"
#include "ParkWriter.h"

// The radiance octree of a park: over the collision bounds (2 more sideways, 15 more above), cells
// split down to depth 6 where polygons lie within 3 units, and down to depth 8 where their
// children's light differs by more than one step of the 3-3-2 code; every node holds the mean of
// its children's light.
OctreeData ParkLighting_Build(const ParkScene& scene, const ParkGeometry& lightGeometry, const ParkFileData& park);

// The 3-3-2 light code at a point: sky visibility (32 rays up) times the sky colour plus sun
// visibility times the sun colour. A point inside a solid is first lifted onto its top.
uint8_t ParkLighting_Sample(const ParkScene& scene, const ParkGeometry& lightGeometry, const VL::Vec3& v3Point);
