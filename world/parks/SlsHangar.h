// Park 19 (SLS Hangar): constant data of one row of the park table.
// Included once, by world/WorldInfo.cpp, so that the whole table is constant-initialised.
#pragma once

#include "world/WorldInfo.h"

namespace NS_WORLD_ID_SLS_HANGAR
{

// Supplies one park's constant tables and the s_worldInfo record that joins them by pointer and
// count. Ten start points come first, and the first four also serve as the start frames of the 15,
// 30 and 60 second missions and the Street League mission. Each start row's third point is
// computed, not free: 5 units from the position along (sin yaw, -cos yaw) and 5.6 higher. Row 0,
// with yaw -0.335783, gets the offset (-1.6475, 5.6, -4.7208). A new position or yaw therefore
// needs a new third point, and for rows 0 to 3 a new mission frame too.
static constexpr StartPosition s_pvStartPositions[] =
{
	{{-223.554142f, 5.533264f, 133.167112f}, {0.0f, -0.335783f, 0.0f}, {-225.201685f, 11.133264f, 128.446349f}},
	{{233.254307f, 23.819506f, -130.476409f}, {0.0f, 1.832858f, 0.0f}, {238.083597f, 29.419506f, -129.181047f}},
	{{-98.520545f, 9.344584f, -102.369364f}, {0.0f, -1.725185f, 0.0f}, {-103.461074f, 14.944584f, -101.600484f}},
	{{-190.018992f, 15.83998f, -43.701045f}, {0.0f, -1.980352f, 0.0f}, {-194.605481f, 21.43998f, -41.710036f}},
	{{-26.596894f, 19.525027f, 73.638335f}, {0.0f, -0.164529f, 0.0f}, {-27.415833f, 25.125027f, 68.705857f}},
	{{161.1914f, 12.112528f, 49.318088f}, {0.0f, -1.948169f, 0.0f}, {156.54322f, 17.712528f, 51.160484f}},
	{{13.229945f, 9.875103f, -1.433207f}, {0.0f, -0.393393f, 0.0f}, {11.313323f, 15.475103f, -6.051276f}},
	{{184.897431f, 2.896208f, -99.915169f}, {0.0f, -2.498633f, 0.0f}, {181.899597f, 8.496208f, -95.913545f}},
	{{-56.564489f, 19.964978f, 3.339142f}, {0.0f, 1.145655f, 0.0f}, {-52.009587f, 25.564978f, 1.276894f}},
	{{-188.894281f, 18.094165f, -155.42724f}, {0.0f, -0.50886f, 0.0f}, {-191.330191f, 23.694165f, -159.793742f}},
};

// Ids are 20 * 4096 plus the gap number, 81920 to 81935, where 20 is the park number 19 plus one.
// The shift keeps gap 0 of this park apart from gap 0 of a park with another prefix, although
// their marker names "0_A" and "0_B" are the same. Rows can be told apart by id alone, so a number
// must not be used twice. The closing row has id -1 and null names, so a loop has to test the id
// before it touches a name.
static constexpr GapInfo s_pGapList[] =
{
	{(20 << 12) + 0, "0_A", "0_B", "Corner To Mid", 0.8f},
	{(20 << 12) + 1, "1_A", "1_B", "Over Mid A", 2.0f},
	{(20 << 12) + 2, "2_A", "2_B", "Over Mid B", 2.0f},
	{(20 << 12) + 3, "3_A", "3_B", "Over Mid C", 2.0f},
	{(20 << 12) + 4, "4_A", "4_B", "Over Mid D", 2.0f},
	{(20 << 12) + 5, "5_A", "5_B", "Stairs A", 2.0f},
	{(20 << 12) + 6, "6_A", "6_B", "Stairs B", 2.0f},
	{(20 << 12) + 7, "7_A", "7_B", "Stairs C", 2.0f},
	{(20 << 12) + 8, "8_A", "8_B", "Stairs D", 2.0f},
	{(20 << 12) + 9, "9_A", "9_B", "Over the Garden", 2.0f},
	{(20 << 12) + 10, "10_A", "10_B", "Center Drop", 2.0f},
	{(20 << 12) + 11, "11_A", "11_B", "Over Rail A", 2.0f},
	{(20 << 12) + 12, "12_A", "12_B", "Over Rail B", 2.0f},
	{(20 << 12) + 13, "13_A", "13_B", "Ledge to Ramp", 2.0f},
	{(20 << 12) + 14, "14_A", "14_B", "Top to Rail", 2.0f},
	{(20 << 12) + 15, "15_A", "15_B", "Top to Ledge", 2.0f},
	{-1, nullptr, nullptr, nullptr, 0.0f},
};

// Each node is x, y, z, then pitch, yaw and roll, aimed at v3CamPathLookAt. Yaw advances by
// 1.256637 radians per node; after 3.030395 the next would be 4.287032, stored as -1.996153 to
// stay within plus or minus pi. Code that blends two yaws must allow for that jump.
static constexpr CamPathNode g_pCamPath[] =
{
	{-115.225845f, 28.321692f, 212.612505f, -0.166833f, 0.517121f, 0.0f},
	{-155.211325f, 16.733135f, -23.479332f, -0.149837f, 1.773758f, 0.0f},
	{-25.831306f, 30.333917f, -229.802236f, -0.172575f, 3.030395f, 0.0f},
	{230.213394f, 22.51147f, -95.306027f, -0.136073f, -1.996153f, 0.0f},
};
// Pitch is taken from this point and then lowered by 0.05 radians. Node 0 is 27.54 above it and
// 234.67 away on the ground, so atan gives -0.1168 and the table holds -0.1668.
static constexpr VL::Vec3 v3CamPathLookAt(0.791005f, 0.778976f, 8.625257f);

// id, name, extra text id, type, time limit, bronze, silver, gold, trick a, trick b, required count,
// ghost distance offset, demonstration file; start frame, unlock price, reward, modifiers
static constinit const MissionInfo s_pMissionList[] =
{
	{21, WString(L"15 Seconds to Score"), 0, eMissionScore, 15.0f, 625, 1250, 2500, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(0.944153f, 0.0f, -0.329509f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(0.329509f, 0.0f, 0.944153f)), VL::Vec3(-223.554142f, 5.533264f, 133.167112f)), 0, 24, g_pDefaultMissionModifiers},
	{22, WString(L"30 Seconds to Score"), 0, eMissionScore, 30.0f, 1000, 2000, 4000, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(-0.259072f, 0.0f, 0.965858f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(-0.965858f, 0.0f, -0.259072f)), VL::Vec3(233.254307f, 23.819506f, -130.476409f)), 0, 24, g_pDefaultMissionModifiers},
	{23, WString(L"60 Seconds to Score"), 0, eMissionScore, 60.0f, 1725, 3500, 7000, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(-0.153776f, 0.0f, -0.988106f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(0.988106f, 0.0f, -0.153776f)), VL::Vec3(-98.520545f, 9.344584f, -102.369364f)), 0, 24, g_pDefaultMissionModifiers},
	{24, WString(L"Street League"), 0, eMissionStreetLeague, 60.0f, 15000, 22000, 30000, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(-0.398202f, 0.0f, -0.917298f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(0.917298f, 0.0f, -0.398202f)), VL::Vec3(-190.018992f, 15.83998f, -43.701045f)), 0, 24, g_pDefaultMissionModifiers},
};

// The display name and leaderboard ids say Hangar while the park, octree, load screen and cube map
// files use the sls2012mega prefix, so file names can't be built from the display name. The count
// of 10 start positions must match the table above. Mission ids 21 to 23 line up with the 15, 30
// and 60 second leaderboards. The identity matrix in pfSpecularRotation leaves directions
// unchanged, and the light direction is a unit vector along +y.
static constexpr WorldInfo s_worldInfo =
{
	.szDisplayName = "SLS Hangar",
	.szDescription = "SLS Hangar",
	.szParkFile = "sls2012mega.bin",
	.szOctreeFile = "sls2012mega_octree.bin",
	.szLoadScreen = "sls2012mega.jpg",
	.szTabletLoadScreen = nullptr,
	.nContentPackId = 27,
	.nNumStartPositions = 10,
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
	.pszCubeMap = {"sls2012mega_spec_01.jpg", "sls2012mega_spec_03.jpg", "sls2012mega_spec_04.jpg", "sls2012mega_spec_02.jpg", "sls2012mega_spec_06.jpg", "sls2012mega_spec_05.jpg"},
	.pszCubeMap2 = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
	.pfSpecularRotation = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f},
	.v3LightDir = VL::Vec3(0.0f, 1.0f, 0.0f),
	.pfAmbientLight = {0.5f, 0.5f, 0.5f},
	.pfClearColour = {0.0f, 0.0f, 0.0f, 0.0f},
	.szSignageMeshFile = nullptr,
	.pszLeaderboardIds =
	{
		"LEVEL_SLS_HANGAR_BEST_TRICK",
		"LEVEL_SLS_HANGAR_BEST_FLOW",
		"LEVEL_SLS_HANGAR_BEST_SCORE_IN_15_SECONDS",
		"LEVEL_SLS_HANGAR_BEST_SCORE_IN_30_SECONDS",
		"LEVEL_SLS_HANGAR_BEST_SCORE_IN_60_SECONDS",
		"LEVEL_SLS_HANGAR_BEST_SLS_SCORE",
	},
	.nFlags = k_nWorldFlagStreetLeagueSignage,
};

} // namespace NS_WORLD_ID_SLS_HANGAR
