#pragma once

#include <string>

// Writes the harness's park (and a flat radiance octree) for park row nParkIndex into the folder
// where that row's files are looked for; false when a file cannot be written.
bool ScenarioPark_Write(const std::string& sFolder, int nParkIndex);

// The park's surfaces.
constexpr unsigned k_nScenarioGrass = 0x300000;
