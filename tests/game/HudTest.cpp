#include <gtest/gtest.h>

#include "game/Hud.h"
#include "support/GameUiFont.h"

#include <string>

namespace
{

class HudMessages : public ::testing::Test
{
protected:
	// Messages of groups 3, 4 and 5, every one pinned and sticky, the current group 5.
	void SetUp() override
	{
		hud.nMessageGroup = 5;
		hud.nMessageCount = 3;
		for (int i = 0; i < 3; ++i)
			hud.messages[i] = HudMessage{k_nHudMessagePinned | k_nHudMessageSticky, 3 + i};
		// A slot beyond the live ones keeps whatever it held.
		hud.messages[3] = HudMessage{k_nHudMessagePinned, 1};
	}

	Hud hud;
};

TEST_F(HudMessages, ANewGroupUnpinsEveryLiveMessageOfTheClosedGroups)
{
	hud.NewMessageGroup();
	EXPECT_EQ(hud.nMessageGroup, 6);
	for (int i = 0; i < 3; ++i)
		EXPECT_EQ(hud.messages[i].nFlags, k_nHudMessageSticky) << i;
	EXPECT_EQ(hud.messages[3].nFlags, k_nHudMessagePinned);
}

TEST_F(HudMessages, MessagesOfALaterGroupKeepTheirPin)
{
	// A message added under a group number above the one being closed.
	hud.messages[2].nGroup = 6;
	hud.NewMessageGroup();
	EXPECT_EQ(hud.messages[1].nFlags, k_nHudMessageSticky);
	EXPECT_EQ(hud.messages[2].nFlags, k_nHudMessagePinned | k_nHudMessageSticky);
}

TEST_F(HudMessages, TheOptionOnEnablesMessagesAndLeavesTheGroup)
{
	hud.bMessagesEnabled = 0;
	hud.ApplyMessagesOption(true);
	EXPECT_EQ(hud.bMessagesEnabled, 1);
	EXPECT_EQ(hud.nMessageGroup, 5);
	EXPECT_EQ(hud.messages[0].nFlags, k_nHudMessagePinned | k_nHudMessageSticky);
}

TEST_F(HudMessages, TheOptionOffClosesTheGroupAndDisablesMessages)
{
	hud.ApplyMessagesOption(false);
	EXPECT_EQ(hud.bMessagesEnabled, 0);
	EXPECT_EQ(hud.nMessageGroup, 6);
	for (int i = 0; i < 3; ++i)
		EXPECT_EQ(hud.messages[i].nFlags, k_nHudMessageSticky) << i;
}

TEST_F(HudMessages, RunningTextReplacesOnlyTheNewestMessageOfItsGroup)
{
	// The newest live message is of group 5.
	EXPECT_FALSE(hud.ReplaceNewestMessageText(4, L"Score: 10"));
	EXPECT_EQ(hud.messages[2].szText[0], 0);
	EXPECT_TRUE(hud.ReplaceNewestMessageText(5, L"Score: 10"));
	EXPECT_EQ(std::wstring(hud.messages[2].szText), L"Score: 10");
	EXPECT_EQ(hud.messages[1].szText[0], 0);
	// No font yet: nothing to measure.
	EXPECT_EQ(hud.messages[2].nOffsetX, 0);

	const std::wstring sLong(80, L'x');
	EXPECT_TRUE(hud.ReplaceNewestMessageText(5, sLong.c_str()));
	EXPECT_EQ(std::wstring(hud.messages[2].szText), sLong.substr(0, 64));

	hud.nMessageCount = 0;
	EXPECT_FALSE(hud.ReplaceNewestMessageText(5, L"Score: 10"));
}

TEST_F(HudMessages, RunningTextIsCentredAtTheMessageScale)
{
	TempFolders temp;
	std::unique_ptr<UiFont> pFont = GameUiFont_Make(temp);
	ASSERT_TRUE(pFont);
	const int32_t nFullWidth = pFont->GetTextWidth(L"Score: 150");
	ASSERT_GT(nFullWidth, 20);
	hud.pMessageFont = pFont.get();
	hud.fMessageFontScale = 0.5f;
	EXPECT_TRUE(hud.ReplaceNewestMessageText(5, L"Score: 150"));
	EXPECT_NEAR(hud.messages[2].nOffsetX, -nFullWidth / 4, 2);
	// The font keeps its own scale.
	EXPECT_EQ(pFont->GetTextWidth(L"Score: 150"), nFullWidth);
	hud.pMessageFont = nullptr;
	pFont.reset();
	Font::DeinitialiseFreeType();
}

} // namespace
