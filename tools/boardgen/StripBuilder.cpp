#include "StripBuilder.h"

#include <cmath>

namespace
{

constexpr float k_fTurn = 6.2831853f;

}

void StripBuilder::AddGrid(std::vector<uint16_t>& strip, int nRows, int nCols,
	const std::function<void(int, int, VL::Vec3&, float&, float&)>& fn)
{
	const int nBase = vertices.GetCount();
	for (int r = 0; r < nRows; ++r)
	{
		for (int c = 0; c < nCols; ++c)
		{
			VL::Vec3 v3;
			float u = 0.0f;
			float v = 0.0f;
			fn(r, c, v3, u, v);
			vertices.positions.insert(vertices.positions.end(), {v3.x, v3.y, v3.z});
			vertices.texCoords.insert(vertices.texCoords.end(), {u, v});
		}
	}
	for (int r = 0; r + 1 < nRows; ++r)
	{
		const uint16_t nFirst = static_cast<uint16_t>(nBase + r * nCols);
		if (!strip.empty())
		{
			// The band must start at an even position of the strip (its first vertex comes
			// once more after the join), or all its triangles turn inside out.
			const uint16_t nLast = strip.back();
			strip.push_back(nLast);
			if (strip.size() % 2 == 0)
				strip.push_back(nLast);
			strip.push_back(nFirst);
		}
		for (int c = 0; c < nCols; ++c)
		{
			strip.push_back(static_cast<uint16_t>(nBase + r * nCols + c));
			strip.push_back(static_cast<uint16_t>(nBase + (r + 1) * nCols + c));
		}
	}
}

void StripBuilder::AddBox(std::vector<uint16_t>& strip, const VL::Vec3& v3Min, const VL::Vec3& v3Max)
{
	// Each face: origin corner, then the two edge directions (their cross product points out).
	const VL::Vec3 d = v3Max - v3Min;
	const VL::Vec3 ex(d.x, 0.0f, 0.0f), ey(0.0f, d.y, 0.0f), ez(0.0f, 0.0f, d.z);
	const VL::Vec3 faces[6][3] = {
		{v3Min, ey, ex},            // -z
		{v3Min + ez, ex, ey},       // +z
		{v3Min, ez, ey},            // -x
		{v3Min + ex, ey, ez},       // +x
		{v3Min, ex, ez},            // -y
		{v3Min + ey, ez, ex},       // +y
	};
	for (const auto& face : faces)
		AddGrid(strip, 2, 2, [&](int r, int c, VL::Vec3& v3, float& u, float& v) {
			v3 = face[0] + face[1] * static_cast<float>(r) + face[2] * static_cast<float>(c);
			u = static_cast<float>(c);
			v = static_cast<float>(r);
		});
}

void StripBuilder::AddCylinderX(std::vector<uint16_t>& strip, float fX0, float fX1, float fY, float fZ, float fRadius, int nSides)
{
	auto ring = [&](int c, float fR, float fX, VL::Vec3& v3) {
		const float a = k_fTurn * static_cast<float>(c) / static_cast<float>(nSides);
		v3 = VL::Vec3(fX, fY + fR * std::cos(a), fZ + fR * std::sin(a));
	};
	// The tube's rows run from fX1 to fX0 so that its faces point away from the axis.
	AddGrid(strip, 2, nSides + 1, [&](int r, int c, VL::Vec3& v3, float& u, float& v) {
		ring(c, fRadius, r == 0 ? fX1 : fX0, v3);
		u = static_cast<float>(c) / static_cast<float>(nSides);
		v = static_cast<float>(1 - r);
	});
	for (float fX : {fX0, fX1})
	{
		const bool bEnd = fX == fX1;
		AddGrid(strip, 2, nSides + 1, [&](int r, int c, VL::Vec3& v3, float& u, float& v) {
			const int nColumn = bEnd ? c : nSides - c;
			ring(nColumn, r == 0 ? 0.0f : fRadius, fX, v3);
			u = 0.5f + 0.5f * (v3.z - fZ) / fRadius;
			v = 0.5f + 0.5f * (v3.y - fY) / fRadius;
		});
	}
}
