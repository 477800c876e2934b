#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ParkFixtures.h"
#include "ParkFrame.h"
#include "engine/AABBTree.h"
#include "engine/Collision.h"
#include "media/File.h"
#include "media/PvrFormat.h"
#include "media/SkyBox.h"
#include "support/TestBuild.h"
#include "world/SignageMeshFile.h"
#include "world/World.h"
#include "world/WorldInfo.h"
#include "world/WorldQueries.h"
#include "world/WorldView.h"

namespace
{

// Park 0 as the build made it, with stand-ins of its textures (the names and sizes it asks for).
class ParkZero : public ParkLoadTest
{
protected:
	void SetUp() override
	{
		ParkLoadTest::SetUp();
		const std::string sRes = std::string(TestBuild_BinaryDir()) + "/res/";
		for (const char* szFile : {"skatepark.bin", "octtree.bin"})
			ASSERT_TRUE(park.WriteFile(0, szFile, TempFolders::ReadFile(sRes + szFile))) << szFile;
		for (int i = 1; i <= 6; ++i)
		{
			// Each number needs two files: 1 gives skatepark01_01sd.pvr and skatepark01_01a.pvr.
			const std::string sName = "skatepark01_0" + std::to_string(i);
			ASSERT_TRUE(park.WriteFile(0, sName + "sd.pvr", ParkFixture_Pvr(256, true)));
			ASSERT_TRUE(park.WriteFile(0, sName + "a.pvr", ParkFixture_Pvr(256, true)));
		}
		ASSERT_TRUE(park.WriteFile(0, "skatepark01_alpha.png", ParkFixture_Png(256, 256)));
		// The files have to be in place by now, because MakeWorld reads the octree from the row's
		// file.
		pWorld = park.MakeWorld(0);
		ASSERT_NE(pWorld->pOctreeRoot, nullptr);
		nCalls = ParkFolders::LoadToEnd(*pWorld);
		ASSERT_EQ(pWorld->nLoadState, World::k_nLoadStateLoaded);
		// Gap() passes this global list to its query, and the tests look up names in it by the
		// index found.
		g_pGapList = g_pWorldInfo[0].pGapList;
		g_nNumGaps = WorldInfo_CountGaps(g_pGapList);
	}

	void TearDown() override
	{
		// Cleared so that no later test sees park 0's gaps.
		g_pGapList = nullptr;
		g_nNumGaps = 0;
		ParkLoadTest::TearDown();
	}

	// The gap found for a jump between two points (the board's two axle points either side).
	int Gap(const VL::Vec3& v3From, const VL::Vec3& v3To, bool bFromGrind, bool bGrinding, bool bBothTrucks)
	{
		GapJumpQuery query;
		query.pVolumeTree = pWorld->pVolumeTree;
		query.pGapList = g_pGapList;
		query.bTakeOffFromGrind = bFromGrind;
		query.bGrindingNow = bGrinding;
		query.bLandedOnBothTrucks = bBothTrucks;
		// Puts the two axle points 1.85 either side of the centre, along the jump. From x -88 to x
		// -74 the take-off points lie at about -89.85 and -86.15, the landing points at about
		// -75.85 and -72.15. The two centres must differ, or there is no direction to normalise.
		const VL::Vec3 v3Along = (v3To - v3From).GetNormalised() * 1.85f;
		query.pv3TakeOffPoints[0] = v3From - v3Along;
		query.pv3TakeOffPoints[1] = v3From + v3Along;
		query.pv3LandingPoints[0] = v3To - v3Along;
		query.pv3LandingPoints[1] = v3To + v3Along;
		query.v3TakeOffGroundNormal = VL::Vec3(0.0f, 1.0f, 0.0f);
		// The tree is walked around the take-off centre only; the landing points travel inside the
		// query. The callback leaves its answer there: an index into the gap list, or -1 when no
		// gap fits.
		pWorld->pVolumeTree->ParseAABBTree(VL::AABB(v3From, VL::Vec3(2.0f, 2.0f, 2.0f)), WasGapJumpedStartCallBack, &query);
		return query.nResult;
	}

	int nCalls = 0;
};

TEST_F(ParkZero, LoadsInOneCallPerTextureAndStateWithEveryStartOnItsGround)
{
	// Six numbered textures and the alpha picture make seven.
	EXPECT_EQ(pWorld->nTextureCount, 7);
	// An exact count, so a load step that is added, dropped or merged shows up here.
	EXPECT_EQ(nCalls, 16);
	EXPECT_FALSE(pWorld->IsTechnique2());
	EXPECT_EQ(pWorld->nVersion, 1003u);
	const WorldInfo& row = g_pWorldInfo[0];
	for (int i = 0; i < row.nNumStartPositions; ++i)
	{
		const VL::Vec3& v3Start = row.pStartPositions[i].v3Position;
		VL::Collision hit;
		hit.fFraction = 1.0f;
		// Looks for ground up to 5 below the start. The start must float 1 above what is hit, and
		// a normal with y over 0.5 means the ground there is less than 60 degrees steep.
		park.pPhysics->TestLineForCollision(v3Start, v3Start - VL::Vec3(0.0f, 5.0f, 0.0f), hit, 2);
		ASSERT_TRUE(hit.nFlags & VL::k_nCollisionLineHit) << "start " << i;
		EXPECT_NEAR(v3Start.y - hit.v3Position.y, 1.0f, 0.01f) << "start " << i;
		EXPECT_GT(hit.v3Normal.y, 0.5f) << "start " << i;
	}
}

TEST_F(ParkZero, GapsAreFoundBetweenItsVolumes)
{
	// Grinding the first low rail, jumping to the second and landing grinding it.
	EXPECT_EQ(Gap(VL::Vec3(-88.0f, 2.0f, -20.0f), VL::Vec3(-74.0f, 2.2f, -20.0f), true, true, false), 16);
	// Ties the number to the name, so a reordered gap list fails here and does not pass with some
	// other gap at index 16.
	EXPECT_STREQ(g_pGapList[16].szName, "Low Rail Gap");
	// Over the dip, wheels down.
	EXPECT_EQ(Gap(VL::Vec3(-180.0f, 1.0f, 10.0f), VL::Vec3(-160.0f, 1.0f, 10.0f), false, false, true), 0);
	EXPECT_STREQ(g_pGapList[0].szName, "Over the Dip");
	// The same rail jump started from the ground is no gap.
	EXPECT_EQ(Gap(VL::Vec3(-88.0f, 2.0f, -20.0f), VL::Vec3(-74.0f, 2.2f, -20.0f), false, true, false), -1);
}

TEST_F(ParkZero, ItIsDarkerUnderTheOverpass)
{
	const StartPosition* pStarts = g_pWorldInfo[0].pStartPositions;
	// Adds the three low bytes and leaves out the top one. The open-sun colour below, 0xFFC0E0E0,
	// would give 224 + 224 + 192 = 640.
	auto brightness = [&](int nStart) {
		const uint32_t nColour = pWorld->GetOctreeRadianceAt(pStarts[nStart].v3Position);
		return int(nColour & 0xFF) + int((nColour >> 8) & 0xFF) + int((nColour >> 16) & 0xFF);
	};
	EXPECT_LT(brightness(17), brightness(16));
	EXPECT_EQ(pWorld->GetOctreeRadianceAt(VL::Vec3(140.0f, 30.0f, 0.0f)), 0xFFC0E0E0u) << "open sun high above the park";
}

TEST_F(ParkZero, EdgesOfTheLoadedParkAnswerTheClosestEdgeQuery)
{
	// The first low rail: its two edges run along z -20 at height 2.
	ClosestEdgeQuery query;
	query.fBestDistance = 1.0f;
	query.v3Point = VL::Vec3(-90.0f, 2.5f, -20.2f);
	pWorld->pGrindEdgeTree->ParseAABBTree(VL::AABB(query.v3Point, VL::Vec3(1.0f, 1.0f, 1.0f)), FindClosestEdgeAABBTreeCallBack, &query);
	ASSERT_NE(query.pBestEdge, nullptr);
	EXPECT_FLOAT_EQ(query.pBestEdge->v3Start.y, 2.0f);
	EXPECT_FLOAT_EQ(query.pBestEdge->v3Start.z, -20.0f);
	// The best distance is a squared one: the point is 0.5 above the edge and 0.2 beside it, which
	// gives 0.25 + 0.04 = 0.29.
	EXPECT_NEAR(query.fBestDistance, 0.25f + 0.04f, 1e-4f);
}

// Park 0 with the textures the build made, drawn as the game draws it.
class ParkZeroAsBuilt : public ParkDrawTest
{
protected:
	static constexpr int k_nWidth = 160, k_nHeight = 240;

	ParkZeroAsBuilt() : ParkDrawTest(k_nWidth, k_nHeight) {}

	void SetUp() override
	{
		ParkDrawTest::SetUp();
		const std::string sRes = std::string(TestBuild_BinaryDir()) + "/res/";
		std::vector<std::string> files = {"skatepark.bin", "octtree.bin", "skatepark01_alpha.png"};
		for (int i = 1; i <= 6; ++i)
		{
			files.push_back("skatepark01_0" + std::to_string(i) + "sd.pvr");
			files.push_back("skatepark01_0" + std::to_string(i) + "a.pvr");
		}
		for (const char* szSky : g_pWorldInfo[0].pszSkyImages)
			files.push_back(szSky);
		for (const std::string& sFile : files)
		{
			// An empty read is taken to mean that the build did not make the file.
			const std::string sBytes = TempFolders::ReadFile(sRes + sFile);
			ASSERT_FALSE(sBytes.empty()) << sFile << " was not built";
			ASSERT_TRUE(park.WriteFile(0, sFile, sBytes)) << sFile;
			if (sFile.ends_with(".pvr"))
				ExpectSquareWithFullChain(sFile, sBytes);
		}
		pWorld = park.MakeWorld(0);
		// The load state is not checked here; each test asserts it before using the record.
		ParkFolders::LoadToEnd(*pWorld);
	}

	static uint32_t U32At(const std::string& sBytes, int nOffset)
	{
		// Copied byte by byte because the offset need not be aligned. The caller must know that
		// four bytes are there, which is why the header size is asserted before the first read.
		uint32_t n = 0;
		memcpy(&n, sBytes.data() + nOffset, 4);
		return n;
	}

	static void ExpectSquareWithFullChain(const std::string& sFile, const std::string& sBytes)
	{
		ASSERT_GE(sBytes.size(), size_t(k_nPvrHeaderSize)) << sFile;
		const uint32_t nWidth = U32At(sBytes, k_nPvrOffsetWidth), nHeight = U32At(sBytes, k_nPvrOffsetHeight);
		EXPECT_EQ(nWidth, 256u) << sFile;
		EXPECT_EQ(nHeight, nWidth) << sFile;
		// A power of two shares no bit with the number below it: 256 & 255 is 0.
		EXPECT_EQ(nWidth & (nWidth - 1), 0u) << sFile;
		const uint32_t nFlags = U32At(sBytes, k_nPvrOffsetFlags);
		EXPECT_EQ(nFlags & k_nPvrFormatMask, k_nPvrFormatPvrtc4) << sFile;
		EXPECT_TRUE(nFlags & k_nPvrFlagMipMaps) << sFile;
		// The count leaves out the base level: 128, 64, 32, 16, 8, 4, 2 and 1 are eight.
		EXPECT_EQ(U32At(sBytes, k_nPvrOffsetMipCount), 8u) << sFile << ": levels below 256 down to 1";
	}

	// The share of pixels in rows [nFirstRow, nEndRow) (from the bottom) that are not the clear colour.
	double Covered(const std::vector<Rgba>& pixels, int nFirstRow, int nEndRow) const
	{
		// A pixel counts as covered unless it is within 2 of the clear colour. For the top
		// quarter, rows 180 to 239, that is out of 60 * 160 = 9600 pixels, so a share of 0.2
		// stands for 1920.
		int nCovered = 0;
		for (int y = nFirstRow; y < nEndRow; ++y)
			for (int x = 0; x < k_nWidth; ++x)
				nCovered += !PixelNear(pixels[size_t(y * k_nWidth + x)], k_clear, 2);
		return double(nCovered) / double((nEndRow - nFirstRow) * k_nWidth);
	}

	// Must stay the same colour as pfClear in the tests, or Covered would count the empty
	// background as park.
	const Rgba k_clear = {255, 0, 255, 255};
};

TEST_F(ParkZeroAsBuilt, LoadsWithItsOwnTexturesAndDrawsParkBelowAndSkyAbove)
{
	ASSERT_EQ(pWorld->nLoadState, World::k_nLoadStateLoaded);
	EXPECT_EQ(pWorld->nErrorCode, 0);
	for (int i = 0; i < pWorld->nTextureCount; ++i)
	{
		const Texture& texture = pWorld->pTextures[i];
		EXPECT_NE(texture.nId, Texture::k_nNoTexture) << i;
		EXPECT_EQ(texture.nWidth, 256) << i;
		EXPECT_EQ(texture.nHeight, 256) << i;
	}

	SkyBox sky;
	const auto& pszSky = g_pWorldInfo[0].pszSkyImages;
	sky.LoadHemiCube(pszSky[0], pszSky[1], pszSky[2], pszSky[3], pszSky[4]);
	const VL::MFrame camera = ParkFrame_StartCamera(0, 0);
	// Only the address is stored, so the camera must outlive both draws; the fixture clears the
	// pointer after the test.
	g_worldView.pCameraTransform = &camera;
	float pfView[16], pfProjection[16];
	ParkFrame_View(camera, pfView);
	ParkFrame_Perspective(60.0f, float(k_nWidth) / float(k_nHeight), 1.0f, 5000.0f, pfProjection);
	const float pfClear[3] = {1.0f, 0.0f, 1.0f};

	// The counter is static and shared by all records, so it starts from zero here and is read
	// before the second draw adds to it.
	World::s_nDrawCalls = 0;
	// Drawn without the sky first, so that the pixels still in the clear colour show what the park
	// leaves open.
	ParkFrame_Draw(*pWorld, nullptr, pfView, pfProjection, pfClear);
	// From here on this name means the pixels and hides the fixture's folders of the same name.
	const std::vector<Rgba> park = target.ReadPixels();
	EXPECT_GE(World::s_nDrawCalls, 1);
	EXPECT_LE(World::s_nDrawCalls, pWorld->nMeshCount) << "one draw per material mesh at most";
	ParkFrame_Draw(*pWorld, &sky, pfView, pfProjection, pfClear);
	const std::vector<Rgba> frame = target.ReadPixels();
	// Released before the tear-down, which expects the live textures to be as they were at the
	// start.
	for (Texture& face : sky.faces)
		face.Release();

	EXPECT_GT(Covered(park, 0, k_nHeight / 2), 0.98) << "the park fills the lower half";
	EXPECT_LT(Covered(park, k_nHeight * 3 / 4, k_nHeight), 0.2) << "little of the park reaches the top";
	EXPECT_GT(Covered(frame, k_nHeight * 3 / 4, k_nHeight), 0.98) << "the sky fills what the park leaves";
}

// The first park's signs as the build made them, with the universal signage picture: the banners'
// colours show on the sign quads and nowhere else.
TEST_F(ParkZeroAsBuilt, SignsShowTheBannersOnTheirQuadsAndNowhereElse)
{
	ASSERT_EQ(pWorld->nLoadState, World::k_nLoadStateLoaded);
	const std::string sRes = std::string(TestBuild_BinaryDir()) + "/res/";
	for (const char* szFile : {"skatepark01_signage.bin", "signage_universal.jpg", "signage_universal_alpha.jpg"})
		ASSERT_TRUE(park.WriteFile(0, szFile, TempFolders::ReadFile(sRes + szFile))) << szFile << " was not built";
	File file;
	ASSERT_TRUE(file.Load("skatepark01_signage.bin", File::eModeRead, File::eLocationOverride));
	// Fills the signage meshes of a record that is already loaded; the picture is set separately
	// below.
	ASSERT_TRUE(SignageMeshFile_Read(file, *pWorld));
	file.Close();
	ASSERT_EQ(pWorld->nSignageMeshCount, 1);
	pWorld->pSignageTexture = new Texture();
	pWorld->pSignageTexture->LoadFromJpgWithAlpha("signage_universal.jpg", "signage_universal_alpha.jpg", Texture::Properties());
	ASSERT_NE(pWorld->pSignageTexture->nId, Texture::k_nNoTexture);
	// The signs fade in over the park's first updates.
	for (int i = 0; i < 100; ++i)
		pWorld->Update(0.016f);

	// Facing the billboard wall by the south fence (z -66, x 122 to 148, y 2 to 13).
	const VL::MFrame camera = ParkFrame_LookAt(VL::Vec3(135.0f, 7.5f, -40.0f), VL::Vec3(135.0f, 7.5f, -66.0f));
	g_worldView.pCameraTransform = &camera;
	float pfView[16], pfProjection[16];
	ParkFrame_View(camera, pfView);
	ParkFrame_Perspective(60.0f, float(k_nWidth) / float(k_nHeight), 1.0f, 5000.0f, pfProjection);
	const float pfClear[3] = {1.0f, 0.0f, 1.0f};
	ParkFrame_Draw(*pWorld, nullptr, pfView, pfProjection, pfClear);
	const std::vector<Rgba> withSigns = target.ReadPixels();
	const int nMeshes = pWorld->nSignageMeshCount;
	// With no sign meshes the same view is drawn again, so the two frames differ just where signs
	// were drawn. The count is put back afterwards, so the record is torn down with the number it
	// was loaded with.
	pWorld->nSignageMeshCount = 0;
	ParkFrame_Draw(*pWorld, nullptr, pfView, pfProjection, pfClear);
	pWorld->nSignageMeshCount = nMeshes;
	const std::vector<Rgba> bare = target.ReadPixels();

	// Where the sign's corners land on the target, with a pixel to spare.
	int nLeft = k_nWidth, nRight = -1, nBottom = k_nHeight, nTop = -1;
	for (const VL::Vec3& v3 : {VL::Vec3(122, 2, -66), VL::Vec3(148, 2, -66), VL::Vec3(148, 13, -66), VL::Vec3(122, 13, -66)})
	{
		float pfEye[4], pfClip[4];
		const float pfPoint[4] = {v3.x, v3.y, v3.z, 1.0f};
		// Takes the corner through the same column-major matrices as the draw, then divides by w
		// and maps -1 to 1 onto the pixels. Corner (122, 2, -66) is (-13, -5.5, -26) from the
		// camera, which lands at x -23 and y 76. The sign is wider than the target, so with the
		// spare pixel the rectangle runs from x -24 to 184 and y 75 to 164.
		for (int c = 0; c < 4; ++c)
			pfEye[c] = pfPoint[0] * pfView[c] + pfPoint[1] * pfView[4 + c] + pfPoint[2] * pfView[8 + c] + pfView[12 + c];
		for (int c = 0; c < 4; ++c)
			pfClip[c] = pfEye[0] * pfProjection[c] + pfEye[1] * pfProjection[4 + c] + pfEye[2] * pfProjection[8 + c] +
				pfEye[3] * pfProjection[12 + c];
		const int x = int((pfClip[0] / pfClip[3] * 0.5f + 0.5f) * k_nWidth);
		const int y = int((pfClip[1] / pfClip[3] * 0.5f + 0.5f) * k_nHeight);
		nLeft = std::min(nLeft, x - 1);
		nRight = std::max(nRight, x + 1);
		nBottom = std::min(nBottom, y - 1);
		nTop = std::max(nTop, y + 1);
	}
	ASSERT_LT(nLeft, nRight);

	int nChangedInside = 0, nChangedOutside = 0, nBannerColoured = 0;
	for (int y = 0; y < k_nHeight; ++y)
		for (int x = 0; x < k_nWidth; ++x)
		{
			const Rgba& a = withSigns[size_t(y * k_nWidth + x)];
			const Rgba& b = bare[size_t(y * k_nWidth + x)];
			const bool bInside = x >= nLeft && x <= nRight && y >= nBottom && y <= nTop;
			// An exact comparison is enough, as both frames come from the same view, light and
			// geometry.
			const bool bChanged = !(a == b);
			(bInside ? nChangedInside : nChangedOutside) += bChanged;
			// The banners' magenta, cyan and orange: one channel well below the other two, or red
			// well above blue; the park's greys and browns are neither.
			const int r = a.r, g = a.g, bl = a.b;
			// For example (230, 120, 40) passes because 230 is over 40 + 120, while a grey (128,
			// 128, 128) fails all three tests.
			if (bInside && bChanged && (std::min(r, bl) > g + 60 || std::min(g, bl) > r + 60 || r > bl + 120))
				++nBannerColoured;
		}
	// Columns beyond the target are counted too: 209 * 90 = 18810, of which 160 * 90 = 14400 can
	// be seen. Half of the full number, 9405, is therefore about two thirds of the visible part.
	const int nInside = (nRight - nLeft + 1) * (nTop - nBottom + 1);
	EXPECT_EQ(nChangedOutside, 0) << "the signs draw nowhere else";
	EXPECT_GT(nChangedInside, nInside / 2) << "the sign covers its quad";
	EXPECT_GT(nBannerColoured, nInside / 3) << "in the banners' colours";
	// The pointer refers to a local of this test, so it must not stay behind.
	g_worldView.pCameraTransform = nullptr;
}

} // namespace
