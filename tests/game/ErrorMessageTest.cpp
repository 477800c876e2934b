#include "game/ErrorMessage.h"

#include <gtest/gtest.h>

#include "../screens/PopupSupport.h"
#include "game/Game.h"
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
		ScreenFixture::TearDown();
	}

	const GameMode eModeBefore = g_eGameMode;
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
	for (GameMode eMode : {eGameModePlay, eGameModeParkLoaded, eGameModeStartUp})
	{
		g_pErrorMessageToShow = nullptr;
		g_eGameMode = eMode;
		const char* szFirst = "First.";
		Game_ShowErrorMessage(szFirst);
		Game_ShowErrorMessage("Second.");
		EXPECT_EQ(g_pErrorMessageToShow, szFirst) << eMode;
	}
	EXPECT_EQ(pManager->formStack.GetCount(), 1);
}

TEST_F(ErrorMessages, InTheMenusWithoutAScreenTheTextWaits)
{
	g_eGameMode = eGameModeMenus;
	Game_ShowErrorMessage("Gone.");
	EXPECT_STREQ(g_pErrorMessageToShow, "Gone.");
}

TEST(ErrorMessageText, IsOneCharacterPerByteWithTheEuroSign)
{
	const WString text = Game_ErrorMessageText("5\x80 \xE9!");
	EXPECT_EQ(std::wstring(text.GetChars(), text.GetLength()), std::wstring(L"5\u20AC \u00E9!"));
	EXPECT_EQ(Game_ErrorMessageText(nullptr).GetLength(), 0u);
}

}
