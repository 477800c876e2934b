#include <gtest/gtest.h>

#include "game/control/TouchPanel.h"
#include "game/hud/Hud.h"
#include "media/InAudioMixer.h"
#include "media/MixerState.h"
#include "media/Sound.h"
#include "media/SoundMgr.h"
#include "support/GLTest.h"
#include "support/GameUiFont.h"
#include "support/TestBuild.h"

#include <string>
#include <vector>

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
	// A font compiles its shader as it is made: without a context the compile fails, and the
	// process's shader cache would keep that failure for every later test of the program.
	ASSERT_TRUE(GLTest_MakeContextCurrent());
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

// A HUD with messages on, the real font at the message scale.
class HudMessageStack : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(GLTest_MakeContextCurrent()) << "the font's shader needs a context";
		pFont = GameUiFont_Make(temp);
		ASSERT_TRUE(pFont);
		hud.pMessageFont = pFont.get();
		hud.fMessageFontScale = 0.6f;
		ASSERT_GT(Line(L"Ollie"), 10);
	}
	// A message's line: its text's height at the message scale, times 350 / 256.
	int32_t Line(const wchar_t* szText) const
	{
		return (Hud_MeasureText(pFont.get(), 0.6f, szText).height * 350) >> 8;
	}
	void TearDown() override
	{
		hud.pMessageFont = nullptr;
		pFont.reset();
		Font::DeinitialiseFreeType();
		Hud_SetMessageListener(nullptr, nullptr);
	}
	void Update(int nSteps)
	{
		for (int i = 0; i < nSteps; ++i)
			hud.Update();
	}

	TempFolders temp;
	std::unique_ptr<UiFont> pFont;
	Hud hud;
};

TEST_F(HudMessageStack, MessagesStackUpToEightAndKeepSixtyFourCharacters)
{
	hud.nMessageGroup = 3;
	for (int i = 0; i < Hud::k_nMaxMessages; ++i)
		EXPECT_EQ(hud.AddMessage(L"Ollie", 0, nullptr, 0.0f), 3) << i;
	EXPECT_EQ(hud.AddMessage(L"Ninth", 0, nullptr, 0.0f), -1);
	EXPECT_EQ(hud.nMessageCount, 8);
	// Each below the one before it by a line.
	for (int i = 1; i < Hud::k_nMaxMessages; ++i)
		EXPECT_EQ(hud.messages[i].nY, hud.messages[i - 1].nY + Line(L"Ollie")) << i;

	Hud second;
	const std::wstring s65(65, L'a');
	EXPECT_EQ(second.AddMessage(s65.c_str(), 0, nullptr, 0.0f), 0);
	EXPECT_EQ(std::wstring(second.messages[0].szText), s65.substr(0, 64));
	EXPECT_EQ(second.messages[0].szText[64], 0);
	EXPECT_EQ(second.messages[0].nY, 0);

	second.ApplyMessagesOption(false);
	EXPECT_EQ(second.AddMessage(L"Off", 0, nullptr, 0.0f), -1);
	EXPECT_EQ(second.nMessageCount, 1);
}

TEST_F(HudMessageStack, AMessageIsCentredByHalfItsWidthAtTheMessageScale)
{
	hud.AddMessage(L"Backside Boardslide", 0, nullptr, 0.0f);
	const int32_t nWidth = Hud_MeasureText(pFont.get(), 0.6f, L"Backside Boardslide").width;
	EXPECT_EQ(hud.messages[0].nOffsetX, -nWidth >> 1);
	EXPECT_EQ(pFont->fScaleX, 1.0f);

	// The running text of the newest message, on a live message.
	hud.nMessageGroup = 1;
	EXPECT_FALSE(hud.ReplaceNewestMessageText(1, L"Score: 1200"));
	EXPECT_TRUE(hud.ReplaceNewestMessageText(0, L"Score: 1200"));
	EXPECT_EQ(std::wstring(hud.messages[0].szText), L"Score: 1200");
	EXPECT_EQ(hud.messages[0].nOffsetX, -Hud_MeasureText(pFont.get(), 0.6f, L"Score: 1200").width >> 1);
}

// A trick line's name can be wider than the screen: it is drawn smaller, so that standing in the
// middle it keeps clear of both sides; a short one keeps the message scale.
TEST_F(HudMessageStack, AMessageWiderThanTheHudIsDrawnSmallerToStayOnScreen)
{
	hud.fWidth = 640.0f;
	const wchar_t* szLong = L"Tumble Varial Triple Kickflip to Backside Nosegrind Revert (1730)";
	hud.AddMessage(szLong, 0, nullptr, 0.0f);
	hud.AddMessage(L"Ollie", 0, nullptr, 0.0f);
	const int32_t nLongWidth = Hud_MeasureText(pFont.get(), 0.6f, hud.messages[0].szText).width;
	ASSERT_GT(nLongWidth, 640);
	const HudMessage& wide = hud.messages[0];
	EXPECT_LT(wide.fFit, 1.0f);
	const float fDrawn = float(nLongWidth) * wide.fFit;
	EXPECT_LE(fDrawn, 640.0f - 2.0f * 16.0f + 0.5f);
	EXPECT_GE(fDrawn, 640.0f - 2.0f * 16.0f - 1.0f);
	// Centred in the middle: its left end at 320 + offset lies inside the margin.
	EXPECT_GE(320 + wide.nOffsetX, 16);
	EXPECT_LE(320 + wide.nOffsetX + int32_t(fDrawn), 640 - 15);
	// Its line height stays the message scale's, so the stack does not change its spacing.
	EXPECT_EQ(hud.messages[1].nY, Line(L"Ollie"));
	EXPECT_EQ(hud.messages[1].fFit, 1.0f);
	EXPECT_EQ(hud.messages[1].nOffsetX, -Hud_MeasureText(pFont.get(), 0.6f, L"Ollie").width >> 1);

	// The running text fits the same way when it grows past the width.
	hud.nMessageGroup = 0;
	ASSERT_TRUE(hud.ReplaceNewestMessageText(0, szLong));
	EXPECT_LT(hud.messages[1].fFit, 1.0f);
	EXPECT_EQ(hud.messages[1].nOffsetX, wide.nOffsetX);
}

TEST(HudMessageFit, IsOneForATextThatFitsAndShrinksOneThatDoesNot)
{
	EXPECT_EQ(Hud_MessageFit(640.0f, 0), 1.0f);
	EXPECT_EQ(Hud_MessageFit(640.0f, 608), 1.0f);
	EXPECT_FLOAT_EQ(Hud_MessageFit(640.0f, 1216), 0.5f);
	EXPECT_FLOAT_EQ(Hud_MessageFit(540.0f, 1016), 0.5f);
}

TEST_F(HudMessageStack, AMessageAddedUnderAPinnedOneGoesAboveItAndThePinnedOneSlidesDown)
{
	hud.AddMessage(L"Ollie", 0, nullptr, 0.0f);
	hud.AddMessage(L"Combo", int(k_nHudMessagePinned), nullptr, 0.0f);
	const int32_t nPinnedY = Line(L"Combo");
	ASSERT_EQ(hud.messages[1].nY, nPinnedY);
	hud.AddMessage(L"Kickflip", 0, nullptr, 0.0f);
	// The new message's own line.
	const int32_t nLine = Line(L"Kickflip");
	ASSERT_NE(nLine, nPinnedY) << "the lines must differ to tell whose line is used";
	ASSERT_EQ(hud.nMessageCount, 3);
	EXPECT_EQ(std::wstring(hud.messages[1].szText), L"Kickflip");
	EXPECT_EQ(std::wstring(hud.messages[2].szText), L"Combo");
	EXPECT_EQ(hud.messages[1].nY, nPinnedY);
	EXPECT_EQ(hud.messages[2].nY, nPinnedY);
	EXPECT_EQ(hud.messages[2].nPendingSlide, nLine);

	// It slides 2 a step while 2 or more remain, then the last 1.
	std::vector<int32_t> ys;
	while (hud.messages[2].nPendingSlide > 0)
	{
		hud.Update();
		ys.push_back(hud.messages[2].nY);
		ASSERT_LT(ys.size(), 100u);
	}
	EXPECT_EQ(ys.back(), nPinnedY + nLine);
	EXPECT_EQ(ys.size(), size_t((nLine + 1) / 2));
	EXPECT_EQ(ys[0], nPinnedY + 2);
	EXPECT_EQ(hud.messages[1].nY, nPinnedY) << "the new message does not move";
}

TEST_F(HudMessageStack, AMessageLeavesInTheUpdateWhereItsAgePassesOneAndAHalfSeconds)
{
	hud.AddMessage(L"Ollie", 0, nullptr, 0.0f);
	Update(10);
	hud.AddMessage(L"Heelflip", 0, nullptr, 0.0f);
	Update(83);   // the first at 93 steps: 1.488 s
	ASSERT_EQ(hud.nMessageCount, 2);
	Update(1);
	ASSERT_EQ(hud.nMessageCount, 1);
	EXPECT_EQ(std::wstring(hud.messages[0].szText), L"Heelflip");
	EXPECT_NEAR(hud.messages[0].fAge, 84 * 0.016f, 1e-4f) << "the message that moved down was still aged";
}

TEST_F(HudMessageStack, StickyMessagesWaitInTheMiddleUntilTheirGroupClosesThenLeaveTogether)
{
	hud.AddMessage(L"Manual", int(k_nHudMessageSticky | k_nHudMessagePinned), nullptr, 0.0f);
	Update(20);
	hud.AddMessage(L"Nose Manual", int(k_nHudMessageSticky), nullptr, 0.0f);
	Update(300);
	ASSERT_EQ(hud.nMessageCount, 2);
	EXPECT_EQ(hud.messages[0].fAge, 0.75f);
	EXPECT_EQ(hud.messages[1].fAge, 0.75f);

	hud.NewMessageGroup();
	EXPECT_EQ(hud.messages[0].nFlags, k_nHudMessageSticky);
	hud.Update();
	EXPECT_EQ(hud.messages[0].nFlags, 0u);
	EXPECT_EQ(hud.messages[1].nFlags, 0u);
	// Both age on together from the middle.
	EXPECT_EQ(hud.messages[0].fAge, hud.messages[1].fAge);
	Update(47);
	EXPECT_EQ(hud.nMessageCount, 0);
}

TEST_F(HudMessageStack, AHeldStickyMessageWaitsForTheOtherStickyMessagesOfClosedGroups)
{
	hud.AddMessage(L"Manual", int(k_nHudMessageSticky), nullptr, 0.0f);
	Update(60);
	hud.AddMessage(L"Nose Manual", int(k_nHudMessageSticky), nullptr, 0.0f);
	hud.NewMessageGroup();
	// The first is held, the second still on its way in: neither lets go.
	Update(10);
	EXPECT_EQ(hud.messages[0].nFlags, k_nHudMessageSticky);
	EXPECT_EQ(hud.messages[0].fAge, 0.75f);
	Update(40);
	EXPECT_EQ(hud.messages[0].nFlags, 0u);
	EXPECT_EQ(hud.messages[1].nFlags, 0u);
}

TEST(HudHiding, TheRateTakesTheHideAmountAcrossInItsNumberOfSteps)
{
	struct Case { float fRate; int nSteps; };
	for (const Case& c : {Case{2.0f, 32}, Case{8.0f, 8}})
	{
		Hud hud;
		hud.fHideRate = c.fRate;
		hud.nHideDirection = 0;
		for (int i = 1; i < c.nSteps; ++i)
			hud.Update();
		EXPECT_GT(hud.fHideAmount, 0.0f) << c.fRate;
		hud.Update();
		EXPECT_EQ(hud.fHideAmount, 0.0f) << c.fRate;
		hud.nHideDirection = 1;
		for (int i = 0; i < c.nSteps; ++i)
			hud.Update();
		EXPECT_EQ(hud.fHideAmount, 1.0f) << c.fRate;
		// Any other direction holds.
		hud.nHideDirection = 2;
		hud.Update();
		EXPECT_EQ(hud.fHideAmount, 1.0f) << c.fRate;
		EXPECT_NEAR(hud.fClock, 0.016f * float(2 * c.nSteps + 1), 1e-4f);
	}
}

// The live mixer with one sample: the message sounds play through it.
class HudMessageSound : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(mixer.Initialise());
		g_pSoundMgr = &soundMgr;
		// Slot 0's handle is a null pointer, which reads as no sound: a first sample takes it.
		const std::string sPath = std::string(TestBuild_BinaryDir()) + "/res/sound/zb_go.wav";
		ASSERT_EQ(mixer.LoadSample(sPath.c_str(), 128, 4), 0);
		nSlot = mixer.LoadSample(sPath.c_str(), 128, 4);
		ASSERT_GT(nSlot, 0);
		for (int i = 0; i < k_nMixerVoices; ++i)
			anSerials[i] = mix.voices[i].nStartSerial;
	}
	void TearDown() override
	{
		g_pSoundMgr = nullptr;
		mixer.Finalise();
	}
	// The volume of a voice started with the sample since the set-up, or -1 while none was.
	int32_t PlayingVolume() const
	{
		for (int i = 0; i < k_nMixerVoices; ++i)
		{
			const MixerVoice& voice = mix.voices[i];
			if (voice.nStartSerial != anSerials[i] && voice.nSoundIndex == nSlot)
				return voice.nVolume.load();
		}
		return -1;
	}

	InAudioMixer mixer;
	SoundMgr soundMgr;
	int nSlot = -1;
	uint32_t anSerials[k_nMixerVoices] = {};
};

TEST_F(HudMessageSound, PlaysOnceAtTheFirstUpdatePastItsDelayAtHalfTheEffectsVolume)
{
	Hud hud;
	hud.fMessageSoundVolume = 1.0f * 0.5f;
	hud.AddMessage(L"Gap", 0, Sound_FromSlot(nSlot), 0.1f);
	EXPECT_EQ(hud.messages[0].fSoundTime, 0.85f);
	int nSteps = 0;
	while (PlayingVolume() < 0 && nSteps < 100)
	{
		hud.Update();
		++nSteps;
	}
	// 53 steps: 0.848 s is not past 0.85 s, 0.864 s is.
	EXPECT_EQ(nSteps, 54);
	// 32768 of 65536: half unity.
	EXPECT_EQ(PlayingVolume(), k_nMixerUnityVolume / 2);
	EXPECT_EQ(hud.messages[0].pSound, nullptr);
}

// A HUD of four 64 x 64 buttons centred on (100, 100), (200, 100), (300, 100) and (100, 300).
class HudButtons : public ::testing::Test
{
protected:
	void SetUp() override
	{
		for (const auto& at : {std::pair{100, 100}, std::pair{200, 100}, std::pair{300, 100}, std::pair{100, 300}})
		{
			HudButton* pButton = hud.AddButton(PackedImageCoords{0, 128, 64, 192}, at.first, at.second, 0);
			ASSERT_NE(pButton, nullptr);
			pButton->nFlags |= k_nHudButtonCentreX | k_nHudButtonCentreY;
		}
	}
	void Touch(int nSlot, int x, int y, bool bPressed)
	{
		TouchPanelEntry& entry = panel.entries[nSlot];
		entry.nX = x;
		entry.nY = y;
		entry.nPressed = bPressed ? 1 : 0;
	}
	// One fixed step: the buttons, then the hand-over of the step's touches.
	void Step()
	{
		hud.UpdateButtons(panel);
		panel.HandOver();
	}

	Hud hud;
	TouchPanel panel;
};

TEST_F(HudButtons, APressHoldAndReleaseOnTheButtonClickIt)
{
	Touch(2, 205, 95, true);
	Step();
	EXPECT_EQ(hud.buttons[1].nFlags & 0x6006u, k_nHudButtonHeld | k_nHudButtonPressedDown);
	EXPECT_EQ(hud.buttons[1].nTouchMask, 0x4u);
	EXPECT_EQ(hud.buttons[0].nFlags & 0x6006u, 0u);
	Step();
	EXPECT_EQ(hud.buttons[1].nFlags & 0x6006u, k_nHudButtonHeld | k_nHudButtonWasHeld | k_nHudButtonPressedDown);
	EXPECT_EQ(hud.buttons[1].nTouchMask, 0x4u);
	Touch(2, 210, 100, false);
	Step();
	EXPECT_EQ(hud.buttons[1].nFlags & 0x6006u, k_nHudButtonWasHeld | k_nHudButtonPressedDown | k_nHudButtonClicked);
	EXPECT_EQ(hud.buttons[1].nTouchMask, 0u);
	Step();
	EXPECT_EQ(hud.buttons[1].nFlags & 0x6006u, k_nHudButtonClicked) << "the click waits for the action that takes it";
}

TEST_F(HudButtons, ASlideOffReleasedNearerAnotherButtonOrOutOfReachClicksNothing)
{
	struct Case { const char* szName; int x, y; };
	for (const Case& c : {Case{"nearer another", 290, 100}, Case{"out of reach", 200, 400}})
	{
		for (HudButton& button : hud.buttons)
			button.nFlags &= ~(k_nHudButtonClicked | k_nHudButtonPressedDown);
		Touch(0, 200, 100, true);
		Step();
		Touch(0, c.x, c.y, true);
		Step();
		Touch(0, c.x, c.y, false);
		Step();
		for (int b = 0; b < hud.nButtonCount; ++b)
		{
			EXPECT_EQ(hud.buttons[b].nFlags & k_nHudButtonClicked, 0u) << c.szName << " " << b;
			EXPECT_EQ(hud.buttons[b].nTouchMask, 0u) << c.szName << " " << b;
		}
	}
	// Slid back onto its own button before the release, it clicks.
	Touch(0, 200, 100, true);
	Step();
	Touch(0, 290, 100, true);
	Step();
	Touch(0, 205, 100, false);
	Step();
	EXPECT_NE(hud.buttons[1].nFlags & k_nHudButtonClicked, 0u);
}

TEST_F(HudButtons, ATouchReachesTwiceTheImageWidthAndTiesKeepTheEarlierButton)
{
	struct Case { int x, y; int nButton; };
	// Button 3 at (100, 300) alone: 127 below it hits, 128 misses. Midway between buttons 0 and 1
	// is a tie.
	for (const Case& c : {Case{100, 427, 3}, Case{100, 428, -1}, Case{150, 100, 0}, Case{151, 100, 1}})
	{
		Hud fresh = hud;
		TouchPanel touches;
		touches.entries[0].nX = c.x;
		touches.entries[0].nY = c.y;
		touches.entries[0].nPressed = 1;
		fresh.UpdateButtons(touches);
		for (int b = 0; b < fresh.nButtonCount; ++b)
			EXPECT_EQ((fresh.buttons[b].nFlags & k_nHudButtonHeld) != 0, b == c.nButton) << c.x << "," << c.y << " " << b;
		EXPECT_EQ(fresh.buttons[3].fRadius, 32.0f);
	}
}

TEST_F(HudButtons, HiddenButtonsAndButtonsOutsideTheHitTestAreSkipped)
{
	for (uint32_t nFlag : {k_nHudButtonHidden, k_nHudButtonNoHitTest})
	{
		Hud fresh = hud;
		fresh.buttons[1].nFlags |= nFlag;
		TouchPanel touches;
		touches.entries[1].nX = 200;
		touches.entries[1].nY = 100;
		touches.entries[1].nPressed = 1;
		fresh.UpdateButtons(touches);
		EXPECT_EQ(fresh.buttons[1].nFlags & k_nHudButtonHeld, 0u) << nFlag;
		// The nearest of the rest, within reach, takes the press.
		EXPECT_NE(fresh.buttons[0].nFlags & k_nHudButtonHeld, 0u) << nFlag;
	}
}

TEST(HudButtonTable, HoldsThirtyTwoButtonsWhosePointersStayValid)
{
	Hud hud;
	HudButton* pFirst = hud.AddButton(PackedImageCoords{0, 0, 64, 32}, 10, 20, 7);
	ASSERT_NE(pFirst, nullptr);
	EXPECT_EQ(pFirst->nFlags, k_nHudButtonLeft | k_nHudButtonTop);
	EXPECT_EQ(pFirst->eSide, eHudButtonSideTop);
	EXPECT_EQ(pFirst->fRadius, 32.0f);
	EXPECT_EQ(pFirst->fX, 10.0f);
	EXPECT_EQ(pFirst->fY, 20.0f);
	for (int i = 1; i < Hud::k_nMaxButtons; ++i)
		ASSERT_NE(hud.AddButton(PackedImageCoords{0, 0, 8, 8}, i, i, 0), nullptr) << i;
	EXPECT_EQ(hud.AddButton(PackedImageCoords{0, 0, 8, 8}, 0, 0, 0), nullptr);
	EXPECT_EQ(hud.nButtonCount, 32);
	EXPECT_EQ(pFirst, &hud.buttons[0]);
	EXPECT_EQ(pFirst->fX, 10.0f);
}

TEST(HudMessageListener, HearsEveryMessageAskedForEvenWhenRefused)
{
	static std::vector<std::wstring> s_heard;
	s_heard.clear();
	Hud_SetMessageListener([](const wchar_t* sz, int, void*) { s_heard.push_back(sz); }, nullptr);
	Hud hud;
	hud.AddMessage(L"Ollie", 0, nullptr, 0.0f);
	hud.bMessagesEnabled = 0;
	EXPECT_EQ(hud.AddMessage(L"Kickflip", 0, nullptr, 0.0f), -1);
	Hud_SetMessageListener(nullptr, nullptr);
	EXPECT_EQ(s_heard, (std::vector<std::wstring>{L"Ollie", L"Kickflip"}));
}

} // namespace
