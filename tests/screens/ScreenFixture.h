#pragma once

// The game's UI manager on a headless context, with the Latin UI font and the built English
// texts, an empty progress record, and helpers to drive screens one 0.016 s step at a time.

#include "game/Game.h"
#include "game/GameStep.h"
#include "game/Hud.h"
#include "game/Stats.h"
#include "media/LocalisationManager.h"
#include "screens/UiFormZembra.h"
#include "screens/UiManager.h"
#include "support/GLTest.h"
#include "support/GameUiFont.h"

#include <gtest/gtest.h>

#include <memory>

class ScreenFixture : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(GLTest_MakeContextCurrent());
		pFont = GameUiFont_Make(temp);
		ASSERT_TRUE(pFont);
		g_localisationManager.SetFileName(LocalisationManager::eLanguageEnglish, "text/english.bin");
		g_localisationManager.SetLanguage(LocalisationManager::eLanguageEnglish);
		g_stats.nStarCredits = 0;
		g_stats.nStarCreditsOtherDevices = 0;
		pManager = std::make_unique<UiManager>(640, 960, pFont.get());
	}

	// A screen may leave play or resume it, which changes the game's mode, the HUD and the board's
	// loops: they go back as they were.
	void TearDown() override
	{
		pManager.reset();
		pFont.reset();
		g_eGameMode = eModeBefore;
		g_hud = hudBefore;
		g_bSoundLoopsOff = bLoopsBefore;
	}

	// Makes the screen the only one on the stack, open.
	template <class T> T* Push(T* pForm)
	{
		pManager->formStack.Append(pForm);
		pForm->nState = UiForm::eState_Open;
		return pForm;
	}

	void Steps(int nCount)
	{
		for (int n = 0; n < nCount; ++n)
			pManager->Update(0.016f);
	}

	// The text of a label as a wide string.
	static std::wstring Text(const WString& text) { return std::wstring(text.GetChars(), text.GetLength()); }

	const GameMode eModeBefore = g_eGameMode;
	const Hud hudBefore = g_hud;
	const bool bLoopsBefore = g_bSoundLoopsOff;
	TempFolders temp;
	std::unique_ptr<UiFont> pFont;
	std::unique_ptr<UiManager> pManager;
};
