#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ParkWriter.h"
#include "engine/Physics.h"
#include "support/EngineTestFixture.h"
#include "support/GLTest.h"
#include "support/TempFolders.h"
#include "world/World.h"

// Texture files for fixture parks: a PVRTC 4-bit file of one flat colour, with or without its mip
// chain, a flat PNG and a flat JPEG.
std::string ParkFixture_Pvr(int nSide, bool bMipMaps);
std::string ParkFixture_Png(int nWidth, int nHeight);
std::string ParkFixture_Jpeg(int nWidth, int nHeight);

// Flat-coloured pictures, 0xRRGGBBAA: a PVRTC 4-bit file with its full chain (made by our encoder)
// and a PNG.
std::string ParkFixture_FlatPng(int nSide, uint32_t nRgba);
bool ParkFixture_WriteFlatPvr(const std::string& sPath, int nSide, uint32_t nRgba);

// A one-cell octree (depth 0) over a box, light byte nLight.
OctreeData ParkFixture_FlatOctree(uint8_t nLight = 0xFF);

// The smallest loadable park: a floor square of side 20 at y = 0 (collision and render), one edge,
// one volume, and the given texture names with one material each (technique 1 unless the flags
// say 2).
ParkFileData ParkFixture_Floor(const std::vector<std::string>& textures, uint32_t nFlags = 0);

// Private folders, a physics world set up as the game sets its own, and the files of one park row
// where the loader looks for them (the bundle's res/ for park 0, the support folder otherwise).
class ParkFolders
{
public:
	ParkFolders();
	~ParkFolders();

	// The folder a row's files go into.
	std::string FolderOf(int nParkIndex) const;
	bool WriteFile(int nParkIndex, const std::string& sName, const std::string& sBytes) const;
	bool WritePark(int nParkIndex, const std::vector<uint8_t>& bytes) const;
	bool WriteOctree(int nParkIndex, const std::vector<uint8_t>& bytes) const;
	// Textures for every name of a technique-1 list: main, partner or alpha as the loader will ask.
	bool WriteTechnique1Textures(int nParkIndex, const std::vector<std::string>& names, int nSide = 8) const;

	// A record for the row with its octree read from the row's octree file (as the park switch does).
	World* MakeWorld(int nParkIndex) const;
	// KeepLoading until it stops; the number of calls.
	static int LoadToEnd(World& world, int nMaxCalls = 100000);

	TempFolders folders;
	VL::Physics* pPhysics = nullptr;
};

// The row of the park table with this park file name; -1 when none.
int ParkFixture_IndexOf(const char* szParkFile);

// Builds every park shader variant of the row into the process's shader cache, so that tests that
// count engine allocations do not see the cache grow.
void ParkFixture_WarmShaderCache(int nParkIndex);

// "skatepark04.bin": a downloaded technique-1 row without quirks; its files sit in the support folder.
constexpr int k_nPark = 3;

int ParkFixture_CountStaticObjects(const VL::Physics& physics);
int ParkFixture_CountVariants(const World& world);

// Loads fixture parks with a real physics world and headless GL. Every record must leave the physics
// world, the engine's allocations (checked once the physics world is gone too), the live textures
// and the GL error flag as it found them, whatever state it was deleted in.
class ParkLoadTest : public EngineTestFixtureT<GLTest>
{
protected:
	static void SetUpTestSuite();
	void SetUp() override;
	void TearDown() override;

	// Writes the park (and a flat octree) for the row, makes the record and loads it until it stops;
	// the number of calls.
	int Load(const ParkFileData& data, int nParkIndex = k_nPark, ParkFileOffsets* pOffsets = nullptr);
	int LoadBytes(const std::vector<uint8_t>& bytes, int nParkIndex = k_nPark);

	ParkFolders park;
	World* pWorld = nullptr;
	int nTexturesAtStart = 0;
	int nSavedWarmTime = 0;
	int nSavedTextureTime = 0;
	int nSavedLargeParkTime = 0;
};

// Loads fixture parks like ParkLoadTest and draws them into a target of the test's size, with the
// sky's shader in the cache as well; the camera the park reads is cleared after each test.
class ParkDrawTest : public ParkLoadTest
{
protected:
	ParkDrawTest(int nWidth, int nHeight) : nTargetWidth(nWidth), nTargetHeight(nHeight) {}
	static void SetUpTestSuite();
	void SetUp() override;
	void TearDown() override;

	int nTargetWidth;
	int nTargetHeight;
};
