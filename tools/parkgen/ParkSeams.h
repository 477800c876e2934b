#pragma once

#include <vector>

#include "ParkScene.h"

// The render mesh's faces closed against each other where the park's rectangles meet. Two faces
// that share a line but not its points (the ground going on past the end of a verge laid in one of
// its holes, the land round a park past a cut of the ground's edge) leave a T-shaped seam: the
// rasteriser draws the two sides of it along slightly different lines and opens it by a pixel at
// some views, through which the frame's see-through clear colour shows. Drawn only: the collision
// polygons keep their own points, so the physics never sees this.

// For each face: the face itself when no point of any of the faces lies inside one of its edges that
// runs along an axis, else triangles fanned from its centre over its edges cut at those points.
std::vector<std::vector<SceneFace>> ParkSeams_Close(const std::vector<SceneFace>& faces);
