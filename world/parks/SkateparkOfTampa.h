// Park 12 (Skatepark of Tampa): constant data of one row of the park table.
// Included once, by world/WorldInfo.cpp, so that the whole table is constant-initialised.
#pragma once

#include "world/WorldInfo.h"

namespace NS_WORLD_ID_SKATEPARK_OF_TAMPA
{

// Each row holds a position, a rotation whose only non-zero part is the yaw in radians, and a
// second point derived from both: x + 5*sin(yaw), y + 5.6, z - 5*cos(yaw). In the first row the
// yaw -2.954476 has sine -0.186 and cosine -0.983, so -77.53 becomes -78.46 and -140.05 becomes
// -135.14. Moving or turning a row means working out its last triple again. The first three rows
// are also the start frames of the three missions below, written there as matrices, so both places
// must change together.
static constexpr StartPosition s_pvStartPositions[] =
{
	{{-77.531508f, 3.903185f, -140.048588f}, {0.0f, -2.954476f, 0.0f}, {-78.461641f, 9.503185f, -135.135865f}},
	{{-116.93233f, 20.486446f, 15.931766f}, {0.0f, -1.895043f, 0.0f}, {-121.671785f, 26.086446f, 17.52474f}},
	{{-166.621755f, 10.26315f, -48.245657f}, {0.0f, 2.639708f, 0.0f}, {-164.216362f, 15.86315f, -43.86227f}},
	{{-11.003092f, 21.447802f, 219.299596f}, {0.0f, -0.10038f, 0.0f}, {-11.50415f, 27.047802f, 214.324765f}},
	{{-66.923619f, 4.405839f, 54.351913f}, {0.0f, 2.413934f, 0.0f}, {-63.598004f, 10.005839f, 58.085582f}},
	{{28.910529f, 3.46411f, 66.178976f}, {0.0f, 0.269075f, 0.0f}, {30.239728f, 9.06411f, 61.35889f}},
	{{-131.729625f, 17.622491f, 239.039179f}, {0.0f, 2.166526f, 0.0f}, {-127.590929f, 23.222491f, 241.844743f}},
	{{217.575135f, 21.675304f, 196.727017f}, {0.0f, 0.069417f, 0.0f}, {217.921941f, 27.275304f, 191.739059f}},
};

// An id is a block number shifted left by 12 plus a number within the block, which leaves 4095 as
// the highest number before it spills into the next block. The block here is 13, not the park
// number 12, so the first id is 13 * 4096 + 1 = 53249. The same low number begins both trigger
// names of its row. Number 17 is not used, so an id can't be turned into a row index. No gap count
// is kept in s_worldInfo; the row with id -1 marks the end and must stay last.
static constexpr GapInfo s_pGapList[] =
{
	{(13 << 12) + 1, "1_A", "1_B", "Drop-in A", 2.0f},
	{(13 << 12) + 2, "2_A", "2_B", "Drop-in B", 2.0f},
	{(13 << 12) + 3, "3_A", "3_B", "Drop-in C", 2.0f},
	{(13 << 12) + 4, "4_A", "4_B", "Drop-in D", 2.0f},
	{(13 << 12) + 5, "5_A", "5_B", "Side Drop", 2.0f},
	{(13 << 12) + 6, "6_A", "6_B", "Ramp To Rail", 2.0f},
	{(13 << 12) + 7, "7_A", "7_B", "Ramp To Ledge", 2.0f},
	{(13 << 12) + 8, "8_A", "8_B", "Ramp Up A", 2.0f},
	{(13 << 12) + 9, "9_A", "9_B", "Ramp Down A", 2.0f},
	{(13 << 12) + 10, "10_A", "10_B", "Ramp Up B", 2.0f},
	{(13 << 12) + 11, "11_A", "11_B", "Ramp Down B", 2.0f},
	{(13 << 12) + 12, "12_A", "12_B", "Cross Over A", 2.0f},
	{(13 << 12) + 13, "13_A", "13_B", "Cross Over B", 2.0f},
	{(13 << 12) + 14, "14_A", "14_B", "Cross Over C", 2.0f},
	{(13 << 12) + 15, "15_A", "15_B", "Cross Over D", 2.0f},
	{(13 << 12) + 16, "16_A", "16_B", "Ramp to Box", 2.0f},
	{(13 << 12) + 18, "18_A", "18_B", "Transition A", 0.8f},
	{(13 << 12) + 19, "19_A", "19_B", "Transition B", 0.8f},
	{-1, nullptr, nullptr, nullptr, 0.0f},
};

// This park has no camera path. A null pointer stands in for the array because C++ has no arrays
// of length zero, and it lets the .pCamPath line below read as it does for parks with a path. It
// belongs with nNumCamPathNodes = 0; adding nodes means changing both.
static constexpr const CamPathNode* g_pCamPath = nullptr;
// It has to be constexpr because its value is copied into the constexpr s_worldInfo. With no nodes
// in the path, the origin is just a filler.
static constexpr VL::Vec3 v3CamPathLookAt(0.0f, 0.0f, 0.0f);

// id, name, extra text id, type, time limit, bronze, silver, gold, trick a, trick b, required count,
// ghost distance offset, demonstration file; start frame, unlock price, reward, modifiers
static constinit const MissionInfo s_pMissionList[] =
{
	{21, WString(L"15 Seconds to Score"), 0, eMissionScore, 15.0f, 550, 1100, 2200, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(-0.982545f, 0.0f, -0.186027f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(0.186027f, 0.0f, -0.982545f)), VL::Vec3(-77.531508f, 3.903185f, -140.048588f)), 0, 24, g_pDefaultMissionModifiers},
	{22, WString(L"30 Seconds to Score"), 0, eMissionScore, 30.0f, 950, 1900, 3800, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(-0.318595f, 0.0f, -0.947891f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(0.947891f, 0.0f, -0.318595f)), VL::Vec3(-116.93233f, 20.486446f, 15.931766f)), 0, 24, g_pDefaultMissionModifiers},
	{23, WString(L"60 Seconds to Score"), 0, eMissionScore, 60.0f, 1175, 2250, 4500, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(-0.876677f, 0.0f, 0.481079f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(-0.481079f, 0.0f, -0.876677f)), VL::Vec3(-166.621755f, 10.26315f, -48.245657f)), 0, 24, g_pDefaultMissionModifiers},
};

// The designated initialisers must keep the order in which WorldInfo declares its members, or the
// code won't compile. The arrays decay to pointers here and lose their length, so the 8 start
// positions and 3 missions are counted by hand. The sky and cube map files go by place in the
// list, not by the number in their names. This park has no Street League mission and leaves out
// the signage flag, yet it still fills all six leaderboard ids.
static constexpr WorldInfo s_worldInfo =
{
	.szDisplayName = "Skatepark of Tampa",
	.szDescription = "Skatepark of Tampa",
	.szParkFile = "skateparktampa.bin",
	.szOctreeFile = "skateparktampa_octree.bin",
	.szLoadScreen = "loadscreenskateparktampa.jpg",
	.szTabletLoadScreen = "loadscreenipadretinaskateparktampa.jpg",
	.nContentPackId = 17,
	.nNumStartPositions = 8,
	.pStartPositions = s_pvStartPositions,
	.pGapList = s_pGapList,
	.nNumCamPathNodes = 0,
	.pCamPath = g_pCamPath,
	.v3CamPathLookAt = v3CamPathLookAt,
	.pMissionList = s_pMissionList,
	.nNumMissions = 3,
	.nNumTutorialMissions = 0,
	.fSkyAngle = 0.0f,
	.fGamma = 1.0f,
	.pszSkyImages = {"skatepark01sky_05.jpg", "skatepark01sky_06.jpg", "skatepark01sky_02.jpg", "skatepark01sky_01.jpg", "skatepark01sky_03.jpg"},
	.pszCubeMap = {"tampaspec_01.jpg", "tampaspec_03.jpg", "tampaspec_04.jpg", "tampaspec_02.jpg", "tampaspec_06.jpg", "tampaspec_05.jpg"},
	.pszCubeMap2 = {"tampaspec_01b.jpg", "tampaspec_03b.jpg", "tampaspec_04b.jpg", "tampaspec_02b.jpg", "tampaspec_06b.jpg", "tampaspec_05b.jpg"},
	.pfSpecularRotation = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f},
	.v3LightDir = VL::Vec3(0.0f, 1.0f, 0.0f),
	.pfAmbientLight = {0.5f, 0.5f, 0.5f},
	.pfClearColour = {0.0f, 0.0f, 0.0f, 0.0f},
	.szSignageMeshFile = nullptr,
	.pszLeaderboardIds =
	{
		"LEVEL_TAMPA_BEST_TRICK",
		"LEVEL_TAMPA_BEST_FLOW",
		"LEVEL_TAMPA_BEST_SCORE_IN_15_SECONDS",
		"LEVEL_TAMPA_BEST_SCORE_IN_30_SECONDS",
		"LEVEL_TAMPA_BEST_SCORE_IN_60_SECONDS",
		"LEVEL_TAMPA_BEST_SLS_SCORE",
	},
	.nFlags = k_nWorldFlagTabletLoadScreen,
};

} // namespace NS_WORLD_ID_SKATEPARK_OF_TAMPA
