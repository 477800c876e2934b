/*
 * Runs a UI manager through screen transitions, fades and touches in fixed steps of 0.016 s and
 * checks its state between them. The screens come from two factories, one whose button slides in
 * and one that stands still, and a static pointer leads the tests to the newest screen's controls.
 * Presses and releases act at once, but drags, flings, slides and fades advance only in Update(),
 * so the number and place of those calls decide the results. The manager deletes screens itself,
 * so a test must not use its form pointer after a transition has finished.
 */
#include "UiTestManager.h"

#include "platform/Folders.h"
#include "support/GLTest.h"
#include "support/TempFolders.h"
#include "support/TestBuild.h"
#include "ui/UiControlButton.h"
#include "ui/UiControlPanel.h"
#include "ui/UiForm.h"

#include <climits>
#include <memory>

namespace
{

// A button that remembers where its last release came from.
class ReleaseProbe : public UiControlButton
{
public:
	// Notes the point and then lets the real button handle it, so clicking works as usual. The
	// drag test uses it to see the release that the manager invents.
	bool OnMouseUp(const UiPoint& point) override
	{
		lastUp = point;
		return UiControlButton::OnMouseUp(point);
	}
	UiPoint lastUp;
};

// A screen with a button at (100, 100, 200, 80), a hidden button, and a flick panel at (0, 300,
// 640, 400) whose button sits at (100, 350, 200, 80) while the panel is not scrolled. Optionally
// the button slides in from the right.
class TestForm : public UiForm
{
public:
	TestForm(UiFormFactory* pFactory, bool bSlide)
		: UiForm(pFactory), panel(0, 300, 640, 400)
	{
		tap.SetPosition(100, 100);
		tap.SetSize(200, 80);
		// Each button counts into its own integer through pUser. The hidden one is wired up too,
		// so that a wrong click on it would show.
		tap.pfnClicked = Count;
		tap.pUser = &nTapClicks;
		hidden.SetPosition(400, 100);
		hidden.SetSize(100, 80);
		hidden.bVisible = 0;
		hidden.pfnClicked = Count;
		hidden.pUser = &nHiddenClicks;
		panel.bFlickScroll = true;
		row.SetPosition(100, 50);
		row.SetSize(200, 80);
		row.pfnClicked = Count;
		row.pUser = &nRowClicks;
		panel.AddControl(row);
		// Contents 1200 high in a panel 400 high can scroll from 0 to 800.
		panel.SetScrollExtents(0, 0, 0, 1200);
		AddControl(tap);
		AddControl(hidden);
		AddControl(panel);
		if (bSlide)
			tap.CreateElasticMoverToCurrentX(1024, 0.25f);
		s_pLast = this;
	}
	~TestForm() override
	{
		// A newer screen may already have replaced the pointer by the time this one is deleted;
		// then it must stay.
		if (s_pLast == this)
			s_pLast = nullptr;
	}

	// Counts touches that ended without clicking a control.
	bool OnMouseClickedAway(const UiPoint&) override
	{
		++nClickedAway;
		return true;
	}

	// pUser must point to an int, as the constructor sets it up.
	static void Count(UiControlButton* pButton) { ++*static_cast<int*>(pButton->pUser); }

	static TestForm* s_pLast;
	UiControlButton tap, hidden;
	ReleaseProbe row;
	UiControlPanel panel;
	int nTapClicks = 0, nHiddenClicks = 0, nRowClicks = 0, nClickedAway = 0;
};
TestForm* TestForm::s_pLast = nullptr;

// Each form receives the address of the factory that made it, which is how the tests tell the
// screens apart by pIdentity. The lambda needs no capture because the factory is a global.
UiFormFactory s_slidingFactory = {[]() -> UiForm* { return new TestForm(&s_slidingFactory, true); }};
UiFormFactory s_stillFactory = {[]() -> UiForm* { return new TestForm(&s_stillFactory, false); }};

// The transition callback is a plain function, so its count is global and SetUp() clears it for
// each test.
int s_nDone = 0;
void Done()
{
	++s_nDone;
}

}

class UiManagerTest : public GLTest
{
protected:
	void SetUp() override
	{
		GLTest::SetUp();
		Folders_Set(temp.sDocuments.c_str(), temp.sCaches.c_str(), TestBuild_BinaryDir());
		pManager = std::make_unique<UiTestManager>();
		s_nDone = 0;
	}
	void TearDown() override
	{
		pManager.reset();
		GLTest::TearDown();
	}

	UiTestManager& manager() { return *pManager; }

	// Opens a still screen and lets it settle.
	TestForm& OpenStill()
	{
		manager().TransitionToForm(&s_stillFactory, nullptr, false);
		// One step is enough to go from opening to open, because nothing on this screen moves.
		manager().Update(0.016f);
		return *TestForm::s_pLast;
	}

	TempFolders temp;
	std::unique_ptr<UiTestManager> pManager;
};

TEST_F(UiManagerTest, WithoutScreensOrFadeTheNextScreenExistsAtOnce)
{
	EXPECT_EQ(g_pUiManagerBase, pManager.get());
	manager().TransitionToForm(&s_slidingFactory, Done, false);
	// With no old screen to slide out and no fade to wait for, the form is created and the
	// callback run inside the call itself.
	ASSERT_EQ(manager().formStack.GetCount(), 1);
	UiForm* pForm = manager().GetTopForm();
	EXPECT_EQ(pForm->pIdentity, &s_slidingFactory);
	EXPECT_EQ(pForm->nState, UiForm::eState_Opening);
	EXPECT_EQ(s_nDone, 1);
	EXPECT_EQ(manager().pfnTransition, nullptr);
	// FormFactory_Invalid stands for no screen, so nothing is pending any more and the next update
	// can't repeat the callback.
	EXPECT_EQ(manager().pPendingFactory, &FormFactory_Invalid);
	// The button jumped off screen to slide in.
	EXPECT_EQ(TestForm::s_pLast->tap.nX, 1024);
	manager().Update(0.016f);
	EXPECT_EQ(s_nDone, 1);
}

TEST_F(UiManagerTest, AScreenWithoutAnimatorsIsOpenAfterOneUpdate)
{
	manager().TransitionToForm(&s_stillFactory, nullptr, false);
	EXPECT_EQ(manager().GetTopForm()->nState, UiForm::eState_Opening);
	manager().Update(0.016f);
	EXPECT_EQ(manager().GetTopForm()->nState, UiForm::eState_Open);
}

TEST_F(UiManagerTest, FadedTransitionMakesTheNextScreenWhenThePictureIsBlack)
{
	manager().TransitionToForm(&s_slidingFactory, nullptr, false);
	// 17 steps are 0.272 s, just more than the 0.25 s slide, so the screen has settled.
	for (int n = 0; n < 17; ++n)
		manager().Update(0.016f);
	ASSERT_EQ(manager().GetTopForm()->nState, UiForm::eState_Open);
	UiForm* pFirst = manager().GetTopForm();

	manager().TransitionToForm(&s_stillFactory, Done, true);
	EXPECT_EQ(pFirst->nState, UiForm::eState_Closing);
	int nSlidOut = 0, nCreated = 0;
	// Notes the first update in which the old screen has stopped moving and the one in which the
	// new screen exists. The limit of 30 ends the loop if the callback never comes.
	for (int nUpdate = 1; nUpdate <= 30 && !nCreated; ++nUpdate)
	{
		manager().Update(0.016f);
		if (!nSlidOut && TestForm::s_pLast && !TestForm::s_pLast->IsAnimating())
			nSlidOut = nUpdate;
		if (s_nDone)
			nCreated = nUpdate;
	}
	// The slide needs 0.25 / 0.016 = 15.6, so 16 steps, and the fade 0.4 / 0.016 = 25. The new
	// screen waits for the longer of the two.
	EXPECT_EQ(nSlidOut, 16);
	EXPECT_EQ(nCreated, 25);
	ASSERT_EQ(manager().formStack.GetCount(), 1);
	EXPECT_EQ(manager().GetTopForm()->pIdentity, &s_stillFactory);
	EXPECT_FLOAT_EQ(manager().fFadeAmount, 1.0f);

	// Then the picture clears again over 0.4 s.
	float fLast = manager().fFadeAmount;
	int nSteps = 0;
	while (manager().fFadeAmount > 0.0f && nSteps < 40)
	{
		manager().Update(0.016f);
		EXPECT_LT(manager().fFadeAmount, fLast);
		fLast = manager().fFadeAmount;
		++nSteps;
	}
	// 25 steps make exactly 0.4 s; rounding in the float sum may leave a remainder that takes one
	// more.
	EXPECT_GE(nSteps, 25);
	EXPECT_LE(nSteps, 26);
	EXPECT_EQ(s_nDone, 1);
}

TEST_F(UiManagerTest, LeavingForNoScreenCallsBackWhenTheScreenIsGone)
{
	manager().TransitionToForm(&s_slidingFactory, nullptr, false);
	for (int n = 0; n < 17; ++n)
		manager().Update(0.016f);
	manager().TransitionToForm(&FormFactory_Invalid, Done, false);
	int nUpdate = 0;
	while (!s_nDone && nUpdate < 30)
	{
		++nUpdate;
		manager().Update(0.016f);
		// The callback must run in the same update that removes the screen, neither before nor
		// after, so the stack is checked in every step.
		if (s_nDone)
			EXPECT_TRUE(manager().formStack.IsEmpty());
		else
			EXPECT_EQ(manager().formStack.GetCount(), 1);
	}
	// 16 steps for the slide out and one more in which the finished screen is removed.
	EXPECT_EQ(nUpdate, 17);
	EXPECT_TRUE(manager().formStack.IsEmpty());
	manager().Update(0.016f);
	EXPECT_EQ(s_nDone, 1);
	EXPECT_TRUE(manager().formStack.IsEmpty());
}

TEST_F(UiManagerTest, FadeOutCallbackRunsOnceAtBlack)
{
	// The callback can't capture, so the count is static, and it is cleared here because a
	// repeated run of the test would keep the old value.
	static int s_nFadeOuts = 0;
	s_nFadeOuts = 0;
	manager().pfnFadeOut = [](UiFormFactory* pFactory, int nValue, void* pUser) {
		EXPECT_EQ(pFactory, &FormFactory_Invalid);
		EXPECT_EQ(nValue, 0);
		EXPECT_EQ(pUser, nullptr);
		++s_nFadeOuts;
	};
	OpenStill();
	// Starts the fader by hand, without a transition. That is why the callback receives the
	// invalid factory, 0 and null.
	manager().pFader->nState = UiFaderLinear::eState_Forward;
	// 60 steps are 0.96 s, far beyond the 0.4 s fade, so a second call would have time to show up.
	for (int n = 0; n < 60; ++n)
		manager().Update(0.016f);
	EXPECT_EQ(s_nFadeOuts, 1);
	EXPECT_EQ(manager().pfnFadeOut, nullptr);
}

struct FaderCase
{
	float fAmount;
	int nAlpha;   // -1: nothing drawn
};

class UiManagerFader : public UiManagerTest, public ::testing::WithParamInterface<FaderCase> {};

TEST_P(UiManagerFader, DrawsBlackWithTheFadeCurve)
{
	// On white, black drawn with alpha a leaves 255 - a in each colour: an alpha of 160 gives 95.
	// If nothing is drawn, the pixel stays 255.
	glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
	glClear(GL_COLOR_BUFFER_BIT);
	manager().fFadeAmount = GetParam().fAmount;
	manager().RenderFader();
	const int nAlpha = GetParam().nAlpha < 0 ? 0 : GetParam().nAlpha;
	const uint8_t nLeft = uint8_t(255 - nAlpha);
	// The target's own alpha blends too; only the colour is the picture.
	for (Rgba pixel : {ReadPixel(32, 32), ReadPixel(1, 62)})
	{
		pixel.a = 255;
		EXPECT_TRUE(PixelNear(pixel, Rgba{nLeft, nLeft, nLeft, 255}, 2));
	}
	EXPECT_FALSE(glIsEnabled(GL_BLEND));
	glDisable(GL_DEPTH_TEST);
}

// The values follow 320 x amount, capped at 255: 0.1 gives 32, 0.5 gives 160, and 0.8 would give
// 256, so the picture is fully black before the fade reaches its end.
INSTANTIATE_TEST_SUITE_P(UiManager, UiManagerFader, ::testing::Values(
	FaderCase{0.0f, -1}, FaderCase{0.1f, 32}, FaderCase{0.5f, 160}, FaderCase{0.8f, 255}, FaderCase{1.0f, 255}));

// Touch dispatch on the test screen.
class UiTouchTest : public UiManagerTest
{
protected:
	void SetUp() override
	{
		UiManagerTest::SetUp();
		pForm = &OpenStill();
	}
	// Owned by the manager; it dangles as soon as a transition has removed the screen.
	TestForm* pForm = nullptr;
};

TEST_F(UiTouchTest, TapClicksOnce)
{
	manager().OnMousePressed(200, 140);
	EXPECT_TRUE(pForm->tap.bPressed);
	EXPECT_EQ(manager().pCapturedControl, &pForm->tap);
	manager().Update(0.016f);
	manager().OnMouseReleased(200, 140);
	EXPECT_FALSE(pForm->tap.bPressed);
	EXPECT_EQ(pForm->nTapClicks, 1);
	EXPECT_EQ(manager().nClickedControl, 1);
	EXPECT_EQ(pForm->nClickedAway, 0);
	EXPECT_EQ(manager().pCapturedControl, nullptr);
}

TEST_F(UiTouchTest, SlidingOutAndBackLosesAndRegainsThePressedLook)
{
	manager().OnMousePressed(290, 140);
	manager().OnMouseMoved(350, 140);   // 50 beyond the right edge: outside the 40-unit margin
	EXPECT_FALSE(pForm->tap.bPressed);
	// An update while the finger is outside must not drop the captured button, or coming back
	// could not press it again.
	manager().Update(0.016f);
	manager().OnMouseMoved(290, 140);
	EXPECT_TRUE(pForm->tap.bPressed);
	manager().OnMouseReleased(290, 140);
	EXPECT_EQ(pForm->nTapClicks, 1);
}

TEST_F(UiTouchTest, VerticalDragOnAPanelReleasesTheButtonAndScrolls)
{
	// Moves the row from 300 + 50 = 350 up to 250, and gives the panel room to scroll back down.
	pForm->panel.Scroll(0.0f, 100.0f, nullptr, nullptr);
	manager().OnMousePressed(200, 340);   // the row, now at y 250..330 on screen
	EXPECT_EQ(manager().pCapturedControl, &pForm->row);
	EXPECT_EQ(manager().pFlickTarget, &pForm->panel);
	EXPECT_TRUE(pForm->row.bPressed);
	// 365 is 35 below the row's lower edge at 330, inside the margin of 40, so a lost press can't
	// come from the move itself.
	manager().OnMouseMoved(200, 365);
	EXPECT_TRUE(pForm->row.bPressed) << "the move alone stays within the margin";
	// The drag is recognised here and not in OnMouseMoved(). The manager then releases the row at
	// (-100, -100), a point far enough outside that the button doesn't click.
	manager().Update(0.016f);
	EXPECT_TRUE(manager().bDrag);
	EXPECT_FALSE(pForm->row.bPressed);
	EXPECT_EQ(pForm->row.lastUp.x, -100);
	EXPECT_EQ(pForm->row.lastUp.y, -100);
	EXPECT_EQ(manager().pCapturedControl, nullptr);
	// The contents follow the finger down, which lowers the offset.
	EXPECT_LT(pForm->panel.fScrollY, 100.0f);
	manager().OnMouseReleased(200, 365);
	EXPECT_EQ(pForm->nRowClicks, 0);
	EXPECT_EQ(pForm->nClickedAway, 1);
}

TEST_F(UiTouchTest, SidewaysMovementStartsNoDragAndAFarReleaseDoesNotClick)
{
	manager().OnMousePressed(280, 390);
	// 30 units sideways and none vertically: the panel's drag doesn't start and the row stays
	// captured.
	manager().OnMouseMoved(310, 390);
	manager().Update(0.016f);
	EXPECT_FALSE(manager().bDrag);
	EXPECT_TRUE(pForm->row.bPressed);
	EXPECT_EQ(manager().pCapturedControl, &pForm->row);
	// The row ends at x 300, so 341 is 41 beyond it, one unit outside the margin.
	manager().OnMouseReleased(341, 390);
	EXPECT_EQ(pForm->nRowClicks, 0);
	EXPECT_FALSE(pForm->row.bPressed);
}

TEST_F(UiTouchTest, APressDuringAFlingOnlyStopsIt)
{
	// Sets up a running fling directly, without the press, drag and release that would normally
	// lead to it.
	manager().pFlickTarget = &pForm->panel;
	manager().fFlickVelocityY = 5.0f;
	manager().OnMousePressed(200, 390);
	EXPECT_TRUE(manager().bFlingStop);
	EXPECT_EQ(manager().pCapturedControl, nullptr);
	EXPECT_FALSE(pForm->row.bPressed);
	manager().Update(0.016f);
	// The velocity loses a tenth in each step: 5 becomes 4.5, then 4.05. The press captures
	// nothing, so the release can't click.
	EXPECT_FLOAT_EQ(manager().fFlickVelocityY, 4.5f);
	manager().Update(0.016f);
	EXPECT_FLOAT_EQ(manager().fFlickVelocityY, 4.05f);
	manager().OnMouseReleased(200, 390);
	EXPECT_EQ(pForm->nRowClicks, 0);
}

TEST_F(UiTouchTest, ScreensSlidingInOrOutTakeNoPress)
{
	for (uint32_t nState : {uint32_t(UiForm::eState_Opening), uint32_t(UiForm::eState_Closing)})
	{
		// The state is forced and no Update() follows in the loop, as a step could turn opening
		// into open and let the press through.
		pForm->nState = nState;
		manager().OnMousePressed(200, 140);
		EXPECT_EQ(manager().pCapturedControl, nullptr);
		EXPECT_FALSE(pForm->tap.bPressed);
		manager().OnMouseReleased(200, 140);
		EXPECT_EQ(pForm->nTapClicks, 0);
	}
}

TEST_F(UiTouchTest, EmptySpaceOfAPanelMakesItTheFlickTarget)
{
	// Inside the panel, which spans y 300 to 700, but to the right of the row, which ends at x
	// 300.
	manager().OnMousePressed(600, 600);
	EXPECT_EQ(manager().pCapturedControl, nullptr);
	EXPECT_EQ(manager().pFlickTarget, &pForm->panel);
	manager().OnMouseReleased(600, 600);
	EXPECT_EQ(pForm->nClickedAway, 1);
}

TEST_F(UiTouchTest, AnInvisibleHitIsAMiss)
{
	manager().OnMousePressed(450, 140);
	EXPECT_EQ(manager().pCapturedControl, nullptr);
	EXPECT_FALSE(pForm->hidden.bPressed);
	manager().OnMouseReleased(450, 140);
	EXPECT_EQ(pForm->nHiddenClicks, 0);
	EXPECT_EQ(pForm->nClickedAway, 1);
}

TEST_F(UiTouchTest, AReleasedVelocityOfOneIsGoneInTheSixthStep)
{
	manager().fFlickVelocityY = 1.0f;
	for (int n = 1; n <= 5; ++n)
	{
		manager().Update(0.016f);
		ASSERT_GT(manager().fFlickVelocityY, 0.0f) << n;
	}
	manager().Update(0.016f);
	// Exactly zero is expected, not just a small value, so the decay must end in a cut-off.
	EXPECT_EQ(manager().fFlickVelocityY, 0.0f);
}

TEST_F(UiTouchTest, AFlingStopsAtThePanelsLimit)
{
	manager().pFlickTarget = &pForm->panel;
	manager().fFlickVelocityY = 3.0f;   // contents moving down: the offset runs into its minimum
	manager().Update(0.016f);
	// The panel starts at offset 0, its minimum, so the very first step is clamped and ends the
	// fling.
	EXPECT_EQ(manager().pFlickTarget, nullptr);
	EXPECT_EQ(manager().fFlickVelocityY, 0.0f);
	EXPECT_EQ(pForm->panel.fScrollY, 0.0f);
}

// A screen can go while the finger still holds one of its controls (the game or a popup started a
// transition): the manager must forget the control before the screen is deleted.
TEST_F(UiTouchTest, ReleasingAControlOfADeletedScreenTouchesNothing)
{
	manager().OnMousePressed(200, 390);
	ASSERT_EQ(manager().pCapturedControl, &pForm->row);
	// This screen has nothing to slide out, so it is gone within a few updates while the finger is
	// still down.
	manager().TransitionToForm(&FormFactory_Invalid, nullptr, false);
	for (int n = 0; n < 3 && !manager().formStack.IsEmpty(); ++n)
		manager().Update(0.016f);
	ASSERT_TRUE(manager().formStack.IsEmpty());
	EXPECT_EQ(manager().pCapturedControl, nullptr);
	EXPECT_EQ(manager().pFlickTarget, nullptr);
	// pForm is dangling from here on, so only the manager's own state may be read.
	manager().OnMouseMoved(200, 450);
	manager().Update(0.016f);
	manager().OnMouseReleased(200, 450);
	EXPECT_EQ(manager().nClickedControl, 0);
}

// Touches far outside the screen (a finger dragged off the window, a broken event) must not upset
// the hit test, the flick velocity or the panel's offset, with the UI turned or not.
TEST_F(UiTouchTest, FingersFarOffTheScreenAreHarmless)
{
	struct Touch
	{
		int x, y;
	};
	// The extremes make any plain int difference between two touches overflow. {200, 390} lies on
	// the row, so a really captured button and a real flick target meet the wild moves too.
	const Touch k_pTouches[] = {{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MAX}, {200, 390},
		{200, INT_MIN}, {-1000000, 2000000}};
	for (float fRotation : {0.0f, 90.0f})
	{
		manager().fUiRotation = fRotation;
		for (const Touch& press : k_pTouches)
		{
			manager().OnMousePressed(press.x, press.y);
			for (const Touch& move : k_pTouches)
			{
				manager().OnMouseMoved(move.x, move.y);
				manager().Update(0.016f);
			}
			manager().OnMouseReleased(press.x, press.y);
			// Gives a velocity left by the release some steps to act on the panel before the next
			// press.
			for (int n = 0; n < 3; ++n)
				manager().Update(0.016f);
		}
	}
	EXPECT_GE(pForm->panel.fScrollY, 0.0f);
	EXPECT_LE(pForm->panel.fScrollY, float(1200 - 400));
	EXPECT_EQ(pForm->panel.fScrollX, 0.0f);
}

// A popup's parent is the screen below it. When a transition closes both and the screen finishes
// first, the popup still sliding out must not reach back into the deleted screen.
TEST_F(UiManagerTest, APopupOutlivingItsParentScreenIsDrawnSafely)
{
	TestForm& below = OpenStill();
	// The popup is stacked by hand, since a transition would close the screen below it. State and
	// OnOpen() therefore have to be set off here as well.
	UiForm* pPopup = s_slidingFactory.pfnCreate();
	pPopup->pParent = &below;
	manager().formStack.Append(pPopup);
	pPopup->nState = UiForm::eState_Opening;
	pPopup->OnOpen();
	for (int n = 0; n < 17; ++n)
		manager().Update(0.016f);
	ASSERT_EQ(pPopup->nState, UiForm::eState_Open);

	manager().TransitionToForm(&FormFactory_Invalid, Done, false);
	// Two steps remove the still screen below, while the popup needs about 16 to slide out. Only
	// in between does the popup exist without its parent.
	manager().Update(0.016f);
	manager().Update(0.016f);
	ASSERT_EQ(manager().formStack.GetCount(), 1);
	ASSERT_EQ(manager().GetTopForm(), pPopup);
	EXPECT_EQ(pPopup->pParent, nullptr);
	// Drawing and touching have to happen inside that gap, as both could follow the parent
	// pointer.
	manager().RenderActiveForms();
	manager().OnMousePressed(200, 140);
	manager().OnMouseReleased(200, 140);
	for (int n = 0; n < 20 && !s_nDone; ++n)
		manager().Update(0.016f);
	EXPECT_EQ(s_nDone, 1);
	EXPECT_TRUE(manager().formStack.IsEmpty());
}
