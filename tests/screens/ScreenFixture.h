#pragma once

// The game's UI manager (640 x 960) on a headless context, with the Latin UI font, the built
// English texts and temporary folders, the progress record at its defaults, and helpers to drive
// screens one 0.016 s step at a time: open a factory's screen, tap a control, find the control
// that shows a text and read a control back (PopupSupport.h draws the open screens and reads the
// pixels back).

#include "game/frame/Game.h"
#include "game/frame/GameStep.h"
#include "game/frame/OptionsFile.h"
#include "game/frame/Realism.h"
#include "game/hud/Hud.h"
#include "game/hud/Tips.h"
#include "game/progress/Stats.h"
#include "media/LocalisationManager.h"
#include "screens/UiFormPopupYesOrNo.h"
#include "screens/UiFormZembra.h"
#include "screens/UiManager.h"
#include "support/GLTest.h"
#include "support/GameUiFont.h"
#include "ui/UiControlPanel.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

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
		if (g_stats.aWorld[0].pMissions == nullptr)
			g_stats.Initialise();
		g_stats.SetToDefaults();
		g_stats.nRevision = 0;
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
		g_eGameType = eTypeBefore;
		g_game.bCrashCam = nCrashBefore;
		g_game.fSoundFxVolume = fEffectsBefore;
		g_bCheatGlitches = bGlitchesBefore;
		g_realism.bRealistic = nRealisticBefore;
		g_tips = tipsBefore;
		UiFormPopupYesOrNo::s_strQuestion = questionBefore;
		UiFormPopupYesOrNo::s_pfnOnYesOrNo = pfnAnswerBefore;
		UiFormPopupYesOrNo::s_pUserData = pAnswerUserBefore;
		UiFormPopupYesOrNo::s_bWaitForClose = bWaitForCloseBefore;
		g_stats.SetToDefaults();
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

	// Opens the factory's screen as a row or play opens it (a transition without fade) and updates
	// until it is the open top screen; null when it never gets there.
	UiForm* Open(UiFormFactory* pFactory, int nMostSteps = 120)
	{
		pManager->TransitionToForm(pFactory, nullptr, false);
		return UpdateUntilOpen(pFactory, nMostSteps);
	}

	UiForm* UpdateUntilOpen(UiFormFactory* pFactory, int nMostSteps = 120)
	{
		for (int n = 0; n < nMostSteps; ++n)
		{
			pManager->Update(0.016f);
			UiForm* pTop = pManager->GetTopForm();
			if (pTop && pTop->pIdentity == pFactory && pTop->nState == UiForm::eState_Open)
				return pTop;
		}
		return nullptr;
	}

	// A finger pressed and lifted at the control's absolute centre. A control in a scrolling panel
	// is scrolled into the panel's view first, as the player would drag it there.
	void Tap(const UiControl& control)
	{
		ScrollIntoView(control);
		const UiRectangle rect = control.GetAbsoluteRectangle();
		const int x = rect.x + rect.width / 2, y = rect.y + rect.height / 2;
		pManager->OnMousePressed(x, y);
		pManager->OnMouseReleased(x, y);
	}

	static void ScrollIntoView(const UiControl& control)
	{
		for (UiControl* pAncestor = control.pParent; pAncestor; pAncestor = pAncestor->pParent)
		{
			auto* pPanel = dynamic_cast<UiControlPanel*>(pAncestor);
			if (!pPanel)
				continue;
			const UiRectangle view = pPanel->GetAbsoluteRectangle();
			const UiRectangle rect = control.GetAbsoluteRectangle();
			const int nCentre = rect.y + rect.height / 2;
			if (nCentre < view.y + 20 || nCentre > view.y + view.height - 20)
				pPanel->Scroll(0.0f, float(nCentre - (view.y + view.height / 2)), nullptr, nullptr);
			return;
		}
	}

	// Every control of the subtree, depth first in child order (children, then owned children).
	static void Collect(UiControl& root, std::vector<UiControl*>& controls)
	{
		controls.push_back(&root);
		for (UiControl* pChild : root.children)
			Collect(*pChild, controls);
		for (UiControl* pChild : root.ownedChildren)
			Collect(*pChild, controls);
	}

	static bool ShowsText(const UiControlLabel& label, int nTextId)
	{
		return Text(label.text) == Text(g_localisationManager.GetText(nTextId));
	}

	// The first label of the top screen (a button's caption included) that shows the text, or null.
	UiControlLabel* FindLabel(int nTextId) const
	{
		UiForm* pTop = pManager->GetTopForm();
		std::vector<UiControl*> controls;
		if (pTop)
			Collect(*pTop, controls);
		for (UiControl* pControl : controls)
		{
			auto* pLabel = dynamic_cast<UiControlLabel*>(pControl);
			if (pLabel && ShowsText(*pLabel, nTextId))
				return pLabel;
		}
		return nullptr;
	}

	// The first button of the top screen whose caption shows the text, or null.
	UiControlButton* FindButton(int nTextId) const
	{
		UiForm* pTop = pManager->GetTopForm();
		std::vector<UiControl*> controls;
		if (pTop)
			Collect(*pTop, controls);
		for (UiControl* pControl : controls)
		{
			auto* pButton = dynamic_cast<UiControlButton*>(pControl);
			if (pButton && pButton->pCaption && ShowsText(*pButton->pCaption, nTextId))
				return pButton;
		}
		return nullptr;
	}

	// What a control shows: its own alpha as its parent pushed it (a button's caption for a button).
	static float Alpha(const UiControl& control)
	{
		if (const auto* pButton = dynamic_cast<const UiControlButton*>(&control))
			return pButton->GetAlpha();
		return control.fAlpha;
	}

	static UiRectangle Rect(const UiControl& control) { return control.GetAbsoluteRectangle(); }

public:
	// The text of a label as a wide string.
	static std::wstring Text(const WString& text) { return std::wstring(text.GetChars(), text.GetLength()); }

protected:

	const GameMode eModeBefore = g_eGameMode;
	const Hud hudBefore = g_hud;
	const bool bLoopsBefore = g_bSoundLoopsOff;
	const GameType eTypeBefore = g_eGameType;
	const uint8_t nCrashBefore = g_game.bCrashCam;
	const float fEffectsBefore = g_game.fSoundFxVolume;
	const bool bGlitchesBefore = g_bCheatGlitches;
	const uint8_t nRealisticBefore = g_realism.bRealistic;
	const Tips tipsBefore = g_tips;
	// The last question asked and where its answer goes.
	const WString questionBefore = UiFormPopupYesOrNo::s_strQuestion;
	const UiFormPopupYesOrNo::AnswerCallback pfnAnswerBefore = UiFormPopupYesOrNo::s_pfnOnYesOrNo;
	void* const pAnswerUserBefore = UiFormPopupYesOrNo::s_pUserData;
	const bool bWaitForCloseBefore = UiFormPopupYesOrNo::s_bWaitForClose;
	TempFolders temp;
	std::unique_ptr<UiFont> pFont;
	std::unique_ptr<UiManager> pManager;
};
