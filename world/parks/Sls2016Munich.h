// Park 21 (SLS 2016 Munich): constant data of one row of the park table.
// Included once, by world/WorldInfo.cpp, so that the whole table is constant-initialised.
#pragma once

#include "world/WorldInfo.h"

namespace NS_WORLD_ID_SLS_2016_MUNICH
{

// Describes one park as linked constant tables: start points, gaps, a camera path and missions,
// gathered by s_worldInfo, which points at them and so has to come last. A start row holds a
// position, a rotation with yaw in the middle, and a third point derived from both: position + (5
// sin yaw, 5.6, -5 cos yaw). Row 0 has yaw -1.557829, so its third point lies (-5.0, 5.6, -0.065)
// away. The four missions begin at rows 0 to 3, repeating position and yaw as a matrix, so moving
// one of those points means editing both tables.
static constexpr StartPosition s_pvStartPositions[] =
{
	{{14.937181f, 4.6896f, -122.117847f}, {0.0f, -1.557829f, 0.0f}, {9.937601f, 10.2896f, -122.182682f}},
	{{-43.879922f, 10.602323f, -43.679637f}, {0.0f, -2.465564f, 0.0f}, {-47.008422f, 16.202323f, -39.779318f}},
	{{149.548883f, 6.551643f, -36.662629f}, {0.0f, 1.373456f, 0.0f}, {154.451841f, 12.151643f, -37.642939f}},
	{{195.364196f, 0.987641f, 70.353817f}, {0.0f, -1.703406f, 0.0f}, {190.408095f, 6.587641f, 71.014924f}},
	{{46.724566f, 8.647091f, -193.290474f}, {0.0f, -0.919047f, 0.0f}, {42.749446f, 14.247091f, -196.323364f}},
	{{-53.338536f, 21.152454f, -51.009292f}, {0.0f, -3.02742f, 0.0f}, {-53.90816f, 26.752454f, -46.041845f}},
};

// The id packs a park prefix above bit 12 and the gap's own number below it, so the first row is
// 22 * 4096 + 0 = 90112 and the last real one 90122. The prefix is the park number plus one. The
// own number also appears in the two marker names, "10_A" and "10_B" for gap 10. s_worldInfo
// stores no gap count, so the row with id -1 marks the end and must stay last.
static constexpr GapInfo s_pGapList[] =
{
	{(22 << 12) + 0, "0_A", "0_B", "Top To Bottom", 2.0f},
	{(22 << 12) + 1, "1_A", "1_B", "Grind To Bottom", 2.0f},
	{(22 << 12) + 2, "2_A", "2_B", "Ramp To Rail A", 2.0f},
	{(22 << 12) + 3, "3_A", "3_B", "Ramp To Rail B", 2.0f},
	{(22 << 12) + 4, "4_A", "4_B", "Ramp To Rail C", 2.0f},
	{(22 << 12) + 5, "5_A", "5_B", "Down Stairs A", 2.0f},
	{(22 << 12) + 6, "6_A", "6_B", "Down Stairs B", 2.0f},
	{(22 << 12) + 7, "7_A", "7_B", "Small Ramps A", 2.0f},
	{(22 << 12) + 8, "8_A", "8_B", "Small Ramps B", 2.0f},
	{(22 << 12) + 9, "9_A", "9_B", "Outside Grind A", 2.0f},
	{(22 << 12) + 10, "10_A", "10_B", "Outside Grind B", 2.0f},
	{-1, nullptr, nullptr, nullptr, 0.0f},
};

// Position, then pitch, yaw and roll in radians. Yaw grows by 2 pi / 5 (1.256637) per node and
// wraps at pi: 3.055749 + 1.256637 - 2 pi = -1.9708. The angles are tied to the positions, because
// each node faces v3CamPathLookAt, so a moved node needs new angles.
static constexpr CamPathNode g_pCamPath[] =
{
	{-124.657491f, 12.543389f, 216.735495f, -0.098376f, 0.542475f, 0.0f},
	{-164.485529f, 16.1798f, -29.779549f, -0.140516f, 1.799112f, 0.0f},
	{-21.229741f, 9.730609f, -247.26481f, -0.084839f, 3.055749f, 0.0f},
	{136.784498f, 1.576758f, -48.872394f, -0.055403f, -1.9708f, 0.0f},
};
// The yaw of a node is atan2(dx, -dz) towards this point: node 0 has dx 125.45 and dz -208.11,
// which gives 0.5425. Changing the point alone leaves the stored node angles aimed at the old one.
static constexpr VL::Vec3 v3CamPathLookAt(0.791005f, 0.778976f, 8.625257f);

// id, name, extra text id, type, time limit, bronze, silver, gold, trick a, trick b, required count,
// ghost distance offset, demonstration file; start frame, unlock price, reward, modifiers
static constinit const MissionInfo s_pMissionList[] =
{
	{21, WString(L"15 Seconds to Score"), 0, eMissionScore, 15.0f, 625, 1250, 2500, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(0.012967f, 0.0f, -0.999916f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(0.999916f, 0.0f, 0.012967f)), VL::Vec3(14.937181f, 4.6896f, -122.117847f)), 0, 24, g_pDefaultMissionModifiers},
	{22, WString(L"30 Seconds to Score"), 0, eMissionScore, 30.0f, 1000, 2000, 4000, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(-0.780064f, 0.0f, -0.6257f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(0.6257f, 0.0f, -0.780064f)), VL::Vec3(-43.879922f, 10.602323f, -43.679637f)), 0, 24, g_pDefaultMissionModifiers},
	{23, WString(L"60 Seconds to Score"), 0, eMissionScore, 60.0f, 1500, 3000, 6000, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(0.196062f, 0.0f, 0.980592f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(-0.980592f, 0.0f, 0.196062f)), VL::Vec3(149.548883f, 6.551643f, -36.662629f)), 0, 24, g_pDefaultMissionModifiers},
	{24, WString(L"Street League"), 0, eMissionStreetLeague, 60.0f, 15000, 22000, 30000, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(-0.132221f, 0.0f, -0.99122f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(0.99122f, 0.0f, -0.132221f)), VL::Vec3(195.364196f, 0.987641f, 70.353817f)), 0, 24, g_pDefaultMissionModifiers},
};

// The counts are typed by hand and must follow the arrays: 6 start rows, 4 camera nodes, 4
// missions. Designated initialisers have to keep the member order of WorldInfo. The mission list
// is constinit rather than constexpr, yet this object can still be constexpr because it takes only
// the list's address.
static constexpr WorldInfo s_worldInfo =
{
	.szDisplayName = "SLS 2016 Munich",
	.szDescription = "SLS 2016 Munich",
	.szParkFile = "sls2016munich.bin",
	.szOctreeFile = "sls2016munich_octree.bin",
	.szLoadScreen = "sls2016munich.jpg",
	.szTabletLoadScreen = nullptr,
	.nContentPackId = 33,
	.nNumStartPositions = 6,
	.pStartPositions = s_pvStartPositions,
	.pGapList = s_pGapList,
	.nNumCamPathNodes = 4,
	.pCamPath = g_pCamPath,
	.v3CamPathLookAt = v3CamPathLookAt,
	.pMissionList = s_pMissionList,
	.nNumMissions = 4,
	.nNumTutorialMissions = 0,
	.fSkyAngle = 0.0f,
	.fGamma = 1.0f,
	.pszSkyImages = {"sls2016munichsky_01.jpg", "sls2016munichsky_03.jpg", "sls2016munichsky_04.jpg", "sls2016munichsky_02.jpg", "sls2016munichsky_05.jpg"},
	.pszCubeMap = {"sls2016munich_spec_01.jpg", "sls2016munich_spec_03.jpg", "sls2016munich_spec_04.jpg", "sls2016munich_spec_02.jpg", "sls2016munich_spec_06.jpg", "sls2016munich_spec_05.jpg"},
	.pszCubeMap2 = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
	.pfSpecularRotation = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f},
	.v3LightDir = VL::Vec3(-0.684182f, 0.6737f, -0.279328f),
	.pfAmbientLight = {0.2f, 0.2f, 0.2f},
	.pfClearColour = {0.0f, 0.0f, 0.0f, 0.0f},
	.szSignageMeshFile = nullptr,
	.pszLeaderboardIds =
	{
		"LEVEL_SLS_2016_MUNICH_BEST_TRICK",
		"LEVEL_SLS_2016_MUNICH_BEST_FLOW",
		"LEVEL_SLS_2016_MUNICH_BEST_SCORE_IN_15_SECONDS",
		"LEVEL_SLS_2016_MUNICH_BEST_SCORE_IN_30_SECONDS",
		"LEVEL_SLS_2016_MUNICH_BEST_SCORE_IN_60_SECONDS",
		"LEVEL_SLS_2016_MUNICH_BEST_SLS_SCORE",
	},
	.nFlags = k_nWorldFlagSkyBox | k_nWorldFlagStreetLeagueSignage,
};

} // namespace NS_WORLD_ID_SLS_2016_MUNICH
