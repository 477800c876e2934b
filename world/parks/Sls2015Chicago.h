// Park 17 (SLS 2015: Super Crown): constant data of one row of the park table.
// Included once, by world/WorldInfo.cpp, so that the whole table is constant-initialised.
#pragma once

#include "world/WorldInfo.h"

namespace NS_WORLD_ID_SLS_2015_CHICAGO
{

// There are seven rows here, and nNumStartPositions below has to say the same. The last vector of
// each row is the position moved by 5 units in the horizontal plane and raised by 5.6, as (5 sin
// yaw, 5.6, -5 cos yaw). In the last row yaw 0.441558 gives (2.1367, 5.6, -4.5204), so z goes from
// -105.7199 to -110.2403. Keep the yaw in radians; a value in degrees would no longer agree with
// the stored point.
static constexpr StartPosition s_pvStartPositions[] =
{
	{{-8.968442f, 15.427208f, -148.426831f}, {0.0f, -2.550403f, 0.0f}, {-11.755188f, 21.027208f, -144.27544f}},
	{{-90.042861f, 7.368364f, 126.799632f}, {0.0f, 2.989342f, 0.0f}, {-89.284545f, 12.968364f, 131.741793f}},
	{{-235.415534f, 7.199675f, -10.697998f}, {0.0f, 2.308065f, 0.0f}, {-231.713996f, 12.799675f, -7.336656f}},
	{{62.347342f, 15.15814f, 37.715368f}, {0.0f, -1.499485f, 0.0f}, {57.36005f, 20.75814f, 37.359113f}},
	{{110.850962f, 11.428882f, -204.244775f}, {0.0f, 3.038882f, 0.0f}, {111.363613f, 17.028882f, -199.271126f}},
	{{65.959094f, 6.436536f, -175.832292f}, {0.0f, 2.580684f, 0.0f}, {68.618873f, 12.036536f, -171.598432f}},
	{{-183.566168f, 10.847964f, -105.719865f}, {0.0f, 0.441558f, 0.0f}, {-181.429425f, 16.447964f, -110.2403f}},
};

static constexpr GapInfo s_pGapList[] =
{
	{(18 << 12) + 0, "0_A", "0_B", "Ramp to Ramp A", 0.8f},
	{(18 << 12) + 1, "1_A", "1_B", "Over Ramp A", 2.0f},
	{(18 << 12) + 2, "2_A", "2_B", "Over Ramp B", 2.0f},
	{(18 << 12) + 3, "3_A", "3_B", "Ramp to Ramp B", 0.8f},
	{(18 << 12) + 4, "4_A", "4_B", "Over the Sign", 2.0f},
	{(18 << 12) + 5, "5_A", "5_B", "Top to Rail A", 2.0f},
	{(18 << 12) + 6, "6_A", "6_B", "Top to Rail B", 2.0f},
	{(18 << 12) + 7, "7_A", "7_B", "Top to Sign", 2.0f},
	{(18 << 12) + 8, "8_A", "8_B", "Low Ramp A", 2.0f},
	{(18 << 12) + 9, "9_A", "9_B", "Low Ramp B", 2.0f},
	{(18 << 12) + 10, "10_A", "10_B", "Low Ramp C", 2.0f},
	{(18 << 12) + 11, "11_A", "11_B", "Low Ramp D", 2.0f},
	{(18 << 12) + 12, "12_A", "12_B", "Box to Mid", 2.0f},
	{(18 << 12) + 13, "13_A", "13_B", "Box to Mid Grind", 2.0f},
	{(18 << 12) + 14, "14_A", "14_B", "Up the Top", 2.0f},
	{(18 << 12) + 15, "15_A", "15_B", "Over Rail A", 2.0f},
	{(18 << 12) + 16, "16_A", "16_B", "Over Rail B", 2.0f},
	{(18 << 12) + 17, "17_A", "17_B", "Over the Dark A", 0.8f},
	{(18 << 12) + 18, "18_A", "18_B", "Over the Dark B", 0.8f},
	{-1, nullptr, nullptr, nullptr, 0.0f},
};

// Yaw is the fifth value and points the node at v3CamPathLookAt. From the third node the target is
// 196.39 towards negative x and 141.12 towards negative z, and a yaw of -0.947737 has a tangent of
// 1.392, the ratio of the two. The sequence advances by 1.256637 at each node, so 2.822174 passes
// pi and is stored as -2.204374. Code that blends two such angles has to take the short way round,
// or it would swing almost a full turn back.
static constexpr CamPathNode g_pCamPath[] =
{
	{-56.097711f, 3.626604f, -163.376687f, -0.065717f, 2.822174f, 0.0f},
	{163.013938f, 20.027384f, -110.545239f, -0.145335f, -2.204374f, 0.0f},
	{197.185521f, 9.115949f, 149.741992f, -0.08446f, -0.947737f, 0.0f},
	{-72.325188f, -4.61427f, 237.74727f, -0.027579f, 0.3089f, 0.0f},
};
// The target sits near the origin in this park, and its x of 0.791005 and z of 8.625257 are what
// the node yaws are based on. Changing only its height leaves those yaws correct.
static constexpr VL::Vec3 v3CamPathLookAt(0.791005f, 0.778976f, 8.625257f);

// id, name, extra text id, type, time limit, bronze, silver, gold, trick a, trick b, required count,
// ghost distance offset, demonstration file; start frame, unlock price, reward, modifiers
static constinit const MissionInfo s_pMissionList[] =
{
	{21, WString(L"15 Seconds to Score"), 0, eMissionScore, 15.0f, 625, 1250, 2500, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(-0.830278f, 0.0f, -0.557349f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(0.557349f, 0.0f, -0.830278f)), VL::Vec3(-8.968442f, 15.427208f, -148.426831f)), 0, 24, g_pDefaultMissionModifiers},
	{22, WString(L"30 Seconds to Score"), 0, eMissionScore, 30.0f, 875, 1750, 3500, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(-0.988432f, 0.0f, 0.151663f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(-0.151663f, 0.0f, -0.988432f)), VL::Vec3(-90.042861f, 7.368364f, 126.799632f)), 0, 24, g_pDefaultMissionModifiers},
	{23, WString(L"60 Seconds to Score"), 0, eMissionScore, 60.0f, 2000, 4000, 8000, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(-0.672268f, 0.0f, 0.740308f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(-0.740308f, 0.0f, -0.672268f)), VL::Vec3(-235.415534f, 7.199675f, -10.697998f)), 0, 24, g_pDefaultMissionModifiers},
	{24, WString(L"Street League"), 0, eMissionStreetLeague, 60.0f, 15000, 22000, 30000, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(0.071251f, 0.0f, -0.997458f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(0.997458f, 0.0f, 0.071251f)), VL::Vec3(62.347342f, 15.15814f, 37.715368f)), 0, 24, g_pDefaultMissionModifiers},
};

// The gap block, 18, is one more than the park number, 17, while the content pack is 24, so
// copying this row for a new park means setting each of them separately. The leaderboard ids are
// picked out by position: best trick, best flow, then the 15, 30 and 60 second scores and the
// Street League score, the last four in the same order as the missions. pfSpecularRotation is a 3
// by 3 identity matrix written out as nine floats, so it applies no turn. The five sky images are
// also ordered by slot and not by file number.
static constexpr WorldInfo s_worldInfo =
{
	.szDisplayName = "SLS 2015: Super Crown",
	.szDescription = "Street League 2015 - Super Crown",
	.szParkFile = "sls2015chicago.bin",
	.szOctreeFile = "sls2015chicago_octree.bin",
	.szLoadScreen = "loadscreensls2015chicago.jpg",
	.szTabletLoadScreen = "loadscreenipadretinasls2015chicago.jpg",
	.nContentPackId = 24,
	.nNumStartPositions = 7,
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
	.pszCubeMap = {"sls2015chicagospec_01.jpg", "sls2015chicagospec_03.jpg", "sls2015chicagospec_04.jpg", "sls2015chicagospec_02.jpg", "sls2015chicagospec_06.jpg", "sls2015chicagospec_05.jpg"},
	.pszCubeMap2 = {"sls2015chicagospec_01b.jpg", "sls2015chicagospec_03b.jpg", "sls2015chicagospec_04b.jpg", "sls2015chicagospec_02b.jpg", "sls2015chicagospec_06b.jpg", "sls2015chicagospec_05b.jpg"},
	.pfSpecularRotation = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f},
	.v3LightDir = VL::Vec3(0.0f, 1.0f, 0.0f),
	.pfAmbientLight = {0.5f, 0.5f, 0.5f},
	.pfClearColour = {0.0f, 0.0f, 0.0f, 0.0f},
	.szSignageMeshFile = nullptr,
	.pszLeaderboardIds =
	{
		"LEVEL_SLS_CHICAGO_2015_BEST_TRICK",
		"LEVEL_SLS_CHICAGO_2015_BEST_FLOW",
		"LEVEL_SLS_CHICAGO_2015_BEST_SCORE_IN_15_SECONDS",
		"LEVEL_SLS_CHICAGO_2015_BEST_SCORE_IN_30_SECONDS",
		"LEVEL_SLS_CHICAGO_2015_BEST_SCORE_IN_60_SECONDS",
		"LEVEL_SLS_CHICAGO_2015_BEST_SLS_SCORE",
	},
	.nFlags = k_nWorldFlagStreetLeagueSignage | k_nWorldFlagTabletLoadScreen,
};

} // namespace NS_WORLD_ID_SLS_2015_CHICAGO
