#pragma once

#include <string>

#include "engine/common/Vec3.h"

// Writes the harness's park (and a flat radiance octree) for park row nParkIndex into the folder
// where that row's files are looked for; false when a file cannot be written.
bool ScenarioPark_Write(const std::string& sFolder, int nParkIndex);

// The park's surfaces.
constexpr unsigned k_nScenarioGrass = 0x300000;

// The vertical wall: its plane x; it faces -x and stands 30 high over z -40..300.
constexpr float k_fScenarioWallX = 90.0f;

// The named volumes of the park: 1_A over z -30..-10 and 1_B over z -62..-42, a 12 long gap
// between them, both 10 wide about x = 70 and 6 high from the ground; and the rail lane's G_Rail1_A
// over z -11..1 and G_Rail1_B over z -33..-13, 4 wide about x = k_fScenarioRailX and 4 high.
struct ScenarioVolume
{
	const char* szName;
	VL::Vec3 v3Centre;
	VL::Vec3 v3HalfSize;
};
constexpr float k_fScenarioRailX = -50.0f;
inline const ScenarioVolume k_aScenarioVolumes[4] = {
	{"1_A", VL::Vec3(70.0f, 3.0f, -20.0f), VL::Vec3(5.0f, 3.0f, 10.0f)},
	{"1_B", VL::Vec3(70.0f, 3.0f, -52.0f), VL::Vec3(5.0f, 3.0f, 10.0f)},
	{"G_Rail1_A", VL::Vec3(k_fScenarioRailX, 2.0f, -5.0f), VL::Vec3(2.0f, 2.0f, 6.0f)},
	{"G_Rail1_B", VL::Vec3(k_fScenarioRailX, 2.0f, -23.0f), VL::Vec3(2.0f, 2.0f, 10.0f)},
};

// The quarter pipe: its coping runs along x from k_fScenarioQuarterX0 to k_fScenarioQuarterX1 at
// z = k_fScenarioCopingZ and k_fScenarioCopingTop high; the ramp faces +z (its transition rises from
// the ground k_fScenarioQuarterRadius in front of the coping, steepening to 75 degrees at the lip),
// a deck 8 deep lies behind it.
constexpr float k_fScenarioQuarterX0 = -85.0f;
constexpr float k_fScenarioQuarterX1 = -65.0f;
constexpr float k_fScenarioCopingZ = -60.0f;
constexpr float k_fScenarioCopingTop = 6.0f;
constexpr float k_fScenarioQuarterRadius = 8.0f;
