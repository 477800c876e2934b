// Park 15 (Mondo Ramp): constant data of one row of the park table.
// Included once, by world/WorldInfo.cpp, so that the whole table is constant-initialised.
#pragma once

#include "world/WorldInfo.h"

namespace NS_WORLD_ID_MONDO_RAMP
{

// The first start stands on the paving east of the flat rail, the end of the rail and of the ledge
// under it 37 ahead: the park opens on a grind line with the low rail and the drop-in's quarter
// beyond it, rather than on the tower's deck with the park a hundred units below. A board pushed
// west pops from the flat onto the rail. The start is a quarter unit south of the rail's line: on
// the line itself the slower boards came down on the ledge's north corner and fell off it.
// The second start is on the flat in the park's open north-east corner, where the whole park is in
// view: a board pushed west meets the north ledge up its bank, and an ollie on the top comes down on
// its edge whatever the push. The second tower's roll-in flies the big quarter too high for most
// pushes to catch the coping on the way back, so it is no start of its own.
// The third stands at the east foot of the pyramid, facing the north ledge's west bank: a board
// pushed east rolls up the bank onto the ledge 0.95 inside its south edge, the old rail 2.5 beyond
// that edge, and an ollie from the bank or the top comes down on the edge whatever the push.
// The fourth is the tower's deck, where the timed missions start too. Its camera stands west of the
// board: the first push rolls the board away from the camera, and the tower's bank runs east from
// its deck, whose back edge is six units west of the board. A camera east of the board sends it off
// that edge, 115 to 133 units down.
static constexpr StartPosition s_pvStartPositions[] =
{
	{{497.0f, 0.95f, 117.75f}, {0.0f, 1.570796f, 0.0f}, {502.0f, 6.55f, 117.75f}},
	{{590.0f, 0.95f, 143.05f}, {0.0f, 1.570796f, 0.0f}, {595.0f, 6.55f, 143.05f}},
	{{474.5f, 0.95f, 140.95f}, {0.0f, -1.570796f, 0.0f}, {469.5f, 6.55f, 140.95f}},
	{{391.726074f, 134.502914f, -21.478344f}, {0.0f, -1.578977f, 0.0f}, {386.708984f, 140.088516f, -21.436758f}},
};

static constexpr GapInfo s_pGapList[] =
{
	{(16 << 12) + 0, "_RampA", "_RampC", "Big Air A", 2.0f},
	{(16 << 12) + 1, "1_A", "1_B", "Big Air B", 2.0f},
	{(16 << 12) + 2, "2_A", "2_B", "Small Air A", 2.0f},
	{(16 << 12) + 3, "3_A", "3_B", "Small Air B", 2.0f},
	{(16 << 12) + 4, "4_A", "4_B", "Small Air Cross", 2.0f},
	{(16 << 12) + 5, "5_A", "5_B", "Down the Rail A", 2.0f},
	{(16 << 12) + 6, "6_A", "6_B", "Down the Rail B", 2.0f},
	{(16 << 12) + 7, "7_A", "7_B", "Barrier Grind A", 2.0f},
	{(16 << 12) + 8, "8_A", "8_B", "Barrier Grind B", 2.0f},
	{(16 << 12) + 9, "9_A", "9_B", "Barrier Grind C", 2.0f},
	{(16 << 12) + 10, "10_A", "10_B", "Barrier Grind D", 2.0f},
	{(16 << 12) + 11, "11_A", "11_B", "Grandstand A", 2.0f},
	{(16 << 12) + 12, "12_A", "12_B", "Grandstand B", 2.0f},
	{(16 << 12) + 13, "13_A", "13_B", "Grandstand Rail A", 2.0f},
	{(16 << 12) + 14, "14_A", "14_B", "Grandstand Rail B", 2.0f},
	{(16 << 12) + 15, "15_A", "15_B", "Drop In", 2.0f},
	{(16 << 12) + 16, "16_A", "16_B", "Over the Rail", 2.0f},
	{(16 << 12) + 17, "17_A", "17_B", "Grandstand C", 2.0f},
	{(16 << 12) + 18, "18_A", "18_B", "Grandstand D", 2.0f},
	{-1, nullptr, nullptr, nullptr, 0.0f},
};

static constexpr const CamPathNode* g_pCamPath = nullptr;
static constexpr VL::Vec3 v3CamPathLookAt(0.0f, 0.0f, 0.0f);

static constexpr MissionModifier g_pMR540Modifiers[] =
{
	{0x80000168u, 1.0f},
	{1u, 5.0f},
	{0u, 0.0f},
};

// id, name, extra text id, type, time limit, bronze, silver, gold, trick a, trick b, required count,
// ghost distance offset, demonstration file; start frame, unlock price, reward, modifiers
static constinit const MissionInfo s_pMissionList[] =
{
	{198, WString(L"Over the Rail"), 0, eMissionFollowLeader, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "mr_otr.bin",
		VL::k_mFrameIdentity, 248, 542, g_pDefaultMissionModifiers},
	{21, WString(L"15 Seconds to Score"), 0, eMissionScore, 15.0f, 375, 750, 1500, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(0.008181f, 0.0f, 0.999967f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(-0.999967f, 0.0f, 0.008181f)), VL::Vec3(391.726074f, 134.502914f, -21.478344f)), 381, 832, g_pDefaultMissionModifiers},
	{199, WString(L"Grind the Rail"), 0, eMissionFollowLeader, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "mr_gtr.bin",
		VL::k_mFrameIdentity, 585, 1278, g_pDefaultMissionModifiers},
	{22, WString(L"30 Seconds to Score"), 0, eMissionScore, 30.0f, 625, 1250, 2500, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(0.008181f, 0.0f, 0.999967f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(-0.999967f, 0.0f, 0.008181f)), VL::Vec3(391.726074f, 134.502914f, -21.478344f)), 898, 1962, g_pDefaultMissionModifiers},
	{200, WString(L"540 the Gap"), 0, eMissionRepeatGhost, 0.0f, 50, 75, 100, 0, 0, 0, 6.0f, "mr_ffs.bin",
		VL::k_mFrameIdentity, 1378, 3011, g_pMR540Modifiers},
	{23, WString(L"60 Seconds to Score"), 0, eMissionScore, 60.0f, 1125, 2250, 4500, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(0.008181f, 0.0f, 0.999967f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(-0.999967f, 0.0f, 0.008181f)), VL::Vec3(391.726074f, 134.502914f, -21.478344f)), 2116, 4623, g_pDefaultMissionModifiers},
};

static constexpr WorldInfo s_worldInfo =
{
	.szDisplayName = "Mondo Ramp",
	.szDescription = "Mondo Ramp",
	.szParkFile = "skatepark09.bin",
	.szOctreeFile = "skatepark09_octree.bin",
	.szLoadScreen = "loadscreen09.jpg",
	.szTabletLoadScreen = "loadscreenipadretina09.jpg",
	.nContentPackId = 22,
	.nNumStartPositions = 4,
	.pStartPositions = s_pvStartPositions,
	.pGapList = s_pGapList,
	.nNumCamPathNodes = 0,
	.pCamPath = g_pCamPath,
	.v3CamPathLookAt = v3CamPathLookAt,
	.pMissionList = s_pMissionList,
	.nNumMissions = 6,
	.nNumTutorialMissions = 0,
	.fSkyAngle = -81.0f,
	.fGamma = 1.0f,
	.pszSkyImages = {"skatepark09sky_01.jpg", "skatepark09sky_03.jpg", "skatepark09sky_04.jpg", "skatepark09sky_02.jpg", "skatepark09sky_05.jpg"},
	.pszCubeMap = {"skatepark09spec_01.jpg", "skatepark09spec_03.jpg", "skatepark09spec_04.jpg", "skatepark09spec_02.jpg", "skatepark09spec_06.jpg", "skatepark09spec_05.jpg"},
	.pszCubeMap2 = {"skatepark09spec_01b.jpg", "skatepark09spec_03b.jpg", "skatepark09spec_04b.jpg", "skatepark09spec_02b.jpg", "skatepark09spec_06b.jpg", "skatepark09spec_05b.jpg"},
	.pfSpecularRotation = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f},
	.v3LightDir = VL::Vec3(0.644544f, 0.488385f, -0.588253f),
	.pfAmbientLight = {0.0f, 0.0f, 0.0f},
	.pfClearColour = {0.180392f, 0.211765f, 0.254902f, 0.0f},
	.szSignageMeshFile = "skatepark09_signage.bin",
	.pszLeaderboardIds =
	{
		"LEVEL_09_BEST_TRICK",
		"LEVEL_09_BEST_FLOW",
		"LEVEL_09_BEST_SCORE_IN_15_SECONDS",
		"LEVEL_09_BEST_SCORE_IN_30_SECONDS",
		"LEVEL_09_BEST_SCORE_IN_60_SECONDS",
		"LEVEL_09_BEST_SLS_SCORE",
	},
	.nFlags = k_nWorldFlagSkyBox | k_nWorldFlagTabletLoadScreen,
};

} // namespace NS_WORLD_ID_MONDO_RAMP
