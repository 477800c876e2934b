/*
 * Drives Game_ShowErrorMessage in several game modes and checks where the text ends up: in a popup
 * on the form stack, or waiting in g_pErrorMessageToShow. With a screen open in the menus the
 * popup comes at once, and in play the game goes over to the menus first. In the other modes
 * tried, or in the menus with no screen, the text waits. The conversion of the text's bytes to
 * wide characters is tested apart from the modes.
 */
#include "game/ErrorMessage.h"

#include <gtest/gtest.h>

#include "../screens/PopupSupport.h"
#include "game/Game.h"
#include "game/GameStep.h"
#include "game/Hud.h"
#include "screens/UiFormEmpty.h"
#include "screens/UiFormPopupMessage.h"

namespace
{

// The game's UI manager with one open screen; every test starts with no text waiting.
class ErrorMessages : public ScreenFixture
{
protected:
	void SetUp() override
	{
		ScreenFixture::SetUp();
		g_pErrorMessageToShow = nullptr;
	}
	void TearDown() override
	{
		g_pErrorMessageToShow = nullptr;
		g_eGameMode = eModeBefore;
		g_hud = hudBefore;
		g_bSoundLoopsOff = bLoopsBefore;
		ScreenFixture::TearDown();
	}

	// Member initialisers run before SetUp, and gtest builds a new fixture for each test, so these
	// hold the values from before the test changed them.
	const GameMode eModeBefore = g_eGameMode;
	// Leaving and resuming play change these.
	const Hud hudBefore = g_hud;
	const bool bLoopsBefore = g_bSoundLoopsOff;
};

TEST_F(ErrorMessages, InTheMenusAPopupShowsAtOnce)
{
	Push(new PlainScreen);
	g_eGameMode = eGameModeMenus;
	Game_ShowErrorMessage("Gone.");
	ASSERT_EQ(pManager->formStack.GetCount(), 2);
	EXPECT_EQ(Text(UiFormPopupMessage::s_strMessage), L"Gone.");
	EXPECT_EQ(g_pErrorMessageToShow, nullptr);
}

TEST_F(ErrorMessages, ElsewhereTheFirstTextWaits)
{
	Push(new PlainScreen);
	for (GameMode eMode : {eGameModeParkLoaded, eGameModeStartUp, eGameModeIntro})
	{
		// A pointer left from the previous mode could satisfy the check below even if this round
		// stored nothing.
		g_pErrorMessageToShow = nullptr;
		g_eGameMode = eMode;
		const char* szFirst = "First.";
		Game_ShowErrorMessage(szFirst);
		Game_ShowErrorMessage("Second.");
		// Compares addresses, not characters: the first caller's own pointer is kept, so a waiting
		// text must stay alive until it is shown.
		EXPECT_EQ(g_pErrorMessageToShow, szFirst) << eMode;
	}
	EXPECT_EQ(pManager->formStack.GetCount(), 1);
}

TEST_F(ErrorMessages, InPlayThePopupComesOverThePassThroughAndPlayResumesAfterIt)
{
	g_eGameMode = eGameModePlay;
	Game_ShowErrorMessage("Gone.");
	EXPECT_EQ(g_eGameMode, eGameModeMenus);
	EXPECT_EQ(g_pErrorMessageToShow, nullptr);
	// This test pushed no screen, so both forms come from the call, the empty one below the popup.
	ASSERT_EQ(pManager->formStack.GetCount(), 2);
	EXPECT_EQ(pManager->formStack[0]->pIdentity, &FormFactory_Empty);
	auto* pPopup = static_cast<UiFormPopupMessage*>(pManager->GetTopForm());
	EXPECT_EQ(pPopup->pIdentity, &FormFactory_PopupMessage);
	EXPECT_EQ(Text(UiFormPopupMessage::s_strMessage), L"Gone.");

	Steps(30);
	EXPECT_EQ(g_eGameMode, eGameModeMenus) << "play waits for the popup";
	pPopup->okButton.pfnClicked(&pPopup->okButton);
	// Play may take several steps to come back; the loop ends as soon as it does and gives up
	// after 60.
	for (int n = 0; n < 60 && g_eGameMode != eGameModePlay; ++n)
		Steps(1);
	EXPECT_EQ(g_eGameMode, eGameModePlay);
	EXPECT_TRUE(pManager->formStack.IsEmpty());
}

TEST_F(ErrorMessages, InTheMenusWithoutAScreenTheTextWaits)
{
	g_eGameMode = eGameModeMenus;
	Game_ShowErrorMessage("Gone.");
	EXPECT_STREQ(g_pErrorMessageToShow, "Gone.");
}

TEST(ErrorMessageText, IsOneCharacterPerByteWithTheEuroSign)
{
	// Byte 0x80 becomes U+20AC while 0xE9 keeps its value, so five bytes give five characters.
	const WString text = Game_ErrorMessageText("5\x80 \xE9!");
	EXPECT_EQ(std::wstring(text.GetChars(), text.GetLength()), std::wstring(L"5\u20AC \u00E9!"));
	EXPECT_EQ(Game_ErrorMessageText(nullptr).GetLength(), 0u);
}

}
