// Park 5 (Skatepark: The Factory): constant data of one row of the park table.
// Included once, by world/WorldInfo.cpp, so that the whole table is constant-initialised.
#pragma once

#include "world/WorldInfo.h"

namespace NS_WORLD_ID_THE_FACTORY
{

// Sets up one park as constant data: start points, gaps, missions and a special modifier list, all
// leading into s_worldInfo. The timed missions take their frames from the start rows in reverse,
// with the 15 second one at row 2, the 30 second one at row 1 and the 60 second one at row 0, so
// reordering the start rows has to be checked against them. Other missions name a demonstration
// file and use the identity frame. Vert Flips is the one mission with its own modifiers; the rest
// share the default list. Each start row's third point is its position plus (5 sin yaw, 5.6, -5
// cos yaw).
static constexpr StartPosition s_pvStartPositions[] =
{
	{{-5.622131f, 13.95707f, -84.535688f}, {0.0f, 1.930417f, 0.0f}, {-0.941979f, 19.55707f, -82.776092f}},
	{{35.115332f, 23.87131f, -68.425646f}, {0.0f, 1.016179f, 0.0f}, {39.365842f, 29.47131f, -71.058736f}},
	{{-8.10701f, 21.7013f, 17.979453f}, {0.0f, 2.36332f, 0.0f}, {-4.596758f, 27.3013f, 21.540089f}},
	{{148.191555f, 16.030033f, 38.523709f}, {0.0f, -2.86459f, 0.0f}, {146.824186f, 21.630033f, 43.333106f}},
	{{130.830528f, 8.494265f, -194.371082f}, {0.0f, 1.458627f, 0.0f}, {135.799106f, 14.094265f, -194.930755f}},
	{{-98.359402f, 3.385095f, -12.732596f}, {0.0f, 2.349511f, 0.0f}, {-94.800318f, 8.985095f, -9.220771f}},
	{{45.263468f, 9.741696f, -68.994227f}, {0.0f, 2.163497f, 0.0f}, {49.410644f, 15.341696f, -66.201212f}},
	{{102.612869f, 13.228774f, -112.428025f}, {0.0f, 2.704086f, 0.0f}, {104.73128f, 18.828774f, -107.898971f}},
};

// The prefix here is 5, the park number itself, so ids run from 5 * 4096 + 1 = 20481 to 20522;
// don't assume the plus-one rule that the prefixes of parks 18, 19, 21 and 23 follow. Numbers are
// not continuous: 0, 16 and 28 to 31 are skipped, leaving 37 real rows. An id therefore can't be
// turned into an array index by subtracting the prefix: gap 17 sits at index 15. Look rows up by
// id, and keep existing numbers when adding or removing one. The -1 row ends the scan.
static constexpr GapInfo s_pGapList[] =
{
	{(5 << 12) + 1, "1_A", "1_B", "Vert Top A", 2.0f},
	{(5 << 12) + 2, "2_A", "2_B", "Vert Top B", 2.0f},
	{(5 << 12) + 3, "3_A", "3_B", "Vert Rollin A", 0.5f},
	{(5 << 12) + 4, "4_A", "4_B", "Vert Rollin B", 0.5f},
	{(5 << 12) + 5, "5_A", "5_B", "Vert To Bowl", 2.0f},
	{(5 << 12) + 6, "6_A", "6_B", "Bowl to Vert", 2.0f},
	{(5 << 12) + 7, "7_A", "7_B", "Insanity", 2.0f},
	{(5 << 12) + 8, "8_A", "8_B", "Epic", 2.0f},
	{(5 << 12) + 9, "9_A", "9_B", "Big Drop A", 2.0f},
	{(5 << 12) + 10, "10_A", "10_B", "Big Drop B", 2.0f},
	{(5 << 12) + 11, "11_A", "11_B", "Ramp Gap A", 0.8f},
	{(5 << 12) + 12, "12_A", "12_B", "Ramp Gap B", 0.8f},
	{(5 << 12) + 13, "13_A", "13_B", "Transition to Rail A", 2.0f},
	{(5 << 12) + 14, "14_A", "14_B", "Rail to Transition A", 2.0f},
	{(5 << 12) + 15, "15_A", "15_B", "Transition to Rail B", 2.0f},
	{(5 << 12) + 17, "17_A", "17_B", "Rail to Transition B", 2.0f},
	{(5 << 12) + 18, "18_A", "18_B", "Level Down", 2.0f},
	{(5 << 12) + 19, "19_A", "19_B", "Level Up", 2.0f},
	{(5 << 12) + 20, "20_A", "20_B", "Up to High Rail", 2.0f},
	{(5 << 12) + 21, "21_A", "21_B", "Down form High Rail A", 2.0f},
	{(5 << 12) + 22, "22_A", "22_B", "Down form High Rail B", 2.0f},
	{(5 << 12) + 23, "23_A", "23_B", "Drop to bowl", 2.0f},
	{(5 << 12) + 24, "24_A", "24_B", "Bowl to transition", 2.0f},
	{(5 << 12) + 25, "25_A", "25_B", "Long Jump", 2.0f},
	{(5 << 12) + 26, "26_A", "26_B", "Short Cut", 2.0f},
	{(5 << 12) + 27, "27_A", "27_B", "Detour", 2.0f},
	{(5 << 12) + 32, "32_A", "32_B", "Chair to Chair A", 2.0f},
	{(5 << 12) + 33, "33_A", "33_B", "Chair to Chair B", 2.0f},
	{(5 << 12) + 34, "34_A", "34_B", "Vert Top to Chair", 2.0f},
	{(5 << 12) + 35, "35_A", "35_B", "Vert Top to Bowl", 2.0f},
	{(5 << 12) + 36, "36_A", "36_B", "Stairs A", 2.0f},
	{(5 << 12) + 37, "37_A", "37_B", "Stairs B", 2.0f},
	{(5 << 12) + 38, "38_A", "38_B", "Big Drop C", 2.0f},
	{(5 << 12) + 39, "39_A", "39_B", "Long Jump Ledge", 2.0f},
	{(5 << 12) + 40, "40_A", "40_B", "Up Stairs A", 2.0f},
	{(5 << 12) + 41, "41_A", "41_B", "Up Stairs B", 2.0f},
	{(5 << 12) + 42, "42_A", "42_B", "Massive", 2.0f},
	{-1, nullptr, nullptr, nullptr, 0.0f},
};

// This park has no camera path, so the pointer is null and nNumCamPathNodes is 0. A reader has to
// go by the count or test for null before using the first node.
static constexpr const CamPathNode* g_pCamPath = nullptr;
// Placeholder zero for the matching WorldInfo field, as no node angles depend on it.
static constexpr VL::Vec3 v3CamPathLookAt(0.0f, 0.0f, 0.0f);

// Modifiers for the Vert Flips mission, as pairs of a key and a value, ended by the key 0. The
// real keys have the top bit set, which is what lets the entry with number 0 exist: its key is
// 0x80000000, not 0, so it doesn't look like the end. The other two become 0x80000028 and
// 0x80000023. The u suffix keeps the sums unsigned. New entries go before the last row, and since
// their order is not numeric, a search shouldn't assume sorted keys.
static constexpr MissionModifier g_pTheFactoryVertFlipModifiers[] =
{
	{0x80000000u + 0, 1.0f},
	{0x80000000u + 40, 1.0f},
	{0x80000000u + 35, 1.0f},
	{0u, 0.0f},
};

// id, name, extra text id, type, time limit, bronze, silver, gold, trick a, trick b, required count,
// ghost distance offset, demonstration file; start frame, unlock price, reward, modifiers
static constinit const MissionInfo s_pMissionList[] =
{
	{166, WString(L"Going Up"), 0, eMissionRepeatGhost, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "tf_gu.bin",
		VL::k_mFrameIdentity, 248, 542, g_pDefaultMissionModifiers},
	{167, WString(L"Tight Squeeze"), 0, eMissionRepeatGhost, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "tf_ts.bin",
		VL::k_mFrameIdentity, 270, 590, g_pDefaultMissionModifiers},
	{168, WString(L"Over and Down"), 0, eMissionFollowLeader, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "tf_oad.bin",
		VL::k_mFrameIdentity, 294, 643, g_pDefaultMissionModifiers},
	{21, WString(L"15 Seconds to Score"), 0, eMissionScore, 15.0f, 750, 1500, 3000, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(-0.712127f, 0.0f, 0.70205f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(-0.70205f, 0.0f, -0.712127f)), VL::Vec3(-8.10701f, 21.7013f, 17.979453f)), 321, 701, g_pDefaultMissionModifiers},
	{169, WString(L"Next Section"), 0, eMissionFollowLeader, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "tf_ns.bin",
		VL::k_mFrameIdentity, 349, 764, g_pDefaultMissionModifiers},
	{170, WString(L"The Long Grind"), 0, eMissionFollowLeader, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "tf_tlg.bin",
		VL::k_mFrameIdentity, 381, 832, g_pDefaultMissionModifiers},
	{171, WString(L"Way Back"), 0, eMissionFollowLeader, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "tf_wb.bin",
		VL::k_mFrameIdentity, 415, 907, g_pDefaultMissionModifiers},
	{22, WString(L"30 Seconds to Score"), 0, eMissionScore, 30.0f, 1125, 2250, 4500, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(0.526618f, 0.0f, 0.850102f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(-0.850102f, 0.0f, 0.526618f)), VL::Vec3(35.115332f, 23.87131f, -68.425646f)), 452, 988, g_pDefaultMissionModifiers},
	{172, WString(L"Grind the Gap"), 0, eMissionFollowLeader, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "tf_gtg.bin",
		VL::k_mFrameIdentity, 492, 1076, g_pDefaultMissionModifiers},
	{173, WString(L"Grind It Up"), 0, eMissionFollowLeader, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "tf_giu.bin",
		VL::k_mFrameIdentity, 537, 1173, g_pDefaultMissionModifiers},
	{174, WString(L"Around the Lip"), 0, eMissionFollowLeader, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "tf_atl.bin",
		VL::k_mFrameIdentity, 585, 1278, g_pDefaultMissionModifiers},
	{23, WString(L"60 Seconds to Score"), 0, eMissionScore, 60.0f, 1750, 3500, 7000, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(-0.351919f, 0.0f, 0.93603f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(-0.93603f, 0.0f, -0.351919f)), VL::Vec3(-5.622131f, 13.95707f, -84.535688f)), 637, 1392, g_pDefaultMissionModifiers},
	{175, WString(L"A Bit Nosey"), 0, eMissionGrindCount, 0.0f, 60, 40, 20, 13, 6, 5, 0.0f, "tf_abn.bin",
		VL::k_mFrameIdentity, 694, 1517, g_pDefaultMissionModifiers},
	{176, WString(L"Going Down"), 0, eMissionFollowLeader, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "tf_gd.bin",
		VL::k_mFrameIdentity, 756, 1652, g_pDefaultMissionModifiers},
	{177, WString(L"Half Way Up"), 0, eMissionFollowLeader, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "tf_hwu.bin",
		VL::k_mFrameIdentity, 824, 1800, g_pDefaultMissionModifiers},
	{178, WString(L"Rafter Rider"), 0, eMissionFollowLeader, 0.0f, 70, 85, 100, 0, 0, 0, -2.5f, "tf_rr.bin",
		VL::k_mFrameIdentity, 898, 1962, g_pDefaultMissionModifiers},
	{179, WString(L"Vert Flips"), 0, eMissionFollowLeader, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "tf_vf.bin",
		VL::k_mFrameIdentity, 978, 2137, g_pTheFactoryVertFlipModifiers},
	{180, WString(L"What Fence?"), 0, eMissionFollowLeader, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "tf_wf.bin",
		VL::k_mFrameIdentity, 1066, 2329, g_pDefaultMissionModifiers},
	{181, WString(L"Wall Climb"), 0, eMissionFollowLeader, 0.0f, 70, 85, 100, 0, 0, 0, -2.0f, "tf_wc.bin",
		VL::k_mFrameIdentity, 1161, 2537, g_pDefaultMissionModifiers},
};

// Ties the tables together, with 8 start rows and 19 missions counted by hand. Of those missions
// three are timed and sixteen use a demonstration file. A Bit Nosey is the exception in how its
// medal limits run: 60, 40, 20 from bronze to gold, falling where the others rise, so code
// comparing a result with them must know the mission type. It is also the only one to fill the two
// trick fields and the required count, with 13, 6 and 5. Park number 5, content pack 8 and file
// number 06 are unrelated, so none can be derived from another.
static constexpr WorldInfo s_worldInfo =
{
	.szDisplayName = "Skatepark: The Factory",
	.szDescription = "Converted factory Indoor park",
	.szParkFile = "skatepark06.bin",
	.szOctreeFile = "skatepark06_octree.bin",
	.szLoadScreen = "loadscreen06.jpg",
	.szTabletLoadScreen = "loadscreenipadretina06.jpg",
	.nContentPackId = 8,
	.nNumStartPositions = 8,
	.pStartPositions = s_pvStartPositions,
	.pGapList = s_pGapList,
	.nNumCamPathNodes = 0,
	.pCamPath = g_pCamPath,
	.v3CamPathLookAt = v3CamPathLookAt,
	.pMissionList = s_pMissionList,
	.nNumMissions = 19,
	.nNumTutorialMissions = 0,
	.fSkyAngle = 0.0f,
	.fGamma = 1.0f,
	.pszSkyImages = {"skatepark01sky_05.jpg", "skatepark01sky_06.jpg", "skatepark01sky_02.jpg", "skatepark01sky_01.jpg", "skatepark01sky_03.jpg"},
	.pszCubeMap = {"skatepark06spec_01.jpg", "skatepark06spec_03.jpg", "skatepark06spec_04.jpg", "skatepark06spec_02.jpg", "skatepark06spec_06.jpg", "skatepark06spec_05.jpg"},
	.pszCubeMap2 = {"skatepark06spec_01b.jpg", "skatepark06spec_03b.jpg", "skatepark06spec_04b.jpg", "skatepark06spec_02b.jpg", "skatepark06spec_06b.jpg", "skatepark06spec_05b.jpg"},
	.pfSpecularRotation = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f},
	.v3LightDir = VL::Vec3(0.0f, 1.0f, 0.0f),
	.pfAmbientLight = {0.35f, 0.35f, 0.35f},
	.pfClearColour = {0.0f, 0.0f, 0.0f, 0.0f},
	.szSignageMeshFile = "skatepark06_signage.bin",
	.pszLeaderboardIds =
	{
		"LEVEL_06_BEST_TRICK",
		"LEVEL_06_BEST_FLOW",
		"LEVEL_06_BEST_SCORE_IN_15_SECONDS",
		"LEVEL_06_BEST_SCORE_IN_30_SECONDS",
		"LEVEL_06_BEST_SCORE_IN_60_SECONDS",
		"LEVEL_06_BEST_SLS_SCORE",
	},
	.nFlags = k_nWorldFlagTabletLoadScreen,
};

} // namespace NS_WORLD_ID_THE_FACTORY
