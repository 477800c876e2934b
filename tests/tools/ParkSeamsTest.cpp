// The drawn park closes where its faces meet: no corner of a drawn triangle lies in the middle of
// another's edge, where the rasteriser opens a crack the clear colour shows through.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ParkScene.h"
#include "ParkSeams.h"
#include "ParkWriter.h"
#include "support/TempFolders.h"
#include "world/ParkFormat.h"

namespace
{

using Triangle = std::array<VL::Vec3, 3>;

// The triangles of the render meshes, as the game draws them (strips, or lists for see-through
// materials), leaving out the joins and any of no area.
std::vector<Triangle> DrawnTriangles(const ParkFileData& park)
{
	std::vector<Triangle> triangles;
	for (const ParkMeshData& mesh : park.meshes)
	{
		const bool bList = (mesh.nFlags & k_nMeshFlagTriangleList) != 0;
		// Position, uv, then: fade and normal / second uv, colour and normal / normal.
		const size_t nStride = bList ? 36 : (mesh.nTexCoordSets == 2 ? 44 : 32);
		auto vertex = [&](uint16_t nIndex) {
			float p[3];
			memcpy(p, &park.vertexBlock[size_t(mesh.nVertexOffset) + size_t(nIndex) * nStride], sizeof(p));
			return VL::Vec3(p[0], p[1], p[2]);
		};
		const size_t nStep = bList ? 3 : 1;
		for (size_t i = 0; i + 2 < mesh.indices.size(); i += nStep)
		{
			const uint16_t a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
			if (a == b || b == c || a == c)
				continue;
			const Triangle t = {vertex(a), vertex(b), vertex(c)};
			if ((t[1] - t[0]).Cross(t[2] - t[0]).Length() > 1e-6f)
				triangles.push_back(t);
		}
	}
	return triangles;
}

bool Level(const Triangle& t, float y)
{
	return t[0].y == y && t[1].y == y && t[2].y == y;
}

// Corners of the triangles that lie inside an edge of another: T-shaped meetings.
int CountTJunctions(const std::vector<Triangle>& triangles)
{
	std::vector<VL::Vec3> corners;
	for (const Triangle& t : triangles)
		corners.insert(corners.end(), t.begin(), t.end());
	int nCount = 0;
	for (const Triangle& t : triangles)
		for (int e = 0; e < 3; ++e)
		{
			const VL::Vec3& a = t[size_t(e)];
			const VL::Vec3 v3Along = t[size_t((e + 1) % 3)] - a;
			const float fLength = v3Along.Length();
			const VL::Vec3 v3Unit = v3Along * (1.0f / fLength);
			for (const VL::Vec3& p : corners)
			{
				const float s = (p - a).Dot(v3Unit);
				if (s > 1e-3f && s < fLength - 1e-3f && (a + v3Unit * s - p).Length() < 1e-3f)
					++nCount;
			}
		}
	return nCount;
}

double Area(const std::vector<Triangle>& triangles)
{
	double dArea = 0.0;
	for (const Triangle& t : triangles)
		dArea += 0.5 * double((t[1] - t[0]).Cross(t[2] - t[0]).Length());
	return dArea;
}

// A small park: its ground goes round a hole in the middle and another at its far edge, which a
// verge fills; a drawn wall stands on its right side and land lies round it all. Each material
// repeats its texture at its own size, so a park whose faces are cut into repeats cuts their edges
// at different points.
std::string SmallPark(int nParkIndex)
{
	return R"({
		"parkIndex": )" + std::to_string(nParkIndex) + R"(, "parkFile": "p.bin", "octreeFile": "o.bin",
		"bounds": [-40, -30, 50, 20],
		"light": {"sky": [0.5, 0.5, 0.5], "sun": [0.6, 0.6, 0.6], "sunDirection": [0, 1, 0]},
		"materials": [{"name": "m", "textures": ["t"], "uvTile": 16}, {"name": "v", "textures": ["u", "d"], "uvTile": 10},
			{"name": "land", "textures": ["w"], "uvTile": 48}],
		"primitives": [
			{"type": "ground", "rect": [-40, -30, 50, 20], "material": "m"},
			{"type": "surroundings", "rect": [-40, -30, 50, 20], "apron": 30, "reach": 100, "rise": 20, "material": "land"},
			{"type": "hole", "rect": [-10, -5, 10, 5]},
			{"type": "hole", "rect": [-40, 10, 0, 20]},
			{"type": "quad", "points": [[-40, -0.05, 10], [0, -0.05, 10], [0, -0.05, 20], [-40, -0.05, 20]], "facing": [0, 1, 0], "material": "v"},
			{"type": "quad", "points": [[50, -0.05, -30], [50, -0.05, 0], [50, 10, 0], [50, 10, -30]], "facing": [-1, 0, 0], "material": "m"}
		],
		"volumes": []
	})";
}

}   // namespace

// The floor of park 0 and of a small park, whole and cut into texture repeats: the ground, what
// fills its holes at its edge and the land round it meet corner to corner, and every part of the
// floor is drawn once (the small park's floor is its rectangle and the land's flat ring, less the
// hole in the middle).
TEST(ParkSeams, TheDrawnFloorMeetsCornerToCorner)
{
	struct Case
	{
		const char* szName;
		std::string sScene;
		double dArea;   // of the level triangles at the ground's height; 0: not compared
	};
	const double dSmall = 150.0 * 110.0 - 20.0 * 10.0;
	const Case cases[] = {
		{"park 0", TempFolders::ReadFile(std::string(ZEMBRA_SOURCE_DIR) + "/content/parks/skatepark.json"), 0.0},
		{"a small park", SmallPark(0), dSmall},
		{"a small park in texture repeats", SmallPark(1), dSmall},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.szName);
		ParkScene scene;
		std::string sError;
		ASSERT_TRUE(ParkScene_Load(c.sScene, scene, sError)) << sError;
		std::vector<Triangle> floor;
		for (const Triangle& t : DrawnTriangles(ParkScene_Build(scene)))
			if (Level(t, -0.05f))
				floor.push_back(t);
		ASSERT_GT(floor.size(), 8u);
		EXPECT_EQ(CountTJunctions(floor), 0);
		if (c.dArea > 0.0)
		{
			EXPECT_NEAR(Area(floor), c.dArea, c.dArea * 1e-5);
		}
	}
}

// A face split at another's points keeps its look: its triangles cover it, each turning as it does,
// and a see-through face's fade at every height is the whole face's.
TEST(ParkSeams, ASplitFaceKeepsItsShapeAndFade)
{
	SceneFace fence;
	fence.points = {VL::Vec3(0, 0, 0), VL::Vec3(10, 0, 0), VL::Vec3(10, 8, 0), VL::Vec3(0, 8, 0)};
	fence.nMaterial = 1;
	fence.fFadeBottom = 1.0f;
	fence.fFadeTop = 0.5f;
	SceneFace post;   // its foot lies inside the fence's lowest edge
	post.points = {VL::Vec3(4, -2, 0), VL::Vec3(4, 0, 0), VL::Vec3(4, 0, -1)};
	const std::vector<std::vector<SceneFace>> closed = ParkSeams_Close({fence, post});
	ASSERT_EQ(closed.size(), 2u);
	ASSERT_EQ(closed[1].size(), 1u) << "nothing lies on the post's edges";
	ASSERT_EQ(closed[0].size(), 5u);
	double dArea = 0.0;
	for (const SceneFace& triangle : closed[0])
	{
		ASSERT_EQ(triangle.points.size(), 3u);
		const VL::Vec3 v3Normal = (triangle.points[1] - triangle.points[0]).Cross(triangle.points[2] - triangle.points[0]);
		EXPECT_GT(v3Normal.z, 0.0f) << "turns as the fence does";
		dArea += 0.5 * double(v3Normal.Length());
		EXPECT_EQ(triangle.nMaterial, 1);
		float fLow = 8.0f, fHigh = 0.0f;
		for (const VL::Vec3& p : triangle.points)
		{
			fLow = std::min(fLow, p.y);
			fHigh = std::max(fHigh, p.y);
		}
		EXPECT_FLOAT_EQ(triangle.fFadeBottom, 1.0f - 0.5f * fLow / 8.0f);
		EXPECT_FLOAT_EQ(triangle.fFadeTop, 1.0f - 0.5f * fHigh / 8.0f);
	}
	EXPECT_NEAR(dArea, 80.0, 1e-4);
}

// A face with a point that is not a number or endless (a scene's arithmetic gone wrong) lies on no
// line: it and its neighbours come back as they were, rather than upsetting the lines' order.
TEST(ParkSeams, APointOffEveryLineIsLeftAlone)
{
	const float fNan = std::nanf(""), fEndless = INFINITY;
	std::vector<SceneFace> faces;
	for (float fBad : {fNan, fEndless, -fEndless})
	{
		SceneFace face;
		face.points = {VL::Vec3(0, 0, 0), VL::Vec3(fBad, 0, 0), VL::Vec3(fBad, 0, 4), VL::Vec3(0, 0, 4)};
		faces.push_back(face);
	}
	SceneFace floor;   // its edge along x at z = 0 runs through where the bad points would be
	floor.points = {VL::Vec3(-8, 0, 0), VL::Vec3(8, 0, 0), VL::Vec3(8, 0, -4), VL::Vec3(-8, 0, -4)};
	faces.push_back(floor);
	const std::vector<std::vector<SceneFace>> closed = ParkSeams_Close(faces);
	ASSERT_EQ(closed.size(), faces.size());
	for (size_t f = 0; f + 1 < faces.size(); ++f)
		EXPECT_EQ(closed[f].size(), 1u);
	ASSERT_EQ(closed.back().size(), 5u) << "the good corner at the origin still closes the floor's edge";
	for (const SceneFace& triangle : closed.back())
		for (const VL::Vec3& p : triangle.points)
			EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.z));
}
