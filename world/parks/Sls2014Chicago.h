// Park 9 (SLS 2014: Chicago): constant data of one row of the park table.
// Included once, by world/WorldInfo.cpp, so that the whole table is constant-initialised.
#pragma once

#include "world/WorldInfo.h"

namespace NS_WORLD_ID_SLS_2014_CHICAGO
{

// The second point of a row is 5 units from the first on the ground plane and 5.6 units higher, in
// the direction (sin yaw, -cos yaw). With yaw 0.141791 in the first row the shift is 5 * 0.1413 =
// 0.707 in x and -5 * 0.99 = -4.950 in z, so -153.508 becomes -152.801 and -202.756 becomes
// -207.706. The fourth row is also the start frame of the Street League mission, and the three
// before it are those of the timed score missions. The remaining four rows are not tied to a
// mission in this table.
static constexpr StartPosition s_pvStartPositions[] =
{
	{{-153.507639f, 11.953013f, -202.755984f}, {0.0f, 0.141791f, 0.0f}, {-152.801057f, 17.553013f, -207.705806f}},
	{{201.4288f, 21.091898f, 1.425404f}, {0.0f, 1.985655f, 0.0f}, {206.004666f, 26.691898f, 3.440707f}},
	{{146.837376f, 5.530389f, -197.732059f}, {0.0f, -1.864238f, 0.0f}, {142.051106f, 11.130389f, -196.285817f}},
	{{40.193324f, 16.332734f, -162.815375f}, {0.0f, 1.548822f, 0.0f}, {45.192117f, 21.932734f, -162.925238f}},
	{{33.922324f, 11.399296f, 5.139441f}, {0.0f, -2.297337f, 0.0f}, {30.18494f, 16.999296f, 8.46088f}},
	{{45.880163f, 23.30903f, -173.747502f}, {0.0f, 1.203259f, 0.0f}, {50.546238f, 28.90903f, -175.544094f}},
	{{-20.586988f, 18.761693f, -34.132451f}, {0.0f, 1.805468f, 0.0f}, {-15.724034f, 24.361693f, -32.969833f}},
	{{-22.281105f, 7.548608f, -111.427623f}, {0.0f, -0.541548f, 0.0f}, {-24.858421f, 13.148608f, -115.712182f}},
};

// Ids begin at 9 * 4096 + 1 = 36865 and end at 36864 + 35 = 36899. Numbers 16 and 32 are skipped,
// which leaves 33 gaps. The second hole falls between Top Hop Grind A at 31 and Top Hop Grind B at
// 33, so a pair of labels need not have neighbouring ids. The number in the id and the one in both
// trigger names must agree, so change them together. The four Transition rows have 0.8 as their
// last value and the other gaps 2.0. The last row, with id -1, stops a walk through the list and
// is not a gap.
static constexpr GapInfo s_pGapList[] =
{
	{(9 << 12) + 1, "1_A", "1_B", "Top Hop A", 2.0f},
	{(9 << 12) + 2, "2_A", "2_B", "Top Hop B", 2.0f},
	{(9 << 12) + 3, "3_A", "3_B", "The Wedge A", 2.0f},
	{(9 << 12) + 4, "4_A", "4_B", "The Wedge B", 2.0f},
	{(9 << 12) + 5, "5_A", "5_B", "Transition A", 0.8f},
	{(9 << 12) + 6, "6_A", "6_B", "Transition B", 0.8f},
	{(9 << 12) + 7, "7_A", "7_B", "Center Grind A", 2.0f},
	{(9 << 12) + 8, "8_A", "8_B", "Center Grind B", 2.0f},
	{(9 << 12) + 9, "9_A", "9_B", "Center Grind C", 2.0f},
	{(9 << 12) + 10, "10_A", "10_B", "Center A1", 2.0f},
	{(9 << 12) + 11, "11_A", "11_B", "Center A2", 2.0f},
	{(9 << 12) + 12, "12_A", "12_B", "Center B1", 2.0f},
	{(9 << 12) + 13, "13_A", "13_B", "Center B2", 2.0f},
	{(9 << 12) + 14, "14_A", "14_B", "Center C1", 2.0f},
	{(9 << 12) + 15, "15_A", "15_B", "Center C2", 2.0f},
	{(9 << 12) + 17, "17_A", "17_B", "Center D1", 2.0f},
	{(9 << 12) + 18, "18_A", "18_B", "Center D2", 2.0f},
	{(9 << 12) + 19, "19_A", "19_B", "Center E1", 2.0f},
	{(9 << 12) + 20, "20_A", "20_B", "Center E2", 2.0f},
	{(9 << 12) + 21, "21_A", "21_B", "To Ledge A", 2.0f},
	{(9 << 12) + 22, "22_A", "22_B", "To Ledge B", 2.0f},
	{(9 << 12) + 23, "23_A", "23_B", "To Ledge C", 2.0f},
	{(9 << 12) + 24, "24_A", "24_B", "Ramp to Top", 2.0f},
	{(9 << 12) + 25, "25_A", "25_B", "Ramp to Top Grind", 2.0f},
	{(9 << 12) + 26, "26_A", "26_B", "Top to Ramp", 2.0f},
	{(9 << 12) + 27, "27_A", "27_B", "Up", 2.0f},
	{(9 << 12) + 28, "28_A", "28_B", "Down", 2.0f},
	{(9 << 12) + 29, "29_A", "29_B", "Transition C", 0.8f},
	{(9 << 12) + 30, "30_A", "30_B", "Transition D", 0.8f},
	{(9 << 12) + 31, "31_A", "31_B", "Top Hop Grind A", 2.0f},
	{(9 << 12) + 33, "33_A", "33_B", "Top Hop Grind B", 2.0f},
	{(9 << 12) + 34, "34_A", "34_B", "Wall Ride A", 2.0f},
	{(9 << 12) + 35, "35_A", "35_B", "Wall Ride B", 2.0f},
	{-1, nullptr, nullptr, nullptr, 0.0f},
};

// The positions lie around v3CamPathLookAt at different distances, but the yaw rises by the same
// 1.2566 radians, or 72 degrees, from node to node: -3.002015, -1.745378, -0.488741, 0.767896.
// Four such nodes leave a gap of 144 degrees between the last and the first. The pitch is the
// angle down to the point plus 0.05: the second node is 6.54 higher at a distance of 259.54, so
// 0.0252 + 0.05 gives the stored -0.0752. A node moved by hand needs new angles.
static constexpr CamPathNode g_pCamPath[] =
{
	{95.183461f, 43.165326f, -234.175812f, -0.11619f, -3.002015f, 0.0f},
	{316.386136f, 33.320055f, -34.455824f, -0.075197f, -1.745378f, 0.0f},
	{166.92736f, 30.436659f, 210.21539f, -0.066179f, -0.488741f, 0.0f},
	{-104.494868f, 41.528443f, 181.800377f, -0.111906f, 0.767896f, 0.0f},
};
// The point differs from the one in the Newark header only in z, 10.625257 against -0.625256, but
// the nodes above are aimed at this value. Copying nodes from one park to the other would leave
// their angles slightly off.
static constexpr VL::Vec3 v3CamPathLookAt(60.791004f, 26.778976f, 10.625257f);

// id, name, extra text id, type, time limit, bronze, silver, gold, trick a, trick b, required count,
// ghost distance offset, demonstration file; start frame, unlock price, reward, modifiers
static constinit const MissionInfo s_pMissionList[] =
{
	{21, WString(L"15 Seconds to Score"), 0, eMissionScore, 15.0f, 500, 1000, 2000, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(0.989964f, 0.0f, 0.141316f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(-0.141316f, 0.0f, 0.989964f)), VL::Vec3(-153.507639f, 11.953013f, -202.755984f)), 0, 24, g_pDefaultMissionModifiers},
	{22, WString(L"30 Seconds to Score"), 0, eMissionScore, 30.0f, 1000, 2000, 4000, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(-0.403061f, 0.0f, 0.915173f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(-0.915173f, 0.0f, -0.403061f)), VL::Vec3(201.4288f, 21.091898f, 1.425404f)), 0, 24, g_pDefaultMissionModifiers},
	{23, WString(L"60 Seconds to Score"), 0, eMissionScore, 60.0f, 1375, 2750, 5500, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(-0.289248f, 0.0f, -0.957254f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(0.957254f, 0.0f, -0.289248f)), VL::Vec3(146.837376f, 5.530389f, -197.732059f)), 0, 24, g_pDefaultMissionModifiers},
	{24, WString(L"Street League"), 0, eMissionStreetLeague, 60.0f, 15000, 22000, 30000, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(0.021973f, 0.0f, 0.999759f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(-0.999759f, 0.0f, 0.021973f)), VL::Vec3(40.193324f, 16.332734f, -162.815375f)), 0, 24, g_pDefaultMissionModifiers},
};

// The table joins the arrays above with the park's file names and lighting values. Counts are
// separate from the arrays, 8 start positions, 4 camera nodes and 4 missions, while the gap list
// relies on its end row instead. pfSpecularRotation is a 3 by 3 identity matrix written as nine
// floats, so it applies no turn. The sky images are the same five files as in the other parks, so
// replacing one of those files changes their skies too. nFlags joins independent bits with |, and
// the signage bit is set here although szSignageMeshFile is null.
static constexpr WorldInfo s_worldInfo =
{
	.szDisplayName = "SLS 2014: Chicago",
	.szDescription = "Street League 2014 - Chicago",
	.szParkFile = "sls2014chicago.bin",
	.szOctreeFile = "sls2014chicago_octree.bin",
	.szLoadScreen = "loadscreensls2014chicago.jpg",
	.szTabletLoadScreen = "loadscreenipadretinasls2014chicago.jpg",
	.nContentPackId = 13,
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
	.pszCubeMap = {"sls2014chicagospec_01.jpg", "sls2014chicagospec_03.jpg", "sls2014chicagospec_04.jpg", "sls2014chicagospec_02.jpg", "sls2014chicagospec_06.jpg", "sls2014chicagospec_05.jpg"},
	.pszCubeMap2 = {"sls2014chicagospec_01b.jpg", "sls2014chicagospec_03b.jpg", "sls2014chicagospec_04b.jpg", "sls2014chicagospec_02b.jpg", "sls2014chicagospec_06b.jpg", "sls2014chicagospec_05b.jpg"},
	.pfSpecularRotation = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f},
	.v3LightDir = VL::Vec3(0.0f, 1.0f, 0.0f),
	.pfAmbientLight = {0.5f, 0.5f, 0.5f},
	.pfClearColour = {0.0f, 0.0f, 0.0f, 0.0f},
	.szSignageMeshFile = nullptr,
	.pszLeaderboardIds =
	{
		"LEVEL_SLS_CHICAGO_2014_BEST_TRICK",
		"LEVEL_SLS_CHICAGO_2014_BEST_FLOW",
		"LEVEL_SLS_CHICAGO_2014_BEST_SCORE_IN_15_SECONDS",
		"LEVEL_SLS_CHICAGO_2014_BEST_SCORE_IN_30_SECONDS",
		"LEVEL_SLS_CHICAGO_2014_BEST_SCORE_IN_60_SECONDS",
		"LEVEL_SLS_CHICAGO_2014_BEST_SLS_SCORE",
	},
	.nFlags = k_nWorldFlagStreetLeagueSignage | k_nWorldFlagTabletLoadScreen,
};

} // namespace NS_WORLD_ID_SLS_2014_CHICAGO
