/*
 * Checks which shader files, define text and feature bits ShaderWorld_GetSource picks for a draw
 * kind, rewind, detail, technique and park row. Each line of the table is one test that compares
 * the whole result. The source is only named, so nothing is compiled here.
 */
#include <gtest/gtest.h>

#include <string>

#include "world/ShaderWorld.h"
#include "world/WorldInfo.h"

namespace
{

// A park-table row with the fields the variants read.
WorldInfo Row(bool bSignageMesh, uint32_t nFlags, float fGamma)
{
	// Starts from a real row, so every field not set below keeps park 0's value.
	WorldInfo row = g_pWorldInfo[0];
	row.szSignageMeshFile = bSignageMesh ? "park_signage.bin" : nullptr;
	row.nFlags = nFlags;
	row.fGamma = fGamma;
	return row;
}

struct SourceCase
{
	bool bTechnique2;
	// In the table, 1 adds SIGNAGE and DECAL and 2 adds TRANSPARENT; 0 adds neither.
	int nKind;
	int nRewind;
	int nDetail;
	WorldInfo row;
	const char* szBase;
	// Compared as one string, so the order of the defines and each line end count.
	const char* szDefines;
	uint8_t nFeatures;
};

class ShaderSource : public ::testing::TestWithParam<SourceCase> {};

TEST_P(ShaderSource, NamesFilesDefinesAndFeatures)
{
	const SourceCase& c = GetParam();
	ShaderWorldSource source;
	ShaderWorld_GetSource(c.nKind, c.nRewind, c.nDetail, c.bTechnique2, c.row, source);
	EXPECT_EQ(std::string(source.szVertexFile), std::string("shaders/") + c.szBase + ".vert");
	EXPECT_EQ(std::string(source.szFragmentFile), std::string("shaders/") + c.szBase + ".frag");
	EXPECT_STREQ(source.szDefines, c.szDefines);
	EXPECT_EQ(source.nFeatures, c.nFeatures);
}

const WorldInfo k_rowPlain = Row(false, 0, 1.0f);
const WorldInfo k_rowSignage = Row(true, 0, 1.0f);
const WorldInfo k_rowFog = Row(false, k_nWorldFlagFog, 1.0f);
const WorldInfo k_rowSmallGamma = Row(false, 0, 1.015f);
const WorldInfo k_rowGamma = Row(false, 0, 1.03f);

// Several cases differ in one input to pin one rule. Technique 1 signs use signage_old_tech1 only
// if the row has a signage mesh file, fog is defined at detail 2 but not at 1, and technique 1
// ignores gamma.
INSTANTIATE_TEST_SUITE_P(Table, ShaderSource, ::testing::Values(
	SourceCase{false, 0, 0, 2, k_rowPlain, "skatepark_tec1", "#define DETAIL_HIGH\n", 0x14},
	SourceCase{false, 0, 1, 0, k_rowPlain, "skatepark_tec1", "#define DETAIL_LOW\n#define REWIND\n", 0x1C},
	SourceCase{false, 1, 0, 1, k_rowSignage, "signage_old_tech1", "#define DETAIL_MEDIUM\n#define SIGNAGE\n#define DECAL\n", 0x16},
	SourceCase{false, 1, 0, 1, k_rowPlain, "skatepark_tec1", "#define DETAIL_MEDIUM\n#define SIGNAGE\n#define DECAL\n", 0x14},
	SourceCase{false, 2, 1, 2, k_rowPlain, "xyz_uv", "#define DETAIL_HIGH\n#define TRANSPARENT\n#define REWIND\n", 0x00},
	SourceCase{true, 0, 0, 2, k_rowFog, "skatepark_tech2", "#define COMPOSIT_CHANNELS\n#define ENABLE_FOG\n#define DETAIL_HIGH\n", 0x05},
	SourceCase{true, 0, 0, 1, k_rowFog, "skatepark_tech2", "#define DETAIL_MEDIUM\n", 0x04},
	SourceCase{true, 1, 1, 0, k_rowPlain, "skatepark_tech2", "#define Z_OFFSET\n#define DETAIL_LOW\n#define SIGNAGE\n#define DECAL\n#define REWIND\n", 0x0E},
	SourceCase{true, 2, 0, 2, k_rowSmallGamma, "skatepark_tech2", "#define DETAIL_HIGH\n#define TRANSPARENT\n", 0x04},
	SourceCase{true, 2, 0, 2, k_rowGamma, "skatepark_tech2", "#define GAMMA\n#define DETAIL_HIGH\n#define TRANSPARENT\n", 0x24},
	SourceCase{false, 0, 0, 2, k_rowGamma, "skatepark_tec1", "#define DETAIL_HIGH\n", 0x14}),
	[](const auto& info) { return "Case" + std::to_string(info.index); });

} // namespace
