// Park 13 (SLS 2014: Super Crown): constant data of one row of the park table.
// Included once, by world/WorldInfo.cpp, so that the whole table is constant-initialised.
#pragma once

#include "world/WorldInfo.h"

namespace NS_WORLD_ID_SLS_2014_NEWARK
{

// The third vector of a row follows from the other two: add (5 sin yaw, 5.6, -5 cos yaw) to the
// position, where yaw is the middle value of the second vector, in radians. In the third row yaw
// -1.516002 gives an offset of (-4.9925, 5.6, -0.2738), which takes 175.4285 to 170.4360 in x.
// Missions 21 to 24 hold their own copies of the first four positions and yaws, so an edit here
// does not move a mission start.
static constexpr StartPosition s_pvStartPositions[] =
{
	{{194.653181f, 18.491165f, 90.348057f}, {0.0f, 1.417776f, 0.0f}, {199.594757f, 24.091165f, 89.585938f}},
	{{160.048152f, 16.894327f, 32.648122f}, {0.0f, -2.970977f, 0.0f}, {159.199207f, 22.494327f, 37.575524f}},
	{{175.428471f, 1.806534f, -121.953575f}, {0.0f, -1.516002f, 0.0f}, {170.435975f, 7.406534f, -122.22741f}},
	{{65.553912f, 2.254666f, -25.886644f}, {0.0f, -1.065365f, 0.0f}, {61.179083f, 7.854666f, -28.307568f}},
	{{-139.0879f, 7.468928f, 120.174958f}, {0.0f, -2.12613f, 0.0f}, {-143.336523f, 13.068928f, 122.811092f}},
	{{218.233961f, 8.136241f, 213.895167f}, {0.0f, 1.482194f, 0.0f}, {223.214348f, 13.736241f, 213.452735f}},
	{{-143.16636f, 16.269432f, -52.005547f}, {0.0f, -0.542012f, 0.0f}, {-145.745663f, 21.869432f, -56.28891f}},
	{{205.368989f, 11.817056f, 103.616596f}, {0.0f, -2.699278f, 0.0f}, {203.228826f, 17.417056f, 108.135413f}},
};

// Block 14 starts at 57344, so the ids here run from 57345 to 57366 without a break. The low 12
// bits give back the local number: 57355 & 4095 is 11, which is "Ramp to Ramp A" with its names
// 11_A and 11_B. The two ramp to ramp rows have 0.8 in the last field where the other gaps have
// 2.0. Add new gaps above the closing row, since its id of -1 is the only end marker and no count
// is passed to WorldInfo.
static constexpr GapInfo s_pGapList[] =
{
	{(14 << 12) + 1, "1_A", "1_B", "Cross Over A", 2.0f},
	{(14 << 12) + 2, "2_A", "2_B", "Cross Over B", 2.0f},
	{(14 << 12) + 3, "3_A", "3_B", "Cross Over C", 2.0f},
	{(14 << 12) + 4, "4_A", "4_B", "Cross Over D", 2.0f},
	{(14 << 12) + 5, "5_A", "5_B", "Center Rail A", 2.0f},
	{(14 << 12) + 6, "6_A", "6_B", "Center Rail B", 2.0f},
	{(14 << 12) + 7, "7_A", "7_B", "Top Rail A", 2.0f},
	{(14 << 12) + 8, "8_A", "8_B", "Top Rail B", 2.0f},
	{(14 << 12) + 9, "9_A", "9_B", "Bench Rail to Fence A", 2.0f},
	{(14 << 12) + 10, "10_A", "10_B", "Bench Rail to Fence B", 2.0f},
	{(14 << 12) + 11, "11_A", "11_B", "Ramp to Ramp A", 0.8f},
	{(14 << 12) + 12, "12_A", "12_B", "Ramp to Ramp B", 0.8f},
	{(14 << 12) + 13, "13_A", "13_B", "Over the Garden A", 2.0f},
	{(14 << 12) + 14, "14_A", "14_B", "Over the Garden B", 2.0f},
	{(14 << 12) + 15, "15_A", "15_B", "Over Rail A", 2.0f},
	{(14 << 12) + 16, "16_A", "16_B", "Over Rail B", 2.0f},
	{(14 << 12) + 17, "17_A", "17_B", "Ramp Up A", 2.0f},
	{(14 << 12) + 18, "18_A", "18_B", "Ramp Up B", 2.0f},
	{(14 << 12) + 19, "19_A", "19_B", "Ramp to Bench A", 2.0f},
	{(14 << 12) + 20, "20_A", "20_B", "Ramp to Bench B", 2.0f},
	{(14 << 12) + 21, "21_A", "21_B", "Ramp to Desk", 2.0f},
	{(14 << 12) + 22, "22_A", "22_B", "Back Again", 2.0f},
	{-1, nullptr, nullptr, nullptr, 0.0f},
};

// The nodes stand around v3CamPathLookAt and their second angle turns each one to face it. For the
// second node the target is 175.22 away towards negative x and 175.61 towards negative z, nearly a
// diagonal, so the yaw is -0.784283, close to minus an eighth of a turn. The yaws rise by
// 1.256637, or 72 degrees, from node to node. Four nodes therefore span 216 degrees, and the step
// from the last back to the first is 144 degrees. If a node moves sideways off its line to the
// target, its yaw has to be worked out again.
static constexpr CamPathNode g_pCamPath[] =
{
	{191.155769f, 32.850606f, -55.615938f, -0.091498f, -2.04092f, 0.0f},
	{236.010183f, 47.006187f, 186.235569f, -0.131357f, -0.784283f, 0.0f},
	{-24.129732f, 37.298724f, 176.833234f, -0.106303f, 0.472354f, 0.0f},
	{-125.998901f, 38.943463f, -19.172868f, -0.114222f, 1.728991f, 0.0f},
};
// The value is the same as in the Los Angeles 2014 park, but each park namespace has its own
// constant, so a change here affects this park only. The four yaws above depend on its x and z.
static constexpr VL::Vec3 v3CamPathLookAt(60.791004f, 26.778976f, 10.625257f);

// id, name, extra text id, type, time limit, bronze, silver, gold, trick a, trick b, required count,
// ghost distance offset, demonstration file; start frame, unlock price, reward, modifiers
static constinit const MissionInfo s_pMissionList[] =
{
	{21, WString(L"15 Seconds to Score"), 0, eMissionScore, 15.0f, 500, 1000, 2000, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(0.152424f, 0.0f, 0.988315f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(-0.988315f, 0.0f, 0.152424f)), VL::Vec3(194.653181f, 18.491165f, 90.348057f)), 0, 24, g_pDefaultMissionModifiers},
	{22, WString(L"30 Seconds to Score"), 0, eMissionScore, 30.0f, 950, 1900, 3800, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(-0.98548f, 0.0f, -0.169789f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(0.169789f, 0.0f, -0.98548f)), VL::Vec3(160.048152f, 16.894327f, 32.648122f)), 0, 24, g_pDefaultMissionModifiers},
	{23, WString(L"60 Seconds to Score"), 0, eMissionScore, 60.0f, 1375, 2750, 6000, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(0.054767f, 0.0f, -0.998499f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(0.998499f, 0.0f, 0.054767f)), VL::Vec3(175.428471f, 1.806534f, -121.953575f)), 0, 24, g_pDefaultMissionModifiers},
	{24, WString(L"Street League"), 0, eMissionStreetLeague, 60.0f, 15000, 22000, 30000, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(0.484185f, 0.0f, -0.874966f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(0.874966f, 0.0f, 0.484185f)), VL::Vec3(65.553912f, 2.254666f, -25.886644f)), 0, 24, g_pDefaultMissionModifiers},
};

// The display name says Super Crown while the data files and leaderboard ids say Newark, so look
// the park up by its namespace and not by the title, which the Chicago 2015 park shares apart from
// the year. s_pMissionList is constinit const and not constexpr, yet it can be used here because
// only its address is needed, and the address of a static array is a constant. In that list silver
// is twice bronze and gold twice silver for the 15 and 30 second missions, but the 60 second gold
// is 6000 against a silver of 2750, so do not derive the targets from bronze.
static constexpr WorldInfo s_worldInfo =
{
	.szDisplayName = "SLS 2014: Super Crown",
	.szDescription = "Street League 2014 - Super Crown",
	.szParkFile = "sls2014newark.bin",
	.szOctreeFile = "sls2014newark_octree.bin",
	.szLoadScreen = "loadscreensls2014newark.jpg",
	.szTabletLoadScreen = "loadscreenipadretinasls2014newark.jpg",
	.nContentPackId = 18,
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
	.pszCubeMap = {"sls2014newarkspec_01.jpg", "sls2014newarkspec_03.jpg", "sls2014newarkspec_04.jpg", "sls2014newarkspec_02.jpg", "sls2014newarkspec_06.jpg", "sls2014newarkspec_05.jpg"},
	.pszCubeMap2 = {"sls2014newarkspec_01b.jpg", "sls2014newarkspec_03b.jpg", "sls2014newarkspec_04b.jpg", "sls2014newarkspec_02b.jpg", "sls2014newarkspec_06b.jpg", "sls2014newarkspec_05b.jpg"},
	.pfSpecularRotation = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f},
	.v3LightDir = VL::Vec3(0.0f, 1.0f, 0.0f),
	.pfAmbientLight = {0.5f, 0.5f, 0.5f},
	.pfClearColour = {0.0f, 0.0f, 0.0f, 0.0f},
	.szSignageMeshFile = nullptr,
	.pszLeaderboardIds =
	{
		"LEVEL_SLS_NEWARK_2014_BEST_TRICK",
		"LEVEL_SLS_NEWARK_2014_BEST_FLOW",
		"LEVEL_SLS_NEWARK_2014_BEST_SCORE_IN_15_SECONDS",
		"LEVEL_SLS_NEWARK_2014_BEST_SCORE_IN_30_SECONDS",
		"LEVEL_SLS_NEWARK_2014_BEST_SCORE_IN_60_SECONDS",
		"LEVEL_SLS_NEWARK_2014_BEST_SLS_SCORE",
	},
	.nFlags = k_nWorldFlagStreetLeagueSignage | k_nWorldFlagTabletLoadScreen,
};

} // namespace NS_WORLD_ID_SLS_2014_NEWARK
