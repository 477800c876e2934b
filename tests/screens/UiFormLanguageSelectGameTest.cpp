// The language screen in the running game: the choice confirmed there is carried out by the game's
// first play frame once the screens have gone.
#include "../game/GameStartUpFixture.h"

#include "LanguageTables.h"
#include "game/frame/GameFrame.h"
#include "game/frame/OptionsFile.h"
#include "game/frame/StartUp.h"
#include "media/LocalisationManager.h"
#include "screens/ScreenFactories.h"
#include "screens/UiFormLanguageSelect.h"
#include "screens/UiFormPopupYesOrNo.h"
#include "screens/UiManager.h"
#include "ui/UiFont.h"
#include "world/WorldInfo.h"

#include <gtest/gtest.h>

namespace
{

// Each test starts after the whole start-up has run, with g_nFirstUpdate at 0, and from then on
// drives the game through g_game.Update.
class LanguageScreenInTheGame : public GameStartUp
{
protected:
	void SetUp() override
	{
		GameStartUp::SetUp();
		ASSERT_TRUE(LanguageTables_Pack(temp, "japanese", {{1, "戻る"}}));
		g_game.Initialise();
		g_nFirstUpdate = 3;
		g_startUpStates.s_nInitialiseUpdateState = 1;
		// The bound turns a start-up that never finishes into a failed assertion below instead of
		// an endless loop.
		for (int i = 0; i < 3000 && g_nFirstUpdate != 0; ++i)
			g_game.Update(16);
		ASSERT_EQ(g_nFirstUpdate, 0);
	}

	void TearDown() override
	{
		// These globals outlive the test. A request left pending would be carried out by the first
		// play frame of a later one.
		g_game.bLanguageChangePending = 0;
		g_game.nLanguage = -1;
		UiFormLanguageSelect::m_langSelected = LocalisationManager::eLanguageEnglish;
		g_game.Finalise();
		g_startUpStates = StartUpStates();
		g_nFirstUpdate = 3;
		g_eGameMode = eGameModeStartUp;
		g_eCurrentWorld = -1;
		g_localisationManager.SetLanguage(LocalisationManager::eLanguageEnglish);
		GameStartUp::TearDown();
	}

	// Updates until the top screen is the factory's and open; null when it never is.
	static UiForm* UpdateUntilOpen(UiFormFactory* pFactory)
	{
		for (int n = 0; n < 200; ++n)
		{
			g_game.Update(16);
			UiForm* pTop = g_pUiManager->GetTopForm();
			// Being on top is not enough: a screen still sliding in is already the top form, so
			// its state is checked as well.
			if (pTop && pTop->pIdentity == pFactory && pTop->nState == UiForm::eState_Open)
				return pTop;
		}
		return nullptr;
	}
};

}

TEST_F(LanguageScreenInTheGame, AConfirmedChoiceIsCarriedOutAtTheNextUpdate)
{
	ASSERT_NE(g_pUiManager, nullptr);
	g_game.GoToMenuFromGame(&FormFactory_LanguageSelect);
	auto* pScreen = static_cast<UiFormLanguageSelect*>(UpdateUntilOpen(&FormFactory_LanguageSelect));
	ASSERT_NE(pScreen, nullptr);
	UiControlButton& japanese = pScreen->aRows[4].button;
	ASSERT_NE(japanese.pParent, nullptr) << "the test's Japanese table is offered";
	// The handler is called directly, with no updates in between, so the question is on top by the
	// next line.
	japanese.pfnClicked(&japanese);
	auto* pQuestion = dynamic_cast<UiFormPopupYesOrNo*>(g_pUiManager->GetTopForm());
	ASSERT_NE(pQuestion, nullptr);
	pQuestion->yesButton.pfnClicked(&pQuestion->yesButton);
	ASSERT_EQ(g_game.bLanguageChangePending, 1);
	// 8 is eLanguageJapanese as a number.
	ASSERT_EQ(g_game.nPendingLanguage, 8);

	// The screens slide away, play resumes, and the first play frame switches.
	int nUpdates = 0;
	while (g_game.bLanguageChangePending && nUpdates < 120)
	{
		// The mode is read before the update because the update can change it. Only an update that
		// begins in play has to clear the request; one that merely ends in play may leave it for
		// the next.
		const bool bPlaying = g_eGameMode == eGameModePlay;
		g_game.Update(16);
		++nUpdates;
		if (bPlaying)
		{
			EXPECT_EQ(g_game.bLanguageChangePending, 0) << "a play frame left the request waiting";
		}
	}
	EXPECT_EQ(g_game.bLanguageChangePending, 0);
	EXPECT_LT(nUpdates, 40);
	EXPECT_EQ(g_localisationManager.eLanguage, LocalisationManager::eLanguageJapanese);
	EXPECT_EQ(g_localisationManager.GetText(1).GetLength(), 2u) << "the Japanese table";
	EXPECT_EQ(g_localisationManager.GetText(1).GetChars()[0], L'戻');
	// Overwritten so that the 8 expected below can come only from the options file.
	g_game.nLanguage = -1;
	ASSERT_TRUE(OptionsFile_Read());
	EXPECT_EQ(g_game.nLanguage, 8) << "saved in the options";
	ASSERT_NE(g_pUiFont, nullptr);
	EXPECT_EQ(g_pUiFont->nMarginBottom, 142) << "the CJK configuration";
	EXPECT_EQ(g_pUiManager->pDefaultFont, g_pUiFont);
	// Further updates show that no screen comes back and play goes on after the switch.
	for (int n = 0; n < 60; ++n)
		g_game.Update(16);
	EXPECT_EQ(g_pUiManager->GetTopForm(), nullptr);
	EXPECT_EQ(g_eGameMode, eGameModePlay);
}
