#include "game/PlayWithScreens.h"

#include "LanguageTables.h"
#include "game/frame/OptionsFile.h"
#include "platform/Folders.h"
#include "screens/ScreenFactories.h"
#include "screens/UiFormLanguageSelect.h"
#include "screens/UiFormPopupYesOrNo.h"
#include "ui/UiAnimator.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{

using Language = LocalisationManager::Language;

// The language screen in play, every language slot named as start-up names them, and French and
// Japanese tables of the test's own in the documents folder (a slot's file there is found before
// the bundle's, so the shipped tables do not change what the tests see).
class UiFormLanguageSelectTest : public PlayWithScreens
{
protected:
	void SetUp() override
	{
		PlayWithScreens::SetUp();
		std::memcpy(aszNamesBefore, g_localisationManager.aszFileNames, sizeof(aszNamesBefore));
		for (int n = 0; n < LocalisationManager::eLanguageCount; ++n)
			g_localisationManager.SetFileName(Language(n), LocalisationManager::k_aszStandardFileNames[n]);
		ASSERT_TRUE(LanguageTables_Pack(temp, "french", {{1, "Retour"}}));
		ASSERT_TRUE(LanguageTables_Pack(temp, "japanese", {{1, "戻る"}}));
		UiFormLanguageSelect::m_langSelected = LocalisationManager::eLanguageEnglish;
		g_game.bLanguageChangePending = 0;
		g_game.nPendingLanguage = 0;
	}

	void TearDown() override
	{
		g_game.bLanguageChangePending = 0;
		g_game.nPendingLanguage = 0;
		g_game.nLanguage = nLanguageBefore;
		UiFormLanguageSelect::m_langSelected = LocalisationManager::eLanguageEnglish;
		std::memcpy(g_localisationManager.aszFileNames, aszNamesBefore, sizeof(aszNamesBefore));
		PlayWithScreens::TearDown();
		g_localisationManager.SetLanguage(LocalisationManager::eLanguageEnglish);
	}

	UiFormLanguageSelect* OpenLanguages()
	{
		return static_cast<UiFormLanguageSelect*>(Open(&FormFactory_LanguageSelect));
	}

	// The languages of the rows shown, top to bottom, each checked to stand 120 below the last.
	static std::vector<Language> ShownLanguages(UiFormLanguageSelect& screen)
	{
		static const Language k_aOrder[UiFormLanguageSelect::k_nRows] = {LocalisationManager::eLanguageEnglish,
			LocalisationManager::eLanguageFrench, LocalisationManager::eLanguageGerman,
			LocalisationManager::eLanguageIndonesian, LocalisationManager::eLanguageJapanese,
			LocalisationManager::eLanguageKorean, LocalisationManager::eLanguagePortuguese,
			LocalisationManager::eLanguageRussian, LocalisationManager::eLanguageSpanish,
			LocalisationManager::eLanguageSimplifiedChinese, LocalisationManager::eLanguageTraditionalChinese};
		std::vector<Language> shown;
		int y = 15;
		for (int i = 0; i < UiFormLanguageSelect::k_nRows; ++i)
		{
			const UiFormZembra::ButtonWidthDescription& row = screen.aRows[i];
			if (row.button.pParent == nullptr)
				continue;
			EXPECT_EQ(row.button.nY, y);
			EXPECT_TRUE(ShowsText(*row.button.pCaption, 1708 + i));
			EXPECT_TRUE(ShowsText(row.description, 1719 + i));
			y += 120;
			shown.push_back(k_aOrder[i]);
		}
		EXPECT_EQ(screen.pPanel->scrollMaximumOffset.y + screen.pPanel->nHeight, y + 200);
		return shown;
	}

	// The question once it has slid in; null when none is open.
	UiFormPopupYesOrNo* Question()
	{
		Steps(30);
		return dynamic_cast<UiFormPopupYesOrNo*>(pManager->GetTopForm());
	}

	char aszNamesBefore[LocalisationManager::eLanguageCount][LocalisationManager::k_nFileNameSize] = {};
	const int32_t nLanguageBefore = g_game.nLanguage;
};

}

TEST_F(UiFormLanguageSelectTest, EnglishInUseOffersTheOtherLanguagesWithATable)
{
	UiFormLanguageSelect* pScreen = OpenLanguages();
	ASSERT_NE(pScreen, nullptr);
	EXPECT_NE(FindLabel(1730), nullptr);
	EXPECT_EQ(ShownLanguages(*pScreen),
		(std::vector<Language>{LocalisationManager::eLanguageFrench, LocalisationManager::eLanguageJapanese}));
}

TEST_F(UiFormLanguageSelectTest, TheLanguageInUseIsTheOneLeftOut)
{
	g_localisationManager.SetLanguage(LocalisationManager::eLanguageFrench);
	ASSERT_EQ(Text(g_localisationManager.GetText(1)), L"Retour") << "the test's French table";
	UiFormLanguageSelect* pScreen = OpenLanguages();
	ASSERT_NE(pScreen, nullptr);
	EXPECT_EQ(ShownLanguages(*pScreen),
		(std::vector<Language>{LocalisationManager::eLanguageEnglish, LocalisationManager::eLanguageJapanese}));
}

// A language joins the list as soon as its file is there; a slot without a file name (language 2)
// or with a file that is missing never shows.
TEST_F(UiFormLanguageSelectTest, ALanguageIsOfferedOnlyWhenItsFileOpens)
{
	UiFormLanguageSelect* pScreen = OpenLanguages();
	ASSERT_NE(pScreen, nullptr);
	EXPECT_EQ(pScreen->aRows[2].button.pParent, nullptr) << "German without a file";

	ASSERT_TRUE(LanguageTables_Pack(temp, "german"));
	g_localisationManager.SetFileName(LocalisationManager::eLanguageNone, "text/german.bin");
	pManager->TransitionToForm(&FormFactory_Invalid, nullptr, false);
	Steps(40);
	pScreen = OpenLanguages();
	ASSERT_NE(pScreen, nullptr);
	EXPECT_EQ(ShownLanguages(*pScreen), (std::vector<Language>{LocalisationManager::eLanguageFrench,
		LocalisationManager::eLanguageGerman, LocalisationManager::eLanguageJapanese}));
}

// No keeps everything as it was (the choice is only remembered); yes asks the game loop for the
// language and returns to play, with no screen built in the old texts.
TEST_F(UiFormLanguageSelectTest, ConfirmingRequestsTheLanguageAndResumesPlay)
{
	g_eGameMode = eGameModeMenus;
	g_game.nLanguage = 0;
	UiFormLanguageSelect* pScreen = OpenLanguages();
	ASSERT_NE(pScreen, nullptr);
	Tap(pScreen->aRows[4].button);
	UiFormPopupYesOrNo* pQuestion = Question();
	ASSERT_NE(pQuestion, nullptr);
	EXPECT_NE(FindLabel(1732), nullptr);
	Tap(pQuestion->noButton);
	Steps(40);
	EXPECT_EQ(UiFormLanguageSelect::m_langSelected, LocalisationManager::eLanguageJapanese);
	EXPECT_EQ(pManager->GetTopForm(), pScreen);
	EXPECT_EQ(g_game.bLanguageChangePending, 0);
	EXPECT_EQ(g_game.nLanguage, 0);
	EXPECT_EQ(g_localisationManager.eLanguage, LocalisationManager::eLanguageEnglish);
	EXPECT_TRUE(TempFolders::ReadFile(std::string(Folders_GetDocuments()) + "/" + k_szOptionsFileName).empty());

	Tap(pScreen->aRows[1].button);
	pQuestion = Question();
	ASSERT_NE(pQuestion, nullptr);
	Tap(pQuestion->noButton);
	Steps(40);
	EXPECT_EQ(UiFormLanguageSelect::m_langSelected, LocalisationManager::eLanguageFrench);

	Tap(pScreen->aRows[4].button);
	pQuestion = Question();
	ASSERT_NE(pQuestion, nullptr);
	Tap(pQuestion->yesButton);
	EXPECT_EQ(g_game.bLanguageChangePending, 1);
	EXPECT_EQ(g_game.nPendingLanguage, int32_t(LocalisationManager::eLanguageJapanese));
	EXPECT_EQ(pManager->pPendingFactory, &FormFactory_Invalid);
	EXPECT_NE(pManager->pFader->nState, UiFaderLinear::eState_Forward);
	Steps(60);
	EXPECT_EQ(pManager->GetTopForm(), nullptr);
	EXPECT_EQ(g_eGameMode, eGameModePlay);
	EXPECT_EQ(int(g_eGameMode), 3);
	EXPECT_EQ(g_localisationManager.eLanguage, LocalisationManager::eLanguageEnglish) << "the game loop switches";
}

// A table that leaves two language names the same: the first in comparison order wins.
TEST_F(UiFormLanguageSelectTest, EqualNamesGiveTheFirstLanguageInOrder)
{
	const std::wstring sFrench = Text(g_localisationManager.GetText(1709));
	ASSERT_TRUE(LanguageTables_Pack(temp, "english", {{1710, "French"}}));
	ASSERT_TRUE(LanguageTables_Pack(temp, "german"));
	g_localisationManager.SetLanguage(LocalisationManager::eLanguageEnglish);
	ASSERT_EQ(Text(g_localisationManager.GetText(1710)), sFrench);
	UiFormLanguageSelect* pScreen = OpenLanguages();
	ASSERT_NE(pScreen, nullptr);
	ASSERT_NE(pScreen->aRows[2].button.pParent, nullptr);
	Tap(pScreen->aRows[2].button);
	UiFormPopupYesOrNo* pQuestion = Question();
	ASSERT_NE(pQuestion, nullptr);
	Tap(pQuestion->yesButton);
	EXPECT_EQ(g_game.nPendingLanguage, int32_t(LocalisationManager::eLanguageFrench));
}

TEST_F(UiFormLanguageSelectTest, BackAndBottomLeftReturnToTheOptions)
{
	for (bool bBottomLeft : {false, true})
	{
		UiFormLanguageSelect* pScreen = OpenLanguages();
		ASSERT_NE(pScreen, nullptr);
		EXPECT_TRUE(ShowsText(*pScreen->pBottomLeftButton->pCaption, 1));
		Tap(bBottomLeft ? *pScreen->pBottomLeftButton : pScreen->backButton);
		EXPECT_EQ(pManager->pPendingFactory, &FormFactory_Options);
		EXPECT_NE(pManager->pFader->nState, UiFaderLinear::eState_Forward);
		EXPECT_NE(UpdateUntilOpen(&FormFactory_Options), nullptr);
	}
}
