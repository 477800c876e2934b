#pragma once

#include <cstdint>

// The meaning of the attribute word of a park's collision polygons and of the type word of its
// grind edges, as the board, the tricks and the game read them. Shared by the loader and
// tools/parkgen so that the parks we make say what the readers expect.

// Polygon attributes. The reader clears the top four bits of every attribute word.
constexpr uint32_t k_nSurfaceBank = 0x100;              // a banked surface (camera follows the ground)
constexpr uint32_t k_nSurfaceVert = 0x400;              // a vert wall: normal y below 0.26
constexpr uint32_t k_nSurfaceTransition = 0x800;        // the curve of a quarter or a bowl
constexpr uint32_t k_nSurfaceCoping = 0x1000;           // the coping tube at a ramp's top
constexpr uint32_t k_nSurfaceSmooth = 0x2000;           // low friction upside down (rails)
constexpr uint32_t k_nSurfaceGrind = 0x4000;            // contacts recorded for grinds
constexpr uint32_t k_nSurfaceRough = 0x80000;           // grinding slows more (ledges)

// The material field (bits 20 to 23): the rolling and sliding sounds, wear, and the respawn kinds.
constexpr uint32_t k_nSurfaceMaterialMask = 0xF00000;
constexpr uint32_t k_nSurfaceConcrete = 0x000000;
constexpr uint32_t k_nSurfaceMetal = 0x100000;
constexpr uint32_t k_nSurfaceWood = 0x200000;
constexpr uint32_t k_nSurfaceGrass = 0x300000;
constexpr uint32_t k_nSurfaceInvisibleWall = 0x400000;
constexpr uint32_t k_nSurfaceRespawn = 0x500000;
constexpr uint32_t k_nSurfaceDelayedRespawn = 0x600000;

// Normal y below which a surface counts as vert.
constexpr float k_fSurfaceVertNormalY = 0.26f;

// Grind edge types. An edge whose type has neither lip bit is never locked onto (the type-0 edge a
// coping polygon can add is only seen by the nearby-edges query).
constexpr uint32_t k_nEdgeLip = 0x4000;                 // a lip or ledge corner
constexpr uint32_t k_nEdgeThin = 0x20000;               // a thin edge: rails, kicker and hump lips
constexpr uint32_t k_nEdgeLedgeSlide = 0x1000000;       // ledge-style slide lock
constexpr uint32_t k_nEdgeNoPushOut = 0x2000000;        // no push-out direction
constexpr uint32_t k_nEdgeCopingSlide = 0x4000000;      // coping-style slide lock, can drop in

// The words our parks give each kind of surface and edge. An edge runs along (-n.z, 0, n.x), with
// n the horizontal unit normal of its approach side (the ramp for coping, the outside of a ledge),
// so that the approach side lies at side <= 0 and coping's drop-in direction points into the ramp.
constexpr uint32_t k_nSurfaceCopingFaces = k_nSurfaceCoping | k_nSurfaceGrind | k_nSurfaceMetal;
constexpr uint32_t k_nEdgeCoping = k_nEdgeLip | k_nEdgeCopingSlide;
constexpr uint32_t k_nSurfaceLedgeStrip = k_nSurfaceGrind | k_nSurfaceRough;
constexpr uint32_t k_nEdgeLedge = k_nEdgeLip | k_nEdgeLedgeSlide;
constexpr uint32_t k_nSurfaceRail = k_nSurfaceGrind | k_nSurfaceSmooth | k_nSurfaceMetal;
constexpr uint32_t k_nEdgeRail = k_nEdgeThin | k_nEdgeLedgeSlide;
constexpr uint32_t k_nEdgeKickerLip = k_nEdgeThin;
