// Park 18 (The Alley): constant data of one row of the park table.
// Included once, by world/WorldInfo.cpp, so that the whole table is constant-initialised.
#pragma once

#include "world/WorldInfo.h"

namespace NS_WORLD_ID_THE_ALLEY
{

// Defines a park whose missions mix timed scoring with recorded demonstrations, all reached
// through s_worldInfo. Timed missions carry a limit, no file, and a start frame copied from start
// rows 0, 1 and 2; the demonstration missions have a zero limit, a file name and the identity
// frame instead. Price and reward rise by about nine percent from row to row, so inserting or
// reordering missions breaks that progression. Ids 21 to 23 recur in other parks, which makes a
// mission id unique only together with its park. There is no camera path here.
static constexpr StartPosition s_pvStartPositions[] =
{
	{{-50.892915f, 18.619438f, 100.350724f}, {0.0f, 1.110138f, 0.0f}, {-46.414115f, 24.219438f, 98.128034f}},
	{{137.462352f, 7.947315f, 113.656346f}, {0.0f, -1.967578f, 0.0f}, {132.850805f, 13.547315f, 115.588606f}},
	{{12.809346f, 18.001379f, -136.102421f}, {0.0f, 1.583313f, 0.0f}, {17.808954f, 23.601379f, -136.039839f}},
	{{-185.628151f, 17.220635f, 140.194185f}, {0.0f, 1.736924f, 0.0f}, {-180.696988f, 22.820635f, 141.021008f}},
	{{82.564392f, 3.896674f, -55.07742f}, {0.0f, 0.518974f, 0.0f}, {85.044339f, 9.496674f, -59.419063f}},
	{{191.554697f, 23.127833f, 45.202144f}, {0.0f, -0.706474f, 0.0f}, {188.308918f, 28.727833f, 41.398866f}},
	{{231.481586f, 3.022801f, -214.966928f}, {0.0f, 0.761223f, 0.0f}, {234.930623f, 8.622801f, -218.586893f}},
};

// Prefix 19 is the park number 18 plus one, giving ids 77824 to 77834. Paired names such as "Ledge
// to Table A" and "Ledge to Table B" are separate gaps with their own ids and marker pairs, so the
// text is no key. The array has no stored length in s_worldInfo; the -1 row ends it, and rows
// added after that row would not be reached by a scan that stops there.
static constexpr GapInfo s_pGapList[] =
{
	{(19 << 12) + 0, "0_A", "0_B", "Over Corner A", 2.0f},
	{(19 << 12) + 1, "1_A", "1_B", "Ledge to Table A", 2.0f},
	{(19 << 12) + 2, "2_A", "2_B", "Ledge to Table B", 2.0f},
	{(19 << 12) + 3, "3_A", "3_B", "Over the Barrels A", 2.0f},
	{(19 << 12) + 4, "4_A", "4_B", "Over the Barrels B", 2.0f},
	{(19 << 12) + 5, "5_A", "5_B", "Ledge to Ledge A", 2.0f},
	{(19 << 12) + 6, "6_A", "6_B", "Ledge to Ledge B", 2.0f},
	{(19 << 12) + 7, "7_A", "7_B", "Barrier Rail A", 2.0f},
	{(19 << 12) + 8, "8_A", "8_B", "Barrier Rail and Over", 2.0f},
	{(19 << 12) + 9, "9_A", "9_B", "Bin to Reels", 2.0f},
	{(19 << 12) + 10, "10_A", "10_B", "Reels to Bin", 2.0f},
	{-1, nullptr, nullptr, nullptr, 0.0f},
};

// A null pointer stands in for the array because C++ has no zero-length arrays, and keeping the
// name lets s_worldInfo be filled in the same way as for a park with a path. The first const
// protects the nodes pointed at, while constexpr fixes the pointer itself. It goes with
// nNumCamPathNodes = 0, and both must change together if a path is added.
static constexpr const CamPathNode* g_pCamPath = nullptr;
// Only fills the field: with no nodes there is nothing to aim at this point.
static constexpr VL::Vec3 v3CamPathLookAt(0.0f, 0.0f, 0.0f);

// id, name, extra text id, type, time limit, bronze, silver, gold, trick a, trick b, required count,
// ghost distance offset, demonstration file; start frame, unlock price, reward, modifiers
static constinit const MissionInfo s_pMissionList[] =
{
	{201, WString(L"360 Flip the Alley"), 0, eMissionRepeatGhost, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "mta_3fta.bin",
		VL::k_mFrameIdentity, 248, 542, g_pDefaultMissionModifiers},
	{202, WString(L"Barrier Grind"), 0, eMissionRepeatGhost, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "mta_bg.bin",
		VL::k_mFrameIdentity, 270, 590, g_pDefaultMissionModifiers},
	{203, WString(L"Late Varial Heel"), 0, eMissionRepeatGhost, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "mta_lvh.bin",
		VL::k_mFrameIdentity, 294, 643, g_pDefaultMissionModifiers},
	{21, WString(L"15 Seconds to Score"), 0, eMissionScore, 15.0f, 525, 1050, 2100, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(0.444538f, 0.0f, 0.89576f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(-0.89576f, 0.0f, 0.444538f)), VL::Vec3(-50.892915f, 18.619438f, 100.350724f)), 321, 701, g_pDefaultMissionModifiers},
	{204, WString(L"Manual Flips"), 0, eMissionRepeatGhost, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "mta_mf.bin",
		VL::k_mFrameIdentity, 349, 764, g_pDefaultMissionModifiers},
	{205, WString(L"Long Grind"), 0, eMissionRepeatGhost, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "mta_lg.bin",
		VL::k_mFrameIdentity, 381, 832, g_pDefaultMissionModifiers},
	{206, WString(L"Ledge to Ledge"), 0, eMissionRepeatGhost, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "mta_ltl.bin",
		VL::k_mFrameIdentity, 415, 907, g_pDefaultMissionModifiers},
	{22, WString(L"30 Seconds to Score"), 0, eMissionScore, 30.0f, 925, 1850, 3700, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(-0.386452f, 0.0f, -0.922309f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(0.922309f, 0.0f, -0.386452f)), VL::Vec3(137.462352f, 7.947315f, 113.656346f)), 452, 988, g_pDefaultMissionModifiers},
	{207, WString(L"Manual Ledge"), 0, eMissionRepeatGhost, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "mta_ml.bin",
		VL::k_mFrameIdentity, 492, 1076, g_pDefaultMissionModifiers},
	{208, WString(L"Corner Grind"), 0, eMissionFollowLeader, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "mta_cg.bin",
		VL::k_mFrameIdentity, 537, 1173, g_pDefaultMissionModifiers},
	{209, WString(L"Grind the Stair Rail"), 0, eMissionFollowLeader, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "mta_gtsr.bin",
		VL::k_mFrameIdentity, 585, 1278, g_pDefaultMissionModifiers},
	{23, WString(L"60 Seconds to Score"), 0, eMissionScore, 60.0f, 1750, 3500, 7000, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(-0.012516f, 0.0f, 0.999922f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(-0.999922f, 0.0f, -0.012516f)), VL::Vec3(12.809346f, 18.001379f, -136.102421f)), 637, 1392, g_pDefaultMissionModifiers},
	{210, WString(L"Double Grind"), 0, eMissionFollowLeader, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "mta_dg.bin",
		VL::k_mFrameIdentity, 694, 1517, g_pDefaultMissionModifiers},
	{211, WString(L"Triple Grind"), 0, eMissionFollowLeader, 0.0f, 70, 85, 100, 0, 0, 0, 1.0f, "mta_tg.bin",
		VL::k_mFrameIdentity, 756, 1652, g_pDefaultMissionModifiers},
};

// Several numbers here are independent: park 18 uses content pack 25, files numbered 08 and
// leaderboards named LEVEL_08. The tablet load screen and k_nWorldFlagTabletLoadScreen are set
// together. pfSpecularRotation maps (x, y, z) to (-z, y, -x); the matrix is symmetric, so it reads
// the same by rows or by columns, and applying it twice gives the input back. Unlike the Street
// League parks, this one fills the second cube map and the signage mesh. nNumMissions = 14 counts
// the eleven demonstration and three timed rows, and nNumStartPositions = 7 the start rows.
static constexpr WorldInfo s_worldInfo =
{
	.szDisplayName = "The Alley",
	.szDescription = "The Alley Skatepark",
	.szParkFile = "skatepark08.bin",
	.szOctreeFile = "skatepark08_octree.bin",
	.szLoadScreen = "loadscreen08.jpg",
	.szTabletLoadScreen = "loadscreenipadretina08.jpg",
	.nContentPackId = 25,
	.nNumStartPositions = 7,
	.pStartPositions = s_pvStartPositions,
	.pGapList = s_pGapList,
	.nNumCamPathNodes = 0,
	.pCamPath = g_pCamPath,
	.v3CamPathLookAt = v3CamPathLookAt,
	.pMissionList = s_pMissionList,
	.nNumMissions = 14,
	.nNumTutorialMissions = 0,
	.fSkyAngle = 72.0f,
	.fGamma = 1.0f,
	.pszSkyImages = {"skatepark08sky_01.jpg", "skatepark08sky_03.jpg", "skatepark08sky_04.jpg", "skatepark08sky_02.jpg", "skatepark08sky_05.jpg"},
	.pszCubeMap = {"skatepark08spec_01.jpg", "skatepark08spec_03.jpg", "skatepark08spec_04.jpg", "skatepark08spec_02.jpg", "skatepark08spec_06.jpg", "skatepark08spec_05.jpg"},
	.pszCubeMap2 = {"skatepark08spec_01b.jpg", "skatepark08spec_03b.jpg", "skatepark08spec_04b.jpg", "skatepark08spec_02b.jpg", "skatepark08spec_06b.jpg", "skatepark08spec_05b.jpg"},
	.pfSpecularRotation = {0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f},
	.v3LightDir = VL::Vec3(-0.305645f, 0.928457f, 0.211067f),
	.pfAmbientLight = {0.0f, 0.0f, 0.0f},
	.pfClearColour = {0.0f, 0.0f, 0.0f, 0.0f},
	.szSignageMeshFile = "skatepark08_signage.bin",
	.pszLeaderboardIds =
	{
		"LEVEL_08_BEST_TRICK",
		"LEVEL_08_BEST_FLOW",
		"LEVEL_08_BEST_SCORE_IN_15_SECONDS",
		"LEVEL_08_BEST_SCORE_IN_30_SECONDS",
		"LEVEL_08_BEST_SCORE_IN_60_SECONDS",
		"LEVEL_08_BEST_SLS_SCORE",
	},
	.nFlags = k_nWorldFlagSkyBox | k_nWorldFlagTabletLoadScreen,
};

} // namespace NS_WORLD_ID_THE_ALLEY
