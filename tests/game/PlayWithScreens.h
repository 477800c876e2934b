#pragma once

#include <gtest/gtest.h>

#include "../screens/ScreenFixture.h"
#include "BoardOnGround.h"
#include "board/RecentTricks.h"
#include "board/TrickState.h"
#include "game/camera/Camera.h"
#include "game/frame/GameFrame.h"
#include "game/frame/GameStep.h"
#include "game/hud/Hud.h"
#include "game/missions/MissionState.h"
#include "game/progress/Stats.h"
#include "game/replay/Replay.h"
#include "online/ChallengeInfo.h"
#include "ui/UiForm.h"
#include "world/WorldInfo.h"

// The game in play on flat ground with its UI manager, a camera, the replay rings, every HUD
// button, a fresh progress record in the temporary documents folder and no mission or challenge;
// what the tests change goes back afterwards.
class PlayWithScreens : public ScreenFixture
{
protected:
	void SetUp() override
	{
		ScreenFixture::SetUp();
		Replay_FinaliseBuffers();
		ASSERT_TRUE(Replay_InitialiseBuffers());
		Replay::Reset();
		ASSERT_TRUE(BoardOnGround_Create(pWorld, pGround, pBody));
		BoardOnGround_Place(*pBody, VL::Vec3(0.0f, 0.6f, 0.0f));
		g_pCamera = &camera;
		for (int b = 0; b < eHudButtonCount; ++b)
			g_ppHudButtons[b] = &aButtons[b];
		g_hud = Hud();
		g_stats.Initialise();
		// A test outside this fixture may have left a trick or grind in progress, which holds
		// results back.
		TrickState_Reset();
		ResetPlay();
	}

	void TearDown() override
	{
		ResetPlay();
		TrickState_Reset();
		for (HudButton*& pButton : g_ppHudButtons)
			pButton = nullptr;
		g_pCamera = nullptr;
		BoardOnGround_Destroy(pWorld, pGround, pBody);
		Replay_FinaliseBuffers();
		ScreenFixture::TearDown();
	}

	static void ResetPlay()
	{
		g_eGameMode = eGameModePlay;
		g_eGameType = eGameTypeFreeSkate;
		g_eCurrentWorld = -1;
		g_missionState = MissionState();
		g_challenge = ChallengeInfo();
		g_slsScoring = StreetLeagueScoring();
		g_fReadySetGoTime = 0.0f;
		g_fLevelTime = 0.0f;
		g_nScore = 0;
		g_nNextTutorial = 0;
		g_nNumWheelsOnGround = 0;
		g_bGhostAtEnd = false;
		g_fGhostTime = 0.0f;
		g_ghostTransform = VL::k_mFrameIdentity;
		g_ghostTransformInterpolated = VL::k_mFrameIdentity;
		g_game.pReplay = nullptr;
		g_game.nPlayTick = 0;
		g_game.runClockBackup = Game::RunClockBackup();
		g_game.nQueuedHighScores = 0;
		g_game.nQueuedHighScoreFirst = 0;
		Tricks_ClearRecentBuffer();
	}

	// The screen play was left for; null while play goes on.
	UiFormFactory* OpenedScreen() const
	{
		UiForm* pTop = pManager->GetTopForm();
		return pTop ? pTop->pIdentity : nullptr;
	}

	VL::Physics* pWorld = nullptr;
	VL::StaticObject* pGround = nullptr;
	VL::DynamicObjectSkateboard* pBody = nullptr;
	Camera camera;
	HudButton aButtons[eHudButtonCount];
};
