#pragma once

#include <nlohmann/json_fwd.hpp>

#include "ParkScene.h"

// Shapes swept round an arc, for parks of bowls and long carving lines.
//
// "curvedBank": a bank that rises away from a centre round part of a circle, a deck along its top
// and a wall down its back: "centre" (its y the ground), "radius" (the foot of the slope), "run"
// (how far the slope reaches out), "height", "deck", "from" and "to" (degrees about y: 0 along
// +z, 90 along +x, the arc turning from the one to the other through increasing angles) and
// "segments" (pieces along the arc; by default about 6 units each). Its top line is a lip both ways.
void ParkCurves_BuildCurvedBank(ParkScene& scene, const nlohmann::json& j, int nMaterial);
