#include "ParkScene.h"

#include "ParkCurves.h"
#include "ParkSeams.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>

#include <nlohmann/json.hpp>

#include "world/ParkFormat.h"
#include "world/SurfaceAttributes.h"
#include "world/WorldInfo.h"

using json = nlohmann::json;
using VL::Vec3;

namespace
{

constexpr float k_fPi = 3.14159265f;
constexpr float k_fTransitionStep = 1.5f;   // collision polygons along a curve are about this long
// The shortest piece a swept curve may be cut into (its message says 0.05): shorter ones only add
// polygons, and none at all would never end the curve.
constexpr float k_fMinSweepStep = 0.05f;
constexpr float k_fCopingDepth = 0.45f;     // how far the coping reaches over the ramp
constexpr float k_fCopingRadius = 0.25f;

struct Rect
{
	float x0, z0, x1, z1;
	bool Contains(float x, float z) const { return x > x0 && x < x1 && z > z0 && z < z1; }
};

// What the primitives of a scene build, before the faces are turned into polygons and meshes.
class Builder
{
public:
	explicit Builder(ParkScene& s) : scene(s) {}

	// The material the scene's rails are drawn in, for the coping drawn along ledges' corners (-1: none).
	int nTrimMaterial = -1;

	int Material(const json& j, const char* szKey = "material") const
	{
		if (!j.contains(szKey))
			return -1;
		const std::string sName = j[szKey].get<std::string>();
		for (size_t i = 0; i < scene.materials.size(); ++i)
		{
			if (scene.materials[i].sName == sName)
				return int(i);
		}
		return -1;
	}

	// Adds a convex face; the points are put counter-clockwise as seen from v3Outward.
	void Face(std::vector<Vec3> points, const Vec3& v3Outward, int nMaterial, uint32_t nAttribute, bool bCollide = true)
	{
		Vec3 v3Sum;
		for (size_t k = 2; k < points.size(); ++k)
			v3Sum += (points[k] - points[0]).Cross(points[k - 1] - points[0]);
		// The sum points along the normal for clockwise points: counter-clockwise points make it point in.
		if (v3Sum.Dot(v3Outward) > 0.0f)
			std::reverse(points.begin(), points.end());
		SceneFace face;
		face.points = std::move(points);
		face.nMaterial = nMaterial;
		face.nAttribute = nAttribute;
		face.bCollide = bCollide;
		scene.faces.push_back(face);
	}

	void Quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& v3Outward, int nMaterial,
		uint32_t nAttribute, bool bCollide = true)
	{
		Face({a, b, c, d}, v3Outward, nMaterial, nAttribute, bCollide);
	}

	// Keeps the cross-section of a surface ridden from above (see ParkScene_AddRiddenCrossSection).
	void RiddenCrossSection(const char* szWhat, const Vec3& v3Where, std::vector<std::pair<float, float>> points)
	{
		char szText[160];
		snprintf(szText, sizeof(szText), "the %s at (%.1f, %.1f, %.1f)", szWhat, v3Where.x, v3Where.y, v3Where.z);
		ParkScene_AddRiddenCrossSection(scene, szText, std::move(points));
	}

	// An axis-aligned box, or one turned by fYaw degrees about its vertical centre line.
	void Box(const Vec3& v3Min, const Vec3& v3Max, float fYaw, int nMaterial, uint32_t nAttribute, uint32_t nTopAttribute,
		bool bBottom, bool bCollide, int nTopMaterial = -2)
	{
		const Vec3 v3Centre = (v3Min + v3Max) * 0.5f;
		const Vec3 v3Half = (v3Max - v3Min) * 0.5f;
		const float fRad = fYaw * k_fPi / 180.0f;
		const Vec3 v3X(std::cos(fRad), 0.0f, -std::sin(fRad));
		const Vec3 v3Z(std::sin(fRad), 0.0f, std::cos(fRad));
		auto corner = [&](float sx, float sy, float sz) {
			return v3Centre + v3X * (sx * v3Half.x) + Vec3(0.0f, sy * v3Half.y, 0.0f) + v3Z * (sz * v3Half.z);
		};
		const int nTop = nTopMaterial == -2 ? nMaterial : nTopMaterial;
		Quad(corner(-1, 1, -1), corner(1, 1, -1), corner(1, 1, 1), corner(-1, 1, 1), Vec3(0, 1, 0), nTop, nTopAttribute, bCollide);
		if (bBottom)
			Quad(corner(-1, -1, -1), corner(1, -1, -1), corner(1, -1, 1), corner(-1, -1, 1), Vec3(0, -1, 0), nMaterial, nAttribute, bCollide);
		Quad(corner(-1, -1, -1), corner(1, -1, -1), corner(1, 1, -1), corner(-1, 1, -1), -v3Z, nMaterial, nAttribute, bCollide);
		Quad(corner(-1, -1, 1), corner(1, -1, 1), corner(1, 1, 1), corner(-1, 1, 1), v3Z, nMaterial, nAttribute, bCollide);
		Quad(corner(-1, -1, -1), corner(-1, -1, 1), corner(-1, 1, 1), corner(-1, 1, -1), -v3X, nMaterial, nAttribute, bCollide);
		Quad(corner(1, -1, -1), corner(1, -1, 1), corner(1, 1, 1), corner(1, 1, -1), v3X, nMaterial, nAttribute, bCollide);
	}

	// A tube of nSides along a segment, drawn only (rails and copings look round; they collide as prisms).
	void Tube(const Vec3& a, const Vec3& b, float fRadius, int nSides, int nMaterial, bool bCollide, uint32_t nAttribute,
		bool bFlatTop)
	{
		Vec3 v3Axis = (b - a).GetNormalised();
		Vec3 v3Side = v3Axis.Cross(Vec3(0, 1, 0));
		if (v3Side.Length() < 1e-4f)
			v3Side = Vec3(1, 0, 0);
		v3Side.Normalise();
		const Vec3 v3Up = v3Side.Cross(v3Axis).GetNormalised();
		const float fOffset = bFlatTop ? k_fPi / float(nSides) : 0.0f;
		std::vector<Vec3> ringA, ringB;
		for (int i = 0; i < nSides; ++i)
		{
			const float fAngle = 2.0f * k_fPi * float(i) / float(nSides) + fOffset;
			const Vec3 v3Out = v3Up * std::cos(fAngle) + v3Side * std::sin(fAngle);
			ringA.push_back(a + v3Out * fRadius);
			ringB.push_back(b + v3Out * fRadius);
		}
		for (int i = 0; i < nSides; ++i)
		{
			const int j = (i + 1) % nSides;
			const Vec3 v3Out = ((ringA[i] + ringA[j]) * 0.5f - a).GetNormalised();
			Quad(ringA[i], ringA[j], ringB[j], ringB[i], v3Out, nMaterial, nAttribute, bCollide);
		}
		Face(ringA, -v3Axis, nMaterial, nAttribute, bCollide);
		Face(ringB, v3Axis, nMaterial, nAttribute, bCollide);
	}

	void Edge(uint32_t nType, const Vec3& a, const Vec3& b) { scene.edges.push_back({nType, a, b}); }

	// A coping along a lip: a box reaching k_fCopingDepth over the ramp (v3Facing), drawn as a tube,
	// and its grind edge running so that the ramp lies on the approach side. Stretches another shape
	// lies over (covered: distances from a towards b, in order) keep their edge as one that takes no
	// grind: a board put down on a deck laid over the coping locked onto it and ignored the player's
	// pushes, and an edge kept in its place leaves the park's edge tree, and so the timing of recorded
	// runs, as it was.
	void Coping(const Vec3& a, const Vec3& b, const Vec3& v3Facing, int nMaterial,
		const std::vector<std::pair<float, float>>& covered = {})
	{
		const Vec3 v3Top(0, k_fCopingRadius * 0.2f, 0);
		const Vec3 v3Low(0, -k_fCopingDepth + k_fCopingRadius * 0.2f, 0);
		const Vec3 v3Out = v3Facing * k_fCopingDepth;
		// Its top and its face towards the ramp: the board meets nothing else of it.
		Quad(a + v3Top, b + v3Top, b + v3Top + v3Out, a + v3Top + v3Out, Vec3(0, 1, 0), -1, k_nSurfaceCopingFaces);
		Quad(a + v3Top + v3Out, b + v3Top + v3Out, b + v3Low + v3Out, a + v3Low + v3Out, v3Facing, -1, k_nSurfaceCopingFaces);
		const Vec3 v3Centre = v3Facing * (k_fCopingDepth * 0.5f) + Vec3(0, -k_fCopingRadius * 0.8f, 0);
		Tube(a + v3Centre, b + v3Centre, k_fCopingRadius, 8, nMaterial, false, 0, false);
		const Vec3 v3Run(-v3Facing.z, 0.0f, v3Facing.x);
		const Vec3 v3EdgeOffset = v3Facing * (k_fCopingDepth * 0.5f) + v3Top;
		const bool bForward = (b - a).Dot(v3Run) >= 0.0f;
		const float fLength = (b - a).Length();
		auto piece = [&](uint32_t nType, float fFrom, float fTo) {
			const Vec3 v3From = fFrom <= 0.0f ? a : fFrom >= fLength ? b : a + (b - a) * (fFrom / fLength);
			const Vec3 v3To = fTo >= fLength - 1e-3f ? b : a + (b - a) * (fTo / fLength);
			if (bForward)
				Edge(nType, v3From + v3EdgeOffset, v3To + v3EdgeOffset);
			else
				Edge(nType, v3To + v3EdgeOffset, v3From + v3EdgeOffset);
		};
		float fAt = 0.0f;
		for (const auto& [fFrom, fTo] : covered)
		{
			if (fFrom - fAt > 1e-3f)
				piece(k_nEdgeCoping, fAt, fFrom);
			piece(0, fFrom, fTo);
			fAt = fTo;
		}
		if (fLength - fAt > 1e-3f)
			piece(k_nEdgeCoping, fAt, fLength);
	}

	ParkScene& scene;
	std::vector<Rect> holes;
};

Vec3 V3(const json& j)
{
	return Vec3(j.at(0).get<float>(), j.at(1).get<float>(), j.at(2).get<float>());
}

float F(const json& j, const char* szKey, float fDefault)
{
	return j.contains(szKey) ? j[szKey].get<float>() : fDefault;
}

uint32_t U(const json& j, const char* szKey, uint32_t nDefault)
{
	if (!j.contains(szKey))
		return nDefault;
	if (j[szKey].is_string())
		return uint32_t(std::stoul(j[szKey].get<std::string>(), nullptr, 0));
	return j[szKey].get<uint32_t>();
}

uint32_t CurveAttribute(const Vec3& v3Normal, uint32_t nMaterialBits)
{
	return nMaterialBits | k_nSurfaceTransition | (v3Normal.y < k_fSurfaceVertNormalY ? k_nSurfaceVert : 0);
}

// Points of a transition of radius r from a floor (u = 0) up to vertical (u = r), then vert up to
// the top: (u, y) with u measured from where the curve leaves the floor. A transition lower than its
// radius ends on the curve exactly at its top, in even facets, where its coping goes: a curve cut at
// its last whole facet left the deck's edge standing above it, a step the board met.
std::vector<std::pair<float, float>> TransitionProfile(float fRadius, float fHeight, float fStep)
{
	std::vector<std::pair<float, float>> points;
	const float fTopAngle = fHeight < fRadius ? std::acos(1.0f - fHeight / fRadius) : 0.5f * k_fPi;
	const int nSteps = std::max(2, int(std::ceil(fRadius * fTopAngle / fStep)));
	for (int i = 0; i <= nSteps; ++i)
	{
		const float fAngle = fTopAngle * float(i) / float(nSteps);
		points.push_back({fRadius * std::sin(fAngle), fRadius - fRadius * std::cos(fAngle)});
	}
	if (fHeight > fRadius + 1e-4f)
		points.push_back({fRadius, fHeight});
	return points;
}

// A point of a cross-section swept along a line: u along v3Facing from the line's point base (only
// its x and z), y its height.
Vec3 SweepPoint(const Vec3& base, const Vec3& v3Facing, float u, float y)
{
	return Vec3(base.x, 0, base.z) + v3Facing * u + Vec3(0, y, 0);
}

// The surface of a cross-section (u, y) swept along the line from a to b: one quad a piece, facing
// up the profile's rise towards v3Facing, its attribute from its normal.
template <typename Attribute>
void SweepProfile(Builder& builder, const std::vector<std::pair<float, float>>& profile, const Vec3& a, const Vec3& b,
	const Vec3& v3Facing, int nMaterial, Attribute attribute)
{
	for (size_t i = 0; i + 1 < profile.size(); ++i)
	{
		const float du = profile[i + 1].first - profile[i].first;
		const float dy = profile[i + 1].second - profile[i].second;
		const Vec3 v3Normal = (v3Facing * dy + Vec3(0, -du, 0)).GetNormalised();
		builder.Quad(SweepPoint(a, v3Facing, profile[i].first, profile[i].second),
			SweepPoint(b, v3Facing, profile[i].first, profile[i].second),
			SweepPoint(b, v3Facing, profile[i + 1].first, profile[i + 1].second),
			SweepPoint(a, v3Facing, profile[i + 1].first, profile[i + 1].second), v3Normal, nMaterial, attribute(v3Normal));
	}
}

// A number as a reason names it: as short as it reads.
std::string NumberText(float f)
{
	char szText[32];
	std::snprintf(szText, sizeof(szText), "%g", double(f));
	return szText;
}

// A quarter's covered stretches of coping: [from, to] pairs of distances from its first coping point
// towards its second, each within the coping's length, longer than nothing, in order along it and
// apart, so every piece of the grind edge is one kind. False with the reason otherwise.
bool CheckCoveredCoping(const json& j, std::string& sError)
{
	const json& coping = j["coping"];
	auto isPoint = [](const json& p) {
		return p.is_array() && p.size() == 3 && p[0].is_number() && p[1].is_number() && p[2].is_number();
	};
	if (!isPoint(coping[0]) || !isPoint(coping[1]))
	{
		sError = "a quarter's coping must be two points of three numbers";
		return false;
	}
	const Vec3 a = V3(coping[0]), b = V3(coping[1]);
	const float fLength = Vec3(b.x - a.x, 0.0f, b.z - a.z).Length();
	const json& spans = j["coveredCoping"];
	if (!spans.is_array())
	{
		sError = "a quarter's coveredCoping must be a list of [from, to] stretches along its coping";
		return false;
	}
	float fEnd = 0.0f;
	for (size_t i = 0; i < spans.size(); ++i)
	{
		const json& span = spans[i];
		if (!span.is_array() || span.size() != 2 || !span[0].is_number() || !span[1].is_number())
		{
			sError = "a quarter's coveredCoping must be a list of [from, to] stretches along its coping";
			return false;
		}
		const float fFrom = span[0].get<float>(), fTo = span[1].get<float>();
		const std::string sSpan = "[" + NumberText(fFrom) + ", " + NumberText(fTo) + "]";
		if (!std::isfinite(fFrom) || !std::isfinite(fTo) || fFrom < 0.0f || fTo > fLength + 1e-3f || !(fTo > fFrom))
		{
			sError = "a quarter's coveredCoping stretch " + sSpan + " must run forwards within its coping, 0 to " +
				NumberText(fLength);
			return false;
		}
		if (i > 0 && fFrom < fEnd)
		{
			sError = "a quarter's coveredCoping stretch " + sSpan +
				" overlaps or comes before the one ahead of it: list them in order along the coping, apart";
			return false;
		}
		fEnd = fTo;
	}
	return true;
}

// A swept shape's inputs, before anything is built from them: a facing with a level part (the
// sweep's direction across the ground) and pieces of a positive length (a step of 0 or less would
// never end the curve). False with the reason otherwise.
bool CheckSweepInputs(const json& j, const std::string& sType, std::string& sError)
{
	if (!j.contains("facing") || !j["facing"].is_array() || j["facing"].size() != 3)
	{
		sError = "a " + sType + " needs a facing of three numbers";
		return false;
	}
	const Vec3 v3Facing = V3(j["facing"]);
	if (!std::isfinite(v3Facing.x) || !std::isfinite(v3Facing.y) || !std::isfinite(v3Facing.z) ||
		Vec3(v3Facing.x, 0.0f, v3Facing.z).Length() < 1e-3f)
	{
		sError = "a " + sType + "'s facing must point across the ground";
		return false;
	}
	if (j.contains("step"))
	{
		const float fStep = j["step"].is_number() ? j["step"].get<float>() : 0.0f;
		if (!std::isfinite(fStep) || fStep < k_fMinSweepStep)
		{
			sError = "a " + sType + "'s step must be a number of at least 0.05";
			return false;
		}
	}
	// A quarter's curve rises from its ground to its coping over its radius: a radius of 0 or less, or
	// a coping at or below the ground, leaves it no curve to build.
	if (sType == "quarter")
	{
		const bool bCoping = j.contains("coping") && j["coping"].is_array() && j["coping"].size() == 2 &&
			j["coping"][0].is_array() && j["coping"][0].size() == 3 && j["coping"][0][1].is_number();
		const float fGround = j.contains("ground") && j["ground"].is_number() ? j["ground"].get<float>() : -0.05f;
		if (j.contains("radius") && (!j["radius"].is_number() || !(j["radius"].get<float>() > 0.0f) ||
			!std::isfinite(j["radius"].get<float>())))
		{
			sError = "a quarter's radius must be a number above 0";
			return false;
		}
		if (!bCoping || !(j["coping"][0][1].get<float>() - fGround > 0.0f))
		{
			sError = "a quarter's coping must stand above its ground";
			return false;
		}
		if (j.contains("coveredCoping") && !CheckCoveredCoping(j, sError))
			return false;
	}
	return true;
}

// A bowl's wall: a transition of radius r from the floor, then either vert to the top (a pop at the
// lip goes straight up) or, with a lip angle, a curve of its own radius that stops at that angle and
// a straight part at it to the top, reaching the coping r out from the floor as the vert wall does.
// A board leaves such a lip (50 to 70 degrees) up and out, over the deck beside it into the next bowl.
// (u, y) from where the curve leaves the floor; empty when the lip cannot be reached in r and the
// depth.
std::vector<std::pair<float, float>> BowlWallProfile(float fRadius, float fDepth, float fStep, const json& j)
{
	if (!j.contains("lip"))
		return TransitionProfile(fRadius, fDepth, fStep);
	const float fLip = j["lip"].get<float>() * k_fPi / 180.0f;
	const float s = std::sin(fLip), c = std::cos(fLip);
	// fCurve s + fStraight c = r; fCurve (1 - c) + fStraight s = depth (as a kicker's lip angle).
	const float fDet = s * s - c * (1.0f - c);
	const float fCurve = (fRadius * s - fDepth * c) / fDet;
	const float fStraight = (fDepth * s - fRadius * (1.0f - c)) / fDet;
	std::vector<std::pair<float, float>> points;
	if (!(fCurve > 0.0f) || !(fStraight > 0.0f))
		return points;
	const int nSteps = std::max(2, int(std::ceil(fCurve * fLip / fStep)));
	for (int i = 0; i <= nSteps; ++i)
	{
		const float fAngle = fLip * float(i) / float(nSteps);
		points.push_back({fCurve * std::sin(fAngle), fCurve - fCurve * std::cos(fAngle)});
	}
	points.push_back({fRadius, fDepth});
	return points;
}

// A profile's points: two or more pairs of numbers that, joined in order and back to the first,
// bound one piece of solid (or hollow) without crossing. Each face's outside follows from the way
// the outline runs round, and an outline that crosses itself runs both ways at once: some of its
// faces would turn inside out, and the board would meet their backs and stop dead.
// False with the reason otherwise.
bool CheckProfileInputs(const json& j, std::string& sError)
{
	std::vector<std::pair<float, float>> points;
	if (j.contains("points") && j["points"].is_array())
	{
		for (const json& point : j["points"])
		{
			if (!point.is_array() || point.size() != 2 || !point[0].is_number() || !point[1].is_number())
				break;
			points.push_back({point[0].get<float>(), point[1].get<float>()});
		}
	}
	if (points.size() < 2 || points.size() != j["points"].size())
	{
		sError = "a profile needs two or more points of two numbers";
		return false;
	}
	// Which side of the line a to b the point p is on: +1, -1, or 0 within rounding.
	auto side = [](const std::pair<float, float>& a, const std::pair<float, float>& b, const std::pair<float, float>& p) {
		const float fCross = (b.first - a.first) * (p.second - a.second) - (b.second - a.second) * (p.first - a.first);
		const float fScale = std::hypot(b.first - a.first, b.second - a.second) * 1e-5f;
		return fCross > fScale ? 1 : (fCross < -fScale ? -1 : 0);
	};
	const size_t n = points.size();
	// The point its ends are fanned from, where the outline allows: one of its points.
	if (j.contains("capPivot") &&
		(!j["capPivot"].is_number_integer() || j["capPivot"].get<long long>() < 0 || j["capPivot"].get<long long>() >= (long long)n))
	{
		sError = "a profile's capPivot must be the index of one of its points, 0 to " + std::to_string(n - 1);
		return false;
	}
	for (size_t i = 0; i < n; ++i)
	{
		for (size_t k = i + 2; k < n; ++k)
		{
			if (i == 0 && k == n - 1)
				continue;   // the closing line meets the first one at the first point
			const auto& a = points[i];
			const auto& b = points[(i + 1) % n];
			const auto& c = points[k];
			const auto& d = points[(k + 1) % n];
			if (side(a, b, c) * side(a, b, d) < 0 && side(c, d, a) * side(c, d, b) < 0)
			{
				sError = "a profile's points, joined in order and back to the first, cross themselves between points " +
					std::to_string(i) + " and " + std::to_string(k) + ": close it below the ground instead";
				return false;
			}
		}
	}
	return true;
}

// A pyramid's bend: a break height and run given together, as numbers, the break inside the bank
// (above the foot and below the top, out from the top and in from the foot), so that both slopes
// rise. False with the reason otherwise.
bool CheckPyramidInputs(const json& j, std::string& sError)
{
	const bool bHeight = j.contains("breakHeight"), bRun = j.contains("breakRun");
	if (!bHeight && !bRun)
		return true;
	if (bHeight != bRun)
	{
		sError = "a bent pyramid needs both a breakHeight and a breakRun";
		return false;
	}
	auto number = [&](const char* szKey, float fDefault, float& fValue) {
		if (!j.contains(szKey))
		{
			fValue = fDefault;
			return true;
		}
		if (!j[szKey].is_number())
			return false;
		fValue = j[szKey].get<float>();
		return std::isfinite(fValue);
	};
	float fHeight = 0.0f, fRun = 0.0f, fBreakHeight = 0.0f, fBreakRun = 0.0f;
	if (!number("height", 4.0f, fHeight) || !number("run", 8.0f, fRun) || !number("breakHeight", 0.0f, fBreakHeight) ||
		!number("breakRun", 0.0f, fBreakRun))
	{
		sError = "a bent pyramid's height, run, breakHeight and breakRun must be numbers";
		return false;
	}
	if (!(fBreakHeight > 0.0f && fBreakHeight < fHeight))
	{
		sError = "a pyramid's breakHeight must be above 0 and below its height, " + NumberText(fHeight);
		return false;
	}
	if (!(fBreakRun > 0.0f && fBreakRun < fRun))
	{
		sError = "a pyramid's breakRun must be above 0 and below its run, " + NumberText(fRun);
		return false;
	}
	return true;
}

// A bowl's inputs: a floor of four numbers with a radius round it, a step long enough to end its
// curves, corners of at least one piece, and a lip angle (if any) its radius and depth can reach.
// False with the reason otherwise.
bool CheckBowlInputs(const json& j, std::string& sError)
{
	auto number = [&](const char* szKey) { return j.contains(szKey) && j[szKey].is_number() && std::isfinite(j[szKey].get<float>()); };
	if (!j.contains("floor") || !j["floor"].is_array() || j["floor"].size() != 4 ||
		!std::all_of(j["floor"].begin(), j["floor"].end(), [](const json& v) { return v.is_number() && std::isfinite(v.get<float>()); }) ||
		!number("floorY"))
	{
		sError = "a bowl needs a floor of four numbers and a floorY";
		return false;
	}
	if (!number("radius") || j["radius"].get<float>() <= 0.0f)
	{
		sError = "a bowl's radius must be a number above 0";
		return false;
	}
	if (j.contains("step") && (!number("step") || j["step"].get<float>() < k_fMinSweepStep))
	{
		sError = "a bowl's step must be a number of at least 0.05";
		return false;
	}
	if (j.contains("cornerSteps") && (!number("cornerSteps") || j["cornerSteps"].get<float>() < 1.0f))
	{
		sError = "a bowl's cornerSteps must be a number of at least 1";
		return false;
	}
	if (j.contains("top") && !number("top"))
	{
		sError = "a bowl's top must be a number";
		return false;
	}
	if (!(F(j, "top", -0.05f) - j["floorY"].get<float>() > 0.0f))
	{
		sError = "a bowl's floor must lie below its top";
		return false;
	}
	if (j.contains("lip"))
	{
		if (!number("lip") || j["lip"].get<float>() < 30.0f || j["lip"].get<float>() > 85.0f)
		{
			sError = "a bowl's lip must be an angle of 30 to 85 degrees";
			return false;
		}
		const float fDepth = F(j, "top", -0.05f) - j["floorY"].get<float>();
		if (BowlWallProfile(j["radius"].get<float>(), fDepth, F(j, "step", k_fTransitionStep), j).empty())
		{
			sError = "a bowl's lip of " + std::to_string(int(std::lround(j["lip"].get<float>()))) +
				" degrees cannot be reached within its radius and depth";
			return false;
		}
	}
	return true;
}

// A quarter: the transition rises from the riding ground towards the wall, then vert, a coping, a
// deck behind it and a back wall. The coping line runs from a to b; v3Facing points from the wall
// into the riding area.
void BuildQuarter(Builder& builder, const json& j)
{
	const Vec3 a = V3(j["coping"][0]);
	const Vec3 b = V3(j["coping"][1]);
	Vec3 v3Facing = V3(j["facing"]).GetNormalised();
	const float fRadius = F(j, "radius", 8.0f);
	const float fHeight = a.y - F(j, "ground", -0.05f);
	const float fGround = a.y - fHeight;
	const float fDeck = F(j, "deck", 3.0f);
	const int nMaterial = builder.Material(j);
	const int nCoping = builder.Material(j, "copingMaterial");
	const uint32_t nBits = U(j, "surface", k_nSurfaceWood);

	// Profile from the riding ground (u = radius in front of the wall) up the ramp.
	// The curve ends at the coping: a quarter lower than its radius reaches less far out.
	const auto transition = TransitionProfile(fRadius, fHeight, F(j, "step", k_fTransitionStep));
	const float fReach = transition.back().first;
	std::vector<std::pair<float, float>> profile;
	for (const auto& point : transition)
		profile.push_back({fReach - point.first, fGround + point.second});
	auto at = [&](const Vec3& base, float u, float y) { return SweepPoint(base, v3Facing, u, y); };
	SweepProfile(builder, profile, a, b, v3Facing, nMaterial, [nBits](const Vec3& v3Normal) { return CurveAttribute(v3Normal, nBits); });
	std::vector<std::pair<float, float>> ridden;
	for (const auto& point : profile)
		ridden.push_back({-point.first, point.second});
	builder.RiddenCrossSection("quarter", (a + b) * 0.5f, ridden);
	const float fTop = fGround + fHeight;
	builder.Quad(at(a, 0, fTop), at(b, 0, fTop), at(b, -fDeck, fTop), at(a, -fDeck, fTop), Vec3(0, 1, 0), nMaterial, nBits);
	builder.Quad(at(a, -fDeck, fTop), at(b, -fDeck, fTop), at(b, -fDeck, fGround), at(a, -fDeck, fGround), -v3Facing, nMaterial, nBits);
	// Closed sides: a fan from the back of the deck's foot.
	for (const Vec3& end : {a, b})
	{
		const Vec3 v3Side = (end == a ? a - b : b - a).GetNormalised();
		const Vec3 v3Pivot = at(end, -fDeck, fGround);
		std::vector<Vec3> outline;
		for (const auto& point : profile)
			outline.push_back(at(end, point.first, point.second));
		outline.push_back(at(end, -fDeck, fTop));
		for (size_t i = 0; i + 1 < outline.size(); ++i)
			builder.Face({v3Pivot, outline[i], outline[i + 1]}, v3Side, nMaterial, nBits);
	}
	std::vector<std::pair<float, float>> covered;
	for (const json& span : j.value("coveredCoping", json::array()))
		covered.push_back({span[0].get<float>(), span[1].get<float>()});
	builder.Coping(Vec3(a.x, fTop, a.z), Vec3(b.x, fTop, b.z), v3Facing, nCoping, covered);
}

// A bowl: a floor rectangle with transitions of one radius up to the ground on every side, turned
// around the floor's corners, a coping all round and the ground filled in at the corners.
void BuildBowl(Builder& builder, const json& j)
{
	const float x0 = j["floor"][0].get<float>(), z0 = j["floor"][1].get<float>();
	const float x1 = j["floor"][2].get<float>(), z1 = j["floor"][3].get<float>();
	const float fFloor = j["floorY"].get<float>();
	const float fTop = F(j, "top", -0.05f);
	const float fRadius = j["radius"].get<float>();
	const int nMaterial = builder.Material(j);
	const int nCoping = builder.Material(j, "copingMaterial");
	const int nGround = builder.Material(j, "groundMaterial");
	const uint32_t nBits = U(j, "surface", k_nSurfaceConcrete);
	const int nCornerSteps = int(F(j, "cornerSteps", 4.0f));
	const auto profile = BowlWallProfile(fRadius, fTop - fFloor, F(j, "step", k_fTransitionStep), j);
	// Over a vert wall, or one shallower than its radius that tops out short of vert, the coping
	// reaches into the bowl, as a real one does (a board stalls on it and drops in from it); over a
	// lip it sits on the deck behind it, which a board rising along the lip would otherwise meet from
	// below. A bowl shallower than its radius has walls that reach less far out than it.
	const float fReach = profile.back().first;
	const float fCoping = j.contains("lip") ? fReach + k_fCopingDepth : fReach;

	builder.Quad(Vec3(x0, fFloor, z0), Vec3(x1, fFloor, z0), Vec3(x1, fFloor, z1), Vec3(x0, fFloor, z1), Vec3(0, 1, 0), nMaterial, nBits);
	builder.RiddenCrossSection("bowl", Vec3(0.5f * (x0 + x1), fFloor, 0.5f * (z0 + z1)), profile);

	// Corners counter-clockwise seen from above: each side runs from its corner to the next one.
	const Vec3 corners[4] = {Vec3(x0, 0, z0), Vec3(x1, 0, z0), Vec3(x1, 0, z1), Vec3(x0, 0, z1)};
	const Vec3 outs[4] = {Vec3(0, 0, -1), Vec3(1, 0, 0), Vec3(0, 0, 1), Vec3(-1, 0, 0)};
	auto ring = [&](const Vec3& base, const Vec3& out, size_t i) {
		return base + out * profile[i].first + Vec3(0, fFloor + profile[i].second, 0);
	};
	for (int s = 0; s < 4; ++s)
	{
		const Vec3& a = corners[s];
		const Vec3& b = corners[(s + 1) % 4];
		const Vec3& out = outs[s];
		for (size_t i = 0; i + 1 < profile.size(); ++i)
		{
			const float du = profile[i + 1].first - profile[i].first;
			const float dy = profile[i + 1].second - profile[i].second;
			const Vec3 v3Normal = (out * -dy + Vec3(0, du, 0)).GetNormalised();
			builder.Quad(ring(a, out, i), ring(b, out, i), ring(b, out, i + 1), ring(a, out, i + 1), v3Normal, nMaterial,
				CurveAttribute(v3Normal, nBits));
		}
		const Vec3 v3Lip(0, fTop, 0);
		builder.Coping(a + out * fCoping + v3Lip, b + out * fCoping + v3Lip, -out, nCoping);

		// The corner at b turns from this side's outward direction to the next side's.
		const Vec3& next = outs[(s + 1) % 4];
		std::vector<Vec3> dirs;
		for (int k = 0; k <= nCornerSteps; ++k)
		{
			const float fAngle = 0.5f * k_fPi * float(k) / float(nCornerSteps);
			dirs.push_back(out * std::cos(fAngle) + next * std::sin(fAngle));
		}
		for (int k = 0; k < nCornerSteps; ++k)
		{
			const Vec3 v3Mid = (dirs[k] + dirs[k + 1]).GetNormalised();
			for (size_t i = 0; i + 1 < profile.size(); ++i)
			{
				const float du = profile[i + 1].first - profile[i].first;
				const float dy = profile[i + 1].second - profile[i].second;
				const Vec3 v3Normal = (v3Mid * -dy + Vec3(0, du, 0)).GetNormalised();
				std::vector<Vec3> points = {ring(b, dirs[k], i), ring(b, dirs[k + 1], i), ring(b, dirs[k + 1], i + 1),
					ring(b, dirs[k], i + 1)};
				if (profile[i].first < 1e-4f)
					points.erase(points.begin());   // the floor corner itself
				builder.Face(points, v3Normal, nMaterial, CurveAttribute(v3Normal, nBits));
			}
			const Vec3 v3Lip(0, fTop, 0);
			builder.Coping(b + dirs[k] * fCoping + v3Lip, b + dirs[k + 1] * fCoping + v3Lip, -v3Mid, nCoping);
			// Ground between the coping's arc and the corner of the hole.
			const Vec3 v3Corner = b + (out + next) * fReach + v3Lip;
			builder.Face({v3Corner, b + dirs[k] * fReach + v3Lip, b + dirs[k + 1] * fReach + v3Lip}, Vec3(0, 1, 0), nGround,
				U(j, "groundSurface", k_nSurfaceConcrete));
		}
	}
	// A bowl built up on the ground (its floor at or above it, the deck round it a shape of its own)
	// needs no hole: cutting one would change the ground under it, and so the main mesh.
	if (fFloor < F(j, "ground", -0.05f))
		builder.holes.push_back({x0 - fReach, z0 - fReach, x1 + fReach, z1 + fReach});
}

// The faces that close a profile's end, each a list of the outline's points (the outline closes from
// its last point back to its first). The fan from the pivot is kept wherever the outline is seen whole
// from it; where it is not (a bell spine's curved-in feet, a hump's concave feet fanned from its peak)
// that fan reaches outside the outline and stands as a fin above the slope at the end, which stops a
// board riding past. Such an outline is cut into ears instead, lowest first so the feet go before the
// body, and the ears are joined back into convex faces as far as they stay convex: few polygons, for
// the boxes the game's polygon cache holds.
std::vector<std::vector<size_t>> ProfileCap(const std::vector<std::pair<float, float>>& outline, size_t nPivot, bool bCounterClockwise)
{
	const size_t n = outline.size();
	std::vector<std::vector<size_t>> faces;
	if (n < 3)
		return faces;
	const float fSign = bCounterClockwise ? 1.0f : -1.0f;
	// Twice the area of a, b, c, positive when they turn the outline's way.
	auto turn = [&](size_t a, size_t b, size_t c) {
		const auto& p = outline[a];
		const auto& q = outline[b];
		const auto& r = outline[c];
		return fSign * ((q.first - p.first) * (r.second - p.second) - (r.first - p.first) * (q.second - p.second));
	};
	constexpr float k_fFlat = 1e-4f;
	bool bFanInside = nPivot < n;
	for (size_t i = 0; bFanInside && i + 1 < n; ++i)
	{
		if (i != nPivot && i + 1 != nPivot && turn(nPivot, i, i + 1) < -k_fFlat)
			bFanInside = false;
	}
	if (bFanInside)
	{
		for (size_t i = 0; i + 1 < n; ++i)
		{
			if (i != nPivot && i + 1 != nPivot)
				faces.push_back({nPivot, i, i + 1});
		}
		return faces;
	}

	std::vector<size_t> left(n);
	for (size_t i = 0; i < n; ++i)
		left[i] = i;
	auto inside = [&](size_t a, size_t b, size_t c, size_t p) {
		return turn(a, b, p) >= -k_fFlat && turn(b, c, p) >= -k_fFlat && turn(c, a, p) >= -k_fFlat;
	};
	while (left.size() > 3)
	{
		const size_t m = left.size();
		size_t nEar = m;
		for (size_t k = 0; k < m; ++k)
		{
			const size_t a = left[(k + m - 1) % m], b = left[k], c = left[(k + 1) % m];
			if (turn(a, b, c) <= k_fFlat)
				continue;
			bool bClear = true;
			for (size_t other : left)
			{
				if (other == a || other == b || other == c || outline[other] == outline[a] || outline[other] == outline[c])
					continue;
				if (inside(a, b, c, other))
				{
					bClear = false;
					break;
				}
			}
			if (bClear && (nEar == m || outline[b].second < outline[left[nEar]].second))
				nEar = k;
		}
		if (nEar == m)
			break;   // what is left has no area: points on one line
		faces.push_back({left[(nEar + m - 1) % m], left[nEar], left[(nEar + 1) % m]});
		left.erase(left.begin() + std::ptrdiff_t(nEar));
	}
	if (left.size() == 3 && turn(left[0], left[1], left[2]) > k_fFlat)
		faces.push_back(left);

	// Join neighbours across the edge they share while the face stays convex and within the format.
	auto convex = [&](const std::vector<size_t>& face) {
		for (size_t k = 0; k < face.size(); ++k)
		{
			if (turn(face[(k + face.size() - 1) % face.size()], face[k], face[(k + 1) % face.size()]) < -k_fFlat)
				return false;
		}
		return true;
	};
	// a and b joined across the first edge of a that b shares, or nothing when they share none or the
	// join would bend in. Both run the outline's way round, so b holds a shared edge p, q as q then p.
	auto joined = [&](const std::vector<size_t>& a, const std::vector<size_t>& b) -> std::vector<size_t> {
		if (a.size() + b.size() - 2 > size_t(k_nParkPolygonMaxVertices))
			return {};
		for (size_t i = 0; i < a.size(); ++i)
		{
			const size_t p = a[i], q = a[(i + 1) % a.size()];
			const auto at = std::find(b.begin(), b.end(), q);
			if (at == b.end() || b[size_t(at - b.begin() + 1) % b.size()] != p)
				continue;
			std::vector<size_t> face(a.begin(), a.begin() + std::ptrdiff_t(i) + 1);
			const size_t nStart = size_t(at - b.begin()) + 2;
			for (size_t k = 0; k + 2 < b.size(); ++k)
				face.push_back(b[(nStart + k) % b.size()]);
			face.insert(face.end(), a.begin() + std::ptrdiff_t(i) + 1, a.end());
			if (convex(face))
				return face;
		}
		return {};
	};
	// The first pair in order that joins, joined; false when none does.
	auto joinFirst = [&]() {
		for (size_t f = 0; f < faces.size(); ++f)
		{
			for (size_t g = f + 1; g < faces.size(); ++g)
			{
				std::vector<size_t> face = joined(faces[f], faces[g]);
				if (face.empty())
					continue;
				faces[f] = std::move(face);
				faces.erase(faces.begin() + std::ptrdiff_t(g));
				return true;
			}
		}
		return false;
	};
	while (joinFirst())
	{
	}
	return faces;
}

// A profile (u across, y) swept along a straight line: kickers, humps, dips. "solid" above the
// ground (faces point away from the closed profile) or below it (a hollow: faces point into it).
void BuildProfile(Builder& builder, const json& j)
{
	const Vec3 a = V3(j["from"]);
	const Vec3 b = V3(j["to"]);
	const Vec3 v3Across = V3(j["across"]).GetNormalised();
	const bool bHollow = j.value("hollow", false);
	const int nMaterial = builder.Material(j);
	const uint32_t nBits = U(j, "surface", k_nSurfaceConcrete);
	std::vector<std::pair<float, float>> profile;
	for (const json& point : j["points"])
		profile.push_back({point[0].get<float>(), point[1].get<float>()});
	// Which way round the closed outline runs: each face's outside follows from it, whatever the shape
	// (judged from the points' middle instead, the concave foot of a roll-in below its crest faced in).
	double fTwiceArea = 0.0;
	for (size_t i = 0; i < profile.size(); ++i)
	{
		const auto& p = profile[i];
		const auto& q = profile[(i + 1) % profile.size()];
		fTwiceArea += double(p.first) * double(q.second) - double(q.first) * double(p.second);
	}
	const bool bCounterClockwise = fTwiceArea > 0.0;
	auto at = [&](const Vec3& base, float u, float y) { return Vec3(base.x, 0, base.z) + v3Across * u + Vec3(0, y, 0); };
	const uint32_t nCurveBits = U(j, "curveSurface", nBits);
	// Its cross-section for the transition rules, with the normals it is built with: a solid one is
	// ridden over from the ground at its lowest ends.
	SceneCrossSection section;
	section.sWhat = "the profile from (" + std::to_string(int(std::lround(a.x))) + ", " + std::to_string(int(std::lround(a.y))) +
		", " + std::to_string(int(std::lround(a.z))) + ")";
	for (size_t i = 0; i + 1 < profile.size(); ++i)
	{
		const float du = profile[i + 1].first - profile[i].first;
		const float dy = profile[i + 1].second - profile[i].second;
		// Outwards of a counter-clockwise outline (u across, y up); a hollow's faces point into it.
		float nu = dy, ny = -du;
		if (bCounterClockwise == bHollow)
		{
			nu = -nu;
			ny = -ny;
		}
		const Vec3 v3Normal = (v3Across * nu + Vec3(0, ny, 0)).GetNormalised();
		const float fLength = std::hypot(nu, ny);
		section.normals.push_back(fLength > 0.0f ? std::make_pair(nu / fLength, ny / fLength) : std::make_pair(0.0f, 1.0f));
		const bool bFlat = std::fabs(dy) < 1e-4f;
		builder.Quad(at(a, profile[i].first, profile[i].second), at(b, profile[i].first, profile[i].second),
			at(b, profile[i + 1].first, profile[i + 1].second), at(a, profile[i + 1].first, profile[i + 1].second), v3Normal,
			nMaterial, bFlat ? nBits : nCurveBits);
	}
	section.points = profile;
	if (!bHollow && profile.size() >= 2)
	{
		float fLowest = profile.front().second;
		for (const auto& p : profile)
			fLowest = std::min(fLowest, p.second);
		auto ground = [&](const std::pair<float, float>& end, const std::pair<float, float>& next) {
			return std::make_pair(end.first + (end.first < next.first ? -k_fGroundPiece : k_fGroundPiece), end.second);
		};
		if (profile.back().second < fLowest + 0.05f && profile.back().first != profile[profile.size() - 2].first)
		{
			section.points.push_back(ground(profile.back(), profile[profile.size() - 2]));
			section.normals.push_back({0.0f, 1.0f});
		}
		if (profile.front().second < fLowest + 0.05f && profile.front().first != profile[1].first)
		{
			section.points.insert(section.points.begin(), ground(profile.front(), profile[1]));
			section.normals.insert(section.normals.begin(), {0.0f, 1.0f});
		}
	}
	builder.scene.crossSections.push_back(std::move(section));
	const size_t nPivot = size_t(j.value("capPivot", int(profile.size()) - 1));
	const std::vector<std::vector<size_t>> cap = ProfileCap(profile, nPivot, bCounterClockwise);
	const Vec3 v3Axis = (b - a).GetNormalised();
	for (const Vec3& end : {a, b})
	{
		Vec3 v3Out = end == a ? -v3Axis : v3Axis;
		if (bHollow)
			v3Out = -v3Out;
		for (const std::vector<size_t>& face : cap)
		{
			std::vector<Vec3> points;
			for (size_t i : face)
				points.push_back(at(end, profile[i].first, profile[i].second));
			builder.Face(std::move(points), v3Out, nMaterial, nBits);
		}
	}
	if (bHollow)
	{
		float u0 = profile.front().first, u1 = profile.back().first;
		const Vec3 p0 = at(a, u0, 0), p1 = at(b, u1, 0);
		builder.holes.push_back({std::min(p0.x, p1.x), std::min(p0.z, p1.z), std::max(p0.x, p1.x), std::max(p0.z, p1.z)});
	}
}

// A bank: a sloped quad from a top edge down to a bottom edge, closed at its sides down to the ground.
void BuildBank(Builder& builder, const json& j)
{
	const Vec3 t0 = V3(j["top"][0]), t1 = V3(j["top"][1]);
	const Vec3 b0 = V3(j["bottom"][0]), b1 = V3(j["bottom"][1]);
	const int nMaterial = builder.Material(j);
	const uint32_t nBits = U(j, "surface", k_nSurfaceConcrete);
	const Vec3 v3Normal = (t1 - t0).Cross(b0 - t0).GetNormalised();
	const Vec3 v3Up = v3Normal.y < 0.0f ? -v3Normal : v3Normal;
	builder.Quad(t0, t1, b1, b0, v3Up, nMaterial, nBits | k_nSurfaceBank);
	// Ridden up from its bottom edge: the slope from its foot to its top.
	const Vec3 v3Bottom = (b0 + b1) * 0.5f, v3Top = (t0 + t1) * 0.5f;
	const float fRun = std::hypot(v3Top.x - v3Bottom.x, v3Top.z - v3Bottom.z);
	builder.RiddenCrossSection("bank", v3Bottom, {{0.0f, v3Bottom.y}, {fRun, v3Top.y}});
	const float fGround = F(j, "ground", -0.05f);
	const Vec3 v3Side = (t1 - t0).GetNormalised();
	builder.Face({t0, b0, Vec3(t0.x, fGround, t0.z)}, -v3Side, nMaterial, nBits);
	builder.Face({t1, b1, Vec3(t1.x, fGround, t1.z)}, v3Side, nMaterial, nBits);
}

// A kicker: a launch ramp whose surface curves up from the ground at its toe and runs straight at
// its lip angle for its last part, so that the board leaves it steep and without turning, with an
// upright back behind the lip and sides closed down to the ground. The lip line runs from a to b at
// the kicker's height; v3Facing points from the lip towards the run-up; without an angle the whole
// run is one circular curve.
void BuildKicker(Builder& builder, const json& j)
{
	const Vec3 a = V3(j["lip"][0]);
	const Vec3 b = V3(j["lip"][1]);
	Vec3 v3Facing = V3(j["facing"]);
	v3Facing.y = 0.0f;
	v3Facing.Normalise();
	const float fGround = F(j, "ground", -0.05f);
	const float fRise = std::max(a.y - fGround, 0.01f);
	const float fRun = std::max(F(j, "run", 5.0f), 0.01f);
	const int nMaterial = builder.Material(j);
	const uint32_t nBits = U(j, "surface", k_nSurfaceConcrete);
	// The curve's radius and end angle, and the straight part's length: the curve is tangent to the
	// ground at the toe and the straight part to the curve, together reaching the lip.
	float fRadius = (fRun * fRun + fRise * fRise) / (2.0f * fRise);
	float fAngle = std::asin(std::min(1.0f, fRun / fRadius));
	float fStraight = 0.0f;
	if (j.contains("angle"))
	{
		const float fWanted = F(j, "angle", 45.0f) * k_fPi / 180.0f;
		const float s = std::sin(fWanted), c = std::cos(fWanted);
		// fRadius s + fStraight c = run; fRadius (1 - c) + fStraight s = rise.
		const float fDet = s * s - c * (1.0f - c);
		const float fR = (fRun * s - fRise * c) / fDet;
		const float fL = (fRise * s - fRun * (1.0f - c)) / fDet;
		if (fR > 0.0f && fL > 0.0f)
		{
			fRadius = fR;
			fAngle = fWanted;
			fStraight = fL;
		}
	}
	const int nSteps = std::max(2, int(std::ceil(fRadius * fAngle / F(j, "step", 1.0f))));
	std::vector<std::pair<float, float>> profile;   // u from the lip along v3Facing, y; toe first
	for (int i = 0; i <= nSteps; ++i)
	{
		const float fAt = fAngle * float(i) / float(nSteps);
		profile.push_back({fRun - fRadius * std::sin(fAt), fGround + fRadius - fRadius * std::cos(fAt)});
	}
	if (fStraight > 0.0f)
		profile.push_back({0.0f, a.y});
	else
		profile.back() = {0.0f, a.y};
	auto at = [&](const Vec3& base, float u, float y) { return SweepPoint(base, v3Facing, u, y); };
	SweepProfile(builder, profile, a, b, v3Facing, nMaterial, [nBits](const Vec3&) { return nBits | k_nSurfaceBank; });
	std::vector<std::pair<float, float>> ridden;
	for (const auto& point : profile)
		ridden.push_back({-point.first, point.second});
	builder.RiddenCrossSection("kicker", (a + b) * 0.5f, ridden);
	builder.Quad(at(a, 0, a.y), at(b, 0, a.y), at(b, 0, fGround), at(a, 0, fGround), -v3Facing, nMaterial, nBits);
	// Closed sides: a fan from the foot of the back, which sees the whole surface from below.
	for (const Vec3& end : {a, b})
	{
		const Vec3 v3Side = (end == a ? a - b : b - a).GetNormalised();
		const Vec3 v3Pivot = at(end, 0, fGround);
		for (size_t i = 0; i + 1 < profile.size(); ++i)
			builder.Face({v3Pivot, at(end, profile[i].first, profile[i].second), at(end, profile[i + 1].first, profile[i + 1].second)},
				v3Side, nMaterial, nBits);
	}
}

// A rail along a polyline of its top line: a six-sided prism with a flat top to grind on, drawn
// as an eight-sided tube, posts down to the ground, and a grind edge each way along every piece.
// How much thicker a rail is drawn than it collides.
constexpr float k_fDrawnRailScale = 1.5f;

void BuildRailPoints(Builder& builder, const json& j, int nMaterial)
{
	std::vector<Vec3> points;
	for (const json& point : j["points"])
		points.push_back(V3(point));
	const float fRadius = F(j, "radius", 0.3f);
	const float fGround = F(j, "ground", -0.05f);
	const Vec3 v3Down(0, -fRadius, 0);
	// The drawn tube is half as thick again as the one the board grinds, its top on the same line: a
	// rail of the board's 0.6 was 1 to 3 pixels wide from a start, too thin to pick out.
	const float fDrawnRadius = fRadius * k_fDrawnRailScale;
	const Vec3 v3DrawnDown(0, -fDrawnRadius, 0);
	for (size_t i = 0; i + 1 < points.size(); ++i)
	{
		const Vec3 a = points[i] + v3Down, b = points[i + 1] + v3Down;
		// The prism's flat top lies on the rail's top line.
		builder.Tube(a, b, fRadius / std::cos(k_fPi / 6.0f), 6, -1, true, k_nSurfaceRail, true);
		builder.Tube(points[i] + v3DrawnDown, points[i + 1] + v3DrawnDown, fDrawnRadius, 8, nMaterial, false, 0, false);
		builder.Edge(k_nEdgeRail, points[i], points[i + 1]);
		builder.Edge(k_nEdgeRail, points[i + 1], points[i]);
	}
	if (j.contains("posts"))
	{
		for (const json& post : j["posts"])
		{
			const Vec3 p = V3(post);
			builder.Box(Vec3(p.x - 0.2f, fGround, p.z - 0.2f), Vec3(p.x + 0.2f, p.y - 2.0f * fRadius, p.z + 0.2f), 0.0f,
				nMaterial, k_nSurfaceMetal, k_nSurfaceMetal, false, true);
		}
	}
}


void BuildRail(Builder& builder, const json& j)
{
	BuildRailPoints(builder, j, builder.Material(j));
}

// The frame of a straight feature on the ground: from "from" to "to" (its run, seen from above),
// "width" across it.
struct Run
{
	Vec3 v3From, v3Along, v3Across;
	float fLength = 0.0f, fHalfWidth = 0.0f;
	Vec3 At(float u, float v, float y) const { return Vec3(v3From.x, y, v3From.z) + v3Along * u + v3Across * v; }
};

Run ReadRun(const json& j)
{
	Run run;
	run.v3From = V3(j["from"]);
	const Vec3 v3To = V3(j["to"]);
	Vec3 v3Flat(v3To.x - run.v3From.x, 0.0f, v3To.z - run.v3From.z);
	run.fLength = v3Flat.Length();
	run.v3Along = run.fLength > 1e-4f ? v3Flat * (1.0f / run.fLength) : Vec3(0, 0, 1);
	run.v3Across = Vec3(run.v3Along.z, 0.0f, -run.v3Along.x);
	run.fHalfWidth = 0.5f * F(j, "width", 8.0f);
	return run;
}

// A solid block under a run: a quad top from (u0, y0) to (u1, y1) across the whole width, sides and
// ends down to the ground.
void Block(Builder& builder, const Run& run, float u0, float u1, float y0, float y1, float fGround, float fV0, float fV1,
	int nMaterial, uint32_t nBits, uint32_t nTopBits, bool bCollide = true, int nTopMaterial = -2)
{
	const Vec3 v3Up(0, 1, 0);
	const Vec3 v3TopNormal = (run.v3Along * -(y1 - y0) + v3Up * (u1 - u0)).GetNormalised();
	builder.Quad(run.At(u0, fV0, y0), run.At(u1, fV0, y1), run.At(u1, fV1, y1), run.At(u0, fV1, y0), v3TopNormal,
		nTopMaterial == -2 ? nMaterial : nTopMaterial, nTopBits, bCollide);
	builder.Quad(run.At(u0, fV0, fGround), run.At(u1, fV0, fGround), run.At(u1, fV0, y1), run.At(u0, fV0, y0), run.v3Across * (fV0 < fV1 ? -1.0f : 1.0f),
		nMaterial, nBits, bCollide);
	builder.Quad(run.At(u0, fV1, fGround), run.At(u1, fV1, fGround), run.At(u1, fV1, y1), run.At(u0, fV1, y0), run.v3Across * (fV0 < fV1 ? 1.0f : -1.0f),
		nMaterial, nBits, bCollide);
	if (y0 > fGround + 1e-3f)
		builder.Quad(run.At(u0, fV0, fGround), run.At(u0, fV1, fGround), run.At(u0, fV1, y0), run.At(u0, fV0, y0), -run.v3Along, nMaterial, nBits, bCollide);
	if (y1 > fGround + 1e-3f)
		builder.Quad(run.At(u1, fV0, fGround), run.At(u1, fV1, fGround), run.At(u1, fV1, y1), run.At(u1, fV0, y1), run.v3Along, nMaterial, nBits, bCollide);
}

// A flight of stairs rising from "from" (the foot of the first riser) to "to" (the top nosing) by
// "height": the steps are drawn, and the board meets one smooth slope over their nosings. Options:
// handrails down both sides ("handrails": true) or down the middle ("handrail": "middle"), and hubbas
// (sloped ledges, "hubbas": true) down both sides.
void BuildStairs(Builder& builder, const json& j)
{
	const Run run = ReadRun(j);
	const float fGround = run.v3From.y;
	const float fTop = V3(j["to"]).y;
	const int nSteps = std::max(1, int(F(j, "steps", std::max(1.0f, std::round((fTop - fGround) / 1.6f)))));
	const int nMaterial = builder.Material(j);
	const uint32_t nBits = U(j, "surface", k_nSurfaceConcrete);
	const float fW = run.fHalfWidth;
	builder.scene.stairs.push_back(SceneStairs{run.v3From, V3(j["to"]), nSteps});
	const float fRise = (fTop - fGround) / float(nSteps);
	const float fTread = run.fLength / float(nSteps);
	for (int i = 0; i < nSteps; ++i)
	{
		const float y = fGround + fRise * float(i + 1);
		Block(builder, run, fTread * float(i), fTread * float(i + 1), y, y, fGround, -fW, fW, nMaterial, nBits, nBits, false);
	}
	// What the board rides: the slope from the foot to the top nosing, and the sides below it.
	Block(builder, run, 0.0f, run.fLength, fGround, fTop, fGround, -fW, fW, -1, nBits, nBits, true);
	const float fLanding = F(j, "landing", 0.0f);
	if (fLanding > 0.0f)
		Block(builder, run, run.fLength, run.fLength + fLanding, fTop, fTop, fGround, -fW, fW, nMaterial, nBits, nBits);

	const float fRailHeight = F(j, "railHeight", 3.0f);
	std::vector<float> rails;
	const std::string sHandrail = j.value("handrail", "");
	if (j.value("handrails", false))
		rails = {-fW + 0.3f, fW - 0.3f};
	else if (sHandrail == "middle")
		rails = {0.0f};
	const int nRailMaterial = j.contains("railMaterial") ? builder.Material(j, "railMaterial") : nMaterial;
	for (float v : rails)
	{
		json rail;
		const Vec3 a = run.At(-2.0f, v, fGround + fRailHeight);
		const Vec3 b = run.At(0.0f, v, fGround + fRailHeight);
		const Vec3 c = run.At(run.fLength, v, fTop + fRailHeight);
		const Vec3 d = run.At(run.fLength + 2.0f, v, fTop + fRailHeight);
		rail["points"] = json::array({{a.x, a.y, a.z}, {b.x, b.y, b.z}, {c.x, c.y, c.z}, {d.x, d.y, d.z}});
		rail["posts"] = json::array({{a.x, a.y, a.z}, {d.x, d.y, d.z}});
		rail["ground"] = fGround;
		BuildRailPoints(builder, rail, nRailMaterial);
	}
	if (j.value("hubbas", false))
	{
		const float fHubbaWidth = F(j, "hubbaWidth", 2.0f);
		const float fHubbaHeight = F(j, "hubbaHeight", 1.5f);
		const uint32_t nLedge = nBits | k_nSurfaceLedgeStrip;
		for (float fSide : {-1.0f, 1.0f})
		{
			const float fInner = fSide * fW, fOuter = fSide * (fW + fHubbaWidth);
			Block(builder, run, 0.0f, run.fLength, fGround + fHubbaHeight, fTop + fHubbaHeight, fGround, fInner, fOuter, nMaterial,
				nBits, nLedge);
			const Vec3 e0 = run.At(0.0f, fInner, fGround + fHubbaHeight), e1 = run.At(run.fLength, fInner, fTop + fHubbaHeight);
			builder.Edge(k_nEdgeLedge, e0, e1);
			builder.Edge(k_nEdgeLedge, e1, e0);
		}
	}
}

// A ledge: a block along a run with grind edges along both top corners.
void BuildLedge(Builder& builder, const json& j)
{
	const Run run = ReadRun(j);
	const float fGround = F(j, "ground", run.v3From.y);
	const float fHeight = F(j, "height", 1.5f);
	const uint32_t nBits = U(j, "surface", k_nSurfaceConcrete);
	const float fW = run.fHalfWidth;
	Block(builder, run, 0.0f, run.fLength, fGround + fHeight, fGround + fHeight, fGround, -fW, fW, builder.Material(j), nBits,
		nBits | k_nSurfaceLedgeStrip, true, j.contains("topMaterial") ? builder.Material(j, "topMaterial") : -2);
	for (float v : {-fW, fW})
	{
		const Vec3 a = run.At(0.0f, v, fGround + fHeight), b = run.At(run.fLength, v, fGround + fHeight);
		builder.Edge(k_nEdgeLedge, a, b);
		builder.Edge(k_nEdgeLedge, b, a);
	}
	// From a start a painted ledge read as one patch of colour, its grind corners lost in it. A thin
	// angle of the rails' paint over each long corner draws the line the board grinds as a coping,
	// dark against the pale ground behind it and the ledge's own paint (a strip in the ground's
	// picture read as a slot cut through the ledge). It is drawn only, and stands a hair outside the
	// block, so that the board meets the block alone and no drawn face shares a plane with the block's.
	if (builder.nTrimMaterial < 0)
		return;
	constexpr float k_fTrimWidth = 0.3f;
	constexpr float k_fTrimLift = 0.03f;
	const float fTop = fGround + fHeight + k_fTrimLift, fLow = fGround + fHeight - k_fTrimWidth;
	for (float fSide : {-1.0f, 1.0f})
	{
		const float fOut = fSide * (fW + k_fTrimLift), fIn = fSide * (fW - k_fTrimWidth);
		builder.Quad(run.At(0.0f, fIn, fTop), run.At(run.fLength, fIn, fTop), run.At(run.fLength, fOut, fTop), run.At(0.0f, fOut, fTop),
			Vec3(0, 1, 0), builder.nTrimMaterial, 0, false);
		builder.Quad(run.At(0.0f, fOut, fLow), run.At(run.fLength, fOut, fLow), run.At(run.fLength, fOut, fTop), run.At(0.0f, fOut, fTop),
			run.v3Across * fSide, builder.nTrimMaterial, 0, false);
	}
}

// A pyramid (a funbox with banked sides): a flat top of "top" x "top" at "height", banks of "run"
// down to the ground on all four sides, centred on "centre", turned by "yaw" degrees. A bent one
// ("breakHeight" and "breakRun", from its foot) rises at one slope to the break and at another from
// there to its top, so a board rolls up a gentle foot onto a steep face, one joint at a time.
void BuildPyramid(Builder& builder, const json& j)
{
	const Vec3 c = V3(j["centre"]);
	const float fHeight = F(j, "height", 4.0f);
	const float fTop = 0.5f * F(j, "top", 8.0f);
	const float fBase = fTop + F(j, "run", 8.0f);
	const float fRad = F(j, "yaw", 0.0f) * k_fPi / 180.0f;
	const Vec3 v3X(std::cos(fRad), 0.0f, -std::sin(fRad));
	const Vec3 v3Z(std::sin(fRad), 0.0f, std::cos(fRad));
	const int nMaterial = builder.Material(j);
	const uint32_t nBits = U(j, "surface", k_nSurfaceConcrete);
	auto at = [&](float x, float z, float y) { return Vec3(c.x, y, c.z) + v3X * x + v3Z * z; };
	const float fY = c.y + fHeight;
	const float sx[4] = {-1, 1, 1, -1}, sz[4] = {-1, -1, 1, 1};
	auto topQuad = [&] {
		builder.Quad(at(-fTop, -fTop, fY), at(fTop, -fTop, fY), at(fTop, fTop, fY), at(-fTop, fTop, fY), Vec3(0, 1, 0), nMaterial, nBits);
	};
	auto lips = [&](int k) {
		const int n = (k + 1) % 4;
		const Vec3 t0 = at(sx[k] * fTop, sz[k] * fTop, fY), t1 = at(sx[n] * fTop, sz[n] * fTop, fY);
		builder.Edge(k_nEdgeLip, t0, t1);
		builder.Edge(k_nEdgeLip, t1, t0);
	};
	if (!j.contains("breakHeight"))
	{
		topQuad();
		builder.RiddenCrossSection("pyramid", c, {{0.0f, c.y}, {fBase - fTop, fY}});
		for (int k = 0; k < 4; ++k)
		{
			const int n = (k + 1) % 4;
			const Vec3 t0 = at(sx[k] * fTop, sz[k] * fTop, fY), t1 = at(sx[n] * fTop, sz[n] * fTop, fY);
			const Vec3 b0 = at(sx[k] * fBase, sz[k] * fBase, c.y), b1 = at(sx[n] * fBase, sz[n] * fBase, c.y);
			const Vec3 v3Normal = (t1 - t0).Cross(b0 - t0).GetNormalised();
			builder.Quad(t0, t1, b1, b0, v3Normal.y < 0.0f ? -v3Normal : v3Normal, nMaterial, nBits | k_nSurfaceBank);
			lips(k);
		}
		return;
	}
	// The rings the banks run between, from the foot up: how far out from the centre, and how high.
	const float fBreakRun = F(j, "breakRun", 0.0f);
	const float fBreakY = c.y + F(j, "breakHeight", 0.0f);
	const std::pair<float, float> rings[3] = {{fBase, c.y}, {fBase - fBreakRun, fBreakY}, {fTop, fY}};
	builder.RiddenCrossSection("pyramid", c, {{0.0f, c.y}, {fBreakRun, fBreakY}, {fBase - fTop, fY}});
	// Side by side from the foot up, and the top last: the order of a pyramid laid as quads, so that
	// one replaced by a bent pyramid leaves its park's collision tree in the same shape, its points
	// moved by float rounding alone.
	for (int k = 0; k < 4; ++k)
	{
		const int n = (k + 1) % 4;
		for (int r = 0; r < 2; ++r)
		{
			const auto [fLow, fLowY] = rings[r];
			const auto [fHigh, fHighY] = rings[r + 1];
			const Vec3 l0 = at(sx[k] * fLow, sz[k] * fLow, fLowY), l1 = at(sx[n] * fLow, sz[n] * fLow, fLowY);
			const Vec3 h0 = at(sx[k] * fHigh, sz[k] * fHigh, fHighY), h1 = at(sx[n] * fHigh, sz[n] * fHigh, fHighY);
			const Vec3 v3Normal = (l1 - l0).Cross(h0 - l0).GetNormalised();
			builder.Quad(l0, l1, h1, h0, v3Normal.y < 0.0f ? -v3Normal : v3Normal, nMaterial, nBits | k_nSurfaceBank);
		}
		lips(k);
	}
	topQuad();
}

// Street furniture on a run: a bench (a seat on two legs, a ledge to grind), a table (a top on
// legs with a bench either side), a barrel (an upright drum).
void BuildFurniture(Builder& builder, const json& j, const std::string& sType)
{
	const int nMaterial = builder.Material(j);
	const uint32_t nBits = U(j, "surface", k_nSurfaceWood);
	if (sType == "barrel")
	{
		const Vec3 c = V3(j["centre"]);
		const float fRadius = F(j, "radius", 1.5f);
		const float fHeight = F(j, "height", 4.0f);
		builder.Tube(c, c + Vec3(0, fHeight, 0), fRadius, 10, nMaterial, true, nBits, false);
		return;
	}
	Run run = ReadRun(j);
	const float fGround = run.v3From.y;
	const float fSeat = F(j, "height", sType == "table" ? 3.0f : 1.8f);
	const float fW = run.fHalfWidth;
	const uint32_t nTop = sType == "bench" ? nBits | k_nSurfaceLedgeStrip : nBits;
	Block(builder, run, 0.0f, run.fLength, fSeat, fSeat, fSeat - 0.4f, -fW, fW, nMaterial, nBits, nTop);
	for (float u : {0.5f, run.fLength - 1.0f})
		Block(builder, run, u, u + 0.5f, fSeat - 0.4f, fSeat - 0.4f, fGround, -fW + 0.3f, fW - 0.3f, nMaterial, nBits, nBits);
	if (sType == "bench")
	{
		for (float v : {-fW, fW})
		{
			const Vec3 a = run.At(0.0f, v, fSeat), b = run.At(run.fLength, v, fSeat);
			builder.Edge(k_nEdgeLedge, a, b);
			builder.Edge(k_nEdgeLedge, b, a);
		}
		return;
	}
	// The table's benches, one each side.
	for (float fSide : {-1.0f, 1.0f})
	{
		Run bench = run;
		bench.v3From = run.At(0.0f, fSide * (fW + 1.5f), fGround);
		bench.fHalfWidth = 0.6f;
		Block(builder, bench, 0.0f, run.fLength, 1.8f + fGround, 1.8f + fGround, fGround, -0.6f, 0.6f, nMaterial, nBits, nBits);
	}
}

// Ground rectangles at one height, leaving out the holes of the dips and bowls (and anything the
// scene marks), in coarse strips.
void BuildGround(Builder& builder, const json& j, const std::vector<Rect>& holes)
{
	const float x0 = j["rect"][0].get<float>(), z0 = j["rect"][1].get<float>();
	const float x1 = j["rect"][2].get<float>(), z1 = j["rect"][3].get<float>();
	const float y = F(j, "y", -0.05f);
	const int nMaterial = builder.Material(j);
	const uint32_t nBits = U(j, "surface", k_nSurfaceConcrete);
	std::vector<float> xs = {x0, x1}, zs = {z0, z1};
	for (const Rect& hole : holes)
	{
		for (float x : {hole.x0, hole.x1})
			if (x > x0 && x < x1)
				xs.push_back(x);
		for (float z : {hole.z0, hole.z1})
			if (z > z0 && z < z1)
				zs.push_back(z);
	}
	std::sort(xs.begin(), xs.end());
	xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
	std::sort(zs.begin(), zs.end());
	zs.erase(std::unique(zs.begin(), zs.end()), zs.end());
	for (size_t r = 0; r + 1 < zs.size(); ++r)
	{
		const float zc = 0.5f * (zs[r] + zs[r + 1]);
		size_t i = 0;
		while (i + 1 < xs.size())
		{
			auto inHole = [&](size_t c) {
				const float xc = 0.5f * (xs[c] + xs[c + 1]);
				return std::any_of(holes.begin(), holes.end(), [&](const Rect& h) { return h.Contains(xc, zc); });
			};
			if (inHole(i))
			{
				++i;
				continue;
			}
			size_t k = i;
			while (k + 2 < xs.size() && !inHole(k + 1))
				++k;
			builder.Quad(Vec3(xs[i], y, zs[r]), Vec3(xs[k + 1], y, zs[r]), Vec3(xs[k + 1], y, zs[r + 1]), Vec3(xs[i], y, zs[r + 1]),
				Vec3(0, 1, 0), nMaterial, nBits);
			i = k + 1;
		}
	}
}

// The land round the park, drawn only: a flat apron from the rectangle outwards, then a bank up to
// a rim far off and higher than any camera in the park goes. The sky's pictures end at the horizon
// and the frame is cleared see-through, so without land out there every view across the park's edge
// would show a band of the bare clear colour between the ground's end and the sky.
void BuildSurroundings(Builder& builder, const json& j)
{
	const float x0 = j["rect"][0].get<float>(), z0 = j["rect"][1].get<float>();
	const float x1 = j["rect"][2].get<float>(), z1 = j["rect"][3].get<float>();
	const float y = F(j, "y", -0.05f);
	const float fApron = F(j, "apron", 200.0f);
	const float fReach = F(j, "reach", 2400.0f);
	const float fRise = F(j, "rise", 150.0f);
	const int nMaterial = builder.Material(j);
	// Rings of rectangles, each corner list in the same turn: the park's edge, the apron's, the rim.
	auto ring = [&](float fOut, float fY) {
		return std::vector<Vec3>{Vec3(x0 - fOut, fY, z0 - fOut), Vec3(x1 + fOut, fY, z0 - fOut), Vec3(x1 + fOut, fY, z1 + fOut),
			Vec3(x0 - fOut, fY, z1 + fOut)};
	};
	const std::vector<Vec3> rings[3] = {ring(0.0f, y), ring(fApron, y), ring(fApron + fReach, y + fRise)};
	for (int r = 0; r < 2; ++r)
		for (int k = 0; k < 4; ++k)
		{
			const int n = (k + 1) % 4;
			builder.Quad(rings[r][k], rings[r][n], rings[r + 1][n], rings[r + 1][k], Vec3(0, 1, 0), nMaterial, 0, false);
		}
}

// Which body of its own a piece collides as: true, a name, or none (false or no key), the names
// numbered as they first appear.
bool OwnBody(const json& j, std::vector<std::string>& bodyNames, int& nBody, std::string& sError)
{
	nBody = -1;
	if (!j.contains("ownBody") || (j["ownBody"].is_boolean() && !j["ownBody"].get<bool>()))
		return true;
	std::string sName;
	if (j["ownBody"].is_string())
	{
		sName = j["ownBody"].get<std::string>();
		if (sName.empty())
		{
			sError = "a piece's ownBody name must not be empty";
			return false;
		}
	}
	else if (!j["ownBody"].is_boolean())
	{
		sError = "a piece's ownBody must be true or a body's name";
		return false;
	}
	const auto it = std::find(bodyNames.begin(), bodyNames.end(), sName);
	if (it == bodyNames.end() && int(bodyNames.size()) >= k_nParkMaxBodies)
	{
		sError = "a park has at most " + std::to_string(k_nParkMaxBodies) + " bodies of their own";
		return false;
	}
	nBody = int(it - bodyNames.begin());
	if (it == bodyNames.end())
		bodyNames.push_back(sName);
	return true;
}

bool BuildPrimitive(Builder& builder, const json& j, std::string& sError)
{
	const std::string sType = j.value("type", "");
	if (sType == "box")
	{
		builder.Box(V3(j["min"]), V3(j["max"]), F(j, "yaw", 0.0f), builder.Material(j), U(j, "surface", 0),
			U(j, "topSurface", U(j, "surface", 0)), j.value("bottom", false), j.value("collide", true),
			j.contains("topMaterial") ? builder.Material(j, "topMaterial") : -2);
	}
	else if ((sType == "quarter" || sType == "kicker") && !CheckSweepInputs(j, sType, sError))
		return false;
	else if (sType == "bowl" && !CheckBowlInputs(j, sError))
		return false;
	else if (sType == "profile" && !CheckProfileInputs(j, sError))
		return false;
	else if (sType == "pyramid" && !CheckPyramidInputs(j, sError))
		return false;
	else if (sType == "quarter")
		BuildQuarter(builder, j);
	else if (sType == "bowl")
		BuildBowl(builder, j);
	else if (sType == "profile")
		BuildProfile(builder, j);
	else if (sType == "bank")
		BuildBank(builder, j);
	else if (sType == "kicker")
		BuildKicker(builder, j);
	else if (sType == "rail")
		BuildRail(builder, j);
	else if (sType == "stairs")
		BuildStairs(builder, j);
	else if (sType == "ledge")
		BuildLedge(builder, j);
	else if (sType == "pyramid")
		BuildPyramid(builder, j);
	else if (sType == "bench" || sType == "table" || sType == "barrel")
		BuildFurniture(builder, j, sType);
	else if (sType == "curvedBank")
		ParkCurves_BuildCurvedBank(builder.scene, j, builder.Material(j));
	else if (sType == "surroundings")
		BuildSurroundings(builder, j);
	else if (sType == "hole")
		builder.holes.push_back({j["rect"][0].get<float>(), j["rect"][1].get<float>(), j["rect"][2].get<float>(), j["rect"][3].get<float>()});
	else if (sType == "quad")
	{
		// Anything flat: walls (invisible ones have no material), respawn floors, verges, decor.
		std::vector<Vec3> points;
		for (const json& point : j["points"])
			points.push_back(V3(point));
		builder.Face(points, V3(j["facing"]), builder.Material(j), U(j, "surface", 0), j.value("collide", true));
		builder.scene.faces.back().bFreeQuad = true;
		if (j.contains("fade"))
		{
			builder.scene.faces.back().fFadeBottom = j["fade"][0].get<float>();
			builder.scene.faces.back().fFadeTop = j["fade"][1].get<float>();
		}
	}
	else if (sType == "edge")
		builder.Edge(U(j, "edgeType", 0), V3(j["from"]), V3(j["to"]));
	else if (sType == "sign")
	{
		// Drawn over the park with the signage picture: no collision, no park mesh.
		SceneSign sign;
		if (j["points"].size() != 4 || j["uv"].size() != 4)
		{
			sError = "a sign needs four points and a uv rectangle";
			return false;
		}
		for (int i = 0; i < 4; ++i)
		{
			sign.pv3Corners[i] = V3(j["points"][i]);
			sign.pfUv[i] = j["uv"][i].get<float>();
		}
		sign.v3Facing = V3(j["facing"]);
		builder.scene.signs.push_back(sign);
	}
	else if (sType != "ground")
	{
		sError = "unknown primitive \"" + sType + "\"";
		return false;
	}
	return true;
}

} // namespace

void ParkScene_AddRiddenCrossSection(ParkScene& scene, const std::string& sWhat, std::vector<std::pair<float, float>> points)
{
	if (points.empty())
		return;
	points.insert(points.begin(), {points.front().first - k_fGroundPiece, points.front().second});
	SceneCrossSection section;
	section.sWhat = sWhat;
	for (size_t i = 0; i + 1 < points.size(); ++i)
	{
		const float du = points[i + 1].first - points[i].first, dy = points[i + 1].second - points[i].second;
		const float fLength = std::hypot(du, dy);
		section.normals.push_back(fLength > 0.0f ? std::make_pair(-dy / fLength, du / fLength) : std::make_pair(0.0f, 1.0f));
	}
	section.points = std::move(points);
	scene.crossSections.push_back(std::move(section));
}

bool ParkScene_Load(const std::string& sText, ParkScene& scene, std::string& sError)
{
	const json root = json::parse(sText, nullptr, false);
	if (root.is_discarded() || !root.is_object())
	{
		sError = "the scene is not a JSON object";
		return false;
	}
#if defined(__cpp_exceptions)
	try
#endif
	{
		scene = ParkScene();
		scene.nTechnique = root.value("technique", 1);
		scene.nVersion = root.value("version", 1003u);
		scene.nParkIndex = root.value("parkIndex", 0);
		scene.sParkFile = root.value("parkFile", "");
		scene.sOctreeFile = root.value("octreeFile", "");
		scene.sSignageFile = root.value("signageFile", "");
		scene.bScaleRules = root.value("scaleRules", false);
		scene.bTransitionRules = root.value("transitionRules", false);
		for (int i = 0; i < 2; ++i)
		{
			scene.pfBoundsMin[i] = root["bounds"][i].get<float>();
			scene.pfBoundsMax[i] = root["bounds"][i + 2].get<float>();
		}
		scene.v3SkyColour = V3(root["light"]["sky"]);
		scene.v3SunColour = V3(root["light"]["sun"]);
		scene.nLightNearDepth = root["light"].value("nearDepth", 6u);
		for (const json& m : root["materials"])
		{
			SceneMaterial material;
			material.sName = m["name"].get<std::string>();
			for (const json& t : m["textures"])
				material.textures.push_back(t.get<std::string>());
			material.fUvTile = F(m, "uvTile", 8.0f);
			material.bAlpha = m.value("alpha", false);
			if (material.textures.empty() || material.textures.size() > 2)
			{
				sError = "material " + material.sName + " needs one or two textures";
				return false;
			}
			scene.materials.push_back(material);
		}

		Builder builder(scene);
		for (const json& p : root["primitives"])
		{
			if (p.value("type", "") == "rail" && builder.Material(p) >= 0)
			{
				builder.nTrimMaterial = builder.Material(p);
				break;
			}
		}
		// The pieces marked `true` keep the first chunk, as they had it before bodies had names.
		for (const json& p : root["primitives"])
		{
			if (p.contains("ownBody") && p["ownBody"].is_boolean() && p["ownBody"].get<bool>())
			{
				scene.bodyNames.push_back("");
				break;
			}
		}
		// Holes first: the ground is laid around them.
		for (const json& p : root["primitives"])
		{
			const size_t nFirstFace = scene.faces.size();
			const size_t nFirstEdge = scene.edges.size();
			if (!BuildPrimitive(builder, p, sError))
				return false;
			int nBody = -1;
			if (!OwnBody(p, scene.bodyNames, nBody, sError))
				return false;
			for (size_t f = nFirstFace; f < scene.faces.size(); ++f)
				scene.faces[f].nBody = nBody;
			const bool bNamed = nBody >= 0 && !scene.bodyNames[size_t(nBody)].empty();
			scene.edgeBodies.resize(scene.edges.size(), -1);
			for (size_t e = nFirstEdge; e < scene.edges.size(); ++e)
				scene.edgeBodies[e] = bNamed ? nBody : -1;
		}
		// A body is written with its collision; its edges alone would have no chunk to follow.
		for (size_t b = 0; b < scene.bodyNames.size(); ++b)
		{
			if (std::none_of(scene.faces.begin(), scene.faces.end(),
					[&](const SceneFace& face) { return face.bCollide && face.nBody == int(b); }))
			{
				sError = "the body of its own \"" + scene.bodyNames[b] + "\" has no shape that collides";
				return false;
			}
		}
		for (const json& p : root["primitives"])
		{
			if (p.value("type", "") == "ground")
				BuildGround(builder, p, builder.holes);
		}
		for (const json& v : root["volumes"])
		{
			SceneVolume volume;
			volume.sName = v["name"].get<std::string>();
			volume.v3Centre = V3(v["centre"]);
			if (v.contains("axes"))
			{
				for (int a = 0; a < 3; ++a)
					volume.pv3Axes[a] = V3(v["axes"][a]);
			}
			else
			{
				const Vec3 v3Half = V3(v["half"]);
				const float fRad = F(v, "yaw", 0.0f) * k_fPi / 180.0f;
				volume.pv3Axes[0] = Vec3(std::cos(fRad), 0.0f, -std::sin(fRad)) * v3Half.x;
				volume.pv3Axes[1] = Vec3(0.0f, v3Half.y, 0.0f);
				volume.pv3Axes[2] = Vec3(std::sin(fRad), 0.0f, std::cos(fRad)) * v3Half.z;
			}
			scene.volumes.push_back(volume);
		}
		if (root.contains("witnesses"))
		{
			for (const json& w : root["witnesses"])
			{
				SceneWitness witness;
				witness.nGapId = w["gap"].get<int>();
				witness.v3From = V3(w["from"]);
				witness.fHeading = F(w, "heading", 0.0f);
				witness.fClimb = F(w, "climb", 0.0f);
				witness.fSpeed = F(w, "speed", 0.0f);
				witness.fPop = F(w, "pop", 0.0f);
				if (w.contains("speedFrom") && w["speedFrom"].is_string())
					witness.sSpeedFrom = w["speedFrom"].get<std::string>();
				scene.witnesses.push_back(witness);
			}
		}
		if (root.contains("unwitnessed"))
		{
			for (const json& u : root["unwitnessed"])
			{
				SceneUnwitnessed unwitnessed;
				unwitnessed.nGapId = u["gap"].get<int>();
				unwitnessed.sWhy = u["why"].get<std::string>();
				if (unwitnessed.sWhy.empty())
				{
					sError = "unwitnessed gap " + std::to_string(unwitnessed.nGapId) + " needs its reason";
					return false;
				}
				scene.unwitnessed.push_back(unwitnessed);
			}
		}
		const Vec3 v3Sun = root["light"].contains("sunDirection") ? V3(root["light"]["sunDirection"]) : Vec3(0, 1, 0);
		scene.v3SunDirection = v3Sun.GetNormalised();
	}
#if defined(__cpp_exceptions)
	catch (const std::exception& e)
	{
		sError = std::string("scene: ") + e.what();
		return false;
	}
#endif
	return true;
}

namespace
{

// Render vertices of one mesh, in the layout its material asks for.
struct MeshBuild
{
	int nMaterial = 0;
	std::vector<uint8_t> vertices;
	std::vector<uint16_t> indices;
	int nVertices = 0;
};

void PutFloats(std::vector<uint8_t>& out, std::initializer_list<float> values)
{
	for (float f : values)
	{
		uint8_t bytes[4];
		memcpy(bytes, &f, 4);
		out.insert(out.end(), bytes, bytes + 4);
	}
}

} // namespace

namespace
{

// A face's planar texture coordinates, in texture repeats, as the render meshes lay them.
std::pair<float, float> FaceUv(const Vec3& p, const Vec3& v3Normal, float fUvTile)
{
	const float ax = std::fabs(v3Normal.x), ay = std::fabs(v3Normal.y), az = std::fabs(v3Normal.z);
	if (ay >= ax && ay >= az)
		return {p.x / fUvTile, p.z / fUvTile};
	if (ax >= az)
		return {p.z / fUvTile, p.y / fUvTile};
	return {p.x / fUvTile, p.y / fUvTile};
}

// Cuts a convex face along the lines where its u (nAxis 0) or v (1) is a whole number, so that no
// piece spans more than one texture repeat; each piece with the repeat it lies in.
std::vector<std::pair<SceneFace, std::pair<float, float>>> TexturePieces(const SceneFace& face, const Vec3& v3Normal, float fUvTile)
{
	std::vector<SceneFace> parts = {face};
	for (int nAxis = 0; nAxis < 2; ++nAxis)
	{
		std::vector<SceneFace> next;
		for (const SceneFace& part : parts)
		{
			auto coordinate = [&](const Vec3& p) {
				const auto uv = FaceUv(p, v3Normal, fUvTile);
				return nAxis == 0 ? uv.first : uv.second;
			};
			float fLow = coordinate(part.points[0]), fHigh = fLow;
			for (const Vec3& p : part.points)
			{
				fLow = std::min(fLow, coordinate(p));
				fHigh = std::max(fHigh, coordinate(p));
			}
			SceneFace rest = part;
			for (float k = std::floor(fLow) + 1.0f; k < fHigh - 1e-4f; k += 1.0f)
			{
				SceneFace below = rest, above = rest;
				below.points.clear();
				above.points.clear();
				for (size_t i = 0; i < rest.points.size(); ++i)
				{
					const Vec3& a = rest.points[i];
					const Vec3& b = rest.points[(i + 1) % rest.points.size()];
					const float ca = coordinate(a) - k, cb = coordinate(b) - k;
					if (ca <= 0.0f)
						below.points.push_back(a);
					if (ca >= 0.0f)
						above.points.push_back(a);
					if ((ca < 0.0f && cb > 0.0f) || (ca > 0.0f && cb < 0.0f))
					{
						const Vec3 v3Cut = a + (b - a) * (ca / (ca - cb));
						below.points.push_back(v3Cut);
						above.points.push_back(v3Cut);
					}
				}
				if (below.points.size() >= 3)
					next.push_back(below);
				rest = above;
				if (rest.points.size() < 3)
					break;
			}
			if (rest.points.size() >= 3)
				next.push_back(rest);
		}
		parts = std::move(next);
	}
	std::vector<std::pair<SceneFace, std::pair<float, float>>> pieces;
	for (SceneFace& part : parts)
	{
		Vec3 v3Area;
		Vec3 v3Centre;
		for (size_t k = 2; k < part.points.size(); ++k)
			v3Area += (part.points[k - 1] - part.points[0]).Cross(part.points[k] - part.points[0]);
		if (v3Area.Length() < 1e-5f)
			continue;
		for (const Vec3& p : part.points)
			v3Centre += p * (1.0f / float(part.points.size()));
		const auto uv = FaceUv(v3Centre, v3Normal, fUvTile);
		pieces.push_back({std::move(part), {std::floor(uv.first), std::floor(uv.second)}});
	}
	return pieces;
}

} // namespace

ParkFileData ParkScene_Build(const ParkScene& scene)
{
	ParkFileData park;
	park.nVersion = scene.nVersion;
	park.nFlags = scene.nTechnique == 2 ? k_nParkFlagTechnique2 : 0;

	// Textures in the order the materials name them.
	std::vector<std::vector<uint32_t>> materialTextures;
	for (const SceneMaterial& material : scene.materials)
	{
		std::vector<uint32_t> indices;
		for (const std::string& sName : material.textures)
		{
			auto it = std::find(park.textures.begin(), park.textures.end(), sName);
			if (it == park.textures.end())
				it = park.textures.insert(park.textures.end(), sName);
			indices.push_back(uint32_t(it - park.textures.begin()));
		}
		materialTextures.push_back(indices);
	}

	// Collision: shared vertices, polygons clockwise seen from the front; the main mesh and the
	// static body of its own each keep their own vertices.
	std::map<std::tuple<float, float, float>, uint16_t> vertexIndex;
	std::vector<std::map<std::tuple<float, float, float>, uint16_t>> bodyVertexIndex(scene.bodyNames.size());
	park.bodies.resize(scene.bodyNames.size());
	for (const SceneFace& face : scene.faces)
	{
		if (!face.bCollide)
			continue;
		const bool bOwnBody = face.nBody >= 0;
		auto& indexOf = bOwnBody ? bodyVertexIndex[size_t(face.nBody)] : vertexIndex;
		std::vector<Vec3>& vertices = bOwnBody ? park.bodies[size_t(face.nBody)].vertices : park.collisionVertices;
		ParkPolygonData polygon;
		polygon.nAttribute = face.nAttribute;
		for (auto it = face.points.rbegin(); it != face.points.rend(); ++it)
		{
			const auto key = std::make_tuple(it->x, it->y, it->z);
			auto found = indexOf.find(key);
			if (found == indexOf.end())
			{
				found = indexOf.emplace(key, uint16_t(vertices.size())).first;
				vertices.push_back(*it);
			}
			polygon.indices.push_back(found->second);
		}
		(bOwnBody ? park.bodies[size_t(face.nBody)].polygons : park.polygons).push_back(polygon);
	}

	// Every material's drawn pieces first, so that the seams between them close across materials.
	std::vector<SceneFace> allPieces;
	std::vector<std::pair<float, float>> allOffsets;
	std::vector<size_t> firstPieces(scene.materials.size() + 1, 0);
	for (size_t m = 0; m < scene.materials.size(); ++m)
	{
		const SceneMaterial& material = scene.materials[m];
		firstPieces[m] = allPieces.size();
		// The game clamps the surfaces of every technique-1 park but the first, so there a face is
		// drawn as pieces of one texture repeat each, every piece's coordinates within 0 to 1.
		const bool bPieces = scene.nParkIndex != 0 && !material.bAlpha;
		for (const SceneFace& face : scene.faces)
		{
			if (face.nMaterial != int(m))
				continue;
			if (!bPieces)
			{
				allPieces.push_back(face);
				allOffsets.push_back({0.0f, 0.0f});
				continue;
			}
			Vec3 v3Sum;
			for (size_t k = 2; k < face.points.size(); ++k)
				v3Sum += (face.points[k - 1] - face.points[0]).Cross(face.points[k] - face.points[0]);
			for (const auto& piece : TexturePieces(face, v3Sum, material.fUvTile))
			{
				allPieces.push_back(piece.first);
				allOffsets.push_back(piece.second);
			}
		}
	}
	firstPieces.back() = allPieces.size();
	const std::vector<std::vector<SceneFace>> closed = ParkSeams_Close(allPieces);

	// Render meshes: per material, split before 65,535 vertices; opaque ones as one strip with
	// degenerate joins, alpha ones as sorted triangle lists.
	std::vector<MeshBuild> meshes;
	for (size_t m = 0; m < scene.materials.size(); ++m)
	{
		const SceneMaterial& material = scene.materials[m];
		const bool bTwo = material.textures.size() == 2;
		MeshBuild* pMesh = nullptr;
		std::vector<SceneFace> pieces;
		std::vector<std::pair<float, float>> offsets;
		for (size_t nPiece = firstPieces[m]; nPiece < firstPieces[m + 1]; ++nPiece)
			for (const SceneFace& face : closed[nPiece])
			{
				pieces.push_back(face);
				offsets.push_back(allOffsets[nPiece]);
			}
		for (size_t nPiece = 0; nPiece < pieces.size(); ++nPiece)
		{
			const SceneFace& face = pieces[nPiece];
			const size_t n = face.points.size();
			if (!pMesh || pMesh->nVertices + int(n) > 65535)
			{
				meshes.push_back(MeshBuild());
				pMesh = &meshes.back();
				pMesh->nMaterial = int(m);
			}
			Vec3 v3Normal;
			for (size_t k = 2; k < n; ++k)
				v3Normal += (face.points[k - 1] - face.points[0]).Cross(face.points[k] - face.points[0]);
			v3Normal.Normalise();
			// Planar texture coordinates across the face's main axis.
			const float ax = std::fabs(v3Normal.x), ay = std::fabs(v3Normal.y), az = std::fabs(v3Normal.z);
			float fLow = face.points[0].y, fHigh = face.points[0].y;
			for (const Vec3& p : face.points)
			{
				fLow = std::min(fLow, p.y);
				fHigh = std::max(fHigh, p.y);
			}
			const int nFirst = pMesh->nVertices;
			for (const Vec3& p : face.points)
			{
				float u, v;
				if (ay >= ax && ay >= az)
				{
					u = p.x;
					v = p.z;
				}
				else if (ax >= az)
				{
					u = p.z;
					v = p.y;
				}
				else
				{
					u = p.x;
					v = p.y;
				}
				u = u / material.fUvTile - offsets[nPiece].first;
				v = v / material.fUvTile - offsets[nPiece].second;
				PutFloats(pMesh->vertices, {p.x, p.y, p.z, u, v});
				if (material.bAlpha)
				{
					const float t = fHigh > fLow ? (p.y - fLow) / (fHigh - fLow) : 0.0f;
					PutFloats(pMesh->vertices, {v3Normal.x, v3Normal.y, v3Normal.z, face.fFadeBottom + (face.fFadeTop - face.fFadeBottom) * t});
				}
				else if (bTwo)
				{
					PutFloats(pMesh->vertices, {u * 0.25f, v * 0.25f});
					pMesh->vertices.insert(pMesh->vertices.end(), 4, 0xFF);
					PutFloats(pMesh->vertices, {v3Normal.x, v3Normal.y, v3Normal.z});
				}
				else
				{
					PutFloats(pMesh->vertices, {v3Normal.x, v3Normal.y, v3Normal.z});
				}
				++pMesh->nVertices;
			}
			std::vector<uint16_t>& out = pMesh->indices;
			if (material.bAlpha)
			{
				for (size_t k = 2; k < n; ++k)
				{
					out.push_back(uint16_t(nFirst));
					out.push_back(uint16_t(nFirst + int(k) - 1));
					out.push_back(uint16_t(nFirst + int(k)));
				}
				continue;
			}
			// Zigzag over the convex polygon: 0, 1, n-1, 2, n-2, ...
			std::vector<uint16_t> strip;
			size_t lo = 1, hi = n - 1;
			strip.push_back(uint16_t(nFirst));
			bool bLow = true;
			while (lo <= hi)
			{
				strip.push_back(uint16_t(nFirst + int(bLow ? lo++ : hi--)));
				bLow = !bLow;
			}
			if (!out.empty())
			{
				// Join with degenerate triangles; the new strip must start on an even triangle.
				if (out.size() % 2)
					out.push_back(out.back());
				out.push_back(out.back());
				out.push_back(strip.front());
			}
			out.insert(out.end(), strip.begin(), strip.end());
		}
	}

	size_t nBlockOffset = 0;
	for (const MeshBuild& build : meshes)
	{
		const SceneMaterial& material = scene.materials[size_t(build.nMaterial)];
		ParkMaterialData record;
		record.textures = materialTextures[size_t(build.nMaterial)];
		park.materials.push_back(record);
		ParkMeshData mesh;
		mesh.nVertexOffset = int32_t(nBlockOffset);
		mesh.indices = build.indices;
		if (material.bAlpha)
		{
			mesh.nFlags = k_nMeshFlagTriangleList;
			mesh.nTexCoordSets = 1;
			mesh.nColourSets = 0;
		}
		else if (material.textures.size() == 2)
		{
			mesh.nTexCoordSets = 2;
			mesh.nColourSets = 1;
		}
		park.meshes.push_back(mesh);
		park.vertexBlock.insert(park.vertexBlock.end(), build.vertices.begin(), build.vertices.end());
		park.nVertexCount += build.nVertices;
		nBlockOffset += build.vertices.size();
	}

	for (size_t e = 0; e < scene.edges.size(); ++e)
	{
		const int nBody = e < scene.edgeBodies.size() ? scene.edgeBodies[e] : -1;
		(nBody >= 0 ? park.bodies[size_t(nBody)].edges : park.edges).push_back(scene.edges[e]);
	}
	for (const SceneVolume& volume : scene.volumes)
	{
		ParkVolumeData record;
		record.sName = volume.sName;
		record.v3Position = volume.v3Centre;
		for (int a = 0; a < 3; ++a)
			record.pv3Axes[a] = volume.pv3Axes[a];
		park.volumes.push_back(record);
	}
	return park;
}

bool ParkScene_LoadFile(const std::string& sPath, ParkScene& scene, std::string& sError)
{
	std::ifstream stream(sPath, std::ios::binary);
	if (!stream)
	{
		sError = "cannot read " + sPath;
		return false;
	}
	std::stringstream text;
	text << stream.rdbuf();
	std::string sLoadError;
	if (!ParkScene_Load(text.str(), scene, sLoadError))
	{
		sError = sPath + ": " + sLoadError;
		return false;
	}
	if (scene.nParkIndex < 0 || scene.nParkIndex >= k_nNumWorlds)
	{
		sError = sPath + ": park index out of range";
		return false;
	}
	return true;
}
