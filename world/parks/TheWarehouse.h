// Park 3 (Skatepark: The Warehouse): constant data of one row of the park table.
// Included once, by world/WorldInfo.cpp, so that the whole table is constant-initialised.
#pragma once

#include "world/WorldInfo.h"

namespace NS_WORLD_ID_THE_WAREHOUSE
{

// Defines one park entirely through constant tables, which the WorldInfo record at the end joins
// by pointer and count. One mission also points to its own modifier list, so that list has to be
// declared before the missions. The 15 second mission starts from the second start row, the 30
// second one from the first and the 60 second one from the third, each holding its own copy of the
// position. The third vector of a start row is derived: at (60, 0, 30) with yaw -1.570796, sine is
// -1 and cosine 0, giving (55, 5.6, 30).
static constexpr StartPosition s_pvStartPositions[] =
{
	{{-81.716651f, 0.0f, -59.068581f}, {0.0f, -3.072999f, 0.0f}, {-82.059348f, 5.6f, -54.080339f}},
	{{-1.276118f, 8.959776f, 106.589643f}, {0.0f, -0.33476f, 0.0f}, {-2.918831f, 14.559776f, 101.867197f}},
	{{-23.364689f, 2.565409f, -98.353576f}, {0.0f, -1.013903f, 0.0f}, {-27.609195f, 8.165409f, -100.996333f}},
	{{193.006033f, 17.357663f, 191.33564f}, {0.0f, -2.934265f, 0.0f}, {191.976805f, 22.957663f, 196.228562f}},
	{{-130.335257f, 13.146456f, -210.58795f}, {0.0f, -1.700509f, 0.0f}, {-135.293253f, 18.746456f, -209.941204f}},
	{{60.0f, 0.0f, 30.0f}, {0.0f, -1.570796f, 0.0f}, {55.0f, 5.6f, 30.0f}},
	{{-124.527023f, 21.541402f, -54.404361f}, {0.0f, -1.458601f, 0.0f}, {-129.495587f, 27.141402f, -54.964161f}},
	{{197.456292f, 20.61997f, -117.665547f}, {0.0f, 2.684042f, 0.0f}, {199.665054f, 26.21997f, -113.179862f}},
	{{-145.346495f, 18.46532f, -21.978937f}, {0.0f, -1.444227f, 0.0f}, {-150.306499f, 24.06532f, -22.610097f}},
	{{175.0f, 0.0f, 15.0f}, {0.0f, 0.0f, 0.0f}, {175.0f, 5.6f, 10.0f}},
	{{178.096094f, 4.757765f, 171.915033f}, {0.0f, -1.867709f, 0.0f}, {173.314872f, 10.357765f, 173.37788f}},
	{{-76.306045f, 15.474883f, -168.454676f}, {0.0f, 0.06855f, 0.0f}, {-75.963563f, 21.074883f, -173.442933f}},
};

// With prefix 3 the base is 3 << 12, or 12288, so the 50 gaps run from 12289 to 12341. Numbers 16,
// 32 and 48 are left out; keep existing ids unchanged when inserting a row, as they are written
// out and do not depend on position. The last value varies more than in a uniform table: 0.5 for
// gaps 1 to 4, 0.8 for fourteen others such as 5, 23 and 34 to 41, and 2.0 for the rest. The first
// row has descriptive names where later rows use the number with _A and _B. The -1 row closes the
// list.
static constexpr GapInfo s_pGapList[] =
{
	{(3 << 12) + 1, "_Side2TransitionJ", "_Side2TransitionI", "Transition gap 1a", 0.5f},
	{(3 << 12) + 2, "2_A", "2_B", "Transition gap 1b", 0.5f},
	{(3 << 12) + 3, "3_A", "3_B", "Transition gap 2a", 0.5f},
	{(3 << 12) + 4, "4_A", "4_B", "Transition gap 2b", 0.5f},
	{(3 << 12) + 5, "5_A", "5_B", "Transition gap 4a", 0.8f},
	{(3 << 12) + 6, "6_A", "6_B", "Transition gap 4b", 0.8f},
	{(3 << 12) + 7, "7_A", "7_B", "Transition over the rail A", 2.0f},
	{(3 << 12) + 8, "8_A", "8_B", "Transition over the rail B", 2.0f},
	{(3 << 12) + 9, "9_A", "9_B", "Transition gap 5a", 2.0f},
	{(3 << 12) + 10, "10_A", "10_B", "Transition gap 5b", 2.0f},
	{(3 << 12) + 11, "11_A", "11_B", "Downhill gap", 2.0f},
	{(3 << 12) + 12, "12_A", "12_B", "Long jump", 2.0f},
	{(3 << 12) + 13, "13_A", "13_B", "Up hill", 2.0f},
	{(3 << 12) + 14, "14_A", "14_B", "Big drop to transition", 2.0f},
	{(3 << 12) + 15, "15_A", "15_B", "Spine over the box 1", 2.0f},
	{(3 << 12) + 17, "17_A", "17_B", "Over the box to spine 1", 2.0f},
	{(3 << 12) + 18, "18_A", "18_B", "Spine over the box 2", 2.0f},
	{(3 << 12) + 19, "19_A", "19_B", "Over the box to spine 2", 2.0f},
	{(3 << 12) + 20, "20_A", "20_B", "Spine over the box 3", 2.0f},
	{(3 << 12) + 21, "21_A", "21_B", "Over the box to spine 3", 2.0f},
	{(3 << 12) + 22, "22_A", "22_B", "Spine rail to rail", 2.0f},
	{(3 << 12) + 23, "23_A", "23_B", "Spine gap A", 0.8f},
	{(3 << 12) + 24, "24_A", "24_B", "Spine gap B", 2.0f},
	{(3 << 12) + 25, "25_A", "25_B", "Spine gap C", 2.0f},
	{(3 << 12) + 26, "26_A", "26_B", "Spine gap D", 0.8f},
	{(3 << 12) + 27, "27_A", "27_B", "Spine gap E", 0.8f},
	{(3 << 12) + 28, "28_A", "28_B", "Spine gap F", 2.0f},
	{(3 << 12) + 29, "29_A", "29_B", "Spine gap G", 2.0f},
	{(3 << 12) + 30, "30_A", "30_B", "Spine gap H", 0.8f},
	{(3 << 12) + 31, "31_A", "31_B", "Transition to Rail A", 2.0f},
	{(3 << 12) + 33, "33_A", "33_B", "Transition to Rail B", 2.0f},
	{(3 << 12) + 34, "34_A", "34_B", "Transition gap 6a", 0.8f},
	{(3 << 12) + 35, "35_A", "35_B", "Transition gap 6b", 0.8f},
	{(3 << 12) + 36, "36_A", "36_B", "Transition gap 7a", 0.8f},
	{(3 << 12) + 37, "37_A", "37_B", "Transition gap 7b", 0.8f},
	{(3 << 12) + 38, "38_A", "38_B", "Transition gap 8a", 0.8f},
	{(3 << 12) + 39, "39_A", "39_B", "Transition gap 8b", 0.8f},
	{(3 << 12) + 40, "40_A", "40_B", "Transition gap 9a", 0.8f},
	{(3 << 12) + 41, "41_A", "41_B", "Transition gap 9b", 0.8f},
	{(3 << 12) + 42, "42_A", "42_B", "Corner gap 1a", 2.0f},
	{(3 << 12) + 43, "43_A", "43_B", "Corner gap 1b", 2.0f},
	{(3 << 12) + 44, "44_A", "44_B", "Mini ramp over box", 2.0f},
	{(3 << 12) + 45, "45_A", "45_B", "Box transfer 1a", 2.0f},
	{(3 << 12) + 46, "46_A", "46_B", "Box transfer 1b", 2.0f},
	{(3 << 12) + 47, "47_A", "47_B", "Box far rail 1", 2.0f},
	{(3 << 12) + 49, "49_A", "49_B", "Box far rail 2", 2.0f},
	{(3 << 12) + 50, "50_A", "50_B", "Box transfer 2", 2.0f},
	{(3 << 12) + 51, "51_A", "51_B", "Stair Rail gap 1", 2.0f},
	{(3 << 12) + 52, "52_A", "52_B", "Stair Rail gap 2", 2.0f},
	{(3 << 12) + 53, "53_A", "53_B", "Stair Rail gap 3", 2.0f},
	{-1, nullptr, nullptr, nullptr, 0.0f},
};

// There is no camera path for this park: null here and 0 in nNumCamPathNodes state the same thing
// and must change together. Because the pointer is constexpr, it can be given only a null value or
// the address of an object with static storage, so a path built at run time could not be assigned
// here.
static constexpr const CamPathNode* g_pCamPath = nullptr;
// Companion of the null camera path, set to the origin. s_worldInfo reads it by value while being
// constant-initialised, so it must be defined above that record and remain constexpr. Changing it
// alone adds no camera path, since the node count and pointer are separate settings.
static constexpr VL::Vec3 v3CamPathLookAt(0.0f, 0.0f, 0.0f);

// Used by the mission "Reverse" alone; the other missions here take g_pDefaultMissionModifiers.
// The mission row stores just a pointer, with no length, so the {0u, 0.0f} row ends the list and
// must stay last. The two real ids have the top bit set, 0x80000000 and 0x80000004. That bit keeps
// the first of them apart from the end row: without it, 0 would equal the closing id and the list
// would look empty. Add new modifiers above the closing row, and keep the array ahead of
// s_pMissionList, which names it.
static constexpr MissionModifier g_pTheWarehouseReverseModifiers[] =
{
	{0x80000000u + 0, 1.0f},
	{0x80000000u + 4, 1.0f},
	{0u, 0.0f},
};

// id, name, extra text id, type, time limit, bronze, silver, gold, trick a, trick b, required count,
// ghost distance offset, demonstration file; start frame, unlock price, reward, modifiers
static constinit const MissionInfo s_pMissionList[] =
{
	{134, WString(L"Up and Down"), 0, eMissionFollowLeader, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "tw_uad.bin",
		VL::k_mFrameIdentity, 248, 542, g_pDefaultMissionModifiers},
	{135, WString(L"There and Back"), 0, eMissionFollowLeader, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "tw_tab.bin",
		VL::k_mFrameIdentity, 270, 590, g_pDefaultMissionModifiers},
	{136, WString(L"Swap Sides"), 0, eMissionFollowLeader, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "tw_ss.bin",
		VL::k_mFrameIdentity, 294, 643, g_pDefaultMissionModifiers},
	{21, WString(L"15 Seconds to Score"), 0, eMissionScore, 15.0f, 325, 650, 1300, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(0.944489f, 0.0f, -0.328543f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(0.328543f, 0.0f, 0.944489f)), VL::Vec3(-1.276118f, 8.959776f, 106.589643f)), 321, 701, g_pDefaultMissionModifiers},
	{137, WString(L"Up and Off"), 0, eMissionFollowLeader, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "tw_uao.bin",
		VL::k_mFrameIdentity, 349, 764, g_pDefaultMissionModifiers},
	{138, WString(L"Catch the Rail"), 0, eMissionFollowLeader, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "tw_ctr.bin",
		VL::k_mFrameIdentity, 381, 832, g_pDefaultMissionModifiers},
	{139, WString(L"Hidden Feeble"), 0, eMissionRepeatGhost, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "tw_hf.bin",
		VL::k_mFrameIdentity, 415, 907, g_pDefaultMissionModifiers},
	{22, WString(L"30 Seconds to Score"), 0, eMissionScore, 30.0f, 1000, 2000, 4000, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(-0.997648f, 0.0f, -0.068539f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(0.068539f, 0.0f, -0.997648f)), VL::Vec3(-81.716651f, 0.0f, -59.068581f)), 452, 988, g_pDefaultMissionModifiers},
	{140, WString(L"Use the Stairs"), 0, eMissionFollowLeader, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "tw_uts.bin",
		VL::k_mFrameIdentity, 492, 1076, g_pDefaultMissionModifiers},
	{141, WString(L"Tripple Bench"), 0, eMissionFollowLeader, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "tw_tb.bin",
		VL::k_mFrameIdentity, 537, 1173, g_pDefaultMissionModifiers},
	{142, WString(L"Lip to Stairs"), 0, eMissionFollowLeader, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "tw_lts.bin",
		VL::k_mFrameIdentity, 585, 1278, g_pDefaultMissionModifiers},
	{23, WString(L"60 Seconds to Score"), 0, eMissionScore, 60.0f, 1250, 3500, 7000, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(0.528551f, 0.0f, -0.848901f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(0.848901f, 0.0f, 0.528551f)), VL::Vec3(-23.364689f, 2.565409f, -98.353576f)), 637, 1392, g_pDefaultMissionModifiers},
	{143, WString(L"Laser Smith"), 0, eMissionRepeatGhost, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "tw_ls.bin",
		VL::k_mFrameIdentity, 694, 1517, g_pDefaultMissionModifiers},
	{144, WString(L"Late Nightmare"), 0, eMissionRepeatGhost, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "tw_ln.bin",
		VL::k_mFrameIdentity, 756, 1652, g_pDefaultMissionModifiers},
	{145, WString(L"Reverse"), 0, eMissionRepeatGhost, 0.0f, 70, 85, 100, 0, 0, 0, 1.0f, "tw_r.bin",
		VL::k_mFrameIdentity, 824, 1800, g_pTheWarehouseReverseModifiers},
	{146, WString(L"Grind Salad"), 0, eMissionGrindCount, 0.0f, 60, 40, 20, 15, 15, 3, 0.0f, "tw_gs.bin",
		VL::k_mFrameIdentity, 898, 1962, g_pDefaultMissionModifiers},
	{147, WString(L"Top Shelf"), 0, eMissionFollowLeader, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "tw_ts.bin",
		VL::k_mFrameIdentity, 978, 2137, g_pDefaultMissionModifiers},
	{148, WString(L"Ramp it Up"), 0, eMissionFollowLeader, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "tw_riu.bin",
		VL::k_mFrameIdentity, 1066, 2329, g_pDefaultMissionModifiers},
	{149, WString(L"Duror Parkour"), 0, eMissionFollowLeader, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "tw_dp.bin",
		VL::k_mFrameIdentity, 1161, 2537, g_pDefaultMissionModifiers},
};

// Twelve start rows and 19 missions are counted by hand, so update the numbers along with the
// tables. The missions mix two medal directions: score targets rise, as in 325, 650, 1300, while
// "Grind Salad" falls from 60 through 40 to 20, so thresholds cannot be assumed to ascend.
// k_nWorldFlagSkyBox is not set in nFlags, yet five sky images are still listed, and these come
// from the skatepark01 set while the other assets carry 04. The light points straight along y with
// an ambient level of 0.5 per channel. The nine specular rotation values form a 3x3 identity
// matrix, meaning no rotation.
static constexpr WorldInfo s_worldInfo =
{
	.szDisplayName = "Skatepark: The Warehouse",
	.szDescription = "Indoor Skatepark",
	.szParkFile = "skatepark04.bin",
	.szOctreeFile = "skatepark04_octree.bin",
	.szLoadScreen = "loadscreen04.jpg",
	.szTabletLoadScreen = "loadscreenipadretina04.jpg",
	.nContentPackId = 6,
	.nNumStartPositions = 12,
	.pStartPositions = s_pvStartPositions,
	.pGapList = s_pGapList,
	.nNumCamPathNodes = 0,
	.pCamPath = g_pCamPath,
	.v3CamPathLookAt = v3CamPathLookAt,
	.pMissionList = s_pMissionList,
	.nNumMissions = 19,
	.nNumTutorialMissions = 0,
	.fSkyAngle = 0.0f,
	.fGamma = 1.0f,
	.pszSkyImages = {"skatepark01sky_05.jpg", "skatepark01sky_06.jpg", "skatepark01sky_02.jpg", "skatepark01sky_01.jpg", "skatepark01sky_03.jpg"},
	.pszCubeMap = {"skatepark04spec_01.jpg", "skatepark04spec_03.jpg", "skatepark04spec_04.jpg", "skatepark04spec_02.jpg", "skatepark04spec_06.jpg", "skatepark04spec_05.jpg"},
	.pszCubeMap2 = {"skatepark04spec_01b.jpg", "skatepark04spec_03b.jpg", "skatepark04spec_04b.jpg", "skatepark04spec_02b.jpg", "skatepark04spec_06b.jpg", "skatepark04spec_05b.jpg"},
	.pfSpecularRotation = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f},
	.v3LightDir = VL::Vec3(0.0f, 1.0f, 0.0f),
	.pfAmbientLight = {0.5f, 0.5f, 0.5f},
	.pfClearColour = {0.0f, 0.0f, 0.0f, 0.0f},
	.szSignageMeshFile = "skatepark04_signage.bin",
	.pszLeaderboardIds =
	{
		"LEVEL_04_BEST_TRICK",
		"LEVEL_04_BEST_FLOW",
		"LEVEL_04_BEST_SCORE_IN_15_SECONDS",
		"LEVEL_04_BEST_SCORE_IN_30_SECONDS",
		"LEVEL_04_BEST_SCORE_IN_60_SECONDS",
		"LEVEL_04_BEST_SLS_SCORE",
	},
	.nFlags = k_nWorldFlagTabletLoadScreen,
};

} // namespace NS_WORLD_ID_THE_WAREHOUSE
