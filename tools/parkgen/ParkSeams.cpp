#include "ParkSeams.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <utility>

using VL::Vec3;

namespace
{

float Coordinate(const Vec3& p, int nAxis)
{
	return nAxis == 0 ? p.x : (nAxis == 1 ? p.y : p.z);
}

float& Coordinate(Vec3& p, int nAxis)
{
	return nAxis == 0 ? p.x : (nAxis == 1 ? p.y : p.z);
}

// The points of every face on each line along an axis, keyed by the line's other two coordinates.
// The generator lays its rectangles at exact coordinates, and a point cut along such a line keeps the
// line's two, so exact keys find every point a seam shares.
class AxisLines
{
public:
	// A point off every line (not a number, or endless) would only upset the lines' order.
	static bool Finite(const Vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

	void Add(const Vec3& p)
	{
		if (!Finite(p))
			return;
		for (int nAxis = 0; nAxis < 3; ++nAxis)
			lines[nAxis][Key(p, nAxis)].push_back(Coordinate(p, nAxis));
	}

	void Sort()
	{
		for (auto& axisLines : lines)
			for (auto& line : axisLines)
			{
				std::sort(line.second.begin(), line.second.end());
				line.second.erase(std::unique(line.second.begin(), line.second.end()), line.second.end());
			}
	}

	// The points strictly inside the edge from a to b, in order from a, when the edge runs along an
	// axis; none otherwise.
	void Inside(const Vec3& a, const Vec3& b, std::vector<Vec3>& out) const
	{
		const int nSame = (a.x == b.x) + (a.y == b.y) + (a.z == b.z);
		if (nSame != 2 || !Finite(a) || !Finite(b))
			return;
		const int nAxis = a.x != b.x ? 0 : (a.y != b.y ? 1 : 2);
		const auto found = lines[nAxis].find(Key(a, nAxis));
		if (found == lines[nAxis].end())
			return;
		const float fA = Coordinate(a, nAxis), fB = Coordinate(b, nAxis);
		const std::vector<float>& values = found->second;
		auto first = std::upper_bound(values.begin(), values.end(), std::min(fA, fB));
		auto last = std::lower_bound(values.begin(), values.end(), std::max(fA, fB));
		const size_t nStart = out.size();
		for (auto it = first; it < last; ++it)
		{
			Vec3 p = a;
			Coordinate(p, nAxis) = *it;
			out.push_back(p);
		}
		if (fA > fB)
			std::reverse(out.begin() + std::ptrdiff_t(nStart), out.end());
	}

private:
	static std::pair<float, float> Key(const Vec3& p, int nAxis)
	{
		return nAxis == 0 ? std::make_pair(p.y, p.z) : (nAxis == 1 ? std::make_pair(p.x, p.z) : std::make_pair(p.x, p.y));
	}

	std::map<std::pair<float, float>, std::vector<float>> lines[3];
};

} // namespace

std::vector<std::vector<SceneFace>> ParkSeams_Close(const std::vector<SceneFace>& faces)
{
	AxisLines lines;
	for (const SceneFace& face : faces)
		for (const Vec3& p : face.points)
			lines.Add(p);
	lines.Sort();

	std::vector<std::vector<SceneFace>> closed(faces.size());
	std::vector<Vec3> ring;
	for (size_t f = 0; f < faces.size(); ++f)
	{
		const SceneFace& face = faces[f];
		const size_t n = face.points.size();
		ring.clear();
		for (size_t i = 0; i < n; ++i)
		{
			ring.push_back(face.points[i]);
			lines.Inside(face.points[i], face.points[(i + 1) % n], ring);
		}
		if (ring.size() == n)
		{
			closed[f].push_back(face);
			continue;
		}
		// Fanned from the centre rather than a corner: a corner's own edges would come out as
		// triangles of no area, and the seam along them would open again.
		Vec3 v3Centre;
		float fLow = face.points[0].y, fHigh = fLow;
		for (const Vec3& p : face.points)
		{
			v3Centre += p * (1.0f / float(n));
			fLow = std::min(fLow, p.y);
			fHigh = std::max(fHigh, p.y);
		}
		// A face level or upright along an axis keeps its centre exactly in its plane, as its points are.
		for (int nAxis = 0; nAxis < 3; ++nAxis)
		{
			const float fPlane = Coordinate(face.points[0], nAxis);
			if (std::all_of(face.points.begin(), face.points.end(), [&](const Vec3& p) { return Coordinate(p, nAxis) == fPlane; }))
				Coordinate(v3Centre, nAxis) = fPlane;
		}
		// A see-through face fades with height from its lowest point to its highest: each triangle
		// carries the fade at its own lowest and highest, so the fade stays the face's.
		auto fade = [&](float y) {
			const float t = fHigh > fLow ? (y - fLow) / (fHigh - fLow) : 0.0f;
			return face.fFadeBottom + (face.fFadeTop - face.fFadeBottom) * t;
		};
		for (size_t i = 0; i < ring.size(); ++i)
		{
			SceneFace triangle = face;
			triangle.points = {v3Centre, ring[i], ring[(i + 1) % ring.size()]};
			const float fTriangleLow = std::min({v3Centre.y, ring[i].y, ring[(i + 1) % ring.size()].y});
			const float fTriangleHigh = std::max({v3Centre.y, ring[i].y, ring[(i + 1) % ring.size()].y});
			triangle.fFadeBottom = fade(fTriangleLow);
			triangle.fFadeTop = fade(fTriangleHigh);
			closed[f].push_back(std::move(triangle));
		}
	}
	return closed;
}
