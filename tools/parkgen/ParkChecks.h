#pragma once

#include <string>
#include <vector>

#include "ParkGeometry.h"
#include "ParkScene.h"
#include "ParkWriter.h"
#include "world/WorldInfo.h"

// Whether a built park is fit for its row of the park table: starts on the ground, gaps made of
// volumes and shown by their witnesses, polygons the engine takes and its cache can hold, ground
// everywhere, meshes in range, texture names the loader reads as plain textures. Each failure adds
// one line to the messages.
bool ParkChecks_Run(const ParkScene& scene, const ParkFileData& park, const ParkGeometry& geometry,
	std::vector<std::string>& messages);

// Looks for a witness of one gap by trying jumps from the start volume (a tool for whoever edits a
// scene); false when none of the tried jumps works.
bool ParkChecks_FindWitness(const ParkGeometry& geometry, int nGapIndex, const GapInfo& gap, SceneWitness& witness);
