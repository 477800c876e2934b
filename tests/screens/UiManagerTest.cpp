/*
 * Drives the UI manager through its form stack, with plain screens below and popups opened on top.
 * Tests push screens, open a message, question or drop-down through the small openers, then run
 * frames with Steps and look at the stack, the parents and the logged answers. A closing screen is
 * deleted, and a pending one opened, over those frames, so a check made too early sees the old
 * stack. The transition counter and the drop-down's s_initData are static and outlive a test.
 */
#include "PopupSupport.h"

#include "screens/UiFormPopupDropDownBox.h"
#include "screens/UiFormPopupMessage.h"
#include "screens/UiFormPopupYesOrNo.h"
#include "media/VertexBuffer.h"
#include "ui/UiRenderer.h"

namespace
{

class UiManagerTest : public ScreenFixture {};

int s_nTransitions = 0;
void CountTransition()
{
	++s_nTransitions;
}

const WString k_items[3] = {L"One", L"Two", L"Three"};

// Each opener, as a screen calls it.
void OpenMessage(AnswerLog& log)
{
	g_pUiManager->DoPopupMessage(L"Message", LogDone, &log);
}
void OpenQuestion(AnswerLog& log)
{
	UiFormPopupYesOrNo_AreYouSure(L"Question?", LogYesNo, &log, false);
}
void OpenDropDown(AnswerLog& log)
{
	g_pUiManager->DoDropDownBox(0, 0, 3, k_items, LogSelect, &log);
}

}

TEST_F(UiManagerTest, TheGameManagerSetsTheUiSizeAndServesOneFont)
{
	EXPECT_EQ(g_pUiManager, pManager.get());
	EXPECT_EQ(g_pUiManagerBase, pManager.get());
	EXPECT_EQ(UiRenderer::GetInstance().nUiWidth, 640);
	EXPECT_EQ(UiRenderer::GetInstance().nUiHeight, 960);
	// The rate is the inverse of the fade's length: 1 / 0.4 gives 2.5.
	EXPECT_FLOAT_EQ(1.0f / pManager->pFader->fRate, 0.4f);
	EXPECT_EQ(pManager->GetNumFonts(), 1);
	// Index 3 lies past the single font and still gives that font.
	EXPECT_EQ(pManager->GetFont(3), pFont.get());

	// A fallback behind the font: both are in a batch again after the flush.
	UiFont fallback("DroidSansFallback.ttf", 50, "font_01.png", Font::eFontTexture_LuminanceAlpha, "");
	pFont->pFallback = &fallback;
	pFont->DrawString(UiPoint(10, 10), L"Hi", 0xFFFFFFFF, nullptr, -1, 0);
	pManager->FlushFonts();
	EXPECT_EQ(pFont->bInBatch, 1);
	EXPECT_EQ(fallback.bInBatch, 1);
	EXPECT_EQ(pFont->nBatchVertices, 0);
	ASSERT_NE(pFont->pQuadBuffer, nullptr);
	EXPECT_NE(pFont->pQuadBuffer->nFlags & eVertexBufferFlag_Owner, 0);
	// The fallback is a local of this test, so it is unhooked before it goes out of scope and
	// leaves pFont with a dangling pointer.
	pFont->pFallback = nullptr;
	pManager.reset();
	EXPECT_EQ(g_pUiManager, nullptr);
}

TEST_F(UiManagerTest, EveryOpenerNeedsAScreenToOpenOn)
{
	AnswerLog log;
	for (auto pfnOpen : {OpenMessage, OpenQuestion, OpenDropDown})
	{
		pfnOpen(log);
		EXPECT_TRUE(pManager->formStack.IsEmpty());
	}
	// Frames are run so that an answer sent late, not just at the call, would show up in the log.
	Steps(30);
	EXPECT_TRUE(log.answers.empty());
	EXPECT_FALSE(UiFormPopupDropDownBox::s_initData.bOpen);
}

TEST_F(UiManagerTest, APopupOnAClosingScreenTakesThatScreensParent)
{
	PlainScreen* pBottom = Push(new PlainScreen);
	PlainScreen* pTop = Push(new PlainScreen);
	pTop->pParent = pBottom;
	// The state is set by hand and no frame runs, so the closing screen is still on the stack and
	// the count below is 3: two screens and the popup.
	pTop->nState = UiForm::eState_Closing;
	AnswerLog log;
	OpenMessage(log);
	ASSERT_EQ(pManager->formStack.GetCount(), 3);
	UiForm* pPopup = pManager->GetTopForm();
	EXPECT_EQ(pPopup->pParent, pBottom);
	EXPECT_EQ(pPopup->nState, UiForm::eState_Opening);
	EXPECT_EQ(pPopup->pfnOnClosed, nullptr);
	EXPECT_EQ(pBottom->fAlpha, 0.25f);
}

TEST_F(UiManagerTest, APopupDuringAFadeTurnsTheFaderBack)
{
	Push(new PlainScreen);
	pManager->fFadeAmount = 0.5f;
	pManager->pFader->fTime = 0.5f;
	pManager->pFader->nState = UiFaderLinear::eState_Forward;
	AnswerLog log;
	OpenQuestion(log);
	EXPECT_EQ(pManager->pFader->nState, UiFaderLinear::eState_Backward);
}

TEST_F(UiManagerTest, ATransitionSurvivesAnErrorPopupOpenedWhileItsScreensClose)
{
	// The counter is shared by the whole file, so it starts from zero here.
	s_nTransitions = 0;
	Push(new PlainScreen);
	// Static because the manager keeps only a pointer to the factory until the old screens are
	// gone.
	static UiFormFactory s_next = {[]() -> UiForm* { return new PlainScreen; }};
	pManager->TransitionToForm(&s_next, CountTransition, false);
	AnswerLog log;
	OpenMessage(log);
	EXPECT_EQ(pManager->pPendingFactory, &s_next);
	Steps(20);
	ASSERT_EQ(pManager->formStack.GetCount(), 1) << "the old screen is gone, the popup waits";
	UiFormPopupMessage* pPopup = static_cast<UiFormPopupMessage*>(pManager->GetTopForm());
	EXPECT_EQ(pPopup->pIdentity, &FormFactory_PopupMessage);
	EXPECT_EQ(s_nTransitions, 0);
	pPopup->okButton.pfnClicked(&pPopup->okButton);
	EXPECT_EQ(log.answers, std::vector<std::string>{"done"});
	Steps(17);
	ASSERT_EQ(pManager->formStack.GetCount(), 1);
	// The screen that left was a PlainScreen too, so this identity proves a new one only because
	// the popup was seen alone on the stack before.
	EXPECT_EQ(pManager->GetTopForm()->pIdentity, &PlainScreen::s_factory) << "the transition's screen";
	EXPECT_EQ(s_nTransitions, 1);
}

TEST_F(UiManagerTest, DeletingTheManagerWithADropDownOverAScreenTouchesNothingDeleted)
{
	Push(new PlainScreen);
	AnswerLog log;
	OpenDropDown(log);
	ASSERT_EQ(pManager->formStack.GetCount(), 2);
	pManager.reset();
	EXPECT_FALSE(UiFormPopupDropDownBox::s_initData.bOpen);
}

TEST_F(UiManagerTest, ADropDownLeftOpenAfterItsScreenWasTransitionedAway)
{
	Push(new PlainScreen);
	AnswerLog log;
	OpenDropDown(log);
	// The screen below closes and is deleted; the drop-down, not closed, stays.
	pManager->formStack[0]->nState = UiForm::eState_Closing;
	pManager->formStack[0]->OnClose();
	Steps(20);
	ASSERT_EQ(pManager->formStack.GetCount(), 1);
	UiForm* pDropDown = pManager->GetTopForm();
	// The parent was deleted under the drop-down, so its link must be null before closing it could
	// reach for that screen.
	EXPECT_EQ(pDropDown->pParent, nullptr);
	pDropDown->nState = UiForm::eState_Closing;
	pDropDown->OnClose();
	Steps(20);
	EXPECT_TRUE(pManager->formStack.IsEmpty());
	EXPECT_FALSE(UiFormPopupDropDownBox::s_initData.bOpen);
}

TEST_F(UiManagerTest, ThePopupTextsAreInTheEnglishTable)
{
	for (int nId : {3, 421, 1406, 1407, 1410, 1411, 1412, 1413, 1414})
		EXPECT_GT(g_localisationManager.GetText(nId).GetLength(), 0u) << "text " << nId;
}
