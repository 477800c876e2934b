/*
 * Checks how the game builds its hand and how it places the board at first start. The hand tests
 * call CreateHand on the global game object and then look at what it left there: mesh, textures,
 * held frame and shader. A file in the documents folder takes the place of the one in the build's
 * bundle, so a test chooses its input by writing there or leaving the folder empty. The game
 * object outlives every test, which is why each puts back what it changed.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "board/DynamicObjectSkateboard.h"
#include "board/Hand.h"
#include "game/camera/Camera.h"
#include "game/frame/Game.h"
#include "game/missions/CheckPoint.h"
#include "media/Texture.h"
#include "media/VertexBuffer.h"
#include "platform/Folders.h"
#include "support/GLTest.h"
#include "support/TempFolders.h"
#include "support/TestBuild.h"

namespace
{

// The hand step with the documents in a temporary folder and the build's own bundle behind it.
class GameHand : public GLTest
{
protected:
	// The base set-up runs first and the base tear-down last, so the hand is released while what
	// GLTest provides is still in place.
	void SetUp() override
	{
		GLTest::SetUp();
		Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), TestBuild_BinaryDir());
		nSavedClass = g_game.nPerformanceClass;
	}

	void TearDown() override
	{
		// An ASSERT can leave a test at any point, so the hand is released here and not at the end
		// of the test body.
		if (g_game.pHand)
		{
			g_game.pHand->Release();
			delete g_game.pHand;
			g_game.pHand = nullptr;
		}
		g_game.nPerformanceClass = nSavedClass;
		Folders_Reset();
		GLTest::TearDown();
	}

	TempFolders temp;
	int32_t nSavedClass = 4;
};

TEST_F(GameHand, ReadsTheShippedHand)
{
	g_game.CreateHand();
	const Hand* pHand = g_game.pHand;
	ASSERT_NE(pHand, nullptr);
	ASSERT_NE(pHand->pVertexBuffer, nullptr);
	EXPECT_GT(pHand->nVertexCount, 300);
	EXPECT_LT(pHand->nVertexCount, 500);
	ASSERT_GT(pHand->nIndexCount, pHand->nVertexCount);
	// An index equal to the vertex count is already out of range; the loop stops at the first bad
	// one and prints its position.
	for (int32_t i = 0; i < pHand->nIndexCount; ++i)
		ASSERT_LT(pHand->pIndices[i], pHand->nVertexCount) << i;
	// Shaped for the grab: the palm rises above the rim, the fingers reach in over the deck's top
	// (within a board's half width) and the thumb under it.
	float pfMin[3] = {1e9f, 1e9f, 1e9f};
	// The bounds start inside out, so the first vertex replaces both. Positions are packed x, y,
	// z, and i % 3 picks the axis.
	float pfMax[3] = {-1e9f, -1e9f, -1e9f};
	for (int32_t i = 0; i < pHand->nVertexCount * 3; ++i)
	{
		pfMin[i % 3] = std::min(pfMin[i % 3], pHand->pfVertexPositions[i]);
		pfMax[i % 3] = std::max(pfMax[i % 3], pHand->pfVertexPositions[i]);
	}
	EXPECT_LT(pfMin[1], -1.0f);
	EXPECT_GT(pfMax[1], 0.72f);
	EXPECT_GT(pfMax[2], 0.3f);
	EXPECT_LT(pfMax[2], 1.05f);
	EXPECT_LT(pfMax[0] - pfMin[0], 1.2f);
	for (const Texture* pMap : {pHand->pNormalMap, pHand->pDiffuseMap, pHand->pWearSpecAoMap})
	{
		ASSERT_NE(pMap, nullptr);
		EXPECT_NE(pMap->nId, Texture::k_nNoTexture);
		EXPECT_EQ(pMap->nWidth, 128);
		EXPECT_EQ(pMap->nHeight, 128);
	}
	EXPECT_TRUE(pHand->mFrameHeld.m33Rotation.row[0] == VL::Vec3(1.0f, 0.0f, 0.0f));
	EXPECT_EQ(pHand->bHolding, 0);
}

TEST_F(GameHand, ADocumentsHandOfAnotherVersionLeavesNoMeshButAShader)
{
	std::string sBytes = "OMSH";
	// Twenty bytes in all: the four letters, then the words 2, 0, 0, 0. The bundle's good hand is
	// not used instead, since the mesh stays null, yet the shader must still be built.
	const int32_t pnWords[] = {2, 0, 0, 0};
	sBytes.append(reinterpret_cast<const char*>(pnWords), sizeof pnWords);
	ASSERT_TRUE(temp.WriteDocument("hand.bin", sBytes));
	g_game.CreateHand();
	const Hand* pHand = g_game.pHand;
	ASSERT_NE(pHand, nullptr);
	EXPECT_EQ(pHand->pVertexBuffer, nullptr);
	EXPECT_EQ(pHand->nIndexCount, 0);
	EXPECT_EQ(pHand->pNormalMap, nullptr);
	EXPECT_EQ(pHand->pDiffuseMap, nullptr);
	EXPECT_EQ(pHand->pWearSpecAoMap, nullptr);
	ASSERT_NE(pHand->pShader, nullptr);
	EXPECT_NE(pHand->pShader->nProgram, 0u);
}

TEST_F(GameHand, TakesItsShaderSlotByPerformanceClass)
{
	struct Case { int32_t nClass; bool bHigh; };
	for (const Case& c : {Case{1, false}, Case{2, false}, Case{3, true}, Case{4, true}})
	{
		g_game.nPerformanceClass = c.nClass;
		g_game.CreateHand();
		Hand* pHand = g_game.pHand;
		ASSERT_NE(pHand, nullptr);
		EXPECT_EQ(pHand->pShader, c.bHigh ? pHand->pShaderFull : pHand->pShaderFast) << c.nClass;
		// Just one of the two slots is filled: the fast one for classes 1 and 2, the full one for
		// 3 and 4.
		EXPECT_EQ(c.bHigh ? pHand->pShaderFast : pHand->pShaderFull, nullptr) << c.nClass;
		EXPECT_NE(pHand->pShader, nullptr) << c.nClass;
		pHand->Release();
		delete pHand;
		// Cleared so that the next pass starts without a hand and TearDown does not release this
		// one a second time.
		g_game.pHand = nullptr;
	}
}

TEST(FirstBoardPlace, KeepsTheRotationAtFiveUpAndTakesTheCheckpoints)
{
	VL::DynamicObjectSkateboard body;
	VL::Mat33 m33Turn;
	// A turn other than the identity, so that a placement which reset the rotation would show.
	m33Turn.SetRotation(VL::Vec3(0.0f, 1.0f, 0.0f), 0.7f);
	body.SetFrame(VL::MFrame(m33Turn, VL::Vec3(30.0f, -2.0f, 8.0f)));
	Camera camera;
	const VL::MFrame cameraBefore = camera.transform;
	g_pDynamicObjectSkateboard = &body;
	g_pCamera = &camera;
	g_checkPointTransfrom = VL::MFrame();
	g_firstCheckPointTransfrom = VL::MFrame();

	g_game.PlaceBoardAtFirstStart();

	EXPECT_EQ(body.frame.v3Translation, VL::Vec3(0.0f, 5.0f, 0.0f));
	for (int i = 0; i < 3; ++i)
		EXPECT_EQ(body.frame.m33Rotation.row[i], m33Turn.row[i]) << i;
	EXPECT_EQ(g_checkPointTransfrom.v3Translation, VL::Vec3(0.0f, 5.0f, 0.0f));
	EXPECT_EQ(g_firstCheckPointTransfrom.v3Translation, g_checkPointTransfrom.v3Translation);
	for (int i = 0; i < 3; ++i)
		EXPECT_EQ(g_firstCheckPointTransfrom.m33Rotation.row[i], g_checkPointTransfrom.m33Rotation.row[i]) << i;
	EXPECT_NE(camera.transform.v3Translation, cameraBefore.v3Translation) << "the camera stepped once";

	// Both globals point at locals of this test and must be cleared before those go out of scope.
	// The checks above are all EXPECT, so this point is reached even when one fails.
	g_pCamera = nullptr;
	g_pDynamicObjectSkateboard = nullptr;
	g_checkPointTransfrom = VL::MFrame();
	g_firstCheckPointTransfrom = VL::MFrame();
}

}
