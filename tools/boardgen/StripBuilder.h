#pragma once

#include "board/BoardMeshFiles.h"

#include <cstdint>
#include <functional>
#include <vector>

// Collects vertices and one triangle strip; every added grid joins the strip through degenerate
// triangles, keeping the strip's winding parity.
class StripBuilder
{
public:
	explicit StripBuilder(BoardMeshVertices& vertices) : vertices(vertices) {}

	// A grid of nRows x nCols vertices from fn(row, column) -> position and texture coordinate,
	// appended to strip as bands between neighbouring rows.
	void AddGrid(std::vector<uint16_t>& strip, int nRows, int nCols,
		const std::function<void(int, int, VL::Vec3&, float&, float&)>& fn);

	// An axis-aligned box, six faces of 2 x 2 vertices, facing outwards.
	void AddBox(std::vector<uint16_t>& strip, const VL::Vec3& v3Min, const VL::Vec3& v3Max);

	// A tube along x from fX0 to fX1 around (fY, fZ), with flat end caps.
	void AddCylinderX(std::vector<uint16_t>& strip, float fX0, float fX1, float fY, float fZ, float fRadius, int nSides);

private:
	BoardMeshVertices& vertices;
};
