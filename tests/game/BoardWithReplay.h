#pragma once

#include <gtest/gtest.h>

#include "BoardOnGround.h"
#include "board/Skateboard.h"
#include "engine/Allocation.h"
#include "game/camera/Camera.h"
#include "game/replay/Replay.h"
#include "game/replay/RewindNode.h"
#include "media/Texture.h"
#include "platform/Folders.h"
#include "support/GLTest.h"
#include "support/TempFolders.h"
#include "support/TestBuild.h"
#include "world/World.h"

// Every node of the rewind ring empty, the next one stored at 0.
inline void BoardWithReplay_ClearRewindRing()
{
	for (RewindNode& node : g_pRewindNodes)
		node = RewindNode();
	g_nCurrentRewindNode = 0;
}

// The real board on flat ground with the replay rings, an empty rewind ring and a camera; every
// test ends with them gone and checks that nothing was left behind.
class BoardWithReplay : public GLTest
{
protected:
	void SetUp() override
	{
		GLTest::SetUp();
		Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), TestBuild_BinaryDir());
		// The shader cache keeps its programs for the whole process: a first board fills it first.
		delete new Skateboard(nullptr, 4);
		// The replay rings are this fixture's own: rings an earlier test left are not counted.
		Replay_FinaliseBuffers();
		nTexturesAtStart = Texture::s_nTextureCount;
		nEngineAtStart = VL::s_nNumAllocationsUnFreed;
		ASSERT_TRUE(Replay_InitialiseBuffers());
		Replay::Reset();
		BoardWithReplay_ClearRewindRing();
		ASSERT_TRUE(BoardOnGround_Create(pWorld, pGround, pBody));
		g_pCamera = &camera;
	}
	void TearDown() override
	{
		g_pCamera = nullptr;
		BoardOnGround_Destroy(pWorld, pGround, pBody);
		Replay_FinaliseBuffers();
		BoardWithReplay_ClearRewindRing();
		EXPECT_EQ(Texture::s_nTextureCount, nTexturesAtStart);
		EXPECT_EQ(VL::s_nNumAllocationsUnFreed, nEngineAtStart);
		Folders_Reset();
		GLTest::TearDown();
	}

	TempFolders temp;
	World world{0};
	Camera camera;
	VL::Physics* pWorld = nullptr;
	VL::StaticObject* pGround = nullptr;
	VL::DynamicObjectSkateboard* pBody = nullptr;
	int nTexturesAtStart = 0;
	int nEngineAtStart = 0;
};
