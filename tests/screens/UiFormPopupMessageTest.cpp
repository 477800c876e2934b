#include "PopupSupport.h"

#include "screens/UiFormPopupMessage.h"

namespace
{

class UiFormPopupMessageTest : public ScreenFixture {};

UiFormPopupMessage* TopMessage()
{
	return static_cast<UiFormPopupMessage*>(g_pUiManager->GetTopForm());
}

}

TEST_F(UiFormPopupMessageTest, AOneLineMessageSitsAboveTheMiddleWithOkBelowIt)
{
	PlainScreen* pScreen = Push(new PlainScreen);
	AnswerLog log;
	pManager->DoPopupMessage(L"Saved.", LogDone, &log);
	ASSERT_EQ(pManager->formStack.GetCount(), 2);
	UiFormPopupMessage* pPopup = TopMessage();
	EXPECT_EQ(pPopup->pParent, pScreen);

	pFont->fScaleX = pFont->fScaleY = 0.65f;
	pFont->nLetterSpacing = 1;
	const int h = pFont->GetTextRectangle(L"Saved.", 590).height;
	ASSERT_GT(h, 10);
	const int y = int((960 - h) * 0.5f - 100);
	Steps(17);
	EXPECT_EQ(pPopup->title.nX, 30);
	EXPECT_EQ(pPopup->title.nY, y);
	EXPECT_EQ(pPopup->title.nWidth, 590);
	EXPECT_GT(pPopup->title.nHeight, 38);
	EXPECT_EQ(pPopup->title.fScaleX, 0.65f);
	EXPECT_EQ(pPopup->okButton.nX, 325);
	EXPECT_EQ(pPopup->okButton.nY, y + h + 60);
	EXPECT_EQ(pPopup->okButton.nWidth, 295);
	EXPECT_EQ(pPopup->okButton.nHeight, 92);
	EXPECT_EQ(Text(pPopup->okButton.pCaption->text), Text(g_localisationManager.GetText(3)));
	EXPECT_EQ(pPopup->okButton.pCaption->bRightAligned, 1);
	EXPECT_EQ(pScreen->fAlpha, 0.25f);
	EXPECT_EQ(pScreen->child.fAlphaInherited, 0.25f);
	EXPECT_EQ(pPopup->nState, UiForm::eState_Open);
}

TEST_F(UiFormPopupMessageTest, OkClosesFirstThenAnswersOnceAndThePopupGoesAfterItsSlide)
{
	PlainScreen* pScreen = Push(new PlainScreen);
	AnswerLog log;
	log.pWatchedParent = pScreen;
	pManager->DoPopupMessage(L"Saved.", LogDone, &log);
	Steps(17);
	UiFormPopupMessage* pPopup = TopMessage();
	pPopup->okButton.pfnClicked(&pPopup->okButton);
	EXPECT_EQ(log.answers, std::vector<std::string>{"done"});
	EXPECT_EQ(log.fParentAlphaAtAnswer, 1.0f);
	EXPECT_EQ(pScreen->child.fAlphaInherited, 1.0f);
	EXPECT_EQ(pPopup->nState, UiForm::eState_Closing);
	Steps(16);
	EXPECT_EQ(pManager->formStack.GetCount(), 2);
	Steps(1);
	EXPECT_EQ(pManager->formStack.GetCount(), 1);
	EXPECT_EQ(log.answers.size(), 1u);
}

TEST_F(UiFormPopupMessageTest, TwoMessagesEachAnswerTheirOwnOpener)
{
	Push(new PlainScreen);
	AnswerLog first, second;
	pManager->DoPopupMessage(L"First", LogDone, &first);
	UiFormPopupMessage* pFirst = TopMessage();
	pManager->DoPopupMessage(L"Second", LogDone, &second);
	UiFormPopupMessage* pSecond = TopMessage();
	Steps(17);
	pSecond->okButton.pfnClicked(&pSecond->okButton);
	pFirst->okButton.pfnClicked(&pFirst->okButton);
	EXPECT_EQ(first.answers.size(), 1u);
	EXPECT_EQ(second.answers.size(), 1u);
}
