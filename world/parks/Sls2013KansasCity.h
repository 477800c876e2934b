// Park 6 (SLS 2013: Kansas City): constant data of one row of the park table.
// Included once, by world/WorldInfo.cpp, so that the whole table is constant-initialised.
#pragma once

#include "world/WorldInfo.h"

namespace NS_WORLD_ID_SLS_2013_KANSAS_CITY
{

// The third triple of a row follows from the first two: 5 units away horizontally along (sin yaw,
// -cos yaw) and 5.6 units up. For the first row, yaw 2.706966 gives sine 0.421 and cosine -0.907,
// so x grows by 2.105 to -71.517 and z by 4.535 to -229.516. The four rows match the start frames
// of the four missions below, in the same order, so an edit here needs the same edit there.
static constexpr StartPosition s_pvStartPositions[] =
{
	{{-73.622421f, 5.873066f, -234.051614f}, {0.0f, 2.706966f, 0.0f}, {-71.517062f, 11.473066f, -229.516477f}},
	{{-85.193003f, 0.516343f, -139.335806f}, {0.0f, 0.112847f, 0.0f}, {-84.629965f, 6.116343f, -144.304004f}},
	{{126.154661f, 7.760837f, -167.457012f}, {0.0f, -2.698894f, 0.0f}, {124.012763f, 13.360837f, -162.939017f}},
	{{142.812729f, 9.207337f, 11.133781f}, {0.0f, 1.614349f, 0.0f}, {147.807988f, 14.807337f, 11.351476f}},
};

// Ids start at 6 * 4096 + 1 = 24577, and the low 12 bits repeat the number at the front of the two
// trigger names. The numbers jump from 9 to 16, so the list has 11 gaps although the highest
// number is 17. Renumbering to close the hole would break the match with the trigger names. The -1
// row ends the list, as no count goes with it.
static constexpr GapInfo s_pGapList[] =
{
	{(6 << 12) + 1, "1_A", "1_B", "Rail A", 2.0f},
	{(6 << 12) + 2, "2_A", "2_B", "Rail B", 2.0f},
	{(6 << 12) + 3, "3_A", "3_B", "Rail C", 2.0f},
	{(6 << 12) + 4, "4_A", "4_B", "Rail D", 2.0f},
	{(6 << 12) + 5, "5_A", "5_B", "Rail E", 2.0f},
	{(6 << 12) + 6, "6_A", "6_B", "Rail F", 2.0f},
	{(6 << 12) + 7, "7_A", "7_B", "Up Stairs", 2.0f},
	{(6 << 12) + 8, "8_A", "8_B", "Rail to Rail A", 2.0f},
	{(6 << 12) + 9, "9_A", "9_B", "Rail to Rail B", 2.0f},
	{(6 << 12) + 16, "16_A", "16_B", "Ramp to Rail A", 2.0f},
	{(6 << 12) + 17, "17_A", "17_B", "Ramp to Rail B", 2.0f},
	{-1, nullptr, nullptr, nullptr, 0.0f},
};

static constexpr CamPathNode g_pCamPath[] =
{
	{-257.102539f, 48.901291f, -54.042343f, -0.169763f, 1.866737f, 0.0f},
	{-173.584457f, 60.319298f, 75.717438f, 0.080237f, 0.906738f, 0.0f},
	{39.628414f, 30.891966f, 84.499817f, 0.250237f, -0.835864f, 0.0f},
	{183.477249f, 14.79279f, 0.043714f, 0.0f, 4.671082f, 0.0f},
};
// The node angles above are not worked out from this point. Seen from the second node it lies at a
// yaw of about 1.21, while that node stores 0.906738, so the point and the angles are separate
// settings.
static constexpr VL::Vec3 v3CamPathLookAt(20.332855f, 36.217682f, 3.496436f);

// id, name, extra text id, type, time limit, bronze, silver, gold, trick a, trick b, required count,
// ghost distance offset, demonstration file; start frame, unlock price, reward, modifiers
static constinit const MissionInfo s_pMissionList[] =
{
	{21, WString(L"15 Seconds to Score"), 0, eMissionScore, 15.0f, 375, 750, 1500, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(-0.907027f, 0.0f, 0.421072f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(-0.421072f, 0.0f, -0.907027f)), VL::Vec3(-73.622421f, 5.873066f, -234.051614f)), 0, 24, g_pDefaultMissionModifiers},
	{22, WString(L"30 Seconds to Score"), 0, eMissionScore, 30.0f, 750, 1500, 3000, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(0.99364f, 0.0f, 0.112608f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(-0.112608f, 0.0f, 0.99364f)), VL::Vec3(-85.193003f, 0.516343f, -139.335806f)), 0, 24, g_pDefaultMissionModifiers},
	{23, WString(L"60 Seconds to Score"), 0, eMissionScore, 60.0f, 1375, 2750, 5500, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(-0.903599f, 0.0f, -0.42838f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(0.42838f, 0.0f, -0.903599f)), VL::Vec3(126.154661f, 7.760837f, -167.457012f)), 0, 24, g_pDefaultMissionModifiers},
	{24, WString(L"Street League"), 0, eMissionStreetLeague, 60.0f, 15000, 22000, 30000, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(-0.043539f, 0.0f, 0.999052f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(-0.999052f, 0.0f, -0.043539f)), VL::Vec3(142.812729f, 9.207337f, 11.133781f)), 0, 24, g_pDefaultMissionModifiers},
};

// nNumStartPositions, nNumCamPathNodes and nNumMissions are all 4 here, but each belongs to its
// own array and has to be kept in step by hand. s_pMissionList is constinit rather than constexpr
// and can still be used in this constant initialiser, because only its address is taken. File
// names mix two spellings, KansasCity in the park data and kc in the load screens, and their case
// matters on a case-sensitive file system. The content pack id, 9, is independent of the park
// number, 6.
static constexpr WorldInfo s_worldInfo =
{
	.szDisplayName = "SLS 2013: Kansas City",
	.szDescription = "Street League 2013 - Kansas City",
	.szParkFile = "sls2013KansasCity.bin",
	.szOctreeFile = "sls2013KansasCity_octree.bin",
	.szLoadScreen = "loadscreensls2013kc.jpg",
	.szTabletLoadScreen = "loadscreenipadretinasls2013kc.jpg",
	.nContentPackId = 9,
	.nNumStartPositions = 4,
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
	.pszSkyImages = {"skatepark01sky_05.jpg", "skatepark01sky_06.jpg", "skatepark01sky_02.jpg", "skatepark01sky_01.jpg", "skatepark01sky_03.jpg"},
	.pszCubeMap = {"sls2013KansasCityspec_01.jpg", "sls2013KansasCityspec_03.jpg", "sls2013KansasCityspec_04.jpg", "sls2013KansasCityspec_02.jpg", "sls2013KansasCityspec_06.jpg", "sls2013KansasCityspec_05.jpg"},
	.pszCubeMap2 = {"sls2013KansasCityspec_01b.jpg", "sls2013KansasCityspec_03b.jpg", "sls2013KansasCityspec_04b.jpg", "sls2013KansasCityspec_02b.jpg", "sls2013KansasCityspec_06b.jpg", "sls2013KansasCityspec_05b.jpg"},
	.pfSpecularRotation = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f},
	.v3LightDir = VL::Vec3(0.0f, 1.0f, 0.0f),
	.pfAmbientLight = {0.5f, 0.5f, 0.5f},
	.pfClearColour = {0.0f, 0.0f, 0.0f, 0.0f},
	.szSignageMeshFile = nullptr,
	.pszLeaderboardIds =
	{
		"LEVEL_SLS_KC_2013_BEST_TRICK",
		"LEVEL_SLS_KC_2013_BEST_FLOW",
		"LEVEL_SLS_KC_2013_BEST_SCORE_IN_15_SECONDS",
		"LEVEL_SLS_KC_2013_BEST_SCORE_IN_30_SECONDS",
		"LEVEL_SLS_KC_2013_BEST_SCORE_IN_60_SECONDS",
		"LEVEL_SLS_KC_2013_BEST_SLS_SCORE",
	},
	.nFlags = k_nWorldFlagStreetLeagueSignage | k_nWorldFlagTabletLoadScreen,
};

} // namespace NS_WORLD_ID_SLS_2013_KANSAS_CITY
