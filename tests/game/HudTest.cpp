#include <gtest/gtest.h>

#include "game/Hud.h"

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

} // namespace
