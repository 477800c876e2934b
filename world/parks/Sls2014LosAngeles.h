// Park 10 (SLS 2014: LosAngeles): constant data of one row of the park table.
// Included once, by world/WorldInfo.cpp, so that the whole table is constant-initialised.
#pragma once

#include "world/WorldInfo.h"

namespace NS_WORLD_ID_SLS_2014_LOS_ANGELES
{

static constexpr StartPosition s_pvStartPositions[] =
{
	{{82.082629f, 20.629008f, -121.449006f}, {0.0f, -2.618983f, 0.0f}, {79.586913f, 26.229008f, -117.116408f}},
	{{-31.560694f, 4.361955f, -30.359513f}, {0.0f, 1.437843f, 0.0f}, {-26.60482f, 9.961955f, -31.022323f}},
	{{-141.926118f, 20.098041f, 4.747856f}, {0.0f, 0.033932f, 0.0f}, {-141.756491f, 25.698041f, -0.249266f}},
	{{238.407745f, 14.025452f, -169.852043f}, {0.0f, -0.141015f, 0.0f}, {237.705004f, 19.625452f, -174.802412f}},
	{{129.861573f, 9.1562f, -203.334267f}, {0.0f, 0.173048f, 0.0f}, {130.722501f, 14.7562f, -208.25959f}},
	{{25.009306f, 7.208059f, 99.340932f}, {0.0f, -2.210013f, 0.0f}, {20.996489f, 12.808059f, 102.323767f}},
	{{2.562339f, 21.875897f, 239.294997f}, {0.0f, 1.805068f, 0.0f}, {7.425757f, 27.475897f, 240.45567f}},
	{{239.493899f, 17.75245f, -148.420755f}, {0.0f, -0.418786f, 0.0f}, {237.460641f, 23.35245f, -152.988671f}},
};

// Gap ids are a block number shifted up 12 bits plus a number within the park, so this block
// starts at 45056 and "Corner Pocket" is 45059. The shift leaves 4096 ids for each block, and a
// local number of 4096 or more would run into block 12. The local number also prefixes the A and B
// names, so the two change together. Numbers 9 and 16 are not used here, so an id cannot serve as
// an index into the array. WorldInfo is given no gap count; the row with id -1 and null names
// marks the end and must stay last.
static constexpr GapInfo s_pGapList[] =
{
	{(11 << 12) + 1, "1_A", "1_B", "Ramp Transfer A1", 0.8f},
	{(11 << 12) + 2, "2_A", "2_B", "Ramp Transfer A2", 0.8f},
	{(11 << 12) + 3, "3_A", "3_B", "Corner Pocket", 2.0f},
	{(11 << 12) + 4, "4_A", "4_B", "Corner Return", 2.0f},
	{(11 << 12) + 5, "5_A", "5_B", "Center A1", 2.0f},
	{(11 << 12) + 6, "6_A", "6_B", "Center A2", 2.0f},
	{(11 << 12) + 7, "7_A", "7_B", "Center B", 2.0f},
	{(11 << 12) + 8, "8_A", "8_B", "Center to Rail", 2.0f},
	{(11 << 12) + 10, "10_A", "10_B", "C Grind", 2.0f},
	{(11 << 12) + 11, "11_A", "11_B", "C", 2.0f},
	{(11 << 12) + 12, "12_A", "12_B", "D", 2.0f},
	{(11 << 12) + 13, "13_A", "13_B", "Down Stairs", 2.0f},
	{(11 << 12) + 14, "14_A", "14_B", "Up Stairs", 2.0f},
	{(11 << 12) + 15, "15_A", "15_B", "Up A", 2.0f},
	{(11 << 12) + 17, "17_A", "17_B", "Up B", 2.0f},
	{(11 << 12) + 18, "18_A", "18_B", "Up Grind A", 2.0f},
	{(11 << 12) + 19, "19_A", "19_B", "Up Grind B", 2.0f},
	{(11 << 12) + 20, "20_A", "20_B", "Cross A", 2.0f},
	{(11 << 12) + 21, "21_A", "21_B", "Cross B1", 2.0f},
	{(11 << 12) + 22, "22_A", "22_B", "Cross B2", 2.0f},
	{(11 << 12) + 23, "23_A", "23_B", "Down Left", 2.0f},
	{(11 << 12) + 24, "24_A", "24_B", "Down Right Grind", 2.0f},
	{(11 << 12) + 25, "25_A", "25_B", "Cross Top", 2.0f},
	{(11 << 12) + 26, "26_A", "26_B", "Back Rail", 2.0f},
	{-1, nullptr, nullptr, nullptr, 0.0f},
};

// Each node is a position followed by three angles in radians. The second angle faces the node
// towards v3CamPathLookAt, with heading (sin yaw, -cos yaw) in x and z. From the first node the
// target lies 127.27 along x and 152.20 along z, which gives yaw 2.4451. Each yaw is 1.256637, a
// fifth of a turn, beyond the one before it, wrapping at pi: 2.445144 becomes -2.581404. The
// distance to the target varies from about 198 to 257.
static constexpr CamPathNode g_pCamPath[] =
{
	{-66.480975f, 25.92327f, -141.571095f, -0.045687f, 2.445144f, 0.0f},
	{170.035467f, 34.657705f, -163.549391f, -0.088302f, -2.581404f, 0.0f},
	{309.86742f, 27.038971f, 73.172468f, -0.051012f, -1.324767f, 0.0f},
	{77.495625f, 24.397307f, 255.433214f, -0.040294f, -0.06813f, 0.0f},
};
// This is the point that the yaws in g_pCamPath were worked out from, so moving it alone leaves
// the stored angles facing the old place. It is constexpr because the constexpr s_worldInfo reads
// it in its initialiser.
static constexpr VL::Vec3 v3CamPathLookAt(60.791004f, 26.778976f, 10.625257f);

// id, name, extra text id, type, time limit, bronze, silver, gold, trick a, trick b, required count,
// ghost distance offset, demonstration file; start frame, unlock price, reward, modifiers
static constinit const MissionInfo s_pMissionList[] =
{
	{21, WString(L"15 Seconds to Score"), 0, eMissionScore, 15.0f, 500, 1000, 2000, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(-0.86652f, 0.0f, -0.499143f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(0.499143f, 0.0f, -0.86652f)), VL::Vec3(82.082629f, 20.629008f, -121.449006f)), 0, 24, g_pDefaultMissionModifiers},
	{22, WString(L"30 Seconds to Score"), 0, eMissionScore, 30.0f, 950, 1900, 3800, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(0.132562f, 0.0f, 0.991175f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(-0.991175f, 0.0f, 0.132562f)), VL::Vec3(-31.560694f, 4.361955f, -30.359513f)), 0, 24, g_pDefaultMissionModifiers},
	{23, WString(L"60 Seconds to Score"), 0, eMissionScore, 60.0f, 1375, 2750, 5500, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(0.999424f, 0.0f, 0.033925f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(-0.033925f, 0.0f, 0.999424f)), VL::Vec3(-141.926118f, 20.098041f, 4.747856f)), 0, 24, g_pDefaultMissionModifiers},
	{24, WString(L"Street League"), 0, eMissionStreetLeague, 60.0f, 15000, 22000, 30000, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(0.990074f, 0.0f, -0.140548f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(0.140548f, 0.0f, 0.990074f)), VL::Vec3(238.407745f, 14.025452f, -169.852043f)), 0, 24, g_pDefaultMissionModifiers},
};

// The three counts are typed by hand and must match the arrays above: 8 start positions, 4 camera
// nodes and 4 missions. A count that is too high would let a reader run past the array. Park
// number 10, content pack 14 and gap block 11 are three separate numberings, so none can stand in
// for another. The cube map files are listed as 01, 03, 04, 02, 06, 05, and pszCubeMap2 repeats
// that order with a b suffix; position in the list carries meaning, so do not sort them.
// Designated initialisers must also follow the member order of WorldInfo.
static constexpr WorldInfo s_worldInfo =
{
	.szDisplayName = "SLS 2014: LosAngeles",
	.szDescription = "Street League 2014 - LosAngeles",
	.szParkFile = "sls2014losangeles.bin",
	.szOctreeFile = "sls2014losangeles_octree.bin",
	.szLoadScreen = "loadscreensls2014losangeles.jpg",
	.szTabletLoadScreen = "loadscreenipadretinasls2014losangeles.jpg",
	.nContentPackId = 14,
	.nNumStartPositions = 8,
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
	.pszCubeMap = {"sls2014losangelesspec_01.jpg", "sls2014losangelesspec_03.jpg", "sls2014losangelesspec_04.jpg", "sls2014losangelesspec_02.jpg", "sls2014losangelesspec_06.jpg", "sls2014losangelesspec_05.jpg"},
	.pszCubeMap2 = {"sls2014losangelesspec_01b.jpg", "sls2014losangelesspec_03b.jpg", "sls2014losangelesspec_04b.jpg", "sls2014losangelesspec_02b.jpg", "sls2014losangelesspec_06b.jpg", "sls2014losangelesspec_05b.jpg"},
	.pfSpecularRotation = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f},
	.v3LightDir = VL::Vec3(0.0f, 1.0f, 0.0f),
	.pfAmbientLight = {0.5f, 0.5f, 0.5f},
	.pfClearColour = {0.0f, 0.0f, 0.0f, 0.0f},
	.szSignageMeshFile = nullptr,
	.pszLeaderboardIds =
	{
		"LEVEL_SLS_LOS_ANGELES_2014_BEST_TRICK",
		"LEVEL_SLS_LOS_ANGELES_2014_BEST_FLOW",
		"LEVEL_SLS_LOS_ANGELES_2014_BEST_SCORE_IN_15_SECONDS",
		"LEVEL_SLS_LOS_ANGELES_2014_BEST_SCORE_IN_30_SECONDS",
		"LEVEL_SLS_LOS_ANGELES_2014_BEST_SCORE_IN_60_SECONDS",
		"LEVEL_SLS_LOS_ANGELES_2014_BEST_SLS_SCORE",
	},
	.nFlags = k_nWorldFlagStreetLeagueSignage | k_nWorldFlagTabletLoadScreen,
};

} // namespace NS_WORLD_ID_SLS_2014_LOS_ANGELES
