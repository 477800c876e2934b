// Park 1 (Skatepark: Inbound): constant data of one row of the park table.
// Included once, by world/WorldInfo.cpp, so that the whole table is constant-initialised.
#pragma once

#include "world/WorldInfo.h"

namespace NS_WORLD_ID_INBOUND
{

// Describes one skatepark as constant tables that s_worldInfo ties together by address, so one
// object leads to the starts, gaps and missions. Names such as s_pGapList recur in the other park
// headers, and the namespace keeps them apart in the one source file that includes them. The first
// three starts reappear as the frames of missions 21, 22 and 23, so moving one here means moving
// it there too. The camera offset is (5 sin yaw, 5.6, -5 cos yaw): the start at (-134, 0.95, 165)
// with yaw -1.570796 gets (-5, 5.6, 0), hence (-139, 6.55, 165).
static constexpr StartPosition s_pvStartPositions[] =
{
	{{142.392465f, 1.877716f, 124.915092f}, {0.0f, 2.278935f, 0.0f}, {146.190334f, 7.477716f, 128.167197f}},
	{{-196.188463f, 21.708572f, 137.230107f}, {0.0f, -0.586349f, 0.0f}, {-198.955081f, 27.308572f, 133.065275f}},
	{{-60.253131f, 15.752116f, -47.55616f}, {0.0f, 0.453086f, 0.0f}, {-58.06442f, 21.352116f, -52.051663f}},
	{{51.74067f, 1.692012f, 113.802244f}, {0.0f, 1.309959f, 0.0f}, {56.571542f, 7.292012f, 112.512796f}},
	{{202.642778f, 17.301067f, 74.770798f}, {0.0f, 1.489788f, 0.0f}, {207.626381f, 22.901067f, 74.366199f}},
	{{-149.979734f, 12.296479f, 189.61433f}, {0.0f, 2.678888f, 0.0f}, {-147.747884f, 17.896479f, 194.088572f}},
	{{-230.884046f, 21.126689f, 65.420386f}, {0.0f, -0.586632f, 0.0f}, {-233.651842f, 26.726689f, 61.256337f}},
	{{-177.80228f, 20.773165f, -118.177698f}, {0.0f, 0.58345f, 0.0f}, {-175.047748f, 26.373165f, -122.350533f}},
	{{-203.864577f, 13.577407f, -51.83341f}, {0.0f, -1.215093f, 0.0f}, {-208.551586f, 19.177407f, -53.574659f}},
	{{-134.0f, 0.95f, 165.0f}, {0.0f, -1.570796f, 0.0f}, {-139.0f, 6.55f, 165.0f}},
	{{-237.28208f, 14.115316f, 127.919391f}, {0.0f, -1.881289f, 0.0f}, {-242.042996f, 19.715316f, 129.44703f}},
	{{206.074844f, 20.293195f, 18.577997f}, {0.0f, 3.068325f, 0.0f}, {206.440855f, 25.893195f, 23.564583f}},
	{{66.0f, 0.95f, 28.0f}, {0.0f, -1.570796f, 0.0f}, {61.0f, 6.55f, 28.0f}},
	{{214.193283f, 3.204663f, -70.596097f}, {0.0f, 2.282022f, 0.0f}, {217.981095f, 8.804663f, -67.332283f}},
};

// The ids run from 4097 to 4127, as 1 << 12 is 4096 and the indices begin at 1 here, not at 0. The
// block number equals the park number in this park, while Havasu, Love Park, Mondo Ramp and The
// Quillan use their park number plus one, so a block can't be worked out from the park number by
// one rule. The brackets are needed because + binds tighter than <<: without them 1 << 12 + 5
// would be 1 << 17, which is 131072 instead of 4101. The row with id -1 ends the list, so new gaps
// go above it.
static constexpr GapInfo s_pGapList[] =
{
	{(1 << 12) + 1, "1_A", "1_B", "Up the high stairs", 2.0f},
	{(1 << 12) + 2, "2_A", "2_B", "Up the low stairs", 2.0f},
	{(1 << 12) + 3, "3_A", "3_B", "Jump to drop in", 2.0f},
	{(1 << 12) + 4, "4_A", "4_B", "Jump to drop out", 2.0f},
	{(1 << 12) + 5, "5_A", "5_B", "Jump to spine", 2.0f},
	{(1 << 12) + 6, "6_A", "6_B", "Down stairs rail to corner rail", 2.0f},
	{(1 << 12) + 7, "7_A", "7_B", "Corner rail to down stairs rail", 2.0f},
	{(1 << 12) + 8, "8_A", "8_B", "Transfer over the stairs", 2.0f},
	{(1 << 12) + 9, "9_A", "9_B", "Transfer back over the stairs", 2.0f},
	{(1 << 12) + 10, "10_A", "10_B", "Two Quaters 1", 2.0f},
	{(1 << 12) + 11, "11_A", "11_B", "Two Quaters 2", 2.0f},
	{(1 << 12) + 12, "12_A", "12_B", "Two Quaters 3", 2.0f},
	{(1 << 12) + 13, "13_A", "13_B", "Two Quaters 4", 2.0f},
	{(1 << 12) + 14, "14_A", "14_B", "Rail to Rail 1", 2.0f},
	{(1 << 12) + 15, "15_A", "15_B", "Rail to Rail 2", 2.0f},
	{(1 << 12) + 16, "16_A", "16_B", "Over the corner", 2.0f},
	{(1 << 12) + 17, "17_A", "17_B", "Back over the corner", 2.0f},
	{(1 << 12) + 18, "18_A", "18_B", "Curve to curve", 2.0f},
	{(1 << 12) + 19, "19_A", "19_B", "Curve from curve", 2.0f},
	{(1 << 12) + 20, "20_A", "20_B", "Vert top over stairs", 2.0f},
	{(1 << 12) + 21, "21_A", "21_B", "Rail to rail 3", 2.0f},
	{(1 << 12) + 22, "22_A", "22_B", "Rail to rail 4", 2.0f},
	{(1 << 12) + 23, "23_A", "23_B", "Rail to rail 5", 2.0f},
	{(1 << 12) + 24, "24_A", "24_B", "Bowl exit 1", 2.0f},
	{(1 << 12) + 25, "25_A", "25_B", "Bowl exit 2", 2.0f},
	{(1 << 12) + 26, "26_A", "26_B", "Bowl exit 3", 2.0f},
	{(1 << 12) + 27, "27_A", "27_B", "Bowl exit 4", 2.0f},
	{(1 << 12) + 28, "28_A", "28_B", "Bowl enter 1", 2.0f},
	{(1 << 12) + 29, "29_A", "29_B", "Bowl enter 2", 2.0f},
	{(1 << 12) + 30, "30_A", "30_B", "Bowl enter 3", 2.0f},
	{(1 << 12) + 31, "31_A", "31_B", "Bowl enter 4", 2.0f},
	{-1, nullptr, nullptr, nullptr, 0.0f},
};

// The leading const applies to the nodes, and constexpr makes the pointer itself constant, which
// lets the constexpr s_worldInfo copy its value. Null here and a count of 0 in nNumCamPathNodes
// together say that the park has no camera path. Raising the count alone would send a loop over
// the nodes through a null pointer.
static constexpr const CamPathNode* g_pCamPath = nullptr;
// s_worldInfo copies this vector's value, so it has to be constexpr: a plain const object of class
// type can't be read while a constexpr object is being initialised. s_pMissionList gets by with
// constinit const because only its address is taken, and the address of a static object is itself
// a constant expression.
static constexpr VL::Vec3 v3CamPathLookAt(0.0f, 0.0f, 0.0f);

// id, name, extra text id, type, time limit, bronze, silver, gold, trick a, trick b, required count,
// ghost distance offset, demonstration file; start frame, unlock price, reward, modifiers
static constinit const MissionInfo s_pMissionList[] =
{
	{102, WString(L"Over the Spine"), 0, eMissionFollowLeader, 0.0f, 50, 75, 100, 0, 0, 0, 0.0f, "motsp.bin",
		VL::k_mFrameIdentity, 0, 542, g_pDefaultMissionModifiers},
	{103, WString(L"Blunt Lip"), 0, eMissionRepeatGhost, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "mbl.bin",
		VL::k_mFrameIdentity, 270, 590, g_pDefaultMissionModifiers},
	{104, WString(L"Stair Gap"), 0, eMissionFollowLeader, 0.0f, 50, 75, 100, 0, 0, 0, -1.0f, "msg.bin",
		VL::k_mFrameIdentity, 294, 643, g_pDefaultMissionModifiers},
	{105, WString(L"Up and Over"), 0, eMissionFollowLeader, 0.0f, 50, 75, 100, 0, 0, 0, 0.0f, "muao.bin",
		VL::k_mFrameIdentity, 321, 701, g_pDefaultMissionModifiers},
	{21, WString(L"15 Seconds to Score"), 0, eMissionScore, 15.0f, 200, 400, 800, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(-0.650421f, 0.0f, 0.759574f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(-0.759574f, 0.0f, -0.650421f)), VL::Vec3(142.392465f, 1.877716f, 124.915092f)), 349, 764, g_pDefaultMissionModifiers},
	{106, WString(L"Blunt Slide the Ledge"), 0, eMissionRepeatGhost, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "mbstl.bin",
		VL::k_mFrameIdentity, 381, 832, g_pDefaultMissionModifiers},
	{107, WString(L"Ollie to Vert Stairs Rail"), 0, eMissionRepeatGhost, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "motvsr.bin",
		VL::k_mFrameIdentity, 415, 907, g_pDefaultMissionModifiers},
	{108, WString(L"Coast to Coast"), 0, eMissionFollowLeader, 0.0f, 50, 75, 100, 0, 0, 0, 2.0f, "mctc.bin",
		VL::k_mFrameIdentity, 452, 988, g_pDefaultMissionModifiers},
	{109, WString(L"Tail slide down vert stairs"), 0, eMissionRepeatGhost, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "mtsdvs.bin",
		VL::k_mFrameIdentity, 492, 1076, g_pDefaultMissionModifiers},
	{22, WString(L"30 Seconds to Score"), 0, eMissionScore, 30.0f, 600, 1200, 2400, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(0.832966f, 0.0f, -0.553324f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(0.553324f, 0.0f, 0.832966f)), VL::Vec3(-196.188463f, 21.708572f, 137.230107f)), 537, 1173, g_pDefaultMissionModifiers},
	{110, WString(L"Tails from the Begining"), 0, eMissionGrindCount, 0.0f, 60, 40, 20, 5, 5, 5, 0.0f, "mtftb.bin",
		VL::k_mFrameIdentity, 585, 1278, g_pDefaultMissionModifiers},
	{111, WString(L"Three laps to go"), 0, eMissionFollowLeader, 0.0f, 50, 75, 100, 0, 0, 0, 0.0f, "mtltg.bin",
		VL::k_mFrameIdentity, 637, 1392, g_pDefaultMissionModifiers},
	{112, WString(L"Salad to Stairs Rail"), 0, eMissionRepeatGhost, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "mstsr.bin",
		VL::k_mFrameIdentity, 694, 1517, g_pDefaultMissionModifiers},
	{113, WString(L"Ramp to Ledge to Ramp"), 0, eMissionRepeatGhost, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "mrtltr.bin",
		VL::k_mFrameIdentity, 756, 1652, g_pDefaultMissionModifiers},
	{23, WString(L"60 Seconds to Score"), 0, eMissionScore, 60.0f, 1200, 2400, 4800, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(0.899101f, 0.0f, 0.437742f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(-0.437742f, 0.0f, 0.899101f)), VL::Vec3(-60.253131f, 15.752116f, -47.55616f)), 824, 1800, g_pDefaultMissionModifiers},
	{114, WString(L"Up, Down and Back"), 0, eMissionRepeatGhost, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "mudab.bin",
		VL::k_mFrameIdentity, 898, 1962, g_pDefaultMissionModifiers},
	{115, WString(L"Smith-ereens"), 0, eMissionRepeatGhost, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "mse.bin",
		VL::k_mFrameIdentity, 978, 2137, g_pDefaultMissionModifiers},
	{116, WString(L"Decend into Darkness"), 0, eMissionRepeatGhost, 0.0f, 70, 85, 100, 0, 0, 0, -1.5f, "mdid.bin",
		VL::k_mFrameIdentity, 1066, 2329, g_pDefaultMissionModifiers},
	{117, WString(L"Slippery Wall"), 0, eMissionRepeatGhost, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "msw.bin",
		VL::k_mFrameIdentity, 1161, 2537, g_pDefaultMissionModifiers},
};

// The counts 14 and 19 must follow the start and mission arrays. Mission ids 21, 22 and 23 recur
// in the other parks, so a mission id identifies a mission only together with its park. In those
// three, silver is twice bronze and gold twice silver, as in 200, 400, 800. Mission 102 has unlock
// price 0, and prices and rewards climb from row to row. The specular matrix takes (x, y, z) to
// (-z, y, -x) and is symmetric, so rows and columns read alike. The cube maps come from
// skatepark01spec files although the park's own files are numbered 02.
static constexpr WorldInfo s_worldInfo =
{
	.szDisplayName = "Skatepark: Inbound",
	.szDescription = "Inbound skatepark",
	.szParkFile = "skatepark02.bin",
	.szOctreeFile = "skatepark02_octree.bin",
	.szLoadScreen = "loadscreen02.jpg",
	.szTabletLoadScreen = "loadscreenipadretina02.jpg",
	.nContentPackId = 3,
	.nNumStartPositions = 14,
	.pStartPositions = s_pvStartPositions,
	.pGapList = s_pGapList,
	.nNumCamPathNodes = 0,
	.pCamPath = g_pCamPath,
	.v3CamPathLookAt = v3CamPathLookAt,
	.pMissionList = s_pMissionList,
	.nNumMissions = 19,
	.nNumTutorialMissions = 0,
	.fSkyAngle = 90.0f,
	.fGamma = 1.0f,
	.pszSkyImages = {"skatepark02sky_05.jpg", "skatepark02sky_06.jpg", "skatepark02sky_02.jpg", "skatepark02sky_01.jpg", "skatepark02sky_03.jpg"},
	.pszCubeMap = {"skatepark01spec_05.jpg", "skatepark01spec_06.jpg", "skatepark01spec_02.jpg", "skatepark01spec_01.jpg", "skatepark01spec_03.jpg", "skatepark01spec_04.jpg"},
	.pszCubeMap2 = {"skatepark01spec_05b.jpg", "skatepark01spec_06b.jpg", "skatepark01spec_02b.jpg", "skatepark01spec_01b.jpg", "skatepark01spec_03b.jpg", "skatepark01spec_04b.jpg"},
	.pfSpecularRotation = {0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f},
	.v3LightDir = VL::Vec3(-0.590999f, 0.47084f, 0.655004f),
	.pfAmbientLight = {0.0f, 0.0f, 0.0f},
	.pfClearColour = {0.0f, 0.0f, 0.0f, 0.0f},
	.szSignageMeshFile = "skatepark02_signage.bin",
	.pszLeaderboardIds =
	{
		"LEVEL_02_BEST_TRICK",
		"LEVEL_02_BEST_FLOW",
		"LEVEL_02_BEST_SCORE_IN_15_SECONDS",
		"LEVEL_02_BEST_SCORE_IN_30_SECONDS",
		"LEVEL_02_BEST_SCORE_IN_60_SECONDS",
		"LEVEL_02_BEST_SLS_SCORE",
	},
	.nFlags = k_nWorldFlagSkyBox | k_nWorldFlagTabletLoadScreen,
};

} // namespace NS_WORLD_ID_INBOUND
