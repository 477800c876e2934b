// Park 2 (Skatepark: Schoolyard): constant data of one row of the park table.
// Included once, by world/WorldInfo.cpp, so that the whole table is constant-initialised.
#pragma once

#include "world/WorldInfo.h"

namespace NS_WORLD_ID_THE_SCHOOLYARD
{

static constexpr StartPosition s_pvStartPositions[] =
{
	{{-30.170514f, 1.630303f, -135.165183f}, {0.0f, 1.813001f, 0.0f}, {-25.316456f, 7.230303f, -133.965965f}},
	{{-7.700271f, 15.213091f, 58.138479f}, {0.0f, 1.302364f, 0.0f}, {-2.879332f, 20.813091f, 56.812378f}},
	{{10.055235f, 10.39938f, -133.946317f}, {0.0f, -1.013664f, 0.0f}, {5.811360f, 15.999380f, -136.590088f}},
	{{-37.877326f, 13.782269f, 84.674045f}, {0.0f, 0.741062f, 0.0f}, {-34.501966f, 19.382269f, 80.985286f}},
	{{-161.994709f, 11.456389f, 73.276118f}, {0.0f, 2.732132f, 0.0f}, {-160.004136f, 17.056389f, 77.862796f}},
	{{-105.149581f, 21.661215f, 167.443005f}, {0.0f, 1.201039f, 0.0f}, {-100.487505f, 27.261215f, 165.636061f}},
	{{37.750281f, 22.486249f, -28.72416f}, {0.0f, -1.323468f, 0.0f}, {32.902431f, 28.086249f, -29.948232f}},
	{{142.74229f, 2.879642f, 104.988993f}, {0.0f, 0.910788f, 0.0f}, {146.692226f, 8.479642f, 101.923376f}},
	{{-52.191545f, 22.573492f, 52.434329f}, {0.0f, -1.994138f, 0.0f}, {-56.750151f, 28.173492f, 54.488376f}},
	{{-39.934505f, 22.924978f, -199.142867f}, {0.0f, -0.319832f, 0.0f}, {-41.506540f, 28.524978f, -203.889308f}},
	{{23.543205f, 19.239636f, 202.2022f}, {0.0f, -2.613717f, 0.0f}, {21.024708f, 24.839636f, 206.521595f}},
	{{-34.987271f, 11.843566f, -3.540086f}, {0.0f, 2.12448f, 0.0f}, {-30.734304f, 17.443566f, -0.910966f}},
	{{-210.391866f, 4.730838f, 120.576303f}, {0.0f, 2.884739f, 0.0f}, {-209.121670f, 10.330838f, 125.412273f}},
	{{215.148926f, 2.659656f, 157.210998f}, {0.0f, -3.077355f, 0.0f}, {214.827959f, 8.259656f, 162.200685f}},
	{{139.928563f, 5.92548f, 200.468221f}, {0.0f, 1.276646f, 0.0f}, {144.713808f, 11.525480f, 199.018588f}},
};

// An id holds a park prefix from bit 12 upwards and a gap number below it: 2 << 12 is 8192, so the
// 27 gaps run from 8193 to 8222. The low 12 bits leave room for numbers up to 4095 before an id
// would reach the next prefix. Numbers 11, 23 and 26 are not used, so a gap number is not an array
// index. From the second row on, the _A and _B names repeat the gap number. s_worldInfo receives
// no gap count, so the row with id -1 and null names marks the end and must stay last.
static constexpr GapInfo s_pGapList[] =
{
	{(2 << 12) + 1, "_BigStarisTop", "G_BigStarisBottomRail", "Drop to stairs rail 1", 2.0f},
	{(2 << 12) + 2, "2_A", "2_B", "Upper level to blind rail", 2.0f},
	{(2 << 12) + 3, "3_A", "3_B", "Rail to boundary ledge", 2.0f},
	{(2 << 12) + 4, "4_A", "4_B", "Chair to chair 1", 2.0f},
	{(2 << 12) + 5, "5_A", "5_B", "Chair to chair 2", 2.0f},
	{(2 << 12) + 6, "6_A", "6_B", "Chair to chair 3", 2.0f},
	{(2 << 12) + 7, "7_A", "7_B", "Chair to chair 4", 2.0f},
	{(2 << 12) + 8, "8_A", "8_B", "Up from chair", 2.0f},
	{(2 << 12) + 9, "9_A", "9_B", "Down to chair", 2.0f},
	{(2 << 12) + 10, "10_A", "10_B", "Over the bush", 2.0f},
	{(2 << 12) + 12, "12_A", "12_B", "Chair to concrete", 2.0f},
	{(2 << 12) + 13, "13_A", "13_B", "Concrete to chair", 2.0f},
	{(2 << 12) + 14, "14_A", "14_B", "Drop to table", 2.0f},
	{(2 << 12) + 15, "15_A", "15_B", "Chair in the grass 1", 2.0f},
	{(2 << 12) + 16, "16_A", "16_B", "Chair in the grass 2", 2.0f},
	{(2 << 12) + 17, "17_A", "17_B", "Over ledge to long rail", 2.0f},
	{(2 << 12) + 18, "18_A", "18_B", "Rail to middle chair", 2.0f},
	{(2 << 12) + 19, "19_A", "19_B", "Drop to stairs rail 2", 2.0f},
	{(2 << 12) + 20, "20_A", "20_B", "Over grass to stairs rail", 2.0f},
	{(2 << 12) + 21, "21_A", "21_B", "Table to table 1", 2.0f},
	{(2 << 12) + 22, "22_A", "22_B", "Table to table 2", 2.0f},
	{(2 << 12) + 24, "24_A", "24_B", "Wood to concrete", 2.0f},
	{(2 << 12) + 25, "25_A", "25_B", "Double stairs drop", 2.0f},
	{(2 << 12) + 27, "27_A", "27_B", "Corner table", 2.0f},
	{(2 << 12) + 28, "28_A", "28_B", "Small double stairs drop", 2.0f},
	{(2 << 12) + 29, "29_A", "29_B", "Down to walkway corner", 2.0f},
	{(2 << 12) + 30, "30_A", "30_B", "Across the stairs", 2.0f},
	{-1, nullptr, nullptr, nullptr, 0.0f},
};

// This park has no camera path, so the pointer is null and has to agree with nNumCamPathNodes,
// which is 0 in s_worldInfo. To add a path, define a CamPathNode array with static storage, point
// this at it and raise the count in the same change; a count above zero beside a null pointer
// would describe nodes that do not exist. The inner const protects the nodes, while constexpr
// fixes the pointer itself and lets s_worldInfo read it in its own constant initialiser.
static constexpr const CamPathNode* g_pCamPath = nullptr;
// Belongs with the camera path above; with no nodes it stays at the origin. It has to be constexpr
// because s_worldInfo is constexpr and reads its value, which a Vec3 that is merely const would
// not allow. The member of WorldInfo has the same name, so in the line .v3CamPathLookAt =
// v3CamPathLookAt the left side is the member and the right side is this constant.
static constexpr VL::Vec3 v3CamPathLookAt(0.0f, 0.0f, 0.0f);

// id, name, extra text id, type, time limit, bronze, silver, gold, trick a, trick b, required count,
// ghost distance offset, demonstration file; start frame, unlock price, reward, modifiers
static constinit const MissionInfo s_pMissionList[] =
{
	{118, WString(L"Over the Hedge"), 0, eMissionFollowLeader, 0.0f, 50, 75, 100, 0, 0, 0, 0.0f, "ms_oth.bin",
		VL::k_mFrameIdentity, 0, 542, g_pDefaultMissionModifiers},
	{119, WString(L"Flipping Benches"), 0, eMissionRepeatGhost, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "ms_fb.bin",
		VL::k_mFrameIdentity, 270, 590, g_pDefaultMissionModifiers},
	{21, WString(L"15 Seconds to Score"), 0, eMissionScore, 15.0f, 250, 500, 1000, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(0.528754f, 0.0f, -0.848775f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(0.848775f, 0.0f, 0.528754f)), VL::Vec3(10.055235f, 10.39938f, -133.946317f)), 294, 643, g_pDefaultMissionModifiers},
	{120, WString(L"Around the Court"), 0, eMissionRepeatGhost, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "ms_atc.bin",
		VL::k_mFrameIdentity, 321, 701, g_pDefaultMissionModifiers},
	{121, WString(L"Above the Rim"), 0, eMissionRepeatGhost, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "ms_atr.bin",
		VL::k_mFrameIdentity, 349, 764, g_pDefaultMissionModifiers},
	{122, WString(L"Grind Locker"), 0, eMissionFollowLeader, 0.0f, 50, 75, 100, 0, 0, 0, 0.0f, "ms_gl.bin",
		VL::k_mFrameIdentity, 381, 832, g_pDefaultMissionModifiers},
	{123, WString(L"The Loop"), 0, eMissionFollowLeader, 0.0f, 50, 75, 100, 0, 0, 0, 0.0f, "ms_tl.bin",
		VL::k_mFrameIdentity, 415, 907, g_pDefaultMissionModifiers},
	{22, WString(L"30 Seconds to Score"), 0, eMissionScore, 30.0f, 1000, 2000, 4000, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(0.26522f, 0.0f, 0.964188f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(-0.964188f, 0.0f, 0.26522f)), VL::Vec3(-7.700271f, 15.213091f, 58.138479f)), 452, 988, g_pDefaultMissionModifiers},
	{124, WString(L"Wood and Plastic"), 0, eMissionFollowLeader, 0.0f, 50, 75, 100, 0, 0, 0, 0.0f, "ms_wap.bin",
		VL::k_mFrameIdentity, 492, 1076, g_pDefaultMissionModifiers},
	{125, WString(L"Wall Ride"), 0, eMissionRepeatGhost, 0.0f, 70, 85, 100, 0, 0, 0, 0.0f, "ms_wr.bin",
		VL::k_mFrameIdentity, 537, 1173, g_pDefaultMissionModifiers},
	{126, WString(L"Around the Poles"), 0, eMissionFollowLeader, 0.0f, 50, 75, 100, 0, 0, 0, 0.0f, "ms_atp.bin",
		VL::k_mFrameIdentity, 585, 1278, g_pDefaultMissionModifiers},
	{23, WString(L"60 Seconds to Score"), 0, eMissionScore, 60.0f, 1500, 3000, 6000, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(-0.239844f, 0.0f, 0.970812f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(-0.970812f, 0.0f, -0.239844f)), VL::Vec3(-30.170514f, 1.630303f, -135.165183f)), 637, 1392, g_pDefaultMissionModifiers},
	{127, WString(L"Down the Middle"), 0, eMissionFollowLeader, 0.0f, 50, 75, 100, 0, 0, 0, 0.0f, "ms_dtm.bin",
		VL::k_mFrameIdentity, 694, 1517, g_pDefaultMissionModifiers},
	{128, WString(L"Long Jump"), 0, eMissionFollowLeader, 0.0f, 50, 75, 100, 0, 0, 0, 1.0f, "ms_lj.bin",
		VL::k_mFrameIdentity, 756, 1652, g_pDefaultMissionModifiers},
	{129, WString(L"Turn the Tables"), 0, eMissionFollowLeader, 0.0f, 50, 75, 100, 0, 0, 0, 0.0f, "ms_ttt.bin",
		VL::k_mFrameIdentity, 824, 1800, g_pDefaultMissionModifiers},
	{130, WString(L"Blind Benches"), 0, eMissionFollowLeader, 0.0f, 50, 75, 100, 0, 0, 0, 0.0f, "ms_bb.bin",
		VL::k_mFrameIdentity, 898, 1962, g_pDefaultMissionModifiers},
	{131, WString(L"Table and Chair"), 0, eMissionFollowLeader, 0.0f, 50, 75, 100, 0, 0, 0, 0.0f, "ms_tac.bin",
		VL::k_mFrameIdentity, 978, 2137, g_pDefaultMissionModifiers},
	{132, WString(L"Road Block"), 0, eMissionFollowLeader, 0.0f, 50, 75, 100, 0, 0, 0, 0.0f, "ms_rb.bin",
		VL::k_mFrameIdentity, 1161, 2537, g_pDefaultMissionModifiers},
	{133, WString(L"Slow and Steady"), 0, eMissionFollowLeader, 0.0f, 50, 75, 100, 0, 0, 0, 0.0f, "ms_sas.bin",
		VL::k_mFrameIdentity, 1066, 2329, g_pDefaultMissionModifiers},
};

// The counts are typed by hand and must follow the tables: 15 start rows, and 19 missions made up
// of 16 leader or ghost runs and 3 timed score runs. Adding a row without raising its count leaves
// the record describing a shorter table. Designated initialisers must keep the order in which
// WorldInfo declares its members, or the compiler rejects them. s_pMissionList is constinit and
// not constexpr, yet its address is still a constant expression, so it can be stored here. Asset
// files and leaderboard ids carry the number 03, although the gap prefix is 2.
static constexpr WorldInfo s_worldInfo =
{
	.szDisplayName = "Skatepark: Schoolyard",
	.szDescription = "Open schoolyard",
	.szParkFile = "skatepark03.bin",
	.szOctreeFile = "skatepark03_octree.bin",
	.szLoadScreen = "loadscreen03.jpg",
	.szTabletLoadScreen = "loadscreenipadretina03.jpg",
	.nContentPackId = 5,
	.nNumStartPositions = 15,
	.pStartPositions = s_pvStartPositions,
	.pGapList = s_pGapList,
	.nNumCamPathNodes = 0,
	.pCamPath = g_pCamPath,
	.v3CamPathLookAt = v3CamPathLookAt,
	.pMissionList = s_pMissionList,
	.nNumMissions = 19,
	.nNumTutorialMissions = 0,
	.fSkyAngle = 212.0f,
	.fGamma = 1.0f,
	.pszSkyImages = {"skatepark03sky_02.jpg", "skatepark03sky_05.jpg", "skatepark03sky_01.jpg", "skatepark03sky_04.jpg", "skatepark03sky_03.jpg"},
	.pszCubeMap = {"skatepark03spec_01.jpg", "skatepark03spec_03.jpg", "skatepark03spec_04.jpg", "skatepark03spec_02.jpg", "skatepark03spec_06.jpg", "skatepark03spec_05.jpg"},
	.pszCubeMap2 = {"skatepark03spec_01b.jpg", "skatepark03spec_03b.jpg", "skatepark03spec_04b.jpg", "skatepark03spec_02b.jpg", "skatepark03spec_06b.jpg", "skatepark03spec_05b.jpg"},
	.pfSpecularRotation = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f},
	.v3LightDir = VL::Vec3(0.393023f, 0.498455f, 0.772707f),
	.pfAmbientLight = {0.0f, 0.0f, 0.0f},
	.pfClearColour = {0.0f, 0.0f, 0.0f, 0.0f},
	.szSignageMeshFile = "skatepark03_signage.bin",
	.pszLeaderboardIds =
	{
		"LEVEL_03_BEST_TRICK",
		"LEVEL_03_BEST_FLOW",
		"LEVEL_03_BEST_SCORE_IN_15_SECONDS",
		"LEVEL_03_BEST_SCORE_IN_30_SECONDS",
		"LEVEL_03_BEST_SCORE_IN_60_SECONDS",
		"LEVEL_03_BEST_SLS_SCORE",
	},
	.nFlags = k_nWorldFlagSkyBox | k_nWorldFlagTabletLoadScreen,
};

} // namespace NS_WORLD_ID_THE_SCHOOLYARD
