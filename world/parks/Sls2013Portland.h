// Park 7 (SLS 2013: Portland): constant data of one row of the park table.
// Included once, by world/WorldInfo.cpp, so that the whole table is constant-initialised.
#pragma once

#include "world/WorldInfo.h"

namespace NS_WORLD_ID_SLS_2013_PORTLAND
{

static constexpr StartPosition s_pvStartPositions[] =
{
	{{170.850906f, 19.311373f, 45.044808f}, {0.0f, 2.431651f, 0.0f}, {174.109854f, 24.911373f, 48.836808f}},
	{{115.947921f, 19.529525f, -132.128443f}, {0.0f, 2.991939f, 0.0f}, {116.693399f, 25.129525f, -127.184329f}},
	{{64.273861f, 13.613671f, -25.750728f}, {0.0f, -1.36116f, 0.0f}, {59.383328f, 19.213671f, -26.791249f}},
	{{192.95426f, 1.268099f, -30.58439f}, {0.0f, -1.957115f, 0.0f}, {188.322748f, 6.868099f, -28.700485f}},
	{{204.004332f, 21.679022f, -181.87891f}, {0.0f, 2.622611f, 0.0f}, {206.484313f, 27.279022f, -177.537286f}},
	{{64.129765f, 21.453576f, 212.521776f}, {0.0f, 0.926311f, 0.0f}, {68.12681f, 27.053576f, 209.517841f}},
	{{-98.687163f, 5.854443f, -227.171072f}, {0.0f, 0.445304f, 0.0f}, {-96.533502f, 11.454443f, -231.683471f}},
};

// The ids are 7 * 4096 plus the number in the trigger names, from 28673 up to 28672 + 44 = 28716.
// Number 16 and the numbers 32 to 41 are left out, so there are 33 gaps and not 44. Row order and
// label order can differ: Ramp to rail B is 23 and comes before Ramp to rail A at 24. The value
// 0.8 is used for the Transition and Transition Big rows and for Veggie A and B; the Veggie cross
// rows and Cross into transition have 2.0. New rows go above the -1 row, which ends the list.
static constexpr GapInfo s_pGapList[] =
{
	{(7 << 12) + 1, "1_A", "1_B", "Top hop A", 2.0f},
	{(7 << 12) + 2, "2_A", "2_B", "Top hop B", 2.0f},
	{(7 << 12) + 3, "3_A", "3_B", "Transition A", 0.8f},
	{(7 << 12) + 4, "4_A", "4_B", "Transition B", 0.8f},
	{(7 << 12) + 5, "5_A", "5_B", "Cross into transition A", 2.0f},
	{(7 << 12) + 6, "6_A", "6_B", "Cross into transition B", 2.0f},
	{(7 << 12) + 7, "7_A", "7_B", "Centerpiece A", 2.0f},
	{(7 << 12) + 8, "8_A", "8_B", "Centerpiece B", 2.0f},
	{(7 << 12) + 9, "9_A", "9_B", "Offcenter A", 2.0f},
	{(7 << 12) + 10, "10_A", "10_B", "Offcenter B", 2.0f},
	{(7 << 12) + 11, "11_A", "11_B", "Offcenter C", 2.0f},
	{(7 << 12) + 12, "12_A", "12_B", "Offcenter D", 2.0f},
	{(7 << 12) + 13, "13_A", "13_B", "Hop up", 2.0f},
	{(7 << 12) + 14, "14_A", "14_B", "Veggie A", 0.8f},
	{(7 << 12) + 15, "15_A", "15_B", "Veggie B", 0.8f},
	{(7 << 12) + 17, "17_A", "17_B", "Veggie cross up A", 2.0f},
	{(7 << 12) + 18, "18_A", "18_B", "Veggie cross up B", 2.0f},
	{(7 << 12) + 19, "19_A", "19_B", "Veggie cross Down A", 2.0f},
	{(7 << 12) + 20, "20_A", "20_B", "Veggie cross Down B", 2.0f},
	{(7 << 12) + 21, "21_A", "21_B", "Cross hop A", 2.0f},
	{(7 << 12) + 22, "22_A", "22_B", "Cross hop B", 2.0f},
	{(7 << 12) + 23, "23_A", "23_B", "Ramp to rail B", 2.0f},
	{(7 << 12) + 24, "24_A", "24_B", "Ramp to rail A", 2.0f},
	{(7 << 12) + 25, "25_A", "25_B", "Ramp to rail C", 2.0f},
	{(7 << 12) + 26, "26_A", "26_B", "Top to grind A", 2.0f},
	{(7 << 12) + 27, "27_A", "27_B", "Top to grind B", 2.0f},
	{(7 << 12) + 28, "28_A", "28_B", "Grind to grind A", 2.0f},
	{(7 << 12) + 29, "29_A", "29_B", "Grind to grind B", 2.0f},
	{(7 << 12) + 30, "30_A", "30_B", "Transition Big A", 0.8f},
	{(7 << 12) + 31, "31_A", "31_B", "Transition Big B", 0.8f},
	{(7 << 12) + 42, "42_A", "42_B", "Backfence A", 2.0f},
	{(7 << 12) + 43, "43_A", "43_B", "Backfence B", 2.0f},
	{(7 << 12) + 44, "44_A", "44_B", "Top to Ramp", 2.0f},
	{-1, nullptr, nullptr, nullptr, 0.0f},
};

// Pitch and yaw aim each node at v3CamPathLookAt, with the pitch 0.05 radians steeper than the
// straight line. The first node is 219.39 from the point horizontally and 24.65 above it:
// atan(24.65 / 219.39) = 0.1119, and with 0.05 added the stored pitch is -0.1619. Going down the
// list the yaw grows by 1.2566, a fifth of a full turn, once wrapping is allowed for: 2.844257 +
// 1.256637 = 4.100894, which is stored as -2.182291. From the last node back to the first is then
// two fifths of a turn.
static constexpr CamPathNode g_pCamPath[] =
{
	{26.100536f, 52.459983f, -220.114728f, -0.161879f, 2.844257f, 0.0f},
	{293.726269f, 52.068173f, -152.931721f, -0.147358f, -2.182291f, 0.0f},
	{260.874217f, 45.869165f, 117.958753f, -0.13442f, -0.925654f, 0.0f},
	{31.19404f, 39.729272f, 161.874102f, -0.115345f, 0.330983f, 0.0f},
};
// This is the centre from which the yaw and pitch of the nodes above were worked out, so the point
// and the node angles form one set. Shifting it alone would leave the angles aimed at the former
// centre.
static constexpr VL::Vec3 v3CamPathLookAt(90.375443f, 27.812231f, -10.353158f);

// id, name, extra text id, type, time limit, bronze, silver, gold, trick a, trick b, required count,
// ghost distance offset, demonstration file; start frame, unlock price, reward, modifiers
static constinit const MissionInfo s_pMissionList[] =
{
	{21, WString(L"15 Seconds to Score"), 0, eMissionScore, 15.0f, 500, 1000, 2000, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(-0.7584f, 0.0f, 0.65179f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(-0.65179f, 0.0f, -0.7584f)), VL::Vec3(170.850906f, 19.311373f, 45.044808f)), 0, 24, g_pDefaultMissionModifiers},
	{22, WString(L"30 Seconds to Score"), 0, eMissionScore, 30.0f, 775, 1550, 3100, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(-0.988823f, 0.0f, 0.149096f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(-0.149096f, 0.0f, -0.988823f)), VL::Vec3(115.947921f, 19.529525f, -132.128443f)), 0, 24, g_pDefaultMissionModifiers},
	{23, WString(L"60 Seconds to Score"), 0, eMissionScore, 60.0f, 1300, 2600, 5200, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(0.208104f, 0.0f, -0.978107f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(0.978107f, 0.0f, 0.208104f)), VL::Vec3(64.273861f, 13.613671f, -25.750728f)), 0, 24, g_pDefaultMissionModifiers},
	{24, WString(L"Street League"), 0, eMissionStreetLeague, 60.0f, 15000, 22000, 30000, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(-0.376781f, 0.0f, -0.926302f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(0.926302f, 0.0f, -0.376781f)), VL::Vec3(192.95426f, 1.268099f, -30.58439f)), 0, 24, g_pDefaultMissionModifiers},
};

// All of this is fixed at compile time: the pointers refer to static arrays in the same namespace,
// which live as long as the program, so nothing here needs to be freed. The count of start
// positions is 7, and a row added above stays unseen by code that goes by nNumStartPositions until
// the number is raised. Leaderboard ids three to five follow the order of the 15, 30 and 60 second
// missions, and the sixth goes with the Street League mission. The P in Portland is a capital in
// the file names, which matters where the file system is case-sensitive.
static constexpr WorldInfo s_worldInfo =
{
	.szDisplayName = "SLS 2013: Portland",
	.szDescription = "Street League 2013 - Portland",
	.szParkFile = "sls2013Portland.bin",
	.szOctreeFile = "sls2013Portland_octree.bin",
	.szLoadScreen = "loadscreensls2013Portland.jpg",
	.szTabletLoadScreen = "loadscreenipadretinasls2013Portland.jpg",
	.nContentPackId = 11,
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
	.pszCubeMap = {"sls2013Portlandspec_01.jpg", "sls2013Portlandspec_03.jpg", "sls2013Portlandspec_04.jpg", "sls2013Portlandspec_02.jpg", "sls2013Portlandspec_06.jpg", "sls2013Portlandspec_05.jpg"},
	.pszCubeMap2 = {"sls2013Portlandspec_01b.jpg", "sls2013Portlandspec_03b.jpg", "sls2013Portlandspec_04b.jpg", "sls2013Portlandspec_02b.jpg", "sls2013Portlandspec_06b.jpg", "sls2013Portlandspec_05b.jpg"},
	.pfSpecularRotation = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f},
	.v3LightDir = VL::Vec3(0.0f, 1.0f, 0.0f),
	.pfAmbientLight = {0.5f, 0.5f, 0.5f},
	.pfClearColour = {0.0f, 0.0f, 0.0f, 0.0f},
	.szSignageMeshFile = nullptr,
	.pszLeaderboardIds =
	{
		"LEVEL_SLS_PORTLAND_2013_BEST_TRICK",
		"LEVEL_SLS_PORTLAND_2013_BEST_FLOW",
		"LEVEL_SLS_PORTLAND_2013_BEST_SCORE_IN_15_SECONDS",
		"LEVEL_SLS_PORTLAND_2013_BEST_SCORE_IN_30_SECONDS",
		"LEVEL_SLS_PORTLAND_2013_BEST_SCORE_IN_60_SECONDS",
		"LEVEL_SLS_PORTLAND_2013_BEST_SLS_SCORE",
	},
	.nFlags = k_nWorldFlagStreetLeagueSignage | k_nWorldFlagTabletLoadScreen,
};

} // namespace NS_WORLD_ID_SLS_2013_PORTLAND
