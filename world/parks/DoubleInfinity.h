// Park 4 (Skatepark: Double Infinity): constant data of one row of the park table.
// Included once, by world/WorldInfo.cpp, so that the whole table is constant-initialised.
#pragma once

#include "world/WorldInfo.h"

namespace NS_WORLD_ID_DOUBLE_INFINITY
{

// Each row holds a position, a turn whose y is the heading in radians, and a second point derived
// from the first two: 5 units ahead and 5.6 up, where ahead is (sin h, 0, -cos h). In the first
// row h is 1.212921, so x gains 4.683, y gains 5.6 and z loses 1.751. When a position or heading
// changes, the second point has to be worked out again. The first three rows also appear as the
// start frames of the three timed score missions below, with the heading written out as a
// rotation, so those need the same edit.
static constexpr StartPosition s_pvStartPositions[] =
{
	{{-37.860045f, 23.438522f, 54.374412f}, {0.0f, 1.212921f, 0.0f}, {-33.176829f, 29.038522f, 52.622987f}},
	{{4.254161f, 4.913572f, 158.4585f}, {0.0f, 2.167222f, 0.0f}, {8.390904f, 10.513572f, 161.266944f}},
	{{-139.378458f, 15.787149f, 96.159177f}, {0.0f, 1.351098f, 0.0f}, {-134.498642f, 21.387149f, 95.069501f}},
	{{148.371478f, 20.36215f, -62.59921f}, {0.0f, 0.03528f, 0.0f}, {148.547841f, 25.96215f, -67.596099f}},
	{{105.894756f, 3.864969f, -227.185385f}, {0.0f, -2.177652f, 0.0f}, {101.78753f, 9.464969f, -224.333948f}},
	{{161.444752f, 8.128892f, -94.599599f}, {0.0f, -2.401075f, 0.0f}, {158.071402f, 13.728892f, -90.909002f}},
	{{-181.945615f, 23.249782f, -215.752602f}, {0.0f, 3.03924f, 0.0f}, {-181.434745f, 28.849782f, -210.778769f}},
	{{25.089884f, 6.314747f, -232.351653f}, {0.0f, 2.397983f, 0.0f}, {28.47463f, 11.914747f, -228.671504f}},
	{{-52.943547f, 22.787377f, -211.914615f}, {0.0f, 1.869208f, 0.0f}, {-48.164524f, 28.387377f, -210.444603f}},
	{{77.23529f, 19.507726f, -4.287412f}, {0.0f, 1.37217f, 0.0f}, {82.136983f, 25.107726f, -5.274026f}},
	{{-28.75136f, 6.025258f, -176.738619f}, {0.0f, -0.173696f, 0.0f}, {-29.61548f, 11.625258f, -181.663383f}},
	{{113.513228f, 0.982034f, -166.214025f}, {0.0f, 2.630221f, 0.0f}, {115.960097f, 6.582034f, -161.853655f}},
	{{15.70804f, 13.528769f, 51.330197f}, {0.0f, -2.211571f, 0.0f}, {11.699876f, 19.128769f, 54.31928f}},
};

// An id is the park number shifted up 12 bits plus the gap's number, so the first is 16384 + 1 =
// 16385, and numbers up to 4095 fit without reaching the next park's range. The same number begins
// both volume names, which must match volumes in the park. Numbers 16 and 32 are not used, so the
// position in the list is not simply the number less one: number 17 is at index 15. GapJumpQuery
// reports that index, not the id, so inserting a row shifts the results for those after it. The
// list carries no count; the row with id -1 ends it and must stay last.
static constexpr GapInfo s_pGapList[] =
{
	{(4 << 12) + 1, "1_A", "1_B", "Triangle to Rail", 2.0f},
	{(4 << 12) + 2, "2_A", "2_B", "Rail to Rail 1a", 2.0f},
	{(4 << 12) + 3, "3_A", "3_B", "Rail to Rail 1b", 2.0f},
	{(4 << 12) + 4, "4_A", "4_B", "Rail to Rail 2a", 2.0f},
	{(4 << 12) + 5, "5_A", "5_B", "Rail to Rail 2b", 2.0f},
	{(4 << 12) + 6, "6_A", "6_B", "Rail to Rail 3a", 2.0f},
	{(4 << 12) + 7, "7_A", "7_B", "Rail to Rail 3b", 2.0f},
	{(4 << 12) + 8, "8_A", "8_B", "Rail to Rail 4a", 2.0f},
	{(4 << 12) + 9, "9_A", "9_B", "Rail to Rail 4b", 2.0f},
	{(4 << 12) + 10, "10_A", "10_B", "Ramp to Rail A", 2.0f},
	{(4 << 12) + 11, "11_A", "11_B", "Ramp to Rail B", 2.0f},
	{(4 << 12) + 12, "12_A", "12_B", "Ramp to Rail C", 2.0f},
	{(4 << 12) + 13, "13_A", "13_B", "Ramp to Ledge", 2.0f},
	{(4 << 12) + 14, "14_A", "14_B", "Ledge to Ledge", 2.0f},
	{(4 << 12) + 15, "15_A", "15_B", "Bowl Hop A", 2.0f},
	{(4 << 12) + 17, "17_A", "17_B", "Bowl Hop B", 2.0f},
	{(4 << 12) + 18, "18_A", "18_B", "Bowl Hop C", 2.0f},
	{(4 << 12) + 19, "19_A", "19_B", "To Stair Rail", 2.0f},
	{(4 << 12) + 20, "20_A", "20_B", "Carve Gap", 0.8f},
	{(4 << 12) + 21, "21_A", "21_B", "Hip transfer A", 0.8f},
	{(4 << 12) + 22, "22_A", "22_B", "Hip transfer B", 0.8f},
	{(4 << 12) + 23, "23_A", "23_B", "Bowl To Rail A", 2.0f},
	{(4 << 12) + 24, "24_A", "24_B", "Bowl To Rail B", 2.0f},
	{(4 << 12) + 25, "25_A", "25_B", "Bowl To Rail C", 2.0f},
	{(4 << 12) + 26, "26_A", "26_B", "Bowl To Rail D", 2.0f},
	{(4 << 12) + 27, "27_A", "27_B", "Bowl To Triangle A", 2.0f},
	{(4 << 12) + 28, "28_A", "28_B", "Bowl To Triangle B", 2.0f},
	{(4 << 12) + 29, "29_A", "29_B", "Top To Triangle", 2.0f},
	{(4 << 12) + 30, "30_A", "30_B", "Triangle To  Top", 2.0f},
	{(4 << 12) + 31, "31_A", "31_B", "Bowl to Outer Ledge", 2.0f},
	{(4 << 12) + 33, "33_A", "33_B", "Top to Top A", 2.0f},
	{(4 << 12) + 34, "34_A", "34_B", "Top to Top B", 2.0f},
	{(4 << 12) + 35, "35_A", "35_B", "Top to Bowl", 2.0f},
	{-1, nullptr, nullptr, nullptr, 0.0f},
};

// This park has no camera path. The null pointer goes with the node count of 0 in s_worldInfo, and
// the two have to change together: a count above zero would promise nodes that do not exist.
static constexpr const CamPathNode* g_pCamPath = nullptr;
// Only fills its field of the park record, as there is no path to look from.
static constexpr VL::Vec3 v3CamPathLookAt(0.0f, 0.0f, 0.0f);

// Pairs of a key and a value for mission 165, the last in the list. A mission stores just the
// pointer, with no length beside it, so the pair with key 0 marks the end and 0 cannot serve as a
// real key. The first key has its top bit set and 360 in the bits below, the same form the next
// two lists write as a sum.
static constexpr MissionModifier g_pDIDIModifiers[] =
{
	{0x80000168u, 1.0f},
	{1u, 5.0f},
	{0u, 0.0f},
};

// Missions 159 and 160 both point here, so a change to a value affects the two of them; to alter
// one alone, give it a list of its own. The sum comes to 0x8000001F, and the unsigned suffix keeps
// it in 32 unsigned bits.
static constexpr MissionModifier g_pDIOverBoxModifiers[] =
{
	{0x80000000u + 31, 1.0f},
	{0u, 0.0f},
};

// Belongs to mission 157. Its second pair uses the same key 1 as the list of mission 165, but with
// 2 in place of 5. As above, new pairs go before the closing zero.
static constexpr MissionModifier g_pDICutCornersModifiers[] =
{
	{0x80000000u + 32, 1.0f},
	{1u, 2.0f},
	{0u, 0.0f},
};

// id, name, extra text id, type, time limit, bronze, silver, gold, trick a, trick b, required count,
// ghost distance offset, demonstration file; start frame, unlock price, reward, modifiers
static constinit const MissionInfo s_pMissionList[] =
{
	{150, WString(L"Raised Inward Heel"), 0, eMissionRepeatGhost, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "di_rih.bin",
		VL::k_mFrameIdentity, 248, 542, g_pDefaultMissionModifiers},
	{151, WString(L"In, Around and Out"), 0, eMissionFollowLeader, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "di_iaao.bin",
		VL::k_mFrameIdentity, 270, 590, g_pDefaultMissionModifiers},
	{152, WString(L"Second Thought"), 0, eMissionFollowLeader, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "di_st.bin",
		VL::k_mFrameIdentity, 294, 643, g_pDefaultMissionModifiers},
	{21, WString(L"15 Seconds to Score"), 0, eMissionScore, 15.0f, 250, 500, 1000, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(0.350285f, 0.0f, 0.936643f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(-0.936643f, 0.0f, 0.350285f)), VL::Vec3(-37.860045f, 23.438522f, 54.374412f)), 321, 701, g_pDefaultMissionModifiers},
	{153, WString(L"The Other Ledge"), 0, eMissionFollowLeader, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "di_tol.bin",
		VL::k_mFrameIdentity, 349, 764, g_pDefaultMissionModifiers},
	{154, WString(L"On the Box"), 0, eMissionRepeatGhost, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "di_otb.bin",
		VL::k_mFrameIdentity, 381, 832, g_pDefaultMissionModifiers},
	{155, WString(L"Big Steps"), 0, eMissionRepeatGhost, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "di_bs.bin",
		VL::k_mFrameIdentity, 415, 907, g_pDefaultMissionModifiers},
	{22, WString(L"30 Seconds to Score"), 0, eMissionScore, 30.0f, 750, 1500, 3000, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(-0.561689f, 0.0f, 0.827349f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(-0.827349f, 0.0f, -0.561689f)), VL::Vec3(4.254161f, 4.913572f, 158.4585f)), 452, 988, g_pDefaultMissionModifiers},
	{156, WString(L"Bowl to Bowl"), 0, eMissionFollowLeader, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "di_btb.bin",
		VL::k_mFrameIdentity, 492, 1076, g_pDefaultMissionModifiers},
	{157, WString(L"Cutting Corners"), 0, eMissionRepeatGhost, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "di_cc.bin",
		VL::k_mFrameIdentity, 537, 1173, g_pDICutCornersModifiers},
	{158, WString(L"Gap, Stair and Rail"), 0, eMissionFollowLeader, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "di_gsar.bin",
		VL::k_mFrameIdentity, 585, 1278, g_pDefaultMissionModifiers},
	{23, WString(L"60 Seconds to Score"), 0, eMissionScore, 60.0f, 1250, 2500, 5000, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(0.217935f, 0.0f, 0.975963f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(-0.975963f, 0.0f, 0.217935f)), VL::Vec3(-139.378458f, 15.787149f, 96.159177f)), 637, 1392, g_pDefaultMissionModifiers},
	{159, WString(L"The Right Angle"), 0, eMissionFollowLeader, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "di_tra.bin",
		VL::k_mFrameIdentity, 694, 1517, g_pDIOverBoxModifiers},
	{160, WString(L"Over the Box"), 0, eMissionRepeatGhost, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "di_otb2.bin",
		VL::k_mFrameIdentity, 756, 1652, g_pDIOverBoxModifiers},
	{161, WString(L"Back to Front"), 0, eMissionRepeatGhost, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "di_btf.bin",
		VL::k_mFrameIdentity, 824, 1800, g_pDefaultMissionModifiers},
	{162, WString(L"Flatland Fun"), 0, eMissionRepeatGhost, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "di_ff.bin",
		VL::k_mFrameIdentity, 898, 1962, g_pDefaultMissionModifiers},
	{163, WString(L"Rollercoaster"), 0, eMissionFollowLeader, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "di_r.bin",
		VL::k_mFrameIdentity, 978, 2137, g_pDefaultMissionModifiers},
	{164, WString(L"Crooked Rail"), 0, eMissionFollowLeader, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "di_cr.bin",
		VL::k_mFrameIdentity, 1066, 2329, g_pDefaultMissionModifiers},
	{165, WString(L"Double Infinity"), 0, eMissionFollowLeader, 0.0f, 70, 85, 100, 0, 0, 0, 5.0f, "di_di.bin",
		VL::k_mFrameIdentity, 1161, 2537, g_pDIDIModifiers},
};

// The park's row, tying the tables above together by pointer; they have static storage, so the
// pointers stay valid for the whole run. The counts are typed by hand and must follow the arrays:
// 13 start positions and 19 missions. Designated initialisers have to keep the order in which
// WorldInfo declares its fields. File names and leaderboard ids say 05 although the park number is
// 4. The identity specular rotation leaves the eye position unturned in UpdateShaderForRender.
// Without the street league flag, SwapSignage puts new signage into a separate texture and not
// into one of the park's own.
static constexpr WorldInfo s_worldInfo =
{
	.szDisplayName = "Skatepark: Double Infinity",
	.szDescription = "Double Infinity Bowls skatepark",
	.szParkFile = "skatepark05.bin",
	.szOctreeFile = "skatepark05_octree.bin",
	.szLoadScreen = "loadscreen05.jpg",
	.szTabletLoadScreen = "loadscreenipadretina05.jpg",
	.nContentPackId = 7,
	.nNumStartPositions = 13,
	.pStartPositions = s_pvStartPositions,
	.pGapList = s_pGapList,
	.nNumCamPathNodes = 0,
	.pCamPath = g_pCamPath,
	.v3CamPathLookAt = v3CamPathLookAt,
	.pMissionList = s_pMissionList,
	.nNumMissions = 19,
	.nNumTutorialMissions = 0,
	.fSkyAngle = -90.0f,
	.fGamma = 1.0f,
	.pszSkyImages = {"skatepark05sky_02.jpg", "skatepark05sky_05.jpg", "skatepark05sky_01.jpg", "skatepark05sky_04.jpg", "skatepark05sky_03.jpg"},
	.pszCubeMap = {"skatepark05spec_01.jpg", "skatepark05spec_03.jpg", "skatepark05spec_04.jpg", "skatepark05spec_02.jpg", "skatepark05spec_06.jpg", "skatepark05spec_05.jpg"},
	.pszCubeMap2 = {"skatepark05spec_01b.jpg", "skatepark05spec_03b.jpg", "skatepark05spec_04b.jpg", "skatepark05spec_02b.jpg", "skatepark05spec_06b.jpg", "skatepark05spec_05b.jpg"},
	.pfSpecularRotation = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f},
	.v3LightDir = VL::Vec3(0.010779f, 0.389636f, -0.920906f),
	.pfAmbientLight = {0.0f, 0.0f, 0.0f},
	.pfClearColour = {0.0f, 0.0f, 0.0f, 0.0f},
	.szSignageMeshFile = "skatepark05_signage.bin",
	.pszLeaderboardIds =
	{
		"LEVEL_05_BEST_TRICK",
		"LEVEL_05_BEST_FLOW",
		"LEVEL_05_BEST_SCORE_IN_15_SECONDS",
		"LEVEL_05_BEST_SCORE_IN_30_SECONDS",
		"LEVEL_05_BEST_SCORE_IN_60_SECONDS",
		"LEVEL_05_BEST_SLS_SCORE",
	},
	.nFlags = k_nWorldFlagSkyBox | k_nWorldFlagTabletLoadScreen,
};

} // namespace NS_WORLD_ID_DOUBLE_INFINITY
