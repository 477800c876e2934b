#include "ParkScaleRules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "world/SurfaceAttributes.h"

using VL::Vec3;

namespace
{

std::string Format(const char* szFormat, double a = 0, double b = 0, double c = 0, double d = 0, double e = 0, double f = 0,
	double g = 0)
{
	char szText[256];
	snprintf(szText, sizeof(szText), szFormat, a, b, c, d, e, f, g);
	return szText;
}

bool Joined(const Vec3& a, const Vec3& b)
{
	return (a - b).Length() < 0.05f;
}

struct Piece
{
	Vec3 a, b;
	int nLine = -1;
};

// The highest ground a board beside the edge's point could pop from: under points 1.5 to either
// side, the higher of the two (the lower side of a ledge on a drop is not where it is ridden
// from); false when neither side has ground within 60.
bool GroundBeside(const ParkGeometry& geometry, const Vec3& v3Point, const Vec3& v3Across, float* pfGround)
{
	bool bFound = false;
	for (float fSide : {-1.5f, 1.5f})
	{
		const Vec3 p = v3Point + v3Across * fSide - Vec3(0.0f, 0.05f, 0.0f);
		const ParkGeometry::Hit hit = geometry.TestSegment(p, p - Vec3(0.0f, 60.0f, 0.0f));
		if (!hit.bHit || hit.v3Normal.y <= 0.5f)
			continue;
		*pfGround = bFound ? std::max(*pfGround, hit.v3Position.y) : hit.v3Position.y;
		bFound = true;
	}
	return bFound;
}

void CheckEdges(const ParkGeometry& geometry, std::vector<std::string>& messages)
{
	// Each piece once, whichever way its edges run; copings and lips of ramps are the bowls' and
	// ramps' own matter.
	std::vector<Piece> pieces;
	for (const World::GrindEdge& edge : geometry.edges)
	{
		if ((edge.nType & k_nEdgeLedgeSlide) == 0)
			continue;
		const bool bSeen = std::any_of(pieces.begin(), pieces.end(), [&](const Piece& p) {
			return (Joined(p.a, edge.v3Start) && Joined(p.b, edge.v3End)) || (Joined(p.a, edge.v3End) && Joined(p.b, edge.v3Start));
		});
		if (!bSeen)
			pieces.push_back(Piece{edge.v3Start, edge.v3End});
	}
	// Lines: pieces joined end to end.
	int nLines = 0;
	for (size_t i = 0; i < pieces.size(); ++i)
	{
		if (pieces[i].nLine >= 0)
			continue;
		pieces[i].nLine = nLines;
		for (bool bGrew = true; bGrew;)
		{
			bGrew = false;
			for (Piece& p : pieces)
			{
				if (p.nLine >= 0)
					continue;
				for (const Piece& q : pieces)
				{
					if (q.nLine == nLines && (Joined(p.a, q.a) || Joined(p.a, q.b) || Joined(p.b, q.a) || Joined(p.b, q.b)))
					{
						p.nLine = nLines;
						bGrew = true;
						break;
					}
				}
			}
		}
		++nLines;
	}
	for (int nLine = 0; nLine < nLines; ++nLine)
	{
		float fLength = 0.0f, fHighest = 0.0f, fLowest = 1e9f;
		bool bGround = true;
		const Piece* pFirst = nullptr;
		for (const Piece& p : pieces)
		{
			if (p.nLine != nLine)
				continue;
			pFirst = pFirst ? pFirst : &p;
			fLength += (p.b - p.a).Length();
			const Vec3 v3Level(p.b.x - p.a.x, 0.0f, p.b.z - p.a.z);
			const float fLevel = v3Level.Length();
			const Vec3 v3Across = fLevel > 1e-4f ? Vec3(-v3Level.z, 0.0f, v3Level.x) * (1.0f / fLevel) : Vec3(1, 0, 0);
			for (float u : {0.25f, 0.5f, 0.75f})
			{
				const Vec3 v3Point = p.a + (p.b - p.a) * u;
				float fGround = 0.0f;
				if (!GroundBeside(geometry, v3Point, v3Across, &fGround))
				{
					bGround = false;
					continue;
				}
				fHighest = std::max(fHighest, v3Point.y - fGround);
				fLowest = std::min(fLowest, v3Point.y - fGround);
			}
		}
		const std::string sWhere = Format("the rail or ledge at (%.1f, %.1f, %.1f)", pFirst->a.x, pFirst->a.y, pFirst->a.z);
		if (!bGround)
			messages.push_back(sWhere + " has no ground beside it to ride from");
		if (fLength < k_fScaleEdgeShortest - 0.01f)
			messages.push_back(sWhere + Format(" is %.1f long: a pushed board's ollie lands on it and grinds a second on %.0f or more",
				fLength, k_fScaleEdgeShortest));
		if (bGround && (fLowest < k_fScaleEdgeLowest - 0.01f || fHighest > k_fScaleEdgeHighest + 0.01f))
			messages.push_back(sWhere + Format(" stands %.1f to %.1f above the ground beside it: an ollie lands on %.1f to %.1f",
				fLowest, fHighest, k_fScaleEdgeLowest, k_fScaleEdgeHighest));
	}
}

void CheckStairs(const ParkScene& scene, std::vector<std::string>& messages)
{
	for (const SceneStairs& stairs : scene.stairs)
	{
		const float fRise = std::fabs(stairs.v3To.y - stairs.v3From.y);
		const float fRun = std::hypot(stairs.v3To.x - stairs.v3From.x, stairs.v3To.z - stairs.v3From.z);
		const float fStep = fRise / float(std::max(stairs.nSteps, 1));
		const std::string sWhere = Format("the stairs at (%.1f, %.1f, %.1f)", stairs.v3From.x, stairs.v3From.y, stairs.v3From.z);
		if (stairs.nSteps < k_nScaleStairsFewest || stairs.nSteps > k_nScaleStairsMost)
			messages.push_back(sWhere + Format(" have %.0f steps: a set has %.0f to %.0f", stairs.nSteps, k_nScaleStairsFewest,
				k_nScaleStairsMost));
		if (fRise > k_fScaleStairsHighest + 0.01f || fRun > k_fScaleStairsLongest + 0.01f)
			messages.push_back(sWhere + Format(" rise %.1f over %.1f: a pushed board clears %.1f over %.1f at most", fRise, fRun,
				k_fScaleStairsHighest, k_fScaleStairsLongest));
		if (fStep < k_fScaleStepLowest - 0.01f || fStep > k_fScaleStepHighest + 0.01f)
			messages.push_back(sWhere + Format(" rise %.2f a step: a step rises %.1f to %.1f", fStep, k_fScaleStepLowest,
				k_fScaleStepHighest));
	}
}

// A joint where a cross-section turns towards its riding side (the foot of a wall, a bank's foot),
// which a rolling board's axles and nose meet; joints it rolls over (a crest, a lip) and the walls
// of a box, steeper than a board rides onto from the ground, are not transitions.
struct Joint
{
	float fAt = 0.0f;         // along the cross-section
	float fDegrees = 0.0f;    // how far it turns
	float fRadius = 0.0f;     // of the curve it is a facet joint of: the shorter piece over the turn
};

std::vector<Joint> ConcaveJoints(const SceneCrossSection& section)
{
	constexpr float k_fSteepestNormalY = 0.17f;   // 80 degrees
	std::vector<Joint> joints;
	float fAt = 0.0f;
	for (size_t i = 1; i + 1 < section.points.size() && i < section.normals.size(); ++i)
	{
		const auto& p0 = section.points[i - 1];
		const auto& p1 = section.points[i];
		const auto& p2 = section.points[i + 1];
		const float l1 = std::hypot(p1.first - p0.first, p1.second - p0.second);
		const float l2 = std::hypot(p2.first - p1.first, p2.second - p1.second);
		fAt += l1;
		if (l1 < 1e-4f || l2 < 1e-4f)
			continue;
		const auto& n1 = section.normals[i - 1];
		const auto& n2 = section.normals[i];
		if (n1.second < k_fSteepestNormalY || n2.second < k_fSteepestNormalY)
			continue;
		const float d1u = (p1.first - p0.first) / l1, d1y = (p1.second - p0.second) / l1;
		const float d2u = (p2.first - p1.first) / l2, d2y = (p2.second - p1.second) / l2;
		if (n1.first * d2u + n1.second * d2y <= 1e-5f)
			continue;
		const float fTurn = std::acos(std::clamp(d1u * d2u + d1y * d2y, -1.0f, 1.0f));
		if (fTurn < 1e-3f)
			continue;
		joints.push_back(Joint{fAt, fTurn * 180.0f / 3.14159265f, std::min(l1, l2) / fTurn});
	}
	return joints;
}

void CheckTransitions(const ParkScene& scene, std::vector<std::string>& messages)
{
	for (const SceneCrossSection& section : scene.crossSections)
	{
		const std::vector<Joint> joints = ConcaveJoints(section);
		float fSharpest = 0.0f, fCoarsest = 0.0f, fTightest = 1e9f;
		for (const Joint& joint : joints)
		{
			if (joint.fDegrees > k_fScaleSharpJointMost + 0.05f)
			{
				fSharpest = std::max(fSharpest, joint.fDegrees);
				continue;
			}
			// A lone joint (a bank's foot) is met by one axle at a time; joints closer together than the
			// axles are facets of one curve, which the board rolls round as a whole.
			const bool bAlone = std::none_of(joints.begin(), joints.end(), [&](const Joint& other) {
				return &other != &joint && std::fabs(other.fAt - joint.fAt) < k_fScaleAxleSpacing;
			});
			if (bAlone)
				continue;
			fTightest = std::min(fTightest, joint.fRadius);
			const float fFacetMost = joint.fRadius < k_fScaleCurveFine * 0.99f ? k_fScaleFineFacetMost : k_fScaleFacetMost;
			if (joint.fDegrees > fFacetMost + 0.05f)
				fCoarsest = std::max(fCoarsest, joint.fDegrees);
		}
		if (fSharpest > 0.0f)
			messages.push_back(section.sWhat + Format(" turns %.0f degrees at one joint: over %.0f the board's nose meets the surface before "
				"its wheels; round it with a curve of radius %.0f or more", fSharpest, k_fScaleSharpJointMost, k_fScaleCurveTightest));
		if (fCoarsest > 0.0f)
			messages.push_back(section.sWhat + Format(" curves in facets of %.1f degrees: a curve's facets turn %.0f at most under a radius of "
				"%.0f, %.0f over it", fCoarsest, k_fScaleFineFacetMost, k_fScaleCurveFine, k_fScaleFacetMost));
		if (fTightest < k_fScaleCurveTightest * 0.99f)
			messages.push_back(section.sWhat + Format(" curves with a radius of %.1f: a board rolls up a curve of %.0f or more", fTightest,
				k_fScaleCurveTightest));
	}
}

// A face's outward normal (its points run counter-clockwise seen from outside), and its centre.
Vec3 FaceNormal(const SceneFace& face)
{
	Vec3 v3Sum;
	for (size_t k = 2; k < face.points.size(); ++k)
		v3Sum += (face.points[k - 1] - face.points[0]).Cross(face.points[k] - face.points[0]);
	v3Sum.Normalise();
	return v3Sum;
}

Vec3 FaceCentre(const SceneFace& face)
{
	Vec3 v3Sum;
	for (const Vec3& p : face.points)
		v3Sum += p;
	return v3Sum * (1.0f / float(std::max<size_t>(face.points.size(), 1)));
}

// Whether a point lies on a convex face: in its plane and within its outline, its border included.
bool OnFace(const SceneFace& face, const Vec3& v3Normal, const Vec3& v3Point)
{
	constexpr float k_fNear = 0.02f;
	if (std::fabs((v3Point - face.points[0]).Dot(v3Normal)) > k_fNear)
		return false;
	for (size_t k = 0; k < face.points.size(); ++k)
	{
		const Vec3& a = face.points[k];
		const Vec3& b = face.points[(k + 1) % face.points.size()];
		Vec3 v3Inward = v3Normal.Cross(b - a);
		if (v3Inward.Normalise() < 1e-5f)
			continue;
		if ((v3Point - a).Dot(v3Inward) < -k_fNear)
			return false;
	}
	return true;
}

// A scene's free quads are faces of their own, with no cross-section: each joint where one meets
// another face the board rolls on (the ground, a deck, a quad beside it) is a lone joint, held to the
// same turn as a bank's foot. A joint is where an edge of one face lies on the other, and it is a
// transition where the second rises out of the first's riding side.
void CheckQuads(const ParkScene& scene, std::vector<std::string>& messages)
{
	constexpr float k_fSteepestNormalY = 0.17f;   // 80 degrees: walls are not transitions
	std::vector<Vec3> normals;
	normals.reserve(scene.faces.size());
	for (const SceneFace& face : scene.faces)
		normals.push_back(FaceNormal(face));
	auto rolledOn = [&](size_t i) {
		return scene.faces[i].bCollide && scene.faces[i].points.size() >= 3 && normals[i].y >= k_fSteepestNormalY;
	};
	// Whether an edge of face a lies on face b, and b's centre stands out of a's riding side or a's
	// out of b's: the turn between them, 0 for none.
	auto concaveTurn = [&](size_t a, size_t b) {
		const SceneFace& edged = scene.faces[a];
		for (size_t k = 0; k < edged.points.size(); ++k)
		{
			const Vec3& p = edged.points[k];
			const Vec3& q = edged.points[(k + 1) % edged.points.size()];
			if ((q - p).Length() < 0.5f || !OnFace(scene.faces[b], normals[b], (p + q) * 0.5f))
				continue;
			const bool bConcave = (FaceCentre(scene.faces[a]) - p).Dot(normals[b]) > 0.02f ||
				(FaceCentre(scene.faces[b]) - p).Dot(normals[a]) > 0.02f;
			if (!bConcave)
				continue;
			return std::acos(std::clamp(normals[a].Dot(normals[b]), -1.0f, 1.0f)) * 180.0f / 3.14159265f;
		}
		return 0.0f;
	};
	for (size_t i = 0; i < scene.faces.size(); ++i)
	{
		if (!scene.faces[i].bFreeQuad || !rolledOn(i))
			continue;
		float fSharpest = 0.0f;
		for (size_t j = 0; j < scene.faces.size(); ++j)
			if (j != i && rolledOn(j))
				fSharpest = std::max({fSharpest, concaveTurn(i, j), concaveTurn(j, i)});
		if (fSharpest > k_fScaleSharpJointMost + 0.05f)
		{
			const Vec3 c = FaceCentre(scene.faces[i]);
			messages.push_back(Format("the quad at (%.1f, %.1f, %.1f)", c.x, c.y, c.z) +
				Format(" turns %.0f degrees at one joint: over %.0f the board's nose meets the surface before its wheels; round it "
					"with a curve of radius %.0f or more", fSharpest, k_fScaleSharpJointMost, k_fScaleCurveTightest));
		}
	}
}

}   // namespace

void ParkScaleRules_Check(const ParkScene& scene, const ParkGeometry& geometry, std::vector<std::string>& messages)
{
	if (scene.bTransitionRules)
	{
		CheckTransitions(scene, messages);
		CheckQuads(scene, messages);
	}
	if (!scene.bScaleRules)
		return;
	CheckEdges(geometry, messages);
	CheckStairs(scene, messages);
}
