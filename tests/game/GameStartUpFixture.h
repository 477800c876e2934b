#pragma once

// Start-up as the game runs it, with the game's own resources (the build tree is the bundle) and a
// private documents folder, on a 64 x 96 framebuffer, the system language English (LANG=C).
// Every test ends with the game's shut-down, so what start-up made is released again.

#include "engine/Allocation.h"
#include "game/control/TouchPanel.h"
#include "game/frame/Game.h"
#include "media/PageWarmer.h"
#include "media/Texture.h"
#include "online/VlServer.h"
#include "platform/Folders.h"
#include "support/GLTest.h"
#include "support/SampleHandles.h"
#include "support/TempFolders.h"
#include "support/TestBuild.h"
#include "ui/UiRenderer.h"
#include "world/World.h"

#include <cstdlib>

class GameStartUp : public GLTest
{
protected:
	void SetUp() override
	{
		GLTest::SetUp();
		Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), TestBuild_BinaryDir());
		for (const char* szName : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
			unsetenv(szName);
		setenv("LANG", "C", 1);
		g_game.nFramebufferWidth = 64;
		g_game.nFramebufferHeight = 96;
		g_game.nDeviceKind = 0;
		// Loads warm pages and take texture steps for a time a call, which depends on the machine:
		// here every call takes its fixed share, so the calls a test counts are the same everywhere.
		nSavedWarmTime = PageWarmer::s_nMicrosecondsPerCall;
		nSavedTextureTime = World::s_nTextureMicrosecondsPerCall;
		PageWarmer::s_nMicrosecondsPerCall = 0;
		World::s_nTextureMicrosecondsPerCall = 0;
		// The UI renderer is a singleton of the process, made on first use, not a thing of the game's.
		UiRenderer::GetInstance();
		// A shut-down first (safe without a start-up): whatever an earlier test of this process left
		// in the game's globals (a world, a board) goes now, not inside the counts this test takes.
		g_game.Finalise();
		nTexturesAtStart = Texture::s_nTextureCount;
		nEngineAllocationsAtStart = VL::s_nNumAllocationsUnFreed;
	}

	void TearDown() override
	{
		g_game.Finalise();
		// The shut-down deleted the mixer the start-up's samples were loaded into; their handles
		// would play whatever a later test's mixer holds in the same slots.
		SampleHandles_Forget();
		g_game.nDeviceKind = 0;
		// Start-up registers the game's hearing of server replies; no other test expects it.
		g_vlServerPostCompleteCallback = nullptr;
		// Start-up shapes the touch table after the framebuffer (a test's 0 x 0 one leaves it no
		// height, and every later tap would miss): it goes back to a fresh process's.
		g_touchPanel = TouchPanel();
		PageWarmer::s_nMicrosecondsPerCall = nSavedWarmTime;
		World::s_nTextureMicrosecondsPerCall = nSavedTextureTime;
		GLTest::TearDown();
	}

	std::string OptionsPath() const { return temp.sDocuments + "/options.bin"; }

	TempFolders temp;
	int nTexturesAtStart = 0;
	int32_t nEngineAllocationsAtStart = 0;
	int nSavedWarmTime = 0;
	int nSavedTextureTime = 0;
};
