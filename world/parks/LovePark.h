// Park 20 (Love Park): constant data of one row of the park table.
// Included once, by world/WorldInfo.cpp, so that the whole table is constant-initialised.
#pragma once

#include "world/WorldInfo.h"

namespace NS_WORLD_ID_LOVE_PARK
{

// Supplies the constants for one park and joins them in s_worldInfo, which stores pointers to the
// start, gap and mission arrays and copies of the small values. The arrays therefore stand before
// it. The first three starts are written a second time as mission frames, with the yaw turned into
// axes: the first is (cos yaw, 0, sin yaw) and the third (-sin yaw, 0, cos yaw). For the first
// start, yaw -2.012802 gives (-0.427753, 0, -0.903896) and (0.903896, 0, -0.427753), as in mission
// 21. The camera lies 5 units against the third axis and 5.6 above the board.
static constexpr StartPosition s_pvStartPositions[] =
{
	{{-185.904186f, 11.36053f, -45.392827f}, {0.0f, -2.012802f, 0.0f}, {-190.423664f, 16.96053f, -43.254061f}},
	{{134.583911f, 14.630173f, -64.995255f}, {0.0f, 0.132229f, 0.0f}, {135.243131f, 20.230173f, -69.951607f}},
	{{-107.638525f, 7.71518f, -43.441318f}, {0.0f, -0.322577f, 0.0f}, {-109.223583f, 13.31518f, -48.183426f}},
	{{-218.267356f, 17.996224f, -151.599232f}, {0.0f, 0.540895f, 0.0f}, {-215.692839f, 23.596224f, -155.885473f}},
	{{-180.15481f, 4.102083f, 134.993625f}, {0.0f, 0.153981f, 0.0f}, {-179.387944f, 9.702083f, 130.052783f}},
	{{60.799025f, 0.500393f, -49.379131f}, {0.0f, -2.038097f, 0.0f}, {56.335087f, 6.100393f, -47.126741f}},
	{{-186.962529f, 21.356176f, 148.931784f}, {0.0f, 2.639696f, 0.0f}, {-184.557083f, 26.956176f, 153.315142f}},
	{{-128.730464f, 9.255349f, 179.330292f}, {0.0f, 0.275265f, 0.0f}, {-127.371454f, 14.855349f, 174.518526f}},
	{{-146.954463f, 2.593074f, 10.523819f}, {0.0f, 0.612374f, 0.0f}, {-144.080405f, 8.193074f, 6.43239f}},
	{{-154.066237f, 23.717449f, 215.535694f}, {0.0f, 2.510806f, 0.0f}, {-151.117336f, 29.317449f, 219.573513f}},
	{{-111.84405f, 10.21706f, 128.986266f}, {0.0f, -2.154279f, 0.0f}, {-116.016795f, 15.81706f, 131.740935f}},
	{{-96.270058f, 3.119421f, -70.168377f}, {0.0f, -1.078545f, 0.0f}, {-100.676413f, 8.719421f, -72.531433f}},
};

// The block number is 21 for park 20, so the ids run from 86016 to 86035. The two trigger names
// can't be built from the index: gap 1 pairs "1_A" with "G_1_B", gap 5 pairs "G_5_A" with "5_B",
// and gap 19 has the prefix on both. They are also not unique across parks, since "0_A" occurs in
// Havasu too; only the id tells such gaps apart. The closing row with id -1 and null names stands
// in for a count and must stay last.
static constexpr GapInfo s_pGapList[] =
{
	{(21 << 12) + 0, "0_A", "0_B", "Tile Over Rail", 2.0f},
	{(21 << 12) + 1, "1_A", "G_1_B", "Tile To Rail", 2.0f},
	{(21 << 12) + 2, "2_A", "2_B", "Down The Stairs A", 2.0f},
	{(21 << 12) + 3, "3_A", "3_B", "Grind The Stairs A", 2.0f},
	{(21 << 12) + 4, "4_A", "4_B", "Down The Stairs B", 2.0f},
	{(21 << 12) + 5, "G_5_A", "5_B", "Grind The Stairs B", 2.0f},
	{(21 << 12) + 6, "6_A", "6_B", "Tile Over Bin", 2.0f},
	{(21 << 12) + 7, "7_A", "7_B", "Through The Sign", 2.0f},
	{(21 << 12) + 8, "8_A", "8_B", "Back Through the Sign", 2.0f},
	{(21 << 12) + 9, "9_A", "9_B", "Into The Fountain", 2.0f},
	{(21 << 12) + 10, "10_A", "10_B", "Bench To Bench A", 2.0f},
	{(21 << 12) + 11, "11_A", "11_B", "Bench To Bench B", 2.0f},
	{(21 << 12) + 12, "12_A", "12_B", "High Ledge To Low Ledge", 2.0f},
	{(21 << 12) + 13, "13_A", "13_B", "Ramp To Bench", 2.0f},
	{(21 << 12) + 14, "14_A", "14_B", "Ramp To Bench Grind", 2.0f},
	{(21 << 12) + 15, "15_A", "15_B", "Over The Path", 2.0f},
	{(21 << 12) + 16, "16_A", "16_B", "Bench To Bench C", 2.0f},
	{(21 << 12) + 17, "17_A", "17_B", "Bench To Bench D", 2.0f},
	{(21 << 12) + 18, "18_A", "18_B", "Over The Barrier", 2.0f},
	{(21 << 12) + 19, "G_19_A", "G_19_B", "Grind The Barrier", 2.0f},
	{-1, nullptr, nullptr, nullptr, 0.0f},
};

// Null together with nNumCamPathNodes = 0 means no camera path. Code that follows the path has to
// go by the count or test the pointer before it reads a node.
static constexpr const CamPathNode* g_pCamPath = nullptr;
// The look-at point is copied into s_worldInfo by value, so a change here reaches the table only
// through a rebuild. With no path nodes in this park, it stays at the origin.
static constexpr VL::Vec3 v3CamPathLookAt(0.0f, 0.0f, 0.0f);

// id, name, extra text id, type, time limit, bronze, silver, gold, trick a, trick b, required count,
// ghost distance offset, demonstration file; start frame, unlock price, reward, modifiers
static constinit const MissionInfo s_pMissionList[] =
{
	{212, WString(L"Flip the Benches"), 0, eMissionRepeatGhost, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "lp_ftb.bin",
		VL::k_mFrameIdentity, 248, 542, g_pDefaultMissionModifiers},
	{213, WString(L"3 Flip the Bin"), 0, eMissionRepeatGhost, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "lp_3ftb.bin",
		VL::k_mFrameIdentity, 270, 590, g_pDefaultMissionModifiers},
	{21, WString(L"15 Seconds to Score"), 0, eMissionScore, 15.0f, 625, 1250, 2500, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(-0.427753f, 0.0f, -0.903896f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(0.903896f, 0.0f, -0.427753f)), VL::Vec3(-185.904186f, 11.36053f, -45.392827f)), 294, 643, g_pDefaultMissionModifiers},
	{214, WString(L"Bench Line"), 0, eMissionFollowLeader, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "lp_bl.bin",
		VL::k_mFrameIdentity, 321, 701, g_pDefaultMissionModifiers},
	{215, WString(L"360 Into Fountain"), 0, eMissionRepeatGhost, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "lp_3if.bin",
		VL::k_mFrameIdentity, 349, 764, g_pDefaultMissionModifiers},
	{22, WString(L"30 Seconds to Score"), 0, eMissionScore, 30.0f, 1125, 2250, 4500, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(0.99127f, 0.0f, 0.131844f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(-0.131844f, 0.0f, 0.99127f)), VL::Vec3(134.583911f, 14.630173f, -64.995255f)), 381, 832, g_pDefaultMissionModifiers},
	{216, WString(L"5 Nose or Tail Slides"), 0, eMissionGrindCount, 0.0f, 60, 40, 20, 6, 5, 5, 0.0f, "lp_5nots.bin",
		VL::k_mFrameIdentity, 415, 907, g_pDefaultMissionModifiers},
	{217, WString(L"Garden Gap Grind"), 0, eMissionRepeatGhost, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "lp_ggg.bin",
		VL::k_mFrameIdentity, 452, 988, g_pDefaultMissionModifiers},
	{23, WString(L"60 Seconds to Score"), 0, eMissionScore, 60.0f, 1500, 3000, 6000, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(0.948422f, 0.0f, -0.317012f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(0.317012f, 0.0f, 0.948422f)), VL::Vec3(-107.638525f, 7.71518f, -43.441318f)), 492, 1076, g_pDefaultMissionModifiers},
	{218, WString(L"Down the Stairs"), 0, eMissionRepeatGhost, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "lp_dts.bin",
		VL::k_mFrameIdentity, 537, 1173, g_pDefaultMissionModifiers},
	{219, WString(L"Bench Over Bin"), 0, eMissionRepeatGhost, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "lp_bob.bin",
		VL::k_mFrameIdentity, 585, 1278, g_pDefaultMissionModifiers},
};

// Three numberings meet here: the park is number 20, its files and leaderboards use 10, and its
// content pack is 28, so none can be derived from another. The leaderboard order is best trick,
// best flow, then 15, 30 and 60 seconds, then SLS; the three timed boards match missions 21, 22
// and 23. The counts 12 and 11 must follow the arrays. Mission 216 counts grinds and its medal
// limits fall, 60, 40, 20, while those of the other missions rise. v3LightDir has length 1, which
// a new direction should keep.
static constexpr WorldInfo s_worldInfo =
{
	.szDisplayName = "Love Park",
	.szDescription = "Love Park",
	.szParkFile = "skatepark10.bin",
	.szOctreeFile = "skatepark10_octree.bin",
	.szLoadScreen = "skatepark10.jpg",
	.szTabletLoadScreen = nullptr,
	.nContentPackId = 28,
	.nNumStartPositions = 12,
	.pStartPositions = s_pvStartPositions,
	.pGapList = s_pGapList,
	.nNumCamPathNodes = 0,
	.pCamPath = g_pCamPath,
	.v3CamPathLookAt = v3CamPathLookAt,
	.pMissionList = s_pMissionList,
	.nNumMissions = 11,
	.nNumTutorialMissions = 0,
	.fSkyAngle = 0.0f,
	.fGamma = 1.0f,
	.pszSkyImages = {"skatepark10sky_01.jpg", "skatepark10sky_03.jpg", "skatepark10sky_04.jpg", "skatepark10sky_02.jpg", "skatepark10sky_05.jpg"},
	.pszCubeMap = {"skatepark10_spec_01.jpg", "skatepark10_spec_03.jpg", "skatepark10_spec_04.jpg", "skatepark10_spec_02.jpg", "skatepark10_spec_06.jpg", "skatepark10_spec_05.jpg"},
	.pszCubeMap2 = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
	.pfSpecularRotation = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f},
	.v3LightDir = VL::Vec3(0.523669f, 0.488384f, 0.698035f),
	.pfAmbientLight = {0.2f, 0.2f, 0.2f},
	.pfClearColour = {0.0f, 0.0f, 0.0f, 0.0f},
	.szSignageMeshFile = nullptr,
	.pszLeaderboardIds =
	{
		"LEVEL_10_BEST_TRICK",
		"LEVEL_10_BEST_FLOW",
		"LEVEL_10_BEST_SCORE_IN_15_SECONDS",
		"LEVEL_10_BEST_SCORE_IN_30_SECONDS",
		"LEVEL_10_BEST_SCORE_IN_60_SECONDS",
		"LEVEL_10_BEST_SLS_SCORE",
	},
	.nFlags = k_nWorldFlagSkyBox | k_nWorldFlagFog | k_nWorldFlagFarView,
};

} // namespace NS_WORLD_ID_LOVE_PARK
