#include "PopupSupport.h"

#include "screens/UiFormPopupYesOrNo.h"

namespace
{

class UiFormPopupYesOrNoTest : public ScreenFixture {};

UiFormPopupYesOrNo* TopQuestion()
{
	return static_cast<UiFormPopupYesOrNo*>(g_pUiManager->GetTopForm());
}

}

TEST_F(UiFormPopupYesOrNoTest, NoAndYesSitSideBySideBelowTheQuestion)
{
	Push(new PlainScreen);
	AnswerLog log;
	UiFormPopupYesOrNo_AreYouSure(L"Spend 100 StarCredits?", LogYesNo, &log, false);
	UiFormPopupYesOrNo* pPopup = TopQuestion();
	ASSERT_EQ(pPopup->pIdentity, &FormFactory_YesOrNo);
	pFont->fScaleX = pFont->fScaleY = 0.65f;
	pFont->nLetterSpacing = 1;
	const int h = pFont->GetTextRectangle(L"Spend 100 StarCredits?", 590).height;
	const int y = int((960 - h) * 0.5f - 100);
	Steps(17);
	EXPECT_EQ(pPopup->title.nY, y);
	EXPECT_EQ(pPopup->noButton.nX, 30);
	EXPECT_EQ(pPopup->noButton.nY, y + h + 60);
	EXPECT_EQ(pPopup->yesButton.nX, 325);
	EXPECT_EQ(pPopup->yesButton.nY, y + h + 60);
	EXPECT_EQ(Text(pPopup->noButton.pCaption->text), Text(g_localisationManager.GetText(1414)));
	EXPECT_EQ(Text(pPopup->yesButton.pCaption->text), Text(g_localisationManager.GetText(1413)));
	EXPECT_EQ(pPopup->yesButton.pCaption->bRightAligned, 1);
	EXPECT_EQ(pPopup->noButton.pCaption->bRightAligned, 0);
}

struct AnswerCase
{
	bool bYes;
	bool bAfterClose;
};

class UiFormPopupYesOrNoAnswer : public UiFormPopupYesOrNoTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(UiFormPopupYesOrNoAnswer, ComesAtTheClickOrWhenThePopupIsRemoved)
{
	const AnswerCase& c = GetParam();
	PlainScreen* pScreen = Push(new PlainScreen);
	AnswerLog log;
	log.pWatchedParent = pScreen;
	UiFormPopupYesOrNo_AreYouSure(L"Sure?", LogYesNo, &log, c.bAfterClose);
	Steps(17);
	UiFormPopupYesOrNo* pPopup = TopQuestion();
	UiControlButton& button = c.bYes ? pPopup->yesButton : pPopup->noButton;
	button.pfnClicked(&button);
	const std::vector<std::string> expected{c.bYes ? "yes" : "no"};
	if (!c.bAfterClose)
	{
		EXPECT_EQ(log.answers, expected);
		EXPECT_EQ(log.fParentAlphaAtAnswer, 1.0f);
	}
	else
	{
		EXPECT_TRUE(log.answers.empty());
	}
	Steps(16);
	EXPECT_EQ(log.answers.size(), c.bAfterClose ? 0u : 1u);
	Steps(1);
	EXPECT_EQ(pManager->formStack.GetCount(), 1);
	EXPECT_EQ(log.answers, expected);
}

INSTANTIATE_TEST_SUITE_P(UiFormPopupYesOrNo, UiFormPopupYesOrNoAnswer, ::testing::Values(
	AnswerCase{true, false}, AnswerCase{false, false}, AnswerCase{true, true}, AnswerCase{false, true}));

TEST_F(UiFormPopupYesOrNoTest, ALaterQuestionKeepsTheFirstOnesAnswerRoute)
{
	Push(new PlainScreen);
	AnswerLog first, second;
	UiFormPopupYesOrNo_AreYouSure(L"First?", LogYesNo, &first, false);
	UiFormPopupYesOrNo* pFirst = TopQuestion();
	UiFormPopupYesOrNo_AreYouSure(L"Second?", LogYesNo, &second, true);
	EXPECT_EQ(pFirst->pUser, &first);
	EXPECT_FALSE(pFirst->bAnswerAfterClose);
	pFirst->yesButton.pfnClicked(&pFirst->yesButton);
	EXPECT_EQ(first.answers, std::vector<std::string>{"yes"});
	EXPECT_TRUE(second.answers.empty());
}

TEST_F(UiFormPopupYesOrNoTest, ATurnedUiShowsTheQuestionUprightButNotAMessage)
{
	Push(new PlainScreen);
	AnswerLog log;
	UiFormPopupYesOrNo_AreYouSure(L"Sure?", LogYesNo, &log, false);
	Steps(17);
	const std::vector<Rgba> upright = RenderScreens(*pManager, *pFont, 0.0f);
	ASSERT_GT(CountLit(upright), 20);
	EXPECT_EQ(CountDifferent(upright, RenderScreens(*pManager, *pFont, 90.0f)), 0);

	static_cast<UiFormPopupYesOrNo*>(pManager->GetTopForm())->noButton.pfnClicked(
		&static_cast<UiFormPopupYesOrNo*>(pManager->GetTopForm())->noButton);
	Steps(17);
	pManager->DoPopupMessage(L"Saved.", LogDone, &log);
	Steps(17);
	const std::vector<Rgba> message = RenderScreens(*pManager, *pFont, 0.0f);
	ASSERT_GT(CountLit(message), 20);
	EXPECT_GT(CountDifferent(message, RenderScreens(*pManager, *pFont, 90.0f)), 20);
}
