/*
 * Checks the popup that asks whether to switch accounts, reattach Facebook or cancel. Its answer
 * leaves through a static callback with a static user pointer, which the fixture points at a
 * recorder before the popup opens and clears again afterwards. The tests open the popup over a
 * plain screen, tap a row or go back, and compare the recorded selection, the popup's state and
 * the alpha of the screen below. The layout is checked as a chain in which each row's position
 * follows from the height of the question.
 */
#include "screens/online/UiFormPopupReattachFacebook.h"

#include "screens/PopupSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

struct Selection
{
	int nSelection;
	void* pUser;
};
std::vector<Selection> s_selections;

// Has the signature the popup's callback needs. Keeping each call lets a test see a selection that
// is reported twice.
void NoteSelection(int nSelection, void* pUser)
{
	s_selections.push_back({nSelection, pUser});
}

class UiFormPopupReattachFacebookTest : public ScreenFixture
{
protected:
	void SetUp() override
	{
		ScreenFixture::SetUp();
		s_selections.clear();
		// These are static members, so they outlive the popup and the test. Without the reset in
		// TearDown a later test would still report into this list.
		UiFormPopupReattachFacebook::s_pfnOnSelection = NoteSelection;
		UiFormPopupReattachFacebook::s_pSelectionUser = &s_selections;
	}

	void TearDown() override
	{
		UiFormPopupReattachFacebook::s_pfnOnSelection = nullptr;
		UiFormPopupReattachFacebook::s_pSelectionUser = nullptr;
		s_selections.clear();
		ScreenFixture::TearDown();
	}

	// The popup open over a plain screen, its slide-in done.
	UiFormPopupReattachFacebook* OpenOverScreen()
	{
		pScreen = Push(new PlainScreen);
		pManager->OpenPopup(&FormFactory_ReattachFacebook);
		auto* pPopup = static_cast<UiFormPopupReattachFacebook*>(pManager->GetTopForm());
		EXPECT_EQ(pPopup->pIdentity, &FormFactory_ReattachFacebook);
		Steps(20);
		return pPopup;
	}

	PlainScreen* pScreen = nullptr;
};

// The block counts as 670 high and is centred: on a 960 high screen the question starts at (960 -
// 670) / 2 = 145. The rows begin 30 below the question, whose height depends on its wrapped text,
// and repeat every 120 + 65 = 185.
TEST_F(UiFormPopupReattachFacebookTest, LaysTheQuestionAndThreeRowsOutFromTheMiddle)
{
	UiFormPopupReattachFacebook* pPopup = OpenOverScreen();
	ASSERT_EQ(pPopup->nState, UiForm::eState_Open);
	const UiControlLabel& question = pPopup->question;
	EXPECT_EQ(question.nX, 30);
	EXPECT_EQ(question.nY, (960 - 670) / 2);
	EXPECT_EQ(question.nWidth, 590);
	EXPECT_FLOAT_EQ(question.fScaleX, 0.65f);
	EXPECT_EQ(question.nPaddingX, 20);
	EXPECT_EQ(question.nPaddingY, 38);
	EXPECT_GT(question.nHeight, 92) << "two lines of question at least";

	const int nFirstRow = question.nY + question.nHeight + 30;
	EXPECT_EQ(pPopup->switchRow.button.nY, nFirstRow);
	EXPECT_EQ(pPopup->switchRow.description.nY, nFirstRow + 50);
	EXPECT_EQ(pPopup->reattachRow.button.nY, nFirstRow + 120 + 65);
	EXPECT_EQ(pPopup->cancelRow.button.nY, nFirstRow + 2 * (120 + 65));
	EXPECT_FLOAT_EQ(pPopup->reattachRow.description.fScaleX, 0.5f);
	EXPECT_EQ(Text(pPopup->switchRow.button.pCaption->text), L"Switch Account");
	EXPECT_EQ(Text(pPopup->reattachRow.button.pCaption->text), L"Reattach Facebook");
	EXPECT_EQ(Text(pPopup->cancelRow.button.pCaption->text), L"Cancel");
	EXPECT_EQ(Text(pPopup->reattachRow.description.text),
		L"Detach your Facebook account from the other account and attach it to this Vorlane account");
	EXPECT_TRUE(Text(pPopup->cancelRow.description.text).empty());
	// The back action is tied to the cancel row, so leaving that way gives the same answer as the
	// button.
	EXPECT_EQ(pPopup->pBackControl, &pPopup->cancelRow.button);
}

// Integer division towards zero: 601 - 670 = -69 starts at -34, above the top edge.
TEST_F(UiFormPopupReattachFacebookTest, OnAShortScreenTheLayoutStartsAboveTheTop)
{
	// Replaces the fixture's manager before anything is opened, since the popup takes its layout
	// from the manager's height.
	pManager = std::make_unique<UiManager>(640, 601, pFont.get());
	UiFormPopupReattachFacebook* pPopup = OpenOverScreen();
	EXPECT_EQ(pPopup->question.nY, -34);
}

TEST_F(UiFormPopupReattachFacebookTest, TheScreenBelowDimsWhileOpenAndComesBackAfter)
{
	UiFormPopupReattachFacebook* pPopup = OpenOverScreen();
	EXPECT_EQ(pPopup->pParent, pScreen);
	EXPECT_FLOAT_EQ(pScreen->fAlpha, 0.25f);
	EXPECT_FLOAT_EQ(pScreen->child.fAlphaInherited, 0.25f);
	Tap(pPopup->cancelRow.button);
	// The alpha is back right after the tap; the 40 updates below are only needed to take the
	// popup off the stack.
	EXPECT_FLOAT_EQ(pScreen->fAlpha, 1.0f);
	EXPECT_FLOAT_EQ(pScreen->child.fAlphaInherited, 1.0f);
	Steps(40);
	EXPECT_EQ(pManager->GetTopForm(), pScreen) << "the popup is gone";
}

struct ButtonCase
{
	const char* szWhat;
	int nRow;     // 0 switch, 1 reattach, 2 cancel, 3 the back action
	int nExpected;
};

class UiFormPopupReattachFacebookChoice : public UiFormPopupReattachFacebookTest,
										  public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(UiFormPopupReattachFacebookChoice, ReportsItsSelectionOnceClosing)
{
	UiFormPopupReattachFacebook* pPopup = OpenOverScreen();
	// The order must match nRow 0 to 2. The value 3 has no button and would read past the array,
	// which is why it is handled before the lookup.
	UiControlButton* apButtons[] = {&pPopup->switchRow.button, &pPopup->reattachRow.button, &pPopup->cancelRow.button};
	if (GetParam().nRow == 3)
		pPopup->Back();
	else
		Tap(*apButtons[GetParam().nRow]);
	ASSERT_EQ(s_selections.size(), 1u);
	EXPECT_EQ(s_selections[0].nSelection, GetParam().nExpected);
	// The user pointer must come through unchanged. The address of the list is used only as a
	// value to recognise.
	EXPECT_EQ(s_selections[0].pUser, &s_selections);
	EXPECT_EQ(pPopup->nState, UiForm::eState_Closing);
}

// Cancel and back must both report k_nCancel, while the other two rows report their own position,
// 0 and 1.
INSTANTIATE_TEST_SUITE_P(Buttons, UiFormPopupReattachFacebookChoice,
	::testing::Values(ButtonCase{"Switch", 0, 0}, ButtonCase{"Reattach", 1, 1},
		ButtonCase{"Cancel", 2, UiFormPopupReattachFacebook::k_nCancel},
		ButtonCase{"Back", 3, UiFormPopupReattachFacebook::k_nCancel}),
	[](const ::testing::TestParamInfo<ButtonCase>& info) { return std::string(info.param.szWhat); });

TEST_F(UiFormPopupReattachFacebookTest, WithoutACallbackEveryButtonOnlyCloses)
{
	// Only the callback is cleared; the user pointer stays set. The popup has to test the function
	// before calling it and must close all the same.
	UiFormPopupReattachFacebook::s_pfnOnSelection = nullptr;
	UiFormPopupReattachFacebook* pPopup = OpenOverScreen();
	Tap(pPopup->reattachRow.button);
	EXPECT_EQ(pPopup->nState, UiForm::eState_Closing);
	EXPECT_TRUE(s_selections.empty());
}

}
