// Park 22 (Havasu): constant data of one row of the park table.
// Included once, by world/WorldInfo.cpp, so that the whole table is constant-initialised.
#pragma once

#include "world/WorldInfo.h"

namespace NS_WORLD_ID_HAVASU
{

static constexpr StartPosition s_pvStartPositions[] =
{
	{{-176.437217f, 22.357686f, -66.668919f}, {0.0f, 1.982136f, 0.0f}, {-171.854287f, 27.957686f, -64.669731f}},
	{{21.25672f, 16.028264f, 105.725856f}, {0.0f, 2.25155f, 0.0f}, {25.142213f, 21.628264f, 108.87275f}},
	{{-126.043301f, 1.787577f, -108.412287f}, {0.0f, 1.446568f, 0.0f}, {-121.081833f, 7.387577f, -109.031832f}},
	{{162.596579f, 9.316835f, -180.475537f}, {0.0f, -0.658412f, 0.0f}, {159.537271f, 14.916835f, -184.430361f}},
	{{225.890474f, 11.193497f, -211.822961f}, {0.0f, 2.21956f, 0.0f}, {229.874631f, 16.793497f, -208.801952f}},
	{{-159.649182f, 7.912506f, 212.482097f}, {0.0f, 0.838005f, 0.0f}, {-155.932632f, 13.512506f, 209.137362f}},
	{{90.866807f, 11.541415f, -72.15381f}, {0.0f, 0.205163f, 0.0f}, {91.885441f, 17.141415f, -77.048949f}},
	{{49.630691f, 2.477818f, -192.653911f}, {0.0f, 2.277942f, 0.0f}, {53.431788f, 8.077818f, -189.405578f}},
	{{86.812881f, 12.811996f, 208.786744f}, {0.0f, -1.855428f, 0.0f}, {82.014055f, 18.411996f, 210.190764f}},
	{{-185.024668f, 18.116717f, 114.30376f}, {0.0f, 0.841078f, 0.0f}, {-181.297857f, 23.716717f, 110.970461f}},
	{{36.062413f, 19.044654f, 77.684007f}, {0.0f, -1.06105f, 0.0f}, {31.698071f, 24.644654f, 75.244228f}},
	{{124.071712f, 5.473333f, -157.062667f}, {0.0f, -2.224122f, 0.0f}, {120.101378f, 11.073333f, -154.023514f}},
};

// An id is a block number shifted left by 12 plus the gap's index: 23 << 12 is 94208, so these ids
// run from 94208 to 94223. The block is 23 although the park is number 22. The low 12 bits hold
// indices up to 4095; a larger one would run into the next block. s_worldInfo is given no gap
// count, so the row with id -1 marks the end and must stay last. The six hip gaps carry 0.8 in the
// last field, the others 2.0.
static constexpr GapInfo s_pGapList[] =
{
	{(23 << 12) + 0, "0_A", "0_B", "Big Stairs", 2.0f},
	{(23 << 12) + 1, "1_A", "G_1_B", "Over Fence to Rail", 2.0f},
	{(23 << 12) + 2, "2_A", "2_B", "Over the Hip A", 0.8f},
	{(23 << 12) + 3, "3_A", "3_B", "Over the Hip B", 0.8f},
	{(23 << 12) + 4, "4_A", "4_B", "Over the Hip C", 0.8f},
	{(23 << 12) + 5, "5_A", "5_B", "Over the Hip D", 0.8f},
	{(23 << 12) + 6, "6_A", "6_B", "Over the Hip E", 0.8f},
	{(23 << 12) + 7, "7_A", "7_B", "Over the Hip F", 0.8f},
	{(23 << 12) + 8, "8_A", "8_B", "Helmet Grind", 2.0f},
	{(23 << 12) + 9, "9_A", "9_B", "Top to Bottom", 2.0f},
	{(23 << 12) + 10, "G_10_A", "G_10_B", "Rail to Rail A", 2.0f},
	{(23 << 12) + 11, "G_11_A", "G_11_B", "Rail to Rail B", 2.0f},
	{(23 << 12) + 12, "12_A", "G_12_B", "Ramp to Rail", 2.0f},
	{(23 << 12) + 13, "13_A", "13_B", "Hut to Hut A", 2.0f},
	{(23 << 12) + 14, "14_A", "14_B", "Hut to Hut B", 2.0f},
	{(23 << 12) + 15, "15_A", "15_B", "Bottom to Top", 2.0f},
	{-1, nullptr, nullptr, nullptr, 0.0f},
};

// There is no camera path, so this null pointer goes with nNumCamPathNodes = 0 in s_worldInfo. A
// path needs a node array, its address here and the matching count there, changed together,
// because the pointer carries no length.
static constexpr const CamPathNode* g_pCamPath = nullptr;
// In ".v3CamPathLookAt = v3CamPathLookAt" below, the left side names the WorldInfo member and the
// right side finds this constant in the namespace, so the equal names do not clash.
static constexpr VL::Vec3 v3CamPathLookAt(0.0f, 0.0f, 0.0f);

// id, name, extra text id, type, time limit, bronze, silver, gold, trick a, trick b, required count,
// ghost distance offset, demonstration file; start frame, unlock price, reward, modifiers
static constinit const MissionInfo s_pMissionList[] =
{
	{1701, WString(L"Grind Gap"), 0, eMissionFollowLeader, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "h_gg.bin",
		VL::k_mFrameIdentity, 248, 542, g_pDefaultMissionModifiers},
	{1700, WString(L"5 Board Slides"), 0, eMissionGrindCount, 0.0f, 60, 40, 20, 4, 3, 5, 0.0f, "h_5bs.bin",
		VL::k_mFrameIdentity, 270, 590, g_pDefaultMissionModifiers},
	{21, WString(L"15 Seconds to Score"), 0, eMissionScore, 15.0f, 600, 1200, 2400, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(-0.399838f, 0.0f, 0.916586f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(-0.916586f, 0.0f, -0.399838f)), VL::Vec3(-176.437217f, 22.357686f, -66.668919f)), 294, 643, g_pDefaultMissionModifiers},
	{1704, WString(L"Helmet Drop In"), 0, eMissionFollowLeader, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "h_hdi.bin",
		VL::k_mFrameIdentity, 321, 701, g_pDefaultMissionModifiers},
	{1702, WString(L"Blind Drop"), 0, eMissionFollowLeader, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "h_bd.bin",
		VL::k_mFrameIdentity, 349, 764, g_pDefaultMissionModifiers},
	{22, WString(L"30 Seconds to Score"), 0, eMissionScore, 30.0f, 950, 1900, 3800, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(-0.629379f, 0.0f, 0.777099f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(-0.777099f, 0.0f, -0.629379f)), VL::Vec3(21.25672f, 16.028264f, 105.725856f)), 381, 832, g_pDefaultMissionModifiers},
	{1706, WString(L"Over Hanging"), 0, eMissionFollowLeader, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "h_oh.bin",
		VL::k_mFrameIdentity, 415, 907, g_pDefaultMissionModifiers},
	{1699, WString(L"Manual Up and Down"), 0, eMissionRepeatGhost, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "h_muad.bin",
		VL::k_mFrameIdentity, 452, 988, g_pDefaultMissionModifiers},
	{23, WString(L"60 Seconds to Score"), 0, eMissionScore, 60.0f, 1625, 3250, 6500, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(0.123909f, 0.0f, 0.992294f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(-0.992294f, 0.0f, 0.123909f)), VL::Vec3(-126.043301f, 1.787577f, -108.412287f)), 492, 1076, g_pDefaultMissionModifiers},
	{1703, WString(L"Three Trick Line"), 0, eMissionRepeatGhost, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "h_ttl.bin",
		VL::k_mFrameIdentity, 537, 1173, g_pDefaultMissionModifiers},
	{1705, WString(L"Fence and In"), 0, eMissionFollowLeader, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "h_fai.bin",
		VL::k_mFrameIdentity, 585, 1278, g_pDefaultMissionModifiers},
};

// nNumStartPositions and nNumMissions must equal the array lengths, 12 and 11 here: a count too
// large lets a loop read past the end, one too small hides the last rows. The initialisers must
// keep the order in which WorldInfo declares its members, as C++ requires. An image's file number
// is not its slot: the sky and the cube map both begin 01, 03, 04, 02. The null tablet load screen
// goes with k_nWorldFlagTabletLoadScreen being left out of nFlags.
static constexpr WorldInfo s_worldInfo =
{
	.szDisplayName = "Havasu",
	.szDescription = "Havasu",
	.szParkFile = "havasu.bin",
	.szOctreeFile = "havasu_octree.bin",
	.szLoadScreen = "havasu.jpg",
	.szTabletLoadScreen = nullptr,
	.nContentPackId = 38,
	.nNumStartPositions = 12,
	.pStartPositions = s_pvStartPositions,
	.pGapList = s_pGapList,
	.nNumCamPathNodes = 0,
	.pCamPath = g_pCamPath,
	.v3CamPathLookAt = v3CamPathLookAt,
	.pMissionList = s_pMissionList,
	.nNumMissions = 11,
	.nNumTutorialMissions = 0,
	.fSkyAngle = 205.0f,
	.fGamma = 1.0f,
	.pszSkyImages = {"havasusky_01.jpg", "havasusky_03.jpg", "havasusky_04.jpg", "havasusky_02.jpg", "havasusky_05.jpg"},
	.pszCubeMap = {"havasu_spec_01.jpg", "havasu_spec_03.jpg", "havasu_spec_04.jpg", "havasu_spec_02.jpg", "havasu_spec_06.jpg", "havasu_spec_05.jpg"},
	.pszCubeMap2 = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
	.pfSpecularRotation = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f},
	.v3LightDir = VL::Vec3(0.0f, 1.0f, 0.0f),
	.pfAmbientLight = {0.0f, 0.0f, 0.0f},
	.pfClearColour = {0.0f, 0.0f, 0.0f, 0.0f},
	.szSignageMeshFile = nullptr,
	.pszLeaderboardIds =
	{
		"LEVEL_HAVASU_BEST_TRICK",
		"LEVEL_HAVASU_BEST_FLOW",
		"LEVEL_HAVASU_BEST_SCORE_IN_15_SECONDS",
		"LEVEL_HAVASU_BEST_SCORE_IN_30_SECONDS",
		"LEVEL_HAVASU_BEST_SCORE_IN_60_SECONDS",
		"LEVEL_HAVASU_BEST_SLS_SCORE",
	},
	.nFlags = k_nWorldFlagSkyBox | k_nWorldFlagFarView,
};

} // namespace NS_WORLD_ID_HAVASU
