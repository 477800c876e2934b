#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ParkFixtures.h"
#include "ParkFrame.h"
#include "ParkScene.h"
#include "media/FilePaths.h"
#include "media/SkyBox.h"
#include "world/RewindEffect.h"
#include "world/WorldDraw.h"
#include "world/WorldInfo.h"
#include "world/WorldView.h"

namespace
{

constexpr int k_nSide = 96;
const Rgba k_clear = {20, 20, 20, 255};
const Rgba k_sky = {90, 150, 230, 255};

// Draws a park frame as the game's frame does, into a small target, and tells where park points
// land on it.
class ParkFrame : public ParkDrawTest
{
protected:
	ParkFrame() : ParkDrawTest(k_nSide, k_nSide) {}

	void SetUp() override
	{
		ParkDrawTest::SetUp();
		glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
		for (int i = 0; i < 5; ++i)
			ASSERT_TRUE(park.folders.WriteBundle("res/sky_" + std::to_string(i) + ".png",
				ParkFixture_FlatPng(8, uint32_t(k_sky.r) << 24 | uint32_t(k_sky.g) << 16 | uint32_t(k_sky.b) << 8 | 0xFF)));
		sky.LoadHemiCube("sky_0.png", "sky_1.png", "sky_2.png", "sky_3.png", "sky_4.png");
		// Looking along -z, 20 degrees down.
		SetCamera(ParkFrame_LookAt(VL::Vec3(0.0f, 12.0f, 30.0f), VL::Vec3(0.0f, 12.0f - 30.0f * std::tan(0.34906585f), 0.0f)));
		g_fRewindSpecialFx = 0.0f;
		World::s_nDrawCalls = 0;
	}

	void TearDown() override
	{
		for (Texture& face : sky.faces)
			face.Release();
		g_fDurorBoardBrightness = 1.0f;
		ParkDrawTest::TearDown();
	}

	void SetCamera(const VL::MFrame& camera)
	{
		frame = camera;
		g_worldView.pCameraTransform = &frame;
		ParkFrame_View(camera, pfViewMatrix);
	}

	// 90 degrees both ways, so that At can project by hand.
	void DrawFrame()
	{
		float pfProjection[16];
		ParkFrame_Perspective(90.0f, 1.0f, 1.0f, 1000.0f, pfProjection);
		const float pfClear[3] = {k_clear.r / 255.0f, k_clear.g / 255.0f, k_clear.b / 255.0f};
		ParkFrame_Draw(*pWorld, &sky, pfViewMatrix, pfProjection, pfClear);
		pixels = target.ReadPixels();
	}

	// The pixel a park point lands on.
	Rgba At(const VL::Vec3& v3Point) const
	{
		const float* m = pfViewMatrix;
		const float x = m[0] * v3Point.x + m[4] * v3Point.y + m[8] * v3Point.z + m[12];
		const float y = m[1] * v3Point.x + m[5] * v3Point.y + m[9] * v3Point.z + m[13];
		const float z = m[2] * v3Point.x + m[6] * v3Point.y + m[10] * v3Point.z + m[14];
		// The projection is 90 degrees both ways: the screen spans x / -z and y / -z from -1 to 1.
		const int nX = int((x / -z + 1.0f) * 0.5f * k_nSide);
		const int nY = int((y / -z + 1.0f) * 0.5f * k_nSide);
		EXPECT_TRUE(z < 0.0f && nX >= 0 && nX < k_nSide && nY >= 0 && nY < k_nSide) << "off screen";
		if (!(nX >= 0 && nX < k_nSide && nY >= 0 && nY < k_nSide))
			return Rgba();
		return pixels[size_t(nY * k_nSide + nX)];
	}

	// Writes and loads a technique-1 park made by parkgen from a scene text.
	void LoadScene(const std::string& sScene)
	{
		ParkScene scene;
		std::string sError;
		ASSERT_TRUE(ParkScene_Load(sScene, scene, sError)) << sError;
		Load(ParkScene_Build(scene));
		ASSERT_EQ(pWorld->nLoadState, World::k_nLoadStateLoaded);
	}

	// A technique-1 texture of one colour: the main picture and a black partner (no reflection).
	void WriteTechnique1Texture(const std::string& sName, uint32_t nRgba)
	{
		const std::string sFolder = park.FolderOf(k_nPark) + "/";
		ASSERT_TRUE(ParkFixture_WriteFlatPvr(sFolder + sName + "sd.pvr", 8, nRgba));
		ASSERT_TRUE(ParkFixture_WriteFlatPvr(sFolder + sName + "a.pvr", 8, 0x000000FF));
	}

	SkyBox sky;
	VL::MFrame frame;
	float pfViewMatrix[16] = {};
	std::vector<Rgba> pixels;
};

// Ground, a box with a painted top, and a fence in front of the box's left.
const char* const k_szTechnique1Scene = R"({
	"technique": 1, "version": 1003, "parkIndex": 3,
	"bounds": [-60, -60, 60, 60],
	"light": {"sky": [0.4, 0.4, 0.4], "sun": [0.6, 0.6, 0.6]},
	"materials": [
		{"name": "ground", "textures": ["fx_floor"]},
		{"name": "box", "textures": ["fx_box"]},
		{"name": "paint", "textures": ["fx_box", "fx_paint"]},
		{"name": "fence", "textures": ["fx_fence_alpha"], "alpha": true}
	],
	"primitives": [
		{"type": "ground", "rect": [-60, -60, 60, 60], "y": 0, "material": "ground"},
		{"type": "box", "min": [-4, 0, -14], "max": [8, 4, -4], "material": "box", "topMaterial": "paint"},
		{"type": "quad", "points": [[-14, 0, 6], [-6, 0, 6], [-6, 6, 6], [-14, 6, 6]], "facing": [0, 0, 1],
			"material": "fence", "collide": false, "fade": [1.0, 1.0]}
	],
	"volumes": []
})";

constexpr uint32_t k_nGround = 0xC02020FF, k_nBox = 0x2020C0FF, k_nPaint = 0xF0F020FF;

class Technique1Frame : public ParkFrame
{
protected:
	void SetUp() override
	{
		ParkFrame::SetUp();
		WriteTechnique1Texture("fx_floor", k_nGround);
		WriteTechnique1Texture("fx_box", k_nBox);
		// Half see-through: the decal shows over its base, half and half.
		WriteTechnique1Texture("fx_paint", (k_nPaint & 0xFFFFFF00) | 0x80);
		ASSERT_TRUE(park.WriteFile(k_nPark, "fx_fence_alpha.png", ParkFixture_FlatPng(8, 0xFFFFFF80)));
		LoadScene(k_szTechnique1Scene);
	}
};

TEST_F(Technique1Frame, EachSurfaceShowsItsColourTheDecalOverItsBaseAndTheFenceBlended)
{
	DrawFrame();
	EXPECT_TRUE(PixelNear(At(VL::Vec3(14.0f, 0.0f, 0.0f)), Rgba{0xC0, 0x20, 0x20, 255}, 10)) << "ground";
	EXPECT_TRUE(PixelNear(At(VL::Vec3(6.0f, 2.0f, -4.0f)), Rgba{0x20, 0x20, 0xC0, 255}, 10)) << "box side";
	EXPECT_TRUE(PixelNear(At(VL::Vec3(2.0f, 4.0f, -7.0f)), Rgba{0x88, 0x88, 0x70, 255}, 14)) << "painted top";
	// The fence over the ground behind it: half white.
	EXPECT_TRUE(PixelNear(At(VL::Vec3(-10.0f, 1.0f, 6.0f)), Rgba{0xE0, 0x90, 0x90, 191}, 14)) << "fence";
	EXPECT_TRUE(PixelNear(pixels[size_t((k_nSide - 4) * k_nSide + k_nSide / 2)], k_sky, 8)) << "sky above the horizon";
	// One draw per material mesh: ground, box, painted top, fence.
	EXPECT_EQ(World::s_nDrawCalls, 4);
	EXPECT_EQ(g_fDurorBoardBrightness, 1.0f) << "the transparent pass has no brightness";
}

TEST_F(Technique1Frame, TheRewindVariantsDrainTheColourWhileTheEffectShows)
{
	g_fRewindSpecialFx = 1.0f;
	DrawFrame();
	const Rgba ground = At(VL::Vec3(14.0f, 0.0f, 0.0f));
	g_fRewindSpecialFx = 0.0f;
	EXPECT_NEAR(ground.r, ground.g, 3);
	EXPECT_NEAR(ground.g, ground.b, 3);
}

TEST_F(Technique1Frame, NothingOfTheParkIsDrawnBeforeItHasLoaded)
{
	pWorld->nLoadState = 8;
	DrawFrame();
	pWorld->nLoadState = World::k_nLoadStateLoaded;
	EXPECT_TRUE(PixelNear(At(VL::Vec3(14.0f, 0.0f, 0.0f)), k_clear, 0));
	EXPECT_TRUE(PixelNear(At(VL::Vec3(-10.0f, 1.0f, 6.0f)), k_clear, 0));
	EXPECT_EQ(World::s_nDrawCalls, 0);
}

// Signage quads on the box's front, as signage sits on the park's walls (it writes no depth, so the
// sky would cover it anywhere else): the first at x -2, the second at x 6.
class SignageFrame : public Technique1Frame
{
protected:
	void SetUp() override
	{
		Technique1Frame::SetUp();
		std::vector<float> vertices;
		for (float fX : {-2.0f, 6.0f})
		{
			const float pfCorners[4][2] = {{-1.5f, 1}, {1.5f, 1}, {1.5f, 3}, {-1.5f, 3}};
			for (const auto& c : pfCorners)
			{
				const float pfVertex[9] = {fX + c[0], c[1], -3.8f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 1.0f};
				vertices.insert(vertices.end(), pfVertex, pfVertex + 9);
				uint32_t nColour = 0xFFFFFFFF;
				memcpy(&vertices[vertices.size() - 4], &nColour, 4);
			}
		}
		World& world = *pWorld;
		world.nSignageVertexBlockSize = int(vertices.size() * sizeof(float));
		glGenBuffers(1, &world.nSignageVertexBuffer);
		glBindBuffer(GL_ARRAY_BUFFER, world.nSignageVertexBuffer);
		glBufferData(GL_ARRAY_BUFFER, world.nSignageVertexBlockSize, vertices.data(), GL_STATIC_DRAW);
		glBindBuffer(GL_ARRAY_BUFFER, 0);
		world.pSignageMeshes = new World::Mesh[2];
		world.nSignageMeshCount = 2;
		const uint16_t pnIndices[4] = {0, 1, 3, 2};
		for (int i = 0; i < 2; ++i)
		{
			World::Mesh& mesh = world.pSignageMeshes[i];
			mesh.nIndexCount = 4;
			mesh.nVertexOffset = i * 4 * k_nSignageVertexSize;
			glGenBuffers(1, &mesh.nIndexBuffer);
			glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.nIndexBuffer);
			glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(pnIndices), pnIndices, GL_STATIC_DRAW);
		}
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
		ASSERT_TRUE(park.folders.WriteDocument("fx_signage.png", ParkFixture_FlatPng(8, 0x10E010FF)));
		world.pSignageTexture = new Texture();
		PathOverRideWithLocation = File::eLocationDocuments;
		world.pSignageTexture->Load("fx_signage.png", Texture::Properties());
		PathOverRideWithLocation = 0;
		ASSERT_NE(world.pSignageTexture->nId, Texture::k_nNoTexture);
	}
};

TEST_F(SignageFrame, ShowsAtItsLevelAloneAfterTheDecalsAndOnlyTheFirstMesh)
{
	const Rgba box{0x20, 0x20, 0xC0, 255};
	pWorld->fSignageLevel = 0.0f;
	DrawFrame();
	EXPECT_TRUE(PixelNear(At(VL::Vec3(-2.0f, 2.0f, -3.8f)), box, 10)) << "at level 0 the signage does not show";
	pWorld->fSignageLevel = 0.95f;
	World::s_nDrawCalls = 0;
	DrawFrame();
	// 95 % of the signage picture over the box; nothing of the decal texture still bound on unit 3.
	const Rgba expected{uint8_t(0x10 * 0.95f + box.r * 0.05f), uint8_t(0xE0 * 0.95f + box.g * 0.05f),
		uint8_t(0x10 * 0.95f + box.b * 0.05f), 243};
	EXPECT_TRUE(PixelNear(At(VL::Vec3(-2.0f, 2.0f, -3.8f)), expected, 10));
	EXPECT_TRUE(PixelNear(At(VL::Vec3(6.0f, 2.0f, -3.8f)), box, 10)) << "only the first signage mesh";
	EXPECT_EQ(World::s_nDrawCalls, 5);
	// The decals drawn in the next frame ignore the signage values the program keeps.
	DrawFrame();
	EXPECT_TRUE(PixelNear(At(VL::Vec3(2.0f, 4.0f, -7.0f)), Rgba{0x88, 0x88, 0x70, 255}, 14)) << "painted top";
}

// A technique-2 park by hand: composite ground, a decal on it, and two quads that must never show
// (a composite whose last texture is 0, a transparent material without the alpha flag).
class Technique2Frame : public ParkFrame
{
protected:
	void SetUp() override
	{
		ParkFrame::SetUp();
		World::s_nPerformanceClass = 2;
		const std::string sFolder = park.FolderOf(k_nPark) + "/";
		ASSERT_TRUE(ParkFixture_WriteFlatPvr(sFolder + "t2_ground.pvr", 8, k_nGround));
		ASSERT_TRUE(ParkFixture_WriteFlatPvr(sFolder + "t2_spec.pvr", 8, 0x000000FF));
		ASSERT_TRUE(ParkFixture_WriteFlatPvr(sFolder + "t2_light.pvr", 8, 0x808080FF));
		ASSERT_TRUE(ParkFixture_WriteFlatPvr(sFolder + "t2_decal.pvr", 8, k_nPaint));
		ASSERT_TRUE(ParkFixture_WriteFlatPvr(sFolder + "t2_magenta.pvr", 8, 0xFF00FFFF));

		ParkFileData data = ParkFixture_Floor({}, k_nParkFlagTechnique2);
		data.textures = {"t2_ground", "t2_spec", "t2_light", "t2_decal", "t2_magenta"};
		data.materials.clear();
		auto material = [&](uint32_t nType, std::vector<uint32_t> textures) {
			ParkMaterialData m;
			m.nType = nType;
			m.textures = textures;
			data.materials.push_back(m);
		};
		material(k_nMaterialTypeComposite, {0, 1, 2});
		material(k_nMaterialTypeDecal, {3, 2});
		material(k_nMaterialTypeComposite, {4, 1, 0});
		material(k_nMaterialTypeTransparent, {4, 1, 2});
		data.vertexBlock.clear();
		data.meshes.clear();
		data.nVertexCount = 0;
		// Quads of 40-byte vertices: position, coordinates, lightmap coordinates, normal.
		auto quad = [&](float x0, float z0, float x1, float z1, float y) {
			ParkMeshData mesh;
			mesh.nVertexOffset = int32_t(data.vertexBlock.size());
			mesh.nTexCoordSets = 2;
			const float pfCorners[4][2] = {{x0, z1}, {x1, z1}, {x1, z0}, {x0, z0}};
			for (const auto& c : pfCorners)
			{
				const float pfVertex[10] = {c[0], y, c[1], 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 1.0f, 0.0f};
				const uint8_t* pBytes = reinterpret_cast<const uint8_t*>(pfVertex);
				data.vertexBlock.insert(data.vertexBlock.end(), pBytes, pBytes + sizeof(pfVertex));
			}
			mesh.indices = {0, 1, 3, 2};
			data.meshes.push_back(mesh);
			data.nVertexCount += 4;
		};
		quad(-60.0f, -60.0f, 60.0f, 60.0f, 0.0f);
		quad(10.0f, -6.0f, 18.0f, 2.0f, 0.0f);
		quad(-18.0f, -6.0f, -10.0f, 2.0f, 0.5f);
		quad(-4.0f, 4.0f, 4.0f, 12.0f, 0.5f);
		Load(data);
		ASSERT_EQ(pWorld->nLoadState, World::k_nLoadStateLoaded);
	}
};

TEST_F(Technique2Frame, CompositesAndBlendedDecalsShowAndTheUndrawableMeshesDoNot)
{
	DrawFrame();
	// The lightmap's 0.5 doubled leaves the colours as they are.
	const Rgba ground{0xC0, 0x20, 0x20, 255};
	EXPECT_TRUE(PixelNear(At(VL::Vec3(30.0f, 0.0f, -20.0f)), ground, 10)) << "composite ground";
	EXPECT_TRUE(PixelNear(At(VL::Vec3(14.0f, 0.0f, -2.0f)), Rgba{0xF0, 0xF0, 0x20, 255}, 10)) << "decal";
	EXPECT_TRUE(PixelNear(At(VL::Vec3(-14.0f, 0.5f, -2.0f)), ground, 10)) << "last texture 0";
	EXPECT_TRUE(PixelNear(At(VL::Vec3(0.0f, 0.5f, 8.0f)), ground, 10)) << "transparent type without the flag";
	EXPECT_TRUE(PixelNear(pixels[size_t((k_nSide - 4) * k_nSide + k_nSide / 2)], k_sky, 8));
	EXPECT_EQ(World::s_nDrawCalls, 2);
}

// The signage fade and swap on a loaded record of a row (its park file is never read: the fade
// needs only the loaded state and the signage fields).
class SignageFade : public ParkLoadTest
{
protected:
	void MakeLoaded(int nParkIndex)
	{
		pWorld = new World(nParkIndex);
		pWorld->nLoadState = World::k_nLoadStateLoaded;
	}

	void SetPending(const char* szColour, const char* szAlpha = "")
	{
		snprintf(pWorld->szPendingSignageColourFile, sizeof(pWorld->szPendingSignageColourFile), "%s", szColour);
		snprintf(pWorld->szPendingSignageAlphaFile, sizeof(pWorld->szPendingSignageAlphaFile), "%s", szAlpha);
	}

	bool Pending() const { return pWorld->szPendingSignageColourFile[0] || pWorld->szPendingSignageAlphaFile[0]; }
};

TEST_F(SignageFade, FadesOutSwapsAndFadesInAgainAtTheGameStep)
{
	MakeLoaded(k_nPark);
	ASSERT_TRUE(park.folders.WriteDocument("fx_new.png", ParkFixture_FlatPng(8, 0x10E010FF)));
	pWorld->fSignageLevel = 0.95f;
	SetPending("fx_new.png");
	int nZeroAt = 0, nSwapAt = 0, nShownAt = 0;
	for (int nUpdate = 1; nUpdate <= 200 && !nShownAt; ++nUpdate)
	{
		pWorld->Update(0.016f);
		if (!nZeroAt && pWorld->fSignageLevel == 0.0f)
			nZeroAt = nUpdate;
		if (!nSwapAt && !Pending())
			nSwapAt = nUpdate;
		if (nSwapAt && pWorld->fSignageLevel == 0.95f)
			nShownAt = nUpdate;
	}
	EXPECT_EQ(nZeroAt, 75);
	EXPECT_EQ(nSwapAt, 76);
	EXPECT_EQ(nShownAt, 151);
	ASSERT_NE(pWorld->pSignageTexture, nullptr);
	EXPECT_NE(pWorld->pSignageTexture->nId, Texture::k_nNoTexture);
	EXPECT_EQ(Texture::s_nTextureCount, nTexturesAtStart + 1);
}

TEST_F(SignageFade, NothingHappensBeforeTheParkHasLoaded)
{
	MakeLoaded(k_nPark);
	pWorld->nLoadState = 8;
	SetPending("fx_new.png");
	pWorld->Update(10.0f);
	EXPECT_EQ(pWorld->fSignageLevel, 0.0f);
	EXPECT_TRUE(Pending());
}

// What the swap finds: the pending files and whether the row takes the universal signage set into
// its texture list.
struct SwapCase
{
	const char* szName;
	const char* szParkFile;
	int nSignageIndex;          // of the universal rows
	const char* szColour;       // in the documents folder
	const char* szAlpha;
	const char* szFileBytes;    // "png", "packed", "jpegs" or "damaged"
	bool bReplaced;
};

class SignageSwap : public SignageFade, public ::testing::WithParamInterface<SwapCase> {};

TEST_P(SignageSwap, ReplacesTheShownSignageOnlyWithAPictureThatLoaded)
{
	const SwapCase& c = GetParam();
	const int nRow = ParkFixture_IndexOf(c.szParkFile);
	ASSERT_GE(nRow, 0);
	MakeLoaded(nRow);
	const std::string sKind = c.szFileBytes;
	if (sKind == "png")
		ASSERT_TRUE(park.folders.WriteDocument(c.szColour, ParkFixture_FlatPng(8, 0x10E010FF)));
	else if (sKind == "packed")
		ASSERT_TRUE(park.folders.WriteDocument(c.szColour, park.folders.PackedFile(c.szColour, ParkFixture_FlatPng(8, 0x10E010FF))));
	else if (sKind == "jpegs")
	{
		ASSERT_TRUE(park.folders.WriteDocument(c.szColour, ParkFixture_Jpeg(8, 8)));
		ASSERT_TRUE(park.folders.WriteDocument(c.szAlpha, ParkFixture_Jpeg(8, 8)));
	}
	else
		ASSERT_TRUE(park.folders.WriteDocument(c.szColour, "not a picture at all"));

	// The signage shown now: the separate texture, or the list entry of the universal rows.
	pWorld->nTextureCount = 2;
	pWorld->pTextures = new Texture[2];
	pWorld->nSignageTextureIndex = c.nSignageIndex;
	pWorld->pSignageTexture = new Texture();
	const bool bUniversal = g_pWorldInfo[nRow].nFlags & k_nWorldFlagStreetLeagueSignage;
	Texture& shown = bUniversal ? pWorld->pTextures[1] : *pWorld->pSignageTexture;
	ASSERT_TRUE(park.folders.WriteDocument("fx_old.png", ParkFixture_FlatPng(4, 0x804020FF)));
	PathOverRideWithLocation = File::eLocationDocuments;
	shown.Load("fx_old.png", Texture::Properties());
	ASSERT_NE(shown.nId, Texture::k_nNoTexture);
	const uint32_t nOldId = shown.nId;
	const int nTextures = Texture::s_nTextureCount;

	// Any value but 1 and 2 looks bare names up in the bundle, where the new picture is not.
	const int k_nBundle = 3;
	PathOverRideWithLocation = k_nBundle;
	SetPending(c.szColour, c.szAlpha);
	pWorld->Update(0.016f);
	EXPECT_FALSE(Pending()) << "the names are dropped whatever happened";
	EXPECT_EQ(PathOverRideWithLocation, k_nBundle) << "restored";
	EXPECT_EQ(Texture::s_nTextureCount, nTextures) << "one texture replaced by one, or none touched";
	EXPECT_NE(shown.nId, Texture::k_nNoTexture);
	if (c.bReplaced)
		EXPECT_EQ(shown.nWidth, 8);
	else
		EXPECT_EQ(shown.nId, nOldId);
	PathOverRideWithLocation = 0;
}

INSTANTIATE_TEST_SUITE_P(Table, SignageSwap, ::testing::Values(
	SwapCase{"PlainPng", "skatepark04.bin", -1, "fx_new.png", "", "png", true},
	SwapCase{"Packed", "skatepark04.bin", -1, "fx_new.png", "", "packed", true},
	SwapCase{"JpegPair", "skatepark04.bin", -1, "fx_new.jpg", "fx_new_alpha.jpg", "jpegs", true},
	SwapCase{"DamagedKeepsTheOld", "skatepark04.bin", -1, "fx_new.png", "", "damaged", false},
	SwapCase{"UniversalEntry", "sls2013KansasCity.bin", 1, "fx_new.png", "", "png", true},
	SwapCase{"UniversalWithoutEntryDrops", "sls2013KansasCity.bin", -1, "fx_new.png", "", "png", false}),
	[](const auto& info) { return std::string(info.param.szName); });

} // namespace
