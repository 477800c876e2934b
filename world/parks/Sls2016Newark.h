// Park 23 (SLS 2016 Newark): constant data of one row of the park table.
// Included once, by world/WorldInfo.cpp, so that the whole table is constant-initialised.
#pragma once

#include "world/WorldInfo.h"

namespace NS_WORLD_ID_SLS_2016_NEWARK
{

// Holds the constant data for one park, with s_worldInfo as the entry point to the start, gap,
// camera and mission tables above it. The table names are the same in each park header, and the
// enclosing namespace is what lets them meet in one translation unit. Start rows 0 to 3 reappear
// as the start frames of the four missions, in that order, with yaw turned into the rows (cos, 0,
// sin), (0, 1, 0), (-sin, 0, cos). For row 0, yaw -0.489979 gives cos 0.882343 and sin -0.470607.
// Rows 4 and 5 are not used by a mission.
static constexpr StartPosition s_pvStartPositions[] =
{
	{{-5.490104f, 11.11794f, 237.924074f}, {0.0f, -0.489979f, 0.0f}, {-7.843141f, 16.71794f, 233.51236f}},
	{{-238.918066f, 22.714636f, -38.588883f}, {0.0f, 1.808607f, 0.0f}, {-234.058786f, 28.314636f, -37.411006f}},
	{{-63.605077f, 10.247716f, -208.181702f}, {0.0f, 3.124885f, 0.0f}, {-63.521543f, 15.847716f, -203.1824f}},
	{{-112.082922f, 22.908897f, 60.704833f}, {0.0f, 2.609851f, 0.0f}, {-109.547746f, 28.508897f, 65.014459f}},
	{{-147.094551f, 16.6185f, -190.709945f}, {0.0f, -1.488995f, 0.0f}, {-152.077832f, 22.2185f, -191.118496f}},
	{{179.214429f, 18.865849f, 118.972712f}, {0.0f, -0.185383f, 0.0f}, {178.292814f, 24.465849f, 114.058383f}},
};

// Prefix 24 is park 23 plus one, so the ids run from 24 * 4096 = 98304 to 98322. Twelve bits are
// left for the number within the park, which must stay below 4096 or it would spill into the
// prefix. When a row is added, its number has to change in three places: the id and both marker
// names. The last value is 0.8 for the six quarter gaps and 2.0 for the other real rows. The -1
// row closes the list.
static constexpr GapInfo s_pGapList[] =
{
	{(24 << 12) + 0, "0_A", "0_B", "Top To Bottom", 2.0f},
	{(24 << 12) + 1, "1_A", "1_B", "Quarter Gap A", 0.8f},
	{(24 << 12) + 2, "2_A", "2_B", "Quarter Gap B", 0.8f},
	{(24 << 12) + 3, "3_A", "3_B", "Quarter Gap C", 0.8f},
	{(24 << 12) + 4, "4_A", "4_B", "Quarter Gap D", 0.8f},
	{(24 << 12) + 5, "5_A", "5_B", "Quarter Gap E", 0.8f},
	{(24 << 12) + 6, "6_A", "6_B", "Quarter Gap F", 0.8f},
	{(24 << 12) + 7, "7_A", "7_B", "Ramp to Box", 2.0f},
	{(24 << 12) + 8, "8_A", "8_B", "Ramp to Box Grind", 2.0f},
	{(24 << 12) + 9, "9_A", "9_B", "Grind up the Stairs", 2.0f},
	{(24 << 12) + 10, "10_A", "10_B", "Mid Ramp A", 2.0f},
	{(24 << 12) + 11, "11_A", "11_B", "Mid Ramp B", 2.0f},
	{(24 << 12) + 12, "12_A", "12_B", "Mid Ramp C", 2.0f},
	{(24 << 12) + 13, "13_A", "13_B", "Mid Ramp D", 2.0f},
	{(24 << 12) + 14, "14_A", "14_B", "Mid Ramp E", 2.0f},
	{(24 << 12) + 15, "15_A", "15_B", "Mid Ramp F", 2.0f},
	{(24 << 12) + 16, "16_A", "16_B", "Long Mid A", 2.0f},
	{(24 << 12) + 17, "17_A", "17_B", "Long Mid B", 2.0f},
	{(24 << 12) + 18, "18_A", "18_B", "Long Mid C", 2.0f},
	{-1, nullptr, nullptr, nullptr, 0.0f},
};

// Nodes sit around v3CamPathLookAt with their yaws 72 degrees apart, from -2.30642 up to 1.463492.
// Pitch is the angle to the look-at point minus 0.05 radians. Node 2 shows it best: it lies about
// 6 units below the point and 180 away, an upward angle of 0.0332, yet its stored pitch is
// -0.016776.
static constexpr CamPathNode g_pCamPath[] =
{
	{191.054883f, 24.531673f, -163.581747f, -0.142296f, -2.30642f, 0.0f},
	{155.549207f, 13.620005f, 97.442349f, -0.121841f, -1.049783f, 0.0f},
	{-36.274015f, -5.219116f, 185.24622f, -0.016776f, 0.206855f, 0.0f},
	{-153.183823f, 2.913861f, 25.211189f, -0.063785f, 1.463492f, 0.0f},
};
// Both pitch and yaw of the four nodes were worked out from this point, so it can't be changed on
// its own without the stored angles and the look-at point disagreeing.
static constexpr VL::Vec3 v3CamPathLookAt(0.791005f, 0.778976f, 8.625257f);

// id, name, extra text id, type, time limit, bronze, silver, gold, trick a, trick b, required count,
// ghost distance offset, demonstration file; start frame, unlock price, reward, modifiers
static constinit const MissionInfo s_pMissionList[] =
{
	{21, WString(L"15 Seconds to Score"), 0, eMissionScore, 15.0f, 625, 1250, 2500, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(0.882343f, 0.0f, -0.470607f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(0.470607f, 0.0f, 0.882343f)), VL::Vec3(-5.490104f, 11.11794f, 237.924074f)), 0, 24, g_pDefaultMissionModifiers},
	{22, WString(L"30 Seconds to Score"), 0, eMissionScore, 30.0f, 1000, 2000, 4000, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(-0.235575f, 0.0f, 0.971856f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(-0.971856f, 0.0f, -0.235575f)), VL::Vec3(-238.918066f, 22.714636f, -38.588883f)), 0, 24, g_pDefaultMissionModifiers},
	{23, WString(L"60 Seconds to Score"), 0, eMissionScore, 60.0f, 1750, 3500, 7000, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(-0.99986f, 0.0f, 0.016707f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(-0.016707f, 0.0f, -0.99986f)), VL::Vec3(-63.605077f, 10.247716f, -208.181702f)), 0, 24, g_pDefaultMissionModifiers},
	{24, WString(L"Street League"), 0, eMissionStreetLeague, 60.0f, 15000, 22000, 30000, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(-0.861925f, 0.0f, 0.507035f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(-0.507035f, 0.0f, -0.861925f)), VL::Vec3(-112.082922f, 22.908897f, 60.704833f)), 0, 24, g_pDefaultMissionModifiers},
};

// Array sizes are not deduced, so nNumStartPositions, nNumCamPathNodes and nNumMissions must be
// edited together with their tables; a count that is too high would lead a reader past the end of
// an array. The sky images are files with the skatepark01 prefix, while the cube map has its own
// set, and k_nWorldFlagSkyBox is not among the flags. Image order is positional, not numeric: 01,
// 03, 04, 02, 05 for the sky. The tablet screen is null and its flag is likewise left out.
static constexpr WorldInfo s_worldInfo =
{
	.szDisplayName = "SLS 2016 Newark",
	.szDescription = "SLS 2016 Newark",
	.szParkFile = "sls2016newark.bin",
	.szOctreeFile = "sls2016newark_octree.bin",
	.szLoadScreen = "sls2016newark.jpg",
	.szTabletLoadScreen = nullptr,
	.nContentPackId = 34,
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
	.pszSkyImages = {"skatepark01sky_01.jpg", "skatepark01sky_03.jpg", "skatepark01sky_04.jpg", "skatepark01sky_02.jpg", "skatepark01sky_05.jpg"},
	.pszCubeMap = {"sls2016newark_spec_01.jpg", "sls2016newark_spec_03.jpg", "sls2016newark_spec_04.jpg", "sls2016newark_spec_02.jpg", "sls2016newark_spec_06.jpg", "sls2016newark_spec_05.jpg"},
	.pszCubeMap2 = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
	.pfSpecularRotation = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f},
	.v3LightDir = VL::Vec3(0.0f, 1.0f, 0.0f),
	.pfAmbientLight = {0.5f, 0.5f, 0.5f},
	.pfClearColour = {0.0f, 0.0f, 0.0f, 0.0f},
	.szSignageMeshFile = nullptr,
	.pszLeaderboardIds =
	{
		"LEVEL_SLS_2016_NEWARK_BEST_TRICK",
		"LEVEL_SLS_2016_NEWARK_BEST_FLOW",
		"LEVEL_SLS_2016_NEWARK_BEST_SCORE_IN_15_SECONDS",
		"LEVEL_SLS_2016_NEWARK_BEST_SCORE_IN_30_SECONDS",
		"LEVEL_SLS_2016_NEWARK_BEST_SCORE_IN_60_SECONDS",
		"LEVEL_SLS_2016_NEWARK_BEST_SLS_SCORE",
	},
	.nFlags = k_nWorldFlagStreetLeagueSignage,
};

} // namespace NS_WORLD_ID_SLS_2016_NEWARK
