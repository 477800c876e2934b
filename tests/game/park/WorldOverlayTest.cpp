/*
 * Tests the park markers of a WorldOverlay against a real GL context, flat physics ground and the
 * game's font. The base fixture builds those, takes counts of textures and engine allocations,
 * makes one overlay and shares it through g_game. Tests then add markers straight into it, or let
 * the game's set-up routine fill it, and look at its lists, vertex data, fades, label transforms
 * and pixels. Tear-down compares the counts again, so a leak in the overlay fails whichever test
 * caused it. The set-up tests at the end also put a fake transport under the server code and write
 * demonstration files to a temporary folder.
 */
#include "game/park/WorldOverlay.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/BoardOnGround.h"
#include "engine/Allocation.h"
#include "game/camera/Camera.h"
#include "game/replay/DemonstrationFile.h"
#include "game/frame/Game.h"
#include "game/frame/Realism.h"
#include "game/progress/Stats.h"
#include "media/File.h"
#include "media/FilePaths.h"
#include "media/LocalisationManager.h"
#include "media/MatrixStack.h"
#include "media/Texture.h"
#include "online/VlServer.h"
#include "online/VlServerReplies.h"
#include "platform/Folders.h"
#include "support/FakeTransport.h"
#include "support/GLTest.h"
#include "support/GameUiFont.h"
#include "support/HeapCounter.h"
#include "support/TempFolders.h"
#include "ui/PackedImageCoords.h"
#include "ui/UiFont.h"
#include "ui/PackedImageCoords.inc"
#include "world/WorldInfo.h"

namespace
{

constexpr float k_fPi = 3.14159265f;

// A camera at v3Eye looking at v3Target, rows right, up, back as the game keeps them.
VL::MFrame LookAt(const VL::Vec3& v3Eye, const VL::Vec3& v3Target)
{
	// The camera looks along minus its back row, so back runs from the target to the eye. For eye
	// (0,2,0) and target (10,2,0) back is (-1,0,0), right is (0,0,1) and up is (0,1,0). A view
	// straight up or down would make the cross product zero and leave no right row to normalise.
	const VL::Vec3 v3Back = (v3Eye - v3Target).GetNormalised();
	const VL::Vec3 v3Right = VL::k_v3UnitY.Cross(v3Back).GetNormalised();
	return VL::MFrame(VL::Mat33(v3Right, v3Back.Cross(v3Right), v3Back), v3Eye);
}

int CountList(const WorldOverlay::Element* pElement)
{
	// A null list counts as 0. The walk ends only at a null pNext, so a list linked into a ring
	// would hang the test.
	int n = 0;
	for (; pElement; pElement = pElement->pNext)
		++n;
	return n;
}

// The used list oldest first (it holds the newest at its head).
std::vector<const WorldOverlay::Element*> Markers(const WorldOverlay& overlay)
{
	std::vector<const WorldOverlay::Element*> markers;
	// Inserting at the front reverses the list, so index 0 is the marker added first. The pointers
	// refer to the overlay's own elements and must not be used after it is deleted.
	for (const WorldOverlay::Element* p = overlay.pUsedList; p; p = p->pNext)
		markers.insert(markers.begin(), p);
	return markers;
}

// The overlay on the game's flat ground (400 across at y = 0) with the game's board, the build's
// UI font and English texts, and a camera; every texture and engine allocation it made is gone
// once it is deleted.
class WorldOverlayTest : public GLTest
{
public:
	// The pixel tests index their read-back with a row length of 128 and split it at 64, so they
	// depend on this size.
	WorldOverlayTest() : GLTest(128, 128) {}

protected:
	void SetUp() override
	{
		GLTest::SetUp();
		std::filesystem::create_directories(temp.sDocuments);
		pFont = GameUiFont_Make(temp);
		ASSERT_TRUE(pFont);
		g_pUiFont = pFont.get();
		g_localisationManager.SetFileName(LocalisationManager::eLanguageEnglish, "text/english.bin");
		g_localisationManager.SetLanguage(LocalisationManager::eLanguageEnglish);
		// The stats tables outlive a test, so they are initialised only once in a run. The
		// defaults are set for every test, which undoes the ranks an earlier one gave.
		if (g_stats.aWorld[0].pMissions == nullptr)
			g_stats.Initialise();
		g_stats.SetToDefaults();
		ASSERT_TRUE(BoardOnGround_Create(pPhysics, pGround, pBody));
		// The board waits at rest, well away from where the tests put markers. Its speed matters
		// to Update, which brightens the lit marker faster when the board stands.
		BoardOnGround_Place(*pBody, VL::Vec3(-100.0f, 1.0f, -100.0f));
		// The shader cache keeps its programs for the run: a first overlay fills it. The font's first
		// string makes what it keeps for its life; a test's first label would look like a leak.
		delete new WorldOverlay();
		pFont->DrawString(UiPoint(0, 0), L"Marker", 0xFFFFFFFFu, nullptr, 1000, 0);
		pFont->End();
		// Taken after the warm-up overlay and string and before the overlay under test, so
		// whatever differs in TearDown came from that overlay or from the test itself.
		nTexturesAtStart = Texture::s_nTextureCount;
		nEngineAtStart = VL::s_nNumAllocationsUnFreed;
		pOverlay = new WorldOverlay();
		// Game's WorldOverlayInitialise then fills this same overlay, which lets the tests look at
		// the result through pOverlay.
		g_game.pWorldOverlay = pOverlay;
		g_pCamera = &camera;
		WorldOverlay::s_nDrawCalls = 0;
	}

	void TearDown() override
	{
		// The overlay goes first and the counts are compared straight after it. The ground, board
		// and font were already there when the counts were taken, so releasing them before the
		// comparison would spoil it.
		delete pOverlay;
		g_game.pWorldOverlay = nullptr;
		EXPECT_EQ(Texture::s_nTextureCount, nTexturesAtStart);
		EXPECT_EQ(VL::s_nNumAllocationsUnFreed, nEngineAtStart);
		g_pCamera = nullptr;
		BoardOnGround_Destroy(pPhysics, pGround, pBody);
		// The global pointer is cleared before the font it refers to is freed.
		g_pUiFont = nullptr;
		pFont.reset();
		g_stats.SetToDefaults();
		// The world, realism flag, challenge list, server state, folders and matrix stacks are
		// globals shared by the whole test run, so they are put back here or a later test would
		// inherit them.
		g_eCurrentWorld = -1;
		g_realism.bRealistic = 0;
		g_videoChallengeList.nCount = 0;
		VlServer_SetTransport(nullptr);
		VlServer_ResetState();
		Folders_Reset();
		MatrixStack_Reset();
		GLTest::TearDown();
	}

	// Returns the head of the used list, which is the new marker only if there was room. When the
	// overlay is full AddElement leaves the list alone, and this gives back the previous newest
	// one.
	WorldOverlay::Element* Add(const VL::Vec3& v3Position, WorldOverlay::ElementType eKind = WorldOverlay::eElementMission,
		float fAngle = 0.0f)
	{
		pOverlay->AddElement(v3Position, fAngle, WString("Marker"), eKind, nullptr, g_packedImageCoords_tag);
		return pOverlay->pUsedList;
	}

	VL::Vec3 Corner(int nVertex) const
	{
		// The stride is in bytes, so the step is made on the byte pointer before the cast. A
		// marker owns four vertices in a row: the second marker added has corners 4 to 7. The
		// index is not checked against nVertices.
		const float* pf = reinterpret_cast<const float*>(pOverlay->position.pData + nVertex * pOverlay->position.nStride);
		return VL::Vec3(pf[0], pf[1], pf[2]);
	}

	// The camera at the origin's height 2 looking along +x.
	void LookAlongX()
	{
		// Right is +z in this view, so a marker with a positive z stands to the right of the line
		// of sight.
		camera.transform = LookAt(VL::Vec3(0.0f, 2.0f, 0.0f), VL::Vec3(10.0f, 2.0f, 0.0f));
	}

	TempFolders temp;
	std::unique_ptr<UiFont> pFont;
	VL::Physics* pPhysics = nullptr;
	VL::StaticObject* pGround = nullptr;
	VL::DynamicObjectSkateboard* pBody = nullptr;
	WorldOverlay* pOverlay = nullptr;
	Camera camera;
	int nTexturesAtStart = 0;
	int32_t nEngineAtStart = 0;
};

TEST_F(WorldOverlayTest, IsMadeForTwentyMarkersWithTheAtlasMipmapped)
{
	EXPECT_TRUE(pOverlay->IsValid());
	// The three sizes must agree: 20 markers of 4 corners need 80 vertices, and two triangles each
	// need 20 * 6 = 120 indices.
	EXPECT_EQ(pOverlay->nMaxVertices, 80);
	EXPECT_EQ(pOverlay->nIndexCapacity, 120);
	EXPECT_EQ(pOverlay->nMarkerCapacity, 20);
	EXPECT_EQ(CountList(pOverlay->pFreeList), 20);
	EXPECT_EQ(pOverlay->pUsedList, nullptr);
	EXPECT_EQ(pOverlay->nIndices, 0);
	EXPECT_EQ(pOverlay->bShown, 0);
	EXPECT_EQ(pOverlay->fFade, 0.0f);
	ASSERT_NE(pOverlay->iconTexture.nId, Texture::k_nNoTexture);
	// GL answers parameter queries only for the bound texture, so the icon atlas is bound for the
	// question and unbound afterwards.
	glBindTexture(GL_TEXTURE_2D, pOverlay->iconTexture.nId);
	GLint nMin = 0;
	glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &nMin);
	glBindTexture(GL_TEXTURE_2D, 0);
	EXPECT_EQ(nMin, GL_LINEAR_MIPMAP_LINEAR);
	EXPECT_EQ(pOverlay->shaderBinding.pCachedFrom, pOverlay->pShader) << "a copy of the cached program";
	EXPECT_NE(pOverlay->shaderBinding.nProgram, 0u);
	// GL gives -1 for a uniform that is not active in the program, so these fail if the shader
	// loses one of the names or the linker drops it as unused.
	EXPECT_NE(pOverlay->nZOffsetLocation, -1);
	EXPECT_NE(pOverlay->nZClampLocation, -1);
	EXPECT_NE(pOverlay->nMinZOffsetLocation, -1);
}

TEST_F(WorldOverlayTest, DeletingGivesBackItsTextureAndEngineMemory)
{
	for (int i = 0; i < 5; ++i)
		Add(VL::Vec3(float(i) * 10.0f, 5.0f, 0.0f));
	// Counted with five markers already in the fixture's overlay, so only the second overlay's
	// making and deleting can change the numbers. The fixture's own overlay, with its markers, is
	// checked in TearDown.
	const int nTextures = Texture::s_nTextureCount;
	const int32_t nEngine = VL::s_nNumAllocationsUnFreed;
	delete new WorldOverlay();
	EXPECT_EQ(Texture::s_nTextureCount, nTextures);
	EXPECT_EQ(VL::s_nNumAllocationsUnFreed, nEngine);
}

// One marker and the corners its square should get, in vertex order. At angle 0 they lie 2 units
// from the position towards +x, +z, -x and -z.
struct CornerCase
{
	// Also becomes the last part of the test's name, so it must be unique and made of letters,
	// digits or underscores.
	const char* szName;
	VL::Vec3 v3Position;
	float fAngle;
	VL::Vec3 pv3Corners[4];
};

class WorldOverlayCorners : public WorldOverlayTest, public ::testing::WithParamInterface<CornerCase> {};

// A marker given above the ground is dropped onto it, provided the ground is found within reach
// below. Otherwise the square stays flat at the marker's own height.
TEST_P(WorldOverlayCorners, LieOnTheGroundWhenItIsNearBelow)
{
	const CornerCase& c = GetParam();
	Add(c.v3Position, WorldOverlay::eElementMission, c.fAngle);
	for (int i = 0; i < 4; ++i)
	{
		const VL::Vec3 v3 = Corner(i);
		EXPECT_NEAR(v3.x, c.pv3Corners[i].x, 1e-3f) << i;
		EXPECT_NEAR(v3.y, c.pv3Corners[i].y, 1e-3f) << i;
		EXPECT_NEAR(v3.z, c.pv3Corners[i].z, 1e-3f) << i;
	}
}

// The reach ends somewhere between the heights 39, which still drops to y = 0, and 45, which
// stays. At x = 300 the marker is beyond the ground's edge, so it stays at 5 although it is low. A
// quarter turn moves the first corner from +x to +z and the others round with it.
INSTANTIATE_TEST_SUITE_P(Places, WorldOverlayCorners, ::testing::Values(
	CornerCase{"DroppedOntoTheGround", VL::Vec3(10, 5, 10), 0.0f,
		{VL::Vec3(12, 0, 10), VL::Vec3(10, 0, 12), VL::Vec3(8, 0, 10), VL::Vec3(10, 0, 8)}},
	CornerCase{"TurnedAQuarter", VL::Vec3(10, 5, 10), k_fPi / 2.0f,
		{VL::Vec3(10, 0, 12), VL::Vec3(8, 0, 10), VL::Vec3(10, 0, 8), VL::Vec3(12, 0, 10)}},
	CornerCase{"JustWithinReach", VL::Vec3(10, 39, 10), 0.0f,
		{VL::Vec3(12, 0, 10), VL::Vec3(10, 0, 12), VL::Vec3(8, 0, 10), VL::Vec3(10, 0, 8)}},
	CornerCase{"FortyFiveAbove", VL::Vec3(10, 45, 10), 0.0f,
		{VL::Vec3(12, 45, 10), VL::Vec3(10, 45, 12), VL::Vec3(8, 45, 10), VL::Vec3(10, 45, 8)}},
	CornerCase{"OverAHole", VL::Vec3(300, 5, 10), 0.0f,
		{VL::Vec3(302, 5, 10), VL::Vec3(300, 5, 12), VL::Vec3(298, 5, 10), VL::Vec3(300, 5, 8)}}),
	[](const ::testing::TestParamInfo<CornerCase>& info) { return std::string(info.param.szName); });

TEST_F(WorldOverlayTest, EachMarkerAddsTwoTrianglesOfTheIconInTranslucentWhite)
{
	Add(VL::Vec3(0, 5, 0));
	WorldOverlay::Element* pSecond = Add(VL::Vec3(20, 5, 0));
	EXPECT_EQ(pOverlay->nIndices, 12);
	EXPECT_EQ(pOverlay->nVertices, 8);
	const std::vector<uint16_t> indices(pOverlay->pnIndices, pOverlay->pnIndices + 12);
	// The second marker repeats the first one's pattern with 4 added to each index, because its
	// corners follow directly in the shared vertex storage.
	EXPECT_EQ(indices, (std::vector<uint16_t>{0, 3, 1, 1, 3, 2, 4, 7, 5, 5, 7, 6}));
	const float fW = float(pOverlay->iconTexture.nWidth), fH = float(pOverlay->iconTexture.nHeight);
	const PackedImageCoords& tag = g_packedImageCoords_tag;
	// The icon's rectangle is in atlas pixels, so it is divided by the texture's size to give
	// coordinates from 0 to 1, in the order left top, right top, right bottom, left bottom.
	const float pfExpected[4][2] = {{tag.nLeft / fW, tag.nTop / fH}, {tag.nRight / fW, tag.nTop / fH},
		{tag.nRight / fW, tag.nBottom / fH}, {tag.nLeft / fW, tag.nBottom / fH}};
	for (int v = 0; v < 8; ++v)
	{
		// Colour is four bytes a vertex. An alpha of 96 out of 255 leaves the square about 38 %
		// opaque.
		const uint8_t* pnColour = pOverlay->colour.pData + v * pOverlay->colour.nStride;
		EXPECT_EQ((std::vector<int>{pnColour[0], pnColour[1], pnColour[2], pnColour[3]}), (std::vector<int>{255, 255, 255, 96})) << v;
		const float* pfUV = reinterpret_cast<const float*>(pOverlay->texCoord.pData + v * pOverlay->texCoord.nStride);
		EXPECT_FLOAT_EQ(pfUV[0], pfExpected[v % 4][0]) << v;
		EXPECT_FLOAT_EQ(pfUV[1], pfExpected[v % 4][1]) << v;
	}
	// A new marker starts unlit and facing +x. Later tests rely on this when they set the facing
	// back to +x to repeat a turn.
	EXPECT_EQ(pSecond->fAlpha, 0.0f);
	EXPECT_EQ(pSecond->v3Facing, VL::k_v3UnitX);
	EXPECT_EQ(pSecond->eKind, WorldOverlay::eElementMission);
	EXPECT_EQ(pSecond->pNext->pNext, nullptr) << "the newest first";
}

TEST_F(WorldOverlayTest, TheTwentyFirstMarkerIsRefused)
{
	for (int i = 0; i < 20; ++i)
		Add(VL::Vec3(float(i) * 5.0f, 5.0f, 0.0f));
	// Since Add cannot report a refusal, the head of the list is remembered: if it is the same
	// after the next call, nothing was linked in.
	const WorldOverlay::Element* pNewest = pOverlay->pUsedList;
	Add(VL::Vec3(0, 5, 50));
	EXPECT_EQ(pOverlay->pUsedList, pNewest);
	EXPECT_EQ(CountList(pOverlay->pUsedList), 20);
	EXPECT_EQ(pOverlay->pFreeList, nullptr);
	EXPECT_EQ(pOverlay->nIndices, 120);
	EXPECT_EQ(pOverlay->nVertices, 80);

	// Clear must return the elements to the free list and also rewind the vertex and index
	// storage. If it did only the first, the next marker would be written past the 80 vertices.
	pOverlay->Clear();
	EXPECT_EQ(CountList(pOverlay->pFreeList), 20);
	EXPECT_EQ(pOverlay->nIndices, 0);
	Add(VL::Vec3(0, 5, 50));
	// Vertex 0 held a corner at z = 0 before. Reading 50 there shows the new marker was written
	// over the start of the storage. The first corner points along x, so its z is that of the
	// marker.
	EXPECT_NEAR(Corner(0).z, 50.0f, 1e-4f) << "the storage starts again";
}

TEST_F(WorldOverlayTest, AVeryLongTextIsReportedAndKept)
{
	// One character over the limit. A text of 1000 passes silently, while 1001 prints an error yet
	// is still stored in full, so the message is a warning and not a refusal.
	const std::wstring sLong(1001, L'x');
	WString shorter;
	shorter = sLong.substr(0, 1000).c_str();
	::testing::internal::CaptureStdout();
	pOverlay->AddElement(VL::Vec3(0, 5, 0), 0.0f, shorter, WorldOverlay::eElementPlain, nullptr, g_packedImageCoords_tag);
	EXPECT_EQ(::testing::internal::GetCapturedStdout().find("Error!"), std::string::npos);
	::testing::internal::CaptureStdout();
	WString text;
	text = sLong.c_str();
	pOverlay->AddElement(VL::Vec3(0, 5, 0), 0.0f, text, WorldOverlay::eElementPlain, nullptr, g_packedImageCoords_tag);
	EXPECT_NE(::testing::internal::GetCapturedStdout().find("Error!"), std::string::npos);
	EXPECT_EQ(pOverlay->pUsedList->text.GetLength(), 1001u);
}

TEST_F(WorldOverlayTest, TheWholeOverlayFadesInAndOutInSixteenSteps)
{
	pOverlay->bShown = 1;
	// Fifteen steps of 0.016 s must fall short and the sixteenth must finish. The end value is
	// compared exactly, so the last step has to stop at 1, and on the way back at 0, without
	// overshooting.
	for (int i = 0; i < 15; ++i)
		pOverlay->Update(0.016f);
	EXPECT_LT(pOverlay->fFade, 1.0f);
	pOverlay->Update(0.016f);
	EXPECT_EQ(pOverlay->fFade, 1.0f);
	pOverlay->bShown = 0;
	for (int i = 0; i < 15; ++i)
		pOverlay->Update(0.016f);
	EXPECT_GT(pOverlay->fFade, 0.0f);
	pOverlay->Update(0.016f);
	EXPECT_EQ(pOverlay->fFade, 0.0f);
}

TEST_F(WorldOverlayTest, TheLitMarkerBrightensFasterWhileTheBoardStandsAndTheOthersDim)
{
	WorldOverlay::Element* pLit = Add(VL::Vec3(0, 5, 0));
	WorldOverlay::Element* pOther = Add(VL::Vec3(20, 5, 0));
	WorldOverlay::Element* pPlain = Add(VL::Vec3(40, 5, 0), WorldOverlay::eElementPlain);
	pOverlay->pLitMarker = pLit;
	pLit->fAlpha = 0.2f;
	pOther->fAlpha = 0.5f;
	pPlain->fAlpha = 0.9f;

	// At speed 3 the board counts as moving. In one step of 0.016 s the lit marker gains 0.5 *
	// 0.016 = 0.008, from 0.2 to 0.208, and the others lose 2 * 0.016 = 0.032, so 0.5 becomes
	// 0.468 and 0.9 becomes 0.868.
	BoardOnGround_Place(*pBody, VL::Vec3(-100.0f, 1.0f, -100.0f), VL::Vec3(3.0f, 0.0f, 0.0f));
	pOverlay->Update(0.016f);
	EXPECT_NEAR(pLit->fAlpha, 0.208f, 1e-6f);
	EXPECT_NEAR(pOther->fAlpha, 0.468f, 1e-6f);
	EXPECT_NEAR(pPlain->fAlpha, 0.868f, 1e-6f);
	// The plain marker is brighter at 0.868, yet the level follows the mission marker's 0.468.
	EXPECT_NEAR(pOverlay->fBrightestLevel, 0.468f, 1e-6f) << "plain markers never raise the alert";

	// A speed of about 0.7 counts as standing. The lit marker then gets the steady 0.008 and after
	// it a share of what is still missing: 0.216 + 0.048 * (1 - 0.216) is about 0.2536. The order
	// matters, as the share is taken from the value already raised.
	BoardOnGround_Place(*pBody, VL::Vec3(-100.0f, 1.0f, -100.0f), VL::Vec3(0.5f, 0.0f, 0.5f));
	pOverlay->Update(0.016f);
	const float fRisen = 0.208f + 0.008f;
	EXPECT_NEAR(pLit->fAlpha, fRisen + 3.0f * 0.016f * (1.0f - fRisen), 1e-6f);

	// Both values are less than a step from their ends: 0.01 - 0.032 would go below 0 and 0.999 +
	// 0.008 above 1, so both must be clamped exactly.
	pOther->fAlpha = 0.01f;
	pLit->fAlpha = 0.999f;
	pOverlay->Update(0.016f);
	EXPECT_EQ(pOther->fAlpha, 0.0f);
	EXPECT_EQ(pLit->fAlpha, 1.0f);
	EXPECT_EQ(pOverlay->fBrightestLevel, 1.0f);
}

// Where a marker straight ahead of the camera can be lit and where its label still shows.
struct DistanceCase
{
	float fDistance;
	// Lit means the marker may be chosen as the lit one (bCandidate). Drawn means only that the
	// label's brightness is above 0, which holds much farther out.
	bool bLit;
	bool bDrawn;
};

class WorldOverlayDistance : public WorldOverlayTest, public ::testing::WithParamInterface<DistanceCase> {};

TEST_P(WorldOverlayDistance, LitWithinTenUnitsAndDrawnToAboutTwentySeven)
{
	LookAlongX();
	WorldOverlay::Element* pMarker = Add(VL::Vec3(GetParam().fDistance, 2.0f, 0.0f));
	// PlaceLabel is static and works from the marker and the camera frame alone, so no frame has
	// to be drawn. Marker and camera share the height 2, which makes the x coordinate the exact
	// distance.
	const WorldOverlay::LabelPlacement placement = WorldOverlay::PlaceLabel(*pMarker, camera.transform, true);
	EXPECT_EQ(placement.bCandidate, GetParam().bLit);
	EXPECT_EQ(placement.fBrightness > 0.0f, GetParam().bDrawn);
	EXPECT_FALSE(WorldOverlay::PlaceLabel(*pMarker, camera.transform, false).bCandidate) << "never while hidden";
}

// The distances lie on both sides of the two limits: 9.5 and 11 around the one for lighting, 26
// and 28 around the one for drawing.
INSTANTIATE_TEST_SUITE_P(Distances, WorldOverlayDistance, ::testing::Values(
	DistanceCase{6.0f, true, true}, DistanceCase{9.5f, true, true}, DistanceCase{11.0f, false, true},
	DistanceCase{26.0f, false, true}, DistanceCase{28.0f, false, false}));

TEST_F(WorldOverlayTest, ALitLabelReachesTheCornerOfTheViewAtSmallScale)
{
	camera.transform = LookAt(VL::Vec3(3.0f, 4.0f, -2.0f), VL::Vec3(10.0f, 2.0f, 5.0f));
	WorldOverlay::Element* pMarker = Add(VL::Vec3(8.0f, 2.0f, 3.0f));
	// Full alpha moves the label wholly from its place in the park to its place in the view. At 0
	// it is wholly in the park, as the end of the test checks.
	pMarker->fAlpha = 1.0f;
	const WorldOverlay::LabelPlacement placement = WorldOverlay::PlaceLabel(*pMarker, camera.transform, true);
	const VL::Mat33& rows = camera.transform.m33Rotation;
	// The anchor is 1.2 left, 1.98 up and 2 ahead of the eye, the minus on the back row meaning
	// ahead. Elements 12 to 14 hold the translation, as GL's column order has it.
	const VL::Vec3 v3Anchor = camera.transform.v3Translation - rows[0] * 1.2f + rows[1] * 1.98f - rows[2] * 2.0f;
	EXPECT_NEAR(placement.pfTransform[12], v3Anchor.x, 1e-4f);
	EXPECT_NEAR(placement.pfTransform[13], v3Anchor.y, 1e-4f);
	EXPECT_NEAR(placement.pfTransform[14], v3Anchor.z, 1e-4f);
	// Along the view's right, down and towards the eye, 0.003 a unit of text.
	const VL::Vec3 pv3Expected[3] = {rows[0] * 0.003f, -rows[1] * 0.003f, -rows[2] * 0.003f};
	for (int r = 0; r < 3; ++r)
	{
		EXPECT_NEAR(placement.pfTransform[r * 4 + 0], pv3Expected[r].x, 1e-5f) << r;
		EXPECT_NEAR(placement.pfTransform[r * 4 + 1], pv3Expected[r].y, 1e-5f) << r;
		EXPECT_NEAR(placement.pfTransform[r * 4 + 2], pv3Expected[r].z, 1e-5f) << r;
		EXPECT_EQ(placement.pfTransform[r * 4 + 3], 0.0f) << r;
	}

	pMarker->fAlpha = 0.0f;
	const WorldOverlay::LabelPlacement inPark = WorldOverlay::PlaceLabel(*pMarker, camera.transform, true);
	// The length of the first axis is the scale, whichever way the label faces: 0.015 here against
	// 0.003 in the view.
	EXPECT_NEAR(std::sqrt(inPark.pfTransform[0] * inPark.pfTransform[0] + inPark.pfTransform[1] * inPark.pfTransform[1] +
		inPark.pfTransform[2] * inPark.pfTransform[2]), 0.015f, 1e-6f) << "five times larger in the park";
}

TEST_F(WorldOverlayTest, TheFloatingTextPassLightsTheNearestAndDrawsEachLabelOnce)
{
	LookAlongX();
	// The four stand 28, 6, about 8.06 and 11 units away. Only the second and third are near
	// enough to be lit, and the nearer must win although it was neither the first nor the last
	// added.
	Add(VL::Vec3(28.0f, 2.0f, 0.0f));
	WorldOverlay::Element* pNear = Add(VL::Vec3(6.0f, 2.0f, 0.0f));
	Add(VL::Vec3(8.0f, 2.0f, 1.0f));
	Add(VL::Vec3(11.0f, 2.0f, 0.0f));
	pOverlay->bShown = 1;
	pOverlay->fFade = 1.0f;
	// Set to something other than 0 so that the reset by the pass can be seen.
	pOverlay->fBrightestLevel = 0.7f;
	pOverlay->RenderFloatingTextOverlay();
	EXPECT_EQ(pOverlay->pLitMarker, pNear);
	EXPECT_EQ(WorldOverlay::s_nDrawCalls, 3) << "the one 28 units away is not drawn";
	EXPECT_EQ(pOverlay->fBrightestLevel, 0.0f) << "the pass starts the alert level afresh";
	EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
	EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));

	// Hidden: nothing is a candidate, and the next drawn frame forgets the lit marker.
	pOverlay->bShown = 0;
	// The fade is still 1, so the pass runs in full although the overlay is hidden. That is what
	// lets it drop the lit marker while the labels fade out.
	pOverlay->RenderFloatingTextOverlay();
	EXPECT_EQ(pOverlay->pLitMarker, nullptr);

	// Faded out: nothing is drawn and nothing changes.
	pOverlay->pLitMarker = pNear;
	pOverlay->fBrightestLevel = 0.4f;
	pOverlay->fFade = 0.0f;
	// The earlier passes left the depth test on. Turning it off here shows whether a faded-out
	// pass touches the GL state before it returns.
	glDisable(GL_DEPTH_TEST);
	WorldOverlay::s_nDrawCalls = 0;
	pOverlay->RenderFloatingTextOverlay();
	EXPECT_EQ(WorldOverlay::s_nDrawCalls, 0);
	EXPECT_EQ(pOverlay->pLitMarker, pNear);
	EXPECT_EQ(pOverlay->fBrightestLevel, 0.4f);
	EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST)) << "left as it was";
}

// A label turns towards the view as fast at any frame rate: once per 60 Hz refresh of real time, so
// two frames of 120 Hz (none and one refresh) turn it as far as one frame of 60 Hz, and a frame of
// 30 Hz (two) as far as two.
TEST_F(WorldOverlayTest, ALabelTurnsOncePerRefreshOfRealTime)
{
	LookAlongX();
	// Off to the side of the view, so that a label facing +x at first has some way to turn.
	WorldOverlay::Element* pLabel = Add(VL::Vec3(6.0f, 2.0f, 3.0f));
	pOverlay->bShown = 1;
	pOverlay->fFade = 1.0f;
	pOverlay->RenderFloatingTextOverlay(1);
	const VL::Vec3 v3AfterOne = pLabel->v3Facing;
	pOverlay->RenderFloatingTextOverlay(1);
	const VL::Vec3 v3AfterTwo = pLabel->v3Facing;
	// Without this the comparisons below could pass with a label that had already finished turning
	// or never moved.
	ASSERT_GT((v3AfterTwo - v3AfterOne).Length(), 1e-3f) << "the label is still turning";

	pLabel->v3Facing = VL::k_v3UnitX;
	pOverlay->RenderFloatingTextOverlay(0);
	EXPECT_EQ(pLabel->v3Facing, VL::k_v3UnitX) << "a frame shorter than a refresh turns nothing yet";
	pOverlay->RenderFloatingTextOverlay(1);
	// Compared exactly: a call for two refreshes has to repeat the single step twice. One step of
	// double size would end at a slightly different direction.
	EXPECT_EQ(pLabel->v3Facing, v3AfterOne);
	pLabel->v3Facing = VL::k_v3UnitX;
	pOverlay->RenderFloatingTextOverlay(2);
	EXPECT_EQ(pLabel->v3Facing, v3AfterTwo);
}

// The frame's draws: the squares on the ground, and a lit label near the top left of the view.
TEST_F(WorldOverlayTest, TheSquaresAndALitLabelShowWhereTheyBelong)
{
	camera.transform = LookAt(VL::Vec3(0.0f, 12.0f, -12.0f), VL::Vec3(0.0f, 0.0f, 0.0f));
	WorldOverlay::Element* pMarker = Add(VL::Vec3(0.0f, 1.0f, 0.0f));
	float pfView[16];
	const VL::Mat33& r = camera.transform.m33Rotation;
	const VL::Vec3& e = camera.transform.v3Translation;
	// The view matrix is the inverse of the camera's frame, in column order. For a rotation the
	// inverse is the transpose, so right, up and back run across the columns, and the last column
	// is the eye's position measured along each of them and negated.
	const float pfViewRows[16] = {r[0].x, r[1].x, r[2].x, 0.0f, r[0].y, r[1].y, r[2].y, 0.0f, r[0].z, r[1].z, r[2].z, 0.0f,
		-r[0].Dot(e), -r[1].Dot(e), -r[2].Dot(e), 1.0f};
	std::copy_n(pfViewRows, 16, pfView);
	// A field of view of 100 degrees gives f = 1 / tan(50 degrees), about 0.84. It serves both
	// axes because the target is square. The depth terms correspond to a near plane at 1 and a far
	// plane near 5000.
	const float f = 1.0f / std::tan(100.0f * k_fPi / 360.0f);
	const float pfProjection[16] = {f, 0, 0, 0, 0, f, 0, 0, 0, 0, -1.0004f, -1.0f, 0, 0, -2.0004f, 0};
	std::copy_n(pfProjection, 16, MatrixStack_GetTop(eMatrixStack_Projection));
	std::copy_n(pfView, 16, MatrixStack_GetTop(eMatrixStack_ModelView));

	glEnable(GL_DEPTH_TEST);
	pOverlay->RenderGroundOverlay();
	EXPECT_EQ(WorldOverlay::s_nDrawCalls, 1);
	EXPECT_EQ(MatrixStack_GetMode(), eMatrixStack_ModelView);
	const std::vector<Rgba> squares = target.ReadPixels();
	// Rows are counted from the bottom, so row 64, column 64 is the middle, where the camera looks
	// at the origin. The marker drops from height 1 to the ground there. The threshold is low
	// because the square is translucent.
	const Rgba centre = squares[size_t(64 * 128 + 64)];
	EXPECT_GT(centre.r + centre.g + centre.b, 30) << "the marker's square is at the centre of the view";
	EXPECT_TRUE(PixelNear(squares[size_t(2 * 128 + 2)], Rgba{0, 0, 0, 255})) << "and nothing in the corner";

	// Lit: its label at the view's top left, drawn once the glyphs are in the atlas.
	pMarker->fAlpha = 1.0f;
	pOverlay->fFade = 1.0f;
	// This pass only makes the font ask for the glyphs it lacks. UpdateCache puts them into the
	// atlas, and the clear removes the ground square and anything drawn so far, so that the second
	// pass alone is judged.
	pOverlay->RenderFloatingTextOverlay();
	g_pUiFont->UpdateCache();
	glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
	pOverlay->RenderFloatingTextOverlay();
	const std::vector<Rgba> label = target.ReadPixels();
	int nTopLeft = 0, nElsewhere = 0;
	for (int y = 0; y < 128; ++y)
		for (int x = 0; x < 128; ++x)
		{
			const Rgba& p = label[size_t(y * 128 + x)];
			// A sum above 150 of 765 counts as text. With rows counted from the bottom, y from 64
			// up is the upper half.
			if (p.r + p.g + p.b > 150)
				++(x < 64 && y >= 64 ? nTopLeft : nElsewhere);
		}
	EXPECT_GT(nTopLeft, 10);
	EXPECT_EQ(nElsewhere, 0);
}

TEST_F(WorldOverlayTest, StepsAndDrawsAllocateNothing)
{
	if (!HeapCounter_OwnAvailable())
		GTEST_SKIP() << "needs an AddressSanitizer build to tell the program's allocations apart";
	LookAlongX();
	// A full overlay, at 6 to 25 units ahead and so within drawing range, which makes the measured
	// frames carry as many labels as they can.
	for (int i = 0; i < 20; ++i)
		Add(VL::Vec3(6.0f + float(i), 2.0f, float(i % 3)));
	pOverlay->bShown = 1;
	pOverlay->fFade = 1.0f;
	// A first frame puts the labels' glyphs into the atlas (and lets the driver build what it builds
	// at a program's first draw).
	pOverlay->RenderGroundOverlay();
	pOverlay->RenderFloatingTextOverlay();
	g_pUiFont->UpdateCache();
	pOverlay->RenderGroundOverlay();
	pOverlay->RenderFloatingTextOverlay();
	// Reading the error also clears it, so each of these checks speaks only for the calls made
	// since the one before.
	EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
	pOverlay->RenderGroundOverlay();
	EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "ground";
	pOverlay->RenderFloatingTextOverlay();
	EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "labels";
	HeapCounter_StartOwn();
	for (int i = 0; i < 3; ++i)
	{
		pOverlay->Update(0.016f);
		pOverlay->RenderGroundOverlay();
		pOverlay->RenderFloatingTextOverlay();
	}
	// Counting stops before the check, so that nothing the check or its message allocates is
	// included.
	const int nOwn = HeapCounter_StopOwn();
	EXPECT_EQ(nOwn, 0) << HeapCounter_DescribeOwn(0);
}

// The markers of the current park as the game sets them up.
class WorldOverlaySetUp : public WorldOverlayTest
{
protected:
	void SetUp() override
	{
		WorldOverlayTest::SetUp();
		VlServer_ResetState();
		// Requests now end in the fake transport, where a test can read the last one. The base
		// TearDown takes it away again while this object still exists.
		VlServer_SetTransport(&transport);
		g_eCurrentWorld = 0;
		// Realistic mode shows no mission markers.
		g_realism.bRealistic = 0;
	}

	static std::wstring MissionText(int nMission)
	{
		// A mission's label is text 249, a colon without a space, and the mission's own name.
		std::wstring s = g_localisationManager.GetText(249).GetChars();
		return s + L":" + g_localisationManager.GetText(g_pWorldInfo[0].pMissionList[nMission].nId).GetChars();
	}

	static VL::Vec3 Start(int nMission) { return g_pWorldInfo[0].pMissionList[nMission].startFrame.v3Translation; }

	// A demonstration file in the documents folder whose run starts at v3Start; nWord 0 is ours.
	bool WriteDemonstration(int nMission, const VL::Vec3& v3Start, int32_t nWord = 0) const
	{
		std::vector<uint8_t> block(200, 0);
		const float pfStart[3] = {v3Start.x, v3Start.y, v3Start.z};
		// The start position is three floats at byte 64 of the block. The rest stays zero.
		std::memcpy(block.data() + 64, pfStart, sizeof(pfStart));
		const std::string sPath = temp.sDocuments + "/" + g_pWorldInfo[0].pMissionList[nMission].szDemoFile;
		if (nWord == 0)
			return DemonstrationFile_Write(sPath.c_str(), block.data(), block.size());
		File file;
		if (!file.LoadFromPath(sPath.c_str(), File::eModeWrite))
			return false;
		// Both flags are set before the first write so that they cover the leading word too. The
		// file then ends in a matching checksum, and the word alone marks it as foreign.
		file.bScramble = true;
		file.bCheckSum = true;
		file.WriteS32(nWord);
		file.Write(block.data(), int(block.size()));
		file.WriteCheckSum();
		return file.Close();
	}

	FakeTransport transport;
};

TEST_F(WorldOverlaySetUp, TheFirstParkHasItsOwnMarkerAndSixUnwonMissions)
{
	// Ranks 4 and 3 lie on either side of the medal limit: mission 1 loses its marker and mission
	// 3 keeps it.
	g_stats.aWorld[0].pMissions[1].nRank = 4;   // a medal: no marker
	g_stats.aWorld[0].pMissions[3].nRank = 3;   // no medal yet
	g_videoChallengeList.nCount = 3;
	// The game ships demonstrations of these missions, which would move their markers: here there
	// are none anywhere.
	const std::string sEmptyBundle = temp.sRoot + "/empty-bundle";
	std::filesystem::create_directories(sEmptyBundle);
	Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), sEmptyBundle.c_str());
	g_game.WorldOverlayInitialise();
	Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), temp.sBundle.c_str());

	const std::vector<const WorldOverlay::Element*> markers = Markers(*pOverlay);
	ASSERT_EQ(markers.size(), 7u);
	EXPECT_EQ(markers[0]->eKind, WorldOverlay::eElementPlain);
	EXPECT_EQ(markers[0]->v3Position, VL::Vec3(51.588627f, -15.05074f, 21.158504f));
	EXPECT_EQ(std::wstring(markers[0]->text.GetChars()), std::wstring(g_localisationManager.GetText(274).GetChars()));
	EXPECT_EQ(markers[0]->pUser, nullptr);
	// Leaving out mission 1 brings in mission 6. The damaged-file case in the next test has
	// nothing won and also ends with six mission markers, so a won mission gives up its place to a
	// later one.
	const int anMissions[6] = {0, 2, 3, 4, 5, 6};
	for (int i = 0; i < 6; ++i)
	{
		const WorldOverlay::Element& marker = *markers[size_t(i + 1)];
		EXPECT_EQ(marker.eKind, WorldOverlay::eElementMission) << i;
		// The mission's number itself is stored in the pointer, which must never be followed.
		// Mission 0 therefore looks the same as the null of the park's own marker, and only eKind
		// tells them apart.
		EXPECT_EQ(marker.pUser, reinterpret_cast<void*>(intptr_t(anMissions[i]))) << i;
		EXPECT_EQ(std::wstring(marker.text.GetChars()), MissionText(anMissions[i])) << i;
		EXPECT_EQ(marker.v3Position, Start(anMissions[i])) << i << ": no demonstration file anywhere";
	}

	// Emptied when the request goes out, before any reply, so that challenges of another park
	// cannot linger.
	EXPECT_EQ(g_videoChallengeList.nCount, 0);
	ASSERT_NE(transport.Last(), nullptr);
	EXPECT_NE(transport.Last()->request.sUrl.find("/getVideoChallenges.php"), std::string::npos);
	EXPECT_EQ(transport.BodyText(*transport.Last()), "gameId=0&level=0&platformId=0");
}

TEST_F(WorldOverlaySetUp, ADemonstrationGivesItsStartAndOneNotOursEndsTheSetUp)
{
	ASSERT_TRUE(WriteDemonstration(2, VL::Vec3(1.0f, 2.0f, 3.0f)));
	// The word 5 makes mission 3's file foreign. The set-up stops there for good: missions after
	// it get no marker, and the request for video challenges, which comes last, is not sent.
	ASSERT_TRUE(WriteDemonstration(3, VL::Vec3(7.0f, 8.0f, 9.0f), 5));
	g_videoChallengeList.nCount = 3;
	g_game.WorldOverlayInitialise();
	const std::vector<const WorldOverlay::Element*> markers = Markers(*pOverlay);
	ASSERT_EQ(markers.size(), 4u) << "the park's own marker and missions 0 to 2; none from the foreign file on";
	EXPECT_EQ(markers[3]->v3Position, VL::Vec3(1.0f, 2.0f, 3.0f));
	EXPECT_EQ(markers[3]->pUser, reinterpret_cast<void*>(intptr_t(2)));
	EXPECT_EQ(transport.Last(), nullptr) << "no video challenges asked for";
	EXPECT_EQ(g_videoChallengeList.nCount, 3) << "nor the list emptied";

	// A damaged demonstration keeps the mission's own start and the set-up goes on.
	ASSERT_TRUE(WriteDemonstration(3, VL::Vec3(7.0f, 8.0f, 9.0f)));
	const std::string sPath = temp.sDocuments + "/" + g_pWorldInfo[0].pMissionList[3].szDemoFile;
	// Cutting off the last byte damages the end of an otherwise good file. Unlike a foreign file,
	// this costs only the start position it would have given.
	std::filesystem::resize_file(sPath, std::filesystem::file_size(sPath) - 1);
	g_game.WorldOverlayInitialise();
	const std::vector<const WorldOverlay::Element*> again = Markers(*pOverlay);
	ASSERT_EQ(again.size(), 7u);
	EXPECT_EQ(again[4]->v3Position, Start(3));
	ASSERT_NE(transport.Last(), nullptr);
	EXPECT_NE(transport.Last()->request.sUrl.find("/getVideoChallenges.php"), std::string::npos);
}

TEST_F(WorldOverlaySetUp, RealisticModeShowsNoMissionsAndASecondSetUpStartsAfresh)
{
	g_game.WorldOverlayInitialise();
	// Changed by hand so that the second set-up has something to reset. Realistic mode then leaves
	// only the park's own marker: 1 element used, 19 free and 6 indices.
	pOverlay->bShown = 1;
	pOverlay->fFade = 0.5f;
	g_realism.bRealistic = 1;
	g_game.WorldOverlayInitialise();
	EXPECT_EQ(CountList(pOverlay->pUsedList), 1);
	EXPECT_EQ(CountList(pOverlay->pFreeList), 19);
	EXPECT_EQ(pOverlay->nIndices, 6);
	EXPECT_EQ(pOverlay->bShown, 0);
	EXPECT_EQ(pOverlay->fFade, 0.0f);
}

TEST_F(WorldOverlaySetUp, AnotherParkHasNoMarkerOfItsOwnAndAsksForItsVideos)
{
	g_eCurrentWorld = 3;
	g_game.WorldOverlayInitialise();
	for (const WorldOverlay::Element* pMarker : Markers(*pOverlay))
		EXPECT_EQ(pMarker->eKind, WorldOverlay::eElementMission);
	// Only an upper limit, as this park's number of missions is not fixed here. The level in the
	// request must follow g_eCurrentWorld.
	EXPECT_LE(CountList(pOverlay->pUsedList), 6);
	ASSERT_NE(transport.Last(), nullptr);
	EXPECT_EQ(transport.BodyText(*transport.Last()), "gameId=0&level=3&platformId=0");
}

}
