// Park 8 (SLS 2013: Super Crown): constant data of one row of the park table.
// Included once, by world/WorldInfo.cpp, so that the whole table is constant-initialised.
#pragma once

#include "world/WorldInfo.h"

namespace NS_WORLD_ID_SLS_2013_NEWARK
{

// The names in this file recur in the other park headers, and the enclosing namespace is what lets
// one source file include them all. In each row the last triple is the position moved by
// 5*sin(yaw) in x, 5.6 in y and -5*cos(yaw) in z. The first row has yaw 1.308065, sine 0.9657 and
// cosine 0.2597, so (9.515, 23.022, -76.658) gives (14.344, 28.622, -77.957). Rows one to four are
// repeated as the start frames of the four missions; the other four rows have no mission here.
static constexpr StartPosition s_pvStartPositions[] =
{
	{{9.515437f, 23.022374f, -76.658095f}, {0.0f, 1.308065f, 0.0f}, {14.343858f, 28.622374f, -77.956691f}},
	{{204.105091f, 1.682677f, 77.437222f}, {0.0f, 2.055319f, 0.0f}, {208.529578f, 7.282677f, 79.766152f}},
	{{179.278134f, 14.395595f, -185.929332f}, {0.0f, -0.97529f, 0.0f}, {175.138811f, 19.995595f, -188.733972f}},
	{{-234.538752f, 19.087896f, -82.657727f}, {0.0f, -1.745293f, 0.0f}, {-239.462822f, 24.687896f, -81.789665f}},
	{{-169.552447f, 1.455247f, -171.225422f}, {0.0f, -2.491333f, 0.0f}, {-172.579412f, 7.055247f, -167.245789f}},
	{{-129.592844f, 8.721501f, 176.040387f}, {0.0f, -2.214268f, 0.0f}, {-133.592932f, 14.321501f, 179.040269f}},
	{{-132.521087f, 6.343403f, -129.593715f}, {0.0f, 2.069091f, 0.0f}, {-128.129093f, 11.943403f, -127.204074f}},
	{{-29.301468f, 11.067806f, -76.222834f}, {0.0f, 2.516214f, 0.0f}, {-26.374446f, 16.667806f, -72.169126f}},
};

// The numbers run from 1 to 23 without a hole, giving ids from 8 * 4096 + 1 = 32769 to 32791. The
// labels don't follow that order: Center A3 is number 15, after Center B2 at 14, so look a gap up
// by id and not by its label. The last value also has to be set for each row: Transition A to D
// have 0.8, while Transition Big A and B have 2.0. The closing row with id -1 and null names is
// the only sign of the list's end.
static constexpr GapInfo s_pGapList[] =
{
	{(8 << 12) + 1, "1_A", "1_B", "Ramp Top Hop A", 2.0f},
	{(8 << 12) + 2, "2_A", "2_B", "Ramp Top Hop B", 2.0f},
	{(8 << 12) + 3, "3_A", "3_B", "Ramp Top Hop C", 2.0f},
	{(8 << 12) + 4, "4_A", "4_B", "Ramp Top Hop D", 2.0f},
	{(8 << 12) + 5, "5_A", "5_B", "Transition Big A", 2.0f},
	{(8 << 12) + 6, "6_A", "6_B", "Transition Big B", 2.0f},
	{(8 << 12) + 7, "7_A", "7_B", "Transition A", 0.8f},
	{(8 << 12) + 8, "8_A", "8_B", "Transition B", 0.8f},
	{(8 << 12) + 9, "9_A", "9_B", "Transition C", 0.8f},
	{(8 << 12) + 10, "10_A", "10_B", "Transition D", 0.8f},
	{(8 << 12) + 11, "11_A", "11_B", "Center A1", 2.0f},
	{(8 << 12) + 12, "12_A", "12_B", "Center A2", 2.0f},
	{(8 << 12) + 13, "13_A", "13_B", "Center B1", 2.0f},
	{(8 << 12) + 14, "14_A", "14_B", "Center B2", 2.0f},
	{(8 << 12) + 15, "15_A", "15_B", "Center A3", 2.0f},
	{(8 << 12) + 16, "16_A", "16_B", "Center B3", 2.0f},
	{(8 << 12) + 17, "17_A", "17_B", "Up Stairs", 2.0f},
	{(8 << 12) + 18, "18_A", "18_B", "Up to Ledge", 2.0f},
	{(8 << 12) + 19, "19_A", "19_B", "Top to Ledge", 2.0f},
	{(8 << 12) + 20, "20_A", "20_B", "Too to Ramp A", 2.0f},
	{(8 << 12) + 21, "21_A", "21_B", "Too to Ramp B", 2.0f},
	{(8 << 12) + 22, "22_A", "22_B", "Scoreboard A", 2.0f},
	{(8 << 12) + 23, "23_A", "23_B", "Scoreboard B", 2.0f},
	{-1, nullptr, nullptr, nullptr, 0.0f},
};

// The angles are derived from v3CamPathLookAt below. The yaw is the heading whose direction (sin
// yaw, -cos yaw) points at it, and the pitch is the downward angle to it plus a further 0.05,
// stored as a negative number. From the first node the point is 158.18 away in x, -130.83 in z and
// 5.40 lower, which gives yaw 0.8798 and pitch -(0.0263 + 0.05) = -0.0763. Moving a node means
// working out both angles again.
static constexpr CamPathNode g_pCamPath[] =
{
	{-97.385411f, 32.176574f, 130.199796f, -0.076289f, 0.879758f, 0.0f},
	{-62.53014f, 46.716235f, -78.906624f, -0.185654f, 2.136395f, 0.0f},
	{107.138258f, 53.265643f, -181.051938f, -0.191237f, -2.890153f, 0.0f},
	{296.21929f, 55.886941f, -15.410657f, -0.172775f, -1.633516f, 0.0f},
};
// All four nodes above are aimed by this point, so changing it without recalculating their pitch
// and yaw leaves the stored angles aimed at the old place.
static constexpr VL::Vec3 v3CamPathLookAt(60.791004f, 26.778976f, -0.625256f);

// id, name, extra text id, type, time limit, bronze, silver, gold, trick a, trick b, required count,
// ghost distance offset, demonstration file; start frame, unlock price, reward, modifiers
static constinit const MissionInfo s_pMissionList[] =
{
	{21, WString(L"15 Seconds to Score"), 0, eMissionScore, 15.0f, 500, 1000, 2000, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(0.259719f, 0.0f, 0.965684f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(-0.965684f, 0.0f, 0.259719f)), VL::Vec3(9.515437f, 23.022374f, -76.658095f)), 0, 24, g_pDefaultMissionModifiers},
	{22, WString(L"30 Seconds to Score"), 0, eMissionScore, 30.0f, 775, 1550, 3100, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(-0.465786f, 0.0f, 0.884897f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(-0.884897f, 0.0f, -0.465786f)), VL::Vec3(204.105091f, 1.682677f, 77.437222f)), 0, 24, g_pDefaultMissionModifiers},
	{23, WString(L"60 Seconds to Score"), 0, eMissionScore, 60.0f, 1300, 2600, 5200, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(0.560928f, 0.0f, -0.827865f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(0.827865f, 0.0f, 0.560928f)), VL::Vec3(179.278134f, 14.395595f, -185.929332f)), 0, 24, g_pDefaultMissionModifiers},
	{24, WString(L"Street League"), 0, eMissionStreetLeague, 60.0f, 15000, 22000, 30000, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(-0.173612f, 0.0f, -0.984814f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(0.984814f, 0.0f, -0.173612f)), VL::Vec3(-234.538752f, 19.087896f, -82.657727f)), 0, 24, g_pDefaultMissionModifiers},
};

// The display texts say Super Crown, while the file names and leaderboard ids say newark, so a
// search for one name doesn't find the other. Entries are matched to WorldInfo by member name but
// must still follow its declaration order. The 8, 4 and 4 for start positions, camera nodes and
// missions are typed by hand, since the pointers carry no length. A count that is too high would
// lead a reader past the end of its array. The six cube map files run 01, 03, 04, 02, 06, 05, and
// the second set repeats that order with a b suffix, so keep both in the same sequence.
static constexpr WorldInfo s_worldInfo =
{
	.szDisplayName = "SLS 2013: Super Crown",
	.szDescription = "Street League 2013 - Super Crown",
	.szParkFile = "sls2013newark.bin",
	.szOctreeFile = "sls2013newark_octree.bin",
	.szLoadScreen = "loadscreensls2013newark.jpg",
	.szTabletLoadScreen = "loadscreenipadretinasls2013newark.jpg",
	.nContentPackId = 12,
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
	.pszCubeMap = {"sls2013newarkspec_01.jpg", "sls2013newarkspec_03.jpg", "sls2013newarkspec_04.jpg", "sls2013newarkspec_02.jpg", "sls2013newarkspec_06.jpg", "sls2013newarkspec_05.jpg"},
	.pszCubeMap2 = {"sls2013newarkspec_01b.jpg", "sls2013newarkspec_03b.jpg", "sls2013newarkspec_04b.jpg", "sls2013newarkspec_02b.jpg", "sls2013newarkspec_06b.jpg", "sls2013newarkspec_05b.jpg"},
	.pfSpecularRotation = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f},
	.v3LightDir = VL::Vec3(0.0f, 1.0f, 0.0f),
	.pfAmbientLight = {0.5f, 0.5f, 0.5f},
	.pfClearColour = {0.0f, 0.0f, 0.0f, 0.0f},
	.szSignageMeshFile = nullptr,
	.pszLeaderboardIds =
	{
		"LEVEL_SLS_NEWARK_2013_BEST_TRICK",
		"LEVEL_SLS_NEWARK_2013_BEST_FLOW",
		"LEVEL_SLS_NEWARK_2013_BEST_SCORE_IN_15_SECONDS",
		"LEVEL_SLS_NEWARK_2013_BEST_SCORE_IN_30_SECONDS",
		"LEVEL_SLS_NEWARK_2013_BEST_SCORE_IN_60_SECONDS",
		"LEVEL_SLS_NEWARK_2013_BEST_SLS_SCORE",
	},
	.nFlags = k_nWorldFlagStreetLeagueSignage | k_nWorldFlagTabletLoadScreen,
};

} // namespace NS_WORLD_ID_SLS_2013_NEWARK
