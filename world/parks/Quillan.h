// Park 24 (The Quillan): constant data of one row of the park table.
// Included once, by world/WorldInfo.cpp, so that the whole table is constant-initialised.
#pragma once

#include "world/WorldInfo.h"

namespace NS_WORLD_ID_QUILLAN
{

// Collects the constants of one park and hands them to the park table through s_worldInfo, which
// points at the arrays above it. Missions, in turn, point at a modifier list, either the shared
// default or the one defined here for this park. The first three starts are repeated in the frames
// of missions 21, 22 and 23 and must change with them. From the second start on, the camera is the
// board plus (5 sin yaw, 5.6, -5 cos yaw). The first start departs from this a little: its camera
// is about 4.98 away horizontally and 5.656 higher.
static constexpr StartPosition s_pvStartPositions[] =
{
	{{414.805847f, 31.632936f, 378.130127f}, {0.0f, 2.057017f, 0.0f}, {419.206696f, 37.28923f, 380.455597f}},
	{{142.584754f, 11.862223f, -53.07465f}, {0.0f, 2.069743f, 0.0f}, {146.975189f, 17.462223f, -50.682146f}},
	{{177.80804f, 2.860225f, 6.182075f}, {0.0f, 2.869575f, 0.0f}, {179.151417f, 8.460225f, 10.998229f}},
	{{106.473383f, 17.325271f, -53.568339f}, {0.0f, 3.029465f, 0.0f}, {107.032847f, 22.925271f, -48.599738f}},
	{{101.490604f, 21.03191f, 142.872428f}, {0.0f, -2.498882f, 0.0f}, {98.493767f, 26.63191f, 146.874798f}},
	{{-165.568848f, 11.637844f, 112.694265f}, {0.0f, 2.156326f, 0.0f}, {-161.401751f, 17.237844f, 115.457469f}},
	{{-73.363514f, 23.560903f, 51.787917f}, {0.0f, -2.920635f, 0.0f}, {-74.459334f, 29.160903f, 56.666357f}},
	{{-199.903798f, 18.594231f, -200.598721f}, {0.0f, -0.866731f, 0.0f}, {-203.714883f, 24.194231f, -203.835329f}},
};

// The ids are 25 << 12 plus the index, from 102400 to 102413, with block 25 for park 24. Gap 8
// shows that trigger names need not contain the index: it joins "_RampA" to "G_LedgeE".
// Renumbering a gap therefore changes its id but gives no reason to rename its triggers. The -1
// row ends the list.
static constexpr GapInfo s_pGapList[] =
{
	{(25 << 12) + 0, "0_A", "0_B", "Stairs A", 2.0f},
	{(25 << 12) + 1, "1_A", "1_B", "Stairs B", 2.0f},
	{(25 << 12) + 2, "2_A", "2_B", "Stairs C", 2.0f},
	{(25 << 12) + 3, "3_A", "3_B", "Long Steps", 2.0f},
	{(25 << 12) + 4, "4_A", "4_B", "Outside Stairs", 2.0f},
	{(25 << 12) + 5, "5_A", "5_B", "Ramp to Ledge A", 2.0f},
	{(25 << 12) + 6, "6_A", "6_B", "Ramp to Ledge B", 2.0f},
	{(25 << 12) + 7, "7_A", "7_B", "Ramp to Ledge C", 2.0f},
	{(25 << 12) + 8, "_RampA", "G_LedgeE", "Ramp to Bench Grind A", 2.0f},
	{(25 << 12) + 9, "9_A", "9_B", "Ramp to Bench Grind B", 2.0f},
	{(25 << 12) + 10, "10_A", "10_B", "Pad to Bench Grind", 2.0f},
	{(25 << 12) + 11, "11_A", "11_B", "Bench Grind to Pad", 2.0f},
	{(25 << 12) + 12, "12_A", "12_B", "Far Ledge Grind", 2.0f},
	{(25 << 12) + 13, "13_A", "13_B", "Grind to Far Ledge Grind", 2.0f},
	{-1, nullptr, nullptr, nullptr, 0.0f},
};

// Stays null as long as nNumCamPathNodes is 0; the two describe the same path and change together.
static constexpr const CamPathNode* g_pCamPath = nullptr;
// Must stay constexpr, since the constexpr s_worldInfo reads its value at compile time.
static constexpr VL::Vec3 v3CamPathLookAt(0.0f, 0.0f, 0.0f);

// Missions 1737 to 1741 point at this list in place of g_pDefaultMissionModifiers, so an edit here
// affects all five. A mission stores only a pointer with no length, so the list closes with an
// entry whose key is 0. The end shows in the key and not in the value: the first entry has value
// 0.0 too, but its key is not 0, so it counts. Mondo Ramp's list uses the same key with value 1.0.
static constexpr MissionModifier g_pQuillanWallRideModifiers[] =
{
	{0x80000168u, 0.0f},
	{0u, 0.0f},
};

// id, name, extra text id, type, time limit, bronze, silver, gold, trick a, trick b, required count,
// ghost distance offset, demonstration file; start frame, unlock price, reward, modifiers
static constinit const MissionInfo s_pMissionList[] =
{
	{1734, WString(L"Stair Line"), 0, eMissionRepeatGhost, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "mb_sl.bin",
		VL::k_mFrameIdentity, 248, 542, g_pDefaultMissionModifiers},
	{1735, WString(L"Hydrant Varial Heel"), 0, eMissionRepeatGhost, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "mb_hvh.bin",
		VL::k_mFrameIdentity, 270, 590, g_pDefaultMissionModifiers},
	{21, WString(L"15 Seconds to Score"), 0, eMissionScore, 15.0f, 625, 1250, 2500, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(-0.467288f, 0.0f, 0.884105f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(-0.884105f, 0.0f, -0.467288f)), VL::Vec3(414.805847f, 31.632936f, 378.130127f)), 294, 643, g_pDefaultMissionModifiers},
	{1736, WString(L"Manual Pad Shove-Its"), 0, eMissionRepeatGhost, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "mb_mpsi.bin",
		VL::k_mFrameIdentity, 321, 701, g_pDefaultMissionModifiers},
	{1737, WString(L"Pelko Gap"), 0, eMissionRepeatGhost, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "mb_pg.bin",
		VL::k_mFrameIdentity, 349, 764, g_pQuillanWallRideModifiers},
	{22, WString(L"30 Seconds to Score"), 0, eMissionScore, 30.0f, 1000, 2000, 4000, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(-0.478501f, 0.0f, 0.878087f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(-0.878087f, 0.0f, -0.478501f)), VL::Vec3(142.584754f, 11.862223f, -53.07465f)), 381, 832, g_pDefaultMissionModifiers},
	{1738, WString(L"Manual to Bench"), 0, eMissionRepeatGhost, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "mb_mtb.bin",
		VL::k_mFrameIdentity, 415, 907, g_pQuillanWallRideModifiers},
	{1739, WString(L"Flip and Grind"), 0, eMissionRepeatGhost, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "mb_fag.bin",
		VL::k_mFrameIdentity, 452, 988, g_pQuillanWallRideModifiers},
	{23, WString(L"60 Seconds to Score"), 0, eMissionScore, 60.0f, 1500, 3000, 6000, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(-0.963231f, 0.0f, 0.268675f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(-0.268675f, 0.0f, -0.963231f)), VL::Vec3(177.80804f, 2.860225f, 6.182075f)), 492, 1076, g_pDefaultMissionModifiers},
	{1740, WString(L"The Long Grind"), 0, eMissionRepeatGhost, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "mb_tlg.bin",
		VL::k_mFrameIdentity, 537, 1173, g_pQuillanWallRideModifiers},
	{1741, WString(L"Wall Ride"), 0, eMissionRepeatGhost, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "mb_wr.bin",
		VL::k_mFrameIdentity, 585, 1278, g_pQuillanWallRideModifiers},
};

// The counts 8 and 11 must match the start and mission arrays. fGamma is two thirds here, where
// the other parks in this folder that are set up the same way use 1.0. k_nWorldFlagBrandedSignage
// is set while szSignageMeshFile is null, so neither can be inferred from the other. The
// leaderboard ids contain "quillan" in lower case, and a change of case would make them different
// strings.
static constexpr WorldInfo s_worldInfo =
{
	.szDisplayName = "The Quillan",
	.szDescription = "The Quillan",
	.szParkFile = "quillan.bin",
	.szOctreeFile = "quillan_octree.bin",
	.szLoadScreen = "quillan.jpg",
	.szTabletLoadScreen = nullptr,
	.nContentPackId = 35,
	.nNumStartPositions = 8,
	.pStartPositions = s_pvStartPositions,
	.pGapList = s_pGapList,
	.nNumCamPathNodes = 0,
	.pCamPath = g_pCamPath,
	.v3CamPathLookAt = v3CamPathLookAt,
	.pMissionList = s_pMissionList,
	.nNumMissions = 11,
	.nNumTutorialMissions = 0,
	.fSkyAngle = 0.0f,
	.fGamma = 0.6666667f,
	.pszSkyImages = {"quillansky_01.jpg", "quillansky_03.jpg", "quillansky_04.jpg", "quillansky_02.jpg", "quillansky_05.jpg"},
	.pszCubeMap = {"quillan_spec_01.jpg", "quillan_spec_03.jpg", "quillan_spec_04.jpg", "quillan_spec_02.jpg", "quillan_spec_06.jpg", "quillan_spec_05.jpg"},
	.pszCubeMap2 = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
	.pfSpecularRotation = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f},
	.v3LightDir = VL::Vec3(0.0f, 1.0f, 0.0f),
	.pfAmbientLight = {0.5f, 0.5f, 0.5f},
	.pfClearColour = {0.0f, 0.0f, 0.0f, 0.0f},
	.szSignageMeshFile = nullptr,
	.pszLeaderboardIds =
	{
		"LEVEL_quillan_BEST_TRICK",
		"LEVEL_quillan_BEST_FLOW",
		"LEVEL_quillan_BEST_SCORE_IN_15_SECONDS",
		"LEVEL_quillan_BEST_SCORE_IN_30_SECONDS",
		"LEVEL_quillan_BEST_SCORE_IN_60_SECONDS",
		"LEVEL_quillan_BEST_SLS_SCORE",
	},
	.nFlags = k_nWorldFlagSkyBox | k_nWorldFlagBrandedSignage,
};

} // namespace NS_WORLD_ID_QUILLAN
