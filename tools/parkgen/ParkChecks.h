#pragma once

#include <map>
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

// The witness jumps of one gap that the checks accept, tried from all over its start volume, the
// pushed board's speeds (10 to 20) first, then those whose axles come down deepest in the end
// volume; a tool for whoever edits a scene, and for the search that rides them in the game. With
// pFailures, counts the reasons the others were refused for; bThorough tries a finer grid.
std::vector<SceneWitness> ParkChecks_WitnessCandidates(const ParkGeometry& geometry, const GapInfo& gap,
	std::map<std::string, int>* pFailures = nullptr, bool bThorough = false);

// Looks for a witness of one gap by trying jumps from the start volume (a tool for whoever edits a
// scene); false when none of the tried jumps works.
bool ParkChecks_FindWitness(const ParkGeometry& geometry, int nGapIndex, const GapInfo& gap, SceneWitness& witness);
