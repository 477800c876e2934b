// Park 16 (SLS 2015: New Jersey): constant data of one row of the park table.
// Included once, by world/WorldInfo.cpp, so that the whole table is constant-initialised.
#pragma once

#include "world/WorldInfo.h"

namespace NS_WORLD_ID_SLS_2015_NEWARK
{

// The second point in each row is stored and not computed at run time, so it has to be kept in
// step by hand with the position and yaw: x + 5 sin yaw, y + 5.6, z - 5 cos yaw. The second row
// turns by just -0.044931, so nearly the whole offset falls on z: (-0.2246, 5.6, -4.9950) takes z
// from -72.6972 to -77.6921. Of the seven rows, the first four are also mission starts and the
// last three are used by no mission.
static constexpr StartPosition s_pvStartPositions[] =
{
	{{-64.879951f, 9.675567f, -72.625352f}, {0.0f, 0.3787f, 0.0f}, {-63.031387f, 15.275567f, -77.271082f}},
	{{68.745602f, 15.864381f, -72.697181f}, {0.0f, -0.044931f, 0.0f}, {68.521023f, 21.464381f, -77.692135f}},
	{{-15.094584f, 21.840239f, -10.883748f}, {0.0f, 0.052329f, 0.0f}, {-14.833058f, 27.440239f, -15.876904f}},
	{{52.749328f, 14.040072f, -153.449667f}, {0.0f, 0.544619f, 0.0f}, {55.339789f, 19.640072f, -157.726291f}},
	{{-83.920797f, 8.99648f, 182.26883f}, {0.0f, -1.053544f, 0.0f}, {-88.266703f, 14.59648f, 179.796361f}},
	{{-99.669323f, 14.953498f, 150.064506f}, {0.0f, 1.525041f, 0.0f}, {-94.674556f, 20.553498f, 149.835809f}},
	{{69.421468f, 4.811421f, -127.599917f}, {0.0f, 0.509035f, 0.0f}, {71.858142f, 10.411421f, -131.965993f}},
};

// Local numbers 0 to 18 map to ids 69632 to 69650, since 17 << 12 is 69632. That is above 65535,
// so the ids need more than 16 bits. Here the array index and the local number happen to agree,
// but that does not hold for the parks whose numbers start at 1. If ids are kept outside this
// table, for example in saved progress, renumbering a gap would make old records point at another
// one, so give new gaps the next free number.
static constexpr GapInfo s_pGapList[] =
{
	{(17 << 12) + 0, "0_A", "0_B", "Down Stairs A", 2.0f},
	{(17 << 12) + 1, "1_A", "1_B", "Down Stairs B", 2.0f},
	{(17 << 12) + 2, "2_A", "2_B", "Up Stairs Grind", 2.0f},
	{(17 << 12) + 3, "3_A", "3_B", "Up Stairs", 2.0f},
	{(17 << 12) + 4, "4_A", "4_B", "Low Ramp A", 2.0f},
	{(17 << 12) + 5, "5_A", "5_B", "Low Ramp B", 2.0f},
	{(17 << 12) + 6, "6_A", "6_B", "Low Ramp C", 2.0f},
	{(17 << 12) + 7, "7_A", "7_B", "Low Ramp D", 2.0f},
	{(17 << 12) + 8, "8_A", "8_B", "Top Ramp Grind A", 2.0f},
	{(17 << 12) + 9, "9_A", "9_B", "Top Ramp Grind B", 2.0f},
	{(17 << 12) + 10, "10_A", "10_B", "Top Ramp A", 2.0f},
	{(17 << 12) + 11, "11_A", "11_B", "Top Ramp B", 2.0f},
	{(17 << 12) + 12, "12_A", "12_B", "Back Fence A", 2.0f},
	{(17 << 12) + 13, "13_A", "13_B", "Back Fence B", 2.0f},
	{(17 << 12) + 14, "14_A", "14_B", "Over Ledge", 2.0f},
	{(17 << 12) + 15, "15_A", "15_B", "Over Rail A", 2.0f},
	{(17 << 12) + 16, "16_A", "16_B", "Over Rail B", 2.0f},
	{(17 << 12) + 17, "17_A", "17_B", "Ramp to Ramp A", 0.8f},
	{(17 << 12) + 18, "18_A", "18_B", "Ramp to Ramp B", 0.8f},
	{-1, nullptr, nullptr, nullptr, 0.0f},
};

// The path starts at a yaw near zero, -0.075869, because the first node lies almost straight along
// z from the target: 14.69 off in x against 193.29 in z. The next yaws are 1.180768 and 2.437405,
// each 1.256637 further on. The fourth would be 3.694042, and with a full turn of 6.283185 taken
// off it is stored as -2.589143. The list has no end marker, so its length comes only from
// nNumCamPathNodes.
static constexpr CamPathNode g_pCamPath[] =
{
	{15.48373f, 26.473849f, 172.661444f, -0.181786f, -0.075869f, 0.0f},
	{-225.846884f, 1.039367f, 72.542925f, -0.051063f, 1.180768f, 0.0f},
	{-142.898478f, 28.074626f, -189.776658f, -0.17237f, 2.437405f, 0.0f},
	{79.420972f, 2.646932f, -148.171877f, -0.062466f, -2.589143f, 0.0f},
};
// All four nodes face this point in the horizontal plane, which can be used to test an edit: the
// tangent of a node's yaw equals its x distance to the target divided by its z distance, with the
// sign of z reversed.
static constexpr VL::Vec3 v3CamPathLookAt(0.791005f, 0.778976f, -20.625256f);

// id, name, extra text id, type, time limit, bronze, silver, gold, trick a, trick b, required count,
// ghost distance offset, demonstration file; start frame, unlock price, reward, modifiers
static constinit const MissionInfo s_pMissionList[] =
{
	{21, WString(L"15 Seconds to Score"), 0, eMissionScore, 15.0f, 450, 900, 1800, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(0.929146f, 0.0f, 0.369713f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(-0.369713f, 0.0f, 0.929146f)), VL::Vec3(-64.879951f, 9.675567f, -72.625352f)), 0, 24, g_pDefaultMissionModifiers},
	{22, WString(L"30 Seconds to Score"), 0, eMissionScore, 30.0f, 750, 1500, 3000, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(0.998991f, 0.0f, -0.044916f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(0.044916f, 0.0f, 0.998991f)), VL::Vec3(68.745602f, 15.864381f, -72.697181f)), 0, 24, g_pDefaultMissionModifiers},
	{23, WString(L"60 Seconds to Score"), 0, eMissionScore, 60.0f, 1250, 2500, 5000, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(0.998631f, 0.0f, 0.052305f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(-0.052305f, 0.0f, 0.998631f)), VL::Vec3(-15.094584f, 21.840239f, -10.883748f)), 0, 24, g_pDefaultMissionModifiers},
	{24, WString(L"Street League"), 0, eMissionStreetLeague, 60.0f, 15000, 22000, 30000, 0, 0, 0, 0.0f, nullptr,
		VL::MFrame(VL::Mat33(VL::Vec3(0.855325f, 0.0f, 0.518092f), VL::Vec3(0.0f, 1.0f, 0.0f), VL::Vec3(-0.518092f, 0.0f, 0.855325f)), VL::Vec3(52.749328f, 14.040072f, -153.449667f)), 0, 24, g_pDefaultMissionModifiers},
};

// This park is shown as New Jersey but uses newark in its file names and leaderboard ids, and
// those strings have to match what they name exactly, so a change of title should touch only the
// first two fields. Seven start positions are declared, one fewer than in the Los Angeles parks,
// so a count copied from there would read beyond the array. The mission ids 21 to 24 are the same
// in the other Street League parks here, so a mission is identified only by park and id together.
// The light direction is a unit vector along y and should keep length 1 if it is tilted.
static constexpr WorldInfo s_worldInfo =
{
	.szDisplayName = "SLS 2015: New Jersey",
	.szDescription = "Street League 2015 - New Jersey",
	.szParkFile = "sls2015newark.bin",
	.szOctreeFile = "sls2015newark_octree.bin",
	.szLoadScreen = "loadscreensls2015newark.jpg",
	.szTabletLoadScreen = "loadscreenipadretinasls2015newark.jpg",
	.nContentPackId = 23,
	.nNumStartPositions = 7,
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
	.pszCubeMap = {"sls2015newarkspec_01.jpg", "sls2015newarkspec_03.jpg", "sls2015newarkspec_04.jpg", "sls2015newarkspec_02.jpg", "sls2015newarkspec_06.jpg", "sls2015newarkspec_05.jpg"},
	.pszCubeMap2 = {"sls2015newarkspec_01b.jpg", "sls2015newarkspec_03b.jpg", "sls2015newarkspec_04b.jpg", "sls2015newarkspec_02b.jpg", "sls2015newarkspec_06b.jpg", "sls2015newarkspec_05b.jpg"},
	.pfSpecularRotation = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f},
	.v3LightDir = VL::Vec3(0.0f, 1.0f, 0.0f),
	.pfAmbientLight = {0.5f, 0.5f, 0.5f},
	.pfClearColour = {0.0f, 0.0f, 0.0f, 0.0f},
	.szSignageMeshFile = nullptr,
	.pszLeaderboardIds =
	{
		"LEVEL_SLS_NEWARK_2015_BEST_TRICK",
		"LEVEL_SLS_NEWARK_2015_BEST_FLOW",
		"LEVEL_SLS_NEWARK_2015_BEST_SCORE_IN_15_SECONDS",
		"LEVEL_SLS_NEWARK_2015_BEST_SCORE_IN_30_SECONDS",
		"LEVEL_SLS_NEWARK_2015_BEST_SCORE_IN_60_SECONDS",
		"LEVEL_SLS_NEWARK_2015_BEST_SLS_SCORE",
	},
	.nFlags = k_nWorldFlagStreetLeagueSignage | k_nWorldFlagTabletLoadScreen,
};

} // namespace NS_WORLD_ID_SLS_2015_NEWARK
