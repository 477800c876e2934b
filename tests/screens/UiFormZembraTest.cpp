/*
 * Checks the base class that gives the menu screens their frame, rows, sliders, counter,
 * animations and sounds. A small form derived from it adds controls through the same helpers, and
 * the tests compare the resulting rectangles, parents and texts. Rows are placed at the form's
 * cursor, which moves down after each one; adding the panel restarts it inside the panel, and
 * controls added from then on belong to the panel. The sound test runs once for each combination
 * of volume, sound and sound manager in its table.
 */
#include "ScreenFixture.h"

#include "media/InAudioMixer.h"
#include "media/MixerState.h"
#include "media/SoundMgr.h"
#include "support/WavBytes.h"
#include "ui/UiControlPanel.h"
#include "ui/UiControlScrollBar.h"

#include <vector>

namespace
{

// Only the addresses of these factories are compared. They have no create function, so no test may
// step the manager after making one of them pending.
UiFormFactory s_targetFactory = {nullptr};
UiFormFactory s_otherFactory = {nullptr};

void Ignore(UiControlButton*) {}
void IgnoreValue(UiControl*, float) {}
void IgnoreStop(UiControl*, int) {}

// Gives the x a control slides in from: 1024 is off to the right and -1024 off to the left. A
// control without an animator reports where it stands.
int StartX(const UiControl& control)
{
	return control.pPositionAnimator ? control.pPositionAnimator->from.x : control.nX;
}

void ExpectRect(const UiControl& control, int x, int y, int w, int h)
{
	EXPECT_EQ(control.nX, x);
	EXPECT_EQ(control.nY, y);
	EXPECT_EQ(control.nWidth, w);
	EXPECT_EQ(control.nHeight, h);
}

// A screen with rows as its own members, as the game's screens keep them.
class RowsForm : public UiFormZembra
{
public:
	RowsForm() : UiFormZembra(&s_targetFactory, false) {}

	// These controls are part of the form object and aren't allocated by the helpers, so they
	// don't appear in the ownedChildren counts below.
	UiFormZembra::ButtonWidthDescription textRow;
	UiFormZembra::ButtonWidthDescriptionToggle toggleRow;
	UiFormZembra::SliderDiscreteDescription steppedRow;
	UiControlButton plain;
};

class UiFormZembraTest : public ScreenFixture {};

}

TEST_F(UiFormZembraTest, TheFrameSitsWhereEveryMenuHasIt)
{
	RowsForm* pForm = Push(new RowsForm);
	EXPECT_EQ(pForm->cursor.x, 30);
	EXPECT_EQ(pForm->cursor.y, 150);
	pForm->AddBackButton(Ignore);
	pForm->SetTitle(L"TITLE");
	pForm->AddStarCreditButton();
	pForm->AddBottomLeftButton(L"Left", Ignore, 295);
	pForm->AddBottomRightButton(L"Right", Ignore, 295);
	pForm->AddPanel();

	ExpectRect(pForm->backButton, 10, 10, 64, 64);
	EXPECT_EQ(pForm->backButton.pParent, pForm);
	EXPECT_EQ(StartX(pForm->backButton), 1024);
	ExpectRect(pForm->title, 30, 70, 590, 92);
	EXPECT_EQ(pForm->title.fScaleX, 0.65f);
	EXPECT_EQ(StartX(pForm->title), -1024);
	ExpectRect(pForm->currencyLabel, 325, 30, 295, 92);
	EXPECT_EQ(pForm->currencyLabel.fScaleX, 0.65f);
	EXPECT_EQ(pForm->currencyLabel.nPaddingX, 0);
	EXPECT_EQ(pForm->currencyLabel.nPaddingY, 0);
	ExpectRect(*pForm->pBottomLeftButton, 20, 850, 295, 92);
	ExpectRect(*pForm->pBottomRightButton, 325, 850, 295, 92);
	EXPECT_EQ(pForm->pBottomRightButton->pCaption->bRightAligned, 1);
	EXPECT_EQ(pForm->pBottomLeftButton->pParent, pForm);

	ASSERT_NE(pForm->pPanel, nullptr);
	ExpectRect(*pForm->pPanel, 0, 155, 640, 660);
	const UiControlScrollBar& bar = *pForm->pScrollBar;
	EXPECT_EQ(bar.nX, 620);
	EXPECT_EQ(bar.nY, 155);
	EXPECT_EQ(bar.fAlpha, 0.5f);
	EXPECT_EQ(bar.trackStart.y, 16);
	EXPECT_EQ(bar.trackEnd.x, -3);
	EXPECT_EQ(bar.trackEnd.y, 660);
	EXPECT_EQ(bar.topCap.nX, -3);
	EXPECT_EQ(bar.topCap.nY, 8);
	EXPECT_EQ(bar.bottomCap.nX, -3);
	EXPECT_EQ(bar.bottomCap.nY, 688);
	EXPECT_TRUE(bar.thumb.bStretch);
	// The two bottom buttons, then the panel and the bar drawn over it.
	ASSERT_EQ(pForm->ownedChildren.GetCount(), 4);
	EXPECT_EQ(pForm->ownedChildren[2], pForm->pPanel);
	EXPECT_EQ(pForm->ownedChildren[3], pForm->pScrollBar);

	pForm->AddTextButtonWithDefaultStyle(pForm->plain, L"Row", Ignore);
	// Adding the panel has put the cursor at (30, 15) relative to the panel. The panel itself is
	// at 155, so the row shows at 155 + 15 = 170.
	ExpectRect(pForm->plain, 30, 15, 590, 92);
	EXPECT_EQ(pForm->plain.GetAbsoluteRectangle().y, 170);
}

TEST_F(UiFormZembraTest, RowsAreLaidOutUnderTheCursor)
{
	RowsForm* pForm = Push(new RowsForm);
	pForm->AddTextButtonWithDefaultStyle(pForm->textRow, L"Caption", Ignore, L"Description");
	// The description starts 50 below its button and overlaps the button's 92 units. The cursor
	// moves by 120 for the whole row, from 150 to 270.
	ExpectRect(pForm->textRow.button, 30, 150, 590, 92);
	EXPECT_EQ(StartX(pForm->textRow.button), 1024);
	ExpectRect(pForm->textRow.description, 30, 200, 590, 92);
	EXPECT_EQ(pForm->textRow.description.fScaleX, 0.5f);
	EXPECT_EQ(StartX(pForm->textRow.description), -1024);
	EXPECT_EQ(pForm->cursor.y, 270);
	EXPECT_EQ(pForm->textRow.button.pParent, pForm) << "without a panel rows belong to the screen";

	pForm->cursor.y = 15;
	UiControlLabel* pCaption = pForm->AddSliderWithDefaultStyle(L"Music", IgnoreValue, 0.5f);
	ASSERT_NE(pCaption, nullptr);
	ExpectRect(*pCaption, 30, 15, 590, 92);
	// A slider row takes 140, from 15 to 155. Its track lies 50 below the caption, and the slider
	// itself is offset by (22, 36) from the row's start.
	EXPECT_EQ(pForm->cursor.y, 155);
	// The text row's controls are members, so only the slider's caption, track and slider are
	// counted, in that order.
	const int n = pForm->ownedChildren.GetCount();
	ASSERT_EQ(n, 3);
	const UiControlLabel& track = *static_cast<UiControlLabel*>(pForm->ownedChildren[1]);
	EXPECT_EQ(track.nX, 30);
	EXPECT_EQ(track.nY, 65);
	EXPECT_EQ(track.fScaleX, 0.5f);
	EXPECT_EQ(track.fAlpha, 0.5f);
	EXPECT_EQ(StartX(track), -1024);
	const UiControlSlider& slider = *static_cast<UiControlSlider*>(pForm->ownedChildren[2]);
	ExpectRect(slider, 52, 51, 451, 82);
	EXPECT_EQ(slider.pOwner, pForm);
	EXPECT_EQ(slider.startCap.nX, -7);
	EXPECT_EQ(slider.startCap.nY, 47);
	EXPECT_EQ(slider.endCap.nX, 478);
	EXPECT_EQ(slider.endCap.nY, 47);

	// The track is the shortest row of dashes that reaches 488 units.
	const std::wstring sTrack = Text(track.text);
	// The track is one space, the dashes, then two spaces. The dashes number size - 3, so the
	// string with size - 4 of them is the next shorter candidate.
	ASSERT_GE(sTrack.size(), 4u);
	EXPECT_EQ(sTrack.substr(sTrack.size() - 2), L"  ");
	// GetTextWidth depends on the font's current scale, so the font is set to the track label's
	// 0.5 before measuring.
	pFont->fScaleX = pFont->fScaleY = 0.5f;
	EXPECT_GE(pFont->GetTextWidth(sTrack.c_str()), 488);
	const std::wstring sShorter = L" " + std::wstring(sTrack.size() - 4, L'-') + L"  ";
	EXPECT_LT(pFont->GetTextWidth(sShorter.c_str()), 488);
	EXPECT_GT(sTrack.size(), 43u + 3u) << "43 dashes are too short in this font";

	pForm->cursor.y = 15;
	pForm->AddDiscreteSliderWithDefaultStyle(pForm->steppedRow, L"Speed", IgnoreStop, 488, 9, 4);
	EXPECT_EQ(pForm->cursor.y, 155);
	ASSERT_NE(pForm->steppedRow.pCaption, nullptr);
	ASSERT_NE(pForm->steppedRow.pSlider, nullptr);
	const UiControlSliderDiscrete& stepped = *pForm->steppedRow.pSlider;
	ExpectRect(stepped, 52, 51, 488, 82);
	ASSERT_EQ(stepped.stops.GetCount(), 9);
	for (int i = 0; i < 9; ++i)
	{
		// Nine stops leave eight intervals, and 488 / 8 = 61. The stops run from -1 to 487.
		EXPECT_EQ(stepped.stops[i].x, -1 + 61 * i);
		EXPECT_EQ(stepped.stops[i].y, 39);
	}
	// Bar, nine ticks, thumb, two caps.
	ASSERT_EQ(stepped.children.GetCount(), 13);
	ExpectRect(*stepped.children[0], -32, 53, 584, 3);
	for (int i = 0; i < 9; ++i)
		ExpectRect(*stepped.children[1 + i], 13 + 61 * i, i == 4 ? 35 : 49, 3, i == 4 ? 40 : 10);
	EXPECT_EQ(stepped.children[10], &stepped.thumb);
	// The thumb's x is that of stop 4: -1 + 61 * 4 = 243.
	ExpectRect(stepped.thumb, 243, 39, 32, 32);
	EXPECT_EQ(stepped.nCurrentStop, 4);
}

TEST_F(UiFormZembraTest, ASteppedRowWithFewerThanTwoStopsHasOneStopAtTheTrackStart)
{
	RowsForm* pForm = Push(new RowsForm);
	// With fewer than two stops there is no interval to divide the track into, so a single stop is
	// placed at its start. The requested stop 3 is out of range then and becomes 0.
	for (int nStops : {0, 1})
	{
		pForm->AddDiscreteSliderWithDefaultStyle(pForm->steppedRow, L"Speed", IgnoreStop, 488, nStops, 3);
		ASSERT_EQ(pForm->steppedRow.pSlider->stops.GetCount(), 1);
		EXPECT_EQ(pForm->steppedRow.pSlider->stops[0].x, -1);
		EXPECT_EQ(pForm->steppedRow.pSlider->nCurrentStop, 0);
	}
}

TEST_F(UiFormZembraTest, WithoutAFontTheTrackSearchEnds)
{
	// Without a font no width can be measured, so the search for a long enough track needs another
	// way to end. The row is still laid out in full: 150 + 140 = 290.
	pManager->pDefaultFont = nullptr;
	RowsForm* pForm = Push(new RowsForm);
	UiControlLabel* pCaption = pForm->AddSliderWithDefaultStyle(L"Music", IgnoreValue, 0.5f);
	EXPECT_NE(pCaption, nullptr);
	EXPECT_EQ(pForm->cursor.y, 290);
}

TEST_F(UiFormZembraTest, ABottomButtonAddedAfterThePanelScrollsWithIt)
{
	RowsForm* pForm = Push(new RowsForm);
	// The order is the point here: with the panel already in place, the button becomes part of its
	// content. In the frame test the buttons are added first and belong to the form.
	pForm->AddPanel();
	pForm->AddBottomLeftButton(L"Left", Ignore, 295);
	// Gives the panel room to scroll; the 100 units asked for below have to fit within this
	// extent.
	pForm->pPanel->SetScrollExtents(0, 0, 0, 2000);
	const int nBefore = pForm->pBottomLeftButton->GetAbsoluteRectangle().y;
	bool bX = false, bY = false;
	pForm->pPanel->Scroll(0.0f, 100.0f, &bX, &bY);
	EXPECT_EQ(pForm->pBottomLeftButton->GetAbsoluteRectangle().y, nBefore - 100);
}

TEST_F(UiFormZembraTest, ABottomLeftButtonWithAFactoryIsMadeOnceAndGoesToItsTarget)
{
	RowsForm* pForm = Push(new RowsForm);
	pForm->AddBottomLeftButton(L"First", &s_otherFactory, 295);
	UiControlButton* pButton = pForm->pBottomLeftButton;
	EXPECT_EQ(StartX(*pButton), -1024);
	// The second call finds the button already made and only updates it. Caption and target must
	// both change, or the click would still lead to the first factory.
	pForm->AddBottomLeftButton(L"Second", &s_targetFactory, 200);
	EXPECT_EQ(pForm->pBottomLeftButton, pButton);
	EXPECT_EQ(pForm->ownedChildren.GetCount(), 1);
	EXPECT_EQ(Text(pButton->pCaption->text), L"Second");
	EXPECT_EQ(pButton->pUser, &s_targetFactory);

	pButton->pfnClicked(pButton);
	EXPECT_EQ(pManager->pPendingFactory, &s_targetFactory);
	EXPECT_EQ(pForm->nState, UiForm::eState_Closing);
	EXPECT_EQ(pManager->pFader->nState, UiFaderLinear::eState_Stopped) << "no fade";
}

TEST_F(UiFormZembraTest, AToggleRowFlipsItsBoolCaptionAndDescription)
{
	RowsForm* pForm = Push(new RowsForm);
	bool bValue = true;
	// The row works on bValue through the pointer, so the variable has to outlive the clicks.
	pForm->AddToggleButton(pForm->toggleRow, L"Sound on", L"You hear it", L"Sound off", L"Silence", &bValue);
	UiControlButton& button = pForm->toggleRow.button;
	EXPECT_EQ(Text(button.pCaption->text), L"Sound on");
	// An unusual scale set by hand shows that a flip changes the caption's text and leaves its
	// styling alone.
	button.pCaption->fScaleX = 0.8f;
	button.pfnClicked(&button);
	EXPECT_FALSE(bValue);
	EXPECT_EQ(Text(button.pCaption->text), L"Sound off");
	EXPECT_EQ(Text(pForm->toggleRow.description.text), L"Silence");
	button.pfnClicked(&button);
	EXPECT_TRUE(bValue);
	EXPECT_EQ(Text(button.pCaption->text), L"Sound on");
	EXPECT_EQ(Text(pForm->toggleRow.description.text), L"You hear it");
	EXPECT_EQ(button.pCaption->fScaleX, 0.8f);
}

TEST_F(UiFormZembraTest, TheCounterFollowsTheBalance)
{
	g_stats.nStarCredits = 100;
	g_stats.nStarCreditsOtherDevices = 20;
	RowsForm* pForm = Push(new RowsForm);
	pForm->AddStarCreditButton();
	EXPECT_EQ(Text(pForm->currencyLabel.text), L"StarCredits: 120");
	g_stats.nStarCredits = 150;
	// The counter shows the sum of both balances, 100 + 20, and is rewritten by Update. A changed
	// balance is therefore not visible until the next frame.
	EXPECT_EQ(Text(pForm->currencyLabel.text), L"StarCredits: 120");
	Steps(1);
	EXPECT_EQ(Text(pForm->currencyLabel.text), L"StarCredits: 170");

	// This form never added the counter and isn't on the manager's stack. Update writes the text
	// all the same, while the label stays without a parent and so isn't part of the form.
	RowsForm bare;
	bare.Update(0.016f);
	EXPECT_EQ(Text(bare.currencyLabel.text), L"StarCredits: 170");
	EXPECT_EQ(bare.currencyLabel.pParent, nullptr);
}

TEST_F(UiFormZembraTest, ControlsSlideInOnOpenAndOutOnClose)
{
	RowsForm* pForm = new RowsForm;
	pForm->SetTitle(L"TITLE");
	pForm->AddTextButtonWithDefaultStyle(pForm->plain, L"Row", Ignore);
	// The form is put on the stack and opened by hand so that the test alone decides how much time
	// passes.
	pManager->formStack.Append(pForm);
	pForm->nState = UiForm::eState_Opening;
	pForm->OnOpen();
	EXPECT_EQ(pForm->title.nX, -1024);
	EXPECT_EQ(pForm->plain.nX, 1024);
	// Sixteen updates make 0.256 seconds, by which time the controls have arrived. The state still
	// reads Opening and changes on the update after that; closing follows the same pattern.
	for (int n = 0; n < 16; ++n)
		pForm->Update(0.016f);
	EXPECT_EQ(pForm->title.nX, 30);
	EXPECT_EQ(pForm->plain.nX, 30);
	EXPECT_EQ(pForm->nState, UiForm::eState_Opening);
	pForm->Update(0.016f);
	EXPECT_EQ(pForm->nState, UiForm::eState_Open);

	pForm->nState = UiForm::eState_Closing;
	pForm->OnClose();
	for (int n = 0; n < 16; ++n)
		pForm->Update(0.016f);
	EXPECT_EQ(pForm->title.nX, -1024);
	EXPECT_EQ(pForm->plain.nX, 1024);
	pForm->Update(0.016f);
	EXPECT_EQ(pForm->nState, UiForm::eState_Closed);
}

namespace
{

struct SoundCase
{
	float fVolume;
	// Anything from 0 up means the sample loaded by the test, whatever slot the mixer gave it; the
	// number itself isn't used as a slot.
	int nSlot;          // -1: no sound
	bool bManager;
	int32_t nVoiceVolume;   // 256 = unity; -1 none started
};

class UiFormZembraSound : public UiFormZembraTest, public ::testing::WithParamInterface<SoundCase> {};

}

TEST_P(UiFormZembraSound, OpenAndCloseSoundsFollowTheEffectsVolume)
{
	const SoundCase& c = GetParam();
	InAudioMixer mixer;
	ASSERT_TRUE(mixer.Initialise());
	SoundMgr soundMgr;
	// The folder is a local, so the sample file is written and loaded within this one test run.
	WavTempFolder folder;
	const int nSlot = mixer.LoadSample(
		folder.Write("click.wav", WavBytes_MakeMono16(std::vector<int16_t>(2000, 1000))).c_str(), 128, 16);
	ASSERT_GE(nSlot, 0);
	// Without a sound manager the form must start no voice, even though it has a sound and the
	// mixer is running.
	g_pSoundMgr = c.bManager ? &soundMgr : nullptr;
	g_game.fSoundFxVolume = c.fVolume;

	RowsForm form;
	form.pOpenSound = Sound_FromSlot(c.nSlot < 0 ? -1 : nSlot);
	form.pCloseSound = form.pOpenSound;
	for (int nPass = 0; nPass < 2; ++nPass)
	{
		// Voices left from the opening pass would be mistaken for the closing sound, so all are
		// stopped first. StopVoice takes an index, which the pointer difference provides.
		for (MixerVoice& voice : mix.voices)
			mix.StopVoice(int(&voice - mix.voices));
		nPass == 0 ? form.OnOpen() : form.OnClose();
		// Stays -1 when no voice holds a sample, which is the expected value for the silent cases.
		int32_t nVolume = -1;
		for (MixerVoice& voice : mix.voices)
			if (voice.pSample.load())
				nVolume = voice.nVolume.load();
		EXPECT_EQ(nVolume, c.nVoiceVolume) << (nPass == 0 ? "open" : "close");
	}
	// The global points at the local sound manager, so it is cleared before that goes out of
	// scope.
	g_pSoundMgr = nullptr;
	g_game.fSoundFxVolume = 0.0f;
	mixer.Finalise();
}

// The effects volume is scaled to 16384 and then shifted down by 8, so full volume gives 64, a
// quarter of a voice's unity. For 0.3 the product 4915.2 is cut to 4915, and the shift leaves 19.
INSTANTIATE_TEST_SUITE_P(UiFormZembra, UiFormZembraSound, ::testing::Values(
	SoundCase{1.0f, 0, true, 16384 >> 8},
	SoundCase{0.5f, 0, true, 8192 >> 8},
	SoundCase{0.3f, 0, true, 4915 >> 8},
	SoundCase{1.0f, -1, true, -1},
	SoundCase{1.0f, 0, false, -1}));
