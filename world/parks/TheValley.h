// Park 11 (Skatepark: The Valley): constant data of one row of the park table.
// Included once, by world/WorldInfo.cpp, so that the whole table is constant-initialised.
#pragma once

#include "world/WorldInfo.h"

namespace NS_WORLD_ID_THE_VALLEY
{

// Holds everything constant about one park, from spawn points to lighting, and gathers it in a
// closing WorldInfo record. The namespace lets generic names such as s_pGapList recur in other
// park headers included by the same source file. Start rows one, two and three also serve the 15,
// 30 and 60 second missions, whose matrix rows are (cos, 0, sin), (0, 1, 0) and (-sin, 0, cos) of
// the yaw. For the first row, yaw -0.363641 gives 0.934608 and -0.355679. Its third vector lies
// 5.6 higher and 5 units behind: x goes from -63.878 to -65.656.
static constexpr StartPosition s_pvStartPositions[] =
{
	{{-63.878026f, 1.223053f, -154.8106f}, {0.0f, -0.363641f, 0.0f}, {-65.656423f, 6.823053f, -159.48364f}},
	{{136.256127f, 10.902839f, 2.551089f}, {0.0f, -2.020611f, 0.0f}, {131.753489f, 16.502839f, 4.725082f}},
	{{-16.663883f, 7.470349f, 142.164018f}, {0.0f, -0.75488f, 0.0f}, {-20.089889f, 13.070349f, 138.522249f}},
	{{56.388255f, 3.153718f, -138.27433f}, {0.0f, -0.439378f, 0.0f}, {54.261372f, 8.753718f, -142.799412f}},
	{{33.16489f, 11.721021f, -230.658923f}, {0.0f, 2.131456f, 0.0f}, {37.399413f, 17.321021f, -228.000198f}},
	{{157.418476f, 13.078846f, 88.261597f}, {0.0f, 0.18951f, 0.0f}, {158.360364f, 18.678846f, 83.351114f}},
	{{-160.621909f, 17.339164f, -193.672649f}, {0.0f, 2.73263f, 0.0f}, {-158.63362f, 22.939164f, -189.08498f}},
};

// The prefix here is 12, not the park number 11 given at the top, so take it from these rows when
// adding a gap. 12 << 12 is 49152, which makes the first id 49153 and the last, number 48, 49200.
// Numbers 9, 16 and 30 are skipped, leaving 45 gaps before the end row. The last value is 0.8 for
// gaps 3, 4, 37, 38, 47 and 48 and 2.0 for the other gaps, so a copied row needs that value
// checked. New rows go above the -1 row, since no count tells a reader where the table stops.
static constexpr GapInfo s_pGapList[] =
{
	{(12 << 12) + 1, "1_A", "1_B", "Canyon A", 2.0f},
	{(12 << 12) + 2, "2_A", "2_B", "Canyon B", 2.0f},
	{(12 << 12) + 3, "3_A", "3_B", "Arch Transition A", 0.8f},
	{(12 << 12) + 4, "4_A", "4_B", "Arch Transition B", 0.8f},
	{(12 << 12) + 5, "5_A", "5_B", "Out", 2.0f},
	{(12 << 12) + 6, "6_A", "6_B", "In", 2.0f},
	{(12 << 12) + 7, "7_A", "7_B", "Chair A", 2.0f},
	{(12 << 12) + 8, "8_A", "8_B", "Chair B", 2.0f},
	{(12 << 12) + 10, "10_A", "10_B", "Big Stairs", 2.0f},
	{(12 << 12) + 11, "11_A", "11_B", "Edge to Stairs Rail", 2.0f},
	{(12 << 12) + 12, "12_A", "12_B", "Edge to Rail A", 2.0f},
	{(12 << 12) + 13, "13_A", "13_B", "Edge to Rail B", 2.0f},
	{(12 << 12) + 14, "14_A", "14_B", "Edge to Rail C", 2.0f},
	{(12 << 12) + 15, "15_A", "15_B", "Ramp To Rail", 2.0f},
	{(12 << 12) + 17, "17_A", "17_B", "Rail To Ramp", 2.0f},
	{(12 << 12) + 18, "18_A", "18_B", "Horse Shoe A", 2.0f},
	{(12 << 12) + 19, "19_A", "19_B", "Horse Shoe B", 2.0f},
	{(12 << 12) + 20, "20_A", "20_B", "Horse Shoe to Ledge", 2.0f},
	{(12 << 12) + 21, "21_A", "21_B", "Over onto Rail", 2.0f},
	{(12 << 12) + 22, "22_A", "22_B", "Transition to Rail A", 2.0f},
	{(12 << 12) + 23, "23_A", "23_B", "Transition to Rail B", 2.0f},
	{(12 << 12) + 24, "24_A", "24_B", "Transition A1", 2.0f},
	{(12 << 12) + 25, "25_A", "25_B", "Transition A2", 2.0f},
	{(12 << 12) + 26, "26_A", "26_B", "Transition B1", 2.0f},
	{(12 << 12) + 27, "27_A", "27_B", "Transition B2", 2.0f},
	{(12 << 12) + 28, "28_A", "28_B", "Transition C1", 2.0f},
	{(12 << 12) + 29, "29_A", "29_B", "Transition C2", 2.0f},
	{(12 << 12) + 31, "31_A", "31_B", "Transition D1", 2.0f},
	{(12 << 12) + 32, "32_A", "32_B", "Transition D2", 2.0f},
	{(12 << 12) + 33, "33_A", "33_B", "Transition E", 2.0f},
	{(12 << 12) + 34, "34_A", "34_B", "Transition F", 2.0f},
	{(12 << 12) + 35, "35_A", "35_B", "Transition G", 2.0f},
	{(12 << 12) + 36, "36_A", "36_B", "Transition H", 2.0f},
	{(12 << 12) + 37, "37_A", "37_B", "Bowl Transition A1", 0.8f},
	{(12 << 12) + 38, "38_A", "38_B", "Bowl Transition A2", 0.8f},
	{(12 << 12) + 39, "39_A", "39_B", "Bowl Transition B1", 2.0f},
	{(12 << 12) + 40, "40_A", "40_B", "Bowl Transition B2", 2.0f},
	{(12 << 12) + 41, "41_A", "41_B", "Bowl Transition C1", 2.0f},
	{(12 << 12) + 42, "42_A", "42_B", "Bowl Transition C2", 2.0f},
	{(12 << 12) + 43, "43_A", "43_B", "Bowl Hop A", 2.0f},
	{(12 << 12) + 44, "44_A", "44_B", "Up Bowl Side", 2.0f},
	{(12 << 12) + 45, "45_A", "45_B", "Up Out A", 2.0f},
	{(12 << 12) + 46, "46_A", "46_B", "Up Out B", 2.0f},
	{(12 << 12) + 47, "47_A", "47_B", "Bowl Transition D1", 0.8f},
	{(12 << 12) + 48, "48_A", "48_B", "Bowl Transition D2", 0.8f},
	{-1, nullptr, nullptr, nullptr, 0.0f},
};

// Null because the park defines no camera nodes, which matches the zero in nNumCamPathNodes. The
// two values are separate and nothing in this header checks one against the other, so they have to
// be edited as a pair. A replacement array must have static storage duration, as the address of a
// local object could not appear in the constexpr record below. Keeping the pointer as a named
// constant means that record can use the same line whether or not a path exists.
static constexpr const CamPathNode* g_pCamPath = nullptr;
// Look-at point stored beside the empty camera path, left at the origin. This declaration compiles
// only while VL::Vec3 is a literal type with a constexpr constructor taking three floats; giving
// that constructor work that cannot run at compile time would break this line and the record that
// reads it. Like other constants at namespace scope it has internal linkage, so the object is
// private to the source file that includes the header.
static constexpr VL::Vec3 v3CamPathLookAt(0.0f, 0.0f, 0.0f);

// id, name, extra text id, type, time limit, bronze, silver, gold, trick a, trick b, required count,
// ghost distance offset, demonstration file; start frame, unlock price, reward, modifiers
static constinit const MissionInfo s_pMissionList[] =
{
	{182, WString(L"Flip the Kink"), 0, eMissionRepeatGhost, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "msps_ftk.bin",
		VL::k_mFrameIdentity, 248, 542, g_pDefaultMissionModifiers},
	{183, WString(L"Across the Top"), 0, eMissionFollowLeader, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "msps_att.bin",
		VL::k_mFrameIdentity, 270, 590, g_pDefaultMissionModifiers},
	{184, WString(L"Dive In"), 0, eMissionFollowLeader, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "msps_di.bin",
		VL::k_mFrameIdentity, 294, 643, g_pDefaultMissionModifiers},
	{21, WString(L"15 Seconds to Score"), 0, eMissionScore, 15.0f, 500, 1000, 2000, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(0.934608f, 0.0f, -0.355679f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(0.355679f, 0.0f, 0.934608f)), VL::Vec3(-63.878026f, 1.223053f, -154.8106f)), 321, 701, g_pDefaultMissionModifiers},
	{185, WString(L"Manual"), 0, eMissionRepeatGhost, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "msps_m.bin",
		VL::k_mFrameIdentity, 349, 764, g_pDefaultMissionModifiers},
	{186, WString(L"Ride the Waves"), 0, eMissionFollowLeader, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "msps_rtw.bin",
		VL::k_mFrameIdentity, 381, 832, g_pDefaultMissionModifiers},
	{187, WString(L"5 0 Ledge"), 0, eMissionFollowLeader, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "msps_50l.bin",
		VL::k_mFrameIdentity, 415, 907, g_pDefaultMissionModifiers},
	{22, WString(L"30 Seconds to Score"), 0, eMissionScore, 30.0f, 725, 1450, 3900, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(-0.434799f, 0.0f, -0.900528f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(0.900528f, 0.0f, -0.434799f)), VL::Vec3(136.256127f, 10.902839f, 2.551089f)), 452, 988, g_pDefaultMissionModifiers},
	{188, WString(L"Over Arched"), 0, eMissionRepeatGhost, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "msps_oa.bin",
		VL::k_mFrameIdentity, 492, 1076, g_pDefaultMissionModifiers},
	{189, WString(L"Over the Rail"), 0, eMissionFollowLeader, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "msps_otr.bin",
		VL::k_mFrameIdentity, 537, 1173, g_pDefaultMissionModifiers},
	{190, WString(L"Corner and Out"), 0, eMissionFollowLeader, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "msps_cao.bin",
		VL::k_mFrameIdentity, 585, 1278, g_pDefaultMissionModifiers},
	{23, WString(L"60 Seconds to Score"), 0, eMissionScore, 60.0f, 1500, 3000, 6000, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(0.728354f, 0.0f, -0.685201f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(0.685201f, 0.0f, 0.728354f)), VL::Vec3(-16.663883f, 7.470349f, 142.164018f)), 637, 1392, g_pDefaultMissionModifiers},
	{191, WString(L"The Arch Window"), 0, eMissionFollowLeader, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "msps_taw.bin",
		VL::k_mFrameIdentity, 694, 1517, g_pDefaultMissionModifiers},
	{192, WString(L"Casper"), 0, eMissionRepeatGhost, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "msps_c.bin",
		VL::k_mFrameIdentity, 756, 1652, g_pDefaultMissionModifiers},
	{193, WString(L"Many Tails"), 0, eMissionRepeatGhost, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "msps_mt.bin",
		VL::k_mFrameIdentity, 824, 1800, g_pDefaultMissionModifiers},
	{194, WString(L"Big Stairs"), 0, eMissionFollowLeader, 0.0f, 70, 85, 100, 0, 0, 0, -1.0f, "msps_bs.bin",
		VL::k_mFrameIdentity, 898, 1962, g_pDefaultMissionModifiers},
	{195, WString(L"Grind Gap"), 0, eMissionFollowLeader, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "msps_gg.bin",
		VL::k_mFrameIdentity, 978, 2137, g_pDefaultMissionModifiers},
	{196, WString(L"Missing Story"), 0, eMissionRepeatGhost, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "msps_ms.bin",
		VL::k_mFrameIdentity, 1066, 2329, g_pDefaultMissionModifiers},
	{197, WString(L"Balance Beam"), 0, eMissionFollowLeader, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "msps_bb.bin",
		VL::k_mFrameIdentity, 1161, 2537, g_pDefaultMissionModifiers},
};

// The count of 7 must match s_pvStartPositions and the count of 19 must match s_pMissionList,
// because a pointer carries no length. The light direction has unit length: 0.3493 + 0.2217 +
// 0.4290 is 1.0, so keep a new direction normalised too. The clear colour is written as fractions
// of 255: 0.258824, 0.294118 and 0.333333 are 66, 75 and 85. Image lists are positional and not in
// file-number order, for example 01, 03, 04, 02, 06, 05 for the cube map, and the second cube map
// repeats that order with a b suffix. Sorting the names would assign images to different slots.
static constexpr WorldInfo s_worldInfo =
{
	.szDisplayName = "Skatepark: The Valley",
	.szDescription = "The Valley Skatepark",
	.szParkFile = "skatepark07.bin",
	.szOctreeFile = "skatepark07_octree.bin",
	.szLoadScreen = "loadscreen07.jpg",
	.szTabletLoadScreen = "loadscreenipadretina07.jpg",
	.nContentPackId = 16,
	.nNumStartPositions = 7,
	.pStartPositions = s_pvStartPositions,
	.pGapList = s_pGapList,
	.nNumCamPathNodes = 0,
	.pCamPath = g_pCamPath,
	.v3CamPathLookAt = v3CamPathLookAt,
	.pMissionList = s_pMissionList,
	.nNumMissions = 19,
	.nNumTutorialMissions = 0,
	.fSkyAngle = 180.0f,
	.fGamma = 1.0f,
	.pszSkyImages = {"skatepark07skyb_01.jpg", "skatepark07skyb_03.jpg", "skatepark07skyb_04.jpg", "skatepark07skyb_02.jpg", "skatepark07skyb_05.jpg"},
	.pszCubeMap = {"skatepark07spec_01.jpg", "skatepark07spec_03.jpg", "skatepark07spec_04.jpg", "skatepark07spec_02.jpg", "skatepark07spec_06.jpg", "skatepark07spec_05.jpg"},
	.pszCubeMap2 = {"skatepark07spec_01b.jpg", "skatepark07spec_03b.jpg", "skatepark07spec_04b.jpg", "skatepark07spec_02b.jpg", "skatepark07spec_06b.jpg", "skatepark07spec_05b.jpg"},
	.pfSpecularRotation = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f},
	.v3LightDir = VL::Vec3(-0.590999f, 0.47084f, 0.655004f),
	.pfAmbientLight = {0.0f, 0.0f, 0.0f},
	.pfClearColour = {0.258824f, 0.294118f, 0.333333f, 0.0f},
	.szSignageMeshFile = "skatepark07_signage.bin",
	.pszLeaderboardIds =
	{
		"LEVEL_07_BEST_TRICK",
		"LEVEL07_BEST_FLOW",
		"LEVEL_07_BEST_SCORE_IN_15_SECONDS",
		"LEVEL_07_BEST_SCORE_IN_30_SECONDS",
		"LEVEL_07_BEST_SCORE_IN_60_SECONDS",
		"LEVEL_07_BEST_SLS_SCORE",
	},
	.nFlags = k_nWorldFlagSkyBox | k_nWorldFlagTabletLoadScreen,
};

} // namespace NS_WORLD_ID_THE_VALLEY
