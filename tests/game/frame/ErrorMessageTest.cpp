/*
 * Checks how an error text reaches the player, which depends on g_eGameMode at the time of the
 * call and on whether a screen is open. A text is either shown at once in a popup or kept in a
 * global, g_pErrorMessageToShow for a string and g_nErrorTextToShow for a number of the language
 * tables, until g_game.UpdateAfterFrame can show it. So each test of the display sets the mode
 * first, hands over a text, and then looks at the form stack and the waiting global.
 */
#include "game/frame/ErrorMessage.h"

#include <gtest/gtest.h>

#include "screens/PopupSupport.h"
#include "game/frame/Game.h"
#include "media/LocalisationManager.h"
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
		g_nErrorTextToShow = 0;
	}
	void TearDown() override
	{
		// Both globals outlive a test. A text left waiting here could come up in a later test that
		// runs a frame.
		g_pErrorMessageToShow = nullptr;
		g_nErrorTextToShow = 0;
		ScreenFixture::TearDown();
	}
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
		// Without this the pointer kept in the first mode would still be there in the next two,
		// and their checks would pass even if nothing had been stored.
		g_pErrorMessageToShow = nullptr;
		g_eGameMode = eMode;
		const char* szFirst = "First.";
		Game_ShowErrorMessage(szFirst);
		Game_ShowErrorMessage("Second.");
		// This compares addresses, not characters: the waiting text is the caller's own pointer,
		// so a message has to outlive the wait, as a literal does.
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
	ASSERT_EQ(pManager->formStack.GetCount(), 2);
	// A form's identity is the address of its factory function. The empty form lies at the bottom
	// of the stack with the popup above it.
	EXPECT_EQ(pManager->formStack[0]->pIdentity, &FormFactory_Empty);
	auto* pPopup = static_cast<UiFormPopupMessage*>(pManager->GetTopForm());
	EXPECT_EQ(pPopup->pIdentity, &FormFactory_PopupMessage);
	EXPECT_EQ(Text(UiFormPopupMessage::s_strMessage), L"Gone.");

	Steps(30);
	EXPECT_EQ(g_eGameMode, eGameModeMenus) << "play waits for the popup";
	pPopup->okButton.pfnClicked(&pPopup->okButton);
	// The return to play may take several steps after the click. The limit of 60 makes a popup
	// that never closes fail the checks below instead of looping forever.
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
	// Five bytes become five characters: 0x80 turns into the euro sign U+20AC, as in Windows-1252,
	// while 0xE9 keeps its value. The space and the exclamation mark also end the hex escapes,
	// which would otherwise take in any hex digits that follow.
	const WString text = Game_ErrorMessageText("5\x80 \xE9!");
	EXPECT_EQ(std::wstring(text.GetChars(), text.GetLength()), std::wstring(L"5\u20AC \u00E9!"));
	EXPECT_EQ(Game_ErrorMessageText(nullptr).GetLength(), 0u);
}

}

namespace
{

TEST_F(ErrorMessages, AfterAPlayFrameAWaitingTextShowsWithItsEuroSign)
{
	g_eGameMode = eGameModePlay;
	// The global is set directly because Game_ShowErrorMessage would show the popup at once in
	// this mode and leave nothing waiting for the frame.
	g_pErrorMessageToShow = "Price: 5\x80";
	g_game.UpdateAfterFrame();
	EXPECT_EQ(g_pErrorMessageToShow, nullptr);
	EXPECT_EQ(g_eGameMode, eGameModeMenus);
	ASSERT_EQ(pManager->formStack.GetCount(), 2);
	EXPECT_EQ(pManager->formStack[0]->pIdentity, &FormFactory_Empty);
	EXPECT_EQ(pManager->GetTopForm()->pIdentity, &FormFactory_PopupMessage);
	EXPECT_EQ(Text(UiFormPopupMessage::s_strMessage), L"Price: 5\u20AC");
}

TEST_F(ErrorMessages, AfterAFrameOutsidePlayAndMenusTheTextWaits)
{
	for (GameMode eMode : {eGameModeIntro, eGameModeParkLoaded})
	{
		g_eGameMode = eMode;
		g_pErrorMessageToShow = "Gone.";
		g_game.UpdateAfterFrame();
		EXPECT_STREQ(g_pErrorMessageToShow, "Gone.") << eMode;
		EXPECT_TRUE(pManager->formStack.IsEmpty()) << eMode;
	}
}

TEST_F(ErrorMessages, ATextOfTheLanguageTablesWaitsLikeAnyAndShowsInItsLanguage)
{
	Push(new PlainScreen);
	g_eGameMode = eGameModeStartUp;
	Game_ShowErrorText(1744);
	Game_ShowErrorText(283);
	EXPECT_EQ(g_nErrorTextToShow, 1744) << "the first waits";
	EXPECT_EQ(pManager->formStack.GetCount(), 1);

	g_eGameMode = eGameModeMenus;
	g_game.UpdateAfterFrame();
	EXPECT_EQ(g_nErrorTextToShow, 0);
	ASSERT_EQ(pManager->formStack.GetCount(), 2);
	EXPECT_EQ(pManager->GetTopForm()->pIdentity, &FormFactory_PopupMessage);
	const std::wstring sExpected = Text(g_localisationManager.GetText(1744));
	// A search from the end that may only match at position 0 is a test for a prefix. It makes
	// sure text 1744 was really found, so the comparison below cannot pass on two empty strings.
	EXPECT_EQ(sExpected.rfind(L"Your saved progress", 0), 0u);
	EXPECT_EQ(Text(UiFormPopupMessage::s_strMessage), sExpected);
}

}
