// Park 14 (SLS 2015: LosAngeles): constant data of one row of the park table.
// Included once, by world/WorldInfo.cpp, so that the whole table is constant-initialised.
#pragma once

#include "world/WorldInfo.h"

namespace NS_WORLD_ID_SLS_2015_LOS_ANGELES
{

// To add or move a start, choose the position and yaw, then work out the third vector as position
// plus (5 sin yaw, 5.6, -5 cos yaw). The fourth row shows the signs: yaw -1.581605 is just past
// minus a quarter turn, so its sine is -0.999942 and its cosine -0.010808. The offset is then
// (-4.9997, 5.6, 0.0540), almost wholly along x. The Street League mission starts from this same
// row, with the sine and cosine already placed in its matrix. Rows can be added at the end without
// disturbing the first four, which the missions mirror.
static constexpr StartPosition s_pvStartPositions[] =
{
	{{7.459592f, 6.122769f, -223.252775f}, {0.0f, -0.443178f, 0.0f}, {5.315529f, 11.722769f, -227.769742f}},
	{{227.304778f, 15.116007f, -15.951126f}, {0.0f, 0.081042f, 0.0f}, {227.709545f, 20.716007f, -20.934715f}},
	{{-119.64356f, 16.963492f, 41.882821f}, {0.0f, -2.496811f, 0.0f}, {-122.64868f, 22.563492f, 45.878976f}},
	{{173.237165f, 18.175089f, 107.688697f}, {0.0f, -1.581605f, 0.0f}, {168.237457f, 23.775089f, 107.742739f}},
	{{185.392013f, 9.179311f, -81.065903f}, {0.0f, 1.737144f, 0.0f}, {190.322994f, 14.779311f, -80.237995f}},
	{{-122.142655f, 22.130422f, -213.715776f}, {0.0f, -1.396938f, 0.0f}, {-127.067278f, 27.730422f, -214.580695f}},
	{{65.435888f, 8.867296f, -37.1869f}, {0.0f, -2.927845f, 0.0f}, {64.375269f, 14.467296f, -32.300686f}},
	{{227.675278f, 19.329224f, 176.68325f}, {0.0f, -2.034852f, 0.0f}, {223.204055f, 24.929224f, 178.921143f}},
};

// The ids run from 61441 to 61462, the base being 15 << 12, or 61440. This is the last block that
// fits in 16 unsigned bits, as its top id would be 61440 + 4095 = 65535. The block number is one
// more than the park number, 14, and it keeps the repeated local numbers and names of different
// parks apart: 1_A occurs in other parks too, but 61441 belongs to this one. The first four gaps
// have 0.8 in the last field and the rest 2.0. The -1 row ends the list.
static constexpr GapInfo s_pGapList[] =
{
	{(15 << 12) + 1, "1_A", "1_B", "Ramp to Ramp A", 0.8f},
	{(15 << 12) + 2, "2_A", "2_B", "Ramp to Ramp B", 0.8f},
	{(15 << 12) + 3, "3_A", "3_B", "Ramp to Ramp C", 0.8f},
	{(15 << 12) + 4, "4_A", "4_B", "Ramp to Ramp D", 0.8f},
	{(15 << 12) + 5, "5_A", "5_B", "Ramp top grind A", 2.0f},
	{(15 << 12) + 6, "6_A", "6_B", "Ramp top grind B", 2.0f},
	{(15 << 12) + 7, "7_A", "7_B", "Corner Drop", 2.0f},
	{(15 << 12) + 8, "8_A", "8_B", "Cross Over A", 2.0f},
	{(15 << 12) + 9, "9_A", "9_B", "Cross Back A", 2.0f},
	{(15 << 12) + 10, "10_A", "10_B", "Cross Over B", 2.0f},
	{(15 << 12) + 11, "11_A", "11_B", "Cross Back B Grind", 2.0f},
	{(15 << 12) + 12, "12_A", "12_B", "Cross Up A", 2.0f},
	{(15 << 12) + 13, "13_A", "13_B", "Cross Up B", 2.0f},
	{(15 << 12) + 14, "14_A", "14_B", "Cross Up C", 2.0f},
	{(15 << 12) + 15, "15_A", "15_B", "Cross Up D", 2.0f},
	{(15 << 12) + 16, "16_A", "16_B", "Cross Down A", 2.0f},
	{(15 << 12) + 17, "17_A", "17_B", "Over and Up", 2.0f},
	{(15 << 12) + 18, "18_A", "18_B", "Over and Up B", 2.0f},
	{(15 << 12) + 19, "19_A", "19_B", "Center to Grind A", 2.0f},
	{(15 << 12) + 20, "20_A", "20_B", "Center to Grind B", 2.0f},
	{(15 << 12) + 21, "21_A", "21_B", "Center to Grind C", 2.0f},
	{(15 << 12) + 22, "22_A", "22_B", "Ramp to Rail", 2.0f},
	{-1, nullptr, nullptr, nullptr, 0.0f},
};

// The nodes circle v3CamPathLookAt in equal turns of 1.256637 radians but at unequal distances,
// from about 188 to 253. The second node is the plainest to check: the target is 251.65 towards
// negative x and only 24.35 towards negative z, so its yaw of -1.474329 is nearly minus a quarter
// turn. The last two nodes have negative heights, so y is not limited to values above zero. The
// third angle, 0.0 in every node, adds no roll.
static constexpr CamPathNode g_pCamPath[] =
{
	{75.768458f, 27.419893f, -192.838447f, -0.190898f, -2.730967f, 0.0f},
	{252.436493f, 7.863999f, 3.725772f, -0.078017f, -1.474329f, 0.0f},
	{48.954193f, -8.302895f, 197.112937f, -0.009297f, -0.217692f, 0.0f},
	{-161.341956f, -4.201543f, 74.774928f, -0.023531f, 1.038945f, 0.0f},
};
// Newark 2015 holds the same three values in its own namespace. Both parks have node yaws worked
// out from this x and z, so a change here calls for new yaws in this park and leaves the other as
// it was.
static constexpr VL::Vec3 v3CamPathLookAt(0.791005f, 0.778976f, -20.625256f);

// id, name, extra text id, type, time limit, bronze, silver, gold, trick a, trick b, required count,
// ghost distance offset, demonstration file; start frame, unlock price, reward, modifiers
static constinit const MissionInfo s_pMissionList[] =
{
	{21, WString(L"15 Seconds to Score"), 0, eMissionScore, 15.0f, 500, 1000, 2000, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(0.903393f, 0.0f, -0.428813f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(0.428813f, 0.0f, 0.903393f)), VL::Vec3(7.459592f, 6.122769f, -223.252775f)), 0, 24, g_pDefaultMissionModifiers},
	{22, WString(L"30 Seconds to Score"), 0, eMissionScore, 30.0f, 750, 1500, 3000, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(0.996718f, 0.0f, 0.080953f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(-0.080953f, 0.0f, 0.996718f)), VL::Vec3(227.304778f, 15.116007f, -15.951126f)), 0, 24, g_pDefaultMissionModifiers},
	{23, WString(L"60 Seconds to Score"), 0, eMissionScore, 60.0f, 1250, 2500, 5000, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(-0.799231f, 0.0f, -0.601024f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(0.601024f, 0.0f, -0.799231f)), VL::Vec3(-119.64356f, 16.963492f, 41.882821f)), 0, 24, g_pDefaultMissionModifiers},
	{24, WString(L"Street League"), 0, eMissionStreetLeague, 60.0f, 15000, 22000, 30000, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(-0.010808f, 0.0f, -0.999942f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(0.999942f, 0.0f, -0.010808f)), VL::Vec3(173.237165f, 18.175089f, 107.688697f)), 0, 24, g_pDefaultMissionModifiers},
};

// The pointers refer to static arrays in this namespace, so they stay valid for the whole run and
// nothing has to free them. Each park header declares the same names, and since one source file
// includes them all, the namespace is what stops them from clashing. The 2014 park for this city
// has separate files, content pack and leaderboard ids; keep the year in each string when copying,
// or two parks would share scores or load the same data. k_nWorldFlagTabletLoadScreen goes with
// szTabletLoadScreen, which names a different image from szLoadScreen.
static constexpr WorldInfo s_worldInfo =
{
	.szDisplayName = "SLS 2015: LosAngeles",
	.szDescription = "Street League 2015 - LosAngeles",
	.szParkFile = "sls2015losangeles.bin",
	.szOctreeFile = "sls2015losangeles_octree.bin",
	.szLoadScreen = "loadscreensls2015losangeles.jpg",
	.szTabletLoadScreen = "loadscreenipadretinasls2015losangeles.jpg",
	.nContentPackId = 21,
	.nNumStartPositions = 8,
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
	.pszCubeMap = {"sls2015losangelesspec_01.jpg", "sls2015losangelesspec_03.jpg", "sls2015losangelesspec_04.jpg", "sls2015losangelesspec_02.jpg", "sls2015losangelesspec_06.jpg", "sls2015losangelesspec_05.jpg"},
	.pszCubeMap2 = {"sls2015losangelesspec_01b.jpg", "sls2015losangelesspec_03b.jpg", "sls2015losangelesspec_04b.jpg", "sls2015losangelesspec_02b.jpg", "sls2015losangelesspec_06b.jpg", "sls2015losangelesspec_05b.jpg"},
	.pfSpecularRotation = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f},
	.v3LightDir = VL::Vec3(0.0f, 1.0f, 0.0f),
	.pfAmbientLight = {0.5f, 0.5f, 0.5f},
	.pfClearColour = {0.0f, 0.0f, 0.0f, 0.0f},
	.szSignageMeshFile = nullptr,
	.pszLeaderboardIds =
	{
		"LEVEL_SLS_LOS_ANGELES_2015_BEST_TRICK",
		"LEVEL_SLS_LOS_ANGELES_2015_BEST_FLOW",
		"LEVEL_SLS_LOS_ANGELES_2015_BEST_SCORE_IN_15_SECONDS",
		"LEVEL_SLS_LOS_ANGELES_2015_BEST_SCORE_IN_30_SECONDS",
		"LEVEL_SLS_LOS_ANGELES_2015_BEST_SCORE_IN_60_SECONDS",
		"LEVEL_SLS_LOS_ANGELES_2015_BEST_SLS_SCORE",
	},
	.nFlags = k_nWorldFlagStreetLeagueSignage | k_nWorldFlagTabletLoadScreen,
};

} // namespace NS_WORLD_ID_SLS_2015_LOS_ANGELES
