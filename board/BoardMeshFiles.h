#pragma once

#include <cstdint>
#include <vector>

#include "engine/common/AABB.h"
#include "engine/common/Matrix.h"
#include "engine/common/Vec3.h"

// The board's three mesh files, as tools/boardgen writes them and the game reads them. All plain
// little-endian (no scrambling, no checksum), positions in file units (game units / 0.4):
//
//   deck   "SKDE", s32 version 1, s32 unused, 3 f32 deck box centre, 3 f32 half extent,
//          3 f32 truck 0 mount, 3 f32 truck 1 mount, s32 k + k u16 deck strip,
//          s32 m + m u16 grip strip, s32 v + v x 3 f32 positions + v x 2 f32 texture coordinates
//   trucks "SKTR", s32 1, s32 unused, 3 f32 wheel point A, 3 f32 wheel point B, 3 f32 pivot,
//          s32 k + k u16 first strip, s32 m + m u16 second strip, s32 v + positions + coordinates
//   wheels "SKWH", s32 1, s32 unused, f32 radius, 6 f32 unused (width, core radius, four zeros),
//          s32 k + k u16 strip, s32 v + positions + coordinates
//
// The collision file ("SKCO") is board/BoardCollisionShape's.

inline constexpr char k_szBoardDeckMagic[4] = {'S', 'K', 'D', 'E'};
inline constexpr char k_szBoardTrucksMagic[4] = {'S', 'K', 'T', 'R'};
inline constexpr char k_szBoardWheelsMagic[4] = {'S', 'K', 'W', 'H'};
inline constexpr int32_t k_nBoardMeshVersion = 1;
// Game units per file unit.
inline constexpr float k_fBoardFileScale = 0.4f;
// The merged mesh is drawn with 16-bit indices.
inline constexpr int32_t k_nBoardMaxMergedVertices = 65536;

// One mesh file's vertices: positions (3 floats each) and texture coordinates (2 floats each).
struct BoardMeshVertices
{
	std::vector<float> positions;
	std::vector<float> texCoords;
	int32_t GetCount() const { return static_cast<int32_t>(texCoords.size() / 2); }
};

// What each file holds, in file units, as read.
struct BoardDeckFile
{
	VL::AABB bounds;
	VL::Vec3 v3Mount0;
	VL::Vec3 v3Mount1;
	std::vector<uint16_t> deckStrip;
	std::vector<uint16_t> gripStrip;
	BoardMeshVertices vertices;
};

struct BoardTrucksFile
{
	VL::Vec3 v3WheelA;
	VL::Vec3 v3WheelB;
	VL::Vec3 v3Pivot;
	std::vector<uint16_t> strip1;
	std::vector<uint16_t> strip2;
	BoardMeshVertices vertices;
};

struct BoardWheelsFile
{
	float fRadius = 0.0f;
	float pfUnused[6] = {};
	std::vector<uint16_t> strip;
	BoardMeshVertices vertices;
};

// Readers of one file each, from a full path. False for a file that does not open, a wrong magic
// or version, a count that is negative or larger than the bytes left, an index outside the file's
// vertices, or a file that ends early; the record is then unspecified.
bool BoardMeshFiles_ReadDeck(const char* szPath, BoardDeckFile& deck);
bool BoardMeshFiles_ReadTrucks(const char* szPath, BoardTrucksFile& trucks);
bool BoardMeshFiles_ReadWheels(const char* szPath, BoardWheelsFile& wheels);

// Writers for the content tool; false when the file cannot be written.
bool BoardMeshFiles_WriteDeck(const char* szPath, const BoardDeckFile& deck);
bool BoardMeshFiles_WriteTrucks(const char* szPath, const BoardTrucksFile& trucks);
bool BoardMeshFiles_WriteWheels(const char* szPath, const BoardWheelsFile& wheels);

// The board as the model and the body use it, in game units (board space: x across, y up, z
// along the deck; wheels 0 and 1 on truck 0 towards +z, 2 and 3 on truck 1 towards -z).
struct BoardGeometry
{
	VL::AABB deckBounds;            // half extent z is half the wheel base, not half the deck
	VL::MFrame wheelFrame[4];
	float pfWheelRadius[4] = {};
	VL::MFrame truckFrame[2];
	VL::Vec3 v3TruckMount0;
	VL::Vec3 v3TruckMount1;
	VL::Vec3 v3WearExtents;         // the deck file's half extents, scaled
	float pfWearScale[2] = {};      // 0.5 / half width, 0.25 / half length
	// The merged mesh: deck, trucks, then wheel vertices; the truck strips are offset by the deck's
	// vertex count and the wheel strip by deck plus trucks.
	std::vector<uint16_t> deckStrip;
	std::vector<uint16_t> gripStrip;
	std::vector<uint16_t> trucksStrip1;
	std::vector<uint16_t> trucksStrip2;
	std::vector<uint16_t> wheelStrip;
	std::vector<float> positions;   // 3 floats a vertex
	std::vector<float> texCoords;   // 2 floats a vertex
	int32_t GetVertexCount() const { return static_cast<int32_t>(texCoords.size() / 2); }
};

// The turn by 3.14159 about y that faces a truck or a wheel the other way: x and z negated, with
// the small cross terms the sine of 3.14159 leaves.
VL::Mat33 BoardMeshFiles_HalfTurn();

// Places trucks and wheels, merges the three meshes and scales to game units. False when the
// merged vertex count does not fit 16-bit indices.
bool BoardMeshFiles_MakeGeometry(const BoardDeckFile& deck, const BoardTrucksFile& trucks,
	const BoardWheelsFile& wheels, BoardGeometry& geometry);

// Reads the three files by name, each from the documents folder when a file of that name is
// there, else from the bundle resources, and makes the geometry. False when any file is missing
// or damaged or the geometry cannot be made.
bool BoardMeshFiles_Load(const char* szDeck, const char* szTrucks, const char* szWheels, BoardGeometry& geometry);
