// What a start's line meets first, read from the park as parkgen builds it (its main mesh, its bodies
// of their own and its grind edges): the first rail or ledge the start's heading runs into must not
// stand alone on the floor. A lone rail is the hardest thing a player can be pointed at: a board that
// comes down short or long of it lands on bare ground and the line is over, while a ledge, a bank or
// a box beside it gives the slow and the fast pop something to come down on and a second feature to
// carry on to. And every line a scene lists is named for what is ahead, so a player choosing a start
// reads where it goes: each park names three lines at least.
#include "ParkGeometry.h"
#include "ParkScene.h"

#include "support/TempFolders.h"
#include "world/SurfaceAttributes.h"
#include "world/WorldInfo.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{

using VL::Vec3;

// How far ahead of its start a line's first feature may stand: the pushes leave a board rolling at 16
// to 27, and the latest pops of the shipped lines come some 130 frames after the pushes.
constexpr float k_fReach = 100.0f;
// How far beside the start's heading a grind edge is met: a truck locks within 1 of an edge, and a
// line laid 0.95 inside a ledge's corner rides that corner; a roll-in's handrail, 2 or more to the
// side, is ridden past.
constexpr float k_fCorridor = 1.2f;
constexpr float k_fBeside = 3.0f;
// How near the first feature another must stand for a short or long pop to come down on it.
constexpr float k_fCompany = 6.0f;
// Heights above the ground beside the feature at which its neighbours are looked for: a ledge or
// slab a board comes down on stands higher than the lower, a bank or wall meets both.
constexpr float k_afProbeHeights[] = {0.5f, 1.0f};
constexpr int k_nProbeDirections = 16;
// A hit this near the feature's own line is the feature (a rail's posts, a ledge's faces).
constexpr float k_fOwnReach = 0.8f;

struct Edge
{
	Vec3 a, b;
	uint32_t nType = 0;
};

float Level(const Vec3& v3)
{
	return std::sqrt(v3.x * v3.x + v3.z * v3.z);
}

// The horizontal distance from a point to a segment.
float LevelDistance(const Vec3& p, const Vec3& a, const Vec3& b)
{
	const Vec3 ab(b.x - a.x, 0.0f, b.z - a.z);
	const Vec3 ap(p.x - a.x, 0.0f, p.z - a.z);
	const float fLength2 = ab.x * ab.x + ab.z * ab.z;
	const float t = fLength2 > 1e-6f ? std::clamp((ap.x * ab.x + ap.z * ab.z) / fLength2, 0.0f, 1.0f) : 0.0f;
	return Level(ap - ab * t);
}

// The distance between two segments, from points along each (edges are short enough for it).
float SegmentDistance(const Edge& e, const Edge& f)
{
	float fBest = 1e9f;
	const int nSteps = std::max(2, int((e.b - e.a).Length() / 0.25f));
	for (int i = 0; i <= nSteps; ++i)
	{
		const Vec3 p = e.a + (e.b - e.a) * (float(i) / float(nSteps));
		const Vec3 fb = f.b - f.a;
		const float fLength2 = fb.Dot(fb);
		const float t = fLength2 > 1e-6f ? std::clamp((p - f.a).Dot(fb) / fLength2, 0.0f, 1.0f) : 0.0f;
		fBest = std::min(fBest, (p - (f.a + fb * t)).Length());
	}
	return fBest;
}

bool Joined(const Vec3& a, const Vec3& b)
{
	return (a - b).Length() < 0.05f;
}

std::string Where(const Vec3& v3)
{
	char szText[64];
	std::snprintf(szText, sizeof(szText), "(%.1f, %.1f, %.1f)", double(v3.x), double(v3.y), double(v3.z));
	return szText;
}

// The rails and ledges of a park (each piece once), and every other grind edge (copings, lips).
struct Edges
{
	std::vector<Edge> grind;
	std::vector<Edge> others;
};

Edges SortEdges(const ParkGeometry& geometry)
{
	Edges edges;
	for (const World::GrindEdge& edge : geometry.edges)
	{
		std::vector<Edge>& list = (edge.nType & k_nEdgeLedgeSlide) != 0 ? edges.grind : edges.others;
		const bool bSeen = std::any_of(list.begin(), list.end(), [&](const Edge& e) {
			return (Joined(e.a, edge.v3Start) && Joined(e.b, edge.v3End)) || (Joined(e.a, edge.v3End) && Joined(e.b, edge.v3Start));
		});
		if (!bSeen)
			list.push_back(Edge{edge.v3Start, edge.v3End, edge.nType});
	}
	return edges;
}

// The pieces joined end to end with the edge: one rail, kinked or not, or the corners of one ledge
// (a ledge's other long corner is found by the top between them).
std::vector<Edge> LineOf(const Edge& first, const std::vector<Edge>& grind)
{
	std::vector<Edge> line{first};
	for (bool bGrew = true; bGrew;)
	{
		bGrew = false;
		for (const Edge& e : grind)
		{
			const bool bIn = std::any_of(line.begin(), line.end(), [&](const Edge& f) { return Joined(f.a, e.a) && Joined(f.b, e.b); });
			if (bIn)
				continue;
			const bool bTouches = std::any_of(line.begin(), line.end(), [&](const Edge& f) {
				return Joined(f.a, e.a) || Joined(f.a, e.b) || Joined(f.b, e.a) || Joined(f.b, e.b);
			});
			if (bTouches)
			{
				line.push_back(e);
				bGrew = true;
			}
		}
	}
	return line;
}

// The ground a board rolls on beside the edge's point: the lower of the two sides 1.5 off it (the
// higher side of a ledge's corner is its own top).
bool GroundBeside(const ParkGeometry& geometry, const Edge& e, const Vec3& v3Point, float* pfGround)
{
	const Vec3 v3Along(e.b.x - e.a.x, 0.0f, e.b.z - e.a.z);
	const float fLevel = Level(v3Along);
	const Vec3 v3Across = fLevel > 1e-4f ? Vec3(-v3Along.z, 0.0f, v3Along.x) * (1.0f / fLevel) : Vec3(1.0f, 0.0f, 0.0f);
	bool bFound = false;
	for (float fSide : {-1.5f, 1.5f})
	{
		const Vec3 p = v3Point + v3Across * fSide + Vec3(0.0f, 0.5f, 0.0f);
		const ParkGeometry::Hit hit = geometry.TestSegment(p, p - Vec3(0.0f, 60.0f, 0.0f));
		if (!hit.bHit || hit.v3Normal.y <= 0.5f)
			continue;
		*pfGround = bFound ? std::min(*pfGround, hit.v3Position.y) : hit.v3Position.y;
		bFound = true;
	}
	return bFound;
}

// The first rail or ledge the heading from v3From meets within the reach, and how far along.
struct FirstFeature
{
	bool bFound = false;
	Edge edge;
	float fAlong = 0.0f;
};

FirstFeature FirstFeatureAhead(const Edges& edges, const Vec3& v3From, const Vec3& v3Heading)
{
	FirstFeature first;
	for (const Edge& e : edges.grind)
	{
		// A roll-in's handrail the start stands beside is ridden past, not met.
		if (LevelDistance(v3From, e.a, e.b) < k_fBeside)
			continue;
		const int nSteps = std::max(2, int((e.b - e.a).Length() / 0.25f));
		for (int i = 0; i <= nSteps; ++i)
		{
			const Vec3 q = e.a + (e.b - e.a) * (float(i) / float(nSteps));
			const Vec3 d(q.x - v3From.x, 0.0f, q.z - v3From.z);
			const float fAlong = d.x * v3Heading.x + d.z * v3Heading.z;
			const float fAside = std::fabs(d.x * v3Heading.z - d.z * v3Heading.x);
			if (fAlong < 0.0f || fAlong > k_fReach || fAside > k_fCorridor)
				continue;
			if (!first.bFound || fAlong < first.fAlong)
				first = FirstFeature{true, e, fAlong};
		}
	}
	return first;
}

// What stands within the company distance of one edge of a feature, other than the feature's own
// edges and faces (ownLine) and the ground; empty when nothing does.
template <typename OwnLine>
std::string CompanyOfEdge(const ParkGeometry& geometry, const Edges& edges, const Edge& feature, const std::vector<Edge>& line,
	const OwnLine& ownLine)
{
	// Another grind edge near it: another rail, a ledge, a coping or a lip.
	for (const std::vector<Edge>* pList : {&edges.grind, &edges.others})
		for (const Edge& e : *pList)
		{
			const bool bOwn = std::any_of(line.begin(), line.end(), [&](const Edge& f) { return Joined(f.a, e.a) && Joined(f.b, e.b); });
			if (!bOwn && SegmentDistance(feature, e) <= k_fCompany)
				return ((e.nType & k_nEdgeThin) != 0 ? "a rail or lip at " : "a ledge or coping at ") + Where((e.a + e.b) * 0.5f);
		}
	// A solid face beside it: a ledge's or box's side, a bank, a wall, met level from its line.
	const float fLength = Level(feature.b - feature.a);
	const int nSamples = std::max(2, int(fLength / 1.0f));
	for (int i = 0; i <= nSamples; ++i)
	{
		const Vec3 v3Point = feature.a + (feature.b - feature.a) * (float(i) / float(nSamples));
		float fGround = 0.0f;
		if (!GroundBeside(geometry, feature, v3Point, &fGround))
			continue;
		for (float fHeight : k_afProbeHeights)
		{
			if (fGround + fHeight >= v3Point.y - 0.05f)
				continue;
			const Vec3 v3From(v3Point.x, fGround + fHeight, v3Point.z);
			for (int d = 0; d < k_nProbeDirections; ++d)
			{
				const float fAngle = 6.2831853f * float(d) / float(k_nProbeDirections);
				const Vec3 v3To = v3From + Vec3(std::cos(fAngle), 0.0f, std::sin(fAngle)) * k_fCompany;
				const ParkGeometry::Hit hit = geometry.TestSegment(v3From, v3To);
				if (hit.bHit && !ownLine(hit.v3Position))
					return "a face at " + Where(hit.v3Position);
			}
		}
	}
	// A surface beside it seen from above: a bank's slope, or a top at another height than the
	// feature's own (a ledge or box beside a rail, a ledge's lower neighbour); a ledge's own top and
	// a deck flush with it are the feature.
	const float fTop = std::max(feature.a.y, feature.b.y);
	for (int i = 0; i <= nSamples; ++i)
	{
		const Vec3 v3Point = feature.a + (feature.b - feature.a) * (float(i) / float(nSamples));
		float fGround = 0.0f;
		if (!GroundBeside(geometry, feature, v3Point, &fGround))
			continue;
		for (int d = 0; d < k_nProbeDirections; ++d)
		{
			const float fAngle = 6.2831853f * float(d) / float(k_nProbeDirections);
			for (float fOut = 1.0f; fOut <= k_fCompany; fOut += 1.0f)
			{
				const Vec3 p = v3Point + Vec3(std::cos(fAngle), 0.0f, std::sin(fAngle)) * fOut;
				const ParkGeometry::Hit hit = geometry.TestSegment(Vec3(p.x, fTop + 3.0f, p.z), Vec3(p.x, fGround - 1.0f, p.z));
				if (!hit.bHit || ownLine(hit.v3Position) || hit.v3Position.y < fGround + 0.5f)
					continue;
				if (hit.v3Normal.y < 0.99f || std::fabs(hit.v3Position.y - fTop) > 0.2f)
					return (hit.v3Normal.y < 0.99f ? "a slope at " : "a top at ") + Where(hit.v3Position);
			}
		}
	}
	return "";
}

// Whether two ledge corners are corners of one top: the top lies between them at their height (a
// ledge's two long corners, or two ledges laid flush side by side, one block to a board).
bool SameTop(const ParkGeometry& geometry, const Edge& e, const Edge& f)
{
	if ((e.nType & k_nEdgeThin) != 0 || (f.nType & k_nEdgeThin) != 0 || SegmentDistance(e, f) > k_fCompany)
		return false;
	const float fTop = 0.25f * (e.a.y + e.b.y + f.a.y + f.b.y);
	const float fLowest = std::min(std::min(e.a.y, e.b.y), std::min(f.a.y, f.b.y));
	const float fHighest = std::max(std::max(e.a.y, e.b.y), std::max(f.a.y, f.b.y));
	if (fHighest - fLowest > 0.1f)
		return false;
	const Vec3 v3Mid = (e.a + e.b + f.a + f.b) * 0.25f;
	const ParkGeometry::Hit top = geometry.TestSegment(v3Mid + Vec3(0.0f, 0.3f, 0.0f), v3Mid - Vec3(0.0f, 60.0f, 0.0f));
	return top.bHit && std::fabs(top.v3Position.y - fTop) < 0.1f;
}

// The grind edges of the feature the edge belongs to: the pieces joined end to end with it (one
// rail, kinked or not) and, for a ledge, every corner of the same top.
std::vector<Edge> FeatureOf(const ParkGeometry& geometry, const Edge& first, const std::vector<Edge>& grind)
{
	std::vector<Edge> feature = LineOf(first, grind);
	auto has = [&](const Edge& e) {
		return std::any_of(feature.begin(), feature.end(), [&](const Edge& f) { return Joined(f.a, e.a) && Joined(f.b, e.b); });
	};
	for (bool bGrew = true; bGrew;)
	{
		bGrew = false;
		for (const Edge& e : grind)
		{
			if (has(e))
				continue;
			const bool bSameTop = std::any_of(feature.begin(), feature.end(), [&](const Edge& f) { return SameTop(geometry, e, f); });
			if (bSameTop)
			{
				for (const Edge& joined : LineOf(e, grind))
					if (!has(joined))
						feature.push_back(joined);
				bGrew = true;
			}
		}
	}
	return feature;
}

// What stands within the company distance of the feature (its rail, or every corner of its ledge),
// other than the feature and the ground; empty when it stands alone.
std::string Company(const ParkGeometry& geometry, const Edges& edges, const Edge& first)
{
	const std::vector<Edge> line = FeatureOf(geometry, first, edges.grind);
	auto ownLine = [&](const Vec3& p) {
		return std::any_of(line.begin(), line.end(), [&](const Edge& e) { return LevelDistance(p, e.a, e.b) < k_fOwnReach; });
	};
	for (const Edge& feature : line)
	{
		const std::string sFound = CompanyOfEdge(geometry, edges, feature, line, ownLine);
		if (!sFound.empty())
			return sFound;
	}
	return "";
}

struct BuiltGeometry
{
	ParkGeometry geometry;
	Edges edges;
};

std::unique_ptr<BuiltGeometry> Build(const std::string& sScene, std::string* pError)
{
	ParkScene scene;
	if (!ParkScene_Load(sScene, scene, *pError))
		return nullptr;
	auto pBuilt = std::make_unique<BuiltGeometry>();
	pBuilt->geometry.Initialise(ParkScene_Build(scene), false);
	pBuilt->edges = SortEdges(pBuilt->geometry);
	return pBuilt;
}

struct StartEntry
{
	int nStart = -1;
	std::string sLine;
};

struct ParkCase
{
	std::string sScene;
	int nPark = -1;
	std::vector<StartEntry> lines;
	std::string sBad;   // what makes the scene unreadable to the check
};

void PrintTo(const ParkCase& c, std::ostream* pStream)
{
	*pStream << c.sScene;
}

std::vector<ParkCase> ShippedScenes()
{
	std::vector<ParkCase> cases;
	for (const auto& entry : std::filesystem::directory_iterator(ZEMBRA_SOURCE_DIR "/content/parks"))
	{
		if (entry.path().extension() != ".json")
			continue;
		ParkCase c;
		c.sScene = entry.path().filename().string();
		const nlohmann::json scene = nlohmann::json::parse(TempFolders::ReadFile(entry.path().string()), nullptr, false);
		if (!scene.is_object() || !scene.contains("parkIndex") || !scene["parkIndex"].is_number_integer())
			c.sBad = "cannot be read or names no park";
		else
		{
			c.nPark = scene["parkIndex"].get<int>();
			if (c.nPark < 0 || c.nPark >= k_nNumWorlds)
				c.sBad = "names no park row";
			for (const nlohmann::json& line : scene.value("startLines", nlohmann::json::array()))
			{
				StartEntry start;
				start.nStart = line.is_object() && line.contains("start") && line["start"].is_number_integer() ? line["start"].get<int>() : -1;
				if (line.is_object() && line.contains("line") && line["line"].is_string())
					start.sLine = line["line"].get<std::string>();
				c.lines.push_back(start);
			}
		}
		cases.push_back(c);
	}
	std::sort(cases.begin(), cases.end(), [](const ParkCase& a, const ParkCase& b) { return a.nPark < b.nPark; });
	return cases;
}

class StartFeatures : public ::testing::TestWithParam<ParkCase>
{
};

}   // namespace

// For every start with a line: its first rail or ledge ahead has another feature within reach of a
// short or long pop.
TEST_P(StartFeatures, TheFirstRailOrLedgeAheadHasCompany)
{
	const ParkCase& c = GetParam();
	ASSERT_TRUE(c.sBad.empty()) << c.sScene << " " << c.sBad;
	std::string sError;
	const std::unique_ptr<BuiltGeometry> pBuilt = Build(TempFolders::ReadFile(ZEMBRA_SOURCE_DIR "/content/parks/" + c.sScene), &sError);
	ASSERT_TRUE(pBuilt) << c.sScene << ": " << sError;
	const WorldInfo& world = g_pWorldInfo[c.nPark];
	int nWithFeature = 0;
	int nWithCompany = 0;
	std::string sRows;
	for (const StartEntry& line : c.lines)
	{
		ASSERT_TRUE(line.nStart >= 0 && line.nStart < world.nNumStartPositions) << c.sScene << ": a line of no start";
		const StartPosition& start = world.pStartPositions[line.nStart];
		// The board rolls away from the start's camera.
		Vec3 v3Heading(start.v3Position.x - start.v3CameraPosition.x, 0.0f, start.v3Position.z - start.v3CameraPosition.z);
		ASSERT_GT(Level(v3Heading), 1e-3f) << c.sScene << " start " << line.nStart << " has its camera above it";
		v3Heading = v3Heading * (1.0f / Level(v3Heading));
		const FirstFeature first = FirstFeatureAhead(pBuilt->edges, start.v3Position, v3Heading);
		char szRow[200];
		if (!first.bFound)
		{
			std::snprintf(szRow, sizeof(szRow), "  start %2d at %s: no rail or ledge within %.0f ahead\n", line.nStart,
				Where(start.v3Position).c_str(), double(k_fReach));
			sRows += szRow;
			continue;
		}
		++nWithFeature;
		const std::string sCompany = Company(pBuilt->geometry, pBuilt->edges, first.edge);
		nWithCompany += sCompany.empty() ? 0 : 1;
		std::snprintf(szRow, sizeof(szRow), "  start %2d at %s: %s %s, %.0f ahead: ", line.nStart, Where(start.v3Position).c_str(),
			(first.edge.nType & k_nEdgeThin) != 0 ? "rail" : "ledge", Where((first.edge.a + first.edge.b) * 0.5f).c_str(),
			double(first.fAlong));
		sRows += szRow + (sCompany.empty() ? std::string("ALONE") : sCompany) + "\n";
		EXPECT_FALSE(sCompany.empty()) << c.sScene << " start " << line.nStart << ": the first "
									   << ((first.edge.nType & k_nEdgeThin) != 0 ? "rail" : "ledge") << " ahead, at "
									   << Where((first.edge.a + first.edge.b) * 0.5f) << ", has nothing within " << k_fCompany
									   << " of it";
	}
	std::printf("park %d (%s): starts whose first feature has company: %d of %d\n%s", c.nPark, c.sScene.c_str(), nWithCompany,
		nWithFeature, sRows.c_str());
}

// Every line a scene lists says what is ahead, and a park offers three lines at least, each named
// apart.
TEST_P(StartFeatures, EveryLineIsNamedAndEachParkNamesThree)
{
	const ParkCase& c = GetParam();
	ASSERT_TRUE(c.sBad.empty()) << c.sScene << " " << c.sBad;
	std::set<std::string> names;
	for (const StartEntry& line : c.lines)
	{
		EXPECT_FALSE(line.sLine.empty()) << c.sScene << ": start " << line.nStart << "'s line has no name";
		if (!line.sLine.empty())
			names.insert(line.sLine);
	}
	std::printf("park %d (%s): %zu named lines of %zu\n", c.nPark, c.sScene.c_str(), names.size(), c.lines.size());
	EXPECT_GE(names.size(), 3u) << c.sScene << " names " << names.size() << " distinct lines";
}

INSTANTIATE_TEST_SUITE_P(Scenes, StartFeatures, ::testing::ValuesIn(ShippedScenes()),
	[](const ::testing::TestParamInfo<ParkCase>& info) {
		return info.param.nPark < 0 ? "Unreadable" + std::to_string(info.index) : "Park" + std::to_string(info.param.nPark);
	});

namespace
{

struct CompanyCase
{
	const char* szName;
	const char* szPrimitives;   // beside the ground, JSON
	bool bCompany;
};

// A small park: the ground and sPrimitives (JSON, comma-separated) on it.
std::string OnTheGround(const std::string& sPrimitives)
{
	return R"({"parkIndex": 0, "parkFile": "p.bin", "octreeFile": "o.bin",
		"bounds": [-80, -80, 80, 80], "light": {"sky": [1, 1, 1], "sun": [1, 1, 1]},
		"materials": [{"name": "m", "textures": ["skatepark01_01"]}],
		"primitives": [{"type": "ground", "rect": [-80, -80, 80, 80], "y": -0.05, "material": "m"}, )" +
		sPrimitives + R"(], "volumes": []})";
}

// A ledge met at its near corner by a start at the origin heading +x.
constexpr const char* k_szLedge = R"({"type": "ledge", "from": [20, -0.05, 1], "to": [50, -0.05, 1], "width": 4, "height": 1.2})";

}   // namespace

// The check on one feature at a time, met from a start at the origin heading +x: a lone rail or a
// lone ledge stands alone (a ledge's other corner is no company), a ledge, a bank or a second rail
// near it is company, the same 8 away is not.
TEST(StartFeatureCompany, FindsWhatStandsBesideTheFirstFeature)
{
	const char* szRail = R"({"type": "rail", "points": [[20, 1.6, 0], [50, 1.6, 0]]})";
	const CompanyCase cases[] = {
		{"a lone rail", "", false},
		{"a ledge 3.5 beside", R"(, {"type": "ledge", "from": [20, -0.05, 5.5], "to": [50, -0.05, 5.5], "width": 4, "height": 1.2})", true},
		{"a ledge 8 beside", R"(, {"type": "ledge", "from": [20, -0.05, 10], "to": [50, -0.05, 10], "width": 4, "height": 1.2})", false},
		{"a second rail 4 beside", R"(, {"type": "rail", "points": [[20, 1.6, 4], [50, 1.6, 4]]})", true},
		{"a second rail 9 beside", R"(, {"type": "rail", "points": [[20, 1.6, 9], [50, 1.6, 9]]})", false},
		{"a bank past its end", R"(, {"type": "bank", "top": [[60, 3, -6], [60, 3, 6]], "bottom": [[53, -0.05, -6], [53, -0.05, 6]], "material": "m"})",
			true},
		{"a box 3 past its end", R"(, {"type": "box", "min": [53, -0.05, -3], "max": [57, 1.5, 3], "material": "m"})", true},
	};
	for (const CompanyCase& c : cases)
	{
		std::string sError;
		const std::unique_ptr<BuiltGeometry> pBuilt = Build(OnTheGround(szRail + std::string(c.szPrimitives)), &sError);
		ASSERT_TRUE(pBuilt) << c.szName << ": " << sError;
		const FirstFeature first = FirstFeatureAhead(pBuilt->edges, Vec3(0.0f, 0.95f, 0.3f), Vec3(1.0f, 0.0f, 0.0f));
		ASSERT_TRUE(first.bFound) << c.szName;
		EXPECT_NEAR(first.fAlong, 20.0f, 0.3f) << c.szName;
		EXPECT_EQ(!Company(pBuilt->geometry, pBuilt->edges, first.edge).empty(), c.bCompany) << c.szName;
	}
	// A ledge is met at its near corner; what stands beside its far one is beside it too.
	for (const auto& [szRail, bCompany] : {std::pair<const char*, bool>{"[[20, 1.6, 7], [50, 1.6, 7]]", true},
			 std::pair<const char*, bool>{"[[20, 1.6, 10], [50, 1.6, 10]]", false}})
	{
		std::string sError;
		const std::unique_ptr<BuiltGeometry> pBuilt =
			Build(OnTheGround(std::string(k_szLedge) + R"(, {"type": "rail", "points": )" + szRail + "}"), &sError);
		ASSERT_TRUE(pBuilt) << sError;
		const FirstFeature first = FirstFeatureAhead(pBuilt->edges, Vec3(0.0f, 0.95f, 0.0f), Vec3(1.0f, 0.0f, 0.0f));
		ASSERT_TRUE(first.bFound);
		EXPECT_NEAR(first.edge.a.z, -1.0f, 0.01f) << "the near corner is met first";
		EXPECT_EQ(!Company(pBuilt->geometry, pBuilt->edges, first.edge).empty(), bCompany) << "a rail at " << szRail;
	}
	// A ledge alone: its far corner is its own.
	std::string sError;
	const std::unique_ptr<BuiltGeometry> pLedge = Build(OnTheGround(k_szLedge), &sError);
	ASSERT_TRUE(pLedge) << sError;
	const FirstFeature first = FirstFeatureAhead(pLedge->edges, Vec3(0.0f, 0.95f, 0.0f), Vec3(1.0f, 0.0f, 0.0f));
	ASSERT_TRUE(first.bFound);
	EXPECT_EQ(Company(pLedge->geometry, pLedge->edges, first.edge), "");
}
