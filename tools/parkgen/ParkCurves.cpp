/*
 * Turns one JSON description of a curved bank into flat faces, lip edges and a ridden
 * cross-section, all appended to the scene. The arc is cut into straight segments, each giving a
 * slope, an optional deck and a back wall, whose corners come from an angle, a distance from the
 * centre and a height. The two ends are closed last. Points may be handed to AddFace in either
 * direction, since it settles the winding from the outward vector.
 */
#include "ParkCurves.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "world/SurfaceAttributes.h"

using VL::Vec3;

namespace
{

constexpr float k_fPi = 3.14159265f;

// A convex face, its points put counter-clockwise as seen from v3Outward (as the scene's own faces).
void AddFace(ParkScene& scene, std::vector<Vec3> points, const Vec3& v3Outward, int nMaterial, uint32_t nAttribute)
{
	// Each product takes the later point first, so the sum opposes the normal of the listed order.
	// The whole fan is summed because a radius of 0 makes a slope's first two points coincide and
	// its first triangle empty.
	Vec3 v3Sum;
	for (size_t k = 2; k < points.size(); ++k)
		v3Sum += (points[k] - points[0]).Cross(points[k - 1] - points[0]);
	if (v3Sum.Dot(v3Outward) > 0.0f)
		std::reverse(points.begin(), points.end());
	SceneFace face;
	face.points = std::move(points);
	face.nMaterial = nMaterial;
	face.nAttribute = nAttribute;
	scene.faces.push_back(face);
}

float Number(const nlohmann::json& j, const char* szKey, float fDefault)
{
	return j.contains(szKey) ? j[szKey].get<float>() : fDefault;
}

} // namespace

void ParkCurves_BuildCurvedBank(ParkScene& scene, const nlohmann::json& j, int nMaterial)
{
	const Vec3 c(j.at("centre").at(0).get<float>(), j.at("centre").at(1).get<float>(), j.at("centre").at(2).get<float>());
	const float fRadius = std::max(0.0f, Number(j, "radius", 10.0f));
	const float fRun = std::max(0.5f, Number(j, "run", 6.0f));
	const float fHeight = std::max(0.1f, Number(j, "height", 3.0f));
	const float fDeck = std::max(0.0f, Number(j, "deck", 2.0f));
	const float fFrom = Number(j, "from", 0.0f) * k_fPi / 180.0f;
	float fTo = Number(j, "to", 90.0f) * k_fPi / 180.0f;
	// An end at or before the start gains a turn: 270 to 90 sweeps 180 degrees, and equal angles
	// sweep a full circle.
	if (fTo <= fFrom)
		fTo += 2.0f * k_fPi;
	const float fOuter = fRadius + fRun + fDeck;
	// Measured along the lip: radius 10, run 6 and 90 degrees give an arc of about 25.1, so 5
	// pieces.
	const int nDefault = int(std::ceil((fTo - fFrom) * (fRadius + fRun) / 6.0f));
	const int nSegments = std::clamp(j.contains("segments") ? j["segments"].get<int>() : nDefault, 1, 64);
	const uint32_t nBits = j.contains("surface") ? uint32_t(std::stoul(j["surface"].get<std::string>(), nullptr, 0)) : k_nSurfaceConcrete;
	const Vec3 v3Up(0.0f, 1.0f, 0.0f);
	auto dir = [](float a) { return Vec3(std::sin(a), 0.0f, std::cos(a)); };
	auto at = [&](float a, float r, float y) { return Vec3(c.x, c.y + y, c.z) + dir(a) * r; };

	for (int k = 0; k < nSegments; ++k)
	{
		const float a0 = fFrom + (fTo - fFrom) * float(k) / float(nSegments);
		const float a1 = fFrom + (fTo - fFrom) * float(k + 1) / float(nSegments);
		const Vec3 v3Out = dir(0.5f * (a0 + a1));
		// Square to the slope, facing up and towards the centre: run 6 and height 3 give about
		// -0.45 outward and 0.89 up.
		const Vec3 v3SlopeNormal = (v3Out * -fHeight + v3Up * fRun).GetNormalised();
		AddFace(scene, {at(a0, fRadius, 0.0f), at(a1, fRadius, 0.0f), at(a1, fRadius + fRun, fHeight), at(a0, fRadius + fRun, fHeight)},
			v3SlopeNormal, nMaterial, nBits | k_nSurfaceBank);
		if (fDeck > 0.0f)
			AddFace(scene, {at(a0, fRadius + fRun, fHeight), at(a1, fRadius + fRun, fHeight), at(a1, fOuter, fHeight), at(a0, fOuter, fHeight)},
				v3Up, nMaterial, nBits);
		AddFace(scene, {at(a0, fOuter, fHeight), at(a1, fOuter, fHeight), at(a1, fOuter, 0.0f), at(a0, fOuter, 0.0f)}, v3Out, nMaterial, nBits);
		const Vec3 v3LipA = at(a0, fRadius + fRun, fHeight), v3LipB = at(a1, fRadius + fRun, fHeight);
		scene.edges.push_back({k_nEdgeLip, v3LipA, v3LipB});
		scene.edges.push_back({k_nEdgeLip, v3LipB, v3LipA});
	}
	ParkScene_AddRiddenCrossSection(scene, "the curved bank round (" + std::to_string(int(std::lround(c.x))) + ", " +
		std::to_string(int(std::lround(c.z))) + ")", {{0.0f, c.y}, {fRun, c.y + fHeight}});
	// The ends: the slope's cross-section closed down to the ground.
	for (const float a : {fFrom, fTo})
	{
		// The direction of growing angle: the first end faces against it, the last along it.
		const Vec3 v3Along(std::cos(a), 0.0f, -std::sin(a));
		std::vector<Vec3> points = {at(a, fRadius, 0.0f), at(a, fRadius + fRun, fHeight)};
		if (fDeck > 0.0f)
			points.push_back(at(a, fOuter, fHeight));
		points.push_back(at(a, fOuter, 0.0f));
		AddFace(scene, points, a == fFrom ? -v3Along : v3Along, nMaterial, nBits);
	}
}
